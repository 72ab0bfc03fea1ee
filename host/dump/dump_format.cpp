// dump_format.cpp: one writer for decoded lines; the text form and JSON differ only in
// their punctuation.
#include "host/dump/dump_format.h"

#include <cstdio>

namespace drawview {

namespace {

// The punctuation of a form.
struct Form {
    const char *pointOpen, *pointClose;
    char separator;      // between list items, and between the parts of a line or an object
    char nameValue;      // between a field's name and its value
    bool quoteWords;     // words and names as strings (JSON), or bare (text)
    const char *control; // how a control character inside a string is written
    bool lineObject;     // a line is an object of named parts (JSON), or bare words (text)
};
constexpr Form kText{"(", ")", ' ', '=', false, "\\x%02x", false};
constexpr Form kJson{"[", "]", ',', ':', true, "\\u%04x", true};

void Quoted(std::string &out, const std::string &text, const Form &form) {
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, form.control, c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

void Word(std::string &out, const std::string &word, const Form &form) {
    if (form.quoteWords) {
        Quoted(out, word, form);
    } else {
        out += word;
    }
}

void Write(std::string &out, const Value &v, const Form &form);

// open, the n parts that each writes, apart by the form's separator, and close.
template <class Each>
void Joined(std::string &out, char open, char close, size_t n, const Form &form, Each each) {
    out += open;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) {
            out += form.separator;
        }
        each(i);
    }
    out += close;
}

void Named(std::string &out, const std::string &name, const Value &v, const Form &form) {
    Word(out, name, form);
    out += form.nameValue;
    Write(out, v, form);
}

void Write(std::string &out, const Value &v, const Form &form) {
    switch (v.kind) {
    case Value::Kind::Int:
        out += std::to_string(v.number);
        break;
    case Value::Kind::Word:
        Word(out, v.text, form);
        break;
    case Value::Kind::Decimal:
        out += v.text;
        break;
    case Value::Kind::Text:
        Quoted(out, v.text, form);
        break;
    case Value::Kind::Point:
        out += form.pointOpen + std::to_string(v.x) + "," + std::to_string(v.y) + form.pointClose;
        break;
    case Value::Kind::List:
        Joined(out, '[', ']', v.items.size(), form,
               [&](size_t i) { Write(out, v.items[i], form); });
        break;
    case Value::Kind::Object:
        Joined(out, '{', '}', v.fields.size(), form,
               [&](size_t i) { Named(out, v.fields[i].first, v.fields[i].second, form); });
        break;
    }
}

// A line as the writer takes it: the leading parts (call, code, name), which the text
// form shows as bare words; the fields; and the text form's bare trailing word.
struct Parts {
    Fields heads;
    Fields fields;
    std::string tail;
};

std::string WriteLine(const Parts &parts, const Form &form) {
    std::string out;
    if (form.lineObject) {
        out += '{';
    }
    bool first = true;
    auto next = [&] {
        if (!first) {
            out += form.separator;
        }
        first = false;
    };
    for (const auto &[name, value] : parts.heads) {
        next();
        if (form.lineObject) {
            Named(out, name, value, form);
        } else {
            Write(out, value, form);
        }
    }
    for (const auto &[name, value] : parts.fields) {
        next();
        Named(out, name, value, form);
    }
    if (!parts.tail.empty()) {
        next();
        out += parts.tail;
    }
    if (form.lineObject) {
        out += '}';
    }
    return out;
}

std::string HexBytes(const std::vector<uint8_t> &bytes) {
    std::string out;
    char buffer[4];
    for (uint8_t b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02x", b);
        out += buffer;
    }
    return out;
}

Fields Heads(const DecodedLine &line, bool withName) {
    Fields heads{{"call", Value::Word(line.call)}};
    if (line.code >= 0) {
        heads.emplace_back("code", Value::Word(Hex(static_cast<unsigned>(line.code), 3)));
    }
    if (withName && !line.name.empty()) {
        heads.emplace_back("name", Value::Word(line.name));
    }
    return heads;
}

} // namespace

std::string FormatValue(DumpFormat format, const Value &value) {
    std::string out;
    Write(out, value, format == DumpFormat::Text || format == DumpFormat::Raw ? kText : kJson);
    return out;
}

std::string FormatLine(DumpFormat format, const DecodedLine &line) {
    bool raw = format == DumpFormat::Raw || format == DumpFormat::RawJson;
    const Form &form = format == DumpFormat::Text || format == DumpFormat::Raw ? kText : kJson;
    // Calls that are not items have no payload: their raw form is the decoded one.
    if (!raw || line.code < 0) {
        return WriteLine({Heads(line, true), line.fields, ""}, form);
    }
    Fields size{{"size", Value::Int(static_cast<long long>(line.raw.size()))}};
    if (form.lineObject) {
        size.emplace_back("payload", Value::Word(HexBytes(line.raw)));
        return WriteLine({Heads(line, true), size, ""}, form);
    }
    return WriteLine({Heads(line, false), size, HexBytes(line.raw)}, form);
}

} // namespace drawview

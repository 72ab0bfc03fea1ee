// make_lexer.cpp: the words, fields and value forms of the drawing source that `drawview make`
// reads.
#include "host/make/make_lexer.h"

#include "host/text/charsets.h"
#include "host/text/printable.h"

#include <charconv>
#include <climits>

namespace drawview::source {

// Turns drawing source text into checked values in stages. SourceLines joins physical lines into
// logical ones, Tokenize cuts each into positional words, quoted strings and key=value pairs, and
// Fields indexes those tokens by name. The value parsers then convert the token text, with the
// numeric ones all going through Number for syntax and range. Errors anywhere leave as a
// SourceError thrown here, so code after a failed check can rely on the condition holding. Fields
// also records which entries were asked for, so Done belongs after the last Get, Need or Flag.
void Fail(const std::string &message) { throw SourceError(message); }

// Only a view is kept, so the caller's text must outlive this object.
SourceLines::SourceLines(std::string_view source) : source_(source) {
    // A byte-order mark, as some editors save UTF-8, is no part of the first line.
    if (source_.substr(0, 3) == "\xEF\xBB\xBF") {
        source_.remove_prefix(3);
    }
}

// Text without a final newline still yields its last line, and text ending in a newline yields one
// more, empty line. Empty source therefore gives a single empty line before false.
bool SourceLines::Next(std::string &line) {
    line.clear();
    bool continued = false;
    while (!done_) {
        size_t end = source_.find('\n', pos_);
        if (end == std::string_view::npos) {
            end = source_.size();
        }
        std::string_view raw = source_.substr(pos_, end - pos_);
        ++lineNo_;
        pos_ = end + 1;
        // Only a search that found no newline leaves end at the size. pos_ is then one past the
        // text, and done_ keeps it from being used again.
        done_ = end == source_.size();
        if (!continued) {
            start_ = lineNo_;
        }
        // Blanks after the backslash are ignored, and so is the '\r' of a CRLF ending, which would
        // otherwise hide the continuation.
        size_t last = raw.find_last_not_of(" \t\r");
        if (last != std::string_view::npos && raw[last] == '\\') {
            // The space keeps the words on either side of the break apart. Joining happens before
            // quotes are looked at, so a string broken after "ab" and resumed with "cd" reads as
            // "ab cd".
            line += std::string(raw.substr(0, last)) + " ";
            continued = true;
            continue;
        }
        line += std::string(raw);
        return true;
    }
    if (continued) {
        Fail("the last line ends with a continuation");
    }
    return false;
}

namespace {

// On return i is just past the closing quote, where Tokenize resumes. Running out of text before
// that quote is an error.
std::string Unquote(std::string_view s, size_t &i) {
    // s[i] is the opening quote. UTF-8 characters become Windows-1252 bytes; \xNN is a byte.
    std::string out;
    ++i;
    while (i < s.size() && s[i] != '"') {
        if (s[i] == '\\') {
            if (i + 1 >= s.size()) {
                Fail("unfinished escape");
            }
            char c = s[i + 1];
            if (c == 'x') {
                if (i + 3 >= s.size()) {
                    Fail("\\x needs two hex digits");
                }
                uint8_t v = 0;
                std::string_view hex = s.substr(i + 2, 2);
                auto [end, fault] = std::from_chars(hex.data(), hex.data() + 2, v, 16);
                // Checking the end pointer rejects a half-valid pair: "4g" parses as 4 but stops
                // after one digit.
                if (fault != std::errc() || end != hex.data() + 2) {
                    Fail("bad \\x escape '\\x" + Printable(hex) + "'");
                }
                out += static_cast<char>(v);
                i += 4;
            } else if (c == '"' || c == '\\') {
                out += c;
                i += 2;
            } else if (c == 'n') {
                out += '\n';
                i += 2;
            } else {
                Fail("unknown escape \\" + Printable(std::string_view(&c, 1)));
            }
            continue;
        }
        // NextUtf8 moves i past the character, so start is kept to quote its original bytes in the
        // message.
        size_t start = i;
        std::optional<char32_t> cp = NextUtf8(s, i);
        if (!cp) {
            Fail("malformed UTF-8");
        }
        std::optional<uint8_t> b = UnicodeToWindows1252(*cp);
        if (!b) {
            Fail("character '" + Printable(s.substr(start, i - start)) +
                 "' has no Windows-1252 byte; write it as \\xNN");
        }
        out += static_cast<char>(*b);
    }
    if (i >= s.size()) {
        Fail("unterminated string");
    }
    ++i;
    return out;
}

} // namespace

// A blank or comment-only line gives an empty vector. Quotes are consumed whole by Unquote, so a
// '#' or '=' inside them has no special meaning.
std::vector<Token> Tokenize(std::string_view line) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        // A comment is '#' at the start of a line, or '#' and a blank ("# ..."), so that
        // colours (#rrggbb) stay words.
        if (i >= line.size() || (line[i] == '#' && (tokens.empty() || i + 1 >= line.size() ||
                                                    line[i + 1] == ' ' || line[i + 1] == '\t'))) {
            break;
        }
        Token t;
        if (line[i] == '"') {
            t.value = Unquote(line, i);
            t.quoted = true;
        } else {
            size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '=' &&
                   line[i] != '\r') {
                ++i;
            }
            std::string word(line.substr(start, i - start));
            if (i < line.size() && line[i] == '=') {
                t.key = word;
                ++i;
                if (i < line.size() && line[i] == '"') {
                    t.value = Unquote(line, i);
                    t.quoted = true;
                } else {
                    // Unlike a key, an unquoted value may contain '=', so a=b=c is key "a" with
                    // value "b=c". With nothing after the '=', the value is empty.
                    size_t vs = i;
                    while (i < line.size() && line[i] != ' ' && line[i] != '\t' &&
                           line[i] != '\r') {
                        ++i;
                    }
                    t.value = std::string(line.substr(vs, i - vs));
                }
            } else {
                t.value = word;
            }
        }
        tokens.push_back(std::move(t));
    }
    return tokens;
}

// A number is decimal, leading zeros and all (010 is ten), or hexadecimal after 0x; a sign
// may come first. Every byte of the token must belong to it.
long long Number(const std::string &text, long long lo, long long hi, const std::string &what) {
    if (text.empty()) {
        Fail(what + ": a number is missing");
    }
    const char *p = text.data();
    const char *end = text.data() + text.size();
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
        ++p;
    }
    int base = 10;
    // At least one character must follow the prefix. A bare "0x" stays decimal, stops at the 'x'
    // and is refused as not a number.
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    // The sign is already consumed and an unsigned parse accepts no other, so "--5" and "0x-5"
    // fail.
    uint64_t magnitude = 0;
    auto [stop, fault] = std::from_chars(p, end, magnitude, base);
    // Overflow is let through here because the text is still a well-formed number; it is reported
    // below as out of range instead.
    if (p == end || stop != end ||
        (fault != std::errc() && fault != std::errc::result_out_of_range)) {
        Fail(what + ": '" + Shortened(text) + "' is not a number");
    }
    long long value = 0;
    bool fits = fault == std::errc();
    if (fits && negative) {
        fits = magnitude <= uint64_t{1} << 63;
        if (fits) {
            // A magnitude of 2^63 has no positive long long, so negating it after a cast would
            // overflow; LLONG_MIN is given directly.
            value = magnitude == uint64_t{1} << 63 ? LLONG_MIN : -static_cast<long long>(magnitude);
        }
    } else if (fits) {
        fits = magnitude <= static_cast<uint64_t>(LLONG_MAX);
        value = static_cast<long long>(magnitude);
    }
    if (!fits || value < lo || value > hi) {
        Fail(what + ": " + Shortened(text) + " is out of range " + std::to_string(lo) + " to " +
             std::to_string(hi));
    }
    return value;
}

// The bounds passed to Number make the narrowing cast lossless, as in U8 and U16 below.
int16_t I16(const std::string &t, const std::string &what) {
    return static_cast<int16_t>(Number(t, -32768, 32767, what));
}
uint8_t U8(const std::string &t, const std::string &what) {
    return static_cast<uint8_t>(Number(t, 0, 255, what));
}
uint16_t U16(const std::string &t, const std::string &what) {
    return static_cast<uint16_t>(Number(t, 0, 65535, what));
}

// Empty parts are kept: "1,,2" gives three parts, "3," gives two, and empty text gives one empty
// part.
std::vector<std::string> Split(const std::string &text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(sep, start);
        parts.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) {
            return parts;
        }
        start = at + 1;
    }
}

// The count check catches "1,2,3", while "3," has two parts and fails in I16 on the missing
// number.
drawenc::Point ParsePoint(const std::string &text, const std::string &what) {
    std::vector<std::string> p = Split(text, ',');
    if (p.size() != 2) {
        Fail(what + ": expected x,y but got '" + Shortened(text) + "'");
    }
    return {I16(p[0], what), I16(p[1], what)};
}

Rgb ParseColour(const std::string &text, const std::string &what) {
    if (text.size() != 7 || text[0] != '#') {
        Fail(what + ": expected #rrggbb but got '" + Shortened(text) + "'");
    }
    // Number does the digit checking, as the size test alone would admit "#12345g". For "#FF8000"
    // the shifts give 255, 128 and 0.
    long v = static_cast<long>(Number("0x" + text.substr(1), 0, 0xFFFFFF, what));
    return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

std::vector<uint8_t> ParseHex(const std::vector<Token> &tokens, size_t from) {
    std::vector<uint8_t> bytes;
    for (size_t i = from; i < tokens.size(); ++i) {
        // Key=value tokens may sit among the hex words and are skipped. A byte's two digits must
        // share a token: "0a1b" is two bytes, but "0 a" fails.
        if (!tokens[i].key.empty()) {
            continue;
        }
        const std::string &t = tokens[i].value;
        if (t.size() % 2 != 0) {
            Fail("hex bytes come in pairs of digits: '" + Shortened(t) + "'");
        }
        for (size_t k = 0; k < t.size(); k += 2) {
            bytes.push_back(static_cast<uint8_t>(Number("0x" + t.substr(k, 2), 0, 255, "hex")));
        }
    }
    return bytes;
}

// Token 0 is left out, so Done never complains about it. A repeated key is an error, whereas a
// repeated bare word collapses into one flag.
Fields::Fields(const std::vector<Token> &tokens) {
    for (size_t i = 1; i < tokens.size(); ++i) {
        if (tokens[i].key.empty()) {
            flags_[tokens[i].value] = false;
        } else {
            if (values_.count(tokens[i].key) != 0) {
                Fail("field '" + Shortened(tokens[i].key) + "' given twice");
            }
            values_[tokens[i].key] = {tokens[i].value, false};
        }
    }
}

std::optional<std::string> Fields::Get(const std::string &key) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        return std::nullopt;
    }
    // Marking the entry used is what lets Done accept it; asking again returns the same value.
    it->second.second = true;
    return it->second.first;
}

std::string Fields::Need(const std::string &key) {
    auto v = Get(key);
    if (!v) {
        Fail("field '" + key + "' is required");
    }
    return *v;
}

// Asking for a word that is absent adds no entry, so it cannot trip Done.
bool Fields::Flag(const std::string &word) {
    auto it = flags_.find(word);
    if (it == flags_.end()) {
        return false;
    }
    it->second = true;
    return true;
}

// Stops at the first leftover, named fields before bare words and each in sorted order, not the
// order on the line.
void Fields::Done() const {
    for (const auto &[key, v] : values_) {
        if (!v.second) {
            Fail("unknown field '" + Shortened(key) + "'");
        }
    }
    for (const auto &[word, used] : flags_) {
        if (!used) {
            Fail("unexpected word '" + Shortened(word) + "'");
        }
    }
}

} // namespace drawview::source

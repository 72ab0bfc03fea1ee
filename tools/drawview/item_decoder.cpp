// item_decoder.cpp: decoding of every item of the catalogue into named fields, and printing.
#include "item_decoder.h"

#include "charsets.h"
#include "font_resolver.h"

#include <cstdio>
#include <cstring>

namespace drawview {

// Each of these makers sets kind and the member that goes with it. The printers choose by kind
// alone, so a value built by hand must keep the two in step.
Value Value::Int(long long n) {
    Value v;
    v.kind = Kind::Int;
    v.number = n;
    return v;
}
// A word is printed bare in the text form, so it suits names and numbers made up here, not strings
// taken from a drawing.
Value Value::Word(std::string w) {
    Value v;
    v.kind = Kind::Word;
    v.text = std::move(w);
    return v;
}
// Text is quoted and escaped in both forms, which makes it the kind for strings that come out of a
// drawing.
Value Value::Text(std::string t) {
    Value v;
    v.kind = Kind::Text;
    v.text = std::move(t);
    return v;
}
Value Value::Pt(int px, int py) {
    Value v;
    v.kind = Kind::Point;
    v.x = px;
    v.y = py;
    return v;
}

namespace {

// Little-endian reads inside a payload; callers check the size first.
int16_t I16(const uint8_t *p, size_t off) {
    // The cast brings back the sign: bytes FE FF make 0xFFFE, which becomes -2.
    return static_cast<int16_t>(p[off] | (p[off + 1] << 8));
}
uint16_t U16(const uint8_t *p, size_t off) {
    return static_cast<uint16_t>(p[off] | (p[off + 1] << 8));
}
uint32_t U32(const uint8_t *p, size_t off) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<uint32_t>(p[off]) | (static_cast<uint32_t>(p[off + 1]) << 8) |
           (static_cast<uint32_t>(p[off + 2]) << 16) | (static_cast<uint32_t>(p[off + 3]) << 24);
}
// A point is four bytes, x then y, both signed.
Value PointAt(const uint8_t *p, size_t off) { return Value::Pt(I16(p, off), I16(p, off + 2)); }

std::string Hex(unsigned v, int digits) {
    // digits is a minimum, padded with zeros: 5 with three digits gives 0x005. The longest 32-bit
    // value takes ten characters and the closing zero, which fits the buffer.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%0*x", digits, v);
    return buffer;
}

std::string CodeText(int code) { return Hex(static_cast<unsigned>(code), 3); }

// A value without a name is shown as its number, so nothing unexpected is hidden from the dump.
Value NameOr(const char *name, unsigned value) {
    return name != nullptr ? Value::Word(name) : Value::Int(value);
}

// Reads at fixed offsets as far as byte 29, so the caller must have checked that the whole 32-byte
// entry is there. Apart from flags and centre, a field is listed only when its flag is set; what
// an unflagged field holds is not shown.
Value TransformEntry(const uint8_t *p) {
    Value v;
    v.kind = Value::Kind::Object;
    uint16_t flags = U16(p, 0);
    v.fields.emplace_back("flags", Value::Word(TransformFlagsText(flags)));
    v.fields.emplace_back("centre", PointAt(p, 2));
    if (flags & TransformRotate) {
        v.fields.emplace_back("angle", Value::Int(I16(p, 28)));
    }
    if (flags & TransformShiftX) {
        v.fields.emplace_back("shift-x", Value::Int(I16(p, 6)));
    }
    if (flags & TransformShiftY) {
        v.fields.emplace_back("shift-y", Value::Int(I16(p, 8)));
    }
    if (flags & TransformScaleX) {
        // The two stored numbers are shown as a pair, such as 200/100, and never divided, so a
        // zero in either place is harmless and stays visible.
        v.fields.emplace_back(
            "scale-x", Value::Word(std::to_string(I16(p, 12)) + "/" + std::to_string(I16(p, 14))));
    }
    if (flags & TransformScaleY) {
        v.fields.emplace_back(
            "scale-y", Value::Word(std::to_string(I16(p, 16)) + "/" + std::to_string(I16(p, 18))));
    }
    return v;
}

// The entries that fully arrived, at most count of them.
Value TransformList(const uint8_t *p, size_t size, size_t offset, long long count) {
    Value list;
    list.kind = Value::Kind::List;
    // With size 76, offset 12 and count 3, the entries at 12 and 44 fit and the one at 108 would
    // not, so the list has two. A negative count gives an empty list.
    for (long long i = 0; i < count && offset + 32 <= size; ++i, offset += 32) {
        list.items.push_back(TransformEntry(p + offset));
    }
    return list;
}

// The form shared by the begin items of groups and spans. The first twelve bytes must be present,
// as MinimumSize demands for both codes; the two at offset 0 are not shown.
void Bracket(Fields &f, const uint8_t *p, size_t size) {
    f.emplace_back("left", Value::Int(I16(p, 2)));
    f.emplace_back("top", Value::Int(I16(p, 4)));
    f.emplace_back("right", Value::Int(I16(p, 6)));
    f.emplace_back("bottom", Value::Int(I16(p, 8)));
    int16_t count = I16(p, 10);
    // The count is printed as declared, beside a list holding only what arrived, so a payload that
    // was cut short can be told from the two.
    f.emplace_back("count", Value::Int(count));
    f.emplace_back("transforms", TransformList(p, size, 12, count));
}

// Fixed payload sizes of the catalogue; 0 for the variable ones.
size_t MinimumSize(uint16_t code) {
    // DecodeItem relies on these numbers for its reads at fixed offsets: a case that reads further
    // into its payload needs a larger number here. For text, transforms and the begin items of
    // groups and spans this is only the fixed head, with a variable part after it.
    switch (code) {
    case VW_ITEM_FONT:
        return 50;
    case VW_ITEM_PEN:
    case VW_ITEM_FILL:
    case VW_ITEM_CORNERED:
    case VW_ITEM_GROUP_BEGIN:
    case VW_ITEM_SPAN_BEGIN:
        return 12;
    case VW_ITEM_TEXT_COLOUR:
    case VW_ITEM_POINTS_BEGIN:
        return 4;
    case VW_ITEM_READ_START:
    case VW_ITEM_TRANSFORMS:
    case VW_ITEM_SPAN_STATE:
    case VW_ITEM_GROUP_CLOSED:
        return 2;
    case VW_ITEM_SHAPE4_0:
    case VW_ITEM_SHAPE4_13:
    case VW_ITEM_SHAPE4_9:
    case VW_ITEM_SHAPE4_14:
        return 16;
    case VW_ITEM_SHAPE2_3:
    case VW_ITEM_SHAPE2_10:
    case VW_ITEM_LINE:
    case VW_ITEM_TEXT:
        return 8;
    // Zero means no payload is demanded, so points, the end markers and unknown codes pass the
    // size test at any length.
    default:
        return 0;
    }
}

void AppendQuoted(std::string &out, const std::string &text, bool json) {
    out += '"';
    // The unsigned type matters: as a signed char, a byte of 0x80 or more would be negative and be
    // escaped as a control character. Such bytes pass through unchanged, so JSON output is valid
    // only if the text is already UTF-8.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, json ? "\\u%04x" : "\\x%02x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// Calls itself for lists and objects. Two points print as [(1,2) (3,4)], and an object as
// {flags=rotate angle=900}.
void AppendText(std::string &out, const Value &v) {
    switch (v.kind) {
    case Value::Kind::Int:
        out += std::to_string(v.number);
        break;
    case Value::Kind::Word:
        out += v.text;
        break;
    case Value::Kind::Text:
        AppendQuoted(out, v.text, false);
        break;
    case Value::Kind::Point:
        out += "(" + std::to_string(v.x) + "," + std::to_string(v.y) + ")";
        break;
    case Value::Kind::List:
        out += '[';
        for (size_t i = 0; i < v.items.size(); ++i) {
            if (i > 0) {
                out += ' ';
            }
            AppendText(out, v.items[i]);
        }
        out += ']';
        break;
    case Value::Kind::Object:
        out += '{';
        for (size_t i = 0; i < v.fields.size(); ++i) {
            if (i > 0) {
                out += ' ';
            }
            out += v.fields[i].first + "=";
            AppendText(out, v.fields[i].second);
        }
        out += '}';
        break;
    }
}

// JSON has no bare words, so Word and Text come out alike here, and a point becomes an array of
// two numbers. Object keys keep the order in which the fields were added.
void AppendJson(std::string &out, const Value &v) {
    switch (v.kind) {
    case Value::Kind::Int:
        out += std::to_string(v.number);
        break;
    case Value::Kind::Word:
    case Value::Kind::Text:
        AppendQuoted(out, v.text, true);
        break;
    case Value::Kind::Point:
        out += "[" + std::to_string(v.x) + "," + std::to_string(v.y) + "]";
        break;
    case Value::Kind::List:
        out += '[';
        for (size_t i = 0; i < v.items.size(); ++i) {
            if (i > 0) {
                out += ',';
            }
            AppendJson(out, v.items[i]);
        }
        out += ']';
        break;
    case Value::Kind::Object:
        out += '{';
        for (size_t i = 0; i < v.fields.size(); ++i) {
            if (i > 0) {
                out += ',';
            }
            AppendQuoted(out, v.fields[i].first, true);
            out += ':';
            AppendJson(out, v.fields[i].second);
        }
        out += '}';
        break;
    }
}

std::string HexBytes(const std::vector<uint8_t> &bytes) {
    std::string out;
    // Room for two digits and the closing zero; %02x keeps the leading zero, so each byte is two
    // characters and the string can be split again without separators.
    char buffer[4];
    for (uint8_t b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02x", b);
        out += buffer;
    }
    return out;
}

} // namespace

std::string ColourText(uint32_t colour) {
    char buffer[16];
    // Red is the lowest byte: 0x000080FF gives #ff8000. The top byte is left out.
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF,
                  (colour >> 16) & 0xFF);
    return buffer;
}

// Never returns null. Two codes share the name arc, so the name alone does not identify an item;
// the printed lines carry the code as well.
const char *ItemName(uint16_t code) {
    switch (code) {
    case VW_ITEM_FONT:
        return "font";
    case VW_ITEM_PEN:
        return "pen";
    case VW_ITEM_FILL:
        return "fill";
    case VW_ITEM_TEXT_COLOUR:
        return "text-colour";
    case VW_ITEM_READ_START:
        return "read-start";
    case VW_ITEM_TRANSFORMS:
        return "transforms";
    case VW_ITEM_SPAN_STATE:
        return "span-state";
    case VW_ITEM_SHAPE4_0:
    case VW_ITEM_SHAPE4_14:
        return "arc";
    case VW_ITEM_SHAPE4_13:
        return "chord";
    case VW_ITEM_SHAPE4_9:
        return "pie";
    case VW_ITEM_SHAPE2_3:
        return "ellipse";
    case VW_ITEM_LINE:
        return "line";
    case VW_ITEM_POINTS_BEGIN:
        return "points-begin";
    case VW_ITEM_POINTS_END:
        return "points-end";
    case VW_ITEM_SHAPE2_10:
        return "rectangle";
    case VW_ITEM_GROUP_BEGIN:
        return "group-begin";
    case VW_ITEM_GROUP_END:
        return "group-end";
    case VW_ITEM_GROUP_MARK:
        return "group-mark";
    case VW_ITEM_GROUP_CLOSED:
        return "group-closed";
    case VW_ITEM_SPAN_BEGIN:
        return "span-begin";
    case VW_ITEM_SPAN_END:
        return "span-end";
    case VW_ITEM_CORNERED:
        return "rounded-rectangle";
    case VW_ITEM_TEXT:
        return "text";
    case VW_ITEM_POINTS:
        return "points";
    default:
        return "unknown";
    }
}

const char *PenStyleName(uint16_t style) {
    static const char *const names[] = {"solid", "dash", "dot", "dash-dot", nullptr, "none"};
    // Style 4 is within the table but has no name, so it returns null like a style past the end,
    // and NameOr then prints the number. The bound must follow the table's length.
    return style < 6 ? names[style] : nullptr;
}

const char *FillStyleName(uint16_t style) {
    static const char *const names[] = {"solid", "hollow", "hatched"};
    // Index 2, hatched, is the style for which DecodeItem also lists the hatch.
    return style < 3 ? names[style] : nullptr;
}

const char *HatchName(uint16_t hatch) {
    static const char *const names[] = {"horizontal",        "vertical", "forward-diagonal",
                                        "backward-diagonal", "cross",    "diagonal-cross"};
    return hatch < 6 ? names[hatch] : nullptr;
}

const char *PolyKindName(uint16_t kind) {
    static const char *const names[] = {nullptr,        "polyline",    "polygon",      "open-curve",
                                        "closed-curve", "open-smooth", "closed-smooth"};
    // Kind 0 has no name and is printed as a number, as is 7 or above.
    return kind < 7 ? names[kind] : nullptr;
}

std::string AlignmentText(uint16_t alignment) {
    std::string h;
    // The bits under 6 give the horizontal place and those under 24 the vertical one. 30 sets them
    // all and reads centre,baseline.
    switch (alignment & 6) {
    case 0:
        h = "left";
        break;
    case 2:
        h = "right";
        break;
    default:
        h = "centre";
        break;
    }
    std::string v;
    switch (alignment & 24) {
    case 0:
        v = "top";
        break;
    case 8:
        v = "bottom";
        break;
    default:
        v = "baseline";
        break;
    }
    std::string text = h + "," + v;
    // The value itself is added when the words do not tell it exactly: bits outside 30, or the
    // half-set patterns 4 and 16 that the defaults above took for centre and baseline. So 4 gives
    // centre,top(0x4), while 6 gives plain centre,top.
    if ((alignment & ~30u) != 0 || (alignment & 6) == 4 || (alignment & 24) == 16) {
        text += "(" + Hex(alignment, 1) + ")";
    }
    return text;
}

std::string TransformFlagsText(uint16_t flags) {
    static const char *const names[] = {"reset",   "rotate",  "shift-x",
                                        "shift-y", "scale-x", "scale-y"};
    std::string text;
    // The place in names is the bit number, so the order of the table must not change.
    for (int bit = 0; bit < 6; ++bit) {
        if (flags & (1u << bit)) {
            text += (text.empty() ? "" : "|");
            text += names[bit];
        }
    }
    // Bits without a name are kept as one hex number: 0x42 gives rotate|0x40.
    if (flags & ~0x3Fu) {
        text += (text.empty() ? "" : "|") + Hex(flags & ~0x3Fu, 1);
    }
    return text.empty() ? "none" : text;
}

DecodedLine DecodeItem(bool state, uint16_t code, uint16_t size, const uint8_t *p,
                       uint8_t charSet) {
    DecodedLine line;
    line.call = state ? "state" : "draw";
    line.code = code;
    line.name = ItemName(code);
    // Copied before the size test, so the raw formats show even an item too short to decode. It
    // has to be a copy, as the payload is lent only for the call.
    if (p != nullptr && size > 0) {
        line.raw.assign(p, p + size);
    }
    Fields &f = line.fields;
    size_t need = MinimumSize(code);
    // This guards every read at a fixed offset below. A short or missing payload is reported by
    // its size and the size expected, and nothing in it is decoded.
    if (size < need || (need > 0 && p == nullptr)) {
        f.emplace_back("size", Value::Int(size));
        f.emplace_back("expected", Value::Int(static_cast<long long>(need)));
        return line;
    }
    switch (code) {
    case VW_ITEM_FONT: {
        VwFontDesc font;
        // Copies sizeof font bytes, which must not exceed the 50 that MinimumSize asks for.
        std::memcpy(&font, p, sizeof font);
        f.emplace_back("height", Value::Int(font.height));
        f.emplace_back("width", Value::Int(font.width));
        f.emplace_back("escapement", Value::Int(font.escapement));
        f.emplace_back("orientation", Value::Int(font.orientation));
        f.emplace_back("weight", Value::Int(font.weight));
        f.emplace_back("italic", Value::Int(font.italic));
        f.emplace_back("underline", Value::Int(font.underline));
        f.emplace_back("strike-out", Value::Int(font.strikeOut));
        f.emplace_back("charset", Value::Int(font.charSet));
        f.emplace_back("out-precision", Value::Int(font.outPrecision));
        f.emplace_back("clip-precision", Value::Int(font.clipPrecision));
        f.emplace_back("quality", Value::Int(font.quality));
        f.emplace_back("pitch-family", Value::Word(Hex(font.pitchAndFamily, 2)));
        f.emplace_back("face", Value::Text(FaceNameText(font)));
        // This field depends on the fonts installed, so dumps of one drawing can differ between
        // machines; face is what the item itself carries.
        f.emplace_back("resolved", Value::Text(ResolveFont(font)->resolved));
        break;
    }
    case VW_ITEM_PEN: {
        uint16_t style = U16(p, 0);
        f.emplace_back("style", NameOr(PenStyleName(style), style));
        f.emplace_back("width", Value::Int(U16(p, 2)));
        // The second width is listed only when it differs from the first.
        if (U16(p, 4) != U16(p, 2)) {
            f.emplace_back("width-y", Value::Int(U16(p, 4)));
        }
        f.emplace_back("colour", Value::Word(ColourText(U32(p, 8))));
        break;
    }
    case VW_ITEM_FILL: {
        uint16_t style = U16(p, 0);
        f.emplace_back("style", NameOr(FillStyleName(style), style));
        f.emplace_back("colour", Value::Word(ColourText(U32(p, 4))));
        // Only a hatched fill shows its hatch; for other styles the number at offset 8 is left
        // out.
        if (style == 2) {
            uint16_t hatch = U16(p, 8);
            f.emplace_back("hatch", NameOr(HatchName(hatch), hatch));
        }
        break;
    }
    case VW_ITEM_TEXT_COLOUR:
        f.emplace_back("colour", Value::Word(ColourText(U32(p, 0))));
        break;
    case VW_ITEM_READ_START:
    case VW_ITEM_SPAN_STATE:
    case VW_ITEM_GROUP_CLOSED:
        f.emplace_back("value", Value::Int(U16(p, 0)));
        break;
    case VW_ITEM_TRANSFORMS: {
        int16_t count = I16(p, 0);
        f.emplace_back("count", Value::Int(count));
        // The entries start right after the two-byte count, not at 12 as in Bracket.
        f.emplace_back("entries", TransformList(p, size, 2, count));
        break;
    }
    case VW_ITEM_SHAPE4_0:
    case VW_ITEM_SHAPE4_13:
    case VW_ITEM_SHAPE4_9:
    case VW_ITEM_SHAPE4_14:
        f.emplace_back("corner1", PointAt(p, 0));
        f.emplace_back("corner2", PointAt(p, 4));
        f.emplace_back("start", PointAt(p, 8));
        f.emplace_back("end", PointAt(p, 12));
        break;
    case VW_ITEM_SHAPE2_3:
    case VW_ITEM_SHAPE2_10:
    case VW_ITEM_CORNERED:
        f.emplace_back("corner1", PointAt(p, 0));
        f.emplace_back("corner2", PointAt(p, 4));
        // Only this code has a third point; its minimum is 12 bytes where the other two ask for 8,
        // so the read at 8 is covered.
        if (code == VW_ITEM_CORNERED) {
            f.emplace_back("corner-size", PointAt(p, 8));
        }
        break;
    case VW_ITEM_LINE:
        f.emplace_back("from", PointAt(p, 0));
        f.emplace_back("to", PointAt(p, 4));
        break;
    case VW_ITEM_POINTS_BEGIN: {
        uint16_t kind = U16(p, 0);
        f.emplace_back("kind", NameOr(PolyKindName(kind), kind));
        f.emplace_back("count", Value::Int(U16(p, 2)));
        break;
    }
    case VW_ITEM_POINTS: {
        Value list;
        list.kind = Value::Kind::List;
        // Counts what arrived: 10 bytes give two points, and the last two bytes are passed over.
        // The count that points-begin declared is not consulted here.
        for (size_t off = 0; off + 4 <= size; off += 4) {
            list.items.push_back(PointAt(p, off));
        }
        f.emplace_back("n", Value::Int(static_cast<long long>(list.items.size())));
        f.emplace_back("points", list);
        break;
    }
    case VW_ITEM_GROUP_BEGIN:
    case VW_ITEM_SPAN_BEGIN:
        Bracket(f, p, size);
        break;
    case VW_ITEM_TEXT: {
        f.emplace_back("at", PointAt(p, 0));
        f.emplace_back("align", Value::Word(AlignmentText(U16(p, 4))));
        // length is the item's own number and chars the bytes that follow the head; both are
        // shown, so a mismatch can be seen. The subtraction cannot go below zero, as at least 8
        // bytes are known to be present.
        f.emplace_back("length", Value::Int(I16(p, 6)));
        f.emplace_back("chars", Value::Int(size - 8));
        f.emplace_back(
            "text",
            Value::Text(DecodeText(
                std::string_view(reinterpret_cast<const char *>(p + 8), size - 8u), charSet)));
        break;
    }
    case VW_ITEM_POINTS_END:
    case VW_ITEM_GROUP_END:
    case VW_ITEM_GROUP_MARK:
    case VW_ITEM_SPAN_END:
        // These markers normally carry nothing, so a size appears only when there is an unexpected
        // payload.
        if (size != 0) {
            f.emplace_back("size", Value::Int(size));
        }
        break;
    default:
        // An unknown code is not an error: its size is listed, and its bytes can be seen in the
        // raw formats.
        f.emplace_back("size", Value::Int(size));
        break;
    }
    return line;
}

std::string FormatText(const DecodedLine &line) {
    std::string out = line.call;
    // Lines that are not items, such as breaks and read calls, carry code -1 and an empty name,
    // and so print only their call and fields.
    if (line.code >= 0) {
        out += " " + CodeText(line.code);
    }
    if (!line.name.empty()) {
        out += " " + line.name;
    }
    for (const auto &[key, value] : line.fields) {
        out += " " + key + "=";
        AppendText(out, value);
    }
    return out;
}

std::string FormatJson(const DecodedLine &line, bool raw) {
    std::string out = "{\"call\":";
    AppendQuoted(out, line.call, true);
    if (line.code >= 0) {
        // Put in without escaping, which is sound because CodeText yields only hex digits and the
        // x.
        out += ",\"code\":\"" + CodeText(line.code) + "\"";
    }
    if (!line.name.empty()) {
        out += ",\"name\":";
        AppendQuoted(out, line.name, true);
    }
    // In raw mode the size and payload replace an item's decoded fields. A line with code -1 has
    // no payload, so it keeps its fields even then.
    if (raw && line.code >= 0) {
        out += ",\"size\":" + std::to_string(line.raw.size()) + ",\"payload\":\"" +
               HexBytes(line.raw) + "\"";
    } else {
        for (const auto &[key, value] : line.fields) {
            out += ",";
            AppendQuoted(out, key, true);
            out += ":";
            AppendJson(out, value);
        }
    }
    return out + "}";
}

std::string FormatRaw(const DecodedLine &line) {
    // Without a payload there is nothing raw to show, so these lines look the same as in the text
    // format.
    if (line.code < 0) {
        return FormatText(line);
    }
    std::string out =
        line.call + " " + CodeText(line.code) + " size=" + std::to_string(line.raw.size());
    if (!line.raw.empty()) {
        out += " " + HexBytes(line.raw);
    }
    return out;
}

// Each event becomes one line, ended by a plain newline so that the stream is not flushed every
// time. With exceptions on for badbit, as DumpCommand sets them, a failed write throws out of here
// and through the sink method that called.
void DumpSink::Emit(const DecodedLine &line) {
    switch (format_) {
    case DumpFormat::Text:
        out_ << FormatText(line) << '\n';
        break;
    case DumpFormat::Json:
        out_ << FormatJson(line, false) << '\n';
        break;
    case DumpFormat::Raw:
        out_ << FormatRaw(line) << '\n';
        break;
    case DumpFormat::RawJson:
        out_ << FormatJson(line, true) << '\n';
        break;
    }
}

void DumpSink::SectionKind(uint16_t kind) {
    Emit({"section-kind", -1, "", {{"kind", Value::Int(kind)}}, {}});
}

void DumpSink::DrawingHeader(const VwDrawingHeader &h) {
    DecodedLine line{"drawing-header", -1, "", {}, {}};
    // 20 is the expected size, so only a header that says otherwise shows one.
    if (h.size != 20) {
        line.fields.emplace_back("size", Value::Int(h.size));
    }
    line.fields.emplace_back("left", Value::Int(h.left));
    line.fields.emplace_back("top", Value::Int(h.top));
    line.fields.emplace_back("right", Value::Int(h.right));
    line.fields.emplace_back("bottom", Value::Int(h.bottom));
    line.fields.emplace_back("units-x", Value::Int(h.unitsX));
    line.fields.emplace_back("units-y", Value::Int(h.unitsY));
    line.fields.emplace_back("flag", Value::Int(h.flag));
    line.fields.emplace_back("background", Value::Word(ColourText(h.backgroundColour)));
    Emit(line);
}

void DumpSink::Item(bool state, uint16_t code, uint16_t size, const uint8_t *payload) {
    // The set has to be stored before the item is decoded and stays in force for later text items.
    // A font item shorter than 50 bytes leaves the earlier set in place, in line with DecodeItem,
    // which does not decode it either.
    if (code == VW_ITEM_FONT && payload != nullptr && size >= 50) {
        charSet_ = payload[13];
    }
    Emit(DecodeItem(state, code, size, payload, charSet_));
}

void DumpSink::Break(uint16_t kind, uint32_t info, int16_t answer) {
    // A kind other than these two leaves name null, and NameOr then prints its number.
    const char *name = kind == SoBreakObjectDone   ? "object-done"
                       : kind == SoBreakDrawingEnd ? "drawing-end"
                                                   : nullptr;
    DecodedLine line{"break", -1, "", {}, {}};
    line.fields.emplace_back("kind", NameOr(name, kind));
    // info is listed only when it is not zero; the answer is always shown, since that is what the
    // host gave back to the filter.
    if (info != 0) {
        line.fields.emplace_back("info", Value::Int(info));
    }
    line.fields.emplace_back("answer", Value::Int(answer));
    Emit(line);
}

void DumpSink::ReadCall(int number) { Emit({"read", -1, "", {{"call", Value::Int(number)}}, {}}); }

// The position is printed here and again by Restored, so the two lines of a resumed read can be
// matched.
void DumpSink::Saved(int afterCall, uint32_t position) {
    Emit({"saved",
          -1,
          "",
          {{"after-call", Value::Int(afterCall)}, {"position", Value::Int(position)}},
          {}});
}

void DumpSink::Restored(uint32_t position) {
    Emit({"restored", -1, "", {{"position", Value::Int(position)}}, {}});
}

} // namespace drawview

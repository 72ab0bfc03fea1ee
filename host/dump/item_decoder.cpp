// item_decoder.cpp: decoding of every item of the catalogue, and of the other routine calls,
// into named fields.
#include "host/dump/item_decoder.h"

#include "host/dump/dump_format.h"
#include "host/dump/payload.h"
#include "host/dump/vocabulary.h"
#include "host/text/charsets.h"
#include "host/text/font_resolver.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace drawview {

Value Value::Int(long long n) {
    Value v;
    v.kind = Kind::Int;
    v.number = n;
    return v;
}
// A word is written bare in the text form and quoted in JSON, unlike Text below, which is quoted
// in both. It suits names from a fixed vocabulary and ready-made tokens such as hex numbers.
Value Value::Word(std::string w) {
    Value v;
    v.kind = Kind::Word;
    v.text = std::move(w);
    return v;
}
// For strings that come from the drawing or a message: the quotes and escapes keep spaces and
// control characters from breaking up the line.
Value Value::Text(std::string t) {
    Value v;
    v.kind = Kind::Text;
    v.text = std::move(t);
    return v;
}
// The rounding happens here and the digits are kept as text, so 2.5 with three digits is written
// 2.500 in both forms, without quotes.
Value Value::Fixed(double n, int digits) {
    Value v;
    v.kind = Kind::Decimal;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.*f", digits, n);
    v.text = buffer;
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

// Reads x at off and y two bytes on, so four bytes must be there. It checks no bounds itself;
// callers rely on the head check in DecodeItem or on their own loop limit.
Value PointAt(const uint8_t *p, size_t off) { return Value::Pt(I16(p, off), I16(p, off + 2)); }

// A value without a name is shown as its number, so an unknown style or kind stays visible in the
// dump.
Value NameOr(const char *name, unsigned value) {
    return name != nullptr ? Value::Word(name) : Value::Int(value);
}

// Decodes one entry of 32 bytes. The flags and the centre are shown each time, the other fields
// just when their flag is set, so values in unused fields do not look as if they applied.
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
        // The scale is shown as the two stored numbers, such as 3/2, neither reduced nor divided;
        // a second number of 0 is therefore printed like any other.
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
    // The declared count is not trusted beyond the bytes present. With size 70, offset 2 and count
    // 3, entries at 2 and 34 fit, while the one at 66 would end at 98 and is left out. A negative
    // count gives an empty list.
    for (long long i = 0; i < count && offset + 32 <= size; ++i, offset += 32) {
        list.items.push_back(TransformEntry(p + offset));
    }
    return list;
}

} // namespace

// digits is the least number of digits after 0x, padded with zeros: 0x1F with 3 gives 0x01f. A
// larger value takes more digits and is not cut.
std::string Hex(unsigned v, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%0*x", digits, v);
    return buffer;
}

// The lowest byte is printed first, so 0x000080FF becomes #ff8000. The top byte is not shown.
std::string ColourText(uint32_t colour) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF,
                  (colour >> 16) & 0xFF);
    return buffer;
}

std::string AlignmentText(uint16_t alignment) {
    // A part outside the lists reads as the one its bits come nearest (centre, baseline);
    // the whole value is then shown too.
    const char *h = NameOf(kHorizontalAlignments, alignment & VW_ALIGN_HORIZONTAL_MASK);
    const char *v = NameOf(kVerticalAlignments, alignment & VW_ALIGN_VERTICAL_MASK);
    std::string text =
        std::string(h != nullptr ? h : "centre") + "," + (v != nullptr ? v : "baseline");
    // Bits outside both masks leave the two names as they are, so the number in brackets is the
    // one sign of them.
    if ((alignment & ~(VW_ALIGN_HORIZONTAL_MASK | VW_ALIGN_VERTICAL_MASK)) != 0 || h == nullptr ||
        v == nullptr) {
        text += "(" + Hex(alignment, 1) + ")";
    }
    return text;
}

std::string TransformFlagsText(uint16_t flags) {
    std::string text;
    unsigned known = 0;
    for (const NamedValue &flag : kTransformFlags) {
        // known gathers the bits of the whole table, set or not, so what remains of flags
        // afterwards is exactly the bits without a name. They are added as one hex number, and no
        // flags at all read as none.
        known |= flag.value;
        if (flags & flag.value) {
            text += (text.empty() ? "" : "|");
            text += flag.name;
        }
    }
    if (flags & ~known) {
        text += (text.empty() ? "" : "|") + Hex(flags & ~known, 1);
    }
    return text.empty() ? "none" : text;
}

namespace {

// One decoder per payload layout of the catalogue, named as its layout token. Each is
// called with at least the layout's head.
struct Decode {
    static void FONT(Fields &f, const uint8_t *p, uint16_t, uint8_t) {
        VwFontDesc font;
        // The payload is a plain run of bytes that need not be aligned for the structure, so it is
        // copied and not cast.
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
        // The resolved face stands beside the requested one, so a font substitution can be seen in
        // the dump.
        f.emplace_back("resolved", Value::Text(ResolveFont(font)->resolved));
    }
    static void PEN(Fields &f, const uint8_t *p, uint16_t, uint8_t) {
        uint16_t style = U16(p, 0);
        f.emplace_back("style", NameOr(NameOf(kPenStyles, style), style));
        f.emplace_back("width", Value::Int(U16(p, 2)));
        // The second width is shown just when it differs from the first, which keeps the usual
        // line short.
        if (U16(p, 4) != U16(p, 2)) {
            f.emplace_back("width-y", Value::Int(U16(p, 4)));
        }
        f.emplace_back("colour", Value::Word(ColourText(U32(p, 8))));
    }
    static void FILL(Fields &f, const uint8_t *p, uint16_t, uint8_t) {
        uint16_t style = U16(p, 0);
        f.emplace_back("style", NameOr(NameOf(kFillStyles, style), style));
        f.emplace_back("colour", Value::Word(ColourText(U32(p, 4))));
        // The hatch field is read for the hatched style alone; for other styles its content is not
        // reported.
        if (style == VW_FILL_HATCHED) {
            uint16_t hatch = U16(p, 8);
            f.emplace_back("hatch", NameOr(NameOf(kHatches, hatch), hatch));
        }
    }
    static void COLOUR(Fields &f, const uint8_t *p, uint16_t, uint8_t) {
        f.emplace_back("colour", Value::Word(ColourText(U32(p, 0))));
    }
    static void VALUE(Fields &f, const uint8_t *p, uint16_t, uint8_t) {
        f.emplace_back("value", Value::Int(U16(p, 0)));
    }
    static void TRANSFORMS(Fields &f, const uint8_t *p, uint16_t size, uint8_t) {
        int16_t count = I16(p, 0);
        // The count is shown as stored, even if negative or larger than what arrived. A difference
        // from the number of entries listed shows a short payload.
        f.emplace_back("count", Value::Int(count));
        f.emplace_back("entries", TransformList(p, size, 2, count));
    }
    static void FOUR_POINTS(Fields &f, const uint8_t *p, uint16_t, uint8_t) {
        f.emplace_back("corner1", PointAt(p, 0));
        f.emplace_back("corner2", PointAt(p, 4));
        f.emplace_back("start", PointAt(p, 8));
        f.emplace_back("end", PointAt(p, 12));
    }
    static void TWO_POINTS(Fields &f, const uint8_t *p, uint16_t, uint8_t) {
        f.emplace_back("corner1", PointAt(p, 0));
        f.emplace_back("corner2", PointAt(p, 4));
    }
    // The layout begins with the same two corners, so TWO_POINTS decodes the first eight bytes and
    // the corner size follows at 8.
    static void CORNERED(Fields &f, const uint8_t *p, uint16_t size, uint8_t charSet) {
        TWO_POINTS(f, p, size, charSet);
        f.emplace_back("corner-size", PointAt(p, 8));
    }
    static void LINE(Fields &f, const uint8_t *p, uint16_t, uint8_t) {
        f.emplace_back("from", PointAt(p, 0));
        f.emplace_back("to", PointAt(p, 4));
    }
    static void POINTS_BEGIN(Fields &f, const uint8_t *p, uint16_t, uint8_t) {
        uint16_t kind = U16(p, 0);
        f.emplace_back("kind", NameOr(NameOf(kPolyKinds, kind), kind));
        // This is the announced number of points. The points come in items of their own, where
        // POINTS counts what really arrived.
        f.emplace_back("count", Value::Int(U16(p, 2)));
    }
    static void POINTS(Fields &f, const uint8_t *p, uint16_t size, uint8_t) {
        Value list;
        list.kind = Value::Kind::List;
        // The payload has no count, so the size gives it: 10 bytes make two points, and the two
        // bytes left over are not decoded, though the raw form still has them.
        for (size_t off = 0; off + 4 <= size; off += 4) {
            list.items.push_back(PointAt(p, off));
        }
        f.emplace_back("n", Value::Int(static_cast<long long>(list.items.size())));
        f.emplace_back("points", list);
    }
    // The bounds start at offset 2 and the transforms at 12, after their count. The two bytes
    // before the bounds are not shown.
    static void BRACKET(Fields &f, const uint8_t *p, uint16_t size, uint8_t) {
        f.emplace_back("left", Value::Int(I16(p, 2)));
        f.emplace_back("top", Value::Int(I16(p, 4)));
        f.emplace_back("right", Value::Int(I16(p, 6)));
        f.emplace_back("bottom", Value::Int(I16(p, 8)));
        int16_t count = I16(p, 10);
        f.emplace_back("count", Value::Int(count));
        f.emplace_back("transforms", TransformList(p, size, 12, count));
    }
    static void TEXT(Fields &f, const uint8_t *p, uint16_t size, uint8_t charSet) {
        f.emplace_back("at", PointAt(p, 0));
        f.emplace_back("align", Value::Word(AlignmentText(U16(p, 4))));
        f.emplace_back("length", Value::Int(I16(p, 6)));
        // length is the number stored in the payload, chars the number of bytes after the 8-byte
        // head: a size of 13 gives 5. The text is decoded from the bytes that arrived, whatever
        // length says. The subtraction needs a size of at least 8.
        f.emplace_back("chars", Value::Int(size - 8));
        f.emplace_back(
            "text",
            Value::Text(DecodeText(
                std::string_view(reinterpret_cast<const char *>(p + 8), size - 8u), charSet)));
    }
    // The payload pointer is left unnamed because DecodeItem lets a null one through when the head
    // is 0. A size is reported just when bytes came where none belong.
    static void NONE(Fields &f, const uint8_t *, uint16_t size, uint8_t) {
        if (size != 0) {
            f.emplace_back("size", Value::Int(size));
        }
    }
};

struct ItemDecoder {
    uint16_t code;
    void (*decode)(Fields &f, const uint8_t *p, uint16_t size, uint8_t charSet);
};
// Takes the code and the layout token from a catalogue row and ignores the rest. The token must be
// the name of a function in Decode, so a row with a new layout does not compile until its decoder
// exists.
#define DRAWVIEW_ITEM_DECODER(symbol, code, name, routine, smallest, largest, head, element,       \
                              payload)                                                             \
    ItemDecoder{code, &Decode::payload},
// The table keeps the catalogue's order. DecodeItem searches it by halving, so the catalogue's
// codes must ascend.
constexpr ItemDecoder kDecoders[] = {VW_ITEM_CATALOGUE(DRAWVIEW_ITEM_DECODER)};
#undef DRAWVIEW_ITEM_DECODER

} // namespace

DecodedLine DecodeItem(bool state, uint16_t code, uint16_t size, const uint8_t *p,
                       uint8_t charSet) {
    DecodedLine line;
    line.call = state ? "state" : "draw";
    line.code = code;
    const ItemInfo *item = FindItem(code);
    line.name = item != nullptr ? item->name : "unknown";
    // The bytes are kept before any early return, so the raw forms can show unknown and short
    // items too. With a null payload raw stays empty, and the raw forms then give size 0 whatever
    // size was passed.
    if (p != nullptr && size > 0) {
        line.raw.assign(p, p + size);
    }
    Fields &f = line.fields;
    if (item == nullptr) {
        f.emplace_back("size", Value::Int(size));
        return line;
    }
    // What arrived is decoded as far as it goes, once the head is there (every code of the
    // catalogue has its decoder).
    if (size < item->head || (item->head > 0 && p == nullptr)) {
        f.emplace_back("size", Value::Int(size));
        f.emplace_back("expected", Value::Int(item->head));
        return line;
    }
    // lower_bound gives the first entry not below code, and it is used without a check for
    // equality. That holds because unknown codes have already returned above.
    std::lower_bound(std::begin(kDecoders), std::end(kDecoders), code,
                     [](const ItemDecoder &d, uint16_t wanted) { return d.code < wanted; })
        ->decode(f, p, size, charSet);
    return line;
}

void DumpSink::Emit(const DecodedLine &line) { out_ << FormatLine(format_, line) << '\n'; }

void DumpSink::SectionKind(uint16_t kind) {
    // The code -1 marks a call that is not an item: FormatLine then writes no code and uses the
    // decoded form even when raw output was asked for.
    Emit({"section-kind", -1, "", {{"kind", Value::Int(kind)}}, {}});
}

void DumpSink::DrawingHeader(const VwDrawingHeader &h) {
    DecodedLine line{"drawing-header", -1, "", {}, {}};
    // The size is mentioned just when it is not the usual 20 bytes.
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

// A font item too short for the whole description, or without a payload, leaves the current
// character set in force. The byte is read by its offset, so alignment does not matter.
uint8_t CharSetAfter(uint16_t code, uint16_t size, const uint8_t *payload, uint8_t current) {
    if (code == VW_ITEM_FONT && payload != nullptr && size >= sizeof(VwFontDesc)) {
        return payload[offsetof(VwFontDesc, charSet)];
    }
    return current;
}

void DumpSink::Item(bool state, uint16_t code, uint16_t size, const uint8_t *payload) {
    // The character set lives on from one item to the next, because a text item does not carry its
    // own: it is decoded with that of the last complete font item.
    charSet_ = CharSetAfter(code, size, payload, charSet_);
    Emit(DecodeItem(state, code, size, payload, charSet_));
}

// An unknown kind is shown as its number. A zero info is left out, while the answer is written
// each time.
void DumpSink::Break(uint16_t kind, uint32_t info, int16_t answer) {
    const char *name = kind == SoBreakObjectDone   ? "object-done"
                       : kind == SoBreakDrawingEnd ? "drawing-end"
                                                   : nullptr;
    DecodedLine line{"break", -1, "", {}, {}};
    line.fields.emplace_back("kind", NameOr(name, kind));
    if (info != 0) {
        line.fields.emplace_back("info", Value::Int(info));
    }
    line.fields.emplace_back("answer", Value::Int(answer));
    Emit(line);
}

// In JSON every line's "call" names its kind and a key holds one value, so the call's number
// is "n" there; the text form, whose kind is a bare word, keeps "call=".
void DumpSink::ReadCall(int number) {
    const bool json = format_ == DumpFormat::Json || format_ == DumpFormat::RawJson;
    Emit({"read", -1, "", {{json ? "n" : "call", Value::Int(number)}}, {}});
}

void DumpSink::Damaged(const std::string &reason) {
    // The text forms write the reason as a plain sentence, without quotes or escapes. JSON goes
    // through Emit, so that this line too is an object.
    if (format_ == DumpFormat::Text || format_ == DumpFormat::Raw) {
        out_ << "damaged: " << reason << '\n';
        return;
    }
    Emit({"damaged", -1, "", {{"reason", Value::Text(reason)}}, {}});
}

// The position has the same field name as in a restored line, so the two can be matched.
// Value::Int takes a long long, so positions above 2,147,483,647 stay positive.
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

// make_grammar.cpp: the records of the drawing source, one a line, written through drawenc.
#include "host/dump/vocabulary.h"
#include "host/make/make_lexer.h"
#include "host/make/make_source.h"
#include "host/text/printable.h"

#include <drawing_encoder.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>

namespace drawview {

namespace {

using namespace source;

// The names of the style values a figure's header and fill carry.
// The file's line style delivers the pen style of the same number, but for 4, dash-dot-dot,
// which arrives as dash-dot.
uint8_t LineStyle(const std::string &t) {
    // Names are tried before numbers: the pen list first, then the one extra name, and what is
    // left is handed to U8 as a number.
    if (std::optional<uint16_t> pen = ValueOf(kPenStyles, t)) {
        return static_cast<uint8_t>(*pen);
    }
    return t == "dash-dot-dot" ? 4 : U8(t, "line");
}

// Words joined by + set one bit each, so bold+underline gives 0x01 | 0x08 = 0x09. "0" and "normal"
// count only as the whole text: normal+bold is refused, and so is any other number.
uint8_t TextStyle(const std::string &t) {
    if (t == "0" || t == "normal") {
        return 0;
    }
    uint8_t flags = 0;
    for (const std::string &w : Split(t, '+')) {
        if (w == "bold") {
            flags |= 0x01;
        } else if (w == "italic") {
            flags |= 0x02;
        } else if (w == "strike") {
            flags |= 0x04;
        } else if (w == "underline") {
            flags |= 0x08;
        } else {
            Fail("text style '" + Shortened(w) +
                 "': use bold, italic, strike, underline joined by +");
        }
    }
    return flags;
}

// The file's fill code: the fill type in the high nibble (0 hollow, 5 solid, 0xC hatched),
// the hatch pattern in the low one. A hatched fill is named by its pattern.
uint8_t FillCode(const std::string &t) {
    // A hatch whose list value is 3 gives 0xC3. The value has to fit the low nibble, or it would
    // change the fill type above it.
    if (std::optional<uint16_t> hatch = ValueOf(kHatches, t)) {
        return static_cast<uint8_t>(0xC0 | *hatch);
    }
    std::optional<uint16_t> style = ValueOf(kFillStyles, t);
    // Comparing an empty optional with a value is false, so a word missing from the list passes
    // both tests and reaches U8, which takes the file's own code as a number.
    if (style == VW_FILL_SOLID) {
        return 0x50;
    }
    return style == VW_FILL_HOLLOW ? 0x00 : U8(t, "fill");
}

// The file's vertical alignment codes: 0 top, 8 bottom, 16 baseline.
uint8_t FileVertical(uint16_t vertical) {
    // Turns the filter's alignment value into the file's code; the two number the positions
    // differently. Top and any value not tested here give 0.
    return vertical == VW_ALIGN_BOTTOM ? 8 : vertical == VW_ALIGN_BASELINE ? 16 : 0;
}

// Takes words joined by + in either order, or one number for the whole byte. Right with bottom
// gives 2 | 8 = 10; left with top gives 0.
uint8_t AlignmentByte(const std::string &t) {
    uint8_t a = 0;
    // The file's alignment byte: the horizontal part in bits 0-1 (0 left, 1 centre, 2 right),
    // the vertical code above it.
    for (const std::string &w : Split(t, '+')) {
        if (std::optional<uint16_t> h = ValueOf(kHorizontalAlignments, w)) {
            a |= *h == VW_ALIGN_CENTRE ? 1 : *h == VW_ALIGN_RIGHT ? 2 : 0;
        } else if (std::optional<uint16_t> v = ValueOf(kVerticalAlignments, w)) {
            a |= FileVertical(*v);
        } else {
            // The whole text is read as the number, not just this word, and what earlier words set
            // is dropped.
            return U8(t, "align");
        }
    }
    return a;
}

// The state the lines of one source share. Record starts the drawing when needed; code that
// appends to drawing without going through Record must check started itself.
struct Builder {
    drawenc::Drawing drawing;
    bool started = false;
    uint16_t objectVersion = 5; // what the reader assumes until a version record
    bool runLength = false;

    void Start(uint8_t version) {
        // Run-length coding needs at least version 2, so a lower one is raised here, whether it
        // came from a version line or from the default of 1. Version 3 stays 3.
        if (runLength && version < 2) {
            version = 2;
        }
        // This replaces the whole drawing, so a second call would throw away the records written
        // so far. Callers therefore test started first.
        drawing = drawenc::Begin(version);
        started = true;
    }
    void Record(uint8_t type, const std::vector<uint8_t> &body) {
        // A source without a version line gets version 1 at its first record, and from then on
        // VersionLine refuses a version.
        if (!started) {
            Start(1);
        }
        if (body.size() > 0xFFFF) {
            Fail("a record body holds at most 65,535 bytes");
        }
        drawenc::Record(drawing, type, body);
    }
};

// The colour field key, when given, into the red, green and blue of a fill or a header.
template <typename Coloured> void ColourField(Fields &f, const std::string &key, Coloured &to) {
    // Without the key the target keeps its own default colour. A template serves because the fill
    // and the object header share the r, g and b members but no type.
    if (auto c = f.Get(key)) {
        const Rgb rgb = ParseColour(*c, key);
        to.r = rgb.r;
        to.g = rgb.g;
        to.b = rgb.b;
    }
}

drawenc::FillData Fill(Fields &f) {
    drawenc::FillData fill;
    // A figure with no fill field is hollow, code 0x00. The colour is read whatever the fill is,
    // so giving one to a hollow figure is accepted.
    fill.code = FillCode(f.Get("fill").value_or("hollow"));
    ColourField(f, "fill-colour", fill);
    return fill;
}

// Sets the header's box to the smallest one that holds the points. Sections that name no points
// through ObjectLine::Need, such as text, groups and polygons, leave the list empty, and the
// header's own defaults then stand.
void Box(drawenc::ObjectHeader &h, const std::vector<drawenc::Point> &points) {
    if (points.empty()) {
        return;
    }
    // Starting from the first point rather than from 0 keeps the origin out of the box: (10,40)
    // and (30,-5) give x from 10 to 30 and y from -5 to 40.
    h.x1 = h.x2 = points[0].x;
    h.y1 = h.y2 = points[0].y;
    for (const drawenc::Point &p : points) {
        h.x1 = std::min(h.x1, p.x);
        h.y1 = std::min(h.y1, p.y);
        h.x2 = std::max(h.x2, p.x);
        h.y2 = std::max(h.y2, p.y);
    }
}

// ---- Object lines: the header fields every figure takes, then its family's section.

// What a family's section reads from the line, and gives back for the header's box and
// the records after the object.
struct ObjectLine {
    // Both are references to what WriteObject works on, so a field read by a section counts as
    // read when WriteObject calls f.Done().
    Builder &b;
    Fields &f;
    int kind;
    std::vector<drawenc::Point> points;      // the named points; their box is the header's
    std::optional<std::string> inlineString; // a text figure's string record, written after

    // Reads a required point and also notes it for the box. A section that wants a point kept out
    // of the box parses it directly, as TextFigure does.
    drawenc::Point Need(const char *key) {
        drawenc::Point p = ParsePoint(f.Need(key), key);
        points.push_back(p);
        return p;
    }
};

using SectionRule = std::vector<uint8_t> (*)(ObjectLine &);

// Arcs, pies and chords: corners of the box first, then start and end.
std::vector<uint8_t> FourPointFigure(ObjectLine &o) {
    drawenc::FillData fill = Fill(o.f);
    // The corners must be read first, because the resize below keeps the first two points.
    // Separate declarations run in order, which the arguments of a call need not do.
    drawenc::Point c1 = o.Need("corner1"), c2 = o.Need("corner2");
    drawenc::Point s = o.Need("start"), e = o.Need("end");
    // Start and end merely mark directions or ends on the figure, and left in the list they could
    // stretch the box beyond the corners.
    o.points.resize(2); // the box is the corners'
    return drawenc::FourPointSection(fill, s, e, c1, c2);
}

// Ellipses and rectangles; the corner limit arrived with object version 2.
std::vector<uint8_t> TwoPointFigure(ObjectLine &o) {
    drawenc::FillData fill = Fill(o.f);
    drawenc::Point c1 = o.Need("corner1"), c2 = o.Need("corner2");
    std::optional<int16_t> limit;
    // Below version 2 the limit stays empty, and a limit field on the line is left unread when
    // f.Done() runs. The builder starts at version 5, so the limit is written unless an
    // object-version line lowers it.
    if (o.b.objectVersion >= 2) {
        limit = I16(o.f.Get("limit").value_or("1000"), "limit");
    }
    return drawenc::TwoPointSection(fill, c1, c2, limit);
}

std::vector<uint8_t> LineFigure(ObjectLine &o) {
    drawenc::Point from = o.Need("from"), to = o.Need("to");
    return drawenc::LineSection(to, from); // delivered second point first
}

std::vector<uint8_t> ThreePointFigure(ObjectLine &o) {
    drawenc::FillData fill = Fill(o.f);
    drawenc::Point p1 = o.Need("p1"), p2 = o.Need("p2"), p3 = o.Need("p3");
    return drawenc::ThreePointSection(fill, p1, p2, p3);
}

// Polygons, polylines and curves: their points follow in point records.
std::vector<uint8_t> PolyFigure(ObjectLine &o) {
    return drawenc::PolySection(Fill(o.f), I16(o.f.Get("strings").value_or("0"), "strings"));
}

std::vector<uint8_t> GroupFigure(ObjectLine &o) {
    // The count is required and written as given; it is not compared with the objects that follow.
    return drawenc::GroupSection(Fill(o.f), U16(o.f.Need("members"), "members"));
}

std::vector<uint8_t> SpanFigure(ObjectLine &o) {
    return drawenc::SpanSection(U16(o.f.Need("objects"), "objects"));
}

// A text string figure; string= writes its string record after the object.
std::vector<uint8_t> TextFigure(ObjectLine &o) {
    Fields &f = o.f;
    o.inlineString = f.Get("string");
    drawenc::Point at = ParsePoint(f.Need("at"), "at");
    // The string's size in bytes is the default length, so string="abc" gives 3. An explicit
    // length replaces it even where the two differ, and without a string the default is 0.
    int16_t length = o.inlineString ? static_cast<int16_t>(o.inlineString->size()) : 0;
    if (auto l = f.Get("length")) {
        length = I16(*l, "length");
    }
    return drawenc::TextStringSection(U8(f.Need("font"), "font"), length,
                                      I16(f.Get("height").value_or("0"), "height"),
                                      I16(f.Get("width").value_or("0"), "width"), at.x, at.y,
                                      AlignmentByte(f.Get("align").value_or("left+top")));
}

// A text block; its header and lines follow in records of their own.
std::vector<uint8_t> TextBlockFigure(ObjectLine &o) {
    drawenc::Point origin = ParsePoint(o.f.Need("origin"), "origin");
    return drawenc::TextBlockSection(origin.x, origin.y, o.b.objectVersion >= 5);
}

// Any other kind: its section as hex, if given.
std::vector<uint8_t> OtherFigure(ObjectLine &o) {
    std::vector<uint8_t> section;
    if (auto s = o.f.Get("section")) {
        // ParseHex works on a line's tokens from a given index, so the field's text is put in
        // second place behind an empty token that stands for the record word.
        std::vector<Token> t = {Token{}, Token{"", *s, false}};
        section = ParseHex(t, 1);
        // A shorter section passes through unpadded, and a line without the field gives an empty
        // one.
        if (section.size() > drawenc::KindSectionSize) {
            Fail("a kind section holds 21 bytes");
        }
    }
    return section;
}

struct Family {
    SectionRule section;
    bool text; // the header's style byte holds text style flags, not a line style
};

// These need static storage, since the table below holds their addresses.
constexpr Family kFourPoint{FourPointFigure, false};
constexpr Family kTwoPoint{TwoPointFigure, false};
constexpr Family kLine{LineFigure, false};
constexpr Family kThreePoint{ThreePointFigure, false};
constexpr Family kPoly{PolyFigure, false};
constexpr Family kGroup{GroupFigure, false};
constexpr Family kSpan{SpanFigure, false};
constexpr Family kText{TextFigure, true};
constexpr Family kTextBlock{TextBlockFigure, true};
constexpr Family kOther{OtherFigure, false};

// The family of each object kind the source knows a section for; the others are kOther.
constexpr std::array<const Family *, 30> kFamilyOfKind = {
    &kFourPoint,  &kPoly,      &kSpan,      &kTwoPoint,   &kOther,    &kText,      // 0-5
    &kLine,       &kOther,     &kPoly,      &kFourPoint,  &kTwoPoint, &kTwoPoint,  // 6-11
    &kOther,      &kFourPoint, &kFourPoint, &kThreePoint, &kPoly,     &kGroup,     // 12-17
    &kThreePoint, &kPoly,      &kGroup,     &kOther,      &kOther,    &kPoly,      // 18-23
    &kPoly,       &kTextBlock, &kOther,     &kGroup,      &kGroup,    &kTextBlock, // 24-29
};

// The lower bound matters because AnyKind lets negative kinds through: -1 cast to size_t would
// index far past the table. Kinds outside 0 to 29 are written by OtherFigure.
const Family &FamilyOf(int kind) {
    return kind >= 0 && kind < static_cast<int>(kFamilyOfKind.size())
               ? *kFamilyOfKind[static_cast<size_t>(kind)]
               : kOther;
}

// Words whose kind is a field: the group kinds, any kind at all, the two text block kinds.
int GroupKind(Fields &f) {
    // Number narrows the range and the test below removes the gaps in it: 18 lies between 17 and
    // 28 but is no group.
    int kind = static_cast<int>(Number(f.Get("kind").value_or("20"), 17, 28, "kind"));
    if (kind != 17 && kind != 20 && kind != 27 && kind != 28) {
        Fail("a group's kind is 17, 20, 27 or 28");
    }
    return kind;
}

// The range is that of a signed byte, which is how WriteObject stores the kind in the header.
int AnyKind(Fields &f) { return static_cast<int>(Number(f.Need("kind"), -128, 127, "kind")); }

int TextBlockKind(Fields &f) {
    int kind = static_cast<int>(Number(f.Get("kind").value_or("25"), 25, 29, "kind"));
    if (kind != 25 && kind != 29) {
        Fail("a text block's kind is 25 or 29");
    }
    return kind;
}

// Ties a source word to an object kind. Where a kindRule is set, it decides and the kind beside it
// is not used.
struct ObjectWord {
    std::string_view word;
    int kind;
    int (*kindRule)(Fields &); // null: the kind is fixed
};

// The kind leads on to the section through kFamilyOfKind: rectangle is 10, whose entry is
// kTwoPoint. A new word needs a fitting entry there too. Kinds with no word of their own, such as
// 12, are written with object kind=12.
constexpr ObjectWord kObjectWords[] = {
    {"arc", 0, nullptr},
    {"pie", 9, nullptr},
    {"chord", 13, nullptr},
    {"arc-14", 14, nullptr},
    {"ellipse", 3, nullptr},
    {"rectangle", 10, nullptr},
    {"rounded-rectangle", 11, nullptr},
    {"line", 6, nullptr},
    {"closed-smooth-3", 15, nullptr},
    {"smooth-3", 18, nullptr},
    {"polygon", 1, nullptr},
    {"polyline", 8, nullptr},
    {"closed-smooth", 16, nullptr},
    {"smooth", 19, nullptr},
    {"curve", 23, nullptr},
    {"closed-curve", 24, nullptr},
    {"group", 20, GroupKind},
    {"span", 2, nullptr},
    {"text", 5, nullptr},
    {"text-block", 25, TextBlockKind},
    {"object", 0, AnyKind},
};

// Reads the whole line into the header, section and trailing groups before it appends anything.
// The kind comes first because it picks the family, and the family decides how the style byte and
// the section are read.
void WriteObject(Builder &b, const ObjectWord &word, Fields &f) {
    int kind = word.kindRule != nullptr ? word.kindRule(f) : word.kind;
    const Family &family = FamilyOf(kind);
    drawenc::ObjectHeader h;
    h.kind = static_cast<int8_t>(kind);
    // A plain style number wins over the named forms, and line or text-style is then not read at
    // all.
    if (auto s = f.Get("style")) {
        h.style = U8(*s, "style");
    } else if (family.text) {
        h.style = TextStyle(f.Get("text-style").value_or("0"));
    } else {
        h.style = LineStyle(f.Get("line").value_or("solid"));
    }
    ColourField(f, "colour", h);
    if (auto s = f.Get("shift")) {
        drawenc::Point p = ParsePoint(*s, "shift");
        h.shiftX = p.x;
        h.shiftY = p.y;
    }
    if (auto a = f.Get("angle")) {
        h.angle = I16(*a, "angle");
    }
    if (auto r = f.Get("resize")) {
        drawenc::Point p = ParsePoint(*r, "resize");
        h.widthChange = p.x;
        h.heightChange = p.y;
    }
    ObjectLine line{b, f, kind, {}, std::nullopt};
    // Must run before the box is worked out, since it is the section that fills line.points and
    // line.inlineString.
    std::vector<uint8_t> section = family.section(line);
    // A box given on the line replaces the computed one whole, and need not enclose the points.
    if (auto box = f.Get("box")) {
        std::vector<std::string> v = Split(*box, ',');
        if (v.size() != 4) {
            Fail("box: expected x1,y1,x2,y2");
        }
        h.x1 = I16(v[0], "box");
        h.y1 = I16(v[1], "box");
        h.x2 = I16(v[2], "box");
        h.y2 = I16(v[3], "box");
    } else {
        Box(h, line.points);
    }
    // The trailing fields: pen width and rotation shift, then the two later groups, each
    // of which needs the ones before it.
    std::optional<drawenc::TrailingA> groupA;
    // All four are read before the test, because || stops at the first true one and would leave
    // the later fields unread at f.Done().
    auto penWidth = f.Get("pen-width");
    auto rotShift = f.Get("rotate-shift");
    bool groupB = f.Flag("group-b");
    bool groupC = f.Flag("group-c");
    // A later group cannot stand without the earlier ones: group-c alone gives a group A with pen
    // width 0, and group B as well.
    if (penWidth || rotShift || groupB || groupC) {
        drawenc::TrailingA a;
        a.penWidth = I16(penWidth.value_or("0"), "pen-width");
        if (rotShift) {
            drawenc::Point p = ParsePoint(*rotShift, "rotate-shift");
            a.rotShiftX = p.x;
            a.rotShiftY = p.y;
        }
        groupA = a;
    }
    if (groupC) {
        groupB = true;
    }
    // Has to follow the last field read, or a valid field would still look unread. It comes before
    // the first record, so a bad line adds no object.
    f.Done();
    b.Record(drawenc::RecObject, drawenc::Object(h, section, groupA, groupB, groupC));
    // The string goes into a record of its own directly behind its object.
    if (line.inlineString) {
        if (line.inlineString->size() > 0xFFFF) {
            Fail("string too long");
        }
        b.Record(drawenc::RecTextString, drawenc::TextString(*line.inlineString));
    }
}

// ---- The other records, each from its first word.

// The values of a line that takes no named fields; count 0 takes any number.
std::vector<std::string> Positional(const std::vector<Token> &tokens, size_t count) {
    // The first token is the record word, so a line must have at least one token; the values start
    // at index 1.
    const std::string &word = tokens[0].value;
    std::vector<std::string> out;
    for (size_t i = 1; i < tokens.size(); ++i) {
        if (!tokens[i].key.empty()) {
            Fail(word + " takes no named fields");
        }
        out.push_back(tokens[i].value);
    }
    // An exact count lets callers index the result without a test of their own. A caller that
    // passes 0 has to check the size itself if it needs one, as BackgroundLine does.
    if (count != 0 && out.size() != count) {
        Fail(word + " takes " + std::to_string(count) + " values");
    }
    return out;
}

void VersionLine(Builder &b, const std::vector<Token> &tokens) {
    // Any record, even raw bytes, has already begun the drawing with a version, and beginning
    // again would discard it.
    if (b.started) {
        Fail("version comes before every record");
    }
    b.Start(U8(Positional(tokens, 1)[0], "version"));
}

void BackgroundLine(Builder &b, const std::vector<Token> &tokens) {
    std::vector<std::string> v = Positional(tokens, 0);
    Rgb c;
    // One value is a colour word, three are its parts: #ff8000 and 255 128 0 write the same
    // record.
    if (v.size() == 1) {
        c = ParseColour(v[0], "background");
    } else if (v.size() == 3) {
        c = {U8(v[0], "red"), U8(v[1], "green"), U8(v[2], "blue")};
    } else {
        Fail("background takes #rrggbb or R G B");
    }
    b.Record(drawenc::RecBackgroundColour, drawenc::BackgroundColour(c.r, c.g, c.b));
}

void ExtentLine(Builder &b, const std::vector<Token> &tokens) {
    std::vector<std::string> v = Positional(tokens, 4);
    b.Record(drawenc::RecExtent, drawenc::Extent(I16(v[0], "x"), I16(v[1], "y"), I16(v[2], "width"),
                                                 I16(v[3], "height")));
}

void ExtentSizeLine(Builder &b, const std::vector<Token> &tokens) {
    std::vector<std::string> v = Positional(tokens, 2);
    b.Record(drawenc::RecExtentSize, drawenc::ExtentSize(I16(v[0], "width"), I16(v[1], "height")));
}

void ObjectVersionLine(Builder &b, const std::vector<Token> &tokens) {
    // Kept in the builder as well as written, because later object lines depend on it: corner
    // figures have a limit from version 2, and text blocks change form at version 5. The line
    // affects just the objects after it.
    b.objectVersion = U16(Positional(tokens, 1)[0], "object-version");
    b.Record(drawenc::RecObjectVersion, drawenc::ObjectVersion(b.objectVersion));
}

void FontLine(Builder &b, const std::vector<Token> &tokens) {
    Fields f(tokens);
    drawenc::FontDesc d;
    // The id is the one required field; the others fall back to 0, an empty face name, or a weight
    // of 400.
    uint8_t id = U8(f.Need("id"), "id");
    d.height = I16(f.Get("height").value_or("0"), "height");
    d.width = I16(f.Get("width").value_or("0"), "width");
    d.escapement = I16(f.Get("escapement").value_or("0"), "escapement");
    // Read after the escapement, which is its default: escapement=900 alone turns both to 900.
    d.orientation = I16(f.Get("orientation").value_or(std::to_string(d.escapement)), "orientation");
    d.weight = I16(f.Get("weight").value_or("400"), "weight");
    d.italic = U8(f.Get("italic").value_or("0"), "italic");
    d.underline = U8(f.Get("underline").value_or("0"), "underline");
    d.strikeOut = U8(f.Get("strike-out").value_or("0"), "strike-out");
    d.charSet = U8(f.Get("charset").value_or("0"), "charset");
    d.outPrecision = U8(f.Get("out-precision").value_or("0"), "out-precision");
    d.clipPrecision = U8(f.Get("clip-precision").value_or("0"), "clip-precision");
    d.quality = U8(f.Get("quality").value_or("0"), "quality");
    d.pitchAndFamily = U8(f.Get("pitch-family").value_or("0"), "pitch-family");
    std::string face = f.Get("face").value_or("");
    if (face.size() > 32) {
        Fail("a face name holds at most 32 bytes");
    }
    d.faceName = drawenc::PaddedFaceName(face);
    f.Done();
    b.Record(drawenc::RecFontEntry, drawenc::FontEntry(id, d));
}

void PointsLine(Builder &b, const std::vector<Token> &tokens) {
    std::vector<drawenc::Point> pts;
    for (const std::string &p : Positional(tokens, 0)) {
        pts.push_back(ParsePoint(p, "points"));
    }
    // At two 16-bit coordinates a point, 16,383 points take 65,532 bytes; one more would make
    // 65,536 and pass the limit of a record body.
    if (pts.size() > 16383) {
        Fail("a point record holds at most 16,383 points");
    }
    b.Record(drawenc::RecPointData, drawenc::PointData(pts));
}

void TextHeaderLine(Builder &b, const std::vector<Token> &tokens) {
    Fields f(tokens);
    std::string v = f.Get("vertical").value_or("top");
    std::optional<uint16_t> vertical = ValueOf(kVerticalAlignments, v);
    // A name is turned from the filter's value into the file's code, so bottom gives 8. A number
    // is taken as the file's code already.
    uint8_t code = vertical ? FileVertical(*vertical) : U8(v, "vertical");
    uint8_t font = U8(f.Need("font"), "font");
    uint8_t style = TextStyle(f.Get("style").value_or("0"));
    int16_t height = I16(f.Need("height"), "height");
    int16_t strings = I16(f.Need("strings"), "strings");
    f.Done();
    b.Record(drawenc::RecTextHeader, drawenc::TextHeader(code, font, style, height, strings));
}

void TextLineLine(Builder &b, const std::vector<Token> &tokens) {
    // The tokens are walked directly rather than through Fields, because their order matters and a
    // key may come more than once: each string, font or angle becomes a sub-record in the order
    // written.
    std::vector<drawenc::SubRecord> subs;
    drawenc::Point at{0, 0};
    for (size_t i = 1; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        if (t.key == "at") {
            // Writes nothing by itself; it sets the place for the strings after it until the next
            // at. After at=10,20 two strings both get 10,20, and a string before any at gets 0,0.
            at = ParsePoint(t.value, "at");
        } else if (t.key == "string") {
            if (t.value.size() > 113) {
                Fail("a text line string holds at most 113 characters");
            }
            subs.push_back(drawenc::SubString(at.x, at.y, t.value));
        } else if (t.key == "font") {
            std::vector<std::string> v = Split(t.value, ',');
            if (v.size() < 2 || v.size() > 3) {
                Fail("font: expected ID,HEIGHT[,STYLE]");
            }
            // The source gives height before style, but SubFont takes the style first:
            // font=2,300,bold passes 2, 0x01, 300. Without a third part the style is 0.
            subs.push_back(drawenc::SubFont(U8(v[0], "font"), v.size() == 3 ? TextStyle(v[2]) : 0,
                                            I16(v[1], "font")));
        } else if (t.key == "angle") {
            subs.push_back(drawenc::SubAngle(I16(t.value, "angle")));
        } else {
            Fail("text-line takes at=, string=, font= and angle=, not '" +
                 Shortened(t.key.empty() ? t.value : t.key) + "'");
        }
    }
    b.Record(drawenc::RecTextLine, drawenc::TextLine(subs));
}

// string and face-name: one quoted string each.
const std::string &QuotedString(const std::vector<Token> &tokens) {
    // Quotes are required even for a single word, and an empty quoted string is accepted.
    if (tokens.size() != 2 || !tokens[1].quoted) {
        Fail(tokens[0].value + " takes one quoted string");
    }
    if (tokens[1].value.size() > 0xFFFF) {
        Fail("string too long");
    }
    // Refers into the caller's tokens, so it is good only as long as they are.
    return tokens[1].value;
}

void StringLine(Builder &b, const std::vector<Token> &tokens) {
    b.Record(drawenc::RecTextString, drawenc::TextString(QuotedString(tokens)));
}

void FaceNameLine(Builder &b, const std::vector<Token> &tokens) {
    b.Record(drawenc::RecFaceName, drawenc::FaceName(std::string_view(QuotedString(tokens))));
}

// The low-level records: any type with hex bytes, a stored length that may lie, and bytes
// written as they stand.
void RawLine(Builder &b, const std::vector<Token> &tokens) {
    if (tokens.size() < 2 || tokens[1].key != "type") {
        Fail("raw takes type=N and then hex bytes");
    }
    // Goes through Builder::Record, so the size limit and the automatic start apply as for named
    // records. The hex begins at index 2, after the word and the type.
    b.Record(U8(tokens[1].value, "type"), ParseHex(tokens, 2));
}

void RawStoredLine(Builder &b, const std::vector<Token> &tokens) {
    if (tokens.size() < 3 || tokens[1].key != "type" || tokens[2].key != "length") {
        Fail("raw-stored takes type=N length=N and then hex bytes");
    }
    // RecordStored is called directly, so the start that Builder::Record would make has to be made
    // here.
    if (!b.started) {
        b.Start(1);
    }
    // The length is written as given and not compared with the number of hex bytes that follow it.
    drawenc::RecordStored(b.drawing, U8(tokens[1].value, "type"), U16(tokens[2].value, "length"),
                          ParseHex(tokens, 3));
}

void BytesLine(Builder &b, const std::vector<Token> &tokens) {
    // Raw bytes also go past Builder::Record, and the drawing has to be begun before they can
    // follow its opening.
    if (!b.started) {
        b.Start(1);
    }
    drawenc::Raw(b.drawing, ParseHex(tokens, 1));
}

void EndLine(Builder &b, const std::vector<Token> &tokens) {
    // Called for its check alone, which refuses named fields; the values are dropped.
    Positional(tokens, 0);
    b.Record(drawenc::RecEndOfDrawing, drawenc::EndOfDrawing());
}

// Pairs a word with the function that writes its record. Writers get the bare tokens, since some
// lines take values by position and others build Fields from them.
struct RecordWord {
    std::string_view word;
    void (*write)(Builder &, const std::vector<Token> &);
};

constexpr RecordWord kRecordWords[] = {
    {"version", VersionLine},
    {"background", BackgroundLine},
    {"extent", ExtentLine},
    {"extent-size", ExtentSizeLine},
    {"object-version", ObjectVersionLine},
    {"font", FontLine},
    {"points", PointsLine},
    {"text-header", TextHeaderLine},
    {"text-line", TextLineLine},
    {"string", StringLine},
    {"face-name", FaceNameLine},
    {"raw", RawLine},
    {"raw-stored", RawStoredLine},
    {"bytes", BytesLine},
    {"end", EndLine},
};

// One logical line: its first word picks the record, or the object kind.
void Line(Builder &b, const std::vector<Token> &tokens) {
    const std::string &word = tokens[0].value;
    // Stops a quoted word or a key=value pair from being taken as a name. The tokens must not be
    // empty, which MakeDrawing sees to.
    if (tokens[0].quoted || !tokens[0].key.empty()) {
        Fail("a line begins with a record name");
    }
    // Record words are searched before object words, so a word put in both tables would act as a
    // record.
    for (const RecordWord &r : kRecordWords) {
        if (r.word == word) {
            r.write(b, tokens);
            return;
        }
    }
    for (const ObjectWord &o : kObjectWords) {
        if (o.word == word) {
            Fields f(tokens);
            WriteObject(b, o, f);
            return;
        }
    }
    Fail("unknown record '" + Shortened(word) + "'");
}

} // namespace

bool MakeDrawing(std::string_view text, const std::string &name, bool runLength,
                 std::vector<uint8_t> &out, std::string &error) {
    Builder b;
    // Must be set before the first line is handled, because Start reads it when it settles the
    // version.
    b.runLength = runLength;
    SourceLines lines(text);
    try {
        std::string line;
        while (lines.Next(line)) {
            std::vector<Token> tokens = Tokenize(line);
            // A line that yields no tokens is skipped, though it may still be part of the line
            // count.
            if (!tokens.empty()) {
                Line(b, tokens);
            }
        }
    } catch (const SourceError &e) {
        // The message reads name:line: reason. The first bad line ends the work, and out keeps
        // what it held before, since it is set at the very end.
        error = name + ":" + std::to_string(lines.LineNumber()) + ": " + e.what();
        return false;
    }
    // A source with no records still gives a drawing: the opening that drawenc::Begin makes, in
    // version 1, or 2 with run-length coding.
    if (!b.started) {
        b.Start(1);
    }
    out = std::move(b.drawing.bytes);
    return true;
}

} // namespace drawview

// sample_drawing.cpp: the drawing of every record type and object family, and its expected lines.
#include "sample_drawing.h"

#include "drawing_encoder.h"
#include "lines.h"

#include <algorithm>

namespace sample {

// The entry the file gives "Sans Serif": the space is dropped and the zeros are kept, closed
// up; the last byte of the field, never reached, keeps the 0 of a new instance.
payload::Font SansEntry() {
    return payload::Font{100, 5, 0, 0, 400, 0,    1,
                         0,   0, 3, 2, 1,   0x22, drawenc::PaddedFaceName("SansSerif")};
}

// The file's face bytes "Mo", three 0xFF, "no", a space, 0x7E, 0x01, "Plain" and zeros keep
// only the printable characters and the zeros.
payload::Font MonoEntry() {
    return payload::Font{60, 10, 0, 0, 700, 1,    0,
                         1,  2,  1, 0, 2,   0x31, drawenc::PaddedFaceName("MonoPlain")};
}

payload::Font StringFont() {
    payload::Font f = MonoEntry();
    f.height = 40;
    f.width = 20;
    f.escapement = 300;
    f.orientation = 300;
    return f;
}

payload::Font BlockFont() {
    payload::Font f = SansEntry();
    f.height = 50;
    f.width = 0;
    f.weight = 700;
    f.underline = 0;
    f.strikeOut = 1;
    return f;
}

payload::Font SecondLineFont() {
    payload::Font f = MonoEntry();
    f.height = 35;
    f.width = 0;
    f.weight = 400;
    f.italic = 1;
    f.underline = 1;
    f.strikeOut = 0;
    return f;
}

std::string ReadStartLine() { return StateLine(0x107, payload::Value16(1)); }

} // namespace sample

namespace {

using drawenc::Body;
using drawenc::FillData;
using drawenc::ObjectHeader;
using drawenc::Point;
using drawenc::TrailingA;

// Face name bytes as the file holds them, before the font entry's filter.
std::array<uint8_t, 32> SansFileFace() { return drawenc::PaddedFaceName("Sans Serif"); }

std::array<uint8_t, 32> MonoFileFace() {
    std::array<uint8_t, 32> face{};
    const uint8_t bytes[] = {'M',  'o',  0xFF, 0xFF, 0xFF, 'n', 'o', ' ',
                             0x7E, 0x01, 'P',  'l',  'a',  'i', 'n'};
    std::copy(std::begin(bytes), std::end(bytes), face.begin());
    return face;
}

drawenc::FontDesc FileFont(const payload::Font &f, const std::array<uint8_t, 32> &face) {
    drawenc::FontDesc d;
    d.height = f.height;
    d.width = f.width;
    d.escapement = f.escapement;
    d.orientation = f.orientation;
    d.weight = f.weight;
    d.italic = f.italic;
    d.underline = f.underline;
    d.strikeOut = f.strikeOut;
    d.charSet = f.charSet;
    d.outPrecision = f.outPrecision;
    d.clipPrecision = f.clipPrecision;
    d.quality = f.quality;
    d.pitchAndFamily = f.pitchAndFamily;
    d.faceName = face;
    return d;
}

// The polygon's 130 points: (i, 0), whose zero bytes make runs, and every tenth (-1, -1),
// four 0xFF data bytes.
Point PolygonPoint(int i) {
    return i % 10 == 9 ? Point{-1, -1} : Point{static_cast<int16_t>(i), 0};
}
constexpr int kPolygonPoints = 130;

void Rec(drawenc::Drawing &d, uint8_t type, const std::vector<uint8_t> &body) {
    drawenc::Record(d, type, body);
}

void Obj(drawenc::Drawing &d, const std::vector<uint8_t> &body) {
    drawenc::Record(d, drawenc::RecObject, body);
}

} // namespace

std::vector<uint8_t> SampleDrawing(uint8_t version) {
    using namespace drawenc;
    Drawing d = Begin(version);

    // Header records: the scan takes the colour and the extent and ends after type 27.
    Rec(d, RecBackgroundColour, BackgroundColour(0x80, 0xFF, 0x40, 0xFF));
    Rec(d, 10, {0xFF, 0xFF, 0x00, 0x00, 0x00});
    Rec(d, RecExtent, Extent(-100, 50, 2000, 1500));
    const std::vector<uint8_t> extentSize = ExtentSize(3000, 0x0505);
    const std::vector<uint8_t> version5 = ObjectVersion(5);
    if (d.runLength) {
        // The scan's last body ends in two bytes 0x05 and the first body after the header records
        // begins with one: one run of three serves both, so the scan ends with a run half
        // delivered, and the record loop, reading from the first record again, must meet it
        // as the scan did.
        std::vector<uint8_t> stored =
            RunLengthEncode(std::span<const uint8_t>(extentSize.data(), 2));
        stored.insert(stored.end(), {0xFF, 0x03, 0x05});
        RecordStored(d, RecExtentSize, static_cast<uint16_t>(extentSize.size()), stored);
        RecordStored(d, RecObjectVersion, static_cast<uint16_t>(version5.size()),
                     RunLengthEncode(std::span<const uint8_t>(version5.data() + 1, 1)));
    } else {
        Rec(d, RecExtentSize, extentSize);
        Rec(d, RecObjectVersion, version5);
    }

    // Call 1: the object version just above, the font table, records that deliver nothing,
    // then O1.
    Rec(d, RecFontEntry, FontEntry(7, FileFont(sample::SansEntry(), SansFileFace())));
    Rec(d, RecFontEntry, FontEntry(9, FileFont(sample::MonoEntry(), MonoFileFace())));
    Rec(d, 4, {0x01, 0x02, 0x03});
    Rec(d, 5, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60});
    Rec(d, 17, {0xAB});
    Rec(d, 255, {0xCD, 0xEF});
    Rec(d, 44, {0x00, 0x00, 0x00, 0x00});
    Rec(d, 200, {});
    // O1: kind 18, top level, shifted, trailing group A.
    Obj(d, Object({.kind = 18,
                   .style = 1,
                   .shiftX = 10,
                   .x2 = 100,
                   .y2 = 50,
                   .r = 0x11,
                   .g = 0x22,
                   .b = 0x33},
                  ThreePointSection({0x50, 0xFF, 0, 0, 0}, {1, 2}, {3, 4}, {5, 6}),
                  TrailingA{3, 0, 0}));

    // Call 2: a span of three, a kind-17 group of two and its first member.
    Rec(d, 17, {0x00});
    // The version is restated here and before calls 5 and 11: a position restored before such
    // a record reads on with the version the end of the drawing left, 1, until it meets one.
    Rec(d, RecObjectVersion, ObjectVersion(5));
    // O2
    Obj(d, Object({.kind = 2,
                   .x1 = 20,
                   .y1 = 30,
                   .x2 = 220,
                   .y2 = 130,
                   .widthChange = 100,
                   .r = 1,
                   .g = 2,
                   .b = 3},
                  SpanSection(3)));
    // O3
    Obj(d, Object({.kind = 17,
                   .style = 2,
                   .shiftX = 5,
                   .shiftY = 5,
                   .x2 = 40,
                   .y2 = 40,
                   .r = 0x44,
                   .g = 0x55,
                   .b = 0x66},
                  GroupSection({0xC3, 0x10, 0x20, 0x30, 0x99}, 2), TrailingA{2, 0, 0}));
    // O4
    Obj(d, Object({.kind = 13, .style = 3, .x2 = 10, .y2 = 10, .r = 7, .g = 8, .b = 9},
                  FourPointSection({0x00, 0xFF, 0xFF, 0xFF, 0}, {10, 10}, {20, 10}, {20, 20},
                                   {10, 20})));

    // Call 3: the group's second member, a polygon of 130 points and two bytes left over.
    // O5
    Obj(d, Object({.kind = 1, .r = 0x0A, .g = 0x0B, .b = 0x0C},
                  PolySection({0x5F, 0x00, 0x80, 0x00, 0}, 7)));
    {
        std::vector<Point> points;
        for (int i = 0; i < kPolygonPoints; ++i) {
            points.push_back(PolygonPoint(i));
        }
        std::vector<uint8_t> body = PointData(points);
        body.push_back(0xFF);
        body.push_back(0xFF);
        Rec(d, RecPointData, body);
    }

    // Call 4: kind 27 > kind 20 > kind 28, and the kind-28 group's first member.
    // O6
    Obj(d, Object({.kind = 27,
                   .style = 4,
                   .shiftX = -3,
                   .shiftY = 7,
                   .x1 = 100,
                   .y1 = 200,
                   .x2 = 300,
                   .y2 = 260,
                   .angle = 450,
                   .heightChange = 30,
                   .r = 0x21,
                   .g = 0x22,
                   .b = 0x23},
                  GroupSection({0xC7, 0x31, 0x32, 0x33, 0}, 2), TrailingA{4, 11, 12}, true, true));
    // O7
    Obj(d, Object({.kind = 20,
                   .style = 5,
                   .x1 = 1,
                   .y1 = 2,
                   .x2 = 31,
                   .y2 = 42,
                   .r = 0x41,
                   .g = 0x42,
                   .b = 0x43},
                  GroupSection({0x15, 0x51, 0x52, 0x53, 0}, 1)));
    // O8
    Obj(d, Object({.kind = 28, .x2 = 8, .y2 = 8, .r = 0x61, .g = 0x62, .b = 0x63},
                  GroupSection({0xF0, 0x71, 0x72, 0x73, 0}, 2)));
    // O9
    Obj(d, Object({.kind = 9,
                   .shiftX = 4,
                   .x2 = 10,
                   .y2 = 10,
                   .angle = 900,
                   .r = 0x81,
                   .g = 0x82,
                   .b = 0x83},
                  FourPointSection({0x5A, 0x91, 0x92, 0x93, 0}, {0, 0}, {100, 0}, {100, 100},
                                   {0, 100}),
                  TrailingA{5, 2, 3}));

    // Call 5: the line that closes the kind-28 and kind-20 groups.
    Rec(d, 255, {0x00});
    Rec(d, RecObjectVersion, ObjectVersion(5));
    // O10
    Obj(d, Object({.kind = 6, .style = 1, .r = 0xA1, .g = 0xA2, .b = 0xA3},
                  LineSection({5, 6}, {7, 8})));

    // Call 6: the figure that closes the kind-27 group.
    // O11
    Obj(d, Object({.kind = 15, .style = 6, .r = 0xB1, .g = 0xB2, .b = 0xB3},
                  ThreePointSection({0x0F, 0xC1, 0xC2, 0xC3, 0}, {1, 2}, {3, 4}, {5, 6})));

    // Call 7: a single string, rotated.
    // O12
    Obj(d, Object({.kind = 5, .style = 0x03, .angle = 300, .r = 0xD1, .g = 0xD2, .b = 0xD3},
                  TextStringSection(9, 5, 40, 20, 500, 600, 0x11), TrailingA{6, 0, 0}));
    Rec(d, RecTextString, TextString("Hello"));

    // Calls 8 to 10: a text block of three lines.
    // O13
    Obj(d, Object({.kind = 25,
                   .style = 0x08,
                   .shiftX = 10,
                   .shiftY = 20,
                   .x2 = 50,
                   .widthChange = 50,
                   .r = 0xE1,
                   .g = 0xE2,
                   .b = 0xE3},
                  TextBlockSection(1000, 2000, true), TrailingA{7, 3, 4}));
    Rec(d, RecTextHeader, TextHeader(16, 7, 0x05, 50, 3));
    Rec(d, RecTextLine, TextLine({SubString(5, 0, "Ab")}));
    const uint8_t skipped[] = {0xAA, 0xBB};
    Rec(d, RecTextLine,
        TextLine(
            {SubAngle(900), SubFont(9, 0x0A, 35), SubString(-2, 3, "Cd"), SubRaw(6, 2, skipped)}));
    {
        SubRecord longer = SubString(0, 0, 3, "Efg", 20); // three bytes more than it uses
        longer.insert(longer.end(), {0xEE, 0xEE, 0xEE});
        Rec(d, RecTextLine, TextLine({longer}));
    }

    // Call 11: a four-point shape that closes the first span.
    Rec(d, RecObjectVersion, ObjectVersion(5));
    // O14
    Obj(d, Object({.kind = 14, .style = 7, .r = 0xFF, .g = 0xFF, .b = 0x00},
                  FourPointSection({0xC5, 1, 1, 1, 0}, {-5, -5}, {5, -5}, {5, 5}, {-5, 5}),
                  TrailingA{1, 0, 0}));

    // Calls 12 and 13: kind 27 > kind 17 with two members.
    // O15
    Obj(d,
        Object(
            {.kind = 27, .x1 = 10, .y1 = 10, .x2 = 20, .y2 = 30, .r = 0x12, .g = 0x34, .b = 0x56},
            GroupSection({0x50, 0x65, 0x43, 0x21, 0}, 1)));
    // O16
    Obj(d, Object({.kind = 17, .style = 3, .r = 0x13, .g = 0x57, .b = 0x9B},
                  GroupSection({0xC1, 0xAB, 0xCD, 0xEF, 0}, 2)));
    // O17
    Obj(d, Object({.kind = 3, .style = 2, .r = 2, .g = 4, .b = 6},
                  TwoPointSection({0x50, 0, 0, 0, 0}, {10, 20}, {30, 40}, 77)));
    // O18
    Obj(d, Object({.kind = 11, .x2 = 300, .y2 = 600, .heightChange = -900, .r = 3, .g = 5, .b = 7},
                  TwoPointSection({0x00, 0x11, 0x11, 0x11, 0}, {0, 0}, {300, 600}, 50)));

    // Calls 14 and 15: a two-point shape that closes the kind-27 group's span, and a
    // four-point shape.
    // O19 and O20
    const std::vector<uint8_t> o19 =
        Object({.kind = 10, .style = 1, .r = 8, .g = 9, .b = 0x0A},
               TwoPointSection({0x00, 0x22, 0x22, 0x22, 0}, {1, 1}, {2, 2}, 0));
    const std::vector<uint8_t> o20 = Object(
        {.kind = 0, .x2 = 64, .y2 = 32, .r = 0x66, .g = 0x77, .b = 0x88},
        FourPointSection({0xC4, 0x99, 0xAA, 0xBB, 0}, {-1, -1}, {64, -1}, {64, 32}, {-1, 32}),
        TrailingA{8, 0, 0});
    if (d.runLength) {
        // The first body ends in zeros and the second begins with them: one run of zeros
        // serves both, so it is half delivered when the first record ends, and its other
        // copies open the second body, after that record's framing bytes.
        const auto tail = static_cast<size_t>(
            std::find_if(o19.rbegin(), o19.rend(), [](uint8_t b) { return b != 0; }) -
            o19.rbegin());
        const auto head = static_cast<size_t>(
            std::find_if(o20.begin(), o20.end(), [](uint8_t b) { return b != 0; }) - o20.begin());
        std::vector<uint8_t> stored =
            RunLengthEncode(std::span<const uint8_t>(o19.data(), o19.size() - tail));
        stored.insert(stored.end(), {0xFF, static_cast<uint8_t>(tail + head), 0x00});
        RecordStored(d, RecObject, static_cast<uint16_t>(o19.size()), stored);
        stored = RunLengthEncode(std::span<const uint8_t>(o20.data() + head, o20.size() - head));
        RecordStored(d, RecObject, static_cast<uint16_t>(o20.size()), stored);
    } else {
        Obj(d, o19);
        Obj(d, o20);
    }

    // Call 16: an object that is never drawn, then a closed curve of three points.
    // O21
    Obj(d, Object({.kind = 26, .style = 5, .shiftY = -8, .r = 0x10, .g = 0x10, .b = 0x10},
                  Body().u16(0x1111).point(1, 2).point(3, 4).zeros(10).bytes));
    // O22
    Obj(d, Object({.kind = 16, .r = 0x20, .g = 0x30, .b = 0x40},
                  PolySection({0x50, 0x00, 0x00, 0xFF, 0}, 5), TrailingA{9, 0, 0}));
    {
        const Point points[] = {{7, -7}, {8, -8}, {9, -9}};
        Rec(d, RecPointData, PointData(points));
    }

    // Call 17: version 1 from here on, so the string's trailing group A is not read.
    Rec(d, RecObjectVersion, ObjectVersion(1));
    // O23
    Obj(d, Object({.kind = 5, .style = 0x04, .r = 0x5A, .g = 0x5B, .b = 0x5C},
                  TextStringSection(99, 10, 24, 12, -50, -60, 0x02), TrailingA{10, 0, 0}));
    Rec(d, RecTextString, TextString("xyz"));

    // Call 18: a face name, and the end of the drawing with a body that is skipped.
    const uint8_t face[] = {'B', 'o', 'l', 'd', 0xFF};
    Rec(d, RecFaceName, FaceName(face));
    Rec(d, RecEndOfDrawing, {0x01, 0x02, 0x03});
    return d.bytes;
}

std::vector<std::string> SampleDrawingExpected(uint8_t /*version*/) {
    using namespace payload;
    using namespace sample;
    std::vector<std::string> out;
    auto state = [&](uint16_t code, const std::vector<uint8_t> &payload) {
        out.push_back(StateLine(code, payload));
    };
    auto draw = [&](uint16_t code, const std::vector<uint8_t> &payload) {
        out.push_back(DrawLine(code, payload));
    };
    auto mark = [&](uint16_t code) { out.push_back(DrawLineEmpty(code)); };
    auto call = [&]() { out.push_back(ReadStartLine()); };
    auto done = [&]() { out.push_back(BreakLine(10)); };

    // Section start: left -100, top 50; RecExtentSize then makes right -100 + 3000 and bottom
    // 50 + 1285; background red 0x80, green 0xFF, blue 0x40.
    out.push_back("section 6");
    out.push_back("header " + Hex(Body()
                                      .u16(20)
                                      .i16(-100)
                                      .i16(50)
                                      .i16(2900)
                                      .i16(1335)
                                      .u16(480)
                                      .u16(480)
                                      .u16(1)
                                      .u32(0x40FF80)
                                      .bytes));

    // ---- Call 1 ----
    call();
    // O1, kind 18: no fill item; pen dash, width 3; the shift entry; the three points.
    state(0x101, PenBytes(1, 3, 0x332211));
    state(0x109, TransformList({{.flags = 0x04, .shiftX = 10}}));
    draw(0x307, Body().u16(5).u16(3).bytes);
    draw(0x313, PointBytes({{1, 2}, {3, 4}, {5, 6}}));
    mark(0x308);
    // The reset: slot 0 with flags 1, its other bytes as O1 left them.
    state(0x109, TransformList({{.flags = 0x01, .shiftX = 10}}));
    done();

    // ---- Call 2 ----
    call();
    // O2, span of 3: the scale entry keeps the shift that slot 1 held from O1.
    draw(0x30e, Bracket(20, 30, 220, 130,
                        {{.flags = 0x10, .shiftX = 10, .scaleXNew = 300, .scaleXOld = 200}}));
    state(0x101, PenBytes(0, 3, 0x030201));
    // O3, kind-17 group at level 0: hatched fill 3; its entry keeps O2's scale in x.
    state(0x102, FillBytes(2, 0x302010, 3));
    draw(0x30a,
         Bracket(5, 5, 45, 45,
                 {{.flags = 0x0C, .shiftX = 5, .shiftY = 5, .scaleXNew = 300, .scaleXOld = 200}}));
    // O4, kind 13 inside the kind-17 group: hollow fill, no pen, 0x30c after the record.
    state(0x102, FillBytes(1, 0xFFFFFF, 0));
    draw(0x301, PointBytes({{20, 20}, {10, 20}, {10, 10}, {20, 10}}));
    mark(0x30c);
    done();

    // ---- Call 3 ----
    call();
    // O5, kind 1: its fill; the points follow.
    state(0x102, FillBytes(0, 0x008000, 0));
    // RecPointData of 522 bytes: 130 points, a chunk of 128 and one of 2, two bytes skipped.
    draw(0x307, Body().u16(2).u16(130).bytes);
    {
        Body chunk;
        for (int i = 0; i < 128; ++i) {
            chunk.point(PolygonPoint(i).x, PolygonPoint(i).y);
        }
        draw(0x313, chunk.bytes);
        draw(0x313, PointBytes({{128, 0}, {-1, -1}}));
    }
    mark(0x308);
    // The kind-17 group closes at level 0: its own fill (hatch 0) and pen come back, the
    // pen width O3 set stays; the group counts against the span (3 -> 2).
    mark(0x30c);
    mark(0x30b);
    state(0x102, FillBytes(2, 0x302010, 0));
    state(0x101, PenBytes(2, 2, 0x665544));
    draw(0x30d, Value16(3));
    // A polygon inside a group asks for 0x30c after the record.
    mark(0x30c);
    done();

    // ---- Call 4 ----
    call();
    // O6, kind-27 group: the rotation entry keeps slot 0's scale from O3 (flag clear), the
    // header entry shifts and scales in y, still holding O2's scale in x.
    state(0x102, FillBytes(2, 0x333231, 0));
    draw(0x30a, Bracket(-3, 7, 197, 67,
                        {{.flags = 0x0E,
                          .shiftX = 11,
                          .shiftY = 12,
                          .scaleXNew = 300,
                          .scaleXOld = 200,
                          .angle = 450},
                         {.flags = 0x2C,
                          .shiftX = -3,
                          .shiftY = 7,
                          .scaleXNew = 300,
                          .scaleXOld = 200,
                          .scaleYNew = 90,
                          .scaleYOld = 60}}));
    // O7, kind 20 at level 1; O8, kind 28 at level 2.
    state(0x102, FillBytes(0, 0x535251, 0));
    draw(0x30a, Bracket(0, 0, 30, 40, {}));
    state(0x102, FillBytes(0, 0x737271, 0));
    draw(0x30a, Bracket(0, 0, 8, 8, {}));
    // O9, kind 9 at level 2: rotation then the shift entry, which keeps y 7 and both scales.
    state(0x102, FillBytes(0, 0x939291, 0));
    state(0x109, TransformList({{.flags = 0x0E,
                                 .shiftX = 2,
                                 .shiftY = 3,
                                 .scaleXNew = 300,
                                 .scaleXOld = 200,
                                 .angle = 900},
                                {.flags = 0x04,
                                 .shiftX = 4,
                                 .shiftY = 7,
                                 .scaleXNew = 300,
                                 .scaleXOld = 200,
                                 .scaleYNew = 90,
                                 .scaleYOld = 60}}));
    draw(0x306, PointBytes({{100, 100}, {0, 100}, {0, 0}, {100, 0}}));
    state(0x109, TransformList({{.flags = 0x01,
                                 .shiftX = 2,
                                 .shiftY = 3,
                                 .scaleXNew = 300,
                                 .scaleXOld = 200,
                                 .angle = 900}}));
    done();

    // ---- Call 5 ----
    call();
    // O10, the line: second point first; it closes the kind-28 and kind-20 groups.
    draw(0x305, PointBytes({{7, 8}, {5, 6}}));
    mark(0x30b);
    mark(0x30b);
    done();

    // ---- Call 6 ----
    call();
    // O11, kind 15: closes the kind-27 group, which opens a span of 2 with the group's box
    // and entries.
    state(0x102, FillBytes(1, 0xC3C2C1, 0));
    draw(0x307, Body().u16(6).u16(3).bytes);
    draw(0x313, PointBytes({{1, 2}, {3, 4}, {5, 6}}));
    mark(0x308);
    mark(0x30b);
    draw(0x30d, Value16(1));
    state(0x10a, Value16(1));
    draw(0x30e, Bracket(100, 200, 300, 260,
                        {{.flags = 0x0E,
                          .shiftX = 11,
                          .shiftY = 12,
                          .scaleXNew = 300,
                          .scaleXOld = 200,
                          .angle = 450},
                         {.flags = 0x2C,
                          .shiftX = -3,
                          .shiftY = 7,
                          .scaleXNew = 300,
                          .scaleXOld = 200,
                          .scaleYNew = 90,
                          .scaleYOld = 60}}));
    done();

    // ---- Call 7 ----
    call();
    // O12, kind 5 with trailing group A: the pen keeps O11's style; rotation by 300.
    state(0x101, PenBytes(0, 6, 0xD3D2D1));
    state(0x109,
          TransformList({{.flags = 0x0E, .scaleXNew = 300, .scaleXOld = 200, .angle = 300}}));
    // RecTextString: entry 9 with the record's height, width and angle; alignment 6 + 24.
    state(0x100, FontBytes(StringFont()));
    draw(0x312, TextBytes(500, 600, 30, 5, "Hello"));
    state(0x109,
          TransformList({{.flags = 0x01, .scaleXNew = 300, .scaleXOld = 200, .angle = 300}}));
    done();

    // ---- Call 8 ----
    call();
    // O13, kind 25: the colour; the pen (style from O11); the shift went into the origin,
    // the width change stays as a scale about (10, 20).
    state(0x106, Colour(0xE3E2E1));
    state(0x101, PenBytes(0, 7, 0xE3E2E1));
    state(0x109, TransformList({{.flags = 0x10,
                                 .centreX = 10,
                                 .centreY = 20,
                                 .scaleXNew = 100,
                                 .scaleXOld = 50,
                                 .scaleYNew = 90,
                                 .scaleYOld = 60}}));
    // RecTextHeader: entry 7, bold and struck out, height 50, baseline.
    state(0x100, FontBytes(BlockFont()));
    // First line: origin (1000, 2000) + shift (10, 20) + rotation shift (3, 4), then + (5, 0).
    draw(0x312, TextBytes(1018, 2024, 24, 2, "Ab"));
    state(0x109, TransformList({{.flags = 0x01,
                                 .centreX = 10,
                                 .centreY = 20,
                                 .scaleXNew = 100,
                                 .scaleXOld = 50,
                                 .scaleYNew = 90,
                                 .scaleYOld = 60}}));
    done();

    // ---- Call 9 ----
    call();
    // Second line, 60 lower: the angle, then entry 9 with its own angle 0, then the string.
    {
        Font f = BlockFont();
        f.escapement = 900;
        f.orientation = 900;
        state(0x100, FontBytes(f));
        state(0x100, FontBytes(SecondLineFont()));
    }
    draw(0x312, TextBytes(1011, 2087, 24, 2, "Cd"));
    done();

    // ---- Call 10 ----
    call();
    // Third line, 42 lower: the block ends and closes the kind-27 group's span (0x10a with
    // 0), which counts against the first span (2 -> 1).
    draw(0x312, TextBytes(1013, 2126, 24, 3, "Efg"));
    mark(0x30f);
    state(0x10a, Value16(0));
    done();

    // ---- Call 11 ----
    call();
    // O14, kind 14: hatch 5; pen width 1; closes the first span.
    state(0x102, FillBytes(2, 0x010101, 5));
    state(0x101, PenBytes(0, 1, 0x00FFFF));
    draw(0x31f, PointBytes({{5, 5}, {-5, 5}, {-5, -5}, {5, -5}}));
    mark(0x30f);
    done();

    // ---- Call 12 ----
    call();
    // O15, kind 27 at level 0; O16, kind 17 at level 1; O17, kind 3 inside it.
    state(0x102, FillBytes(0, 0x214365, 0));
    draw(0x30a, Bracket(0, 0, 10, 20, {}));
    state(0x102, FillBytes(2, 0xEFCDAB, 1));
    draw(0x30a, Bracket(0, 0, 0, 0, {}));
    state(0x102, FillBytes(0, 0x000000, 0));
    draw(0x303, PointBytes({{10, 20}, {30, 40}}));
    mark(0x30c);
    done();

    // ---- Call 13 ----
    call();
    // O18, kind 11 scaled in y (the x scale held from O13): corners min(200, 100, 50); it
    // closes the kind-17 group (no restore at level 1) and the kind-27 group, whose span of
    // 1 opens with the group's box.
    state(0x102, FillBytes(1, 0x111111, 0));
    state(0x109, TransformList({{.flags = 0x20,
                                 .scaleXNew = 100,
                                 .scaleXOld = 50,
                                 .scaleYNew = -300,
                                 .scaleYOld = 600}}));
    draw(0x310, PointBytes({{0, 0}, {300, 600}, {50, 50}}));
    mark(0x30c);
    mark(0x30b);
    mark(0x30b);
    draw(0x30d, Value16(1));
    state(0x10a, Value16(1));
    draw(0x30e, Bracket(10, 10, 20, 30, {}));
    state(0x109, TransformList({{.flags = 0x01,
                                 .scaleXNew = 100,
                                 .scaleXOld = 50,
                                 .scaleYNew = -300,
                                 .scaleYOld = 600}}));
    mark(0x30c);
    done();

    // ---- Call 14 ----
    call();
    // O19, kind 10: closes that span.
    state(0x102, FillBytes(1, 0x222222, 0));
    state(0x101, PenBytes(1, 1, 0x0A0908));
    draw(0x309, PointBytes({{1, 1}, {2, 2}}));
    mark(0x30f);
    state(0x10a, Value16(0));
    done();

    // ---- Call 15 ----
    call();
    // O20, kind 0, its first ten bytes from the run that O19's body began.
    state(0x102, FillBytes(2, 0xBBAA99, 4));
    state(0x101, PenBytes(0, 8, 0x887766));
    draw(0x300, PointBytes({{64, 32}, {-1, 32}, {-1, -1}, {64, -1}}));
    done();

    // ---- Call 16 ----
    call();
    // O21, kind 26: pen and shift entry, but it completes nothing, so no reset follows.
    state(0x101, PenBytes(5, 8, 0x101010));
    state(0x109, TransformList({{.flags = 0x08,
                                 .shiftY = -8,
                                 .scaleXNew = 100,
                                 .scaleXOld = 50,
                                 .scaleYNew = -300,
                                 .scaleYOld = 600}}));
    // O22, kind 16 at the top level: no 0x30c.
    state(0x102, FillBytes(0, 0xFF0000, 0));
    state(0x101, PenBytes(0, 9, 0x403020));
    draw(0x307, Body().u16(6).u16(3).bytes);
    draw(0x313, PointBytes({{7, -7}, {8, -8}, {9, -9}}));
    mark(0x308);
    done();

    // ---- Call 17 ----
    call();
    // O23, kind 5 in version 1: no pen; font id 99 takes entry 0; alignment 2.
    {
        Font f = SansEntry();
        f.height = 24;
        f.width = 12;
        state(0x100, FontBytes(f));
    }
    draw(0x312, TextBytes(-50, -60, 2, 10, "xyz"));
    done();

    // ---- Call 18 ----
    call();
    // RecFaceName: five bytes over "SansS", the rest of the name stays.
    {
        Font f = SansEntry();
        f.height = 24;
        f.width = 12;
        const uint8_t face[] = {'B', 'o', 'l', 'd', 0xFF, 'e', 'r', 'i', 'f'};
        f.faceName = {};
        std::copy(std::begin(face), std::end(face), f.faceName.begin());
        state(0x100, FontBytes(f));
    }
    out.push_back(BreakLine(2));
    return out;
}

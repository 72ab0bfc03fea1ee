// Object records: every family's items and their order, the transform entries, trailing groups.
#include "drawing_encoder.h"
#include "payloads.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace {

using drawenc::Body;
using drawenc::FillData;
using drawenc::ObjectHeader;
using drawenc::Point;
using drawenc::TrailingA;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

// ---- Expected payloads ----

using payload::Bracket;
using payload::Colour;
using payload::FillBytes;
using payload::FontBytes;
using payload::PenBytes;
using payload::TextBytes;
using payload::Value16;
using Entry = payload::Transform;

// The entry as the transform reset delivers it: flags 1, the other 30 bytes kept.
Entry Reset(Entry e) {
    // The parameter is a copy, so a test can pass the same entry for the item before the figure
    // and for the reset after it. Shifts, scales and angle stay as they were, since the reset is
    // expected to repeat them.
    e.flags = 1;
    return e;
}

// Payload of item 0x109 for a case's list of entries.
Bytes Transforms(const std::vector<Entry> &entries) {
    // A 16-bit count comes first, then the entries back to back. An empty list would give a lone
    // zero count, which is not what the encoder's reader sends, so the tests leave out item 0x109
    // altogether when no entry is due.
    Bytes bytes = Value16(static_cast<uint16_t>(entries.size()));
    for (const Entry &e : entries) {
        const Bytes entry = payload::EntryBytes(e);
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    return bytes;
}

// Points given as the encoder's points, x then y each.
Bytes Points(std::initializer_list<Point> points) {
    // The bytes follow the order of the list and carry no count in front, unlike Transforms. Tests
    // therefore write the points in the order of delivery, which for several kinds differs from
    // the order stored in the section.
    Body body;
    for (const Point &p : points) {
        body.point(p.x, p.y);
    }
    return body.bytes;
}

// The break call that marks a finished object. An expected list without it states that the object
// was never completed.
const std::string kBreak = BreakLine(10);
const std::string kMark = DrawLineEmpty(0x30c);

// ---- Authoring ----

void AddObject(drawenc::Drawing &d, const ObjectHeader &header, const Bytes &section,
               std::optional<TrailingA> trailingA = std::nullopt) {
    // Leaving trailingA empty means that the record carries no group A. That differs from a group
    // full of zeros, which still sets the pen width to 0.
    drawenc::Record(d, drawenc::RecObject, drawenc::Object(header, section, trailingA));
}

// The version governs the object records after it, so it has to be added before them. Drawings
// without this record are read with the behaviour of version 5.
void AddVersion(drawenc::Drawing &d, uint16_t version) {
    drawenc::Record(d, drawenc::RecObjectVersion, drawenc::ObjectVersion(version));
}

// Ends the drawing, reads it whole and returns the items and break calls after the drawing
// header, without the call's opening item 0x107 and the closing break of kind 2.
Lines Translate(drawenc::Drawing d) {
    // The drawing is taken by value, so the end record lands in a copy and the caller's drawing
    // stays open.
    drawenc::Record(d, drawenc::RecEndOfDrawing, drawenc::EndOfDrawing());
    return ReadSliceLines(d.bytes);
}

// A line whose header holds nothing but the given style and colour.
ObjectHeader LineHeader(uint8_t style = 0, uint8_t r = 0, uint8_t g = 0, uint8_t b = 0) {
    // Kind 6 is the line: it has no fill, and its two points come out in reverse order, P2 before
    // P1. With shifts, size changes and angle left at zero no transform item is expected either,
    // which makes it a compact probe for what an earlier object left behind.
    return ObjectHeader{.kind = 6, .style = style, .r = r, .g = g, .b = b};
}

// The points differ in every coordinate and mix signs, so swapped points, swapped axes or a lost
// sign change the expected bytes. P4 holds both ends of the 16-bit range.
const Point kP1{-1, 2};
const Point kP2{300, -400};
const Point kP3{5, 6};
const Point kP4{32767, -32768};
// Hatched fill with pattern 3; the fifth byte is not used.
const FillData kFill{0xC3, 0x10, 0x20, 0x30, 0x99};
// The first byte, 0xC3, yields both the 2 and the pattern 3. The colour is packed with red in the
// low byte, so 0x10, 0x20, 0x30 becomes 0x302010.
const Bytes kFillItem = FillBytes(2, 0x302010, 3);

// The fixed figures: their kind sections and the figure items they deliver.
struct FigureCase {
    // Signed, because the kind byte is read as a signed value; other tests pass negative kinds.
    int8_t kind;
    bool fill;     // item 0x102 goes out
    bool markIn17; // item 0x30c follows it inside a kind-17 group
    Bytes section;
    // The lines in order of delivery. Kinds 15 and 18 need three, an opening item, the points and
    // a closing item, while the other kinds need one.
    Lines figure;
};

std::vector<FigureCase> FigureCases() {
    // Kinds 0, 9, 13 and 14 share this section and differ in the item number and the mark. The
    // stored order is P1 to P4, but the figure delivers P3 and P4 first.
    const Bytes four = drawenc::FourPointSection(kFill, kP1, kP2, kP3, kP4);
    const Bytes fourOut = Points({kP3, kP4, kP1, kP2});
    // The 1000 is the corner limit. It matters for kind 11 alone; kinds 3 and 10 use the same
    // section and deliver just the two points.
    const Bytes two = drawenc::TwoPointSection(kFill, kP1, kP2, 1000);
    // Kinds 15 and 18 read the same bytes, fill included, yet kind 18 sends no fill item and opens
    // with 5 where kind 15 opens with 6.
    const Bytes three = drawenc::ThreePointSection(kFill, kP1, kP2, kP3);
    const Bytes threeOut = Points({kP1, kP2, kP3});
    // Each row gives the kind, whether a fill goes out, whether a mark follows inside a kind-17
    // group, the section and the figure lines. Several tests walk this table, so a new row is also
    // checked for short bodies and for marks inside groups.
    return {
        {0, true, false, four, {DrawLine(0x300, fourOut)}},
        {9, true, true, four, {DrawLine(0x306, fourOut)}},
        {13, true, true, four, {DrawLine(0x301, fourOut)}},
        {14, true, false, four, {DrawLine(0x31f, fourOut)}},
        {3, true, true, two, {DrawLine(0x303, Points({kP1, kP2}))}},
        {10, true, true, two, {DrawLine(0x309, Points({kP1, kP2}))}},
        // P1 to P2 spans 301 by -402: the corner is -402 / 3 = -134.
        {11, true, true, two, {DrawLine(0x310, Points({kP1, kP2, {-134, -134}}))}},
        {6, false, false, drawenc::LineSection(kP1, kP2), {DrawLine(0x305, Points({kP2, kP1}))}},
        {15,
         true,
         true,
         three,
         {DrawLine(0x307, Body().u16(6).u16(3).bytes), DrawLine(0x313, threeOut),
          DrawLineEmpty(0x308)}},
        {18,
         false,
         false,
         three,
         {DrawLine(0x307, Body().u16(5).u16(3).bytes), DrawLine(0x313, threeOut),
          DrawLineEmpty(0x308)}},
    };
}

// ---- Fixed figures ----

TEST(ObjectRecords, FixedFiguresDeliverFillPenAndFigureAndComplete) {
    for (uint8_t fileVersion : {1, 2}) { // plain and run-length encoded bodies
        for (const FigureCase &c : FigureCases()) {
            SCOPED_TRACE("file version " + std::to_string(fileVersion) + ", kind " +
                         std::to_string(c.kind));
            // A fresh drawing for each case keeps pen width, fonts and transform slots from
            // leaking from one kind into the next.
            drawenc::Drawing d = drawenc::Begin(fileVersion);
            // The header holds no shift, size change or angle, so no item 0x109 may appear on
            // either side of the figure.
            AddObject(d, {.kind = c.kind, .style = 3, .r = 0xAA, .g = 0xBB, .b = 0xCC}, c.section);
            Lines expected;
            // The fill goes out before the pen. Kinds 6 and 18 send none, even though the section
            // of kind 18 contains fill bytes.
            if (c.fill) {
                expected.push_back(StateLine(0x102, kFillItem));
            }
            // Style 3 comes from the header. Width 0 is the starting value, since no trailing
            // group has set one, and the colour bytes AA, BB, CC pack to 0xCCBBAA.
            expected.push_back(StateLine(0x101, PenBytes(3, 0, 0xCCBBAA)));
            expected.insert(expected.end(), c.figure.begin(), c.figure.end());
            expected.push_back(kBreak);
            EXPECT_EQ(Translate(d), expected);
        }
    }
}

TEST(ObjectRecords, PolyFiguresOnlySetUpTheirAttributes) {
    // These kinds keep their points in a separate record. The object record has to stop after fill
    // and pen and leave the object pending.
    for (int8_t kind : {1, 8, 16, 19, 23, 24}) {
        SCOPED_TRACE(kind);
        drawenc::Drawing d = drawenc::Begin();
        AddObject(d, {.kind = kind, .style = 1, .r = 7}, drawenc::PolySection(kFill, 4));
        // Not complete: no figure and no break until the point record.
        EXPECT_EQ(Translate(d),
                  (Lines{StateLine(0x102, kFillItem), StateLine(0x101, PenBytes(1, 0, 7))}));
    }
}

TEST(ObjectRecords, CornerSizeIsAThirdOfTheSmallerSideUpToTheLimit) {
    // The corner is the smaller of width and height, divided by 3 and capped at the limit. For a
    // box of 300 by 600 that is 300 / 3 = 100, which a limit of 50 cuts to 50 and a limit of 1000
    // leaves alone.
    struct Case {
        uint16_t objectVersion;
        Point p1;
        Point p2;
        int16_t limitBytes; // stored after P2; read from object version 2 on
        // The one value is delivered as both x and y of a third point after P1 and P2.
        int16_t corner;
    };
    // The cap works upwards only, and the smaller side is chosen with its sign. The inverted box
    // has sides -300 and -600, so -600 / 3 = -200 goes out. Under version 1 the side of 3300 would
    // give 1100, which the fixed limit of 1000 cuts, while the stored 50 plays no part.
    const Case cases[] = {
        {5, {0, 0}, {300, 600}, 50, 50},         {5, {0, 0}, {300, 600}, 1000, 100},
        {2, {0, 0}, {90, 30}, 1000, 10},         // the height gives the smaller third
        {1, {0, 0}, {3300, 6000}, 50, 1000},     // version 1: limit 1000, the bytes are padding
        {5, {0, -32768}, {300, 32767}, 1000, 0}, // the height wraps to -1 in 16 bits
        {5, {300, 600}, {0, 0}, 1000, -200},     // inverted box: delivered as it comes
        {5, {0, 0}, {-7, 301}, 1000, -2},        // -7 / 3 truncates toward zero
        {5, {10, 10}, {10, 400}, 1000, 0},       // empty box
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.objectVersion) + ": (" + std::to_string(c.p2.x) + ", " +
                     std::to_string(c.p2.y) + ")");
        drawenc::Drawing d = drawenc::Begin();
        // Written for version 5 as well, which shows that an explicit 5 behaves as the current
        // layout. It must precede the object, because the version decides whether the limit bytes
        // are read.
        AddVersion(d, c.objectVersion);
        AddObject(d, {.kind = 11},
                  drawenc::TwoPointSection({0x50, 1, 2, 3, 0}, c.p1, c.p2, c.limitBytes));
        // The fill byte 0x50 gives kind 0 and pattern 0, in contrast to the 0xC3 of kFill, and the
        // colour 1, 2, 3 packs to 0x030201.
        EXPECT_EQ(
            Translate(d),
            (Lines{StateLine(0x102, FillBytes(0, 0x030201, 0)), StateLine(0x101, PenBytes(0, 0, 0)),
                   DrawLine(0x310, Points({c.p1, c.p2, {c.corner, c.corner}})), kBreak}));
    }
}

// ---- The header's transform entry ----

TEST(ObjectRecords, HeaderEntryCarriesShiftAndScale) {
    // An empty entry means that the header asks for no transform, so neither the item before the
    // figure nor the reset after it is expected.
    struct Case {
        const char *name;
        ObjectHeader header;
        std::optional<Entry> entry;
    };
    // The flags add up: 0x04 for shift x, 0x08 for shift y, 0x10 for the x scale, 0x20 for the y
    // scale, so all four give 0x3C. A scale holds new over old size, where new is old plus change:
    // 200 + 100 gives 300 over 200. It is left out when the change is 0 or the new size would be
    // 0. An old size of 0 or a negative new size does not suppress it.
    const Case cases[] = {
        {"shift x", {.shiftX = 10}, Entry{.flags = 0x04, .shiftX = 10}},
        {"shift y", {.shiftY = -5}, Entry{.flags = 0x08, .shiftY = -5}},
        {"both shifts", {.shiftX = 3, .shiftY = 4}, Entry{.flags = 0x0C, .shiftX = 3, .shiftY = 4}},
        {"wider",
         {.x2 = 200, .widthChange = 100},
         Entry{.flags = 0x10, .scaleXNew = 300, .scaleXOld = 200}},
        {"new width 0", {.x2 = 200, .widthChange = -200}, std::nullopt},
        {"no width change", {.x2 = 200}, std::nullopt},
        {"flipped",
         {.x2 = 200, .widthChange = -300},
         Entry{.flags = 0x10, .scaleXNew = -100, .scaleXOld = 200}},
        {"from width 0",
         {.x1 = 5, .x2 = 5, .widthChange = 7},
         Entry{.flags = 0x10, .scaleXNew = 7, .scaleXOld = 0}},
        // -32768 + -32768 is not 0, though it wraps to 0 in 16 bits.
        {"sum not wrapped",
         {.x2 = -32768, .widthChange = -32768},
         Entry{.flags = 0x10, .scaleXNew = 0, .scaleXOld = -32768}},
        // 32767 - -32768 wraps to a width of -1, which a change of 1 brings to 0.
        {"width wrapped", {.x1 = -32768, .x2 = 32767, .widthChange = 1}, std::nullopt},
        {"lower",
         {.y1 = 10, .y2 = 110, .heightChange = -50},
         Entry{.flags = 0x20, .scaleYNew = 50, .scaleYOld = 100}},
        {"new height 0", {.y2 = 100, .heightChange = -100}, std::nullopt},
        {"everything",
         {.shiftX = 10,
          .shiftY = 20,
          .x2 = 200,
          .y2 = 100,
          .widthChange = 100,
          .heightChange = 100},
         Entry{.flags = 0x3C,
               .shiftX = 10,
               .shiftY = 20,
               .scaleXNew = 300,
               .scaleXOld = 200,
               .scaleYNew = 200,
               .scaleYOld = 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The row is constant, so the kind is set on a copy. The rows themselves then name only
        // the fields that shape the entry.
        ObjectHeader header = c.header;
        header.kind = 6;
        drawenc::Drawing d = drawenc::Begin();
        AddObject(d, header, drawenc::LineSection({1, 2}, {3, 4}));
        Lines expected{StateLine(0x101, PenBytes(0, 0, 0))};
        // The entry sits between pen and figure, so that it is in force when the figure is drawn.
        if (c.entry) {
            expected.push_back(StateLine(0x109, Transforms({*c.entry})));
        }
        expected.push_back(DrawLine(0x305, Points({{3, 4}, {1, 2}})));
        // The reset follows the figure but precedes the break, and it repeats the same entry with
        // its flags replaced by 1.
        if (c.entry) {
            expected.push_back(StateLine(0x109, Transforms({Reset(*c.entry)})));
        }
        expected.push_back(kBreak);
        EXPECT_EQ(Translate(d), expected);
    }
}

// ---- Trailing group A ----

TEST(ObjectRecords, TrailingGroupABuildsTheRotationEntryFirst) {
    // The rotation entry appears when the angle or either shift of the trailing group is nonzero.
    // It then carries flags 0x0E whatever the single values are, so a zero shift or angle is still
    // flagged.
    struct Case {
        const char *name;
        // These are the header's own shifts, which build the second entry. The rotation's shifts
        // come from the trailing group.
        int16_t shiftX;
        int16_t shiftY;
        // The angle is stored in the header, but it takes the trailing group to turn it into an
        // entry.
        int16_t angle;
        // In order: pen width, then the rotation's shift x and shift y.
        TrailingA trailing;
        std::vector<Entry> entries;
    };
    // In the first row the rotation entry comes first with 5, 7 and 900, then the header's shift
    // of 10. If the rotation is missing, the header entry moves up to first place; if both are
    // missing, the list is empty.
    const Case cases[] = {
        {"rotation and shift",
         10,
         0,
         900,
         {9, 5, 7},
         {Entry{.flags = 0x0E, .shiftX = 5, .shiftY = 7, .angle = 900},
          Entry{.flags = 0x04, .shiftX = 10}}},
        {"the angle alone", 0, 0, 900, {9, 0, 0}, {Entry{.flags = 0x0E, .angle = 900}}},
        {"the rotation shift alone", 0, 0, 0, {9, 5, 0}, {Entry{.flags = 0x0E, .shiftX = 5}}},
        {"negative", 0, 0, -450, {9, 0, -3}, {Entry{.flags = 0x0E, .shiftY = -3, .angle = -450}}},
        {"no rotation", 0, 6, 0, {9, 0, 0}, {Entry{.flags = 0x08, .shiftY = 6}}},
        {"nothing", 0, 0, 0, {9, 0, 0}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        drawenc::Drawing d = drawenc::Begin();
        AddObject(d, {.kind = 6, .shiftX = c.shiftX, .shiftY = c.shiftY, .angle = c.angle},
                  drawenc::LineSection({1, 2}, {3, 4}), c.trailing);
        // Width 9 is expected in every row, including the one without entries: the pen width
        // applies even if the group brings no rotation.
        Lines expected{StateLine(0x101, PenBytes(0, 9, 0))};
        if (!c.entries.empty()) {
            expected.push_back(StateLine(0x109, Transforms(c.entries)));
        }
        expected.push_back(DrawLine(0x305, Points({{3, 4}, {1, 2}})));
        if (!c.entries.empty()) {
            // The reset names one entry, the first, even when two were sent. With a rotation that
            // is the rotation entry, otherwise the header's.
            expected.push_back(StateLine(0x109, Transforms({Reset(c.entries[0])})));
        }
        expected.push_back(kBreak);
        EXPECT_EQ(Translate(d), expected);
    }
}

TEST(ObjectRecords, TrailingGroupAOnlyFromVersion2AndLength68) {
    // Both conditions must hold: object version 2 or later and a body of at least 68 bytes.
    struct Case {
        uint16_t objectVersion;
        size_t length;
        bool read;
    };
    // The header takes 34 bytes and the kind section 21, so a body of 55 ends exactly where the
    // trailing groups would start. A body of 67 is one byte short, and the group is then ignored
    // as a whole, not read in part. Lengths above 68 change nothing about group A.
    const Case cases[] = {
        {5, 68, true},  {2, 68, true}, {1, 68, false}, {5, 67, false},
        {5, 55, false}, {5, 90, true}, {3, 83, true},  {4, 255, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.objectVersion) + ", " + std::to_string(c.length));
        // The body is built with the later trailing groups as well, then brought to the wanted
        // length, so the short cases are genuine cuts of a complete body.
        Bytes body =
            drawenc::Object({.kind = 6, .angle = 900}, drawenc::LineSection({1, 2}, {3, 4}),
                            TrailingA{9, 0, 0}, true, true);
        body.resize(c.length, 0); // cut, or pad past the trailing groups
        drawenc::Drawing d = drawenc::Begin();
        // Version 5 is left unwritten here, which also checks that it is what a drawing starts
        // with.
        if (c.objectVersion != 5) {
            AddVersion(d, c.objectVersion);
        }
        drawenc::Record(d, drawenc::RecObject, body);
        // The next record is framed right after the body, whatever the reader left of it.
        AddObject(d, LineHeader(), drawenc::LineSection({7, 7}, {8, 8}));

        // Width and rotation stand or fall together. Without the group the width stays at its
        // starting 0, and the header's angle of 900 produces no entry on its own.
        const uint16_t width = c.read ? 9 : 0;
        const Entry rotation{.flags = 0x0E, .angle = 900};
        Lines expected{StateLine(0x101, PenBytes(0, width, 0))};
        if (c.read) {
            expected.push_back(StateLine(0x109, Transforms({rotation})));
        }
        expected.push_back(DrawLine(0x305, Points({{3, 4}, {1, 2}})));
        if (c.read) {
            expected.push_back(StateLine(0x109, Transforms({Reset(rotation)})));
        }
        expected.push_back(kBreak);
        // The pen width carries over to the next object.
        expected.push_back(StateLine(0x101, PenBytes(0, width, 0)));
        // These points appear only if the reader went on at the end of the declared body, so they
        // check the framing for cut and padded lengths alike.
        expected.push_back(DrawLine(0x305, Points({{8, 8}, {7, 7}})));
        expected.push_back(kBreak);
        EXPECT_EQ(Translate(d), expected);
    }
}

TEST(ObjectRecords, ShortBodyReadsIntoTheBytesThatFollow) {
    // The whole body is written to the stream, but the record below declares only the 34 bytes of
    // the header.
    Bytes body = drawenc::Object(LineHeader(1, 1, 2, 3), drawenc::LineSection({1, 2}, {3, 4}));
    drawenc::Drawing d = drawenc::Begin();
    // Only the header is inside the record; the kind section follows it.
    drawenc::RecordStored(d, drawenc::RecObject, 34, body);
    // The reader consumes the section past the declared end and looks for the next record from
    // there. If it went back to byte 34 instead, it would take section bytes for a record and this
    // line would be lost.
    AddObject(d, LineHeader(2), drawenc::LineSection({7, 7}, {8, 8}));
    // The first line object comes out complete, with points and break, just as if its length had
    // been right.
    EXPECT_EQ(Translate(d), (Lines{StateLine(0x101, PenBytes(1, 0, 0x030201)),
                                   DrawLine(0x305, Points({{3, 4}, {1, 2}})), kBreak,
                                   StateLine(0x101, PenBytes(2, 0, 0)),
                                   DrawLine(0x305, Points({{8, 8}, {7, 7}})), kBreak}));
}

// The header and the 21-byte kind section are read whatever the length says, so a record that
// frames only the header reads its section from the bytes after it, and the next record is
// framed right after those.
TEST(ObjectRecords, EveryKindReadsItsWholeSectionFromAShortBody) {
    // The version belongs to the case because it changes how much of the section has a meaning,
    // while the number of bytes consumed must stay the same.
    struct Case {
        uint16_t objectVersion;
        int8_t kind;
        Bytes section;
    };
    std::vector<Case> cases;
    for (const FigureCase &c : FigureCases()) {
        cases.push_back({5, c.kind, c.section});
    }
    // Under version 1 the bytes after P2 are padding, yet they still have to be consumed.
    for (int8_t kind : {3, 10, 11}) { // no corner limit before version 2
        cases.push_back({1, kind, drawenc::TwoPointSection(kFill, kP1, kP2)});
    }
    cases.push_back({5, 1, drawenc::PolySection(kFill, 4)});
    cases.push_back({5, 2, drawenc::SpanSection(0)});
    cases.push_back({5, 20, drawenc::GroupSection(kFill, 0)});
    cases.push_back({5, 5, drawenc::TextStringSection(0, 1, 2, 3, 4, 5, 0x11)});
    cases.push_back({5, 25, drawenc::TextBlockSection(1, 2, true)});
    cases.push_back({4, 29, drawenc::TextBlockSection(1, 2, false)}); // no extra numbers before 5
    // One byte short of a full section; the resize below fills the last one with 0xEE.
    cases.push_back({5, 22, Bytes(20, 0x11)});
    // Kinds that draw nothing must consume the section too, otherwise the following record would
    // be framed from the middle of it.
    cases.push_back({5, 4, Bytes(21, 0x11)});
    cases.push_back({5, -1, Bytes(21, 0x11)});

    for (const Case &c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.objectVersion) + ", kind " +
                     std::to_string(c.kind));
        // Filler that frames no harmless record if the section is misread.
        Bytes section = c.section;
        section.resize(drawenc::KindSectionSize, 0xEE);
        const Bytes body = drawenc::Object({.kind = c.kind, .style = 1}, section);
        // The two drawings differ only in the declared length of the object record: the full body
        // in one, 34 in the other. The bytes behind it are the same.
        drawenc::Drawing whole = drawenc::Begin();
        drawenc::Drawing cut = drawenc::Begin();
        AddVersion(whole, c.objectVersion);
        AddVersion(cut, c.objectVersion);
        drawenc::Record(whole, drawenc::RecObject, body);
        drawenc::RecordStored(cut, drawenc::RecObject, 34, body);
        // The same line object follows in both, as the probe that the reader is still in step.
        for (drawenc::Drawing *d : {&whole, &cut}) {
            AddObject(*d, LineHeader(2), drawenc::LineSection({7, 7}, {8, 8}));
        }
        const Lines lines = Translate(cut);
        // Comparing with the whole record spares spelling out the items of each kind. Equality
        // alone would not be enough, since both could go wrong in the same way, so the checks
        // below look for the line object itself.
        EXPECT_EQ(lines, Translate(whole));
        // Stops the test before size() - 2 can wrap around on a short list.
        ASSERT_GE(lines.size(), 2u);
        // Kinds that open a group or wait for further records change what comes earlier, but the
        // final two lines are still the probe's points and its break.
        EXPECT_EQ(lines[lines.size() - 2], DrawLine(0x305, Points({{8, 8}, {7, 7}})));
        EXPECT_EQ(lines.back(), kBreak);
    }
}

// Entry fields whose flag is clear keep what the slot held from earlier objects; the reset only
// rewrites the flags.
TEST(ObjectRecords, ClearFieldsKeepWhatEarlierObjectsLeftInTheSlots) {
    // All five objects share one drawing, because the slots live as long as the drawing is being
    // read. The order matters: each expected entry below depends on the objects before it.
    drawenc::Drawing d = drawenc::Begin();
    const FillData hollow{0x00, 0, 0, 0, 0};
    // A: shift and both scales; no trailing group, so slot 1 is copied into slot 0.
    AddObject(d,
              {.kind = 0,
               .shiftX = 10,
               .shiftY = 20,
               .x2 = 200,
               .y2 = 100,
               .widthChange = 100,
               .heightChange = -50},
              drawenc::FourPointSection(hollow, {1, 1}, {2, 2}, {3, 3}, {4, 4}));
    // B: shift y and a rotation; slot 0 still holds A's scales, slot 1 A's shift x and scales.
    AddObject(d, {.kind = 3, .shiftY = -7, .angle = 900},
              drawenc::TwoPointSection(hollow, {1, 1}, {2, 2}, 1000), TrailingA{3, 5, 0});
    // C: no transform at all.
    AddObject(d, LineHeader(), drawenc::LineSection({1, 1}, {2, 2}));
    // D: the angle alone; the rotation entry keeps the scales slot 0 held.
    AddObject(d, {.kind = 0, .angle = 900},
              drawenc::FourPointSection(hollow, {1, 1}, {2, 2}, {3, 3}, {4, 4}),
              TrailingA{3, 0, 0});
    // E: a new height only; the new width would be 0, so the x scale stays unflagged.
    AddObject(d, {.kind = 6, .x2 = 200, .y2 = 100, .widthChange = -200, .heightChange = 50},
              drawenc::LineSection({1, 1}, {2, 2}));

    // The sizes work out as 200 + 100 = 300 over 200 and 100 - 50 = 50 over 100. All four parts
    // are flagged, so nothing here depends on earlier contents. Slot 1 receives it as the header
    // entry, and the copy fills slot 0 with the same values.
    const Entry a{.flags = 0x3C,
                  .shiftX = 10,
                  .shiftY = 20,
                  .scaleXNew = 300,
                  .scaleXOld = 200,
                  .scaleYNew = 50,
                  .scaleYOld = 100};
    // Slot 0: the rotation writes both shifts and the angle, so A's 10 and 20 give way to 5 and 0.
    // The scales are not flagged and remain from the copy of A.
    const Entry bRotation{.flags = 0x0E,
                          .shiftX = 5,
                          .shiftY = 0,
                          .scaleXNew = 300,
                          .scaleXOld = 200,
                          .scaleYNew = 50,
                          .scaleYOld = 100,
                          .angle = 900};
    // Slot 1: only shift y is written. The 10 and both scales are A's, and the angle stays 0
    // because the rotation went into slot 0.
    const Entry bHeader{.flags = 0x08,
                        .shiftX = 10,
                        .shiftY = -7,
                        .scaleXNew = 300,
                        .scaleXOld = 200,
                        .scaleYNew = 50,
                        .scaleYOld = 100};
    // The trailing group's shifts of 0 are written, not skipped, so B's 5 is gone. The scales
    // still date from A, three objects back.
    const Entry dRotation{.flags = 0x0E,
                          .scaleXNew = 300,
                          .scaleXOld = 200,
                          .scaleYNew = 50,
                          .scaleYOld = 100,
                          .angle = 900};
    // Slot 1 again: A's shift x, B's shift y and A's x scale survive, and only the height is new,
    // 100 + 50 = 150 over 100. The new width of 200 - 200 = 0 leaves 300 over 200 in place without
    // a flag.
    const Entry e{.flags = 0x20,
                  .shiftX = 10,
                  .shiftY = -7,
                  .scaleXNew = 300,
                  .scaleXOld = 200,
                  .scaleYNew = 150,
                  .scaleYOld = 100};
    const Bytes fourOut = Points({{3, 3}, {4, 4}, {1, 1}, {2, 2}});
    // A fill byte of 0x00 gives fill kind 1, which sets this item apart from those of the other
    // tests.
    const Bytes hollowItem = FillBytes(1, 0, 0);

    // C sends neither entry nor reset, yet it must not clear the slots, or D and E would show
    // zeros. The pen width of 3 set by B also carries through C and on to E, which has no trailing
    // group.
    const Lines expected{
        StateLine(0x102, hollowItem),
        StateLine(0x101, PenBytes(0, 0, 0)),
        StateLine(0x109, Transforms({a})),
        DrawLine(0x300, fourOut),
        StateLine(0x109, Transforms({Reset(a)})),
        kBreak,
        StateLine(0x102, hollowItem),
        StateLine(0x101, PenBytes(0, 3, 0)),
        StateLine(0x109, Transforms({bRotation, bHeader})),
        DrawLine(0x303, Points({{1, 1}, {2, 2}})),
        StateLine(0x109, Transforms({Reset(bRotation)})),
        kBreak,
        StateLine(0x101, PenBytes(0, 3, 0)),
        DrawLine(0x305, Points({{2, 2}, {1, 1}})),
        kBreak,
        StateLine(0x102, hollowItem),
        StateLine(0x101, PenBytes(0, 3, 0)),
        StateLine(0x109, Transforms({dRotation})),
        DrawLine(0x300, fourOut),
        StateLine(0x109, Transforms({Reset(dRotation)})),
        kBreak,
        StateLine(0x101, PenBytes(0, 3, 0)),
        StateLine(0x109, Transforms({e})),
        DrawLine(0x305, Points({{2, 2}, {1, 1}})),
        StateLine(0x109, Transforms({Reset(e)})),
        kBreak,
    };
    EXPECT_EQ(Translate(d), expected);
}

// ---- Kinds that draw nothing ----

TEST(ObjectRecords, KindsWithoutFamilySkipTheSectionAndCompleteNothing) {
    // The kinds are the gaps between the known ones, values above the highest known one, and
    // negatives down to the limits of a signed byte.
    for (int8_t kind : {4, 7, 12, 21, 22, 26, 30, 127, -1, -128}) {
        SCOPED_TRACE(kind);
        drawenc::Drawing d = drawenc::Begin();
        // A section that would deliver a fill and points if it were taken for one.
        AddObject(d, {.kind = kind, .style = 1, .shiftX = 10, .r = 1, .g = 2, .b = 3},
                  drawenc::FourPointSection(kFill, kP1, kP2, kP3, kP4));
        // The pen width and colour of this object are its own. The shift of the record before must
        // not show up here, neither as an entry nor as a late reset.
        AddObject(d, LineHeader(), drawenc::LineSection({1, 1}, {2, 2}));
        // No break and no reset after the first record: the next object record empties the
        // pending list before anything completes.
        EXPECT_EQ(Translate(d),
                  (Lines{StateLine(0x101, PenBytes(1, 0, 0x030201)),
                         StateLine(0x109, Transforms({{.flags = 0x04, .shiftX = 10}})),
                         StateLine(0x101, PenBytes(0, 0, 0)),
                         DrawLine(0x305, Points({{2, 2}, {1, 1}})), kBreak}));
    }
}

// ---- Groups and spans ----

TEST(ObjectRecords, GroupRecordDeliversFillAndBracketOnly) {
    // All four group kinds share this behaviour; what sets kind 17 apart is the mark on its
    // members.
    for (int8_t kind : {17, 20, 27, 28}) {
        SCOPED_TRACE(kind);
        drawenc::Drawing d = drawenc::Begin();
        // 0 members: the group stays open for the rest of this drawing.
        AddObject(d,
                  {.kind = kind,
                   .style = 1,
                   .shiftX = 10,
                   .shiftY = 20,
                   .x1 = 5,
                   .y1 = 6,
                   .x2 = 205,
                   .y2 = 106,
                   .r = 1,
                   .g = 2,
                   .b = 3},
                  drawenc::GroupSection(kFill, 0));
        // A member delivers no pen; its clear shift y keeps the group's 20.
        AddObject(d, {.kind = 6, .style = 2, .shiftX = 3}, drawenc::LineSection({1, 1}, {2, 2}));
        // The member writes its shift x of 3 over the group's 10 in the same slot. Shift y is not
        // flagged, but it still holds 20 and so appears in the bytes.
        const Entry member{.flags = 0x04, .shiftX = 3, .shiftY = 20};
        // The group's box is moved to its shift: it starts at (10, 20) and spans 205 - 5 = 200 by
        // 106 - 6 = 100, which ends it at (210, 120). The group's entry rides inside the bracket,
        // so no item 0x109 and no reset belong to the group itself.
        EXPECT_EQ(Translate(d),
                  (Lines{StateLine(0x102, kFillItem),
                         DrawLine(0x30a, Bracket(10, 20, 210, 120,
                                                 {{.flags = 0x0C, .shiftX = 10, .shiftY = 20}})),
                         StateLine(0x109, Transforms({member})),
                         DrawLine(0x305, Points({{2, 2}, {1, 1}})),
                         StateLine(0x109, Transforms({Reset(member)})), kBreak}));
    }
}

TEST(ObjectRecords, GroupWithRotationAndTheLevelAfterItsClose) {
    drawenc::Drawing d = drawenc::Begin();
    // One member is announced, so the group closes by itself after the next object.
    AddObject(d, {.kind = 28, .shiftX = 10, .x2 = 100, .y2 = 50, .angle = 450},
              drawenc::GroupSection({0x50, 4, 5, 6, 0}, 1), TrailingA{7, 5, 7});
    // As a member it sends no pen. Its figure is followed by the group's closing items, and a
    // single break then ends both.
    AddObject(d, LineHeader(), drawenc::LineSection({1, 1}, {2, 2}));
    // Back at the top level: the pen goes out again, with the group's width.
    AddObject(d, LineHeader(2, 9, 9, 9), drawenc::LineSection({3, 3}, {4, 4}));
    // The bracket lists the rotation entry before the header entry, but the box uses the header's
    // shift alone: (10, 0) to (110, 50), without the rotation's 5 and 7. No reset follows the
    // group.
    EXPECT_EQ(
        Translate(d),
        (Lines{StateLine(0x102, FillBytes(0, 0x060504, 0)),
               DrawLine(0x30a, Bracket(10, 0, 110, 50,
                                       {{.flags = 0x0E, .shiftX = 5, .shiftY = 7, .angle = 450},
                                        {.flags = 0x04, .shiftX = 10}})),
               DrawLine(0x305, Points({{2, 2}, {1, 1}})), DrawLineEmpty(0x30b),
               DrawLine(0x30d, Value16(3)), kBreak, StateLine(0x101, PenBytes(2, 7, 0x090909)),
               DrawLine(0x305, Points({{4, 4}, {3, 3}})), kBreak}));
}

TEST(ObjectRecords, SpanRecordDeliversBracketThenPen) {
    // A span differs from a group in two ways visible here: it sends a pen of its own after the
    // bracket instead of a fill before it, and its members still send theirs.
    drawenc::Drawing d = drawenc::Begin();
    AddObject(d,
              {.kind = 2,
               .style = 5,
               .shiftX = 10,
               .shiftY = 20,
               .x1 = 5,
               .y1 = 6,
               .x2 = 205,
               .y2 = 106,
               .r = 9,
               .g = 8,
               .b = 7},
              drawenc::SpanSection(1));
    // The single announced member ends the span, so item 0x30f comes after its figure and before
    // the break.
    AddObject(d, LineHeader(), drawenc::LineSection({1, 1}, {2, 2}));
    // The span's box has its corner at (x1, y1); its shift rides in the bracket only.
    EXPECT_EQ(
        Translate(d),
        (Lines{
            DrawLine(0x30e, Bracket(5, 6, 205, 106, {{.flags = 0x0C, .shiftX = 10, .shiftY = 20}})),
            StateLine(0x101, PenBytes(5, 0, 0x070809)), StateLine(0x101, PenBytes(0, 0, 0)),
            DrawLine(0x305, Points({{2, 2}, {1, 1}})), DrawLineEmpty(0x30f), kBreak}));
}

TEST(ObjectRecords, MarkRequestedInsideAKindSeventeenGroup) {
    struct Setup {
        const char *name;
        // Each of these is opened with 0 members, so they all stay open around the figure.
        std::vector<int8_t> groups; // outermost first
        bool marks;
    };
    // The innermost group decides: 17 directly around the figure gives the mark, whatever encloses
    // it, and a kind 20 in between takes it away.
    const Setup setups[] = {
        {"kind 17", {17}, true},
        {"kind 20", {20}, false},
        {"kind 20 inside 17", {17, 20}, false},
        {"kind 17 inside 20", {20, 17}, true},
    };
    for (const Setup &setup : setups) {
        for (const FigureCase &c : FigureCases()) {
            SCOPED_TRACE(std::string(setup.name) + ", kind " + std::to_string(c.kind));
            drawenc::Drawing d = drawenc::Begin();
            for (int8_t group : setup.groups) {
                AddObject(d, {.kind = group}, drawenc::GroupSection(kFill, 0));
            }
            // The header is otherwise empty, so the member adds no entry, and its pen is held back
            // inside the group.
            AddObject(d, {.kind = c.kind}, c.section);
            Lines lines = Translate(d);
            // With no shift, box or entries in the group headers, all the opening brackets are
            // identical and can be counted by comparing lines.
            const auto begins =
                std::count(lines.begin(), lines.end(), DrawLine(0x30a, Bracket(0, 0, 0, 0, {})));
            // Confirms the number of opened groups before the offset below relies on it.
            ASSERT_EQ(begins, static_cast<std::ptrdiff_t>(setup.groups.size()));
            // Each group delivers two lines, its fill and its bracket, so two per group are
            // skipped to reach the member's own output.
            Lines member(lines.begin() + 2 * static_cast<std::ptrdiff_t>(setup.groups.size()),
                         lines.end());
            Lines expected;
            if (c.fill) {
                expected.push_back(StateLine(0x102, kFillItem));
            }
            expected.insert(expected.end(), c.figure.begin(), c.figure.end());
            // The mark follows the complete figure, after the closing 0x308 in the case of kind
            // 15, and precedes the break.
            if (setup.marks && c.markIn17) {
                expected.push_back(kMark);
            }
            expected.push_back(kBreak);
            EXPECT_EQ(member, expected);
        }
    }
}

// ---- Text objects ----

// Font 3 as the table holds it; a kind-5 record replaces the height, width and angles.
drawenc::FontDesc SerifEntry() {
    // The height of 10 and width of 5 are placeholders for the test: seeing them in a delivered
    // font would mean that the record's 40 and 12 were ignored. Weight, italic, strike-out and
    // face name must pass through unchanged.
    drawenc::FontDesc desc;
    desc.height = 10;
    desc.width = 5;
    desc.weight = 700;
    desc.italic = 1;
    desc.strikeOut = 1;
    desc.outPrecision = 3;
    desc.clipPrecision = 2;
    desc.quality = 1;
    desc.pitchAndFamily = 0x22;
    desc.faceName = drawenc::PaddedFaceName("Serif");
    return desc;
}

// The font of the kind-5 string below: the entry's style wins over the record's style byte.
const payload::Font kSerif40{.height = 40,
                             .width = 12,
                             .escapement = 900,
                             .orientation = 900,
                             .weight = 700,
                             .italic = 1,
                             .strikeOut = 1,
                             .outPrecision = 3,
                             .clipPrecision = 2,
                             .quality = 1,
                             .pitchAndFamily = 0x22,
                             .faceName = drawenc::PaddedFaceName("Serif")};

TEST(ObjectRecords, TextStringWithoutTrailingGroupDeliversNothingItself) {
    drawenc::Drawing d = drawenc::Begin();
    // The entry goes in ahead of the text object, whose section refers to it by index 3.
    drawenc::Record(d, drawenc::RecFontEntry, drawenc::FontEntry(3, SerifEntry()));
    // Leaves a pen of style 3 and width 4 behind, so that a pen wrongly sent by the text object
    // would be noticed.
    AddObject(d, LineHeader(3, 1, 1, 1), drawenc::LineSection({0, 0}, {1, 1}), TrailingA{4, 0, 0});
    // Without group A the record's colour reaches no item, and the angle of 900 appears in the
    // font's escapement and orientation but in no transform entry.
    AddObject(d, {.kind = 5, .style = 0x00, .angle = 900, .r = 0xAA, .g = 0xBB, .b = 0xCC},
              drawenc::TextStringSection(3, 2, 40, 12, 100, 200, 0x11));
    drawenc::Record(d, drawenc::RecTextString, drawenc::TextString("hi"));
    // The font is held back until the string record arrives, and it goes out directly before the
    // text. The alignment of 30 comes from the byte 0x11.
    EXPECT_EQ(Translate(d), (Lines{StateLine(0x101, PenBytes(3, 4, 0x010101)),
                                   DrawLine(0x305, Points({{1, 1}, {0, 0}})), kBreak,
                                   StateLine(0x100, FontBytes(kSerif40)),
                                   DrawLine(0x312, TextBytes(100, 200, 30, 2, "hi")), kBreak}));
}

TEST(ObjectRecords, TextStringWithTrailingGroupDeliversPenAndRotation) {
    drawenc::Drawing d = drawenc::Begin();
    drawenc::Record(d, drawenc::RecFontEntry, drawenc::FontEntry(3, SerifEntry()));
    AddObject(d, LineHeader(3, 1, 1, 1), drawenc::LineSection({0, 0}, {1, 1}), TrailingA{4, 0, 0});
    // The same object with group A: its presence brings out the pen, with width 6 and the record's
    // colour, and the rotation entry.
    AddObject(d, {.kind = 5, .style = 0x00, .angle = 900, .r = 0xAA, .g = 0xBB, .b = 0xCC},
              drawenc::TextStringSection(3, 2, 40, 12, 100, 200, 0x11), TrailingA{6, 0, 0});
    drawenc::Record(d, drawenc::RecTextString, drawenc::TextString("hi"));
    // The pen keeps the line's style; the string record completes the object.
    const Entry rotation{.flags = 0x0E, .angle = 900};
    // The font carries 900 as before, in addition to the rotation entry, so the group does not
    // move the angle out of the font. The reset follows the text and precedes the break.
    EXPECT_EQ(Translate(d), (Lines{StateLine(0x101, PenBytes(3, 4, 0x010101)),
                                   DrawLine(0x305, Points({{1, 1}, {0, 0}})), kBreak,
                                   StateLine(0x101, PenBytes(3, 6, 0xCCBBAA)),
                                   StateLine(0x109, Transforms({rotation})),
                                   StateLine(0x100, FontBytes(kSerif40)),
                                   DrawLine(0x312, TextBytes(100, 200, 30, 2, "hi")),
                                   StateLine(0x109, Transforms({Reset(rotation)})), kBreak}));
}

TEST(ObjectRecords, TextStringAlignmentByte) {
    struct Case {
        uint8_t byte;
        uint16_t alignment;
    };
    // In order: code 3 keeps what the string before left, and ORs the vertical part into it.
    const Case cases[] = {
        {0x00, 0}, {0x01, 6}, {0x02, 2}, {0x06, 10}, {0x11, 30}, {0x04, 8},  {0x08, 8},  {0x10, 24},
        {0x0D, 6}, {0xE1, 6}, {0x02, 2}, {0x0B, 10}, {0x13, 26}, {0x03, 26}, {0x1F, 26}, {0x00, 0},
    };
    // All strings share one drawing, because the alignment carries over. After 0x02 has left 2,
    // the byte 0x0B keeps it and adds 8, giving 10; 0x13 then adds 24 to that, giving 26, and 0x03
    // leaves 26 as it is. Reordering the rows would change the results.
    drawenc::Drawing d = drawenc::Begin();
    for (const Case &c : cases) {
        AddObject(d, {.kind = 5}, drawenc::TextStringSection(0, 1, 0, 0, 0, 0, c.byte));
        drawenc::Record(d, drawenc::RecTextString, drawenc::TextString("x"));
    }
    const Bytes noFont = FontBytes({.weight = 0});
    Lines expected;
    for (const Case &c : cases) {
        // The font goes out again for each string, even though it never changes.
        expected.push_back(StateLine(0x100, noFont));
        expected.push_back(DrawLine(0x312, TextBytes(0, 0, c.alignment, 1, "x")));
        expected.push_back(kBreak);
    }
    EXPECT_EQ(Translate(d), expected);
}

TEST(ObjectRecords, TextKindsSetTheStyleFlagsOfTheFont) {
    drawenc::Drawing d = drawenc::Begin();
    // The style byte 0x05 gives weight 700 and strike-out. Text blocks announce their colour with
    // item 0x106, not with a pen.
    AddObject(d, {.kind = 25, .style = 0x05, .r = 1}, drawenc::TextBlockSection(0, 0, true));
    drawenc::Record(d, drawenc::RecFaceName, drawenc::FaceName("Mono"));
    // The style byte 0x0A gives italic and underline. Weight and strike-out return to 400 and 0,
    // so the flags are set afresh and not added to those of the block before.
    AddObject(d, {.kind = 29, .style = 0x0A, .r = 2}, drawenc::TextBlockSection(0, 0, true));
    drawenc::Record(d, drawenc::RecFaceName, drawenc::FaceName("Mono"));
    // The rest of the font is as the open left it: quality 1, the other fields 0.
    EXPECT_EQ(Translate(d),
              (Lines{StateLine(0x106, Colour(1)),
                     StateLine(0x100, FontBytes({.weight = 700,
                                                 .strikeOut = 1,
                                                 .quality = 1,
                                                 .faceName = drawenc::PaddedFaceName("Mono")})),
                     StateLine(0x106, Colour(2)),
                     StateLine(0x100, FontBytes({.weight = 400,
                                                 .italic = 1,
                                                 .underline = 1,
                                                 .quality = 1,
                                                 .faceName = drawenc::PaddedFaceName("Mono")}))}));
}

// A text block of one line with one string at offset (0, 0), so the string lands on the origin.
void AddTextBlockLines(drawenc::Drawing &d) {
    // The 50 becomes the font height, and the 1 announces a single line, so the line record below
    // completes the block and brings the break.
    drawenc::Record(d, drawenc::RecTextHeader, drawenc::TextHeader(0, 0, 0, 50, 1));
    drawenc::Record(d, drawenc::RecTextLine, drawenc::TextLine({drawenc::SubString(0, 0, "ab")}));
}

TEST(ObjectRecords, TextBlockFoldsItsShiftIntoTheOrigin) {
    drawenc::Drawing d = drawenc::Begin();
    // The shift goes straight into the text position, 100 + 10 = 110 and 200 + 20 = 220, so
    // neither an entry nor a reset is sent.
    AddObject(d, {.kind = 25, .shiftX = 10, .shiftY = 20, .r = 1, .g = 2, .b = 3},
              drawenc::TextBlockSection(100, 200, true));
    AddTextBlockLines(d);
    // Font entry 0 of an empty table is all zero.
    EXPECT_EQ(Translate(d), (Lines{StateLine(0x106, Colour(0x030201)),
                                   StateLine(0x100, FontBytes({.height = 50, .weight = 400})),
                                   DrawLine(0x312, TextBytes(110, 220, 0, 2, "ab")), kBreak}));
}

TEST(ObjectRecords, TextBlockScaleKeepsTheShiftAsItsCentre) {
    drawenc::Drawing d = drawenc::Begin();
    // The width grows from 200 to 300, which does need an entry. The shift still moves the origin
    // as well.
    AddObject(d, {.kind = 25, .shiftX = 10, .shiftY = 20, .x2 = 200, .widthChange = 100},
              drawenc::TextBlockSection(100, 200, true));
    AddTextBlockLines(d);
    // Only the scale is flagged. The shift of 10 and 20 appears as the centre, while the entry's
    // shift fields stay 0, so the text at (110, 220) is not moved a second time.
    const Entry scale{
        .flags = 0x10, .centreX = 10, .centreY = 20, .scaleXNew = 300, .scaleXOld = 200};
    EXPECT_EQ(Translate(d),
              (Lines{StateLine(0x106, Colour(0)), StateLine(0x109, Transforms({scale})),
                     StateLine(0x100, FontBytes({.height = 50, .weight = 400})),
                     DrawLine(0x312, TextBytes(110, 220, 0, 2, "ab")),
                     StateLine(0x109, Transforms({Reset(scale)})), kBreak}));
}

TEST(ObjectRecords, TextBlockRotationShiftMovesTheOriginInstead) {
    drawenc::Drawing d = drawenc::Begin();
    // Sets the pen style to 1, which the text block below must keep although its own style byte is
    // 0.
    AddObject(d, LineHeader(1), drawenc::LineSection({0, 0}, {1, 1}));
    // Both shifts add up in the origin: 100 + 10 + 5 = 115 and 200 + 20 + 7 = 227. The trailing
    // group also brings out a pen of width 5, after the colour item, and the angle ends up in the
    // font's escapement and orientation.
    AddObject(d, {.kind = 29, .shiftX = 10, .shiftY = 20, .angle = 900, .r = 4, .g = 5, .b = 6},
              drawenc::TextBlockSection(100, 200, true), TrailingA{5, 5, 7});
    AddTextBlockLines(d);
    // No rotation entry: the text header takes the angle.
    EXPECT_EQ(
        Translate(d),
        (Lines{StateLine(0x101, PenBytes(1, 0, 0)), DrawLine(0x305, Points({{1, 1}, {0, 0}})),
               kBreak, StateLine(0x106, Colour(0x060504)),
               StateLine(0x101, PenBytes(1, 5, 0x060504)),
               StateLine(
                   0x100,
                   FontBytes({.height = 50, .escapement = 900, .orientation = 900, .weight = 400})),
               DrawLine(0x312, TextBytes(115, 227, 0, 2, "ab")), kBreak}));
}

} // namespace

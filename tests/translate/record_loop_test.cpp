// Record loop: framing, dispatch, skips, the break protocol, end of data and transform resets.
#include "drawing_encoder.h"
#include "interface/instance.h"
#include "payloads.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using drawenc::Body;
using drawenc::Drawing;
using drawenc::Framing;
using Lines = std::vector<std::string>;
using payload::Bracket;
using payload::FillBytes;
using payload::FontBytes;
using payload::PenBytes;
using payload::PointBytes;
using payload::Transform;
using payload::TransformList;

Lines &operator+=(Lines &to, const Lines &from) {
    to.insert(to.end(), from.begin(), from.end());
    return to;
}

const std::string kReadStart = StateLine(0x107, {1, 0});

// The font description of a new instance after the open (quality 1, all else 0) with the
// face-name bytes "Q": what the sentinel record below delivers.
const std::string kSentinel =
    StateLine(0x100, FontBytes({.quality = 1, .faceName = drawenc::PaddedFaceName("Q")}));

// A one-byte face-name record: its item shows that the record before it ended where it
// should have.
void Sentinel(Drawing &d) { drawenc::Record(d, drawenc::RecFaceName, drawenc::FaceName("Q")); }

void End(Drawing &d) { drawenc::Record(d, drawenc::RecEndOfDrawing, {}); }

// A top-level kind-0 object: fill code 0x50 in (1, 2, 3), pen colour (4, 5, 6), a 10 by 10
// box, and points built from b.
struct SquareFields {
    int16_t b = 0;
    int16_t shiftX = 0;
    int16_t shiftY = 0;
    int16_t widthChange = 0;
    int16_t angle = 0;
    std::optional<drawenc::TrailingA> trailingA;
};

std::vector<uint8_t> Square(const SquareFields &fields) {
    drawenc::ObjectHeader h;
    h.shiftX = fields.shiftX;
    h.shiftY = fields.shiftY;
    h.x2 = 10;
    h.y2 = 10;
    h.angle = fields.angle;
    h.widthChange = fields.widthChange;
    h.r = 4;
    h.g = 5;
    h.b = 6;
    const int16_t b = fields.b;
    return drawenc::Object(h,
                           drawenc::FourPointSection({0x50, 1, 2, 3, 0}, {b, int16_t(b + 1)},
                                                     {int16_t(b + 2), int16_t(b + 3)},
                                                     {int16_t(b + 4), int16_t(b + 5)},
                                                     {int16_t(b + 6), int16_t(b + 7)}),
                           fields.trailingA);
}

std::vector<uint8_t> Square(int16_t b) {
    SquareFields fields;
    fields.b = b;
    return Square(fields);
}

std::string Shape(int16_t b) {
    return DrawLine(
        0x300,
        Body().point(b + 4, b + 5).point(b + 6, b + 7).point(b, b + 1).point(b + 2, b + 3).bytes);
}

// Items of a top-level square: fill, pen, the shape.
Lines SquareItems(int16_t b, uint16_t penWidth = 0) {
    return {StateLine(0x102, FillBytes(0, 0x030201, 0)),
            StateLine(0x101, PenBytes(0, penWidth, 0x060504)), Shape(b)};
}

// Opens the drawing, starts its section and clears the host's record of both.
void Start(Session &s) {
    s.OpenAndSection();
    s.host.Clear();
}

Lines ReadOnce(Session &s) {
    s.host.Clear();
    s.Read();
    return s.host.Lines();
}

// ---- Break protocol ----

TEST(RecordLoop, AnswerZeroToObjectDoneReadsOnInTheSameCall) {
    Drawing d = drawenc::Begin(1);
    drawenc::Record(d, drawenc::RecObject, Square(10));
    drawenc::Record(d, drawenc::RecObject, Square(20));
    End(d);
    Session s(d.bytes);
    Start(s);
    Lines expected = {kReadStart};
    expected += SquareItems(10);
    expected += {BreakLine(10)};
    expected += SquareItems(20);
    expected += {BreakLine(10), BreakLine(2)};
    EXPECT_EQ(ReadOnce(s), expected);
}

TEST(RecordLoop, NonzeroAnswerToObjectDoneEndsTheCall) {
    // Any nonzero 16-bit answer stops, also one whose low byte is 0.
    for (int16_t answer : {int16_t(1), int16_t(-1), int16_t(0x100)}) {
        SCOPED_TRACE(answer);
        Drawing d = drawenc::Begin(1);
        drawenc::Record(d, drawenc::RecObject, Square(10));
        drawenc::Record(d, drawenc::RecObject, Square(20));
        End(d);
        Session s(d.bytes);
        s.host.breakAnswer = [answer](uint16_t) { return answer; };
        Start(s);
        Lines first = {kReadStart};
        first += SquareItems(10);
        first += {BreakLine(10)};
        EXPECT_EQ(ReadOnce(s), first);
        Lines second = {kReadStart};
        second += SquareItems(20);
        second += {BreakLine(10)};
        EXPECT_EQ(ReadOnce(s), second);
        EXPECT_EQ(ReadOnce(s), (Lines{kReadStart, BreakLine(2)}));
    }
}

// An answer of 0 to the end-of-drawing break reads past that record, whose body is skipped
// whole; the end of the data then ends the drawing whatever the host answers, at this call
// and at every later one.
TEST(RecordLoop, EndOfDrawingAnsweredZeroReadsOnUntilTheDataEnds) {
    Drawing d = drawenc::Begin(1);
    drawenc::Record(d, drawenc::RecObject, Square(10));
    drawenc::Record(d, drawenc::RecEndOfDrawing, std::vector<uint8_t>{0x02, 0x07, 0xFF, 0x21});
    drawenc::Record(d, drawenc::RecObject, Square(20));
    Session s(d.bytes);
    s.host.breakAnswer = [](uint16_t) -> int16_t { return 0; };
    Start(s);
    Lines expected = {kReadStart};
    expected += SquareItems(10);
    expected += {BreakLine(10), BreakLine(2)};
    expected += SquareItems(20);
    expected += {BreakLine(10), BreakLine(2)};
    EXPECT_EQ(ReadOnce(s), expected);
    EXPECT_EQ(ReadOnce(s), (Lines{kReadStart, BreakLine(2)}));
    EXPECT_EQ(ReadOnce(s), (Lines{kReadStart, BreakLine(2)}));
}

// ---- End of data ----

// The file ends at each framing read in turn. The record ends at the read that finds the
// end: no further framing byte is asked for and nothing is skipped, so the host file is asked
// exactly once for bytes it no longer has.
TEST(RecordLoop, EndOfDataAtAFramingReadEndsTheDrawing) {
    struct Case {
        const char *name;
        std::vector<uint8_t> tail;
    };
    const Case cases[] = {
        {"before a length byte", {}},
        {"after a length byte", {0x05}},
        {"after the escape", {0xFF}},
        {"after the escape's low byte", {0xFF, 0x10}},
        {"after the escape's length", {0xFF, 0x10, 0x00}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d = drawenc::Begin(1);
        drawenc::Record(d, drawenc::RecObject, Square(10));
        drawenc::Raw(d, c.tail);
        Session s(d.bytes);
        Start(s);
        for (int call = 0; call < 2; ++call) {
            const size_t before = s.file.calls.size();
            Lines expected = {kReadStart};
            if (call == 0) {
                expected += SquareItems(10);
                expected += {BreakLine(10)};
            }
            expected += {BreakLine(2)};
            EXPECT_EQ(ReadOnce(s), expected);
            int emptyReads = 0;
            for (size_t i = before; i < s.file.calls.size(); ++i) {
                emptyReads += s.file.calls[i].op == 'r' && s.file.calls[i].delivered == 0;
            }
            EXPECT_EQ(emptyReads, 1);
        }
    }
}

// A body cut off by the end of the file: the data bytes that are missing read as 0xFF, in
// both readers, and the next framing read ends the drawing.
TEST(RecordLoop, BodyBytesPastTheEndReadAsFF) {
    for (uint8_t version : {1, 2}) {
        SCOPED_TRACE(static_cast<int>(version));
        Drawing d = drawenc::Begin(version);
        drawenc::RecordStored(d, drawenc::RecFaceName, 3, std::vector<uint8_t>{'A'});
        Session s(d.bytes);
        Start(s);
        const payload::Font font{.quality = 1, .faceName = {'A', 0xFF, 0xFF}};
        EXPECT_EQ(ReadOnce(s),
                  (Lines{kReadStart, StateLine(0x100, FontBytes(font)), BreakLine(2)}));
    }
}

// ---- Framing, handlers and the skip ----

// Records of the loop's own handlers, framed in the ways the format allows, each followed by
// the sentinel: the sentinel's item shows that the record consumed exactly its bytes.
TEST(RecordLoop, HandlersAndSkipConsumeExactlyTheirRecord) {
    struct Case {
        const char *name;
        uint8_t version;
        std::vector<uint8_t> bytes; // the framed record as stored
    };
    const Case cases[] = {
        {"type 4, empty: nothing read after the type byte", 1, {0x00, 0x04}},
        {"type 4 reads its whole body", 1, {0x06, 0x04, 0xFF, 0x03, 0x00, 0x02, 0x01, 0x51}},
        {"type 4 framed with the escape", 1, {0xFF, 0x03, 0x00, 0x04, 0x01, 0x02, 0x03}},
        {"type 5 of length 4", 1, {0x04, 0x05, 0x01, 0x02, 0x03, 0x04}},
        {"type 5 of length 6: two bytes skipped", 1, {0x06, 0x05, 1, 2, 3, 4, 0x02, 0x51}},
        {"type 5 of length 1 reads four bytes", 1, {0x01, 0x05, 0x01, 0x02, 0xFF, 0x07}},
        {"type 17 of length 1", 1, {0x01, 0x11, 0x99}},
        {"type 17 of length 3: two bytes skipped", 1, {0x03, 0x11, 0x99, 0x01, 0x02}},
        {"type 17 of length 0 reads one byte", 1, {0x00, 0x11, 0x99}},
        {"type 33 of length 2", 1, {0x02, 0x21, 0x05, 0x00}},
        {"type 33 escape-framed, 5 bytes", 1, {0xFF, 0x05, 0x00, 0x21, 0x05, 0x00, 1, 2, 3}},
        {"type 33 of length 1 reads two bytes", 1, {0x01, 0x21, 0x01, 0x00}},
        {"type 255 of length 1", 1, {0x01, 0xFF, 0x77}},
        {"type 255 of length 4: three bytes skipped", 1, {0x04, 0xFF, 0x77, 0x00, 0xFE, 0x02}},
        {"type 255 of length 0 reads one byte", 1, {0x00, 0xFF, 0x77}},
        {"run-length type 4: stored form shorter than the length",
         2,
         {0x05, 0x04, 0xFF, 0x05, 0x00}},
        {"run-length type 5: one run for both numbers", 2, {0x04, 0x05, 0xFF, 0x04, 0x07}},
        {"run-length skip of 300 bytes in two runs",
         2,
         {0xFF, 0x2C, 0x01, 0x09, 0xFF, 0xFF, 0x00, 0xFF, 0x2D, 0x00}},
        {"run-length 0xFF data byte in a skipped body", 2, {0x02, 0x11, 0x01, 0xFF, 0x01, 0xFF}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d = drawenc::Begin(c.version);
        drawenc::Raw(d, c.bytes);
        Sentinel(d);
        End(d);
        Session s(d.bytes);
        Start(s);
        EXPECT_EQ(ReadOnce(s), (Lines{kReadStart, kSentinel, BreakLine(2)}));
    }
}

// Every type without a handler of its own, the header record types among them, is skipped
// whole without an item. The body holds bytes that would frame records if read as framing.
TEST(RecordLoop, TypesWithoutEffectAreSkippedWhole) {
    const std::set<int> handled = {2, 4, 5, 6, 7, 8, 17, 21, 31, 33, 34, 254, 255};
    for (int type = 0; type < 256; ++type) {
        if (handled.count(type) != 0) {
            continue;
        }
        SCOPED_TRACE(type);
        Drawing d = drawenc::Begin(1);
        drawenc::Record(d, static_cast<uint8_t>(type),
                        std::vector<uint8_t>{0x00, 0xFE, 0x02, 0xFF, 0x21, 0x07});
        Sentinel(d);
        End(d);
        Session s(d.bytes);
        Start(s);
        EXPECT_EQ(ReadOnce(s), (Lines{kReadStart, kSentinel, BreakLine(2)}));
    }
}

// Type 33 sets the object version, seen here in whether an object's trailing group A (and
// with it the pen width) is read.
TEST(RecordLoop, ObjectVersionRecordDecidesTrailingGroupA) {
    Drawing d = drawenc::Begin(1);
    SquareFields fields;
    drawenc::Record(d, drawenc::RecObjectVersion, drawenc::ObjectVersion(1));
    fields.b = 10;
    fields.trailingA = drawenc::TrailingA{9, 0, 0};
    drawenc::Record(d, drawenc::RecObject, Square(fields));
    // Five bytes behind the escape: the first two are the version.
    drawenc::Raw(d, std::vector<uint8_t>{0xFF, 0x05, 0x00, 0x21, 0x02, 0x00, 0x01, 0x00, 0x00});
    fields.b = 20;
    fields.trailingA = drawenc::TrailingA{7, 0, 0};
    drawenc::Record(d, drawenc::RecObject, Square(fields));
    // Length 1, but the version is read from the two bytes 0x01 0x00.
    drawenc::Raw(d, std::vector<uint8_t>{0x01, 0x21, 0x01, 0x00});
    fields.b = 30;
    fields.trailingA = drawenc::TrailingA{5, 0, 0};
    drawenc::Record(d, drawenc::RecObject, Square(fields));
    drawenc::Record(d, drawenc::RecObjectVersion, drawenc::ObjectVersion(3));
    fields.b = 40;
    fields.trailingA = drawenc::TrailingA{3, 0, 0};
    drawenc::Record(d, drawenc::RecObject, Square(fields));
    End(d);
    Session s(d.bytes);
    Start(s);
    Lines expected = {kReadStart};
    expected += SquareItems(10, 0);
    expected += {BreakLine(10)};
    expected += SquareItems(20, 7);
    expected += {BreakLine(10)};
    expected += SquareItems(30, 7); // width not read: the last one stays
    expected += {BreakLine(10)};
    expected += SquareItems(40, 3);
    expected += {BreakLine(10), BreakLine(2)};
    EXPECT_EQ(ReadOnce(s), expected);
}

// ---- Lengths of 32,768 and more ----

TEST(RecordLoop, LengthsFrom32768AreSkippedWhole) {
    for (uint8_t version : {1, 2}) {
        SCOPED_TRACE(static_cast<int>(version));
        Drawing d = drawenc::Begin(version);
        drawenc::Record(d, 9, std::vector<uint8_t>(40000, 0x02));
        drawenc::Record(d, 4, std::vector<uint8_t>(32768, 0x21));
        drawenc::Record(d, 255, std::vector<uint8_t>(65535, 0x07));
        drawenc::Record(d, 5, std::vector<uint8_t>(50000, 0xFE));
        Sentinel(d);
        End(d);
        Session s(d.bytes);
        Start(s);
        EXPECT_EQ(ReadOnce(s), (Lines{kReadStart, kSentinel, BreakLine(2)}));
    }
}

// A long text line on a truncated file: its sub-records read as 0xFF bytes, each one moving
// on by 258 bytes, until the consumed count passes the 40,000 of the length. (A consumed
// count held in 16 bits would wrap before it and never get there.)
TEST(RecordLoop, LongTextLineOnATruncatedFileEnds) {
    Drawing d = drawenc::Begin(1);
    drawenc::Raw(d, std::vector<uint8_t>{0xFF, 0x40, 0x9C, drawenc::RecTextLine});
    Session s(d.bytes);
    Start(s);
    EXPECT_EQ(ReadOnce(s), (Lines{kReadStart, BreakLine(2)}));
}

// ---- Transform reset ----

// A shift and a size change give one transform entry; after the object the host is told
// that it no longer applies, in an entry that says TransformReset and otherwise keeps the
// bytes the slot held. The second object's rotation entry goes into slot 0 over the first
// object's; the fields its flags do not name keep what was there.
TEST(RecordLoop, TransformResetFollowsAnObjectWithTransforms) {
    Drawing d = drawenc::Begin(1);
    SquareFields first;
    first.b = 10;
    first.shiftX = 10;
    first.shiftY = -3;
    first.widthChange = 5;
    drawenc::Record(d, drawenc::RecObject, Square(first));
    SquareFields second;
    second.b = 20;
    second.shiftX = 2;
    second.angle = 900;
    second.trailingA = drawenc::TrailingA{4, 5, 7};
    drawenc::Record(d, drawenc::RecObject, Square(second));
    End(d);
    Session s(d.bytes);
    Start(s);

    // flags ShiftX | ShiftY | ScaleX; centre (0, 0); shift (10, -3); reserved; scale x
    // 15 / 10; scale y as the new slot held it; reserved; angle as held; reserved.
    const auto firstEntry = [](uint16_t flags) {
        return Transform{
            .flags = flags, .shiftX = 10, .shiftY = -3, .scaleXNew = 15, .scaleXOld = 10};
    };
    Lines expected = {kReadStart,
                      StateLine(0x102, FillBytes(0, 0x030201, 0)),
                      StateLine(0x101, PenBytes(0, 0, 0x060504)),
                      StateLine(0x109, TransformList({firstEntry(0x1C)})),
                      Shape(10),
                      StateLine(0x109, TransformList({firstEntry(0x01)})),
                      BreakLine(10)};

    // Slot 0, rotation: flags 0x0E, centre (0, 0), shift (5, 7), angle 900; its scale x
    // is what the reset entry left. Slot 1, header: flags ShiftX, shift x 2; shift y and
    // scale x as the first object left slot 1.
    const auto rotation = [](uint16_t flags) {
        return Transform{.flags = flags,
                         .shiftX = 5,
                         .shiftY = 7,
                         .scaleXNew = 15,
                         .scaleXOld = 10,
                         .angle = 900};
    };
    const Transform header{
        .flags = 0x04, .shiftX = 2, .shiftY = -3, .scaleXNew = 15, .scaleXOld = 10};
    expected += {StateLine(0x102, FillBytes(0, 0x030201, 0)),
                 StateLine(0x101, PenBytes(0, 4, 0x060504)),
                 StateLine(0x109, TransformList({rotation(0x0E), header})),
                 Shape(20),
                 StateLine(0x109, TransformList({rotation(0x01)})),
                 BreakLine(10),
                 BreakLine(2)};
    EXPECT_EQ(ReadOnce(s), expected);
}

// Inside a kind-17 group, a kind-9 member asks for item 0x30c. The host sees the member's
// items, the items of the groups it closed, the transform reset, item 0x30c, and then the
// break call.
TEST(RecordLoop, AfterRecordItemsComeInTheirOrder) {
    Drawing d = drawenc::Begin(1);
    drawenc::ObjectHeader group;
    group.kind = 17;
    group.style = 1;
    group.x2 = 100;
    group.y2 = 50;
    group.r = 0x44;
    group.g = 0x55;
    group.b = 0x66;
    drawenc::Record(d, drawenc::RecObject,
                    drawenc::Object(group, drawenc::GroupSection({0xC3, 0x11, 0x22, 0x33, 0}, 2)));
    drawenc::ObjectHeader member;
    member.kind = 9;
    member.style = 2;
    member.shiftX = 3;
    member.x2 = 10;
    member.y2 = 10;
    member.r = 1;
    member.g = 1;
    member.b = 1;
    const auto section =
        drawenc::FourPointSection({0x00, 7, 8, 9, 0}, {1, 2}, {3, 4}, {5, 6}, {7, 8});
    drawenc::Record(d, drawenc::RecObject, drawenc::Object(member, section));
    member.shiftX = 0;
    drawenc::Record(d, drawenc::RecObject, drawenc::Object(member, section));
    End(d);
    Session s(d.bytes);
    Start(s);

    const std::string memberFill = StateLine(0x102, FillBytes(1, 0x090807, 0));
    const std::string shape = DrawLine(0x306, PointBytes({{5, 6}, {7, 8}, {1, 2}, {3, 4}}));
    const auto entry = [](uint16_t flags) {
        return TransformList({{.flags = flags, .shiftX = 3}});
    };
    Lines expected = {
        kReadStart,
        StateLine(0x102, FillBytes(2, 0x332211, 3)),
        DrawLine(0x30a, Bracket(0, 0, 100, 50, {})),
        // First member: the group stays open.
        memberFill,
        StateLine(0x109, entry(0x04)),
        shape,
        StateLine(0x109, entry(0x01)),
        DrawLineEmpty(0x30c),
        BreakLine(10),
        // Second member: it closes the group, which gives back its own fill and pen.
        memberFill,
        shape,
        DrawLineEmpty(0x30c),
        DrawLineEmpty(0x30b),
        StateLine(0x102, FillBytes(2, 0x332211, 0)),
        StateLine(0x101, PenBytes(1, 0, 0x665544)),
        DrawLine(0x30d, {3, 0}),
        DrawLineEmpty(0x30c),
        BreakLine(10),
        BreakLine(2),
    };
    EXPECT_EQ(ReadOnce(s), expected);
}

// ---- A point list left unfinished at a restored position ----

// A saved state that says two points of a kind-16 list are still to come, inside an open
// group, with a transform delivered. The call finishes the list before its item 0x107: the
// rest of the points and the list's end, no new begin, the reset, and the break call; the
// host's stop then ends the call before any record. The 0x30c request the list made is
// dropped by the next record.
TEST(RecordLoop, CallEntryFinishesAListLeftByARestoredPosition) {
    Drawing d = drawenc::Begin(1);
    End(d);                                                      // offset 9: ends the scan
    drawenc::Raw(d, Body().point(1, 2).point(-1, -32768).bytes); // offset 11
    drawenc::Record(d, drawenc::RecObject, Square(10));          // offset 19
    End(d);
    Session s(d.bytes);
    s.host.breakAnswer = [](uint16_t) -> int16_t { return 1; };
    Start(s);

    VwSaveData save;
    VwGetData(&save, s.instance);
    save.pendingPoints = 2;
    save.objectKind = 16;
    save.savedTransformCount = 1;
    save.groupLevel = 0;
    save.groupMembersLeft[0] = 5;
    save.groupFrames[0].kind = 20;
    VwSetData(&save, s.instance);
    const uint32_t points = 11;
    ASSERT_EQ(VwStreamSeek(s.stream, &points), 0);

    EXPECT_EQ(
        ReadOnce(s),
        (Lines{DrawLine(0x313, PointBytes({{1, 2}, {-1, -32768}})), DrawLineEmpty(0x308),
               StateLine(0x109, TransformList({{.flags = 0x01}})), BreakLine(10), kReadStart}));
    // Inside the group the square delivers no pen, and no 0x30c follows it.
    EXPECT_EQ(ReadOnce(s), (Lines{kReadStart, StateLine(0x102, FillBytes(0, 0x030201, 0)),
                                  Shape(10), BreakLine(10)}));
    EXPECT_EQ(ReadOnce(s), (Lines{kReadStart, BreakLine(2)}));
}

} // namespace

// groups_test.cpp: groups and spans closed by counting finished objects, with their closing items.
#include "drawing_encoder.h"
#include "payloads.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using drawenc::FillData;
using drawenc::ObjectHeader;
using Lines = std::vector<std::string>;
using payload::Bracket;
using payload::FillBytes;
using payload::PenBytes;
using payload::PointBytes;
using payload::Value16;

// ---- Drawings ----

struct DrawingBuilder {
    drawenc::Drawing drawing = drawenc::Begin();

    DrawingBuilder &Object(const ObjectHeader &header, const std::vector<uint8_t> &section,
                           std::optional<drawenc::TrailingA> trailingA = std::nullopt) {
        drawenc::Record(drawing, drawenc::RecObject, drawenc::Object(header, section, trailingA));
        return *this;
    }
    // A line from (1, 2) to (3, 4): the plainest object that finishes in its record.
    DrawingBuilder &Line() {
        ObjectHeader header;
        header.kind = 6;
        return Object(header, drawenc::LineSection({1, 2}, {3, 4}));
    }
    DrawingBuilder &Lines(int count) {
        for (int i = 0; i < count; ++i) {
            Line();
        }
        return *this;
    }
    // A group with an empty box, a hollow black fill and no transform.
    DrawingBuilder &Group(int8_t kind, uint16_t members) {
        ObjectHeader header;
        header.kind = kind;
        return Object(header, drawenc::GroupSection(FillData{}, members));
    }
    DrawingBuilder &Span(uint16_t count) {
        ObjectHeader header;
        header.kind = 2;
        return Object(header, drawenc::SpanSection(count));
    }
    std::vector<uint8_t> Finish() {
        drawenc::Record(drawing, drawenc::RecEndOfDrawing, drawenc::EndOfDrawing());
        return drawing.bytes;
    }
};

// Reads the whole drawing in one call (the host goes on after every object).
Lines Translate(std::vector<uint8_t> bytes) { return ReadWholeDrawing(std::move(bytes)); }

// ---- Expected lines ----

std::string ReadStart() { return StateLine(0x107, Value16(1)); }
// The line of DrawingBuilder::Line: second point first.
std::string LineFigure() { return DrawLine(0x305, PointBytes({{3, 4}, {1, 2}})); }
// Solid pen, width 0, black: what a zero header gives in a new instance.
std::string ZeroPen() { return StateLine(0x101, PenBytes(0, 0, 0)); }
// Fill code 0: hollow, black, hatch 0.
std::string HollowFill() { return StateLine(0x102, FillBytes(1, 0, 0)); }
std::string EmptyBracket(uint16_t code) { return DrawLine(code, Bracket(0, 0, 0, 0, {})); }
std::string GroupBegin() { return EmptyBracket(0x30a); }
std::string SpanBegin() { return EmptyBracket(0x30e); }
std::string GroupEnd() { return DrawLineEmpty(0x30b); }
std::string GroupMark() { return DrawLineEmpty(0x30c); }
std::string SpanEnd() { return DrawLineEmpty(0x30f); }
std::string GroupClosed(uint16_t value) { return DrawLine(0x30d, Value16(value)); }
std::string SpanState(uint16_t value) { return StateLine(0x10a, Value16(value)); }

void Append(Lines &lines, std::initializer_list<std::string> more) {
    lines.insert(lines.end(), more.begin(), more.end());
}
void AppendRepeated(Lines &lines, const std::string &line, int count) {
    lines.insert(lines.end(), static_cast<size_t>(count), line);
}

// ---- Close items by group kind and level ----

struct CloseCase {
    const char *name;
    std::vector<int8_t> kinds; // outermost first, each with one member
    Lines closeItems;          // after the innermost member's figure
};

void PrintTo(const CloseCase &c, std::ostream *os) { *os << c.name; }

class GroupCloseTest : public testing::TestWithParam<CloseCase> {};

TEST_P(GroupCloseTest, ClosesInnermostFirstWithTheItemsOfEachKindAndLevel) {
    const CloseCase &c = GetParam();
    DrawingBuilder b;
    for (int8_t kind : c.kinds) {
        b.Group(kind, 1);
    }
    b.Line().Line();

    Lines expected{ReadStart()};
    for (size_t i = 0; i < c.kinds.size(); ++i) {
        Append(expected, {HollowFill(), GroupBegin()}); // no pen: the group's own level is open
    }
    expected.push_back(LineFigure()); // a member delivers no pen
    expected.insert(expected.end(), c.closeItems.begin(), c.closeItems.end());
    // Back at the top level: the next object delivers its pen and closes nothing.
    Append(expected, {BreakLine(10), ZeroPen(), LineFigure(), BreakLine(10), BreakLine(2)});
    EXPECT_EQ(Translate(b.Finish()), expected);
}

// The kind-17 restore at level 0 delivers the group's own hollow fill and zero pen here.
INSTANTIATE_TEST_SUITE_P(
    Kinds, GroupCloseTest,
    testing::Values(
        CloseCase{"Kind20AtTop", {20}, {GroupEnd(), GroupClosed(3)}},
        CloseCase{"Kind28AtTop", {28}, {GroupEnd(), GroupClosed(3)}},
        CloseCase{"Kind17AtTop",
                  {17},
                  {GroupMark(), GroupEnd(), HollowFill(), ZeroPen(), GroupClosed(3)}},
        CloseCase{"Kind28InKind20", {20, 28}, {GroupEnd(), GroupEnd(), GroupClosed(3)}},
        CloseCase{
            "Kind17InKind20", {20, 17}, {GroupMark(), GroupEnd(), GroupEnd(), GroupClosed(3)}},
        CloseCase{"Kind20InKind17",
                  {17, 20},
                  {GroupEnd(), GroupMark(), GroupEnd(), HollowFill(), ZeroPen(), GroupClosed(3)}},
        CloseCase{"ThreeLevels",
                  {20, 28, 17},
                  {GroupMark(), GroupEnd(), GroupEnd(), GroupEnd(), GroupClosed(3)}}),
    [](const testing::TestParamInfo<CloseCase> &param) { return param.param.name; });

TEST(GroupNesting, KindTwentyClosesAfterItsLastMemberOnly) {
    Lines expected{ReadStart(), HollowFill(), GroupBegin()};
    Append(expected, {LineFigure(), BreakLine(10)}); // the first member closes nothing
    Append(expected, {LineFigure(), GroupEnd(), GroupClosed(3), BreakLine(10), BreakLine(2)});
    EXPECT_EQ(Translate(DrawingBuilder().Group(20, 2).Lines(2).Finish()), expected);
}

// A top-level kind-17 group gives back its own fill (hatch 0) and pen (the member's width).
TEST(GroupNesting, KindSeventeenAtTopRestoresItsFillAndPen) {
    DrawingBuilder b;
    ObjectHeader group;
    group.kind = 17;
    group.style = 2; // dot
    group.x2 = 40;
    group.y2 = 30;
    group.r = 0x11;
    group.g = 0x22;
    group.b = 0x33;
    b.Object(group, drawenc::GroupSection(FillData{0xC3, 0x10, 0x20, 0x30, 0x99}, 1));
    ObjectHeader member;
    member.kind = 3;
    member.style = 3; // dash-dot
    member.r = 0x44;
    member.g = 0x55;
    member.b = 0x66;
    b.Object(member, drawenc::TwoPointSection(FillData{0xC5, 1, 2, 3}, {1, 2}, {3, 4}, 0),
             drawenc::TrailingA{25, 0, 0});
    b.Line();

    Lines expected{
        ReadStart(),
        StateLine(0x102, FillBytes(2, 0x302010, 3)),
        DrawLine(0x30a, Bracket(0, 0, 40, 30, {})),
        // The member: its own hatched fill, no pen inside the group.
        StateLine(0x102, FillBytes(2, 0x030201, 5)),
        DrawLine(0x303, PointBytes({{1, 2}, {3, 4}})),
        GroupMark(),
        GroupEnd(),
        StateLine(0x102, FillBytes(2, 0x302010, 0)),
        StateLine(0x101, PenBytes(2, 25, 0x332211)),
        GroupClosed(3),
        // A kind-3 figure in a kind-17 group also asks for 0x30c after its record.
        GroupMark(),
        BreakLine(10),
        StateLine(0x101, PenBytes(0, 25, 0)),
        LineFigure(),
        BreakLine(10),
        BreakLine(2),
    };
    EXPECT_EQ(Translate(b.Finish()), expected);
}

// The span a kind-27 group opens has the group's box at (x1, y1) and its transform entries,
// where the group's own 0x30a has its box at the shift.
TEST(GroupNesting, KindTwentySevenOpensASpanOverItsCountOfTopLevelObjects) {
    DrawingBuilder b;
    ObjectHeader group;
    group.kind = 27;
    group.shiftX = 10;
    group.x1 = 100;
    group.y1 = 200;
    group.x2 = 150;
    group.y2 = 260;
    b.Object(group, drawenc::GroupSection(FillData{0x50, 1, 2, 3}, 2));
    b.Lines(5);

    const payload::Transform shiftEntry{.flags = 0x04, .shiftX = 10};
    Lines expected{
        ReadStart(),
        StateLine(0x102, FillBytes(0, 0x030201, 0)),
        DrawLine(0x30a, Bracket(10, 0, 60, 60, {shiftEntry})),
        // No 0x109 follows: a group's transform travels only in its begin item.
        LineFigure(),
        BreakLine(10),
        LineFigure(),
        GroupEnd(),
        GroupClosed(1),
        SpanState(1),
        DrawLine(0x30e, Bracket(100, 200, 150, 260, {shiftEntry})),
        BreakLine(10),
    };
    Append(expected, {ZeroPen(), LineFigure(), BreakLine(10)});
    Append(expected, {ZeroPen(), LineFigure(), SpanEnd(), SpanState(0), BreakLine(10)});
    Append(expected, {ZeroPen(), LineFigure(), BreakLine(10), BreakLine(2)});
    EXPECT_EQ(Translate(b.Finish()), expected);
}

// Spans count only what finishes at the top level: a closed group counts once, its members
// never, a closed kind-2 span once, and a kind-27 close not at all.
TEST(GroupNesting, SpansCountTopLevelObjectsAndCloseOutward) {
    DrawingBuilder b;
    ObjectHeader outer;
    outer.kind = 2;
    outer.x1 = 1;
    outer.y1 = 2;
    outer.x2 = 11;
    outer.y2 = 22;
    b.Object(outer, drawenc::SpanSection(3));
    b.Span(1).Line();        // closes the inner span: outer 3 -> 2
    b.Group(20, 2).Lines(2); // the group closes once: outer 2 -> 1
    b.Group(27, 1).Line();   // its close opens a span and counts nowhere
    b.Line();                // closes that span, then the outer one
    b.Line();                // nothing is open any more

    Lines expected{ReadStart()};
    Append(expected, {DrawLine(0x30e, Bracket(1, 2, 11, 22, {})), ZeroPen()});
    Append(expected, {SpanBegin(), ZeroPen()});
    Append(expected, {ZeroPen(), LineFigure(), SpanEnd(), BreakLine(10)}); // 0x30f alone
    Append(expected, {HollowFill(), GroupBegin(), LineFigure(), BreakLine(10)});
    Append(expected, {LineFigure(), GroupEnd(), GroupClosed(3), BreakLine(10)});
    Append(expected, {HollowFill(), GroupBegin()});
    Append(expected,
           {LineFigure(), GroupEnd(), GroupClosed(1), SpanState(1), SpanBegin(), BreakLine(10)});
    Append(expected, {ZeroPen(), LineFigure(), SpanEnd(), SpanState(0), SpanEnd(), BreakLine(10)});
    Append(expected, {ZeroPen(), LineFigure(), BreakLine(10), BreakLine(2)});
    EXPECT_EQ(Translate(b.Finish()), expected);
}

// There is one pending span: the inner kind-27 group's begin overwrites the outer one's, so
// both closes open a span with the inner group's box and count.
TEST(GroupNesting, NestedKindTwentySevenGroupsShareOnePendingSpan) {
    DrawingBuilder b;
    ObjectHeader outer;
    outer.kind = 27;
    outer.x2 = 10;
    outer.y2 = 10;
    b.Object(outer, drawenc::GroupSection(FillData{}, 1));
    ObjectHeader inner;
    inner.kind = 27;
    inner.x1 = 100;
    inner.y1 = 100;
    inner.x2 = 120;
    inner.y2 = 130;
    b.Object(inner, drawenc::GroupSection(FillData{}, 2));
    b.Lines(7);

    std::string innerSpan = DrawLine(0x30e, Bracket(100, 100, 120, 130, {}));
    Lines expected{ReadStart()};
    Append(expected, {HollowFill(), DrawLine(0x30a, Bracket(0, 0, 10, 10, {}))});
    Append(expected, {HollowFill(), DrawLine(0x30a, Bracket(0, 0, 20, 30, {}))});
    Append(expected, {LineFigure(), BreakLine(10)});
    // The inner close opens span 0 over 2 objects; it is not counted against the outer group.
    Append(expected,
           {LineFigure(), GroupEnd(), GroupClosed(1), SpanState(1), innerSpan, BreakLine(10)});
    // The next member closes the outer group, which opens span 1 from the same pending span.
    Append(expected,
           {LineFigure(), GroupEnd(), GroupClosed(1), SpanState(1), innerSpan, BreakLine(10)});
    Append(expected, {ZeroPen(), LineFigure(), BreakLine(10)});
    // Span 1 is the latest kind-27 span: 0x10a with 0 at its close only.
    Append(expected, {ZeroPen(), LineFigure(), SpanEnd(), SpanState(0), BreakLine(10)});
    Append(expected, {ZeroPen(), LineFigure(), SpanEnd(), BreakLine(10)});
    Append(expected, {ZeroPen(), LineFigure(), BreakLine(10), BreakLine(2)});
    EXPECT_EQ(Translate(b.Finish()), expected);
}

// ---- Member counts: eight bits, 0 meaning 256 ----

struct CountCase {
    uint16_t announced;
    int closesAfter;
};

void PrintTo(const CountCase &c, std::ostream *os) { *os << "count " << c.announced; }

class MemberCountTest : public testing::TestWithParam<CountCase> {};

TEST_P(MemberCountTest, GroupClosesAfterTheLowByteOfItsCount) {
    const CountCase &c = GetParam();
    Lines lines =
        Translate(DrawingBuilder().Group(20, c.announced).Lines(c.closesAfter + 1).Finish());
    auto end = std::find(lines.begin(), lines.end(), GroupEnd());
    ASSERT_NE(end, lines.end());
    EXPECT_EQ(std::count(lines.begin(), end, LineFigure()), c.closesAfter);
    EXPECT_EQ(*(end - 1), LineFigure());
    EXPECT_EQ(*(end + 1), GroupClosed(3));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), GroupEnd()), 1);
    // Members deliver no pen; only the one object after the group does.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), ZeroPen()), 1);
}

INSTANTIATE_TEST_SUITE_P(Counts, MemberCountTest,
                         testing::Values(CountCase{1, 1}, CountCase{255, 255}, CountCase{0, 256},
                                         CountCase{300, 44}, CountCase{256, 256}));

// ---- Depth: 24 group levels, 16 spans ----

// A group record at level 23 reads its fill and delivers it, and opens nothing: no 0x30a, no
// transform, its member count dropped, the pending span untouched.
TEST(GroupDepth, GroupAtTheDeepestLevelIsRefused) {
    DrawingBuilder b;
    ObjectHeader outermost;
    outermost.kind = 27;
    outermost.x1 = 7;
    outermost.y1 = 8;
    outermost.x2 = 17;
    outermost.y2 = 28;
    b.Object(outermost, drawenc::GroupSection(FillData{}, 1));
    for (int level = 1; level < 24; ++level) {
        b.Group(20, 1);
    }
    ObjectHeader refused;
    refused.kind = 27;
    refused.shiftX = 5;
    refused.shiftY = 5;
    refused.x1 = 300;
    refused.y1 = 300;
    refused.x2 = 400;
    refused.y2 = 400;
    b.Object(refused, drawenc::GroupSection(FillData{0xC2, 9, 9, 9}, 9));
    b.Line(); // a member of level 23, which closes every level
    b.Line();

    Lines expected{ReadStart(), HollowFill(), DrawLine(0x30a, Bracket(0, 0, 10, 20, {}))};
    for (int level = 1; level < 24; ++level) {
        Append(expected, {HollowFill(), GroupBegin()});
    }
    expected.push_back(StateLine(0x102, FillBytes(2, 0x090909, 2)));
    expected.push_back(LineFigure());
    AppendRepeated(expected, GroupEnd(), 24);
    Append(expected, {GroupClosed(1), SpanState(1), DrawLine(0x30e, Bracket(7, 8, 17, 28, {})),
                      BreakLine(10)});
    Append(expected, {ZeroPen(), LineFigure(), SpanEnd(), SpanState(0), BreakLine(10)});
    expected.push_back(BreakLine(2));
    EXPECT_EQ(Translate(b.Finish()), expected);
}

// A kind-2 record with 16 spans open opens none: no 0x30e, its transform dropped, its count
// read and dropped; its pen still goes out at the top level.
TEST(GroupDepth, SeventeenthSpanIsRefused) {
    DrawingBuilder b;
    for (int level = 0; level < 16; ++level) {
        b.Span(1);
    }
    ObjectHeader refused;
    refused.kind = 2;
    refused.shiftX = 5;
    b.Object(refused, drawenc::SpanSection(4));
    b.Lines(2);

    Lines expected{ReadStart()};
    for (int level = 0; level < 16; ++level) {
        Append(expected, {SpanBegin(), ZeroPen()});
    }
    expected.push_back(ZeroPen()); // the refused span: its pen, nothing else
    Append(expected, {ZeroPen(), LineFigure()});
    AppendRepeated(expected, SpanEnd(), 16);
    Append(expected, {BreakLine(10), ZeroPen(), LineFigure(), BreakLine(10), BreakLine(2)});
    EXPECT_EQ(Translate(b.Finish()), expected);
}

// A kind-27 group closing with 16 spans open closes (0x30b, counted nowhere) but opens no span:
// no 0x30d, no 0x10a, no 0x30e, and the level whose close owes 0x10a with 0 stays the same.
TEST(GroupDepth, KindTwentySevenCloseWithSixteenSpansOpensNoSpan) {
    DrawingBuilder b;
    b.Group(27, 1).Line(); // opens span 0, the one that owes 0x10a with 0
    for (int level = 1; level < 16; ++level) {
        b.Span(1);
    }
    b.Group(27, 1).Line(); // closes with no room for its span
    b.Lines(2);

    Lines expected{ReadStart(), HollowFill(), GroupBegin()};
    Append(expected,
           {LineFigure(), GroupEnd(), GroupClosed(1), SpanState(1), SpanBegin(), BreakLine(10)});
    for (int level = 1; level < 16; ++level) {
        Append(expected, {SpanBegin(), ZeroPen()});
    }
    Append(expected, {HollowFill(), GroupBegin(), LineFigure(), GroupEnd(), BreakLine(10)});
    Append(expected, {ZeroPen(), LineFigure()});
    AppendRepeated(expected, SpanEnd(), 16);
    Append(expected, {SpanState(0), BreakLine(10)});
    Append(expected, {ZeroPen(), LineFigure(), BreakLine(10), BreakLine(2)});
    EXPECT_EQ(Translate(b.Finish()), expected);
}

} // namespace

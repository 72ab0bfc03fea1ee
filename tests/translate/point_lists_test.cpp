// Point lists: point records delivered as a list begin, chunks of up to 128 points and an end.
#include "drawing_encoder.h"
#include "payloads.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using drawenc::Body;
using drawenc::Drawing;
using drawenc::Point;
using Lines = std::vector<std::string>;
using payload::Bracket;
using payload::FillBytes;
using payload::PenBytes;
using payload::PointBytes;

Lines &operator+=(Lines &to, const Lines &from) {
    to.insert(to.end(), from.begin(), from.end());
    return to;
}

const std::string kReadStart = StateLine(0x107, {1, 0});

// The object records of these tests: fill code 0x50 in (1, 2, 3), pen colour (4, 5, 6),
// line style 0, a 10 by 10 box.
drawenc::ObjectHeader Header(int8_t kind) {
    drawenc::ObjectHeader h;
    h.kind = kind;
    h.x2 = 10;
    h.y2 = 10;
    h.r = 4;
    h.g = 5;
    h.b = 6;
    return h;
}

const std::string kFill = StateLine(0x102, FillBytes(0, 0x030201, 0));
const std::string kPen = StateLine(0x101, PenBytes(0, 0, 0x060504));

void PolyObject(Drawing &d, int8_t kind, int16_t shiftX = 0) {
    drawenc::ObjectHeader h = Header(kind);
    h.shiftX = shiftX;
    drawenc::Record(d, drawenc::RecObject,
                    drawenc::Object(h, drawenc::PolySection({0x50, 1, 2, 3, 0}, 0)));
}

// A kind-20 group with a hollow fill in (9, 9, 9) and a 100 by 50 box, and its items.
void Group(Drawing &d, uint16_t members) {
    drawenc::ObjectHeader h;
    h.kind = 20;
    h.x2 = 100;
    h.y2 = 50;
    drawenc::Record(d, drawenc::RecObject,
                    drawenc::Object(h, drawenc::GroupSection({0x00, 9, 9, 9, 0}, members)));
}
const Lines kGroupItems = {StateLine(0x102, FillBytes(1, 0x090909, 0)),
                           DrawLine(0x30a, Bracket(0, 0, 100, 50, {}))};

void Points(Drawing &d, const std::vector<Point> &points) {
    drawenc::Record(d, drawenc::RecPointData, drawenc::PointData(points));
}

void End(Drawing &d) { drawenc::Record(d, drawenc::RecEndOfDrawing, {}); }

// A first point of extreme values, then a long stretch of (0, 0) whose bytes the run-length
// code stores as runs across points and chunks, then points that differ.
std::vector<Point> Pattern(size_t n) {
    std::vector<Point> points(n);
    for (size_t i = 0; i < n; ++i) {
        if (i == 0) {
            points[i] = {-1, -32768};
        } else if (i >= 200) {
            points[i] = {static_cast<int16_t>(3 * i), static_cast<int16_t>(-i)};
        }
    }
    return points;
}

// Item 0x307 with the poly kind and the count, the chunks of 128, item 0x308.
Lines ListItems(uint16_t polyKind, const std::vector<Point> &points) {
    Lines lines = {DrawLine(0x307, Body().u16(polyKind).u16(uint16_t(points.size())).bytes)};
    for (size_t i = 0; i < points.size(); i += 128) {
        Body chunk;
        for (size_t j = i; j < std::min(points.size(), i + 128); ++j) {
            chunk.point(points[j].x, points[j].y);
        }
        lines.push_back(DrawLine(0x313, chunk.bytes));
    }
    lines.push_back(DrawLineEmpty(0x308));
    return lines;
}

Lines ReadAll(const Drawing &d) {
    Session s(d.bytes);
    s.OpenAndSection();
    s.host.Clear();
    s.ReadToEnd();
    return s.host.Lines();
}

TEST(PointLists, PointsArriveInChunksOf128) {
    for (uint8_t version : {1, 2}) {
        for (size_t n : {0, 1, 127, 128, 129, 300}) {
            SCOPED_TRACE(testing::Message() << "version " << int(version) << ", " << n);
            const std::vector<Point> points = Pattern(n);
            Drawing d = drawenc::Begin(version);
            PolyObject(d, 1);
            Points(d, points);
            End(d);
            Lines expected = {kReadStart, kFill, kPen};
            expected += ListItems(2, points);
            expected += {BreakLine(10), BreakLine(2)};
            EXPECT_EQ(ReadAll(d), expected);
        }
    }
}

// The count is length / 4; the 1 to 3 bytes over are skipped, and the next record is framed
// right after them.
TEST(PointLists, LengthNotAMultipleOfFour) {
    const std::vector<uint8_t> stored = {0x34, 0x12, 0x78, 0x56, 0xFF, 0x06, 0x21};
    for (uint16_t length : {0, 1, 2, 3, 5, 6, 7}) {
        SCOPED_TRACE(length);
        Drawing d = drawenc::Begin(1);
        PolyObject(d, 1);
        drawenc::RecordStored(d, drawenc::RecPointData, length,
                              std::vector<uint8_t>(stored.begin(), stored.begin() + length));
        drawenc::Record(d, drawenc::RecObject,
                        drawenc::Object(Header(6), drawenc::LineSection({1, 2}, {3, 4})));
        End(d);
        Lines expected = {kReadStart, kFill, kPen};
        expected +=
            ListItems(2, length < 4 ? std::vector<Point>{} : std::vector<Point>{{0x1234, 0x5678}});
        expected += {BreakLine(10), kPen, DrawLine(0x305, PointBytes({{3, 4}, {1, 2}})),
                     BreakLine(10), BreakLine(2)};
        EXPECT_EQ(ReadAll(d), expected);
    }
}

TEST(PointLists, PolyKindFollowsTheObjectKind) {
    struct Case {
        int8_t objectKind;
        uint16_t polyKind;
    };
    const Case cases[] = {{1, 2}, {8, 1}, {16, 6}, {19, 5}, {23, 3}, {24, 4}, {27, 1}, {28, 1}};
    const std::vector<Point> points = {{10, -20}, {30000, -30000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.objectKind));
        Drawing d = drawenc::Begin(1);
        const bool group = c.objectKind == 27 || c.objectKind == 28;
        Lines expected = {kReadStart, kFill};
        if (group) {
            // A group record of these kinds opens a level of three members; the points
            // are its first.
            drawenc::Record(d, drawenc::RecObject,
                            drawenc::Object(Header(c.objectKind),
                                            drawenc::GroupSection({0x50, 1, 2, 3, 0}, 3)));
            expected += {DrawLine(0x30a, Bracket(0, 0, 10, 10, {}))};
        } else {
            PolyObject(d, c.objectKind);
            expected += {kPen};
        }
        Points(d, points);
        End(d);
        expected += ListItems(c.polyKind, points);
        expected += {BreakLine(10), BreakLine(2)};
        EXPECT_EQ(ReadAll(d), expected);
    }
}

// Object kinds without a poly kind: the points are read and dropped (also past a full chunk),
// nothing is emitted and no break call follows, but the record still counts as a finished
// object against the open span or group.
TEST(PointLists, KindWithoutPolyKindDropsThePointsAndStillFinishesTheObject) {
    const std::vector<Point> points = Pattern(130);
    const auto square = [](Drawing &d) {
        drawenc::Record(
            d, drawenc::RecObject,
            drawenc::Object(Header(0), drawenc::FourPointSection({0x50, 1, 2, 3, 0}, {1, 2}, {3, 4},
                                                                 {5, 6}, {7, 8})));
    };
    const Lines squareItems = {
        kFill, kPen, DrawLine(0x300, PointBytes({{5, 6}, {7, 8}, {1, 2}, {3, 4}})), BreakLine(10)};

    {
        SCOPED_TRACE("kind 2 in a span of one object");
        Drawing d = drawenc::Begin(1);
        drawenc::Record(d, drawenc::RecObject, drawenc::Object(Header(2), drawenc::SpanSection(1)));
        Points(d, points);
        square(d);
        End(d);
        Lines expected = {kReadStart, DrawLine(0x30e, Bracket(0, 0, 10, 10, {})), kPen,
                          DrawLineEmpty(0x30f)};
        expected += squareItems;
        expected += {BreakLine(2)};
        EXPECT_EQ(ReadAll(d), expected);
    }
    {
        SCOPED_TRACE("kind 4 in a group of one member");
        Drawing d = drawenc::Begin(1);
        Group(d, 1);
        drawenc::Record(d, drawenc::RecObject, drawenc::Object(Header(4), {}));
        Points(d, points);
        square(d);
        End(d);
        Lines expected = {kReadStart};
        expected += kGroupItems;
        expected += {DrawLineEmpty(0x30b), DrawLine(0x30d, {3, 0})};
        expected += squareItems;
        expected += {BreakLine(2)};
        EXPECT_EQ(ReadAll(d), expected);
    }
    {
        SCOPED_TRACE("negative kind at the top level");
        Drawing d = drawenc::Begin(1);
        drawenc::Record(d, drawenc::RecObject, drawenc::Object(Header(-3), {}));
        Points(d, points);
        square(d);
        End(d);
        Lines expected = {kReadStart, kPen};
        expected += squareItems;
        expected += {BreakLine(2)};
        EXPECT_EQ(ReadAll(d), expected);
    }
}

// Closed figures of kinds 1, 16 and 24 ask for item 0x30c after their list when a group is
// open; the other poly kinds never do, and no kind does outside a group.
TEST(PointLists, GroupMarkForClosedFiguresInsideAGroup) {
    struct Case {
        int8_t kind;
        bool inGroup;
        bool mark;
    };
    const Case cases[] = {
        {1, true, true},   {16, true, true},   {24, true, true},
        {8, true, false},  {19, true, false},  {23, true, false},
        {1, false, false}, {16, false, false}, {24, false, false},
    };
    const std::vector<Point> points = {{1, 2}, {3, 4}, {5, 6}};
    const uint16_t polyKinds[25] = {0, 2, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0,
                                    0, 0, 0, 6, 0, 0, 5, 0, 0, 0, 3, 4};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << (c.inGroup ? " in a group" : ""));
        Drawing d = drawenc::Begin(1);
        Lines expected = {kReadStart};
        if (c.inGroup) {
            Group(d, 3);
            expected += kGroupItems;
            expected += {kFill}; // a member delivers no pen
        } else {
            expected += {kFill, kPen};
        }
        PolyObject(d, c.kind);
        Points(d, points);
        End(d);
        expected += ListItems(polyKinds[c.kind], points);
        if (c.mark) {
            expected += {DrawLineEmpty(0x30c)};
        }
        expected += {BreakLine(10), BreakLine(2)};
        EXPECT_EQ(ReadAll(d), expected);
    }
}

// The list's items, the closes of the group that the list finished, the transform reset,
// item 0x30c, then the break call. The request stands although the group closed after it.
TEST(PointLists, GroupMarkComesAfterTheGroupClosesAndTheReset) {
    Drawing d = drawenc::Begin(1);
    Group(d, 1);
    PolyObject(d, 16, 4);
    Points(d, {{7, 8}});
    End(d);
    const auto transforms = [](uint16_t flags) {
        return StateLine(0x109, payload::TransformList({{.flags = flags, .shiftX = 4}}));
    };
    Lines expected = {kReadStart};
    expected += kGroupItems;
    expected += {kFill, transforms(0x04)};
    expected += ListItems(6, {{7, 8}});
    expected += {DrawLineEmpty(0x30b), DrawLine(0x30d, {3, 0}), transforms(0x01),
                 DrawLineEmpty(0x30c), BreakLine(10),           BreakLine(2)};
    EXPECT_EQ(ReadAll(d), expected);
}

// Lengths of 32,768 and more count length / 4 points, unsigned: 8,192 points in 64 full
// chunks, and 16,383 points with 3 bytes over.
TEST(PointLists, LongPointRecords) {
    for (size_t n : {8192, 16383}) {
        SCOPED_TRACE(n);
        std::vector<Point> points(n);
        for (size_t i = 0; i < n; ++i) {
            points[i] = {static_cast<int16_t>(7 * i), static_cast<int16_t>(i ^ 0x5A5A)};
        }
        std::vector<uint8_t> body = drawenc::PointData(points);
        if (n == 16383) {
            body.insert(body.end(), {0x21, 0x06, 0xFF});
        }
        Drawing d = drawenc::Begin(1);
        PolyObject(d, 8);
        drawenc::Record(d, drawenc::RecPointData, body);
        drawenc::Record(d, drawenc::RecFaceName, drawenc::FaceName("Q"));
        End(d);
        Lines expected = {kReadStart, kFill, kPen};
        expected += ListItems(1, points);
        expected += {
            BreakLine(10),
            StateLine(0x100,
                      payload::FontBytes({.quality = 1, .faceName = drawenc::PaddedFaceName("Q")})),
            BreakLine(2)};
        const Lines lines = ReadAll(d);
        EXPECT_EQ(lines.size(), expected.size());
        EXPECT_EQ(lines, expected);
    }
}

} // namespace

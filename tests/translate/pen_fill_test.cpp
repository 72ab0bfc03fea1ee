// The current pen and fill: fill codes, line styles and what carries over between objects.
#include "drawing_encoder.h"
#include "payloads.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using drawenc::FillData;
using drawenc::ObjectHeader;
using drawenc::TrailingA;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

using payload::Bracket;
using payload::Colour;
using payload::FillBytes;
using payload::PenBytes;
using payload::PointBytes;
using payload::Value16;

const std::string kBreak = BreakLine(10);

void AddObject(drawenc::Drawing &d, const ObjectHeader &header, const Bytes &section,
               std::optional<TrailingA> trailingA = std::nullopt) {
    drawenc::Record(d, drawenc::RecObject, drawenc::Object(header, section, trailingA));
}

// Ends the drawing, reads it whole and returns the items and break calls after the drawing
// header, without the call's opening item 0x107 and the closing break of kind 2.
Lines Translate(drawenc::Drawing d) {
    drawenc::Record(d, drawenc::RecEndOfDrawing, drawenc::EndOfDrawing());
    return ReadSliceLines(d.bytes);
}

const Bytes kTwoPoints = PointBytes({{1, 2}, {3, 4}});

TEST(PenFill, FillCodesMapToStyleAndHatch) {
    struct Case {
        uint8_t code;
        uint16_t style;
        uint16_t hatch;
    };
    // In this order every hatched fill is followed by one whose hatch must go back to 0.
    const Case cases[] = {
        {0xC3, 2, 3}, {0xC9, 2, 0}, {0x00, 1, 0}, {0x50, 0, 0}, {0xC5, 2, 5}, {0x15, 0, 0},
        {0xF0, 0, 0}, {0xC0, 2, 0}, {0x0C, 1, 0}, {0xC6, 2, 0}, {0xC4, 2, 4}, {0xA7, 0, 0},
    };
    drawenc::Drawing d = drawenc::Begin();
    Lines expected;
    uint8_t n = 1;
    for (const Case &c : cases) {
        // Distinct colour bytes per object; the fifth fill byte is read and dropped.
        const FillData fill{c.code, n, static_cast<uint8_t>(n + 0x10),
                            static_cast<uint8_t>(n + 0x20), 0x99};
        AddObject(d, {.kind = 3}, drawenc::TwoPointSection(fill, {1, 2}, {3, 4}, 1000));
        const uint32_t colour = n + 256u * (n + 0x10u) + 65536u * (n + 0x20u);
        expected.push_back(StateLine(0x102, FillBytes(c.style, colour, c.hatch)));
        expected.push_back(StateLine(0x101, PenBytes(0, 0, 0)));
        expected.push_back(DrawLine(0x303, kTwoPoints));
        expected.push_back(kBreak);
        ++n;
    }
    EXPECT_EQ(Translate(d), expected);
}

TEST(PenFill, LineStylesMapToPenStyles) {
    // Only the low three bits of the style byte count.
    const uint16_t penStyles[8] = {0, 1, 2, 3, 3, 5, 0, 0};
    drawenc::Drawing d = drawenc::Begin();
    Lines expected;
    for (uint8_t lineStyle = 0; lineStyle < 8; ++lineStyle) {
        const auto styleByte = static_cast<uint8_t>(0xF8 | lineStyle);
        AddObject(d, {.kind = 6, .style = styleByte, .r = 0x11, .g = 0x22, .b = lineStyle},
                  drawenc::LineSection({1, 2}, {3, 4}));
        const uint32_t colour = 0x2211u + 65536u * lineStyle;
        expected.push_back(StateLine(0x101, PenBytes(penStyles[lineStyle], 0, colour)));
        expected.push_back(DrawLine(0x305, PointBytes({{3, 4}, {1, 2}})));
        expected.push_back(kBreak);
    }
    EXPECT_EQ(Translate(d), expected);
}

// The width changes only with trailing group A; text records keep the latest non-text style.
TEST(PenFill, WidthAndStyleCarryOverBetweenObjects) {
    drawenc::Drawing d = drawenc::Begin();
    AddObject(d, {.kind = 6}, drawenc::LineSection({1, 2}, {3, 4}), TrailingA{25, 0, 0});
    drawenc::Record(d, drawenc::RecObjectVersion, drawenc::ObjectVersion(1));
    // Version 1: the trailing group's bytes are there but not read, so the width stays 25.
    AddObject(d, {.kind = 3, .style = 2, .r = 1, .g = 2, .b = 3},
              drawenc::TwoPointSection({0x50, 7, 7, 7, 0}, {1, 2}, {3, 4}), TrailingA{99, 0, 0});
    // A text block without trailing group A: its colour only.
    AddObject(d, {.kind = 25, .style = 0x07, .r = 4, .g = 5, .b = 6},
              drawenc::TextBlockSection(0, 0, false), TrailingA{99, 0, 0});
    drawenc::Record(d, drawenc::RecObjectVersion, drawenc::ObjectVersion(5));
    // With trailing group A: its colour, then the pen with the line style set by kind 3.
    AddObject(d, {.kind = 25, .style = 0x01, .r = 7, .g = 8, .b = 9},
              drawenc::TextBlockSection(0, 0, true), TrailingA{7, 0, 0});
    AddObject(d, {.kind = 6, .style = 1}, drawenc::LineSection({1, 2}, {3, 4}));

    const std::string line = DrawLine(0x305, PointBytes({{3, 4}, {1, 2}}));
    EXPECT_EQ(Translate(d),
              (Lines{StateLine(0x101, PenBytes(0, 25, 0)), line, kBreak,
                     StateLine(0x102, FillBytes(0, 0x070707, 0)),
                     StateLine(0x101, PenBytes(2, 25, 0x030201)), DrawLine(0x303, kTwoPoints),
                     kBreak, StateLine(0x106, Colour(0x060504)), StateLine(0x106, Colour(0x090807)),
                     StateLine(0x101, PenBytes(2, 7, 0x090807)),
                     StateLine(0x101, PenBytes(1, 7, 0)), line, kBreak}));
}

TEST(PenFill, KindSeventeenCloseRestoresTheGroupsFillAndPen) {
    drawenc::Drawing d = drawenc::Begin();
    AddObject(d, {.kind = 17, .style = 3, .r = 1, .g = 2, .b = 3},
              drawenc::GroupSection({0xC4, 4, 5, 6, 0}, 1));
    AddObject(d, {.kind = 0, .style = 1, .r = 7, .g = 7, .b = 7},
              drawenc::FourPointSection({0x50, 8, 8, 8, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}),
              TrailingA{12, 0, 0});
    AddObject(d, {.kind = 6}, drawenc::LineSection({1, 2}, {3, 4}));
    // The restore keeps the member's width and drops the group's hatch.
    EXPECT_EQ(
        Translate(d),
        (Lines{StateLine(0x102, FillBytes(2, 0x060504, 4)),
               DrawLine(0x30a, Bracket(0, 0, 0, 0, {})),
               StateLine(0x102, FillBytes(0, 0x080808, 0)),
               DrawLine(0x300, PointBytes({{3, 3}, {4, 4}, {1, 1}, {2, 2}})), DrawLineEmpty(0x30c),
               DrawLineEmpty(0x30b), StateLine(0x102, FillBytes(2, 0x060504, 0)),
               StateLine(0x101, PenBytes(3, 12, 0x030201)), DrawLine(0x30d, Value16(3)), kBreak,
               StateLine(0x101, PenBytes(0, 12, 0)), DrawLine(0x305, PointBytes({{3, 4}, {1, 2}})),
               kBreak}));
}

} // namespace

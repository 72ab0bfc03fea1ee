// fonts_text_test.cpp: the font table, font selection, face names, text strings and text blocks.
#include "drawing_encoder.h"
#include "interface/instance.h"
#include "payloads.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using drawenc::FontDesc;
using drawenc::ObjectHeader;
using Lines = std::vector<std::string>;
using payload::Bracket;
using payload::Colour;
using payload::FillBytes;
using payload::PenBytes;
using payload::PointBytes;
using payload::Value16;

// ---- Drawings ----

struct DrawingBuilder {
    drawenc::Drawing drawing = drawenc::Begin();

    DrawingBuilder &Rec(uint8_t type, const std::vector<uint8_t> &body) {
        drawenc::Record(drawing, type, body);
        return *this;
    }
    DrawingBuilder &Object(const ObjectHeader &header, const std::vector<uint8_t> &section) {
        return Rec(drawenc::RecObject, drawenc::Object(header, section));
    }
    // A line from (1, 2) to (3, 4), to show that the records before it were read in step.
    DrawingBuilder &Line() {
        ObjectHeader header;
        header.kind = 6;
        return Object(header, drawenc::LineSection({1, 2}, {3, 4}));
    }
    // A kind-5 string object with no trailing group: it delivers nothing itself.
    DrawingBuilder &StringObject(uint8_t fontId, int16_t length, int16_t height, int16_t width,
                                 int16_t x, int16_t y, uint8_t alignment, uint8_t style = 0,
                                 int16_t angle = 0) {
        ObjectHeader header;
        header.kind = 5;
        header.style = style;
        header.angle = angle;
        return Object(header,
                      drawenc::TextStringSection(fontId, length, height, width, x, y, alignment));
    }
    DrawingBuilder &String(std::string_view chars) {
        return Rec(drawenc::RecTextString, drawenc::TextString(chars));
    }
    DrawingBuilder &Font(uint8_t id, const FontDesc &desc) {
        return Rec(drawenc::RecFontEntry, drawenc::FontEntry(id, desc));
    }
    DrawingBuilder &TextLine(std::initializer_list<drawenc::SubRecord> subRecords) {
        return Rec(drawenc::RecTextLine, drawenc::TextLine(subRecords));
    }
    std::vector<uint8_t> Finish() {
        drawenc::Record(drawing, drawenc::RecEndOfDrawing, drawenc::EndOfDrawing());
        return drawing.bytes;
    }
};

Lines Translate(std::vector<uint8_t> bytes) { return ReadWholeDrawing(std::move(bytes)); }

// ---- Expected lines ----

std::string ReadStart() { return StateLine(0x107, Value16(1)); }
std::string LineFigure() { return DrawLine(0x305, PointBytes({{3, 4}, {1, 2}})); }
std::string ZeroPen() { return StateLine(0x101, PenBytes(0, 0, 0)); }

std::string FontItem(const FontDesc &f) {
    return StateLine(
        0x100, payload::FontBytes({f.height, f.width, f.escapement, f.orientation, f.weight,
                                   f.italic, f.underline, f.strikeOut, f.charSet, f.outPrecision,
                                   f.clipPrecision, f.quality, f.pitchAndFamily, f.faceName}));
}

std::string TextItem(int16_t x, int16_t y, uint16_t alignment, int16_t length,
                     std::string_view chars) {
    return DrawLine(0x312, payload::TextBytes(x, y, alignment, length, chars));
}

// The style flags as a text header or font sub-record applies them.
FontDesc Styled(FontDesc f, uint8_t flags) {
    f.weight = (flags & 0x01) != 0 ? 700 : 400;
    f.italic = (flags & 0x02) != 0 ? 1 : 0;
    f.strikeOut = (flags & 0x04) != 0 ? 1 : 0;
    f.underline = (flags & 0x08) != 0 ? 1 : 0;
    return f;
}

void Append(Lines &lines, std::initializer_list<std::string> more) {
    lines.insert(lines.end(), more.begin(), more.end());
}

std::string Letters(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text.push_back(static_cast<char>('a' + i % 26));
    }
    return text;
}

// ---- The font table ----

// Ids 1 to 15 fill slots 0 to 14; ids 16 and 17 both land in slot 15, which is never searched,
// so they select entry 0 like an absent id. A font sub-record keeps the entry's angles.
TEST(FontTable, SeventeenEntriesLeaveSlotFifteenUnsearched) {
    auto entry = [](uint8_t id) {
        FontDesc f;
        f.height = static_cast<int16_t>(100 + id);
        f.width = id;
        f.escapement = static_cast<int16_t>(10 * id);
        f.orientation = static_cast<int16_t>(10 * id + 1);
        f.weight = 300;
        f.italic = 1;
        f.underline = 1;
        f.charSet = id;
        f.quality = 2;
        // Appended, not prepended: g++ 12 reports a false -Wrestrict for "F" + a temporary.
        std::string face = "F";
        face += std::to_string(id);
        f.faceName = drawenc::PaddedFaceName(face);
        return f;
    };
    DrawingBuilder b;
    for (uint8_t id = 1; id <= 17; ++id) {
        b.Font(id, entry(id));
    }
    b.TextLine({drawenc::SubFont(1, 0, 20), drawenc::SubFont(15, 0, 20),
                drawenc::SubFont(16, 0, 20), drawenc::SubFont(17, 0, 20),
                drawenc::SubFont(99, 0x0F, 20)});
    auto selected = [&](uint8_t id, uint8_t flags) {
        FontDesc f = Styled(entry(id), flags);
        f.width = 0;
        f.height = 20;
        return FontItem(f);
    };

    Session session(b.Finish());
    session.OpenAndSection();
    session.host.Clear();
    session.ReadToEnd();
    Lines expected{ReadStart(),    selected(1, 0),    selected(15, 0), selected(1, 0),
                   selected(1, 0), selected(1, 0x0F), BreakLine(2)};
    EXPECT_EQ(session.host.Lines(), expected);
    EXPECT_EQ(session.instance->s.save.fontCount, 15);
    EXPECT_EQ(session.instance->s.fontTable[15].id, 17);
    EXPECT_EQ(session.instance->s.fontTable[15].desc.escapement, 170);
}

// The face name keeps zero bytes and 0x21 to 0x7D, closed up; the bytes after the last kept
// one keep what the slot held. The slot is filled twice by restoring the font count.
TEST(FontTable, FaceNameDropsSpacesAndControlAndHighBytes) {
    FontDesc first;
    first.faceName.fill('Z');
    FontDesc second;
    second.height = 9;
    second.escapement = 30;
    second.orientation = 40;
    second.charSet = 1;
    second.pitchAndFamily = 0x22;
    const uint8_t name[] = {'A', 'b', ' ', 'C', 'd', 0x7E, 0xFF, 0x1F, 0x20, 'E', '}', 0x01};
    std::copy(std::begin(name), std::end(name), second.faceName.begin());

    DrawingBuilder b;
    b.Font(1, first).Line(); // the host stops after the line
    b.Font(1, second).TextLine({drawenc::SubFont(1, 0, 10)});

    Session session(b.Finish());
    session.OpenAndSection();
    uint8_t saved[VW_SAVE_DATA_SIZE];
    VwGetData(saved, session.instance); // no font entry read yet
    session.host.breakAnswer = [](uint16_t) -> int16_t { return 1; };
    session.Read();
    VwSetData(saved, session.instance); // the next entry fills slot 0 again
    session.host.Clear();
    session.Read();

    FontDesc expected = Styled(second, 0);
    expected.width = 0;
    expected.height = 10;
    expected.faceName.fill(0);
    const std::string_view kept = "AbCdE}";
    std::copy(kept.begin(), kept.end(), expected.faceName.begin());
    std::fill(expected.faceName.begin() + 26, expected.faceName.end(), 'Z');
    EXPECT_EQ(session.host.Lines(), (Lines{ReadStart(), FontItem(expected), BreakLine(2)}));
}

// An id that is not in the table takes entry 0; with no entry read, entry 0 is all zero, so
// even the quality that the open set in the current font is replaced.
TEST(FontTable, AbsentIdSelectsEntryZero) {
    FontDesc three;
    three.height = 11;
    three.width = 6;
    three.escapement = 5;
    three.orientation = 5;
    three.weight = 400;
    three.italic = 1;
    three.charSet = 2;
    three.outPrecision = 3;
    three.clipPrecision = 4;
    three.quality = 5;
    three.pitchAndFamily = 0x31;
    three.faceName = drawenc::PaddedFaceName("Quillstone");
    FontDesc seven;
    seven.weight = 700;
    seven.underline = 1;
    seven.quality = 1;
    seven.faceName = drawenc::PaddedFaceName("Brisk-Mono");

    // The style byte 0x0F sets the style fields before the font is selected, which replaces them.
    DrawingBuilder b;
    b.StringObject(99, 1, 40, 20, 300, 400, 0, 0x0F, 900).String("a");
    b.Font(3, three).Font(7, seven);
    b.StringObject(99, 1, 40, 20, 300, 400, 0, 0x0F, 900).String("b");
    b.StringObject(7, 1, 40, 20, 300, 400, 0, 0x0F, 900).String("c");

    auto asStringObject = [](FontDesc f) {
        f.height = 40;
        f.width = 20;
        f.escapement = 900;
        f.orientation = 900;
        return f;
    };
    Lines expected{ReadStart()};
    Append(expected,
           {FontItem(asStringObject(FontDesc{})), TextItem(300, 400, 0, 1, "a"), BreakLine(10)});
    Append(expected,
           {FontItem(asStringObject(three)), TextItem(300, 400, 0, 1, "b"), BreakLine(10)});
    Append(expected,
           {FontItem(asStringObject(seven)), TextItem(300, 400, 0, 1, "c"), BreakLine(10)});
    expected.push_back(BreakLine(2));
    EXPECT_EQ(Translate(b.Finish()), expected);
}

// ---- RecFaceName ----

// The bytes replace the start of the current face name as they come, unfiltered; the rest of
// the previous name stays. A body past 32 bytes keeps its first 32 and is read whole.
TEST(FaceName, ReplacesTheStartOfTheCurrentName) {
    const uint8_t odd[] = {'B', ' ', 'r', 0xFF, 'k'};
    const std::string_view forty = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";
    DrawingBuilder b;
    b.Rec(drawenc::RecFaceName, drawenc::FaceName("Longhand"));
    b.Rec(drawenc::RecFaceName, drawenc::FaceName(odd));
    b.Rec(drawenc::RecFaceName, drawenc::FaceName(forty));
    b.Rec(drawenc::RecFaceName, {});
    b.Line();

    FontDesc opened; // a new instance after the open: all zero but the quality
    opened.quality = 1;
    FontDesc longhand = opened;
    longhand.faceName = drawenc::PaddedFaceName("Longhand");
    FontDesc replaced = longhand;
    std::copy(std::begin(odd), std::end(odd), replaced.faceName.begin());
    FontDesc truncated = opened;
    truncated.faceName = drawenc::PaddedFaceName(forty.substr(0, 32));

    Lines expected{ReadStart(),         FontItem(longhand),  FontItem(replaced),
                   FontItem(truncated), FontItem(truncated), ZeroPen(),
                   LineFigure(),        BreakLine(10),       BreakLine(2)};
    EXPECT_EQ(Translate(b.Finish()), expected);
}

// ---- RecTextString ----

// The item's size counts the characters delivered, its length field what the object announced;
// past 504 characters the rest are read and dropped. The latest sub-string's header is reused.
TEST(TextString, DeliversWhatTheBodyHolds) {
    const std::string long600 = Letters(600);
    DrawingBuilder b;
    b.String(""); // before any string object: the header of a new instance
    b.StringObject(0, 10, 30, 0, 5, 6, 0x01).String("abc");
    b.StringObject(0, 600, 30, 0, 5, 6, 0x01).String(long600);
    b.Line();
    b.TextLine({drawenc::SubString(7, 8, "hi")}).String("g");

    FontDesc opened;
    opened.quality = 1;
    FontDesc object; // entry 0 of an empty table, with the object's height
    object.height = 30;
    Lines expected{ReadStart(), FontItem(opened), TextItem(0, 0, 0, 0, ""), BreakLine(10)};
    Append(expected, {FontItem(object), TextItem(5, 6, 6, 10, "abc"), BreakLine(10)});
    Append(expected,
           {FontItem(object), TextItem(5, 6, 6, 600, long600.substr(0, 504)), BreakLine(10)});
    Append(expected, {ZeroPen(), LineFigure(), BreakLine(10)});
    Append(expected, {TextItem(7, 8, 6, 2, "hi"), BreakLine(10)});
    Append(expected, {FontItem(object), TextItem(7, 8, 6, 2, "g"), BreakLine(10), BreakLine(2)});
    EXPECT_EQ(Translate(b.Finish()), expected);
}

// Horizontal code 3 assigns nothing: the alignment keeps what the previous text left, and only
// the vertical value is ORed in.
TEST(TextString, HorizontalCodeThreeKeepsThePreviousAlignment) {
    DrawingBuilder b;
    for (uint8_t code : {0x02, 0x03, 0x13, 0x03, 0x00, 0x03}) {
        b.StringObject(0, 1, 10, 0, 0, 0, code).String("x");
    }
    b.Rec(drawenc::RecTextHeader, drawenc::TextHeader(16, 0, 0, 10, 1));
    b.StringObject(0, 1, 10, 0, 0, 0, 0x07).String("x");

    Session session(b.Finish());
    session.OpenAndSection();
    session.ReadToEnd();
    std::vector<uint16_t> alignments;
    for (const HostEvent &e : session.host.events) {
        if (e.code == 0x312 && e.kind == HostEvent::DrawItem) {
            alignments.push_back(static_cast<uint16_t>(e.payload[4] | e.payload[5] << 8));
        }
    }
    EXPECT_EQ(alignments, (std::vector<uint16_t>{2, 2, 26, 26, 0, 0, 24}));
}

// ---- RecTextHeader ----

struct VerticalCase {
    uint8_t code;
    uint16_t alignment;
};

void PrintTo(const VerticalCase &c, std::ostream *os) { *os << "code " << int{c.code}; }

class VerticalCodeTest : public testing::TestWithParam<VerticalCase> {};

// The vertical code sets the whole alignment, so the strings after it are left-aligned; codes
// other than 0, 4, 8 and 16 keep the centred alignment of the string before.
TEST_P(VerticalCodeTest, SetsTheWholeAlignment) {
    DrawingBuilder b;
    b.StringObject(0, 1, 10, 0, 0, 0, 0x01).String("p");
    b.Rec(drawenc::RecTextHeader, drawenc::TextHeader(GetParam().code, 0, 0, 10, 1));
    b.TextLine({drawenc::SubString(0, 0, "q")});
    Lines lines = Translate(b.Finish());
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[2], TextItem(0, 0, 6, 1, "p"));
    EXPECT_EQ(lines[4], FontItem(Styled(FontDesc{.height = 10}, 0)));
    EXPECT_EQ(lines[5], TextItem(0, 0, GetParam().alignment, 1, "q"));
}

INSTANTIATE_TEST_SUITE_P(Codes, VerticalCodeTest,
                         testing::Values(VerticalCase{0, 0}, VerticalCase{4, 8}, VerticalCase{8, 8},
                                         VerticalCase{16, 24}, VerticalCase{2, 6},
                                         VerticalCase{12, 6}, VerticalCase{0x90, 6}));

// ---- Text blocks ----

// A text block at the top level: the header selects the font with the block's angle and its
// style flags; strings sit at the line origin plus their offsets; each line moves the origin by
// 6/5 of the height, truncated toward zero. Lines after the first come after the transform
// reset, which the first string's break brings.
TEST(TextBlock, LinesDeliverStringsFromTheMovingOrigin) {
    FontDesc three;
    three.height = 12;
    three.width = 9;
    three.escapement = 100;
    three.orientation = 100;
    three.weight = 400;
    three.italic = 1;
    three.underline = 1;
    three.outPrecision = 2;
    three.clipPrecision = 3;
    three.quality = 4;
    three.pitchAndFamily = 0x31;
    three.faceName = drawenc::PaddedFaceName("Quillstone");

    DrawingBuilder b;
    b.Font(3, three);
    ObjectHeader block;
    block.kind = 25;
    block.shiftX = 10;
    block.shiftY = 20;
    block.x2 = 100;
    block.y2 = 50;
    block.angle = 450;
    block.widthChange = 100;
    block.r = 1;
    block.g = 2;
    block.b = 3;
    b.Object(block, drawenc::TextBlockSection(100, 200, true)); // origin (110, 220)
    b.Rec(drawenc::RecTextHeader, drawenc::TextHeader(16, 3, 0x05, 50, 2));
    b.TextLine({drawenc::SubString(10, 0, "abc")});
    b.TextLine(
        {drawenc::SubFont(3, 0x02, -7), drawenc::SubAngle(-900), drawenc::SubString(-5, 7, "de")});
    b.TextLine({drawenc::SubString(0, 0, "f")});

    // The shift went into the origin; the scale stays, about the shifted origin.
    auto scaleEntry = [](uint16_t flags) {
        return payload::Transform{
            .flags = flags, .centreX = 10, .centreY = 20, .scaleXNew = 200, .scaleXOld = 100};
    };
    FontDesc header = Styled(three, 0x05); // bold, struck out
    header.width = 0;
    header.height = 50;
    header.escapement = 450;
    header.orientation = 450;
    FontDesc sub = Styled(three, 0x02); // italic; the entry's angles
    sub.width = 0;
    sub.height = -7;
    FontDesc turned = sub;
    turned.escapement = -900;
    turned.orientation = -900;

    Lines expected{
        ReadStart(),
        StateLine(0x106, Colour(0x030201)),
        StateLine(0x109, payload::TransformList({scaleEntry(0x10)})),
        FontItem(header),
        TextItem(120, 220, 24, 3, "abc"),
        StateLine(0x109, payload::TransformList({scaleEntry(0x01)})),
        BreakLine(10),
        // Origin y 220 + 60 = 280.
        FontItem(sub),
        FontItem(turned),
        TextItem(105, 287, 24, 2, "de"),
        BreakLine(10),
        // Origin y 280 + (-42 / 5 = -8) = 272.
        TextItem(110, 272, 24, 1, "f"),
        BreakLine(10),
        BreakLine(2),
    };
    EXPECT_EQ(Translate(b.Finish()), expected);
}

// In a group, the block counts as one member when its last string is delivered, and every
// later line counts once more, an empty one too; an empty line still moves the origin.
TEST(TextBlock, EveryLineAfterTheLastStringFinishesAnObject) {
    DrawingBuilder b;
    ObjectHeader group;
    group.kind = 20;
    b.Object(group, drawenc::GroupSection(drawenc::FillData{}, 2));
    ObjectHeader block;
    block.kind = 25;
    block.r = 1;
    block.g = 2;
    block.b = 3;
    b.Object(block, drawenc::TextBlockSection(100, 200, true));
    b.Rec(drawenc::RecTextHeader, drawenc::TextHeader(0, 0, 0, 50, 2));
    b.TextLine({drawenc::SubString(0, 0, "a")});
    b.TextLine({drawenc::SubString(0, 0, "b")}); // the last string: the group's first member
    b.TextLine({});                              // its second: the group closes
    b.TextLine({drawenc::SubString(0, 0, "c")});

    Lines expected{
        ReadStart(),
        StateLine(0x102, FillBytes(1, 0, 0)),
        DrawLine(0x30a, Bracket(0, 0, 0, 0, {})),
        StateLine(0x106, Colour(0x030201)),
        FontItem(Styled(FontDesc{.height = 50}, 0)),
        TextItem(100, 200, 0, 1, "a"),
        BreakLine(10),
        TextItem(100, 260, 0, 1, "b"),
        BreakLine(10),
        DrawLineEmpty(0x30b),
        DrawLine(0x30d, Value16(3)),
        TextItem(100, 380, 0, 1, "c"),
        BreakLine(10),
        BreakLine(2),
    };
    EXPECT_EQ(Translate(b.Finish()), expected);
}

// ---- Sub-record framing ----

struct LineCase {
    const char *name;
    std::vector<uint8_t> body; // the stored body of one RecTextLine
    uint16_t declared;         // its framed length
    Lines strings;             // the items 0x312 it delivers
};

void PrintTo(const LineCase &c, std::ostream *os) { *os << c.name; }

class SubRecordTest : public testing::TestWithParam<LineCase> {};

// Each sub-record moves the line on by the low byte of its length, unsigned, plus 3; what its
// handler used short of that is dropped. A line object after the record shows the stream in step.
TEST_P(SubRecordTest, MovesOnByTheDeclaredLength) {
    const LineCase &c = GetParam();
    DrawingBuilder b;
    drawenc::RecordStored(b.drawing, drawenc::RecTextLine, c.declared, c.body);
    b.Line();
    Lines expected{ReadStart()};
    expected.insert(expected.end(), c.strings.begin(), c.strings.end());
    Append(expected, {BreakLine(10), ZeroPen(), LineFigure(), BreakLine(10), BreakLine(2)});
    EXPECT_EQ(Translate(b.Finish()), expected);
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> pieces) {
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t> &piece : pieces) {
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

std::vector<LineCase> LineCases() {
    using drawenc::SubRaw;
    using drawenc::SubString;
    const std::string chars200 = Letters(200);
    const std::string chars600 = Letters(600);
    const std::vector<uint8_t> five = {1, 2, 3, 4, 5};
    const std::vector<uint8_t> two = {9, 9};
    const std::vector<uint8_t> fours(200, 0x04); // would read as string sub-records if misframed
    return {
        {"CountedString", SubString(0, 0, "abc"), 20, {TextItem(0, 0, 0, 3, "abc")}},
        {"LongerLengthDropsTheRest",
         Join({SubString(1, 2, 3, "abc", 20), {'x', 'y', 'z'}, SubString(0, 0, "d")}),
         41,
         {TextItem(1, 2, 0, 3, "abc"), TextItem(0, 0, 0, 1, "d")}},
        {"HighByteOfTheLengthIgnored",
         Join({SubString(0, 0, 3, "abc", 0x0111), SubString(0, 0, "d")}),
         38,
         {TextItem(0, 0, 0, 3, "abc"), TextItem(0, 0, 0, 1, "d")}},
        // The handler reads all 17 bytes of its data; the line counts only 10 + 3.
        {"ShorterLengthReadsOn", SubString(0, 0, 3, "abc", 10), 13, {TextItem(0, 0, 0, 3, "abc")}},
        {"UnknownTypesSkippedWhole",
         Join({SubRaw(5, 5, five), SubRaw(16, 0, {}), SubRaw(6, 2, two), SubString(1, 1, "z")}),
         34,
         {TextItem(1, 1, 0, 1, "z")}},
        {"LengthLowByteIsUnsigned",
         Join({SubRaw(5, 200, fours), SubString(0, 0, "d")}),
         221,
         {TextItem(0, 0, 0, 1, "d")}},
        // 14 + 200 = 214 used of 214 declared: nothing to drop, however d would wrap in 8 bits.
        {"CountBeyondEightBits",
         Join({SubString(0, 0, chars200), SubString(0, 0, "d")}),
         235,
         {TextItem(0, 0, 0, 200, chars200), TextItem(0, 0, 0, 1, "d")}},
        // d = 14 - 20 = -6 against 14 declared: 20 more bytes are dropped.
        {"NegativeCountDropsTheDifference",
         Join({SubString(0, 0, -20, "", 14), std::vector<uint8_t>(20, 0x04)}),
         17,
         {TextItem(0, 0, 0, -20, "")}},
        // 614 declared keeps its low byte, 102: the line counts 105 and the handler read 617.
        {"StringPastTheRoomKeeps504",
         SubString(0, 0, chars600),
         105,
         {TextItem(0, 0, 0, 600, chars600.substr(0, 504))}},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, SubRecordTest, testing::ValuesIn(LineCases()),
                         [](const testing::TestParamInfo<LineCase> &param) {
                             return param.param.name;
                         });

} // namespace

// Document open and section start: recognising the file, the reader choice and the header scan.
#include "drawing_encoder.h"
#include "interface/instance.h"
#include "payloads.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using drawenc::Body;
using drawenc::Drawing;
using drawenc::Framing;
using Lines = std::vector<std::string>;
using payload::FillBytes;
using payload::PenBytes;
using payload::PointBytes;

std::string HeaderLine(int16_t left, int16_t top, int16_t right, int16_t bottom, uint32_t bg) {
    return "header " + Hex(Body()
                               .u16(20)
                               .i16(left)
                               .i16(top)
                               .i16(right)
                               .i16(bottom)
                               .u16(480)
                               .u16(480)
                               .u16(1)
                               .u32(bg)
                               .bytes);
}

const std::string kHeaderAtOpen = HeaderLine(0, 0, 3836, 5035, 0xFFFFFF);

// The font description of a new instance after the open (quality 1, all else 0) with the
// given face-name bytes, as item 0x100 carries it.
std::string FreshFontLine(const std::vector<uint8_t> &face) {
    payload::Font font{.quality = 1};
    std::copy(face.begin(), face.end(), font.faceName.begin());
    return StateLine(0x100, payload::FontBytes(font));
}

// A kind-0 object: fill code 0x50, colour (1, 2, 3), box 10 by 10, pen colour (4, 5, 6).
std::vector<uint8_t> Square(std::optional<drawenc::TrailingA> trailingA = std::nullopt) {
    drawenc::ObjectHeader h;
    h.x2 = 10;
    h.y2 = 10;
    h.r = 4;
    h.g = 5;
    h.b = 6;
    return drawenc::Object(
        h, drawenc::FourPointSection({0x50, 1, 2, 3, 0}, {1, 2}, {3, 4}, {5, 6}, {7, 8}),
        trailingA);
}

Lines SquareItems(uint16_t penWidth) {
    return {StateLine(0x102, FillBytes(0, 0x030201, 0)),
            StateLine(0x101, PenBytes(0, penWidth, 0x060504)),
            DrawLine(0x300, PointBytes({{5, 6}, {7, 8}, {1, 2}, {3, 4}}))};
}

std::vector<uint8_t> SaveData(Session &s) {
    std::vector<uint8_t> saved(VW_SAVE_DATA_SIZE);
    VwGetData(saved.data(), s.instance);
    return saved;
}

uint32_t Tell(Session &s) {
    uint32_t position = 0;
    VwStreamTell(s.stream, &position);
    return position;
}

std::vector<uint8_t> OpenInfoBytes(const VwOpenInfo &info) {
    const auto *p = reinterpret_cast<const uint8_t *>(&info);
    return {p, p + 31};
}

const std::vector<uint8_t> kOpenInfo = [] {
    Body b;
    b.u16(6).u16(3).text("Structured Graphics Format").u8(0);
    return b.bytes;
}();

TEST(StreamOpen, WrongFileTypeIdReadsAndWritesNothing) {
    Drawing d = drawenc::Begin(1);
    drawenc::Record(d, drawenc::RecEndOfDrawing, {});
    Session s(d.bytes);
    std::memset(&s.openInfo, 0xAB, sizeof s.openInfo);
    const std::vector<uint8_t> untouched(31, 0xAB);

    EXPECT_EQ(s.Open(1516), -1);
    EXPECT_TRUE(s.file.calls.empty());
    EXPECT_EQ(OpenInfoBytes(s.openInfo), untouched);

    // The stream was left at the start of the file: the right id opens it normally.
    EXPECT_EQ(s.Open(), 0);
    EXPECT_EQ(OpenInfoBytes(s.openInfo), kOpenInfo);
}

TEST(StreamOpen, WrongLeadingBytesFailAfterOneOrTwoBytes) {
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        uint32_t bytesRead;
    };
    const Case cases[] = {
        {"empty file", {}, 0},
        {"one byte 0x01", {0x01}, 1},
        {"first byte not 0x01", {0x02, 0xFF, 0x01, 0, 0, 0, 0, 0, 0, 0x00, 0xFE}, 1},
        {"second byte 0xFE", {0x01, 0xFE, 0x01, 0, 0, 0, 0, 0, 0, 0x00, 0xFE}, 2},
        {"first byte 0xFF", {0xFF, 0x01}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Session s(c.bytes);
        EXPECT_EQ(s.Open(), -2);
        // The information block is written before the bytes are looked at.
        EXPECT_EQ(OpenInfoBytes(s.openInfo), kOpenInfo);
        // Buffer fills only, no seek to the first record.
        ASSERT_FALSE(s.file.calls.empty());
        for (const MemoryHostFile::Call &call : s.file.calls) {
            EXPECT_EQ(call.op, 'r');
        }
        EXPECT_EQ(Tell(s), c.bytesRead);
    }
}

TEST(StreamOpen, SuccessReadsThreeBytesAndStandsAtTheFirstRecord) {
    Drawing d = drawenc::Begin(1);
    drawenc::Record(d, drawenc::RecEndOfDrawing, {});
    const auto size = static_cast<int64_t>(d.bytes.size());
    Session s(d.bytes);

    EXPECT_EQ(s.Open(), 0);
    EXPECT_EQ(OpenInfoBytes(s.openInfo), kOpenInfo);
    // One buffer fill; the seek to offset 9 lands in the buffer, so the host file is only
    // put back behind it.
    ASSERT_EQ(s.file.calls.size(), 2u);
    EXPECT_EQ(s.file.calls[0].op, 'r');
    EXPECT_EQ(s.file.calls[0].argument, 512);
    EXPECT_EQ(s.file.calls[1].op, 's');
    EXPECT_EQ(s.file.calls[1].argument, size);
    EXPECT_EQ(s.file.calls[1].whence, 0);
    EXPECT_EQ(Tell(s), 9u);
    EXPECT_TRUE(s.host.events.empty());
}

// A face-name record whose stored bytes are 0xFF 0x03 0x41: the plain reader delivers them
// as they are, the run-length reader as three 0x41. Bytes 3 to 8 of the file hold values
// that would derail the reading if the open looked at them.
TEST(StreamOpen, VersionByteChoosesTheDataByteReader) {
    struct Case {
        uint8_t version;
        std::vector<uint8_t> face;
    };
    const Case cases[] = {
        {0, {0xFF, 0x03, 0x41}},    {1, {0xFF, 0x03, 0x41}},    {2, {0x41, 0x41, 0x41}},
        {0x80, {0x41, 0x41, 0x41}}, {0xFF, {0x41, 0x41, 0x41}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.version));
        Drawing d = drawenc::Begin(c.version);
        std::copy_n(std::array<uint8_t, 6>{0xFF, 0x05, 0x00, 0x07, 0xFE, 0x21}.begin(), 6,
                    d.bytes.begin() + 3);
        drawenc::RecordStored(d, drawenc::RecFaceName, 3, std::vector<uint8_t>{0xFF, 0x03, 0x41});
        drawenc::RecordStored(d, drawenc::RecEndOfDrawing, 0, {});
        Session s(d.bytes);
        s.OpenAndSection();
        s.ReadToEnd();
        EXPECT_EQ(s.host.Lines(), (Lines{"section 6", kHeaderAtOpen, StateLine(0x107, {1, 0}),
                                         FreshFontLine(c.face), BreakLine(2)}));
    }
}

TEST(StreamOpen, TwoByteFileOpensWithTheRunLengthReader) {
    Session s(std::vector<uint8_t>{0x01, 0xFF});
    EXPECT_EQ(s.Open(), 0);
    // Two bytes, a version read that finds the end, and the seek to offset 9.
    EXPECT_EQ(s.file.CallLog(), "r 512 0 0 2 2\nr 512 0 0 0 2\ns 9 0 0 0 9\n");

    // The file grows behind the filter's back; its version byte 1 no longer counts.
    Drawing d = drawenc::Begin(1);
    drawenc::RecordStored(d, drawenc::RecFaceName, 3, std::vector<uint8_t>{0xFF, 0x03, 0x41});
    drawenc::RecordStored(d, drawenc::RecEndOfDrawing, 0, {});
    s.file.data = d.bytes;
    s.Section();
    s.ReadToEnd();
    EXPECT_EQ(s.host.Lines(), (Lines{"section 6", kHeaderAtOpen, StateLine(0x107, {1, 0}),
                                     FreshFontLine({0x41, 0x41, 0x41}), BreakLine(2)}));
}

// An instance that read one document is opened again on another: the open puts back the
// header, the group and span levels, the object version, the run state and the font
// fields it owns, and leaves the other font fields as they were.
TEST(StreamOpen, ReopeningAUsedInstanceSetsTheStartingValues) {
    Drawing first = drawenc::Begin(2);
    drawenc::Record(first, drawenc::RecExtent, drawenc::Extent(1, 2, 3, 4));
    drawenc::Record(first, drawenc::RecObjectVersion, drawenc::ObjectVersion(1));
    drawenc::FontDesc font;
    font.height = 11;
    font.width = 22;
    font.escapement = 33;
    font.orientation = 44;
    font.weight = 700;
    font.italic = 1;
    font.underline = 1;
    font.strikeOut = 1;
    font.charSet = 2;
    font.outPrecision = 3;
    font.clipPrecision = 4;
    font.quality = 5;
    font.pitchAndFamily = 6;
    font.faceName = drawenc::PaddedFaceName("Ab");
    drawenc::Record(first, drawenc::RecFontEntry, drawenc::FontEntry(1, font));
    drawenc::ObjectHeader group;
    group.kind = 20;
    drawenc::Record(first, drawenc::RecObject,
                    drawenc::Object(group, drawenc::GroupSection({0x50, 0, 0, 0, 0}, 5)));
    drawenc::ObjectHeader span;
    span.kind = 2;
    drawenc::Record(first, drawenc::RecObject, drawenc::Object(span, drawenc::SpanSection(1)));
    drawenc::ObjectHeader text;
    text.kind = 5;
    drawenc::Record(first, drawenc::RecObject,
                    drawenc::Object(text, drawenc::TextStringSection(1, 0, 77, 88, 0, 0, 0)));
    // A run of five zeros of which the body takes two: three copies wait in the decoder
    // when the file ends.
    drawenc::RecordStored(first, 4, 2, std::vector<uint8_t>{0xFF, 0x05, 0x00});

    Session s(first.bytes);
    s.OpenAndSection();
    s.ReadToEnd();

    Drawing second = drawenc::Begin(2);
    drawenc::Record(second, drawenc::RecFaceName, drawenc::FaceName("Z"));
    drawenc::Record(second, drawenc::RecObject, Square(drawenc::TrailingA{7, 0, 0}));
    drawenc::Record(second, drawenc::RecEndOfDrawing, {});
    const uint32_t start = 0;
    ASSERT_EQ(VwStreamSeek(s.stream, &start), 0);
    s.file.data = second.bytes;
    s.host.Clear();
    ASSERT_EQ(s.Open(), 0);
    VwSaveData save;
    VwGetData(&save, s.instance);
    EXPECT_EQ(save.runCount, 0);
    EXPECT_EQ(save.pendingPoints, 0);
    EXPECT_EQ(save.groupLevel, -1);
    EXPECT_EQ(save.spanTop, -1);
    EXPECT_EQ(save.spanStateLevel, -1);
    s.Section();
    s.ReadToEnd();

    const payload::Font fontAfterOpen{.height = 77,
                                      .weight = 700,
                                      .italic = 1,
                                      .underline = 1,
                                      .strikeOut = 1,
                                      .quality = 1,
                                      .pitchAndFamily = 6,
                                      .faceName = drawenc::PaddedFaceName("Zb")};
    Lines expected = {"section 6", kHeaderAtOpen, StateLine(0x107, {1, 0}),
                      StateLine(0x100, payload::FontBytes(fontAfterOpen))};
    for (const std::string &line : SquareItems(7)) {
        expected.push_back(line);
    }
    expected.push_back(BreakLine(10));
    expected.push_back(BreakLine(2));
    EXPECT_EQ(s.host.Lines(), expected);
}

// ---- Header scan ----

struct ScanCase {
    const char *name;
    uint8_t version;
    std::function<void(Drawing &)> records;
    std::string header;
};

void ExpectScan(const ScanCase &c) {
    SCOPED_TRACE(c.name);
    Drawing d = drawenc::Begin(c.version);
    c.records(d);
    Session s(d.bytes);
    s.OpenAndSection();
    EXPECT_EQ(s.host.Lines(), (Lines{"section 6", c.header}));
}

void Rec(Drawing &d, uint8_t type, const std::vector<uint8_t> &body,
         Framing framing = Framing::Auto) {
    drawenc::Record(d, type, body, framing);
}

TEST(HeaderScan, HeaderRecordsFillTheDrawingHeader) {
    using namespace drawenc;
    const ScanCase cases[] = {
        {"first record an object", 1, [](Drawing &d) { Rec(d, RecObject, Square()); },
         kHeaderAtOpen},
        {"extent (10, 20) size (100, 50)", 1,
         [](Drawing &d) {
             Rec(d, RecExtent, Extent(10, 20, 100, 50));
             Rec(d, RecObject, Square());
         },
         HeaderLine(10, 20, 110, 70, 0xFFFFFF)},
        {"extent (-100, 0) size (300, 200)", 1,
         [](Drawing &d) {
             Rec(d, RecExtent, Extent(-100, 0, 300, 200));
             Rec(d, RecEndOfDrawing, {});
         },
         HeaderLine(-100, 0, 200, 200, 0xFFFFFF)},
        {"extent sums wrap at 16 bits", 1,
         [](Drawing &d) {
             Rec(d, RecExtent, Extent(30000, -30000, 10000, -10000));
             Rec(d, RecEndOfDrawing, {});
         },
         HeaderLine(30000, -30000, -25536, 25536, 0xFFFFFF)},
        {"extent size alone ends the scan", 1,
         [](Drawing &d) {
             Rec(d, RecExtentSize, ExtentSize(400, 300));
             Rec(d, RecBackgroundColour, BackgroundColour(0x10, 0x20, 0x30));
         },
         HeaderLine(0, 0, 400, 300, 0xFFFFFF)},
        {"background colour, fourth byte unused", 1,
         [](Drawing &d) {
             Rec(d, RecBackgroundColour, BackgroundColour(0x10, 0x20, 0x30, 0x40));
             Rec(d, RecEndOfDrawing, {});
         },
         HeaderLine(0, 0, 3836, 5035, 0x302010)},
        {"later records overwrite, extent size from the held origin", 1,
         [](Drawing &d) {
             Rec(d, RecBackgroundColour, BackgroundColour(1, 2, 3));
             Rec(d, RecExtent, Extent(5, 6, 7, 8));
             Rec(d, RecBackgroundColour, BackgroundColour(9, 8, 7));
             Rec(d, RecExtent, Extent(50, 60, 10, 20));
             Rec(d, RecExtentSize, ExtentSize(100, 200));
         },
         HeaderLine(50, 60, 150, 260, 0x070809)},
        {"extent of 10 bytes: 2 skipped", 1,
         [](Drawing &d) {
             Rec(d, RecExtent, Body().i16(10).i16(20).i16(100).i16(50).u8(0xFF).u8(0x0E).bytes);
             Rec(d, RecBackgroundColour, BackgroundColour(0x10, 0x20, 0x30));
             Rec(d, RecEndOfDrawing, {});
         },
         HeaderLine(10, 20, 110, 70, 0x302010)},
        {"escape framing of a short length", 1,
         [](Drawing &d) {
             Rec(d, RecExtent, Extent(10, 20, 100, 50), Framing::Escape);
             Rec(d, RecBackgroundColour, BackgroundColour(0x10, 0x20, 0x30), Framing::Escape);
             Rec(d, RecEndOfDrawing, {});
         },
         HeaderLine(10, 20, 110, 70, 0x302010)},
        {"short background body reads on into the bytes after it", 1,
         [](Drawing &d) {
             RecordStored(d, RecBackgroundColour, 2, std::vector<uint8_t>{0x10, 0x20});
             Raw(d, std::vector<uint8_t>{0x30, 0x40});
             Rec(d, RecExtent, Extent(10, 20, 100, 50));
             Rec(d, RecEndOfDrawing, {});
         },
         HeaderLine(10, 20, 110, 70, 0x302010)},
        {"body of 40,000 bytes skipped whole", 1,
         [](Drawing &d) {
             Rec(d, 9, std::vector<uint8_t>(40000, 0x01));
             Rec(d, RecBackgroundColour, BackgroundColour(0x10, 0x20, 0x30));
             Rec(d, RecEndOfDrawing, {});
         },
         HeaderLine(0, 0, 3836, 5035, 0x302010)},
        {"run-length bodies", 2,
         [](Drawing &d) {
             Rec(d, RecBackgroundColour, BackgroundColour(0xFF, 0x80, 0x80, 0x80));
             Rec(d, RecExtent, Extent(0, 0, 0x0101, 0x0101));
             Rec(d, RecEndOfDrawing, {});
         },
         HeaderLine(0, 0, 0x0101, 0x0101, 0x8080FF)},
        {"file ends before a record that ends the scan", 1,
         [](Drawing &d) { Rec(d, RecBackgroundColour, BackgroundColour(0x10, 0x20, 0x30)); },
         HeaderLine(0, 0, 3836, 5035, 0x302010)},
        {"file ends inside an escape", 1,
         [](Drawing &d) {
             Rec(d, RecExtent, Extent(10, 20, 100, 50));
             Raw(d, std::vector<uint8_t>{0xFF, 0x08});
         },
         HeaderLine(10, 20, 110, 70, 0xFFFFFF)},
    };
    for (const ScanCase &c : cases) {
        ExpectScan(c);
    }
}

TEST(HeaderScan, DrawingRecordTypesEndTheScan) {
    for (uint8_t type : {6, 7, 8, 20, 31, 34, 254}) {
        SCOPED_TRACE(static_cast<int>(type));
        Drawing d = drawenc::Begin(1);
        Rec(d, type, {0x00, 0x00, 0x00});
        Rec(d, drawenc::RecBackgroundColour, drawenc::BackgroundColour(0x10, 0x20, 0x30));
        Session s(d.bytes);
        s.OpenAndSection();
        EXPECT_EQ(s.host.Lines(), (Lines{"section 6", kHeaderAtOpen}));
    }
    for (uint8_t type : {0, 2, 3, 4, 5, 17, 21, 33, 253, 255}) {
        SCOPED_TRACE(static_cast<int>(type));
        Drawing d = drawenc::Begin(1);
        Rec(d, type, {0x00, 0x00, 0x00});
        Rec(d, drawenc::RecBackgroundColour, drawenc::BackgroundColour(0x10, 0x20, 0x30));
        Rec(d, drawenc::RecEndOfDrawing, {});
        Session s(d.bytes);
        s.OpenAndSection();
        EXPECT_EQ(s.host.Lines(), (Lines{"section 6", HeaderLine(0, 0, 3836, 5035, 0x302010)}));
    }
}

TEST(StreamSection, SectionKindAndHeaderComeBeforeAnyItem) {
    Drawing d = drawenc::Begin(1);
    Rec(d, drawenc::RecBackgroundColour, drawenc::BackgroundColour(0x10, 0x20, 0x30));
    Rec(d, drawenc::RecObject, Square());
    Rec(d, drawenc::RecEndOfDrawing, {});
    Session s(d.bytes);
    s.OpenAndSection();
    const std::string header = HeaderLine(0, 0, 3836, 5035, 0x302010);
    EXPECT_EQ(s.host.Lines(), (Lines{"section 6", header}));
    // A second section start scans again from offset 9 and delivers the header again.
    EXPECT_EQ(VwStreamSection(s.stream, s.instance), 0);
    EXPECT_EQ(Tell(s), 9u);

    s.ReadToEnd();
    Lines expected = {"section 6", header, "section 6", header, StateLine(0x107, {1, 0})};
    for (const std::string &line : SquareItems(0)) {
        expected.push_back(line);
    }
    expected.push_back(BreakLine(10));
    expected.push_back(BreakLine(2));
    EXPECT_EQ(s.host.Lines(), expected);
    // Every call carries the host's user values.
    for (const HostEvent &e : s.host.events) {
        EXPECT_EQ(e.user1, s.host.user1);
        EXPECT_EQ(e.user2, s.host.user2);
    }
}

// The header scan returns to offset 9 with the run state it began with, so the record loop
// reads the first records exactly as the scan did.
TEST(HeaderScan, RunLeftByTheLastScannedBodyDoesNotReachTheRecordLoop) {
    Drawing d = drawenc::Begin(2);
    drawenc::RecordStored(d, drawenc::RecFaceName, 1, std::vector<uint8_t>{'Z'});
    // Type 20 ends the scan; its one-byte body takes the first of four 0x41, and the three
    // others wait in the decoder.
    drawenc::RecordStored(d, 20, 1, std::vector<uint8_t>{0xFF, 0x04, 0x41});
    // A body stored as nothing: its three bytes are those three copies.
    drawenc::RecordStored(d, 4, 3, {});
    drawenc::RecordStored(d, drawenc::RecFaceName, 1, std::vector<uint8_t>{'Q'});
    drawenc::RecordStored(d, drawenc::RecEndOfDrawing, 0, {});

    Session s(d.bytes);
    ASSERT_EQ(s.Open(), 0);
    const std::vector<uint8_t> afterOpen = SaveData(s);
    s.Section();
    EXPECT_EQ(SaveData(s), afterOpen);
    s.ReadToEnd();
    EXPECT_EQ(s.host.Lines(), (Lines{"section 6", kHeaderAtOpen, StateLine(0x107, {1, 0}),
                                     FreshFontLine({'Z'}), FreshFontLine({'Q'}), BreakLine(2)}));
}

// A scanned body cut off by the end of the file: the run-length reader takes the end for an
// escape, and the scan, ending there, still hands the loop the run state of the open.
TEST(HeaderScan, EscapeAtEndOfDataLeavesNoRunBehind) {
    Drawing d = drawenc::Begin(2);
    drawenc::RecordStored(d, drawenc::RecBackgroundColour, 4, std::vector<uint8_t>{0x10, 0x20});
    Session s(d.bytes);
    ASSERT_EQ(s.Open(), 0);
    const std::vector<uint8_t> afterOpen = SaveData(s);
    s.Section();
    EXPECT_EQ(s.host.Lines(), (Lines{"section 6", HeaderLine(0, 0, 3836, 5035, 0xFF2010)}));
    EXPECT_EQ(SaveData(s), afterOpen);
    EXPECT_EQ(Tell(s), 9u);
}

} // namespace

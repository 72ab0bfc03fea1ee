// encoder_test.cpp: the drawing encoder against byte layouts worked out by hand.
#include "drawing_encoder.h"
#include "recording_host.h"
#include "sample_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using namespace drawenc;

// The file start every drawing begins with; records follow it.
constexpr size_t kFileStart = 9;

// The bytes that records added after the file start.
Bytes Records(const Drawing &d) { return {d.bytes.begin() + kFileStart, d.bytes.end()}; }

Bytes Concat(std::initializer_list<Bytes> pieces) {
    Bytes out;
    for (const Bytes &p : pieces) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

TEST(EncoderBegin, WritesSignatureVersionAndSixUnreadBytes) {
    struct Case {
        uint8_t version;
        bool runLength;
    };
    for (const Case c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{0x80, true}}) {
        SCOPED_TRACE(static_cast<int>(c.version));
        const Drawing d = Begin(c.version);
        EXPECT_EQ(d.bytes, (Bytes{0x01, 0xFF, c.version, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(d.runLength, c.runLength);
    }
    EXPECT_EQ(Begin().bytes[2], 1);
}

TEST(EncoderFraming, LengthByteOrEscapeByLengthAndChoice) {
    struct Case {
        size_t length;
        Framing framing;
        Bytes framingBytes; // everything in front of the body
    };
    const Case cases[] = {
        {0, Framing::Auto, {0, 4}},
        {8, Framing::Auto, {8, 4}},
        {8, Framing::Escape, {255, 8, 0, 4}},
        {0, Framing::Escape, {255, 0, 0, 4}},
        {254, Framing::Auto, {254, 4}},
        {255, Framing::Auto, {255, 0xFF, 0x00, 4}},
        {300, Framing::Auto, {255, 0x2C, 0x01, 4}},
        {65535, Framing::Auto, {255, 0xFF, 0xFF, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        // A plain drawing stores the body as it is, 0xFF bytes included.
        Bytes body(c.length);
        for (size_t i = 0; i < body.size(); ++i) {
            body[i] = static_cast<uint8_t>(0xFF - i);
        }
        Drawing d = Begin(1);
        Record(d, 4, body, c.framing);
        EXPECT_EQ(Records(d), Concat({c.framingBytes, body}));
    }
}

TEST(EncoderFraming, RunLengthDrawingFramesDecodedLengthAndEncodesEachBodyAlone) {
    Drawing d = Begin(2);
    Record(d, RecObject, Bytes{0x41, 0xFF, 0x42, 0x42, 0x42, 0x43});
    // Six 0x42 across two bodies: a run joining them would be wrong, each body ends its runs.
    Record(d, 4, Bytes{0x42, 0x42});
    Record(d, 4, Bytes{0x42, 0x42, 0x42, 0x42}, Framing::Escape);
    EXPECT_EQ(Records(d), (Bytes{6,    RecObject, 0x41, 0xFF, 1,    0xFF, 0xFF, 3, 0x42, 0x43, //
                                 2,    4,         0x42, 0x42,                                  //
                                 0xFF, 4,         0,    4,    0xFF, 4,    0x42}));
}

TEST(EncoderFraming, StoredRecordsKeepLengthAndBytesAsGiven) {
    struct Case {
        uint16_t declared;
        Bytes stored;
        Framing framing;
        Bytes expected;
    };
    const Case cases[] = {
        // A run of 65,536 copies under a length of 10: it runs on past the body.
        {10, {0xFF, 0, 7}, Framing::Escape, {255, 10, 0, 9, 0xFF, 0, 7}},
        // Far fewer stored bytes than declared.
        {300, {1, 2}, Framing::Auto, {255, 0x2C, 0x01, 9, 1, 2}},
        {2, {}, Framing::Auto, {2, 9}},
        // More stored bytes than declared, with a literal 0xFF no encoder would write.
        {1, {0xFF, 0xFF, 3}, Framing::Auto, {1, 9, 0xFF, 0xFF, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.declared);
        Drawing d = Begin(2); // stored bytes are never re-encoded, even here
        RecordStored(d, 9, c.declared, c.stored, c.framing);
        EXPECT_EQ(Records(d), c.expected);
    }
}

TEST(EncoderFraming, ShortRecordsDeclareTheirLengthAndStoreTheBodyAsRecordDoes) {
    // Two records whose lengths say less than their bodies hold; in the dense drawing the run
    // of 0xFF goes on into the second body, which frames its length after the escape.
    struct Case {
        Drawing drawing;
        Bytes expected;
        size_t runCodes;
    };
    Case cases[] = {
        {Begin(1), {2, 4, 0x41, 0x42, 0x42, 0x42, 0xFF, 0xFF, 1, 0, 4, 0xFF, 0x43}, 0},
        {Begin(2),
         {2, 4, 0x41, 0xFF, 3, 0x42, 0xFF, 1, 0xFF, 0xFF, 1, 0, 4, 0xFF, 1, 0xFF, 0x43},
         3},
        {BeginDense(), {2, 4, 0x41, 0xFF, 3, 0x42, 0xFF, 2, 0xFF, 0xFF, 1, 0, 4, 0x43}, 2},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.runCodes);
        RecordTaken(c.drawing, 4, 2, Bytes{0x41, 0x42, 0x42, 0x42, 0xFF});
        RecordTaken(c.drawing, 4, 1, Bytes{0xFF, 0x43}, Framing::Escape);
        EXPECT_EQ(Records(c.drawing), c.expected);
        EXPECT_EQ(c.drawing.runCodes, c.runCodes);
    }
}

TEST(EncoderFraming, RawAppendsBytesUntouched) {
    Drawing d = Begin(2);
    Raw(d, Bytes{0xFF, 0x42, 0x42, 0x42});
    EXPECT_EQ(Records(d), (Bytes{0xFF, 0x42, 0x42, 0x42}));
}

TEST(EncoderRunLength, EncodesRunsAndEveryFF) {
    struct Case {
        const char *name;
        Bytes data;
        Bytes stored;
    };
    auto run = [](size_t n, uint8_t b) { return Bytes(n, b); };
    const Case cases[] = {
        {"empty", {}, {}},
        {"single", {0x41}, {0x41}},
        {"pair stays literal", {0x42, 0x42}, {0x42, 0x42}},
        {"three become a run", {0x42, 0x42, 0x42}, {0xFF, 3, 0x42}},
        {"zeros", {0, 0, 0, 0}, {0xFF, 4, 0}},
        {"single FF", {0xFF}, {0xFF, 1, 0xFF}},
        {"two FF", {0xFF, 0xFF}, {0xFF, 2, 0xFF}},
        {"mixed", {0x41, 0xFF, 0x42, 0x42, 0x42, 0x43}, {0x41, 0xFF, 1, 0xFF, 0xFF, 3, 0x42, 0x43}},
        {"255 in one code", run(255, 0x42), {0xFF, 0xFF, 0x42}},
        {"256 leaves one literal", run(256, 0x42), {0xFF, 0xFF, 0x42, 0x42}},
        {"257 leaves two literals", run(257, 0x42), {0xFF, 0xFF, 0x42, 0x42, 0x42}},
        {"258 splits into two codes", run(258, 0x42), {0xFF, 0xFF, 0x42, 0xFF, 3, 0x42}},
        {"300 splits", run(300, 0x42), {0xFF, 0xFF, 0x42, 0xFF, 0x2D, 0x42}},
        {"256 FF leave no literal", run(256, 0xFF), {0xFF, 0xFF, 0xFF, 0xFF, 1, 0xFF}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunLengthEncode(c.data), c.stored);
    }
}

TEST(EncoderRunLength, DecodesCodesAndStopsAtCutOffEscape) {
    struct Case {
        const char *name;
        Bytes stored;
        Bytes data;
    };
    const Case cases[] = {
        {"run between literals", {0x41, 0xFF, 3, 0x42, 0x43}, {0x41, 0x42, 0x42, 0x42, 0x43}},
        {"escaped FF", {0xFF, 1, 0xFF}, {0xFF}},
        {"count zero", {0xFF, 0, 7}, Bytes(65536, 7)},
        {"escape alone at the end", {0x41, 0xFF}, {0x41}},
        {"escape and count at the end", {0x41, 0xFF, 3}, {0x41}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunLengthDecode(c.stored), c.data);
    }
}

TEST(EncoderRunLength, RoundTripsRandomData) {
    std::mt19937 rng(20240611);
    // Runs of every length around the 3- and 255-copy boundaries, from a small alphabet with
    // 0xFF in it, so that runs, literals and escapes all meet; then plain noise.
    const uint8_t alphabet[] = {0x00, 0x42, 0xFE, 0xFF};
    std::uniform_int_distribution<int> pick(0, 4);
    std::uniform_int_distribution<int> shortRun(1, 4);
    std::uniform_int_distribution<int> longRun(250, 600);
    std::uniform_int_distribution<int> anyByte(0, 255);
    for (int iteration = 0; iteration < 300; ++iteration) {
        Bytes data;
        const int runs = iteration % 40;
        for (int r = 0; r < runs; ++r) {
            const int k = pick(rng);
            const auto b = static_cast<uint8_t>(k < 4 ? alphabet[k] : anyByte(rng));
            const int n = (r % 7 == 0) ? longRun(rng) : shortRun(rng);
            data.insert(data.end(), static_cast<size_t>(n), b);
        }
        for (int i = 0; i < iteration; ++i) {
            data.push_back(static_cast<uint8_t>(anyByte(rng)));
        }
        SCOPED_TRACE(iteration);
        ASSERT_EQ(RunLengthDecode(RunLengthEncode(data)), data);
    }
}

// ---- The dense mode ----

// The stored body of one type-4 record in a dense drawing of its own.
Bytes DenseBody(const Bytes &body) {
    Drawing d = BeginDense();
    Record(d, 4, body, Framing::Escape);
    return {d.bytes.begin() + kFileStart + 4, d.bytes.end()};
}

Bytes Counting(uint8_t from, uint8_t to) {
    Bytes out;
    for (int b = from; b <= to; ++b) {
        out.push_back(static_cast<uint8_t>(b));
    }
    return out;
}

TEST(EncoderDense, RunsOfEveryLengthInOneBody) {
    struct Case {
        const char *name;
        Bytes data;
        Bytes stored;
    };
    const Case cases[] = {
        {"single byte", {0x41}, {0x41}},
        {"pair is a run of two", {0x42, 0x42}, {0xFF, 2, 0x42}},
        {"three", {0x42, 0x42, 0x42}, {0xFF, 3, 0x42}},
        {"single FF is a run of one", {0xFF}, {0xFF, 1, 0xFF}},
        {"literal then FF pair", {0x41, 0xFF, 0xFF}, {0x41, 0xFF, 2, 0xFF}},
        {"255 in one code", Bytes(255, 0x42), {0xFF, 0xFF, 0x42}},
        {"256: a full code and a literal", Bytes(256, 0x42), {0xFF, 0xFF, 0x42, 0x42}},
        {"257: a full code and a run of two", Bytes(257, 0x42), {0xFF, 0xFF, 0x42, 0xFF, 2, 0x42}},
        // Sixteen literals in a row, then the seventeenth byte goes out as a run of one and
        // the count of literals starts again.
        {"stretch broken by a run of one", Counting(1, 0x12),
         Concat({Counting(1, 0x10), {0xFF, 1, 0x11, 0x12}})},
        {"run of one grows when its byte repeats", Concat({Counting(1, 0x11), {0x11}}),
         Concat({Counting(1, 0x10), {0xFF, 2, 0x11}})},
        {"a run resets the stretch",
         Concat({Counting(1, 0x08), {0x20, 0x20}, Counting(0x31, 0x40)}),
         Concat({Counting(1, 0x08), {0xFF, 2, 0x20}, Counting(0x31, 0x40)})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DenseBody(c.data), c.stored);
        EXPECT_EQ(RunLengthDecode(c.stored), c.data);
    }
}

// A drawing worked out by hand: runs between header records, into the record that ends the
// header scan, not out of it, and across an empty record later on.
TEST(EncoderDense, RunsGoOnIntoLaterRecordsButNotPastTheScanEnd) {
    Drawing d = BeginDense();
    Record(d, RecBackgroundColour, Bytes{0x10, 0x20, 0x20, 0xFF});
    Record(d, 4, Bytes{0xFF, 0xFF, 0x41});
    Record(d, RecPointData, Bytes{0x41, 0x41, 0x00, 0x00}); // ends the header scan
    Record(d, 4, Bytes{0x00, 0x00, 0x00});
    Record(d, 4, Bytes{});
    Record(d, 4, Bytes{0x00, 0x42});
    Record(d, RecEndOfDrawing, EndOfDrawing());
    EXPECT_EQ(d.bytes, (Bytes{
                           0x01,
                           0xFF,
                           0x02,
                           0,
                           0,
                           0,
                           0,
                           0,
                           0, // file start
                           // Colour: 0x10, a run of two 0x20, and a run of three 0xFF whose
                           // last two copies are the next record's first bytes.
                           4,
                           RecBackgroundColour,
                           0x10,
                           0xFF,
                           2,
                           0x20,
                           0xFF,
                           3,
                           0xFF,
                           // Two 0xFF carried in; 0x41 starts a run of three that the point
                           // record takes two copies of.
                           3,
                           4,
                           0xFF,
                           3,
                           0x41,
                           // Two 0x41 carried in, then a run of two zeros that ends here:
                           // the scan returns to the first record after this one.
                           4,
                           RecPointData,
                           0xFF,
                           2,
                           0x00,
                           // Three zeros and one more for the record after the empty one.
                           3,
                           4,
                           0xFF,
                           4,
                           0x00, //
                           0,
                           4, //
                           2,
                           4,
                           0x42, //
                           0,
                           RecEndOfDrawing,
                       }));
    // Six 0xFF after the file start: five escapes and the stored byte of the 0xFF run.
    EXPECT_EQ(std::count(d.bytes.begin() + kFileStart, d.bytes.end(), 0xFF), 6);
    // Read back as the reader reads it: five run codes, the bodies as given.
    const std::optional<ReadBack> back = ReadRecords(d.bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->runCodes, 5u);
    ASSERT_EQ(back->records.size(), 7u);
    EXPECT_EQ(back->records[1].body, (Bytes{0xFF, 0xFF, 0x41}));
    EXPECT_EQ(back->records[5].body, (Bytes{0x00, 0x42}));
}

TEST(EncoderDense, FirstRecordOfAScanEndingTypeEndsItsRuns) {
    struct Case {
        uint8_t type;
        bool endsScan;
    };
    const Case cases[] = {
        {RecExtentSize, true},
        {RecPointData, true},
        {RecObject, true},
        {RecTextString, true},
        {20, true},
        {RecTextHeader, true},
        {RecTextLine, true},
        {RecEndOfDrawing, true},
        {RecBackgroundColour, false},
        {RecFaceName, false},
        {RecExtent, false},
        {RecFontEntry, false},
        {RecObjectVersion, false},
        {4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // Each record a zero that the next record's zero would join.
        Drawing d = BeginDense();
        Record(d, c.type, Bytes{0x00});
        Record(d, 4, Bytes{0x00});
        Record(d, RecObject, Bytes{0x00});
        Record(d, 4, Bytes{0x00});
        if (c.endsScan) {
            // Once the scan has ended, every later boundary is open to runs.
            EXPECT_EQ(Records(d),
                      (Bytes{1, c.type, 0x00, 1, 4, 0xFF, 3, 0x00, 1, RecObject, 1, 4}));
        } else {
            // The record of type 7 ends the scan: the run into it stays, none leaves it.
            EXPECT_EQ(Records(d),
                      (Bytes{1, c.type, 0xFF, 3, 0x00, 1, 4, 1, RecObject, 1, 4, 0x00}));
        }
    }
}

TEST(EncoderDense, StoredRecordsAndRawBytesEndTheRuns) {
    Drawing d = BeginDense();
    Record(d, RecObject, Bytes{0x07}); // past the scan end
    Record(d, 4, Bytes{0x00});
    RecordStored(d, 9, 1, Bytes{0x00});
    Record(d, 4, Bytes{0x00});
    Raw(d, Bytes{0x01, 0x04});
    Record(d, 4, Bytes{0x00, 0x00});
    EXPECT_EQ(Records(d), (Bytes{1, RecObject, 0x07, 1, 4, 0x00, 1, 9, 0x00, 1, 4, 0x00, 0x01, 0x04,
                                 2, 4, 0xFF, 2, 0x00}));
}

TEST(EncoderDense, RecodesPlainAndRunLengthDrawingsRecordForRecord) {
    auto author = [](Drawing d) {
        Record(d, RecExtent, Extent(-1, 0, 400, 300));
        Record(d, RecObject, Object(ObjectHeader{.kind = 6}, LineSection({0, 0}, {100, 50})));
        Record(d, 4, Bytes(300, 0x00));
        Record(d, 4, Bytes{0x00, 0xFF}, Framing::Escape);
        Record(d, RecEndOfDrawing, EndOfDrawing());
        return d.bytes;
    };
    Drawing plain = Begin(1);
    plain.bytes[3] = 0x5A; // one of the six bytes the reader never looks at
    Drawing dense = BeginDense(2);
    dense.bytes[3] = 0x5A;
    const Bytes expected = author(dense);
    EXPECT_EQ(RecodeDense(author(plain)), expected);
    EXPECT_EQ(RecodeDense(author(Begin(2))), author(BeginDense(2)));
    EXPECT_EQ(RecodeDense(author(Begin(0x80))), author(BeginDense(0x80)));
    EXPECT_EQ(RecodeDense(expected), expected);

    // The extent's origin: a run of two 0xFF and a run of two zeros. Past the object record,
    // the 300 zeros go into two codes, the second reaching into the escape-framed record.
    EXPECT_EQ(Bytes(expected.begin() + kFileStart, expected.begin() + kFileStart + 12),
              (Bytes{8, RecExtent, 0xFF, 2, 0xFF, 0xFF, 2, 0x00, 0x90, 0x01, 0x2C, 0x01}));
    EXPECT_EQ(Bytes(expected.end() - 19, expected.end()),
              (Bytes{255, 0x2C, 0x01, 4, 0xFF, 0xFF, 0x00, 0xFF, 0x2E, 0x00, // 255 + 46 zeros
                     255, 2, 0, 4, 0xFF, 1, 0xFF,                            // 0 carried, 0xFF
                     0, RecEndOfDrawing}));

    EXPECT_EQ(RecodeDense(Bytes{0x01, 0xFE, 1}), std::nullopt);
    const Bytes whole = author(Begin(1));
    EXPECT_EQ(RecodeDense(Bytes(whole.begin(), whole.end() - 3)), std::nullopt);
}

// The filter reads a dense drawing to the same routine calls as the plain one: every record
// type and object family of the sample drawing, read whole and in slices, and a drawing whose
// runs go from header records into the record that ends the scan.
TEST(EncoderDense, FilterReadsTheSameDrawing) {
    Drawing plain = Begin(1);
    Record(plain, RecBackgroundColour, BackgroundColour(1, 2, 3));
    Record(plain, RecExtentSize, ExtentSize(0x100, 0));
    Record(plain, 4, Bytes(3, 0x00));
    Record(plain, RecObject, Object(ObjectHeader{.kind = 6}, LineSection({0, 0}, {100, 50})));
    Record(plain, RecEndOfDrawing, EndOfDrawing());
    const std::optional<Bytes> zeros = RecodeDense(plain.bytes);
    ASSERT_TRUE(zeros.has_value());
    // The colour's last zero starts a run that the extent size takes one copy of; the run of
    // two zeros the extent size ends with stays there, and the skipped record has its own.
    EXPECT_EQ(Bytes(zeros->begin() + kFileStart, zeros->begin() + kFileStart + 19),
              (Bytes{4, RecBackgroundColour, 1, 2, 3, 0xFF, 2, 0x00, //
                     4, RecExtentSize, 0x01, 0xFF, 2, 0x00,          //
                     3, 4, 0xFF, 3, 0x00}));
    Session plainRead(plain.bytes), denseRead(*zeros);
    for (Session *s : {&plainRead, &denseRead}) {
        s->OpenAndSection();
        s->ReadToEnd();
    }
    EXPECT_EQ(denseRead.host.Lines(), plainRead.host.Lines());
    // Section, header, the call's 0x107, pen, line, the object's break and the end.
    EXPECT_EQ(denseRead.host.Lines().size(), 7u);

    const std::optional<Bytes> dense = RecodeDense(SampleDrawing(1));
    ASSERT_TRUE(dense.has_value());
    EXPECT_EQ(ReadWholeDrawing(*dense), ReadWholeDrawing(SampleDrawing(1)));
    for (const Bytes &bytes : {SampleDrawing(1), *dense}) {
        Session s(bytes);
        s.OpenAndSection();
        s.host.breakAnswer = [](uint16_t) -> int16_t { return 1; };
        s.ReadToEnd();
        EXPECT_EQ(s.host.Lines(), SampleDrawingExpected(1));
    }
}

TEST(EncoderBody, WritesLittleEndianFields) {
    Body b;
    b.u8(0x01)
        .i8(-2)
        .u16(0x1234)
        .i16(-2)
        .u32(0x12345678)
        .point(1, -2)
        .raw(Bytes{9, 8})
        .text("AB")
        .zeros(2);
    EXPECT_EQ(b.bytes, (Bytes{0x01, 0xFE, 0x34, 0x12, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12,
                              0x01, 0x00, 0xFE, 0xFF, 0x09, 0x08, 0x41, 0x42, 0x00, 0x00}));
}

TEST(EncoderBodies, FixedRecordBodies) {
    struct Case {
        const char *name;
        Bytes body;
        Bytes expected;
    };
    const Point points[] = {{1, 0}, {-2, 300}};
    const Bytes faceBytes = {0x41, 0x20, 0x7E};
    const Case cases[] = {
        {"background colour", BackgroundColour(0x10, 0x20, 0x30, 0x40), {0x10, 0x20, 0x30, 0x40}},
        {"background colour, unused byte 0", BackgroundColour(1, 2, 3), {1, 2, 3, 0}},
        {"extent", Extent(10, 20, 100, 50), {0x0A, 0, 0x14, 0, 0x64, 0, 0x32, 0}},
        {"extent, negative origin",
         Extent(-100, 0, 300, 200),
         {0x9C, 0xFF, 0, 0, 0x2C, 0x01, 0xC8, 0}},
        {"extent size", ExtentSize(400, 300), {0x90, 0x01, 0x2C, 0x01}},
        {"object version", ObjectVersion(5), {5, 0}},
        {"end of drawing", EndOfDrawing(), {}},
        {"point data", PointData(points), {1, 0, 0, 0, 0xFE, 0xFF, 0x2C, 0x01}},
        {"text string", TextString("Hi"), {0x48, 0x69}},
        {"face name from text", FaceName("Ab c"), {0x41, 0x62, 0x20, 0x63}},
        {"face name from bytes", FaceName(faceBytes), {0x41, 0x20, 0x7E}},
        {"text header",
         TextHeader(4, 2, 0x05, 50, 3),
         {0, 4, 0, 0, 0, 0, 2, 0x05, 0, 0, 0x32, 0, 3, 0}},
        {"text header, negative height",
         TextHeader(16, 1, 0, -7, 1),
         {0, 16, 0, 0, 0, 0, 1, 0, 0, 0, 0xF9, 0xFF, 1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.body, c.expected);
    }
}

TEST(EncoderObject, KindSectionLayouts) {
    struct Case {
        const char *name;
        Bytes section;
        Bytes expected;
    };
    const FillData fill{0xC3, 0x10, 0x20, 0x30, 0x99};
    const Bytes f = {0xC3, 0x10, 0x20, 0x30, 0x99};
    const Case cases[] = {
        {"four points", FourPointSection(fill, {1, 2}, {3, 4}, {-1, -2}, {0x100, 0x7FFF}),
         Concat({f, {1, 0, 2, 0, 3, 0, 4, 0, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x01, 0xFF, 0x7F}})},
        {"poly", PolySection(fill, 3), Concat({f, {0, 0, 3, 0}})},
        {"span", SpanSection(300), {0, 0, 0, 0, 0x2C, 0x01}},
        {"two points with corner limit", TwoPointSection(fill, {0, 0}, {300, 600}, 50),
         Concat({f, {0, 0, 0, 0, 0x2C, 0x01, 0x58, 0x02, 0x32, 0}})},
        {"two points before version 2", TwoPointSection(fill, {0, 0}, {300, 600}),
         Concat({f, {0, 0, 0, 0, 0x2C, 0x01, 0x58, 0x02}})},
        {"text string",
         TextStringSection(7, 5, 40, -1, 100, 200, 0x11),
         {0, 0, 7, 5, 0, 0x28, 0, 0xFF, 0xFF, 0, 0, 0x64, 0, 0xC8, 0, 0, 0, 0x11}},
        {"line", LineSection({1, 2}, {3, 4}), {1, 0, 2, 0, 3, 0, 4, 0, 0, 0, 0}},
        {"three points", ThreePointSection(fill, {1, 2}, {3, 4}, {5, 6}),
         Concat({f, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0}})},
        {"group", GroupSection(fill, 300), Concat({f, {0, 0, 0, 0, 0x2C, 0x01}})},
        {"text block before version 5",
         TextBlockSection(10, 20, false),
         {0, 0, 0, 0, 0x0A, 0, 0x14, 0}},
        {"text block from version 5",
         TextBlockSection(10, 20, true),
         {0, 0, 0, 0, 0x0A, 0, 0x14, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.section, c.expected);
    }
}

// A header whose every field differs from its neighbours, so a field written at the wrong
// offset or width shows.
ObjectHeader DistinctHeader() {
    return ObjectHeader{.kind = 11,
                        .style = 0x03,
                        .shiftX = 10,
                        .shiftY = -1,
                        .x1 = 1,
                        .y1 = 2,
                        .x2 = 258,
                        .y2 = -2,
                        .angle = 900,
                        .widthChange = 100,
                        .heightChange = -300,
                        .r = 0x10,
                        .g = 0x20,
                        .b = 0x30};
}

const Bytes kDistinctHeaderBytes = {
    0x0B, 0x03,             // kind, style
    0x0A, 0x00, 0xFF, 0xFF, // shift
    0x01, 0x00, 0x02, 0x00, // x1, y1
    0x02, 0x01, 0xFE, 0xFF, // x2, y2
    0x84, 0x03,             // angle
    0x64, 0x00, 0xD4, 0xFE, // width and height change
    0x10, 0x20, 0x30,       // colour at 20..22
    0x00, 0x00, 0x00,       // 23, 24
    0x00, 0x00, 0x00, 0x00, // 26
    0x00, 0x00, 0x00, 0x00, // 30
};

TEST(EncoderObject, HeaderSectionAndTrailingGroupAAtTheirOffsets) {
    const Bytes section = {1, 2, 3};
    const Bytes body = Object(DistinctHeader(), section,
                              TrailingA{.penWidth = 25, .rotShiftX = 5, .rotShiftY = 7});
    const Bytes expected = Concat({kDistinctHeaderBytes,
                                   {1, 2, 3},
                                   Bytes(18, 0), // the section padded to 21 bytes
                                   {0, 0, 0, 0, 0, 0x19, 0, 0, 0, 5, 0, 7, 0}});
    ASSERT_EQ(body, expected);
    EXPECT_EQ(body[34], 1);    // the kind section starts after the header
    EXPECT_EQ(body[60], 0x19); // pen width
    EXPECT_EQ(body[64], 5);    // rotation shift x
    EXPECT_EQ(body[66], 7);    // rotation shift y
}

TEST(EncoderObject, TrailingGroupsSetTheBodyLength) {
    struct Case {
        bool groupA, groupB, groupC;
        size_t size;
    };
    const FillData fill{0x50, 1, 2, 3};
    // A full 21-byte section needs no padding.
    const Bytes section = FourPointSection(fill, {1, 1}, {2, 2}, {3, 3}, {4, 4});
    for (const Case c : {Case{false, false, false, 55}, Case{true, false, false, 68},
                         Case{true, true, false, 81}, Case{true, true, true, 83}}) {
        SCOPED_TRACE(c.size);
        const std::optional<TrailingA> a =
            c.groupA ? std::optional<TrailingA>(TrailingA{.penWidth = -1}) : std::nullopt;
        const Bytes body = Object(DistinctHeader(), section, a, c.groupB, c.groupC);
        ASSERT_EQ(body.size(), c.size);
        EXPECT_EQ(Bytes(body.begin(), body.begin() + 34), kDistinctHeaderBytes);
        EXPECT_EQ(Bytes(body.begin() + 34, body.begin() + 55), section);
        // Groups B and C carry nothing the reader uses: all zero.
        for (size_t i = 68; i < body.size(); ++i) {
            EXPECT_EQ(body[i], 0) << "offset " << i;
        }
    }
}

TEST(EncoderFont, FontEntryLaysOutDescriptionAndFaceName) {
    FontDesc desc{.height = -13,
                  .width = 0,
                  .escapement = 900,
                  .orientation = 900,
                  .weight = 700,
                  .italic = 1,
                  .underline = 0,
                  .strikeOut = 1,
                  .charSet = 0,
                  .outPrecision = 3,
                  .clipPrecision = 2,
                  .quality = 1,
                  .pitchAndFamily = 0x22,
                  .faceName = PaddedFaceName("Sans Serif")};
    const Bytes expected = Concat({{5,                      // id
                                    0xF3, 0xFF, 0x00, 0x00, // height, width
                                    0x84, 0x03, 0x84, 0x03, // escapement, orientation
                                    0xBC, 0x02,             // weight
                                    1,    0,    1,    0,    3,   2,   1,   0x22, // the eight bytes
                                    'S',  'a',  'n',  's',  ' ', 'S', 'e', 'r',  'i', 'f'},
                                   Bytes(22, 0)});
    const Bytes entry = FontEntry(5, desc);
    ASSERT_EQ(entry.size(), 51u);
    EXPECT_EQ(entry, expected);

    // Raw face-name bytes go out as they are, the last one at offset 50.
    desc.faceName.fill(0x20);
    desc.faceName[0] = 0x7E;
    desc.faceName[31] = 0xFF;
    const Bytes raw = FontEntry(5, desc);
    EXPECT_EQ(raw[19], 0x7E);
    EXPECT_EQ(raw[20], 0x20);
    EXPECT_EQ(raw[50], 0xFF);
}

TEST(EncoderText, TextLineConcatenatesFramedSubRecords) {
    const Bytes line = TextLine({SubFont(2, 0x01, 40), SubString(10, 0, "abc"), SubAngle(900)});
    EXPECT_EQ(line, (Bytes{
                        1,    6,  0,   2,    1,    0, 0, 0x28, 0, // font: id 2, flags 1, height 40
                        4,    17, 0,                              // string, 14 + 3 bytes
                        0x0A, 0,  0,   0,                         // offsets (10, 0)
                        0,    0,  0,   0,    0,    0, 0, 0,       // not used
                        3,    0,  'a', 'b',  'c',                 // count and characters
                        14,   2,  0,   0x84, 0x03,                // angle 900
                    }));

    const std::vector<SubRecord> subs = {SubAngle(-1), SubAngle(1)};
    EXPECT_EQ(TextLine(subs), (Bytes{14, 2, 0, 0xFF, 0xFF, 14, 2, 0, 1, 0}));
}

TEST(EncoderText, OddSubRecords) {
    struct Case {
        const char *name;
        SubRecord sub;
        Bytes expected;
    };
    const Bytes five = {1, 2, 3, 4, 5};
    const Case cases[] = {
        {"declared length overrides 14 + count",
         SubString(0, 0, 3, "ab", 5),
         {4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 'a', 'b'}},
        {"empty string, negative offset",
         SubString(-1, 2, ""),
         {4, 14, 0, 0xFF, 0xFF, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"count beyond the signed byte of the length",
         SubString(0, 0, 120, ""),
         {4, 0x86, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x78, 0}},
        {"unknown type", SubRaw(5, 5, five), {5, 5, 0, 1, 2, 3, 4, 5}},
        {"length with a high byte and no data", SubRaw(6, 0x0180, {}), {6, 0x80, 0x01}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.sub, c.expected);
    }
}

TEST(EncoderDrawing, SmallRunLengthDrawingByteForByte) {
    Drawing d = Begin(2);
    Record(d, RecExtent, Extent(0, 0, 400, 300));
    Record(d, RecObject, Object(ObjectHeader{.kind = 6}, LineSection({0, 0}, {100, 50})));
    Record(d, RecEndOfDrawing, EndOfDrawing());
    EXPECT_EQ(d.bytes, (Bytes{
                           0x01, 0xFF,
                           0x02, 0,
                           0,    0,
                           0,    0,
                           0,               // file start
                           8,    RecExtent, // extent, 8 decoded bytes
                           0xFF, 4,
                           0,    0x90,
                           0x01, 0x2C,
                           0x01,            //
                           0x37, RecObject, // object, 55 decoded bytes
                           6,    0xFF,
                           0x25, 0, // kind, then 37 zeros
                           0x64, 0,
                           0x32, // P2 (100, 50), one zero literal
                           0xFF, 0x0E,
                           0,                     // 14 zeros to the section end
                           0,    RecEndOfDrawing, //
                       }));
}

} // namespace

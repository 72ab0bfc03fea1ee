// data_bytes_test.cpp: plain and run-length data bytes, number readers, the version's choice.
#include "drawing_encoder.h"
#include "host_file.h"
#include "interface/instance.h"
#include "recording_host.h"
#include "stream/data_bytes.h"
#include "stream/input_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// An instance reading data bytes of `stored` through the reader given, as an open would leave it.
struct Reader {
    MemoryHostFile file;
    VwInputStream *stream = nullptr;
    VwInstance *instance = nullptr;

    Reader(Bytes stored, DataByteReaderFn reader) : file(std::move(stored)) {
        stream = StreamCreate(file.host());
        instance = VwAllocProc();
        instance->s.stream = stream;
        instance->s.dataByteReader = reader;
    }
    ~Reader() {
        StreamDestroy(stream);
        VwFreeProc(instance);
    }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    Bytes Take(size_t n) {
        Bytes out;
        for (size_t i = 0; i < n; ++i) {
            out.push_back(DataByteReader(instance));
        }
        return out;
    }
    uint16_t runCount() const { return instance->s.save.runCount; }
};

std::string Show(const Bytes &bytes) { return Hex(bytes); }

TEST(PlainByteReader, DeliversEveryStoredByteAsItIs) {
    Reader r({0x41, 0xFF, 0x02}, &PlainByteReader);
    r.instance->s.save.runCount = 5; // no business of the plain reader
    EXPECT_EQ(r.Take(3), (Bytes{0x41, 0xFF, 0x02}));
    EXPECT_EQ(r.runCount(), 5);
    EXPECT_EQ(StreamTell(r.stream), 3u);
}

TEST(PlainByteReader, EndOfDataDeliversFFAndAsksTheStreamEveryTime) {
    Reader r({0x41}, &PlainByteReader);
    EXPECT_EQ(r.Take(4), (Bytes{0x41, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(r.file.reads, 4); // the refill that delivered 0x41, then one per byte at the end
}

TEST(RunLengthByteReader, DecodesLiteralsAndRuns) {
    struct Case {
        Bytes stored;
        Bytes delivered;
    };
    const Case cases[] = {
        {{0x41, 0xFF, 0x03, 0x42, 0x43}, {0x41, 0x42, 0x42, 0x42, 0x43}},
        {{0xFF, 0x01, 0xFF}, {0xFF}},
        {{0xFF, 0x03, 0xFF}, {0xFF, 0xFF, 0xFF}},
        {{0xFF, 0x02, 0x00}, {0x00, 0x00}},
        {{0xFF, 0x01, 0x41, 0xFF, 0x01, 0x42}, {0x41, 0x42}},
        {{0xFE, 0x00, 0x01}, {0xFE, 0x00, 0x01}},
        // The count and the byte after the escape are taken as they are, an 0xFF among them.
        {{0xFF, 0xFF, 0x05}, Bytes(255, 0x05)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Show(c.stored));
        Bytes stored = c.stored;
        stored.push_back(0x99); // nothing of what follows is taken early
        Reader r(stored, &RunLengthByteReader);
        EXPECT_EQ(r.Take(c.delivered.size()), c.delivered);
        EXPECT_EQ(StreamTell(r.stream), c.stored.size());
        EXPECT_EQ(r.Take(1), (Bytes{0x99}));
    }
}

TEST(RunLengthByteReader, RunCopiesAfterTheFirstLeaveTheStreamAlone) {
    Reader r({0xFF, 0x04, 0x42, 0x43}, &RunLengthByteReader);
    EXPECT_EQ(r.Take(1), (Bytes{0x42}));
    EXPECT_EQ(r.runCount(), 3);
    EXPECT_EQ(r.instance->s.save.runByte, 0x42);
    EXPECT_EQ(StreamTell(r.stream), 3u);
    for (int left = 2; left >= 0; --left) {
        EXPECT_EQ(r.Take(1), (Bytes{0x42}));
        EXPECT_EQ(r.runCount(), left);
        EXPECT_EQ(StreamTell(r.stream), 3u);
    }
    EXPECT_EQ(r.Take(1), (Bytes{0x43}));
}

TEST(RunLengthByteReader, CountZeroIsARunOf65536) {
    Reader r({0xFF, 0x00, 0x07, 0x55}, &RunLengthByteReader);
    EXPECT_EQ(r.Take(1), (Bytes{0x07}));
    EXPECT_EQ(r.runCount(), 65535);
    EXPECT_EQ(r.Take(65535), Bytes(65535, 0x07));
    EXPECT_EQ(StreamTell(r.stream), 3u);
    EXPECT_EQ(r.Take(1), (Bytes{0x55}));
}

// The same rule in every decoder: the byte reader, the bulk reads, and the field decoder
// both where the buffer holds a whole window after the escape and where it does not.
TEST(RunLengthByteReader, CountZeroIsARunOf65536InEveryDecoder) {
    enum Way { ByByte, Bulk, Field };
    for (size_t after : {size_t{0}, size_t{40}}) {
        for (Way way : {ByByte, Bulk, Field}) {
            SCOPED_TRACE(std::to_string(after) + " bytes after, way " + std::to_string(way));
            Bytes stored = {0x01, 0xFF, 0x00, 0x07};
            stored.insert(stored.end(), after, 0x55);
            Reader r(stored, &RunLengthByteReader);
            EXPECT_EQ(r.Take(1), (Bytes{0x01})); // fills the buffer
            Bytes five(5 + kFieldSlack);
            if (way == ByByte) {
                five = r.Take(5);
            } else if (way == Bulk) {
                ReadDataBytes(five.data(), 5, r.instance);
            } else {
                DecodeField(five.data(), 5, r.instance);
            }
            five.resize(5);
            EXPECT_EQ(five, Bytes(5, 0x07));
            EXPECT_EQ(r.runCount(), 65531);
            Bytes rest(65531);
            ReadDataBytes(rest.data(), 65531, r.instance);
            EXPECT_EQ(rest, Bytes(65531, 0x07));
            EXPECT_EQ(r.Take(1), Bytes{after > 0 ? uint8_t{0x55} : uint8_t{0xFF}});
        }
    }
}

TEST(RunLengthByteReader, EndOfDataReadsAsAnEscapeOf65535Copies) {
    Reader r({}, &RunLengthByteReader);
    EXPECT_EQ(r.Take(1), (Bytes{0xFF}));
    EXPECT_EQ(r.runCount(), 65534);
    EXPECT_EQ(r.instance->s.save.runByte, 0xFF);
    EXPECT_EQ(r.file.reads, 3); // the byte, the count and the run's byte each found the end

    EXPECT_EQ(r.Take(65534), Bytes(65534, 0xFF));
    EXPECT_EQ(r.file.reads, 3);
    // The 65,536th asks the stream again and starts the same again.
    EXPECT_EQ(r.Take(1), (Bytes{0xFF}));
    EXPECT_EQ(r.file.reads, 6);
    EXPECT_EQ(r.runCount(), 65534);
}

TEST(RunLengthByteReader, EndOfDataInsideAnEscape) {
    struct Case {
        Bytes stored;
        uint16_t runCountAfterFirst;
    };
    const Case cases[] = {
        {{0xFF}, 65534},       // the count is endOfData: 0xFFFF - 1
        {{0xFF, 0x03}, 2},     // three copies of the byte that is not there
        {{0xFF, 0x00}, 65535}, // 65,536 of them
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Show(c.stored));
        Reader r(c.stored, &RunLengthByteReader);
        EXPECT_EQ(r.Take(1), (Bytes{0xFF}));
        EXPECT_EQ(r.runCount(), c.runCountAfterFirst);
        EXPECT_EQ(r.instance->s.save.runByte, 0xFF);
    }
}

TEST(RunLengthByteReader, PositionSavedMidRunResumesWithTheRemainingCopies) {
    Reader r({0x41, 0xFF, 0x05, 0x42, 0x43}, &RunLengthByteReader);
    EXPECT_EQ(r.Take(2), (Bytes{0x41, 0x42}));
    uint32_t position = 0;
    VwStreamTell(r.stream, &position);
    EXPECT_EQ(position, 4u);
    uint8_t saved[VW_SAVE_DATA_SIZE];
    VwGetData(saved, r.instance);

    EXPECT_EQ(r.Take(5), (Bytes{0x42, 0x42, 0x42, 0x42, 0x43}));
    EXPECT_EQ(r.runCount(), 0);

    VwSetData(saved, r.instance);
    EXPECT_EQ(VwStreamSeek(r.stream, &position), 0);
    const int readsBefore = r.file.reads;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.Take(1), (Bytes{0x42}));
        EXPECT_EQ(StreamTell(r.stream), 4u); // the copies come before the stream is read again
    }
    EXPECT_EQ(r.Take(1), (Bytes{0x43}));
    EXPECT_EQ(r.file.reads, readsBefore); // the seek landed inside the buffer
}

TEST(RunLengthByteReader, SeekingKeepsTheRunState) {
    Reader r({0x41, 0xFF, 0x03, 0x42, 0x43}, &RunLengthByteReader);
    EXPECT_EQ(r.Take(2), (Bytes{0x41, 0x42}));
    ASSERT_EQ(StreamSeek(r.stream, 0, 0), 0);
    // The run's two remaining copies first, then the stream from where the seek put it.
    EXPECT_EQ(r.Take(3), (Bytes{0x42, 0x42, 0x41}));
}

TEST(ReadNumber16, LittleEndianAndSignedOrUnsignedByTheCaller) {
    struct Case {
        Bytes stored;
        uint16_t value;
        int16_t asSigned;
    };
    const Case cases[] = {
        {{0x34, 0x12}, 0x1234, 0x1234}, {{0xFF, 0xFF}, 65535, -1},
        {{0x00, 0x80}, 0x8000, -32768}, {{0xFF, 0x7F}, 0x7FFF, 32767},
        {{0x9C, 0xFF}, 0xFF9C, -100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Show(c.stored));
        Reader r(c.stored, &PlainByteReader);
        // The stream argument is only the call's handle: the bytes come through the instance.
        const uint16_t v = ReadNumber16(nullptr, r.instance);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(static_cast<int16_t>(v), c.asSigned);
        EXPECT_EQ(StreamTell(r.stream), 2u);
    }
}

TEST(ReadNumber32, LittleEndianWithEveryByteUnsigned) {
    struct Case {
        Bytes stored;
        uint32_t value;
    };
    const Case cases[] = {
        {{0x80, 0x00, 0x00, 0x00}, 128},
        {{0x9C, 0xFF, 0x10, 0x00}, 0x0010FF9C},
        {{0x78, 0x56, 0x34, 0x12}, 0x12345678},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF},
        {{0x00, 0x00, 0x00, 0x80}, 0x80000000},
        {{0x00, 0x80, 0x00, 0x00}, 0x00008000}, // no sign spreads from the low half
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Show(c.stored));
        Reader r(c.stored, &PlainByteReader);
        EXPECT_EQ(ReadNumber32(nullptr, r.instance), c.value);
        EXPECT_EQ(StreamTell(r.stream), 4u);
    }
}

TEST(ReadNumber32, HalvesEqualTwo16BitReads) {
    const Bytes stored = {0x9C, 0xFF, 0x10, 0x00};
    Reader whole(stored, &PlainByteReader);
    Reader halves(stored, &PlainByteReader);
    const uint32_t v = ReadNumber32(nullptr, whole.instance);
    const uint16_t low = ReadNumber16(nullptr, halves.instance);
    const uint16_t high = ReadNumber16(nullptr, halves.instance);
    EXPECT_EQ(static_cast<uint16_t>(v & 0xFFFF), low);
    EXPECT_EQ(static_cast<int16_t>(v & 0xFFFF), -100);
    EXPECT_EQ(static_cast<uint16_t>(v >> 16), high);
    EXPECT_EQ(high, 16);
}

TEST(ReadPoint, XThenYEachSigned16) {
    struct Case {
        Bytes stored;
        int16_t x;
        int16_t y;
    };
    const Case cases[] = {
        {{0x01, 0x00, 0xFE, 0xFF}, 1, -2},
        {{0x00, 0x80, 0xFF, 0x7F}, -32768, 32767},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Show(c.stored));
        Reader r(c.stored, &PlainByteReader);
        VwPoint p{0x5555, 0x5555};
        ReadPoint(&p, nullptr, r.instance);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        uint8_t laidOut[4];
        std::memcpy(laidOut, &p, sizeof laidOut);
        EXPECT_EQ(Bytes(laidOut, laidOut + 4), c.stored); // x first, little-endian
    }
}

TEST(NumberReaders, ReadThroughTheRunLengthDecoder) {
    Reader r({0xFF, 0x04, 0xAB, 0xFF, 0x03, 0x11, 0x22, 0xFF, 0x03, 0x00, 0x05},
             &RunLengthByteReader);
    EXPECT_EQ(ReadNumber32(nullptr, r.instance), 0xABABABABu);
    // A run that ends inside a number and one that spans two.
    EXPECT_EQ(ReadNumber16(nullptr, r.instance), 0x1111);
    EXPECT_EQ(ReadNumber16(nullptr, r.instance), 0x2211);
    VwPoint p{};
    ReadPoint(&p, nullptr, r.instance);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0x0500);
}

// ---- The choice at open ----

// A drawing's file start with the version given, followed by the stored bytes FF 03 42 43.
Bytes WithVersion(uint8_t version) {
    drawenc::Drawing d = drawenc::Begin(version);
    drawenc::Raw(d, Bytes{0xFF, 0x03, 0x42, 0x43});
    return d.bytes;
}

TEST(VersionByte, ChoosesPlainUpTo1AndRunLengthFrom2) {
    struct Case {
        uint8_t version;
        Bytes delivered;
    };
    const Bytes plain = {0xFF, 0x03, 0x42, 0x43};
    const Bytes decoded = {0x42, 0x42, 0x42, 0x43};
    const Case cases[] = {
        {0, plain}, {1, plain}, {2, decoded}, {0x80, decoded}, {0xFF, decoded},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.version));
        Session s(WithVersion(c.version));
        ASSERT_EQ(s.Open(), 0);
        EXPECT_EQ(StreamTell(s.stream), 9u); // at the first record
        Bytes out;
        for (int i = 0; i < 4; ++i) {
            out.push_back(DataByteReader(s.instance));
        }
        EXPECT_EQ(out, c.delivered);
    }
}

TEST(VersionByte, MissingVersionReadsAsFFAndChoosesRunLength) {
    Session s({0x01, 0xFF});
    ASSERT_EQ(s.Open(), 0);
    const DataByteReaderFn chosen = s.instance->s.dataByteReader; // packed: read by value
    EXPECT_EQ(chosen, &RunLengthByteReader);
}

TEST(VersionByte, OpenClearsRunCountKeepsRunByteAndSetDataKeepsTheReader) {
    Session s(WithVersion(2));
    s.instance->s.save.runCount = 7;
    s.instance->s.save.runByte = 0x5A;
    ASSERT_EQ(s.Open(), 0);
    EXPECT_EQ(s.instance->s.save.runCount, 0);
    EXPECT_EQ(s.instance->s.save.runByte, 0x5A);

    // The reader is working state: restoring a saved block leaves it as the open chose it.
    const uint8_t zeros[VW_SAVE_DATA_SIZE] = {};
    VwSetData(zeros, s.instance);
    EXPECT_EQ(DataByteReader(s.instance), 0x42);
    EXPECT_EQ(s.instance->s.save.runCount, 2);
}

TEST(VersionByte, EachInstanceKeepsItsOwnReader) {
    Session runLength(WithVersion(2));
    Session plain(WithVersion(1));
    ASSERT_EQ(runLength.Open(), 0);
    ASSERT_EQ(plain.Open(), 0);
    EXPECT_EQ(DataByteReader(runLength.instance), 0x42);
    EXPECT_EQ(DataByteReader(plain.instance), 0xFF);
}

TEST(RunLengthAcrossRecords, ARunLeftOverFromOneBodyFeedsTheNext) {
    using namespace drawenc;
    Drawing d = Begin(2);
    // Six copies of 0x10 stored for a four-byte background colour: two are left for the
    // extent size that follows, whose width thus reads 0x10 0x10. Its framing bytes are
    // read plain in between and take nothing from the run.
    RecordStored(d, RecBackgroundColour, 4, Bytes{0xFF, 0x06, 0x10});
    RecordStored(d, RecExtentSize, 4, Bytes{0x20, 0x00});
    Session s(d.bytes);
    s.OpenAndSection();
    const Bytes header = Body()
                             .u16(20)
                             .i16(0)
                             .i16(0)
                             .i16(0x1010)
                             .i16(0x0020)
                             .u16(480)
                             .u16(480)
                             .u16(1)
                             .u32(0x101010)
                             .bytes;
    EXPECT_EQ(s.host.Lines(), (std::vector<std::string>{"section 6", "header " + Hex(header)}));
    EXPECT_EQ(s.instance->s.save.runCount, 0);
}

} // namespace

// work_bounds_test.cpp: the work of a read, by counting: every VwStreamRead call does work in
// proportion to the stream bytes it reads (at the end of the data, every byte read asks the
// host again, so those reads count too) and the data bytes it delivers; the data bytes are
// bounded by what the run-length code allows for the stored bytes; and nothing is allocated
// between VwStreamOpen and VwLocalDown.
#include "fault_support.h"

#include "stream/input_stream.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>

using namespace drawenc;

namespace {

const FillData kFill{0x50, 0x10, 0x20, 0x30, 0};

Bytes Obj(int8_t kind, const Bytes &section) {
    ObjectHeader h;
    h.kind = kind;
    return Object(h, section);
}

struct Row {
    const char *name;
    std::function<Bytes()> drawing;
};
// Rows print by name (their padding bytes are not values).
void PrintTo(const Row &row, std::ostream *out) { *out << row.name; }

// Each stored byte read, or each read at the end of the data, yields at most 65,536 data
// bytes in three (0xFF 0x00 b), and a run begun in an earlier call may finish in this one.
constexpr uint64_t kRunLengthPerStreamRead = 21846; // 65,536 / 3, rounded up
constexpr uint64_t kRunCarriedOver = 65536;
// Items with no data byte of their own: the five after a record of two framing bytes (font,
// text, transform reset, group mark, break), and the closes one object may cascade through:
// 24 group levels of five items and 16 spans of two.
constexpr uint64_t kCascade = 24 * 5 + 16 * 2 + 3;

class WorkBounds : public testing::TestWithParam<Row> {};

TEST_P(WorkBounds, EachCallWorksInProportionToTheBytesItReadsAndDelivers) {
    const Bytes bytes = GetParam().drawing();
    const bool runLength = bytes.size() > 2 && bytes[2] >= 2;
    CountedRead read(bytes);
    read.session.host.breakAnswer = [](uint16_t) -> int16_t { return 1; };
    ASSERT_TRUE(read.OpenAndSection());
    uint64_t totalData = 0;
    bool ended = false;
    while (!ended) {
        ASSERT_LT(read.calls, 100000);
        const uint32_t tellBefore = StreamTell(read.session.stream);
        const int readsBefore = read.session.file.reads;
        const uint64_t dataBefore = read.DataBytes();
        const size_t eventsBefore = read.session.host.events.size();
        ended = read.ReadCall();
        // The record loop never seeks: the stored bytes it read are the distance it moved.
        const uint64_t stream = StreamTell(read.session.stream) - tellBefore;
        const uint64_t hostReads = static_cast<uint64_t>(read.session.file.reads - readsBefore);
        const uint64_t data = read.DataBytes() - dataBefore;
        const uint64_t routineCalls = read.session.host.events.size() - eventsBefore;
        totalData += data;
        SCOPED_TRACE("call " + std::to_string(read.calls));
        if (runLength) {
            EXPECT_LE(data, kRunLengthPerStreamRead * (stream + hostReads) + kRunCarriedOver);
        } else {
            EXPECT_LE(data, stream + hostReads); // one stored byte, or one read, per data byte
        }
        EXPECT_LE(routineCalls, 1 + kCascade + 3 * (stream + hostReads) + data);
    }
    // The whole drawing: no more data bytes than its stored bytes can decode to.
    const uint64_t stored = bytes.size();
    EXPECT_LE(totalData, runLength ? kRunLengthPerStreamRead * stored + kRunCarriedOver
                                   : stored + static_cast<uint64_t>(read.session.file.reads));
    EXPECT_EQ(read.AllocationsSinceOpen(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, WorkBounds,
    testing::Values(
        Row{"SamplePlain", [] { return MakeSample(false).drawing.bytes; }},
        Row{"SampleRunLength", [] { return MakeSample(true).drawing.bytes; }},
        Row{"RunsOf65536",
            [] {
                // Forty bodies of 65,535 stored in three bytes each; every run spills one
                // copy into the next body.
                Drawing d = Begin(2);
                for (int i = 0; i < 40; ++i) {
                    RecordStored(d, 4, 65535, Bytes{0xFF, 0x00, 0x07});
                    Record(d, RecTextString, Bytes{});
                }
                Record(d, RecEndOfDrawing, EndOfDrawing());
                return d.bytes;
            }},
        Row{"PointsPastTheEndRunLength",
            [] {
                // 16,383 points of a body past the end of the data: one escape read at the
                // end yields 65,535 copies of 0xFF.
                Drawing d = Begin(2);
                Record(d, RecObject, Obj(8, PolySection(kFill, 0)));
                RecordStored(d, RecPointData, 65535, Bytes{});
                return d.bytes;
            }},
        Row{"LongBodyPastTheEndPlain",
            [] {
                Drawing d = Begin(1);
                RecordStored(d, 4, 65535, Bytes(100, 1));
                return d.bytes;
            }},
        Row{"ZeroLengthStrings",
            [] {
                Drawing d = Begin(1);
                for (int i = 0; i < 25; ++i) {
                    Record(d, RecObject, Obj(20, GroupSection(kFill, 1)));
                }
                for (int i = 0; i < 17; ++i) {
                    Record(d, RecObject, Obj(2, SpanSection(1)));
                }
                for (int i = 0; i < 200; ++i) {
                    Record(d, RecTextString, Bytes{});
                }
                return d.bytes;
            }},
        Row{"LongTextLine",
            [] {
                // Sub-records that declare 255 and hold less: the line reads on past its
                // body into the end of the data.
                Drawing d = Begin(2);
                Record(d, RecTextLine, TextLine({SubRaw(9, 0xFF, Bytes{}), SubAngle(1)}));
                RecordStored(d, RecTextLine, 65535, Bytes{});
                return d.bytes;
            }}),
    [](const testing::TestParamInfo<Row> &param) { return param.param.name; });

} // namespace

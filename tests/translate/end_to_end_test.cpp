// translate/end_to_end tests: the drawing of every record type and object family, slice by slice.
#include "recording_host.h"
#include "sample_drawing.h"

#include "drawing_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class SampleDrawingRead : public ::testing::TestWithParam<uint8_t> {};

// The host stops at every break, so every call ends after one finished object (or at the end
// of the drawing) and the next opens with item 0x107.
TEST_P(SampleDrawingRead, SliceBySliceGivesEveryItemInOrder) {
    Session session(SampleDrawing(GetParam()));
    session.host.breakAnswer = [](uint16_t) -> int16_t { return 1; };
    session.OpenAndSection();
    EXPECT_EQ(session.ReadToEnd(100), 18);
    EXPECT_EQ(session.host.Lines(), SampleDrawingExpected(GetParam()));
}

// Answering 0 to kind 10 reads the whole drawing in one call: the same lines, with item 0x107
// only where the call began.
TEST_P(SampleDrawingRead, OneCallGivesTheSameItems) {
    std::vector<std::string> expected;
    for (const std::string &line : SampleDrawingExpected(GetParam())) {
        if (line == sample::ReadStartLine() && !expected.empty() &&
            expected.back() == BreakLine(10)) {
            continue;
        }
        expected.push_back(line);
    }
    Session session(SampleDrawing(GetParam()));
    session.OpenAndSection();
    EXPECT_EQ(session.ReadToEnd(2), 1);
    EXPECT_EQ(session.host.Lines(), expected);
}

INSTANTIATE_TEST_SUITE_P(PlainAndRunLength, SampleDrawingRead, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<uint8_t> &param) {
                             return param.param == 1 ? std::string("Plain")
                                                     : std::string("RunLength");
                         });

// The run-length form really uses the code: runs of repeated bytes, 0xFF stored as a run,
// and a run that crosses from one record into the next; the plain form holds 0xFF data bytes.
TEST(SampleDrawing, RunLengthFormHoldsRunsThatCrossRecords) {
    const std::vector<uint8_t> plain = SampleDrawing(1);
    const std::vector<uint8_t> packed = SampleDrawing(2);
    EXPECT_EQ(plain[2], 1);
    EXPECT_EQ(packed[2], 2);
    EXPECT_LT(packed.size(), plain.size());
    // Stored "0xFF 1 0xFF": one data byte 0xFF. Stored "0xFF 19 0x00" right before the framing
    // (68, type 7) of the next object: zeros that end one body and open the next.
    auto holds = [&](std::initializer_list<uint8_t> code) {
        return std::search(packed.begin(), packed.end(), code.begin(), code.end()) != packed.end();
    };
    EXPECT_TRUE(holds({0xFF, 0x01, 0xFF}));
    EXPECT_TRUE(holds({0xFF, 0x03, 0xFF}));
    EXPECT_TRUE(holds({0xFF, 19, 0x00, 68, drawenc::RecObject}));
    EXPECT_TRUE(holds({0xFF, 0x03, 0x05, 2, drawenc::RecObjectVersion, 0x00}));
}

} // namespace

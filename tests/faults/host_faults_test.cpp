// host_faults_test.cpp: hosts that answer the breaks in every way, and host files whose read,
// seek or tell fails.
#include "fault_support.h"

#include "stream/input_stream.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>

namespace {

Lines WholeItems(bool runLength) {
    Session session(MakeSample(runLength).drawing.bytes);
    session.OpenAndSection();
    session.ReadToEnd();
    return ItemsWithoutReadStart(session.host);
}

// ---- Break answers ----

struct BreakPolicy {
    const char *name;
    std::function<int16_t(int n)> answer; // the answer to the n-th kind-10 break, from 0
    int calls;                            // VwStreamRead calls the sample then takes
};
// Rows print by name (their padding bytes are not values).
void PrintTo(const BreakPolicy &row, std::ostream *out) { *out << row.name; }

class BreakAnswers : public testing::TestWithParam<BreakPolicy> {};

TEST_P(BreakAnswers, GiveTheSameItemsInAsManyCallsAsTheStopsAsk) {
    const BreakPolicy &policy = GetParam();
    for (bool runLength : {false, true}) {
        Sample sample = MakeSample(runLength);
        ASSERT_EQ(sample.objects, 5);
        CountedRead read(sample.drawing.bytes);
        int n = 0;
        read.session.host.breakAnswer = [&](uint16_t kind) -> int16_t {
            return kind == SoBreakDrawingEnd ? 1 : policy.answer(n++);
        };
        ASSERT_TRUE(read.ReadAll(100));
        EXPECT_EQ(read.calls, policy.calls);
        EXPECT_EQ(n, sample.objects);
        EXPECT_EQ(read.AllocationsSinceOpen(), 0);
        EXPECT_EQ(ItemsWithoutReadStart(read.session.host), WholeItems(runLength));
    }
}

// Five objects: stopping after each takes five calls and a sixth for the end record;
// alternating stops after the first, third and fifth.
INSTANTIATE_TEST_SUITE_P(
    Policies, BreakAnswers,
    testing::Values(BreakPolicy{"AlwaysGoOn", [](int) -> int16_t { return 0; }, 1},
                    BreakPolicy{"AlwaysStop", [](int) -> int16_t { return 1; }, 6},
                    BreakPolicy{"Alternate", [](int n) -> int16_t { return n % 2 == 0 ? 1 : 0; },
                                4},
                    BreakPolicy{"NegativeStops", [](int) -> int16_t { return -1; }, 6}),
    [](const testing::TestParamInfo<BreakPolicy> &param) { return param.param.name; });

// ---- A read that fails at its n-th call ----

// Taps the host file's read to note how many items the host had been given at each read.
struct ReadTap {
    static inline VwHostReadFn read = nullptr;
    static inline RecordingHost *host = nullptr;
    static inline std::vector<size_t> itemsBefore;

    static int32_t VW_CDECL Read(VwHostFile *file, void *dest, uint32_t count,
                                 uint32_t *delivered) {
        size_t items = 0;
        for (const HostEvent &e : host->events) {
            items += e.kind == HostEvent::DrawItem || e.kind == HostEvent::StateItem ? 1 : 0;
        }
        itemsBefore.push_back(items);
        return read(file, dest, count, delivered);
    }
    static void Install(Session &session) {
        read = session.file.row.row.read;
        host = &session.host;
        itemsBefore.clear();
        session.file.row.row.read = &Read;
    }
};

struct ReadFault {
    const char *name;
    uint32_t delivers;  // bytes the failing read still copies and reports
    bool failsFromThen; // every later read fails too
};
// Rows print by name (their padding bytes are not values).
void PrintTo(const ReadFault &row, std::ostream *out) { *out << row.name; }

class FailingRead : public testing::TestWithParam<ReadFault> {};

TEST_P(FailingRead, AtEveryCallEndsTheDrawingWithTheItemsBeforeIt) {
    const ReadFault &fault = GetParam();
    for (bool runLength : {false, true}) {
        const Bytes bytes = MakeSample(runLength).drawing.bytes;
        // The whole drawing, with the items given before each of its reads.
        Session whole(bytes);
        ReadTap::Install(whole);
        whole.OpenAndSection();
        whole.ReadToEnd();
        const std::vector<size_t> itemsBefore = ReadTap::itemsBefore;
        const Lines wholeItems = whole.host.ItemLines();
        const int reads = whole.file.reads;
        // The sample takes four reads plain (1,730 bytes) and three run-length (1,491).
        ASSERT_EQ(reads, runLength ? 3 : 4);

        for (int n = 1; n <= reads + 1; ++n) {
            SCOPED_TRACE(std::string(runLength ? "run-length" : "plain") + ", read " +
                         std::to_string(n) + " fails");
            CountedRead read(bytes);
            read.session.file.failReadAt = n;
            read.session.file.failedReadDelivers = fault.delivers;
            read.session.file.failReadsFromThen = fault.failsFromThen;
            bool ended = read.ReadAll(100);
            if (n == 1) {
                // The open's read yields the end of the data for the leading bytes.
                EXPECT_EQ(read.openResult, -2);
                continue;
            }
            ASSERT_TRUE(ended);
            EXPECT_EQ(read.AllocationsSinceOpen(), 0);
            Lines got = read.session.host.ItemLines();
            if (n > reads) {
                EXPECT_EQ(got, wholeItems); // a read the drawing never makes
                continue;
            }
            // Until the failing read the host sees what the whole drawing gives.
            size_t before = itemsBefore[static_cast<size_t>(n - 1)];
            ASSERT_GE(got.size(), before);
            got.resize(before);
            Lines expected(wholeItems.begin(),
                           wholeItems.begin() + static_cast<std::ptrdiff_t>(before));
            EXPECT_EQ(got, expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FailingRead,
                         testing::Values(ReadFault{"BeforeDelivering", 0, false},
                                         ReadFault{"AfterDelivering", 100, false},
                                         ReadFault{"AfterDeliveringAll", 512, false},
                                         ReadFault{"AndEveryLaterRead", 100, true}),
                         [](const testing::TestParamInfo<ReadFault> &param) {
                             return param.param.name;
                         });

TEST(FailingRead, ACountAboveTheOneAskedForIsTakenAsNothingDelivered) {
    const Bytes bytes = MakeSample(false).drawing.bytes;
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE("read " + std::to_string(n) + " reports 1024 bytes");
        CountedRead read(bytes);
        read.session.file.overReportAt = n;
        bool ended = read.ReadAll(100);
        EXPECT_EQ(read.openResult, n == 1 ? -2 : 0);
        EXPECT_TRUE(n == 1 || ended);
    }
}

// ---- Seeks and tells ----

// The open's seek to the first record and the scan's return there both land inside the
// buffer, where the cursor moves before the host file is asked: a failing host seek changes
// nothing that is read.
TEST(FailingSeek, AtTheOpenOrTheScanEndChangesNoItem) {
    for (int n : {1, 2}) {
        SCOPED_TRACE("seek " + std::to_string(n) + " fails");
        CountedRead read(MakeSample(false).drawing.bytes);
        read.session.file.failSeekAt = n;
        ASSERT_TRUE(read.ReadAll(100));
        EXPECT_EQ(ItemsWithoutReadStart(read.session.host), WholeItems(false));
    }
}

TEST(FailingSeek, OnARestoreReportsMinusOneAndReadingStillEnds) {
    CountedRead read(MakeSample(false).drawing.bytes);
    read.session.host.breakAnswer = [](uint16_t) -> int16_t { return 1; };
    ASSERT_TRUE(read.OpenAndSection());
    read.ReadCall();
    uint32_t position = 0;
    VwStreamTell(read.session.stream, &position);
    uint8_t saved[VW_SAVE_DATA_SIZE];
    VwGetData(saved, read.session.instance);
    for (int i = 0; i < 4; ++i) {
        read.ReadCall(); // past the first buffer, so the way back lies outside it
    }
    read.session.file.failSeekAt = read.session.file.seeks + 1;
    VwSetData(saved, read.session.instance);
    EXPECT_EQ(VwStreamSeek(read.session.stream, &position), -1);
    // The stream is empty at the target; the host file stands where it stood.
    EXPECT_EQ(read.session.stream->bytesLeft, 0);
    EXPECT_EQ(read.session.stream->bytesInBuffer, 0u);
    EXPECT_EQ(read.session.stream->bufferPos, position);
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
        ended = read.ReadCall();
    }
    EXPECT_TRUE(ended);
}

struct EndSeekFault {
    const char *name;
    int failSeekAt;
    int failTellAt;
};
// Rows print by name (their padding bytes are not values).
void PrintTo(const EndSeekFault &row, std::ostream *out) { *out << row.name; }

class FailingSeekFromTheEnd : public testing::TestWithParam<EndSeekFault> {};

TEST_P(FailingSeekFromTheEnd, ReportsMinusOneAndLeavesTheStreamAsItWas) {
    Session session(Bytes(1000, 0x5A));
    session.file.data[10] = 0x11;
    for (int i = 0; i < 10; ++i) {
        StreamReadByte(session.stream);
    }
    session.file.failSeekAt = GetParam().failSeekAt;
    session.file.failTellAt = GetParam().failTellAt;
    const VwInputStream before = *session.stream;
    EXPECT_EQ(StreamSeek(session.stream, 0, 2), -1);
    EXPECT_EQ(session.stream->bytesLeft, before.bytesLeft);
    EXPECT_EQ(session.stream->bytesInBuffer, before.bytesInBuffer);
    EXPECT_EQ(session.stream->bufferPos, before.bufferPos);
    EXPECT_EQ(session.stream->cursor, before.cursor);
    EXPECT_EQ(StreamReadByte(session.stream), 0x11); // the 11th byte, from the buffer
    EXPECT_EQ(StreamTell(session.stream), 11u);
}

INSTANTIATE_TEST_SUITE_P(Faults, FailingSeekFromTheEnd,
                         testing::Values(EndSeekFault{"Seek", 1, 0}, EndSeekFault{"Tell", 0, 1}),
                         [](const testing::TestParamInfo<EndSeekFault> &param) {
                             return param.param.name;
                         });

} // namespace

// truncation_test.cpp: the sample drawing cut at every byte offset, plain and run-length.
#include "fault_support.h"

#include "interface/routines.h"
#include "stream/input_stream.h"

#include <gtest/gtest.h>

namespace {

// Taps the item routines of a session to note where the stream stood at each item, so that
// the items of the whole drawing can be told apart by the record that gave them.
struct ItemTap {
    static inline VwInputStream *stream = nullptr;
    static inline SoRtnDrawItemFn draw = nullptr;
    static inline SoRtnStateItemFn state = nullptr;
    static inline std::vector<uint32_t> tells;

    static void VW_CDECL Draw(uint16_t code, uint16_t size, const void *payload, uint32_t user1,
                              uint32_t user2) {
        tells.push_back(StreamTell(stream));
        draw(code, size, payload, user1, user2);
    }
    static void VW_CDECL State(uint16_t code, uint16_t size, const void *payload, uint32_t user1,
                               uint32_t user2) {
        tells.push_back(StreamTell(stream));
        state(code, size, payload, user1, user2);
    }
    static void Install(Session &session) {
        stream = session.stream;
        draw = RoutineOf<SoRtnDrawItemFn>(session.instance, SoRtnDrawItem);
        state = RoutineOf<SoRtnStateItemFn>(session.instance, SoRtnStateItem);
        tells.clear();
        VwSetSoRtn(SoRtnDrawItem, reinterpret_cast<VwRoutine>(&Draw), session.instance);
        VwSetSoRtn(SoRtnStateItem, reinterpret_cast<VwRoutine>(&State), session.instance);
    }
};

// The items of the whole drawing, each with the stream position after it.
struct Reference {
    Lines items;
    std::vector<uint32_t> tells;
};

Reference WholeDrawing(const Bytes &bytes) {
    Session session(bytes);
    ItemTap::Install(session);
    session.OpenAndSection();
    session.ReadToEnd();
    Reference r{session.host.ItemLines(), ItemTap::tells};
    // Drop the call's 0x107 from both lists, in step.
    for (size_t i = r.items.size(); i > 0; --i) {
        if (r.items[i - 1].rfind("state 0107 ", 0) == 0) {
            r.items.erase(r.items.begin() + static_cast<std::ptrdiff_t>(i - 1));
            r.tells.erase(r.tells.begin() + static_cast<std::ptrdiff_t>(i - 1));
        }
    }
    return r;
}

int KindTwoBreaks(const RecordingHost &host) {
    int n = 0;
    for (const HostEvent &e : host.events) {
        n += e.kind == HostEvent::Break && e.code == SoBreakDrawingEnd ? 1 : 0;
    }
    return n;
}

class Truncation : public testing::TestWithParam<bool> {};

TEST_P(Truncation, EveryCutEndsAndKeepsTheItemsOfItsWholeRecords) {
    const Sample sample = MakeSample(GetParam());
    const Bytes &whole = sample.drawing.bytes;
    const Reference reference = WholeDrawing(whole);
    ASSERT_GT(reference.items.size(), 20u);

    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE("cut keeps " + std::to_string(cut) + " of " + std::to_string(whole.size()));
        CountedRead read(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        // Answering 0 to kind 2 tells the two ends apart: the end record's break reads on
        // into the end of the data, whose own kind-2 break ends the call whatever the answer.
        read.session.host.breakAnswer = [](uint16_t) -> int16_t { return 0; };
        bool ended = read.ReadAll(4);
        if (cut <= 1) {
            EXPECT_EQ(read.openResult, -2);
            continue;
        }
        ASSERT_EQ(read.openResult, 0);
        ASSERT_TRUE(ended);
        EXPECT_EQ(read.calls, 1);
        const bool keepsEndType = cut == whole.size();
        EXPECT_EQ(KindTwoBreaks(read.session.host), keepsEndType ? 2 : 1);
        EXPECT_EQ(read.AllocationsSinceOpen(), 0);

        // The records that lie wholly before the cut give exactly the whole drawing's items.
        size_t wholeEnd = 9;
        for (size_t end : sample.recordEnds) {
            if (end <= cut) {
                wholeEnd = end;
            }
        }
        Lines expected;
        for (size_t i = 0; i < reference.items.size(); ++i) {
            if (reference.tells[i] <= wholeEnd) {
                expected.push_back(reference.items[i]);
            }
        }
        Lines got = ItemsWithoutReadStart(read.session.host);
        ASSERT_GE(got.size(), expected.size());
        got.resize(expected.size());
        EXPECT_EQ(got, expected);

        // A later call ends at once: item 0x107, then the end of the data again.
        read.session.host.Clear();
        EXPECT_TRUE(read.ReadCall());
        EXPECT_EQ(read.session.host.Lines(), (Lines{"state 0107 2 0100", "break 2"}));
    }
}

INSTANTIATE_TEST_SUITE_P(PlainAndRunLength, Truncation, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &param) {
                             return param.param ? "RunLength" : "Plain";
                         });

} // namespace

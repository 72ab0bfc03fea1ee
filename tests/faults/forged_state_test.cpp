// forged_state_test.cpp: VwSetData with saved states that no reading position gave: levels
// and counts far out of range, and random bytes. Reading on touches nothing outside the
// arrays they index: the routine slots, the user values and the drawing header stay.
#include "fault_support.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstddef>
#include <cstring>
#include <random>

namespace {

// Reads the sample's first object (stopping after every object), forges the saved state
// with `forge`, and reads on to the end.
struct ForgedRead {
    CountedRead read;
    Lines itemsAfter;
    bool ended = false;
    bool sameHostPart = false;
    Bytes given;
    Bytes takenBack;

    template <typename Forge>
    ForgedRead(bool runLength, Forge forge) : read(MakeSample(runLength).drawing.bytes) {
        read.session.host.breakAnswer = [](uint16_t) -> int16_t { return 1; };
        if (!read.OpenAndSection()) {
            ADD_FAILURE() << "the sample does not open";
            return;
        }
        InstanceSnapshot snapshot(read.session.instance);
        read.ReadCall();
        given.resize(VW_SAVE_DATA_SIZE);
        VwGetData(given.data(), read.session.instance);
        forge(given);
        VwSetData(given.data(), read.session.instance);
        takenBack.resize(VW_SAVE_DATA_SIZE);
        VwGetData(takenBack.data(), read.session.instance);
        read.session.host.Clear();
        for (int i = 0; i < 200 && !ended; ++i) {
            ended = read.ReadCall();
        }
        itemsAfter = ItemsWithoutReadStart(read.session.host);
        sameHostPart = snapshot.Same(read.session.instance);
    }
};

Lines UnforgedItemsAfterFirstCall(bool runLength) {
    return ForgedRead(runLength, [](Bytes &) {}).itemsAfter;
}

struct Forgery {
    const char *name;
    size_t offset; // of a 16-bit field of VwSaveData
    int16_t value;
};
// Rows print by name (their padding bytes are not values).
void PrintTo(const Forgery &row, std::ostream *out) { *out << row.name; }

class OutOfRange : public testing::TestWithParam<Forgery> {};

// After the first object no group, span or list is open and one font entry is read: every
// forged value here reads as that state (no group, no span, no list, an empty table whose
// entry 0 is the one entry), so the items are those of the unforged read.
TEST_P(OutOfRange, ReadsAsNothingOpenAndGivesTheUnforgedItems) {
    const Forgery &f = GetParam();
    for (bool runLength : {false, true}) {
        ForgedRead forged(runLength, [&](Bytes &state) {
            std::memcpy(state.data() + f.offset, &f.value, sizeof f.value);
        });
        EXPECT_TRUE(forged.ended);
        EXPECT_TRUE(forged.sameHostPart);
        EXPECT_EQ(forged.takenBack, forged.given); // VwSetData copies, checks nothing
        EXPECT_EQ(forged.read.AllocationsSinceOpen(), 0);
        EXPECT_EQ(forged.itemsAfter, UnforgedItemsAfterFirstCall(runLength));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, OutOfRange,
    testing::Values(Forgery{"GroupLevel24", offsetof(VwSaveData, groupLevel), 24},
                    Forgery{"GroupLevelFar", offsetof(VwSaveData, groupLevel), 32767},
                    Forgery{"GroupLevelMinus2", offsetof(VwSaveData, groupLevel), -2},
                    Forgery{"GroupLevelMost", offsetof(VwSaveData, groupLevel), -32768},
                    Forgery{"SpanTop16", offsetof(VwSaveData, spanTop), 16},
                    Forgery{"SpanTopFar", offsetof(VwSaveData, spanTop), 9999},
                    Forgery{"SpanTopMinus7", offsetof(VwSaveData, spanTop), -7},
                    Forgery{"SpanStateLevelFar", offsetof(VwSaveData, spanStateLevel), 300},
                    Forgery{"FontCount16", offsetof(VwSaveData, fontCount), 16},
                    Forgery{"FontCountFar", offsetof(VwSaveData, fontCount), 20000},
                    Forgery{"FontCountMinus1", offsetof(VwSaveData, fontCount), -1},
                    Forgery{"PendingPointsMinus1", offsetof(VwSaveData, pendingPoints), -1},
                    Forgery{"PendingPointsMost", offsetof(VwSaveData, pendingPoints), -32768}),
    [](const testing::TestParamInfo<Forgery> &param) { return param.param.name; });

TEST(RandomSavedState, ReadsOnWithoutTouchingTheHostsPartOrTheHeader) {
    std::mt19937 rng(20260322);
    for (int round = 0; round < 64; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Bytes random(VW_SAVE_DATA_SIZE);
        for (uint8_t &b : random) {
            b = static_cast<uint8_t>(rng());
        }
        ForgedRead forged(round % 2 == 1, [&](Bytes &state) { state = random; });
        EXPECT_TRUE(forged.ended);
        EXPECT_TRUE(forged.sameHostPart);
        EXPECT_EQ(forged.takenBack, random);
        EXPECT_EQ(forged.read.AllocationsSinceOpen(), 0);
    }
}

} // namespace

// info_test.cpp: the answers of VwGetInfo and the 464-byte copies of VwGetData and VwSetData.
#include "host_file.h"
#include "interface/instance.h"
#include "stream/input_stream.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Marks the bytes that VwGetInfo did not write.
constexpr uint8_t kUntouched = 0xAA;

// The place handed to VwGetInfo, filled with a byte that no answer ends in.
struct Answer {
    // 32 bytes are well beyond the longest answer tested, the 12 of the build date, so a write
    // that runs too far stays inside the vector and is seen.
    Bytes bytes = Bytes(32, kUntouched);
    // Neither of the two results the tests expect, 1 for a known id and 0 for an unknown one.
    int32_t result = -1;
    explicit Answer(uint16_t id) { result = VwGetInfo(bytes.data(), id); }
    Bytes Head(size_t n) const { return Bytes(bytes.begin(), bytes.begin() + n); }
    // Takes the length of the expected answer; with 0 it checks that nothing at all was written.
    bool UntouchedFrom(size_t n) const {
        for (size_t i = n; i < bytes.size(); ++i) {
            if (bytes[i] != kUntouched) {
                return false;
            }
        }
        return true;
    }
};

TEST(VwGetInfo, SixteenBitAnswersWriteExactlyTwoBytes) {
    struct Case {
        uint16_t id;
        Bytes written;
    };
    // The bytes are in little-endian order: 464 is 0x01D0 and gives D0 01, 2764 is 0x0ACC and
    // gives CC 0A.
    const Case cases[] = {
        {1, {0xD0, 0x01}},  // 464, the saved state
        {2, {0xCC, 0x0A}},  // 2764, the filter's part of the instance
        {3, {0x00, 0x00}},  //
        {4, {0x90, 0x01}},  // 400
        {5, {0x9A, 0x01}},  // 410
        {6, {0x01, 0x00}},  // one format
        {7, {0xED, 0x05}},  // its file-type id, 1517
        {10, {0x00, 0x00}}, //
        {11, {0x00, 0x00}}, //
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const Answer a(c.id);
        EXPECT_EQ(a.result, 1);
        EXPECT_EQ(a.Head(2), c.written);
        EXPECT_TRUE(a.UntouchedFrom(2));
    }
}

TEST(VwGetInfo, SizesAreThoseOfTheRealLayout) {
    uint16_t saveSize = 0;
    uint16_t ownSize = 0;
    VwGetInfo(&saveSize, 1);
    VwGetInfo(&ownSize, 2);
    EXPECT_EQ(saveSize, sizeof(VwSaveData));
    // The filter's own part ends where the routine slots begin, so a field added before soRtns
    // changes this answer.
    EXPECT_EQ(ownSize, offsetof(VwInstance, soRtns));
}

TEST(VwGetInfo, MarkerIsTheHeadersConstantInFourBytes) {
    const Answer a(12);
    EXPECT_EQ(a.result, 1);
    const uint32_t m = VW_INFO_MARKER;
    // Takes the constant apart from its lowest byte up, the order in which the answer must lie in
    // memory.
    EXPECT_EQ(a.Head(4), (Bytes{static_cast<uint8_t>(m), static_cast<uint8_t>(m >> 8),
                                static_cast<uint8_t>(m >> 16), static_cast<uint8_t>(m >> 24)}));
    EXPECT_TRUE(a.UntouchedFrom(4));
}

bool Digit(uint8_t c) { return c >= '0' && c <= '9'; }
// A space in the tens place counts as 0, so " 7" gives 7 and "23" gives 23.
int Two(uint8_t tens, uint8_t ones) { return (tens == ' ' ? 0 : tens - '0') * 10 + (ones - '0'); }

TEST(VwGetInfo, BuildDateIsTwelveBytesMonthDayYear) {
    const Answer a(8);
    EXPECT_EQ(a.result, 1);
    EXPECT_TRUE(a.UntouchedFrom(12));
    const Bytes d = a.Head(12);
    // The twelfth byte is the terminating zero after eleven characters such as "Jan  7 2024".
    EXPECT_EQ(d[11], 0);
    const std::string month(d.begin(), d.begin() + 3);
    const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    ASSERT_NE(months.find(month), std::string::npos) << month;
    // A real month starts at a multiple of 3. Letters that straddle two names, such as "anF" at
    // index 1, are found too but fail here.
    EXPECT_EQ(months.find(month) % 3, 0u) << month;
    EXPECT_EQ(d[3], ' ');
    // The day takes two places, a space in front of a single digit.
    EXPECT_TRUE(d[4] == ' ' || (d[4] >= '1' && d[4] <= '3'));
    EXPECT_TRUE(Digit(d[5]));
    const int day = Two(d[4], d[5]);
    EXPECT_GE(day, 1);
    EXPECT_LE(day, 31);
    EXPECT_EQ(d[6], ' ');
    for (int i = 7; i < 11; ++i) {
        EXPECT_TRUE(Digit(d[i])) << i;
    }
}

TEST(VwGetInfo, BuildTimeIsNineBytesOfHoursMinutesSeconds) {
    const Answer a(9);
    EXPECT_EQ(a.result, 1);
    EXPECT_TRUE(a.UntouchedFrom(9));
    const Bytes t = a.Head(9);
    EXPECT_EQ(t[8], 0);
    EXPECT_EQ(t[2], ':');
    EXPECT_EQ(t[5], ':');
    for (int i : {0, 1, 3, 4, 6, 7}) {
        EXPECT_TRUE(Digit(t[i])) << i;
    }
    EXPECT_LE(Two(t[0], t[1]), 23);
    EXPECT_LE(Two(t[3], t[4]), 59);
    // 60 rather than 59 leaves room for a leap second.
    EXPECT_LE(Two(t[6], t[7]), 60);
}

TEST(VwGetInfo, OtherIdsAnswer0AndWriteNothing) {
    // 0 and 13 are the nearest ids outside 1 to 12; the large ones have the top bit of the 16-bit
    // id set.
    for (uint16_t id : {0, 13, 14, 100, 0x8000, 0xFFFF}) {
        SCOPED_TRACE(id);
        const Answer a(id);
        EXPECT_EQ(a.result, 0);
        EXPECT_TRUE(a.UntouchedFrom(0));
    }
}

// ---- VwGetData and VwSetData ----

// An instance whose every byte is set, the routine slots and user values included.
struct Patterned {
    VwInstance *instance = VwAllocProc();
    uint8_t *bytes() { return reinterpret_cast<uint8_t *>(instance); }
    explicit Patterned(uint8_t seed) {
        for (size_t i = 0; i < sizeof(VwInstance); ++i) {
            // 13 is odd, so the bytes go through all 256 values before repeating: seed 7 gives 7,
            // 20, 33 and so on. The routine slots then hold meaningless pointers and must not be
            // called.
            bytes()[i] = static_cast<uint8_t>(seed + i * 13);
        }
    }
    ~Patterned() { VwFreeProc(instance); }
    Patterned(const Patterned &) = delete;
    Patterned &operator=(const Patterned &) = delete;
    Bytes All() { return Bytes(bytes(), bytes() + sizeof(VwInstance)); }
};

TEST(VwGetData, CopiesTheFirst464BytesAndNoMore) {
    Patterned p(7);
    const Bytes before = p.All();
    // The 16 extra bytes show whether the copy runs past 464.
    Bytes saved(VW_SAVE_DATA_SIZE + 16, 0xEE);
    VwGetData(saved.data(), p.instance);
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + VW_SAVE_DATA_SIZE),
              Bytes(before.begin(), before.begin() + VW_SAVE_DATA_SIZE));
    EXPECT_EQ(Bytes(saved.begin() + VW_SAVE_DATA_SIZE, saved.end()), Bytes(16, 0xEE));
    EXPECT_EQ(p.All(), before);
}

TEST(VwSetData, OverwritesTheFirst464BytesAndNoMore) {
    Patterned p(7);
    MemoryHostFile file(Bytes(100, 0x42));
    VwInputStream *stream = StreamCreate(file.host());
    // Makes the stream read its first buffer, so it has a state that could be disturbed. This is
    // the single host call counted at the end.
    StreamReadByte(stream);
    p.instance->s.stream = stream;
    VwInputStream streamBefore;
    std::memcpy(&streamBefore, stream, sizeof streamBefore);
    // Taken after the stream pointer is stored, so that the pointer is part of what is compared.
    Bytes expected = p.All();

    Bytes saved(VW_SAVE_DATA_SIZE + 16);
    for (size_t i = 0; i < saved.size(); ++i) {
        saved[i] = static_cast<uint8_t>(200 - i * 3);
    }
    // Only the first 464 of the 480 source bytes may arrive; the rest of the instance keeps its
    // pattern.
    std::copy(saved.begin(), saved.begin() + VW_SAVE_DATA_SIZE, expected.begin());
    VwSetData(saved.data(), p.instance);
    EXPECT_EQ(p.All(), expected);
    // Neither the stream nor the host file moved.
    EXPECT_EQ(std::memcmp(&streamBefore, stream, sizeof streamBefore), 0);
    EXPECT_EQ(file.calls.size(), 1u);
    // The stream was created here and put into the instance by hand, and the destructor of
    // Patterned frees only the instance.
    StreamDestroy(stream);
}

TEST(VwSetData, RestoresWhatVwGetDataSaved) {
    Patterned p(7);
    uint8_t saved[VW_SAVE_DATA_SIZE];
    VwGetData(saved, p.instance);
    const Bytes before = p.All();
    // Wipes exactly the saved part, so the match below can come only from VwSetData putting it
    // back.
    std::memset(p.instance, 0, VW_SAVE_DATA_SIZE);
    VwSetData(saved, p.instance);
    EXPECT_EQ(p.All(), before);
}

} // namespace

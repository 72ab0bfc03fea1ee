// entry_test.cpp: the entry table, instances and streams, the routine slots and the user values.
#include "drawing_encoder.h"
#include "host_file.h"
#include "interface/instance.h"
#include "platform/memory_testing.h"
#include "recording_host.h"
#include "stream/input_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Casts an entry point of any signature to the one pointer type the table holds. The results are
// only compared with table entries, not called through, so the lost signature does no harm.
template <typename Fn> VwEntry E(Fn fn) { return reinterpret_cast<VwEntry>(fn); }
// The same cast for the routine slots. A slot that a test calls itself is first cast back to its
// own type.
template <typename Fn> VwRoutine R(Fn fn) { return reinterpret_cast<VwRoutine>(fn); }

// Fills the table before VwGetRtns runs, so an entry still equal to it afterwards was not written.
void VW_CDECL Sentinel() {}
// Stands for a routine the host installed; a slot holding it can be told from one that VwLocalUp
// has reset.
void VW_CDECL Marker() {}

// Restores the allocator after a test that made it fail.
struct FailingAllocations {
    // With 0 the very next allocation fails. The destructor puts back -1 even when a failed ASSERT
    // leaves the test early, so later tests can allocate again.
    FailingAllocations() { gMemoryTestHooks.failAfter = 0; }
    ~FailingAllocations() { gMemoryTestHooks.failAfter = -1; }
};

// An instance with a stream over an empty memory file.
struct Document {
    // Declared first, so it is built before the stream that reads through it and destroyed after
    // the destructor body has taken that stream down.
    MemoryHostFile file;
    VwInstance *instance = VwAllocProc();
    VwInputStream *stream = nullptr;
    // The instance already exists here, as member initializers run before the constructor body.
    // VwLocalUp fills its slots and creates the stream.
    Document() { VwLocalUp(file.host(), &stream, instance); }
    ~Document() {
        VwHostFile *back = nullptr;
        // The pointer handed back is dropped, because the file object is this struct's own member.
        VwLocalDown(stream, &back);
        VwFreeProc(instance);
    }
    // A copy would take down the same stream and free the same instance a second time.
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;
};

// The slots lie packed behind the filter's 2764 bytes, unaligned for a pointer on 64-bit
// targets: they are read by value, never bound to a reference.
VwRoutine Slot(const VwInstance *instance, int slot) { return instance->soRtns[slot]; }

// Slot index of each id: 1 to 13, then 15, 16, 14, then 17 to 60.
int SlotOf(int id) {
    // Only 14, 15 and 16 are out of line; the rest sit at id - 1. So 13 is in slot 12, 15 in 13,
    // 16 in 14, 14 in 15, 17 in 16 and 60 in 59.
    switch (id) {
    case 15:
        return 13;
    case 16:
        return 14;
    case 14:
        return 15;
    default:
        return id - 1;
    }
}

// The capacity decides about entry 18 alone. The first 18 entries are written even for a capacity
// of 0, so a caller must have room for them whatever number it passes.
TEST(VwGetRtns, WritesTheEighteenEntriesAndEntry18OnlyWithRoomFor19) {
    // Entries 15 and 16 are expected to be null, which differs from left alone: an untouched entry
    // would still hold Sentinel.
    const VwEntry expected[18] = {
        E(&VwStreamOpen), E(&VwStreamSection),    E(&VwStreamRead),  E(&VwStreamTell),
        E(&VwStreamSeek), E(&VwGetInfo),          E(&VwGetData),     E(&VwSetData),
        E(&VwLocalUp),    E(&VwLocalDown),        E(&VwAllocProc),   E(&VwFreeProc),
        E(&VwSetUser),    E(&VwSetSoRtn),         E(&VwStreamClose), nullptr,
        nullptr,          E(&VwStreamReadRecord),
    };
    struct Case {
        uint16_t capacity;
        bool writes18;
    };
    // 18 and 19 lie on either side of the limit. 0xFFFF shows that the capacity is taken as
    // unsigned, since as a signed 16-bit number it would be -1 and fail the test for room.
    const Case cases[] = {{0, false}, {1, false}, {17, false},   {18, false},
                          {19, true}, {20, true}, {0xFFFF, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.capacity);
        // At most 19 entries are written; the last two places catch a write past them, even when
        // the capacity claims more room.
        VwEntry table[21];
        for (VwEntry &e : table) {
            e = &Sentinel;
        }
        VwGetRtns(table, c.capacity);
        for (int i = 0; i < 18; ++i) {
            EXPECT_EQ(table[i], expected[i]) << "entry " << i;
        }
        EXPECT_EQ(table[18], c.writes18 ? E(&VwDoSpecial) : E(&Sentinel));
        EXPECT_EQ(table[19], E(&Sentinel));
        EXPECT_EQ(table[20], E(&Sentinel));
    }
}

TEST(VwAllocProc, GivesAZeroFilledInstanceOrNullWithoutMemory) {
    VwInstance *a = VwAllocProc();
    VwInstance *b = VwAllocProc();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // Comparing the raw bytes covers the slots, the user values and any padding at once.
    const Bytes zeros(sizeof(VwInstance), 0);
    EXPECT_EQ(std::memcmp(a, zeros.data(), zeros.size()), 0);
    EXPECT_EQ(Slot(a, 0), nullptr); // no slot is set before VwLocalUp
    VwFreeProc(a);
    VwFreeProc(b);

    // Comes after both instances are freed and holds until the test ends, so the call below is
    // refused its block.
    FailingAllocations failing;
    EXPECT_EQ(VwAllocProc(), nullptr);
}

TEST(VwFreeProc, NullReferenceDoesNothing) { VwFreeProc(nullptr); }

// The test build's hooks: every block asked for counts as an allocation, and a block is live
// from the moment it is granted until it is freed.
TEST(MemoryTestHooks, CountAllocationsAndLiveBlocks) {
    // The hooks count across the whole process, so the test works with differences from these
    // starting values and does not depend on which tests ran before.
    const int64_t allocations = gMemoryTestHooks.allocations;
    const int64_t live = gMemoryTestHooks.liveBlocks;
    using Counts = std::pair<int64_t, int64_t>; // allocations, live blocks
    auto counts = [&] {
        return Counts{gMemoryTestHooks.allocations - allocations,
                      gMemoryTestHooks.liveBlocks - live};
    };
    MemoryHostFile file;
    VwInstance *instance = VwAllocProc();
    EXPECT_EQ(counts(), Counts(1, 1));
    VwInputStream *stream = nullptr;
    VwLocalUp(file.host(), &stream, instance);
    // VwLocalUp adds exactly one block, the stream; VwLocalDown gives that one back and leaves the
    // instance to VwFreeProc.
    EXPECT_EQ(counts(), Counts(2, 2));
    VwHostFile *back = nullptr;
    VwLocalDown(stream, &back);
    EXPECT_EQ(counts(), Counts(2, 1));
    VwFreeProc(instance);
    // Freeing null must not lower the live count, or it would end at -1 instead of 0.
    VwFreeProc(nullptr);
    EXPECT_EQ(counts(), Counts(2, 0));
    {
        FailingAllocations failing; // asked for, not granted: counted, never live
        EXPECT_EQ(VwAllocProc(), nullptr);
    }
    EXPECT_EQ(counts(), Counts(3, 0));
}

TEST(VwLocalUp, ResetsEverySlotAndNothingElse) {
    MemoryHostFile file;
    VwInstance *instance = VwAllocProc();
    VwSetUser(0xDEADBEEF, 0x01234567, instance);
    VwSetSoRtn(52, R(&Marker), instance); // installed too early: VwLocalUp replaces it
    // A nonzero value in the instance's own part, so a VwLocalUp that cleared this part would show
    // up in the comparison below.
    instance->s.save.runCount = 0x1234;
    uint8_t ownBefore[VW_INSTANCE_OWN];
    // Taken after the write above and before VwLocalUp, so the 0x1234 is among the bytes that must
    // survive.
    std::memcpy(ownBefore, instance, sizeof ownBefore);

    VwInputStream *stream = nullptr;
    VwLocalUp(file.host(), &stream, instance);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->hostFile, file.host());
    // Creating the stream asks the host for nothing; the first read comes later.
    EXPECT_TRUE(file.calls.empty());
    for (int slot = 0; slot < VW_ROUTINE_SLOTS; ++slot) {
        // After the reset a slot is neither null nor the early Marker, so it can be called without
        // a check.
        EXPECT_NE(Slot(instance, slot), nullptr) << slot;
        EXPECT_NE(Slot(instance, slot), R(&Marker)) << slot;
    }
    EXPECT_EQ(instance->user1, 0xDEADBEEFu);
    EXPECT_EQ(instance->user2, 0x01234567u);
    EXPECT_EQ(std::memcmp(ownBefore, instance, sizeof ownBefore), 0);

    VwSetSoRtn(52, R(&Marker), instance); // installed after it: stays
    // Id 52 belongs in slot 51.
    EXPECT_EQ(Slot(instance, 51), R(&Marker));

    VwHostFile *back = nullptr;
    VwLocalDown(stream, &back);
    EXPECT_EQ(back, file.host());
    EXPECT_TRUE(file.calls.empty()); // the host's object is handed back untouched
    VwFreeProc(instance);
}

TEST(VwLocalUp, WithoutMemoryGivesANullHandleAndStillResetsTheSlots) {
    MemoryHostFile file;
    VwInstance *instance = VwAllocProc();
    VwSetSoRtn(13, R(&Marker), instance);
    // Starts as a non-null pointer that is never followed, so the null found below must have been
    // written by VwLocalUp.
    VwInputStream *stream = reinterpret_cast<VwInputStream *>(&file);
    {
        FailingAllocations failing;
        VwLocalUp(file.host(), &stream, instance);
    }
    EXPECT_EQ(stream, nullptr);
    // Id 13 belongs in slot 12. The slots lie inside the instance, so resetting them needs no
    // memory and works although the stream could not be created.
    EXPECT_NE(Slot(instance, 12), R(&Marker));
    EXPECT_NE(Slot(instance, 12), nullptr);

    // Taking back the file object from the null handle gives null, instead of following it.
    VwHostFile *back = file.host();
    // Starts from a non-null value for the same reason: the null result has to come from
    // VwLocalDown.
    VwLocalDown(stream, &back);
    EXPECT_EQ(back, nullptr);
    VwFreeProc(instance);
}

TEST(SoRtnNothing, OneRoutinePerCallShapeAndTheBreakOneAnswers0) {
    Document doc;
    const VwRoutine brk = Slot(doc.instance, SlotOf(SoRtnBreak));
    const VwRoutine section = Slot(doc.instance, SlotOf(SoRtnSectionKind));
    const VwRoutine header = Slot(doc.instance, SlotOf(SoRtnDrawingHeader));
    const VwRoutine draw = Slot(doc.instance, SlotOf(SoRtnDrawItem));
    const VwRoutine state = Slot(doc.instance, SlotOf(SoRtnStateItem));
    // A set drops equal pointers, so a size of 4 means that no two of these routines are the same.
    EXPECT_EQ(std::set<VwRoutine>({brk, section, header, draw}).size(), 4u);
    EXPECT_EQ(draw, state); // the two item routines share one call shape

    // Each is called through its own type.
    EXPECT_EQ(reinterpret_cast<SoRtnBreakFn>(brk)(SoBreakObjectDone, 0, 1, 2), 0);
    EXPECT_EQ(reinterpret_cast<SoRtnBreakFn>(brk)(SoBreakDrawingEnd, 0, 1, 2), 0);
    reinterpret_cast<SoRtnSectionKindFn>(section)(6, 1, 2);
    VwDrawingHeader h{};
    reinterpret_cast<SoRtnDrawingHeaderFn>(header)(&h, 1, 2);
    reinterpret_cast<SoRtnDrawItemFn>(draw)(VW_ITEM_GROUP_END, 0, nullptr, 1, 2);
    // The literal is two bytes long, 0x01 and its terminating zero, which matches the size of 2.
    reinterpret_cast<SoRtnStateItemFn>(state)(VW_ITEM_READ_START, 2, "\x01", 1, 2);
}

TEST(VwSetSoRtn, EachIdHasItsOwnSlotAndNullBringsBackTheDoNothingRoutine) {
    Document doc;
    VwRoutine reset[VW_ROUTINE_SLOTS];
    // The state right after VwLocalUp, which a null routine has to bring back.
    std::memcpy(reset, doc.instance->soRtns, sizeof reset);
    for (int id = 1; id <= VW_ROUTINE_SLOTS; ++id) {
        SCOPED_TRACE(id);
        VwSetSoRtn(static_cast<int16_t>(id), R(&Marker), doc.instance);
        for (int slot = 0; slot < VW_ROUTINE_SLOTS; ++slot) {
            // Looks at all the slots for each id, so a routine stored in the wrong place is caught
            // as well as one that is missing.
            EXPECT_EQ(Slot(doc.instance, slot), slot == SlotOf(id) ? R(&Marker) : reset[slot])
                << "slot " << slot;
        }
        VwSetSoRtn(static_cast<int16_t>(id), nullptr, doc.instance);
        // Also makes sure that the next id starts from the reset state, with no Marker left over.
        EXPECT_EQ(std::memcmp(reset, doc.instance->soRtns, sizeof reset), 0);
    }
}

TEST(VwSetSoRtn, IdsOutside1To60ChangeNothing) {
    Document doc;
    std::vector<uint8_t> before(sizeof(VwInstance));
    std::memcpy(before.data(), doc.instance, before.size());
    // 0 and 61 are the nearest ids outside the range, and the two extremes show that no 16-bit
    // value reaches memory beyond the slots.
    for (int16_t id : {int16_t{0}, int16_t{61}, int16_t{-1}, int16_t{-32768}, int16_t{32767}}) {
        SCOPED_TRACE(id);
        VwSetSoRtn(id, R(&Marker), doc.instance);
        EXPECT_EQ(std::memcmp(before.data(), doc.instance, before.size()), 0);
    }
}

TEST(VwSetUser, StoresBothValuesAsGiven) {
    VwInstance *instance = VwAllocProc();
    EXPECT_EQ(instance->user1, 0u);
    EXPECT_EQ(instance->user2, 0u);
    // Both values have their top bit set, so narrowing or a signed conversion on the way would
    // change them.
    VwSetUser(0xFFFFFFFF, 0x80000001, instance);
    EXPECT_EQ(instance->user1, 0xFFFFFFFFu);
    EXPECT_EQ(instance->user2, 0x80000001u);
    VwFreeProc(instance);
}

// ---- The user values on the routine calls of a real drawing ----

struct UserValuesSeen {
    std::set<int> routines; // the ids that were called
    std::vector<std::pair<uint32_t, uint32_t>> values;
};
// Global because the routines are plain function pointers, and the user values, which could
// otherwise carry a pointer, are what is being tested. A test must clear it before reading.
UserValuesSeen gSeen;

void Saw(int id, uint32_t user1, uint32_t user2) {
    gSeen.routines.insert(id);
    gSeen.values.emplace_back(user1, user2);
}
int16_t VW_CDECL SeenBreak(uint16_t kind, uint32_t, uint32_t user1, uint32_t user2) {
    Saw(SoRtnBreak, user1, user2);
    // Answers 1 only at the end of the drawing and 0 at other breaks, so a single VwStreamRead
    // runs through all objects.
    return kind == SoBreakDrawingEnd ? 1 : 0;
}
void VW_CDECL SeenSection(uint16_t, uint32_t user1, uint32_t user2) {
    Saw(SoRtnSectionKind, user1, user2);
}
void VW_CDECL SeenHeader(const void *, uint32_t user1, uint32_t user2) {
    Saw(SoRtnDrawingHeader, user1, user2);
}
void VW_CDECL SeenDraw(uint16_t, uint16_t, const void *, uint32_t user1, uint32_t user2) {
    Saw(SoRtnDrawItem, user1, user2);
}
void VW_CDECL SeenState(uint16_t, uint16_t, const void *, uint32_t user1, uint32_t user2) {
    Saw(SoRtnStateItem, user1, user2);
}

// A drawing of `lines` line objects and its end.
Bytes LineDrawing(int lines) {
    using namespace drawenc;
    Drawing d = Begin(1);
    for (int i = 0; i < lines; ++i) {
        ObjectHeader h;
        h.kind = 6;
        const auto n = static_cast<int16_t>(10 * i);
        Record(d, RecObject, Object(h, LineSection({n, 1}, {2, n})));
    }
    Record(d, RecEndOfDrawing, EndOfDrawing());
    return d.bytes;
}

TEST(VwSetUser, ValuesArriveUnchangedAsTheLastTwoArgumentsOfEveryCall) {
    MemoryHostFile file(LineDrawing(1));
    VwInstance *instance = VwAllocProc();
    VwSetUser(0xFFFFFFFF, 0x80000001, instance); // before VwLocalUp, which keeps them
    VwInputStream *stream = nullptr;
    VwLocalUp(file.host(), &stream, instance);
    // The routines have to be installed after VwLocalUp, which would replace them, and before
    // VwStreamOpen, so that no call is missed.
    VwSetSoRtn(SoRtnBreak, R(&SeenBreak), instance);
    VwSetSoRtn(SoRtnSectionKind, R(&SeenSection), instance);
    VwSetSoRtn(SoRtnDrawingHeader, R(&SeenHeader), instance);
    VwSetSoRtn(SoRtnDrawItem, R(&SeenDraw), instance);
    VwSetSoRtn(SoRtnStateItem, R(&SeenState), instance);
    gSeen = {};

    VwOpenInfo info{};
    // Reading makes sense only after a successful open, which answers 0; ASSERT stops the test
    // otherwise.
    ASSERT_EQ(VwStreamOpen(stream, VW_FILE_TYPE_ID, nullptr, &info, instance), 0);
    VwStreamSection(stream, instance);
    VwStreamRead(stream, instance);

    // Requires all five routines to have been called, so the loop below cannot pass on an empty
    // list.
    EXPECT_EQ(gSeen.routines, (std::set<int>{SoRtnBreak, SoRtnSectionKind, SoRtnDrawingHeader,
                                             SoRtnDrawItem, SoRtnStateItem}));
    for (const auto &[user1, user2] : gSeen.values) {
        EXPECT_EQ(user1, 0xFFFFFFFFu);
        EXPECT_EQ(user2, 0x80000001u);
    }
    VwHostFile *back = nullptr;
    VwLocalDown(stream, &back);
    VwFreeProc(instance);
}

// The host's lines for a drawing read one object per VwStreamRead call; `between` runs
// between the calls.
std::vector<std::string> ReadInSlices(const Bytes &drawing, void (*between)(),
                                      bool dropDrawItems = false) {
    Session s(drawing);
    if (dropDrawItems) {
        VwSetSoRtn(SoRtnDrawItem, nullptr, s.instance);
    }
    // Answering 1 at every break ends each Read there, which gives one object per call.
    s.host.breakAnswer = [](uint16_t) -> int16_t { return 1; };
    s.OpenAndSection();
    // Three calls fit a drawing of two lines: one for each object and one for the end.
    for (int call = 0; call < 3; ++call) {
        s.Read();
        between();
    }
    return s.host.Lines();
}

void Nothing() {}
void CloseAndTheRest() {
    // These entry points take no arguments, so they are called without an instance or a stream.
    VwStreamClose();
    VwStreamReadRecord();
    VwDoSpecial();
    VwGetSectionData();
    VwSetSectionData();
}

TEST(DoNothingEntryPoints, ReadingGoesOnAfterThemAsBefore) {
    const Bytes drawing = LineDrawing(2);
    const std::vector<std::string> plain = ReadInSlices(drawing, &Nothing);
    EXPECT_EQ(ReadInSlices(drawing, &CloseAndTheRest), plain);
    // Two objects and the end: three calls, each ending at a break.
    int breaks = 0;
    for (const std::string &line : plain) {
        // rfind with position 0 can match only at the start of the line, so this counts the lines
        // that begin with "break".
        breaks += line.rfind("break", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(breaks, 3);
}

TEST(DoNothingEntryPoints, TouchNeitherInstanceNorStream) {
    Document doc;
    // The file is empty, so this read finds no data but still makes one host call. The call list
    // compared below is therefore not empty.
    StreamReadByte(doc.stream);
    std::vector<uint8_t> instanceBefore(sizeof(VwInstance));
    std::memcpy(instanceBefore.data(), doc.instance, instanceBefore.size());
    VwInputStream streamBefore;
    std::memcpy(&streamBefore, doc.stream, sizeof streamBefore);
    const size_t calls = doc.file.calls.size();
    CloseAndTheRest();
    EXPECT_EQ(std::memcmp(instanceBefore.data(), doc.instance, instanceBefore.size()), 0);
    EXPECT_EQ(std::memcmp(&streamBefore, doc.stream, sizeof streamBefore), 0);
    EXPECT_EQ(doc.file.calls.size(), calls);
}

TEST(VwSetSoRtn, NullDrawItemRoutineMakesOnlyTheDrawItemsVanish) {
    const Bytes drawing = LineDrawing(2);
    std::vector<std::string> expected;
    // Builds the expected lines from a normal run by leaving out the draw items; the order of the
    // others must stay the same.
    for (const std::string &line : ReadInSlices(drawing, &Nothing)) {
        if (line.rfind("draw ", 0) != 0) {
            expected.push_back(line);
        }
    }
    const std::vector<std::string> withoutDraw = ReadInSlices(drawing, &Nothing, true);
    EXPECT_EQ(withoutDraw, expected);
    // Proves that the normal run had draw items to lose. Without it the comparison above would
    // also pass for a drawing that has none.
    EXPECT_LT(withoutDraw.size(), ReadInSlices(drawing, &Nothing).size());
}

} // namespace

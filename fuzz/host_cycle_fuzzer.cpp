// host_cycle_fuzzer.cpp: a whole host cycle driven by the input: open, section start, and
// VwStreamRead to the end of the drawing, with the host's break answers, a save and restore,
// forged saved states and host file failures all taken from the input.
#include "fuzz_host.h"
#include "host_cycle_input.h"

#include "interface/instance.h"
#include "platform/memory_testing.h"

#include <cstring>

namespace {

// What the installed routines and the read loop share during one input. The routines count and
// record here, and the loop reads lastBreakKind to learn how a VwStreamRead call ended.
struct Cycle {
    const uint8_t *control;
    uint32_t breaks = 0;
    uint32_t kindTwoZeroes = 0; // kind-2 breaks still to answer with 0
    uint16_t lastBreakKind = 0;
    uint64_t routineCalls = 0;
};
// The routines have no parameter that carries a pointer to the run's state, so they reach it
// through this global. It must be set before the filter can call any of them.
Cycle *gCycle = nullptr;

int16_t VW_CDECL OnBreak(uint16_t kind, uint32_t info, uint32_t, uint32_t) {
    Cycle &c = *gCycle;
    FUZZ_CHECK(kind == SoBreakObjectDone || kind == SoBreakDrawingEnd);
    FUZZ_CHECK(info == 0);
    ++c.routineCalls;
    c.lastBreakKind = kind;
    // The index n counts breaks of both kinds, so a drawing-end break also uses up one step of the
    // alternating and bit-pattern answers below.
    uint32_t n = c.breaks++;
    if (kind == SoBreakDrawingEnd) {
        // With control[0] at 0x0C the counter starts at 3: the first three drawing-end breaks are
        // answered 0 and the fourth 1.
        if (c.kindTwoZeroes != 0) {
            --c.kindTwoZeroes;
            return 0;
        }
        return 1;
    }
    switch (c.control[0] & 3) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return static_cast<int16_t>((n & 1) == 0 ? 1 : 0);
    default:
        // The eight answer bits repeat: with control[1] at 0x05, breaks 0 and 2 are answered 1,
        // and break 8 uses bit 0 again.
        return static_cast<int16_t>((c.control[1] >> (n % 8)) & 1);
    }
}

void VW_CDECL OnSectionKind(uint16_t kind, uint32_t, uint32_t) {
    FUZZ_CHECK(kind == VW_SECTION_KIND);
    ++gCycle->routineCalls;
}

void VW_CDECL OnDrawingHeader(const void *header, uint32_t, uint32_t) {
    TouchBytes(header, sizeof(VwDrawingHeader));
    // The header's first two bytes hold its own size. They are copied out because a void pointer
    // promises no alignment.
    uint16_t size;
    std::memcpy(&size, header, 2);
    FUZZ_CHECK(size == sizeof(VwDrawingHeader));
    ++gCycle->routineCalls;
}

// Narrows a few codes to the values they may carry. Other sizes and null payloads pass here
// without a check, because CheckItem has already judged size and payload.
void CheckValue(uint16_t code, uint16_t size, const void *payload) {
    if (size != 2 || payload == nullptr) {
        return;
    }
    uint16_t value;
    std::memcpy(&value, payload, 2);
    if (code == 0x107) {
        FUZZ_CHECK(value == 1);
    } else if (code == 0x10a) {
        FUZZ_CHECK(value <= 1);
    } else if (code == 0x30d) {
        FUZZ_CHECK(value == 1 || value == 3);
    }
}

void VW_CDECL OnDrawItem(uint16_t code, uint16_t size, const void *payload, uint32_t, uint32_t) {
    CheckItem(false, code, size, payload);
    CheckValue(code, size, payload);
    ++gCycle->routineCalls;
}

void VW_CDECL OnStateItem(uint16_t code, uint16_t size, const void *payload, uint32_t, uint32_t) {
    CheckItem(true, code, size, payload);
    CheckValue(code, size, payload);
    ++gCycle->routineCalls;
}

void Install(VwInstance *instance) {
    VwSetSoRtn(SoRtnBreak, reinterpret_cast<VwRoutine>(&OnBreak), instance);
    VwSetSoRtn(SoRtnSectionKind, reinterpret_cast<VwRoutine>(&OnSectionKind), instance);
    VwSetSoRtn(SoRtnDrawingHeader, reinterpret_cast<VwRoutine>(&OnDrawingHeader), instance);
    VwSetSoRtn(SoRtnDrawItem, reinterpret_cast<VwRoutine>(&OnDrawItem), instance);
    VwSetSoRtn(SoRtnStateItem, reinterpret_cast<VwRoutine>(&OnStateItem), instance);
    VwSetUser(0x5EED0001u, 0x5EED0002u, instance);
}

// Indexed by the top two bits of control[0], so the index is 0 to 3; 0x40 picks 1024.
constexpr uint32_t kOverReports[4] = {513, 1024, 0xFFFFFFFFu, 600};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < kControlBytes) {
        return 0;
    }
    const uint8_t *control = data;
    MemoryHostFile file(std::vector<uint8_t>(data + kControlBytes, data + size));
    FuzzHostFileInit(file);
    file.failReadAt = control[4];
    // Doubling lets one byte reach counts up to 510: a control byte of 100 delivers 200 bytes.
    file.failedReadDelivers = 2u * control[5];
    file.failReadsFromThen = (control[0] & 0x20) != 0;
    file.overReportAt = control[6];
    file.overReportCount = kOverReports[control[0] >> 6];
    file.failSeekAt = control[7];
    file.failTellAt = control[8];

    Cycle cycle{control};
    cycle.kindTwoZeroes = (control[0] >> 2) & 3;
    gCycle = &cycle;

    // The baseline is taken before the instance and the stream exist, so the comparison at the end
    // covers both.
    const int64_t liveAtStart = gMemoryTestHooks.liveBlocks;
    VwInstance *instance = VwAllocProc();
    FUZZ_CHECK(instance != nullptr);
    VwInputStream *stream = nullptr;
    VwLocalUp(file.host(), &stream, instance);
    FUZZ_CHECK(stream != nullptr);
    Install(instance);
    // Taken after Install, so the routines and user values set there belong to the baseline.
    InstanceSnapshot guard(instance, false);

    // Counted after the instance and stream are set up. The check after the loop therefore covers
    // the open, the section start and all reads, and it also runs when the open is refused.
    const int64_t allocationsAtOpen = gMemoryTestHooks.allocations;
    VwOpenInfo info{};
    int16_t opened = VwStreamOpen(stream, VW_FILE_TYPE_ID, nullptr, &info, instance);
    FUZZ_CHECK(guard.Same(instance));
    FUZZ_CHECK(opened == 0 || opened == -2);
    if (opened == 0) {
        FUZZ_CHECK(VwStreamSection(stream, instance) == 0);
        guard = InstanceSnapshot(instance, true);

        uint8_t saved[VW_SAVE_DATA_SIZE];
        uint32_t savedPosition = 0;
        bool haveSave = false;
        bool restored = false;
        uint32_t restoreAt = 0;
        // Saves the two halves of a resume point, the instance's data and the stream position, and
        // schedules the restore. With control[2] at 3 and control[3] at 2, the state is saved
        // after call 3 and restored after call 5.
        auto save = [&](uint32_t call) {
            VwGetData(saved, instance);
            VwStreamTell(stream, &savedPosition);
            haveSave = true;
            restoreAt = call + control[3];
        };
        if (control[2] == 255) {
            save(0);
        }
        // Every call that does not end the drawing reads at least one record, so a
        // drawing ends within a number of calls bounded by its bytes (read twice at
        // most, because of the one restore).
        const uint64_t callLimit = 4 * static_cast<uint64_t>(file.data.size()) + 16;
        for (uint32_t call = 1;; ++call) {
            FUZZ_CHECK(call <= callLimit);
            cycle.lastBreakKind = 0;
            FUZZ_CHECK(VwStreamRead(stream, instance) == 0);
            FUZZ_CHECK(guard.Same(instance));
            // A drawing-end break answered 0 may be followed by object breaks in the same call, so
            // the last kind decides, not whether the end was ever seen.
            if (cycle.lastBreakKind == SoBreakDrawingEnd) {
                break; // the call ended at the end of the drawing
            }
            // The value 255 is excluded because it means the save after the section start, which
            // has already been made.
            if (!haveSave && control[2] != 0 && control[2] != 255 && call == control[2]) {
                save(call);
            }
            // Restoring once only keeps the loop finite. With control[3] at 0 the restore follows
            // the save in the same pass.
            if (haveSave && !restored && call >= restoreAt) {
                restored = true;
                if ((control[0] & 0x10) != 0) {
                    // Doubling reaches even offsets past 255, and the modulo keeps them inside the
                    // buffer. A control[9] of 5 forges bytes 10 and 11.
                    size_t at = (2u * control[9]) % VW_SAVE_DATA_SIZE;
                    saved[at] = control[10];
                    if (at + 1 < VW_SAVE_DATA_SIZE) {
                        saved[at + 1] = control[11];
                    }
                }
                // The data and the position were saved together and must go back together, or the
                // instance would resume at a place its state does not match.
                VwSetData(saved, instance);
                VwStreamSeek(stream, &savedPosition);
                FUZZ_CHECK(guard.Same(instance));
            }
        }
    }
    // Nothing is allocated while a document is read.
    FUZZ_CHECK(gMemoryTestHooks.allocations == allocationsAtOpen);

    VwHostFile *back = nullptr;
    // The stream is taken down before its instance is freed, and it must hand back the same host
    // file it was given.
    VwLocalDown(stream, &back);
    FUZZ_CHECK(back == file.host());
    VwFreeProc(instance);
    FUZZ_CHECK(gMemoryTestHooks.liveBlocks == liveAtStart); // the instance and stream are back
    // The Cycle is a local of this call, so the pointer must not outlive it.
    gCycle = nullptr;
    return 0;
}

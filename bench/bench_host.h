// bench_host.h: the benchmarks' host (a file object over memory and routines that only count)
// and the reader the floors fetch bytes with.
#pragma once

#include <drawfilter/drawfilter.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace benchhost {

// ---- The host: a file object over memory and routines that count --------------------------

struct BenchFile {
    VwHostFile row{};
    const uint8_t *data;
    uint32_t size;
    uint32_t position = 0;

    explicit BenchFile(const std::vector<uint8_t> &bytes)
        : data(bytes.data()), size(static_cast<uint32_t>(bytes.size())) {
        row.read = &Read;
        row.seek = &Seek;
        row.tell = &Tell;
    }
    static BenchFile *Self(VwHostFile *file) { return reinterpret_cast<BenchFile *>(file); }
    static int32_t VW_CDECL Read(VwHostFile *file, void *dest, uint32_t count,
                                 uint32_t *delivered) {
        BenchFile *f = Self(file);
        uint32_t n = f->position < f->size ? std::min(count, f->size - f->position) : 0;
        std::memcpy(dest, f->data + f->position, n);
        f->position += n;
        *delivered = n;
        return 0;
    }
    static int32_t VW_CDECL Seek(VwHostFile *file, uint16_t whence, int32_t offset) {
        BenchFile *f = Self(file);
        f->position = static_cast<uint32_t>(offset) + (whence == 2 ? f->size : 0);
        return 0;
    }
    static int32_t VW_CDECL Tell(VwHostFile *file, uint32_t *position) {
        *position = Self(file)->position;
        return 0;
    }
};

struct Counts {
    uint64_t items = 0;
    uint64_t payloadBytes = 0;
    uint64_t breaks = 0;
};
inline Counts gCounts;

inline int16_t VW_CDECL CountBreak(uint16_t kind, uint32_t, uint32_t, uint32_t) {
    ++gCounts.breaks;
    return kind == SoBreakDrawingEnd ? 1 : 0;
}
inline void VW_CDECL CountSection(uint16_t, uint32_t, uint32_t) { ++gCounts.items; }
inline void VW_CDECL CountHeader(const void *, uint32_t, uint32_t) { ++gCounts.items; }
inline void VW_CDECL CountItem(uint16_t, uint16_t size, const void *, uint32_t, uint32_t) {
    ++gCounts.items;
    gCounts.payloadBytes += size;
}

// The counting routines given to an instance, and no user data.
inline void SetCountingRoutines(VwInstance *instance) {
    VwSetSoRtn(SoRtnBreak, reinterpret_cast<VwRoutine>(&CountBreak), instance);
    VwSetSoRtn(SoRtnSectionKind, reinterpret_cast<VwRoutine>(&CountSection), instance);
    VwSetSoRtn(SoRtnDrawingHeader, reinterpret_cast<VwRoutine>(&CountHeader), instance);
    VwSetSoRtn(SoRtnDrawItem, reinterpret_cast<VwRoutine>(&CountItem), instance);
    VwSetSoRtn(SoRtnStateItem, reinterpret_cast<VwRoutine>(&CountItem), instance);
    VwSetUser(0, 0, instance);
}

// ---- The floors' reader ---------------------------------------------------------------------

// The same reader the stream is: 512-byte refills through the host file object, then one byte
// at a time.
struct FloorReader {
    BenchFile &file;
    uint8_t buffer[512];
    const uint8_t *cursor = buffer;
    int32_t left = 0;

    explicit FloorReader(BenchFile &f) : file(f) {}
    int32_t Refill() {
        uint32_t n = 0;
        file.row.read(&file.row, buffer, sizeof buffer, &n);
        if (n == 0) {
            left = 0;
            return -1;
        }
        left = static_cast<int32_t>(n) - 1;
        cursor = buffer + 1;
        return buffer[0];
    }
    int32_t Byte() {
        if (--left >= 0) {
            return *cursor++;
        }
        return Refill();
    }
};

// The floors' code is the same in every build of the bench, but where the linker puts it is
// not: with the same instructions 224 bytes apart, the read floor ran at 1,290 MB/s in one
// build and 1,910 in the next (medians of four runs each, interleaved). Aligned to a cache
// line, each floor lies at the same offset in every build, and two builds' floors then ran
// within the noise of the machine, so that ratios from two builds compare.
#define FLOOR_CODE [[gnu::noinline, gnu::aligned(64)]]

} // namespace benchhost

// fuzz_host.cpp: the fuzz targets' host file, instance guard and item checks.
#include "fuzz_host.h"

#include "interface/instance.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

FuzzHostFile *Self(VwHostFile *file) { return reinterpret_cast<FuzzHostFile *>(file); }

int32_t VW_CDECL FuzzRead(VwHostFile *file, void *dest, uint32_t count, uint32_t *delivered) {
    FuzzHostFile *f = Self(file);
    ++f->reads;
    bool fail = f->failReadAt != 0 &&
                (f->reads == f->failReadAt || (f->failReadsFromThen && f->reads > f->failReadAt));
    uint32_t available = f->position < f->size ? f->size - f->position : 0;
    uint32_t n = std::min(count, available);
    if (fail) {
        n = std::min(n, f->failedReadDelivers);
    }
    if (n > 0) {
        std::memcpy(dest, f->data + f->position, n);
    }
    f->position += n;
    *delivered = n;
    if (!fail) {
        f->bytesDelivered += n;
    }
    if (f->overReportAt != 0 && f->reads == f->overReportAt) {
        *delivered = f->overReportCount;
    }
    return fail ? 1 : 0;
}

int32_t VW_CDECL FuzzSeek(VwHostFile *file, uint16_t whence, int32_t offset) {
    FuzzHostFile *f = Self(file);
    ++f->seeks;
    if (f->failSeekAt != 0 && f->seeks == f->failSeekAt) {
        return 1;
    }
    if (whence == 0) {
        f->position = static_cast<uint32_t>(offset);
    } else if (whence == 2) {
        f->position = f->size + static_cast<uint32_t>(offset);
    } else {
        FuzzFail("the filter seeks the host file with whence 0 or 2 only");
    }
    return 0;
}

int32_t VW_CDECL FuzzTell(VwHostFile *file, uint32_t *position) {
    FuzzHostFile *f = Self(file);
    ++f->tells;
    if (f->failTellAt != 0 && f->tells == f->failTellAt) {
        return 1;
    }
    *position = f->position;
    return 0;
}

} // namespace

volatile uint8_t gTouchSink = 0;

void FuzzFail(const char *what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

FuzzHostFile::FuzzHostFile(const uint8_t *bytes, size_t count)
    : data(bytes), size(static_cast<uint32_t>(count)) {
    row.entry0 = nullptr;
    row.read = &FuzzRead;
    row.entry2 = nullptr;
    row.seek = &FuzzSeek;
    row.tell = &FuzzTell;
}

void InstanceGuard::Take(const VwInstance *instance, bool withHeader) {
    auto *bytes = reinterpret_cast<const uint8_t *>(instance);
    hostPart.assign(bytes + offsetof(VwInstance, soRtns), bytes + sizeof(VwInstance));
    header.clear();
    if (withHeader) {
        auto *h = reinterpret_cast<const uint8_t *>(&instance->s.drawingHeader);
        header.assign(h, h + sizeof(VwDrawingHeader));
    }
}

void InstanceGuard::Check(const VwInstance *instance) const {
    auto *bytes = reinterpret_cast<const uint8_t *>(instance);
    FUZZ_CHECK(
        std::memcmp(bytes + offsetof(VwInstance, soRtns), hostPart.data(), hostPart.size()) == 0);
    if (!header.empty()) {
        FUZZ_CHECK(std::memcmp(&instance->s.drawingHeader, header.data(), header.size()) == 0);
    }
}

void CheckItem(bool stateItem, uint16_t code, uint16_t size, const void *payload) {
    // The catalogue's rows: the routine, the size range and the element size fix every size
    // the filter may give a code.
    struct Row {
        uint16_t code;
        bool state;
        uint16_t smallest, largest, head, element;
    };
#define FUZZ_ITEM_ROW(symbol, code, name, routine, smallest, largest, head, element, payload)      \
    Row{code, routine == SoRtnStateItem, smallest, largest, head, element},
    static constexpr Row kRows[] = {VW_ITEM_CATALOGUE(FUZZ_ITEM_ROW)};
#undef FUZZ_ITEM_ROW
    const Row *row = std::find_if(std::begin(kRows), std::end(kRows),
                                  [&](const Row &r) { return r.code == code; });
    if (row == std::end(kRows) || row->state != stateItem) {
        FuzzFail(stateItem ? "state item of an unknown code" : "draw item of an unknown code");
    }
    bool sizeOk = size >= row->smallest && size <= row->largest &&
                  (row->element == 0 || (size - row->head) % row->element == 0);
    if (row->largest == 0) {
        sizeOk = sizeOk && payload == nullptr;
    }
    FUZZ_CHECK(sizeOk);
    if (size != 0) {
        FUZZ_CHECK(payload != nullptr);
        // Every byte of the lent payload is read: a payload that runs past its block is
        // an overrun the sanitizers report here.
        TouchBytes(payload, size);
    }
}

void TouchBytes(const void *bytes, size_t count) {
    auto *p = static_cast<const volatile uint8_t *>(bytes);
    uint8_t sum = 0;
    for (size_t i = 0; i < count; ++i) {
        sum = static_cast<uint8_t>(sum + p[i]);
    }
    gTouchSink = sum;
}

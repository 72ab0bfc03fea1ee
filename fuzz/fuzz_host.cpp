// fuzz_host.cpp: the fuzz targets' checks of the host file and of the items.
#include "fuzz_host.h"

#include "interface/instance.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

volatile uint8_t gTouchSink = 0;

void FuzzFail(const char *what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

void FuzzHostFileInit(MemoryHostFile &file) {
    file.logCalls = false;
    file.onOtherWhence = [](uint16_t) {
        FuzzFail("the filter seeks the host file with whence 0 or 2 only");
    };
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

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
    bool sizeOk = false;
    if (stateItem) {
        switch (code) {
        case 0x100:
            sizeOk = size == 50;
            break;
        case 0x101:
        case 0x102:
            sizeOk = size == 12;
            break;
        case 0x106:
            sizeOk = size == 4;
            break;
        case 0x107:
        case 0x10a:
            sizeOk = size == 2;
            break;
        case 0x109:
            sizeOk = size == 34 || size == 66;
            break;
        default:
            FuzzFail("state item of an unknown code");
        }
    } else {
        switch (code) {
        case 0x300:
        case 0x301:
        case 0x306:
        case 0x31f:
            sizeOk = size == 16;
            break;
        case 0x303:
        case 0x305:
        case 0x309:
            sizeOk = size == 8;
            break;
        case 0x307:
            sizeOk = size == 4;
            break;
        case 0x308:
        case 0x30b:
        case 0x30c:
        case 0x30f:
            sizeOk = size == 0 && payload == nullptr;
            break;
        case 0x30a:
        case 0x30e:
            sizeOk = size == 12 || size == 44 || size == 76;
            break;
        case 0x30d:
            sizeOk = size == 2;
            break;
        case 0x310:
            sizeOk = size == 12;
            break;
        case 0x312:
            sizeOk = size >= 8 && size <= 512;
            break;
        case 0x313:
            sizeOk = size >= 4 && size <= 512 && size % 4 == 0;
            break;
        default:
            FuzzFail("draw item of an unknown code");
        }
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

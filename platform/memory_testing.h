// memory_testing.h: allocation counting, live-block accounting and failure injection for the
// test build.
#pragma once

#include <cstdint>

struct MemoryTestHooks {
    int64_t allocations = 0; // blocks asked for since the counter was last cleared
    int64_t liveBlocks = 0;  // blocks granted and not yet freed
    int64_t failAfter = -1;  // blocks still granted before every request fails; -1: never fail
};

extern MemoryTestHooks gMemoryTestHooks;

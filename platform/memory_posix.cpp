// memory_posix.cpp: the instance and stream blocks on systems without the Windows heaps.
//
// Both heaps become calloc and free. A block's handle is its own address, which
// is what finding the handle from the reference needs; a null reference has none.
#include "memory.h"

#include <cstdlib>

#ifdef DRAWFILTER_TESTING
#include "memory_testing.h"

MemoryTestHooks gMemoryTestHooks;

static void *Obtain(size_t size) {
    ++gMemoryTestHooks.allocations;
    if (gMemoryTestHooks.failAfter == 0) {
        return nullptr;
    }
    if (gMemoryTestHooks.failAfter > 0) {
        --gMemoryTestHooks.failAfter;
    }
    void *memory = std::calloc(1, size);
    if (memory != nullptr) {
        ++gMemoryTestHooks.liveBlocks;
    }
    return memory;
}

static void Release(void *memory) {
    if (memory != nullptr) {
        --gMemoryTestHooks.liveBlocks;
    }
    std::free(memory);
}
#else
static void *Obtain(size_t size) { return std::calloc(1, size); }
static void Release(void *memory) { std::free(memory); }
#endif

void *LocalBlockAlloc(size_t size) { return Obtain(size); }

void LocalBlockFree(void *memory) { Release(memory); }

GlobalBlock GlobalBlockAlloc(size_t size) {
    void *memory = Obtain(size);
    return {memory, memory};
}

void GlobalBlockFree(void *handle) { Release(handle); }

// memory.h: zero-filled memory blocks for the instance and the stream, freed only on request.
#pragma once

#include <cstddef>

// The instance comes from the local heap: a zero-filled, locked block whose handle
// can be found again from the reference alone.
void *LocalBlockAlloc(size_t size);
void LocalBlockFree(void *memory); // a null reference, or one with no block, does nothing

// The stream comes from the global heap: the handle is kept beside the memory so
// that the block can be unlocked and freed by it.
struct GlobalBlock {
    void *handle;
    void *memory;
};
GlobalBlock GlobalBlockAlloc(size_t size); // both null when the memory cannot be had
void GlobalBlockFree(void *handle);

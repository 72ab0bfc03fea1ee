// memory_windows.cpp: the instance and stream blocks from the Windows local and global heaps.
#include "memory.h"

#include <windows.h>

// Hands out zero-filled blocks and answers null when the heap refuses. A local block is freed by
// its address alone, from which its handle is looked up; a global block is freed by the handle
// returned beside its address.
void *LocalBlockAlloc(size_t size) {
    HLOCAL handle = LocalAlloc(LMEM_ZEROINIT, size);
    if (handle == nullptr) {
        return nullptr;
    }
    return LocalLock(handle);
}

void LocalBlockFree(void *memory) {
    if (memory == nullptr) {
        return;
    }
    HLOCAL handle = LocalHandle(memory);
    if (handle != nullptr) {
        LocalFree(handle);
    }
}

GlobalBlock GlobalBlockAlloc(size_t size) {
    HGLOBAL handle = GlobalAlloc(GMEM_ZEROINIT, size);
    if (handle == nullptr) {
        return {nullptr, nullptr};
    }
    void *memory = GlobalLock(handle);
    if (memory == nullptr) {
        // The caller gets no handle on this path, so the block is given back here.
        GlobalFree(handle);
        return {nullptr, nullptr};
    }
    return {handle, memory};
}

void GlobalBlockFree(void *handle) {
    GlobalUnlock(static_cast<HGLOBAL>(handle));
    GlobalFree(static_cast<HGLOBAL>(handle));
}

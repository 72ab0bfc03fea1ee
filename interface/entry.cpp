// entry.cpp: the entry table and the lifetime of instances and streams.
#include "interface/instance.h"
#include "interface/routines.h"
#include "platform/memory.h"
#include "stream/input_stream.h"

namespace {

template <typename Fn> VwEntry Entry(Fn fn) { return reinterpret_cast<VwEntry>(fn); }

} // namespace

extern "C" VW_API void VW_CDECL VwGetRtns(VwEntry *table, uint16_t capacity) {
    // Entries 0 to 17 are written whatever the capacity; the two between the stream close
    // and the record read have no entry.
    table[VW_RTN_STREAM_OPEN] = Entry(&VwStreamOpen);
    table[VW_RTN_STREAM_SECTION] = Entry(&VwStreamSection);
    table[VW_RTN_STREAM_READ] = Entry(&VwStreamRead);
    table[VW_RTN_STREAM_TELL] = Entry(&VwStreamTell);
    table[VW_RTN_STREAM_SEEK] = Entry(&VwStreamSeek);
    table[VW_RTN_GET_INFO] = Entry(&VwGetInfo);
    table[VW_RTN_GET_DATA] = Entry(&VwGetData);
    table[VW_RTN_SET_DATA] = Entry(&VwSetData);
    table[VW_RTN_LOCAL_UP] = Entry(&VwLocalUp);
    table[VW_RTN_LOCAL_DOWN] = Entry(&VwLocalDown);
    table[VW_RTN_ALLOC_PROC] = Entry(&VwAllocProc);
    table[VW_RTN_FREE_PROC] = Entry(&VwFreeProc);
    table[VW_RTN_SET_USER] = Entry(&VwSetUser);
    table[VW_RTN_SET_SO_RTN] = Entry(&VwSetSoRtn);
    table[VW_RTN_STREAM_CLOSE] = Entry(&VwStreamClose);
    for (int empty = VW_RTN_STREAM_CLOSE + 1; empty < VW_RTN_STREAM_READ_RECORD; ++empty) {
        table[empty] = nullptr;
    }
    table[VW_RTN_STREAM_READ_RECORD] = Entry(&VwStreamReadRecord);
    if (capacity >= VW_RTN_TABLE_FULL) {
        table[VW_RTN_DO_SPECIAL] = Entry(&VwDoSpecial);
    }
}

extern "C" VW_API VwInstance *VW_CDECL VwAllocProc(void) {
    return static_cast<VwInstance *>(LocalBlockAlloc(sizeof(VwInstance)));
}

extern "C" VW_API void VW_CDECL VwFreeProc(VwInstance *instance) { LocalBlockFree(instance); }

extern "C" VW_API void VW_CDECL VwLocalUp(VwHostFile *file, VwInputStream **stream,
                                          VwInstance *instance) {
    *stream = StreamCreate(file);
    // The slots are reset even without a stream; the user values stay.
    RoutinesReset(instance);
}

extern "C" VW_API void VW_CDECL VwLocalDown(VwInputStream *stream, VwHostFile **file) {
    // A null handle is what a VwLocalUp without memory gave out: nothing to free.
    *file = stream != nullptr ? StreamDestroy(stream) : nullptr;
}

// Accepted for the host's sake; none reads its arguments or releases anything, so
// reading goes on after VwStreamClose as before.
extern "C" VW_API void VW_CDECL VwStreamClose(void) {}
extern "C" VW_API void VW_CDECL VwStreamReadRecord(void) {}
extern "C" VW_API void VW_CDECL VwDoSpecial(void) {}
extern "C" VW_API void VW_CDECL VwGetSectionData(void) {}
extern "C" VW_API void VW_CDECL VwSetSectionData(void) {}

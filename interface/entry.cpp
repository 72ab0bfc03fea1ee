// entry.cpp: the entry table and the lifetime of instances and streams.
#include "interface/instance.h"
#include "interface/routines.h"
#include "platform/memory.h"
#include "stream/input_stream.h"

namespace {

template <typename Fn> VwEntry Entry(Fn fn) { return reinterpret_cast<VwEntry>(fn); }

} // namespace

extern "C" VW_API void VW_CDECL VwGetRtns(VwEntry *table, uint16_t capacity) {
    // Entries 0 to 17 are written whatever the capacity; 15 and 16 have no entry.
    table[0] = Entry(&VwStreamOpen);
    table[1] = Entry(&VwStreamSection);
    table[2] = Entry(&VwStreamRead);
    table[3] = Entry(&VwStreamTell);
    table[4] = Entry(&VwStreamSeek);
    table[5] = Entry(&VwGetInfo);
    table[6] = Entry(&VwGetData);
    table[7] = Entry(&VwSetData);
    table[8] = Entry(&VwLocalUp);
    table[9] = Entry(&VwLocalDown);
    table[10] = Entry(&VwAllocProc);
    table[11] = Entry(&VwFreeProc);
    table[12] = Entry(&VwSetUser);
    table[13] = Entry(&VwSetSoRtn);
    table[14] = Entry(&VwStreamClose);
    table[15] = nullptr;
    table[16] = nullptr;
    table[17] = Entry(&VwStreamReadRecord);
    if (capacity >= VW_RTN_TABLE_FULL) {
        table[18] = Entry(&VwDoSpecial);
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

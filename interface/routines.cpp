// routines.cpp: installing the host's output routines, and the routines that do nothing.
#include "interface/routines.h"

namespace {

// One do-nothing routine per call shape, so that each is called through its own type.
int16_t VW_CDECL NothingBreak(uint16_t, uint32_t, uint32_t, uint32_t) {
    return 0; // go on: a host that installs no break routine reads to the end
}
void VW_CDECL NothingSectionKind(uint16_t, uint32_t, uint32_t) {}
void VW_CDECL NothingDrawingHeader(const void *, uint32_t, uint32_t) {}
void VW_CDECL NothingItem(uint16_t, uint16_t, const void *, uint32_t, uint32_t) {}
void VW_CDECL NothingOther() {} // the 55 slots the filter fills but never calls

} // namespace

VwRoutine SoRtnNothingFor(int16_t id) {
    switch (id) {
    case SoRtnBreak:
        return reinterpret_cast<VwRoutine>(&NothingBreak);
    case SoRtnSectionKind:
        return reinterpret_cast<VwRoutine>(&NothingSectionKind);
    case SoRtnDrawingHeader:
        return reinterpret_cast<VwRoutine>(&NothingDrawingHeader);
    case SoRtnDrawItem:
    case SoRtnStateItem:
        return reinterpret_cast<VwRoutine>(&NothingItem);
    default:
        return &NothingOther;
    }
}

void RoutinesReset(VwInstance *instance) {
    for (int16_t id = 1; id <= VW_ROUTINE_SLOTS; ++id) {
        instance->soRtns[RoutineSlot(id)] = SoRtnNothingFor(id);
    }
}

extern "C" VW_API void VW_CDECL VwSetSoRtn(int16_t id, VwRoutine routine, VwInstance *instance) {
    int slot = RoutineSlot(id);
    if (slot < 0) {
        return;
    }
    instance->soRtns[slot] = routine != nullptr ? routine : SoRtnNothingFor(id);
}

extern "C" VW_API void VW_CDECL VwSetUser(uint32_t user1, uint32_t user2, VwInstance *instance) {
    instance->user1 = user1;
    instance->user2 = user2;
}

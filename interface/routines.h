// routines.h: the host's output routine slots and the calls the filter makes through them.
#pragma once

#include "interface/instance.h"

// Slots run in the order of ids 1 to 13, 15, 16, 14, 17 to 60; -1 for an id outside 1 to 60.
inline int RoutineSlot(int16_t id) {
    if (id < 1 || id > VW_ROUTINE_SLOTS) {
        return -1;
    }
    switch (id) {
    case 14:
        return 15;
    case 15:
        return 13;
    case 16:
        return 14;
    default:
        return id - 1;
    }
}

// The do-nothing routine for the slot of an id, of that id's own call shape.
VwRoutine SoRtnNothingFor(int16_t id);

// Points every slot at its do-nothing routine.
void RoutinesReset(VwInstance *instance);

template <typename Fn> inline Fn RoutineOf(const VwInstance *instance, int16_t id) {
    return reinterpret_cast<Fn>(instance->soRtns[RoutineSlot(id)]);
}

inline int16_t CallBreak(VwInstance *instance, uint16_t kind) {
    return RoutineOf<SoRtnBreakFn>(instance, SoRtnBreak)(kind, 0, instance->user1, instance->user2);
}

inline void CallSectionKind(VwInstance *instance, uint16_t kind) {
    RoutineOf<SoRtnSectionKindFn>(instance, SoRtnSectionKind)(kind, instance->user1,
                                                              instance->user2);
}

inline void CallDrawingHeader(VwInstance *instance) {
    RoutineOf<SoRtnDrawingHeaderFn>(instance, SoRtnDrawingHeader)(&instance->s.drawingHeader,
                                                                  instance->user1, instance->user2);
}

// Figure items: shapes, point lists, text, group and span brackets.
inline void EmitDrawItem(VwInstance *instance, uint16_t code, uint16_t size, const void *payload) {
    RoutineOf<SoRtnDrawItemFn>(instance, SoRtnDrawItem)(code, size, payload, instance->user1,
                                                        instance->user2);
}

// Attribute items: font, pen, fill, text colour, transforms, span state.
inline void EmitStateItem(VwInstance *instance, uint16_t code, uint16_t size, const void *payload) {
    RoutineOf<SoRtnStateItemFn>(instance, SoRtnStateItem)(code, size, payload, instance->user1,
                                                          instance->user2);
}

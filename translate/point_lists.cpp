// point_lists.cpp: point records delivered as a list begin, chunks of up to 128 points, and an end.
#include "translate/translate.h"

int32_t PointListBegin(VwInputStream *stream, VwInstance *instance) {
    VwSaveData &save = instance->s.save;
    const ObjectKind &kind = ObjectKindOf(save.objectKind);
    // Only kinds whose list begins in a point record have one here.
    const uint16_t polyKind = kind.points == PointsInRecord ? kind.polyKind : 0;
    if (polyKind != 0) {
        const uint16_t begin[2] = {polyKind, static_cast<uint16_t>(save.pendingPoints)};
        EmitDrawItem(instance, VW_ITEM_POINTS_BEGIN, sizeof begin, begin);
    }
    PointListRead(polyKind != 0 ? 1 : 0, stream, instance);
    return polyKind != 0 ? 1 : 0;
}

// The stream handle is the call's; the points come through the instance's reader.
void PointListRead(int32_t deliver, VwInputStream *, VwInstance *instance) {
    VwInstanceOwn &s = instance->s;
    int i = 0;
    // The whole list is read here: full chunks go out as soon as their 128th point
    // is in, the partial one after the last point; never an empty chunk.
    while (s.save.pendingPoints > 0) {
        // The points up to the chunk's end in one piece: no item goes out among them.
        int32_t room = kPointBufferPoints - i;
        int32_t taken = s.save.pendingPoints < room ? s.save.pendingPoints : room;
        ReadPoints(&s.pointBuffer[i], taken, instance);
        s.save.pendingPoints = static_cast<int16_t>(s.save.pendingPoints - taken);
        i += taken;
        if (i == kPointBufferPoints) {
            if (deliver != 0) {
                EmitDrawItem(instance, VW_ITEM_POINTS, sizeof s.pointBuffer, s.pointBuffer);
            }
            i = 0;
        }
    }
    if (deliver == 0) {
        return;
    }
    if (i != 0) {
        EmitDrawItem(instance, VW_ITEM_POINTS, static_cast<uint16_t>(4 * i), s.pointBuffer);
    }
    EmitDrawItem(instance, VW_ITEM_POINTS_END, 0, nullptr);
    if (ObjectKindOf(s.save.objectKind).mark == MarkInGroup && GroupLevelOf(instance) >= 0) {
        s.itemRequest30c = 1;
    }
}

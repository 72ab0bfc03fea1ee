// pen_fill.cpp: the current pen and fill as items, and the fill data read from the body.
#include "translate/translate.h"

void FillRead(VwInstance *instance) {
    // The five bytes in one piece, from the buffer or decoded into a local.
    uint8_t decoded[kFillBytes + kFieldSlack];
    FillFrom(FieldBytes(instance, kFillBytes, decoded), instance);
}

void EmitPen(VwInstance *instance) {
    EmitStateItem(instance, VW_ITEM_PEN, sizeof(VwPen), &instance->s.currentPen);
}

void EmitFill(VwInstance *instance) {
    EmitStateItem(instance, VW_ITEM_FILL, sizeof(VwFill), &instance->s.currentFill);
}

// pen_fill.cpp: the current pen and fill, the fill data, and the file's line and fill codes.
#include "translate/translate.h"

#include <array>

namespace {

// Line style (style byte AND 7) to pen style: 0 solid, 1 dash, 2 dot, 3 dash-dot,
// 5 none. Line style 4 draws dash-dot too; 6 and 7 draw solid.
constexpr std::array<uint16_t, 8> kPenStyles = {0, 1, 2, 3, 3, 5, 0, 0};

// Fill type (the high nibble of the fill code) to fill style: 0x0 hollow, 0xC
// hatched, every other type solid.
enum : uint16_t { FillSolid = 0, FillHollow = 1, FillHatched = 2 };
constexpr std::array<uint16_t, 16> kFillStyles = {
    FillHollow, FillSolid, FillSolid, FillSolid, FillSolid,   FillSolid, FillSolid, FillSolid,
    FillSolid,  FillSolid, FillSolid, FillSolid, FillHatched, FillSolid, FillSolid, FillSolid};
constexpr uint8_t kLastHatch = 5; // diagonal cross; higher patterns draw horizontal

} // namespace

uint16_t PenStyleFor(uint8_t styleByte) { return kPenStyles[styleByte & 7]; }

void FillRead(VwInstance *instance) {
    // The five bytes in one piece, from the buffer or decoded into a local.
    uint8_t decoded[kFillBytes + kFieldSlack];
    FillFrom(FieldBytes(instance, kFillBytes, decoded), instance);
}

void FillFrom(const uint8_t *bytes, VwInstance *instance) {
    VwFill &fill = instance->s.currentFill;
    const uint8_t code = bytes[0];
    fill.style = kFillStyles[code >> 4];
    // The pattern counts only for hatched fills; chosen without a branch, since fill codes
    // change from object to object.
    const uint8_t pattern = code & 0x0F;
    const bool hatched = fill.style == FillHatched && pattern <= kLastHatch;
    fill.hatch = static_cast<uint16_t>(pattern & -static_cast<int>(hatched));
    fill.colour = ColourOf(bytes[1], bytes[2], bytes[3]);
}

void EmitPen(VwInstance *instance) {
    EmitStateItem(instance, VW_ITEM_PEN, sizeof(VwPen), &instance->s.currentPen);
}

void EmitFill(VwInstance *instance) {
    EmitStateItem(instance, VW_ITEM_FILL, sizeof(VwFill), &instance->s.currentFill);
}

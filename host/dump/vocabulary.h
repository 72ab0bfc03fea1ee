// vocabulary.h: the public item catalogue and payload values as lookup tables, so that the
// dump, the renderer and the source parser use one name for every value.
#pragma once

#include <drawfilter/drawfilter.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace drawview {

// One row of the item catalogue.
struct ItemInfo {
    uint16_t code;
    const char *name;
    bool state; // arrives through SoRtnStateItem (else SoRtnDrawItem)
    uint16_t smallest, largest;
    uint16_t head;    // the fixed part a host reads before any element
    uint16_t element; // each repeated element after it; 0 for a fixed-size payload
};

// The catalogue's row of code, or null for a code the filter never sends.
const ItemInfo *FindItem(uint16_t code);

// A payload value and its name, as the public lists give them.
struct NamedValue {
    uint16_t value;
    const char *name;
};
using Vocabulary = std::span<const NamedValue>;

#define DRAWVIEW_NAMED_VALUE(constant, value, name) NamedValue{value, name},
inline constexpr NamedValue kPenStyles[] = {VW_PEN_STYLES(DRAWVIEW_NAMED_VALUE)};
inline constexpr NamedValue kFillStyles[] = {VW_FILL_STYLES(DRAWVIEW_NAMED_VALUE)};
inline constexpr NamedValue kHatches[] = {VW_HATCHES(DRAWVIEW_NAMED_VALUE)};
inline constexpr NamedValue kPolyKinds[] = {VW_POLY_KINDS(DRAWVIEW_NAMED_VALUE)};
inline constexpr NamedValue kHorizontalAlignments[] = {VW_ALIGN_HORIZONTALS(DRAWVIEW_NAMED_VALUE)};
inline constexpr NamedValue kVerticalAlignments[] = {VW_ALIGN_VERTICALS(DRAWVIEW_NAMED_VALUE)};
inline constexpr NamedValue kTransformFlags[] = {VW_TRANSFORM_FLAGS(DRAWVIEW_NAMED_VALUE)};
#undef DRAWVIEW_NAMED_VALUE

// The name of value, or null when the list has none.
const char *NameOf(Vocabulary names, unsigned value);
// The value of name, or nothing when the list has no such name.
std::optional<uint16_t> ValueOf(Vocabulary names, std::string_view name);

} // namespace drawview

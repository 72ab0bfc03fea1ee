// vocabulary.cpp: lookups in the item catalogue and the payload value lists.
#include "host/dump/vocabulary.h"

#include <algorithm>

namespace drawview {

namespace {

#define DRAWVIEW_ITEM_INFO(symbol, code, name, routine, smallest, largest, head, element, payload) \
    ItemInfo{code, name, routine == SoRtnStateItem, smallest, largest, head, element},
constexpr ItemInfo kItems[] = {VW_ITEM_CATALOGUE(DRAWVIEW_ITEM_INFO)};
#undef DRAWVIEW_ITEM_INFO

// The iterator forms, not the ranges ones: not every C++20 library has the latter yet.
constexpr bool ByCode(const ItemInfo &a, const ItemInfo &b) { return a.code < b.code; }
static_assert(std::is_sorted(std::begin(kItems), std::end(kItems), ByCode),
              "the catalogue lists its codes in order");

} // namespace

const ItemInfo *FindItem(uint16_t code) {
    const ItemInfo *it =
        std::lower_bound(std::begin(kItems), std::end(kItems), code,
                         [](const ItemInfo &item, uint16_t wanted) { return item.code < wanted; });
    return it != std::end(kItems) && it->code == code ? it : nullptr;
}

const char *NameOf(Vocabulary names, unsigned value) {
    for (const NamedValue &n : names) {
        if (n.value == value) {
            return n.name;
        }
    }
    return nullptr;
}

std::optional<uint16_t> ValueOf(Vocabulary names, std::string_view name) {
    for (const NamedValue &n : names) {
        if (name == n.name) {
            return n.value;
        }
    }
    return std::nullopt;
}

} // namespace drawview

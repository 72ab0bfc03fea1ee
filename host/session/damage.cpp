// damage.cpp: the end watch over the file object's reads, the item size check and the verdict.
#include "host/session/damage.h"

#include "host/dump/item_decoder.h"
#include "host/dump/vocabulary.h"

namespace drawview {

uint32_t EndWatch::Limit(uint64_t position, uint32_t count) const {
    if (position < fence && fence - position < count) {
        return static_cast<uint32_t>(fence - position);
    }
    return count;
}

void EndWatch::Reading(uint64_t position) {
    if (armed && position >= fence && !past) {
        past = true;
        if (!wentPast) {
            wentPast = true;
            pastAt = position;
        }
    }
}

void EndWatch::Seeked(uint64_t position) {
    // Back before the fence (a restored position): the records there are whole again.
    if (position < fence) {
        past = false;
    }
}

void EndWatch::Arm(uint64_t position) {
    armed = true;
    past = false;
    // A file cut inside its first record holds no whole record: the stream may still hold
    // the bytes from the header scan, so no read would mark the moment.
    Reading(position);
}

void ItemSizeCheck::Note(uint16_t code, uint16_t size) {
    const ItemInfo *info = FindItem(code);
    if (info == nullptr || (size >= info->smallest && size <= info->largest)) {
        return;
    }
    if (outOfRange++ == 0) {
        first = "item " + Hex(code, 3) + " (" + info->name + ") of " + std::to_string(size) +
                " bytes, outside its " + std::to_string(info->smallest) + " to " +
                std::to_string(info->largest);
    }
}

std::string DamageVerdict(const FramingWalk &walk, const EndWatch &watch,
                          const ItemSizeCheck &items) {
    std::string framing = FramingDamage(walk);
    if (!framing.empty()) {
        return framing;
    }
    if (watch.wentPast) {
        // The framing ends at the end record, but the filter's records (a body shorter than
        // its fixed fields, say) ran on past the file's end.
        return "truncated: the drawing ends at byte " + std::to_string(walk.size) +
               ", and its records as read run on past it";
    }
    if (items.outOfRange > 0) {
        return "bad item sizes: " + std::to_string(items.outOfRange) +
               (items.outOfRange == 1 ? " item" : " items") + ", the first an " + items.first;
    }
    return {};
}

} // namespace drawview

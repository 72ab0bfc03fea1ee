// damage.h: what the host's file object sees of the filter's reads at a drawing's end, and
// the verdict, whole or damaged, from that, the framing and the items.
#pragma once

#include "host/session/framing.h"

#include <cstdint>
#include <string>

namespace drawview {

// Watches the file object's reads for the moment the filter leaves the records that lie
// wholly inside the file. The file object delivers no read across the fence (the end of
// those records, from the framing walk), so the filter's first read at or past it comes
// exactly when the filter wants the first byte of the record the file cuts short, or a byte
// past the end: what it delivers from then on is filler, not the drawing. A short read is
// one the filter's stream takes as any other (it refills when the bytes are used up), so a
// whole drawing, whose fence is its size, reads exactly as before.
struct EndWatch {
    uint64_t fence = UINT64_MAX;
    bool armed = false;    // the record loop reads; the header scan before it reads ahead
    bool past = false;     // the filter is reading at or past the fence
    bool wentPast = false; // it did at least once
    uint64_t pastAt = 0;   // where it first did

    // The bytes a read of count at position may deliver.
    uint32_t Limit(uint64_t position, uint32_t count) const;
    // A read at position is about to be made.
    void Reading(uint64_t position);
    // The file object now stands at position.
    void Seeked(uint64_t position);
    // The record loop begins, its stream at position (the header scan came back there).
    void Arm(uint64_t position);
};

// Items whose sizes lie outside what the catalogue gives for their code.
struct ItemSizeCheck {
    uint32_t outOfRange = 0;
    std::string first; // the first of them, in words
    void Note(uint16_t code, uint16_t size);
};

// The verdict: empty for a whole drawing, else the reason it is damaged (the framing's
// first, then a read past the end that the framing did not foresee, then the items).
std::string DamageVerdict(const FramingWalk &walk, const EndWatch &watch,
                          const ItemSizeCheck &items);

} // namespace drawview

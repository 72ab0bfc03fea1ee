// host_cycle_input.h: how the host-cycle fuzz target splits its input into the host's script
// and the drawing file.
#pragma once

#include <cstddef>
#include <cstdint>

// The first kControlBytes bytes script the host; the rest is the drawing file.
//   [0]  bits 0-1: answers to kind-10 breaks: 0 always 0, 1 always 1, 2 alternate 1, 0, ...,
//                  3 the bits of [1] in turn
//        bits 2-3: kind-2 breaks answered 0 (read on past the end) before the first nonzero
//        bit 4:     forge the saved state before it is restored (bytes [9] to [11])
//        bit 5:     every read after the failing one fails too
//        bits 6-7: the count an over-reporting read reports: 513, 1024, 0xFFFFFFFF, 600
//  [1]  break answer bits for mode 3
//  [2]  save the position after this VwStreamRead call (0: never; 255: after the section start)
//  [3]  restore it after this many further calls
//  [4]  the read that fails (0: none)        [5] bytes it still delivers, halved
//  [6]  the read that over-reports (0: none) [7] the seek that fails (0: none)
//  [8]  the tell that fails (0: none)
//  [9]  forged saved-state offset, halved (taken modulo 464)
//  [10] [11] the forged 16-bit value, low byte first
inline constexpr size_t kControlBytes = 12;

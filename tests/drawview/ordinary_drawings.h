// ordinary_drawings.h: generated drawings of the kinds people make (far-off coordinates
// within the format's range, transforms, nested groups, many hatch colours), as make source.
#pragma once

#include <cstdint>
#include <string>

namespace drawtest {

// The source of one drawing from a seed, with about `objects` figures; the same seed gives
// the same source on every machine (a fixed engine, no library distributions).
std::string OrdinaryDrawing(uint32_t seed, int objects);

} // namespace drawtest

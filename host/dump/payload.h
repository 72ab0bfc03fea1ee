// payload.h: little-endian reads of the numbers inside an item payload.
#pragma once

#include <cstddef>
#include <cstdint>

namespace drawview {

// Callers check the payload's size first.
inline int16_t I16(const uint8_t *p, size_t off) {
    return static_cast<int16_t>(p[off] | (p[off + 1] << 8));
}
inline uint16_t U16(const uint8_t *p, size_t off) {
    return static_cast<uint16_t>(p[off] | (p[off + 1] << 8));
}
inline uint32_t U32(const uint8_t *p, size_t off) {
    return static_cast<uint32_t>(p[off]) | (static_cast<uint32_t>(p[off + 1]) << 8) |
           (static_cast<uint32_t>(p[off + 2]) << 16) | (static_cast<uint32_t>(p[off + 3]) << 24);
}

} // namespace drawview

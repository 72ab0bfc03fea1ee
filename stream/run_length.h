// run_length.h: the run-length code's rules shared by its decoders, and the field decoder's
// SSE2 window loop (data_bytes_sse2.cpp, built where the target has SSE2).
#pragma once

#include <cstdint>
#include <cstring>

// Stored 0xFF, n, b stands for n copies of b, and a count of 0 for 65,536 of them. The
// count is taken as 16 bits less one, so that a read at the end of the data (-1) stands
// for 65,535 copies, as the byte reader keeps it.
inline uint32_t EscapeCopies(int32_t count) {
    return static_cast<uint32_t>(static_cast<uint16_t>(count - 1)) + 1;
}

// The copies of a run of the field decoder, take of them: 32 stored in any case, the bytes
// past the run's being written again after it (the local has kFieldSlack bytes of room).
inline void FieldCopies(uint8_t *to, uint8_t runByte, uint32_t take) {
    const uint64_t fill = runByte * 0x0101010101010101u;
    std::memcpy(to, &fill, 8);
    std::memcpy(to + 8, &fill, 8);
    std::memcpy(to + 16, &fill, 8);
    std::memcpy(to + 24, &fill, 8);
    if (take > 32) {
        std::memset(to, runByte, take);
    }
}

// Where the field decoder's window loop stopped: the next stored byte and the field's next
// byte (two pointers, handed back in registers).
struct FieldWindowsEnd {
    const uint8_t *cursor;
    uint8_t *to;
};

#if defined(__SSE2__)
inline constexpr bool kFieldWindows = true;
#else
inline constexpr bool kFieldWindows = false;
#endif

// Decodes the stored bytes from cursor (up to end) into the field from to (up to stop) in
// whole windows of 32 stored bytes, while the buffer's array holds 48 bytes from the cursor
// (up to lastWindow) and 34 of them are stored bytes, or until the field is full; the
// byte-at-a-time loop goes on from where it stops. *runCount is set when the field ends
// inside an escape's copies, to those left over. Only where kFieldWindows.
FieldWindowsEnd DecodeFieldWindows(const uint8_t *cursor, const uint8_t *end, uint8_t *to,
                                   uint8_t *stop, const uint8_t *lastWindow, uint32_t *runCount);

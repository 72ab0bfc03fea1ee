// run_length.h: the run-length code's rules shared by its decoders, and the field decoder
// that the SSE2 build (data_bytes_sse2.cpp) and the portable one (data_bytes.cpp) each
// compile with their own window loop.
#pragma once

#include "interface/instance.h"
#include "stream/data_bytes.h"
#include "stream/input_stream.h"

#include <cstdint>
#include <cstring>

// Stored 0xFF, n, b stands for n copies of b, and a count of 0 for 65,536 of them. The
// count is taken as 16 bits less one, so that a read at the end of the data (-1) stands
// for 65,535 copies, as the byte reader keeps it.
inline uint32_t EscapeCopies(int32_t count) {
    return static_cast<uint32_t>(static_cast<uint16_t>(count - 1)) + 1;
}

// take copies of a run's byte into dest, which has room for room bytes. Up to sixteen
// copies go in two stores, or eight in one, when there is room: the bytes past the run's
// are written again by what is decoded after it, since dest is filled up to its count in
// order.
inline void CopiesInto(uint8_t *dest, uint8_t byte, uint32_t take, int32_t room) {
    const uint64_t copies = byte * 0x0101010101010101u;
    if (take <= 16 && room >= 16) {
        // The common case first, the same two stores whatever the run's length.
        std::memcpy(dest, &copies, 8);
        std::memcpy(dest + 8, &copies, 8);
    } else if (take <= 8 && room >= 8) {
        std::memcpy(dest, &copies, 8);
    } else if (take < 8) {
        // Exactly take copies, the room being short: four, two and one at a time.
        if ((take & 4) != 0) {
            std::memcpy(dest, &copies, 4);
            dest += 4;
        }
        if ((take & 2) != 0) {
            std::memcpy(dest, &copies, 2);
            dest += 2;
        }
        if ((take & 1) != 0) {
            *dest = byte;
        }
    } else {
        std::memset(dest, byte, take);
    }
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

// The run-length decoder again, for a field whose local has kFieldSlack bytes of room
// after it. Where SSE2 is there and the buffer holds a whole window, 32 stored bytes at a
// time (the windows given: FieldWindows in data_bytes_sse2.cpp, or none). Elsewhere, and near the
// buffer's end, one stored byte at a time: a loop whose cursor moves by a known step on each path
// lets the processor run ahead on its guesses. A run's copies go in stores of 32 bytes when it has
// at most 32; what they write past the run is written again after it. Goes on while the buffer
// holds a whole escape; returns how many of count it decoded, the rest being left to ReadDataBytes.
template <typename Windows>
int32_t DecodeFieldBuffered(uint8_t *dest, int32_t count, VwInstance *instance, Windows windows) {
    VwInputStream *stream = instance->s.stream;
    VwSaveData &save = instance->s.save;
    const uint8_t *cursor = stream->cursor;
    const uint8_t *const end = cursor + (stream->bytesLeft > 0 ? stream->bytesLeft : 0);
    uint32_t runCount = save.runCount;
    uint8_t *to = dest;
    uint8_t *const stop = dest + count;
    if (runCount != 0) {
        // A run that began before this field: its copies first.
        uint32_t take = static_cast<uint32_t>(count);
        take = runCount < take ? runCount : take;
        CopiesInto(to, save.runByte, take, count + kFieldSlack);
        runCount -= take;
        to += take;
    }
    // Loads of a window reach 48 bytes from the cursor: within the buffer's array up to
    // lastWindow.
    windows(cursor, end, to, stop, runCount, stream->buffer + kStreamBufferSize - 48);
    // An escape needs three stored bytes: the loop goes on while cursor is below last, the
    // buffer holding three or more from there.
    const uint8_t *const last = end - cursor >= 3 ? end - 2 : cursor;
    while (to < stop && cursor < last) {
        const uint8_t byte = *cursor;
        if (byte != 0xFF) {
            *to++ = byte;
            ++cursor;
            continue;
        }
        // The escape's copies, as many as the field still wants; the others wait in
        // runCount.
        const uint8_t runByte = cursor[2];
        const uint32_t copies = EscapeCopies(cursor[1]);
        const uint32_t left = static_cast<uint32_t>(stop - to);
        const uint32_t take = copies < left ? copies : left;
        FieldCopies(to, runByte, take);
        runCount = copies - take;
        cursor += 3;
        to += take;
    }
    const int32_t done = static_cast<int32_t>(to - dest);
    if (done != 0) {
        save.runByte = dest[done - 1]; // the byte delivered last
    }
    save.runCount = static_cast<uint16_t>(runCount);
    stream->bytesLeft = static_cast<int16_t>(stream->bytesLeft - (cursor - stream->cursor));
    stream->cursor = cursor;
    return done;
}

// DecodeField with the window loop given: a run-length field through the decoder above,
// what it leaves (a refill, the end of the data) byte by byte.
template <typename Windows>
void DecodeFieldWith(uint8_t *local, int32_t n, VwInstance *instance, Windows windows) {
    if (kBulkReads && BodyCodingOf(instance) == BodyCoding::RunLength) {
        const int32_t done = DecodeFieldBuffered(local, n, instance, windows);
        if (done == n) {
            return; // the common case: the buffer held the whole field
        }
        local += done;
        n -= done;
    }
    ReadDataBytes(local, n, instance);
}

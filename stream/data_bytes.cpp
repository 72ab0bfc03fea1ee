// data_bytes.cpp: the plain and run-length data-byte readers and the number readers.
#include "data_bytes.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

uint8_t PlainByteReader(VwInstance *instance) {
    // endOfData keeps only its low 8 bits: 0xFF, which the caller cannot tell from data.
    return static_cast<uint8_t>(StreamReadByte(instance->s.stream));
}

// Stored 0xFF, n, b delivers b n times (n = 0: 65,536 times); any other stored
// byte delivers itself. A run's remaining copies wait in runCount, across records,
// seeks and saved positions.
uint8_t RunLengthByteReader(VwInstance *instance) {
    VwSaveData &save = instance->s.save;
    if (save.runCount != 0) {
        --save.runCount;
        return save.runByte;
    }
    VwInputStream *stream = instance->s.stream;
    save.runByte = static_cast<uint8_t>(StreamReadByte(stream));
    if (save.runByte != 0xFF) {
        return save.runByte;
    }
    // The count keeps all 16 bits of the read: 0 wraps to 65,535 more copies, and
    // endOfData (-1) to 65,534.
    int16_t count = StreamReadByte(stream);
    save.runCount = static_cast<uint16_t>(count - 1);
    save.runByte = static_cast<uint8_t>(StreamReadByte(stream));
    return save.runByte;
}

uint16_t ReadNumber16ByteAtATime(VwInstance *instance) {
    uint16_t low = DataByteReader(instance);
    uint16_t high = DataByteReader(instance);
    return static_cast<uint16_t>(low | (high << 8));
}

#ifndef DRAWFILTER_BYTE_AT_A_TIME
namespace {

// Moves the stream's cursor over n bytes of its buffer (n at most bytesLeft).
void Advance(VwInputStream *stream, int32_t n) {
    stream->cursor += n;
    stream->bytesLeft = static_cast<int16_t>(stream->bytesLeft - n);
}

// The first n bytes of word, little-endian, into dest (n below 8).
inline void StoreFirstBytes(uint8_t *dest, uint64_t word, int32_t n) {
    if ((n & 4) != 0) {
        std::memcpy(dest, &word, 4);
        dest += 4;
        word >>= 32;
    }
    if ((n & 2) != 0) {
        std::memcpy(dest, &word, 2);
        dest += 2;
        word >>= 16;
    }
    if ((n & 1) != 0) {
        *dest = static_cast<uint8_t>(word);
    }
}

// The literals at the start of span stored bytes (the first known to be one), up to the
// first escape, copied into dest unless kDrop; returns how many. The buffer holds room
// stored bytes from stored on (room at least span). Eight bytes are tested at a time for
// an escape, also past span while the buffer holds them; a long stretch without one is
// searched in one piece. Bytes of dest past the literals may be written too, up to span:
// they are decoded again later.
template <bool kDrop>
int32_t LiteralsBefore(const uint8_t *stored, int32_t span, int32_t room, uint8_t *dest) {
    int32_t n = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kOnes = 0x0101010101010101u;
        constexpr uint64_t kHighs = 0x8080808080808080u;
        for (int words = 0; room - n >= 8 && words < 4; ++words) {
            uint64_t bytes;
            std::memcpy(&bytes, stored + n, 8);
            // A zero byte of the complement is an escape; the lowest one is the first.
            const uint64_t complement = ~bytes;
            const uint64_t escapes = (complement - kOnes) & ~complement & kHighs;
            const int32_t literals = escapes != 0 ? std::countr_zero(escapes) >> 3 : 8;
            if (span - n < 8) {
                const int32_t taken = literals < span - n ? literals : span - n;
                if constexpr (!kDrop) {
                    StoreFirstBytes(dest + n, bytes, taken);
                }
                return n + taken;
            }
            if constexpr (!kDrop) {
                std::memcpy(dest + n, &bytes, 8);
            }
            if (literals != 8) {
                return n + literals;
            }
            n += 8;
        }
        if (span - n >= 32) {
            const void *escape = std::memchr(stored + n, 0xFF, static_cast<size_t>(span - n));
            const int32_t to =
                escape == nullptr
                    ? span
                    : static_cast<int32_t>(static_cast<const uint8_t *>(escape) - stored);
            if constexpr (!kDrop) {
                std::memcpy(dest + n, stored + n, static_cast<size_t>(to - n));
            }
            return to;
        }
    }
    while (n < span && stored[n] != 0xFF) {
        if constexpr (!kDrop) {
            dest[n] = stored[n];
        }
        ++n;
    }
    return n;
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

// The run-length decoder of RunLengthByteReader over the buffered bytes, with its state
// held in locals: as many of count data bytes as the buffer and the pending run give
// without a refill, into dest unless kDrop. Stops before an escape that the buffer's end
// cuts.
template <bool kDrop> int32_t DecodeBuffered(uint8_t *dest, int32_t count, VwInstance *instance) {
    VwInputStream *stream = instance->s.stream;
    VwSaveData &save = instance->s.save;
    const uint8_t *cursor = stream->cursor;
    const uint8_t *const end = cursor + (stream->bytesLeft > 0 ? stream->bytesLeft : 0);
    uint32_t runCount = save.runCount;
    uint8_t runByte = save.runByte;
    int32_t done = 0;
    if (runCount != 0) {
        // The pending run's copies straight into the destination. Only a run that began
        // before this call can be pending here: one begun below is taken as far as count
        // goes, and what it leaves over waits for the next call.
        uint32_t take = static_cast<uint32_t>(count);
        take = runCount < take ? runCount : take;
        if constexpr (!kDrop) {
            CopiesInto(dest, runByte, take, count);
        }
        runCount -= take;
        done = static_cast<int32_t>(take);
    }
    bool literalLast = false; // runByte is then the last literal, cursor[-1]
    while (done < count && cursor != end) {
        if (*cursor != 0xFF) {
            // Literals up to the next escape, the count or the buffer's end.
            const int32_t room = static_cast<int32_t>(end - cursor);
            const int32_t span = room < count - done ? room : count - done;
            int32_t n = LiteralsBefore<kDrop>(cursor, span, room, kDrop ? nullptr : dest + done);
            cursor += n;
            done += n;
            literalLast = true;
            if (done == count || cursor == end) {
                break;
            }
            // Otherwise the literals stopped at an escape.
        }
        if (end - cursor < 3) {
            break;
        }
        // The escape's copies, as many as count still wants; the others wait in runCount.
        // A count of 0 stands for 65,536 copies.
        runByte = cursor[2];
        const uint32_t copies = static_cast<uint32_t>(static_cast<uint16_t>(cursor[1] - 1)) + 1;
        uint32_t take = static_cast<uint32_t>(count - done);
        take = copies < take ? copies : take;
        if constexpr (!kDrop) {
            CopiesInto(dest + done, runByte, take, count - done);
        }
        runCount = copies - take;
        cursor += 3;
        done += static_cast<int32_t>(take);
        literalLast = false;
    }
    if (literalLast) {
        runByte = cursor[-1]; // each literal is the byte delivered last
    }
    stream->bytesLeft = static_cast<int16_t>(stream->bytesLeft - (cursor - stream->cursor));
    stream->cursor = cursor;
    save.runCount = static_cast<uint16_t>(runCount);
    save.runByte = runByte;
    return done;
}

// Data bytes for ReadDataBytes and DropDataBytes, as many of count as the buffer and
// the pending run give without a refill, into dest unless kDrop. Returns how many; 0 when
// the next byte needs the per-byte reader: a refill, the end of the data, or an escape
// that the buffer's end cuts.
template <bool kDrop> int32_t TakeBuffered(uint8_t *dest, int32_t count, VwInstance *instance) {
    const DataByteReaderFn reader = instance->s.dataByteReader;
    if (reader == &RunLengthByteReader) {
        return DecodeBuffered<kDrop>(dest, count, instance);
    }
    if (reader != &PlainByteReader) {
        return 0;
    }
    VwInputStream *stream = instance->s.stream;
    int32_t n = stream->bytesLeft < count ? stream->bytesLeft : count;
    if (n <= 0) {
        return 0;
    }
    if constexpr (!kDrop) {
        std::memcpy(dest, stream->cursor, static_cast<size_t>(n));
    }
    Advance(stream, n);
    return n;
}

// The copies of a run of the field decoder, take of them: 32 stored in any case, the bytes
// past the run's being written again after it (the local has kFieldSlack bytes of room).
inline void FieldCopies(uint8_t *to, uint8_t runByte, uint32_t take) {
#if defined(__SSE2__)
    const __m128i fill = _mm_set1_epi8(static_cast<char>(runByte));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to), fill);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 16), fill);
#else
    const uint64_t fill = runByte * 0x0101010101010101u;
    std::memcpy(to, &fill, 8);
    std::memcpy(to + 8, &fill, 8);
    std::memcpy(to + 16, &fill, 8);
    std::memcpy(to + 24, &fill, 8);
#endif
    if (take > 32) {
        std::memset(to, runByte, take);
    }
}

#if defined(__SSE2__)
// n literals (1 to 32) from stored into to, in one or two copies of sixteen bytes: the
// second ends where the literals do, overlapping the first. Reads stored + 16 at least and
// writes to + 16 at least.
inline void CopyLiterals(uint8_t *to, const uint8_t *stored, int32_t n) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to),
                     _mm_loadu_si128(reinterpret_cast<const __m128i *>(stored)));
    if (n > 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + n - 16),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(stored + n - 16)));
    }
}
#endif

// The run-length decoder again, for a field whose local has kFieldSlack bytes of room
// after it. Where SSE2 is there and the buffer holds a whole window, 32 stored bytes at a
// time: their escapes are found at once as a bit mask, the literals between them go in
// 16-byte copies, and each escape's copies overwrite what a copy stored past its literals.
// Elsewhere, and near the buffer's end, one stored byte at a time: a loop whose cursor
// moves by a known step on each path lets the processor run ahead on its guesses. A run's
// copies go in stores of 32 bytes when it has at most 32; what they write past the run is
// written again after it. Goes on while the buffer holds a whole escape; returns how many
// of count it decoded, the rest being left to ReadDataBytes.
int32_t DecodeFieldBuffered(uint8_t *dest, int32_t count, VwInstance *instance) {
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
    // An escape needs three stored bytes: the loops go on while cursor is below last,
    // the buffer holding three or more from there.
    const uint8_t *const last = end - cursor >= 3 ? end - 2 : cursor;
#if defined(__SSE2__)
    // A window of 32 stored bytes at a time, while 48 from cursor lie in the buffer's array
    // (loads reach that far; any past end are stale bytes of an earlier refill, never taken)
    // and 34 are stored bytes, so that an escape starting in the window is whole. The
    // window's escapes are found at once, as a bit mask; walking it keeps the loads off the
    // chain from one escape to the next, which is only bit arithmetic.
    const __m128i escapeByte = _mm_set1_epi8(static_cast<char>(0xFF));
    const uint8_t *const lastWindow = stream->buffer + kStreamBufferSize - 48;
    while (to < stop && cursor <= lastWindow && end - cursor >= 34) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(cursor));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(cursor + 16));
        uint64_t escapes =
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, escapeByte))) |
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, escapeByte))) << 16;
        int32_t pos = 0; // the window's next stored byte
        for (;;) {
            // The literals from pos up to the next escape, or to the window's end.
            const int32_t at = escapes != 0 ? std::countr_zero(escapes) : 32;
            const int32_t literals = at - pos;
            const int32_t left = static_cast<int32_t>(stop - to);
            if (literals >= left) {
                // The field ends among them (or right before the escape).
                CopyLiterals(to, cursor + pos, left);
                to = stop;
                cursor += pos + left;
                goto done;
            }
            if (literals > 0) {
                CopyLiterals(to, cursor + pos, literals);
                to += literals;
            }
            if (escapes == 0) {
                cursor += 32 > pos ? 32 : pos;
                break;
            }
            // The escape's copies, as many as the field still wants; the others wait in
            // runCount. A count of 0 stands for 65,536 copies.
            const uint8_t runByte = cursor[at + 2];
            const uint32_t copies =
                static_cast<uint32_t>(static_cast<uint16_t>(cursor[at + 1] - 1)) + 1;
            const uint32_t fieldLeft = static_cast<uint32_t>(stop - to);
            const uint32_t take = copies < fieldLeft ? copies : fieldLeft;
            FieldCopies(to, runByte, take);
            to += take;
            pos = at + 3;
            escapes &= ~uint64_t{0} << pos; // the escape's count and byte are no escapes
            if (to == stop) {
                runCount = copies - take;
                cursor += pos;
                goto done;
            }
        }
    }
#endif
    while (to < stop && cursor < last) {
        const uint8_t byte = *cursor;
        if (byte != 0xFF) {
            *to++ = byte;
            ++cursor;
            continue;
        }
        // The escape's copies, as many as the field still wants; the others wait in
        // runCount. A count of 0 stands for 65,536 copies.
        const uint8_t runByte = cursor[2];
        const uint32_t copies = static_cast<uint32_t>(static_cast<uint16_t>(cursor[1] - 1)) + 1;
        const uint32_t left = static_cast<uint32_t>(stop - to);
        const uint32_t take = copies < left ? copies : left;
        FieldCopies(to, runByte, take);
        runCount = copies - take;
        cursor += 3;
        to += take;
    }
#if defined(__SSE2__)
done:
#endif
    const int32_t done = static_cast<int32_t>(to - dest);
    if (done != 0) {
        save.runByte = dest[done - 1]; // the byte delivered last
    }
    save.runCount = static_cast<uint16_t>(runCount);
    stream->bytesLeft = static_cast<int16_t>(stream->bytesLeft - (cursor - stream->cursor));
    stream->cursor = cursor;
    return done;
}

} // namespace
#endif

void ReadPoints(VwPoint *points, int32_t count, VwInputStream *stream, VwInstance *instance) {
    static_assert(sizeof(VwPoint) == 4);
    if constexpr (std::endian::native == std::endian::little) {
        // The file stores a point as the host holds it: x then y, each little-endian.
        ReadDataBytes(reinterpret_cast<uint8_t *>(points), 4 * count, instance);
    } else {
        for (int32_t i = 0; i < count; ++i) {
            ReadPoint(&points[i], stream, instance);
        }
    }
}

void ReadDataBytes(uint8_t *dest, int32_t count, VwInstance *instance) {
    while (count > 0) {
#ifndef DRAWFILTER_BYTE_AT_A_TIME
        if (int32_t n = TakeBuffered<false>(dest, count, instance); n > 0) {
            dest += n;
            count -= n;
            continue;
        }
#endif
        *dest++ = DataByteReader(instance);
        --count;
    }
}

void DropDataBytes(int32_t count, VwInstance *instance) {
    while (count > 0) {
#ifndef DRAWFILTER_BYTE_AT_A_TIME
        if (int32_t n = TakeBuffered<true>(nullptr, count, instance); n > 0) {
            count -= n;
            continue;
        }
#endif
        // A refill, the end of the data (each byte asks the host again), or an escape
        // that the buffer's end cuts: one byte the ordinary way.
        DataByteReader(instance);
        --count;
    }
}

void DecodeField(uint8_t *local, int32_t n, VwInstance *instance) {
#ifndef DRAWFILTER_BYTE_AT_A_TIME
    if (instance->s.dataByteReader == &RunLengthByteReader) {
        const int32_t done = DecodeFieldBuffered(local, n, instance);
        local += done;
        n -= done;
    }
#endif
    ReadDataBytes(local, n, instance);
}

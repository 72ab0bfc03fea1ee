// data_bytes.cpp: the plain and run-length data-byte readers and the number readers.
#include "stream/data_bytes.h"

#include "stream/run_length.h"

#include <bit>
#include <cstring>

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
    // The count keeps all 16 bits of the read: endOfData (-1) stands for 65,535 copies.
    const int16_t count = StreamReadByte(stream);
    save.runCount = static_cast<uint16_t>(EscapeCopies(count) - 1);
    save.runByte = static_cast<uint8_t>(StreamReadByte(stream));
    return save.runByte;
}

uint16_t Number16ByteAtATime(VwInstance *instance) {
    uint16_t low = DataByteReader(instance);
    uint16_t high = DataByteReader(instance);
    return static_cast<uint16_t>(low | (high << 8));
}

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
        runByte = cursor[2];
        const uint32_t copies = EscapeCopies(cursor[1]);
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
    const BodyCoding coding = BodyCodingOf(instance);
    if (coding == BodyCoding::RunLength) {
        return DecodeBuffered<kDrop>(dest, count, instance);
    }
    if (coding != BodyCoding::Plain) {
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

} // namespace

void ReadPoints(VwPoint *points, int32_t count, VwInstance *instance) {
    static_assert(sizeof(VwPoint) == 4);
    if constexpr (std::endian::native == std::endian::little) {
        // The file stores a point as the host holds it: x then y, each little-endian.
        ReadDataBytes(reinterpret_cast<uint8_t *>(points), 4 * count, instance);
    } else {
        for (int32_t i = 0; i < count; ++i) {
            points[i] = PointOf(instance);
        }
    }
}

void ReadDataBytes(uint8_t *dest, int32_t count, VwInstance *instance) {
    while (count > 0) {
        if constexpr (kBulkReads) {
            if (int32_t n = TakeBuffered<false>(dest, count, instance); n > 0) {
                dest += n;
                count -= n;
                continue;
            }
        }
        *dest++ = DataByteReader(instance);
        --count;
    }
}

void DropDataBytes(int32_t count, VwInstance *instance) {
    while (count > 0) {
        if constexpr (kBulkReads) {
            if (int32_t n = TakeBuffered<true>(nullptr, count, instance); n > 0) {
                count -= n;
                continue;
            }
        }
        // A refill, the end of the data (each byte asks the host again), or an escape
        // that the buffer's end cuts: one byte the ordinary way.
        DataByteReader(instance);
        --count;
    }
}

void DecodeFieldPortable(uint8_t *local, int32_t n, VwInstance *instance) {
    DecodeFieldWith(local, n, instance, [](auto &&...) {});
}

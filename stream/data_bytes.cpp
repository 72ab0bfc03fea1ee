// data_bytes.cpp: the plain and run-length data-byte readers and the number readers.
#include "data_bytes.h"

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

// The buffered stored bytes, at most max, that deliver themselves one for one: all
// of them in a plain body; in a run-length body, while no run is pending, those
// before the first escape. 0 for any other reader.
int32_t LiteralBytes(VwInstance *instance, int32_t max) {
    const VwInputStream *stream = instance->s.stream;
    int32_t span = stream->bytesLeft < max ? stream->bytesLeft : max;
    if (span <= 0) {
        return 0;
    }
    const DataByteReaderFn reader = instance->s.dataByteReader;
    if (reader == &PlainByteReader) {
        return span;
    }
    if (reader != &RunLengthByteReader || instance->s.save.runCount != 0) {
        return 0;
    }
    const void *escape = std::memchr(stream->cursor, 0xFF, static_cast<size_t>(span));
    return escape == nullptr
               ? span
               : static_cast<int32_t>(static_cast<const uint8_t *>(escape) - stream->cursor);
}

// Takes n literal bytes (from LiteralBytes) into dest, or drops them when dest is null.
void TakeLiterals(uint8_t *dest, int32_t n, VwInstance *instance) {
    VwInputStream *stream = instance->s.stream;
    if (dest != nullptr) {
        std::memcpy(dest, stream->cursor, static_cast<size_t>(n));
    }
    if (instance->s.dataByteReader == &RunLengthByteReader) {
        instance->s.save.runByte = stream->cursor[n - 1]; // the byte delivered last
    }
    Advance(stream, n);
}

// Data bytes for ReadDataBytes and DropDataBytes, as many of count as the buffer and
// the pending run give without a refill, into dest (dropped when dest is null).
// Returns how many; 0 when the next byte needs the per-byte reader: a refill, the end
// of the data, or an escape that the buffer's end cuts.
int32_t TakeBuffered(uint8_t *dest, int32_t count, VwInstance *instance) {
    VwInputStream *stream = instance->s.stream;
    const DataByteReaderFn reader = instance->s.dataByteReader;
    if (reader == &PlainByteReader) {
        int32_t n = stream->bytesLeft < count ? stream->bytesLeft : count;
        if (n > 0) {
            if (dest != nullptr) {
                std::memcpy(dest, stream->cursor, static_cast<size_t>(n));
            }
            Advance(stream, n);
        }
        return n > 0 ? n : 0;
    }
    if (reader != &RunLengthByteReader) {
        return 0;
    }
    // The decoder of RunLengthByteReader, with its state held in locals.
    VwSaveData &save = instance->s.save;
    const uint8_t *cursor = stream->cursor;
    int32_t left = stream->bytesLeft;
    uint32_t runCount = save.runCount;
    uint8_t runByte = save.runByte;
    int32_t done = 0;
    while (done < count) {
        if (runCount != 0) {
            uint32_t take = static_cast<uint32_t>(count - done);
            take = runCount < take ? runCount : take;
            if (dest != nullptr) {
                std::memset(dest + done, runByte, take);
            }
            runCount -= take;
            done += static_cast<int32_t>(take);
            continue;
        }
        if (left <= 0) {
            break;
        }
        if (int32_t span = left < count - done ? left : count - done; span >= 48) {
            // A long stretch: its literals, up to the first escape, in one piece.
            const void *escape = std::memchr(cursor, 0xFF, static_cast<size_t>(span));
            int32_t literals =
                escape == nullptr
                    ? span
                    : static_cast<int32_t>(static_cast<const uint8_t *>(escape) - cursor);
            if (literals > 0) {
                if (dest != nullptr) {
                    std::memcpy(dest + done, cursor, static_cast<size_t>(literals));
                }
                runByte = cursor[literals - 1];
                cursor += literals;
                left -= literals;
                done += literals;
                continue;
            }
        }
        const uint8_t byte = *cursor;
        if (byte != 0xFF) {
            runByte = byte;
            if (dest != nullptr) {
                dest[done] = byte;
            }
            ++cursor;
            --left;
            ++done;
            continue;
        }
        if (left < 3) {
            break;
        }
        // The escape delivers its first copy; the others wait in runCount.
        runCount = static_cast<uint16_t>(cursor[1] - 1);
        runByte = cursor[2];
        if (dest != nullptr) {
            dest[done] = runByte;
        }
        cursor += 3;
        left -= 3;
        ++done;
    }
    stream->cursor = cursor;
    stream->bytesLeft = static_cast<int16_t>(left);
    save.runCount = static_cast<uint16_t>(runCount);
    save.runByte = runByte;
    return done;
}

} // namespace
#endif

int32_t ReadPointsDirect(VwPoint *points, int32_t max, VwInstance *instance) {
#ifdef DRAWFILTER_BYTE_AT_A_TIME
    (void)points;
    (void)max;
    (void)instance;
    return 0;
#else
    // The buffer holds the points as the file does: x then y, each little-endian.
    if constexpr (std::endian::native != std::endian::little) {
        return 0;
    }
    static_assert(sizeof(VwPoint) == 4);
    int32_t n = LiteralBytes(instance, 4 * max) / 4;
    if (n > 0) {
        TakeLiterals(reinterpret_cast<uint8_t *>(points), 4 * n, instance);
    }
    return n;
#endif
}

void ReadDataBytes(uint8_t *dest, int32_t count, VwInstance *instance) {
    while (count > 0) {
#ifndef DRAWFILTER_BYTE_AT_A_TIME
        if (int32_t n = TakeBuffered(dest, count, instance); n > 0) {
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
        if (int32_t n = TakeBuffered(nullptr, count, instance); n > 0) {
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

// data_bytes.h: record-body data bytes, plain or run-length decoded, and the numbers built from
// them.
#pragma once

#include "interface/instance.h"
#include "stream/input_stream.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

uint8_t PlainByteReader(VwInstance *instance);
uint8_t RunLengthByteReader(VwInstance *instance);

// How the document's bodies are stored, as the reader chosen at open tells it. The fast
// paths below take bytes themselves only for the two codings they know; under any other
// reader (a test's counting one) every byte goes through it.
enum class BodyCoding : uint8_t { Plain, RunLength, Other };
inline BodyCoding BodyCodingOf(const VwInstance *instance) {
    const DataByteReaderFn reader = instance->s.dataByteReader;
    return reader == &PlainByteReader       ? BodyCoding::Plain
           : reader == &RunLengthByteReader ? BodyCoding::RunLength
                                            : BodyCoding::Other;
}

// ---- Bulk reads ----
// Data bytes are read in bulk wherever no item goes out among them: a plain body's bytes
// are copied from the stream's buffer or taken in place, and a run-length body's are
// decoded from the buffer in one pass, literals eight at a time and a run's copies
// straight into the destination. Either way the stream, the run state and the host
// file calls end up exactly as reading byte by byte leaves them: a bulk read never
// reaches past the buffer, so every refill and every read at the end of the data still
// comes from the per-byte path, through the document's reader. DRAWFILTER_BYTE_AT_A_TIME
// turns the bulk reads off.
#ifdef DRAWFILTER_BYTE_AT_A_TIME
inline constexpr bool kBulkReads = false;
#else
inline constexpr bool kBulkReads = true;
#endif

// The next n stored bytes of a run-length body, known to be literals with no run pending,
// consumed in place: each literal is the byte delivered last, so the run state's byte
// becomes the last of them.
inline const uint8_t *TakeLiterals(VwInstance *instance, int32_t n) {
    VwInputStream *stream = instance->s.stream;
    const uint8_t *bytes = stream->cursor;
    instance->s.save.runByte = bytes[n - 1];
    stream->cursor += n;
    stream->bytesLeft = static_cast<int16_t>(stream->bytesLeft - n);
    return bytes;
}

// n data bytes straight from the buffer, consumed; null, with nothing consumed, when
// they cannot all be taken directly.
inline const uint8_t *TakeDirect(VwInstance *instance, int32_t n) {
    VwInputStream *stream = instance->s.stream;
    if (!kBulkReads || stream->bytesLeft < n) {
        return nullptr;
    }
    const uint8_t *bytes = stream->cursor;
    const BodyCoding coding = BodyCodingOf(instance);
    if (coding != BodyCoding::Plain) {
        if (coding != BodyCoding::RunLength || instance->s.save.runCount != 0) {
            return nullptr;
        }
        for (int32_t i = 0; i < n; ++i) {
            if (bytes[i] == 0xFF) {
                return nullptr;
            }
        }
        return TakeLiterals(instance, n);
    }
    stream->cursor += n;
    stream->bytesLeft = static_cast<int16_t>(stream->bytesLeft - n);
    return bytes;
}

// TakeDirect for a short field of n bytes (1 to 32) that is read many times in a row, as a
// text line's sub-records are: where SSE2 is there and the buffer holds 32 bytes, the test
// of a run-length field for escapes is one compare of 32 bytes, with no branch that follows
// the data.
inline const uint8_t *TakeDirectShort(VwInstance *instance, int32_t n) {
#if defined(__SSE2__)
    VwInputStream *stream = instance->s.stream;
    if (kBulkReads && BodyCodingOf(instance) == BodyCoding::RunLength &&
        instance->s.save.runCount == 0 && stream->bytesLeft >= 32) {
        const uint8_t *bytes = stream->cursor;
        const __m128i escape = _mm_set1_epi8(static_cast<char>(0xFF));
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + 16));
        const uint64_t escapes =
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, escape))) |
            static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, escape))) << 16;
        if ((escapes & ((uint64_t{1} << n) - 1)) != 0) {
            return nullptr;
        }
        return TakeLiterals(instance, n);
    }
#endif
    return TakeDirect(instance, n);
}

// n data bytes (1 to 4) as a little-endian number, straight from the buffer or from
// the copies of a pending run that covers all of them; false, with nothing consumed,
// when neither can give them all.
inline bool TakeDirectNumber(VwInstance *instance, int32_t n, uint32_t *value) {
    if (!kBulkReads) {
        return false;
    }
    if (const uint8_t *bytes = TakeDirect(instance, n)) {
        uint32_t v = 0;
        for (int32_t i = n - 1; i >= 0; --i) {
            v = (v << 8) | bytes[i];
        }
        *value = v;
        return true;
    }
    VwSaveData &save = instance->s.save;
    if (BodyCodingOf(instance) == BodyCoding::RunLength && save.runCount >= n) {
        save.runCount = static_cast<uint16_t>(save.runCount - n);
        *value = save.runByte * (0x01010101u >> (8 * (4 - n)));
        return true;
    }
    return false;
}

// The reader the document's version byte chose at open.
inline uint8_t DataByteReader(VwInstance *instance) {
    uint32_t byte;
    if (TakeDirectNumber(instance, 1, &byte)) {
        return static_cast<uint8_t>(byte);
    }
    return instance->s.dataByteReader(instance);
}

// Little-endian numbers and points of data bytes, through the instance's reader.
uint16_t Number16ByteAtATime(VwInstance *instance);
inline uint16_t Number16(VwInstance *instance) {
    uint32_t value;
    if (TakeDirectNumber(instance, 2, &value)) {
        return static_cast<uint16_t>(value);
    }
    return Number16ByteAtATime(instance);
}

inline uint32_t Number32(VwInstance *instance) {
    uint32_t value;
    if (TakeDirectNumber(instance, 4, &value)) {
        return value;
    }
    uint32_t low = Number16(instance);
    uint32_t high = Number16(instance);
    return low | (high << 16);
}

inline VwPoint PointOf(VwInstance *instance) {
    uint32_t value;
    if (TakeDirectNumber(instance, 4, &value)) {
        return {static_cast<int16_t>(value & 0xFFFF), static_cast<int16_t>(value >> 16)};
    }
    const int16_t x = static_cast<int16_t>(Number16(instance));
    return {x, static_cast<int16_t>(Number16(instance))};
}

// The readers as the record readers call them: the stream argument is the current call's
// handle, which the bytes do not need (they come through the instance's reader).
inline uint16_t ReadNumber16(VwInputStream *, VwInstance *instance) { return Number16(instance); }
inline uint32_t ReadNumber32(VwInputStream *, VwInstance *instance) { return Number32(instance); }
inline void ReadPoint(VwPoint *point, VwInputStream *, VwInstance *instance) {
    *point = PointOf(instance);
}

// count points, as ReadPoint reads them one by one.
void ReadPoints(VwPoint *points, int32_t count, VwInstance *instance);

// count data bytes into dest; nothing when count is 0 or less.
void ReadDataBytes(uint8_t *dest, int32_t count, VwInstance *instance);

// Read and drop count data bytes; nothing when count is 0 or less.
void DropDataBytes(int32_t count, VwInstance *instance);

// The next data byte of a run-length body, seen without decoding it, so that a caller can
// choose how many bytes to decode in one piece; false when only a read can tell it (at the
// buffer's end), for a plain body (whose fields are taken from the buffer in place anyway),
// and in the byte-at-a-time build.
inline bool PeekDecodedByte(const VwInstance *instance, uint8_t *byte) {
    const VwInputStream *stream = instance->s.stream;
    if (kBulkReads && BodyCodingOf(instance) == BodyCoding::RunLength) {
        if (instance->s.save.runCount != 0) {
            *byte = instance->s.save.runByte;
            return true;
        }
        if (stream->bytesLeft >= 1 && stream->cursor[0] != 0xFF) {
            *byte = stream->cursor[0];
            return true;
        }
        if (stream->bytesLeft >= 3) {
            *byte = stream->cursor[2]; // an escape's first copy
            return true;
        }
    }
    return false;
}

// The next data byte seen before it is read, so that a caller can choose how many bytes
// to take in one piece: from the buffer of a plain body, or as the decoder can see it;
// false at the buffer's end and in the byte-at-a-time build.
inline bool PeekDataByte(const VwInstance *instance, uint8_t *byte) {
    const VwInputStream *stream = instance->s.stream;
    if (kBulkReads && BodyCodingOf(instance) == BodyCoding::Plain && stream->bytesLeft >= 1) {
        *byte = stream->cursor[0];
        return true;
    }
    return PeekDecodedByte(instance, byte);
}

// Room a caller of FieldBytes leaves after a field's n bytes in its local: a run-length
// field's runs are stored 32 copies at a time, which may write that far past the field.
inline constexpr int32_t kFieldSlack = 32;

// n data bytes of a fixed-layout field into local, which has room for n + kFieldSlack: as
// ReadDataBytes reads them, with the bytes past the field's written as well. Where the
// target has SSE2, a run-length field is decoded 32 stored bytes at a time
// (data_bytes_sse2.cpp); elsewhere one at a time (data_bytes.cpp).
#if defined(__SSE2__)
inline constexpr bool kFieldWindows = true;
#else
inline constexpr bool kFieldWindows = false;
#endif
void DecodeFieldWindowed(uint8_t *local, int32_t n, VwInstance *instance);
void DecodeFieldPortable(uint8_t *local, int32_t n, VwInstance *instance);
inline void DecodeField(uint8_t *local, int32_t n, VwInstance *instance) {
    if constexpr (kFieldWindows) {
        DecodeFieldWindowed(local, n, instance);
    } else {
        DecodeFieldPortable(local, n, instance);
    }
}

// A fixed-layout field of n data bytes in one piece: straight from the buffer when the
// body is plain and the buffer holds them, otherwise decoded into local (n + kFieldSlack
// bytes). A run-length field is always decoded: testing it for escapes first costs as much.
inline const uint8_t *FieldBytes(VwInstance *instance, int32_t n, uint8_t *local) {
    VwInputStream *stream = instance->s.stream;
    if (kBulkReads && BodyCodingOf(instance) == BodyCoding::Plain && stream->bytesLeft >= n) {
        const uint8_t *bytes = stream->cursor;
        stream->cursor += n;
        stream->bytesLeft = static_cast<int16_t>(stream->bytesLeft - n);
        return bytes;
    }
    DecodeField(local, n, instance);
    return local;
}

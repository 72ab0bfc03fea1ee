// data_bytes_sse2.cpp: the run-length field decoder's loop over windows of 32 stored bytes.
#include "stream/run_length.h"

#include <emmintrin.h>

#include <bit>

namespace {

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

// The window loop of the field decoder: the stored bytes from cursor (up to end) into the
// field from to (up to stop), in whole windows of 32 stored bytes while the buffer's array
// holds 48 bytes from the cursor (up to lastWindow) and 34 of them are stored bytes, or
// until the field is full; the byte-at-a-time loop goes on from where it stops. runCount is
// set when the field ends inside an escape's copies, to those left over.
//
// A window's escapes are found at once, as a bit mask; walking it keeps the loads off the
// chain from one escape to the next, which is only bit arithmetic. The literals between
// escapes go in 16-byte copies, and each escape's copies overwrite what a copy stored past
// its literals. Loads may reach past end into stale bytes of an earlier refill, which are
// never taken.
inline void FieldWindows(const uint8_t *&cursor, const uint8_t *const end, uint8_t *&to,
                         uint8_t *const stop, uint32_t &runCount, const uint8_t *lastWindow) {
    const __m128i escapeByte = _mm_set1_epi8(static_cast<char>(0xFF));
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
                return;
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
            // runCount.
            const uint8_t runByte = cursor[at + 2];
            const uint32_t copies = EscapeCopies(cursor[at + 1]);
            const uint32_t fieldLeft = static_cast<uint32_t>(stop - to);
            const uint32_t take = copies < fieldLeft ? copies : fieldLeft;
            FieldCopies(to, runByte, take);
            to += take;
            pos = at + 3;
            escapes &= ~uint64_t{0} << pos; // the escape's count and byte are no escapes
            if (to == stop) {
                runCount = copies - take;
                cursor += pos;
                return;
            }
        }
    }
}

} // namespace

void DecodeFieldWindowed(uint8_t *local, int32_t n, VwInstance *instance) {
    DecodeFieldWith(local, n, instance,
                    [](const uint8_t *&cursor, const uint8_t *end, uint8_t *&to, uint8_t *stop,
                       uint32_t &runCount, const uint8_t *lastWindow) {
                        FieldWindows(cursor, end, to, stop, runCount, lastWindow);
                    });
}

// png_deflate.cpp: matches at the pixel before and the row above, a small hash elsewhere.
#include "host/render/png_deflate.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>

namespace drawview {

namespace {

constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 258;
constexpr unsigned kHashBits = 14;
// Loads and compares read this far past the last row's end.
constexpr size_t kReadSlack = 16;

// Four bytes as a little-endian word on every machine, so that the hash, and with it the
// stream's bytes, are the same everywhere.
uint32_t Load32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) {
        v = __builtin_bswap32(v);
    }
    return v;
}

// The count of equal bytes at the start of a and b, at most max; b lies before a, and both
// may be read 16 bytes past max.
size_t MatchLength(const uint8_t *a, const uint8_t *b, size_t max) {
    size_t n = 0;
#if defined(__SSE2__)
    while (n < max) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + n));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + n));
        const unsigned differ =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) ^ 0xFFFFu;
        if (differ != 0) {
            return std::min(max, n + static_cast<size_t>(std::countr_zero(differ)));
        }
        n += 16;
    }
#else
    while (n < max) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        const uint64_t differ = x ^ y;
        if (differ != 0) {
            const int same = std::endian::native == std::endian::little ? std::countr_zero(differ)
                                                                        : std::countl_zero(differ);
            return std::min(max, n + static_cast<size_t>(same / 8));
        }
        n += 8;
    }
#endif
    return max;
}

} // namespace

PngDeflate::PngDeflate(size_t rowBytes, unsigned pixelBytes, Sink sink)
    : rowBytes_(rowBytes), pixelBytes_(pixelBytes), sink_(std::move(sink)),
      bufferSize_(kWindow + std::max(kChunkBytes, rowBytes) + kRowSlack + kReadSlack),
      buffer_(new uint8_t[bufferSize_]), begin_(kWindow), todo_(kWindow), end_(kWindow),
      blockStart_(kWindow), hash_(size_t{1} << kHashBits, 0) {
    tokens_.reset(new DeflateToken[kBlockTokens]);
    // Deflate with a 32 KiB window; the level's flag says the fastest, and the check bits make
    // the two bytes a multiple of 31.
    bits_.Put(0x78, 8);
    bits_.Put(0x01, 8);
}

uint8_t *PngDeflate::NextRow() {
    if (end_ + rowBytes_ > bufferSize_ - kRowSlack - kReadSlack) {
        Deflate(false);
        Slide();
    }
    return buffer_.get() + end_;
}

void PngDeflate::CommitRow() {
    adler_ = Adler32(adler_, buffer_.get() + end_, rowBytes_);
    end_ += rowBytes_;
}

void PngDeflate::Finish() {
    Deflate(true);
    bits_.AlignToByte();
    for (int shift = 24; shift >= 0; shift -= 8) {
        bits_.Put((adler_ >> shift) & 0xFF, 8);
    }
    sink_(bits_.Data(), bits_.Size());
    bits_.Clear();
}

// The bytes deflated so far leave the buffer, all but the last window's worth, which later
// matches may reach back into.
void PngDeflate::Slide() {
    const size_t keep = std::min(kWindow, end_ - begin_);
    std::memmove(buffer_.get() + kWindow - keep, buffer_.get() + end_ - keep, keep);
    base_ += end_ - kWindow;
    begin_ = kWindow - keep;
    todo_ = end_ = blockStart_ = kWindow;
}

void PngDeflate::EndBlock(size_t rawEnd, bool final) {
    WriteDeflateBlock(tokens_.get(), tokenCount_, histogram_, buffer_.get() + blockStart_,
                      rawEnd - blockStart_, final, bits_);
    sink_(bits_.Data(), bits_.Size());
    bits_.Clear();
    tokenCount_ = 0;
    histogram_.Clear();
    blockStart_ = rawEnd;
}

// Tokens for the rows from todo_ to end_, each block handed on as it fills; the last block
// ends at end_ (its stored form needs its bytes, which the buffer's slide takes away).
void PngDeflate::Deflate(bool final) {
    // Loads and compares read up to kReadSlack bytes past the rows; those bytes never change
    // a result, but they are set, so that nothing reads memory never written.
    std::memset(buffer_.get() + end_, 0, kReadSlack);
    const uint8_t *buf = buffer_.get();
    const size_t end = end_;
    const size_t pixel = pixelBytes_;
    const size_t above = rowBytes_ <= kWindow ? rowBytes_ : 0; // 0: out of the window's reach
    DeflateToken *tokens = tokens_.get();
    size_t count = tokenCount_;
    uint32_t *litLen = histogram_.litLen, *dist = histogram_.dist;
    uint32_t *hash = hash_.data();
    size_t p = todo_;
    while (p < end) {
        const size_t max = std::min(kMaxMatch, end - p);
        const size_t history = p - begin_;
        size_t length = 0, distance = 0;
        // The first three bytes here, to be met at the distances tried; the fourth byte read
        // may lie past the rows, and is masked off.
        const uint32_t word = Load32(buf + p);
        constexpr uint32_t kThree =
            std::endian::native == std::endian::little ? 0xFFFFFFu : 0xFFFFFF00u;
        if (max >= kMinMatch) {
            // The pixel before first: on a tie its distance costs no extra bits.
            if (history >= pixel && ((word ^ Load32(buf + p - pixel)) & kThree) == 0) {
                length = MatchLength(buf + p, buf + p - pixel, max);
                distance = pixel;
            }
            if (length < max && above != 0 && history >= above &&
                ((word ^ Load32(buf + p - above)) & kThree) == 0) {
                const size_t n = MatchLength(buf + p, buf + p - above, max);
                if (n > length) {
                    length = n;
                    distance = above;
                }
            }
            if (length < kMinMatch && max >= 4) {
                uint32_t &slot = hash[(word * 2654435761u) >> (32 - kHashBits)];
                const uint32_t here = static_cast<uint32_t>(base_ + p);
                const size_t back = here - slot; // offsets wrap at 4 GiB; the bytes are checked
                slot = here;
                if (back > 0 && back <= kWindow && back <= history &&
                    ((word ^ Load32(buf + p - back)) & kThree) == 0) {
                    length = MatchLength(buf + p, buf + p - back, max);
                    distance = back;
                }
            }
        }
        if (length >= kMinMatch) {
            tokens[count++] = {static_cast<uint16_t>(length), static_cast<uint16_t>(distance)};
            ++litLen[LengthSymbol(static_cast<unsigned>(length))];
            ++dist[DistanceSymbol(static_cast<unsigned>(distance))];
            p += length;
        } else {
            tokens[count++] = {buf[p], 0};
            ++litLen[buf[p]];
            ++p;
        }
        if (count == kBlockTokens) {
            tokenCount_ = count;
            EndBlock(p, false);
            count = 0;
        }
    }
    tokenCount_ = count;
    todo_ = p;
    if (final || count != 0) {
        EndBlock(p, final);
    }
}

uint32_t Adler32(uint32_t adler, const uint8_t *p, size_t n) {
    constexpr uint32_t kBase = 65521;
    constexpr size_t kMaxRun = 5552; // the most bytes before the sums must be reduced
    uint64_t a = adler & 0xFFFF, b = adler >> 16;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (n >= 16) {
        // Over K blocks of 16 bytes: a gains every byte; b gains a for each byte, each byte
        // once for every byte from it to the end (16 - t within its block, 16 for each later
        // block), which is the blocks' sums before each block, 16 times, plus the weighted sums.
        const size_t blocks = std::min(n, kMaxRun) / 16;
        __m128i sums = zero, sumsBefore = zero, weighted = zero;
        for (size_t k = 0; k < blocks; ++k, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            sumsBefore = _mm_add_epi32(sumsBefore, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(v, zero));
            weighted = _mm_add_epi32(
                weighted, _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weightsLow),
                                        _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weightsHigh)));
        }
        auto total = [](__m128i v) {
            alignas(16) uint32_t lanes[4];
            _mm_store_si128(reinterpret_cast<__m128i *>(lanes), v);
            return uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
        };
        b = (b + a * 16 * blocks + 16 * total(sumsBefore) + total(weighted)) % kBase;
        a = (a + total(sums)) % kBase;
        n -= blocks * 16;
    }
#endif
    while (n > 0) {
        const size_t run = std::min(n, kMaxRun);
        for (size_t i = 0; i < run; ++i) {
            a += p[i];
            b += a;
        }
        a %= kBase;
        b %= kBase;
        p += run;
        n -= run;
    }
    return static_cast<uint32_t>(b << 16 | a);
}

} // namespace drawview

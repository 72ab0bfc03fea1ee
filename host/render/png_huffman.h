// png_huffman.h: deflate blocks of tokens under the smallest of dynamic, fixed or stored codes.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace drawview {

// One deflate token: a literal byte (distance 0) or a match of length 3 to 258 at distance 1
// to 32,768 back.
struct DeflateToken {
    uint16_t lengthOrLiteral;
    uint16_t distance;
};

// The symbol counts of a block's tokens, kept as the tokens are made.
struct DeflateHistogram {
    uint32_t litLen[286] = {};
    uint32_t dist[30] = {};
    void Clear();
};

// The first length of each length symbol from 257, and its extra bits.
inline constexpr std::array<uint16_t, 29> kLengthBase = {
    3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr std::array<uint8_t, 29> kLengthExtra = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// Each match length's symbol, less 257.
inline constexpr std::array<uint8_t, 259> kLengthSymbol = [] {
    std::array<uint8_t, 259> table{};
    for (unsigned s = 0; s + 1 < kLengthBase.size(); ++s) {
        for (unsigned length = kLengthBase[s]; length < kLengthBase[s + 1]; ++length) {
            table[length] = static_cast<uint8_t>(s);
        }
    }
    table[258] = 28; // 258 has a symbol of its own, not 227's with all five extra bits set
    return table;
}();

// The deflate length symbol (257 to 285) of a match length of 3 to 258.
inline unsigned LengthSymbol(unsigned length) { return 257 + kLengthSymbol[length]; }

// The deflate distance symbol (0 to 29) of a distance less one (0 to 32,767), without a
// branch: below 4 the symbol is the value itself, above it two symbols for each power of two.
inline unsigned DistanceSymbolLessOne(unsigned d) {
    const unsigned top = static_cast<unsigned>(std::bit_width(d | 1)) - 1; // d's highest bit
    const unsigned below = top > 0 ? top - 1 : 0;
    return 2 * top + ((d >> below) & 1);
}

// The deflate distance symbol (0 to 29) of a distance of 1 to 32,768.
inline unsigned DistanceSymbol(unsigned distance) { return DistanceSymbolLessOne(distance - 1); }

// Code lengths of at most limit bits for counts[0..n): a Huffman code of the counted symbols
// brought under the limit; a symbol of count 0 gets 0. Fewer than two counted symbols get
// two codes of one bit (the first two symbols where none is counted), which every decoder
// takes as a whole code.
void LimitedCodeLengths(const uint32_t *counts, unsigned n, unsigned limit, uint8_t *lengths);

// The bits of a deflate stream, least significant first, gathered in bytes. Every put stores
// the pending bits as eight bytes and counts only the whole ones written: no branch on when
// a byte fills, which on a mix of short and long codes the processor cannot foresee.
class DeflateBits {
  public:
    // count at most 32
    void Put(uint64_t bits, unsigned count) {
        acc_ |= bits << count_;
        count_ += count;
        if (bytes_.size() < used_ + 8) {
            Grow();
        }
        uint64_t le = acc_;
        if constexpr (std::endian::native == std::endian::big) {
            le = __builtin_bswap64(le);
        }
        std::memcpy(bytes_.data() + used_, &le, 8);
        used_ += count_ >> 3;
        acc_ >>= count_ & ~7u;
        count_ &= 7;
    }
    void AlignToByte() { Put(0, (8 - count_) & 7); } // zero bits up to the next byte
    // Bytes after AlignToByte.
    void PutBytes(const uint8_t *data, size_t n);
    // The whole bytes so far; the bits of a partial byte stay pending.
    const uint8_t *Data() const { return bytes_.data(); }
    size_t Size() const { return used_; }
    // The whole bytes taken away.
    void Clear() { used_ = 0; }
    unsigned PendingBits() const { return count_; }

  private:
    void Grow();
    uint64_t acc_ = 0;
    unsigned count_ = 0; // under 8 between puts
    size_t used_ = 0;
    std::vector<uint8_t> bytes_;
};

// Writes one block of tokens whose bytes are raw[0..rawSize), as whichever of a dynamic, a
// fixed or stored block takes the fewest bits; final marks the stream's last block.
void WriteDeflateBlock(const DeflateToken *tokens, size_t count, const DeflateHistogram &histogram,
                       const uint8_t *raw, size_t rawSize, bool final, DeflateBits &bits);

} // namespace drawview

// png_huffman.h: deflate blocks of tokens under the smallest of dynamic, fixed or stored codes.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The deflate length symbol (257 to 285) of a match length of 3 to 258.
unsigned LengthSymbol(unsigned length);
// The deflate distance symbol (0 to 29) of a distance of 1 to 32,768.
unsigned DistanceSymbol(unsigned distance);

// Code lengths of at most limit bits for counts[0..n): a Huffman code of the counted symbols
// brought under the limit; a symbol of count 0 gets 0. Fewer than two counted symbols get
// two codes of one bit (the first two symbols where none is counted), which every decoder
// takes as a whole code.
void LimitedCodeLengths(const uint32_t *counts, unsigned n, unsigned limit, uint8_t *lengths);

// The bits of a deflate stream, least significant first, gathered in bytes.
class DeflateBits {
  public:
    void Put(uint64_t bits, unsigned count); // count at most 32
    void AlignToByte();                      // zero bits up to the next byte
    std::vector<uint8_t> &Bytes() { return bytes_; }
    // Every whole byte of the bits put so far into Bytes(); a partial byte stays pending.
    void FlushWhole();
    unsigned PendingBits() const { return count_; }

  private:
    uint64_t acc_ = 0;
    unsigned count_ = 0;
    std::vector<uint8_t> bytes_;
};

// Writes one block of tokens whose bytes are raw[0..rawSize), as whichever of a dynamic, a
// fixed or stored block takes the fewest bits; final marks the stream's last block.
void WriteDeflateBlock(const DeflateToken *tokens, size_t count, const DeflateHistogram &histogram,
                       const uint8_t *raw, size_t rawSize, bool final, DeflateBits &bits);

} // namespace drawview

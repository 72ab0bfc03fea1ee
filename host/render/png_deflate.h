// png_deflate.h: the zlib stream of a drawn page's rows, deflated by an encoder made for pages.
#pragma once

#include "host/render/png_huffman.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace drawview {

// A drawn page is mostly flat colour and rows equal to the row above. Rather than hash every
// byte as a general deflate does, this looks first at the two distances those repeat at, the
// pixel before and the row above, and extends a match there many bytes at a time; only where
// neither matches does a small hash of four bytes look for a match anywhere in the window.
// The tokens of a block go out under Huffman codes made for them, or fixed codes or stored
// bytes where those are smaller. Pure integer work: the bytes are the same on every machine.
//
// Memory is bounded whatever the page's size: 32 KiB of window, up to kChunkBytes of rows
// (or one row, if longer), a block of at most kBlockTokens tokens and its output.
class PngDeflate {
  public:
    using Sink = std::function<void(const uint8_t *, size_t)>;
    static constexpr size_t kWindow = 32768;
    static constexpr size_t kChunkBytes = 512 * 1024;
    static constexpr size_t kBlockTokens = 32768;
    // Bytes past a row that the row's writer may write over.
    static constexpr size_t kRowSlack = 8;

    // rowBytes: each row's bytes, its filter byte included; pixelBytes: the distance to the
    // pixel before (1 to 8). The stream's bytes go to sink as each block is done.
    PngDeflate(size_t rowBytes, unsigned pixelBytes, Sink sink);

    // Where the next row's rowBytes bytes go (kRowSlack more may be written over).
    uint8_t *NextRow();
    // Takes the row written at NextRow.
    void CommitRow();
    // The last block and the stream's checksum.
    void Finish();

  private:
    void Deflate(bool final);
    void EndBlock(size_t rawEnd, bool final);
    void Slide();

    size_t rowBytes_;
    unsigned pixelBytes_;
    Sink sink_;
    // The window, then the rows not yet deflated; left unset until written, so that a small
    // page touches only the memory it uses.
    size_t bufferSize_;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t begin_;                           // the first byte of the window held in buffer_
    size_t todo_;                            // the first byte not yet deflated
    size_t end_;                             // one past the last row committed
    size_t blockStart_;                      // the first byte of the block being made
    uint64_t base_ = 0;                      // the stream offset of buffer_[0]
    std::vector<uint32_t> hash_;             // stream offsets of four-byte strings seen
    std::unique_ptr<DeflateToken[]> tokens_; // room for kBlockTokens, the first tokenCount_ made
    size_t tokenCount_ = 0;
    DeflateHistogram histogram_;
    DeflateBits bits_;
    uint32_t adler_ = 1;
};

// The Adler-32 of a zlib stream's data, on from adler.
uint32_t Adler32(uint32_t adler, const uint8_t *p, size_t n);

} // namespace drawview

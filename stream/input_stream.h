// input_stream.h: the 512-byte buffered reader over the host's file object.
#pragma once

#include <drawfilter/drawfilter.h>

#include <cstddef>
#include <cstdint>

inline constexpr int16_t endOfData = -1;
inline constexpr uint32_t kStreamBufferSize = 512;
// Room before the buffer for the last bytes of the one before it (StreamRefillAhead).
inline constexpr uint32_t kStreamCarried = 72;

struct VwInputStream {
    int16_t bytesLeft;      // bytes of the buffer not yet read; below 0 once used up
    uint32_t bytesInBuffer; // bytes the last refill delivered, 0 to 512
    uint32_t bufferPos;     // file position of buffer[0]
    // The bytes of the previous buffer not yet read, when a reader refills ahead of them:
    // they end where the buffer begins, so that they and the new bytes read as one run.
    uint8_t carried[kStreamCarried];
    uint8_t buffer[kStreamBufferSize];
    const uint8_t *cursor; // next byte to read: in buffer, or in carried just before it
    VwHostFile *hostFile;
    void *memHandle; // the stream's own block, kept to free it
};

static_assert(offsetof(VwInputStream, buffer) == offsetof(VwInputStream, carried) + kStreamCarried);

VwInputStream *StreamCreate(VwHostFile *hostFile);
VwHostFile *StreamDestroy(VwInputStream *stream);
int16_t StreamRefill(VwInputStream *stream);
uint32_t StreamTell(const VwInputStream *stream);
int16_t StreamSeek(VwInputStream *stream, uint32_t offset, int16_t whence);

// The refill that reading the buffer's last bytesLeft bytes (fewer than kStreamCarried) and
// then one more would make, made before those bytes are read: they are carried to just before
// the new buffer and the cursor set on them, so that the stream reads on as it would have,
// the file's calls the same. A failed refill leaves behind them the byte it gave (0xFF, its
// low bits) and nothing after it, as a byte read would have found it. Returns whether the
// refill delivered bytes.
bool StreamRefillAhead(VwInputStream *stream);

// One byte straight from the stream, 0 to 255, or endOfData. The common case is a
// decrement, a comparison and a fetch; only a used-up buffer costs a call.
inline int16_t StreamReadByte(VwInputStream *stream) {
    if (--stream->bytesLeft >= 0) {
        return *stream->cursor++;
    }
    return StreamRefill(stream);
}

// input_stream.h: the 512-byte buffered reader over the host's file object.
#pragma once

#include <drawfilter/drawfilter.h>

#include <cstdint>

inline constexpr int16_t endOfData = -1;
inline constexpr uint32_t kStreamBufferSize = 512;

struct VwInputStream {
    int16_t bytesLeft;      // bytes of the buffer not yet read; below 0 once used up
    uint32_t bytesInBuffer; // bytes the last refill delivered, 0 to 512
    uint32_t bufferPos;     // file position of buffer[0]
    uint8_t buffer[kStreamBufferSize];
    const uint8_t *cursor; // next byte of buffer to read
    VwHostFile *hostFile;
    void *memHandle; // the stream's own block, kept to free it
};

VwInputStream *StreamCreate(VwHostFile *hostFile);
VwHostFile *StreamDestroy(VwInputStream *stream);
int16_t StreamRefill(VwInputStream *stream);
uint32_t StreamTell(const VwInputStream *stream);
int16_t StreamSeek(VwInputStream *stream, uint32_t offset, int16_t whence);

// One byte straight from the stream, 0 to 255, or endOfData. The common case is a
// decrement, a comparison and a fetch; only a used-up buffer costs a call.
inline int16_t StreamReadByte(VwInputStream *stream) {
    if (--stream->bytesLeft >= 0) {
        return *stream->cursor++;
    }
    return StreamRefill(stream);
}

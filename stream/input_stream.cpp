// input_stream.cpp: buffer refills, telling and seeking over the host's file object.
#include "input_stream.h"

#include "platform/memory.h"

#include <cstring>

VwInputStream *StreamCreate(VwHostFile *hostFile) {
    GlobalBlock block = GlobalBlockAlloc(sizeof(VwInputStream));
    if (block.memory == nullptr) {
        return nullptr;
    }
    auto *stream = static_cast<VwInputStream *>(block.memory);
    stream->memHandle = block.handle;
    stream->bufferPos = 0;
    stream->bytesInBuffer = 0;
    stream->bytesLeft = 0; // the first read finds the buffer used up and refills it
    stream->cursor = stream->buffer;
    stream->hostFile = hostFile;
    return stream;
}

VwHostFile *StreamDestroy(VwInputStream *stream) {
    VwHostFile *hostFile = stream->hostFile;
    GlobalBlockFree(stream->memHandle);
    return hostFile;
}

int16_t StreamRefill(VwInputStream *stream) {
    stream->bufferPos += stream->bytesInBuffer; // the old buffer now lies behind
    VwHostFile *file = stream->hostFile;
    int32_t failed = file->read(file, stream->buffer, kStreamBufferSize, &stream->bytesInBuffer);
    // A failed read delivers nothing, whatever it wrote. A count above the 512
    // asked for is taken as a failure too, so the buffer is never read past its end.
    if (failed != 0 || stream->bytesInBuffer > kStreamBufferSize) {
        stream->bytesInBuffer = 0;
    }
    if (stream->bytesInBuffer == 0) {
        stream->bytesLeft = 0;
        return endOfData;
    }
    stream->bytesLeft = static_cast<int16_t>(stream->bytesInBuffer - 1);
    stream->cursor = stream->buffer + 1;
    return stream->buffer[0];
}

bool StreamRefillAhead(VwInputStream *stream) {
    const int32_t held = stream->bytesLeft > 0 ? stream->bytesLeft : 0;
    uint8_t *carried = stream->carried + kStreamCarried - held;
    std::memcpy(carried, stream->cursor, static_cast<size_t>(held));
    if (StreamRefill(stream) == endOfData) {
        // The reads after the carried bytes would have met the failed refill first.
        std::memmove(carried - 1, carried, static_cast<size_t>(held));
        stream->carried[kStreamCarried - 1] = 0xFF;
        stream->cursor = carried - 1;
        stream->bytesLeft = static_cast<int16_t>(held + 1);
        return false;
    }
    stream->cursor = carried;
    stream->bytesLeft = static_cast<int16_t>(stream->bytesLeft + 1 + held);
    return true;
}

uint32_t StreamTell(const VwInputStream *stream) {
    // bytesLeft taken signed; between reads it is never below 0.
    return stream->bufferPos + stream->bytesInBuffer -
           static_cast<uint32_t>(static_cast<int32_t>(stream->bytesLeft));
}

int16_t StreamSeek(VwInputStream *stream, uint32_t offset, int16_t whence) {
    VwHostFile *file = stream->hostFile;
    uint32_t target = offset;
    if (whence == 1) {
        target = offset + StreamTell(stream); // modulo 2^32: a negative offset moves back
    } else if (whence == 2) {
        if (file->seek(file, 2, static_cast<int32_t>(offset)) != 0 ||
            file->tell(file, &target) != 0) {
            return -1;
        }
    }
    uint32_t bufferEnd = stream->bufferPos + stream->bytesInBuffer;
    if (stream->bufferPos <= target && target < bufferEnd) {
        // Inside the buffer: move the cursor and put the host file back behind it.
        stream->bytesLeft = static_cast<int16_t>(bufferEnd - target);
        stream->cursor = stream->buffer + (target - stream->bufferPos);
        return file->seek(file, 0, static_cast<int32_t>(bufferEnd)) != 0 ? -1 : 0;
    }
    stream->bytesLeft = 0;
    stream->bytesInBuffer = 0;
    int32_t failed = file->seek(file, 0, static_cast<int32_t>(target));
    stream->bufferPos = target;
    return failed != 0 ? -1 : 0;
}

extern "C" VW_API int16_t VW_CDECL VwStreamTell(VwInputStream *stream, uint32_t *position) {
    *position = StreamTell(stream);
    return 0;
}

extern "C" VW_API int16_t VW_CDECL VwStreamSeek(VwInputStream *stream, const uint32_t *position) {
    return StreamSeek(stream, *position, 0);
}

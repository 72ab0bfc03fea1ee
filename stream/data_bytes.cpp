// data_bytes.cpp: the plain and run-length data-byte readers and the number readers.
#include "data_bytes.h"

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

uint16_t ReadNumber16(VwInputStream *, VwInstance *instance) {
    uint16_t low = DataByteReader(instance);
    uint16_t high = DataByteReader(instance);
    return static_cast<uint16_t>(low | (high << 8));
}

uint32_t ReadNumber32(VwInputStream *stream, VwInstance *instance) {
    uint32_t low = ReadNumber16(stream, instance);
    uint32_t high = ReadNumber16(stream, instance);
    return low | (high << 16);
}

void ReadPoint(VwPoint *point, VwInputStream *stream, VwInstance *instance) {
    point->x = static_cast<int16_t>(ReadNumber16(stream, instance));
    point->y = static_cast<int16_t>(ReadNumber16(stream, instance));
}

void DropDataBytes(int32_t count, VwInstance *instance) {
    for (int32_t i = 0; i < count; ++i) {
        DataByteReader(instance);
    }
}

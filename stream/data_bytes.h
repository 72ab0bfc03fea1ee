// data_bytes.h: record-body data bytes, plain or run-length decoded, and the numbers built from
// them.
#pragma once

#include "interface/instance.h"
#include "stream/input_stream.h"

#include <cstdint>

uint8_t PlainByteReader(VwInstance *instance);
uint8_t RunLengthByteReader(VwInstance *instance);

// The reader the document's version byte chose at open.
inline uint8_t DataByteReader(VwInstance *instance) { return instance->s.dataByteReader(instance); }

// Little-endian numbers of data bytes. The stream argument is the current call's
// handle; the bytes come through the instance's reader.
uint16_t ReadNumber16(VwInputStream *stream, VwInstance *instance);
uint32_t ReadNumber32(VwInputStream *stream, VwInstance *instance);
void ReadPoint(VwPoint *point, VwInputStream *stream, VwInstance *instance);

// Read and drop count data bytes.
void DropDataBytes(int32_t count, VwInstance *instance);

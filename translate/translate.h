// translate.h: what the record families of the translation share with each other.
#pragma once

#include "interface/instance.h"
#include "interface/routines.h"
#include "stream/data_bytes.h"
#include "stream/input_stream.h"

#include <cstdint>

// Record types.
enum : uint8_t {
    RecBackgroundColour = 1,
    RecFaceName = 2,
    RecPointData = 6,
    RecObject = 7,
    RecTextString = 8,
    RecExtent = 14,
    RecFontEntry = 21,
    RecExtentSize = 27,
    RecTextHeader = 31,
    RecObjectVersion = 33,
    RecTextLine = 34,
    RecEndOfDrawing = 254,
};

// One record as its handler sees it.
struct RecordCall {
    VwInstance *instance;
    VwInputStream *stream;
    int32_t length;      // the framed body length, 0 to 65,535
    bool objectComplete; // set by a handler whose record finished a drawing object
    int16_t stopFlag;    // nonzero ends the VwStreamRead call after this record
};
using RecordHandler = void (*)(RecordCall &call);

// The framing bytes of one record, read straight from the stream.
struct RecordFrame {
    int32_t length; // unsigned 16-bit
    uint8_t type;
};

// Frames the next record. False when a framing read met the end of the data: the
// record ends there, with no further framing byte read.
bool RecordFrameRead(VwInputStream *stream, RecordFrame *frame);

// ---- Items shared by several families ----
// Items whose payload is one unsigned 16-bit value, lent from a local.
inline void EmitValueItem(VwInstance *instance, bool stateItem, uint16_t code, uint16_t value) {
    if (stateItem) {
        EmitStateItem(instance, code, sizeof value, &value);
    } else {
        EmitDrawItem(instance, code, sizeof value, &value);
    }
}
void EmitPen(VwInstance *instance);
void EmitFill(VwInstance *instance);

// ---- Line and fill attributes ----
void FillRead(VwInstance *instance);
uint16_t PenStyleFor(uint8_t styleByte);

// ---- Objects ----
int32_t ObjectRecordRead(int32_t length, VwInputStream *stream, VwInstance *instance);
void RecObjectRead(RecordCall &call);

// ---- Point lists ----
int32_t PointListBegin(VwInputStream *stream, VwInstance *instance);
void PointListRead(int32_t deliver, VwInputStream *stream, VwInstance *instance);

// ---- Groups and spans ----
// Stack tops as a forged saved state cannot misuse them: a level outside its stack
// reads as "none open".
int16_t GroupLevelOf(const VwInstance *instance);
int16_t SpanTopOf(const VwInstance *instance);
bool KindSeventeenGroupOpen(const VwInstance *instance);
// Opens the next group or span level; false, with nothing written, when the stack is full.
bool GroupLevelOpen(VwInstance *instance);
bool SpanLevelOpen(VwInstance *instance);
void GroupObjectDone(VwInstance *instance);

// ---- Fonts and text ----
void FontSelect(uint8_t id, VwInstance *instance);
void StyleFlagsApply(uint8_t flags, VwInstance *instance);
void RecFaceNameRead(RecordCall &call);
void RecTextStringRead(RecordCall &call);
void RecFontEntryRead(RecordCall &call);
void RecTextHeaderRead(RecordCall &call);
void RecTextLineRead(RecordCall &call);

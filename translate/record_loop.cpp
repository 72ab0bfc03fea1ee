// record_loop.cpp: VwStreamRead: framing, dispatch by record type, skipping, and the break
// protocol.
#include "translate/translate.h"

#include <array>

// Every record: a length byte (255: a 16-bit length follows, low byte first), a type
// byte and the body. The framing is stored plain in every version and read straight
// from the stream.
bool RecordFrameRead(VwInputStream *stream, RecordFrame *frame) {
    int16_t length = StreamReadByte(stream);
    if (length == endOfData) {
        return false;
    }
    if (length == 255) {
        // The escape: a 16-bit length follows, low byte first.
        int16_t low = StreamReadByte(stream);
        if (low == endOfData) {
            return false;
        }
        int16_t high = StreamReadByte(stream);
        if (high == endOfData) {
            return false;
        }
        length = static_cast<int16_t>(low | (high << 8));
    }
    int16_t type = StreamReadByte(stream);
    if (type == endOfData) {
        return false;
    }
    frame->length = static_cast<uint16_t>(length);
    frame->type = static_cast<uint8_t>(type);
    return true;
}

namespace {

// A body read whole and dropped.
void RecDropAll(RecordCall &call) {
    DropDataBytes(call.length, call.instance);
    call.instance->s.bodyConsumed = call.length;
}

// Two 16-bit numbers, not used.
void RecTwoNumbersRead(RecordCall &call) {
    ReadNumber16(call.stream, call.instance);
    ReadNumber16(call.stream, call.instance);
    call.instance->s.bodyConsumed = 4;
}

// One data byte, not used.
void RecOneByte(RecordCall &call) {
    DataByteReader(call.instance);
    call.instance->s.bodyConsumed = 1;
}

// The layout version of the object records that follow.
void RecObjectVersionRead(RecordCall &call) {
    call.instance->s.objectVersion = ReadNumber16(call.stream, call.instance);
    call.instance->s.bodyConsumed = 2;
}

// The points of the current object. The count is length / 4; the 1 to 3
// bytes left over are skipped after the points.
void RecPointDataRead(RecordCall &call) {
    VwInstance *instance = call.instance;
    int16_t count = static_cast<int16_t>(call.length / 4);
    instance->s.save.pendingPoints = count;
    call.objectComplete = PointListBegin(call.stream, instance) != 0;
    instance->s.bodyConsumed = 4 * count;
    if (instance->s.save.pendingPoints == 0) {
        GroupObjectDone(instance);
    } else {
        call.stopFlag = 1; // the next call finishes the list first
    }
}

// The end of the drawing. The host's nonzero answer ends it; an answer
// of 0 reads on past it.
void RecEndOfDrawingRead(RecordCall &call) {
    call.stopFlag = CallBreak(call.instance, SoBreakDrawingEnd);
}

// The record types with a handler; every other type is skipped whole.
constexpr std::array<RecordHandler, 256> MakeHandlerTable() {
    std::array<RecordHandler, 256> table{};
    table[RecFaceName] = &RecFaceNameRead;
    table[RecDroppedBody] = &RecDropAll;
    table[RecTwoNumbers] = &RecTwoNumbersRead;
    table[RecPointData] = &RecPointDataRead;
    table[RecObject] = &RecObjectRead;
    table[RecTextString] = &RecTextStringRead;
    table[RecOneByte17] = &RecOneByte;
    table[RecFontEntry] = &RecFontEntryRead;
    table[RecTextHeader] = &RecTextHeaderRead;
    table[RecObjectVersion] = &RecObjectVersionRead;
    table[RecTextLine] = &RecTextLineRead;
    table[RecEndOfDrawing] = &RecEndOfDrawingRead;
    table[RecOneByte255] = &RecOneByte;
    return table;
}
constexpr std::array<RecordHandler, 256> kHandlers = MakeHandlerTable();

// After an object delivered with transforms: a one-entry list whose entry says
// TransformReset. The entry's other 30 bytes are what the slot held.
void TransformResetDeliver(VwInstance *instance) {
    VwInstanceOwn &s = instance->s;
    s.transformCount = 1;
    s.transformEntries[0].flags = TransformReset;
    EmitTransforms(instance);
    s.transformCount = 0;
    s.save.savedTransformCount = 0;
}

void EmitGroupMark(VwInstance *instance) { EmitDrawItem(instance, VW_ITEM_GROUP_MARK, 0, nullptr); }

enum class StepEnd { Continue, Stop, EndOfData };

// The body's bytes that its handler left, dropped. Another encoder leaves 0 to 40 bytes after
// half its objects: a plain body's rest within the buffer is one move of the cursor.
void SkipRest(int32_t length, VwInstance *instance) {
    VwInstanceOwn &s = instance->s;
    if (s.bodyConsumed >= length) {
        return;
    }
    const int32_t rest = length - s.bodyConsumed;
    s.bodyConsumed = length;
    VwInputStream *stream = s.stream;
    if (kBulkReads && rest <= stream->bytesLeft && BodyCodingOf(instance) == BodyCoding::Plain) {
        stream->cursor += rest;
        stream->bytesLeft = static_cast<int16_t>(stream->bytesLeft - rest);
        return;
    }
    DropDataBytes(rest, instance);
}

// One record: frame, handle, skip the rest of the body, and after a finished
// object the transform reset, item 0x30c on request and the break call.
StepEnd RecordStep(VwInputStream *stream, VwInstance *instance) {
    VwInstanceOwn &s = instance->s;
    s.itemRequest30c = 0;
    s.bodyConsumed = 0;
    RecordFrame frame;
    if (!RecordFrameRead(stream, &frame)) {
        return StepEnd::EndOfData;
    }
    RecordCall call{instance, stream, frame.length, false, 0};
    if (RecordHandler handler = kHandlers[frame.type]) {
        handler(call);
    }
    // Lengths and consumed counts are 32-bit, so a length of 32,768 or more is
    // skipped whole rather than read as negative.
    SkipRest(frame.length, instance);
    if (call.objectComplete) {
        if (s.transformCount != 0) {
            TransformResetDeliver(instance);
        }
        if (s.itemRequest30c != 0) {
            EmitGroupMark(instance);
        }
        call.stopFlag = CallBreak(instance, SoBreakObjectDone);
    } else if (s.itemRequest30c != 0) {
        EmitGroupMark(instance);
    }
    return call.stopFlag != 0 ? StepEnd::Stop : StepEnd::Continue;
}

} // namespace

extern "C" VW_API int16_t VW_CDECL VwStreamRead(VwInputStream *stream, VwInstance *instance) {
    VwInstanceOwn &s = instance->s;
    s.stream = stream;
    int16_t stopFlag = 0;
    // Lists are at most 16,383 points and always read whole, so only a forged saved
    // state holds a negative count here. It reads as no list: finishing one would read
    // nothing and leave it negative, and every later call would stop there again.
    if (s.save.pendingPoints > 0) {
        // A point list left unfinished by the previous call: finish it and its object.
        // A 0x30c request made here is cleared by the next record step.
        PointListRead(1, stream, instance);
        GroupObjectDone(instance);
        if (s.save.savedTransformCount != 0) {
            TransformResetDeliver(instance);
        }
        stopFlag = CallBreak(instance, SoBreakObjectDone);
    }
    EmitValueItem(instance, true, VW_ITEM_READ_START, 1);
    if (stopFlag != 0) {
        return 0;
    }
    for (;;) {
        StepEnd end = RecordStep(stream, instance);
        if (end == StepEnd::Stop) {
            return 0;
        }
        if (end == StepEnd::EndOfData) {
            // The file ended without (or past) its end-of-drawing record: the drawing
            // ends here whatever the host answers, so no call reads on without end.
            CallBreak(instance, SoBreakDrawingEnd);
            return 0;
        }
    }
}

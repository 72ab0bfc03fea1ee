// framing.h: a drawing's records seen by their framing alone, type and length, beside the
// filter's own reading of them.
#pragma once

#include "host/session/drawing_source.h"

#include <array>
#include <cstdint>
#include <string>

namespace drawview {

// How the walk over the records ended.
enum class FramingEnd {
    EndRecord,   // at the end-of-drawing record: every record lies inside the file
    CutInStart,  // the file ends inside its leading bytes, before the first record
    CutInRecord, // the file ends inside a record: its framing, or its body as the length says
    NoEndRecord, // the file ends between two records, before any end-of-drawing record
    NotADrawing, // it does not begin with 01 FF
    ReadFailed,  // the source could not be read
};

struct FramingWalk {
    FramingEnd end = FramingEnd::NotADrawing;
    uint64_t size = 0;
    uint8_t version = 0; // the version byte (0xFF when the file is too short to hold it)
    bool runLength = false;
    uint32_t records = 0;                  // records framed whole, the end record included
    std::array<uint32_t, 256> byType = {}; // of those, how many of each type
    // For CutInRecord: the record the file ends in, counted from 1 at the first record after
    // the leading bytes, where it starts, and its type once its framing was read whole.
    uint32_t cutRecord = 0;
    uint64_t cutRecordStart = 0;
    int cutType = -1;
    int lastType = -1; // the type of the last record framed whole

    bool Whole() const { return end == FramingEnd::EndRecord; }
    // Where the records that lie wholly inside the file end: the start of the record the
    // file is cut in, else the file's size.
    uint64_t WholeRecordsEnd() const;
};

// Walks the records from the first one to the end-of-drawing record, reading the framing
// bytes (stored plainly in both codings) and stepping over each body by its length (or
// the fixed layout its type reads whole, when the length is shorter): byte
// by byte in a plain file, code by code in a run-length one, where the length counts
// decoded bytes and a run's copies carry over into the next body as the filter's reader
// carries them. It never looks at what a body holds. The work is one step per stored byte
// at most, whatever the runs decode to, and memory is one read buffer.
//
// This is the host's one second reader of the framing, the filter's record loop being the
// first: the encoder's record types (record_types.h) are the table both sides name.
FramingWalk WalkFraming(DrawingSource &source);

// The reason the walk gives for a drawing that is not whole, for messages and reports
// ("truncated: ...", "no end record: ..."); empty when it ended at its end record.
std::string FramingDamage(const FramingWalk &walk);

// A record type as the damage reasons name it: "type N".
std::string RecordTypeText(int type);

} // namespace drawview

// fault_support.h: the sample drawing of the fault tables and what the tables share: a whole
// read with its host-file, data-byte and routine counts, and (from the host test kit) the
// snapshot of the host's parts of the instance.
#pragma once

#include "drawing_encoder.h"
#include "instance_snapshot.h"
#include "recording_host.h"

#include "interface/instance.h"

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

// The sample: header records, a font, fixed figures, a kind-17 group with a poly member of
// 300 points, a single string, a text block, a skipped record of equal bytes and the end
// record; 1,730 bytes plain, so that it takes several host reads.
struct Sample {
    drawenc::Drawing drawing;
    std::vector<size_t> recordEnds; // the file offset after each record, in order
    int objects = 0;                // finished objects: kind-10 breaks of a whole read
};
Sample MakeSample(bool runLength);

// A line from (1, 2) to (3, 4) in colour 0x332211, at the top level: a pen item, the line.
Bytes LineObject();
Lines LineItems(); // the two item lines LineObject gives at the top level, worked out by hand

// Counts one document's work: host file calls, data bytes delivered (the data-byte reader
// is wrapped after the open) and routine calls.
struct CountedRead {
    Session session;
    int64_t allocationsAtOpen = 0;
    int16_t openResult = 0;
    int calls = 0; // VwStreamRead calls

    explicit CountedRead(Bytes bytes);
    ~CountedRead();
    // Opens, starts the section and reads until a call ends at a kind-2 break (at most
    // maxCalls); false when the drawing did not end.
    bool ReadAll(int maxCalls = 100000);
    bool OpenAndSection();
    bool ReadCall(); // one call; true when it ended at a kind-2 break
    uint64_t DataBytes() const;
    int64_t AllocationsSinceOpen() const;
};

// The items of a read without the 0x107 that every call begins with.
Lines ItemsWithoutReadStart(const RecordingHost &host);

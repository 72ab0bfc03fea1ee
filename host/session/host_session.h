// host_session.h: one drawing read through the filter, item by item, into a sink.
#pragma once

#include "host/session/drawing_source.h"
#include "host/session/filter_loader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace drawview {

// What the host receives, in the order the filter calls its routines. Payloads are lent
// for the call only.
class ItemSink {
  public:
    virtual ~ItemSink() = default;
    virtual void SectionKind(uint16_t /*kind*/) {}
    virtual void DrawingHeader(const VwDrawingHeader & /*header*/) {}
    // state is true for SoRtnStateItem (attributes), false for SoRtnDrawItem (figures).
    virtual void Item(bool /*state*/, uint16_t /*code*/, uint16_t /*size*/,
                      const uint8_t * /*payload*/) {}
    virtual void Break(uint16_t /*kind*/, uint32_t /*info*/, int16_t /*answer*/) {}
    // Slices and saved positions.
    virtual void ReadCall(int /*number*/) {}
    virtual void Saved(int /*afterCall*/, uint32_t /*position*/) {}
    virtual void Restored(uint32_t /*position*/) {}
};

struct ReadOptions {
    int stopEvery = 0;   // answer stop to every Nth object-done break of a call (0: never)
    int resumeAfter = 0; // save after this read call, read to the end, return, read again
    // Keep from the sink the items the filter delivers past the records that lie wholly
    // inside the file (damage.h): a renderer draws what came before. A dump shows them all.
    bool dropFiller = false;
};

// How a read ended: Ok read the drawing; Damaged read what the file holds before its damage;
// NotADrawing is the filter's refusal; Failed a host read that failed.
enum class ReadStatus { Ok, Damaged, NotADrawing, Failed };

struct ReadResult {
    ReadStatus status = ReadStatus::Ok;
    std::string error;
    int calls = 0;          // VwStreamRead calls made
    bool reachedEnd = true; // false when the host gave up on a drawing that never ended
    int fillerItems = 0;    // items delivered past the records wholly inside the file
};

struct EndWatch;

// The file object the filter reads through: its row first (the filter is handed the row's
// address), the source behind it, the position of the next read.
struct SourceFile {
    VwHostFile row;
    DrawingSource *source;
    uint32_t position;
    bool failed;     // a read failed: the drawing cannot be trusted past it
    EndWatch *watch; // if any, sees every read and seek (damage.h)
};

// A file object at the start of the source, for hosts that drive the filter themselves.
SourceFile MakeSourceFile(DrawingSource &source);

// Reads the drawing from the start, through the filter's entry table.
ReadResult ReadDrawing(const Filter &filter, DrawingSource &source, ItemSink &sink,
                       const ReadOptions &options = {});
inline ReadResult ReadDrawing(const Filter &filter, const std::vector<uint8_t> &bytes,
                              ItemSink &sink, const ReadOptions &options = {}) {
    MemorySource source(bytes);
    return ReadDrawing(filter, source, sink, options);
}

} // namespace drawview

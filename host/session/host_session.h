// host_session.h: one drawing read through the filter into a sink, whole or a call at a time.
#pragma once

#include "host/session/drawing_source.h"
#include "host/session/filter_loader.h"

#include <cstddef>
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

// The two bytes every drawing starts with; the filter refuses anything else at its open.
inline constexpr uint8_t kLeadingBytes[2] = {0x01, 0xFF};

// Whether an input's first bytes (count of them, as many as there are up to two) can start
// a drawing: Ok, or NotADrawing with the message the host gives ("empty file", or the
// leading bytes'). Lets a host refuse a stream after two bytes instead of reading it whole.
ReadStatus CheckLeadingBytes(const uint8_t *first, size_t count, std::string &error);

// A reading position between two read calls: the stream position and the filter's saved
// state, to hand back to the same session.
struct SavedPosition {
    uint32_t position = 0;
    std::vector<uint8_t> state;
};

// One drawing held open in the filter, read a call at a time: the instance and the stream
// live from Open to the session's end, so that slices and saved positions are the caller's
// to drive. The source and the sink are borrowed and must outlive the session. The sink's
// ReadCall, Saved and Restored hear of every call, save and restore made here. Calls of one
// session must not overlap; sessions in different threads share nothing.
class HostSession {
  public:
    HostSession(const Filter &filter, DrawingSource &source, ItemSink &sink);
    ~HostSession();
    HostSession(const HostSession &) = delete;
    HostSession &operator=(const HostSession &) = delete;

    // Keeps the filler past a damaged drawing's whole records from the sink (ReadOptions).
    void DropFiller(bool drop);

    // Opens the drawing and starts its section (the section kind and the header reach the
    // sink here). Anything but Ok leaves the session closed, with error set.
    ReadStatus Open(std::string &error);

    // One read call, answering stop to every stopEvery-th object-done break (0: never).
    // Returns false without calling the filter when the session is not open, the drawing
    // has ended, or a read or the sink has failed.
    bool ReadCall(int stopEvery);

    bool Ended() const;
    int Calls() const;
    // The read calls after which a drawing that never reaches its end is given up: more
    // calls than it has bytes, since every call reads at least a record.
    long long CallLimit() const;
    // Ok so far, or Failed once a host read or the sink failed (with Error() saying why):
    // the drawing cannot be trusted past that point.
    ReadStatus Status() const;
    std::string Error() const;
    // Once the drawing has ended: why it is damaged (its framing, a read past its end, its
    // items; damage.h), or empty for a whole one. Before the end it speaks of what was read.
    std::string Damage() const;
    int FillerItems() const; // items delivered so far past the records wholly inside the file

    uint32_t Tell();
    SavedPosition Save();
    // Goes back to a position Save gave; reading goes on from it, whether or not the drawing
    // had ended since. False when the state is not of the filter's saved-state size.
    bool Restore(const SavedPosition &saved);

    // The filter's instance and stream are let go (also by the destructor); the source is
    // the caller's to close. Every call after it answers as a closed session.
    void Close();

    struct State;

  private:
    std::unique_ptr<State> state_;
};

// Reads the drawing from the start, through the filter's entry table.
ReadResult ReadDrawing(const Filter &filter, DrawingSource &source, ItemSink &sink,
                       const ReadOptions &options = {});
inline ReadResult ReadDrawing(const Filter &filter, const std::vector<uint8_t> &bytes,
                              ItemSink &sink, const ReadOptions &options = {}) {
    MemorySource source(bytes);
    return ReadDrawing(filter, source, sink, options);
}

} // namespace drawview

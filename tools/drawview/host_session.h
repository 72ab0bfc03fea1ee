// host_session.h: one drawing read through the filter, item by item, into a sink.
#pragma once

#include "filter_loader.h"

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
};

enum class ReadStatus { Ok, NotADrawing, Failed };

struct ReadResult {
    ReadStatus status = ReadStatus::Ok;
    std::string error;
    int calls = 0;          // VwStreamRead calls made
    bool reachedEnd = true; // false when the host gave up on a drawing that never ended
};

// Where the filter's reads go: a drawing's bytes by offset. The host file object that the
// filter seeks and reads through stands on one of these.
class DrawingSource {
  public:
    virtual ~DrawingSource() = default;
    virtual uint64_t Size() const = 0;
    // Copies up to count bytes from offset into dest: the number copied (0 at or past the
    // end), or -1 when the read failed.
    virtual int64_t ReadAt(uint64_t offset, void *dest, uint32_t count) = 0;
};

// Bytes in memory, borrowed: they must outlive the source.
class MemorySource final : public DrawingSource {
  public:
    MemorySource(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    explicit MemorySource(const std::vector<uint8_t> &bytes)
        : MemorySource(bytes.data(), bytes.size()) {}
    uint64_t Size() const override { return size_; }
    int64_t ReadAt(uint64_t offset, void *dest, uint32_t count) override;

  private:
    const uint8_t *data_;
    size_t size_;
};

// The largest drawing a host file object can address: its positions are 32-bit and signed
// in a seek.
inline constexpr uint64_t kMaxDrawingBytes = 0x7FFFFFFFu;

// Opens a drawing for reading: "-" is standard input (read whole, since the filter seeks).
// Returns null and sets error when it cannot be opened.
std::unique_ptr<DrawingSource> OpenInput(const std::string &path, std::string &error);

// Reads the drawing from the start, through the filter's entry table.
ReadResult ReadDrawing(const Filter &filter, DrawingSource &source, ItemSink &sink,
                       const ReadOptions &options = {});
inline ReadResult ReadDrawing(const Filter &filter, const std::vector<uint8_t> &bytes,
                              ItemSink &sink, const ReadOptions &options = {}) {
    MemorySource source(bytes);
    return ReadDrawing(filter, source, sink, options);
}

// Reads a whole file, or standard input for "-", into bytes (make's sources).
bool ReadInput(const std::string &path, std::vector<uint8_t> &bytes, std::string &error);

} // namespace drawview

// drawing_source.h: where the filter's reads go: bytes in memory, a file read in place, or
// standard input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace drawview {

// A drawing's bytes by offset. The host file object that the filter seeks and reads
// through stands on one of these.
class DrawingSource {
  public:
    virtual ~DrawingSource() = default;
    virtual uint64_t Size() const = 0;
    // Copies up to count bytes from offset into dest: the number copied (0 at or past the
    // end), or -1 when the read failed.
    virtual int64_t ReadAt(uint64_t offset, void *dest, uint32_t count) = 0;
    // Why the last read failed, in words (the system's reason for a file).
    virtual std::string Failure() const { return "a read failed"; }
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

// Opens a drawing for reading. A regular file is read in place, a piece at a time, so that
// memory stays the same whatever its size; "-" is standard input, read whole since the
// filter seeks. Directories, devices, FIFOs and sockets are refused (they cannot be sought
// in, or never end), and so is anything larger than kMaxDrawingBytes. Returns null and sets
// error, which names the file, when it cannot be opened.
std::unique_ptr<DrawingSource> OpenInput(const std::string &path, std::string &error);

// Reads a whole input by the same rules into bytes (make's sources).
bool ReadInput(const std::string &path, std::vector<uint8_t> &bytes, std::string &error);

} // namespace drawview

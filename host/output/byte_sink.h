// byte_sink.h: where an output's bytes go as they are made: memory, a file, or a transform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace drawview {

// Takes an output's bytes in pieces, in order. False when they cannot be taken (a write
// failed, a bound was passed): the output is then lost, and its maker stops.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual bool Write(const uint8_t *data, size_t size) = 0;
};

// The bytes appended to a vector, for hosts that want them in memory.
class VectorSink final : public ByteSink {
  public:
    explicit VectorSink(std::vector<uint8_t> &out) : out_(out) {}
    bool Write(const uint8_t *data, size_t size) override {
        out_.insert(out_.end(), data, data + size);
        return true;
    }

  private:
    std::vector<uint8_t> &out_;
};

} // namespace drawview

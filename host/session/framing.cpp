// framing.cpp: the walk over a drawing's record framing, and the words for where it ends.
#include "host/session/framing.h"

#include "record_types.h"

#include <algorithm>
#include <vector>

namespace drawview {

namespace {

constexpr uint32_t kWalkBuffer = 64 * 1024;
constexpr uint8_t kRunEscape = 0xFF;
constexpr uint32_t kZeroCountCopies = 65536; // a run whose count byte is 0

// The source's bytes in order, a buffer at a time.
class ByteCursor {
  public:
    explicit ByteCursor(DrawingSource &source) : source_(source), buffer_(kWalkBuffer) {}
    // The offset of the byte Next will return, not of the last one returned.
    uint64_t Offset() const { return bufferAt_ + next_; }
    bool failed = false;
    // The next byte, or -1 at the end of the source (or when a read failed).
    int Next() {
        if (next_ == filled_) {
            // Advances by what the last read delivered rather than by the buffer's size, so
            // offsets stay right after a short read.
            bufferAt_ += filled_;
            next_ = 0;
            int64_t n = source_.ReadAt(bufferAt_, buffer_.data(), kWalkBuffer);
            if (n <= 0) {
                failed = n < 0;
                filled_ = 0;
                return -1;
            }
            filled_ = static_cast<uint32_t>(n);
        }
        return buffer_[next_++];
    }

  private:
    DrawingSource &source_;
    std::vector<uint8_t> buffer_;
    uint64_t bufferAt_ = 0;
    uint32_t filled_ = 0, next_ = 0;
};

} // namespace

// HostSession::Open takes this as the fence for the filter's reads. For a file cut in its leading
// bytes it is the offset where the first record would have started, which lies beyond the file's
// end.
uint64_t FramingWalk::WholeRecordsEnd() const {
    return end == FramingEnd::CutInRecord  ? cutRecordStart
           : end == FramingEnd::CutInStart ? drawenc::kFirstRecordOffset
                                           : size;
}

FramingWalk WalkFraming(DrawingSource &source) {
    FramingWalk walk;
    walk.size = source.Size();
    ByteCursor in(source);
    // Next answers -1 both at the end and on a failed read, so each exit passes through here,
    // where a failed read takes precedence over the ending the caller names.
    auto stop = [&](FramingEnd end) {
        walk.end = in.failed ? FramingEnd::ReadFailed : end;
        return walk;
    };
    if (in.Next() != 0x01 || in.Next() != 0xFF) {
        return stop(FramingEnd::NotADrawing);
    }
    int version = in.Next();
    walk.version = version < 0 ? 0xFF : static_cast<uint8_t>(version);
    walk.runLength = walk.version >= 2;
    while (in.Offset() < drawenc::kFirstRecordOffset) {
        if (in.Next() < 0) {
            return stop(FramingEnd::CutInStart);
        }
    }
    // The filter's reader starts the records with no run pending (the open clears it).
    uint32_t runCount = 0;
    for (;;) {
        const uint64_t start = in.Offset();
        int first = in.Next();
        // No byte of a new record has been read yet, so the file ends cleanly between records.
        if (first < 0) {
            return stop(FramingEnd::NoEndRecord);
        }
        // Filled in before the rest of the record is read, so that any stop below describes this
        // record. They are reset once it is whole; until the type is read, cutType stays -1 and
        // FramingDamage says "in its framing".
        walk.cutRecord = walk.records + 1;
        walk.cutRecordStart = start;
        uint32_t length = static_cast<uint32_t>(first);
        // A length is one byte, or the escape followed by two bytes, low first: 34 12 gives
        // 0x1234, or 4660.
        if (first == drawenc::kLengthEscape) {
            int low = in.Next();
            int high = low < 0 ? -1 : in.Next();
            if (high < 0) {
                return stop(FramingEnd::CutInRecord);
            }
            length = static_cast<uint32_t>(low | high << 8);
        }
        int type = in.Next();
        if (type < 0) {
            return stop(FramingEnd::CutInRecord);
        }
        walk.cutType = type;
        // A fixed layout is read whole however short the body says it is.
        const drawenc::RecordTypeInfo *info = drawenc::FindRecordType(static_cast<uint8_t>(type));
        // A length of 4 with a fixed layout of 10 needs 10 bytes, and a length of 20 needs 20. A
        // type without an entry goes by its length alone.
        uint32_t need = std::max<uint32_t>(length, info != nullptr ? info->fixedBody : 0);
        while (need > 0) {
            // Pending copies fill the body without reading a stored byte. With 5 pending and 3
            // needed, 2 stay in runCount for the next body.
            if (runCount > 0) {
                uint32_t take = std::min(runCount, need);
                runCount -= take;
                need -= take;
                continue;
            }
            int b = in.Next();
            if (b < 0) {
                return stop(FramingEnd::CutInRecord);
            }
            // In a run-length drawing the escape is followed by a count and the value to repeat.
            // In a plain one FF is an ordinary body byte.
            if (walk.runLength && b == kRunEscape) {
                int n = in.Next();
                int copied = n < 0 ? -1 : in.Next();
                if (copied < 0) {
                    return stop(FramingEnd::CutInRecord);
                }
                // One copy is used up by the decrement below, hence the minus one: a count of 5
                // leaves 4 pending, and a count of 0 leaves 65535.
                runCount = (n == 0 ? kZeroCountCopies : static_cast<uint32_t>(n)) - 1;
            }
            --need;
        }
        ++walk.records;
        ++walk.byType[static_cast<size_t>(type)];
        walk.lastType = type;
        walk.cutRecord = 0;
        walk.cutRecordStart = 0;
        walk.cutType = -1;
        // Bytes after the end record are not looked at, so walk.size can be larger than the offset
        // reached here.
        if (type == drawenc::RecEndOfDrawing) {
            return stop(FramingEnd::EndRecord);
        }
    }
}

std::string RecordTypeText(int type) { return "type " + std::to_string(type); }

// An empty result does not prove the drawing whole, since a failed read and a file that is no
// drawing give one too; Whole() tells them apart.
std::string FramingDamage(const FramingWalk &walk) {
    const std::string at = "the drawing ends at byte " + std::to_string(walk.size);
    switch (walk.end) {
    case FramingEnd::EndRecord:
    case FramingEnd::NotADrawing:
    case FramingEnd::ReadFailed:
        return {};
    case FramingEnd::CutInStart:
        return "truncated: " + at + ", inside its " + std::to_string(drawenc::kFirstRecordOffset) +
               " leading bytes";
    case FramingEnd::CutInRecord:
        return "truncated: " + at + ", inside record " + std::to_string(walk.cutRecord) + " (" +
               (walk.cutType < 0 ? std::string("in its framing") : RecordTypeText(walk.cutType)) +
               "), before its end record";
    case FramingEnd::NoEndRecord:
        if (walk.records == 0) {
            return "no end record: " + at + ", before its first record";
        }
        return "no end record: " + at + " after record " + std::to_string(walk.records) +
               (walk.lastType < 0 ? std::string() : " (" + RecordTypeText(walk.lastType) + ")") +
               ", without its end record";
    }
    return {};
}

} // namespace drawview

// stream_fuzzer.cpp: the buffered stream and the data-byte readers alone, driven by a script
// of reads, number reads, seeks inside and outside the buffer, tells, saves and restores.
// Without host faults every result is checked against a model of the file position and of
// the run-length code.
#include "fuzz_host.h"

#include "interface/instance.h"
#include "stream/data_bytes.h"
#include "stream/input_stream.h"

#include <cstring>

namespace {

// Input: [0] bit 0 run-length reader, bit 1 host faults from [1] to [5] (no model check);
// [1] failing read, [2] bytes it delivers, [3] over-reporting read, [4] failing seek,
// [5] failing tell; [6] script length n; n script bytes; then the file.
constexpr size_t kHeaderBytes = 7;

// The model: where the file stands and what the run-length decoder holds.
struct Model {
    const uint8_t *file;
    uint32_t size;
    uint32_t position = 0;
    uint16_t runCount = 0;
    uint8_t runByte = 0;

    // Gives the next file byte as 0 to 255, or -1 at the end without moving. A position that a
    // seek left beyond the end stays where it is too, so a later tell still has to agree with it.
    int16_t ReadByte() {
        if (position < size) {
            return file[position++];
        }
        return -1;
    }
    // The cast turns the -1 of the file's end into 0xFF, so the plain reader gives 0xFF there. The
    // run-length reader takes that same 0xFF for the start of a run.
    uint8_t DataByte(bool runLength) {
        if (!runLength) {
            return static_cast<uint8_t>(ReadByte());
        }
        if (runCount != 0) {
            --runCount;
            return runByte;
        }
        runByte = static_cast<uint8_t>(ReadByte());
        if (runByte == 0xFF) {
            // The run's first byte is returned by this call, so one less is kept: FF 03 41 gives
            // 41 now and leaves runCount at 2. A count byte of 0 wraps to 65,535, making 65,536
            // bytes in all. At the file's end -1 - 1 wraps to 65,534 and the run is of 0xFF.
            runCount = static_cast<uint16_t>(ReadByte() - 1);
            runByte = static_cast<uint8_t>(ReadByte());
        }
        return runByte;
    }
};

// Checks what must hold after each script step, host faults or not. The sign of bytesLeft comes
// first, because the later comparison casts it to unsigned. The cursor is held to the buffer just
// while bytes are left.
void CheckStream(const VwInputStream *stream) {
    FUZZ_CHECK(stream->bytesLeft >= 0);
    FUZZ_CHECK(stream->bytesInBuffer <= kStreamBufferSize);
    FUZZ_CHECK(static_cast<uint32_t>(stream->bytesLeft) <= stream->bytesInBuffer);
    if (stream->bytesLeft > 0) {
        FUZZ_CHECK(stream->cursor >= stream->buffer);
        FUZZ_CHECK(stream->cursor + stream->bytesLeft <= stream->buffer + stream->bytesInBuffer);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < kHeaderBytes) {
        return 0;
    }
    const bool runLength = (data[0] & 1) != 0;
    const bool faults = (data[0] & 2) != 0;
    size_t scriptLength = data[6];
    // The script length is cut to what the input holds: 10 bytes with data[6] at 200 give 3 script
    // bytes and an empty file.
    if (kHeaderBytes + scriptLength > size) {
        scriptLength = size - kHeaderBytes;
    }
    const uint8_t *script = data + kHeaderBytes;
    const uint8_t *fileBytes = script + scriptLength;
    const size_t fileSize = size - kHeaderBytes - scriptLength;

    MemoryHostFile file(std::vector<uint8_t>(fileBytes, fileBytes + fileSize));
    FuzzHostFileInit(file);
    if (faults) {
        file.failReadAt = data[1];
        file.failedReadDelivers = 2u * data[2];
        file.overReportAt = data[3];
        file.failSeekAt = data[4];
        file.failTellAt = data[5];
    }
    // The model reads the input's own bytes while the host file holds a copy of them, so the two
    // share no state.
    Model model{fileBytes, static_cast<uint32_t>(fileSize)};

    VwInstance *instance = VwAllocProc();
    VwInputStream *stream = nullptr;
    VwLocalUp(file.host(), &stream, instance);
    FUZZ_CHECK(stream != nullptr);
    instance->s.stream = stream;
    instance->s.dataByteReader = runLength ? &RunLengthByteReader : &PlainByteReader;

    // A first save is taken before the script runs, so that a restore with no save before it goes
    // back to position 0 and the fresh model.
    uint8_t saved[VW_SAVE_DATA_SIZE];
    VwGetData(saved, instance);
    uint32_t savedPosition = 0;
    Model savedModel = model;

    for (size_t i = 0; i < scriptLength; ++i) {
        const uint8_t op = script[i];
        // The arguments are a look ahead, 0 past the script's end. Just the two seek cases step
        // over what they use; after the other operations these bytes run as operations themselves.
        const uint8_t arg = i + 1 < scriptLength ? script[i + 1] : 0;
        const uint8_t arg2 = i + 2 < scriptLength ? script[i + 2] : 0;
        switch (op & 7) {
        case 0: // straight byte reads
            for (int n = 0; n <= (op >> 3); ++n) {
                int16_t got = StreamReadByte(stream);
                int16_t want = model.ReadByte();
                FUZZ_CHECK(faults || got == want);
                FUZZ_CHECK(got >= -1 && got <= 255);
            }
            break;
        case 1: // data bytes
            // One operation reads 1 to 497 data bytes, against 1 to 32 in the case above, so that
            // long runs are also worked through.
            for (int n = 0; n <= (op >> 3) * 16; ++n) {
                uint8_t got = DataByteReader(instance);
                uint8_t want = model.DataByte(runLength);
                FUZZ_CHECK(faults || got == want);
            }
            break;
        case 2: {
            uint16_t got = ReadNumber16(stream, instance);
            // The low byte is taken in its own statement because C++ does not fix which of two
            // calls in one expression runs first.
            uint16_t low = model.DataByte(runLength);
            uint16_t want = static_cast<uint16_t>(low | (model.DataByte(runLength) << 8));
            FUZZ_CHECK(faults || got == want);
            break;
        }
        case 3: {
            uint32_t got = ReadNumber32(stream, instance);
            uint32_t want = 0;
            for (int b = 0; b < 4; ++b) {
                want |= static_cast<uint32_t>(model.DataByte(runLength)) << (8 * b);
            }
            FUZZ_CHECK(faults || got == want);
            break;
        }
        case 4: {
            VwPoint point{};
            ReadPoint(&point, stream, instance);
            uint32_t want = 0;
            for (int b = 0; b < 4; ++b) {
                want |= static_cast<uint32_t>(model.DataByte(runLength)) << (8 * b);
            }
            // The casts through uint16_t stop sign extension: an x of -1 would otherwise fill the
            // upper half, where y belongs.
            uint32_t got = static_cast<uint16_t>(point.x) |
                           (static_cast<uint32_t>(static_cast<uint16_t>(point.y)) << 16);
            FUZZ_CHECK(faults || got == want);
            break;
        }
        case 5: { // seek from the start, near the buffer or anywhere
            uint32_t target = static_cast<uint32_t>(arg | (arg2 << 8));
            if ((op & 8) != 0) {
                // The target lies 256 to 1 bytes before the current position. Near the file's
                // start it wraps: at position 100 with arg 0 it becomes 4,294,967,140, and the
                // model takes that value as it is.
                target = StreamTell(stream) - 256 + arg; // around where the stream stands
            }
            int16_t result = StreamSeek(stream, target, 0);
            FUZZ_CHECK(result == 0 || result == -1);
            FUZZ_CHECK(faults || result == 0);
            // Just the position moves. A run under way keeps its count and byte over a seek, and
            // the check after the switch expects the stream to do the same.
            model.position = target;
            i += 2;
            break;
        }
        case 6: { // relative, or from the end
            int32_t offset = static_cast<int8_t>(arg);
            uint16_t whence = (op & 8) != 0 ? 2 : 1;
            uint32_t before = StreamTell(stream);
            // From the end, the low seven bits go back 0 to 127 bytes: an arg of 0x85 means 5
            // before the end. From the current position, arg counts as signed, -128 to 127.
            int16_t result =
                StreamSeek(stream, static_cast<uint32_t>(whence == 2 ? -(offset & 0x7F) : offset),
                           static_cast<int16_t>(whence));
            FUZZ_CHECK(result == 0 || result == -1);
            FUZZ_CHECK(faults || result == 0);
            if (whence == 1) {
                model.position = before + static_cast<uint32_t>(offset);
            } else {
                model.position = model.size - static_cast<uint32_t>(offset & 0x7F);
            }
            ++i;
            break;
        }
        default: // save or restore a position
            // A saved place has two halves, the instance's save data with the run state and the
            // file position. Both are restored together with the model; with one alone, a run
            // would go on at the wrong place.
            if ((op & 8) != 0) {
                VwGetData(saved, instance);
                VwStreamTell(stream, &savedPosition);
                savedModel = model;
            } else {
                VwSetData(saved, instance);
                int16_t result = VwStreamSeek(stream, &savedPosition);
                FUZZ_CHECK(faults || result == 0);
                model = savedModel;
            }
            break;
        }
        CheckStream(stream);
        // A host fault can put the stream out of step with the model, so these comparisons are
        // left out then. The run count is compared directly, so a lost run shows before the next
        // data byte is read.
        if (!faults) {
            uint32_t told = 0;
            VwStreamTell(stream, &told);
            FUZZ_CHECK(told == model.position);
            FUZZ_CHECK(instance->s.save.runCount == model.runCount);
        }
    }

    VwHostFile *back = nullptr;
    VwLocalDown(stream, &back);
    FUZZ_CHECK(back == file.host());
    VwFreeProc(instance);
    return 0;
}

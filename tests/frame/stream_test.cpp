// stream_test.cpp: the 512-byte buffered stream over the host file: reads, refills, tell and seek.
#include "host_file.h"
#include "platform/memory_testing.h"
#include "stream/input_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Bytes that differ from their neighbours and do not repeat on 512-byte boundaries.
Bytes Pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        b[i] = static_cast<uint8_t>(i % 251);
    }
    return b;
}

// The host calls from index `from` on, one word each: "read <delivered>", "seek <whence>
// <offset>", "tell", with " fail" when the host reported failure. A read that asked for
// anything but 512 bytes says so.
std::vector<std::string> Ops(const MemoryHostFile &file, size_t from = 0) {
    std::vector<std::string> out;
    for (size_t i = from; i < file.calls.size(); ++i) {
        const MemoryHostFile::Call &c = file.calls[i];
        std::string line;
        if (c.op == 'r') {
            line = "read " + std::to_string(c.delivered);
            if (c.argument != 512) {
                line += " asked " + std::to_string(c.argument);
            }
        } else if (c.op == 's') {
            line = "seek " + std::to_string(c.whence) + " " + std::to_string(c.argument);
        } else {
            line = "tell";
        }
        out.push_back(c.result != 0 ? line + " fail" : line);
    }
    return out;
}

using OpList = std::vector<std::string>;

struct StreamOver {
    MemoryHostFile file;
    VwInputStream *stream;

    explicit StreamOver(Bytes bytes) : file(std::move(bytes)), stream(StreamCreate(file.host())) {}
    ~StreamOver() { StreamDestroy(stream); }
    StreamOver(const StreamOver &) = delete;
    StreamOver &operator=(const StreamOver &) = delete;

    void Skip(size_t n) {
        for (size_t i = 0; i < n; ++i) {
            StreamReadByte(stream);
        }
    }
    // Every byte up to the end of data.
    Bytes Rest() {
        Bytes out;
        for (int16_t b = StreamReadByte(stream); b != endOfData; b = StreamReadByte(stream)) {
            out.push_back(static_cast<uint8_t>(b));
        }
        return out;
    }
    uint32_t Tell() {
        uint32_t position = 0xDEADBEEF;
        EXPECT_EQ(VwStreamTell(stream, &position), 0);
        return position;
    }
};

Bytes From(const Bytes &data, size_t start) {
    return start < data.size()
               ? Bytes(data.begin() + static_cast<std::ptrdiff_t>(start), data.end())
               : Bytes{};
}

// A target outside the buffer, its end included, drops it: the stream stands empty there.
void ExpectDroppedAt(const VwInputStream *stream, bool dropped, uint32_t target) {
    if (dropped) {
        EXPECT_EQ(stream->bytesInBuffer, 0u);
        EXPECT_EQ(stream->bytesLeft, 0);
        EXPECT_EQ(stream->bufferPos, target);
    }
}

TEST(StreamCreate, StartsEmptyAtZeroWithoutCallingTheHost) {
    StreamOver s(Pattern(100));
    ASSERT_NE(s.stream, nullptr);
    EXPECT_EQ(s.stream->bytesLeft, 0);
    EXPECT_EQ(s.stream->bytesInBuffer, 0u);
    EXPECT_EQ(s.stream->bufferPos, 0u);
    EXPECT_EQ(s.stream->hostFile, s.file.host());
    EXPECT_TRUE(s.file.calls.empty());
    EXPECT_EQ(s.Tell(), 0u);

    // Destroying gives back the very object it was made over, untouched.
    VwInputStream *other = StreamCreate(s.file.host());
    EXPECT_EQ(StreamDestroy(other), s.file.host());
    EXPECT_TRUE(s.file.calls.empty());
}

TEST(StreamRead, EmptyFileYieldsEndOfDataOnEveryRead) {
    StreamOver s({});
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(StreamReadByte(s.stream), endOfData);
    }
    // Each read at the end asks the host again.
    EXPECT_EQ(Ops(s.file), (OpList{"read 0", "read 0", "read 0"}));
    EXPECT_EQ(s.Tell(), 0u);
}

TEST(StreamRead, FileOf512BytesEndsWithoutASecondRefillUntilByte513) {
    const Bytes data = Pattern(512);
    StreamOver s(data);
    for (size_t i = 0; i < 512; ++i) {
        ASSERT_EQ(StreamReadByte(s.stream), data[i]) << i;
    }
    EXPECT_EQ(Ops(s.file), (OpList{"read 512"}));
    EXPECT_EQ(s.Tell(), 512u);

    EXPECT_EQ(StreamReadByte(s.stream), endOfData);
    EXPECT_EQ(Ops(s.file), (OpList{"read 512", "read 0"}));
    EXPECT_EQ(s.Tell(), 512u);
    // Empty at the end of what was read.
    EXPECT_EQ(s.stream->bufferPos, 512u);
    EXPECT_EQ(s.stream->bytesInBuffer, 0u);
    EXPECT_EQ(s.stream->bytesLeft, 0);
}

TEST(StreamRead, RefillsEvery512BytesAndTellsEveryPosition) {
    const Bytes data = Pattern(1300);
    StreamOver s(data);
    for (size_t i = 0; i < data.size(); ++i) {
        ASSERT_EQ(StreamTell(s.stream), i);
        ASSERT_EQ(StreamReadByte(s.stream), data[i]) << i;
    }
    EXPECT_EQ(s.Tell(), 1300u);
    EXPECT_EQ(StreamReadByte(s.stream), endOfData);
    EXPECT_EQ(Ops(s.file), (OpList{"read 512", "read 512", "read 276", "read 0"}));
    // The host file stood where each refill expected it: right behind the last buffer.
    EXPECT_EQ(s.file.calls[2].positionAfter, 1300u);
}

TEST(StreamSeek, FromTheStartInsideOrOutsideTheBuffer) {
    struct Case {
        size_t readFirst; // the buffer then holds 0..511, or 512..999 after 600
        uint32_t target;
        OpList seekOps;
        bool nextReads; // the byte after the seek needs a refill
        const char *why;
    };
    const Case cases[] = {
        {10, 3, {"seek 0 512"}, false, "back inside the buffer"},
        {10, 0, {"seek 0 512"}, false, "the buffer's first byte"},
        {10, 10, {"seek 0 512"}, false, "where it stands"},
        {10, 511, {"seek 0 512"}, false, "the buffer's last byte"},
        {10, 512, {"seek 0 512"}, true, "the buffer's end lies outside"},
        {10, 700, {"seek 0 700"}, true, "ahead of the buffer"},
        {10, 1000, {"seek 0 1000"}, true, "the end of the file"},
        {10, 5000, {"seek 0 5000"}, true, "past the end of the file"},
        {600, 511, {"seek 0 511"}, true, "just before a later buffer"},
        {600, 512, {"seek 0 1000"}, false, "a later buffer's first byte"},
        {600, 999, {"seek 0 1000"}, false, "a later buffer's last byte"},
        {600, 3, {"seek 0 3"}, true, "a byte no longer buffered"},
    };
    const Bytes data = Pattern(1000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        StreamOver s(data);
        s.Skip(c.readFirst);
        const size_t before = s.file.calls.size();
        EXPECT_EQ(StreamSeek(s.stream, c.target, 0), 0);
        EXPECT_EQ(Ops(s.file, before), c.seekOps);
        EXPECT_EQ(s.Tell(), c.target);
        ExpectDroppedAt(s.stream, c.nextReads, c.target);

        const size_t afterSeek = s.file.calls.size();
        const int16_t next = StreamReadByte(s.stream);
        EXPECT_EQ(next, c.target < data.size() ? data[c.target] : endOfData);
        EXPECT_EQ(s.file.calls.size() > afterSeek, c.nextReads);
        // Reading on delivers the file from the target to its end.
        Bytes rest = s.Rest();
        if (next != endOfData) {
            rest.insert(rest.begin(), static_cast<uint8_t>(next));
        }
        EXPECT_EQ(rest, From(data, c.target));
    }
}

TEST(StreamSeek, FromTheCurrentPositionWrapsANegativeOffsetBack) {
    struct Case {
        size_t readFirst;
        int32_t offset;
        uint32_t target;
        OpList seekOps;
    };
    const Case cases[] = {
        {5, -2, 3, {"seek 0 512"}},       {5, 0, 5, {"seek 0 512"}}, {5, 600, 605, {"seek 0 605"}},
        {600, -100, 500, {"seek 0 500"}}, {0, 7, 7, {"seek 0 7"}}, // nothing buffered yet
    };
    const Bytes data = Pattern(1000);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.readFirst) + " " + std::to_string(c.offset));
        StreamOver s(data);
        s.Skip(c.readFirst);
        const size_t before = s.file.calls.size();
        EXPECT_EQ(StreamSeek(s.stream, static_cast<uint32_t>(c.offset), 1), 0);
        EXPECT_EQ(Ops(s.file, before), c.seekOps);
        EXPECT_EQ(s.Tell(), c.target);
        EXPECT_EQ(StreamReadByte(s.stream), data[c.target]);
    }
}

TEST(StreamSeek, FromTheEndAsksTheHostWhereThatIs) {
    struct Case {
        size_t readFirst;
        int32_t offset;
        OpList seekOps;
        uint32_t target;
        bool nextReads;
    };
    const Case cases[] = {
        // The buffer holds 512..999: 1000 is not below 1000, so the buffer is dropped.
        {600, 0, {"seek 2 0", "tell", "seek 0 1000"}, 1000, true},
        {600, -10, {"seek 2 -10", "tell", "seek 0 1000"}, 990, false},
        {0, -1, {"seek 2 -1", "tell", "seek 0 999"}, 999, true},
    };
    const Bytes data = Pattern(1000);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.readFirst) + " " + std::to_string(c.offset));
        StreamOver s(data);
        s.Skip(c.readFirst);
        const size_t before = s.file.calls.size();
        EXPECT_EQ(StreamSeek(s.stream, static_cast<uint32_t>(c.offset), 2), 0);
        EXPECT_EQ(Ops(s.file, before), c.seekOps);
        EXPECT_EQ(s.Tell(), c.target);
        ExpectDroppedAt(s.stream, c.nextReads, c.target);
        const size_t afterSeek = s.file.calls.size();
        EXPECT_EQ(StreamReadByte(s.stream), c.target < 1000 ? data[c.target] : endOfData);
        EXPECT_EQ(s.file.calls.size() > afterSeek, c.nextReads);
    }
}

TEST(StreamSeek, AnyOtherWhenceCountsFromTheStart) {
    const Bytes data = Pattern(1000);
    for (int16_t whence : {int16_t{3}, int16_t{-1}, int16_t{0x7FFF}}) {
        SCOPED_TRACE(whence);
        StreamOver s(data);
        s.Skip(10);
        const size_t before = s.file.calls.size();
        EXPECT_EQ(StreamSeek(s.stream, 3, whence), 0);
        EXPECT_EQ(Ops(s.file, before), (OpList{"seek 0 512"}));
        EXPECT_EQ(StreamReadByte(s.stream), data[3]);
    }
}

TEST(StreamSeek, FailedSeekOrTellFromTheEndLeavesTheStreamAsItWas) {
    struct Case {
        bool failSeek; // else the tell fails
        OpList ops;
    };
    const Case cases[] = {
        {true, {"seek 2 0 fail"}},
        {false, {"seek 2 0", "tell fail"}},
    };
    const Bytes data = Pattern(1000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failSeek ? "seek fails" : "tell fails");
        StreamOver s(data);
        s.Skip(10);
        (c.failSeek ? s.file.failSeekAt : s.file.failTellAt) = 1;
        VwInputStream saved;
        std::memcpy(&saved, s.stream, sizeof saved);
        const size_t before = s.file.calls.size();

        EXPECT_EQ(StreamSeek(s.stream, 0, 2), -1);
        EXPECT_EQ(Ops(s.file, before), c.ops);
        EXPECT_EQ(std::memcmp(&saved, s.stream, sizeof saved), 0);
        EXPECT_EQ(StreamReadByte(s.stream), data[10]);
    }
}

TEST(StreamSeek, FailedHostSeekInsideTheBufferHasMovedTheCursorAlready) {
    const Bytes data = Pattern(1000);
    StreamOver s(data);
    s.Skip(10);
    s.file.failSeekAt = 1;
    EXPECT_EQ(StreamSeek(s.stream, 3, 0), -1);
    EXPECT_EQ(s.Tell(), 3u);
    const size_t before = s.file.calls.size();
    EXPECT_EQ(StreamReadByte(s.stream), data[3]);
    EXPECT_EQ(s.file.calls.size(), before); // still from the buffer
}

TEST(StreamSeek, FailedHostSeekOutsideTheBufferLeavesItEmptyAtTheTarget) {
    StreamOver s(Pattern(1000));
    s.Skip(10);
    s.file.failSeekAt = 1;
    EXPECT_EQ(StreamSeek(s.stream, 700, 0), -1);
    EXPECT_EQ(s.stream->bufferPos, 700u);
    EXPECT_EQ(s.stream->bytesInBuffer, 0u);
    EXPECT_EQ(s.stream->bytesLeft, 0);
    EXPECT_EQ(s.Tell(), 700u);
}

TEST(StreamRefill, FailedOrOverReportedReadDeliversNothing) {
    struct Case {
        size_t readFirst;
        int failReadAt;
        uint32_t failedReadDelivers;
        int overReportAt;
        const char *lastOp; // the host's answer to the refill
        const char *why;
    };
    const Case cases[] = {
        {0, 1, 100, 0, "read 100 fail", "failure after delivering bytes"},
        {0, 1, 0, 0, "read 0 fail", "failure delivering nothing"},
        {512, 2, 488, 0, "read 488 fail", "failure at the second refill"},
        // 1024 bytes reported for 512 asked: the buffer must not be read past its end.
        {0, 0, 0, 1, "read 1024", "more delivered than asked, first refill"},
        {512, 0, 0, 2, "read 1024", "more delivered than asked, second refill"},
    };
    const Bytes data = Pattern(1000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        StreamOver s(data);
        s.file.failReadAt = c.failReadAt;
        s.file.failedReadDelivers = c.failedReadDelivers;
        s.file.overReportAt = c.overReportAt;
        s.Skip(c.readFirst);

        EXPECT_EQ(StreamReadByte(s.stream), endOfData);
        ASSERT_FALSE(s.file.calls.empty());
        EXPECT_EQ(Ops(s.file).back(), c.lastOp);
        EXPECT_EQ(s.stream->bytesInBuffer, 0u);
        EXPECT_EQ(s.stream->bytesLeft, 0);
        EXPECT_EQ(s.stream->bufferPos, c.readFirst);
        EXPECT_EQ(s.Tell(), c.readFirst);
    }
}

TEST(StreamRefill, ReadsFailingInARowNeverTakeAByteNorMoveThePosition) {
    StreamOver s(Pattern(1000));
    s.Skip(512);
    s.file.failReadAt = 2;
    s.file.failReadsFromThen = true;
    s.file.failedReadDelivers = 50;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(StreamReadByte(s.stream), endOfData);
        EXPECT_EQ(s.Tell(), 512u);
    }
    EXPECT_EQ(s.file.reads, 6); // one per failed byte read
}

// A refill made ahead of the buffer's last bytes reads on exactly as the byte reads would:
// the same bytes, tells and host calls, the unread bytes carried before the new buffer.
TEST(StreamRefillAhead, ReadsOnAsByteReadsWould) {
    struct Case {
        size_t readFirst; // bytes read before the refill: 512 - readFirst are carried
        const char *why;
    };
    const Case cases[] = {
        {500, "12 bytes carried"}, {445, "67 bytes carried, the most"}, {512, "nothing carried"}};
    const Bytes data = Pattern(1000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        StreamOver s(data);
        s.Skip(c.readFirst);
        EXPECT_TRUE(StreamRefillAhead(s.stream));
        EXPECT_EQ(Ops(s.file), (OpList{"read 512", "read 488"}));
        EXPECT_EQ(s.Tell(), c.readFirst);
        EXPECT_EQ(s.stream->bytesLeft, static_cast<int16_t>(1000 - c.readFirst));
        EXPECT_EQ(s.Rest(), From(data, c.readFirst));
        EXPECT_EQ(s.file.reads, 3); // the last one at the end of data
    }
}

// A failed refill made ahead: the carried bytes, then the byte the failed read gave (0xFF),
// then nothing, and no further host read until the stream is read past them.
TEST(StreamRefillAhead, FailedRefillLeavesItsByteAfterTheCarriedOnes) {
    StreamOver s(Pattern(1000));
    s.Skip(509);
    s.file.failReadAt = 2;
    EXPECT_FALSE(StreamRefillAhead(s.stream));
    EXPECT_EQ(Ops(s.file).back(), "read 0 fail");
    // 509 % 251 = 7: bytes 7, 8, 9, then 0xFF; the tell stays at the failed read's 512.
    EXPECT_EQ(StreamReadByte(s.stream), 7);
    EXPECT_EQ(StreamReadByte(s.stream), 8);
    EXPECT_EQ(StreamReadByte(s.stream), 9);
    EXPECT_EQ(StreamReadByte(s.stream), 0xFF);
    EXPECT_EQ(s.Tell(), 512u);
    EXPECT_EQ(s.file.reads, 2);
    EXPECT_EQ(s.stream->bytesLeft, 0);
}

TEST(VwStreamSeek, ReturnsToExactlyTheByteThatVwStreamTellReported) {
    struct Case {
        size_t saveAt;
        size_t readTo;
    };
    // Back outside the buffer, back inside it, to the start, and the end of the file.
    const Case cases[] = {{5, 700}, {600, 650}, {0, 1000}, {1000, 1000}, {511, 513}};
    const Bytes data = Pattern(1000);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.saveAt) + " -> " + std::to_string(c.readTo));
        StreamOver s(data);
        s.Skip(c.saveAt);
        const uint32_t saved = s.Tell();
        EXPECT_EQ(saved, c.saveAt);
        s.Skip(c.readTo - c.saveAt);
        EXPECT_EQ(VwStreamSeek(s.stream, &saved), 0);
        EXPECT_EQ(s.Tell(), c.saveAt);
        EXPECT_EQ(s.Rest(), From(data, c.saveAt));
    }
}

TEST(VwStreamSeek, ReportsAFailedHostSeek) {
    StreamOver s(Pattern(1000));
    s.Skip(10);
    s.file.failSeekAt = 1;
    const uint32_t position = 800;
    EXPECT_EQ(VwStreamSeek(s.stream, &position), -1);
    EXPECT_EQ(Ops(s.file).back(), "seek 0 800 fail");
}

TEST(StreamRead, ReadingAndSeekingAllocateNothing) {
    StreamOver s(Pattern(1300));
    const int64_t before = gMemoryTestHooks.allocations;
    s.Skip(700);
    StreamSeek(s.stream, 3, 0);
    StreamSeek(s.stream, static_cast<uint32_t>(-1), 2);
    s.Rest();
    EXPECT_EQ(gMemoryTestHooks.allocations, before);
}

} // namespace

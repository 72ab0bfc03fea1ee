// host_file.h: a host file object over bytes in memory, with call counting and fault injection,
// for the tests and the fuzz targets alike.
#pragma once

#include <drawfilter/drawfilter.h>

#include <cstdint>
#include <string>
#include <vector>

struct MemoryHostFile;

// The row the filter sees, with the way back to its owner behind it.
struct MemoryHostRow {
    VwHostFile row;
    MemoryHostFile *owner;
};

struct MemoryHostFile {
    MemoryHostRow row;

    std::vector<uint8_t> data;
    uint32_t position = 0;

    // Faults, by the 1-based number of the call of each operation.
    int failReadAt = 0;              // this read reports failure (0: none)
    bool failReadsFromThen = false;  // ... and every read after it
    uint32_t failedReadDelivers = 0; // bytes a failing read still copies and counts
    int overReportAt = 0;            // this read reports overReportCount bytes delivered
    uint32_t overReportCount = 1024;
    int failSeekAt = 0;
    int failTellAt = 0;

    // What the filter asked, in order.
    struct Call {
        char op;          // 'r' read, 's' seek, 't' tell
        int64_t argument; // read: count asked; seek: offset
        uint16_t whence;  // seek only
        int32_t result;
        uint32_t delivered; // read: the count reported
        uint32_t positionAfter;
    };
    std::vector<Call> calls;
    bool logCalls = true; // off for hosts that make very many calls and never look at them
    int reads = 0;
    int seeks = 0;
    int tells = 0;
    int otherWhenceSeeks = 0; // seeks with a whence other than 0 and 2, which fail
    void (*onOtherWhence)(uint16_t whence) = nullptr; // called at such a seek, if set

    explicit MemoryHostFile(std::vector<uint8_t> bytes = {});
    MemoryHostFile(const MemoryHostFile &) = delete;
    MemoryHostFile &operator=(const MemoryHostFile &) = delete;

    VwHostFile *host() { return &row.row; }
    std::string CallLog() const; // one line per call, for comparing two runs
    void Log(const Call &call) {
        if (logCalls) {
            calls.push_back(call);
        }
    }
};

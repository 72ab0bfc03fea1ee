// fuzz_host.h: the host side of the fuzz targets: a host file over the input's bytes with
// scripted failures, and the checks that the filter left the host's parts of the instance alone.
#pragma once

#include <drawfilter/drawfilter.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Stops the run with a report: a check of the fuzz targets failed.
[[noreturn]] void FuzzFail(const char *what);
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            FuzzFail(#condition);                                                                  \
        }                                                                                          \
    } while (0)

// Reads, seeks and tells counted from 1; 0 disables a fault.
struct FuzzHostFile {
    VwHostFile row; // first, so that the filter's reference is the object's own
    const uint8_t *data = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;

    uint32_t failReadAt = 0;
    bool failReadsFromThen = false;
    uint32_t failedReadDelivers = 0; // bytes a failing read still copies and reports
    uint32_t overReportAt = 0;
    uint32_t overReportCount = 1024; // what that read reports delivered
    uint32_t failSeekAt = 0;
    uint32_t failTellAt = 0;

    uint32_t reads = 0;
    uint32_t seeks = 0;
    uint32_t tells = 0;
    uint64_t bytesDelivered = 0; // bytes copied by successful reads

    FuzzHostFile(const uint8_t *bytes, size_t count);
    VwHostFile *host() { return &row; }
};

// A copy of what the host owns in the instance (the routine slots and user values), and of
// the drawing header once the section start has delivered it.
struct InstanceGuard {
    std::vector<uint8_t> hostPart;
    std::vector<uint8_t> header;

    void Take(const VwInstance *instance, bool withHeader);
    void Check(const VwInstance *instance) const;
};

// Reads every byte of a block lent to the host; the sum goes to gTouchSink.
extern volatile uint8_t gTouchSink;
void TouchBytes(const void *bytes, size_t count);

// Checks that an item's code and size are ones the filter may emit, and touches every payload
// byte so that the sanitizers see a payload that is not where it claims to be.
void CheckItem(bool stateItem, uint16_t code, uint16_t size, const void *payload);

// trace.h: everything a host can see of one translation, as text, for comparing the filter's
// fast and byte-at-a-time builds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TraceCase {
    std::string name;
    std::function<std::vector<uint8_t>()> bytes; // authored when traced
    // Host file faults, as MemoryHostFile takes them.
    int failReadAt = 0;
    bool failReadsFromThen = false;
    uint32_t failedReadDelivers = 0;
    int overReportAt = 0;
    // Every sliceEvery-th object break answers "stop", so VwStreamRead returns there
    // (0: read to the end in one call).
    int sliceEvery = 0;
    // After the third call, save the position; at the end go back to it and read on again.
    bool saveAndReturn = false;
};

// The drawings both builds trace.
std::vector<TraceCase> TraceCases();

// The build this executable's filter is: "fast" or "byte-at-a-time".
const char *FilterBuild();

// One line per routine call (its arguments, the payload and the stream's tell at the call),
// per VwStreamRead (the tell and a digest of the saved state after it), and per host file
// call, in order.
std::string Trace(const TraceCase &c);

// trace_main.cpp: prints the trace of one drawing (by its index in TraceCases), or with
// --build the build this executable's filter is.
#include "trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s --build | CASE-INDEX\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "--build") == 0) {
        std::fputs(FilterBuild(), stdout);
        return 0;
    }
    const std::vector<TraceCase> cases = TraceCases();
    const size_t index = std::strtoul(argv[1], nullptr, 10);
    if (index >= cases.size()) {
        return 2;
    }
    const std::string trace = Trace(cases[index]);
    std::fwrite(trace.data(), 1, trace.size(), stdout);
    return 0;
}

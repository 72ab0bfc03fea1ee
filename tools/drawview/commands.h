// commands.h: what each of drawview's subcommands does once its command line is parsed.
#pragma once

#include "host/render/render_output.h"

#include <string>
#include <vector>

namespace drawview {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct DumpRequest {
    std::string filter; // the filter library (empty: the default places)
    std::string input;
    bool raw = false;
    bool json = false;
    int stopEvery = 0;
    int resume = 0;
};

struct RenderRequest {
    std::string filter;
    std::vector<std::string> inputs;
    std::string output;
    std::string format; // a name of kFormats, or empty: from the output's name
    RenderOptions options;
    int jobs = 0; // 0: not given
};

struct MakeRequest {
    std::string input;
    std::string output;
    bool runLength = false;
    bool denseRunLength = false; // runs of every length, also across records
};

// Each returns the process's exit status.
int DumpCommand(const DumpRequest &request);
int RenderCommand(const RenderRequest &request);
int MakeCommand(const MakeRequest &request);

} // namespace drawview

// commands.h: what each of drawview's subcommands does once its command line is parsed.
#pragma once

#include "host/render/render_output.h"

#include <string>
#include <vector>

namespace drawview {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// What is said beside the errors, which are always said: nothing (-q), the notes and a
// batch's summary, or also a line for each output written (-v).
enum class Verbosity { Quiet, Normal, Verbose };

struct DumpRequest {
    std::string filter; // the filter library (empty: the default places)
    std::string input;
    bool raw = false;
    bool json = false;
    int stopEvery = 0;
    int resume = 0;
    Verbosity verbosity = Verbosity::Normal;
};

struct RenderRequest {
    std::string filter;
    std::vector<std::string> inputs;
    std::string output; // empty: not given (one drawing to standard output)
    std::string format; // a name of kFormats, or empty: from the output's name
    RenderOptions options;
    int jobs = 0; // 0: not given
    Verbosity verbosity = Verbosity::Normal;
};

struct MakeRequest {
    std::string input;
    std::string output;
    bool runLength = false;
    bool denseRunLength = false; // runs of every length, also across records
    Verbosity verbosity = Verbosity::Normal;
};

// "drawview VERSION" and the filter's own line: where it was loaded from and when it was
// built. Status 1 when no filter loads.
int VersionCommand(const std::string &filter);

// Each returns the process's exit status.
int DumpCommand(const DumpRequest &request);
int RenderCommand(const RenderRequest &request);
int MakeCommand(const MakeRequest &request);

} // namespace drawview

// batch.h: many drawings rendered in parallel into one directory.
#pragma once

#include "filter_loader.h"
#include "render_output.h"

#include <string>
#include <vector>

namespace drawview {

struct BatchOptions {
    RenderOptions render;
    int jobs = 1;
    std::string outDir;
    bool progress = false; // draw a progress bar on stderr
};

// The files an input stands for: a directory's regular files (sorted, not recursive), or
// the input itself.
std::vector<std::string> ExpandInputs(const std::vector<std::string> &inputs);

// The output path of an input: the directory, the input's name without its last extension,
// and the format's extension.
std::string OutputPath(const std::string &outDir, const std::string &input, Format format);

// Renders every input; reports each failure and a summary on stderr. Returns the number of
// inputs that failed.
int RunBatch(const Filter &filter, const std::vector<std::string> &inputs,
             const BatchOptions &options);

} // namespace drawview

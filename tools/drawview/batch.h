// batch.h: many drawings rendered in parallel into one directory.
#pragma once

#include "filter_loader.h"
#include "render_output.h"

#include <cstddef>
#include <string>
#include <vector>

namespace drawview {

struct BatchOptions {
    RenderOptions render; // its memory is the batch's own budget unless set
    int jobs = 1;         // threads; the page budget, not this, bounds the memory
    uint64_t budget = 0;  // bytes the pages drawn at once may take (0: DefaultPageBudget)
    std::string outDir;
    bool progress = false; // draw a progress bar on stderr
};

// One file a batch's inputs stand for, or the reason an input could not be listed.
struct BatchFile {
    std::string path;
    std::string error; // set: the directory could not be read
};

// The files the inputs stand for: a directory's regular files (sorted, not recursive) but
// those with an extension drawview writes (.png, .svg, .pdf, in any case), so that a batch run
// again in place takes the same inputs as the first time; any other input as it is.
std::vector<BatchFile> ExpandInputs(const std::vector<std::string> &inputs);

// The output path of an input: the directory, the input's name without its last extension,
// and the format's extension.
std::string OutputPath(const std::string &outDir, const std::string &input, Format format);

struct BatchSummary {
    size_t files = 0;
    size_t written = 0; // outputs written, the drawings drawn in part among them
    size_t inPart = 0;  // drawn in part: written, and counted apart from the failures
    size_t failed = 0;
};

// Renders every input; reports each failure and note and a summary on stderr.
BatchSummary RunBatch(const Filter &filter, const std::vector<std::string> &inputs,
                      const BatchOptions &options);

} // namespace drawview

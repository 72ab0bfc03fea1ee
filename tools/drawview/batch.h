// batch.h: many drawings rendered in parallel into one directory.
#pragma once

#include "host/batch/batch_inputs.h"
#include "host/render/render_output.h"
#include "host/session/filter_loader.h"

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
    bool quiet = false;    // say only the failures: no notes, no summary
    bool verbose = false;  // also say each output written
};

struct BatchSummary {
    size_t files = 0;
    size_t written = 0; // outputs written, the drawings drawn in part among them
    size_t inPart = 0;  // drawn in part: written, and counted apart from the failures
    size_t damaged = 0; // damaged: what came before the damage written, counted apart too
    size_t failed = 0;
};

// Renders every input; reports each failure and note and a summary on stderr.
BatchSummary RunBatch(const Filter &filter, const std::vector<std::string> &inputs,
                      const BatchOptions &options);

} // namespace drawview

// batch_inputs.h: which files a batch's inputs stand for, and the output name each claims.
#pragma once

#include "host/render/render_output.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace drawview {

// One file a batch's inputs stand for, or the reason an input could not be listed.
struct BatchFile {
    std::string path;
    std::string error; // set: the directory could not be read
};

// A name drawview could have written: an extension of one of its formats, in any case.
bool HasOutputExtension(const std::string &name);

// The files the inputs stand for: a directory's regular files (sorted, not recursive) but
// those with an extension drawview writes (.png, .svg, .pdf, in any case), so that a batch run
// again in place takes the same inputs as the first time; any other input as it is.
std::vector<BatchFile> ExpandInputs(const std::vector<std::string> &inputs);

// Whether an input's first bytes start a drawing: two bytes read, none further. A file that
// cannot be opened or read is none.
bool StartsAsDrawing(const std::string &path);

// One input of a batch as the giving out of output names sees it.
struct OutputClaim {
    std::string input;
    std::string output;
    bool refused = false; // refused already (it is its own output, say): it claims nothing
};

// Gives out the output names, in the inputs' order: first to the drawings named without an
// extension drawview writes, then to those named with one (so that an earlier run's output
// named among the inputs never takes the name from its own drawing). Only drawings claim a
// name: anything else fails on its own when it is read, and must not block a drawing.
// startsAsDrawing(i) tells whether claims[i] is a drawing; it is asked only of inputs whose
// output name another input wants too. For each claim: empty when it may write its output,
// else why not.
std::vector<std::string> ClaimOutputNames(const std::vector<OutputClaim> &claims,
                                          const std::function<bool(size_t)> &startsAsDrawing);

// The output path of an input: the directory, the input's name without its last extension,
// and the format's extension.
std::string OutputPath(const std::string &outDir, const std::string &input, Format format);

} // namespace drawview

// commands.cpp: what each of drawview's subcommands does once its command line is parsed.
#include "commands.h"

#include "batch.h"
#include "drawing_encoder.h"
#include "host/dump/item_decoder.h"
#include "host/make/make_source.h"
#include "host/output/output_file.h"
#include "host/session/filter_loader.h"
#include "host/session/host_session.h"
#include "host/text/printable.h"

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <thread>

namespace drawview {

namespace {

void Report(const std::string &message) { std::fprintf(stderr, "drawview: %s\n", message.c_str()); }

// How a file is named in a message.
std::string Shown(const std::string &path) {
    return path == "-" ? "standard input" : Printable(path);
}

bool Load(const std::string &path, Filter &filter) {
    std::string error;
    if (!LoadFilter(path, filter, error)) {
        Report(error);
        return false;
    }
    return true;
}

// The cores this process may run on (a taskset narrows them).
int Cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return CPU_COUNT(&set);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// Refuses an output that is the input itself, by any name: written over, the drawing or the
// source would be lost.
bool OutputIsInput(const std::string &input, const std::string &output) {
    if (output == "-" || !(IdentityOf(input) == IdentityOf(output))) {
        return false;
    }
    Report(
        Printable(output) +
        (input == "-" ? ": is the file on standard input" : ": is the input " + Printable(input)) +
        "; not overwritten");
    return true;
}

// The line -v adds for each output written.
void SayWritten(Verbosity verbosity, const std::string &input, const std::string &output,
                size_t bytes) {
    if (verbosity == Verbosity::Verbose) {
        Report(Shown(input) + ": written to " +
               (output == "-" ? std::string("standard output") : Printable(output)) + " (" +
               std::to_string(bytes) + " bytes)");
    }
}

// format: the one --format names, else the output's extension's, if either; standard
// output, which has no name to tell one, takes PNG.
int RenderOne(const RenderRequest &request, const std::string &input,
              std::optional<Format> format) {
    const std::string &output = request.output;
    RenderOptions options = request.options;
    if (!format && output == "-") {
        format = Format::Png;
    }
    if (!format) {
        Report("cannot tell the format of " + Printable(output) + " (use " + ExtensionChoices() +
               ", or --format)");
        return kExitUsage;
    }
    options.format = *format;
    if (OutputIsInput(input, output)) {
        return kExitFailed;
    }
    Filter filter;
    if (!Load(request.filter, filter)) {
        return kExitFailed;
    }
    std::string error;
    std::unique_ptr<DrawingSource> source = OpenInput(input, error);
    if (source == nullptr) {
        Report(error);
        return kExitFailed;
    }
    // The output is written as it is made, to a temporary file put in place when whole.
    OutputFile out(output);
    RenderResult result = RenderDrawing(filter, *source, options, out);
    source.reset();
    if (!result.Ok() && !out.Failed()) {
        Report(Shown(input) + ": " + result.error);
        return kExitFailed;
    }
    if (request.verbosity != Verbosity::Quiet) {
        for (const std::string &note : result.notes) {
            Report(Shown(input) + ": " + note);
        }
    }
    // Drawn in part is still written: the output holds what the budget allowed.
    if (!out.Commit(error)) {
        Report(error);
        return kExitFailed;
    }
    SayWritten(request.verbosity, input, output, out.Size());
    return result.status == RenderStatus::Drawn ? kExitOk : kExitFailed;
}

} // namespace

int DumpCommand(const DumpRequest &request) {
    Filter filter;
    if (!Load(request.filter, filter)) {
        return kExitFailed;
    }
    std::string error;
    std::unique_ptr<DrawingSource> source = OpenInput(request.input, error);
    if (source == nullptr) {
        Report(error);
        return kExitFailed;
    }
    DumpFormat format = request.raw ? (request.json ? DumpFormat::RawJson : DumpFormat::Raw)
                                    : (request.json ? DumpFormat::Json : DumpFormat::Text);
    StandardOutput standardOutput;
    std::ostream out(&standardOutput);
    // A failed write throws inside the sink, which ends the read there: a dump nobody can
    // receive is not read to its end.
    out.exceptions(std::ios::badbit);
    DumpSink sink(format, out);
    ReadOptions options;
    options.stopEvery = request.stopEvery;
    options.resumeAfter = request.resume;
    ReadResult result = ReadDrawing(filter, *source, sink, options);
    if (result.status == ReadStatus::Damaged) {
        try {
            sink.Damaged(result.error);
        } catch (const std::ios::failure &) {
            // Reported by Finish below, as every failed write is.
        }
    }
    out.exceptions(std::ios::goodbit); // nothing may throw once the read is over
    if (!standardOutput.Finish(error)) {
        Report(error);
        return kExitFailed;
    }
    if (result.status != ReadStatus::Ok) {
        Report(Shown(request.input) + ": " + result.error);
        return kExitFailed;
    }
    if (!result.reachedEnd && request.verbosity != Verbosity::Quiet) {
        Report(Shown(request.input) + ": the drawing never reached its end; gave up after " +
               std::to_string(result.calls) + " read calls");
    }
    return kExitOk;
}

int RenderCommand(const RenderRequest &given) {
    namespace fs = std::filesystem;
    const std::vector<std::string> &inputs = given.inputs;
    std::error_code ec;
    bool directoryInput = false;
    for (const std::string &input : inputs) {
        directoryInput = directoryInput || (input != "-" && fs::is_directory(input, ec));
    }
    // Without -o one drawing goes to standard output, as other converters write it, but
    // never onto a terminal, where its bytes would only garble the screen.
    RenderRequest request = given;
    if (request.output.empty()) {
        if (inputs.size() > 1 || directoryInput) {
            Report("a batch needs an output directory: -o OUTDIR");
            return kExitUsage;
        }
        if (isatty(STDOUT_FILENO) != 0) {
            Report("no -o given, and standard output is a terminal: name an output file with "
                   "-o, or redirect standard output");
            return kExitUsage;
        }
        request.output.push_back('-'); // (not = "-": g++ 12 misreads that as overlapping)
    }
    const std::string &output = request.output;
    // -o names a directory when it ends with a slash or is one already; then even a single
    // drawing is rendered into it under its own name.
    bool intoDirectory = !output.empty() && output != "-" &&
                         (output.back() == '/' || fs::is_directory(fs::path(output), ec));
    // The names are told once: main has checked that a --format is one of the table's.
    const std::optional<Format> named = FormatNamed(request.format);
    const std::optional<Format> outputFormat = FormatFromName(output);
    // --jobs asks for a batch, unless the output can only be one drawing's.
    bool jobsOnly = request.jobs > 0 && output != "-" && !outputFormat;
    bool several = inputs.size() > 1 || directoryInput;
    if (!several && !intoDirectory && !jobsOnly) {
        return RenderOne(request, inputs[0], named ? named : outputFormat);
    }
    for (const std::string &input : inputs) {
        if (input == "-") {
            Report("standard input cannot be part of a batch");
            return kExitUsage;
        }
    }
    if (output == "-") {
        Report("a batch writes into a directory, not standard output");
        return kExitUsage;
    }
    if (!intoDirectory && outputFormat) {
        Report(std::string(inputs.size() == 1 ? "a directory's drawings need"
                                              : "several inputs need") +
               " an output directory, not the file " + Printable(output));
        return kExitUsage;
    }
    Filter filter;
    if (!Load(request.filter, filter)) {
        return kExitFailed;
    }
    BatchOptions options;
    options.render = request.options;
    options.render.format = named.value_or(Format::Png);
    options.jobs = request.jobs > 0 ? request.jobs : Cores();
    options.outDir = output;
    options.progress = isatty(STDERR_FILENO) != 0;
    options.quiet = request.verbosity == Verbosity::Quiet;
    options.verbose = request.verbosity == Verbosity::Verbose;
    BatchSummary summary = RunBatch(filter, inputs, options);
    return summary.files > 0 && summary.failed == 0 && summary.inPart == 0 && summary.damaged == 0
               ? kExitOk
               : kExitFailed;
}

int MakeCommand(const MakeRequest &request) {
    if (OutputIsInput(request.input, request.output)) {
        return kExitFailed;
    }
    std::vector<uint8_t> source, bytes;
    std::string error;
    if (!ReadInput(request.input, source, error)) {
        Report(error);
        return kExitFailed;
    }
    std::string text(source.begin(), source.end());
    source = {};
    if (!MakeDrawing(text, request.input == "-" ? "<stdin>" : Printable(request.input),
                     request.runLength || request.denseRunLength, bytes, error)) {
        Report(error);
        return kExitFailed;
    }
    // The dense mode writes the records again as the reader frames them; raw lines can leave a
    // file that ends inside a record, which has no such form.
    if (request.denseRunLength) {
        std::optional<std::vector<uint8_t>> dense = drawenc::RecodeDense(bytes);
        if (!dense) {
            Report(Printable(request.input) +
                   ": the drawing ends inside a record, so it has no dense form");
            return kExitFailed;
        }
        bytes = std::move(*dense);
    }
    if (!WriteOutput(request.output, bytes, error)) {
        Report(error);
        return kExitFailed;
    }
    SayWritten(request.verbosity, request.input, request.output, bytes.size());
    return kExitOk;
}

int VersionCommand(const std::string &filterPath) {
    std::printf("drawview %s\n", DRAWVIEW_VERSION);
    Filter filter;
    if (!Load(filterPath, filter)) {
        std::fflush(stdout);
        return kExitFailed;
    }
    // The filter names no version of its own: its build date and time tell one build from
    // another.
    char date[12] = {}, time[9] = {};
    filter.table.getInfo(date, 8);
    filter.table.getInfo(time, 9);
    date[sizeof date - 1] = 0;
    time[sizeof time - 1] = 0;
    std::printf("filter %s, built %s %s\n", Printable(filter.path).c_str(), date, time);
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? kExitOk : kExitFailed;
}

} // namespace drawview

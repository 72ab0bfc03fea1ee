// main.cpp: drawview's command line: dump, render (one drawing or a batch) and make.
#include "batch.h"
#include "drawing_encoder.h"
#include "filter_loader.h"
#include "font_resolver.h"
#include "host_session.h"
#include "item_decoder.h"
#include "make_source.h"
#include "output_file.h"
#include "render_output.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

using namespace drawview;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void Report(const std::string &message) { std::fprintf(stderr, "drawview: %s\n", message.c_str()); }

bool Load(const std::string &path, Filter &filter) {
    std::string error;
    if (!LoadFilter(path, filter, error)) {
        Report(error);
        return false;
    }
    return true;
}

Format ParseFormat(const std::string &name) {
    return name == "svg" ? Format::Svg : name == "pdf" ? Format::Pdf : Format::Png;
}

int Dump(const std::string &filterPath, const std::string &input, bool raw, bool json,
         int stopEvery, int resume) {
    Filter filter;
    if (!Load(filterPath, filter)) {
        return kExitFailed;
    }
    std::string error;
    std::unique_ptr<DrawingSource> source = OpenInput(input, error);
    if (source == nullptr) {
        Report(error);
        return kExitFailed;
    }
    DumpFormat format = raw ? (json ? DumpFormat::RawJson : DumpFormat::Raw)
                            : (json ? DumpFormat::Json : DumpFormat::Text);
    DumpSink sink(format, std::cout);
    ReadResult result = ReadDrawing(filter, *source, sink, {stopEvery, resume});
    std::cout.flush();
    if (result.status != ReadStatus::Ok) {
        Report(input + ": " + result.error);
        return kExitFailed;
    }
    if (!result.reachedEnd) {
        Report(input + ": the drawing never reached its end; gave up after " +
               std::to_string(result.calls) + " read calls");
    }
    return kExitOk;
}

int RenderOne(const std::string &filterPath, const std::string &input, const std::string &output,
              const std::string &formatName, const RenderOptions &base) {
    RenderOptions options = base;
    if (!formatName.empty()) {
        options.format = ParseFormat(formatName);
    } else if (auto f = FormatFromName(output)) {
        options.format = *f;
    } else {
        Report(output == "-" ? "-o - needs --format svg, png or pdf"
                             : "cannot tell the format of " + output +
                                   " (use .svg, .png or .pdf, or --format)");
        return kExitUsage;
    }
    Filter filter;
    if (!Load(filterPath, filter)) {
        return kExitFailed;
    }
    std::string error;
    std::unique_ptr<DrawingSource> source = OpenInput(input, error);
    if (source == nullptr) {
        Report(error);
        return kExitFailed;
    }
    std::vector<uint8_t> out;
    RenderResult result = RenderDrawing(filter, *source, options, out);
    if (!result.Ok()) {
        Report(input + ": " + result.error);
        return kExitFailed;
    }
    for (const std::string &note : result.notes) {
        Report(input + ": " + note);
    }
    if (!WriteOutput(output, out, error)) {
        Report(input + ": " + error);
        return kExitFailed;
    }
    return result.status == RenderStatus::Drawn ? kExitOk : kExitFailed;
}

int Make(const std::string &input, const std::string &output, bool rle, bool rleDense) {
    std::vector<uint8_t> source, bytes;
    std::string error;
    if (!ReadInput(input, source, error)) {
        Report(error);
        return kExitFailed;
    }
    std::string text(source.begin(), source.end());
    if (!MakeDrawing(text, input == "-" ? "<stdin>" : input, rle || rleDense, bytes, error)) {
        Report(error);
        return kExitFailed;
    }
    // The dense mode writes the records again as the reader frames them; raw lines can leave a
    // file that ends inside a record, which has no such form.
    if (rleDense) {
        std::optional<std::vector<uint8_t>> dense = drawenc::RecodeDense(bytes);
        if (!dense) {
            Report(input + ": the drawing ends inside a record, so it has no dense form");
            return kExitFailed;
        }
        bytes = std::move(*dense);
    }
    if (!WriteOutput(output, bytes, error)) {
        Report(error);
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

int main(int argc, char **argv) {
    CLI::App app{"drawview: dumps, renders and authors Structured Graphics Format drawings "
                 "through the drawfilter library"};
    app.set_version_flag("--version", std::string("drawview ") + DRAWVIEW_VERSION);
    app.require_subcommand(1);
    app.fallthrough();
    std::string filterPath;
    app.add_option("--filter", filterPath,
                   "the filter library to load (default: next to drawview, the build tree, "
                   "then the install location)");

    CLI::App *dump = app.add_subcommand("dump", "print the filter's routine calls, one a line");
    std::string dumpInput;
    bool raw = false, json = false;
    int stopEvery = 0, resume = 0;
    dump->add_option("FILE", dumpInput, "the drawing, or - for standard input")->required();
    dump->add_flag("--raw", raw, "print item code, size and payload hex");
    dump->add_flag("--json", json, "print JSON Lines");
    dump->add_option("--stop-every", stopEvery, "end each read call after N finished objects")
        ->check(CLI::Range(1, 1 << 30));
    dump->add_option("--resume", resume,
                     "save the position after read call K, read to the end, return to it "
                     "and read on again")
        ->check(CLI::Range(1, 1 << 30));

    CLI::App *render = app.add_subcommand(
        "render", "draw drawings as SVG, PNG or PDF; with several inputs, a directory or "
                  "--jobs, -o names an output directory");
    std::vector<std::string> renderInputs;
    std::string renderOutput, formatName;
    RenderOptions renderOptions;
    int jobs = 0;
    render
        ->add_option("INPUT", renderInputs,
                     "drawings or directories of drawings; - reads "
                     "standard input")
        ->required();
    render
        ->add_option("-o,--output", renderOutput,
                     "the output file (- for standard output), or the output directory")
        ->required();
    render
        ->add_option("--format", formatName,
                     "svg, png or pdf (default: from the extension; "
                     "PNG in a batch)")
        ->check(CLI::IsMember({"svg", "png", "pdf"}));
    render->add_option("--width", renderOptions.width, "raster width in pixels")
        ->check(CLI::Range(1, kMaxPixels));
    render->add_option("--dpi", renderOptions.dpi, "raster resolution (default 96)")
        ->check(CLI::Range(1.0, 20000.0));
    render->add_option("--jobs", jobs, "render a batch with N threads")->check(CLI::Range(1, 256));

    CLI::App *make = app.add_subcommand("make", "author a drawing from a text source");
    std::string makeInput, makeOutput;
    bool rle = false;
    make->add_option("SOURCE", makeInput, "the source, or - for standard input")->required();
    make->add_option("-o,--output", makeOutput, "the drawing file, or - for standard output")
        ->required();
    make->add_flag("--rle", rle, "store record bodies run-length encoded");
    bool rleDense = false;
    make->add_flag("--rle-dense", rleDense,
                   "store record bodies run-length encoded with runs of every length, also "
                   "across records, as other encoders write them");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        int code = app.exit(e);
        return code == 0 ? kExitOk : kExitUsage;
    }

    int status = kExitOk;
    if (dump->parsed()) {
        status = Dump(filterPath, dumpInput, raw, json, stopEvery, resume);
    } else if (make->parsed()) {
        status = Make(makeInput, makeOutput, rle, rleDense);
    } else if (render->parsed()) {
        bool batch = renderInputs.size() > 1 || jobs > 0;
        for (const std::string &input : renderInputs) {
            std::error_code ec;
            batch = batch || std::filesystem::is_directory(input, ec);
        }
        if (!batch) {
            status =
                RenderOne(filterPath, renderInputs[0], renderOutput, formatName, renderOptions);
        } else {
            for (const std::string &input : renderInputs) {
                if (input == "-") {
                    Report("standard input cannot be part of a batch");
                    return kExitUsage;
                }
            }
            if (renderOutput == "-") {
                Report("a batch writes into a directory, not standard output");
                return kExitUsage;
            }
            Filter filter;
            if (!Load(filterPath, filter)) {
                return kExitFailed;
            }
            BatchOptions options;
            options.render = renderOptions;
            options.render.format = formatName.empty() ? Format::Png : ParseFormat(formatName);
            options.jobs = jobs > 0 ? jobs : 1;
            options.outDir = renderOutput;
            options.progress = isatty(STDERR_FILENO) != 0;
            status = RunBatch(filter, renderInputs, options) == 0 ? kExitOk : kExitFailed;
        }
    }
    ReleaseFonts();
    return status;
}

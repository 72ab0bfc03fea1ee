// commands.cpp: what each of drawview's subcommands does once its command line is parsed.
#include "commands.h"

#include "batch.h"
#include "filter_loader.h"
#include "host_session.h"
#include "item_decoder.h"
#include "make_source.h"
#include "output_file.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

namespace drawview {

namespace {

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
    DumpSink sink(format, std::cout);
    ReadResult result = ReadDrawing(filter, *source, sink, {request.stopEvery, request.resume});
    std::cout.flush();
    if (result.status != ReadStatus::Ok) {
        Report(request.input + ": " + result.error);
        return kExitFailed;
    }
    if (!result.reachedEnd) {
        Report(request.input + ": the drawing never reached its end; gave up after " +
               std::to_string(result.calls) + " read calls");
    }
    return kExitOk;
}

int RenderCommand(const RenderRequest &request) {
    const std::vector<std::string> &inputs = request.inputs;
    bool batch = inputs.size() > 1 || request.jobs > 0;
    for (const std::string &input : inputs) {
        std::error_code ec;
        batch = batch || std::filesystem::is_directory(input, ec);
    }
    if (!batch) {
        return RenderOne(request.filter, inputs[0], request.output, request.format,
                         request.options);
    }
    for (const std::string &input : inputs) {
        if (input == "-") {
            Report("standard input cannot be part of a batch");
            return kExitUsage;
        }
    }
    if (request.output == "-") {
        Report("a batch writes into a directory, not standard output");
        return kExitUsage;
    }
    Filter filter;
    if (!Load(request.filter, filter)) {
        return kExitFailed;
    }
    BatchOptions options;
    options.render = request.options;
    options.render.format = request.format.empty() ? Format::Png : ParseFormat(request.format);
    options.jobs = request.jobs > 0 ? request.jobs : 1;
    options.outDir = request.output;
    options.progress = isatty(STDERR_FILENO) != 0;
    return RunBatch(filter, inputs, options) == 0 ? kExitOk : kExitFailed;
}

int MakeCommand(const MakeRequest &request) {
    std::vector<uint8_t> source, bytes;
    std::string error;
    if (!ReadInput(request.input, source, error)) {
        Report(error);
        return kExitFailed;
    }
    std::string text(source.begin(), source.end());
    if (!MakeDrawing(text, request.input == "-" ? "<stdin>" : request.input, request.runLength,
                     bytes, error)) {
        Report(error);
        return kExitFailed;
    }
    if (!WriteOutput(request.output, bytes, error)) {
        Report(error);
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace drawview

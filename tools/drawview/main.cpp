// main.cpp: drawview's command line: dump, render (one drawing or a batch) and make.
#include "commands.h"
#include "font_resolver.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

using namespace drawview;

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
    DumpRequest dumpRequest;
    dump->add_option("FILE", dumpRequest.input, "the drawing, or - for standard input")->required();
    dump->add_flag("--raw", dumpRequest.raw, "print item code, size and payload hex");
    dump->add_flag("--json", dumpRequest.json, "print JSON Lines");
    dump->add_option("--stop-every", dumpRequest.stopEvery,
                     "end each read call after N finished objects")
        ->check(CLI::Range(1, 1 << 30));
    dump->add_option("--resume", dumpRequest.resume,
                     "save the position after read call K, read to the end, return to it "
                     "and read on again")
        ->check(CLI::Range(1, 1 << 30));

    CLI::App *render = app.add_subcommand(
        "render", "draw drawings as SVG, PNG or PDF; with several inputs, a directory or "
                  "--jobs, -o names an output directory");
    RenderRequest renderRequest;
    render
        ->add_option("INPUT", renderRequest.inputs,
                     "drawings or directories of drawings; - reads "
                     "standard input")
        ->required();
    render
        ->add_option("-o,--output", renderRequest.output,
                     "the output file (- for standard output), or the output directory")
        ->required();
    render
        ->add_option("--format", renderRequest.format,
                     "svg, png or pdf (default: from the extension; "
                     "PNG in a batch)")
        ->check(CLI::IsMember({"svg", "png", "pdf"}));
    render->add_option("--width", renderRequest.options.width, "raster width in pixels")
        ->check(CLI::Range(1, kMaxPixels));
    render->add_option("--dpi", renderRequest.options.dpi, "raster resolution (default 96)")
        ->check(CLI::Range(1.0, 20000.0));
    render->add_option("--jobs", renderRequest.jobs, "render a batch with N threads")
        ->check(CLI::Range(1, 256));

    CLI::App *make = app.add_subcommand("make", "author a drawing from a text source");
    MakeRequest makeRequest;
    make->add_option("SOURCE", makeRequest.input, "the source, or - for standard input")
        ->required();
    make->add_option("-o,--output", makeRequest.output,
                     "the drawing file, or - for standard output")
        ->required();
    make->add_flag("--rle", makeRequest.runLength, "store record bodies run-length encoded");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        int code = app.exit(e);
        return code == 0 ? kExitOk : kExitUsage;
    }

    int status = kExitOk;
    if (dump->parsed()) {
        dumpRequest.filter = filterPath;
        status = DumpCommand(dumpRequest);
    } else if (make->parsed()) {
        status = MakeCommand(makeRequest);
    } else if (render->parsed()) {
        renderRequest.filter = filterPath;
        status = RenderCommand(renderRequest);
    }
    ReleaseFonts();
    return status;
}

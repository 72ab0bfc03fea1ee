// main.cpp: drawview's command line: dump, render (one drawing or a batch) and make.
#include "commands.h"
#include "host/text/font_resolver.h"
#include "host/text/printable.h"
#include "inspect.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

using namespace drawview;

namespace {

constexpr const char *kCommands[] = {"dump", "render", "make", "check", "info", "text"};

// Each line of a message, prefixed, with what the user typed made printable.
void Say(const std::string &message) {
    size_t start = 0;
    while (start <= message.size()) {
        size_t end = message.find('\n', start);
        if (end == std::string::npos) {
            end = message.size();
        }
        if (end > start) {
            std::fprintf(stderr, "drawview: %s\n",
                         Printable(std::string_view(message).substr(start, end - start)).c_str());
        }
        start = end + 1;
    }
}

// The word where the subcommand should stand, past the program's own options; a usage
// message when it is missing or names no command.
std::string CheckCommand(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help" || arg == "--version") {
            return {};
        }
        if (arg == "--filter") {
            ++i;
            continue;
        }
        if (arg.rfind("--filter=", 0) == 0 || (arg.size() > 1 && arg[0] == '-')) {
            continue; // CLI11 says what is wrong with an option
        }
        for (const char *command : kCommands) {
            if (arg == command) {
                return {};
            }
        }
        return "unknown command '" + Shortened(arg) +
               "' (the commands are dump, render, make, check, info, text)";
    }
    return "a command is needed: dump, render, make, check, info or text (see --help)";
}

// --dpi takes a finite number: NaN passes every range test.
const CLI::Validator kFinite(
    [](std::string &text) {
        char *end = nullptr;
        double v = std::strtod(text.c_str(), &end);
        return end != text.c_str() && *end == 0 && std::isfinite(v)
                   ? std::string()
                   : "'" + text + "' is not a finite number";
    },
    "FINITE");

int Run(int argc, char **argv) {
    CLI::App app{"drawview: dumps, renders and authors Structured Graphics Format drawings "
                 "through the drawfilter library"};
    app.set_version_flag("--version", std::string("drawview ") + DRAWVIEW_VERSION);
    app.require_subcommand(1);
    app.fallthrough();
    std::string filterPath;
    app.add_option("--filter", filterPath,
                   "the filter library to load (default: next to drawview, the build tree, "
                   "then the install location); a name without a slash is taken from the "
                   "working directory when such a file is there");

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
        "render", "draw drawings as SVG, PNG or PDF; with several inputs, a directory, an "
                  "output ending in / or --jobs, -o names an output directory");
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
                     FormatChoices() + " (default: from the extension; PNG in a batch)")
        ->check(CLI::IsMember(FormatNames()));
    render->add_option("--width", renderRequest.options.width, "raster width in pixels")
        ->check(CLI::Range(1, kMaxPixels));
    render->add_option("--dpi", renderRequest.options.dpi, "raster resolution (default 96)")
        ->check(kFinite)
        ->check(CLI::Range(kMinDpi, kMaxDpi));
    render
        ->add_option("--jobs", renderRequest.jobs,
                     "render a batch with N threads (default: the cores); the batch's memory "
                     "budget bounds how many pages are drawn at once")
        ->check(CLI::PositiveNumber);

    CLI::App *make = app.add_subcommand("make", "author a drawing from a text source");
    MakeRequest makeRequest;
    make->add_option("SOURCE", makeRequest.input, "the source, or - for standard input")
        ->required();
    make->add_option("-o,--output", makeRequest.output,
                     "the drawing file, or - for standard output")
        ->required();
    make->add_flag("--rle", makeRequest.runLength, "store record bodies run-length encoded");
    make->add_flag("--rle-dense", makeRequest.denseRunLength,
                   "store record bodies run-length encoded with runs of every length, also "
                   "across records, as other encoders write them");

    CLI::App *check =
        app.add_subcommand("check", "say whether each drawing is whole, without rendering it");
    InspectRequest checkRequest;
    check
        ->add_option("FILE", checkRequest.inputs,
                     "drawings or directories of drawings; - "
                     "reads standard input")
        ->required();
    check->add_flag("--json", checkRequest.json, "print one JSON object a file");
    CLI::App *info = app.add_subcommand("info", "describe each drawing: version, size, fonts, "
                                                "records and items, and the check's verdict");
    InspectRequest infoRequest;
    info->add_option("FILE", infoRequest.inputs, "drawings or directories of drawings")->required();
    info->add_flag("--json", infoRequest.json, "print one JSON object a file");
    CLI::App *text =
        app.add_subcommand("text", "print the drawing's text strings as UTF-8, one a line");
    InspectRequest textRequest;
    text->add_option("FILE", textRequest.inputs, "the drawing, or - for standard input")
        ->required();
    text->add_flag("--json", textRequest.json,
                   "print each string with its position, font, size and angle as JSON Lines");

    std::string wrong = CheckCommand(argc, argv);
    if (!wrong.empty()) {
        Say(wrong);
        return kExitUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        if (e.get_exit_code() == 0) {
            return app.exit(e); // --help and --version, on standard output
        }
        Say(std::string(e.what()) + " (see --help)");
        return kExitUsage;
    }

    int status = kExitOk;
    if (dump->parsed()) {
        dumpRequest.filter = filterPath;
        status = DumpCommand(dumpRequest);
    } else if (make->parsed()) {
        status = MakeCommand(makeRequest);
    } else if (check->parsed()) {
        checkRequest.filter = filterPath;
        status = CheckFilesCommand(checkRequest);
    } else if (info->parsed()) {
        infoRequest.filter = filterPath;
        status = InfoCommand(infoRequest);
    } else if (text->parsed()) {
        textRequest.filter = filterPath;
        status = TextCommand(textRequest);
    } else if (render->parsed()) {
        renderRequest.filter = filterPath;
        status = RenderCommand(renderRequest);
    }
    return status;
}

} // namespace

// Every failure ends as a message and a status: nothing reaches std::terminate.
int main(int argc, char **argv) {
    int status = kExitFailed;
    try {
        status = Run(argc, argv);
    } catch (const std::bad_alloc &) {
        Say("out of memory");
    } catch (const std::exception &e) {
        Say(e.what());
    } catch (...) {
        Say("an unexpected failure");
    }
    ReleaseFonts();
    return status;
}

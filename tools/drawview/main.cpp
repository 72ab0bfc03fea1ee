// main.cpp: drawview's command line: dump, render (one drawing or a batch) and make.
#include "cli_options.h"
#include "commands.h"
#include "host/text/font_resolver.h"
#include "host/text/printable.h"
#include "inspect.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <vector>

using namespace drawview;

namespace {

// The names must match the add_subcommand calls in Run: CheckCommand turns away a word missing
// from this list before CLI11 sees it. "completion" is accepted here but left out of both usage
// messages.
constexpr const char *kCommands[] = {"dump", "render", "make",      "check",
                                     "info", "text",   "completion"};

// Each line of a message, prefixed, with what the user typed made printable.
void Say(const std::string &message) {
    size_t start = 0;
    // Splitting at the line breaks gives each line its own prefix, and empty lines are dropped:
    // "a\n\nb" prints "drawview: a" and "drawview: b". An empty message prints nothing. On the
    // last line end is the message's size, so start becomes size + 1 and the loop stops.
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
    // The first word that is no option decides the result, so the scan ends at the subcommand and
    // leaves the options after it to CLI11. In "render -h 200 a" it returns at "render" and never
    // takes -h for a call for help.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help" || arg == "--version") {
            return {};
        }
        // The value of --filter stands in the next word and must be skipped too, or "--filter
        // lib.so dump x" would report lib.so as an unknown command. The form --filter=lib.so is
        // one word and is handled below.
        if (arg == "--filter") {
            ++i;
            continue;
        }
        // A lone "-" has size 1, so it is not passed over as an option and ends up reported as an
        // unknown command.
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

// The value name of --format: the table's names, "svg|png|pdf", which completion offers.
std::string FormatNamesJoined() {
    std::string joined;
    for (const std::string &name : FormatNames()) {
        joined += (joined.empty() ? "" : "|") + name;
    }
    return joined;
}

// CLI11 keeps references to the locals bound below and fills them during app.parse, so they must
// outlive that call and hold the user's values only after it. Everything is therefore registered
// first, then parsed, then copied into the request of the one command that runs.
int Run(int argc, char **argv) {
    CLI::App app{"drawview: dumps, renders and authors Structured Graphics Format drawings "
                 "through the drawfilter library",
                 "drawview"};
    // No subcommand is allowed as far as CLI11 is concerned, because --version stands alone;
    // CheckCommand reports a missing one.
    app.require_subcommand(0, 1);
    // Lets the program's own options follow the subcommand, as in "dump FILE --quiet". Subcommands
    // inherit the setting when they are created, so this must come before the add_subcommand
    // calls.
    app.fallthrough();
    std::string filterPath;
    app.add_option("--filter", filterPath,
                   "the filter library to load (default: next to drawview, the build tree, "
                   "then the install location); a name without a slash is taken from the "
                   "working directory when such a file is there")
        ->type_name("LIBRARY");
    bool verbose = false, quiet = false, version = false;
    app.add_flag("-v,--verbose", verbose, "also say each output written");
    app.add_flag("-q,--quiet", quiet, "say only errors");
    app.add_flag("--version", version, "print the version of drawview and of the filter");

    CLI::App *dump = app.add_subcommand("dump", "print the filter's routine calls, one a line");
    DumpRequest dumpRequest;
    dump->add_option("FILE", dumpRequest.input, "the drawing, or - for standard input")
        ->type_name("")
        ->required();
    dump->add_flag("--raw", dumpRequest.raw, "print item code, size and payload hex");
    dump->add_flag("--json", dumpRequest.json, "print JSON Lines");
    dump->add_option("--stop-every", dumpRequest.stopEvery,
                     "end each read call after N finished objects")
        ->type_name("N")
        ->check(WholeNumber(1, 1 << 30));
    dump->add_option("--resume", dumpRequest.resume,
                     "save the position after read call K, read to the end, return to it "
                     "and read on again")
        ->type_name("K")
        ->check(WholeNumber(1, 1 << 30));

    CLI::App *render = app.add_subcommand(
        "render", "draw drawings as SVG, PNG or PDF; with several inputs, a directory, an "
                  "output ending in / or --jobs, -o names an output directory");
    // -h is the height here, as in other converters' command lines; --help is the help.
    render->set_help_flag("--help", "print this help and exit");
    RenderRequest renderRequest;
    // The box stays text through the parse and is split into width and height afterwards, once it
    // is known that neither was given by itself.
    std::string fit;
    render
        ->add_option("INPUT", renderRequest.inputs,
                     "drawings or directories of drawings; - reads standard input")
        ->type_name("")
        ->required();
    render
        ->add_option("-o,--output", renderRequest.output,
                     "the output file, or the output directory; - or none: standard output "
                     "(one drawing, PNG unless --format says otherwise)")
        ->type_name("OUT");
    // The help text and the check both draw on FormatNames(), so a format added to that table is
    // shown and accepted without a change here.
    render
        ->add_option("-f,--format", renderRequest.format,
                     "the output format (default: from the extension; PNG for standard "
                     "output and in a batch)")
        ->type_name(FormatNamesJoined())
        ->check(OneOf(FormatNames()));
    render
        ->add_option("-w,--width", renderRequest.options.width,
                     "page width: pixels, or points for PDF; the height follows the aspect")
        ->type_name("PX")
        ->check(WholeNumber(1, kMaxPixels));
    // The name -h is free only because set_help_flag above replaced the inherited "-h,--help";
    // CLI11 throws when an option is added under a name already taken.
    render
        ->add_option("-h,--height", renderRequest.options.height,
                     "page height: pixels, or points for PDF; with --width, the page fits "
                     "the box with its aspect kept")
        ->type_name("PX")
        ->check(WholeNumber(1, kMaxPixels));
    render
        ->add_option("--fit", fit,
                     "fit the page in a box of WIDTHxHEIGHT with its aspect kept (as --width "
                     "W --height H)")
        ->type_name("WxH")
        ->check(BoxSize(kMaxPixels));
    render
        ->add_option("-d,--dpi", renderRequest.options.dpi,
                     "pixels (PDF: points) an inch of the drawing, when no size is given "
                     "(default 96; PDF: its physical size, as 72)")
        ->type_name("DPI")
        ->check(RealNumber(kMinDpi, kMaxDpi));
    render
        ->add_option("-j,--jobs", renderRequest.jobs,
                     "render a batch with N threads (default: the cores); the batch's memory "
                     "budget bounds how many pages are drawn at once")
        ->type_name("N")
        ->check(WholeNumber(1, std::numeric_limits<int>::max()));

    CLI::App *make = app.add_subcommand("make", "author a drawing from a text source");
    MakeRequest makeRequest;
    make->add_option("SOURCE", makeRequest.input, "the source, or - for standard input")
        ->type_name("")
        ->required();
    make->add_option("-o,--output", makeRequest.output,
                     "the drawing file, or - for standard output")
        ->type_name("FILE")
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
        ->type_name("")
        ->required();
    check->add_flag("--json", checkRequest.json, "print one JSON object a file");
    CLI::App *info = app.add_subcommand("info", "describe each drawing: version, size, fonts, "
                                                "records and items, and the check's verdict");
    InspectRequest infoRequest;
    info->add_option("FILE", infoRequest.inputs, "drawings or directories of drawings")
        ->type_name("")
        ->required();
    info->add_flag("--json", infoRequest.json, "print one JSON object a file");
    CLI::App *text =
        app.add_subcommand("text", "print the drawing's text strings as UTF-8, one a line");
    InspectRequest textRequest;
    text->add_option("FILE", textRequest.inputs, "the drawing, or - for standard input")
        ->type_name("")
        ->required();
    text->add_flag("--json", textRequest.json,
                   "print each string with its position, font, size and angle as JSON Lines");

    // Written at build time into the packages' completion files; not for the user.
    CLI::App *completion = app.add_subcommand("completion", "the shell completion script");
    // An empty group name keeps the subcommand out of CLI11's help while it still parses.
    completion->group("");
    std::string shell;
    completion->add_option("SHELL", shell)->required()->check(OneOf({"bash"}));

    // Runs before the parse so that a missing or misspelt command gets a message of its own,
    // rather than CLI11's complaint about a stray argument. An empty string means there is nothing
    // to report.
    std::string wrong = CheckCommand(argc, argv);
    if (!wrong.empty()) {
        Say(wrong);
        return kExitUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        // CLI11 leaves the parse by an exception even when help was asked for: that one is a
        // ParseError with exit code 0, and app.exit prints the help text and returns 0.
        if (e.get_exit_code() == 0) {
            return app.exit(e); // --help and --version, on standard output
        }
        Say(PlainError(e) + " (see --help)");
        return kExitUsage;
    }

    if (verbose && quiet) {
        Say("--verbose and --quiet say opposite things: give one (see --help)");
        return kExitUsage;
    }
    const Verbosity verbosity = quiet     ? Verbosity::Quiet
                                : verbose ? Verbosity::Verbose
                                          : Verbosity::Normal;
    int status = kExitOk;
    // --version is tested first, so it wins over a subcommand given with it. The subcommands
    // exclude each other, since at most one may be parsed.
    if (version) {
        status = VersionCommand(filterPath);
    } else if (dump->parsed()) {
        dumpRequest.filter = filterPath;
        dumpRequest.verbosity = verbosity;
        status = DumpCommand(dumpRequest);
    } else if (make->parsed()) {
        makeRequest.verbosity = verbosity;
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
        renderRequest.verbosity = verbosity;
        // The check on --width and --height admits nothing below 1, so a value above 0 counts as
        // given. The test must precede SplitBox, which writes the same two fields and would hide
        // the conflict.
        if (!fit.empty() && (renderRequest.options.width > 0 || renderRequest.options.height > 0)) {
            Say("--fit is --width and --height in one: give either (see --help)");
            return kExitUsage;
        }
        if (!fit.empty()) {
            SplitBox(fit, renderRequest.options.width, renderRequest.options.height);
        }
        status = RenderCommand(renderRequest);
    } else if (completion->parsed()) {
        // The script is made from app itself, after every option and subcommand has been
        // registered on it.
        std::fputs(CompletionScript(app, shell).c_str(), stdout);
        // Output is buffered, so a full disk may show only at the flush, while an earlier failed
        // write shows in ferror. Both are needed before success is reported.
        status = std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? kExitOk : kExitFailed;
    }
    return status;
}

} // namespace

// Every failure ends as a message and a status: nothing reaches std::terminate.
int main(int argc, char **argv) {
    // The status starts as a failure, so each handler below only has to print its message.
    // std::bad_alloc derives from std::exception and must be caught first to get its own wording.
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
    // Placed after the try block so that it runs on success, on a usage error and after a caught
    // exception alike.
    ReleaseFonts();
    return status;
}

// options_test.cpp: render's size, output and verbosity options and the plain messages of the
// option checks, with the page size each gives in each format.
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace drawtest;
namespace fs = std::filesystem;

namespace {

// The page of a PNG, SVG or PDF file as its bytes state it; {0, 0} when none is found.
struct PageSize {
    char format = '?'; // 'n' PNG, 's' SVG, 'p' PDF
    int width = 0, height = 0;
};

PageSize PageOf(const std::string &bytes) {
    PageSize page;
    auto big32 = [&](size_t at) {
        return static_cast<int>(
            (static_cast<uint8_t>(bytes[at]) << 24) | (static_cast<uint8_t>(bytes[at + 1]) << 16) |
            (static_cast<uint8_t>(bytes[at + 2]) << 8) | static_cast<uint8_t>(bytes[at + 3]));
    };
    auto twoNumbers = [&](const std::string &before) {
        size_t at = bytes.find(before);
        if (at != std::string::npos) {
            char *end = nullptr;
            page.width =
                static_cast<int>(std::strtol(bytes.c_str() + at + before.size(), &end, 10));
            page.height = static_cast<int>(std::strtol(end, nullptr, 10));
        }
    };
    if (bytes.rfind("\x89PNG", 0) == 0 && bytes.size() >= 24) {
        page = {'n', big32(16), big32(20)};
    } else if (bytes.rfind("%PDF-", 0) == 0) {
        page.format = 'p';
        twoNumbers("/MediaBox [ 0 0 ");
    } else if (bytes.find("<svg") != std::string::npos) {
        page.format = 's';
        twoNumbers("viewBox=\"0 0 ");
    }
    return page;
}

// Pages of both aspects: 960 x 480 units is 2 inches by 1, 192 x 96 pixels at 96 dpi and 144
// x 72 points; the portrait page is the same turned; the third is three to one.
const char *kLandscape = "extent 0 0 960 480\nrectangle corner1=0,0 corner2=480,480\nend\n";
const char *kPortrait = "extent 0 0 480 960\nrectangle corner1=0,0 corner2=480,480\nend\n";
const char *kThreeToOne = "extent 0 0 1440 480\nend\n";
// 66 inches square: 6400 pixels a side at 96 dpi, past the default bound, so PNG is scaled
// down with a note.
const char *kHuge = "extent 0 0 32000 32000\nend\n";

struct Case {
    const char *what;
    const char *command; // after `drawview --filter F`, in a directory holding l.sgf, p.sgf,
                         // t.sgf, huge.sgf and in/ (a copy of l.sgf and of p.sgf)
    int status;
    const char *message; // a part of stderr; nullptr: stderr is empty
    const char *output;  // the file written, "-" for standard output, "" for none
    PageSize page;       // the page of that output
};

const Case kCases[] = {
    // Standard output: the format from --format, PNG by default, -o itself optional.
    {"-o - is PNG by default", "render l.sgf -o -", 0, nullptr, "-", {'n', 192, 96}},
    {"no -o is standard output", "render l.sgf", 0, nullptr, "-", {'n', 192, 96}},
    {"no -o, --format svg", "render l.sgf --format svg", 0, nullptr, "-", {'s', 192, 96}},
    {"-o -, -f pdf", "render l.sgf -o - -f pdf", 0, nullptr, "-", {'p', 144, 72}},
    {"standard input to standard output", "render - < l.sgf", 0, nullptr, "-", {'n', 192, 96}},
    {"no -o for a batch", "render in", 2, "a batch needs an output directory: -o OUTDIR", "", {}},
    {"-o - for a batch", "render in -o -", 2, "a batch writes into a directory", "", {}},
    // Width and height mean the same in each format: pixels, and points for PDF (where the
    // width was once ignored and the page stayed at its physical size).
    {"--width, PNG", "render l.sgf -o x.png --width 300", 0, nullptr, "x.png", {'n', 300, 150}},
    {"--width, SVG", "render l.sgf -o x.svg --width 300", 0, nullptr, "x.svg", {'s', 300, 150}},
    {"--width, PDF", "render l.sgf -o x.pdf --width 300", 0, nullptr, "x.pdf", {'p', 300, 150}},
    {"-h, PNG", "render l.sgf -o x.png -h 100", 0, nullptr, "x.png", {'n', 200, 100}},
    {"--height, SVG", "render l.sgf -o x.svg --height 100", 0, nullptr, "x.svg", {'s', 200, 100}},
    {"--height, PDF", "render l.sgf -o x.pdf --height 100", 0, nullptr, "x.pdf", {'p', 200, 100}},
    {"-w, portrait", "render p.sgf -o x.png -w 75", 0, nullptr, "x.png", {'n', 75, 150}},
    {"a side that rounds", "render t.sgf -o x.png -w 100", 0, nullptr, "x.png", {'n', 100, 33}},
    {"--dpi, PDF in points",
     "render l.sgf -o x.pdf --dpi 192",
     0,
     nullptr,
     "x.pdf",
     {'p', 384, 192}},
    {"--dpi, SVG", "render l.sgf -o x.svg --dpi 48", 0, nullptr, "x.svg", {'s', 96, 48}},
    {"--width wins over --dpi",
     "render l.sgf -o x.png --width 300 --dpi 20",
     0,
     nullptr,
     "x.png",
     {'n', 300, 150}},
    // A box: the page fits it whole, the tighter side setting the scale.
    {"--fit, landscape in a square",
     "render l.sgf -o x.png --fit 300x300",
     0,
     nullptr,
     "x.png",
     {'n', 300, 150}},
    {"--fit, portrait in a square",
     "render p.sgf -o x.png --fit 300x300",
     0,
     nullptr,
     "x.png",
     {'n', 150, 300}},
    {"--fit, landscape in a tall box",
     "render l.sgf -o x.pdf --fit 100x400",
     0,
     nullptr,
     "x.pdf",
     {'p', 100, 50}},
    {"--fit, portrait in a wide box",
     "render p.sgf -o x.svg --fit 400X100",
     0,
     nullptr,
     "x.svg",
     {'s', 50, 100}},
    {"-w and -h, portrait in a wide box",
     "render p.sgf -o x.png -w 400 -h 100",
     0,
     nullptr,
     "x.png",
     {'n', 50, 100}},
    {"-w and -h, landscape in a wide box",
     "render l.sgf -o x.png -w 400 -h 100",
     0,
     nullptr,
     "x.png",
     {'n', 200, 100}},
    // The checks, in plain words, with status 2 and nothing written.
    {"--jobs 0",
     "render --jobs 0 in -o out",
     2,
     "drawview: --jobs must be a whole number, 1 or more (not '0') (see --help)",
     "",
     {}},
    {"--width 0",
     "render l.sgf -o x.png --width 0",
     2,
     "drawview: --width must be a whole number between 1 and 16384 (not '0')",
     "",
     {}},
    {"--height past the cap",
     "render l.sgf -o x.png -h 16385",
     2,
     "drawview: --height must be a whole number between 1 and 16384 (not '16385')",
     "",
     {}},
    {"--width nan",
     "render l.sgf -o x.png --width nan",
     2,
     "drawview: --width must be a whole number between 1 and 16384 (not 'nan')",
     "",
     {}},
    {"--width 1.5",
     "render l.sgf -o x.png --width 1.5",
     2,
     "--width must be a whole number between 1 and 16384 (not '1.5')",
     "",
     {}},
    {"--dpi 0",
     "render l.sgf -o x.png --dpi 0",
     2,
     "drawview: --dpi must be a number between 1 and 20000 (not '0')",
     "",
     {}},
    {"--dpi inf",
     "render l.sgf -o x.png --dpi inf",
     2,
     "drawview: --dpi must be a number between 1 and 20000 (not 'inf')",
     "",
     {}},
    {"--fit without a height",
     "render l.sgf -o x.png --fit 300",
     2,
     "drawview: --fit must be WIDTHxHEIGHT, each a whole number between 1 and 16384 (not '300')",
     "",
     {}},
    {"--fit and --width",
     "render l.sgf -o x.png --fit 30x30 -w 10",
     2,
     "drawview: --fit is --width and --height in one: give either",
     "",
     {}},
    // The list goes on with the formats this build has (the editable drawing's, if any).
    {"--format gif",
     "render l.sgf -o x.png --format gif",
     2,
     "drawview: --format must be svg, png",
     "",
     {}},
    {"--stop-every 0",
     "dump l.sgf --stop-every 0",
     2,
     "drawview: --stop-every must be a whole number between 1 and 1073741824 (not '0')",
     "",
     {}},
    {"-q and -v",
     "-q render l.sgf -o x.png -v",
     2,
     "drawview: --verbose and --quiet say opposite things: give one",
     "",
     {}},
    {"-h without a number", "render l.sgf -o x.png -h", 2, "drawview: --height", "", {}},
    // Verbosity: -q leaves only errors, -v says each output written.
    {"a note",
     "render huge.sgf -o x.png",
     0,
     "huge.sgf: scaled down to 2048 x 2048 pixels",
     "x.png",
     {'n', 2048, 2048}},
    {"-q drops the note", "render -q huge.sgf -o x.png", 0, nullptr, "x.png", {'n', 2048, 2048}},
    {"-q keeps an error",
     "-q render missing.sgf -o x.png",
     1,
     "missing.sgf: cannot open: No such file or directory",
     "",
     {}},
    {"-q drops a batch's summary",
     "render --quiet in -o out",
     0,
     nullptr,
     "out/l.png",
     {'n', 192, 96}},
    {"-v says the output",
     "render -v l.sgf -o x.svg",
     0,
     "drawview: l.sgf: written to x.svg (",
     "x.svg",
     {'s', 192, 96}},
    {"-v in a batch",
     "--verbose render in -o out",
     0,
     "drawview: in/p.sgf: written to out/p.png (",
     "out/p.png",
     {'n', 96, 192}},
    {"-v, make", "make -v s.src -o s2.sgf", 0, "drawview: s.src: written to s2.sgf (", "", {}},
    // The spellings scripts use keep working.
    {"long forms with =",
     "render l.sgf --output=x.png --width=300 --format=png",
     0,
     nullptr,
     "x.png",
     {'n', 300, 150}},
    {"--filter after the command",
     "%E render l.sgf -o x.svg --filter %F",
     0,
     nullptr,
     "x.svg",
     {'s', 192, 96}},
    {"the format from the extension", "render l.sgf -o X.PDF", 0, nullptr, "X.PDF", {'p', 144, 72}},
    {"--dpi alone", "render l.sgf -o x.png --dpi 48", 0, nullptr, "x.png", {'n', 96, 48}},
    {"--jobs with one output file",
     "render --jobs 4 l.sgf -o x.png",
     0,
     nullptr,
     "x.png",
     {'n', 192, 96}},
    {"a batch into a directory",
     "render in -o out/ --format pdf --jobs 2",
     0,
     "2 of 2 drawings converted to out/",
     "out/l.pdf",
     {'p', 144, 72}},
    {"-o - with --format", "render l.sgf -o - --format svg", 0, nullptr, "-", {'s', 192, 96}},
};

TEST(Options, CasesGiveTheirStatusMessageAndPage) {
    TempDir dir;
    MakeDrawing(dir, "l", kLandscape);
    MakeDrawing(dir, "p", kPortrait);
    MakeDrawing(dir, "t", kThreeToOne);
    MakeDrawing(dir, "huge", kHuge);
    WriteFile(dir.File("s.src"), kLandscape);
    fs::create_directory(dir.File("in"));
    fs::copy_file(dir.File("l.sgf"), dir.File("in/l.sgf"));
    fs::copy_file(dir.File("p.sgf"), dir.File("in/p.sgf"));
    for (const Case &c : kCases) {
        std::string command = c.command;
        if (command.rfind("%E", 0) == 0) {
            command.replace(0, 2, DRAWVIEW_EXE);
            command.replace(command.find("%F"), 2, DRAWVIEW_FILTER);
        } else {
            command = DrawviewLine() + " " + command;
        }
        Result run = Shell(command, dir);
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
        if (c.message == nullptr) {
            EXPECT_EQ(run.err, "") << c.what;
        } else {
            EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << "\n" << run.err;
        }
        const std::string output = c.output;
        if (!output.empty() && c.page.format != '?') {
            PageSize page = PageOf(output == "-" ? run.out : ReadFile(dir.File(output)));
            EXPECT_EQ(page.format, c.page.format) << c.what;
            EXPECT_EQ(page.width, c.page.width) << c.what;
            EXPECT_EQ(page.height, c.page.height) << c.what;
        } else if (output.empty()) {
            EXPECT_EQ(run.out, "") << c.what;
            EXPECT_FALSE(fs::exists(dir.File("x.png"))) << c.what;
        }
        for (const char *made : {"x.png", "x.svg", "x.pdf", "X.PDF", "s2.sgf"}) {
            fs::remove(dir.File(made));
        }
        fs::remove_all(dir.File("out"));
    }
}

// Without -o the picture would go to a terminal: refused, and nothing but the message is
// printed there. script(1) gives the command a terminal for its standard output.
TEST(Options, NoOutputOntoATerminalIsRefused) {
    TempDir dir;
    MakeDrawing(dir, "l", kLandscape);
    Result run = Shell("script -qec \"" + DrawviewLine() + " render l.sgf\" /dev/null", dir);
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_EQ(run.out, "drawview: no -o given, and standard output is a terminal: name an output "
                       "file with -o, or redirect standard output\r\n");
}

TEST(Options, HelpAndVersion) {
    TempDir dir;
    // --help everywhere, -h where it is no option's; no CLI11 type strings in the text.
    for (const char *command : {"--help", "-h", "render --help", "dump -h", "make --help",
                                "check --help", "info --help", "text --help"}) {
        Result run = Shell(DrawviewLine() + " " + command, dir);
        EXPECT_EQ(run.status, 0) << command << "\n" << run.err;
        EXPECT_NE(run.out.find("Usage: drawview"), std::string::npos) << command;
        for (const char *typeString : {"INT", "FLOAT", "TEXT", " in [", "POSITIVE", "FINITE"}) {
            EXPECT_EQ(run.out.find(typeString), std::string::npos) << command << ": " << typeString;
        }
    }
    Result render = Shell(DrawviewLine() + " render --help", dir);
    EXPECT_NE(render.out.find("-h,--height PX"), std::string::npos) << render.out;
    EXPECT_NE(render.out.find("-f,--format svg|png|pdf"), std::string::npos) << render.out;
    // The version, and the filter's build, from the filter it would use.
    Result version = Shell(DrawviewLine() + " --version", dir);
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out.rfind(std::string("drawview ") + DRAWVIEW_VERSION + "\nfilter " +
                                    DRAWVIEW_FILTER + ", built ",
                                0),
              0u)
        << version.out;
    Result missing = Shell(std::string(DRAWVIEW_EXE) + " --version --filter ./none.so", dir);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, std::string("drawview ") + DRAWVIEW_VERSION + "\n");
    EXPECT_NE(missing.err.find("none.so"), std::string::npos) << missing.err;
}

TEST(Options, BashCompletesCommandsOptionsAndValues) {
    struct Completion {
        const char *line; // the words before the cursor, the last one being completed
        std::vector<std::string> offered, notOffered;
    } cases[] = {
        {"drawview render --f", {"--format", "--filter", "--fit"}, {"--raw", "--help"}},
        {"drawview render --format \"\"", {"svg", "png", "pdf"}, {"--width"}},
        {"drawview render -f p", {"png", "pdf"}, {"svg"}},
        {"drawview --filter lib.so render --w", {"--width"}, {"--json"}},
        {"drawview dump --",
         {"--raw", "--json", "--stop-every", "--resume", "--help"},
         {"--width", "--rle"}},
        {"drawview make --r", {"--rle", "--rle-dense"}, {"--raw"}},
        {"drawview d", {"dump"}, {"render"}},
        {"drawview c", {}, {"completion"}}, // written at build time, not for the user
        {"drawview render -w \"\"", {}, {"--width", "l.sgf"}},
        {"drawview render l", {"l.sgf"}, {}},
    };
    TempDir dir;
    WriteFile(dir.File("l.sgf"), "");
    for (const Completion &c : cases) {
        Result run = Shell(std::string("bash -c 'source ") + DRAWVIEW_COMPLETION +
                               "; COMP_WORDS=(" + c.line +
                               "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _drawview; "
                               "printf \"%s\\n\" \"${COMPREPLY[@]}\"'",
                           dir);
        EXPECT_EQ(run.status, 0) << c.line << "\n" << run.err;
        std::vector<std::string> words;
        for (size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos;
             at = end + 1) {
            words.push_back(run.out.substr(at, end - at));
        }
        auto has = [&](const std::string &w) {
            return std::find(words.begin(), words.end(), w) != words.end();
        };
        for (const std::string &w : c.offered) {
            EXPECT_TRUE(has(w)) << c.line << ": " << w << " not in\n" << run.out;
        }
        for (const std::string &w : c.notOffered) {
            EXPECT_FALSE(has(w)) << c.line << ": " << w << " in\n" << run.out;
        }
    }
}

} // namespace

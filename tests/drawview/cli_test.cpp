// cli_test.cpp: what drawview does with awkward inputs, outputs and command lines: the exit
// status, the message, which files are written, and that no input is ever lost.
#include "host/text/printable.h"
#include "support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

using namespace drawtest;
namespace fs = std::filesystem;

namespace {

const char *kSource = "extent 0 0 480 480\n"
                      "rectangle corner1=0,0 corner2=240,240 fill=solid fill-colour=#ff0000\n"
                      "end\n";

std::string Replace(std::string text, const std::string &dir) {
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
        text.replace(at, 1, dir);
        at += dir.size();
    }
    return text;
}

std::string Drawview() { return DrawviewLine(); }

// The files every case starts from, in a directory of their own.
class Fixture {
  public:
    Fixture() {
        static const std::string source = kSource;
        WriteFile(dir.File("s.src"), source);
        Result made = Shell(Drawview() + " make s.src -o s.sgf", dir);
        EXPECT_EQ(made.status, 0) << made.err;
        drawing = ReadFile(dir.File("s.sgf"));
        fs::copy_file(dir.File("s.sgf"), dir.File("c.sgf"));
        fs::copy_file(dir.File("s.sgf"), dir.File("pic.png")); // a drawing named like an output
        WriteFile(dir.File("e.sgf"), "");
        WriteFile(dir.File("t.txt"), "plain text\n");
        fs::create_directory(dir.File("d"));
        fs::create_directory(dir.File("in"));
        fs::copy_file(dir.File("s.sgf"), dir.File("in/a.sgf"));
        fs::copy_file(dir.File("s.sgf"), dir.File("in/b.sgf"));
        mkfifo(dir.File("fifo").c_str(), 0600);
        fs::create_symlink("s.sgf", dir.File("link.sgf"));
        fs::create_symlink("s.src", dir.File("link.src"));
    }

    // The inputs as they were, and no temporary file left behind anywhere.
    void ExpectInputsKept(const std::string &what) {
        EXPECT_EQ(ReadFile(dir.File("s.sgf")), drawing) << what;
        EXPECT_EQ(ReadFile(dir.File("s.src")), kSource) << what;
        EXPECT_EQ(ReadFile(dir.File("pic.png")), drawing) << what;
        EXPECT_TRUE(fs::is_symlink(dir.File("link.sgf"))) << what;
        for (const auto &entry : fs::recursive_directory_iterator(dir.path)) {
            EXPECT_NE(entry.path().filename().string()[0], '.') << what << ": " << entry.path();
        }
    }

    TempDir dir;
    std::string drawing;
};

struct Case {
    const char *what;
    const char *command; // after `drawview --filter F`, run in the fixture; @ is its path
    int status;
    const char *message; // a part of stderr; @ is the fixture's path
    const char *written; // a file the case writes, or empty
    const char *absent;  // a file the case must not leave, or empty
};

const Case kCases[] = {
    // Inputs that are no drawing file: a message and status 1, never an abort.
    {"a device", "dump /dev/zero", 1, "/dev/zero: a character device, not a drawing file", "", ""},
    {"a directory", "dump d", 1, "d: a directory, not a drawing file", "", ""},
    {"a FIFO", "dump fifo", 1, "fifo: a FIFO, not a drawing file", "", ""},
    {"an empty file", "dump e.sgf", 1, "e.sgf: empty file", "", ""},
    {"a text file", "dump t.txt", 1,
     "t.txt: not a drawing: it does not start with a drawing's leading bytes (01 FF)", "", ""},
    {"a missing file", "dump missing.sgf", 1, "missing.sgf: cannot open: No such file or directory",
     "", ""},
    {"an empty standard input", "render - -o x.png", 1, "standard input: empty file", "", "x.png"},
    // Refused at its first two bytes, however long the stream.
    {"an endless standard input", "dump - </dev/zero", 1,
     "standard input: not a drawing: it does not start with a drawing's leading bytes (01 FF)", "",
     ""},
    {"a directory to render", "render d -o x.png", 2,
     "a directory's drawings need an output directory, not the file x.png", "", "x.png"},
    {"several drawings to render", "render s.sgf c.sgf -o x.png", 2,
     "several inputs need an output directory, not the file x.png", "", "x.png"},
    // The input is never the output, by any name.
    {"render over the input", "render s.sgf -o s.sgf --format png", 1,
     "s.sgf: is the input s.sgf; not overwritten", "", ""},
    {"render through a symlink to the input", "render s.sgf -o link.sgf --format png", 1,
     "link.sgf: is the input s.sgf; not overwritten", "", ""},
    {"render over standard input's file", "render - -o s.sgf --format png <s.sgf", 1,
     "s.sgf: is the file on standard input; not overwritten", "", ""},
    {"make over the source", "make s.src -o s.src", 1, "s.src: is the input s.src; not overwritten",
     "", ""},
    {"make through a symlink to the source", "make link.src -o s.src", 1,
     "s.src: is the input link.src; not overwritten", "", ""},
    {"a batch over its own input", "render pic.png s.sgf -o @ --format png", 1,
     "pic.png: its output @/pic.png is the input pic.png; not overwritten", "s.png", ""},
    // Every write checked.
    {"dump to a full disk", "dump s.sgf >/dev/full", 1,
     "standard output: cannot write: No space left on device", "", ""},
    {"render to a full standard output", "render s.sgf -o - --format svg >/dev/full", 1,
     "standard output: cannot write: No space left on device", "", ""},
    {"make to a full standard output", "make s.src -o - >/dev/full", 1,
     "standard output: cannot write: No space left on device", "", ""},
    {"render onto a full device", "render s.sgf -o /dev/full --format svg", 1,
     "/dev/full: cannot write: No space left on device", "", ""},
    {"render into a missing directory", "render s.sgf -o nowhere/x.png", 1,
     "nowhere/x.png: cannot write: No such file or directory", "", ""},
    // Numbers that are no numbers.
    {"--dpi nan", "render s.sgf -o x.png --dpi nan", 2,
     "--dpi must be a number between 1 and 20000 (not 'nan')", "", "x.png"},
    {"--dpi inf", "render s.sgf -o x.png --dpi inf", 2,
     "--dpi must be a number between 1 and 20000 (not 'inf')", "", "x.png"},
    {"--width nan", "render s.sgf -o x.png --width nan", 2, "drawview: --width", "", "x.png"},
    // Batches and output directories.
    {"an empty batch", "render d -o out", 1, "nothing to convert (no drawing files in d)", "",
     "out"},
    {"several inputs and a file", "render s.sgf c.sgf -o pic2.png", 2,
     "several inputs need an output directory, not the file pic2.png", "", "pic2.png"},
    {"one input into a directory", "render s.sgf -o out/", 0, "1 of 1 drawings converted to out/",
     "out/s.png", ""},
    {"one input into an existing directory", "render s.sgf -o d --format svg", 0,
     "1 of 1 drawings converted to d", "d/s.svg", ""},
    {"an output directory under a file", "render s.sgf c.sgf -o s.sgf/sub", 1,
     "s.sgf/sub: cannot create the output directory: Not a directory", "", ""},
    {"a FIFO in a batch", "render fifo s.sgf -o out", 1, "fifo: a FIFO, not a drawing file",
     "out/s.png", ""},
    {"--jobs past the cores", "render --jobs 1000 in -o out", 0, "2 of 2 drawings converted to out",
     "out/b.png", ""},
    {"--jobs with one output file", "render --jobs 4 s.sgf -o one.png", 0, "", "one.png", ""},
    // Names and words a terminal would act on, and command lines that are wrong.
    {"an escape sequence in a name", "dump \"$(printf 'a\\033[2Jb.sgf')\"", 1,
     "a\\x1b[2Jb.sgf: cannot open: No such file or directory", "", ""},
    {"an unknown command", "frobnicate", 2,
     "drawview: unknown command 'frobnicate' (the commands are dump, render, make, check, info, "
     "text)",
     "", ""},
    {"no command", "", 2, "drawview: a command is needed", "", ""},
    {"an unknown option", "render --bogus s.sgf -o x.png", 2,
     "drawview: The following argument was not expected: --bogus", "", "x.png"},
    {"an escape sequence in an option", "render \"$(printf -- '--\\033[2J')\" s.sgf -o x.png", 2,
     "drawview: The following argument was not expected: --\\x1b[2J", "", "x.png"},
};

TEST(Cli, CasesGiveTheirStatusMessageAndFiles) {
    for (const Case &c : kCases) {
        Fixture fixture;
        const std::string &dir = fixture.dir.path;
        Result run = Shell(Drawview() + " " + Replace(c.command, dir), fixture.dir);
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
        EXPECT_NE(run.err.find(Replace(c.message, dir)), std::string::npos) << c.what << "\n"
                                                                            << run.err;
        // Nothing reaches the terminal raw.
        EXPECT_EQ(run.err.find('\033'), std::string::npos) << c.what;
        if (*c.written != 0) {
            EXPECT_TRUE(fs::is_regular_file(fixture.dir.File(c.written))) << c.what;
        }
        if (*c.absent != 0) {
            EXPECT_FALSE(fs::exists(fixture.dir.File(c.absent))) << c.what;
        }
        fixture.ExpectInputsKept(c.what);
    }
}

TEST(Cli, ABatchRunAgainInPlaceDoesWhatItDidTheFirstTime) {
    Fixture fixture;
    std::string in = fixture.dir.File("in");
    WriteFile(fixture.dir.File("in/notes.PNG"), "an earlier picture, not a drawing");
    for (int run = 0; run < 2; ++run) {
        Result result = Shell(Drawview() + " render in -o in", fixture.dir);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.err.find("2 of 2 drawings converted to in"), std::string::npos)
            << result.err;
        EXPECT_EQ(LoadPng(fixture.dir.File("in/a.png")).width, 96);
        EXPECT_EQ(LoadPng(fixture.dir.File("in/b.png")).width, 96);
    }
    // The outputs of both formats, and the file whose name says PNG, are never inputs.
    Result svg = Shell(Drawview() + " render in -o in --format svg", fixture.dir);
    EXPECT_NE(svg.err.find("2 of 2 drawings converted to in"), std::string::npos) << svg.err;
    Result again = Shell(Drawview() + " render in -o in --format png", fixture.dir);
    EXPECT_NE(again.err.find("2 of 2 drawings converted to in"), std::string::npos) << again.err;
    // Named among the inputs, an earlier output loses its name to its own drawing.
    Result named = Shell(Drawview() + " render in/a.png in/a.sgf -o in", fixture.dir);
    EXPECT_EQ(named.status, 1);
    EXPECT_NE(named.err.find("in/a.png: its output in/a.png is the input in/a.png"),
              std::string::npos)
        << named.err;
    EXPECT_NE(named.err.find("in/a.sgf: its output in/a.png is the input in/a.png"),
              std::string::npos)
        << named.err;
    fixture.ExpectInputsKept("in place");
}

TEST(Cli, OnlyDrawingsClaimOutputNames) {
    Fixture fixture;
    // a.bak sorts before a.sgf and would be named a.png too, but it is no drawing.
    WriteFile(fixture.dir.File("in/a.bak"), "an editor's backup, not a drawing");
    Result result = Shell(Drawview() + " render in -o out", fixture.dir);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("2 of 3 drawings converted to out, 1 failed"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("in/a.bak: not a drawing"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("already that of"), std::string::npos) << result.err;
    EXPECT_EQ(LoadPng(fixture.dir.File("out/a.png")).width, 96);
    // Between two drawings of one stem, the first in order still keeps the name.
    fs::copy_file(fixture.dir.File("in/a.sgf"), fixture.dir.File("in/a.bak"),
                  fs::copy_options::overwrite_existing);
    Result both = Shell(Drawview() + " render in -o out", fixture.dir);
    EXPECT_NE(both.err.find("in/a.sgf: its output out/a.png is already that of in/a.bak"),
              std::string::npos)
        << both.err;
}

TEST(Cli, OutputNamesAsLongAsTheFilesystemTakes) {
    Fixture fixture;
    fs::create_directory(fixture.dir.File("long"));
    // 255 bytes is the longest name most filesystems take; 244 was already too long once the
    // temporary name added its 12 bytes to it.
    for (size_t length : {244, 255}) {
        std::string name = "long/" + std::string(length - 4, 'x') + ".png";
        Result run = Shell(Drawview() + " render s.sgf -o " + name, fixture.dir);
        EXPECT_EQ(run.status, 0) << length << ": " << run.err;
        EXPECT_EQ(LoadPng(fixture.dir.File(name)).width, 96) << length;
    }
    size_t files = 0;
    for (const auto &entry : fs::directory_iterator(fixture.dir.File("long"))) {
        EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
        EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary file is left";
        ++files;
    }
    EXPECT_EQ(files, 2u);
}

TEST(Cli, AFailedWriteLeavesWhatWasThereAndNoTemporaryFile) {
    Fixture fixture;
    // Writes past 4 KiB (8 blocks of 512 bytes) fail with "File too large" as they would on
    // a full disk; the signal that would otherwise end the process is ignored, as a full
    // disk sends none. The pages are 2000 pixels square, about 16 KB of PNG.
    fs::create_directory(fixture.dir.File("out"));
    WriteFile(fixture.dir.File("out/s.png"), "the earlier output");
    Result run =
        Shell("trap '' XFSZ; ulimit -f 8; " + Drawview() + " render --dpi 2000 s.sgf c.sgf -o out",
              fixture.dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("out/s.png: cannot write: File too large"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("0 of 2 drawings converted to out, 2 failed"), std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFile(fixture.dir.File("out/s.png")), "the earlier output");
    EXPECT_FALSE(fs::exists(fixture.dir.File("out/c.png")));
    fixture.ExpectInputsKept("failed write");
}

TEST(Cli, AStreamedDocumentThatFailsToBeWrittenLeavesWhatWasThere) {
    // An SVG or PDF goes to its temporary file as cairo writes it: a write that fails half
    // way (past 4 KiB; the house at 600 dpi is 7 KB of SVG and 5 KB of PDF) leaves the earlier
    // output and no temporary file.
    Fixture fixture;
    for (const char *format : {"svg", "pdf"}) {
        const std::string out = fixture.dir.File(std::string("h.") + format);
        WriteFile(out, "the earlier output");
        Result run = Shell("trap '' XFSZ; ulimit -f 8; " + Drawview() + " render --dpi 600 " +
                               Quote(Example("house")) + " -o h." + format,
                           fixture.dir);
        EXPECT_EQ(run.status, 1) << format;
        EXPECT_NE(run.err.find(std::string("h.") + format + ": cannot write: File too large"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(ReadFile(out), "the earlier output") << format;
    }
    fixture.ExpectInputsKept("failed streamed write");
}

TEST(Cli, OutputsReplaceFilesWholeAndWriteThroughLinks) {
    Fixture fixture;
    // A replaced output keeps its permissions; a new one gets the umask's.
    WriteFile(fixture.dir.File("old.png"), "old");
    chmod(fixture.dir.File("old.png").c_str(), 0640);
    Result run = Shell("umask 027; " + Drawview() + " render s.sgf -o old.png && " + Drawview() +
                           " render s.sgf -o new.png",
                       fixture.dir);
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat st {};
    ASSERT_EQ(stat(fixture.dir.File("old.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_EQ(stat(fixture.dir.File("new.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(LoadPng(fixture.dir.File("old.png")).width, 96);
    // Through a link, relative to the link's directory, onto its target.
    fs::create_directory(fixture.dir.File("sub"));
    fs::create_symlink("sub/target.png", fixture.dir.File("shown.png"));
    run = Shell(Drawview() + " render s.sgf -o shown.png", fixture.dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(fixture.dir.File("shown.png")));
    EXPECT_EQ(Hex(LoadPng(fixture.dir.File("sub/target.png")).At(10, 10)), "#ff0000");
    // A FIFO is written in place, for whoever reads it.
    // The timeouts only end a hang, should the writer never open the FIFO.
    run =
        Shell("timeout 60 cat fifo > got & timeout 60 " + Drawview() + " make s.src -o fifo; wait",
              fixture.dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(fixture.dir.File("got")), fixture.drawing);
    fixture.ExpectInputsKept("links");
}

TEST(Cli, FilterNamedInTheWorkingDirectory) {
    Fixture fixture;
    fs::copy_file(DRAWVIEW_FILTER, fixture.dir.File("myfilter.so"));
    Result run = Shell(std::string(DRAWVIEW_EXE) + " --filter myfilter.so dump s.sgf", fixture.dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("draw 0x309 rectangle"), std::string::npos);
    // A name with no such file is still looked up as a library, and the reason given once.
    run = Shell(std::string(DRAWVIEW_EXE) + " --filter nosuchfilter.so dump s.sgf", fixture.dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("  nosuchfilter.so: cannot open shared object file"), std::string::npos)
        << run.err;
}

TEST(Printable, EscapesWhatATerminalWouldActOn) {
    struct Shown {
        std::string text;
        const char *shown;
    } cases[] = {
        {"plain name.sgf", "plain name.sgf"},
        {"a\x1b[2Jb", "a\\x1b[2Jb"},
        {std::string("nul\0", 4), "nul\\x00"},
        {"tab\tnew\nline\x7f", "tab\\x09new\\x0aline\\x7f"},
        {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"}, // UTF-8 kept
        {"c1 \xc2\x9b", "c1 \\xc2\\x9b"},                         // CSI in UTF-8
        {"latin1 \xe9!", "latin1 \\xe9!"},                        // not UTF-8
        {"cut \xe2\x82", "cut \\xe2\\x82"},
    };
    for (const Shown &c : cases) {
        EXPECT_EQ(drawview::Printable(c.text), c.shown) << c.text;
    }
    EXPECT_EQ(drawview::Shortened(std::string(50, 'a')), std::string(40, 'a') + "...");
    EXPECT_EQ(drawview::Shortened(std::string(40, 'a')), std::string(40, 'a'));
    // A cut never splits a character: the euro sign straddling byte 40 is left out whole.
    EXPECT_EQ(drawview::Shortened(std::string(39, 'a') + "\xe2\x82\xac" + "tail"),
              std::string(39, 'a') + "...");
}

} // namespace

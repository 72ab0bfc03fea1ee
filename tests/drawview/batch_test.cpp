// batch_test.cpp: a folder converted in parallel, with a file that is not a drawing in it.
#include "support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace drawtest;

namespace {

TEST(Batch, ConvertsTheGoodFilesAndReportsTheBadOne) {
    TempDir in, out;
    std::filesystem::copy_file(Example("house"), in.File("house.sgf"));
    std::filesystem::copy_file(Example("chart"), in.File("chart.sgf"));
    // It sits in the folder beside the drawings, so it is tried like them and has to fail by its
    // content.
    WriteFile(in.File("notes.txt"), "this is not a drawing\n");
    std::filesystem::create_directory(in.File("nested")); // not recursed into
    std::filesystem::copy_file(Example("text"), in.File("nested/text.sgf"));

    // The folder gives three files and the command line a fourth that does not exist, so both
    // kinds of failure meet in one run.
    Result run = Drawview({"render", "--jobs", "3", "--format", "svg", "-o", out.path, in.path,
                           in.File("missing.sgf")});
    EXPECT_EQ(run.status, 1);
    // Each message is looked for on its own, since with three jobs the order of the reports is not
    // fixed.
    EXPECT_NE(run.err.find(in.File("notes.txt") + ": not a drawing"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(in.File("missing.sgf") + ": cannot open"), std::string::npos) << run.err;
    // The four are house, chart, notes.txt and missing.sgf; a count of 5 would mean the nested
    // drawing was taken too.
    EXPECT_NE(run.err.find("2 of 4 drawings converted to " + out.path + ", 2 failed"),
              std::string::npos)
        << run.err;
    // Not a terminal: no progress bar.
    EXPECT_EQ(run.err.find('\r'), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(out.File("house.svg")));
    EXPECT_TRUE(std::filesystem::exists(out.File("chart.svg")));
    EXPECT_FALSE(std::filesystem::exists(out.File("notes.svg")));
    EXPECT_FALSE(std::filesystem::exists(out.File("text.svg")));
}

TEST(Batch, DefaultsToPngAndSucceedsWhenEveryFileDoes) {
    TempDir in, out;
    std::filesystem::copy_file(Example("house"), in.File("a.sgf"));
    std::filesystem::copy_file(Example("diagram"), in.File("b.sgf"));
    // Neither level of this path exists yet, so the run has to create both.
    std::string target = out.File("made/here");
    Result run = Drawview({"render", in.File("a.sgf"), in.File("b.sgf"), "-o", target});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("2 of 2 drawings converted"), std::string::npos) << run.err;
    Image a = LoadPng(target + "/a.png");
    // The house is 4,800 units wide, and 96 dpi gives 0.2 pixels a unit: 960.
    EXPECT_EQ(a.width, 960);
    EXPECT_EQ(Hex(a.At(820, 120)), "#ffd000"); // the sun
    EXPECT_EQ(LoadPng(target + "/b.png").width, 960);
    // Standard input has no name to convert under.
    EXPECT_EQ(Drawview({"render", "--jobs", "2", "-", "-o", target}).status, 2);
}

} // namespace

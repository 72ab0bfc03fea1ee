// inspect_test.cpp: drawview check, info and text against hand-worked values and the dump.
#include "support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace drawtest;

namespace {

TEST(Check, VerdictsAndExitStatus) {
    TempDir dir;
    const std::string house = ReadFile(Example("house"));
    WriteFile(dir.File("cut.sgf"), house.substr(0, 700));
    WriteFile(dir.File("notes.txt"), "not a drawing");
    const std::string cut = "truncated: the drawing ends at byte 700, inside record 16 (type 7), "
                            "before its end record";
    struct Row {
        const char *name;
        std::vector<std::string> args;
        int status;
        std::string out;
    } rows[] = {
        {"whole",
         {"check", Example("house"), Example("text-rle")},
         0,
         Example("house") + ": whole\n" + Example("text-rle") + ": whole\n"},
        {"one damaged",
         {"check", Example("house"), dir.File("cut.sgf")},
         1,
         Example("house") + ": whole\n" + dir.File("cut.sgf") + ": damaged: " + cut + "\n"},
        {"not a drawing",
         {"check", dir.File("notes.txt")},
         1,
         dir.File("notes.txt") +
             ": not a drawing: it does not start with a drawing's leading bytes (01 FF)\n"},
        {"missing",
         {"check", dir.File("none.sgf")},
         1,
         dir.File("none.sgf") + ": failed: cannot open: No such file or directory\n"},
        {"json",
         {"check", "--json", dir.File("cut.sgf"), Example("house")},
         1,
         "{\"file\":\"" + dir.File("cut.sgf") + "\",\"verdict\":\"damaged\",\"reason\":\"" + cut +
             "\"}\n{\"file\":\"" + Example("house") + "\",\"verdict\":\"whole\"}\n"},
        {"no file", {"check"}, 2, ""},
        {"unknown option", {"check", "--frob", Example("house")}, 2, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Result run = Drawview(row.args);
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_EQ(run.out, row.out);
    }
    // A directory is walked as a batch walks it: its files, sorted, outputs left out.
    std::filesystem::create_directories(dir.File("in"));
    WriteFile(dir.File("in/a.sgf"), house);
    WriteFile(dir.File("in/b.sgf"), house.substr(0, 700));
    WriteFile(dir.File("in/a.png"), "an output");
    Result run = Drawview({"check", dir.File("in")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, dir.File("in") + "/a.sgf: whole\n" + dir.File("in") +
                           "/b.sgf: damaged: " + cut + "\n");
    // Standard input.
    run = Drawview({"check", "-"}, Example("house"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "-: whole\n");
}

TEST(Info, HandWorkedValuesOfTheHouse) {
    // house.src: version 1, background #cfe8ff, extent 0 0 4800 3600, one object-version
    // record, 17 objects (a group, an ellipse, 6 lines, 4 rectangles, a rounded rectangle and
    // 4 point figures with a point record each) and the end record: 25 records.
    Result run = Drawview({"info", "--json", Example("house")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string &j = run.out;
    for (const char *part : {
             "\"verdict\":\"whole\",\"version\":1,\"coding\":\"plain\",\"section-kind\":6,",
             "\"extent\":{\"left\":0,\"top\":0,\"right\":4800,\"bottom\":3600,\"width\":4800,"
             "\"height\":3600}",
             "\"units-per-inch\":{\"x\":480,\"y\":480}",
             "\"size-inches\":{\"width\":10.000,\"height\":7.500}",
             "\"size-mm\":{\"width\":254.0,\"height\":190.5}",
             "\"background\":\"#cfe8ff\"",
             "\"records\":25,",
             "{\"type\":1,\"name\":\"background-colour\",\"count\":1}",
             "{\"type\":6,\"name\":\"point-data\",\"count\":4}",
             "{\"type\":7,\"name\":\"object\",\"count\":17}",
             "{\"type\":14,\"name\":\"extent\",\"count\":1}",
             "{\"type\":33,\"name\":\"object-version\",\"count\":1}",
             "{\"type\":254,\"name\":\"end-of-drawing\",\"count\":1}]",
             "{\"code\":\"0x305\",\"name\":\"line\",\"count\":6}",
             "{\"code\":\"0x309\",\"name\":\"rectangle\",\"count\":4}",
             "{\"code\":\"0x307\",\"name\":\"points-begin\",\"count\":4}",
             "\"fonts\":[],\"text-strings\":0,\"text-blocks\":0,\"groups\":1}",
         }) {
        EXPECT_NE(j.find(part), std::string::npos) << part << "\n" << j;
    }
    EXPECT_EQ(Lines(j).size(), 1u);
    // The run-length text example: its coding and version, its fonts as the file names them
    // and as they resolve, two text blocks of lines and five strings of their own.
    run = Drawview({"info", Example("text-rle")});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char *part :
         {"\nversion: 2\ncoding: run-length\n", "\ntext-strings: 10\n", "\ntext-blocks: 7\n",
          "face=\"NoSuchFace\" resolved=\"DejaVu Serif\"", "\nverdict: whole\n"}) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    }
    // A damaged drawing gives its facts with the verdict and exit 1.
    TempDir dir;
    WriteFile(dir.File("cut.sgf"), ReadFile(Example("house")).substr(0, 700));
    run = Drawview({"info", "--json", dir.File("cut.sgf")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("\"verdict\":\"damaged\",\"reason\":\"truncated: the drawing ends at "
                           "byte 700, inside record 16 (type 7), before its end record\""),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"records\":15,"), std::string::npos) << run.out;
    // A record of a type the reader skips is counted without a name; type 0 once found a
    // row of zeros past the end of the type table and crashed.
    WriteFile(dir.File("zero.src"), "version 1\nextent 0 0 100 100\nraw type=0 00\nend\n");
    ASSERT_EQ(Drawview({"make", dir.File("zero.src"), "-o", dir.File("zero.sgf")}).status, 0);
    run = Drawview({"info", "--json", dir.File("zero.sgf")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"records\":3,\"records-by-type\":[{\"type\":0,\"name\":\"\","
                           "\"count\":1},{\"type\":14,"),
              std::string::npos)
        << run.out;
}

TEST(Text, TheStringsOfTheDumpInDrawingOrder) {
    for (const char *name : {"text", "text-rle", "house", "chart", "diagram"}) {
        SCOPED_TRACE(name);
        Result dump = Drawview({"dump", "--json", Example(name)});
        ASSERT_EQ(dump.status, 0);
        std::vector<std::string> strings;
        for (const std::string &line : Lines(dump.out)) {
            if (line.find("\"code\":\"0x312\"") != std::string::npos) {
                strings.push_back(JsonString(line, "text"));
            }
        }
        Result text = Drawview({"text", Example(name)});
        ASSERT_EQ(text.status, 0) << text.err;
        std::vector<std::string> printed;
        for (const std::string &line : Lines(text.out)) {
            if (!line.empty()) {
                printed.push_back(line);
            }
        }
        EXPECT_EQ(printed, strings);
    }
    // The Windows-1252 characters of the text example, as UTF-8, and the blank line between
    // its first two blocks.
    Result text = Drawview({"text", Example("text")});
    EXPECT_EQ(text.out.rfind("Café, naïve, “quoted” — 5 €\nÆrøskøbing · Straße · ½\n"
                             "Mono, underlined and struck\n\nRising at thirty degrees\n"
                             "and level again\n\nleft top\n",
                             0),
              0u)
        << text.out;
    Result json = Drawview({"text", "--json", Example("text")});
    EXPECT_EQ(Lines(json.out)[3], "{\"text\":\"Rising at thirty degrees\",\"at\":[600,2800],"
                                  "\"font\":\"DejaVuSans\",\"height\":190,\"angle\":300,"
                                  "\"block\":1}");
}

} // namespace

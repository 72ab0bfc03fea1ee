// dump_test.cpp: dump lines of a small drawing, worked out from the item catalogue, in every form.
#include "support.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace drawtest;

namespace {

// Offsets: the file header is 9 bytes, the extent record 2 + 8, the rectangle 2 + 68.
const char *kSource = "extent 0 0 960 480\n"
                      "rectangle corner1=10,20 corner2=110,220 shift=5,0 fill=cross "
                      "fill-colour=#102030 line=dash colour=#ff0000 pen-width=3\n"
                      "line from=1,2 to=3,4\n"
                      "end\n";

const std::vector<std::string> kHeader = {
    "section-kind kind=6",
    "drawing-header left=0 top=0 right=960 bottom=480 units-x=480 units-y=480 flag=1 "
    "background=#ffffff",
};
const std::vector<std::string> kRectangle = {
    "state 0x102 fill style=hatched colour=#102030 hatch=cross",
    "state 0x101 pen style=dash width=3 colour=#ff0000",
    "state 0x109 transforms count=1 entries=[{flags=shift-x centre=(0,0) shift-x=5}]",
    "draw 0x309 rectangle corner1=(10,20) corner2=(110,220)",
    "state 0x109 transforms count=1 entries=[{flags=reset centre=(0,0)}]",
};
// The line keeps the pen width of the record before it (it has no trailing group).
const std::vector<std::string> kLine = {
    "state 0x101 pen style=solid width=3 colour=#000000",
    "draw 0x305 line from=(1,2) to=(3,4)",
};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto &p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

TEST(Dump, OneLinePerRoutineCall) {
    TempDir dir;
    std::string drawing = MakeDrawing(dir, "d", kSource);
    Result run = Drawview({"dump", drawing});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out),
              Join({kHeader,
                    {"read call=1", "state 0x107 read-start value=1"},
                    kRectangle,
                    {"break kind=object-done answer=0"},
                    kLine,
                    {"break kind=object-done answer=0", "break kind=drawing-end answer=1"}}));
}

TEST(Dump, SlicesAndAResumedPosition) {
    TempDir dir;
    std::string drawing = MakeDrawing(dir, "d", kSource);
    // One object a call; the position after call 1 is the line record, at 9 + 10 + 70.
    Result run = Drawview({"dump", "--stop-every", "1", "--resume", "1", drawing});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lineSlice =
        Join({{"state 0x107 read-start value=1"}, kLine, {"break kind=object-done answer=1"}});
    std::vector<std::string> endSlice = {"state 0x107 read-start value=1",
                                         "break kind=drawing-end answer=1"};
    EXPECT_EQ(Lines(run.out), Join({kHeader,
                                    {"read call=1", "state 0x107 read-start value=1"},
                                    kRectangle,
                                    {"break kind=object-done answer=1",
                                     "saved after-call=1 position=89", "read call=2"},
                                    lineSlice,
                                    {"read call=3"},
                                    endSlice,
                                    {"restored position=89", "read call=4"},
                                    lineSlice,
                                    {"read call=5"},
                                    endSlice}));
}

TEST(Dump, RawAndJsonForms) {
    TempDir dir;
    std::string drawing = MakeDrawing(dir, "d", kSource);
    Result raw = Drawview({"dump", "--raw", drawing});
    ASSERT_EQ(raw.status, 0) << raw.err;
    std::vector<std::string> lines = Lines(raw.out);
    ASSERT_GT(lines.size(), 5u);
    // Fill: style 2, reserved, colour 0x302010, hatch 4, reserved.
    EXPECT_EQ(lines[4], "state 0x102 size=12 0200000010203000"
                        "04000000");
    EXPECT_EQ(lines[7], "draw 0x309 size=8 0a0014006e00dc00");

    Result json = Drawview({"dump", "--json", drawing});
    ASSERT_EQ(json.status, 0) << json.err;
    lines = Lines(json.out);
    ASSERT_GT(lines.size(), 6u);
    EXPECT_EQ(lines[6], "{\"call\":\"state\",\"code\":\"0x109\",\"name\":\"transforms\","
                        "\"count\":1,\"entries\":[{\"flags\":\"shift-x\",\"centre\":[0,0],"
                        "\"shift-x\":5}]}");
    EXPECT_EQ(lines[1].rfind("{\"call\":\"drawing-header\",\"left\":0,", 0), 0u) << lines[1];
}

TEST(Dump, ExampleTextReportsFacesAndWindows1252Characters) {
    Result run = Drawview({"dump", Example("text")});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    auto has = [&](const std::string &needle) {
        for (const std::string &l : lines) {
            if (l.find(needle) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    // The font entry's face loses its spaces in the filter; the host finds the face again.
    EXPECT_TRUE(has("face=\"DejaVuSerif\" resolved=\"DejaVu Serif Bold Italic\""));
    EXPECT_TRUE(has("face=\"NoSuchFace\" resolved=\"DejaVu Serif\""));
    EXPECT_TRUE(has("draw 0x312 text at=(300,300) align=left,top length=27 chars=27 "
                    "text=\"Café, naïve, “quoted” — 5 €\""));
    // The rotated block: its header takes the object's angle into the font.
    EXPECT_TRUE(has("height=190 width=0 escapement=300 orientation=300 weight=700"));
}

TEST(Dump, StandardInputAndErrors) {
    TempDir dir;
    std::string drawing = MakeDrawing(dir, "d", kSource);
    Result run = Drawview({"dump", "-"}, drawing);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out).size(), 14u);

    WriteFile(dir.File("bad"), "plain text");
    run = Drawview({"dump", dir.File("bad")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("not a drawing"), std::string::npos) << run.err;

    EXPECT_EQ(Drawview({"dump", dir.File("missing")}).status, 1);
    EXPECT_EQ(Drawview({"dump"}).status, 2);
    EXPECT_EQ(Drawview({"dump", "--stop-every", "0", drawing}).status, 2);
    EXPECT_EQ(Drawview({"frobnicate"}).status, 2);
    EXPECT_EQ(Drawview({"dump", "--help"}).status, 0);
    Result version = Drawview({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find("drawview 1."), std::string::npos);
}

// `make --rle` and `make --rle-dense` store the same records as the plain file, which dumps
// the same lines. The background's two 0x20 bytes stay literal in the shortest form and are a
// run of two in the dense one, whose colour record also ends with a run of five zeros that the
// extent record takes four of.
TEST(Dump, EveryCodingOfMakeDumpsTheSameLines) {
    TempDir dir;
    const std::string source = std::string("background #102020\n") + kSource;
    WriteFile(dir.File("d.src"), source);
    struct Coding {
        const char *flag;
        std::string records; // framing and stored bodies of the colour and extent records
    };
    const Coding codings[] = {
        {"--rle", {4, 1, 0x10, 0x20, 0x20, 0, 8, 14, '\xFF', 4, 0, '\xC0', 3, '\xE0', 1}},
        {"--rle-dense", {4, 1, 0x10, '\xFF', 2, 0x20, '\xFF', 5, 0, 8, 14, '\xC0', 3, '\xE0', 1}},
    };
    Result plain = Drawview({"make", dir.File("d.src"), "-o", dir.File("plain.sgf")});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const Result plainDump = Drawview({"dump", dir.File("plain.sgf")});
    ASSERT_EQ(plainDump.status, 0) << plainDump.err;
    for (const Coding &c : codings) {
        SCOPED_TRACE(c.flag);
        const std::string out = dir.File(std::string(c.flag + 2) + ".sgf");
        Result run = Drawview({"make", dir.File("d.src"), c.flag, "-o", out});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string bytes = ReadFile(out);
        ASSERT_GT(bytes.size(), 9 + c.records.size());
        EXPECT_EQ(bytes[2], 2); // the version byte
        EXPECT_EQ(bytes.substr(9, c.records.size()), c.records);
        EXPECT_EQ(Drawview({"dump", out}).out, plainDump.out);
    }

    // A raw record whose stored bytes end before its length leaves nothing to re-encode.
    WriteFile(dir.File("cut.src"), "raw-stored type=4 length=5 01\n");
    Result cut = Drawview({"make", dir.File("cut.src"), "--rle-dense", "-o", dir.File("c.sgf")});
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find("ends inside a record"), std::string::npos) << cut.err;
}

} // namespace

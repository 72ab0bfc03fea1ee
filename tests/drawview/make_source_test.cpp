// make_source_test.cpp: the drawing source against the same drawing built with drawenc directly.
#include "host/make/make_source.h"

#include <drawing_encoder.h>
#include <gtest/gtest.h>

using namespace drawenc;

namespace {

// Checks that drawing source text compiles to exactly the bytes that the drawenc encoder writes
// for the same drawing. Each byte test fills a Drawing record by record, compiles the matching
// text through Make, and compares the two whole buffers, so the Record calls must follow the order
// of the source lines. Rejected sources go through MakeError instead, which hands back the error
// text to be searched for an expected fragment. No state is shared between the tests.
std::vector<uint8_t> Make(const std::string &source, bool rle = false) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(drawview::MakeDrawing(source, "t.src", rle, out, error)) << error;
    return out;
}

// EXPECT rather than ASSERT, since gtest's fatal assertions return without a value and so need a
// void function. If a source is wrongly accepted, the caller's search still runs on whatever the
// error string holds.
std::string MakeError(const std::string &source) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(drawview::MakeDrawing(source, "t.src", false, out, error));
    return error;
}

TEST(MakeSource, HeaderRecordsAndEnd) {
    Drawing d = Begin(1);
    Record(d, RecBackgroundColour, BackgroundColour(0x10, 0x20, 0x30));
    Record(d, RecExtent, Extent(-100, 0, 300, 200));
    Record(d, RecExtentSize, ExtentSize(400, 300));
    Record(d, RecObjectVersion, ObjectVersion(2));
    Record(d, RecEndOfDrawing, EndOfDrawing());
    // No version line is given, yet the result must equal Begin(1), so version 1 is the default.
    // Comment lines, trailing comments and the blank line add no bytes, while the # that opens the
    // colour 102030 must not be taken for a comment.
    EXPECT_EQ(Make("# a comment line\n"
                   "background #102030\n"
                   "extent -100 0 300 200   # with a trailing comment\n"
                   "extent-size 400 300\n"
                   "object-version 2\n"
                   "\n"
                   "end\n"),
              d.bytes);
}

TEST(MakeSource, FiguresPlaceTheirNamedPointsWhereTheFilterReadsThem) {
    Drawing d = Begin(1);
    // The corners are needed twice: here as the header's box, and again as the last two points of
    // the section, after start 100,25 and end 50,0.
    ObjectHeader pie;
    pie.kind = 9;
    pie.style = 1;
    pie.x1 = 0;
    pie.y1 = 0;
    pie.x2 = 100;
    pie.y2 = 50;
    pie.r = 0xFF;
    // The filter delivers P3, P4, P1, P2: corners first, then start and end.
    Record(d, RecObject,
           Object(pie, FourPointSection({0xC4, 1, 2, 3, 0}, {100, 25}, {50, 0}, {0, 0}, {100, 50}),
                  TrailingA{7, 0, 0}));
    // The header keeps the points in source order, 1,2 then 3,4; only the section swaps them.
    // Exchanging both would break the match.
    ObjectHeader line;
    line.kind = 6;
    line.style = 5;
    line.shiftX = 3;
    line.angle = 900;
    line.x1 = 1;
    line.y1 = 2;
    line.x2 = 3;
    line.y2 = 4;
    // The line is delivered second point first: from goes into P2.
    Record(d, RecObject, Object(line, LineSection({3, 4}, {1, 2})));
    // The resize pair 5,-2 lands in widthChange and heightChange, so a negative change must
    // survive as signed. Unlike the line, the two corners enter the section in source order.
    ObjectHeader rr;
    rr.kind = 11;
    rr.x1 = 10;
    rr.y1 = 10;
    rr.x2 = 20;
    rr.y2 = 30;
    rr.widthChange = 5;
    rr.heightChange = -2;
    Record(d, RecObject, Object(rr, TwoPointSection({0x50, 0, 0, 0, 0}, {10, 10}, {20, 30}, 60)));
    EXPECT_EQ(Make("pie corner1=0,0 corner2=100,50 start=100,25 end=50,0 fill=cross "
                   "fill-colour=#010203 line=dash colour=#ff0000 pen-width=7\n"
                   "line from=1,2 to=3,4 line=none shift=3,0 angle=900\n"
                   "rounded-rectangle corner1=10,10 corner2=20,30 limit=60 fill=solid "
                   "resize=5,-2\n"),
              d.bytes);
}

TEST(MakeSource, PointsGroupsSpansAndContinuedLines) {
    Drawing d = Begin(1);
    ObjectHeader poly;
    poly.kind = 8;
    // The polyline's own section carries a zero and no coordinates; the points follow in a record
    // of their own.
    Record(d, RecObject, Object(poly, PolySection({0, 0, 0, 0, 0}, 0)));
    // The backslash joins two source lines, so all three points belong to one record. Without the
    // joining, "20,0" would start a line and be read as a record name.
    Point pts[] = {{0, 0}, {10, -10}, {20, 0}};
    Record(d, RecPointData, PointData(pts));
    ObjectHeader group;
    group.kind = 27;
    group.shiftX = 40;
    group.x2 = 100;
    group.y2 = 100;
    // Counts are written as given: the group claims 2 members though one object follows, and the
    // span claims 3 with nothing after it.
    Record(d, RecObject, Object(group, GroupSection({0x50, 9, 9, 9, 0}, 2)));
    ObjectHeader span;
    span.kind = 2;
    Record(d, RecObject, Object(span, SpanSection(3)));
    EXPECT_EQ(Make("polyline\n"
                   "points 0,0 10,-10 \\\n"
                   "       20,0\n"
                   "group kind=27 members=2 shift=40,0 box=0,0,100,100 fill=solid "
                   "fill-colour=#090909\n"
                   "span objects=3\n"),
              d.bytes);
}

TEST(MakeSource, TextStringsBlocksAndWindows1252) {
    Drawing d = Begin(1);
    FontDesc font;
    font.height = -120;
    font.weight = 700;
    font.pitchAndFamily = 0x22;
    font.faceName = PaddedFaceName("DejaVu Sans");
    Record(d, RecFontEntry, FontEntry(1, font));
    ObjectHeader text;
    text.kind = 5;
    text.style = 0x03; // bold and italic
    // Centre (1) and baseline (16); "Caf\xe9 \x80" is five bytes.
    Record(d, RecObject, Object(text, TextStringSection(1, 6, -100, 0, 50, 60, 0x11)));
    // The source is UTF-8, where é and € take several bytes each; the record must hold one
    // Windows-1252 byte for each, E9 and 80. The length of 6 is taken from the source, not from
    // these five bytes.
    Record(d, RecTextString, TextString("Caf\xe9 \x80"));
    ObjectHeader block;
    block.kind = 25;
    block.angle = 300;
    Record(d, RecObject, Object(block, TextBlockSection(300, 400, true)));
    Record(d, RecTextHeader, TextHeader(16, 1, 0x08, 170, 2));
    // The source writes the font as id, height, style, whereas SubFont takes id, style, height.
    // The curly quote becomes byte 93.
    Record(d, RecTextLine, TextLine({SubFont(1, 0x04, 150), SubString(5, 0, "a\x93")}));
    // The angle precedes the string, and the source spells the letter b as the escape \x62.
    Record(d, RecTextLine, TextLine({SubAngle(-300), SubString(0, 0, "b")}));
    EXPECT_EQ(Make("font id=1 height=-120 weight=700 pitch-family=0x22 face=\"DejaVu Sans\"\n"
                   "text font=1 height=-100 at=50,60 align=centre+baseline text-style=bold+italic "
                   "length=6 string=\"Café €\"\n"
                   "text-block origin=300,400 angle=300\n"
                   "text-header vertical=baseline font=1 style=underline height=170 strings=2\n"
                   "text-line font=1,150,strike at=5,0 string=\"a“\"\n"
                   "text-line angle=-300 at=0,0 string=\"\\x62\"\n"),
              d.bytes);
}

TEST(MakeSource, RawRecordsAndRunLengthEncoding) {
    // Version 2 goes with passing true for rle.
    Drawing d = Begin(2);
    // Hex digits may be split by spaces: "ffffff 01" is one body of four bytes.
    uint8_t body[] = {0xFF, 0xFF, 0xFF, 0x01};
    Record(d, 44, body);
    uint8_t stored[] = {0xAA};
    // The declared length, 3, is kept beside a single stored byte.
    RecordStored(d, 4, 3, stored);
    uint8_t bytes[] = {0x00, 0xFE};
    Raw(d, bytes);
    EXPECT_EQ(Make("raw type=44 ffffff 01\nraw-stored type=4 length=3 aa\nbytes 00fe\n", true),
              d.bytes);
}

// Numbers are decimal however many zeros lead them, or hexadecimal after 0x; a byte-order
// mark before the first line is no part of it.
TEST(MakeSource, DecimalLeadingZerosHexAndAByteOrderMark) {
    Drawing d = Begin(1);
    // Guessing the base from a leading zero, as C does, would read 010 as 8 and stop at the 8 in
    // -0008. Here they give 10 and -8, 0x1f gives 31 and +0255 gives 255.
    Record(d, RecExtent, Extent(10, -8, 0x1F, 255));
    Record(d, RecEndOfDrawing, EndOfDrawing());
    // The literal is split after the mark because a C++ hex escape takes every hex digit that
    // follows, and the e of "extent" is one.
    EXPECT_EQ(Make("\xEF\xBB\xBF"
                   "extent 010 -0008 0x1f +0255\n"
                   "end\n"),
              d.bytes);
    // Only at the very start: elsewhere it is a word like any other.
    EXPECT_NE(MakeError("end\n\xEF\xBB\xBF"
                        "end\n")
                  .find("t.src:2: unknown record '\xEF\xBB\xBF"
                        "end'"),
              std::string::npos);
}

TEST(MakeSource, ErrorsNameTheLineAndTheFault) {
    struct Case {
        // A std::string, so that one case can hold a zero byte; that case passes its length, 17,
        // or the text would end at the zero.
        std::string source;
        const char *message;
    } cases[] = {
        {"end\nsquare corner1=0,0\n", "t.src:2: unknown record 'square'"},
        {"rectangle corner1=0,0\n", "t.src:1: field 'corner2' is required"},
        {"rectangle corner1=0,0 corner2=1,1 colour=red\n",
         "t.src:1: colour: expected #rrggbb but got 'red'"},
        {"rectangle corner1=0,0 corner2=1,99999\n",
         "t.src:1: corner2: 99999 is out of range -32768 to 32767"},
        {"ellipse corner1=0,0 corner2=1,1 wobble=2\n", "t.src:1: unknown field 'wobble'"},
        {"string \"open\n", "t.src:1: unterminated string"},
        {"string \"\xe2\x86\x92\"\n", "has no Windows-1252 byte"},
        {"end\nversion 2\n", "t.src:2: version comes before every record"},
        {"group kind=21 members=1\n", "t.src:1: a group's kind is 17, 20, 27 or 28"},
        {"points 1,2 \\", "the last line ends with a continuation"},
        // What the user wrote is quoted shortened, and with its control bytes escaped.
        {"extent 0 0 1 99999999999999999999999999999999999999999999999999999999\n",
         "t.src:1: height: 9999999999999999999999999999999999999999... is out of range"},
        {"polyline\npoints 1,2 3,4,5\n", "t.src:2: points: expected x,y but got '3,4,5'"},
        {std::string("extent 1\0x 0 1 1\n", 17), "t.src:1: x: '1\\x00x' is not a number"},
        {"\x1b[2J corner1=0,0\n", "t.src:1: unknown record '\\x1b[2J'"},
        {"string \"\\\x07\"\n", "t.src:1: unknown escape \\\\x07"},
        {"string \"\\x+1\"\n", "t.src:1: bad \\x escape '\\x+1'"},
        {"extent 0x 0 1 1\n", "t.src:1: x: '0x' is not a number"},
        {"extent 1e3 0 1 1\n", "t.src:1: x: '1e3' is not a number"},
        {"extent - 0 1 1\n", "t.src:1: x: '-' is not a number"},
        {"extent -32769 0 1 1\n", "t.src:1: x: -32769 is out of range -32768 to 32767"},
    };
    for (const Case &c : cases) {
        // Any position matches, so the expected text may leave out the file and line. The second
        // MakeError call runs only when the check fails, to show the actual message.
        EXPECT_NE(MakeError(c.source).find(c.message), std::string::npos)
            << c.source << " gave " << MakeError(c.source);
    }
}

} // namespace

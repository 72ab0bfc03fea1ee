// bounds_test.cpp: the renderer's bounds on hostile drawings, in every format: what is left
// out, what is counted against the budget, when a drawing is drawn in part, the page caps,
// and the same bytes for the same drawing wherever it is rendered.
#include "support.h"

#include "host/make/make_source.h"
#include "host/render/formats.h"
#include "host/render/render_output.h"
#include "host/session/filter_loader.h"
#include "host/text/font_resolver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

using namespace drawtest;
using namespace drawview;

namespace {

class Bounds : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(LoadFilter(DRAWVIEW_FILTER, filter_, error)) << error;
    }

    std::vector<uint8_t> Make(const std::string &source) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(MakeDrawing(source, "b.src", false, bytes, error)) << error;
        return bytes;
    }

    RenderResult Render(const std::vector<uint8_t> &bytes, Format format, std::vector<uint8_t> &out,
                        int width = 0, double dpi = 0) {
        RenderOptions options;
        options.format = format;
        options.width = width;
        options.dpi = dpi;
        return RenderDrawing(filter_, bytes, options, out);
    }

    Filter filter_;
};

std::string Repeat(int n, const std::function<std::string(int)> &line) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += line(i);
    }
    return s;
}

const char *Name(Format f) { return f == Format::Png ? "png" : f == Format::Svg ? "svg" : "pdf"; }

size_t Occurrences(const std::vector<uint8_t> &bytes, const std::string &what) {
    std::string text(bytes.begin(), bytes.end());
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// A pen set by a line first: group members carry no pen of their own.
const std::string kHead = "version 1\nextent 0 0 4800 3600\n";

// A pie of radius 10 under a group that scales by 32767 and one by 301: about 10^7 units,
// 2 x 10^7 pixels at 96 dpi, far past cairo's fixed-point range (before these bounds it
// took 2.2 s and 467 MB as PDF, 523 MB as SVG).
const std::string kHugePie = kHead +
                             "line from=0,0 to=1,1 line=dash colour=#ff0000 pen-width=0\n"
                             "group kind=20 members=1 box=0,0,1,1 resize=32766,32766 fill=hollow\n"
                             "group kind=20 members=1 box=0,0,1,1 resize=300,300 fill=hollow\n"
                             "pie corner1=-10,-10 corner2=10,10 start=10,0 end=0,-10 fill=solid "
                             "fill-colour=#00ff00\nend\n";

// Sixteen dash-dot chords of radius 1 to 16 inside three groups that scale by 301 each
// (before: 12 s as PNG; SVG and PDF ran out of memory at 925 MB).
const std::string kNestedChords =
    kHead + "line from=0,0 to=1,1 line=dash-dot colour=#0000ff pen-width=0\n" +
    "group kind=20 members=1 box=0,0,1,1 resize=300,300 fill=hollow\n"
    "group kind=20 members=1 box=0,0,1,1 resize=300,300 fill=hollow\n"
    "group kind=20 members=16 box=0,0,1,1 resize=300,300 fill=hollow\n" +
    Repeat(16,
           [](int i) {
               std::string r = std::to_string(i + 1);
               return "chord corner1=-" + r + ",-" + r + " corner2=" + r + "," + r + " start=" + r +
                      ",0 end=-" + r + ",0 fill=hollow line=dash-dot\n";
           }) +
    "end\n";

// 94 one-glyph texts of a 5000-unit em in a group that scales by 10: a 10,000-pixel em at
// 96 dpi, standing on the page's bottom edge (before: 4 s and 2 GB as PNG).
const std::string kGiantGlyphs =
    kHead + "font id=1 height=-5000 face=\"DejaVu Sans\"\n" +
    "group kind=20 members=94 box=0,0,1,1 resize=9,9 fill=hollow\n" +
    Repeat(94,
           [](int i) {
               char line[96];
               std::snprintf(
                   line, sizeof line,
                   "text font=1 height=-5000 at=%d,360 align=left+baseline string=\"\\x%02x\"\n",
                   i * 5, 33 + i);
               return std::string(line);
           }) +
    "end\n";

// The widest extent there is, 65,535 units: 13,107 pixels a side at 96 dpi (before: 680 MB
// and 7.8 s as PNG). 21 bytes.
const std::string kWideExtent = "version 1\nextent -32768 -32768 -1 -1\nend\n";

// 100 rectangles of 20 units with the same cross hatch (before: one tile per figure).
const std::string kTinyHatches =
    kHead +
    Repeat(100,
           [](int i) {
               return "rectangle corner1=" + std::to_string(i * 40) +
                      ",100 corner2=" + std::to_string(i * 40 + 20) +
                      ",120 fill=cross fill-colour=#204080 line=none\n";
           }) +
    "end\n";

TEST_F(Bounds, HostileDrawingsCostLittleAndAgreeAcrossFormats) {
    struct Case {
        const char *name;
        const std::string &source;
        int width;
        double dpi;
        // Expected per format: PNG, SVG, PDF.
        RenderStatus status[3];
        uint32_t pastRange[3];
        uint32_t drawn[3];
        const char *note; // in every format's notes, if given
        // The work counted may be at most this share of the budget.
        double share;
    } cases[] = {
        // Off the representable range in every format: left out with a note; the line
        // that set the pen is still drawn.
        {"huge dashed pie",
         kHugePie,
         0,
         0,
         {RenderStatus::Drawn, RenderStatus::Drawn, RenderStatus::Drawn},
         {1, 1, 1},
         {1, 1, 1},
         "1 figure left out: transformed past the +-4,194,304 pixels",
         0.05},
        // At 96 dpi the smallest chord reaches 301^3 x 0.2 = 5.45 million pixels, past the
        // range; at the PDF's 72 points an inch it reaches 4.09 million and is drawn, its
        // dashes lengthened to at most 16,384.
        {"dashed chords in nested extreme groups",
         kNestedChords,
         0,
         0,
         {RenderStatus::Drawn, RenderStatus::Drawn, RenderStatus::Drawn},
         {16, 16, 15},
         {1, 1, 2},
         "left out: transformed past",
         0.5},
        // Drawn as outlines: no glyph bitmaps at all.
        {"giant-em glyphs",
         kGiantGlyphs,
         0,
         0,
         {RenderStatus::Drawn, RenderStatus::Drawn, RenderStatus::Drawn},
         {0, 0, 0},
         {94, 94, 94},
         nullptr,
         0.2},
        {"tiny hatched rectangles",
         kTinyHatches,
         0,
         0,
         {RenderStatus::Drawn, RenderStatus::Drawn, RenderStatus::Drawn},
         {0, 0, 0},
         {100, 100, 100},
         nullptr,
         0.05},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes = Make(c.source);
        const Format formats[] = {Format::Png, Format::Svg, Format::Pdf};
        for (int f = 0; f < 3; ++f) {
            Format format = formats[f];
            std::vector<uint8_t> out;
            RenderResult r = Render(bytes, format, out, c.width, c.dpi);
            std::string where = std::string(c.name) + " as " + Name(format);
            EXPECT_EQ(r.status, c.status[f]) << where << ": " << r.error;
            EXPECT_FALSE(out.empty()) << where;
            EXPECT_EQ(r.work.figuresPastRange, c.pastRange[f]) << where;
            EXPECT_EQ(r.work.figuresDrawn, c.drawn[f]) << where;
            EXPECT_FALSE(r.work.exhausted) << where;
            EXPECT_LE(r.work.dashSegments, 2 * 16384u) << where;
            EXPECT_LE(static_cast<double>(r.work.units), c.share * r.work.budget) << where;
            if (c.note != nullptr) {
                ASSERT_EQ(r.notes.size(), 1u) << where;
                EXPECT_NE(r.notes[0].find(c.note), std::string::npos)
                    << where << ": " << r.notes[0];
            } else {
                EXPECT_TRUE(r.notes.empty()) << where << ": " << r.notes[0];
            }
        }
    }
}

TEST_F(Bounds, CountedWorkOfSmallFiguresWorkedOutByHand) {
    // The huge pie at 96 dpi (scale 0.2), page 960 x 720: the background paints 691,200
    // pixels. The dashed hairline from 0,0 to 1,1 reaches 0.2,0.2; its box grows by 1 and
    // by ten half-pixels of miter (11 in all): -11..11.2 a side, 11.2 x 11.2 = 125 pixels on
    // the page; one segment, one dash (the unit is max(1, 6 x 0.2) = 1.2, the period 7.2):
    // 64 + 256 + 125 = 445, and its two edges' cells (0.2 rows and the 0.2 columns moved
    // through along them) at 40 units each, 32, make 477 (the 0.57 pixels its pen sweeps
    // round down to nothing), and 2 points measured. The pie is
    // measured (7 points: its centre, its start, its ellipse's box and its close) and left out.
    std::vector<uint8_t> out;
    RenderResult r = Render(Make(kHugePie), Format::Png, out);
    EXPECT_EQ(r.work.paintPixels, 691200u + 125u);
    EXPECT_EQ(r.work.pathSegments, 1u);
    EXPECT_EQ(r.work.dashSegments, 1u);
    EXPECT_EQ(r.work.units, 691200u + 2u + 477u + 7u);
    EXPECT_EQ(r.work.budget, (1u << 24) + 65536u * Make(kHugePie).size() + 8u * 691200u);

    // The hatches: one tile of 48 x 0.2 = 9.6, rounded to 10 pixels, then at least 8: 100
    // pixels, shared by the 100 rectangles; the SVG holds its image once.
    r = Render(Make(kTinyHatches), Format::Svg, out);
    EXPECT_EQ(r.work.patternPixels, 100u);
    EXPECT_EQ(Occurrences(out, "<image"), 1u);
    EXPECT_LT(out.size(), 8 * Make(kTinyHatches).size()); // 53 KB before, 900x at 480 dpi
    r = Render(Make(kTinyHatches), Format::Svg, out, 0, 480);
    EXPECT_EQ(r.work.patternPixels, 48u * 48u);
    EXPECT_EQ(Occurrences(out, "<image"), 1u);
    // The tile is at most 256 pixels a side, whatever the resolution.
    r = Render(Make("version 1\nextent 0 0 100 100\nrectangle corner1=0,0 corner2=50,50 "
                    "fill=cross line=none\nend\n"),
               Format::Svg, out, 1600); // 16 pixels a unit: 768 a tile
    EXPECT_EQ(r.work.patternPixels, 256u * 256u);

    // The giant glyphs: outlines, so no bitmap glyph pixels; a 40-unit em at 96 dpi is 8
    // pixels: a bitmap glyph of 8 x 8 a character.
    r = Render(Make(kGiantGlyphs), Format::Png, out);
    EXPECT_EQ(r.work.glyphPixels, 0u);
    EXPECT_GT(r.work.pathSegments, 94u);
    r = Render(Make(kHead + "font id=1 height=-40 face=\"DejaVu Sans\"\n"
                            "text font=1 height=-40 at=100,100 string=\"MMMM\"\nend\n"),
               Format::Png, out);
    EXPECT_EQ(r.work.glyphPixels, 4u * 8u * 8u);

    // An outline is stroked to a polygon once on a PNG or SVG page and twice on a PDF page
    // (cairo takes a stroke's extents from it as it sorts the page's operations, and again
    // as it writes the stroke). A hairline of two lines and no fill: 2 segments, the 8
    // vertices of a one-unit pen's polygon (ceil(pi / acos(1 - 0.1)) + 1), made once a
    // stroke for its round joins and caps, and its two round turns visit a quarter of them
    // each, 4 more: 14 segments a pass.
    const std::vector<uint8_t> hairline =
        Make(kHead + "polyline fill=hollow colour=#000000 pen-width=0\npoints 100,100 2000,1000 "
                     "4000,100\nend\n");
    for (Format format : {Format::Png, Format::Svg, Format::Pdf}) {
        r = Render(hairline, format, out);
        EXPECT_EQ(r.work.pathSegments, format == Format::Pdf ? 28u : 14u) << Name(format);
    }
}

TEST_F(Bounds, AFigurePastTheBudgetIsLeftOutAloneAndLaterOnesAreDrawn) {
    // Full-page solid rectangles with no outline at 2400 pixels wide (1800 high): each
    // costs its 4 segments (256 units) and the page's 4,320,000 pixels, and 5 points
    // measured. The budget is 2^24 + 65,536 per input byte + 8 pages. Then ten small red
    // squares of 2 units (one pixel at 0.5 a unit): box 49..52 after its pixel of margin,
    // 9 pixels, 4 segments, 2 rows crossed at 40 units, 5 points: 350 units each, and they
    // still fit.
    const std::string source =
        kHead +
        Repeat(200,
               [](int) {
                   return std::string("rectangle corner1=-100,-100 corner2=4900,3700 "
                                      "fill=solid fill-colour=#00ff00 line=none\n");
               }) +
        Repeat(10,
               [](int i) {
                   const int x = 100 + 20 * i;
                   return "rectangle corner1=" + std::to_string(x) +
                          ",100 corner2=" + std::to_string(x + 2) +
                          ",102 fill=solid fill-colour=#ff0000 line=none\n";
               }) +
        "end\n";
    std::vector<uint8_t> bytes = Make(source);
    const uint64_t page = 2400u * 1800u;
    const uint64_t budget = (uint64_t{1} << 24) + 65536u * bytes.size() + 8 * page;
    // Its two sides run from -50 to 1850 pixels; counted on the page and its pixel of
    // margin, -1 to 1801, they cross 2 x 1802 = 3604 rows, a cell each (upright edges) at 40
    // units. The squares' rows: 80. (A vector page paints no pixels: see the next test.)
    {
        const Format format = Format::Png;
        const uint64_t perFigure = 5 + 4 * 64 + 3604 * 40 + page;
        const uint64_t square = 5 + 4 * 64 + 9 + 2 * 40;
        const uint64_t expected = (budget - page) / perFigure; // the background first
        ASSERT_LT(expected, 200u);
        // Each large one left out still costs its 5 points measured.
        const uint64_t left = budget - page - expected * perFigure - 5 * (200 - expected);
        ASSERT_GE(left, 10u * square);
        std::vector<uint8_t> out;
        RenderResult r = Render(bytes, format, out, 2400);
        EXPECT_EQ(r.status, RenderStatus::DrawnInPart) << Name(format);
        EXPECT_TRUE(r.work.exhausted);
        EXPECT_FALSE(r.work.stopped);
        EXPECT_EQ(r.work.budget, budget);
        EXPECT_EQ(r.work.figuresDrawn, expected + 10) << Name(format);
        EXPECT_EQ(r.work.figuresLeftOut, 200 - expected) << Name(format);
        EXPECT_EQ(r.work.units, page + expected * perFigure + 5 * (200 - expected) + 10 * square)
            << Name(format);
        EXPECT_FALSE(out.empty());
        ASSERT_EQ(r.notes.size(), 1u);
        EXPECT_NE(r.notes[0].find("drawn in part: its work passed the budget"), std::string::npos)
            << r.notes[0];
        EXPECT_NE(r.notes[0].find("; " + std::to_string(200 - expected) + " figures left out, " +
                                  std::to_string(expected + 10) + " drawn"),
                  std::string::npos)
            << r.notes[0];
    }
    // The tool writes what was drawn, small squares after the left-out figures included,
    // says so and exits 1.
    TempDir dir;
    WriteFile(dir.File("p.sgf"), std::string(bytes.begin(), bytes.end()));
    Result run =
        Drawview({"render", dir.File("p.sgf"), "-o", dir.File("p.png"), "--width", "2400"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("drawn in part"), std::string::npos) << run.err;
    Image png = LoadPng(dir.File("p.png"));
    ASSERT_EQ(png.width, 2400);
    EXPECT_EQ(Hex(png.At(50, 50)), "#ff0000");
    EXPECT_EQ(Hex(png.At(140, 50)), "#ff0000"); // the last square, at 280 units
    EXPECT_EQ(Hex(png.At(45, 45)), "#00ff00");
}

TEST_F(Bounds, AVectorPageCountsTheBytesItPrintsAndNoPixels) {
    // One rectangle, filled and outlined by a hairline, from 100,100 to 4700,3500. An SVG page
    // at 96 dpi is 960 x 720 (0.2 a unit): the rectangle spans 20..940 x 20..700; a PDF page
    // is its physical size, 720 x 540 points (0.15): 15..705 x 15..525. Counted: 5 points
    // measured; the fill's 4 segments, the stroke's 4, the 8 vertices of the hairline's pen
    // polygon and its 4 round turns at a quarter of them each, 8: 20 a stroke pass (a PDF
    // strokes twice), 64 units a segment; a unit a row the upright sides cross, once for the
    // fill and twice for the stroke's two edges (SVG 2 x 680 rows, PDF 2 x 510); no pixels; and
    // 8 units a byte of the estimate: a path of a move, three lines and a close (4 x 46 + 48
    // = 232) written once with both styles (SVG 256 + 384, PDF 384 + 512).
    const std::vector<uint8_t> bytes =
        Make(kHead + "rectangle corner1=100,100 corner2=4700,3500 fill=solid fill-colour=#ff0000 "
                     "colour=#000000 pen-width=0\nend\n");
    const struct {
        Format format;
        uint64_t segments, rows, outputBytes;
    } rows[] = {
        {Format::Svg, 4 + 20, 3 * 1360, 232 + 256 + 384},
        {Format::Pdf, 4 + 2 * 20, 3 * 1020, 232 + 384 + 512},
    };
    for (const auto &row : rows) {
        std::vector<uint8_t> out;
        const RenderResult r = Render(bytes, row.format, out);
        EXPECT_EQ(r.status, RenderStatus::Drawn) << Name(row.format);
        EXPECT_EQ(r.work.paintPixels, 0u) << Name(row.format);
        EXPECT_EQ(r.work.pathSegments, row.segments) << Name(row.format);
        EXPECT_EQ(r.work.edgeRows, row.rows) << Name(row.format);
        EXPECT_EQ(r.work.outputBytes, row.outputBytes) << Name(row.format);
        EXPECT_EQ(r.work.units, 5 + 64 * row.segments + row.rows + 8 * row.outputBytes)
            << Name(row.format);
        // No share per page pixel: the floor and 49,152 an input byte.
        EXPECT_EQ(r.work.budget, (uint64_t{1} << 24) + 49152u * bytes.size()) << Name(row.format);
    }

    // Dashed hairline circles of 4 million pixels' radius (just inside the device range), eight
    // to a group that makes them so: some 4 million units each on an SVG page and more on a
    // PDF page (two stroke passes), for some 50 input bytes, 2.5 million of budget. The vector
    // pages are drawn in part.
    const std::string circles =
        kHead + "line from=0,0 to=1,1 line=dash colour=#ff0000 pen-width=0\n" +
        Repeat(8,
               [](int) {
                   return "group kind=20 members=8 box=0,0,1,1 resize=32766,32766 fill=hollow\n" +
                          Repeat(8, [](int) {
                              return std::string(
                                  "ellipse corner1=-6,-6 corner2=6,6 fill=hollow line=dash\n");
                          });
               }) +
        "end\n";
    const std::vector<uint8_t> hostile = Make(circles);
    for (Format format : {Format::Svg, Format::Pdf}) {
        std::vector<uint8_t> out;
        const RenderResult r = Render(hostile, format, out);
        EXPECT_EQ(r.status, RenderStatus::DrawnInPart) << Name(format);
        EXPECT_LE(r.work.units, r.work.budget) << Name(format);
        EXPECT_GT(r.work.figuresLeftOut, 0u) << Name(format);
        EXPECT_GT(r.work.figuresDrawn, 2u) << Name(format);
        ASSERT_FALSE(r.notes.empty()) << Name(format);
        EXPECT_NE(r.notes[0].find("drawn in part: its work passed the budget"), std::string::npos)
            << r.notes[0];
        EXPECT_FALSE(out.empty());
    }
}

TEST_F(Bounds, ManyHatchColoursAreDrawnWholeThroughABoundedCache) {
    // 300 hatch colours, then the first and the last again. The cache keeps 256 tiles: the
    // first colour has gone by the end and is made again, the last is still kept. Each tile
    // is 10 x 10 pixels at 96 dpi (48 x 0.2, rounded): 301 tiles, 30,100 pixels.
    auto square = [](int i, int colour) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%06x", colour);
        return "rectangle corner1=" + std::to_string(i % 100 * 40) + "," +
               std::to_string(i / 100 * 40) + " corner2=" + std::to_string(i % 100 * 40 + 20) +
               "," + std::to_string(i / 100 * 40 + 20) + " fill=cross fill-colour=#" + hex +
               " line=none\n";
    };
    std::string source = kHead;
    for (int i = 0; i < 300; ++i) {
        source += square(i, i + 1);
    }
    source += square(300, 1) + square(301, 300) + "end\n";
    std::vector<uint8_t> bytes = Make(source);
    std::vector<uint8_t> out;
    RenderResult r = Render(bytes, Format::Svg, out);
    EXPECT_EQ(r.status, RenderStatus::Drawn);
    EXPECT_EQ(r.work.figuresDrawn, 302u);
    EXPECT_EQ(r.work.patternPixels, 301u * 100u);
    EXPECT_EQ(Occurrences(out, "<image"), 301u);
    r = Render(bytes, Format::Png, out);
    EXPECT_EQ(r.status, RenderStatus::Drawn);
    EXPECT_EQ(r.work.patternPixels, 301u * 100u);
}

TEST_F(Bounds, PageSizesAreCappedInEveryFormat) {
    TempDir dir;
    std::string wide = dir.File("wide.sgf");
    std::vector<uint8_t> bytes = Make(kWideExtent);
    ASSERT_EQ(bytes.size(), 21u);
    WriteFile(wide, std::string(bytes.begin(), bytes.end()));
    // The default raster is bounded: 13,107 x 13,107 pixels at 96 dpi become the largest
    // square under 2^22 pixels, 2048 x 2048, with a note; the exit status stays 0.
    Result run = Drawview({"render", wide, "-o", dir.File("w.png")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("scaled down to 2048 x 2048 pixels: at 96 dpi the page would have "
                           "171,793,449, past the default bound of 4,194,304"),
              std::string::npos)
        << run.err;
    Image image = LoadPng(dir.File("w.png"));
    EXPECT_EQ(image.width, 2048);
    EXPECT_EQ(image.height, 2048);
    // The SVG page follows the same bound, with the same note (at 96 dpi it would have been
    // 13,107 pixels a side, and budgeted so); PDF keeps its physical size.
    run = Drawview({"render", wide, "-o", dir.File("w.svg")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("scaled down to 2048 x 2048 pixels"), std::string::npos) << run.err;
    EXPECT_NE(ReadFile(dir.File("w.svg")).find("width=\"2048px\""), std::string::npos);
    run = Drawview({"render", wide, "-o", dir.File("w.svg"), "--dpi", "96"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(ReadFile(dir.File("w.svg")).find("width=\"13107px\""), std::string::npos);
    // The SVG page has the same side cap as the raster: at 20,000 dpi the page would be
    // 2.7 million pixels a side.
    run = Drawview({"render", wide, "-o", dir.File("big.svg"), "--dpi", "20000"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("2730625 x 2730625 pixels, past the limit of 16384"), std::string::npos)
        << run.err;
    run = Drawview({"render", Example("house"), "-o", dir.File("big.svg"), "--dpi", "2000"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("20000 x 15000 pixels, past the limit of 16384"), std::string::npos);
    // A raster page holds at most 100 million pixels, whatever its sides: the house (4,800 x
    // 3,600 units) 16,384 pixels wide would be 16,384 x 12,288, 201,326,592 pixels (805 MB).
    // Nothing is written; its SVG, which holds no pixels, is drawn.
    EXPECT_TRUE(RasterPageFits(10000, 10000));
    EXPECT_FALSE(RasterPageFits(10000, 10001));
    EXPECT_FALSE(RasterPageFits(16384, 16384));
    run = Drawview({"render", Example("house"), "-o", dir.File("huge.png"), "--width", "16384"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("16384 x 12288 pixels, 201,326,592 in all, past the limit of "
                           "100,000,000 a raster page holds"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("huge.png")));
    run = Drawview({"render", Example("house"), "-o", dir.File("huge.svg"), "--width", "16384"});
    EXPECT_EQ(run.status, 0) << run.err;
    // An explicit size is taken up to the cap, with no note.
    run = Drawview({"render", Example("house"), "-o", dir.File("h.png"), "--dpi", "300"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
}

TEST_F(Bounds, TheSlowFuzzFindingCostsASmallShareOfItsBudget) {
    // Four groups and three arcs under extreme transforms, far off the page and past the
    // device range (the wide dashed rounded rectangle before them is drawn). The finding
    // ends inside a record's framing, so it is drawn as far as that and counted damaged.
    std::string text =
        ReadFile(std::string(DRAWVIEW_FUZZ_DIR) + "/regressions/render/slow-transformed-arcs");
    ASSERT_FALSE(text.empty());
    std::vector<uint8_t> bytes(text.begin(), text.end());
    for (Format format : {Format::Png, Format::Svg, Format::Pdf}) {
        std::vector<uint8_t> out;
        RenderResult r = Render(bytes, format, out, format == Format::Pdf ? 0 : 128);
        EXPECT_EQ(r.status, RenderStatus::Damaged) << Name(format);
        EXPECT_LT(static_cast<double>(r.work.units), 0.02 * r.work.budget) << Name(format);
        EXPECT_EQ(r.work.figuresPastRange + r.work.figuresOffPage, 3u) << Name(format);
    }
}

TEST_F(Bounds, TheSameDrawingGivesTheSameBytesAloneInSequenceAndInThreads) {
    std::string houseText = ReadFile(Example("house")), textText = ReadFile(Example("text"));
    std::vector<uint8_t> house(houseText.begin(), houseText.end());
    std::vector<uint8_t> text(textText.begin(), textText.end());
    for (Format format : {Format::Svg, Format::Pdf, Format::Png}) {
        std::vector<uint8_t> first, other, again;
        ASSERT_TRUE(Render(house, format, first).Ok());
        // Other drawings in between move cairo's process-wide counters on.
        ASSERT_TRUE(Render(text, format, other).Ok());
        ASSERT_TRUE(Render(Make(kTinyHatches), format, other).Ok());
        ASSERT_TRUE(Render(house, format, again).Ok());
        EXPECT_EQ(first, again) << Name(format);
        std::vector<std::vector<uint8_t>> outs(4);
        std::vector<std::thread> threads;
        for (auto &out : outs) {
            threads.emplace_back([&, format] {
                for (int k = 0; k < 3; ++k) {
                    Render(k == 1 ? text : house, format, out);
                }
            });
        }
        for (std::thread &t : threads) {
            t.join();
        }
        for (const auto &out : outs) {
            EXPECT_EQ(out, first) << Name(format) << " in a thread";
        }
    }
    // Alone, in another process: the same bytes too.
    TempDir dir;
    Result run = Drawview({"render", Example("house"), "-o", dir.File("h.svg")});
    ASSERT_EQ(run.status, 0);
    std::vector<uint8_t> svg;
    Render(house, Format::Svg, svg);
    EXPECT_EQ(ReadFile(dir.File("h.svg")), std::string(svg.begin(), svg.end()));
    // The PDF carries no date, unless SOURCE_DATE_EPOCH names one.
    std::vector<uint8_t> pdf;
    Render(house, Format::Pdf, pdf);
    EXPECT_EQ(Occurrences(pdf, "/CreationDate"), 0u);
    EXPECT_EQ(Occurrences(pdf, "/ModDate"), 0u);
    setenv("SOURCE_DATE_EPOCH", "86400", 1);
    EXPECT_TRUE(Render(house, Format::Pdf, pdf).notes.empty());
    EXPECT_EQ(Occurrences(pdf, "/CreationDate (19700102000000Z)"), 1u);
    // A value that is no time gives no date, and says so.
    for (const char *wrong :
         {"yesterday", "86400s", "-1", "253402300800", "99999999999999999999"}) {
        setenv("SOURCE_DATE_EPOCH", wrong, 1);
        RenderResult r = Render(house, Format::Pdf, pdf);
        EXPECT_EQ(Occurrences(pdf, "/CreationDate"), 0u) << wrong;
        ASSERT_EQ(r.notes.size(), 1u) << wrong;
        EXPECT_EQ(r.notes[0], std::string("SOURCE_DATE_EPOCH ") + wrong +
                                  " is not whole seconds since 1970 up to the year 9999; the PDF "
                                  "carries no date");
        EXPECT_EQ(r.status, RenderStatus::Drawn) << wrong;
    }
    unsetenv("SOURCE_DATE_EPOCH");
}

TEST_F(Bounds, EachPageTakesItsMemoryBeforeItIsMadeAndGivesItBack) {
    struct Counting : PageMemory {
        uint64_t held = 0, peak = 0;
        int acquired = 0, released = 0;
        void Acquire(uint64_t bytes) override {
            held += bytes;
            peak = std::max(peak, held);
            ++acquired;
        }
        void Release(uint64_t bytes) override {
            held -= bytes;
            ++released;
        }
    } memory;
    std::string houseText = ReadFile(Example("house"));
    std::vector<uint8_t> house(houseText.begin(), houseText.end());
    RenderOptions options;
    options.memory = &memory;
    std::vector<uint8_t> out;
    // A raster: its pixels (960 x 720 x 4 bytes), twice for the PNG made from them.
    ASSERT_TRUE(RenderDrawing(filter_, house, options, out).Ok());
    EXPECT_EQ(memory.peak, 2u * 4u * 960u * 720u);
    options.format = Format::Svg;
    ASSERT_TRUE(RenderDrawing(filter_, house, options, out).Ok());
    EXPECT_EQ(memory.peak, 64u << 20);
    cairo_surface_t *image = nullptr;
    MemorySource source(house);
    ASSERT_TRUE(RenderImage(filter_, source, options, &image).Ok());
    cairo_surface_destroy(image);
    EXPECT_EQ(memory.acquired, 3);
    EXPECT_EQ(memory.released, 3);
    EXPECT_EQ(memory.held, 0u);
    // A page refused for its size takes nothing.
    options.dpi = 20000;
    EXPECT_FALSE(RenderDrawing(filter_, house, options, out).Ok());
    EXPECT_EQ(memory.acquired, 3);
}

TEST(FontCache, KeepsAtMostItsBoundOfFaces) {
    VwFontDesc font{};
    for (int i = 0; i < 200; ++i) {
        std::string name = "No Such Face " + std::to_string(i);
        std::memcpy(font.faceName, name.data(), name.size());
        font.faceName[name.size()] = 0;
        auto held = ResolveFont(font);
        EXPECT_NE(held->face, nullptr);
        EXPECT_LE(CachedFonts(), kMaxCachedFonts);
    }
    EXPECT_EQ(CachedFonts(), kMaxCachedFonts);
}

} // namespace

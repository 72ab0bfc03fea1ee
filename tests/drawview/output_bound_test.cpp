// output_bound_test.cpp: an SVG's and a PDF's bytes held to the bound of their input, the
// estimate above what cairo writes, and ordinary drawings whole.
#include "ordinary_drawings.h"
#include "support.h"

#include "host/make/make_source.h"
#include "host/render/render_output.h"
#include "host/session/filter_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace drawtest;
using namespace drawview;

namespace {

// Renders drawings to SVG and PDF and compares three sizes: the bytes written, the estimate the
// renderer reports, and the bound that follows from the input's length. The fixture loads the
// filter, Make turns source text into a drawing's bytes, and Render draws those bytes with the
// loaded filter. The first test expects varied drawings to come out whole with the estimate at or
// above the real size; the second feeds small inputs that ask for large output and expects figures
// to be left out, with a note, where the bound requires it.
class OutputBound : public ::testing::Test {
  protected:
    // Runs before each test with a fresh fixture. A fatal failure here makes GoogleTest skip the
    // test body, so no test renders with a filter that failed to load.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(LoadFilter(DRAWVIEW_FILTER, filter_, error)) << error;
    }

    // A failed make is recorded without stopping the test, so the caller still gets whatever is in
    // bytes. The runLength flag is passed on to MakeDrawing.
    std::vector<uint8_t> Make(const std::string &source, bool runLength = false) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(MakeDrawing(source, "b.src", runLength, bytes, error)) << error;
        return bytes;
    }

    RenderResult Render(const std::vector<uint8_t> &bytes, Format format, std::vector<uint8_t> &out,
                        double dpi = 0) {
        RenderOptions options;
        options.format = format;
        options.dpi = dpi;
        return RenderDrawing(filter_, bytes, options, out);
    }

    Filter filter_;
};

// Labels for messages only; anything but SVG reads as PDF, so it suits just the two formats these
// tests loop over.
const char *Name(Format f) { return f == Format::Svg ? "SVG" : "PDF"; }

// Leaves the source open: the caller appends its figures and then the end line. At 960 units to 2
// inches, the default side of 4800 is a page of 10 inches.
std::string Header(int side = 4800) {
    return "version 1\nbackground #ffffff\nextent 0 0 " + std::to_string(side) + " " +
           std::to_string(side) + "\nobject-version 5\n";
}

std::string Repeated(const std::string &line, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) {
        s += line;
    }
    return s;
}

// One figure of each family and pen, fill and text variant, a few of each at other places.
std::string Families() {
    std::string s = Header();
    s += "font id=1 face=\"Sans\" height=-120\nfont id=2 face=\"Serif\" height=-400 weight=700\n";
    const char *figures[] = {
        "rectangle corner1=100,100 corner2=900,700 fill=solid fill-colour=#e8c890 colour=#000000 "
        "pen-width=12",
        "rectangle corner1=1000,100 corner2=1900,700 fill=cross fill-colour=#204080 colour=#000000 "
        "pen-width=0",
        "rectangle corner1=2000,100 corner2=2900,700 fill=diagonal-cross fill-colour=#20a080 "
        "line=none",
        "ellipse corner1=3000,100 corner2=4700,1700 fill=forward-diagonal fill-colour=#802020 "
        "colour=#0000ff line=dash pen-width=20",
        "ellipse corner1=-32000,-32000 corner2=32000,32000 fill=hollow colour=#ff0000 pen-width=0",
        "rounded-rectangle corner1=100,800 corner2=900,1600 limit=200 fill=solid "
        "fill-colour=#704020 colour=#000000 line=dash-dot pen-width=8",
        "arc corner1=1000,800 corner2=1900,1600 start=1900,1200 end=1000,1200 colour=#000000 "
        "line=dot pen-width=10",
        "pie corner1=2000,800 corner2=2900,1600 start=2900,1200 end=2450,800 fill=vertical "
        "fill-colour=#00ff00 colour=#000000",
        "chord corner1=3000,1800 corner2=4700,2600 start=4700,2200 end=3000,2200 fill=solid "
        "fill-colour=#abcdef colour=#123456 pen-width=30",
        "line from=100,1700 to=4700,1750 colour=#333333 pen-width=0",
    };
    for (const char *f : figures) {
        s += std::string(f) + "\n";
    }
    // The last point lies far outside the 4800-unit page, so the hatch and outline cover a shape
    // much larger than what shows.
    s += "polygon fill=horizontal fill-colour=#405060 colour=#000000 pen-width=4\n"
         "points 100,2000 900,2100 500,2900 1200,2400 -30000,30000\n";
    s += "closed-smooth fill=solid fill-colour=#a08060 colour=#806040 pen-width=6\n"
         "points 1900,2800 2300,2800 2500,3500 1700,3500\n";
    s += "curve fill=hollow colour=#000000 line=dash pen-width=0\n"
         "points 100,3000 400,2800 800,3400 1200,3000 1500,3200\n";
    // The doubled backslashes put the escape itself, such as \xe9, into the make source rather
    // than the raw byte.
    s += "text font=1 height=-120 at=100,4000 align=left+baseline string=\"Plain text, "
         "digits 0123456789 and accents: caf\\xe9 na\\xefve\"\n";
    s += "text font=2 height=-400 at=100,4600 align=left+baseline text-style=underline+strike "
         "string=\"Bold, struck and underlined\"\n";
    // Reuses font 1, declared at -120, with a height of its own on the text line, giving very
    // large glyph outlines.
    s += "text font=1 height=-3000 at=2000,4700 align=centre+baseline string=\"Big\"\n";
    s += "end\n";
    return s;
}

// Every character of Windows-1252 in sixteen faces: a PDF subsets each face, an SVG keeps
// each glyph's outline.
std::string EveryCharacter() {
    std::string all;
    for (int c = 0x21; c <= 0xFF; ++c) {
        const char hex[] = "0123456789abcdef";
        // A quote would end the string and a backslash would start an escape, so both are written
        // as hex, as are codes from 0x7F up. For 0xE9, c >> 4 is 14 and c & 15 is 9, which gives
        // \xe9.
        if (c == '"' || c == '\\' || c >= 0x7F) {
            all += std::string("\\x") + hex[c >> 4] + hex[c & 15];
        } else {
            all += static_cast<char>(c);
        }
    }
    std::string s = Header();
    int id = 0;
    for (const char *face : {"Sans", "Serif", "Sans Mono", "Sans Condensed"}) {
        for (const char *style : {"weight=400 italic=0", "weight=700 italic=0",
                                  "weight=400 italic=1", "weight=700 italic=1"}) {
            // Ids run from 1 to 16 and also set the line's place: the first text is at y 300 and
            // the last at 3300, inside the page.
            ++id;
            s += "font id=" + std::to_string(id) + " face=\"" + face + "\" height=-60 " + style +
                 "\ntext font=" + std::to_string(id) + " height=-60 at=10," +
                 std::to_string(100 + 200 * id) + " align=left+baseline string=\"" + all + "\"\n";
        }
    }
    return s + "end\n";
}

TEST_F(OutputBound, TheEstimateHoldsWhatCairoWritesAndOrdinaryDrawingsStayWhole) {
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    for (const char *example : {"house", "chart", "diagram", "text"}) {
        // The examples are drawn from their file's bytes directly; the later cases go through Make
        // first.
        const std::string text = ReadFile(Example(example));
        cases.push_back({example, {text.begin(), text.end()}});
    }
    cases.push_back({"families", Make(Families())});
    cases.push_back({"every character", Make(EveryCharacter())});
    for (uint32_t seed : {3u, 17u, 40u}) {
        cases.push_back({"ordinary " + std::to_string(seed), Make(OrdinaryDrawing(seed, 120))});
    }
    for (const Case &c : cases) {
        for (Format format : {Format::Svg, Format::Pdf}) {
            // Nine drawings, two formats and three resolutions make 54 renderings, so the estimate
            // is tried at very different scales.
            for (double dpi : {0.0, 12.0, 600.0}) {
                std::vector<uint8_t> out;
                RenderResult r = Render(c.bytes, format, out, dpi);
                const std::string where =
                    c.name + " as " + Name(format) + " at " + std::to_string(dpi) + " dpi";
                // The last note is preferred as the explanation; the check for empty comes first
                // because back() on an empty vector is undefined.
                EXPECT_EQ(r.status, RenderStatus::Drawn)
                    << where << ": " << (r.notes.empty() ? r.error : r.notes.back());
                EXPECT_EQ(r.output.figuresLeftOut, 0u) << where;
                // The bound is 16 MiB plus 64 bytes for each byte of input: a drawing of 1,000
                // bytes may become 16,841,216.
                EXPECT_EQ(r.output.bound, (uint64_t{16} << 20) + 64 * c.bytes.size()) << where;
                EXPECT_LE(out.size(), r.output.bytes) << where;
            }
        }
    }
}

TEST_F(OutputBound, HostileDrawingsStayWithinTheBoundAndSaySo) {
    // 320 sizes of the same 150 characters, 92 of them distinct: an SVG keeps an outline per
    // glyph, face and size (16.8 MB of SVG for 67 KB, whole).
    std::string sizes = Header() + "font id=1 face=\"Sans\" height=-20\n";
    std::string line;
    // Cycles through the 94 printable codes from 0x21 to 0x7E and skips the quote and the
    // backslash, so nothing needs escaping. The loop stops on the line's length, not on c.
    for (int c = 0; line.size() < 150; ++c) {
        const char ch = static_cast<char>(0x21 + c % 94);
        if (ch != '"' && ch != '\\') {
            line += ch;
        }
    }
    // Heights go from 20 to 339 and y from 100 to 4566, so each line starts on the page and no two
    // share a size.
    for (int i = 0; i < 320; ++i) {
        sizes += "text font=1 height=-" + std::to_string(20 + i) + " at=10," +
                 std::to_string(100 + 14 * i) + " align=left+baseline string=\"" + line + "\"\n";
    }
    // Figures whose bodies are runs of one byte: a few bytes each in the file.
    const std::string rectangles = Header() +
                                   Repeated("rectangle corner1=257,257 corner2=257,257 fill=solid "
                                            "fill-colour=#010101 colour=#010101 pen-width=257\n",
                                            60000) +
                                   "end\n";
    // Point lists of 2^18 points all alike, each record a run.
    std::string points = "points";
    // One line holds 16,000 points and a polyline has 16 such lines, 256,000 points; the six
    // polylines together have 1,536,000. 257 is 0x0101, two equal bytes as a 16-bit value.
    for (int i = 0; i < 16000; ++i) {
        points += " 257,257";
    }
    const std::string polylines =
        Header() +
        Repeated("polyline fill=hollow colour=#010101 pen-width=0\n" + Repeated(points + "\n", 16),
                 6) +
        "end\n";
    struct Case {
        const char *name;
        std::string source;
        bool runLength;
        // The order must match the index in the check below, 0 for SVG and 1 for PDF. The text
        // case is cut only as SVG, which keeps outlines for every size.
        bool cut[2]; // in SVG, PDF: the bound leaves figures out
    } cases[] = {
        {"320 text sizes", sizes + "end\n", false, {true, false}},
        {"60,000 rectangles of runs", rectangles, true, {false, false}},
        {"run-length point lists", polylines, true, {true, true}},
    };
    for (const Case &c : cases) {
        const std::vector<uint8_t> bytes = Make(c.source, c.runLength);
        // Worked out from the input here instead of read from the result, so the renderer's own
        // figure is not checked against itself. An input of 67,000 bytes gives 21,065,216.
        const uint64_t bound = 16777216 + 64 * static_cast<uint64_t>(bytes.size());
        for (Format format : {Format::Svg, Format::Pdf}) {
            std::vector<uint8_t> out;
            RenderResult r = Render(bytes, format, out);
            const std::string where = std::string(c.name) + " as " + Name(format);
            // Checked both ways: a case marked false fails if even one figure is left out.
            EXPECT_EQ(r.output.figuresLeftOut > 0, c.cut[format == Format::Svg ? 0 : 1]) << where;
            // A drawing cut short must still count as Ok. Failure here ends the whole test, so the
            // remaining cases are not run.
            ASSERT_TRUE(r.Ok()) << where << ": " << r.error;
            EXPECT_LE(out.size(), bound) << where;
            EXPECT_LE(out.size(), r.output.bytes) << where;
            EXPECT_LE(r.output.bytes, bound) << where;
            if (r.output.figuresLeftOut > 0) {
                EXPECT_EQ(r.status, RenderStatus::DrawnInPart) << where;
                ASSERT_FALSE(r.notes.empty()) << where;
                // Searching backwards from position 0 can match only at the start, so this is a
                // prefix test on the last note.
                EXPECT_EQ(
                    r.notes.back().rfind("drawn in part: the document passed its bound of ", 0), 0u)
                    << where << ": " << r.notes.back();
            }
            // Printed for passing cases too, to show how close each estimate comes to the real
            // size and to the bound.
            std::printf("%s: %zu bytes in, %zu out, estimate %llu, bound %llu, %u drawn, %u left "
                        "out\n",
                        where.c_str(), bytes.size(), out.size(),
                        static_cast<unsigned long long>(r.output.bytes),
                        static_cast<unsigned long long>(bound), r.work.figuresDrawn,
                        r.output.figuresLeftOut);
        }
    }
}

} // namespace

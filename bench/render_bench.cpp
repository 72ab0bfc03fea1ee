// render_bench.cpp: drawview's worst render cost per input KB, over the render fuzz corpus and
// a generated hostile set, for each format, against the house example in the same run.
//
// Every drawing is rendered as the tool renders it (RenderDrawing, default options: PNG and
// SVG at 96 dpi with the default raster bound, PDF at its physical size). Inputs under 1 KB
// count as 1 KB, since a page costs something whatever the input. Printed per format: the
// house's milliseconds per KB, the worst of the corpus and of the hostile set, and their
// ratio to the house; then every hostile drawing with its time, counted work, share of the
// budget, status and output bytes. First, each example's PNG render time and file size. Run by
// scripts/bench.sh; not part of the tests. `render_bench SOURCE_DIR OUT_DIR` writes the hostile
// drawings to OUT_DIR instead, to profile one with drawview.
#include "host/make/make_source.h"
#include "host/render/render_output.h"
#include "host/session/filter_loader.h"
#include "host/text/font_resolver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace drawview;

namespace {

// One drawing ready to render. The name labels table rows, and for a hostile drawing it is also
// the stem of the file written to OUT_DIR, so it has to be usable as a file name there.
struct Input {
    std::string name;
    std::vector<uint8_t> bytes;
};

// The three fields come from the same run: Fastest replaces them together, so the result and size
// belong to the time shown. outBytes stays 0 for ImageTimed, which writes no file.
struct Measured {
    double ms = 0;
    RenderResult result;
    size_t outBytes = 0;
};

// The fastest of repeats runs of render, which gives the result and the output's size.
Measured Fastest(int repeats, const std::function<RenderResult(size_t &)> &render) {
    Measured best;
    // Larger than any real time, so the first run always replaces it. With repeats at 0 this value
    // would come back as the time, so callers pass at least 1.
    best.ms = 1e300;
    for (int i = 0; i < repeats; ++i) {
        // Starts from 0 in each run and goes to render by reference, so a callable that reports no
        // size leaves 0 rather than the size of the run before.
        size_t outBytes = 0;
        auto start = std::chrono::steady_clock::now();
        RenderResult result = render(outBytes);
        // The clock covers the whole callable, including setting the options, growing the output
        // vector and freeing what the callable owns when it returns.
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        // The minimum is kept, not the mean, because other load on the machine can only add time.
        // On a tie the earlier run stays.
        if (ms < best.ms) {
            best.ms = ms;
            best.result = result;
            best.outBytes = outBytes;
        }
    }
    return best;
}

// Times a whole render into memory, with no file written. A width of 0 is what callers pass, by
// default, when they ask for no particular width.
Measured RenderTimed(const Filter &filter, const Input &input, Format format, int repeats,
                     int width = 0) {
    // Capturing by reference is fine here because Fastest makes all its calls before it returns.
    return Fastest(repeats, [&](size_t &outBytes) {
        RenderOptions options;
        options.format = format;
        options.width = width;
        // A new vector for each run, so each repeat pays for growing the output and none gains
        // from capacity left by an earlier one.
        std::vector<uint8_t> out;
        RenderResult result = RenderDrawing(filter, input.bytes, options, out);
        outBytes = out.size();
        return result;
    });
}

// The same page drawn onto an image surface and not written: what the image loader does for
// a thumbnail, and the part of a PNG render that the budget bounds.
Measured ImageTimed(const Filter &filter, const Input &input, int repeats, int width) {
    // The size argument is left unnamed and untouched, so Fastest records 0 output bytes.
    return Fastest(repeats, [&](size_t &) {
        RenderOptions options;
        options.width = width;
        // Built again for each run, so no repeat depends on where the last one left the source.
        MemorySource source(input.bytes);
        cairo_surface_t *image = nullptr;
        RenderResult result = RenderImage(filter, source, options, &image);
        // The surface belongs to this code once RenderImage has set it. It is freed in every run,
        // or the repeats would pile up page-sized pixel buffers, and the freeing is part of the
        // time. It stays null when no image was made.
        if (image != nullptr) {
            cairo_surface_destroy(image);
        }
        return result;
    });
}

// Milliseconds per KB of input, with the size raised to at least 1 KB. For example 6 ms for 300
// bytes gives 6 ms/KB, while 6 ms for 4096 bytes gives 1.5. The floor keeps tiny inputs from
// getting huge figures and an empty one from dividing by zero.
double PerKb(const Measured &m, const Input &input) {
    return m.ms / std::max(1.0, static_cast<double>(input.bytes.size()) / 1024.0);
}

// Joins line(0) to line(n - 1) in order, with nothing between them, so each callback supplies its
// own newline or leading space. An n of 0 gives an empty string.
std::string Repeat(int n, const std::function<std::string(int)> &line) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += line(i);
    }
    return s;
}

// Drawings made to cost: the cases that were slow or large before the bounds, and others
// aimed at each count (segments, dashes, glyphs, patterns, paint).
std::vector<std::pair<std::string, std::string>> HostileSources() {
    const std::string head = "version 1\nextent 0 0 4800 3600\n";
    // Three nested groups each resize a 1 by 1 box to 300 by 300, so the factors multiply to 27
    // million and small chord coordinates become enormous dashed outlines. The innermost group's
    // members count and the number of chords both come from n and must stay equal.
    auto chords = [&](int n) {
        return head + "line from=0,0 to=1,1 line=dash-dot colour=#0000ff pen-width=0\n" +
               "group kind=20 members=1 box=0,0,1,1 resize=300,300 fill=hollow\n"
               "group kind=20 members=1 box=0,0,1,1 resize=300,300 fill=hollow\n"
               "group kind=20 members=" +
               std::to_string(n) + " box=0,0,1,1 resize=300,300 fill=hollow\n" +
               Repeat(n,
                      [](int i) {
                          // The radius cycles through 1 to 16, so 16 chords are all different,
                          // while 128 draw each of the 16 sizes eight times.
                          std::string r = std::to_string(i % 16 + 1);
                          return "chord corner1=-" + r + ",-" + r + " corner2=" + r + "," + r +
                                 " start=" + r + ",0 end=-" + r + ",0 fill=hollow line=dash-dot\n";
                      }) +
               "end\n";
    };
    // The classes found slow or cut short when the count missed cairo's real cost: hatches on
    // a page drawn well below its natural scale, self-crossing stars, points far off the
    // page, many hatch colours, many text sizes.
    const std::string widest = "version 1\nextent -32768 -32768 -1 -1\n";
    // Points on a circle, each n/2 - 1 steps on from the last. For n = 1000 a step is 499/1000 of
    // a turn, about 179.6 degrees, so nearly every edge passes close to the centre and crosses the
    // others. 499 and 1000 share no factor, so all 1000 positions are visited before the figure
    // closes.
    auto star = [](int n, int cx, int cy, int r) {
        std::string pts;
        for (int i = 0; i < n; ++i) {
            // The product runs from left to right in double, so neither the multiplication by i
            // nor the division by n is done in integers, where it would overflow or truncate.
            const double a = 2 * 3.14159265358979 * (n / 2 - 1) * i / n;
            // Each point starts with a space, so the result can follow the word points directly.
            pts += " " + std::to_string(cx + static_cast<int>(r * std::cos(a))) + "," +
                   std::to_string(cy + static_cast<int>(r * std::sin(a)));
        }
        return pts;
    };
    // Each entry is a name and the drawing's text source. Names should be unique, since they
    // become file names in OUT_DIR and a repeated one would overwrite the earlier drawing.
    std::vector<std::pair<std::string, std::string>> classes = {
        {"hatched-rectangle-widest-page",
         widest +
             "rectangle corner1=-32000,-32000 corner2=32000,32000 fill=cross line=none\nend\n"},
        {"16-hatched-rectangles-widest-page",
         widest +
             Repeat(16,
                    [](int i) {
                        // A 4 by 4 grid with a pitch of 16000 and sides of 15000. Number 5 starts
                        // at -16000,-16000, and number 15 ends at 31000,31000, so the coordinates
                        // stay within signed 16 bits.
                        const int x = -32000 + (i % 4) * 16000, y = -32000 + (i / 4) * 16000;
                        return "rectangle corner1=" + std::to_string(x) + "," + std::to_string(y) +
                               " corner2=" + std::to_string(x + 15000) + "," +
                               std::to_string(y + 15000) + " fill=diagonal-cross line=none\n";
                    }) +
             "end\n"},
        {"star-polygons-1000-points",
         head +
             Repeat(4,
                    [&](int i) {
                        // Four stars centred at x 1200 or 3600 and y 900 or 2700. With a radius of
                        // 1100 the upper pair reaches y = 2000 and the lower pair starts at 1600,
                        // so the rows overlap and also run 200 past the top and bottom of the
                        // page.
                        return "polygon fill=solid fill-colour=#ff0000 colour=#000000\npoints" +
                               star(1000, 1200 + (i % 2) * 2400, 900 + (i / 2) * 1800, 1100) + "\n";
                    }) +
             "end\n"},
        {"far-off-points", head +
                               Repeat(30,
                                      [](int i) {
                                          std::string pts;
                                          for (int k = 0; k < 129; ++k) {
                                              // Scatters values over -32767 to 32767 the same way
                                              // in every run. For i = 0 and k = 1 it gives 7919 -
                                              // 32767 = -24848. The largest sum before the
                                              // remainder is about 4 million, well within int.
                                              const int far =
                                                  (k * 7919 + i * 104729) % 65535 - 32767;
                                              // Odd k puts x far off and every third k puts y far
                                              // off, so edges keep leaving the page and coming
                                              // back: k = 1 is far in x only, k = 2 is the near
                                              // point 2402,1798, and k = 3 is far in both.
                                              pts += " " + std::to_string(k % 2 ? far : 2400 + k) +
                                                     "," + std::to_string(k % 3 ? 1800 - k : far);
                                          }
                                          // Pen widths run from 0 to 87, so the same kind of
                                          // outline is tried thin and thick.
                                          return "polygon fill=cross colour=#000000 pen-width=" +
                                                 std::to_string(i * 3) + "\npoints" + pts + "\n";
                                      }) +
                               "end\n"},
        {"300-hatch-colours",
         head +
             Repeat(300,
                    [](int i) {
                        char colour[16];
                        // The largest value, 299 * 4099 + 1 = 1225602, fits in six hex digits, so
                        // the 300 colours are all different and the text needs 8 of the 16 bytes,
                        // counting the terminator.
                        std::snprintf(colour, sizeof colour, "#%06x", i * 4099 + 1);
                        // 20 columns by 15 rows at a pitch of 240 cover the 4800 by 3600 page
                        // exactly. Each square is 200 wide, which leaves gaps of 40, so no colour
                        // hides another.
                        return "rectangle corner1=" + std::to_string((i % 20) * 240) + "," +
                               std::to_string((i / 20) * 240) +
                               " corner2=" + std::to_string((i % 20) * 240 + 200) + "," +
                               std::to_string((i / 20) * 240 + 200) +
                               " fill=cross fill-colour=" + colour + " line=none\n";
                    }) +
             "end\n"},
        {"320-text-sizes",
         head + "font id=1 height=-40 face=\"DejaVu Sans\"\n" +
             Repeat(320,
                    [](int i) {
                        // The sizes run from 8 to 965 in steps of 3 and none repeats, so glyphs
                        // drawn at one size are no help to the next. The 8 columns and 40 rows
                        // keep every starting point on the page.
                        return "text font=1 height=-" + std::to_string(8 + i * 3) +
                               " at=" + std::to_string((i % 8) * 600) + "," +
                               std::to_string((i / 8) * 90) +
                               " string=\"The quick brown fox jumps over the lazy dog " +
                               std::to_string(i) + "\"\n";
                    }) +
             "end\n"},
    };
    // These go after the classes above, and every table and tie between equal costs follows that
    // order.
    std::vector<std::pair<std::string, std::string>> earlier = {
        {"huge-dashed-pie",
         head + "line from=0,0 to=1,1 line=dash colour=#ff0000 pen-width=0\n"
                "group kind=20 members=1 box=0,0,1,1 resize=32766,32766 fill=hollow\n"
                "group kind=20 members=1 box=0,0,1,1 resize=300,300 fill=hollow\n"
                "pie corner1=-10,-10 corner2=10,10 start=10,0 end=0,-10 fill=solid\nend\n"},
        {"nested-dashed-chords", chords(16)},
        {"nested-dashed-chords-x8", chords(128)},
        // Just inside the device range: a dashed circle of 4 million pixels' radius.
        {"dashed-circle-at-range",
         head + "line from=0,0 to=1,1 line=dash colour=#ff0000 pen-width=0\n"
                "group kind=20 members=1 box=0,0,1,1 resize=32766,32766 fill=hollow\n"
                "ellipse corner1=-6,-6 corner2=6,6 fill=hollow line=dash\nend\n"},
        {"giant-em-glyphs",
         head + "font id=1 height=-5000 face=\"DejaVu Sans\"\n" +
             "group kind=20 members=94 box=0,0,1,1 resize=9,9 fill=hollow\n" +
             Repeat(94,
                    [](int i) {
                        // The longest line is about 70 characters, so it fits in 96 bytes.
                        char line[96];
                        // The codes 33 to 126 are the 94 printable ASCII characters other than
                        // space, which matches members=94 in the group. They are written as \x
                        // escapes because a raw quote or backslash would interfere with the quoted
                        // string.
                        std::snprintf(line, sizeof line,
                                      "text font=1 height=-5000 at=%d,360 align=left+baseline "
                                      "string=\"\\x%02x\"\n",
                                      i * 5, 33 + i);
                        return std::string(line);
                    }) +
             "end\n"},
        // Bitmap glyphs just under the outline size, many of them.
        {"many-large-bitmap-glyphs",
         head + "font id=1 height=-300 face=\"DejaVu Sans\"\n" +
             Repeat(40,
                    [](int i) {
                        // 40 lines of 200 equal letters make 8000 glyphs from only 26 shapes,
                        // since the letter returns to A after Z. The cost is in drawing the glyphs
                        // many times, not in making many different ones.
                        return "text font=1 height=-300 at=0," + std::to_string(i * 90) +
                               " string=\"" + std::string(200, static_cast<char>('A' + i % 26)) +
                               "\"\n";
                    }) +
             "end\n"},
        {"widest-extent", "version 1\nextent -32768 -32768 -1 -1\nend\n"},
        {"tiny-hatched-rectangles",
         head +
             Repeat(100,
                    [](int i) {
                        // Squares of side 20 at a pitch of 40, the last ending at x = 3980. The
                        // area painted is small, so what counts is the cost of setting up each
                        // hatch.
                        return "rectangle corner1=" + std::to_string(i * 40) +
                               ",100 corner2=" + std::to_string(i * 40 + 20) +
                               ",120 fill=cross line=none\n";
                    }) +
             "end\n"},
        {"distinct-full-page-hatches", head +
                                           Repeat(300,
                                                  [](int i) {
                                                      char colour[16];
                                                      // Each rectangle has its own colour, up to 299 * 977
                                                      // = 292123, and covers the full page, so both the
                                                      // pattern and the painting are paid for 300 times.
                                                      std::snprintf(colour, sizeof colour, "#%06x",
                                                                    i * 977);
                                                      return std::string("rectangle corner1=0,0 "
                                                                         "corner2=4800,3600 "
                                                                         "fill=diagonal-cross "
                                                                         "fill-colour=") +
                                                             colour + " line=none\n";
                                                  }) +
                                           "end\n"},
        {"full-page-fills", head +
                                Repeat(400,
                                       [](int) {
                                           // The index is ignored: the same rectangle, larger than
                                           // the page by 100 on each side, is painted 400 times
                                           // over itself.
                                           return std::string(
                                               "rectangle corner1=-100,-100 corner2=4900,3700 "
                                               "fill=solid fill-colour=#00ff00 "
                                               "colour=#000000 pen-width=40\n");
                                       }) +
                                "end\n"},
        {"long-dashed-zigzag", head + "polyline fill=hollow line=dot colour=#000000\npoints" +
                                   Repeat(4000,
                                          [](int i) {
                                              // Each segment crosses the full width while y moves
                                              // down by 1, so 3999 segments of about 4800 units
                                              // make some 19 million units of dotted line from a
                                              // small input. After 3600 points y starts again at
                                              // 0.
                                              return " " + std::to_string(i % 2 ? 4800 : 0) + "," +
                                                     std::to_string(i % 3600);
                                          }) +
                                   "\nend\n"},
        {"zigzag-polygon-fill", head + "polygon fill=solid fill-colour=#ff0000 line=none\npoints" +
                                    Repeat(4000,
                                           [](int i) {
                                               // A step of 13 takes y down the page and round again
                                               // about 14 times in 4000 points, so the sweeps cross
                                               // each other. 13 shares no factor with 3600, so no y
                                               // comes back until 3600 points later.
                                               return " " + std::to_string(i % 2 ? 4800 : 0) + "," +
                                                      std::to_string((i * 13) % 3600);
                                           }) +
                                    "\nend\n"},
        {"wide-round-pen-zigzag", head +
                                      "polyline fill=hollow colour=#000000 pen-width=3000\npoints" +
                                      Repeat(3000,
                                             [](int i) {
                                                 // The pen is 3000 wide on a page 3600 high, so each
                                                 // of the 2999 segments covers most of the page and
                                                 // overlaps nearly all the others.
                                                 return " " + std::to_string(i % 2 ? 4800 : 0) +
                                                        "," + std::to_string((i * 7) % 3600);
                                             }) +
                                      "\nend\n"},
        {"huge-bezier-loops", head +
                                  "line from=0,0 to=1,1 colour=#000000 pen-width=0\n"
                                  "group kind=20 members=1 box=0,0,1,1 resize=99,99 fill=hollow\n"
                                  "closed-curve fill=solid fill-colour=#ff00ff\npoints" +
                                  Repeat(3001,
                                         [](int i) {
                                             // Fixed pseudo-random points from -1000 to 999: i = 1
                                             // gives 919,-271. The largest product, 3000 * 104729,
                                             // is about 314 million and fits in int. 3001 is 3 *
                                             // 1000 + 1, the count a chain of cubic Beziers takes,
                                             // with one start point and three more for each piece.
                                             return " " + std::to_string((i * 7919) % 2000 - 1000) +
                                                    "," +
                                                    std::to_string((i * 104729) % 2000 - 1000);
                                         }) +
                                  "\nend\n"},
    };
    classes.insert(classes.end(), earlier.begin(), earlier.end());
    return classes;
}

// One figure of each family, filling the page, for the cost per counted unit at three page
// scales (the natural one, a seventh and a 64th, by the width asked).
std::vector<std::pair<std::string, std::string>> FamilySources() {
    const std::string head = "version 1\nextent 0 0 4800 3600\n";
    // Ten points, which is 3 * 3 + 1, so one list serves the polygon and both curve families. It
    // starts with a newline because the points go on their own line after the style fields.
    const std::string wave = "\npoints 100,100 900,3400 1700,-500 2500,1800 3300,3500 4100,200 "
                             "4700,1900 100,3500 2400,100 4700,3500\n";
    std::string star = "\npoints";
    for (int i = 0; i < 1001; ++i) {
        // Each point is 500/1001 of a turn from the last, just short of half way round. 500 and
        // 1001 share no factor, so this is one closed star through 1001 points whose edges cross
        // near the centre.
        const double a = 2 * 3.14159265358979 * 500 * i / 1001;
        star += " " + std::to_string(2400 + static_cast<int>(1700 * std::cos(a))) + "," +
                std::to_string(1800 + static_cast<int>(1700 * std::sin(a)));
    }
    star += "\n";
    // The strings have no newline so that a style can be added to the same line. Polygon and star
    // use the same keyword, and only the name decides which points they get.
    const std::vector<std::pair<std::string, std::string>> shapes = {
        {"rectangle", "rectangle corner1=100,100 corner2=4700,3500"},
        {"ellipse", "ellipse corner1=100,100 corner2=4700,3500"},
        {"rounded", "rounded-rectangle corner1=100,100 corner2=4700,3500 limit=600"},
        {"pie", "pie corner1=100,100 corner2=4700,3500 start=4700,1800 end=2400,100"},
        {"polygon", "polygon"},
        {"star", "polygon"},
        {"bezier", "closed-curve"},
        {"smooth", "closed-smooth"},
    };
    // Each style stresses a different cost: a plain fill with outline, a hatch, a dashed outline
    // and a wide pen. Each begins with a space because it is added straight after the shape.
    const std::vector<std::pair<std::string, std::string>> styles = {
        {"plain", " fill=solid fill-colour=#ff0000 colour=#000000"},
        {"hatched", " fill=cross fill-colour=#204080 line=none"},
        {"dashed", " fill=hollow line=dash colour=#000000"},
        {"wide", " fill=solid fill-colour=#ff0000 colour=#000000 pen-width=200"},
    };
    // Gets 8 shapes times 4 styles, 32 drawings, with the styles of one shape next to each other.
    // The slash in names such as star/dashed suits a label but not a plain file name.
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto &[name, shape] : shapes) {
        for (const auto &[style, fields] : styles) {
            std::string body = shape + fields;
            // The points are chosen by name, so a new shape that needs points must be added to
            // these tests. Otherwise it gets only a newline and no points line.
            if (name == "star") {
                body += star;
            } else if (name == "polygon" || name == "bezier" || name == "smooth") {
                body += wave;
            } else {
                body += "\n";
            }
            // Ten of them, so that the page's own cost is a small part.
            out.push_back(
                {name + "/" + style, head + Repeat(10, [&](int) { return body; }) + "end\n"});
        }
    }
    return out;
}

// Reads each entry of dir in full. A directory that cannot be opened gives an empty list instead
// of an exception, because the iterator is made with an error code. The corpus columns then show
// 0.00 and no name.
std::vector<Input> ReadDir(const std::string &dir) {
    std::vector<Input> inputs;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec)) {
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.push_back({entry.path().filename().string(),
                          std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                               std::istreambuf_iterator<char>())});
    }
    // The order of a directory listing is unspecified. Sorting by name makes each run measure the
    // files in the same order.
    std::sort(inputs.begin(), inputs.end(),
              [](const Input &a, const Input &b) { return a.name < b.name; });
    return inputs;
}

} // namespace

// The order matters: the filter is loaded first, then the house and all hostile drawings are made,
// and only then does timing start. Tables are printed as they are measured, so a later failure,
// reported on stderr with exit code 1, leaves the earlier ones on stdout.
int main(int argc, char **argv) {
    std::string sourceDir = argc > 1 ? argv[1] : DRAWFILTER_SOURCE_DIR;
    Filter filter;
    std::string error;
    if (!LoadFilter("", filter, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The yardstick for the format and thumbnail ratios below, so the run stops if it cannot be
    // made.
    Input house{"house", {}};
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(sourceDir + "/examples/house.src");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!MakeDrawing(text, "house.src", false, house.bytes, error)) {
            std::fprintf(stderr, "house.src: %s\n", error.c_str());
            return 1;
        }
    }
    // Corpus files are used as they are read. The hostile drawings are text that MakeDrawing first
    // has to turn into bytes.
    std::vector<Input> corpus = ReadDir(sourceDir + "/fuzz/corpus/render");
    std::vector<Input> hostile;
    for (const auto &[name, source] : HostileSources()) {
        Input input{name, {}};
        // One source that cannot be made ends the run here, before anything is timed, rather than
        // dropping out of the tables unnoticed.
        if (!MakeDrawing(source, name + ".src", false, input.bytes, error)) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
            return 1;
        }
        hostile.push_back(std::move(input));
    }
    // This mode ends before any timing. OUT_DIR must already exist, since opening a file does not
    // create its directory.
    if (argc > 2) {
        // render_bench SOURCE_DIR OUT_DIR: the hostile drawings written out, for profiling one.
        for (const Input &input : hostile) {
            const std::string path = std::string(argv[2]) + "/" + input.name + ".sgf";
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char *>(input.bytes.data()),
                      static_cast<std::streamsize>(input.bytes.size()));
            // Closed before the check because buffered bytes may fail to reach the disk only at
            // this point. The one test then covers a failed open, write or flush.
            out.close();
            if (!out) {
                std::fprintf(stderr, "render_bench: cannot write %s\n", path.c_str());
                return 1;
            }
        }
        return 0;
    }

    // The examples' PNG pages: the time of a whole render in the process and the file's
    // size (bench/png_bench.cpp compares the PNG writer's deflate with zlib's on the same rows).
    std::printf("%-10s %10s %12s\n", "example", "PNG ms", "PNG bytes");
    for (const char *name : {"house", "chart", "diagram", "text"}) {
        std::ifstream in(sourceDir + "/examples/" + name + ".src");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Input example{name, {}};
        if (!MakeDrawing(text, example.name + ".src", false, example.bytes, error)) {
            std::fprintf(stderr, "%s.src: %s\n", name, error.c_str());
            return 1;
        }
        // The fastest of nine runs, more than the tables below use.
        const Measured m = RenderTimed(filter, example, Format::Png, 9);
        std::printf("%-10s %10.2f %12zu\n", name, m.ms, m.outBytes);
    }
    std::printf("\n");

    std::vector<Format> formats;
    for (const FormatInfo &info : kFormats) {
        formats.push_back(info.format);
    }
    // Both arrays are indexed by the format's numeric value, so each Format in kFormats must have
    // a value from 0 up to, but not including, the number of entries there. They start at 0 and
    // empty, which is what prints for a format with no slow render.
    double worstPerUnit[std::size(kFormats)] = {};
    std::string worstPerUnitName[std::size(kFormats)];
    std::printf("%-6s %12s %14s %-34s %14s %-28s %8s %8s\n", "format", "house ms/KB",
                "corpus worst", "(input)", "hostile worst", "(input)", "corpus x", "hostile x");
    for (Format format : formats) {
        // Measured again for each format, because this figure divides both of the row's worst
        // cases and must come from the same kind of output. Noise here would shift both ratios.
        double houseKb = PerKb(RenderTimed(filter, house, format, 5), house);
        double corpusWorst = 0, hostileWorst = 0;
        std::string corpusName, hostileName;
        for (const Input &input : corpus) {
            // A single run for each corpus file, so a chance delay can show in the corpus worst,
            // while the hostile figures are the best of three.
            Measured m = RenderTimed(filter, input, format, 1);
            double v = PerKb(m, input);
            if (v > corpusWorst) {
                corpusWorst = v;
                corpusName = input.name;
            }
            // Time per counted unit: where it is high, the count misses a cost.
            double perUnit = m.ms * 1e6 / std::max<double>(1, m.result.work.units);
            // Milliseconds times 1e6 is nanoseconds, so 30 ms for 6 million units is 5 ns per
            // unit. Renders of 20 ms or less are left out because their fixed cost would outweigh
            // the counted work and give misleadingly high figures.
            if (m.ms > 20 && perUnit > worstPerUnit[static_cast<int>(format)]) {
                worstPerUnit[static_cast<int>(format)] = perUnit;
                worstPerUnitName[static_cast<int>(format)] =
                    input.name + " (" + std::to_string(m.ms) + " ms)";
            }
        }
        for (const Input &input : hostile) {
            double v = PerKb(RenderTimed(filter, input, format, 3), input);
            if (v > hostileWorst) {
                hostileWorst = v;
                hostileName = input.name;
            }
        }
        // The corpus name is cut to 34 characters, the width of its column, so that a long file
        // name does not push the later columns out of line.
        std::printf("%-6s %12.2f %14.2f %-34s %14.2f %-28s %8.1f %8.1f\n", FormatExtension(format),
                    houseKb, corpusWorst, corpusName.substr(0, 34).c_str(), hostileWorst,
                    hostileName.c_str(), corpusWorst / houseKb, hostileWorst / houseKb);
    }
    // Thumbnails at 256 pixels wide: the worst per input KB against the house per KB, as for
    // the formats above, and the slowest whole render against the house's; as PNG files, and
    // as pixels alone (the image loader's way, which writes no PNG: the writer's fixed cost is
    // a large part of the house's small page, so the ratio is larger there).
    for (const bool png : {true, false}) {
        auto timed = [&](const Input &input, int repeats) {
            return png ? RenderTimed(filter, input, Format::Png, repeats, 256)
                       : ImageTimed(filter, input, repeats, 256);
        };
        const Measured houseThumb = timed(house, 5);
        const double houseKb = PerKb(houseThumb, house);
        // Two separate maxima, which may name different drawings: 40 ms for 20 KB is the slower
        // render but only 2 ms/KB, while 10 ms for half a KB counts as 10 ms/KB.
        double worst = 0, worstKb = 0;
        std::string worstName, worstKbName;
        for (const Input &input : hostile) {
            const Measured m = timed(input, 3);
            if (m.ms > worst) {
                worst = m.ms;
                worstName = input.name;
            }
            if (PerKb(m, input) > worstKb) {
                worstKb = PerKb(m, input);
                worstKbName = input.name;
            }
        }
        // The blank line comes before the PNG pass only, so the two thumbnail lines stand
        // together.
        std::printf("%sthumbnails (%s, 256 wide): house %.2f ms/KB, hostile worst %.2f ms/KB "
                    "(%s), %.1fx; slowest %.2f ms (%s) against the house's %.2f ms, %.1fx\n",
                    png ? "\n" : "", png ? "PNG" : "pixels, no PNG written", houseKb, worstKb,
                    worstKbName.c_str(), worstKb / houseKb, worst, worstName.c_str(), houseThumb.ms,
                    worst / houseThumb.ms);
    }
    std::printf("\nns per counted unit, one family at a time (PNG at 960, 137 and 15 pixels "
                "wide; SVG and PDF at their default size):\n%-22s %8s %8s %8s %8s %8s\n",
                "family/style", "png960", "png137", "png15", "svg", "pdf");
    for (const auto &[name, source] : FamilySources()) {
        Input input{name, {}};
        if (!MakeDrawing(source, name + ".src", false, input.bytes, error)) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
            return 1;
        }
        std::printf("%-22s", name.c_str());
        // Nanoseconds per counted unit. The count is raised to at least 1, so a render that
        // counted nothing does not divide by zero.
        auto perUnit = [](const Measured &m) {
            return m.ms * 1e6 / std::max<double>(1, static_cast<double>(m.result.work.units));
        };
        // The family pages are 960 pixels wide at their natural scale, and 960 / 7 is about 137
        // and 960 / 64 is 15. If the count follows the real cost, a row's three figures should be
        // close to each other.
        for (int width : {960, 137, 15}) {
            std::printf(" %8.2f", perUnit(RenderTimed(filter, input, Format::Png, 3, width)));
        }
        for (Format format : {Format::Svg, Format::Pdf}) {
            std::printf(" %8.2f", perUnit(RenderTimed(filter, input, format, 3)));
        }
        std::printf("\n");
    }
    std::printf("\nslowest per counted unit in the corpus (of renders over 20 ms):\n");
    // Reports what the corpus loop above gathered and renders nothing again.
    for (Format format : formats) {
        std::printf("%-6s %8.2f ns per unit  %s\n", FormatExtension(format),
                    worstPerUnit[static_cast<int>(format)],
                    worstPerUnitName[static_cast<int>(format)].c_str());
    }
    std::printf("\n%-28s %-6s %7s %9s %14s %7s %-13s %10s\n", "hostile drawing", "format", "bytes",
                "ms", "units", "budget", "status", "out bytes");
    for (const Input &input : hostile) {
        for (Format format : formats) {
            // Rendered once more, with a single run, so these times can be higher than the
            // best-of-three figures behind the first table.
            Measured m = RenderTimed(filter, input, format, 1);
            const RenderWork &w = m.result.work;
            // Any status other than the two drawn ones is shown as failed.
            const char *status = m.result.status == RenderStatus::Drawn         ? "drawn"
                                 : m.result.status == RenderStatus::DrawnInPart ? "drawn in part"
                                                                                : "failed";
            // The share is 100 * units / budget, so 5 million units of 20 million print as 25.0%.
            // A budget of 0 prints 0.0% instead of dividing by zero. The cast makes the count
            // match %llu whatever integer type it has.
            std::printf("%-28s %-6s %7zu %9.1f %14llu %6.1f%% %-13s %10zu %8.2f\n",
                        input.name.c_str(), FormatExtension(format), input.bytes.size(), m.ms,
                        static_cast<unsigned long long>(w.units),
                        w.budget == 0 ? 0.0 : 100.0 * static_cast<double>(w.units) / w.budget,
                        status, m.outBytes, m.ms * 1e6 / std::max<double>(1, w.units));
        }
    }
    // Comes after the last render, so that no drawing with text still has to be rendered once the
    // fonts are released.
    ReleaseFonts();
    return 0;
}

// ordinary_drawings.cpp: a generator of ordinary drawings for campaigns and their CI sample.
#include "ordinary_drawings.h"

#include <random>

namespace drawtest {

namespace {

// Builds the make source of a random drawing as one string: a header with page, background and
// font, then figures and groups, then the end line. One Dice goes by reference through the
// functions and each draw moves its engine on, so a draw added, dropped or moved changes what
// later draws give for the same seed, and a copied Dice would repeat its numbers. Figures chooses
// between a group and a single figure, calling itself for a group's members; Figure picks a kind
// and completes it with Coord and Style.
class Dice {
  public:
    explicit Dice(uint32_t seed) : engine_(seed) {}
    // A whole number in [lo, hi], from the engine's raw output (its sequence is fixed by
    // the standard; the library's distributions are not).
    int In(int lo, int hi) {
        // Widened to 64 bits before subtracting, so no pair of ints overflows, and the 1 makes hi
        // reachable. In(3, 40) has a span of 38, so a raw 100 gives 3 + 24 = 27.
        const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
        return lo + static_cast<int>(engine_() % span);
    }
    bool OneIn(int n) { return In(0, n - 1) == 0; }

  private:
    std::mt19937 engine_;
};

// Shared by the extent line and Coord, so the near range of coordinates follows the page when its
// size changes.
constexpr int kPageW = 1400, kPageH = 1000;

std::string Colour(Dice &d) {
    static const char *digits = "0123456789abcdef";
    std::string s = "#";
    for (int i = 0; i < 6; ++i) {
        s += digits[d.In(0, 15)];
    }
    return s;
}

// Mostly on or near the page; now and then anywhere in the format's range.
std::string Coord(Dice &d, bool far) {
    // Near values run from -200 to 1600 across and from -200 to 1200 down, so figures may cross
    // the page's edges.
    int x = far ? d.In(-32767, 32767) : d.In(-200, kPageW + 200);
    int y = far ? d.In(-32767, 32767) : d.In(-200, kPageH + 200);
    return std::to_string(x) + "," + std::to_string(y);
}

std::string Style(Dice &d, bool closed) {
    static const char *lines[] = {"solid", "dash", "dot", "dash-dot", "dash-dot-dot", "none"};
    static const char *fills[] = {"solid",    "hollow",           "horizontal",
                                  "vertical", "forward-diagonal", "backward-diagonal",
                                  "cross",    "diagonal-cross"};
    // Two pens in three have width 0 outright; the third draws from 0 to 60.
    std::string s = " line=" + std::string(lines[d.In(0, 5)]) + " colour=" + Colour(d) +
                    " pen-width=" + std::to_string(d.OneIn(3) ? d.In(0, 60) : 0);
    if (closed) {
        s += " fill=" + std::string(fills[d.In(0, 7)]) + " fill-colour=" + Colour(d);
    }
    if (d.OneIn(4)) {
        // A transform of its own: a shift, a turn, a scale between a half and twice.
        const int w = d.In(50, 800), h = d.In(50, 800);
        // Percentages are applied in whole numbers, rounding down. The smallest side, 50 at 50
        // percent, still gives 25, so a resize never collapses to zero.
        s += " shift=" + std::to_string(d.In(-400, 400)) + "," + std::to_string(d.In(-400, 400)) +
             " box=0,0," + std::to_string(w) + "," + std::to_string(h) +
             " angle=" + std::to_string(d.In(0, 3599)) +
             " resize=" + std::to_string(w * d.In(50, 200) / 100) + "," +
             std::to_string(h * d.In(50, 200) / 100);
    }
    return s;
}

std::string Figure(Dice &d) {
    const bool far = d.OneIn(5);
    // Ten equal draws weight the kinds: two for boxes, one each for arcs, lines and text, and the
    // remaining five for point lists.
    switch (d.In(0, 9)) {
    case 0:
    case 1: {
        static const char *box[] = {"rectangle", "ellipse", "rounded-rectangle"};
        return box[d.In(0, 2)] + std::string(" corner1=") + Coord(d, false) +
               " corner2=" + Coord(d, far) + Style(d, true) + "\n";
    }
    case 2: {
        static const char *four[] = {"arc", "pie", "chord", "arc-14"};
        const int kind = d.In(0, 3);
        return four[kind] + std::string(" corner1=") + Coord(d, false) +
               " corner2=" + Coord(d, far) + " start=" + Coord(d, false) +
               " end=" + Coord(d, false) + Style(d, kind == 1 || kind == 2) + "\n";
    }
    case 3:
        return "line from=" + Coord(d, false) + " to=" + Coord(d, far) + Style(d, false) + "\n";
    case 4: {
        return "text font=1 height=-" + std::to_string(d.In(8, 120)) + " at=" + Coord(d, false) +
               " align=left+baseline colour=" + Colour(d) + " string=\"Plan " +
               std::to_string(d.In(0, 9999)) + "\"\n";
    }
    default: {
        static const char *lists[] = {"polygon",      "polyline", "curve",
                                      "closed-curve", "smooth",   "closed-smooth"};
        const int kind = d.In(0, 5);
        std::string s =
            std::string(lists[kind]) + Style(d, kind == 0 || kind == 3 || kind == 5) + "\npoints";
        // One list in eight is long, with 100 to 400 points; the others have 3 to 40.
        const int n = d.OneIn(8) ? d.In(100, 400) : d.In(3, 40);
        for (int i = 0; i < n; ++i) {
            s += ' '; // (not " " + Coord(...): g++ 12 reports a false -Wrestrict there)
            // In a far figure about a third of the points lie far off; in other figures the extra
            // draw is not made at all.
            s += Coord(d, far && d.OneIn(3));
        }
        return s + "\n";
    }
    }
}

// count figures, some of them in groups (nested up to three deep) with a transform.
std::string Figures(Dice &d, int count, int depth) {
    std::string s;
    while (count > 0) {
        // Depths 0, 1 and 2 may open a group. A count above 2 leaves members a range of at least 1
        // to 2, and the cap of count - 1 keeps at least one figure to follow the group.
        if (depth < 3 && count > 2 && d.OneIn(6)) {
            const int members = d.In(1, std::min(count - 1, 8));
            const int w = d.In(100, 1400), h = d.In(100, 1000);
            s += "group kind=20 members=" + std::to_string(members) +
                 " shift=" + std::to_string(d.In(-300, 300)) + "," +
                 std::to_string(d.In(-300, 300)) + " box=0,0," + std::to_string(w) + "," +
                 std::to_string(h) + " resize=" + std::to_string(w * d.In(50, 200) / 100) + "," +
                 std::to_string(h * d.In(50, 200) / 100) +
                 " angle=" + std::to_string(d.In(0, 3599)) + " fill=hollow\n";
            s += Figures(d, members, depth + 1);
            // Only the members are taken off, not the group line itself: from a count of 10, a
            // group of 4 leaves 6. Single figures therefore add up to exactly the count asked for.
            count -= members;
        } else {
            s += Figure(d);
            --count;
        }
    }
    return s;
}

} // namespace

std::string OrdinaryDrawing(uint32_t seed, int objects) {
    Dice d(seed);
    // Font 1 has to be declared here, because each text line from Figure refers to it.
    std::string s = "version 1\nextent 0 0 " + std::to_string(kPageW) + " " +
                    std::to_string(kPageH) + "\nbackground " + Colour(d) +
                    "\nfont id=1 height=-40 face=\"DejaVu Sans\"\n";
    return s + Figures(d, objects, 0) + "end\n";
}

} // namespace drawtest

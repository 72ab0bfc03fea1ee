// render_budget.h: the work a drawing may hand to cairo, what counts against it, and its bounds.
#pragma once

#include <cstdint>

namespace drawview {

// Every figure's cost is worked out from its geometry before cairo sees it, in units of
// about one pixel composited: a path segment after flattening costs kSegmentUnits, a dash
// kDashUnits, a glyph of a bitmap font its em squared, a hatch tile its pixels, and a
// painted figure the pixels of its device box on the page (kPatternFillUnits each for a
// hatch), the cells its edges make (kEdgeRowUnits each, at most 15 a row of the page a segment)
// and, for an outline, the area its pen sweeps (at most the page's a segment). The figure is drawn
// only when its cost fits in what is left of the budget; one that does not is left out alone, and
// the figures after it are still drawn while what is left holds them (drawn in part). Measuring a
// figure costs a unit a point whether it is drawn or not, so that the work stays linear in
// the input however many figures are left out.
inline constexpr uint64_t kSegmentUnits = 64;
// A dash is a piece of outline of its own, with its caps: cairo strokes every one even in a
// vector surface (to find the stroke's extents), at about four segments' cost.
inline constexpr uint64_t kDashUnits = 256;
// A pixel filled from a hatch pattern, against one of a solid colour.
inline constexpr uint64_t kPatternFillUnits = 4;
// A coverage cell one edge makes: cairo's scan converter steps every active edge through
// each of a row's sample lines, keeps them sorted and walks the row's cells at each line. An
// edge makes a cell a row it crosses and one for each pixel column it moves to between two
// sample lines (PathMeasure::cells), so a shallow edge costs up to 15 times a steep one. A
// cell costs some 50 ns (15 sample-line steps of about 3 ns): a polygon whose many edges all
// cross the page at every slope (a star), counted at 16 units a row crossed, cost 7-17 ns
// a unit against 0.2-3 elsewhere; at 40 a cell it costs 1.7-2.8. On a vector page, which
// cairo does not scan convert, a row an edge crosses counts one unit.
inline constexpr double kEdgeRowUnits = 40;

// The budget of one raster page: a floor, a share per input byte (a figure record of 20 bytes
// may paint 1.3 million pixels or flatten 20,000 segments), and a share per page pixel (the
// page may be painted over 8 times whatever the input).
inline constexpr uint64_t kBudgetBase = uint64_t{1} << 24;
inline constexpr uint64_t kBudgetPerInputByte = uint64_t{1} << 16;
inline constexpr uint64_t kBudgetPerPagePixel = 8;

// An SVG or PDF page paints no pixels: cairo's work there is the bytes it prints (numbers:
// 10-30 ns a byte of the document's upper estimate, OutputSize) and the outlines it strokes to
// polygons for their extents. Such a page counts its figures' segments, dashes and tiles as a
// raster does, a unit a row its edges cross, no pixels, and kOutputByteUnits a byte of the
// estimate. Its budget has no share per pixel, and three quarters of the raster's per input
// byte: more than 5 times the most an ordinary drawing takes (900 generated drawings of 3.7
// KB to 234 KB, far-off coordinates, transforms, dashes: at most 17% of it as PDF, up to
// 8,900 units an input byte, and 10% as SVG).
inline constexpr uint64_t kOutputByteUnits = 8;
inline constexpr uint64_t kVectorBudgetBase = uint64_t{1} << 24;
inline constexpr uint64_t kVectorBudgetPerInputByte = 3 * (uint64_t{1} << 14);

inline uint64_t RenderBudget(uint64_t inputBytes, uint64_t pagePixels, bool raster = true) {
    if (!raster) {
        return kVectorBudgetBase + kVectorBudgetPerInputByte * inputBytes;
    }
    return kBudgetBase + kBudgetPerInputByte * inputBytes + kBudgetPerPagePixel * pagePixels;
}

// Device coordinates, in surface units, that cairo holds exactly: its paths are 24.8 fixed
// point (about +-8.4 million), and a stroke widens a figure beyond its points. A figure
// whose device box, widened by its pen, reaches past half that range is left out in every
// format alike; a figure wholly off the page is left out too (it would draw nothing).
inline constexpr double kMaxDeviceCoordinate = 4194304; // 2^22

// A dashed outline has at most this many dashes; a longer one gets its dash pattern
// lengthened by a whole factor until it fits.
inline constexpr double kMaxDashesPerFigure = 16384;

// Text whose em is larger than this, in surface units, is drawn as filled outlines taken
// at kOutlineEm and scaled: the glyph caches of cairo and FreeType then hold at most
// bitmaps of this size, whatever em the drawing asks for.
inline constexpr double kMaxBitmapEm = 64;
inline constexpr double kOutlineEm = 256;

// A hatch tile is one period of the hatch at the surface's resolution, at most this many
// pixels a side. The tiles of at most kMaxHatchPatterns (style, colour) pairs are kept, each
// made once and shared by every figure that uses it while it is kept; past them the least
// recently used goes, and is made again (and counted again) if it comes back.
inline constexpr int kMaxHatchTile = 256;
inline constexpr int kMaxHatchPatterns = 256;
// A raster tile at the surface's own resolution holds at most this many periods a side; its
// lines are counted as path segments as it is made.
inline constexpr int kMaxDevicePeriods = 1024;

// The work counted for one drawing.
struct RenderWork {
    uint64_t pathSegments = 0;  // flattened segments filled or stroked (an estimate)
    uint64_t dashSegments = 0;  // dashes stroked
    uint64_t glyphPixels = 0;   // em squared per bitmap glyph
    uint64_t patternPixels = 0; // hatch tile pixels made
    uint64_t paintPixels = 0;   // device box pixels on the page of every paint
    uint64_t edgeRows = 0;      // rows crossed by edges, and pixels swept by pens
    uint64_t outputBytes = 0;   // a vector page's document bytes, as estimated from above
    uint64_t units = 0;         // all of it, weighted: what was counted against the budget
    uint64_t budget = 0;
    uint32_t figuresDrawn = 0;
    uint32_t figuresOffPage = 0;   // left out: nothing of them on the page
    uint32_t figuresPastRange = 0; // left out: past kMaxDeviceCoordinate
    uint32_t figuresLeftOut = 0;   // left out: their cost did not fit in what was left
    uint32_t figuresHidden = 0;    // of those drawn, left off a raster page a later fill covers
    bool exhausted = false;        // some figure was left out for the budget (drawn in part)
    bool stopped = false;          // ... and measuring reached the budget: the rest was not read
};

} // namespace drawview

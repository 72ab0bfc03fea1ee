// figure_cost.h: what a figure or a text run costs cairo, worked out from its data before it is
// drawn (the weights and bounds are in render_budget.h).
#pragma once

#include "host/render/figure.h"
#include "host/render/render_budget.h"

#include <cairo.h>

#include <cstdint>

namespace drawview {

// The page a figure is measured against: its size in surface units and its scale.
struct PageArea {
    double width = 1, height = 1;
    double scale = 1;   // surface units per drawing unit
    bool raster = true; // scan converted here (a vector page's rows cost cairo nothing)
    // The times cairo strokes an outline to a polygon: on a PDF page twice, for the stroke's
    // extents as it sorts the page's operations and again as it writes the stroke.
    int strokePasses = 1;
};

// The figure's path measured in device space (toDevice: its transform, then the page's).
// A close is a line back to the subpath's start (an arc that opens a path starts it).
// With a page, what lies off it (past the pen's reach) is counted as cairo spends it there.
PathMeasure MeasurePath(const Figure &figure, const cairo_matrix_t &toDevice,
                        const PageArea *page = nullptr);

// How far a painted figure may touch beyond its points, in surface units: a pixel, and its
// pen (half the width, or ten times that at the miter joins of a dashed pen).
double PaintMargin(const Figure &figure, const cairo_matrix_t &device);

// What one figure or text run costs, in the units of the budget.
struct FigureCost {
    uint64_t segments = 0;      // flattened path segments
    uint64_t dashes = 0;        // dashes stroked
    uint64_t glyphPixels = 0;   // em squared per bitmap glyph
    uint64_t paintPixels = 0;   // of its box on the page
    uint64_t patternPixels = 0; // of a hatch tile made for it
    uint64_t edges = 0;         // rows its edges cross and pixels its pen sweeps
    uint64_t outputBytes = 0;   // on a vector page, what it adds to the document's estimate
    double dashStretch = 1;     // the whole factor its dash pattern is lengthened by
    uint64_t Units() const;
};

// The device box a painted figure may touch: its points' box widened by a pixel and by its
// pen (half the width, or ten times that at the miter joins of a dashed pen).
DeviceBox PaintBox(const Figure &figure, const PathMeasure &measure, const cairo_matrix_t &device);

// The cost of filling and stroking the figure, whose box is PaintBox's; tilePixels are those
// of a hatch tile that would be made for it (0 when it is made already).
FigureCost PaintCost(const Figure &figure, const PathMeasure &measure, const DeviceBox &box,
                     const cairo_matrix_t &device, const PageArea &page, uint64_t tilePixels);

// The work of making a hatch tile: its pixels, and for a tile of more than one period its
// lines, kSegmentUnits each (2n + 1 a direction, four directions at most).
uint64_t TileWork(int pixels, int periods);

// A text run laid out: its metrics at kOutlineEm (hinting is off, so metrics scale
// linearly), the size it is drawn at, and for text too large for bitmaps its outlines.
struct TextLayout {
    cairo_font_extents_t font{};
    cairo_text_extents_t text{};
    double em = 0;                   // drawing units
    double k = 0;                    // drawing units per reference unit
    double emDevice = 0;             // surface units
    double dx = 0, dy = 0;           // the alignment's shift, reference units
    PointD origin{};                 // the reference point on the surface
    DeviceBox box;                   // a circle about it that holds every glyph and bar
    cairo_path_t *outline = nullptr; // the glyphs as a path, reference units, or null
    TextLayout() = default;
    TextLayout(const TextLayout &) = delete;
    TextLayout &operator=(const TextLayout &) = delete;
    ~TextLayout();
    bool Usable() const { return em > 0; }
};

// Lays the run out with the font metrics of cr (its state is kept). The layout is not
// usable when the size is not finite or too small to draw.
void LayOutText(cairo_t *cr, const TextRun &run, const cairo_matrix_t &page, double scale,
                TextLayout &layout);

// Makes the outlines of a layout whose em is past kMaxBitmapEm, with cr's font state kept.
void MakeOutline(cairo_t *cr, const TextRun &run, TextLayout &layout);

// The cost of drawing a laid-out run whose box meets the page.
FigureCost TextCost(const TextRun &run, const TextLayout &layout, const PageArea &page);

} // namespace drawview

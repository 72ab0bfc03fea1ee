// draw_cairo.h: figures and text runs drawn with cairo, the one step that knows cairo's calls.
#pragma once

#include "host/render/figure.h"
#include "host/render/figure_cost.h"

#include <cairo.h>

namespace drawview {

// Where the figures go: the page's matrix (drawing units to surface units).
struct CairoPage {
    cairo_matrix_t matrix{};
    double scale = 1; // surface units per drawing unit
};

// How a hatch tile is rastered: its side in pixels and the hatch periods it holds a side. A
// tile in the page's units is one period scaled to the surface; a device tile holds whole
// periods at one tile pixel a surface pixel, repeating from a whole pixel, so that cairo
// copies it with no filter at all.
struct HatchTiling {
    int pixels = 8;
    int periods = 1;
    bool device = false;
    bool flipped = false;            // the page turns x - y into x + y (one axis reversed)
    double originX = 0, originY = 0; // a device tile's offset, whole pixels in [0, pixels)
};

// The tiling of the page's hatches. Where a period is at least 8 surface units, or the
// surface is not a raster, the tile is one period in the page's units (8 to kMaxHatchTile
// pixels). A raster on which a period is smaller gets a device tile: cairo's filtered
// downscale of a repeating tile wraps every sample by repeated subtraction, at a cost that
// grows with the distance from the tile's origin, and took seconds for one figure.
HatchTiling TilingFor(const CairoPage &page, bool raster);

// A hatch pattern made for a tiling.
struct CairoHatch {
    cairo_pattern_t *pattern = nullptr;
    bool device = false;
};

// Appends the figure's path to cr's, under cr's matrix (what DrawCairo fills and strokes).
void AppendPath(cairo_t *cr, const Figure &figure);

// Fills the figure (with hatch when its fill is hatched; closed figures fill even-odd) and
// strokes it. cr's matrix, source and path are left as the drawing left them.
void DrawCairo(cairo_t *cr, const Figure &figure, const CairoPage &page, const CairoHatch &hatch);

// Draws a laid-out run as glyphs of its font, or as its outlines when it has them, with its
// underline and strike-out bars.
void DrawCairo(cairo_t *cr, const TextRun &run, const TextLayout &layout, const CairoPage &page);

// A hatch tile of the fill's hatch as the tiling gives it, repeating from the page's origin.
CairoHatch HatchTile(const FigureFill &fill, const HatchTiling &tiling);

// The drawing units between a hatch's lines (1/10 inch).
inline constexpr double kHatchSpacing = 48;

void SetColour(cairo_t *cr, uint32_t colour);

} // namespace drawview

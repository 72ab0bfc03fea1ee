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

// Fills the figure (with hatch when its fill is hatched; closed figures fill even-odd) and
// strokes it. cr's matrix, source and path are left as the drawing left them.
void DrawCairo(cairo_t *cr, const Figure &figure, const CairoPage &page, cairo_pattern_t *hatch);

// Draws a laid-out run as glyphs of its font, or as its outlines when it has them, with its
// underline and strike-out bars.
void DrawCairo(cairo_t *cr, const TextRun &run, const TextLayout &layout, const CairoPage &page);

// A hatch tile: one period of the fill's hatch, rastered at the given pixels a side and
// repeating from the page's origin.
cairo_pattern_t *HatchTile(const FigureFill &fill, int pixels);

// The drawing units between a hatch's lines (1/10 inch).
inline constexpr double kHatchSpacing = 48;

void SetColour(cairo_t *cr, uint32_t colour);

} // namespace drawview

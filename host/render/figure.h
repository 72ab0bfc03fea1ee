// figure.h: a figure as plain data (path in drawing units, pen, fill, transform) and a text
// run, made from the items before anything is measured or drawn.
#pragma once

#include "host/render/geometry.h"
#include "host/text/font_resolver.h"

#include <cairo.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace drawview {

enum class PathOp : uint8_t {
    Move,             // to p[0]
    Line,             // to p[0]
    Curve,            // a cubic Bezier: controls p[0], p[1], to p[2]
    Arc,              // of the ellipse with centre p[0], radii p[1], angles p[2].x to p[2].y
    Rectangle,        // corners p[0] (left, top) and p[1] (right, bottom), closed
    RoundedRectangle, // the same with corner radii p[2], closed
    Ellipse,          // in the box with corners p[0] and p[1], closed
    Close,            // back to the start of the subpath
};

// One step of a path. Angles are cairo's (y down, radians).
struct PathStep {
    PathOp op = PathOp::Move;
    PointD p[3]{};
    bool negative = false;  // an arc running towards smaller angles (counter-clockwise on the page)
    bool joinStart = false; // an arc joined by a straight line from the point before it
};

// The four quarter arcs of a rounded rectangle, clockwise from the top right: each its centre
// and its starting angle (each sweeps a quarter turn towards larger angles).
struct QuarterArc {
    PointD centre;
    double start;
};
inline std::array<QuarterArc, 4> RoundedCorners(const PathStep &step) {
    const double l = step.p[0].x, t = step.p[0].y, r = step.p[1].x, b = step.p[1].y;
    const double rx = step.p[2].x, ry = step.p[2].y;
    return {{{{r - rx, t + ry}, -M_PI / 2},
             {{r - rx, b - ry}, 0},
             {{l + rx, b - ry}, M_PI / 2},
             {{l + rx, t + ry}, M_PI}}};
}

// The pen as it strokes: style as the pen item gives it, width in drawing units (0: one
// surface unit whatever the transforms), and its dash pattern, in drawing units for a wide
// pen and in surface units for a hairline.
struct FigurePen {
    uint16_t style = VW_PEN_SOLID;
    double width = 0;
    uint32_t colour = 0;
    double dash[4]{};
    int dashCount = 0;
    bool Strokes() const { return style != VW_PEN_NONE; }
    // Solid, and any style this host does not know; the others are dashed.
    bool Solid() const { return style == VW_PEN_SOLID || style > VW_PEN_NONE; }
};

struct FigureFill {
    uint16_t style = VW_FILL_HOLLOW;
    uint16_t hatch = 0; // the hatch style, one of the six (an unknown one reads as horizontal)
    uint32_t colour = 0;
    bool Hatched() const { return style == VW_FILL_HATCHED; }
};

struct Figure {
    std::vector<PathStep> path;
    bool closed = false; // only a closed figure is filled
    FigurePen pen;
    FigureFill fill;
    cairo_matrix_t transform{}; // drawing units to the page's drawing units
    bool Fills() const { return closed && fill.style != VW_FILL_HOLLOW; }
};

// A run of text, still characters: the glyphs are made only when it is drawn.
struct TextRun {
    std::string utf8;
    uint64_t characters = 0;
    std::shared_ptr<const ResolvedFont> font;
    double height = 0;   // the item's height, drawing units, before the transforms' scale
    bool cell = false;   // height is the cell's (ascent and descent), else the em's
    double linear = 1;   // the transforms' scale of lengths
    PointD at{};         // the reference point, in the page's drawing units
    uint16_t align = 0;  // the item's alignment bits
    double angle = 0;    // radians, cairo's sense
    bool bold = false;   // weight 600 or more (the resolved face already is bold)
    bool italic = false; // (the resolved face already is italic)
    bool underline = false;
    bool strikeOut = false;
    uint32_t colour = 0;
};

} // namespace drawview

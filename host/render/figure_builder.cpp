// figure_builder.cpp: what path every figure item stands for, in the drawing's own units.
#include "host/render/figure_builder.h"

#include "host/dump/payload.h"
#include "host/text/charsets.h"

#include <algorithm>
#include <cmath>

namespace drawview {

namespace {

constexpr double kDashUnit = 6;       // the smallest dash unit, drawing units
constexpr double kDefaultTextEm = 96; // a font height of 0 (1/5 inch)

PointD Pt(const uint8_t *p, size_t off) {
    return {static_cast<double>(I16(p, off)), static_cast<double>(I16(p, off + 2))};
}

void Add(Figure &f, PathOp op, PointD a = {}, PointD b = {}, PointD c = {}) {
    PathStep step;
    step.op = op;
    step.p[0] = a;
    step.p[1] = b;
    step.p[2] = c;
    f.path.push_back(step);
}

// The box of two corner points: left, top, right, bottom.
struct Box {
    double l, t, r, b;
};
Box BoxOf(PointD a, PointD b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void FourPointPath(uint16_t code, const uint8_t *p, Figure &f) {
    // Points: two corners of the bounding box, then the start and the end of the curve, on
    // the box's ellipse (or on the ray from its centre); the curve runs counter-clockwise.
    const Box box = BoxOf(Pt(p, 0), Pt(p, 4));
    const PointD s = Pt(p, 8), e = Pt(p, 12);
    const double rx = (box.r - box.l) / 2, ry = (box.b - box.t) / 2;
    f.closed = code == VW_ITEM_SHAPE4_13 || code == VW_ITEM_SHAPE4_9;
    if (rx <= 0 || ry <= 0) {
        return;
    }
    const PointD c{box.l + rx, box.t + ry};
    const double a0 = EllipseAngle(c, rx, ry, s);
    double a1 = EllipseAngle(c, rx, ry, e);
    if (a1 >= a0) {
        a1 -= 2 * M_PI; // counter-clockwise on the page is decreasing cairo angle
    }
    const bool pie = code == VW_ITEM_SHAPE4_9;
    if (pie) {
        Add(f, PathOp::Move, c);
    }
    Add(f, PathOp::Arc, c, {rx, ry}, {a0, a1});
    f.path.back().negative = true;
    f.path.back().joinStart = pie;
    if (f.closed) {
        Add(f, PathOp::Close);
    }
}

} // namespace

void ApplyStyle(const FigureStyle &style, Figure &f) {
    const VwPen &pen = style.pen;
    f.pen.style = pen.style;
    f.pen.width = pen.widthX;
    f.pen.colour = pen.colour;
    f.fill.style = style.fill.style;
    f.fill.hatch = style.fill.hatch > VW_HATCH_DIAGONAL_CROSS
                       ? static_cast<uint16_t>(VW_HATCH_HORIZONTAL)
                       : style.fill.hatch;
    f.fill.colour = style.fill.colour;
    const double u = pen.widthX == 0 ? std::max(1.0, kDashUnit * style.pageScale)
                                     : std::max(static_cast<double>(pen.widthX), kDashUnit);
    const bool twoPart = pen.style == VW_PEN_DASH || pen.style == VW_PEN_DOT;
    f.pen.dashCount = f.pen.Solid() ? 0 : twoPart ? 2 : 4;
    const double dashDot[] = {4 * u, 2 * u, u, 2 * u};
    std::copy(std::begin(dashDot), std::end(dashDot), f.pen.dash);
    if (pen.style == VW_PEN_DOT) {
        f.pen.dash[0] = f.pen.dash[1] = u;
    }
}

bool IsShapeItem(uint16_t code) {
    switch (code) {
    case VW_ITEM_SHAPE4_0:
    case VW_ITEM_SHAPE4_13:
    case VW_ITEM_SHAPE4_9:
    case VW_ITEM_SHAPE4_14:
    case VW_ITEM_SHAPE2_3:
    case VW_ITEM_SHAPE2_10:
    case VW_ITEM_CORNERED:
    case VW_ITEM_LINE:
        return true;
    default:
        return false; // brackets' marks, close marks, read starts, span states, unknown codes
    }
}

bool ShapePath(uint16_t code, const uint8_t *p, uint16_t size, Figure &f) {
    f.path.clear();
    switch (code) {
    case VW_ITEM_SHAPE4_0:
    case VW_ITEM_SHAPE4_13:
    case VW_ITEM_SHAPE4_9:
    case VW_ITEM_SHAPE4_14:
        if (size < 16) {
            return false;
        }
        FourPointPath(code, p, f);
        return !f.path.empty();
    case VW_ITEM_SHAPE2_3:
    case VW_ITEM_SHAPE2_10:
    case VW_ITEM_CORNERED: {
        if (size < (code == VW_ITEM_CORNERED ? 12 : 8)) {
            return false;
        }
        const Box b = BoxOf(Pt(p, 0), Pt(p, 4));
        const double w = b.r - b.l, h = b.b - b.t;
        f.closed = true;
        if (code == VW_ITEM_SHAPE2_3) {
            if (w > 0 && h > 0) {
                Add(f, PathOp::Ellipse, {b.l, b.t}, {b.r, b.b});
            }
            return true;
        }
        double rx = 0, ry = 0;
        if (code == VW_ITEM_CORNERED) {
            // The corner radius is capped at half the box; none at all gives square corners.
            rx = std::min(static_cast<double>(I16(p, 8)), w / 2);
            ry = std::min(static_cast<double>(I16(p, 10)), h / 2);
        }
        const bool rounded = rx > 0 && ry > 0;
        Add(f, rounded ? PathOp::RoundedRectangle : PathOp::Rectangle, {b.l, b.t}, {b.r, b.b},
            {rx, ry});
        return true;
    }
    case VW_ITEM_LINE:
        if (size < 8) {
            return false;
        }
        f.closed = false;
        Add(f, PathOp::Move, Pt(p, 0));
        Add(f, PathOp::Line, Pt(p, 4));
        return true;
    default:
        return false;
    }
}

void PointListPath(uint16_t kind, const std::vector<PointD> &pts, Figure &f) {
    f.path.clear();
    f.closed =
        kind == VW_POLY_POLYGON || kind == VW_POLY_CLOSED_CURVE || kind == VW_POLY_CLOSED_SMOOTH;
    if (pts.empty()) {
        return;
    }
    f.path.reserve(pts.size() + 2);
    Add(f, PathOp::Move, pts[0]);
    if (kind == VW_POLY_OPEN_CURVE || kind == VW_POLY_CLOSED_CURVE) {
        // Bezier: the first point, then control, control, end for each segment; points
        // left over after the last whole segment are joined with straight lines.
        size_t i = 1;
        for (; i + 2 < pts.size(); i += 3) {
            Add(f, PathOp::Curve, pts[i], pts[i + 1], pts[i + 2]);
        }
        for (; i < pts.size(); ++i) {
            Add(f, PathOp::Line, pts[i]);
        }
    } else if (kind == VW_POLY_OPEN_SMOOTH || kind == VW_POLY_CLOSED_SMOOTH) {
        const std::vector<PointD> controls = SmoothControls(pts, f.closed);
        for (size_t s = 0; 2 * s + 1 < controls.size(); ++s) {
            Add(f, PathOp::Curve, controls[2 * s], controls[2 * s + 1], pts[(s + 1) % pts.size()]);
        }
    } else {
        // Polyline, polygon, and any kind this host does not know: straight segments.
        for (size_t i = 1; i < pts.size(); ++i) {
            Add(f, PathOp::Line, pts[i]);
        }
    }
    if (f.closed) {
        Add(f, PathOp::Close);
    }
}

bool TextRunOf(const uint8_t *p, uint16_t size, const VwFontDesc &font, TextRun &run) {
    if (size < 8) {
        return false;
    }
    run.utf8.clear();
    run.characters = 0;
    for (uint16_t i = 8; i < size; ++i) {
        if (p[i] >= 0x20) {
            AppendUtf8(run.utf8, CharToUnicode(p[i], font.charSet));
            ++run.characters;
        }
    }
    if (run.utf8.empty()) {
        return false;
    }
    run.at = Pt(p, 0);
    run.align = U16(p, 4);
    // A positive height is the cell (ascent and descent); a negative one the em.
    run.height = font.height == 0 ? kDefaultTextEm : std::fabs(static_cast<double>(font.height));
    run.cell = font.height > 0;
    // The angle is the font's escapement alone, counter-clockwise on the page.
    run.angle = -font.escapement * M_PI / 1800.0;
    run.bold = font.weight >= 600;
    run.italic = font.italic != 0;
    run.underline = font.underline != 0;
    run.strikeOut = font.strikeOut != 0;
    return true;
}

} // namespace drawview

// figure_cost.cpp: the cost model, from a figure's geometry to the units it counts against the
// drawing's budget.
#include "host/render/figure_cost.h"

#include <algorithm>
#include <cmath>

namespace drawview {

namespace {

// The vertices of cairo's polygon for a round pen of radius r surface units at its default
// tolerance of a tenth of a unit (what a round join or cap may visit).
double PenVertices(double r) {
    constexpr double tolerance = 0.1;
    if (r <= tolerance) {
        return 4;
    }
    return std::ceil(M_PI / std::acos(1 - tolerance / r)) + 1;
}

uint64_t Saturated(double v) {
    return v < 4.0e18 ? static_cast<uint64_t>(std::max(v, 0.0)) : uint64_t{1} << 62;
}

// Measured as the box's sides (no shorter than the straight parts) and the corner arcs, or
// the box's sides alone.
void MeasureBox(const PathStep &step, PathMeasure &m) {
    const double l = step.p[0].x, t = step.p[0].y, r = step.p[1].x, b = step.p[1].y;
    m.Move({l, t});
    m.Line({r, t});
    m.Line({r, b});
    m.Line({l, b});
    m.Line({l, t});
}

} // namespace

uint64_t FigureCost::Units() const {
    return Saturated(static_cast<double>(segments) * kSegmentUnits +
                     static_cast<double>(dashes) * kDashUnits +
                     static_cast<double>(paintPixels + patternPixels + edges + glyphPixels) +
                     static_cast<double>(outputBytes) * kOutputByteUnits);
}

PathMeasure MeasurePath(const Figure &figure, const cairo_matrix_t &toDevice,
                        const PageArea *page) {
    DeviceBox clip;
    if (page != nullptr) {
        const double margin = PaintMargin(figure, toDevice);
        clip.Add(-margin, -margin);
        clip.Add(page->width + margin, page->height + margin);
    }
    PathMeasure m(toDevice, clip, page != nullptr ? page->height + 2 : 0);
    PointD start{};
    for (const PathStep &step : figure.path) {
        switch (step.op) {
        case PathOp::Move:
            m.Move(step.p[0]);
            start = step.p[0];
            break;
        case PathOp::Line:
            m.Line(step.p[0]);
            break;
        case PathOp::Curve:
            m.Curve(step.p[0], step.p[1], step.p[2]);
            break;
        case PathOp::Arc: {
            const PointD c = step.p[0], r = step.p[1];
            const PointD from{c.x + r.x * std::cos(step.p[2].x), c.y + r.y * std::sin(step.p[2].x)};
            if (step.joinStart) {
                m.Line(from);
            } else if (&step == &figure.path.front()) {
                start = from; // an arc that opens its path starts it
            }
            m.Ellipse(c, r.x, r.y, step.p[2].x - step.p[2].y);
            m.JumpTo({c.x + r.x * std::cos(step.p[2].y), c.y + r.y * std::sin(step.p[2].y)});
            break;
        }
        case PathOp::Rectangle:
            MeasureBox(step, m);
            break;
        case PathOp::RoundedRectangle:
            MeasureBox(step, m);
            for (const QuarterArc &q : RoundedCorners(step)) {
                m.Ellipse(q.centre, step.p[2].x, step.p[2].y, M_PI / 2);
            }
            break;
        case PathOp::Ellipse: {
            const double l = step.p[0].x, t = step.p[0].y;
            const double w = step.p[1].x - l, h = step.p[1].y - t;
            m.Ellipse({l + w / 2, t + h / 2}, w / 2, h / 2, 2 * M_PI);
            break;
        }
        case PathOp::Close:
            m.Line(start);
            break;
        }
    }
    return m;
}

double PaintMargin(const Figure &figure, const cairo_matrix_t &device) {
    const FigurePen &pen = figure.pen;
    const double halfPen = pen.width == 0 ? 1 : pen.width / 2.0 * Stretch(device);
    return 1 + (pen.Strokes() ? (pen.Solid() ? halfPen : 10 * halfPen) : 0);
}

DeviceBox PaintBox(const Figure &figure, const PathMeasure &measure, const cairo_matrix_t &device) {
    DeviceBox box = measure.box;
    box.Grow(PaintMargin(figure, device));
    return box;
}

FigureCost PaintCost(const Figure &figure, const PathMeasure &measure, const DeviceBox &box,
                     const cairo_matrix_t &device, const PageArea &page, uint64_t tilePixels) {
    FigureCost cost;
    const FigurePen &pen = figure.pen;
    const double halfPen = pen.width == 0 ? 1 : pen.width / 2.0 * Stretch(device);
    const double area = box.AreaOn(page.width, page.height);
    const double segmentCount = static_cast<double>(measure.segments);
    // On a raster the cells the edges make (a row each, and the columns a shallow edge moves
    // through across its sample lines); on a vector page, which is not scan converted, the rows.
    const double rows = page.raster
                            ? std::min(measure.cells, segmentCount * page.height * kRowSampleLines)
                            : std::min(measure.rows, segmentCount * page.height);
    const double rowUnits = page.raster ? kEdgeRowUnits : 1;
    // A vector page paints no pixels: its fills and strokes are printed, not composited.
    const double painted = page.raster ? area : 0;
    if (figure.Fills()) {
        cost.segments += measure.segments;
        cost.paintPixels +=
            Saturated(painted) * (figure.fill.Hatched() ? kPatternFillUnits : uint64_t{1});
        cost.edges += Saturated(rows * rowUnits);
        cost.patternPixels = figure.fill.Hatched() ? tilePixels : 0;
    }
    if (!pen.Strokes()) {
        return cost;
    }
    double strokeSegments = segmentCount;
    if (pen.Solid()) {
        // Round joins and caps: every stroke makes the pen's polygon first (a sine and cosine
        // a vertex: a pen of a million pixels has some 7,000, and a figure of a few points
        // under such a pen cost cairo that, counted nothing), then visits it as far as the
        // outline turns: a quarter of it a quarter turn, on the page only (cairo joins no
        // segment that misses it), and the flattened pieces of a curve a few vertices each.
        const double vertices = PenVertices(halfPen);
        strokeSegments += vertices + static_cast<double>(measure.curveSegmentsOnPage) +
                          static_cast<double>(measure.turnsOnPage) * vertices / 4;
    }
    cost.segments += Saturated(strokeSegments * page.strokePasses);
    cost.paintPixels += Saturated(painted);
    // The outline's two edges, and on a raster the band its pen sweeps along the figure (a
    // vector page takes the stroke's outline for its extents and never scan converts it).
    cost.edges += Saturated(2 * rows * rowUnits);
    if (page.raster) {
        cost.edges += Saturated(std::min(measure.lengthOnPage * 2 * halfPen,
                                         static_cast<double>(measure.segmentsOnPage) * area));
    }
    if (!pen.Solid()) {
        double period = 0;
        for (int i = 0; i < pen.dashCount; ++i) {
            period += pen.dash[i];
        }
        const double length = pen.width == 0 ? measure.deviceLength : measure.userLength;
        double count = std::ceil(length / period) * (pen.dashCount / 2);
        if (count > kMaxDashesPerFigure) {
            cost.dashStretch = std::ceil(count / kMaxDashesPerFigure);
            count = std::ceil(count / cost.dashStretch);
        }
        cost.dashes = Saturated(count * page.strokePasses);
    }
    return cost;
}

uint64_t TileWork(int pixels, int periods) {
    const uint64_t area = static_cast<uint64_t>(pixels) * static_cast<uint64_t>(pixels);
    if (periods <= 1) {
        return area;
    }
    return area + kSegmentUnits * 4 * (2 * static_cast<uint64_t>(periods) + 1);
}

TextLayout::~TextLayout() {
    if (outline != nullptr) {
        cairo_path_destroy(outline);
    }
}

void LayOutText(cairo_t *cr, const TextRun &run, const cairo_matrix_t &page, double scale,
                TextLayout &t) {
    // Every metric is taken at kOutlineEm with no transform and scaled by k: FreeType never
    // sees the drawing's own size.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_font_face(cr, run.font->face);
    cairo_set_font_size(cr, kOutlineEm);
    cairo_font_extents(cr, &t.font);
    cairo_text_extents(cr, run.utf8.c_str(), &t.text);
    cairo_restore(cr);
    const cairo_font_extents_t &fe = t.font;
    const cairo_text_extents_t &te = t.text;
    double em = run.height;
    if (run.cell && fe.ascent + fe.descent > 0) {
        em = em * kOutlineEm / (fe.ascent + fe.descent);
    }
    em *= run.linear;
    if (!std::isfinite(em) || em < 1e-3) {
        t.em = 0;
        return;
    }
    t.em = em;
    t.k = em / kOutlineEm;
    t.emDevice = em * scale;
    switch (run.align & VW_ALIGN_HORIZONTAL_MASK) {
    case VW_ALIGN_LEFT:
        break;
    case VW_ALIGN_RIGHT:
        t.dx = -te.x_advance;
        break;
    default:
        t.dx = -te.x_advance / 2;
        break;
    }
    switch (run.align & VW_ALIGN_VERTICAL_MASK) {
    case VW_ALIGN_TOP:
        t.dy = fe.ascent;
        break;
    case VW_ALIGN_BOTTOM:
        t.dy = -fe.descent;
        break;
    default:
        break;
    }
    // A circle about the reference point that holds the glyphs' ink and the bars, whatever
    // the angle.
    const double reach = (std::fabs(t.dx) + std::fabs(t.dy) + std::fabs(te.x_bearing) + te.width +
                          std::fabs(te.x_advance) + fe.ascent + fe.descent + kOutlineEm) *
                         t.k * scale;
    double ox = run.at.x, oy = run.at.y;
    cairo_matrix_transform_point(&page, &ox, &oy);
    t.origin = {ox, oy};
    t.box.Add(ox - reach, oy - reach);
    t.box.Add(ox + reach, oy + reach);
}

void MakeOutline(cairo_t *cr, const TextRun &run, TextLayout &t) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_font_face(cr, run.font->face);
    cairo_set_font_size(cr, kOutlineEm);
    cairo_new_path(cr);
    cairo_move_to(cr, t.dx, t.dy);
    cairo_text_path(cr, run.utf8.c_str());
    t.outline = cairo_copy_path(cr);
    cairo_new_path(cr);
    cairo_restore(cr);
}

FigureCost TextCost(const TextRun &run, const TextLayout &t, const PageArea &page) {
    FigureCost cost;
    // A vector page composites nothing and makes no bitmap glyphs: it prints the glyphs'
    // outlines (their bytes are counted apart) and, for outlined text, the run's path.
    const bool raster = page.raster;
    cost.paintPixels = raster ? Saturated(t.box.AreaOn(page.width, page.height)) : 0;
    if (t.outline != nullptr) {
        // A glyph's curves are each about a quarter of the em across, and its edges cross
        // as many rows (at most the page's height).
        const uint64_t perCurve = 1 + Saturated(std::floor(std::sqrt(t.emDevice / 4)));
        uint64_t edges = 0;
        const cairo_path_t *shapes = t.outline;
        for (int i = 0; i < shapes->num_data; i += shapes->data[i].header.length) {
            cost.segments += shapes->data[i].header.type == CAIRO_PATH_CURVE_TO ? perCurve : 1;
            ++edges;
        }
        if (raster) {
            cost.paintPixels +=
                Saturated(std::min(t.emDevice / 4, page.height) * static_cast<double>(edges));
        }
    } else if (raster) {
        const double side = std::ceil(t.emDevice);
        cost.glyphPixels = run.characters * static_cast<uint64_t>(side * side);
    }
    cost.segments += (run.underline ? 4 : 0) + (run.strikeOut ? 4 : 0);
    return cost;
}

} // namespace drawview

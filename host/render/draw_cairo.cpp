// draw_cairo.cpp: a figure's path, pen and fill, and a text run, handed to cairo.
#include "host/render/draw_cairo.h"

#include <algorithm>
#include <cmath>

namespace drawview {

namespace {

constexpr double kHatchWidth = 6; // drawing units, at least one surface unit

// The part of the unit circle from a0 to a1 under a scale to the radii about the centre.
void UnitArc(cairo_t *cr, PointD centre, double rx, double ry, double a0, double a1, bool negative,
             bool joinStart) {
    cairo_save(cr);
    cairo_translate(cr, centre.x, centre.y);
    cairo_scale(cr, rx, ry);
    if (joinStart) {
        cairo_line_to(cr, std::cos(a0), std::sin(a0));
    }
    if (negative) {
        cairo_arc_negative(cr, 0, 0, 1, a0, a1);
    } else {
        cairo_arc(cr, 0, 0, 1, a0, a1);
    }
    cairo_restore(cr);
}

} // namespace

void AppendPath(cairo_t *cr, const Figure &figure) {
    for (const PathStep &s : figure.path) {
        const PointD *p = s.p;
        switch (s.op) {
        case PathOp::Move:
            cairo_move_to(cr, p[0].x, p[0].y);
            break;
        case PathOp::Line:
            cairo_line_to(cr, p[0].x, p[0].y);
            break;
        case PathOp::Curve:
            cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
            break;
        case PathOp::Arc:
            UnitArc(cr, p[0], p[1].x, p[1].y, p[2].x, p[2].y, s.negative, s.joinStart);
            break;
        case PathOp::Rectangle:
            cairo_rectangle(cr, p[0].x, p[0].y, p[1].x - p[0].x, p[1].y - p[0].y);
            break;
        case PathOp::RoundedRectangle:
            cairo_move_to(cr, p[0].x + p[2].x, p[0].y);
            cairo_line_to(cr, p[1].x - p[2].x, p[0].y);
            for (const QuarterArc &q : RoundedCorners(s)) {
                UnitArc(cr, q.centre, p[2].x, p[2].y, q.start, q.start + M_PI / 2, false, false);
            }
            cairo_close_path(cr);
            break;
        case PathOp::Ellipse: {
            const double w = p[1].x - p[0].x, h = p[1].y - p[0].y;
            UnitArc(cr, {p[0].x + w / 2, p[0].y + h / 2}, w / 2, h / 2, 0, 2 * M_PI, false, false);
            cairo_close_path(cr);
            break;
        }
        case PathOp::Close:
            cairo_close_path(cr);
            break;
        }
    }
}

void SetColour(cairo_t *cr, uint32_t colour) {
    cairo_set_source_rgb(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                         ((colour >> 16) & 0xFF) / 255.0);
}

void DrawCairo(cairo_t *cr, const Figure &figure, const CairoPage &page, const CairoHatch &hatch) {
    const cairo_matrix_t m = Then(figure.transform, page.matrix);
    cairo_set_matrix(cr, &m);
    cairo_new_path(cr);
    AppendPath(cr, figure);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    if (figure.Fills()) {
        if (hatch.pattern != nullptr) {
            // The figure is filled with a repeating tile of the hatch, anchored to the page.
            // A fill takes any figure; stroking hatch lines under a clip of a degenerate
            // figure (many coincident points, huge coordinates) has crashed inside cairo.
            cairo_save(cr);
            if (hatch.device) {
                cairo_identity_matrix(cr);
            } else {
                cairo_set_matrix(cr, &page.matrix);
            }
            cairo_set_source(cr, hatch.pattern);
            cairo_fill_preserve(cr);
            cairo_restore(cr);
        } else {
            SetColour(cr, figure.fill.colour); // solid, and any style this host does not know
            cairo_fill_preserve(cr);
        }
    }
    const FigurePen &pen = figure.pen;
    if (pen.Strokes()) {
        SetColour(cr, pen.colour);
        cairo_set_line_cap(cr, pen.Solid() ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, pen.Solid() ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
        cairo_save(cr);
        double width = pen.width;
        if (width == 0) {
            // One surface unit whatever the transforms: stroke in surface space.
            cairo_identity_matrix(cr);
            width = 1;
        }
        cairo_set_line_width(cr, width);
        if (!pen.Solid()) {
            cairo_set_dash(cr, pen.dash, pen.dashCount, 0);
        }
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    cairo_new_path(cr);
}

void DrawCairo(cairo_t *cr, const TextRun &run, const TextLayout &t, const CairoPage &page) {
    // The text's own space: the page, the reference point, the angle, in reference units.
    cairo_save(cr);
    cairo_set_font_face(cr, run.font->face);
    cairo_set_matrix(cr, &page.matrix);
    cairo_translate(cr, run.at.x, run.at.y);
    cairo_rotate(cr, run.angle);
    cairo_scale(cr, t.k, t.k);
    SetColour(cr, run.colour);
    if (t.outline != nullptr) {
        cairo_append_path(cr, t.outline);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
    } else {
        cairo_set_font_size(cr, kOutlineEm);
        cairo_move_to(cr, t.dx, t.dy);
        cairo_show_text(cr, run.utf8.c_str());
    }
    // The bars are at least a surface unit thick.
    const double thickness = std::max(kOutlineEm / 14, 1.0 / page.scale / t.k);
    if (run.underline) {
        cairo_rectangle(cr, t.dx, t.dy + kOutlineEm * 0.12, t.text.x_advance, thickness);
        cairo_fill(cr);
    }
    if (run.strikeOut) {
        cairo_rectangle(cr, t.dx, t.dy - kOutlineEm * 0.3 - thickness / 2, t.text.x_advance,
                        thickness);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

HatchTiling TilingFor(const CairoPage &page, bool raster) {
    HatchTiling t;
    const double period = kHatchSpacing * page.scale; // surface units
    if (!raster || period >= 8) {
        t.pixels = std::clamp(static_cast<int>(std::lround(period)), 8, kMaxHatchTile);
        return t;
    }
    // The whole number of periods whose length comes nearest a whole number of pixels, the
    // tile at least 16 pixels (so that a copy spans a few pixels at a time) and at most
    // kMaxDevicePeriods periods: the spacing is then off by the rounding of the side alone.
    double bestError = INFINITY;
    const int first = std::max(1, static_cast<int>(std::ceil(15.5 / period)));
    for (int n = first; n <= kMaxDevicePeriods; ++n) {
        const double side = n * period;
        const long pixels = std::lround(side);
        if (pixels > kMaxHatchTile) {
            break;
        }
        const double error = std::fabs(static_cast<double>(pixels) - side) / side;
        if (error < bestError) {
            bestError = error;
            t.pixels = static_cast<int>(pixels);
            t.periods = n;
        }
        if (error < 1e-6) {
            break; // as good as exact: the fewest periods that are
        }
    }
    if (!std::isfinite(bestError)) {
        // A period under 16 / kMaxDevicePeriods pixels: the tile holds as many as it may.
        t.periods = kMaxDevicePeriods;
        t.pixels = std::max(1, static_cast<int>(std::lround(kMaxDevicePeriods * period)));
    }
    t.device = true;
    t.flipped = page.matrix.xx * page.matrix.yy < 0;
    // The page's origin, on the surface, to the nearest pixel and within one tile.
    auto wrap = [&](double v) {
        const double p = t.pixels;
        const double r = std::fmod(std::round(v), p);
        return r < 0 ? r + p : r;
    };
    t.originX = wrap(page.matrix.x0);
    t.originY = wrap(page.matrix.y0);
    return t;
}

CairoHatch HatchTile(const FigureFill &fill, const HatchTiling &tiling) {
    // Whole periods of the pattern, kHatchSpacing page units each, rastered at the tile's
    // pixels and repeated from the page's origin: the lines lie where y, x, x - y or x + y
    // is a multiple of the spacing.
    const double s = kHatchSpacing;
    const int n = tiling.periods;
    const double side = s * n;
    const double perUnit = tiling.pixels / side;
    cairo_surface_t *tile =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tiling.pixels, tiling.pixels);
    cairo_t *cr = cairo_create(tile);
    cairo_scale(cr, perUnit, perUnit);
    auto line = [&](double x0, double y0, double x1, double y1) {
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
    };
    const uint16_t hatch = fill.hatch;
    const bool horizontal = hatch == VW_HATCH_HORIZONTAL || hatch == VW_HATCH_CROSS;
    const bool vertical = hatch == VW_HATCH_VERTICAL || hatch == VW_HATCH_CROSS;
    bool falling = hatch == VW_HATCH_FORWARD_DIAGONAL || // x - y constant
                   hatch == VW_HATCH_DIAGONAL_CROSS;
    bool rising = hatch == VW_HATCH_BACKWARD_DIAGONAL || // x + y constant
                  hatch == VW_HATCH_DIAGONAL_CROSS;
    if (tiling.flipped) {
        std::swap(falling, rising); // the page's x - y is the surface's x + y
    }
    // Each line is drawn once more a period away on each side, so that the parts that
    // cross the tile's edges come in again from the other side.
    auto lines = [&](bool h, bool v, bool f, bool r) {
        for (int j = -n; j <= n; ++j) {
            const double k = j * s;
            if (h) {
                line(0, k, side, k);
            }
            if (v) {
                line(k, 0, k, side);
            }
            if (f) {
                line(k, 0, k + side, side);
            }
            if (r) {
                line(k + side, 0, k, side);
            }
        }
    };
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    const double widthPixels = kHatchWidth * perUnit;
    if (!tiling.device || widthPixels >= 1) {
        // On a tile in the page's units a line is at least a tile pixel wide.
        SetColour(cr, fill.colour);
        cairo_set_line_width(cr, std::max(kHatchWidth, 1 / perUnit));
        lines(horizontal, vertical, falling, rising);
        cairo_stroke(cr);
    } else {
        // A line narrower than a pixel is missed by the rasterizer's samples: it is drawn a
        // pixel wide at the alpha of its share of the pixel (of the period, when lines
        // closer than a pixel merge), one direction at a time so that crossings darken as
        // they do at full size. The hatch keeps its tone at every scale.
        const double alpha = std::min(1.0, widthPixels / std::min(s * perUnit, 1.0));
        cairo_set_source_rgba(cr, (fill.colour & 0xFF) / 255.0, ((fill.colour >> 8) & 0xFF) / 255.0,
                              ((fill.colour >> 16) & 0xFF) / 255.0, alpha);
        cairo_set_line_width(cr, 1 / perUnit);
        for (int d = 0; d < 4; ++d) {
            const bool on[] = {horizontal, vertical, falling, rising};
            if (on[d]) {
                lines(d == 0, d == 1, d == 2, d == 3);
                cairo_stroke(cr);
            }
        }
    }
    cairo_destroy(cr);
    CairoHatch made;
    made.device = tiling.device;
    made.pattern = cairo_pattern_create_for_surface(tile);
    cairo_surface_destroy(tile);
    cairo_pattern_set_extend(made.pattern, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t toTile;
    if (tiling.device) {
        cairo_matrix_init_translate(&toTile, -tiling.originX, -tiling.originY);
        cairo_pattern_set_filter(made.pattern, CAIRO_FILTER_NEAREST);
    } else {
        cairo_matrix_init_scale(&toTile, perUnit, perUnit);
    }
    cairo_pattern_set_matrix(made.pattern, &toTile);
    return made;
}

} // namespace drawview

// geometry.cpp: transform entries, ellipse angles and smooth-curve control points.
#include "geometry.h"

#include <cmath>
#include <cstring>

namespace drawview {

cairo_matrix_t Then(const cairo_matrix_t &a, const cairo_matrix_t &b) {
    cairo_matrix_t r;
    cairo_matrix_multiply(&r, &a, &b);
    return r;
}

// Moves the centre to the origin, scales, rotates, then moves back. With centre x 100 and a scale
// of 2/1, x = 110 becomes 10, then 20, then 120.
cairo_matrix_t EntryMatrix(const VwTransformEntry &e) {
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, -e.centreX, -e.centreY);
    double sx = 1, sy = 1;
    // A zero on either side leaves the factor at 1, which avoids a division by zero and a matrix
    // that cannot be inverted.
    if ((e.flags & TransformScaleX) && e.scaleXNew != 0 && e.scaleXOld != 0) {
        sx = static_cast<double>(e.scaleXNew) / e.scaleXOld;
    }
    if ((e.flags & TransformScaleY) && e.scaleYNew != 0 && e.scaleYOld != 0) {
        sy = static_cast<double>(e.scaleYNew) / e.scaleYOld;
    }
    cairo_matrix_t step;
    cairo_matrix_init_scale(&step, sx, sy);
    m = Then(m, step);
    if (e.flags & TransformRotate) {
        // Counter-clockwise on a page whose y grows downwards is a negative cairo angle.
        cairo_matrix_init_rotate(&step, -e.angle * M_PI / 1800.0);
        m = Then(m, step);
    }
    // The shift joins the move back, so neither scale nor rotation alters it.
    double dx = e.centreX + ((e.flags & TransformShiftX) ? e.shiftX : 0);
    double dy = e.centreY + ((e.flags & TransformShiftY) ? e.shiftY : 0);
    cairo_matrix_init_translate(&step, dx, dy);
    return Then(m, step);
}

cairo_matrix_t ListMatrix(const uint8_t *entries, size_t available, long long count) {
    cairo_matrix_t m;
    cairo_matrix_init_identity(&m);
    // Stops at the declared count or at the last entry that fits whole: 70 bytes with count 3 give
    // two entries. A negative count gives the identity.
    for (long long i = 0; i < count && static_cast<size_t>(i + 1) * 32 <= available; ++i) {
        VwTransformEntry e;
        std::memcpy(&e, entries + i * 32, sizeof e);
        if (e.flags & TransformReset) {
            cairo_matrix_init_identity(&m);
            continue;
        }
        m = Then(m, EntryMatrix(e));
    }
    return m;
}

bool Usable(const cairo_matrix_t &m) {
    double values[] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    for (double v : values) {
        if (!std::isfinite(v) || std::fabs(v) > 1e12) {
            return false;
        }
    }
    // Scales of 1e-7 both ways give 1e-14 here and are refused as too nearly flat.
    double det = m.xx * m.yy - m.xy * m.yx;
    return std::isfinite(det) && std::fabs(det) > 1e-12;
}

// Dividing by the radii, which must not be zero, maps the ellipse to the unit circle: radii 20 and
// 10 with p at offset (20,10) give pi/4.
double EllipseAngle(PointD c, double rx, double ry, PointD p) {
    return std::atan2((p.y - c.y) / ry, (p.x - c.x) / rx);
}

std::vector<PointD> SmoothControls(const std::vector<PointD> &pts, bool closed) {
    std::vector<PointD> controls;
    size_t n = pts.size();
    if (n < 2) {
        return controls;
    }
    // Neighbours past an end wrap when closed (-1 of 4 points is 3); otherwise the end point is
    // repeated.
    auto at = [&](long long i) -> PointD {
        long long count = static_cast<long long>(n);
        if (closed) {
            return pts[static_cast<size_t>(((i % count) + count) % count)];
        }
        return pts[static_cast<size_t>(i < 0 ? 0 : i >= count ? count - 1 : i)];
    };
    size_t segments = closed ? n : n - 1;
    for (size_t s = 0; s < segments; ++s) {
        long long i = static_cast<long long>(s);
        PointD p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        // For open points at x 0, 6 and 12, the first segment's controls fall at 1 and 4.
        controls.push_back({p1.x + (p2.x - p0.x) / 6.0, p1.y + (p2.y - p0.y) / 6.0});
        controls.push_back({p2.x - (p3.x - p1.x) / 6.0, p2.y - (p3.y - p1.y) / 6.0});
    }
    return controls;
}

} // namespace drawview

// geometry.cpp: transform entries, ellipse angles and smooth-curve control points.
#include "host/render/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace drawview {

cairo_matrix_t EntryMatrix(const VwTransformEntry &e) {
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, -e.centreX, -e.centreY);
    double sx = 1, sy = 1;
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
    double dx = e.centreX + ((e.flags & TransformShiftX) ? e.shiftX : 0);
    double dy = e.centreY + ((e.flags & TransformShiftY) ? e.shiftY : 0);
    cairo_matrix_init_translate(&step, dx, dy);
    return Then(m, step);
}

cairo_matrix_t ListMatrix(const uint8_t *entries, size_t available, long long count) {
    cairo_matrix_t m;
    cairo_matrix_init_identity(&m);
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
    double det = m.xx * m.yy - m.xy * m.yx;
    return std::isfinite(det) && std::fabs(det) > 1e-12;
}

double EllipseAngle(PointD c, double rx, double ry, PointD p) {
    return std::atan2((p.y - c.y) / ry, (p.x - c.x) / rx);
}

std::vector<PointD> SmoothControls(const std::vector<PointD> &pts, bool closed) {
    std::vector<PointD> controls;
    size_t n = pts.size();
    if (n < 2) {
        return controls;
    }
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
        controls.push_back({p1.x + (p2.x - p0.x) / 6.0, p1.y + (p2.y - p0.y) / 6.0});
        controls.push_back({p2.x - (p3.x - p1.x) / 6.0, p2.y - (p3.y - p1.y) / 6.0});
    }
    return controls;
}

void DeviceBox::Add(double x, double y) {
    if (empty) {
        x0 = x1 = x;
        y0 = y1 = y;
        empty = false;
        return;
    }
    x0 = std::fmin(x0, x);
    x1 = std::fmax(x1, x);
    y0 = std::fmin(y0, y);
    y1 = std::fmax(y1, y);
    if (std::isnan(x) || std::isnan(y)) {
        x0 = y0 = x1 = y1 = NAN;
    }
}

void DeviceBox::Grow(double by) {
    x0 -= by;
    y0 -= by;
    x1 += by;
    y1 += by;
}

bool DeviceBox::Finite() const {
    return !empty && std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) &&
           std::isfinite(y1);
}

bool DeviceBox::Meets(double width, double height) const {
    return Finite() && x1 >= 0 && y1 >= 0 && x0 <= width && y0 <= height;
}

double DeviceBox::AreaOn(double width, double height) const {
    if (!Meets(width, height)) {
        return 0;
    }
    double w = std::fmin(x1, width) - std::fmax(x0, 0.0);
    double h = std::fmin(y1, height) - std::fmax(y0, 0.0);
    // A line has no area but still touches a row or a column of pixels.
    return std::fmax(w, 1.0) * std::fmax(h, 1.0);
}

double DeviceBox::Reach() const {
    return std::fmax(std::fmax(std::fabs(x0), std::fabs(x1)),
                     std::fmax(std::fabs(y0), std::fabs(y1)));
}

double Stretch(const cairo_matrix_t &m) {
    return std::sqrt(m.xx * m.xx + m.xy * m.xy + m.yx * m.yx + m.yy * m.yy);
}

PointD PathMeasure::Device(PointD p) const {
    double x = p.x, y = p.y;
    cairo_matrix_transform_point(&m_, &x, &y);
    return {x, y};
}

void PathMeasure::AddCurveSegments(double length, bool onPage) {
    // cairo flattens a curve to a tenth of a surface unit: a quarter circle of radius r takes
    // about 2.5 sqrt(r) segments and its control polygon is about 1.7 r long, so 3 sqrt(L)
    // bounds it (Bezier curves of the point lists come to about 2.3 sqrt(L)). Past 2^62 the count
    // saturates; such a figure is past the device range.
    double n = 1 + std::floor(3 * std::sqrt(std::fmax(length, 0.0)));
    const uint64_t count = n < 4.6e18 ? static_cast<uint64_t>(n) : uint64_t{1} << 62;
    segments += count;
    if (onPage) {
        segmentsOnPage += count;
        curveSegmentsOnPage += count;
    }
}

void PathMeasure::JumpTo(PointD p) { at_ = p; }

bool PathMeasure::Meets(const DeviceBox &b) const {
    return clip_.empty ||
           (b.x1 >= clip_.x0 && b.x0 <= clip_.x1 && b.y1 >= clip_.y0 && b.y0 <= clip_.y1);
}

void PathMeasure::Move(PointD p) {
    PointD d = Device(p);
    box.Add(d.x, d.y);
    at_ = p;
    ++points;
}

namespace {

// The length of the segment from a to b inside the box (Liang and Barsky's clipping).
double LengthInside(PointD a, PointD b, const DeviceBox &box) {
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {a.x - box.x0, box.x1 - a.x, a.y - box.y0, box.y1 - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) {
                return 0;
            }
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) {
            return 0;
        }
    }
    return (t1 - t0) * std::hypot(dx, dy);
}

// The part of [lo, hi] inside [from, to].
double Overlap(double lo, double hi, double from, double to) {
    return std::fmax(0.0, std::fmin(hi, to) - std::fmax(lo, from));
}

} // namespace

bool PathMeasure::AddEdge(PointD a, PointD b, double *rowsOn, double *columnsOn) {
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    const double dy = std::fabs(b.y - a.y);
    deviceLength += length;
    // The columns an edge moves through over its rows on the page (x is not clipped: cairo
    // cuts its polygons to the surface's rows alone).
    auto columns = [&](double r) { return dy > 0 ? std::fabs(b.x - a.x) * (r / dy) : 0.0; };
    if (clip_.empty) {
        rows += dy;
        *rowsOn += dy;
        *columnsOn += columns(dy);
        lengthOnPage += length;
        return true;
    }
    const double r =
        std::fmin(Overlap(std::fmin(a.y, b.y), std::fmax(a.y, b.y), clip_.y0, clip_.y1), rowsCap_);
    rows += r;
    *rowsOn += r;
    *columnsOn += columns(r);
    const double inside = LengthInside(a, b, clip_);
    lengthOnPage += inside;
    return inside > 0 || (a.x == b.x && a.y == b.y && clip_.x0 <= a.x && a.x <= clip_.x1 &&
                          clip_.y0 <= a.y && a.y <= clip_.y1);
}

void PathMeasure::AddCells(double rowsOn, double columnsOn) {
    cells += rowsOn + std::fmin(columnsOn, (kRowSampleLines - 1) * rowsOn);
}

void PathMeasure::Line(PointD p) {
    PointD a = Device(at_), b = Device(p);
    box.Add(b.x, b.y);
    userLength += std::hypot(p.x - at_.x, p.y - at_.y);
    double rowsOn = 0, columnsOn = 0;
    const bool onPage = AddEdge(a, b, &rowsOn, &columnsOn);
    AddCells(rowsOn, columnsOn);
    if (onPage) {
        ++segmentsOnPage;
        ++turnsOnPage; // a corner turns up to a half turn, a quarter on average
    }
    ++segments;
    ++points;
    at_ = p;
}

void PathMeasure::Curve(PointD c1, PointD c2, PointD p) {
    PointD from = at_;
    double user = 0;
    const double before = deviceLength;
    DeviceBox controls;
    controls.Add(Device(at_).x, Device(at_).y);
    // The control polygon's rows and columns hold the curve's (it varies no more than its
    // control polygon), taken over the whole polygon: its pieces may mix a leg's columns
    // with another's rows.
    double rowsOn = 0, columnsOn = 0;
    for (PointD q : {c1, c2, p}) {
        PointD a = Device(from), b = Device(q);
        box.Add(b.x, b.y);
        controls.Add(b.x, b.y);
        user += std::hypot(q.x - from.x, q.y - from.y);
        AddEdge(a, b, &rowsOn, &columnsOn);
        from = q;
    }
    AddCells(rowsOn, columnsOn);
    userLength += user;
    if (!Meets(controls)) {
        ++segments; // wholly off the page: cairo takes it as the line to its end
    } else {
        AddCurveSegments(deviceLength - before, true);
        turnsOnPage += 2; // a cubic turns through at most about half a turn
    }
    points += 3;
    at_ = p;
}

void PathMeasure::Ellipse(PointD c, double rx, double ry, double sweep) {
    for (PointD corner : {PointD{c.x - rx, c.y - ry}, PointD{c.x + rx, c.y - ry},
                          PointD{c.x + rx, c.y + ry}, PointD{c.x - rx, c.y + ry}}) {
        PointD d = Device(corner);
        box.Add(d.x, d.y);
    }
    // The ellipse is no longer than its box, whose image is a parallelogram with sides
    // M(2rx, 0) and M(0, 2ry); a part of it counts its share of the turn.
    double share = std::fmin(std::fabs(sweep) / (2 * M_PI), 1.0);
    double side1 = 2 * rx * std::hypot(m_.xx, m_.yx);
    double side2 = 2 * ry * std::hypot(m_.xy, m_.yy);
    double device = share * 2 * (side1 + side2);
    userLength += share * 4 * (rx + ry);
    deviceLength += device;
    // A closed ellipse crosses each row of its box twice; on the page, the rows of its box
    // there. Its length on the page is taken as its share of the box on the page, in the
    // larger of the two directions (no less than the arc's part there).
    const double height = 2 * rx * std::fabs(m_.yx) + 2 * ry * std::fabs(m_.yy);
    const double width = 2 * rx * std::fabs(m_.xx) + 2 * ry * std::fabs(m_.xy);
    double fy = 1, fx = 1;
    if (!clip_.empty) {
        PointD centre = Device(c);
        fy =
            height > 0
                ? Overlap(centre.y - height / 2, centre.y + height / 2, clip_.y0, clip_.y1) / height
                : 1;
        fx = width > 0
                 ? Overlap(centre.x - width / 2, centre.x + width / 2, clip_.x0, clip_.x1) / width
                 : 1;
        if (fx == 0 || fy == 0) {
            fx = fy = 0; // the box misses the page
        }
    }
    const double rowsOn = share * 2 * (clip_.empty ? height : std::fmin(height * fy, rowsCap_));
    rows += rowsOn;
    // Its columns: the box's width twice over a whole turn, in the share of its rows there.
    const double allRows = share * 2 * height;
    AddCells(rowsOn, allRows > 0 ? share * 2 * width * rowsOn / allRows : 0);
    lengthOnPage += device * std::fmax(fx, fy);
    // cairo makes an arc of up to four splines, a quarter turn each; a quarter whose
    // control polygon misses the page is a line.
    constexpr double k = 0.5523; // a quarter circle's control arm
    for (int q = 0; q < 4; ++q) {
        const double a0 = q * M_PI / 2, a1 = a0 + M_PI / 2;
        const PointD unit[] = {{std::cos(a0), std::sin(a0)},
                               {std::cos(a0) - k * std::sin(a0), std::sin(a0) + k * std::cos(a0)},
                               {std::cos(a1) + k * std::sin(a1), std::sin(a1) - k * std::cos(a1)},
                               {std::cos(a1), std::sin(a1)}};
        DeviceBox quarter;
        for (PointD u : unit) {
            PointD d = Device({c.x + rx * u.x, c.y + ry * u.y});
            quarter.Add(d.x, d.y);
        }
        if (fx > 0 && Meets(quarter)) {
            AddCurveSegments(device / 4, true);
            ++turnsOnPage;
        } else {
            ++segments;
        }
    }
    points += 4;
}

} // namespace drawview

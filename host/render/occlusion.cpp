// occlusion.cpp: the pixels an opaque fill covers whole, and the figures they hide.
#include "host/render/occlusion.h"

#include <algorithm>
#include <cmath>

namespace drawview {

namespace {

constexpr double kReach = 1 << 24; // far past any surface; keeps the casts defined

// The whole pixels inside [x0, x1] x [y0, y1] (surface units), less one on every side.
PixelBox Inside(double x0, double y0, double x1, double y1) {
    PixelBox b;
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) {
        return b;
    }
    auto clamp = [](double v) { return std::clamp(v, -kReach, kReach); };
    b.x0 = static_cast<long>(std::ceil(clamp(std::min(x0, x1)))) + 1;
    b.y0 = static_cast<long>(std::ceil(clamp(std::min(y0, y1)))) + 1;
    b.x1 = static_cast<long>(std::floor(clamp(std::max(x0, x1)))) - 1;
    b.y1 = static_cast<long>(std::floor(clamp(std::max(y0, y1)))) - 1;
    return b;
}

} // namespace

PixelBox CoveredPixels(const Figure &figure, const cairo_matrix_t &device) {
    if (!figure.Fills() || figure.fill.Hatched() || figure.path.size() != 1 || device.xy != 0 ||
        device.yx != 0) {
        return {};
    }
    const PathStep &s = figure.path.front();
    double x0 = s.p[0].x, y0 = s.p[0].y, x1 = s.p[1].x, y1 = s.p[1].y;
    if (s.op == PathOp::Ellipse) {
        // The rectangle inscribed in the ellipse: its corners lie on the curve, at the
        // half-axes over the square root of two from the centre.
        const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        const double hx = (x1 - x0) / 2 * M_SQRT1_2, hy = (y1 - y0) / 2 * M_SQRT1_2;
        x0 = cx - hx;
        x1 = cx + hx;
        y0 = cy - hy;
        y1 = cy + hy;
    } else if (s.op != PathOp::Rectangle) {
        return {};
    }
    cairo_matrix_transform_point(&device, &x0, &y0);
    cairo_matrix_transform_point(&device, &x1, &y1);
    return Inside(x0, y0, x1, y1);
}

Occluders::Occluders(int width, int height) : width_(width), height_(height) {
    // Cells of 4 pixels, larger on a page of more than kMaxCells of them.
    const double pixels = static_cast<double>(width) * height;
    cell_ = std::max(4L, static_cast<long>(std::ceil(std::sqrt(pixels / kMaxCells))));
    cols_ = (width_ + cell_ - 1) / cell_;
    rows_ = (height_ + cell_ - 1) / cell_;
    covered_.assign(static_cast<size_t>(cols_ * rows_), 0);
}

bool Occluders::Visit(uint64_t cells) {
    if (cells > kMaxCellVisits - std::min(visits_, kMaxCellVisits)) {
        visits_ = kMaxCellVisits;
        return false;
    }
    visits_ += cells;
    return true;
}

void Occluders::Add(const PixelBox &box) {
    if (box.Empty()) {
        return;
    }
    // The cells inside the box; past the page's edge a cell needs covering on the page only.
    const long x0 = box.x0 <= 0 ? 0 : box.x0, y0 = box.y0 <= 0 ? 0 : box.y0;
    const long x1 = box.x1 >= width_ ? cols_ * cell_ : box.x1;
    const long y1 = box.y1 >= height_ ? rows_ * cell_ : box.y1;
    const long c0 = (x0 + cell_ - 1) / cell_, c1 = std::min(cols_, x1 / cell_);
    const long r0 = (y0 + cell_ - 1) / cell_, r1 = std::min(rows_, y1 / cell_);
    if (c0 >= c1 || r0 >= r1 || !Visit(static_cast<uint64_t>((c1 - c0) * (r1 - r0)))) {
        return;
    }
    for (long r = r0; r < r1; ++r) {
        std::fill_n(covered_.begin() + r * cols_ + c0, c1 - c0, uint8_t{1});
    }
}

bool Occluders::Hide(const DeviceBox &paint) {
    if (paint.empty || !paint.Finite()) {
        return false;
    }
    // The pixels the box touches on the page: from the one holding its left edge to the one
    // holding its right, and likewise down.
    const double x0 = std::max(0.0, std::floor(paint.x0));
    const double y0 = std::max(0.0, std::floor(paint.y0));
    const double x1 = std::min(static_cast<double>(width_), std::ceil(paint.x1));
    const double y1 = std::min(static_cast<double>(height_), std::ceil(paint.y1));
    if (x0 >= x1 || y0 >= y1) {
        return false;
    }
    const long c0 = static_cast<long>(x0) / cell_, c1 = (static_cast<long>(x1) - 1) / cell_ + 1;
    const long r0 = static_cast<long>(y0) / cell_, r1 = (static_cast<long>(y1) - 1) / cell_ + 1;
    for (long r = r0; r < r1; ++r) {
        if (!Visit(static_cast<uint64_t>(c1 - c0))) {
            return false;
        }
        const auto row = covered_.begin() + r * cols_;
        if (std::find(row + c0, row + c1, uint8_t{0}) != row + c1) {
            return false;
        }
    }
    return true;
}

} // namespace drawview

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

void Occluders::Add(const PixelBox &box) {
    if (box.Empty()) {
        return;
    }
    if (count_ < kKept) {
        boxes_[count_++] = box;
        return;
    }
    // Full: the box takes the place of the smallest kept one, when it is larger.
    PixelBox *smallest = &boxes_[0];
    for (PixelBox &b : boxes_) {
        if (b.Area() < smallest->Area()) {
            smallest = &b;
        }
    }
    if (box.Area() > smallest->Area()) {
        *smallest = box;
    }
}

bool Occluders::Hide(const DeviceBox &paint) const {
    if (paint.empty || !paint.Finite()) {
        return false;
    }
    // The pixels the box touches: from the one holding its left edge to the one holding its
    // right, and likewise down.
    const double x0 = std::floor(paint.x0), y0 = std::floor(paint.y0);
    const double x1 = std::ceil(paint.x1), y1 = std::ceil(paint.y1);
    for (size_t i = 0; i < count_; ++i) {
        const PixelBox &b = boxes_[i];
        if (x0 >= static_cast<double>(b.x0) && y0 >= static_cast<double>(b.y0) &&
            x1 <= static_cast<double>(b.x1) && y1 <= static_cast<double>(b.y1)) {
            return true;
        }
    }
    return false;
}

} // namespace drawview

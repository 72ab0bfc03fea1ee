// occlusion.h: which figures of a raster page a later opaque fill covers whole, so that they
// need not be drawn.
#pragma once

#include "host/render/figure.h"
#include "host/render/geometry.h"

#include <cairo.h>

#include <array>
#include <cstddef>

namespace drawview {

// Pixels [x0, x1) x [y0, y1) of the surface.
struct PixelBox {
    long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
    double Area() const { return Empty() ? 0 : static_cast<double>(x1 - x0) * (y1 - y0); }
};

// The pixels a figure's fill is sure to cover whole, with device the figure's matrix to the
// surface: for a rectangle or an ellipse filled with one colour under a matrix that keeps
// the axes, the pixels inside the rectangle (the ellipse's inscribed one) with a pixel to
// spare on every side, which leaves room for cairo's rounding of coordinates to its fixed
// point and for the flattening of the ellipse inside its curve. Empty otherwise.
//
// A pixel a fill covers whole takes the fill's colour over whatever lies under it, so what
// was drawn there before no longer shows.
PixelBox CoveredPixels(const Figure &figure, const cairo_matrix_t &device);

// The boxes of the largest covering fills met so far, walking the page's figures from the
// last drawn back: a figure whose paint box lies inside one of them is hidden.
class Occluders {
  public:
    void Add(const PixelBox &box);
    // Whether every pixel the box touches lies inside one kept box.
    bool Hide(const DeviceBox &paint) const;

  private:
    static constexpr size_t kKept = 8; // a walk costs this many comparisons a figure at most
    std::array<PixelBox, kKept> boxes_{};
    size_t count_ = 0;
};

} // namespace drawview

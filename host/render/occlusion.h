// occlusion.h: which figures of a raster page a later opaque fill covers whole, so that they
// need not be drawn.
#pragma once

#include "host/render/figure.h"
#include "host/render/geometry.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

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

// The page's pixels that later fills cover whole, walking the page's figures from the last
// drawn back, kept as a grid of cells of a few pixels (a cell counts once every pixel of it
// on the page is covered): a figure every pixel of whose paint box lies in counted cells is
// hidden, whichever fills cover them. A walk visits at most kMaxCellVisits cells, then
// hides nothing more.
class Occluders {
  public:
    Occluders(int width, int height); // the page, in pixels
    void Add(const PixelBox &box);
    bool Hide(const DeviceBox &paint);

  private:
    static constexpr uint64_t kMaxCells = 1u << 20;
    static constexpr uint64_t kMaxCellVisits = 1u << 28;
    bool Visit(uint64_t cells); // false once the walk has spent its visits
    long width_, height_;
    long cell_ = 4; // pixels a side
    long cols_ = 0, rows_ = 0;
    uint64_t visits_ = 0;
    std::vector<uint8_t> covered_;
};

} // namespace drawview

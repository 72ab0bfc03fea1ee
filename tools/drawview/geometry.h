// geometry.h: the host's reading of transforms, arcs and curves, as plain maths over cairo
// matrices.
#pragma once

#include <drawfilter/drawfilter.h>

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace drawview {

struct PointD {
    double x = 0;
    double y = 0;
};

// The matrix of one transform entry: scale about the centre (a zero extent skips it), then
// rotate about the centre by angle tenths of a degree, counter-clockwise as seen on the page,
// then shift. Reset and unknown bits contribute nothing.
cairo_matrix_t EntryMatrix(const VwTransformEntry &entry);

// The entries of one item composed in list order (entry 0 applies to the points first). A
// reset entry discards the entries before it. count and the payload bytes give the list.
cairo_matrix_t ListMatrix(const uint8_t *entries, size_t available, long long count);

// a applied first, then b.
cairo_matrix_t Then(const cairo_matrix_t &a, const cairo_matrix_t &b);

// True when the matrix is finite and invertible, so cairo accepts it.
bool Usable(const cairo_matrix_t &m);

// Where a point on an ellipse lies, as the angle cairo's arc functions take (y down).
double EllipseAngle(PointD centre, double rx, double ry, PointD p);

// Bezier control points of the smooth curve through points (uniform Catmull-Rom): for each
// segment i to i+1, its two control points. closed wraps the last point to the first.
std::vector<PointD> SmoothControls(const std::vector<PointD> &points, bool closed);

} // namespace drawview

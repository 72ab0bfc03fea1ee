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

// a applied first, then b. Inline, so that the ODG writer's module has it without the engine.
inline cairo_matrix_t Then(const cairo_matrix_t &a, const cairo_matrix_t &b) {
    cairo_matrix_t r;
    cairo_matrix_multiply(&r, &a, &b);
    return r;
}

// True when the matrix is finite and invertible, so cairo accepts it.
bool Usable(const cairo_matrix_t &m);

// Where a point on an ellipse lies, as the angle cairo's arc functions take (y down).
double EllipseAngle(PointD centre, double rx, double ry, PointD p);

// Bezier control points of the smooth curve through points (uniform Catmull-Rom): for each
// segment i to i+1, its two control points. closed wraps the last point to the first.
std::vector<PointD> SmoothControls(const std::vector<PointD> &points, bool closed);

// A box in device space; empty until a point is added.
struct DeviceBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty = true;
    void Add(double x, double y);
    void Grow(double by); // by surface units on every side
    bool Finite() const;
    // The area of the box's part inside [0, width] x [0, height]; 0 when they do not meet.
    double AreaOn(double width, double height) const;
    bool Meets(double width, double height) const;
    double Reach() const; // the largest absolute coordinate
};

// The largest factor by which the matrix stretches a length (its Frobenius norm, an upper
// bound of the largest singular value).
double Stretch(const cairo_matrix_t &m);

// The sample lines cairo's antialiasing scan converter steps through in a row of pixels.
inline constexpr double kRowSampleLines = 15;

// What a figure will cost before cairo sees it: its device box (of the points and curve
// controls, which contain the curves), its length in user and device units (of the control
// polygons and ellipse boxes, which are no shorter than the curves), and its segments once
// flattened. A curve whose control polygon is L surface units long counts 1 + floor(3 sqrt(L))
// segments: the number a flattening to a tenth of a pixel needs grows with the square root
// of the size.
//
// Given the page (grown by the pen's reach) as a clip, what cairo does only on the page is
// counted on the page alone: the rows an edge crosses within the clip's height (cairo's
// polygons are cut to the surface before they are scan converted), the length of each
// segment inside the clip (the band a pen sweeps there), and a curve whose control polygon
// misses the clip as the one line cairo makes of it.
class PathMeasure {
  public:
    explicit PathMeasure(const cairo_matrix_t &toDevice) : m_(toDevice) {}
    // rowsCap: the rows one edge may cross on the page (its height, and a pixel each side).
    PathMeasure(const cairo_matrix_t &toDevice, const DeviceBox &clip, double rowsCap)
        : m_(toDevice), clip_(clip), rowsCap_(rowsCap) {}
    void Move(PointD p);
    void Line(PointD p);
    void Curve(PointD c1, PointD c2, PointD p);
    // Part of the ellipse with centre c and radii rx, ry (user units), sweeping the given
    // angle in radians; the box takes the whole ellipse's box.
    void Ellipse(PointD c, double rx, double ry, double sweep);
    // Where the next line starts from (the end of an ellipse's part), counting nothing.
    void JumpTo(PointD p);

    DeviceBox box;
    double userLength = 0;
    double deviceLength = 0;
    double rows = 0; // the rows of pixels its edges cross, summed (the scan conversion's work)
    // The coverage cells its edges make, summed: a row crossed, and the pixel columns an edge
    // moves through across the row's sample lines (at most kRowSampleLines - 1 more a row).
    // cairo's scan converter walks a row's cells once per sample line, so a shallow edge
    // costs up to that many times a steep one.
    double cells = 0;
    double lengthOnPage = 0; // device length inside the clip (all of it without one)
    uint64_t segments = 0;
    uint64_t segmentsOnPage = 0;      // of them, those that reach the clip (all without one)
    uint64_t curveSegmentsOnPage = 0; // of those, the ones flattened from curves
    // The quarter turns the outline's direction takes on the page: a line's corner counts one,
    // a curve two, a quarter of an ellipse one (what a round pen's joins visit of its polygon).
    uint64_t turnsOnPage = 0;
    uint64_t points = 0; // points measured, the cost of measuring

  private:
    PointD Device(PointD p) const;
    void AddCurveSegments(double deviceLength, bool onPage);
    // Device points: rows crossed and length on the page; whether any of it is on the page.
    // The rows on the page and the columns moved through along them are added to *rowsOn and
    // *columnsOn.
    bool AddEdge(PointD a, PointD b, double *rowsOn, double *columnsOn);
    void AddCells(double rowsOn, double columnsOn);
    bool Meets(const DeviceBox &b) const; // the box meets the clip (or there is none)
    cairo_matrix_t m_;
    DeviceBox clip_; // empty: no clip
    double rowsCap_ = 0;
    PointD at_{};
};

} // namespace drawview

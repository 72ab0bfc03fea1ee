// cost_test.cpp: the cost model against what cairo is handed, for every figure family at
// three page scales, and what lies off the page counting nothing.
#include "host/render/draw_cairo.h"
#include "host/render/figure_builder.h"
#include "host/render/figure_cost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace drawview;

namespace {

// A payload of little-endian 16-bit values.
std::vector<uint8_t> Payload(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int v : values) {
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    return bytes;
}

struct Family {
    std::string name;
    uint16_t code = 0; // 0: a point list of the kind
    std::vector<uint8_t> payload;
    uint16_t kind = 0;
    std::vector<PointD> points;
};

std::vector<PointD> Star(int n, int step, double radius) {
    // A self-crossing star: n points, each step / n of a turn on from the one before.
    std::vector<PointD> points;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * step * i / n;
        points.push_back({2400 + radius * std::cos(a), 1800 + radius * std::sin(a)});
    }
    return points;
}

std::vector<Family> Families() {
    const std::vector<PointD> wave = {{100, 100},   {900, 3400}, {1700, -500}, {2500, 1800},
                                      {3300, 3500}, {4100, 200}, {4700, 1900}};
    return {
        {"rectangle", VW_ITEM_SHAPE2_10, Payload({100, 100, 4000, 3000}), 0, {}},
        {"ellipse", VW_ITEM_SHAPE2_3, Payload({100, 100, 4000, 3000}), 0, {}},
        {"rounded", VW_ITEM_CORNERED, Payload({100, 100, 4000, 3000, 400, 300}), 0, {}},
        {"line", VW_ITEM_LINE, Payload({100, 3000, 4000, 100}), 0, {}},
        {"arc", VW_ITEM_SHAPE4_0, Payload({100, 100, 4000, 3000, 4000, 1550, 2050, 100}), 0, {}},
        {"chord", VW_ITEM_SHAPE4_13, Payload({100, 100, 4000, 3000, 4000, 1550, 100, 1550}), 0, {}},
        {"pie", VW_ITEM_SHAPE4_9, Payload({100, 100, 4000, 3000, 2050, 3000, 4000, 1550}), 0, {}},
        {"polygon", 0, {}, VW_POLY_POLYGON, Star(7, 1, 1700)},
        {"star", 0, {}, VW_POLY_POLYGON, Star(1001, 500, 1700)},
        {"polyline", 0, {}, VW_POLY_POLYLINE, wave},
        {"bezier", 0, {}, VW_POLY_OPEN_CURVE, wave},
        {"closed-bezier", 0, {}, VW_POLY_CLOSED_CURVE, wave},
        {"smooth", 0, {}, VW_POLY_CLOSED_SMOOTH, wave},
    };
}

struct Variant {
    const char *name;
    uint16_t penStyle, penWidth, fillStyle;
};
const Variant kVariants[] = {
    {"plain", VW_PEN_SOLID, 0, VW_FILL_SOLID},
    {"hatched", VW_PEN_NONE, 0, VW_FILL_HATCHED},
    {"dashed", VW_PEN_DASH, 0, VW_FILL_HOLLOW},
    {"wide", VW_PEN_SOLID, 100, VW_FILL_SOLID},
    {"wide-dashed", VW_PEN_DASH_DOT, 100, VW_FILL_HOLLOW},
};

// What cairo is handed for a path already in device space, measured on cairo's side.
struct CairoWork {
    uint64_t segments = 0; // of the path flattened at device scale
    double length = 0;     // of the flattened path, surface units
    double rows = 0;       // rows its flattened edges cross on the page
    // The coverage cells its edges make on the page: a cell a row, and one more for each
    // column an edge moves to from one of the row's 15 sample lines to the next.
    double cells = 0;
};

CairoWork Flattened(cairo_t *cr, double height) {
    CairoWork w;
    cairo_path_t *flat = cairo_copy_path_flat(cr);
    double x = 0, y = 0, sx = 0, sy = 0;
    auto edge = [&](double nx, double ny) {
        w.length += std::hypot(nx - x, ny - y);
        const double rows =
            std::fmax(0.0, std::fmin(std::fmax(y, ny), height) - std::fmax(std::fmin(y, ny), 0.0));
        w.rows += rows;
        if (ny != y) {
            w.cells += rows + std::fmin(std::fabs(nx - x) * rows / std::fabs(ny - y), 14 * rows);
        }
        ++w.segments;
        x = nx;
        y = ny;
    };
    for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
        const cairo_path_data_t *d = &flat->data[i];
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO:
            x = sx = d[1].point.x;
            y = sy = d[1].point.y;
            break;
        case CAIRO_PATH_LINE_TO:
            edge(d[1].point.x, d[1].point.y);
            break;
        case CAIRO_PATH_CLOSE_PATH:
            edge(sx, sy);
            break;
        default:
            break;
        }
    }
    cairo_path_destroy(flat);
    return w;
}

// The area of an extents box on the page [0, w] x [0, h].
double OnPage(double x0, double y0, double x1, double y1, double w, double h) {
    return std::fmax(0.0, std::fmin(x1, w) - std::fmax(x0, 0.0)) *
           std::fmax(0.0, std::fmin(y1, h) - std::fmax(y0, 0.0));
}

TEST(CostModel, CountsAtLeastWhatCairoIsHandedForEveryFamilyAtEveryScale) {
    // The page is 4,800 x 3,600 units at the natural 0.2 pixels a unit, a seventh of it and
    // a 64th. Each row compares the count with cairo's own measure of the same path:
    // segments flattened at device scale, the cells its edges make on the page, the fill's and the
    // stroke's extents on the page, and the dashes the flattened length holds.
    for (double scale : {0.2, 0.2 / 7, 0.2 / 64}) {
        const double w = std::ceil(4800 * scale), h = std::ceil(3600 * scale);
        cairo_surface_t *surface = cairo_image_surface_create(
            CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h));
        cairo_t *cr = cairo_create(surface);
        cairo_matrix_t device;
        cairo_matrix_init_scale(&device, scale, scale);
        const PageArea page{w, h, scale};
        for (const Family &family : Families()) {
            for (const Variant &v : kVariants) {
                const std::string where =
                    family.name + "/" + v.name + " at " + std::to_string(scale);
                Figure f;
                if (family.code != 0) {
                    ASSERT_TRUE(ShapePath(family.code, family.payload.data(),
                                          static_cast<uint16_t>(family.payload.size()), f))
                        << where;
                } else {
                    PointListPath(family.kind, family.points, f);
                }
                FigureStyle style;
                style.pen.style = v.penStyle;
                style.pen.widthX = style.pen.widthY = v.penWidth;
                style.fill.style = v.fillStyle;
                style.fill.hatch = VW_HATCH_CROSS;
                style.pageScale = scale;
                ApplyStyle(style, f);
                cairo_matrix_init_identity(&f.transform);
                const PathMeasure m = MeasurePath(f, device, &page);
                const DeviceBox box = PaintBox(f, m, device);
                const FigureCost cost = PaintCost(f, m, box, device, page, 0);

                cairo_new_path(cr);
                cairo_set_matrix(cr, &device);
                AppendPath(cr, f);
                cairo_identity_matrix(cr); // the path stays in device space
                const CairoWork flat = Flattened(cr, h);
                double x0, y0, x1, y1;
                uint64_t segments = 0;
                double pixels = 0, cells = 0;
                if (f.Fills()) {
                    cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
                    segments += flat.segments;
                    pixels += OnPage(x0, y0, x1, y1, w, h);
                    cells += flat.cells;
                }
                if (f.pen.Strokes()) {
                    cairo_set_line_width(cr, v.penWidth == 0 ? 1 : v.penWidth * scale);
                    cairo_set_line_join(cr, f.pen.Solid() ? CAIRO_LINE_JOIN_ROUND
                                                          : CAIRO_LINE_JOIN_MITER);
                    cairo_stroke_extents(cr, &x0, &y0, &x1, &y1);
                    segments += flat.segments;
                    pixels += OnPage(x0, y0, x1, y1, w, h);
                    cells += 2 * flat.cells;
                }
                EXPECT_GE(cost.segments, segments) << where;
                EXPECT_GE(static_cast<double>(cost.paintPixels), std::floor(pixels)) << where;
                // (cairo's points are fixed point: a hair of slack.)
                EXPECT_GE(static_cast<double>(cost.edges) * 1.001 + 2, cells * kEdgeRowUnits)
                    << where;
                if (f.pen.Strokes() && !f.pen.Solid()) {
                    double period = 0;
                    for (int i = 0; i < f.pen.dashCount; ++i) {
                        period += f.pen.dash[i];
                    }
                    const double length = v.penWidth == 0 ? flat.length : flat.length / scale;
                    const double dashes =
                        std::floor(length / (period * cost.dashStretch)) * (f.pen.dashCount / 2);
                    EXPECT_GE(static_cast<double>(cost.dashes), dashes) << where;
                }
            }
        }
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}

TEST(CostModel, WhatLiesOffThePageCountsNothing) {
    // A path from far off the page's left edge: a curve wholly off it, a line into the page
    // and the close back out. At 0.2 a unit the page is 280 x 200 pixels, with a pixel of
    // margin for a fill with no pen: the clip is -1..281 x -1..201.
    //  - the curve, controls (-6000, 0) (-6000, -4000) (-4000, -4000) (-4000, 0): its box
    //    misses the clip, so cairo takes it as one line; its legs cross the clip's rows
    //    from -1 to 0 twice (2 rows) and none of its length lies inside;
    //  - the line from (-4000, 0) to (140, 100): 100 rows, and its part right of x = -1,
    //    141 of its 4,140 pixels across, hypot(141, 141 x 100 / 4140) = 141.0411 long;
    //  - the close from (140, 100) to (-6000, 0): 100 rows, hypot(141, 141 x 100 / 6140)
    //    = 141.0187 long inside.
    Figure f;
    f.closed = true;
    f.fill.style = VW_FILL_SOLID;
    f.pen.style = VW_PEN_NONE;
    cairo_matrix_init_identity(&f.transform);
    auto step = [&](PathOp op, PointD a, PointD b = {}, PointD c = {}) {
        PathStep s;
        s.op = op;
        s.p[0] = a;
        s.p[1] = b;
        s.p[2] = c;
        f.path.push_back(s);
    };
    step(PathOp::Move, {-30000, 0});
    step(PathOp::Curve, {-30000, -20000}, {-20000, -20000}, {-20000, 0});
    step(PathOp::Line, {700, 500});
    step(PathOp::Close, {});
    cairo_matrix_t device;
    cairo_matrix_init_scale(&device, 0.2, 0.2);
    const PageArea page{280, 200, 0.2};
    PathMeasure m = MeasurePath(f, device, &page);
    EXPECT_EQ(m.segments, 3u);
    EXPECT_DOUBLE_EQ(m.rows, 202);
    // The cells: the curve's legs make 2 (no columns: the rising and falling legs are
    // upright); the line and the close each cross 100 rows while moving 4,140 and 6,140
    // columns, which the 15 sample lines of a row cap at 14 columns a row: 1,500 each.
    EXPECT_DOUBLE_EQ(m.cells, 3002);
    EXPECT_NEAR(m.lengthOnPage, 141.0411 + 141.0187, 1e-3);
    // Without the page: the curve's control polygon is 10,000 pixels long (1 + 3 x 100
    // segments) and every row its legs cross counts.
    PathMeasure whole = MeasurePath(f, device);
    EXPECT_EQ(whole.segments, 303u);
    EXPECT_DOUBLE_EQ(whole.rows, 8200);
}

} // namespace

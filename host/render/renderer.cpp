// renderer.cpp: what this host makes of every item: pens, fills, hatches, figures, transforms,
// text.
#include "host/render/renderer.h"

#include "host/dump/payload.h"
#include "host/text/charsets.h"
#include "host/text/font_resolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace drawview {

namespace {

constexpr double kHatchSpacing = 48;  // drawing units between hatch lines (1/10 inch)
constexpr double kHatchWidth = 6;     // drawing units, at least one surface unit
constexpr double kDashUnit = 6;       // the smallest dash unit, drawing units
constexpr double kDefaultTextEm = 96; // a font height of 0 (1/5 inch)
constexpr size_t kMaxListPoints = 1u << 20;
constexpr size_t kMaxScopes = 256;

PointD Pt(const uint8_t *p, size_t off) {
    return {static_cast<double>(I16(p, off)), static_cast<double>(I16(p, off + 2))};
}

void SetColour(cairo_t *cr, uint32_t colour) {
    cairo_set_source_rgb(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                         ((colour >> 16) & 0xFF) / 255.0);
}

cairo_matrix_t Identity() {
    cairo_matrix_t m;
    cairo_matrix_init_identity(&m);
    return m;
}

} // namespace

Renderer::Renderer(PageScale scale, SurfaceFactory factory, uint64_t inputBytes)
    : pageScale_(std::move(scale)), factory_(std::move(factory)), inputBytes_(inputBytes) {
    own_ = Identity();
    pen_.style = VW_PEN_SOLID;
    pen_.widthX = pen_.widthY = 0;
    pen_.colour = 0;
    fill_.style = VW_FILL_HOLLOW; // until a fill arrives
}

Renderer::~Renderer() {
    for (auto &entry : hatches_) {
        cairo_pattern_destroy(entry.second);
    }
    if (cr_ != nullptr) {
        cairo_destroy(cr_);
    }
    if (surface_ != nullptr) {
        cairo_surface_destroy(surface_);
    }
}

void Renderer::DrawingHeader(const VwDrawingHeader &header) {
    if (cr_ != nullptr || !error_.empty()) {
        return; // a second header changes nothing of a page already made
    }
    page_.header = header;
    int w = std::abs(header.right - header.left);
    int h = std::abs(header.bottom - header.top);
    w = std::max(w, 1);
    h = std::max(h, 1);
    page_.scale = pageScale_(w, h);
    page_.width = std::max(1, static_cast<int>(std::lround(w * page_.scale)));
    page_.height = std::max(1, static_cast<int>(std::lround(h * page_.scale)));
    surface_ = factory_(page_, error_);
    if (surface_ == nullptr) {
        if (error_.empty()) {
            error_ = "cannot create the output surface";
        }
        return;
    }
    cr_ = cairo_create(surface_);
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
        error_ = cairo_status_to_string(cairo_status(cr_));
        return;
    }
    double sx = header.right >= header.left ? page_.scale : -page_.scale;
    double sy = header.bottom >= header.top ? page_.scale : -page_.scale;
    cairo_matrix_init(&pageMatrix_, sx, 0, 0, sy, -header.left * sx, -header.top * sy);
    const uint64_t pagePixels = static_cast<uint64_t>(page_.width) * page_.height;
    work_.budget = RenderBudget(inputBytes_, pagePixels);
    SetColour(cr_, header.backgroundColour);
    cairo_paint(cr_);
    work_.paintPixels += pagePixels;
    work_.units += pagePixels;
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
}

void Renderer::Break(uint16_t kind, uint32_t, int16_t) {
    if (kind == SoBreakDrawingEnd) {
        Finish();
    }
}

void Renderer::Finish() {
    if (listOpen_ && !stopped_) {
        PointList();
    }
    scopes_.clear();
    own_ = Identity();
}

void Renderer::Item(bool, uint16_t code, uint16_t size, const uint8_t *p) {
    if (cr_ == nullptr || stopped_) {
        return;
    }
    if (p == nullptr) {
        size = 0;
    }
    switch (code) {
    case VW_ITEM_FONT:
        if (size >= sizeof font_) {
            std::memcpy(&font_, p, sizeof font_);
        }
        break;
    case VW_ITEM_PEN:
        if (size >= sizeof pen_) {
            std::memcpy(&pen_, p, sizeof pen_);
            textColourLatest_ = false;
        }
        break;
    case VW_ITEM_FILL:
        if (size >= sizeof fill_) {
            std::memcpy(&fill_, p, sizeof fill_);
        }
        break;
    case VW_ITEM_TEXT_COLOUR:
        if (size >= 4) {
            std::memcpy(&textColour_, p, 4);
            textColourLatest_ = true;
        }
        break;
    case VW_ITEM_TRANSFORMS:
        // Each list replaces the one before; a reset entry ends its effect.
        if (size >= 2) {
            own_ = ListMatrix(p + 2, size - 2u, I16(p, 0));
        }
        break;
    case VW_ITEM_GROUP_BEGIN:
    case VW_ITEM_SPAN_BEGIN:
        if (scopes_.size() < kMaxScopes) {
            cairo_matrix_t m = size >= 12 ? ListMatrix(p + 12, size - 12u, I16(p, 10)) : Identity();
            scopes_.push_back({code == VW_ITEM_GROUP_BEGIN, m});
        }
        break;
    case VW_ITEM_GROUP_END:
    case VW_ITEM_SPAN_END: {
        // The innermost open scope of the end item's own kind closes, wherever it stands.
        bool group = code == VW_ITEM_GROUP_END;
        for (size_t i = scopes_.size(); i-- > 0;) {
            if (scopes_[i].group == group) {
                scopes_.erase(scopes_.begin() + static_cast<long>(i));
                break;
            }
        }
        break;
    }
    case VW_ITEM_POINTS_BEGIN:
        if (listOpen_) {
            PointList(); // a list that never got its end is drawn as it stands
        }
        if (size >= 4) {
            listOpen_ = true;
            listKind_ = U16(p, 0);
            listPoints_.clear();
        }
        break;
    case VW_ITEM_POINTS:
        if (listOpen_) {
            for (size_t off = 0; off + 4 <= size && listPoints_.size() < kMaxListPoints; off += 4) {
                listPoints_.push_back(Pt(p, off));
            }
        }
        break;
    case VW_ITEM_POINTS_END:
        if (listOpen_) {
            PointList();
        }
        break;
    case VW_ITEM_TEXT:
        if (size >= 8) {
            Text(p, size);
        }
        break;
    default:
        Figure(code, p, size);
        break;
    }
}

cairo_matrix_t Renderer::FigureMatrix() const {
    // The figure's own transform applies first, then the scopes from the innermost out.
    cairo_matrix_t m = own_;
    for (size_t i = scopes_.size(); i-- > 0;) {
        m = Then(m, scopes_[i].matrix);
    }
    return m;
}

double Renderer::PixelInDrawing() const { return 1.0 / page_.scale; }

bool Renderer::Spend(uint64_t units) {
    if (units > work_.budget - std::min(work_.units, work_.budget)) {
        stopped_ = true;
        work_.exhausted = true;
        listOpen_ = false;
        return false;
    }
    work_.units += units;
    return true;
}

bool Renderer::Placed(const DeviceBox &box, uint64_t measured) {
    // Measuring costs a unit a point, drawn or not; at the budget the drawing stops.
    if (measured > work_.budget - std::min(work_.units, work_.budget)) {
        work_.units = work_.budget;
        stopped_ = work_.exhausted = true;
        listOpen_ = false;
        return false;
    }
    work_.units += measured;
    if (!box.Meets(page_.width, page_.height)) {
        ++work_.figuresOffPage;
        return false;
    }
    if (!box.Finite() || box.Reach() > kMaxDeviceCoordinate) {
        ++work_.figuresPastRange;
        return false;
    }
    return true;
}

PathMeasure Renderer::Measure() const {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    return PathMeasure(m);
}

bool Renderer::BeginFigure() {
    cairo_matrix_t m = Then(FigureMatrix(), pageMatrix_);
    if (!Usable(m)) {
        return false;
    }
    cairo_set_matrix(cr_, &m);
    cairo_new_path(cr_);
    return true;
}

void Renderer::Figure(uint16_t code, const uint8_t *p, uint16_t size) {
    switch (code) {
    case VW_ITEM_SHAPE4_0:
    case VW_ITEM_SHAPE4_13:
    case VW_ITEM_SHAPE4_9:
    case VW_ITEM_SHAPE4_14:
        if (size >= 16) {
            FourPoint(code, p);
        }
        return;
    case VW_ITEM_SHAPE2_3:
    case VW_ITEM_SHAPE2_10:
    case VW_ITEM_CORNERED: {
        if (size < (code == VW_ITEM_CORNERED ? 12 : 8) || !BeginFigure()) {
            return;
        }
        PointD a = Pt(p, 0), b = Pt(p, 4);
        double l = std::min(a.x, b.x), r = std::max(a.x, b.x);
        double t = std::min(a.y, b.y), bt = std::max(a.y, b.y);
        double w = r - l, h = bt - t;
        PathMeasure m = Measure();
        if (code == VW_ITEM_SHAPE2_3) {
            if (w > 0 && h > 0) {
                m.Ellipse({l + w / 2, t + h / 2}, w / 2, h / 2, 2 * M_PI);
                cairo_save(cr_);
                cairo_translate(cr_, l + w / 2, t + h / 2);
                cairo_scale(cr_, w / 2, h / 2);
                cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
                cairo_restore(cr_);
                cairo_close_path(cr_);
            }
        } else {
            double rx = 0, ry = 0;
            if (code == VW_ITEM_CORNERED) {
                rx = std::min(static_cast<double>(I16(p, 8)), w / 2);
                ry = std::min(static_cast<double>(I16(p, 10)), h / 2);
            }
            if (rx > 0 && ry > 0) {
                cairo_move_to(cr_, l + rx, t);
                cairo_line_to(cr_, r - rx, t);
                // Measured as the box's sides (no shorter than the straight parts) and the
                // four corner arcs.
                m.Move({l, t});
                m.Line({r, t});
                m.Line({r, bt});
                m.Line({l, bt});
                m.Line({l, t});
                struct Corner {
                    double cx, cy, a0;
                } corners[] = {{r - rx, t + ry, -M_PI / 2},
                               {r - rx, bt - ry, 0},
                               {l + rx, bt - ry, M_PI / 2},
                               {l + rx, t + ry, M_PI}};
                for (const Corner &c : corners) {
                    m.Ellipse({c.cx, c.cy}, rx, ry, M_PI / 2);
                    cairo_save(cr_);
                    cairo_translate(cr_, c.cx, c.cy);
                    cairo_scale(cr_, rx, ry);
                    cairo_arc(cr_, 0, 0, 1, c.a0, c.a0 + M_PI / 2);
                    cairo_restore(cr_);
                }
                cairo_close_path(cr_);
            } else {
                cairo_rectangle(cr_, l, t, w, h);
                m.Move({l, t});
                m.Line({r, t});
                m.Line({r, bt});
                m.Line({l, bt});
                m.Line({l, t});
            }
        }
        Paint(Shape::Closed, m);
        return;
    }
    case VW_ITEM_LINE:
        if (size >= 8 && BeginFigure()) {
            PointD a = Pt(p, 0), b = Pt(p, 4);
            cairo_move_to(cr_, a.x, a.y);
            cairo_line_to(cr_, b.x, b.y);
            PathMeasure m = Measure();
            m.Move(a);
            m.Line(b);
            Paint(Shape::Open, m);
        }
        return;
    default:
        return; // brackets' marks, close marks, read starts, span states, unknown codes
    }
}

void Renderer::FourPoint(uint16_t code, const uint8_t *p) {
    // Points: two corners of the bounding box, then the start and the end of the curve, on
    // the box's ellipse (or on the ray from its centre); the curve runs counter-clockwise.
    PointD a = Pt(p, 0), b = Pt(p, 4), s = Pt(p, 8), e = Pt(p, 12);
    double l = std::min(a.x, b.x), r = std::max(a.x, b.x);
    double t = std::min(a.y, b.y), bt = std::max(a.y, b.y);
    double rx = (r - l) / 2, ry = (bt - t) / 2;
    if (rx <= 0 || ry <= 0 || !BeginFigure()) {
        return;
    }
    PointD c{l + rx, t + ry};
    double a0 = EllipseAngle(c, rx, ry, s);
    double a1 = EllipseAngle(c, rx, ry, e);
    if (a1 >= a0) {
        a1 -= 2 * M_PI; // counter-clockwise on the page is decreasing cairo angle
    }
    PathMeasure m = Measure();
    if (code == VW_ITEM_SHAPE4_9) {
        cairo_move_to(cr_, c.x, c.y);
        m.Move(c);
        m.Line({c.x + rx * std::cos(a0), c.y + ry * std::sin(a0)});
    }
    m.Ellipse(c, rx, ry, a0 - a1);
    cairo_save(cr_);
    cairo_translate(cr_, c.x, c.y);
    cairo_scale(cr_, rx, ry);
    if (code == VW_ITEM_SHAPE4_9) {
        cairo_line_to(cr_, std::cos(a0), std::sin(a0));
    }
    cairo_arc_negative(cr_, 0, 0, 1, a0, a1);
    cairo_restore(cr_);
    bool closed = code == VW_ITEM_SHAPE4_13 || code == VW_ITEM_SHAPE4_9;
    if (closed) {
        cairo_close_path(cr_);
        ++m.segments; // the closing line, inside the ellipse's box
    }
    Paint(closed ? Shape::Closed : Shape::Open, m);
}

void Renderer::PointList() {
    listOpen_ = false;
    std::vector<PointD> pts;
    pts.swap(listPoints_);
    if (pts.empty() || !BeginFigure()) {
        return;
    }
    bool closed = listKind_ == VW_POLY_POLYGON || listKind_ == VW_POLY_CLOSED_CURVE ||
                  listKind_ == VW_POLY_CLOSED_SMOOTH;
    PathMeasure m = Measure();
    cairo_move_to(cr_, pts[0].x, pts[0].y);
    m.Move(pts[0]);
    if (listKind_ == VW_POLY_OPEN_CURVE || listKind_ == VW_POLY_CLOSED_CURVE) {
        // Bezier: the first point, then control, control, end for each segment; points
        // left over after the last whole segment are joined with straight lines.
        size_t i = 1;
        for (; i + 2 < pts.size(); i += 3) {
            cairo_curve_to(cr_, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, pts[i + 2].x,
                           pts[i + 2].y);
            m.Curve(pts[i], pts[i + 1], pts[i + 2]);
        }
        for (; i < pts.size(); ++i) {
            cairo_line_to(cr_, pts[i].x, pts[i].y);
            m.Line(pts[i]);
        }
    } else if (listKind_ == VW_POLY_OPEN_SMOOTH || listKind_ == VW_POLY_CLOSED_SMOOTH) {
        std::vector<PointD> controls = SmoothControls(pts, closed);
        for (size_t s = 0; 2 * s + 1 < controls.size(); ++s) {
            const PointD &to = pts[(s + 1) % pts.size()];
            cairo_curve_to(cr_, controls[2 * s].x, controls[2 * s].y, controls[2 * s + 1].x,
                           controls[2 * s + 1].y, to.x, to.y);
            m.Curve(controls[2 * s], controls[2 * s + 1], to);
        }
    } else {
        // Polyline, polygon, and any kind this host does not know: straight segments.
        for (size_t i = 1; i < pts.size(); ++i) {
            cairo_line_to(cr_, pts[i].x, pts[i].y);
            m.Line(pts[i]);
        }
    }
    if (closed) {
        cairo_close_path(cr_);
        m.Line(pts[0]);
    }
    Paint(closed ? Shape::Closed : Shape::Open, m);
}

cairo_pattern_t *Renderer::HatchTile(int pixels) const {
    // One period of the pattern, kHatchSpacing page units square, rastered at the
    // surface's resolution (at least 8 pixels, at most kMaxHatchTile) and repeated from the
    // page's origin: the lines lie where y, x, x - y or x + y is a multiple of the spacing.
    const double s = kHatchSpacing;
    const double perUnit = pixels / s;
    cairo_surface_t *tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels, pixels);
    cairo_t *cr = cairo_create(tile);
    cairo_scale(cr, perUnit, perUnit);
    auto line = [&](double x0, double y0, double x1, double y1) {
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
    };
    // A pattern outside the list draws as horizontal lines.
    const uint16_t hatch = fill_.hatch > VW_HATCH_DIAGONAL_CROSS
                               ? static_cast<uint16_t>(VW_HATCH_HORIZONTAL)
                               : fill_.hatch;
    const bool horizontal = hatch == VW_HATCH_HORIZONTAL || hatch == VW_HATCH_CROSS;
    const bool vertical = hatch == VW_HATCH_VERTICAL || hatch == VW_HATCH_CROSS;
    const bool falling = hatch == VW_HATCH_FORWARD_DIAGONAL || // x - y constant
                         hatch == VW_HATCH_DIAGONAL_CROSS;
    const bool rising = hatch == VW_HATCH_BACKWARD_DIAGONAL || // x + y constant
                        hatch == VW_HATCH_DIAGONAL_CROSS;
    // Each line is drawn once more a period away on each side, so that the parts that
    // cross the tile's edges come in again from the other side.
    for (double k : {-s, 0.0, s}) {
        if (horizontal) {
            line(0, k, s, k);
        }
        if (vertical) {
            line(k, 0, k, s);
        }
        if (falling) {
            line(k, 0, k + s, s);
        }
        if (rising) {
            line(k + s, 0, k, s);
        }
    }
    SetColour(cr, fill_.colour);
    cairo_set_line_width(cr, std::max(kHatchWidth, 1 / perUnit));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_pattern_t *pattern = cairo_pattern_create_for_surface(tile);
    cairo_surface_destroy(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t toTile;
    cairo_matrix_init_scale(&toTile, perUnit, perUnit);
    cairo_pattern_set_matrix(pattern, &toTile);
    return pattern;
}

cairo_pattern_t *Renderer::Hatch(uint64_t &newPixels) {
    // One pattern per style and colour (the scale is the page's), made on first use and
    // shared: an SVG then holds each tile's image once.
    newPixels = 0;
    const uint16_t style = fill_.hatch > 5 ? 0 : fill_.hatch;
    const auto key = std::make_pair(style, fill_.colour & 0xFFFFFFu);
    if (auto it = hatches_.find(key); it != hatches_.end()) {
        return it->second;
    }
    if (hatches_.size() >= static_cast<size_t>(kMaxHatchPatterns)) {
        return nullptr;
    }
    const int pixels =
        std::clamp(static_cast<int>(std::lround(kHatchSpacing * page_.scale)), 8, kMaxHatchTile);
    newPixels = static_cast<uint64_t>(pixels) * pixels;
    cairo_pattern_t *pattern = HatchTile(pixels);
    hatches_[key] = pattern;
    return pattern;
}

namespace {

// The vertices of cairo's polygon for a round pen of radius r surface units at its default
// tolerance of a tenth of a unit (what a round join or cap may visit).
double PenVertices(double r) {
    constexpr double tolerance = 0.1;
    if (r <= tolerance) {
        return 4;
    }
    return std::ceil(M_PI / std::acos(1 - tolerance / r)) + 1;
}

uint64_t Saturated(double v) {
    return v < 4.0e18 ? static_cast<uint64_t>(std::max(v, 0.0)) : uint64_t{1} << 62;
}

} // namespace

void Renderer::Paint(Shape shape, const PathMeasure &measure) {
    const bool fill = shape == Shape::Closed && fill_.style != VW_FILL_HOLLOW;
    const bool stroke = pen_.style != VW_PEN_NONE;
    const bool solid = pen_.style == VW_PEN_SOLID || pen_.style > VW_PEN_NONE;
    cairo_matrix_t device;
    cairo_get_matrix(cr_, &device);
    // How far the outline reaches beyond the points: half the pen, and up to the default
    // miter limit (10) times that at the sharp joins of a dashed pen.
    const double halfPen = pen_.widthX == 0 ? 1 : pen_.widthX / 2.0 * Stretch(device);
    DeviceBox box = measure.box;
    box.Grow(1 + (stroke ? (solid ? halfPen : 10 * halfPen) : 0));
    if (!(fill || stroke) || !Placed(box, measure.points)) {
        cairo_new_path(cr_);
        return;
    }
    const double area = box.AreaOn(page_.width, page_.height);
    const double segmentCount = static_cast<double>(measure.segments);
    const double rows = std::min(measure.rows, segmentCount * page_.height);
    uint64_t segments = 0, dashes = 0, pixels = 0, patternPixels = 0, edges = 0;
    cairo_pattern_t *hatch = nullptr;
    if (fill) {
        segments += measure.segments;
        pixels += Saturated(area) * (fill_.style == VW_FILL_HATCHED ? kPatternFillUnits : 1);
        edges += Saturated(rows);
        if (fill_.style == VW_FILL_HATCHED) {
            hatch = Hatch(patternPixels);
            if (hatch == nullptr) {
                // Past the distinct hatches a drawing may have: the rest is not drawn.
                stopped_ = work_.exhausted = work_.hatchesFull = true;
                cairo_new_path(cr_);
                return;
            }
        }
    }
    // The dash pattern, from a unit u: dash 4u on 2u off, dot u u, dash-dot 4u 2u u 2u. A
    // hairline dashes in surface units, a wide pen in the figure's own.
    double user = pen_.widthX == 0 ? std::max(1.0, kDashUnit * page_.scale)
                                   : std::max(static_cast<double>(pen_.widthX), kDashUnit);
    double dash[] = {4 * user, 2 * user, user, 2 * user};
    int dashCount = pen_.style == VW_PEN_DASH || pen_.style == VW_PEN_DOT ? 2 : 4;
    if (pen_.style == VW_PEN_DOT) {
        dash[0] = dash[1] = user;
    }
    if (stroke) {
        double strokeSegments = static_cast<double>(measure.segments);
        if (solid) {
            // Round joins: each segment may turn through a part of the pen.
            strokeSegments *= 1 + PenVertices(halfPen) / 4;
        }
        segments += Saturated(strokeSegments);
        pixels += Saturated(area);
        // The outline's two edges, and the band its pen sweeps along the figure.
        edges += Saturated(2 * rows) +
                 Saturated(std::min(measure.deviceLength * 2 * halfPen, segmentCount * area));
        if (!solid) {
            double period = 0;
            for (int i = 0; i < dashCount; ++i) {
                period += dash[i];
            }
            double length = pen_.widthX == 0 ? measure.deviceLength : measure.userLength;
            double count = std::ceil(length / period) * (dashCount / 2);
            if (count > kMaxDashesPerFigure) {
                double stretch = std::ceil(count / kMaxDashesPerFigure);
                for (double &d : dash) {
                    d *= stretch;
                }
                count = std::ceil(count / stretch);
            }
            dashes = Saturated(count);
        }
    }
    const double units = static_cast<double>(segments) * kSegmentUnits +
                         static_cast<double>(dashes) * kDashUnits +
                         static_cast<double>(pixels + patternPixels + edges);
    if (!Spend(Saturated(units))) {
        if (patternPixels > 0) {
            // Made for this figure alone: not kept.
            for (auto it = hatches_.begin(); it != hatches_.end(); ++it) {
                if (it->second == hatch) {
                    cairo_pattern_destroy(hatch);
                    hatches_.erase(it);
                    break;
                }
            }
        }
        cairo_new_path(cr_);
        return;
    }
    work_.pathSegments += segments;
    work_.dashSegments += dashes;
    work_.paintPixels += pixels;
    work_.patternPixels += patternPixels;
    work_.edgeRows += edges;
    ++work_.figuresDrawn;

    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    if (fill) {
        if (hatch != nullptr) {
            // The figure is filled with a repeating tile of the hatch, anchored to the page.
            // A fill takes any figure; stroking hatch lines under a clip of a degenerate
            // figure (many coincident points, huge coordinates) has crashed inside cairo.
            cairo_save(cr_);
            cairo_set_matrix(cr_, &pageMatrix_);
            cairo_set_source(cr_, hatch);
            cairo_fill_preserve(cr_);
            cairo_restore(cr_);
        } else {
            SetColour(cr_, fill_.colour); // solid, and any style this host does not know
            cairo_fill_preserve(cr_);
        }
    }
    if (stroke) {
        SetColour(cr_, pen_.colour);
        cairo_set_line_cap(cr_, solid ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr_, solid ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
        cairo_save(cr_);
        double width = pen_.widthX;
        if (width == 0) {
            // One surface unit whatever the transforms: stroke in surface space.
            cairo_identity_matrix(cr_);
            width = 1;
        }
        cairo_set_line_width(cr_, width);
        if (!solid) {
            cairo_set_dash(cr_, dash, dashCount, 0);
        }
        cairo_stroke(cr_);
        cairo_restore(cr_);
    }
    cairo_new_path(cr_);
}

void Renderer::Text(const uint8_t *p, uint16_t size) {
    cairo_matrix_t figure = FigureMatrix();
    if (!Usable(figure)) {
        return;
    }
    // The reference point goes through the transforms; the size follows their scale, the
    // angle is the font's escapement alone.
    double x = I16(p, 0), y = I16(p, 2);
    cairo_matrix_transform_point(&figure, &x, &y);
    double linear = std::sqrt(std::fabs(figure.xx * figure.yy - figure.xy * figure.yx));
    std::string text;
    uint64_t glyphs = 0;
    for (uint16_t i = 8; i < size; ++i) {
        if (p[i] >= 0x20) {
            AppendUtf8(text, CharToUnicode(p[i], font_.charSet));
            ++glyphs;
        }
    }
    if (text.empty()) {
        return;
    }
    auto resolved = ResolveFont(font_);
    // Every metric is taken at kOutlineEm with no transform (hinting is off, so metrics
    // scale linearly) and scaled by k: FreeType never sees the drawing's own size.
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_set_font_face(cr_, resolved->face);
    cairo_set_font_size(cr_, kOutlineEm);
    cairo_font_extents_t fe;
    cairo_font_extents(cr_, &fe);
    cairo_text_extents_t te;
    cairo_text_extents(cr_, text.c_str(), &te);
    double em = font_.height == 0 ? kDefaultTextEm : std::fabs(static_cast<double>(font_.height));
    if (font_.height > 0 && fe.ascent + fe.descent > 0) {
        // A positive height is the cell (ascent and descent); a negative one the em.
        em = em * kOutlineEm / (fe.ascent + fe.descent);
    }
    em *= linear;
    const double k = em / kOutlineEm; // drawing units per reference unit
    const double emDevice = em * page_.scale;
    if (!std::isfinite(em) || em < 1e-3) {
        cairo_restore(cr_);
        return;
    }
    uint16_t align = U16(p, 4);
    double dx = 0, dy = 0; // in reference units
    switch (align & VW_ALIGN_HORIZONTAL_MASK) {
    case VW_ALIGN_LEFT:
        break;
    case VW_ALIGN_RIGHT:
        dx = -te.x_advance;
        break;
    default:
        dx = -te.x_advance / 2;
        break;
    }
    switch (align & VW_ALIGN_VERTICAL_MASK) {
    case VW_ALIGN_TOP:
        dy = fe.ascent;
        break;
    case VW_ALIGN_BOTTOM:
        dy = -fe.descent;
        break;
    default:
        break;
    }
    // The text's device box: a circle about the reference point that holds the glyphs'
    // ink and the bars, whatever the angle.
    double reach = (std::fabs(dx) + std::fabs(dy) + std::fabs(te.x_bearing) + te.width +
                    std::fabs(te.x_advance) + fe.ascent + fe.descent + kOutlineEm) *
                   k * page_.scale;
    double ox = x, oy = y;
    cairo_matrix_transform_point(&pageMatrix_, &ox, &oy);
    DeviceBox box;
    box.Add(ox - reach, oy - reach);
    box.Add(ox + reach, oy + reach);
    const bool outline = emDevice > kMaxBitmapEm;
    cairo_path_t *shapes = nullptr;
    double units = 0;
    uint64_t segments = 0, glyphPixels = 0, pixels = 0;
    if (Placed(box, glyphs)) {
        pixels = Saturated(box.AreaOn(page_.width, page_.height));
        if (outline) {
            cairo_new_path(cr_);
            cairo_move_to(cr_, dx, dy);
            cairo_text_path(cr_, text.c_str());
            shapes = cairo_copy_path(cr_);
            cairo_new_path(cr_);
            // A glyph's curves are each about a quarter of the em across, and its edges
            // cross as many rows (at most the page's height).
            uint64_t perCurve = 1 + Saturated(std::floor(std::sqrt(emDevice / 4)));
            uint64_t edges = 0;
            for (int i = 0; i < shapes->num_data; i += shapes->data[i].header.length) {
                segments += shapes->data[i].header.type == CAIRO_PATH_CURVE_TO ? perCurve : 1;
                ++edges;
            }
            pixels += Saturated(std::min(emDevice / 4, static_cast<double>(page_.height)) *
                                static_cast<double>(edges));
        } else {
            double side = std::ceil(emDevice);
            glyphPixels = glyphs * static_cast<uint64_t>(side * side);
        }
        segments += (font_.underline ? 4 : 0) + (font_.strikeOut ? 4 : 0);
        units = static_cast<double>(segments) * kSegmentUnits +
                static_cast<double>(glyphPixels + pixels);
    }
    if (units == 0 || !Spend(Saturated(units))) {
        if (shapes != nullptr) {
            cairo_path_destroy(shapes);
        }
        cairo_restore(cr_);
        return;
    }
    work_.pathSegments += segments;
    work_.glyphPixels += glyphPixels;
    work_.paintPixels += pixels;
    ++work_.figuresDrawn;
    // The text's own space: the page, the reference point, the escapement, in reference
    // units.
    cairo_set_matrix(cr_, &pageMatrix_);
    cairo_translate(cr_, x, y);
    cairo_rotate(cr_, -font_.escapement * M_PI / 1800.0);
    cairo_scale(cr_, k, k);
    SetColour(cr_, textColourLatest_ ? textColour_ : pen_.colour);
    if (shapes != nullptr) {
        cairo_append_path(cr_, shapes);
        cairo_path_destroy(shapes);
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr_);

    } else {
        cairo_set_font_size(cr_, kOutlineEm);
        cairo_move_to(cr_, dx, dy);
        cairo_show_text(cr_, text.c_str());
    }
    double thickness = std::max(kOutlineEm / 14, PixelInDrawing() / k);
    if (font_.underline) {
        cairo_rectangle(cr_, dx, dy + kOutlineEm * 0.12, te.x_advance, thickness);
        cairo_fill(cr_);
    }
    if (font_.strikeOut) {
        cairo_rectangle(cr_, dx, dy - kOutlineEm * 0.3 - thickness / 2, te.x_advance, thickness);
        cairo_fill(cr_);
    }
    cairo_restore(cr_);
}

} // namespace drawview

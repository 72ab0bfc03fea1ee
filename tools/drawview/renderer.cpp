// renderer.cpp: what this host makes of every item: pens, fills, hatches, figures, transforms,
// text.
#include "renderer.h"

#include "charsets.h"
#include "font_resolver.h"
#include "payload.h"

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

Renderer::Renderer(PageScale scale, SurfaceFactory factory)
    : pageScale_(std::move(scale)), factory_(std::move(factory)) {
    own_ = Identity();
    pen_.style = VW_PEN_SOLID;
    pen_.widthX = pen_.widthY = 0;
    pen_.colour = 0;
    fill_.style = VW_FILL_HOLLOW; // until a fill arrives
}

Renderer::~Renderer() {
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
    SetColour(cr_, header.backgroundColour);
    cairo_paint(cr_);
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
    if (listOpen_) {
        PointList();
    }
    scopes_.clear();
    own_ = Identity();
}

void Renderer::Item(bool, uint16_t code, uint16_t size, const uint8_t *p) {
    if (cr_ == nullptr) {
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
        if (code == VW_ITEM_SHAPE2_3) {
            if (w > 0 && h > 0) {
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
                struct Corner {
                    double cx, cy, a0;
                } corners[] = {{r - rx, t + ry, -M_PI / 2},
                               {r - rx, bt - ry, 0},
                               {l + rx, bt - ry, M_PI / 2},
                               {l + rx, t + ry, M_PI}};
                for (const Corner &c : corners) {
                    cairo_save(cr_);
                    cairo_translate(cr_, c.cx, c.cy);
                    cairo_scale(cr_, rx, ry);
                    cairo_arc(cr_, 0, 0, 1, c.a0, c.a0 + M_PI / 2);
                    cairo_restore(cr_);
                }
                cairo_close_path(cr_);
            } else {
                cairo_rectangle(cr_, l, t, w, h);
            }
        }
        Paint(Shape::Closed);
        return;
    }
    case VW_ITEM_LINE:
        if (size >= 8 && BeginFigure()) {
            PointD a = Pt(p, 0), b = Pt(p, 4);
            cairo_move_to(cr_, a.x, a.y);
            cairo_line_to(cr_, b.x, b.y);
            Paint(Shape::Open);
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
    if (code == VW_ITEM_SHAPE4_9) {
        cairo_move_to(cr_, c.x, c.y);
    }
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
    }
    Paint(closed ? Shape::Closed : Shape::Open);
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
    cairo_move_to(cr_, pts[0].x, pts[0].y);
    if (listKind_ == VW_POLY_OPEN_CURVE || listKind_ == VW_POLY_CLOSED_CURVE) {
        // Bezier: the first point, then control, control, end for each segment; points
        // left over after the last whole segment are joined with straight lines.
        size_t i = 1;
        for (; i + 2 < pts.size(); i += 3) {
            cairo_curve_to(cr_, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, pts[i + 2].x,
                           pts[i + 2].y);
        }
        for (; i < pts.size(); ++i) {
            cairo_line_to(cr_, pts[i].x, pts[i].y);
        }
    } else if (listKind_ == VW_POLY_OPEN_SMOOTH || listKind_ == VW_POLY_CLOSED_SMOOTH) {
        std::vector<PointD> controls = SmoothControls(pts, closed);
        for (size_t s = 0; 2 * s + 1 < controls.size(); ++s) {
            const PointD &to = pts[(s + 1) % pts.size()];
            cairo_curve_to(cr_, controls[2 * s].x, controls[2 * s].y, controls[2 * s + 1].x,
                           controls[2 * s + 1].y, to.x, to.y);
        }
    } else {
        // Polyline, polygon, and any kind this host does not know: straight segments.
        for (size_t i = 1; i < pts.size(); ++i) {
            cairo_line_to(cr_, pts[i].x, pts[i].y);
        }
    }
    if (closed) {
        cairo_close_path(cr_);
    }
    Paint(closed ? Shape::Closed : Shape::Open);
}

cairo_pattern_t *Renderer::HatchTile() const {
    // One period of the pattern, kHatchSpacing page units square, rastered at the
    // surface's resolution (at least 8 pixels) and repeated from the page's origin: the
    // lines lie where y, x, x - y or x + y is a multiple of the spacing.
    const double s = kHatchSpacing;
    const int pixels = std::max(8, static_cast<int>(std::lround(s * page_.scale)));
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

void Renderer::Paint(Shape shape) {
    cairo_path_t *path = cairo_copy_path(cr_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    if (shape == Shape::Closed && fill_.style != VW_FILL_HOLLOW) {
        if (fill_.style == VW_FILL_HATCHED) {
            // The figure is filled with a repeating tile of the hatch, anchored to the page.
            // A fill takes any figure; stroking hatch lines under a clip of a degenerate
            // figure (many coincident points, huge coordinates) has crashed inside cairo.
            cairo_pattern_t *hatch = HatchTile();
            cairo_save(cr_);
            cairo_set_matrix(cr_, &pageMatrix_);
            cairo_set_source(cr_, hatch);
            cairo_fill_preserve(cr_);
            cairo_restore(cr_);
            cairo_pattern_destroy(hatch);
        } else {
            SetColour(cr_, fill_.colour); // solid, and any style this host does not know
            cairo_fill_preserve(cr_);
        }
    }
    if (pen_.style != VW_PEN_NONE) {
        SetColour(cr_, pen_.colour);
        bool solid = pen_.style == VW_PEN_SOLID || pen_.style > VW_PEN_NONE;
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
            double user = width;
            if (pen_.widthX == 0) {
                user = std::max(1.0, kDashUnit * page_.scale);
            } else {
                user = std::max(width, kDashUnit);
            }
            double dash[] = {4 * user, 2 * user, user, 2 * user};
            switch (pen_.style) {
            case VW_PEN_DASH:
                cairo_set_dash(cr_, dash, 2, 0);
                break;
            case VW_PEN_DOT: {
                double dot[] = {user, user};
                cairo_set_dash(cr_, dot, 2, 0);
                break;
            }
            default:
                cairo_set_dash(cr_, dash, 4, 0);
                break;
            }
        }
        cairo_stroke(cr_);
        cairo_restore(cr_);
    }
    cairo_new_path(cr_);
    cairo_path_destroy(path);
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
    for (uint16_t i = 8; i < size; ++i) {
        if (p[i] >= 0x20) {
            AppendUtf8(text, CharToUnicode(p[i], font_.charSet));
        }
    }
    if (text.empty()) {
        return;
    }
    auto resolved = ResolveFont(font_);
    cairo_save(cr_);
    cairo_set_matrix(cr_, &pageMatrix_);
    cairo_translate(cr_, x, y);
    cairo_rotate(cr_, -font_.escapement * M_PI / 1800.0);
    cairo_set_font_face(cr_, resolved->face);
    double em = font_.height == 0 ? kDefaultTextEm : std::fabs(static_cast<double>(font_.height));
    cairo_font_extents_t fe;
    if (font_.height > 0) {
        // A positive height is the cell (ascent and descent); a negative one the em.
        cairo_set_font_size(cr_, em);
        cairo_font_extents(cr_, &fe);
        if (fe.ascent + fe.descent > 0) {
            em = em * em / (fe.ascent + fe.descent);
        }
    }
    em *= linear;
    if (em < 1e-3 || em > 1e6) {
        cairo_restore(cr_);
        return;
    }
    cairo_set_font_size(cr_, em);
    cairo_font_extents(cr_, &fe);
    cairo_text_extents_t te;
    cairo_text_extents(cr_, text.c_str(), &te);
    uint16_t align = U16(p, 4);
    double dx = 0, dy = 0;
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
    SetColour(cr_, textColourLatest_ ? textColour_ : pen_.colour);
    cairo_move_to(cr_, dx, dy);
    cairo_show_text(cr_, text.c_str());
    double thickness = std::max(em / 14, PixelInDrawing());
    if (font_.underline) {
        cairo_rectangle(cr_, dx, dy + em * 0.12, te.x_advance, thickness);
        cairo_fill(cr_);
    }
    if (font_.strikeOut) {
        cairo_rectangle(cr_, dx, dy - em * 0.3 - thickness / 2, te.x_advance, thickness);
        cairo_fill(cr_);
    }
    cairo_restore(cr_);
}

} // namespace drawview

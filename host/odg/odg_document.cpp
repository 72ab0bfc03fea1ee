// odg_document.cpp: figures and text runs handed to the ODF drawing generator.
#include "host/odg/odg_document.h"

#include "host/odg/odf_package.h"
#include "host/odg/odf_xml.h"
#include "host/render/draw_cairo.h"
#include "host/render/geometry.h"
#include "host/render/render_budget.h"

#include <libodfgen/libodfgen.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <span>
#include <string>

namespace drawview {

namespace {

using librevenge::RVNG_GENERIC;
using librevenge::RVNG_INCH;
using librevenge::RVNG_POINT;
using librevenge::RVNGPropertyList;
using librevenge::RVNGPropertyListVector;

constexpr double kPointsPerInch = 72;
// The most XML a shape with its style reference, a text box with its span, and a point of a
// path ("C 1.2345 2.3456 ..." with its controls) take, for the document's bound.
constexpr uint64_t kShapeBytes = 256;
constexpr uint64_t kTextBytes = 512;
constexpr uint64_t kPointBytes = 64;
// A hairline's dashes are in surface units; the ODG has none, so they are taken at the
// page's natural scale of 96 per inch, where a hairline is one pixel wide.
constexpr double kHairlineUnitsPerInch = 96;

librevenge::RVNGString Colour(uint32_t colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF,
                  (colour >> 16) & 0xFF);
    return text;
}

PointD Apply(const cairo_matrix_t &m, PointD p) {
    double x = p.x, y = p.y;
    cairo_matrix_transform_point(&m, &x, &y);
    return {x, y};
}

// The factor by which the matrix scales lengths: the square root of its area's scale.
double Linear(const cairo_matrix_t &m) { return std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx)); }

// The figure's path as moves, lines, cubic Béziers and closes, its points mapped by m. Arcs
// become Béziers of at most a quarter turn each, which an affine map carries exactly.
class PathWriter {
  public:
    explicit PathWriter(const cairo_matrix_t &m) : m_(m) {}

    void Move(PointD p) {
        Point("M", p);
        start_ = current_ = p;
        hasCurrent_ = true;
    }
    void Line(PointD p) {
        if (!hasCurrent_) {
            Move(p);
            return;
        }
        Point("L", p);
        current_ = p;
    }
    void Curve(PointD c1, PointD c2, PointD to) {
        if (!hasCurrent_) {
            Move(c1);
        }
        RVNGPropertyList e;
        e.insert("librevenge:path-action", "C");
        Put(e, "svg:x1", "svg:y1", c1);
        Put(e, "svg:x2", "svg:y2", c2);
        Put(e, "svg:x", "svg:y", to);
        steps_.append(e);
        current_ = to;
    }
    void Close() {
        if (!hasCurrent_) {
            return;
        }
        RVNGPropertyList e;
        e.insert("librevenge:path-action", "Z");
        steps_.append(e);
        current_ = start_;
    }
    // As cairo draws an arc: a line from the current point to its start, then the arc.
    void Arc(PointD c, double rx, double ry, double a0, double a1) {
        auto at = [&](double t) { return PointD{c.x + rx * std::cos(t), c.y + ry * std::sin(t)}; };
        Line(at(a0));
        const double sweep = a1 - a0;
        const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (M_PI / 2))));
        const double step = sweep / pieces;
        const double k = 4.0 / 3.0 * std::tan(step / 4);
        for (int i = 0; i < pieces; ++i) {
            const double t0 = a0 + step * i, t1 = t0 + step;
            PointD p0 = at(t0), p3 = at(t1);
            PointD c1{p0.x - k * rx * std::sin(t0), p0.y + k * ry * std::cos(t0)};
            PointD c2{p3.x + k * rx * std::sin(t1), p3.y - k * ry * std::cos(t1)};
            Curve(c1, c2, p3);
        }
    }
    const RVNGPropertyListVector &Steps() const { return steps_; }

  private:
    void Point(const char *action, PointD p) {
        RVNGPropertyList e;
        e.insert("librevenge:path-action", action);
        Put(e, "svg:x", "svg:y", p);
        steps_.append(e);
    }
    void Put(RVNGPropertyList &e, const char *x, const char *y, PointD p) const {
        PointD q = Apply(m_, p);
        e.insert(x, q.x, RVNG_INCH);
        e.insert(y, q.y, RVNG_INCH);
    }
    cairo_matrix_t m_;
    RVNGPropertyListVector steps_;
    PointD start_{}, current_{};
    bool hasCurrent_ = false;
};

void WritePath(const OdgShape &figure, PathWriter &w) {
    for (const PathStep &s : std::span(figure.path, figure.steps)) {
        const PointD *p = s.p;
        switch (s.op) {
        case PathOp::Move:
            w.Move(p[0]);
            break;
        case PathOp::Line:
            w.Line(p[0]);
            break;
        case PathOp::Curve:
            w.Curve(p[0], p[1], p[2]);
            break;
        case PathOp::Arc:
            w.Arc(p[0], p[1].x, p[1].y, p[2].x, p[2].y);
            break;
        case PathOp::Rectangle:
            w.Move(p[0]);
            w.Line({p[1].x, p[0].y});
            w.Line(p[1]);
            w.Line({p[0].x, p[1].y});
            w.Close();
            break;
        case PathOp::RoundedRectangle:
            w.Move({p[0].x + p[2].x, p[0].y});
            w.Line({p[1].x - p[2].x, p[0].y});
            for (const QuarterArc &q : RoundedCorners(s)) {
                w.Arc(q.centre, p[2].x, p[2].y, q.start, q.start + M_PI / 2);
            }
            w.Close();
            break;
        case PathOp::Ellipse: {
            const double rx = (p[1].x - p[0].x) / 2, ry = (p[1].y - p[0].y) / 2;
            w.Arc({p[0].x + rx, p[0].y + ry}, rx, ry, 0, 2 * M_PI);
            w.Close();
            break;
        }
        case PathOp::Close:
            w.Close();
            break;
        }
    }
}

// Each hatch style's line angle in degrees counter-clockwise, whether it is crossed, and
// whether its lines are diagonal: the renderer's lines lie where x - y or x + y is a
// multiple of the spacing, so diagonal lines stand the spacing over the square root of 2
// apart, and a hatch's distance is measured across its lines. Indexed by the style.
struct HatchForm {
    double degrees;
    bool crossed;
    bool diagonal;
};
constexpr HatchForm kHatchForms[] = {
    {0, false, false},  // horizontal
    {90, false, false}, // vertical
    {135, false, true}, // forward diagonal: falling to the right on the page
    {45, false, true},  // backward diagonal: rising to the right
    {0, true, false},   // cross
    {45, true, true},   // diagonal cross
};
static_assert(VW_HATCH_HORIZONTAL == 0 && VW_HATCH_VERTICAL == 1 &&
              VW_HATCH_FORWARD_DIAGONAL == 2 && VW_HATCH_BACKWARD_DIAGONAL == 3 &&
              VW_HATCH_CROSS == 4 && VW_HATCH_DIAGONAL_CROSS == 5);

// A style this host does not know reads as horizontal, as the renderer draws it.
const HatchForm &HatchFormOf(uint16_t hatch) {
    return hatch < std::size(kHatchForms) ? kHatchForms[hatch] : kHatchForms[0];
}

} // namespace

OdgDocument::OdgDocument(const VwDrawingHeader &header, bool flat, uint64_t maxBytes)
    : generator_(std::make_unique<OdgGenerator>()), flat_(flat), maxBytes_(maxBytes) {
    const double unitsX = header.unitsX != 0 ? header.unitsX : 480;
    const double unitsY = header.unitsY != 0 ? header.unitsY : 480;
    const double w = std::max(1, std::abs(header.right - header.left)) / unitsX;
    const double h = std::max(1, std::abs(header.bottom - header.top)) / unitsY;
    const double sx = (header.right >= header.left ? 1 : -1) / unitsX;
    const double sy = (header.bottom >= header.top ? 1 : -1) / unitsY;
    cairo_matrix_init(&page_, sx, 0, 0, sy, -header.left * sx, -header.top * sy);
    hatchSpacing_ = kHatchSpacing / unitsY;
    if (flat_) {
        parts_.push_back(std::make_unique<OdfXmlWriter>());
        generator_->addDocumentHandler(parts_.back().get(), ODF_FLAT_XML);
    } else {
        for (OdfStreamType type :
             {ODF_CONTENT_XML, ODF_STYLES_XML, ODF_SETTINGS_XML, ODF_META_XML, ODF_MANIFEST_XML}) {
            parts_.push_back(std::make_unique<OdfXmlWriter>());
            generator_->addDocumentHandler(parts_.back().get(), type);
        }
    }
    RVNGPropertyList none;
    generator_->startDocument(none);
    RVNGPropertyList page;
    page.insert("svg:width", w, RVNG_INCH);
    page.insert("svg:height", h, RVNG_INCH);
    generator_->startPage(page);
    // The page's background, as the renderer paints it first.
    RVNGPropertyList style;
    style.insert("draw:stroke", "none");
    style.insert("draw:fill", "solid");
    style.insert("draw:fill-color", Colour(header.backgroundColour));
    generator_->setStyle(style);
    RVNGPropertyList rect;
    rect.insert("svg:x", 0.0, RVNG_INCH);
    rect.insert("svg:y", 0.0, RVNG_INCH);
    rect.insert("svg:width", w, RVNG_INCH);
    rect.insert("svg:height", h, RVNG_INCH);
    generator_->drawRectangle(rect);
}

OdgDocument::~OdgDocument() = default;

void OdgDocument::Style(const FigurePen &pen, const FigureFill &fill, bool filled, double linear) {
    RVNGPropertyList s;
    if (!pen.Strokes()) {
        s.insert("draw:stroke", "none");
    } else {
        s.insert("draw:stroke", pen.Solid() ? "solid" : "dash");
        s.insert("svg:stroke-color", Colour(pen.colour));
        // A width of 0 is a hairline, which office suites draw one pixel wide too.
        s.insert("svg:stroke-width", pen.width * linear, RVNG_INCH);
        s.insert("svg:stroke-linecap", pen.Solid() ? "round" : "butt");
        s.insert("draw:stroke-linejoin", pen.Solid() ? "round" : "miter");
        if (!pen.Solid() && pen.dashCount >= 2) {
            const double unit = pen.width == 0 ? 1 / kHairlineUnitsPerInch : linear;
            s.insert("draw:dots1", 1);
            s.insert("draw:dots1-length", pen.dash[0] * unit, RVNG_INCH);
            s.insert("draw:distance", pen.dash[1] * unit, RVNG_INCH);
            if (pen.dashCount >= 4) {
                s.insert("draw:dots2", 1);
                s.insert("draw:dots2-length", pen.dash[2] * unit, RVNG_INCH);
            }
        }
    }
    if (!filled) {
        s.insert("draw:fill", "none");
    } else if (fill.Hatched()) {
        const HatchForm &form = HatchFormOf(fill.hatch);
        s.insert("draw:fill", "hatch");
        s.insert("draw:style", form.crossed ? "double" : "single");
        s.insert("draw:color", Colour(fill.colour));
        s.insert("draw:distance", form.diagonal ? hatchSpacing_ / std::sqrt(2.0) : hatchSpacing_,
                 RVNG_INCH);
        s.insert("draw:rotation", form.degrees, RVNG_GENERIC);
        s.insert("draw:fill-hatch-solid", false);
    } else {
        s.insert("draw:fill", "solid");
        s.insert("draw:fill-color", Colour(fill.colour));
    }
    generator_->setStyle(s);
}

bool OdgDocument::Native(const OdgShape &figure) {
    if (figure.steps != 1) {
        return false;
    }
    const PathStep &s = figure.path[0];
    const cairo_matrix_t m = Then(figure.transform, page_);
    if (m.xy != 0 || m.yx != 0) {
        return false; // turned or sheared: a path
    }
    PointD a = Apply(m, s.p[0]), b = Apply(m, s.p[1]);
    const double x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    const double w = std::fabs(b.x - a.x), h = std::fabs(b.y - a.y);
    RVNGPropertyList shape;
    switch (s.op) {
    case PathOp::Rectangle:
    case PathOp::RoundedRectangle:
        shape.insert("svg:x", x, RVNG_INCH);
        shape.insert("svg:y", y, RVNG_INCH);
        shape.insert("svg:width", w, RVNG_INCH);
        shape.insert("svg:height", h, RVNG_INCH);
        if (s.op == PathOp::RoundedRectangle) {
            shape.insert("svg:rx", s.p[2].x * std::fabs(m.xx), RVNG_INCH);
            shape.insert("svg:ry", s.p[2].y * std::fabs(m.yy), RVNG_INCH);
        }
        generator_->drawRectangle(shape);
        return true;
    case PathOp::Ellipse:
        shape.insert("svg:cx", x + w / 2, RVNG_INCH);
        shape.insert("svg:cy", y + h / 2, RVNG_INCH);
        shape.insert("svg:rx", w / 2, RVNG_INCH);
        shape.insert("svg:ry", h / 2, RVNG_INCH);
        generator_->drawEllipse(shape);
        return true;
    default:
        return false;
    }
}

bool OdgDocument::Room() {
    // The generator holds the document until its end, so what it will write is counted here
    // as each shape goes in: the most XML a shape, a point and a character of text take.
    if (bytes_ <= maxBytes_) {
        return true;
    }
    ++leftOut_;
    return false;
}

void OdgDocument::Figure(const OdgShape &figure) {
    if (finished_ || figure.steps == 0 || !Room()) {
        return;
    }
    const double linear = Linear(Then(figure.transform, page_));
    Style(figure.pen, figure.fill, figure.fills != 0, linear);
    bytes_ += kShapeBytes;
    if (Native(figure)) {
        return;
    }
    PathWriter w(Then(figure.transform, page_));
    WritePath(figure, w);
    bytes_ += kPointBytes * w.Steps().count();
    RVNGPropertyList path;
    path.insert("svg:d", w.Steps());
    generator_->drawPath(path);
}

void OdgDocument::Text(const OdgText &run) {
    if (finished_ || run.size == 0 || !Room()) {
        return;
    }
    // The run's own frame: the reference point, turned by the angle, in reference units.
    const double k = run.k;
    const double ascent = run.ascent, height = run.ascent + run.descent;
    const double width = run.advance;
    cairo_matrix_t frame;
    cairo_matrix_init_translate(&frame, run.at.x, run.at.y);
    cairo_matrix_rotate(&frame, run.angle);
    cairo_matrix_scale(&frame, k, k);
    const cairo_matrix_t toPage = Then(frame, page_);
    const double scale = Linear(toPage);
    // The box's corner before it is turned, and the turn about that corner.
    PointD corner = Apply(toPage, {run.dx, run.dy - ascent});
    RVNGPropertyList box;
    box.insert("svg:x", corner.x, RVNG_INCH);
    box.insert("svg:y", corner.y, RVNG_INCH);
    box.insert("svg:width", width * scale, RVNG_INCH);
    box.insert("svg:height", height * scale, RVNG_INCH);
    box.insert("fo:padding-top", 0.0, RVNG_INCH);
    box.insert("fo:padding-bottom", 0.0, RVNG_INCH);
    box.insert("fo:padding-left", 0.0, RVNG_INCH);
    box.insert("fo:padding-right", 0.0, RVNG_INCH);
    box.insert("draw:auto-grow-width", true);
    box.insert("draw:auto-grow-height", true);
    // The generator turns by degrees clockwise on the page, as cairo does.
    const double degrees = run.angle * 180 / M_PI;
    if (std::fabs(degrees) > 1e-9) {
        box.insert("librevenge:rotate", degrees, RVNG_GENERIC);
        box.insert("librevenge:rotate-cx", corner.x, RVNG_INCH);
        box.insert("librevenge:rotate-cy", corner.y, RVNG_INCH);
    }
    RVNGPropertyList none;
    none.insert("draw:stroke", "none");
    none.insert("draw:fill", "none");
    generator_->setStyle(none);
    bytes_ += kShapeBytes + kTextBytes + run.size;
    generator_->startTextObject(box);
    RVNGPropertyList paragraph;
    paragraph.insert("fo:text-align", "start");
    generator_->openParagraph(paragraph);
    RVNGPropertyList span;
    span.insert("style:font-name", run.family);
    span.insert("fo:font-size", kOutlineEm * scale * kPointsPerInch, RVNG_POINT);
    span.insert("fo:color", Colour(run.colour));
    if (run.bold) {
        span.insert("fo:font-weight", "bold");
    }
    if (run.italic) {
        span.insert("fo:font-style", "italic");
    }
    if (run.underline) {
        span.insert("style:text-underline-type", "single");
        span.insert("style:text-underline-style", "solid");
    }
    if (run.strikeOut) {
        span.insert("style:text-line-through-type", "single");
        span.insert("style:text-line-through-style", "solid");
    }
    generator_->openSpan(span);
    generator_->insertText(std::string(run.utf8, run.size).c_str());
    generator_->closeSpan();
    generator_->closeParagraph();
    generator_->endTextObject();
}

void OdgDocument::OpenGroup() {
    if (finished_) {
        return;
    }
    RVNGPropertyList none;
    generator_->openGroup(none);
    ++groups_;
}

void OdgDocument::CloseGroup() {
    if (finished_ || groups_ == 0) {
        return;
    }
    generator_->closeGroup();
    --groups_;
}

bool OdgDocument::Finish(uint32_t dosTime, std::vector<uint8_t> &out, std::string &error) {
    while (groups_ > 0) {
        CloseGroup();
    }
    if (!finished_) {
        generator_->endPage();
        generator_->endDocument();
        finished_ = true;
    }
    if (flat_) {
        out.swap(parts_[0]->Bytes());
        return true;
    }
    static const char *const kNames[] = {"content.xml", "styles.xml", "settings.xml", "meta.xml",
                                         "META-INF/manifest.xml"};
    std::vector<PackageEntry> entries;
    for (size_t i = 0; i < parts_.size(); ++i) {
        entries.push_back({kNames[i], std::move(parts_[i]->Bytes())});
    }
    if (!WriteOdfPackage("application/vnd.oasis.opendocument.graphics", entries, dosTime, out)) {
        error = "the drawing's document is too large for a package";
        return false;
    }
    return true;
}

} // namespace drawview

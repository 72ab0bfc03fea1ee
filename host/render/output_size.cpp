// output_size.cpp: the upper estimate of an SVG's or PDF's bytes, figure by figure.
#include "host/render/output_size.h"

#include "host/render/draw_cairo.h"
#include "host/text/charsets.h"

#include <algorithm>

namespace drawview {

namespace {

// A number as cairo prints it into a path or a matrix, with its separator: "%f" with the
// trailing zeros cut (at most 8 digits before the point within the device range, 6 after),
// and under 0.1 six significant digits after the zeros, at most 18 decimals: 21 characters.
constexpr uint64_t kNumberBytes = 22;
// A glyph's outline in an SVG is written in the glyph's own space, as cairo holds it (24.8
// fixed point: every number a multiple of 1/256, so under 0.1 at most 8 decimals) and at an
// em of at most kMaxBitmapEm surface units: "-9999.999999" and its separator.
constexpr uint64_t kGlyphNumberBytes = 13;

// The path elements: an operator and its points ("M x y ", "C x1 y1 x2 y2 x y "); a close
// is followed by a move to the subpath's start ("Z M x y ").
struct ElementBytes {
    uint64_t point, curve, close;
};
constexpr ElementBytes Elements(uint64_t number) {
    return {2 + 2 * number, 2 + 6 * number, 4 + 2 * number};
}
constexpr ElementBytes kPathElements = Elements(kNumberBytes);
constexpr ElementBytes kGlyphElements = Elements(kGlyphNumberBytes);
constexpr uint64_t kPointBytes = kPathElements.point;
constexpr uint64_t kCurveBytes = kPathElements.curve;
constexpr uint64_t kCloseBytes = kPathElements.close;

// What each paint writes besides its path, in the two documents: an SVG's path element with
// its style (colour, rule, pen, dashes) and transform; a PDF's operators of state, colour,
// matrix and pen. A hatched fill adds its pattern (an SVG's <pattern> with its matrix, a PDF's
// pattern object with its dictionary and its place in the cross-reference table). Text: a
// run's group (a PDF's text object), each character's use of its glyph (an SVG's <use> with
// its place; a PDF's glyph code and spacing), each glyph first used (its <symbol>; its
// place in the subset's tables) and each new font (a PDF's font objects, widths, character
// map and the subset's own tables: a few KB for a TrueType face).
struct PaintBytes {
    uint64_t fill, stroke, pattern, textRun, glyphUse, glyph, font;
};
constexpr PaintBytes kSvgBytes{256, 384, 512, 256, 128, 128, 256};
constexpr PaintBytes kPdfBytes{384, 512, 1024, 512, 128, 256, uint64_t{64} << 10};

// The page's own part: the header, the background, the document's frame (an SVG's defs and
// groups, a PDF's catalogue, page objects, cross-reference table and trailer).
constexpr uint64_t kPageBytes = uint64_t{64} << 10;

// A hatch tile of side pixels: an SVG holds it as a PNG in base64, a PDF as an image and its
// mask; at worst stored, each row a filter byte, in deflate's stored blocks, a third more for
// base64, and their headers.
uint64_t TileBytes(int side) {
    const uint64_t p = static_cast<uint64_t>(std::max(side, 1));
    const uint64_t raw = 4 * p * p + p;
    return (raw + 5 * (raw / 16384 + 1) + 1024) * 4 / 3 + 512;
}

uint64_t PathBytes(const cairo_path_t *path, const ElementBytes &element = kPathElements) {
    uint64_t bytes = 0;
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        switch (path->data[i].header.type) {
        case CAIRO_PATH_MOVE_TO:
        case CAIRO_PATH_LINE_TO:
            bytes += element.point;
            break;
        case CAIRO_PATH_CURVE_TO:
            bytes += element.curve;
            break;
        case CAIRO_PATH_CLOSE_PATH:
            bytes += element.close;
            break;
        }
    }
    return bytes;
}

} // namespace

OutputSize::~OutputSize() {
    if (scratch_ != nullptr) {
        cairo_destroy(scratch_);
    }
    for (cairo_font_face_t *face : faces_) {
        cairo_font_face_destroy(face);
    }
}

void OutputSize::Start(bool svg, uint64_t bound) {
    svg_ = svg;
    count_.bound = bound;
    count_.bytes = kPageBytes;
}

cairo_t *OutputSize::Scratch() {
    if (scratch_ == nullptr) {
        cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
        scratch_ = cairo_create(surface);
        cairo_surface_destroy(surface);
        // As the page draws text: unhinted outlines and metrics.
        cairo_font_options_t *options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(scratch_, options);
        cairo_font_options_destroy(options);
    }
    return scratch_;
}

uint64_t OutputSize::ArcElements(const PathStep &step, const cairo_matrix_t &device) {
    // cairo splits an arc into as many curves as its radius on the surface needs: the path is
    // built as the page builds it, under the same matrix, and its elements counted.
    cairo_t *cr = Scratch();
    one_.path.assign(1, step);
    cairo_set_matrix(cr, &device);
    cairo_new_path(cr);
    AppendPath(cr, one_);
    cairo_path_t *path = cairo_copy_path(cr);
    const uint64_t bytes = path->status == CAIRO_STATUS_SUCCESS ? PathBytes(path) : 0;
    cairo_path_destroy(path);
    cairo_new_path(cr);
    cairo_identity_matrix(cr);
    return bytes;
}

uint64_t OutputSize::FigureBytes(const Figure &figure, const cairo_matrix_t &device,
                                 int tilePixels) {
    Discard();
    if (!Active()) {
        return 0;
    }
    uint64_t path = 0;
    for (const PathStep &step : figure.path) {
        switch (step.op) {
        case PathOp::Move:
        case PathOp::Line:
            path += kPointBytes;
            break;
        case PathOp::Curve:
            path += kCurveBytes;
            break;
        case PathOp::Close:
            path += kCloseBytes;
            break;
        case PathOp::Rectangle:
            path += 4 * kPointBytes + kCloseBytes;
            break;
        case PathOp::Arc:
        case PathOp::RoundedRectangle:
        case PathOp::Ellipse:
            path += ArcElements(step, device);
            break;
        }
    }
    const PaintBytes &paint = svg_ ? kSvgBytes : kPdfBytes;
    const bool fills = figure.Fills(), strokes = figure.pen.Strokes();
    const bool hatched = fills && figure.fill.Hatched();
    uint64_t bytes = 0;
    if (fills) {
        bytes += paint.fill + path + (hatched ? paint.pattern : 0);
    }
    if (strokes) {
        bytes += paint.stroke + path;
    }
    if (fills && strokes && (svg_ || !hatched)) {
        // A fill followed by a stroke of the same path is written as one path with both
        // styles; a PDF keeps them apart when the fill is not opaque (a hatch).
        bytes -= path;
    }
    if (tilePixels > 0) {
        bytes += TileBytes(tilePixels);
    }
    return bytes;
}

uint64_t OutputSize::OutlineBytes(cairo_font_face_t *face, uint32_t character) {
    const auto key = std::make_pair(static_cast<const cairo_font_face_t *>(face), character);
    if (auto it = outlines_.find(key); it != outlines_.end()) {
        return it->second;
    }
    if (std::find(faces_.begin(), faces_.end(), face) == faces_.end()) {
        faces_.push_back(cairo_font_face_reference(face));
    }
    // The glyph's outline at the largest em a glyph of the font is drawn at: a smaller one
    // has as many elements or fewer (points that meet are merged), never more.
    cairo_t *cr = Scratch();
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, kOutlineEm);
    cairo_new_path(cr);
    cairo_move_to(cr, 0, 0);
    std::string text;
    AppendUtf8(text, character);
    cairo_text_path(cr, text.c_str());
    cairo_path_t *path = cairo_copy_path(cr);
    // A PDF's font subset holds the glyph in binary, in fewer bytes than its printed path.
    const uint64_t bytes =
        path->status == CAIRO_STATUS_SUCCESS ? PathBytes(path, kGlyphElements) : 0;
    cairo_path_destroy(path);
    cairo_new_path(cr);
    outlines_.emplace(key, bytes);
    return bytes;
}

void OutputSize::Discard() {
    // The figure estimated last was left out: what it would have written first is not written.
    for (const FontKey &font : newFonts_) {
        fonts_.erase(font);
    }
    for (const GlyphKey &glyph : newGlyphs_) {
        glyphs_.erase(glyph);
    }
    newFonts_.clear();
    newGlyphs_.clear();
}

uint64_t OutputSize::TextBytes(const TextRun &run, const TextLayout &layout,
                               const cairo_matrix_t &page) {
    Discard();
    if (!Active()) {
        return 0;
    }
    const PaintBytes &paint = svg_ ? kSvgBytes : kPdfBytes;
    const uint64_t bar = paint.fill + 4 * kPointBytes + kCloseBytes;
    uint64_t bytes = (run.underline ? bar : 0) + (run.strikeOut ? bar : 0);
    if (layout.outline != nullptr) {
        return bytes + paint.fill + PathBytes(layout.outline);
    }
    // The scaled font the run is shown in, as DrawCairo sets it: its em is kOutlineEm under
    // the page, the reference point, the angle and the layout's scale. A PDF subsets each
    // face once, whatever its sizes.
    cairo_matrix_t m = page;
    cairo_matrix_translate(&m, run.at.x, run.at.y);
    cairo_matrix_rotate(&m, run.angle);
    cairo_matrix_scale(&m, layout.k, layout.k);
    const cairo_font_face_t *face = run.font->face;
    const FontKey font =
        svg_ ? FontKey{face, m.xx, m.yx, m.xy, m.yy} : FontKey{face, 0.0, 0.0, 0.0, 0.0};
    bytes += paint.textRun;
    if (fonts_.insert(font).second) {
        newFonts_.push_back(font);
        bytes += paint.font;
    }
    for (size_t i = 0; i < run.utf8.size();) {
        const std::optional<char32_t> decoded = NextUtf8(run.utf8, i);
        const uint32_t c = decoded.value_or(0xFFFD);
        if (!decoded) {
            ++i; // (the run's text is made here, well formed)
        }
        bytes += paint.glyphUse;
        const GlyphKey glyph{font, c};
        if (glyphs_.insert(glyph).second) {
            newGlyphs_.push_back(glyph);
            bytes += paint.glyph + OutlineBytes(run.font->face, c);
        }
    }
    return bytes;
}

bool OutputSize::Fits(uint64_t bytes) {
    if (!Active() || bytes <= count_.bound - std::min(count_.bytes, count_.bound)) {
        return true;
    }
    ++count_.figuresLeftOut;
    return false;
}

void OutputSize::Take(uint64_t bytes) {
    count_.bytes += bytes;
    newFonts_.clear();
    newGlyphs_.clear();
}

} // namespace drawview

// renderer.cpp: the drawing's state as its items come (attributes, transforms, point lists),
// and the budget every figure is measured against before it is drawn.
#include "host/render/renderer.h"

#include "host/dump/payload.h"
#include "host/render/figure_builder.h"
#include "host/text/font_resolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace drawview {

namespace {

constexpr size_t kMaxListPoints = 1u << 20;
constexpr size_t kMaxScopes = 256;
// The memory the figures held back before they are drawn may take: a window this wide lets
// the fills of a busy page hide most of what they cover.
constexpr size_t kMaxHeldBytes = 16u << 20;

PointD Pt(const uint8_t *p, size_t off) {
    return {static_cast<double>(I16(p, off)), static_cast<double>(I16(p, off + 2))};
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
    for (Held &h : held_) {
        if (h.hatch.pattern != nullptr) {
            cairo_pattern_destroy(h.hatch.pattern);
        }
    }
    for (auto &entry : hatches_) {
        cairo_pattern_destroy(entry.second.hatch.pattern);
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
    cairo_matrix_init(&cairoPage_.matrix, sx, 0, 0, sy, -header.left * sx, -header.top * sy);
    cairoPage_.scale = page_.scale;
    tiling_ = TilingFor(cairoPage_, cairo_surface_get_type(surface_) == CAIRO_SURFACE_TYPE_IMAGE);
    // A document's bytes grow with the figures drawn, and cairo writes most of them only at
    // the end: each figure's are estimated before it is drawn, against the input's bound.
    if (const cairo_surface_type_t type = cairo_surface_get_type(surface_);
        type == CAIRO_SURFACE_TYPE_SVG || type == CAIRO_SURFACE_TYPE_PDF) {
        output_.Start(type == CAIRO_SURFACE_TYPE_SVG, OutputBound(inputBytes_));
    }
    const uint64_t pagePixels = static_cast<uint64_t>(page_.width) * page_.height;
    const bool raster = cairo_surface_get_type(surface_) == CAIRO_SURFACE_TYPE_IMAGE;
    work_.budget = RenderBudget(inputBytes_, pagePixels, raster);
    SetColour(cr_, header.backgroundColour);
    cairo_paint(cr_);
    if (raster) {
        work_.paintPixels += pagePixels;
        work_.units += pagePixels;
    }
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
    DrawHeld();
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
            if (target_ != nullptr && code == VW_ITEM_GROUP_BEGIN) {
                target_->OpenGroup();
            }
        }
        break;
    case VW_ITEM_GROUP_END:
    case VW_ITEM_SPAN_END: {
        // The innermost open scope of the end item's own kind closes, wherever it stands.
        bool group = code == VW_ITEM_GROUP_END;
        for (size_t i = scopes_.size(); i-- > 0;) {
            if (scopes_[i].group == group) {
                scopes_.erase(scopes_.begin() + static_cast<long>(i));
                if (target_ != nullptr && group) {
                    target_->CloseGroup();
                }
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
        if (IsShapeItem(code) && ShapePath(code, p, size, figure_)) {
            Draw(figure_);
        }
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

PageArea Renderer::Area() const {
    const cairo_surface_type_t type = cairo_surface_get_type(surface_);
    return {static_cast<double>(page_.width), static_cast<double>(page_.height), page_.scale,
            type == CAIRO_SURFACE_TYPE_IMAGE, type == CAIRO_SURFACE_TYPE_PDF ? 2 : 1};
}

bool Renderer::Spend(uint64_t units) {
    if (units > work_.budget - std::min(work_.units, work_.budget)) {
        ++work_.figuresLeftOut;
        work_.exhausted = true;
        return false;
    }
    work_.units += units;
    return true;
}

bool Renderer::Placed(const DeviceBox &box, uint64_t measured) {
    // Measuring costs a unit a point, drawn or not; at the budget the drawing stops.
    if (measured > work_.budget - std::min(work_.units, work_.budget)) {
        work_.units = work_.budget;
        ++work_.figuresLeftOut;
        stopped_ = work_.exhausted = work_.stopped = true;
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

void Renderer::Record(const FigureCost &cost) {
    work_.pathSegments += cost.segments;
    work_.dashSegments += cost.dashes;
    work_.glyphPixels += cost.glyphPixels;
    work_.paintPixels += cost.paintPixels;
    work_.patternPixels += cost.patternPixels;
    work_.edgeRows += cost.edges;
    work_.outputBytes += cost.outputBytes;
    ++work_.figuresDrawn;
}

void Renderer::Draw(Figure &figure) {
    figure.transform = FigureMatrix();
    const cairo_matrix_t device = Then(figure.transform, cairoPage_.matrix);
    if (!Usable(device)) {
        return;
    }
    ApplyStyle({pen_, fill_, page_.scale}, figure);
    if (!figure.Fills() && !figure.pen.Strokes()) {
        return;
    }
    const PageArea area = Area();
    const PathMeasure measure = MeasurePath(figure, device, &area);
    const DeviceBox box = PaintBox(figure, measure, device);
    if (!Placed(box, measure.points)) {
        return;
    }
    // One hatch pattern per style and colour (the scale is the page's), made on first use
    // and shared while it is kept: an SVG then holds each tile's image once.
    CairoHatch hatch;
    uint64_t tilePixels = 0;
    bool newTile = false;
    const auto key = std::make_pair(figure.fill.hatch, figure.fill.colour & 0xFFFFFFu);
    if (figure.Fills() && figure.fill.Hatched()) {
        if (auto it = hatches_.find(key); it != hatches_.end()) {
            hatch = it->second.hatch;
            it->second.used = ++hatchUses_;
        } else {
            newTile = true;
            tilePixels = TileWork(tiling_.pixels, tiling_.periods);
        }
    }
    FigureCost cost = PaintCost(figure, measure, box, device, area, tilePixels);
    const uint64_t bytes = output_.FigureBytes(figure, device, newTile ? tiling_.pixels : 0);
    cost.outputBytes = bytes; // 0 but on a vector page
    if (!output_.Fits(bytes) || !Spend(cost.Units())) {
        return;
    }
    output_.Take(bytes);
    Record(cost);
    for (double &d : figure.pen.dash) {
        d *= cost.dashStretch;
    }
    if (target_ != nullptr) {
        target_->Figure(figure);
        return;
    }
    if (newTile) {
        if (hatches_.size() >= static_cast<size_t>(kMaxHatchPatterns)) {
            DropLeastUsedHatch();
        }
        hatch = HatchTile(figure.fill, tiling_);
        hatches_[key] = {hatch, ++hatchUses_};
    }
    if (area.raster) {
        HoldBack(figure, hatch, box);
        return;
    }
    DrawCairo(cr_, figure, cairoPage_, hatch);
}

void Renderer::HoldBack(Figure &figure, const CairoHatch &hatch, const DeviceBox &box) {
    heldBytes_ += sizeof(Held) + figure.path.capacity() * sizeof(PathStep);
    Held &h = held_.emplace_back();
    h.figure = std::move(figure); // figure_ gets its storage back as a later path grows
    h.hatch = hatch;
    if (h.hatch.pattern != nullptr) {
        cairo_pattern_reference(h.hatch.pattern);
    }
    h.box = box;
    if (heldBytes_ >= kMaxHeldBytes) {
        DrawHeld();
    }
}

void Renderer::HoldBack(TextRun &run, std::unique_ptr<TextLayout> layout) {
    // A large em's glyphs are held as their outline, which may be far larger than the string.
    const cairo_path_t *outline = layout->outline;
    heldBytes_ += sizeof(Held) + sizeof(TextLayout) + run.utf8.capacity() +
                  (outline != nullptr ? static_cast<size_t>(std::max(0, outline->num_data)) *
                                            sizeof(cairo_path_data_t)
                                      : 0);
    Held &h = held_.emplace_back();
    h.run = std::move(run);
    h.layout = std::move(layout);
    if (heldBytes_ >= kMaxHeldBytes) {
        DrawHeld();
    }
}

void Renderer::DrawHeld() {
    // From the last figure back, the pixels each one covers whole hide the earlier figures
    // inside them; text is always drawn (its box is a bound for the budget, not for its pixels).
    std::vector<bool> hidden(held_.size());
    Occluders occluders(page_.width, page_.height);
    for (size_t i = held_.size(); i-- > 0;) {
        const Held &h = held_[i];
        if (h.layout != nullptr) {
            continue;
        }
        hidden[i] = occluders.Hide(h.box);
        if (!hidden[i]) {
            occluders.Add(CoveredPixels(h.figure, Then(h.figure.transform, cairoPage_.matrix)));
        }
    }
    for (size_t i = 0; i < held_.size(); ++i) {
        Held &h = held_[i];
        if (h.layout != nullptr) {
            DrawCairo(cr_, h.run, *h.layout, cairoPage_);
            continue;
        }
        if (hidden[i]) {
            ++work_.figuresHidden;
        } else {
            DrawCairo(cr_, h.figure, cairoPage_, h.hatch);
        }
        if (h.hatch.pattern != nullptr) {
            cairo_pattern_destroy(h.hatch.pattern);
        }
    }
    held_.clear();
    heldBytes_ = 0;
}

void Renderer::DropLeastUsedHatch() {
    // A linear search, only when a new tile is made past the kept ones: each such search is
    // paid for by the tile's pixels, counted as the tile is made.
    auto oldest = hatches_.begin();
    for (auto it = hatches_.begin(); it != hatches_.end(); ++it) {
        if (it->second.used < oldest->second.used) {
            oldest = it;
        }
    }
    if (oldest != hatches_.end()) {
        cairo_pattern_destroy(oldest->second.hatch.pattern);
        hatches_.erase(oldest);
    }
}

void Renderer::PointList() {
    listOpen_ = false;
    std::vector<PointD> pts;
    pts.swap(listPoints_);
    if (pts.empty()) {
        return;
    }
    PointListPath(listKind_, pts, figure_);
    Draw(figure_);
}

void Renderer::Text(const uint8_t *p, uint16_t size) {
    TextRun run;
    if (!TextRunOf(p, size, font_, run)) {
        return;
    }
    const cairo_matrix_t figure = FigureMatrix();
    if (!Usable(figure)) {
        return;
    }
    // The reference point goes through the transforms; the size follows their scale, the
    // angle is the font's escapement alone.
    cairo_matrix_transform_point(&figure, &run.at.x, &run.at.y);
    run.linear = std::sqrt(std::fabs(figure.xx * figure.yy - figure.xy * figure.yx));
    run.font = ResolveFont(font_);
    run.colour = textColourLatest_ ? textColour_ : pen_.colour;
    auto layout = std::make_unique<TextLayout>();
    LayOutText(cr_, run, cairoPage_.matrix, page_.scale, *layout);
    if (!layout->Usable() || !Placed(layout->box, run.characters)) {
        return;
    }
    if (layout->emDevice > kMaxBitmapEm) {
        MakeOutline(cr_, run, *layout);
    }
    const PageArea area = Area();
    FigureCost cost = TextCost(run, *layout, area);
    const uint64_t bytes = output_.TextBytes(run, *layout, cairoPage_.matrix);
    cost.outputBytes = bytes; // 0 but on a vector page
    const uint64_t units = cost.Units();
    if (units == 0) {
        return;
    }
    if (!output_.Fits(bytes) || !Spend(units)) {
        return;
    }
    output_.Take(bytes);
    Record(cost);
    if (target_ != nullptr) {
        target_->Text(run, *layout);
        return;
    }
    if (area.raster) {
        HoldBack(run, std::move(layout));
        return;
    }
    DrawCairo(cr_, run, *layout, cairoPage_);
}

} // namespace drawview

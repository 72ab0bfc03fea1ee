// renderer.h: draws the items of a drawing onto a cairo surface (one code path for every format).
#pragma once

#include "host/render/draw_cairo.h"
#include "host/render/figure.h"
#include "host/render/figure_cost.h"
#include "host/render/geometry.h"
#include "host/render/output_size.h"
#include "host/render/render_budget.h"
#include "host/session/host_session.h"

#include <cairo.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace drawview {

// The page of a drawing: its extent in drawing units and the scale to surface units.
struct Page {
    VwDrawingHeader header{};
    double scale = 1;          // surface units per drawing unit
    int width = 1, height = 1; // surface size in surface units
};

// Makes the surface for a page; returns null and sets the error to refuse it.
using SurfaceFactory = std::function<cairo_surface_t *(const Page &, std::string &error)>;

// Gives the page's scale from its extent (computed before the factory is asked).
using PageScale = std::function<double(int extentWidth, int extentHeight)>;

// Where the figures go instead of the cairo surface, for outputs that keep them as shapes
// (ODG): each figure and text run that is drawn, after the same measuring and budget, and the
// drawing's groups as they open and close.
class FigureTarget {
  public:
    virtual ~FigureTarget() = default;
    virtual void Figure(const drawview::Figure &figure) = 0;
    virtual void Text(const TextRun &run, const TextLayout &layout) = 0;
    virtual void OpenGroup() = 0;
    virtual void CloseGroup() = 0;
};

// Every figure is measured before it is drawn (renderer.cpp): left out when it lies off the
// page or past the device range, and counted against the drawing's work budget, which
// grows with inputBytes and the page; a figure whose cost does not fit in what is left is
// left out, and later ones that fit are still drawn.
class Renderer : public ItemSink {
  public:
    Renderer(PageScale scale, SurfaceFactory factory, uint64_t inputBytes = 0);
    ~Renderer() override;
    Renderer(const Renderer &) = delete;
    Renderer &operator=(const Renderer &) = delete;

    void DrawingHeader(const VwDrawingHeader &header) override;
    void Item(bool state, uint16_t code, uint16_t size, const uint8_t *payload) override;
    void Break(uint16_t kind, uint32_t info, int16_t answer) override;

    // Draws what is still pending (an unfinished point list) and closes open scopes.
    void Finish();

    // Figures go to target instead of the surface, which then only lends its font metrics.
    void SetTarget(FigureTarget *target) { target_ = target; }

    cairo_surface_t *Surface() const { return surface_; }
    const Page &PageInfo() const { return page_; }
    const std::string &Error() const { return error_; }
    const RenderWork &Work() const { return work_; }
    // An SVG's or PDF's estimated bytes against the bound of its input (output_size.h).
    const OutputCount &Output() const { return output_.Count(); }

  private:
    struct Scope {
        bool group;
        cairo_matrix_t matrix;
    };

    void PointList();
    void Text(const uint8_t *p, uint16_t size);
    // Measures the figure, and draws it when it is on the page and its cost fits.
    void Draw(Figure &figure);
    // Whether a figure with this device box may be drawn: false (and counted) when it lies
    // off the page or past the device range.
    bool Placed(const DeviceBox &box, uint64_t measured);
    bool Spend(uint64_t units); // false, and the figure is left out, when it does not fit
    void DropLeastUsedHatch();
    void Record(const FigureCost &cost);
    cairo_matrix_t FigureMatrix() const; // scopes and own transform, without the page
    PageArea Area() const;

    PageScale pageScale_;
    SurfaceFactory factory_;
    Page page_;
    CairoPage cairoPage_;
    cairo_surface_t *surface_ = nullptr;
    cairo_t *cr_ = nullptr;
    std::string error_;
    uint64_t inputBytes_ = 0;
    RenderWork work_;
    OutputSize output_;
    bool stopped_ = false;
    // The hatch patterns kept, by (style, colour), with when each was last used.
    struct Hatch {
        CairoHatch hatch;
        uint64_t used;
    };
    HatchTiling tiling_; // the page's
    std::map<std::pair<uint16_t, uint32_t>, Hatch> hatches_;
    uint64_t hatchUses_ = 0;
    FigureTarget *target_ = nullptr;
    Figure figure_; // reused, so that its path keeps its storage

    VwPen pen_{};
    VwFill fill_{};
    VwFontDesc font_{};
    uint32_t textColour_ = 0;
    bool textColourLatest_ = false; // a 0x106 came after the latest 0x101
    cairo_matrix_t own_{};
    std::vector<Scope> scopes_;

    bool listOpen_ = false;
    uint16_t listKind_ = 0;
    std::vector<PointD> listPoints_;
};

} // namespace drawview

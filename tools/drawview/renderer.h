// renderer.h: draws the items of a drawing onto a cairo surface (one code path for every format).
#pragma once

#include "geometry.h"
#include "host_session.h"

#include <cairo.h>

#include <functional>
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

class Renderer : public ItemSink {
  public:
    Renderer(PageScale scale, SurfaceFactory factory);
    ~Renderer() override;
    Renderer(const Renderer &) = delete;
    Renderer &operator=(const Renderer &) = delete;

    void DrawingHeader(const VwDrawingHeader &header) override;
    void Item(bool state, uint16_t code, uint16_t size, const uint8_t *payload) override;
    void Break(uint16_t kind, uint32_t info, int16_t answer) override;

    // Draws what is still pending (an unfinished point list) and closes open scopes.
    void Finish();

    cairo_surface_t *Surface() const { return surface_; }
    const Page &PageInfo() const { return page_; }
    const std::string &Error() const { return error_; }

  private:
    struct Scope {
        bool group;
        cairo_matrix_t matrix;
    };
    enum class Shape { Open, Closed };

    void Figure(uint16_t code, const uint8_t *p, uint16_t size);
    void FourPoint(uint16_t code, const uint8_t *p);
    void PointList();
    void Text(const uint8_t *p, uint16_t size);
    bool BeginFigure(); // sets the figure's matrix; false when it cannot be drawn
    void Paint(Shape shape);
    cairo_pattern_t *HatchTile() const;  // the hatch as a repeating pattern
    cairo_matrix_t FigureMatrix() const; // scopes and own transform, without the page
    double PixelInDrawing() const;       // one surface unit, in drawing units

    PageScale pageScale_;
    SurfaceFactory factory_;
    Page page_;
    cairo_matrix_t pageMatrix_{};
    cairo_surface_t *surface_ = nullptr;
    cairo_t *cr_ = nullptr;
    std::string error_;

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

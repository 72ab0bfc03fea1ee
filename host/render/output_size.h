// output_size.h: the bytes an SVG or PDF may take for its input, and an upper estimate, made
// before each figure is drawn, of the bytes the figure adds to the document.
#pragma once

#include "host/render/figure.h"
#include "host/render/figure_cost.h"

#include <cairo.h>

#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace drawview {

// The bytes a document written from the figures (SVG, PDF, ODG) may take: past a floor of
// 16 MiB, 64 for each input byte. A drawing of this host's figures takes 2 to 25 bytes of
// output for each of its own (a point is 4 bytes in, two printed numbers out), but a
// run-length body stands for far more figures than its bytes, and text at many sizes makes
// cairo keep an outline per glyph, face and size; figures past the bound are left out.
inline constexpr uint64_t kOutputBase = uint64_t{16} << 20;
inline constexpr uint64_t kOutputPerInputByte = 64;
inline uint64_t OutputBound(uint64_t inputBytes) {
    return kOutputBase + kOutputPerInputByte * inputBytes;
}

// What the estimate has counted of a vector page.
struct OutputCount {
    uint64_t bytes = 0;          // the upper estimate of the document so far
    uint64_t bound = 0;          // 0: the page is not held to one (a raster, an ODG)
    uint32_t figuresLeftOut = 0; // their bytes would have passed the bound
};

// The estimate of one SVG or PDF page. Each figure's bytes are worked out from its path (the
// elements cairo writes, each at the longest its numbers print), its paints and a hatch tile
// made for it; a text run's from its characters and, for the glyphs first used at its face
// and size (per face in a PDF, whose fonts are subset once whatever the size), their
// outlines, measured once per face and character on a scratch context of its own.
class OutputSize {
  public:
    OutputSize() = default;
    ~OutputSize();
    OutputSize(const OutputSize &) = delete;
    OutputSize &operator=(const OutputSize &) = delete;

    // Holds the page to bound, for an SVG (svg) or a PDF; until then every figure fits.
    void Start(bool svg, uint64_t bound);
    bool Active() const { return count_.bound > 0; }

    // The bytes the figure adds; tilePixels is the side of a hatch tile made for it (0: none).
    uint64_t FigureBytes(const Figure &figure, const cairo_matrix_t &device, int tilePixels);
    // The bytes the run adds, drawn as DrawCairo draws it on the page; its new glyphs are
    // kept aside until Take.
    uint64_t TextBytes(const TextRun &run, const TextLayout &layout, const cairo_matrix_t &page);
    // Whether bytes fit in what is left of the bound; a figure that does not is counted out.
    bool Fits(uint64_t bytes);
    // The figure whose bytes were estimated last is drawn (else the next estimate forgets the
    // glyphs it would have written first).
    void Take(uint64_t bytes);

    const OutputCount &Count() const { return count_; }

  private:
    // A scaled font as cairo keys it: the face and the linear part of the text's matrix.
    using FontKey = std::tuple<const cairo_font_face_t *, double, double, double, double>;
    using GlyphKey = std::pair<FontKey, uint32_t>;
    void Discard();
    uint64_t ArcElements(const PathStep &step, const cairo_matrix_t &device);
    uint64_t OutlineBytes(cairo_font_face_t *face, uint32_t character);
    cairo_t *Scratch();

    bool svg_ = true;
    OutputCount count_;
    cairo_t *scratch_ = nullptr;
    Figure one_; // a single arc of a figure, counted on the scratch context
    std::map<std::pair<const cairo_font_face_t *, uint32_t>, uint64_t> outlines_;
    std::vector<cairo_font_face_t *> faces_; // held, so that no other face takes their address
    std::set<FontKey> fonts_;
    std::set<GlyphKey> glyphs_;
    std::vector<FontKey> newFonts_;
    std::vector<GlyphKey> newGlyphs_;
};

} // namespace drawview

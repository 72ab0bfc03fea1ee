// render_output.h: one drawing to the bytes of an SVG, PNG or PDF file, or to an image.
#pragma once

#include "host/output/byte_sink.h"
#include "host/render/formats.h"
#include "host/render/output_size.h"
#include "host/render/render_budget.h"
#include "host/session/filter_loader.h"
#include "host/session/host_session.h"

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace drawview {

// Without --width or --dpi a raster page larger than this (4 Mi pixels, 16 MiB of ARGB, 21
// inches by 16 at 96 dpi) is drawn at the largest scale that keeps it under, with a note.
inline constexpr uint64_t kDefaultMaxPagePixels = uint64_t{1} << 22;

// Drawing units to the inch, as drawview reads a page: --dpi D draws D / 480 pixels a unit.
inline constexpr double kUnitsPerInch = 480;

// The scale, in pixels a drawing unit, of a raster page of width x height units drawn with
// no --width or --dpi: the default resolution, or the largest scale under the default
// bound whose rounded page stays within it. Shared with the hosts that size pages the same.
double DefaultRasterScale(int width, int height);

// The memory that the pages drawn at once may take together (a batch's budget). A page
// waits in Acquire until its share fits, and gives it back when it is done.
class PageMemory {
  public:
    virtual ~PageMemory() = default;
    virtual void Acquire(uint64_t bytes) = 0;
    virtual void Release(uint64_t bytes) = 0;
};

// The size options mean the same in every format: pixels for PNG and SVG, points for PDF.
// A width, a height or both give the box the page fits in with its aspect kept; with
// neither, dpi sets the scale; with none of the three, PNG and SVG are drawn at the
// default resolution and PDF at the page's physical size (as dpi 72).
struct RenderOptions {
    Format format = Format::Png;
    int width = 0;                // page width (0: free)
    int height = 0;               // page height (0: free)
    double dpi = 0;               // pixels, or points, an inch (0: the format's default)
    PageMemory *memory = nullptr; // shared with the other pages drawn at once, if any
};

// The scale, in pixels or points a drawing unit, that the size options give a page of
// width x height units; 0 when they set none (the format's default applies).
double RequestedScale(const RenderOptions &options, int width, int height);

// How a render ended. Callers decide on this, never on the message text: Drawn and
// DrawnInPart wrote a page (DrawnInPart: the budget left figures out); Damaged wrote the
// page of what the file holds before its damage; NotADrawing is the filter's refusal;
// Failed is any other failure (no input, a refused page, cairo).
enum class RenderStatus { Drawn, DrawnInPart, Damaged, NotADrawing, Failed };

struct RenderResult {
    RenderStatus status = RenderStatus::Failed;
    std::string error;              // why it failed
    std::vector<std::string> notes; // said beside a success: drawn in part, scaled down
    RenderWork work;                // what the drawing cost, counted against its budget
    OutputCount output;             // an SVG's or PDF's estimated bytes, against their bound
    bool Ok() const {
        return status != RenderStatus::Failed && status != RenderStatus::NotADrawing;
    }
};

// Renders the drawing into out, the output file's bytes as they are made: an SVG or PDF
// goes to out as cairo writes it, a PNG or ODG when it is whole. Fails when the file is not a
// drawing, the page would exceed the side cap, cairo fails, or out takes no more bytes (out
// then knows why; what it took is no output). The same drawing and options give the same
// bytes wherever and whenever they are rendered (render_output.cpp).
RenderResult RenderDrawing(const Filter &filter, DrawingSource &source,
                           const RenderOptions &options, ByteSink &out);
// The same into memory: out holds the whole file, or nothing when the render fails.
inline RenderResult RenderDrawing(const Filter &filter, DrawingSource &source,
                                  const RenderOptions &options, std::vector<uint8_t> &out) {
    out.clear();
    VectorSink sink(out);
    RenderResult result = RenderDrawing(filter, source, options, sink);
    if (!result.Ok()) {
        out.clear();
    }
    return result;
}
inline RenderResult RenderDrawing(const Filter &filter, const std::vector<uint8_t> &bytes,
                                  const RenderOptions &options, std::vector<uint8_t> &out) {
    MemorySource source(bytes);
    return RenderDrawing(filter, source, options, out);
}

// Renders the drawing onto an image surface (CAIRO_FORMAT_ARGB32) as the PNG output would
// be drawn, for hosts that take pixels. On success *image is the caller's to destroy.
RenderResult RenderImage(const Filter &filter, DrawingSource &source, const RenderOptions &options,
                         cairo_surface_t **image);

} // namespace drawview

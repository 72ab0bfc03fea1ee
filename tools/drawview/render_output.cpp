// render_output.cpp: the surfaces of the three formats, the page size and its cap, the writing.
#include "render_output.h"

#include "host_session.h"
#include "renderer.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <cmath>

namespace drawview {

namespace {

// Renders a drawing through cairo into PNG, SVG or PDF bytes, or into an image surface handed to
// the caller. Draw gives the renderer a scale and a surface factory, runs ReadDrawing into it and
// passes back a referenced surface on success. RenderDrawing then encodes that surface: PNG bytes
// stream straight into the result, while SVG and PDF bytes gather in a side buffer that replaces
// the result only once the surface has finished without error.
cairo_status_t Collect(void *closure, const unsigned char *data, unsigned int length) {
    auto *out = static_cast<std::vector<uint8_t> *>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

constexpr double kUnitsPerInch = 480;

} // namespace

std::optional<Format> FormatFromName(const std::string &name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return std::nullopt;
    }
    // Only the text after the last dot counts, so "plan.v2.PNG" is a PNG; a name ending in a dot
    // gives an empty extension and no format.
    std::string ext = name.substr(dot + 1);
    for (char &c : ext) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (ext == "svg") {
        return Format::Svg;
    }
    if (ext == "png") {
        return Format::Png;
    }
    if (ext == "pdf") {
        return Format::Pdf;
    }
    return std::nullopt;
}

const char *FormatExtension(Format format) {
    switch (format) {
    case Format::Svg:
        return "svg";
    case Format::Pdf:
        return "pdf";
    default:
        return "png";
    }
}

namespace {

// Draws the drawing onto the surface its format needs; the surface is left for the caller.
RenderResult Draw(const Filter &filter, DrawingSource &source, const RenderOptions &options,
                  std::vector<uint8_t> &vectorBytes, cairo_surface_t **drawn) {
    RenderResult result;
    *drawn = nullptr;
    const double dpi = options.dpi > 0 ? options.dpi : kDefaultDpi;
    // Pixels or points per drawing unit. A positive width wins over the dpi: 960 pixels across
    // 4800 units gives 0.2, the same as 96 dpi with 96 / 480. PDF ignores both and stays at 72 /
    // 480 = 0.15.
    PageScale scale = [&](int w, int) {
        if (options.format == Format::Pdf) {
            return 72.0 / kUnitsPerInch; // points: the page at its physical size
        }
        if (options.width > 0) {
            return static_cast<double>(options.width) / w;
        }
        return dpi / kUnitsPerInch;
    };
    SurfaceFactory factory = [&](const Page &page, std::string &why) -> cairo_surface_t * {
        switch (options.format) {
        case Format::Png: {
            // Only the image surface is capped, because it holds memory for each pixel; a side of
            // exactly kMaxPixels still passes.
            if (page.width > kMaxPixels || page.height > kMaxPixels) {
                why = "the page would be " + std::to_string(page.width) + " x " +
                      std::to_string(page.height) + " pixels, past the limit of " +
                      std::to_string(kMaxPixels) + " a side; choose a smaller --width or --dpi";
                return nullptr;
            }
            return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, page.width, page.height);
        }
        case Format::Svg: {
            cairo_surface_t *s =
                cairo_svg_surface_create_for_stream(Collect, &vectorBytes, page.width, page.height);
            cairo_svg_surface_set_document_unit(s, CAIRO_SVG_UNIT_PX);
            return s;
        }
        case Format::Pdf:
            return cairo_pdf_surface_create_for_stream(
                Collect, &vectorBytes, page.width * 72.0 / 72.0, page.height * 72.0 / 72.0);
        }
        return nullptr;
    };
    Renderer renderer(scale, factory);
    ReadResult read = ReadDrawing(filter, source, renderer);
    // The failure returns from here on leave *drawn null, so the caller has no surface to release.
    if (read.status != ReadStatus::Ok) {
        result.error = read.error;
        return result;
    }
    renderer.Finish();
    if (!renderer.Error().empty()) {
        result.error = renderer.Error();
        return result;
    }
    cairo_surface_t *surface = renderer.Surface();
    if (surface == nullptr) {
        result.error = "the filter delivered no drawing header";
        return result;
    }
    // Pending drawing must reach the surface before its pixels are read. The reference taken next
    // belongs to the caller, so the surface outlives the local renderer until
    // cairo_surface_destroy.
    cairo_surface_flush(surface);
    *drawn = cairo_surface_reference(surface);
    result.status = RenderStatus::Drawn;
    return result;
}

} // namespace

RenderResult RenderDrawing(const Filter &filter, DrawingSource &source,
                           const RenderOptions &options, std::vector<uint8_t> &out) {
    out.clear();
    std::vector<uint8_t> vectorBytes;
    cairo_surface_t *surface = nullptr;
    RenderResult result = Draw(filter, source, options, vectorBytes, &surface);
    if (!result.Ok()) {
        return result;
    }
    if (options.format == Format::Png) {
        cairo_status_t status = cairo_surface_write_to_png_stream(surface, Collect, &out);
        if (status != CAIRO_STATUS_SUCCESS) {
            result.status = RenderStatus::Failed;
            result.error = std::string("cannot write PNG: ") + cairo_status_to_string(status);
        }
    } else {
        // Finishing makes cairo emit the rest of the document through Collect, so vectorBytes is
        // complete only after this call and must stay alive until then.
        cairo_surface_finish(surface);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            result.status = RenderStatus::Failed;
            result.error = cairo_status_to_string(cairo_surface_status(surface));
        } else {
            out.swap(vectorBytes);
        }
    }
    cairo_surface_destroy(surface);
    return result;
}

// Forces PNG so that the pixel scale and size cap apply; an image surface streams nothing, so the
// byte buffer stays empty. On success the caller owns the reference in *image.
RenderResult RenderImage(const Filter &filter, DrawingSource &source, const RenderOptions &options,
                         cairo_surface_t **image) {
    RenderOptions png = options;
    png.format = Format::Png;
    std::vector<uint8_t> unused;
    return Draw(filter, source, png, unused, image);
}

} // namespace drawview

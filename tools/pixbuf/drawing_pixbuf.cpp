// drawing_pixbuf.cpp: the page size a loader announces and draws at, drawview's render, pixels.
#include "drawing_pixbuf.h"

#include "host/render/render_output.h"
#include "host/session/filter_loader.h"
#include "host/session/host_session.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace sgfpixbuf {

namespace {

void Fail(GError **error, GdkPixbufError code, const std::string &why) {
    g_set_error(error, GDK_PIXBUF_ERROR, code, "Structured Graphics Format drawing: %s",
                why.c_str());
}

// The filter is the library this module is linked with, loaded once per process. Its path
// comes from the dynamic linker, so the build tree's and the installed library are found
// alike, and drawview's checks of the entry table run on it as on any filter it loads.
const drawview::Filter *TheFilter(std::string &error) {
    static std::once_flag once;
    static drawview::Filter filter;
    static bool loaded = false;
    static std::string loadError;
    std::call_once(once, [] {
        try {
            Dl_info info{};
            if (dladdr(reinterpret_cast<void *>(&VwGetRtns), &info) == 0 ||
                info.dli_fname == nullptr) {
                loadError = "cannot find the filter library that the loader is linked with";
                return;
            }
            loaded = drawview::LoadFilter(info.dli_fname, filter, loadError);
        } catch (const std::exception &e) {
            loadError = e.what();
        }
    });
    if (!loaded) {
        error = loadError;
        return nullptr;
    }
    return &filter;
}

// Keeps the drawing header and ignores the rest.
class HeaderSink final : public drawview::ItemSink {
  public:
    void DrawingHeader(const VwDrawingHeader &delivered) override {
        if (!got) {
            header = delivered;
            got = true;
        }
    }
    VwDrawingHeader header{};
    bool got = false;
};

// The bytes up to the drawing header: once the filter's section start has delivered it, the
// file reads as ended, so that finding the page's size does not read the whole drawing.
class HeaderSource final : public drawview::DrawingSource {
  public:
    HeaderSource(const uint8_t *data, size_t size, const HeaderSink &sink)
        : whole_(data, size), sink_(sink) {}
    uint64_t Size() const override { return whole_.Size(); }
    int64_t ReadAt(uint64_t offset, void *dest, uint32_t count) override {
        return sink_.got ? 0 : whole_.ReadAt(offset, dest, count);
    }

  private:
    drawview::MemorySource whole_;
    const HeaderSink &sink_;
};

// The page's extent in drawing units, as the renderer measures it.
struct Extent {
    int width = 1, height = 1;
};

Extent ExtentOf(const VwDrawingHeader &header) {
    Extent e;
    e.width = std::max(1, std::abs(header.right - header.left));
    e.height = std::max(1, std::abs(header.bottom - header.top));
    return e;
}

int Pixels(int units, double scale) {
    return std::max(1, static_cast<int>(std::lround(units * scale)));
}

// No side past drawview's raster cap, and no more pixels than a raster page may hold: an
// application asking for a huge picture gets the largest one drawview would draw.
double CapScale(const Extent &e, double scale) {
    double longest = std::max(e.width, e.height) * scale;
    if (longest > drawview::kMaxPixels) {
        scale = drawview::kMaxPixels / static_cast<double>(std::max(e.width, e.height));
    }
    while (!drawview::RasterPageFits(Pixels(e.width, scale), Pixels(e.height, scale))) {
        scale = std::min(scale * 0.9999, std::sqrt(static_cast<double>(drawview::kMaxRasterPixels) /
                                                   (static_cast<double>(e.width) * e.height)));
    }
    return scale;
}

// The natural size is the page as drawview draws it by default: 96 dpi, brought down to
// the largest scale within drawview's bound on a default page, so that an application that
// asks for no size (an image viewer opening the file) gets the picture drawview would write.
double NaturalScale(const Extent &e) {
    return CapScale(e, drawview::DefaultRasterScale(e.width, e.height));
}

// The scale that gives exactly width x height pixels when one exists (the application's size
// callback keeps the aspect up to rounding); otherwise the larger of the two scales, so that
// gdk-pixbuf, which scales a picture that differs from the size it asked for, only ever
// scales down, along one axis.
double ScaleFor(const Extent &e, int width, int height) {
    double lo = std::max((width - 0.5) / e.width, (height - 0.5) / e.height);
    double hi = std::min((width + 0.5) / e.width, (height + 0.5) / e.height);
    double scale = lo < hi ? (lo + hi) / 2
                           : std::max(static_cast<double>(width) / e.width,
                                      static_cast<double>(height) / e.height);
    return CapScale(e, scale);
}

// ARGB32 (premultiplied, native order) to the pixbuf's RGBA (not premultiplied).
GdkPixbuf *ToPixbuf(cairo_surface_t *image, GError **error) {
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char *src = cairo_image_surface_get_data(image);
    GdkPixbuf *pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    if (pixbuf == nullptr || src == nullptr) {
        if (pixbuf != nullptr) {
            g_object_unref(pixbuf);
        }
        Fail(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
             "not enough memory for a picture of " + std::to_string(width) + " x " +
                 std::to_string(height) + " pixels");
        return nullptr;
    }
    guchar *dst = gdk_pixbuf_get_pixels(pixbuf);
    const int dstStride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < height; ++y) {
        const unsigned char *row = src + static_cast<ptrdiff_t>(y) * stride;
        guchar *out = dst + static_cast<ptrdiff_t>(y) * dstStride;
        for (int x = 0; x < width; ++x, out += 4) {
            uint32_t p;
            std::memcpy(&p, row + 4 * x, 4);
            const uint32_t a = p >> 24;
            uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (a != 0 && a != 255) {
                r = (r * 255 + a / 2) / a;
                g = (g * 255 + a / 2) / a;
                b = (b * 255 + a / 2) / a;
            }
            out[0] = static_cast<guchar>(r);
            out[1] = static_cast<guchar>(g);
            out[2] = static_cast<guchar>(b);
            out[3] = static_cast<guchar>(a);
        }
    }
    return pixbuf;
}

Converted Convert(const uint8_t *data, size_t size, SizeRequest request, void *user,
                  GError **error) {
    Converted converted;
    if (size == 0) {
        Fail(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "the file is empty");
        return converted;
    }
    if (!CouldBeDrawing(data, size) || size < 2) {
        Fail(error, GDK_PIXBUF_ERROR_UNKNOWN_TYPE,
             "the file does not begin with a drawing's leading bytes 0x01 0xFF");
        return converted;
    }
    if (size > kMaxLoadBytes) {
        Fail(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
             "the file is larger than the " + std::to_string(kMaxLoadBytes >> 20) +
                 " MiB that the loader reads");
        return converted;
    }
    std::string why;
    const drawview::Filter *filter = TheFilter(why);
    if (filter == nullptr) {
        Fail(error, GDK_PIXBUF_ERROR_FAILED, why);
        return converted;
    }

    // The page's size from the header alone, before anything is drawn.
    HeaderSink header;
    HeaderSource headerBytes(data, size, header);
    drawview::ReadResult read = drawview::ReadDrawing(*filter, headerBytes, header);
    // The source reads as ended past the header, so the read counts as cut short whatever
    // the file: only the header is wanted here, and the render below judges the file.
    if ((read.status != drawview::ReadStatus::Ok && read.status != drawview::ReadStatus::Damaged) ||
        !header.got) {
        Fail(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
             read.error.empty() ? "the filter delivered no drawing header" : read.error);
        return converted;
    }
    const Extent extent = ExtentOf(header.header);
    double scale = NaturalScale(extent);
    if (request != nullptr) {
        int width = Pixels(extent.width, scale);
        int height = Pixels(extent.height, scale);
        request(&width, &height, user);
        if (width <= 0 || height <= 0) {
            converted.sizeOnly = true;
            return converted;
        }
        scale = ScaleFor(extent, width, height);
    }

    drawview::RenderOptions options;
    options.format = drawview::Format::Png;
    options.dpi = scale * drawview::kUnitsPerInch;
    drawview::MemorySource source(data, size);
    cairo_surface_t *image = nullptr;
    drawview::RenderResult result = drawview::RenderImage(*filter, source, options, &image);
    if (!result.Ok() || image == nullptr) {
        if (image != nullptr) {
            cairo_surface_destroy(image);
        }
        Fail(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
             result.error.empty() ? "it could not be drawn" : result.error);
        return converted;
    }
    // A drawing that the render budget ended early, or a damaged one (cut short, say), is
    // shown with what was drawn, as drawview writes it: a picture in part is more use in a
    // viewer or a thumbnail than none.
    converted.pixbuf = ToPixbuf(image, error);
    cairo_surface_destroy(image);
    return converted;
}

} // namespace

bool CouldBeDrawing(const uint8_t *data, size_t size) {
    static constexpr uint8_t kLeading[2] = {0x01, 0xFF};
    return std::memcmp(data, kLeading, std::min<size_t>(size, 2)) == 0;
}

Converted DrawingToPixbuf(const uint8_t *data, size_t size, SizeRequest request, void *user,
                          GError **error) {
    try {
        return Convert(data, size, request, user, error);
    } catch (const std::bad_alloc &) {
        Fail(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "not enough memory to draw it");
    } catch (const std::exception &e) {
        Fail(error, GDK_PIXBUF_ERROR_FAILED, e.what());
    } catch (...) {
        Fail(error, GDK_PIXBUF_ERROR_FAILED, "it could not be drawn");
    }
    return {};
}

} // namespace sgfpixbuf

// render_output.cpp: the surfaces of the three formats, the page size and its cap, the writing.
#include "host/render/render_output.h"

#include "host/render/png_writer.h"
#include "host/render/raster_surface.h"
#include "host/render/renderer.h"
#include "host/render/svg_ids.h"
#include "host/session/host_session.h"
#include "host/text/printable.h"
#if DRAWHOST_ODG
#include "host/odg/odg_target.h"
#endif

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

namespace drawview {

namespace {

// The output of an SVG or PDF surface, closed when the render fails: the surface is then
// destroyed unfinished, and cairo would write the rest of the document as it goes.
struct OutputGate final : ByteSink {
    ByteSink *to = nullptr;
    bool Write(const uint8_t *data, size_t size) override {
        return to == nullptr || to->Write(data, size);
    }
};

// The document held to its bound whatever the estimate said: past it the output takes no
// more, and the render fails rather than write a document larger than its input allows.
struct BoundedOutput final : ByteSink {
    ByteSink &to;
    uint64_t bound, written = 0;
    bool passed = false;
    BoundedOutput(ByteSink &out, uint64_t limit) : to(out), bound(limit) {}
    bool Write(const uint8_t *data, size_t size) override {
        if (size > bound - written) {
            passed = true;
            return false;
        }
        written += size;
        return to.Write(data, size);
    }
};

// cairo's writes of an SVG or PDF, handed on to the output as they come.
cairo_status_t Pass(void *closure, const unsigned char *data, unsigned int length) {
    return static_cast<ByteSink *>(closure)->Write(data, length) ? CAIRO_STATUS_SUCCESS
                                                                 : CAIRO_STATUS_WRITE_ERROR;
}

double RasterPixels(int width, int height, double scale) {
    return static_cast<double>(std::max(1L, std::lround(width * scale))) *
           static_cast<double>(std::max(1L, std::lround(height * scale)));
}

} // namespace

double DefaultRasterScale(int width, int height) {
    double s = kDefaultDpi / kUnitsPerInch;
    const double bound = static_cast<double>(kDefaultMaxPagePixels);
    if (RasterPixels(width, height, s) > bound) {
        // The largest scale whose rounded page stays under the bound.
        s = std::sqrt(bound / (static_cast<double>(width) * height));
        while (RasterPixels(width, height, s) > bound) {
            s *= 0.9999;
        }
    }
    return s;
}

double RequestedScale(const RenderOptions &options, int width, int height) {
    // The tighter side of the box wins, so the page fits it whole.
    double s = 0;
    if (options.width > 0) {
        s = static_cast<double>(options.width) / std::max(1, width);
    }
    if (options.height > 0) {
        const double byHeight = static_cast<double>(options.height) / std::max(1, height);
        s = s > 0 ? std::min(s, byHeight) : byHeight;
    }
    if (s == 0 && options.dpi > 0) {
        s = options.dpi / kUnitsPerInch;
    }
    return s;
}

namespace {

// The page's share of a batch's memory: a raster is its pixels, twice for the PNG bytes
// made from it; a vector page's recording is bounded by the work budget and its hatch tiles
// (kMaxHatchPatterns of kMaxHatchTile squared), taken as a fixed share.
uint64_t PageBytes(Format format, const Page &page) {
    const uint64_t raster = uint64_t{4} * static_cast<uint64_t>(page.width) * page.height;
    return InfoOf(format).raster ? 2 * raster : uint64_t{64} << 20;
}

// The memory a page holds of the batch's budget, given back when it goes.
struct MemoryHold {
    PageMemory *memory = nullptr;
    uint64_t bytes = 0;
    void Take(PageMemory *m, uint64_t b) {
        if (m != nullptr) {
            m->Acquire(b);
            memory = m;
            bytes = b;
        }
    }
    ~MemoryHold() {
        if (memory != nullptr) {
            memory->Release(bytes);
        }
    }
};

// SOURCE_DATE_EPOCH (whole seconds since 1970, UTC), or -1 when it is unset or no such time
// up to the year 9999; a value that is no such time also sets note, since a build that set
// it wants to know that its outputs carry no date.
long long SourceEpoch(std::string &note) {
    const char *epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch == nullptr || *epoch == 0) {
        return -1;
    }
    char *end = nullptr;
    errno = 0;
    long long seconds = std::strtoll(epoch, &end, 10);
    if (errno != 0 || *end != 0 || seconds < 0 || seconds > 253402300799LL) {
        note = "SOURCE_DATE_EPOCH " + Printable(epoch) +
               " is not whole seconds since 1970 up to the year 9999; the PDF carries no date";
        return -1;
    }
    return seconds;
}

// The PDF's creation date: none, unless SOURCE_DATE_EPOCH gives one, so that the same drawing
// gives the same bytes.
std::string SourceDate(std::string &note) {
    const long long seconds = SourceEpoch(note);
    if (seconds < 0) {
        return {};
    }
    time_t t = static_cast<time_t>(seconds);
    struct tm utc {};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string Thousands(uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

// Draws the drawing onto the surface its format needs; the surface is left for the caller.
// An SVG's or PDF's bytes go through vectorOut as cairo writes them, and it is closed when
// the render fails; an ODG's are left in odgBytes.
RenderResult Draw(const Filter &filter, DrawingSource &source, const RenderOptions &options,
                  OutputGate *vectorOut, [[maybe_unused]] std::vector<uint8_t> &odgBytes,
                  MemoryHold &hold, cairo_surface_t **drawn) {
    RenderResult result;
    *drawn = nullptr;
    const double dpi = options.dpi > 0 ? options.dpi : kDefaultDpi;
    const FormatInfo &info = InfoOf(options.format);
    std::string scaledDown;
    std::string dateNote;
    PageScale scale = [&](int w, int h) {
        if (const double requested = RequestedScale(options, w, h); requested > 0) {
            return requested;
        }
        if (!info.sized) {
            return 72.0 / kUnitsPerInch; // points: the page at its physical size
        }
        // No size option is given here (RequestedScale answers for them all). The SVG page
        // is bounded as the PNG's is: its size is the scale its budget, its hatch tiles and
        // its one-unit pens are worked out at, so that the same drawing fits the same way in
        // both.
        double s = dpi / kUnitsPerInch;
        const double bounded = DefaultRasterScale(w, h);
        if (bounded < s) {
            const double wanted = RasterPixels(w, h, s);
            s = bounded;
            scaledDown = "scaled down to " + std::to_string(std::max(1L, std::lround(w * s))) +
                         " x " + std::to_string(std::max(1L, std::lround(h * s))) + " pixels: at " +
                         std::to_string(static_cast<int>(dpi)) + " dpi the page would have " +
                         Thousands(static_cast<uint64_t>(wanted)) + ", past the default bound of " +
                         Thousands(kDefaultMaxPagePixels) +
                         " (--width, --height or --dpi sets the size)";
        }
        return s;
    };
#if DRAWHOST_ODG
    Renderer *renderer = nullptr; // the ODG document becomes its figure target
    std::unique_ptr<OdgTarget> odg;
#endif
    SurfaceFactory factory = [&](const Page &page, std::string &why) -> cairo_surface_t * {
        // One side cap for every format, in the units the page is drawn in: pixels for PNG
        // and SVG, points for PDF (the resolution of its hatch tiles and one-unit pens).
        if (page.width > kMaxPixels || page.height > kMaxPixels) {
            why = "the page would be " + std::to_string(page.width) + " x " +
                  std::to_string(page.height) + " pixels, past the limit of " +
                  std::to_string(kMaxPixels) +
                  " a side; choose a smaller --width, --height or --dpi";
            return nullptr;
        }
        if (info.raster && !RasterPageFits(page.width, page.height)) {
            why = "the page would be " + std::to_string(page.width) + " x " +
                  std::to_string(page.height) + " pixels, " +
                  Thousands(static_cast<uint64_t>(page.width) * page.height) +
                  " in all, past the limit of " + Thousands(kMaxRasterPixels) +
                  " a raster page holds; choose a smaller --width, --height or --dpi";
            return nullptr;
        }
        hold.Take(options.memory, PageBytes(options.format, page));
        switch (options.format) {
        case Format::Png: {
            return CreateRasterSurface(page.width, page.height);
        }
        case Format::Svg: {
            cairo_surface_t *s =
                cairo_svg_surface_create_for_stream(Pass, vectorOut, page.width, page.height);
            cairo_svg_surface_set_document_unit(s, CAIRO_SVG_UNIT_PX);
            return s;
        }
        case Format::Pdf: {
            cairo_surface_t *s =
                cairo_pdf_surface_create_for_stream(Pass, vectorOut, page.width, page.height);
            // cairo writes the time of day as the creation date unless it is set empty.
            const std::string date = SourceDate(dateNote);
            cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_CREATE_DATE, date.c_str());
            cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_MOD_DATE, date.c_str());
            return s;
        }
        case Format::Odg:
        case Format::Fodg:
#if DRAWHOST_ODG
            // The figures go to the document as shapes; the surface only lends the font
            // metrics that the text boxes are measured with.
            odg = OdgTarget::Open(page.header, options.format == Format::Fodg,
                                  OutputBound(source.Size()), why);
            if (odg == nullptr) {
                return nullptr;
            }
            renderer->SetTarget(odg.get());
            return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
#else
            why = "this build has no ODG writer";
            return nullptr;
#endif
        }
        return nullptr;
    };
#if DRAWHOST_ODG
    uint64_t odgLeftOut = 0;
#endif
    Renderer drawing(scale, factory, source.Size());
#if DRAWHOST_ODG
    renderer = &drawing;
#endif
    // Unless the page is handed on whole, the renderer's surface goes unfinished with it.
    bool handedOn = false;
    struct CloseUnlessHanded {
        OutputGate *gate;
        const bool &handed;
        ~CloseUnlessHanded() {
            if (gate != nullptr && !handed) {
                gate->to = nullptr;
            }
        }
    } closeGate{vectorOut, handedOn};
    ReadOptions readOptions;
    readOptions.dropFiller = true; // a damaged drawing is drawn as far as its whole records
    ReadResult read = ReadDrawing(filter, source, drawing, readOptions);
    result.work = drawing.Work();
    if (read.status != ReadStatus::Ok && read.status != ReadStatus::Damaged) {
        result.status = read.status == ReadStatus::NotADrawing ? RenderStatus::NotADrawing
                                                               : RenderStatus::Failed;
        result.error = read.error;
        return result;
    }
    drawing.Finish();
    result.work = drawing.Work();
    result.output = drawing.Output();
    if (!drawing.Error().empty()) {
        result.error = drawing.Error();
        return result;
    }
    cairo_surface_t *surface = drawing.Surface();
    if (surface == nullptr) {
        result.error = "the filter delivered no drawing header";
        return result;
    }
    cairo_surface_flush(surface);
    *drawn = cairo_surface_reference(surface);
    handedOn = true;
#if DRAWHOST_ODG
    if (odg != nullptr) {
        // The package's entries carry the time SOURCE_DATE_EPOCH gives, else 1980-01-01,
        // the first time a zip can hold.
        std::string invalid;
        const long long epoch = SourceEpoch(invalid);
        if (!invalid.empty()) {
            dateNote = invalid.substr(0, invalid.rfind(';')) +
                       "; the ODG's parts carry the time 1980-01-01 00:00";
        }
        if (!odg->Finish(epoch < 0 ? 0 : epoch, odgBytes, result.error)) {
            return result;
        }
        odgLeftOut = odg->LeftOut();
    }
#endif
    result.status = RenderStatus::Drawn;
    const RenderWork &work = result.work;
    if (!scaledDown.empty()) {
        result.notes.push_back(scaledDown);
    }
    if (!dateNote.empty()) {
        result.notes.push_back(dateNote);
    }
    if (work.figuresPastRange > 0) {
        result.notes.push_back(std::to_string(work.figuresPastRange) +
                               (work.figuresPastRange == 1 ? " figure" : " figures") +
                               " left out: transformed past the +-" +
                               Thousands(static_cast<uint64_t>(kMaxDeviceCoordinate)) +
                               " pixels the renderer can represent");
    }
    if (work.exhausted) {
        result.status = RenderStatus::DrawnInPart;
        result.notes.push_back("drawn in part: its work passed the budget of " +
                               Thousands(work.budget) + " units for its size and page; " +
                               Thousands(work.figuresLeftOut) +
                               (work.figuresLeftOut == 1 ? " figure" : " figures") + " left out" +
                               (work.stopped ? " and the rest not drawn" : "") + ", " +
                               Thousands(work.figuresDrawn) + " drawn");
    }
    // The document's bound, the same in every format that writes the figures as shapes.
    uint64_t pastBound = result.output.figuresLeftOut;
#if DRAWHOST_ODG
    pastBound += odgLeftOut;
#endif
    if (pastBound > 0) {
        result.status = RenderStatus::DrawnInPart;
        result.notes.push_back("drawn in part: the document passed its bound of " +
                               Thousands(OutputBound(source.Size())) + " bytes for its input; " +
                               Thousands(pastBound) + (pastBound == 1 ? " figure" : " figures") +
                               " left out");
    }
    // Damage outranks drawn in part: the page holds at most what the file still holds.
    if (read.status == ReadStatus::Damaged) {
        result.status = RenderStatus::Damaged;
        result.notes.push_back(read.error);
    }
    return result;
}

} // namespace

RenderResult RenderDrawing(const Filter &filter, DrawingSource &source,
                           const RenderOptions &options, ByteSink &out) {
    // An SVG is renumbered on its way out; the ids' table is all it holds of the document.
    BoundedOutput bounded(out, OutputBound(source.Size()));
    SvgIdStream ids(bounded);
    OutputGate gate;
    gate.to = options.format == Format::Svg ? static_cast<ByteSink *>(&ids) : &bounded;
    std::vector<uint8_t> bytes; // a PNG's or an ODG's, made whole
    cairo_surface_t *surface = nullptr;
    MemoryHold hold;
    RenderResult result = Draw(filter, source, options, &gate, bytes, hold, &surface);
    if (!result.Ok()) {
        if (surface != nullptr) {
            cairo_surface_destroy(surface); // an ODG whose package could not be made
        }
        return result;
    }
    auto fail = [&](std::string why) {
        result.status = RenderStatus::Failed;
        result.error = std::move(why);
    };
    const FormatInfo &info = InfoOf(options.format);
    if (info.raster) {
        std::string why;
        if (!WritePng(surface, bytes, why)) {
            fail("cannot write PNG: " + why);
        } else if (!out.Write(bytes.data(), bytes.size())) {
            fail("the output took no more bytes");
        }
    } else if (options.format == Format::Svg || options.format == Format::Pdf) {
        cairo_surface_finish(surface);
        const bool finished = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
        const bool whole = finished && (options.format != Format::Svg || ids.Finish());
        if (bounded.passed) {
            fail("the document passed its bound of " + Thousands(bounded.bound) +
                 " bytes for its input");
        } else if (!finished) {
            fail(cairo_status_to_string(cairo_surface_status(surface)));
        } else if (!whole) {
            fail("the output took no more bytes");
        }
    } else if (!out.Write(bytes.data(), bytes.size())) {
        fail("the output took no more bytes");
    }
    cairo_surface_destroy(surface);
    return result;
}

RenderResult RenderImage(const Filter &filter, DrawingSource &source, const RenderOptions &options,
                         cairo_surface_t **image) {
    RenderOptions png = options;
    png.format = Format::Png;
    std::vector<uint8_t> unused;
    // The image is the caller's once returned: its memory is given back here.
    MemoryHold hold;
    return Draw(filter, source, png, nullptr, unused, hold, image);
}

} // namespace drawview

// web_render.cpp: the viewer module's render entry points: a drawing to the bytes of an SVG,
// PNG or PDF file, through the same renderer and budgets as drawview.
#include "host/render/formats.h"
#include "host/render/render_output.h"
#include "web/src/web_result.h"

#include <emscripten/emscripten.h>

#include <cmath>
#include <string>

extern "C" {

// The formats this build renders, by name, comma-separated, in the engine's table's order.
EMSCRIPTEN_KEEPALIVE const char *web_formats() {
    static const std::string names = [] {
        std::string joined;
        for (const std::string &name : drawview::FormatNames()) {
            joined += (joined.empty() ? "" : ",") + name;
        }
        return joined;
    }();
    return names.c_str();
}

// Renders the drawing in the named format, width in pixels and dpi as drawview's --width and
// --dpi take them (0 for the default), and leaves the file's bytes as the output. Returns the
// render's status (RenderStatus: 0 Drawn, 1 DrawnInPart, 2 Damaged, 3 NotADrawing,
// 4 Failed); notes and the failure are the message.
EMSCRIPTEN_KEEPALIVE int web_render(const uint8_t *bytes, uint32_t size, const char *format,
                                    int width, double dpi) {
    using namespace drawview;
    web::WebResult &result = web::LastResult();
    const Filter *filter = web::BeginCall();
    if (filter == nullptr) {
        return static_cast<int>(RenderStatus::Failed);
    }
    // The bounds the command line holds its options to: the page takes the same.
    std::optional<Format> named = FormatNamed(format);
    if (!named) {
        result.message = std::string("no such format: the formats are ") + FormatChoices() + "\n";
        return static_cast<int>(RenderStatus::Failed);
    }
    if (width < 0 || width > kMaxPixels) {
        result.message = "the width must be 1 to " + std::to_string(kMaxPixels) + " pixels\n";
        return static_cast<int>(RenderStatus::Failed);
    }
    if (!(dpi == 0 || (std::isfinite(dpi) && dpi >= kMinDpi && dpi <= kMaxDpi))) {
        result.message = "the dpi must be " + std::to_string(static_cast<int>(kMinDpi)) + " to " +
                         std::to_string(static_cast<int>(kMaxDpi)) + "\n";
        return static_cast<int>(RenderStatus::Failed);
    }
    RenderOptions options;
    options.format = *named;
    options.width = width;
    options.dpi = dpi;
    MemorySource source(bytes, size);
    RenderResult render = RenderDrawing(*filter, source, options, result.output);
    if (!render.error.empty()) {
        result.message += render.error + "\n";
    }
    for (const std::string &note : render.notes) {
        result.message += note + "\n";
    }
    return static_cast<int>(render.status);
}

} // extern "C"

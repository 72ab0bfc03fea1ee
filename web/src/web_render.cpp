// web_render.cpp: the viewer module's render entry point: a drawing to the bytes of an SVG,
// PNG or PDF file, through the same renderer and budgets as drawview.
#include "host/render/render_output.h"
#include "web/src/web_result.h"

#include <emscripten/emscripten.h>

extern "C" {

// Renders the drawing (format: 0 SVG, 1 PNG, 2 PDF; width in pixels and dpi as drawview's
// --width and --dpi, 0 for the default) and leaves the file's bytes as the output. Returns
// the render's status (RenderStatus: 0 Drawn, 1 DrawnInPart, 2 Damaged, 3 NotADrawing,
// 4 Failed); notes and the failure are the message.
EMSCRIPTEN_KEEPALIVE int web_render(const uint8_t *bytes, uint32_t size, int format, int width,
                                    double dpi) {
    using namespace drawview;
    web::WebResult &result = web::LastResult();
    result = {};
    const Filter *filter = web::LinkedFilter();
    if (filter == nullptr) {
        return static_cast<int>(RenderStatus::Failed);
    }
    if (format < 0 || format > 2) {
        result.message = "no such format\n";
        return static_cast<int>(RenderStatus::Failed);
    }
    RenderOptions options;
    options.format = static_cast<Format>(format);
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

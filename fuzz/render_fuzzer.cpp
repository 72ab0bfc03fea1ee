// render_fuzzer.cpp: drawview's renderer on the items the filter makes of arbitrary bytes,
// on a small raster, with the host answering so that every drawing reaches its end.
#include "fuzz_host.h"

#include "renderer.h"

#include <algorithm>
#include <cairo.h>

namespace {

drawview::Renderer *gRenderer = nullptr;

int16_t VW_CDECL OnBreak(uint16_t kind, uint32_t, uint32_t, uint32_t) {
    return kind == SoBreakDrawingEnd ? 1 : 0;
}
void VW_CDECL OnHeader(const void *header, uint32_t, uint32_t) {
    gRenderer->DrawingHeader(*static_cast<const VwDrawingHeader *>(header));
}
void VW_CDECL OnDraw(uint16_t code, uint16_t size, const void *payload, uint32_t, uint32_t) {
    gRenderer->Item(false, code, size, static_cast<const uint8_t *>(payload));
}
void VW_CDECL OnState(uint16_t code, uint16_t size, const void *payload, uint32_t, uint32_t) {
    gRenderer->Item(true, code, size, static_cast<const uint8_t *>(payload));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // At most 128 pixels a side, whatever the extent: the renderer's work, not the raster's.
    drawview::Renderer renderer(
        [](int width, int height) { return std::min(1.0, 128.0 / std::max(width, height)); },
        [](const drawview::Page &page, std::string &) {
            return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, page.width, page.height);
        });
    gRenderer = &renderer;

    MemoryHostFile file(std::vector<uint8_t>(data, data + size));
    FuzzHostFileInit(file);
    VwInstance *instance = VwAllocProc();
    VwInputStream *stream = nullptr;
    VwLocalUp(file.host(), &stream, instance);
    VwSetSoRtn(SoRtnBreak, reinterpret_cast<VwRoutine>(&OnBreak), instance);
    VwSetSoRtn(SoRtnDrawingHeader, reinterpret_cast<VwRoutine>(&OnHeader), instance);
    VwSetSoRtn(SoRtnDrawItem, reinterpret_cast<VwRoutine>(&OnDraw), instance);
    VwSetSoRtn(SoRtnStateItem, reinterpret_cast<VwRoutine>(&OnState), instance);
    VwOpenInfo info;
    if (VwStreamOpen(stream, VW_FILE_TYPE_ID, nullptr, &info, instance) == 0) {
        VwStreamSection(stream, instance);
        // One call reads to the end: the break answers go on after every object, and end
        // of data ends the drawing.
        VwStreamRead(stream, instance);
        renderer.Finish();
    }
    VwHostFile *back = nullptr;
    VwLocalDown(stream, &back);
    VwFreeProc(instance);
    gRenderer = nullptr;
    return 0;
}

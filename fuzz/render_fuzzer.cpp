// render_fuzzer.cpp: drawview's rendering of arbitrary bytes to every output format (a small
// raster, SVG, PDF, and the ODG documents where the host has its writer), through the same
// drawing code, budget and output as the tool.
#include "fuzz_host.h"

#include "host/render/render_output.h"

#include <array>

namespace {

// The filter linked into this binary, typed as the tool types a loaded one.
const drawview::Filter &LinkedFilter() {
    static const drawview::Filter filter = [] {
        drawview::Filter f;
        f.path = "(linked)";
        std::array<VwEntry, VW_RTN_TABLE_FULL> e{};
        VwGetRtns(e.data(), static_cast<uint16_t>(e.size()));
        drawview::FilterTable &t = f.table;
        auto take = [](auto &slot, VwEntry entry) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(entry);
        };
        take(t.streamOpen, e[VW_RTN_STREAM_OPEN]);
        take(t.streamSection, e[VW_RTN_STREAM_SECTION]);
        take(t.streamRead, e[VW_RTN_STREAM_READ]);
        take(t.streamTell, e[VW_RTN_STREAM_TELL]);
        take(t.streamSeek, e[VW_RTN_STREAM_SEEK]);
        take(t.getInfo, e[VW_RTN_GET_INFO]);
        take(t.getData, e[VW_RTN_GET_DATA]);
        take(t.setData, e[VW_RTN_SET_DATA]);
        take(t.localUp, e[VW_RTN_LOCAL_UP]);
        take(t.localDown, e[VW_RTN_LOCAL_DOWN]);
        take(t.allocProc, e[VW_RTN_ALLOC_PROC]);
        take(t.freeProc, e[VW_RTN_FREE_PROC]);
        take(t.setUser, e[VW_RTN_SET_USER]);
        take(t.setSoRtn, e[VW_RTN_SET_SO_RTN]);
        uint16_t saveSize = 0;
        t.getInfo(&saveSize, 1);
        t.saveDataSize = saveSize;
        return f;
    }();
    return filter;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The raster and the SVG at 128 pixels wide whatever the extent, the PDF at its
    // physical size, as the tool makes it: the budget grows with the page, so every
    // format is held to the work its page allows.
    for (const drawview::FormatInfo &info : drawview::kFormats) {
        drawview::RenderOptions options;
        options.format = info.format;
        options.width = info.sized ? 128 : 0;
        drawview::MemorySource source(data, size);
        std::vector<uint8_t> out;
        drawview::RenderResult result =
            drawview::RenderDrawing(LinkedFilter(), source, options, out);
        const drawview::RenderWork &work = result.work;
        FUZZ_CHECK(work.units <= work.budget || work.budget == 0);
        FUZZ_CHECK(result.Ok() == !out.empty());
        // Damage outranks drawn in part, so a damaged page may have spent its budget too.
        const drawview::OutputCount &bytes = result.output;
        FUZZ_CHECK((result.status == drawview::RenderStatus::DrawnInPart) ==
                       (work.exhausted || bytes.figuresLeftOut > 0) ||
                   !result.Ok() || result.status == drawview::RenderStatus::Damaged);
        // An SVG's or PDF's bytes are estimated from above, and the estimate kept to the bound.
        if (result.Ok() && bytes.bound > 0) {
            FUZZ_CHECK(out.size() <= bytes.bytes);
            FUZZ_CHECK(bytes.bytes <= bytes.bound);
        }
    }
    return 0;
}

// web_dump.cpp: the filter module's entry points: a drawing's items as JSON Lines and its
// info record with the check verdict, read through the host session with the filter linked in.
#include "host/dump/dump_format.h"
#include "host/dump/item_decoder.h"
#include "host/inspect/drawing_report.h"
#include "host/session/filter_loader.h"
#include "host/session/host_session.h"
#include "web/src/web_result.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <sstream>

namespace drawview::web {

WebResult &LastResult() {
    static WebResult result;
    return result;
}

// The table comes from the filter's own VwGetRtns, checked as a loaded filter's would be.
const Filter *LinkedFilter() {
    static Filter filter;
    static bool taken = false;
    static std::string error;
    if (!taken) {
        taken = true;
        filter.path = "(linked in)";
        if (!TakeFilterTable(&VwGetRtns, filter, error)) {
            error = "the filter: " + error;
        }
    }
    if (!error.empty()) {
        LastResult().message = error + "\n";
        return nullptr;
    }
    return &filter;
}

const Filter *BeginCall() {
    LastResult() = {};
    return LinkedFilter();
}

} // namespace drawview::web

using drawview::web::LastResult;

extern "C" {

// The caller's buffers in the module's memory: a drawing handed in.
EMSCRIPTEN_KEEPALIVE uint8_t *web_alloc(uint32_t size) {
    return static_cast<uint8_t *>(std::malloc(size == 0 ? 1 : size));
}
EMSCRIPTEN_KEEPALIVE void web_free(uint8_t *block) { std::free(block); }

// The last call's output and message.
EMSCRIPTEN_KEEPALIVE const uint8_t *web_output() { return LastResult().output.data(); }
EMSCRIPTEN_KEEPALIVE uint32_t web_output_size() {
    return static_cast<uint32_t>(LastResult().output.size());
}
EMSCRIPTEN_KEEPALIVE const char *web_message() { return LastResult().message.c_str(); }

// Reads the drawing and leaves its items, the lines of `drawview dump --json`, as the
// output. Returns the read's status (ReadStatus: 0 Ok, 1 Damaged, 2 NotADrawing, 3 Failed).
EMSCRIPTEN_KEEPALIVE int web_dump(const uint8_t *bytes, uint32_t size) {
    using namespace drawview;
    web::WebResult &result = LastResult();
    const Filter *filter = web::BeginCall();
    if (filter == nullptr) {
        return static_cast<int>(ReadStatus::Failed);
    }
    std::ostringstream out;
    DumpSink sink(DumpFormat::Json, out);
    MemorySource source(bytes, size);
    ReadResult read = ReadDrawing(*filter, source, sink);
    // A damaged drawing's dump ends with the damage, as drawview's does.
    if (read.status == ReadStatus::Damaged) {
        sink.Damaged(read.error);
    }
    std::string text = out.str();
    result.output.assign(text.begin(), text.end());
    if (read.status != ReadStatus::Ok) {
        result.message = read.error + "\n";
    } else if (!read.reachedEnd) {
        result.message = "the drawing never reached its end; gave up after " +
                         std::to_string(read.calls) + " read calls\n";
    }
    return static_cast<int>(read.status);
}

// Reads the drawing without drawing it and leaves the line of `drawview info --json` (name
// as its "file") as the output. Returns the check verdict (ReadStatus, as web_dump's).
EMSCRIPTEN_KEEPALIVE int web_info(const uint8_t *bytes, uint32_t size, const char *name) {
    using namespace drawview;
    web::WebResult &result = LastResult();
    const Filter *filter = web::BeginCall();
    if (filter == nullptr) {
        return static_cast<int>(ReadStatus::Failed);
    }
    MemorySource source(bytes, size);
    DrawingReport report = ReportDrawing(*filter, source);
    std::string line = FormatValue(DumpFormat::Json, InfoValue(report, name)) + "\n";
    result.output.assign(line.begin(), line.end());
    if (report.check.status != ReadStatus::Ok) {
        result.message = report.check.reason + "\n";
    }
    return static_cast<int>(report.check.status);
}

} // extern "C"

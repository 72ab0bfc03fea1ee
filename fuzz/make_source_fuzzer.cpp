// make_source_fuzzer.cpp: the source parser of `drawview make` on arbitrary text, plain and
// run-length; a source that parses must author a drawing the filter opens.
#include "fuzz_host.h"

#include "host/make/make_source.h"

#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte picks the encoding; the rest is the source text.
    bool runLength = (data[0] & 1) != 0;
    std::string_view source(reinterpret_cast<const char *>(data + 1), size - 1);
    std::vector<uint8_t> drawing;
    std::string error;
    if (drawview::MakeDrawing(source, "fuzz", runLength, drawing, error)) {
        // Every authored drawing starts as a drawing must.
        FUZZ_CHECK(drawing.size() >= 9 && drawing[0] == 0x01 && drawing[1] == 0xFF);
    } else {
        FUZZ_CHECK(!error.empty());
    }
    return 0;
}

// png_deflate_fuzzer.cpp: the PNG writer's deflate on arbitrary rows, inflated again by zlib
// and compared with them byte for byte.
//
// The input's first byte gives the distance to the pixel before (1 to 8), the next two the
// row's length (1 to 65,536), the fourth how many times the rest is laid down again (1 to 256),
// so that short inputs reach long runs, repeated rows, several blocks and the buffer's slide.
#include "host/render/png_deflate.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4) {
        return 0;
    }
    const unsigned pixelBytes = 1 + data[0] % 8;
    const size_t rowBytes = 1 + (size_t{data[1]} << 8 | data[2]);
    const size_t copies = 1 + size_t{data[3]};
    std::vector<uint8_t> rows;
    for (size_t i = 0; i < copies; ++i) {
        rows.insert(rows.end(), data + 4, data + size);
    }
    rows.resize((rows.size() + rowBytes - 1) / rowBytes * rowBytes, 0);

    std::vector<uint8_t> stream;
    drawview::PngDeflate deflate(rowBytes, pixelBytes, [&stream](const uint8_t *p, size_t n) {
        stream.insert(stream.end(), p, p + n);
    });
    for (size_t at = 0; at < rows.size(); at += rowBytes) {
        uint8_t *row = deflate.NextRow();
        std::memset(row, 0xA5, rowBytes + drawview::PngDeflate::kRowSlack);
        std::memcpy(row, rows.data() + at, rowBytes);
        deflate.CommitRow();
    }
    deflate.Finish();

    std::vector<uint8_t> back(rows.size() + 1);
    uLongf got = back.size();
    if (uncompress(back.data(), &got, stream.data(), stream.size()) != Z_OK) {
        std::abort();
    }
    back.resize(got);
    if (back != rows) {
        std::abort();
    }
    return 0;
}

// png_bench.cpp: the PNG writer's deflate against zlib's at level 3 on the same rows, its time
// a pixel and its file size, over drawn pages and made ones.
//
// The pages: the examples and generated drawings drawn at 960 pixels wide (gN: N figures at
// random, overlapping; tN: the same kinds each in a cell of its own), and pages made pixel by
// pixel to reach the encoder's other paths: one flat colour, a gradient across (every pixel of
// a row different, every row the same), translucent shapes (RGBA), and noise (every byte at
// random, opaque and translucent), where nothing matches. For each page: the whole PNG writer
// (conversion, deflate, checksum, chunks) in ns a pixel and its file's bytes; then the rows it
// deflated, deflated again by PngDeflate alone and by zlib at level 3 (its raw deflate, as the
// writer used it), ns a pixel and bytes. Best of N runs each. Not part of the tests.
//
//   png_bench [SOURCE_DIR [RUNS [ONLY]]]   ONLY: the pages whose name holds it
#include "host/make/make_source.h"
#include "host/render/png_deflate.h"
#include "host/render/png_writer.h"
#include "host/render/render_output.h"
#include "host/session/filter_loader.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace drawview;

namespace {

using Bytes = std::vector<uint8_t>;

double BestNs(int runs, const std::function<void()> &work) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(
            best, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                      .count());
    }
    return best;
}

uint32_t Be32(const Bytes &b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The rows of a PNG file as the writer filtered them, and its bytes a pixel.
Bytes Rows(const Bytes &file, size_t &rowBytes, unsigned &pixelBytes) {
    Bytes deflated;
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = Be32(file, at);
        if (std::memcmp(file.data() + at + 4, "IHDR", 4) == 0) {
            pixelBytes = file[at + 17] == 6 ? 4 : 3;
            rowBytes = 1 + size_t{Be32(file, at + 8)} * pixelBytes;
        } else if (std::memcmp(file.data() + at + 4, "IDAT", 4) == 0) {
            deflated.insert(deflated.end(), file.begin() + static_cast<ptrdiff_t>(at) + 8,
                            file.begin() + static_cast<ptrdiff_t>(at + 8 + length));
        }
        at += 12 + length;
    }
    z_stream z{};
    inflateInit(&z);
    Bytes rows(1 << 16);
    z.next_in = deflated.data();
    z.avail_in = static_cast<uInt>(deflated.size());
    size_t got = 0;
    for (;;) {
        if (got == rows.size()) {
            rows.resize(rows.size() * 2);
        }
        z.next_out = rows.data() + got;
        z.avail_out = static_cast<uInt>(rows.size() - got);
        const int status = inflate(&z, Z_NO_FLUSH);
        got = rows.size() - z.avail_out;
        if (status != Z_OK) {
            break;
        }
    }
    inflateEnd(&z);
    rows.resize(got);
    return rows;
}

size_t ZlibBytes(const Bytes &rows) {
    z_stream z{};
    deflateInit2(&z, 3, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, rows.size()));
    z.next_in = const_cast<uint8_t *>(rows.data());
    z.avail_in = static_cast<uInt>(rows.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    const size_t n = out.size() - z.avail_out;
    deflateEnd(&z);
    return n + 6; // the stream's header and checksum
}

size_t OurBytes(const Bytes &rows, size_t rowBytes, unsigned pixelBytes) {
    size_t n = 0;
    PngDeflate deflate(rowBytes, pixelBytes, [&n](const uint8_t *, size_t size) { n += size; });
    for (size_t at = 0; at < rows.size(); at += rowBytes) {
        std::memcpy(deflate.NextRow(), rows.data() + at, rowBytes);
        deflate.CommitRow();
    }
    deflate.Finish();
    return n;
}

// A drawing of n figures on a 4800 x 3600 extent: at random anywhere, or each in a cell of
// its own (tiled).
std::string Generated(int n, bool tiled) {
    std::mt19937 r(static_cast<unsigned>(n));
    auto pick = [&r](int below) { return static_cast<int>(r() % static_cast<unsigned>(below)); };
    std::string s = "version 1\nextent 0 0 4800 3600\nfont id=0 face=\"Sans\" height=120\n";
    int side = 1;
    while (side * side < n) {
        ++side;
    }
    const int cw = 4800 / side, ch = 3600 / side;
    auto colour = [&] {
        char c[8];
        std::snprintf(c, sizeof c, "#%06x", pick(1 << 24));
        return std::string(c);
    };
    for (int i = 0; i < n; ++i) {
        const int x0 = tiled ? (i % side) * cw : 0, y0 = tiled ? (i / side) * ch : 0;
        const int w = tiled ? cw : 4800, h = tiled ? ch : 3600;
        auto point = [&] {
            return std::to_string(x0 + pick(w)) + "," + std::to_string(y0 + pick(h));
        };
        const std::string pen = " colour=" + colour() + " pen-width=" + std::to_string(pick(30));
        switch (pick(4)) {
        case 0:
            s += "rectangle corner1=" + point() + " corner2=" + point() +
                 " fill=solid fill-colour=" + colour() + pen + "\n";
            break;
        case 1:
            s += "ellipse corner1=" + point() + " corner2=" + point() +
                 " fill=solid fill-colour=" + colour() + pen + "\n";
            break;
        case 2:
            s += "line from=" + point() + " to=" + point() + pen + "\n";
            break;
        default:
            s += "text font=0 height=120 at=" + point() + " align=left+baseline string=\"label " +
                 std::to_string(i) + "\" colour=" + colour() + "\n";
        }
    }
    return s + "end\n";
}

struct Page {
    std::string name;
    cairo_surface_t *surface;
};

cairo_surface_t *Made(int width, int height, const std::function<uint32_t(int, int)> &pixel) {
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_flush(s);
    uint8_t *data = cairo_image_surface_get_data(s);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(data + y * cairo_image_surface_get_stride(s));
        for (int x = 0; x < width; ++x) {
            row[x] = pixel(x, y);
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

} // namespace

int main(int argc, char **argv) {
    const std::string sourceDir = argc > 1 ? argv[1] : DRAWFILTER_SOURCE_DIR;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
    const std::string only = argc > 3 ? argv[3] : ""; // pages whose name holds this
    Filter filter;
    std::string error;
    if (!LoadFilter("", filter, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::vector<std::pair<std::string, std::string>> sources;
    for (const char *name : {"house", "chart", "diagram", "text"}) {
        std::ifstream in(sourceDir + "/examples/" + name + ".src");
        sources.emplace_back(name, std::string((std::istreambuf_iterator<char>(in)),
                                               std::istreambuf_iterator<char>()));
    }
    for (int n : {100, 1000, 10000}) {
        const std::string count = std::to_string(n);
        sources.emplace_back(std::string("g").append(count), Generated(n, false));
        sources.emplace_back(std::string("t").append(count), Generated(n, true));
    }
    std::vector<Page> pages;
    for (const auto &[name, text] : sources) {
        Bytes drawing;
        if (!MakeDrawing(text, name + ".src", false, drawing, error)) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
            return 1;
        }
        MemorySource source(drawing);
        RenderOptions options;
        options.width = 960;
        cairo_surface_t *image = nullptr;
        if (!RenderImage(filter, source, options, &image).Ok()) {
            std::fprintf(stderr, "%s: not drawn\n", name.c_str());
            return 1;
        }
        pages.push_back({name, image});
    }
    std::mt19937 noise(1);
    pages.push_back({"flat", Made(960, 720, [](int, int) { return 0xFF3060A0u; })});
    pages.push_back({"gradient", Made(960, 720, [](int x, int) {
                         return 0xFF000000u | static_cast<uint32_t>(x * 17) % 0xFFFFFFu;
                     })});
    pages.push_back({"alpha", Made(960, 720, [](int x, int y) {
                         const uint32_t a = (x / 40 + y / 30) % 3 == 0 ? 0 : 0x80;
                         return a == 0 ? 0 : a << 24 | 0x402010u;
                     })});
    pages.push_back(
        {"noise", Made(960, 720, [&noise](int, int) { return noise() | 0xFF000000u; })});
    pages.push_back({"noise-a", Made(960, 720, [&noise](int, int) {
                         const uint32_t a = noise() & 0xFF, c = noise() % (a + 1);
                         return a << 24 | c << 16 | c << 8 | c;
                     })});

    std::printf("%-9s %9s | %9s %9s | %9s %9s %9s %9s %6s\n", "page", "pixels", "writer ns",
                "PNG bytes", "ours ns", "zlib3 ns", "ours B", "zlib3 B", "size");
    std::printf("%-9s %9s | %9s %9s | %9s %9s %9s %9s %6s\n", "", "", "a pixel", "", "a pixel",
                "a pixel", "deflate", "deflate", "ratio");
    for (const Page &page : pages) {
        if (page.name.find(only) == std::string::npos) {
            cairo_surface_destroy(page.surface);
            continue;
        }
        const double pixels = static_cast<double>(cairo_image_surface_get_width(page.surface)) *
                              cairo_image_surface_get_height(page.surface);
        Bytes file;
        const double writer = BestNs(runs, [&] {
            file.clear();
            std::string why;
            WritePng(page.surface, file, why);
        });
        size_t rowBytes = 0;
        unsigned pixelBytes = 0;
        const Bytes rows = Rows(file, rowBytes, pixelBytes);
        size_t ours = 0, zlib3 = 0;
        const double oursNs = BestNs(runs, [&] { ours = OurBytes(rows, rowBytes, pixelBytes); });
        const double zlibNs = BestNs(runs, [&] { zlib3 = ZlibBytes(rows); });
        std::printf("%-9s %9.0f | %9.2f %9zu | %9.2f %9.2f %9zu %9zu %6.3f\n", page.name.c_str(),
                    pixels, writer / pixels, file.size(), oursNs / pixels, zlibNs / pixels, ours,
                    zlib3, static_cast<double>(ours) / static_cast<double>(zlib3));
        cairo_surface_destroy(page.surface);
    }
    return 0;
}

// png_writer_test.cpp: the PNG writer's chunks and rows against bytes worked out by hand, and
// a drawn page read back by cairo as the pixels it was drawn with.
#include "host/render/png_writer.h"
#include "host/render/render_output.h"
#include "support.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Be32(const Bytes &b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

struct Png {
    std::vector<std::string> chunks; // types in file order
    Bytes header;                    // IHDR's data
    Bytes rows;                      // the IDAT data inflated
};

// Splits a file into its chunks, checking every length and CRC.
Png Parse(const Bytes &file) {
    Png png;
    const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), file.begin()));
    Bytes deflated;
    size_t at = 8;
    while (at + 12 <= file.size()) {
        const uint32_t length = Be32(file, at);
        const std::string type(file.begin() + static_cast<ptrdiff_t>(at) + 4,
                               file.begin() + static_cast<ptrdiff_t>(at) + 8);
        EXPECT_LE(at + 12 + length, file.size()) << type;
        EXPECT_EQ(Be32(file, at + 8 + length), crc32(0, file.data() + at + 4, 4 + length)) << type;
        const Bytes data(file.begin() + static_cast<ptrdiff_t>(at) + 8,
                         file.begin() + static_cast<ptrdiff_t>(at + 8 + length));
        png.chunks.push_back(type);
        if (type == "IHDR") {
            png.header = data;
        } else if (type == "IDAT") {
            deflated.insert(deflated.end(), data.begin(), data.end());
        }
        at += 12 + length;
    }
    EXPECT_EQ(at, file.size());
    png.rows.resize(1 << 20);
    uLongf size = png.rows.size();
    EXPECT_EQ(uncompress(png.rows.data(), &size, deflated.data(), deflated.size()), Z_OK);
    png.rows.resize(size);
    return png;
}

cairo_surface_t *Surface(int width, int height, const std::vector<uint32_t> &pixels) {
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_flush(s);
    uint8_t *data = cairo_image_surface_get_data(s);
    for (int y = 0; y < height; ++y) {
        std::memcpy(data + y * cairo_image_surface_get_stride(s), pixels.data() + y * width,
                    4 * static_cast<size_t>(width));
    }
    cairo_surface_mark_dirty(s);
    return s;
}

TEST(PngWriter, RowsAreCairosBytesUnfilteredRgbWhenOpaqueElseRgba) {
    struct Case {
        const char *name;
        int width, height;
        std::vector<uint32_t> pixels; // premultiplied ARGB words
        uint8_t colourType;
        Bytes rows;
    };
    const Case cases[] = {
        {"opaque", 2, 1, {0xFF102030, 0xFFFFFFFF}, 2, {0, 0x10, 0x20, 0x30, 0xFF, 0xFF, 0xFF}},
        // Each pixel's bytes follow the one before, in every row, the last pixel's too.
        {"opaque rows",
         3,
         2,
         {0xFF010203, 0xFF040506, 0xFF070809, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF112233},
         2,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0, 0x11, 0x22, 0x33}},
        // Seven wide: four pixels converted together and three one at a time.
        {"opaque, seven wide",
         7,
         1,
         {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C, 0xFF0D0E0F, 0xFF101112, 0xFF131415},
         2,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}},
        // One pixel short of opaque, the last of the page, makes the whole file RGBA.
        {"translucent last pixel",
         2,
         2,
         {0xFF000000, 0xFFFFFFFF, 0xFF102030, 0xFE102030},
         6,
         {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, //
          0, 0x10, 0x20, 0x30, 0xFF, 0x10, 0x20, 0x30, 0xFE}},
        // Un-premultiplied as (c * 255 + a / 2) / a: 0x40 under 0x80 is 128; 0x7F under
        // 0x7F is 255; 1 under 1 is 255; under 0xC0, 0x30 is 64, 0x20 is 43 and 0x10 is 21.
        // A pixel of alpha 0 is all zero.
        {"translucent",
         3,
         2,
         {0xFF102030, 0x80404040, 0x00000000, 0x7F7F0000, 0x01010101, 0xC0302010},
         6,
         {0, 0x10, 0x20, 0x30, 0xFF, 0x80, 0x80, 0x80, 0x80, 0,  0,  0,  0, //
          0, 0xFF, 0,    0,    0x7F, 0xFF, 0xFF, 0xFF, 1,    64, 43, 21, 0xC0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cairo_surface_t *s = Surface(c.width, c.height, c.pixels);
        Bytes file = {0xAB}; // written after what out holds
        std::string why;
        ASSERT_TRUE(drawview::WritePng(s, file, why)) << why;
        cairo_surface_destroy(s);
        ASSERT_EQ(file[0], 0xAB);
        const Png png = Parse(Bytes(file.begin() + 1, file.end()));
        EXPECT_EQ(png.chunks, (std::vector<std::string>{"IHDR", "bKGD", "IDAT", "IEND"}));
        EXPECT_EQ(png.header, (Bytes{0, 0, 0, static_cast<uint8_t>(c.width), 0, 0, 0,
                                     static_cast<uint8_t>(c.height), 8, c.colourType, 0, 0, 0}));
        EXPECT_EQ(png.rows, c.rows);
    }
}

TEST(PngWriter, WideRowsInflateWithTheirChecksum) {
    // Rows of 6,001 bytes, past the 5,552 after which the checksum's sums are reduced, and
    // bytes that vary so that each block of the sum differs; zlib's inflate checks it.
    const int width = 2000, height = 3;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    Bytes rows;
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);
        for (int x = 0; x < width; ++x) {
            const uint32_t r = (x * 7 + y) & 0xFF, g = (x * 13) & 0xFF, b = (x / 3 + y * 5) & 0xFF;
            pixels[static_cast<size_t>(y) * width + x] = 0xFF000000u | r << 16 | g << 8 | b;
            rows.insert(rows.end(), {static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                     static_cast<uint8_t>(b)});
        }
    }
    cairo_surface_t *s = Surface(width, height, pixels);
    Bytes file;
    std::string why;
    ASSERT_TRUE(drawview::WritePng(s, file, why)) << why;
    cairo_surface_destroy(s);
    EXPECT_EQ(Parse(file).rows, rows);
}

TEST(PngWriter, LargeDeflatedRowsSpanIdatChunksOf256KiB) {
    // Noise stays about its size: 360,300 bytes of rows come out in an IDAT chunk of 262,144
    // bytes and one of the rest, each with its own length and CRC (Parse checks them).
    const int width = 400, height = 300;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    uint32_t state = 12345;
    Bytes rows;
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            const uint32_t rgb = state >> 8;
            pixels[static_cast<size_t>(y) * width + x] = 0xFF000000u | rgb;
            rows.insert(rows.end(), {static_cast<uint8_t>(rgb >> 16),
                                     static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)});
        }
    }
    cairo_surface_t *s = Surface(width, height, pixels);
    Bytes file;
    std::string why;
    ASSERT_TRUE(drawview::WritePng(s, file, why)) << why;
    cairo_surface_destroy(s);
    const Png png = Parse(file);
    EXPECT_EQ(png.chunks, (std::vector<std::string>{"IHDR", "bKGD", "IDAT", "IDAT", "IEND"}));
    EXPECT_EQ(Be32(file, 8 + 25 + 18), 262144u); // the first IDAT's length
    EXPECT_EQ(png.rows, rows);
}

cairo_status_t ReadBytes(void *closure, unsigned char *data, unsigned int length) {
    auto *in = static_cast<std::pair<const Bytes *, size_t> *>(closure);
    if (in->second + length > in->first->size()) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::memcpy(data, in->first->data() + in->second, length);
    in->second += length;
    return CAIRO_STATUS_SUCCESS;
}

TEST(PngWriter, ExamplePagesReadBackAsTheirPixels) {
    drawview::Filter filter;
    std::string error;
    ASSERT_TRUE(drawview::LoadFilter(DRAWVIEW_FILTER, filter, error)) << error;
    for (const char *name : {"house", "text"}) {
        SCOPED_TRACE(name);
        std::ifstream in(std::string(DRAWVIEW_EXAMPLES) + "/" + name + ".sgf", std::ios::binary);
        const Bytes drawing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        drawview::MemorySource source(drawing);
        cairo_surface_t *drawn = nullptr;
        ASSERT_TRUE(drawview::RenderImage(filter, source, {}, &drawn).Ok());
        Bytes file;
        ASSERT_TRUE(drawview::RenderDrawing(filter, drawing, {}, file).Ok());
        std::pair<const Bytes *, size_t> reading{&file, 0};
        cairo_surface_t *back = cairo_image_surface_create_from_png_stream(ReadBytes, &reading);
        ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
        const int height = cairo_image_surface_get_height(drawn);
        ASSERT_EQ(cairo_image_surface_get_width(back), cairo_image_surface_get_width(drawn));
        ASSERT_EQ(cairo_image_surface_get_height(back), height);
        const size_t rowBytes = 4 * static_cast<size_t>(cairo_image_surface_get_width(drawn));
        for (int y = 0; y < height; ++y) {
            ASSERT_EQ(
                std::memcmp(
                    cairo_image_surface_get_data(back) + y * cairo_image_surface_get_stride(back),
                    cairo_image_surface_get_data(drawn) + y * cairo_image_surface_get_stride(drawn),
                    rowBytes),
                0)
                << "row " << y;
        }
        cairo_surface_destroy(back);
        cairo_surface_destroy(drawn);
    }
}

} // namespace

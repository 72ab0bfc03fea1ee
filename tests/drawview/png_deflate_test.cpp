// png_deflate_test.cpp: the page encoder's zlib streams inflated by zlib back to their rows on
// every path (runs, rows repeated, blocks, the buffer's slide, noise), bytes of tiny streams
// worked out by hand, and its length-limited codes.
#include "host/render/png_deflate.h"
#include "host/render/png_huffman.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>

namespace {

using Bytes = std::vector<uint8_t>;
using drawview::PngDeflate;

Bytes Deflate(const Bytes &rows, size_t rowBytes, unsigned pixelBytes) {
    Bytes out;
    PngDeflate deflate(rowBytes, pixelBytes, [&out](const uint8_t *data, size_t n) {
        out.insert(out.end(), data, data + n);
    });
    for (size_t at = 0; at < rows.size(); at += rowBytes) {
        uint8_t *row = deflate.NextRow();
        std::memset(row + rowBytes, 0xEE, PngDeflate::kRowSlack); // what a row's writer may leave
        std::memcpy(row, rows.data() + at, rowBytes);
        deflate.CommitRow();
    }
    deflate.Finish();
    return out;
}

// zlib's inflate of a whole stream, its checksum checked; the stream must end at its last byte.
Bytes Inflate(const Bytes &stream) {
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    Bytes out;
    uint8_t piece[65536];
    z.next_in = const_cast<uint8_t *>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = piece;
        z.avail_out = sizeof piece;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), piece, piece + (sizeof piece - z.avail_out));
    }
    EXPECT_EQ(status, Z_STREAM_END) << (z.msg ? z.msg : "");
    EXPECT_EQ(z.avail_in, 0u);
    inflateEnd(&z);
    return out;
}

// Rows of width pixels of pixelBytes each, a filter byte of 0 before each, the pixels from
// pixel(x, y) (its bytes low first).
Bytes Rows(int width, int height, unsigned pixelBytes, uint32_t (*pixel)(int, int)) {
    Bytes rows;
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);
        for (int x = 0; x < width; ++x) {
            const uint32_t v = pixel(x, y);
            for (unsigned i = 0; i < pixelBytes; ++i) {
                rows.push_back(static_cast<uint8_t>(v >> (8 * i)));
            }
        }
    }
    return rows;
}

TEST(PngDeflate, TinyStreamsAreTheBytesWorkedOutByHand) {
    // Header 78 01 (a 32 KiB window, fastest; 0x7801 is a multiple of 31), one final block of
    // fixed codes, then the Adler-32 big-endian.
    // A 1 x 1 page: 00 10 20 30, four literals (nothing is three bytes back yet). Fixed codes
    // of literals below 144 are 0x30 + the byte in 8 bits, the end of block 7 zero bits; the
    // bits first to last: 1 (final), 1 0 (fixed), 00110000, 01000000, 01010000, 01100000,
    // 0000000, packed from each byte's low bit: 63 10 50 30 00 00. Adler-32: a = 1 + 0x60 =
    // 0x61, b = 1 + 0x11 + 0x31 + 0x61 = 0xA4.
    EXPECT_EQ(Deflate({0x00, 0x10, 0x20, 0x30}, 4, 3),
              (Bytes{0x78, 0x01, 0x63, 0x10, 0x50, 0x30, 0x00, 0x00, 0x00, 0xA4, 0x00, 0x61}));
    // A 2 x 1 grey page: 00 then six 80s. Literals 00 and 80 (0xB0: 10110000); at the third
    // byte the pixel before is not yet there, but the hash has the 80 80 80 80 at one back: a
    // match of 5 (symbol 259, 0000011) at distance 1 (symbol 0, 00000), then the end of
    // block. 38 bits: 63 68 00 03 00. Adler-32: a = 1 + 6 * 0x80 = 0x301, b = 1 + 0x81 +
    // 0x101 + 0x181 + 0x201 + 0x281 + 0x301 = 0xA87.
    EXPECT_EQ(Deflate({0x00, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}, 7, 3),
              (Bytes{0x78, 0x01, 0x63, 0x68, 0x00, 0x03, 0x00, 0x0A, 0x87, 0x03, 0x01}));
    // No rows: the empty fixed block 03 00, and the checksum of nothing, 1.
    EXPECT_EQ(Deflate({}, 4, 3), (Bytes{0x78, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
}

TEST(PngDeflate, PagesInflateToTheirRows) {
    struct Case {
        const char *name;
        int width, height;
        unsigned pixelBytes;
        uint32_t (*pixel)(int, int);
    };
    const Case cases[] = {
        {"one pixel", 1, 1, 3, [](int, int) { return 0x302010u; }},
        {"one column", 1, 50, 4, [](int, int y) { return y < 25 ? 0x80FFFFFFu : 0u; }},
        {"two wide", 2, 40, 3, [](int x, int y) { return static_cast<uint32_t>(x + y / 7); }},
        // Runs of a pixel shorter than a match, of exactly three bytes, of 86 pixels (258
        // bytes), and longer, between single pixels, the rows different.
        {"runs", 999, 3, 3,
         [](int x, int y) {
             const int run = x < 10 ? x / 2 : x < 13 ? 10 : x < 99 ? 13 : x < 100 ? 99 : 100;
             return static_cast<uint32_t>(run * 0x10101 + y);
         }},
        {"runs with alpha", 777, 3, 4,
         [](int x, int y) {
             return x % 300 < 87
                        ? 0x80402010u
                        : static_cast<uint32_t>(x) * 0x01030507u + static_cast<uint32_t>(y);
         }},
        // Odd widths; every row the row above, a match that runs on across the rows' ends.
        {"rows repeated", 333, 60, 3,
         [](int x, int) { return static_cast<uint32_t>(x * 2654435761u) & 0xFFFFFF; }},
        {"rows repeated, alpha", 101, 60, 4,
         [](int x, int) { return static_cast<uint32_t>(x * 2654435761u); }},
        // A row of 33,001 bytes: the row above lies out of the window's reach.
        {"wide rows", 11000, 4, 3,
         [](int x, int y) { return static_cast<uint32_t>((x / 5) * 40503u + (y & 1)); }},
        // Eight values a byte at random: short matches and literals, so that blocks of codes
        // made for them end by their token count, a match going on across each end.
        {"few values at random", 3000, 40, 3,
         [](int x, int y) {
             const uint32_t h = (static_cast<uint32_t>(x) * 2654435761u) ^
                                (static_cast<uint32_t>(y) * 2246822519u);
             return (h ^ h >> 15) * 2654435761u >> 8 & 0x070707u;
         }},
        // 1.5 MB: the buffer slides twice, with matches reaching back across each slide.
        {"past the buffer and blocks", 2000, 250, 3,
         [](int x, int y) {
             return x < 1000 ? static_cast<uint32_t>((x * 7919u + y * 31u) % 97u * 0x010101u)
                             : static_cast<uint32_t>(y * 3);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes rows = Rows(c.width, c.height, c.pixelBytes, c.pixel);
        const size_t rowBytes = 1 + static_cast<size_t>(c.width) * c.pixelBytes;
        const Bytes stream = Deflate(rows, rowBytes, c.pixelBytes);
        EXPECT_EQ(Inflate(stream), rows);
        // Runs and repeated rows come out far smaller than their bytes.
        if (std::string(c.name).find("rows repeated") == 0) {
            EXPECT_LT(stream.size(), rows.size() / 20);
        }
    }
}

TEST(PngDeflate, NoiseIsStoredNotGrown) {
    // Random bytes match nothing worth the bits: every block is stored, 5 bytes of header
    // for each block of at most kBlockTokens tokens (a block ends at the buffer's slide too),
    // and the stream's 6 bytes.
    std::mt19937 random(7);
    const size_t rowBytes = 1 + 3 * 4000;
    Bytes rows(rowBytes * 200);
    for (uint8_t &b : rows) {
        b = static_cast<uint8_t>(random());
    }
    const Bytes stream = Deflate(rows, rowBytes, 3);
    EXPECT_EQ(Inflate(stream), rows);
    const size_t blocks =
        rows.size() / PngDeflate::kBlockTokens + rows.size() / PngDeflate::kChunkBytes + 2;
    EXPECT_LE(stream.size(), rows.size() + 5 * blocks + 6);
}

TEST(PngDeflate, SkewedCountsKeepTheirCodesWithinTheLimit) {
    // Counts in the Fibonacci sequence make a Huffman code as deep as there are symbols (29
    // bits here); limited, the code must still be whole (Kraft's sum exactly 1), at most the
    // limit, and a commoner symbol never longer than a rarer one.
    uint32_t counts[30];
    uint32_t a = 1, b = 1;
    for (uint32_t &c : counts) {
        c = a;
        const uint32_t next = a + b;
        a = b;
        b = next;
    }
    counts[3] = 0; // a symbol without a count gets no code
    for (unsigned limit : {7u, 15u}) {
        SCOPED_TRACE(limit);
        uint8_t lengths[30];
        drawview::LimitedCodeLengths(counts, 30, limit, lengths);
        uint64_t kraft = 0;
        for (unsigned s = 0; s < 30; ++s) {
            if (s == 3) {
                EXPECT_EQ(lengths[s], 0);
                continue;
            }
            EXPECT_GE(lengths[s], 1);
            EXPECT_LE(lengths[s], limit);
            kraft += uint64_t{1} << (limit - lengths[s]);
            if (s > 4) {
                EXPECT_LE(lengths[s], lengths[s - 1]);
            }
        }
        EXPECT_EQ(kraft, uint64_t{1} << limit);
    }
    // One counted symbol, or none: two codes of one bit.
    const uint32_t one[4] = {0, 0, 5, 0}, none[4] = {};
    uint8_t lengths[4];
    drawview::LimitedCodeLengths(one, 4, 15, lengths);
    EXPECT_EQ(Bytes(lengths, lengths + 4), (Bytes{1, 0, 1, 0}));
    drawview::LimitedCodeLengths(none, 4, 15, lengths);
    EXPECT_EQ(Bytes(lengths, lengths + 4), (Bytes{1, 1, 0, 0}));
}

TEST(PngDeflate, SkewedLiteralsInflate) {
    // Literals of Fibonacci counts in random order: a dynamic block whose literal code had to
    // be brought under 15 bits, and whose code-length code has many lengths to send.
    std::mt19937 random(3);
    Bytes rows;
    uint32_t a = 1, b = 1;
    for (int symbol = 0; symbol < 24; ++symbol) {
        rows.insert(rows.end(), a, static_cast<uint8_t>(symbol * 11));
        const uint32_t next = a + b;
        a = b;
        b = next;
    }
    std::shuffle(rows.begin(), rows.end(), random);
    const size_t rowBytes = 1001;
    rows.resize(rows.size() / rowBytes * rowBytes);
    EXPECT_EQ(Inflate(Deflate(rows, rowBytes, 3)), rows);
}

} // namespace

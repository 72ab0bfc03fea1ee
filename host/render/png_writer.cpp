// png_writer.cpp: the PNG file of a drawn page, rows converted as cairo converts them.
#include "host/render/png_writer.h"

#include "host/render/png_deflate.h"

#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace drawview {

namespace {

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kColourRgb = 2;
constexpr uint8_t kColourRgba = 6;
constexpr uint8_t kFilterNone = 0;
// The deflated rows are handed on as one IDAT chunk per this many bytes.
constexpr size_t kChunkBytes = 256 * 1024;

void Put32(std::vector<uint8_t> &out, uint32_t v) {
    out.insert(out.end(), {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                           static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
}

// Length, type, data and the CRC of type and data.
void Chunk(std::vector<uint8_t> &out, const char (&type)[5], const uint8_t *data, size_t size) {
    Put32(out, static_cast<uint32_t>(size));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (size > 0) {
        out.insert(out.end(), data, data + size);
    }
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + size));
    Put32(out, static_cast<uint32_t>(crc));
}

bool Opaque(const uint8_t *pixels, int width, int height, int stride) {
    for (int y = 0; y < height; ++y) {
        // The alphas of a row and-ed together without a branch a pixel, which the compiler
        // turns into vector code: the page is scanned whole on every opaque drawing.
        const uint8_t *row = pixels + static_cast<ptrdiff_t>(y) * stride;
        uint32_t all = 0xFFFFFFFFu;
        for (int x = 0; x < width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, row + 4 * x, 4);
            all &= pixel;
        }
        if ((all >> 24) != 0xFF) {
            return false;
        }
    }
    return true;
}

// One row of native-endian xRGB pixels as R, G, B bytes. With SSE2, four pixels at a time:
// each word's R and B swapped into R, G, B order, the words of a pair closed up into six
// bytes, the two pairs into twelve, stored as sixteen whose last four the next four pixels
// overwrite. Otherwise, on a little-endian machine, each pixel is stored as one four-byte
// word whose last byte the next pixel overwrites. to holds PngDeflate::kRowSlack bytes past
// the row for those stores.
void ConvertOpaqueRow(const uint8_t *from, int width, uint8_t *to) {
    int x = 0;
#if defined(__SSE2__)
    static_assert(PngDeflate::kRowSlack >= 4);
    const __m128i byte0 = _mm_set1_epi32(0xFF), byte1 = _mm_set1_epi32(0xFF00);
    const __m128i low3 = _mm_set1_epi64x(0xFFFFFF), high3 = _mm_set1_epi64x(0xFFFFFF000000);
    const __m128i first6 = _mm_setr_epi32(-1, 0xFFFF, 0, 0);
    const __m128i next6 = _mm_setr_epi32(0, static_cast<int>(0xFFFF0000u), -1, 0);
    for (; x + 4 <= width; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 4 * x));
        const __m128i rgb = _mm_or_si128(
            _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 16), byte0), _mm_and_si128(v, byte1)),
            _mm_slli_epi32(_mm_and_si128(v, byte0), 16));
        const __m128i pairs =
            _mm_or_si128(_mm_and_si128(rgb, low3), _mm_and_si128(_mm_srli_epi64(rgb, 8), high3));
        const __m128i row = _mm_or_si128(_mm_and_si128(pairs, first6),
                                         _mm_and_si128(_mm_srli_si128(pairs, 2), next6));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 3 * x), row);
    }
#endif
    for (; x < width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, from + 4 * x, 4);
        if constexpr (std::endian::native == std::endian::little) {
            const uint32_t rgb = ((pixel >> 16) & 0xFF) | (pixel & 0xFF00) | ((pixel & 0xFF) << 16);
            std::memcpy(to + 3 * x, &rgb, 4);
        } else {
            to[3 * x] = static_cast<uint8_t>(pixel >> 16);
            to[3 * x + 1] = static_cast<uint8_t>(pixel >> 8);
            to[3 * x + 2] = static_cast<uint8_t>(pixel);
        }
    }
}

// One row of premultiplied ARGB pixels as R, G, B, A bytes with the colour un-premultiplied,
// rounded as cairo rounds it, fully transparent pixels all zero.
void ConvertAlphaRow(const uint8_t *from, int width, uint8_t *to) {
    for (int x = 0; x < width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, from + 4 * x, 4);
        const uint32_t r = (pixel >> 16) & 0xFF;
        const uint32_t g = (pixel >> 8) & 0xFF;
        const uint32_t b = pixel & 0xFF;
        const uint32_t a = pixel >> 24;
        if (a == 0) {
            std::memset(to, 0, 4);
        } else {
            to[0] = static_cast<uint8_t>((r * 255 + a / 2) / a);
            to[1] = static_cast<uint8_t>((g * 255 + a / 2) / a);
            to[2] = static_cast<uint8_t>((b * 255 + a / 2) / a);
            to[3] = static_cast<uint8_t>(a);
        }
        to += 4;
    }
}

cairo_status_t Collect(void *closure, const unsigned char *data, unsigned int length) {
    auto *out = static_cast<std::vector<uint8_t> *>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// The IDAT chunks of a zlib stream, written into out as its bytes come: a chunk is opened
// with its length left to fill, and closed, its length and CRC written, each time it holds
// kChunkBytes and once more, if open, at the end.
class IdatChunks {
  public:
    explicit IdatChunks(std::vector<uint8_t> &out) : out_(out) {}
    void Put(const uint8_t *data, size_t n) {
        while (n > 0) {
            if (!open_) {
                Put32(out_, 0);
                out_.insert(out_.end(), {'I', 'D', 'A', 'T'});
                dataAt_ = out_.size();
                open_ = true;
            }
            const size_t part = std::min(n, kChunkBytes - (out_.size() - dataAt_));
            out_.insert(out_.end(), data, data + part);
            data += part;
            n -= part;
            if (out_.size() - dataAt_ == kChunkBytes) {
                Close();
            }
        }
    }
    void Close() {
        if (!open_) {
            return;
        }
        const size_t size = out_.size() - dataAt_;
        for (int i = 0; i < 4; ++i) {
            out_[dataAt_ - 8 + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
        }
        const uLong crc = crc32(0L, out_.data() + dataAt_ - 4, static_cast<uInt>(4 + size));
        Put32(out_, static_cast<uint32_t>(crc));
        open_ = false;
    }

  private:
    std::vector<uint8_t> &out_;
    size_t dataAt_ = 0; // where the open chunk's data begins
    bool open_ = false;
};

// The rows deflated into IDAT chunks appended to out, each row unfiltered: the encoder finds
// a flat row's runs at the pixel before and a repeated row's at the row above, which is what
// a filter would turn into runs of zeros, without a pass over the bytes to filter them.
void DeflateRows(const uint8_t *pixels, int width, int height, int stride, bool alpha,
                 std::vector<uint8_t> &out) {
    IdatChunks idat(out);
    const unsigned pixelBytes = alpha ? 4 : 3;
    const size_t rowBytes = 1 + static_cast<size_t>(width) * pixelBytes;
    PngDeflate deflate(rowBytes, pixelBytes,
                       [&idat](const uint8_t *data, size_t n) { idat.Put(data, n); });
    for (int y = 0; y < height; ++y) {
        uint8_t *row = deflate.NextRow(); // the last opaque pixel's word ends a byte past
        row[0] = kFilterNone;
        const uint8_t *from = pixels + static_cast<ptrdiff_t>(y) * stride;
        if (alpha) {
            ConvertAlphaRow(from, width, row + 1);
        } else {
            ConvertOpaqueRow(from, width, row + 1);
        }
        deflate.CommitRow();
    }
    deflate.Finish();
    idat.Close();
}

} // namespace

bool WritePng(cairo_surface_t *surface, std::vector<uint8_t> &out, std::string &why) {
    const size_t start = out.size();
    cairo_surface_flush(surface);
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)) {
        const cairo_status_t status = cairo_surface_write_to_png_stream(surface, Collect, &out);
        if (status != CAIRO_STATUS_SUCCESS) {
            out.resize(start);
            why = cairo_status_to_string(status);
            return false;
        }
        return true;
    }
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t *pixels = cairo_image_surface_get_data(surface);
    const bool alpha = format == CAIRO_FORMAT_ARGB32 && !Opaque(pixels, width, height, stride);

    out.insert(out.end(), kSignature.begin(), kSignature.end());
    std::vector<uint8_t> header;
    Put32(header, static_cast<uint32_t>(width));
    Put32(header, static_cast<uint32_t>(height));
    // 8 bits a sample, the colour type, deflate, adaptive filtering's method, no interlace.
    header.insert(header.end(), {8, alpha ? kColourRgba : kColourRgb, 0, 0, 0});
    Chunk(out, "IHDR", header.data(), header.size());
    // A white background, as cairo's writer marks its files: 16 bits for each of R, G, B.
    const std::array<uint8_t, 6> white = {0, 0xFF, 0, 0xFF, 0, 0xFF};
    Chunk(out, "bKGD", white.data(), white.size());
    DeflateRows(pixels, width, height, stride, alpha, out);
    Chunk(out, "IEND", nullptr, 0);
    return true;
}

} // namespace drawview

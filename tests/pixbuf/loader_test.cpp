// loader_test.cpp: drawings through gdk-pixbuf's own API and the build tree's loader module.
#include "drawing_encoder.h"
#include "host/render/render_output.h"
#include "host/session/filter_loader.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<uint8_t> ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Example(const std::string &name) {
    return std::string(PIXBUF_EXAMPLES) + "/" + name + ".sgf";
}

// A pixel as 0xRRGGBB; the pages are opaque, so alpha must be 255.
uint32_t At(GdkPixbuf *pixbuf, int x, int y) {
    const guchar *p = gdk_pixbuf_read_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) +
                      x * gdk_pixbuf_get_n_channels(pixbuf);
    EXPECT_EQ(p[3], 255) << "at " << x << "," << y;
    return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
}

// The pixel bytes row by row, without the row padding.
std::vector<uint8_t> Bytes(GdkPixbuf *pixbuf) {
    std::vector<uint8_t> out;
    const int row = gdk_pixbuf_get_width(pixbuf) * gdk_pixbuf_get_n_channels(pixbuf);
    for (int y = 0; y < gdk_pixbuf_get_height(pixbuf); ++y) {
        const guchar *p = gdk_pixbuf_read_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf);
        out.insert(out.end(), p, p + row);
    }
    return out;
}

struct Loaded {
    GdkPixbuf *pixbuf = nullptr; // owned
    GError *error = nullptr;     // owned
    Loaded() = default;
    Loaded(const Loaded &) = delete;
    Loaded &operator=(const Loaded &) = delete;
    Loaded(Loaded &&o) noexcept : pixbuf(o.pixbuf), error(o.error) {
        o.pixbuf = nullptr, o.error = nullptr;
    }
    ~Loaded() {
        if (pixbuf != nullptr) {
            g_object_unref(pixbuf);
        }
        if (error != nullptr) {
            g_error_free(error);
        }
    }
    std::string Message() const { return error != nullptr ? error->message : ""; }
};

// Feeds the bytes to a GdkPixbufLoader in chunks (0: in one piece). With byType the module is
// chosen by its name, as for bytes that gdk-pixbuf would not recognise; with a size, the
// loader is asked for it.
Loaded LoadInChunks(const std::vector<uint8_t> &bytes, size_t chunk, bool byType = false,
                    int width = 0, int height = 0) {
    Loaded loaded;
    GdkPixbufLoader *loader =
        byType ? gdk_pixbuf_loader_new_with_type("sgf", &loaded.error) : gdk_pixbuf_loader_new();
    if (loader == nullptr) {
        return loaded;
    }
    if (width > 0) {
        gdk_pixbuf_loader_set_size(loader, width, height);
    }
    bool ok = true;
    const size_t step = chunk == 0 ? std::max<size_t>(bytes.size(), 1) : chunk;
    for (size_t at = 0; ok && at < bytes.size(); at += step) {
        ok = gdk_pixbuf_loader_write(loader, bytes.data() + at, std::min(step, bytes.size() - at),
                                     &loaded.error);
    }
    if (ok) {
        ok = gdk_pixbuf_loader_close(loader, &loaded.error);
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    if (ok && gdk_pixbuf_loader_get_pixbuf(loader) != nullptr) {
        loaded.pixbuf = GDK_PIXBUF(g_object_ref(gdk_pixbuf_loader_get_pixbuf(loader)));
    }
    g_object_unref(loader);
    return loaded;
}

Loaded LoadFile(const std::string &path, int width = 0, int height = 0) {
    Loaded loaded;
    loaded.pixbuf =
        width > 0 ? gdk_pixbuf_new_from_file_at_size(path.c_str(), width, height, &loaded.error)
                  : gdk_pixbuf_new_from_file(path.c_str(), &loaded.error);
    return loaded;
}

// drawview's PNG of the drawing at a width, decoded.
cairo_surface_t *DrawviewPng(const std::string &path, int width) {
    drawview::Filter filter;
    std::string error;
    if (!drawview::LoadFilter(PIXBUF_FILTER, filter, error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    drawview::RenderOptions options;
    options.width = width;
    std::vector<uint8_t> png;
    drawview::RenderResult result = drawview::RenderDrawing(filter, ReadBytes(path), options, png);
    EXPECT_TRUE(result.Ok()) << result.error;
    struct Reader {
        const std::vector<uint8_t> *bytes;
        size_t at = 0;
    } reader{&png};
    return cairo_image_surface_create_from_png_stream(
        [](void *closure, unsigned char *data, unsigned int length) {
            auto *r = static_cast<Reader *>(closure);
            if (r->at + length > r->bytes->size()) {
                return CAIRO_STATUS_READ_ERROR;
            }
            std::memcpy(data, r->bytes->data() + r->at, length);
            r->at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader);
}

TEST(PixbufFormat, ListedWithItsTypeExtensionAndFlags) {
    GSList *formats = gdk_pixbuf_get_formats();
    GdkPixbufFormat *found = nullptr;
    for (GSList *f = formats; f != nullptr; f = f->next) {
        auto *format = static_cast<GdkPixbufFormat *>(f->data);
        gchar *name = gdk_pixbuf_format_get_name(format);
        if (std::string(name) == "sgf") {
            found = format;
        }
        g_free(name);
    }
    g_slist_free(formats);
    ASSERT_NE(found, nullptr) << "the test loaders cache does not list the module";
    gchar *description = gdk_pixbuf_format_get_description(found);
    gchar **mime = gdk_pixbuf_format_get_mime_types(found);
    gchar **ext = gdk_pixbuf_format_get_extensions(found);
    EXPECT_STREQ(description, "Structured Graphics Format drawing");
    ASSERT_NE(mime[0], nullptr);
    EXPECT_STREQ(mime[0], "image/x-structured-graphics");
    EXPECT_EQ(mime[1], nullptr);
    ASSERT_NE(ext[0], nullptr);
    EXPECT_STREQ(ext[0], "sgf");
    EXPECT_TRUE(gdk_pixbuf_format_is_scalable(found));
    EXPECT_FALSE(gdk_pixbuf_format_is_writable(found));
    g_free(description);
    g_strfreev(mime);
    g_strfreev(ext);

    // The cache line as gdk-pixbuf-query-loaders wrote it: flags 6 (scalable, thread-safe),
    // and the signature of the two leading bytes (written as octal escapes).
    std::vector<uint8_t> cache = ReadBytes(std::getenv("GDK_PIXBUF_MODULE_FILE"));
    std::string text(cache.begin(), cache.end());
    EXPECT_NE(text.find("\"sgf\" 6 \"gdk-pixbuf\" \"Structured Graphics Format drawing\" \"MIT\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"\\001\\377\" \"\" 100"), std::string::npos) << text;
}

// house.src is 4800 x 3600 units; at 96 dpi (a fifth of a pixel per unit) 960 x 720.
TEST(PixbufLoad, NaturalSizeAndColoursAtKnownPoints) {
    int width = 0, height = 0;
    GdkPixbufFormat *format = gdk_pixbuf_get_file_info(Example("house").c_str(), &width, &height);
    ASSERT_NE(format, nullptr);
    gchar *name = gdk_pixbuf_format_get_name(format);
    EXPECT_STREQ(name, "sgf");
    g_free(name);
    EXPECT_EQ(width, 960);
    EXPECT_EQ(height, 720);

    Loaded house = LoadFile(Example("house"));
    ASSERT_NE(house.pixbuf, nullptr) << house.Message();
    ASSERT_EQ(gdk_pixbuf_get_width(house.pixbuf), 960);
    ASSERT_EQ(gdk_pixbuf_get_height(house.pixbuf), 720);
    ASSERT_EQ(gdk_pixbuf_get_n_channels(house.pixbuf), 4);
    struct Point {
        int x, y; // pixels: units / 5
        uint32_t rgb;
        const char *what;
    };
    const Point points[] = {
        {80, 80, 0xCFE8FF, "sky (background) at 400,400"},
        {820, 120, 0xFFD000, "sun at 4100,600"},
        {420, 260, 0xB03020, "roof at 2100,1300"},
        {260, 500, 0xE8C890, "wall at 1300,2500"},
        {420, 480, 0x704020, "door at 2100,2400"},
        {80, 660, 0x3C9A3C, "ground at 400,3300"},
    };
    for (const Point &p : points) {
        EXPECT_EQ(At(house.pixbuf, p.x, p.y), p.rgb) << p.what;
    }
}

// At a size: drawn at that size by drawview's renderer, so it agrees with drawview's PNG of
// the same width. The only freedom is the last bit of the scale (the loader states it as a
// resolution), so every channel of every pixel is within 2 of drawview's.
TEST(PixbufLoad, AtSizeIsDrawnAtThatSizeAsDrawviewDrawsIt) {
    struct Case {
        const char *drawing;
        int askW, askH, width, height;
        bool sameScale; // drawview's --width gives the scale that the loader draws at
    };
    const Case cases[] = {
        {"house", 256, 256, 256, 192, true},
        {"house", 100, 100, 100, 75, true},
        {"text-rle", 300, 300, 300, 225, true},
        {"chart", 128, 128, 128, 96, true},
        // 67.5 rows round to 68: the loader takes a scale a hair above 90/4800, at which the
        // page is exactly 90 x 68, so only the size is compared.
        {"diagram", 90, 500, 90, 68, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.drawing) + " at " + std::to_string(c.askW));
        Loaded loaded = LoadFile(Example(c.drawing), c.askW, c.askH);
        ASSERT_NE(loaded.pixbuf, nullptr) << loaded.Message();
        const int w = gdk_pixbuf_get_width(loaded.pixbuf), h = gdk_pixbuf_get_height(loaded.pixbuf);
        EXPECT_LE(std::max(w, h), c.askW);
        if (c.width > 0) {
            EXPECT_EQ(w, c.width);
        }
        if (c.height > 0) {
            EXPECT_EQ(h, c.height);
        }
        cairo_surface_t *png = DrawviewPng(Example(c.drawing), w);
        ASSERT_NE(png, nullptr);
        ASSERT_EQ(cairo_image_surface_get_width(png), w);
        ASSERT_EQ(cairo_image_surface_get_height(png), h);
        if (!c.sameScale) {
            cairo_surface_destroy(png);
            continue;
        }
        const unsigned char *data = cairo_image_surface_get_data(png);
        const int stride = cairo_image_surface_get_stride(png);
        int worst = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint32_t p;
                std::memcpy(&p, data + y * stride + 4 * x, 4);
                const uint32_t q = At(loaded.pixbuf, x, y);
                for (int shift : {0, 8, 16}) {
                    worst = std::max(worst, std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                                     static_cast<int>((q >> shift) & 0xFF)));
                }
            }
        }
        EXPECT_LE(worst, 2);
        cairo_surface_destroy(png);
    }
}

TEST(PixbufLoad, ChunksOf1And7And512GiveTheWholeLoadsPixels) {
    for (const char *name : {"house", "text-rle", "diagram"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = ReadBytes(Example(name));
        Loaded whole = LoadFile(Example(name));
        ASSERT_NE(whole.pixbuf, nullptr) << whole.Message();
        for (size_t chunk : {size_t{1}, size_t{7}, size_t{512}, size_t{0}}) {
            SCOPED_TRACE("chunk " + std::to_string(chunk));
            Loaded part = LoadInChunks(bytes, chunk);
            ASSERT_NE(part.pixbuf, nullptr) << part.Message();
            EXPECT_EQ(gdk_pixbuf_get_width(part.pixbuf), gdk_pixbuf_get_width(whole.pixbuf));
            EXPECT_EQ(gdk_pixbuf_get_height(part.pixbuf), gdk_pixbuf_get_height(whole.pixbuf));
            EXPECT_TRUE(Bytes(part.pixbuf) == Bytes(whole.pixbuf));
        }
    }
}

struct SizeAsk {
    int naturalW = 0, naturalH = 0;
    int askW, askH;
};

TEST(PixbufLoad, SizeCallbackSeesTheNaturalSizeAndIsObeyed) {
    const std::vector<uint8_t> bytes = ReadBytes(Example("house"));
    // 120 x 90 keeps the aspect; 300 x 100 does not, and gdk-pixbuf scales what the module
    // drew (at the larger scale, 300 wide) to the size asked for.
    for (SizeAsk ask : {SizeAsk{0, 0, 120, 90}, SizeAsk{0, 0, 300, 100}}) {
        GdkPixbufLoader *loader = gdk_pixbuf_loader_new();
        g_signal_connect(loader, "size-prepared",
                         G_CALLBACK(+[](GdkPixbufLoader *l, int w, int h, gpointer user) {
                             auto *a = static_cast<SizeAsk *>(user);
                             a->naturalW = w;
                             a->naturalH = h;
                             gdk_pixbuf_loader_set_size(l, a->askW, a->askH);
                         }),
                         &ask);
        GError *error = nullptr;
        ASSERT_TRUE(gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error));
        ASSERT_TRUE(gdk_pixbuf_loader_close(loader, &error)) << error->message;
        GdkPixbuf *pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        ASSERT_NE(pixbuf, nullptr);
        EXPECT_EQ(ask.naturalW, 960);
        EXPECT_EQ(ask.naturalH, 720);
        EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), ask.askW);
        EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), ask.askH);
        g_object_unref(loader);
    }
}

// A 21-byte drawing whose page is 65,535 units a side: at 96 dpi 13,107 pixels a side
// (172 megapixels), so its natural size is brought down to drawview's default bound of
// 4,194,304 pixels: the scale sqrt(4,194,304 / 65,535^2) = 2,048 / 65,535 gives 2,048 a
// side, as drawview writes it. An application that asks for a size still gets that size.
TEST(PixbufLoad, AVastPageHasTheNaturalSizeOfDrawviewsDefaultPage) {
    using namespace drawenc;
    Drawing d = Begin(1);
    Record(d, RecExtent, Extent(-32768, -32768, -1, -1));
    Record(d, RecEndOfDrawing, EndOfDrawing());
    SizeAsk ask{0, 0, 64, 64};
    GdkPixbufLoader *loader = gdk_pixbuf_loader_new();
    g_signal_connect(loader, "size-prepared",
                     G_CALLBACK(+[](GdkPixbufLoader *l, int w, int h, gpointer user) {
                         auto *a = static_cast<SizeAsk *>(user);
                         a->naturalW = w;
                         a->naturalH = h;
                         gdk_pixbuf_loader_set_size(l, a->askW, a->askH);
                     }),
                     &ask);
    GError *error = nullptr;
    ASSERT_TRUE(gdk_pixbuf_loader_write(loader, d.bytes.data(), d.bytes.size(), &error));
    ASSERT_TRUE(gdk_pixbuf_loader_close(loader, &error)) << error->message;
    EXPECT_EQ(ask.naturalW, 2048);
    EXPECT_EQ(ask.naturalH, 2048);
    GdkPixbuf *pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    ASSERT_NE(pixbuf, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 64);
    EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), 64);
    EXPECT_EQ(At(pixbuf, 32, 32), 0xFFFFFFu); // the page's white background
    g_object_unref(loader);
}

// Each thread draws its own copy; the module says it is thread-safe, so gdk-pixbuf may load
// in parallel.
TEST(PixbufLoad, ParallelLoadsGiveTheSamePixels) {
    Loaded alone = LoadFile(Example("house"), 200, 200);
    ASSERT_NE(alone.pixbuf, nullptr) << alone.Message();
    const std::vector<uint8_t> expected = Bytes(alone.pixbuf);
    std::vector<std::vector<uint8_t>> got(4);
    std::vector<std::thread> threads;
    for (auto &out : got) {
        threads.emplace_back([&out] {
            for (const char *name : {"text", "house"}) {
                Loaded loaded = LoadFile(Example(name), 200, 200);
                out = loaded.pixbuf != nullptr ? Bytes(loaded.pixbuf) : std::vector<uint8_t>{};
            }
        });
    }
    for (auto &t : threads) {
        t.join();
    }
    for (const auto &out : got) {
        EXPECT_TRUE(out == expected);
    }
}

TEST(PixbufHostile, ClearErrorsForWhatIsNoDrawing) {
    struct Case {
        const char *what;
        std::string bytes;
        GdkPixbufError code;
        const char *message;
    };
    const Case cases[] = {
        {"empty", "", GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "the file is empty"},
        {"one leading byte", "\x01", GDK_PIXBUF_ERROR_UNKNOWN_TYPE, "leading bytes 0x01 0xFF"},
        {"a game record", "(;FF[4]GM[1]SZ[19];B[pd])", GDK_PIXBUF_ERROR_UNKNOWN_TYPE,
         "leading bytes 0x01 0xFF"},
        {"second byte wrong", "\x01\xfe\x01", GDK_PIXBUF_ERROR_UNKNOWN_TYPE, "leading bytes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t chunk : {size_t{1}, size_t{0}}) {
            Loaded loaded =
                LoadInChunks(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()), chunk, true);
            EXPECT_EQ(loaded.pixbuf, nullptr);
            ASSERT_NE(loaded.error, nullptr);
            EXPECT_EQ(loaded.error->domain, GDK_PIXBUF_ERROR);
            EXPECT_EQ(loaded.error->code, c.code) << loaded.Message();
            EXPECT_NE(loaded.Message().find("Structured Graphics Format drawing: "),
                      std::string::npos)
                << loaded.Message();
            EXPECT_NE(loaded.Message().find(c.message), std::string::npos) << loaded.Message();
        }
    }
}

TEST(PixbufHostile, PastTheByteLimitIsAnError) {
    std::vector<uint8_t> bytes = ReadBytes(Example("house"));
    bytes.resize((size_t{64} << 20) + 1, 0);
    Loaded loaded = LoadInChunks(bytes, 1 << 20);
    EXPECT_EQ(loaded.pixbuf, nullptr);
    ASSERT_NE(loaded.error, nullptr);
    EXPECT_EQ(loaded.error->code, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY);
    EXPECT_NE(loaded.Message().find("larger than the 64 MiB"), std::string::npos)
        << loaded.Message();
}

// Every cut of two drawings, the render fuzz corpus and its regressions: each gives a picture
// or an error, never a crash or both missing.
TEST(PixbufHostile, ACutDrawingShowsItsWholeRecords) {
    // The house cut after 700 bytes ends inside its 16th record (the smoke): the ground, the
    // wall, the roof and the chimney came before it; the door and the sun come after.
    const std::vector<uint8_t> house = ReadBytes(Example("house"));
    const std::vector<uint8_t> cut(house.begin(), house.begin() + 700);
    Loaded loaded = LoadInChunks(cut, 512, false, 0, 0);
    ASSERT_NE(loaded.pixbuf, nullptr) << loaded.Message();
    ASSERT_EQ(gdk_pixbuf_get_width(loaded.pixbuf), 960);
    const struct {
        int x, y;
        uint32_t rgb;
        const char *what;
    } points[] = {
        {80, 660, 0x3C9A3C, "ground"},
        {260, 500, 0xE8C890, "wall"},
        {420, 260, 0xB03020, "roof"},
        {420, 480, 0xE8C890, "wall, where the door is not"},
        {820, 120, 0xCFE8FF, "sky, where the sun is not"},
    };
    for (const auto &p : points) {
        EXPECT_EQ(At(loaded.pixbuf, p.x, p.y), p.rgb) << p.what;
    }
}

TEST(PixbufHostile, CutsAndFuzzInputsGiveAPictureOrAnError) {
    std::vector<std::vector<uint8_t>> inputs;
    for (const char *name : {"house", "text-rle"}) {
        const std::vector<uint8_t> bytes = ReadBytes(Example(name));
        for (size_t n = 0; n < bytes.size(); ++n) {
            inputs.emplace_back(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n));
        }
    }
    for (const char *dir : {PIXBUF_CORPUS, PIXBUF_REGRESSIONS}) {
        for (const auto &entry : std::filesystem::directory_iterator(dir)) {
            inputs.push_back(ReadBytes(entry.path().string()));
        }
    }
    ASSERT_GT(inputs.size(), 1000u);
    int pictures = 0, errors = 0;
    for (const auto &input : inputs) {
        Loaded loaded = LoadInChunks(input, 512, true, 64, 64);
        if (loaded.pixbuf != nullptr) {
            ++pictures;
            EXPECT_EQ(gdk_pixbuf_get_width(loaded.pixbuf), 64);
        } else {
            ++errors;
            ASSERT_NE(loaded.error, nullptr);
            EXPECT_FALSE(loaded.Message().empty());
        }
    }
    EXPECT_GT(pictures, 0);
    EXPECT_GT(errors, 0);
}

} // namespace

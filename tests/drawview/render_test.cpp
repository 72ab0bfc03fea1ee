// render_test.cpp: rendered pixels at points whose colour follows from the authored geometry.
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace drawtest;

namespace {

struct Probe {
    int x, y;
    uint32_t rgb;
};

// Renders a 480 x 480 unit page at 480 dpi, so that one pixel is one drawing unit and
// pixel (x, y) covers the units x to x + 1. Hatch lines lie on multiples of 48 units and are
// 6 units wide, so the pixel at a multiple of 48 is fully covered.
Image RenderFixture(const TempDir &dir, const std::string &body) {
    std::string drawing =
        MakeDrawing(dir, "f", "background #ffffff\nextent 0 0 480 480\n" + body + "end\n");
    Result run = Drawview({"render", drawing, "-o", dir.File("f.png"), "--dpi", "480"});
    EXPECT_EQ(run.status, 0) << run.err;
    return LoadPng(dir.File("f.png"));
}

constexpr uint32_t White = 0xffffff, Blue = 0x0000ff, Red = 0xff0000, Green = 0x00ff00;

TEST(Render, FillsHatchesPensTransformsAndScopes) {
    struct Case {
        const char *name;
        const char *body;
        std::vector<Probe> probes;
    } cases[] = {
        {"horizontal hatch",
         "rectangle corner1=0,0 corner2=480,480 fill=horizontal fill-colour=#0000ff line=none\n",
         {{100, 96, Blue}, {100, 120, White}}},
        {"vertical hatch",
         "rectangle corner1=0,0 corner2=480,480 fill=vertical fill-colour=#0000ff line=none\n",
         {{96, 100, Blue}, {120, 100, White}}},
        {"forward diagonal hatch: x - y on the grid",
         "rectangle corner1=0,0 corner2=480,480 fill=forward-diagonal fill-colour=#0000ff "
         "line=none\n",
         {{148, 100, Blue}, {124, 100, White}, {44, 100, White}}},
        {"backward diagonal hatch: x + y on the grid",
         "rectangle corner1=0,0 corner2=480,480 fill=backward-diagonal fill-colour=#0000ff "
         "line=none\n",
         {{44, 100, Blue}, {68, 100, White}, {148, 100, White}}},
        {"cross hatch",
         "rectangle corner1=0,0 corner2=480,480 fill=cross fill-colour=#0000ff line=none\n",
         {{96, 10, Blue}, {10, 96, Blue}, {20, 20, White}}},
        {"diagonal cross hatch",
         "rectangle corner1=0,0 corner2=480,480 fill=diagonal-cross fill-colour=#0000ff "
         "line=none\n",
         {{148, 100, Blue}, {44, 100, Blue}, {120, 100, White}}},
        {"hatch over a transparent ground shows what is below",
         "rectangle corner1=0,0 corner2=480,480 fill=solid fill-colour=#ff0000 line=none\n"
         "rectangle corner1=0,0 corner2=480,480 fill=horizontal fill-colour=#0000ff line=none\n",
         {{100, 96, Blue}, {100, 120, Red}}},
        {"hollow fill and a thick solid pen",
         "rectangle corner1=40,40 corner2=440,440 fill=hollow colour=#ff0000 pen-width=20\n",
         {{240, 40, Red}, {240, 32, Red}, {240, 100, White}, {240, 20, White}}},
        {"pen style none draws no outline",
         "rectangle corner1=40,40 corner2=440,440 fill=solid fill-colour=#00ff00 line=none "
         "pen-width=20\n",
         {{240, 35, White}, {240, 45, Green}}},
        {"dashes: 4 units of pen width on, 2 off",
         "line from=0,240 to=480,240 line=dash colour=#0000ff pen-width=10\n",
         {{20, 240, Blue}, {50, 240, White}, {70, 240, Blue}}},
        {"shift",
         "rectangle corner1=0,0 corner2=100,100 shift=200,0 fill=solid "
         "fill-colour=#0000ff line=none\n",
         {{250, 50, Blue}, {50, 50, White}}},
        {"scale about the origin: width 100 grows by 100",
         "rectangle corner1=100,100 corner2=200,200 resize=100,0 fill=solid fill-colour=#0000ff "
         "line=none\n",
         {{300, 150, Blue}, {150, 150, White}, {390, 150, Blue}}},
        {"rotation by 90 degrees counter-clockwise about 240,240",
         "rectangle corner1=100,200 corner2=380,280 angle=900 rotate-shift=0,480 fill=solid "
         "fill-colour=#0000ff line=none pen-width=0\n",
         {{240, 120, Blue}, {240, 360, Blue}, {120, 240, White}}},
        {"pie from east counter-clockwise to north",
         "pie corner1=0,0 corner2=480,480 start=480,240 end=240,0 fill=solid fill-colour=#0000ff "
         "line=none\n",
         {{360, 120, Blue}, {360, 360, White}, {120, 120, White}}},
        {"chord closes the arc with a straight line",
         "chord corner1=0,0 corner2=480,480 start=480,240 end=0,240 fill=solid "
         "fill-colour=#0000ff line=none\n",
         {{240, 100, Blue}, {240, 300, White}}},
        {"rounded corners leave the box's corner empty",
         "rounded-rectangle corner1=0,0 corner2=480,480 limit=100 fill=solid fill-colour=#0000ff "
         "line=none\n",
         {{5, 5, White}, {50, 5, White}, {240, 5, Blue}, {30, 240, Blue}}},
        {"polygon with even-odd filling",
         "polygon fill=solid fill-colour=#0000ff line=none\n"
         "points 0,0 480,0 480,480 0,480 0,0 120,120 360,120 360,360 120,360 120,120\n",
         {{60, 240, Blue}, {240, 240, White}}},
        {"a group's shift applies to its members",
         "group kind=20 members=1 shift=200,0 box=0,0,100,100 fill=hollow\n"
         "rectangle corner1=0,0 corner2=100,100 fill=solid fill-colour=#0000ff line=none\n"
         "rectangle corner1=0,300 corner2=100,400 fill=solid fill-colour=#ff0000 line=none\n",
         {{250, 50, Blue}, {50, 50, White}, {50, 350, Red}}},
        {"a span opened in a group outlives it and keeps only its own transform",
         "group kind=20 members=2 shift=100,0 box=0,0,100,100 fill=hollow\n"
         "span objects=2 shift=0,200 box=0,0,10,10\n"
         "rectangle corner1=0,0 corner2=100,100 fill=solid fill-colour=#0000ff line=none\n"
         "rectangle corner1=0,0 corner2=10,10 fill=hollow line=none\n"
         "rectangle corner1=300,0 corner2=400,100 fill=solid fill-colour=#ff0000 line=none\n"
         "rectangle corner1=300,300 corner2=400,400 fill=solid fill-colour=#00ff00 line=none\n",
         {{150, 250, Blue}, {350, 250, Red}, {350, 50, White}, {350, 350, Green}}},
    };
    for (const Case &c : cases) {
        TempDir dir;
        Image image = RenderFixture(dir, c.body);
        ASSERT_EQ(image.width, 480) << c.name;
        ASSERT_EQ(image.height, 480) << c.name;
        for (const Probe &p : c.probes) {
            EXPECT_EQ(Hex(image.At(p.x, p.y)), Hex(p.rgb))
                << c.name << " at (" << p.x << "," << p.y << ")";
        }
    }
}

TEST(Render, ExamplesShowWhatTheyWereDrawnAs) {
    // 96 dpi: one pixel is 5 units. Points lie well inside the authored shapes.
    struct Case {
        const char *example;
        std::vector<Probe> probes;
    } cases[] = {
        {"house",
         {{100, 100, 0xcfe8ff},   // sky, the background colour
          {260, 520, 0xe8c890},   // the wall at 1300,2600
          {420, 260, 0xb03020},   // the roof at 2100,1300
          {820, 120, 0xffd000},   // the sun's centre 4100,600
          {420, 500, 0x704020},   // the door at 2100,2500
          {100, 700, 0x3c9a3c},   // the ground at 500,3500
          {520, 230, 0x804040}}}, // the chimney, shifted down by 200 to 2500,900..2700,1200
        {"chart",
         {{300, 250, 0xe04040},   // the first slice, top right of the pie centre 1200,1800
          {590, 550, 0xe04040},   // the first bar at 2950,2750
          {790, 350, 0x208020},   // the grown third bar at 3950,1750 (authored 750..1500)
          {790, 250, 0xffffff},   // above it
          {890, 550, 0xc08000}}}, // the fourth bar
        {"diagram",
         {{100, 150, 0xd0e0ff}, // the file box
          {450, 150, 0xd0ffd0}, // the filter box, shifted by its group to 2000..3200
          {450, 450, 0xffe0c0}, // the items box, moved by its span to 2000..3200, 1800..2400
          // The box turned about 3800,2600 is a diamond: |dx| + |dy| < 424 inside.
          {760, 470, 0xfff080},   // 3800,2350
          {760, 580, 0xfff080},   // 3800,2900
          {690, 530, 0xfff080},   // 3450,2650
          {700, 580, 0xf8f8f0}}}, // the unturned corner 3500,2900 is now background
    };
    for (const Case &c : cases) {
        TempDir dir;
        Result run = Drawview({"render", Example(c.example), "-o", dir.File("e.png")});
        ASSERT_EQ(run.status, 0) << run.err;
        Image image = LoadPng(dir.File("e.png"));
        ASSERT_EQ(image.width, 960) << c.example;
        ASSERT_EQ(image.height, 720) << c.example;
        for (const Probe &p : c.probes) {
            EXPECT_EQ(Hex(image.At(p.x, p.y)), Hex(p.rgb))
                << c.example << " at (" << p.x << "," << p.y << ")";
        }
    }
}

// Counts pixels of a colour inside a box.
int Count(const Image &image, int x0, int y0, int x1, int y1, bool (*match)(uint32_t)) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            n += match(image.At(x, y)) ? 1 : 0;
        }
    }
    return n;
}

TEST(Render, TextLandsWhereItsAlignmentPutsIt) {
    TempDir dir;
    // A 40-unit em at 480 dpi, at 240,240: left-top text lies right of and below the
    // point, right-bottom text left of and above it.
    Image image = RenderFixture(
        dir, "font id=1 height=-40 face=\"DejaVu Sans\"\n"
             "text font=1 height=-40 at=240,240 align=left+top string=\"MMMM\" colour=#ff0000 "
             "pen-width=0\n"
             "text font=1 height=-40 at=240,240 align=right+bottom string=\"MMMM\" "
             "colour=#0000ff pen-width=0\n"
             // No trailing group: the angle goes into the escapement alone. A pen of style
             // none gives the string its colour.
             "line from=0,0 to=1,1 line=none colour=#00ff00 pen-width=0\n"
             "text font=1 height=-40 at=100,400 angle=900 align=left+baseline string=\"MMMM\"\n");
    ASSERT_EQ(image.width, 480);
    auto red = [](uint32_t c) { return (c & 0xff0000) > 0x800000 && (c & 0xff) < 0x80; };
    auto blue = [](uint32_t c) { return (c & 0xff) > 0x80 && (c >> 16) < 0x80; };
    auto green = [](uint32_t c) { return ((c >> 8) & 0xff) > 0x80 && (c >> 16) < 0x80; };
    EXPECT_GT(Count(image, 240, 240, 480, 300, red), 200);
    EXPECT_EQ(Count(image, 0, 0, 480, 240, red), 0);
    EXPECT_EQ(Count(image, 0, 0, 240, 480, red), 0);
    EXPECT_GT(Count(image, 0, 180, 240, 240, blue), 200);
    EXPECT_EQ(Count(image, 240, 0, 480, 480, blue), 0);
    EXPECT_EQ(Count(image, 0, 240, 480, 480, blue), 0);
    // Escapement 90 degrees: the string runs upwards from 100,400, left of x = 100.
    EXPECT_GT(Count(image, 60, 260, 100, 400, green), 200);
    EXPECT_EQ(Count(image, 100, 0, 480, 480, green), 0);
    EXPECT_EQ(Count(image, 0, 400, 480, 480, green), 0);
}

TEST(Render, FormatsStandardOutputAndTheSizeCap) {
    TempDir dir;
    Result run = Drawview({"render", Example("house"), "-o", "-", "--format", "pdf"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("%PDF-", 0), 0u);
    // The PDF page is the extent at its physical size: 10 x 7.5 inches.
    EXPECT_NE(run.out.find("/MediaBox [ 0 0 720 540 ]"), std::string::npos);

    run = Drawview({"render", Example("house"), "-o", dir.File("w.png"), "--width", "480"});
    ASSERT_EQ(run.status, 0) << run.err;
    Image image = LoadPng(dir.File("w.png"));
    EXPECT_EQ(image.width, 480);
    EXPECT_EQ(image.height, 360);

    EXPECT_EQ(Drawview({"render", Example("house"), "-o", dir.File("x.gif")}).status, 2);
    EXPECT_EQ(
        Drawview({"render", Example("house"), "-o", dir.File("x.png"), "--width", "16385"}).status,
        2);
    // 4800 units at 2000 dpi would be 20,000 pixels wide.
    run = Drawview({"render", Example("house"), "-o", dir.File("big.png"), "--dpi", "2000"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("20000 x 15000 pixels, past the limit of 16384"), std::string::npos)
        << run.err;
    EXPECT_FALSE(std::ifstream(dir.File("big.png")).good());
}

} // namespace

#include "host/render/raster_surface.h"

namespace {

// Pages either side of the size from which the pixels are mapped on their own: each starts
// transparent with cairo's stride, and its last pixel can be painted (the mapping holds every
// row).
TEST(RasterSurface, StartsTransparentAndHoldsEveryRow) {
    for (auto [w, h] : {std::pair{100, 100}, std::pair{512, 512}, std::pair{513, 511},
                        std::pair{960, 720}, std::pair{16384, 17}}) {
        cairo_surface_t *s = drawview::CreateRasterSurface(w, h);
        ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << w << " x " << h;
        const int stride = cairo_image_surface_get_stride(s);
        EXPECT_EQ(stride, cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w));
        cairo_t *cr = cairo_create(s);
        cairo_rectangle(cr, w - 1, h - 1, 1, 1);
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(s);
        const auto *pixels = reinterpret_cast<const uint32_t *>(cairo_image_surface_get_data(s));
        const size_t words = static_cast<size_t>(stride) / 4 * static_cast<size_t>(h);
        size_t painted = 0;
        for (size_t i = 0; i < words; ++i) {
            painted += pixels[i] != 0;
        }
        EXPECT_EQ(painted, 1u) << w << " x " << h;
        EXPECT_EQ(pixels[words - static_cast<size_t>(stride) / 4 + static_cast<size_t>(w) - 1],
                  0xffff0000u)
            << w << " x " << h;
        cairo_surface_destroy(s);
    }
    // A page's memory may serve the next page, which still starts transparent.
    for (int round = 0; round < 2; ++round) {
        cairo_surface_t *s = drawview::CreateRasterSurface(960, 720);
        cairo_surface_flush(s);
        const auto *pixels = reinterpret_cast<const uint32_t *>(cairo_image_surface_get_data(s));
        const size_t words = static_cast<size_t>(cairo_image_surface_get_stride(s)) / 4 * 720;
        EXPECT_EQ(std::count(pixels, pixels + words, 0u), static_cast<ptrdiff_t>(words)) << round;
        cairo_t *cr = cairo_create(s);
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    }
}

} // namespace

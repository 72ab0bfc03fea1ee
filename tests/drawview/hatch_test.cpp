// hatch_test.cpp: hatch tiles at every page scale: how they are rastered, what making them
// counts, and that a hatch keeps its tone however small the page is drawn.
#include "support.h"

#include "host/make/make_source.h"
#include "host/render/draw_cairo.h"
#include "host/render/figure_cost.h"
#include "host/render/render_output.h"
#include "host/session/filter_loader.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace drawtest;
using namespace drawview;

namespace {

TEST(HatchTiling, OnePeriodUntilItIsUnderEightPixelsThenWholePeriodsAtDeviceResolution) {
    // The scale is device pixels per drawing unit; a period is 48 units. Worked by hand:
    // at 0.2 a period is 9.6 pixels: one period, 10 pixels. At a seventh of that, 48 x
    // 0.2 / 7 = 48 / 35 pixels: 35 periods are exactly 48 pixels (the first whole number of
    // pixels from 16 up). At a 64th, 0.15 pixels: 120 periods are exactly 18 pixels. A
    // vector surface keeps one period, at least 8 pixels; at 20 a unit, 960 pixels, at
    // most 256.
    struct Case {
        double scale;
        bool raster;
        int pixels, periods;
        bool device;
    } cases[] = {
        {0.2, true, 10, 1, false},       {0.2 / 7, true, 48, 35, true},
        {0.2 / 64, true, 18, 120, true}, {0.2 / 64, false, 8, 1, false},
        {20, true, 256, 1, false},       {1.0 / 6, true, 8, 1, false},
    };
    for (const Case &c : cases) {
        CairoPage page;
        page.scale = c.scale;
        cairo_matrix_init_scale(&page.matrix, c.scale, c.scale);
        HatchTiling t = TilingFor(page, c.raster);
        EXPECT_EQ(t.pixels, c.pixels) << c.scale;
        EXPECT_EQ(t.periods, c.periods) << c.scale;
        EXPECT_EQ(t.device, c.device) << c.scale;
    }
    // A device tile starts from the page's origin, wrapped into the tile: -1000.4 pixels is
    // -1000, and -1000 + 21 x 48 = 8.
    CairoPage page;
    page.scale = 0.2 / 7;
    cairo_matrix_init(&page.matrix, page.scale, 0, 0, -page.scale, -1000.4, 30);
    HatchTiling t = TilingFor(page, true);
    EXPECT_DOUBLE_EQ(t.originX, 8);
    EXPECT_DOUBLE_EQ(t.originY, 30);
    EXPECT_TRUE(t.flipped);
}

class HatchRender : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(LoadFilter(DRAWVIEW_FILTER, filter_, error)) << error;
    }
    Filter filter_;
};

TEST_F(HatchRender, ACrossHatchKeepsItsToneAndCountsItsTileAtEveryScale) {
    // A black cross hatch on white: lines an eighth of the period wide each way cover
    // 1 - (7/8)^2 = 15/64 of the area, a mean of 255 x 49/64 = 195.2. Widths 960 (0.2 a
    // unit), 137 (about a seventh) and 15 (0.003125, a 64th): the tile made counts its
    // pixels, and a device tile its lines too (64 each, 4 x (2 x 120 + 1) at a 64th).
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(MakeDrawing("version 1\nextent 0 0 4800 4800\nrectangle corner1=-100,-100 "
                            "corner2=4900,4900 fill=cross fill-colour=#000000 line=none\nend\n",
                            "h.src", false, bytes, error))
        << error;
    struct Case {
        int width;
        uint64_t tileWork; // 0: not worked out by hand
    } cases[] = {{960, 100}, {137, 0}, {15, 18 * 18 + 64 * 4 * 241}};
    for (const Case &c : cases) {
        RenderOptions options;
        options.format = Format::Png;
        options.width = c.width;
        std::vector<uint8_t> out;
        RenderResult r = RenderDrawing(filter_, bytes, options, out);
        ASSERT_EQ(r.status, RenderStatus::Drawn) << c.width;
        if (c.tileWork != 0) {
            EXPECT_EQ(r.work.patternPixels, c.tileWork) << c.width;
        }
        TempDir dir;
        WriteFile(dir.File("h.png"), std::string(out.begin(), out.end()));
        Image png = LoadPng(dir.File("h.png"));
        ASSERT_EQ(png.width, c.width);
        double sum = 0;
        for (uint32_t p : png.pixels) {
            sum += p & 0xFF;
        }
        EXPECT_NEAR(sum / static_cast<double>(png.pixels.size()), 195.2, 6) << c.width;
    }
}

} // namespace

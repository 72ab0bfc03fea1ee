// occlusion_test.cpp: figures that a later fill of one colour covers whole are left off a
// raster page, and the page keeps every pixel it had with them.
#include "support.h"

#include "host/make/make_source.h"
#include "host/render/render_output.h"
#include "host/session/filter_loader.h"

#include <gtest/gtest.h>

using namespace drawtest;
using namespace drawview;

namespace {

class Occlusion : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(LoadFilter(DRAWVIEW_FILTER, filter_, error)) << error;
    }

    // The page at two units a pixel (240 pixels for 480 units), so that an odd unit falls in
    // the middle of a pixel.
    RenderResult Render(const std::string &body, Format format, std::vector<uint8_t> &out,
                        int extent = 480) {
        std::vector<uint8_t> bytes;
        std::string error;
        const std::string side = std::to_string(extent);
        EXPECT_TRUE(MakeDrawing("version 1\nbackground #ffffff\nextent 0 0 " + side + " " + side +
                                    "\nfont id=0 face=\"Sans\" height=40\n" + body + "end\n",
                                "o.src", false, bytes, error))
            << error;
        RenderOptions options;
        options.format = format;
        options.width = extent / 2;
        return RenderDrawing(filter_, bytes, options, out);
    }

    Filter filter_;
};

// A rectangle's corners as a polygon, which cairo fills alike and which hides nothing.
std::string AsPolygon(int x0, int y0, int x1, int y1, const std::string &style) {
    auto pt = [](int x, int y) { return " " + std::to_string(x) + "," + std::to_string(y); };
    return "polygon " + style + "\npoints" + pt(x0, y0) + pt(x1, y0) + pt(x1, y1) + pt(x0, y1) +
           "\n";
}

TEST_F(Occlusion, FiguresUnderAWholeFillAreLeftOutAndThePixelsStay) {
    // The cover spans units 101 to 299: pixels 50.5 to 149.5, covered whole from 51 to 148,
    // of which 52 to 147 count (a pixel spare on each side). A figure is hidden when its
    // paint box (its points, half its pen and a pixel) touches those pixels alone. Each page
    // is the same, pixel for pixel, as the page drawn with the cover as a polygon of the same
    // corners, where every figure is drawn.
    const std::string solid = "fill=solid fill-colour=#0000ff line=none";
    const std::string red = " fill=solid fill-colour=#ff0000 line=none\n";
    const std::string box = " corner1=101,101 corner2=299,299 ";
    struct Case {
        const char *name;
        std::string under; // drawn before the cover
        std::string style; // the cover's
        uint32_t hidden;
    };
    const Case cases[] = {
        {"a fill inside the counted pixels", "rectangle corner1=106,106 corner2=292,292" + red,
         solid, 1},
        {"one pixel short of them: drawn", "rectangle corner1=104,106 corner2=292,292" + red, solid,
         0},
        {"out past the cover's edge", "rectangle corner1=90,90 corner2=200,200" + red, solid, 0},
        {"a pen's half width, inside and reaching out",
         "line from=120,200 to=280,200 colour=#ff0000 pen-width=30\n"
         "line from=200,120 to=200,280 colour=#ff0000 pen-width=8\n",
         solid, 1},
        {"hatches, dashes and lines of one pixel",
         "rectangle corner1=150,150 corner2=200,200 fill=cross fill-colour=#ff0000 line=dash "
         "colour=#00ff00 pen-width=4\n"
         "ellipse corner1=200,200 corner2=280,280 fill=hollow colour=#ff0000 pen-width=0\n",
         solid, 2},
        {"the cover's own pen changes nothing of what it hides",
         "rectangle corner1=106,106 corner2=292,292" + red, solid + " colour=#00ff00 pen-width=20",
         1},
        {"text is always drawn",
         "text font=0 height=40 at=150,200 align=left+baseline string=\"hid\" colour=#ff0000\n",
         solid, 0},
        {"a hatched cover hides nothing", "rectangle corner1=106,106 corner2=292,292" + red,
         "fill=cross fill-colour=#0000ff line=none", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> hiding, drawn;
        const RenderResult r =
            Render(c.under + "rectangle" + box + c.style + "\n", Format::Png, hiding);
        ASSERT_TRUE(r.Ok()) << r.error;
        EXPECT_EQ(r.work.figuresHidden, c.hidden);
        const RenderResult all =
            Render(c.under + AsPolygon(101, 101, 299, 299, c.style), Format::Png, drawn);
        ASSERT_TRUE(all.Ok()) << all.error;
        EXPECT_EQ(all.work.figuresHidden, 0u);
        EXPECT_EQ(all.work.figuresDrawn, r.work.figuresDrawn);
        EXPECT_EQ(hiding, drawn);
    }
}

TEST_F(Occlusion, OverlappingFillsHideTogetherWhatNeitherHoldsAlone) {
    // Counted pixels 52 to 108 and 91 to 147 across, 52 to 147 down; the figure's paint box
    // spans 74 to 126 across.
    const std::string under =
        "rectangle corner1=150,150 corner2=250,250 fill=solid fill-colour=#ff0000 line=none\n";
    const std::string blue = "fill=solid fill-colour=#0000ff line=none";
    std::vector<uint8_t> hiding, drawn;
    const RenderResult r = Render(under + "rectangle corner1=101,101 corner2=220,299 " + blue +
                                      "\nrectangle corner1=180,101 corner2=299,299 " + blue + "\n",
                                  Format::Png, hiding);
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.work.figuresHidden, 1u);
    ASSERT_TRUE(
        Render(under + AsPolygon(101, 101, 220, 299, blue) + AsPolygon(180, 101, 299, 299, blue),
               Format::Png, drawn)
            .Ok());
    EXPECT_EQ(hiding, drawn);
}

TEST_F(Occlusion, AnEllipseHidesWhatItsInscribedBoxHolds) {
    // Centre 200,200, half-axes 99: the inscribed box reaches 70 units (35 pixels) each way.
    const std::string red = " fill=solid fill-colour=#ff0000 line=none\n";
    const std::string inside = "rectangle corner1=150,150 corner2=250,250" + red;
    const std::string outside = "rectangle corner1=110,110 corner2=150,150" + red;
    const std::string cover =
        "ellipse corner1=101,101 corner2=299,299 fill=solid fill-colour=#0000ff line=none\n";
    std::vector<uint8_t> hiding, without;
    const RenderResult r = Render(inside + outside + cover, Format::Png, hiding);
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.work.figuresHidden, 1u);
    ASSERT_TRUE(Render(outside + cover, Format::Png, without).Ok());
    EXPECT_EQ(hiding, without);
    // Turned a little, its box no longer keeps the axes: it hides nothing.
    const RenderResult turned = Render(inside + outside + cover.substr(0, cover.size() - 1) +
                                           " angle=450 rotate-shift=0,0\n",
                                       Format::Png, hiding);
    ASSERT_TRUE(turned.Ok()) << turned.error;
    EXPECT_EQ(turned.work.figuresHidden, 0u);
}

TEST_F(Occlusion, AFillPastThePageCoversTheCellsTheEdgeCuts) {
    // 238 pixels: the last cell of four holds two of them. The cover runs a pixel past the
    // page (its last counted pixel is the cell's third); the figure's paint box reaches the
    // page's last pixel.
    const std::string under =
        "rectangle corner1=440,440 corner2=474,474 fill=solid fill-colour=#ff0000 line=none\n";
    const std::string blue = "fill=solid fill-colour=#0000ff line=none";
    std::vector<uint8_t> hiding, drawn;
    const RenderResult r =
        Render(under + "rectangle corner1=101,101 corner2=480,480 " + blue + "\n", Format::Png,
               hiding, 476);
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.work.figuresHidden, 1u);
    ASSERT_TRUE(Render(under + AsPolygon(101, 101, 480, 480, blue), Format::Png, drawn, 476).Ok());
    EXPECT_EQ(hiding, drawn);
}

TEST_F(Occlusion, OnlyWhatIsDrawnLaterHides) {
    std::vector<uint8_t> out;
    const RenderResult r = Render(
        "rectangle corner1=101,101 corner2=299,299 fill=solid fill-colour=#0000ff line=none\n"
        "rectangle corner1=106,106 corner2=292,292 fill=solid fill-colour=#ff0000 line=none\n",
        Format::Png, out);
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.work.figuresHidden, 0u);
}

TEST_F(Occlusion, FiguresDrawnWhenTheHeldOnesFillTheirMemoryAreNotHidden) {
    // Twenty polygons of 16,000 points (some 18 MB of path) are more than the figures held
    // back may take: they and the figure before them are drawn before the cover comes.
    std::string points = "points";
    for (int i = 0; i < 16000; ++i) {
        points += i % 2 ? " 460,470" : " 470,460";
    }
    std::string under =
        "rectangle corner1=150,150 corner2=250,250 fill=solid fill-colour=#ff0000 line=none\n";
    for (int i = 0; i < 20; ++i) {
        under += "polygon fill=solid fill-colour=#00ff00 line=none\n" + points + "\n";
    }
    const std::string cover = "fill=solid fill-colour=#0000ff line=none";
    std::vector<uint8_t> hiding, drawn;
    const RenderResult r = Render(
        under + "rectangle corner1=101,101 corner2=299,299 " + cover + "\n", Format::Png, hiding);
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.work.figuresDrawn, 22u);
    EXPECT_EQ(r.work.figuresHidden, 0u);
    ASSERT_TRUE(Render(under + AsPolygon(101, 101, 299, 299, cover), Format::Png, drawn).Ok());
    EXPECT_EQ(hiding, drawn);
}

TEST_F(Occlusion, TextHeldAsOutlinesCountsTheOutlinesMemory) {
    // Text past the largest bitmap em (here 200 pixels) is held as its glyphs' outline, far
    // larger than its string: 500 runs of 250 glyphs are some 18 MB of outline, more than the
    // figures held back may take, so the figure before them is drawn before the cover comes.
    const std::string line = "text font=1 height=400 at=120,300 align=left+baseline string=\"" +
                             std::string(250, '@') + "\" colour=#00ff00\n";
    std::string under =
        "font id=1 face=\"Sans\" height=400\n"
        "rectangle corner1=150,150 corner2=250,250 fill=solid fill-colour=#ff0000 line=none\n";
    for (int i = 0; i < 500; ++i) {
        under += line;
    }
    std::vector<uint8_t> out;
    const RenderResult r =
        Render(under + "rectangle corner1=101,101 corner2=299,299 fill=solid fill-colour=#0000ff "
                       "line=none\n",
               Format::Png, out);
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.work.figuresDrawn, 502u);
    EXPECT_EQ(r.work.figuresHidden, 0u);
}

TEST_F(Occlusion, VectorPagesKeepEveryFigure) {
    const std::string body =
        "rectangle corner1=150,150 corner2=250,250 fill=solid fill-colour=#ff0000 line=none\n"
        "rectangle corner1=101,101 corner2=299,299 fill=solid fill-colour=#0000ff line=none\n";
    for (Format format : {Format::Svg, Format::Pdf}) {
        std::vector<uint8_t> out;
        const RenderResult r = Render(body, format, out);
        ASSERT_TRUE(r.Ok()) << r.error;
        EXPECT_EQ(r.work.figuresHidden, 0u);
        EXPECT_EQ(r.work.figuresDrawn, 2u);
    }
}

} // namespace

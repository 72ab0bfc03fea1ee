// svg_test.cpp: each example's SVG, checked apart from the renderer: XML, and librsvg's pixels.
#include "support.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace drawtest;

namespace {

// librsvg and cairo antialias edges and glyphs differently; inside shapes they agree. The
// tolerance: at least 98% of pixels within 32 levels on every channel, and a mean
// difference below 2 levels per channel.
constexpr int kChannelTolerance = 32;
constexpr double kMatchingShare = 0.98;
constexpr double kMeanLimit = 2.0;

TEST(Svg, ExamplesParseAsXmlAndMatchTheDirectPng) {
    for (const char *name : {"house", "chart", "diagram", "text"}) {
        TempDir dir;
        std::string svg = dir.File("e.svg"), png = dir.File("e.png"), viaSvg = dir.File("r.png");
        ASSERT_EQ(Drawview({"render", Example(name), "-o", svg}).status, 0) << name;
        ASSERT_EQ(Drawview({"render", Example(name), "-o", png}).status, 0) << name;
        std::string lint = std::string(DRAWVIEW_XMLLINT) + " --noout '" + svg + "'";
        EXPECT_EQ(std::system(lint.c_str()), 0) << name << ": not well-formed XML";
        std::string rsvg = std::string(DRAWVIEW_RSVG) + " -o '" + viaSvg + "' '" + svg + "'";
        ASSERT_EQ(std::system(rsvg.c_str()), 0) << name;
        Image direct = LoadPng(png), rasterised = LoadPng(viaSvg);
        ASSERT_EQ(direct.width, 960) << name;
        ASSERT_EQ(rasterised.width, direct.width) << name;
        ASSERT_EQ(rasterised.height, direct.height) << name;
        size_t matching = 0;
        double sum = 0;
        for (size_t i = 0; i < direct.pixels.size(); ++i) {
            int worst = 0;
            for (int shift : {0, 8, 16}) {
                int a = static_cast<int>((direct.pixels[i] >> shift) & 0xFF);
                int b = static_cast<int>((rasterised.pixels[i] >> shift) & 0xFF);
                worst = std::max(worst, std::abs(a - b));
                sum += std::abs(a - b);
            }
            matching += worst <= kChannelTolerance ? 1 : 0;
        }
        double share = static_cast<double>(matching) / static_cast<double>(direct.pixels.size());
        double mean = sum / (3.0 * static_cast<double>(direct.pixels.size()));
        EXPECT_GE(share, kMatchingShare) << name << " mean " << mean;
        EXPECT_LT(mean, kMeanLimit) << name;
    }
}

} // namespace

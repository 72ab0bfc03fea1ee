// ordinary_test.cpp: generated ordinary drawings are drawn whole in every format.
#include "ordinary_drawings.h"
#include "support.h"

#include "host/make/make_source.h"
#include "host/render/render_output.h"
#include "host/session/filter_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace drawtest;
using namespace drawview;

namespace {

TEST(Ordinary, GeneratedDrawingsAreDrawnWholeInEveryFormat) {
    // A fixed sample; DRAWVIEW_CAMPAIGN=N runs N of them (a campaign), from the seed
    // DRAWVIEW_CAMPAIGN_FIRST, with at most DRAWVIEW_CAMPAIGN_OBJECTS objects a drawing;
    // DRAWVIEW_CAMPAIGN_USE prints each page's counted work and budget.
    const char *campaign = std::getenv("DRAWVIEW_CAMPAIGN");
    const char *most = std::getenv("DRAWVIEW_CAMPAIGN_OBJECTS");
    const char *from = std::getenv("DRAWVIEW_CAMPAIGN_FIRST");
    const int count = campaign != nullptr ? std::atoi(campaign) : 12;
    const int objects = most != nullptr ? std::max(1, std::atoi(most)) : 300;
    const int first = from != nullptr ? std::atoi(from) : 1;
    const bool use = std::getenv("DRAWVIEW_CAMPAIGN_USE") != nullptr; // print each page's use
    Filter filter;
    std::string error;
    ASSERT_TRUE(LoadFilter(DRAWVIEW_FILTER, filter, error)) << error;
    size_t smallest = SIZE_MAX, largest = 0;
    for (int seed = first; seed < first + count; ++seed) {
        // From 20 objects up, spread over the range by the seed.
        const int n = 20 + static_cast<int>((static_cast<uint64_t>(seed) * 7919) %
                                            static_cast<uint64_t>(objects));
        const std::string source = OrdinaryDrawing(static_cast<uint32_t>(seed), n);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(MakeDrawing(source, "o.src", false, bytes, error)) << seed << ": " << error;
        smallest = std::min(smallest, bytes.size());
        largest = std::max(largest, bytes.size());
        // Each format at its default size, and the thumbnail an image viewer asks for.
        const struct {
            Format format;
            int width;
        } pages[] = {{Format::Png, 0}, {Format::Svg, 0}, {Format::Pdf, 0}, {Format::Png, 256}};
        for (const auto [format, width] : pages) {
            RenderOptions options;
            options.format = format;
            options.width = width;
            std::vector<uint8_t> out;
            RenderResult r = RenderDrawing(filter, bytes, options, out);
            EXPECT_EQ(r.status, RenderStatus::Drawn)
                << "seed " << seed << " format " << static_cast<int>(format) << " width " << width
                << ": " << (r.notes.empty() ? r.error : r.notes.back());
            if (use) {
                // For choosing budgets: how much of its budget each ordinary page takes.
                std::printf("use %d %s%s %zu %llu %llu\n", seed, FormatExtension(format),
                            width != 0 ? "256" : "", bytes.size(),
                            static_cast<unsigned long long>(r.work.units),
                            static_cast<unsigned long long>(r.work.budget));
            }
            // An SVG's or PDF's bytes, estimated from above before each figure is drawn.
            if (format != Format::Png) {
                EXPECT_LE(out.size(), r.output.bytes)
                    << "seed " << seed << " format " << static_cast<int>(format);
            }
        }
    }
    std::printf("%d drawings of %zu to %zu bytes\n", count, smallest, largest);
}

} // namespace

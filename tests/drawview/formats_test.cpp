// formats_test.cpp: output names told by their extension, --format names, and the lists said.
#include "host/batch/batch_inputs.h"
#include "host/render/formats.h"

#include <gtest/gtest.h>

namespace {

using drawview::Format;

TEST(Formats, ExtensionsAreToldInAnyCaseAndOnlyAtTheEnd) {
    // An empty format means the name tells none: "a.png.sgf" ends in another extension, the dot in
    // "dir.pdf/a" belongs to the directory, and "png" has no dot. A bare ".svg" still counts.
    const struct {
        const char *name;
        std::optional<Format> format;
    } cases[] = {
        {"a.svg", Format::Svg},
        {"a.PNG", Format::Png},
        {"dir/a.Pdf", Format::Pdf},
        {"a.png.sgf", {}},
        {"dir.pdf/a", {}},
        {"a.", {}},
        {"png", {}},
        {"a.pngx", {}},
        {".svg", Format::Svg},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(drawview::FormatFromName(c.name), c.format) << c.name;
        // Both functions are held to the same table, so a name has an output extension exactly
        // when a format can be told from it.
        EXPECT_EQ(drawview::HasOutputExtension(c.name), c.format.has_value()) << c.name;
    }
}

TEST(Formats, NamesAreExactAndListedInOrder) {
    EXPECT_EQ(drawview::FormatNamed("pdf"), Format::Pdf);
    // Unlike extensions, format names match by case, so "PDF" names nothing.
    EXPECT_EQ(drawview::FormatNamed("PDF"), std::nullopt);
    EXPECT_EQ(drawview::FormatNamed(""), std::nullopt);
#if DRAWHOST_ODG
    // The vectors compare element by element, so a change of order fails too.
    EXPECT_EQ(drawview::FormatNames(),
              (std::vector<std::string>{"svg", "png", "pdf", "odg", "fodg"}));
    EXPECT_EQ(drawview::FormatChoices(), "svg, png, pdf, odg or fodg");
    EXPECT_EQ(drawview::ExtensionChoices(), ".svg, .png, .pdf, .odg or .fodg");
    EXPECT_EQ(drawview::FormatFromName("x.FODG"), Format::Fodg);
#else
    EXPECT_EQ(drawview::FormatNames(), (std::vector<std::string>{"svg", "png", "pdf"}));
    EXPECT_EQ(drawview::FormatChoices(), "svg, png or pdf");
    EXPECT_EQ(drawview::ExtensionChoices(), ".svg, .png or .pdf");
#endif
    // The input's directory is dropped and just its last extension replaced, so "a.b.sgf" keeps
    // "a.b"; a name without one gains the format's.
    EXPECT_EQ(drawview::OutputPath("out", "in/a.b.sgf", Format::Pdf), "out/a.b.pdf");
    EXPECT_EQ(drawview::OutputPath("out", "in/plain", Format::Svg), "out/plain.svg");
}

} // namespace

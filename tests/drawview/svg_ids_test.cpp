// svg_ids_test.cpp: the SVG ids numbered again per document, whole and in pieces of any size.
#include "support.h"

#include "host/render/render_output.h"
#include "host/render/svg_ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace drawview;

namespace {

std::vector<uint8_t> Bytes(const std::string &s) { return {s.begin(), s.end()}; }

// The document fed in pieces of the given size.
std::string InPieces(const std::string &doc, size_t piece) {
    std::vector<uint8_t> out;
    VectorSink sink(out);
    SvgIdStream ids(sink);
    for (size_t at = 0; at < doc.size(); at += piece) {
        const size_t n = std::min(piece, doc.size() - at);
        EXPECT_TRUE(ids.Write(reinterpret_cast<const uint8_t *>(doc.data()) + at, n));
    }
    EXPECT_TRUE(ids.Finish());
    return {out.begin(), out.end()};
}

// Each shape of id, and the near misses that stay as they are: an id whose letters hold
// the start of another lead ("hid=" then id="surface9"), an id with no letters or no digits,
// one closed by the wrong character, one with capitals, and one cut off by the end.
const std::string kDocument = "<g id=\"surface12\"><use xlink:href=\"#image40\"/>"
                              "<p fill=\"url(#pattern7)\"/><use xlink:href=\"#surface12\"/>"
                              "<s id=\"glyph0-1\"/><i id=\"image3\"/><k id=\"hid=\"surface9\"/>"
                              "<u href=\"#9a\"/><v id=\"abc\"/>url(#pattern7\"<w href=\"#Image5\"/>"
                              "id=\"image40";
const std::string kRenumbered =
    "<g id=\"surface1\"><use xlink:href=\"#image1\"/>"
    "<p fill=\"url(#pattern1)\"/><use xlink:href=\"#surface1\"/>"
    "<s id=\"glyph0-1\"/><i id=\"image2\"/><k id=\"hid=\"surface2\"/>"
    "<u href=\"#9a\"/><v id=\"abc\"/>url(#pattern7\"<w href=\"#Image5\"/>"
    "id=\"image40";

TEST(SvgIds, EveryPieceSizeGivesTheWholeDocumentsRenumbering) {
    std::vector<uint8_t> whole = Bytes(kDocument);
    StableSvgIds(whole);
    EXPECT_EQ(std::string(whole.begin(), whole.end()), kRenumbered);
    for (size_t piece = 1; piece <= kDocument.size(); ++piece) {
        ASSERT_EQ(InPieces(kDocument, piece), kRenumbered) << "pieces of " << piece;
    }
    // Ends that cut a lead short or stop right after one stand as they are.
    for (const char *end : {"i", "id=", "id=\"", "href=\"", "url(#", "id=\"surface3"}) {
        const std::string doc = std::string("<a id=\"image8\"/>") + end;
        for (size_t piece = 1; piece <= doc.size(); ++piece) {
            EXPECT_EQ(InPieces(doc, piece), std::string("<a id=\"image1\"/>") + end) << end;
        }
    }
}

TEST(SvgIds, ACairoDocumentStreamedEqualsItRenumberedWhole) {
    // The example with hatches has images and patterns; the ids of two renders in one process
    // differ in cairo's numbering, and agree after it.
    Filter filter;
    std::string error;
    ASSERT_TRUE(LoadFilter(DRAWVIEW_FILTER, filter, error)) << error;
    const std::string house = drawtest::ReadFile(drawtest::Example("house"));
    const std::vector<uint8_t> drawing(house.begin(), house.end());
    RenderOptions options;
    options.format = Format::Svg;
    std::vector<uint8_t> first, second;
    ASSERT_TRUE(RenderDrawing(filter, drawing, options, first).Ok());
    ASSERT_TRUE(RenderDrawing(filter, drawing, options, second).Ok());
    EXPECT_EQ(first, second);
    const std::string doc(first.begin(), first.end());
    EXPECT_NE(doc.find("id=\"surface1\""), std::string::npos);
    for (size_t piece : {1, 2, 3, 5, 7, 11, 64, 4093}) {
        EXPECT_EQ(InPieces(doc, piece), doc) << "pieces of " << piece;
    }
}

} // namespace

// formats.h: the output formats, what each needs, and the size bounds every host checks alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drawview {

// Odg and Fodg, the editable drawing zipped and as flat XML, exist where the host is built
// with its ODG writer (DRAWHOST_ODG); the web build has none.
enum class Format { Svg, Png, Pdf, Odg, Fodg };

// One output format. The table below is the only list of them: the command line's choices
// and messages, batch's output names, Python's FORMATS and the renderer all read it, so a
// new format is a row here, its surface in render_output.cpp, and nothing else to list.
struct FormatInfo {
    Format format;
    const char *name;      // as --format and Python's format take it
    const char *extension; // written on outputs, and told in any case on any name
    bool raster; // drawn into pixels held in memory: the default page bound applies, and the
                 // page's share of a batch's memory is its pixels
    bool sized;  // with no size option drawn at the default dpi; otherwise at its physical
                 // size in points (the size options size every format alike)
};

inline constexpr FormatInfo kFormats[] = {
    {Format::Svg, "svg", "svg", false, true},  {Format::Png, "png", "png", true, true},
    {Format::Pdf, "pdf", "pdf", false, false},
#if DRAWHOST_ODG
    {Format::Odg, "odg", "odg", false, false}, {Format::Fodg, "fodg", "fodg", false, false},
#endif
};

// A page side never exceeds this, in pixels (PDF: points), whatever the size options ask.
inline constexpr int kMaxPixels = 16384;
// A raster page holds at most this many pixels (400 MB at four bytes a pixel), so that a page
// and the PNG made from it stay within about half a gigabyte whatever the size options ask:
// the side cap alone would let a square page take 1 GiB.
inline constexpr uint64_t kMaxRasterPixels = 100'000'000;

// Whether a raster page of this size may be made.
inline bool RasterPageFits(int width, int height) {
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= kMaxRasterPixels;
}

// The resolutions --dpi and Python's dpi take, and the one taken when none is given.
inline constexpr double kMinDpi = 1;
inline constexpr double kMaxDpi = 20000;
inline constexpr double kDefaultDpi = 96;

const FormatInfo &InfoOf(Format format);

// The format a --format name stands for, if any (exact, as the command line checks it).
std::optional<Format> FormatNamed(std::string_view name);

// The format an output name's extension gives, if any.
std::optional<Format> FormatFromName(const std::string &name);
const char *FormatExtension(Format format);

// The names, in the table's order, for CLI11's check and Python's FORMATS.
std::vector<std::string> FormatNames();

// The names and the extensions as a message lists them: "svg, png or pdf", ".svg, .png or .pdf".
std::string FormatChoices();
std::string ExtensionChoices();

} // namespace drawview

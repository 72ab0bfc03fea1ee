// render_output.h: one drawing to an SVG, PNG or PDF file (or standard output).
#pragma once

#include "filter_loader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace drawview {

enum class Format { Svg, Png, Pdf };

inline constexpr int kMaxPixels = 16384; // a raster side never exceeds this

struct RenderOptions {
    Format format = Format::Png;
    int width = 0;   // raster width in pixels (0: from dpi)
    double dpi = 96; // raster and SVG resolution
};

// The format an output name's extension gives, if any.
std::optional<Format> FormatFromName(const std::string &name);
const char *FormatExtension(Format format);

// Renders the drawing held in bytes into out (the file's bytes). Returns false with error
// set when the file is not a drawing, the page would exceed the pixel cap, or cairo fails.
bool RenderDrawing(const Filter &filter, const std::vector<uint8_t> &bytes,
                   const RenderOptions &options, std::vector<uint8_t> &out, std::string &error);

// Writes bytes to path, or to standard output for "-".
bool WriteOutput(const std::string &path, const std::vector<uint8_t> &bytes, std::string &error);

} // namespace drawview

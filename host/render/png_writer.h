// png_writer.h: an image surface's pixels as the bytes of a PNG file, deflated by our own encoder.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace drawview {

// Appends the PNG of an image surface to out: the pixels cairo's own PNG writer gives (8-bit
// RGB when every pixel is opaque, else RGBA with the colour un-premultiplied and rounded as
// cairo does), with its white background chunk, rows unfiltered and deflated by PngDeflate.
// Surfaces of other formats than ARGB32 and RGB24 go through cairo's writer. False, with
// why, when the surface fails; out then holds no partial file.
bool WritePng(cairo_surface_t *surface, std::vector<uint8_t> &out, std::string &why);

} // namespace drawview

// png_writer.h: an image surface's pixels as the bytes of a PNG file, deflated through zlib.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace drawview {

// How hard zlib works on a page. A drawing's page is mostly flat colour, which zlib's fast
// levels (1 to 3) already take as long matches; level 3 keeps the files about as small as
// cairo's own writer made them (smaller on pages of text and charts) at a third of its time.
inline constexpr int kPngDeflateLevel = 3;

// Appends the PNG of an image surface to out: the pixels cairo's own PNG writer gives (8-bit
// RGB when every pixel is opaque, else RGBA with the colour un-premultiplied and rounded as
// cairo does), with its white background chunk, written rows unfiltered at
// kPngDeflateLevel. Surfaces of other formats than ARGB32 and RGB24 go through cairo's
// writer. False, with why, when the surface or zlib fails; out then holds no partial file.
bool WritePng(cairo_surface_t *surface, std::vector<uint8_t> &out, std::string &why);

} // namespace drawview

// drawing_pixbuf.h: a drawing's bytes to a GdkPixbuf, drawn by drawview's renderer.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>
#include <cstdint>

namespace sgfpixbuf {

// The most bytes of a drawing the loader keeps. The filter seeks, so an incremental load
// holds the whole file until its end; past this the load fails rather than grow without
// bound inside someone else's application. Real drawings are kilobytes to a few megabytes.
inline constexpr size_t kMaxLoadBytes = size_t{64} << 20;

// Asked the natural size of the page, may change it: the application's size callback.
// A width or height of 0 or less asks for the size only (no pixels).
using SizeRequest = void (*)(int *width, int *height, void *user);

// The outcome of one conversion: a new pixbuf (the caller's), or none. Without a pixbuf the
// error is set, unless the size request asked for the size only.
struct Converted {
    GdkPixbuf *pixbuf = nullptr;
    bool sizeOnly = false;
};

// True when the bytes begin as a drawing does (0x01 0xFF); with fewer than two bytes, true
// while what there is could still begin one.
bool CouldBeDrawing(const uint8_t *data, size_t size);

// Draws the drawing at its natural size, or at the size the request chooses. Never throws.
Converted DrawingToPixbuf(const uint8_t *data, size_t size, SizeRequest request, void *user,
                          GError **error);

} // namespace sgfpixbuf

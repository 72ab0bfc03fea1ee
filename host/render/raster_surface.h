// raster_surface.h: the pixels of a raster page, in memory that the kernel maps in large pages.
#pragma once

#include <cairo.h>

namespace drawview {

// An ARGB32 image surface of width x height, its pixels zero (transparent) as cairo's own
// are. A page of a megabyte or more lies in memory aligned to and asked for in 2 MiB pages:
// in 4 KiB pages its first touch (the background painted over all of it) faulted every page
// in one by one, about 1.7 ms of a 960 x 720 page, a tenth of a small drawing's whole render,
// against about 0.4 ms in large pages. Where large pages cannot be had, the memory is the
// same but for its alignment; the surface frees it when it goes.
cairo_surface_t *CreateRasterSurface(int width, int height);

} // namespace drawview

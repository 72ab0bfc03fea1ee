// raster_surface.h: the pixels of a raster page, in memory that the kernel maps in large pages.
#pragma once

#include <cairo.h>

namespace drawview {

// An ARGB32 image surface of width x height, its pixels zero (transparent) as cairo's own
// are. The process's first page of a megabyte or more lies in memory aligned to and asked
// for in 2 MiB pages: in 4 KiB pages its first touch (the background painted over all of
// it) faulted every page in one by one, about 1.5 ms of a 960 x 720 page, a tenth of a small
// drawing's whole render. Later pages, and pages where large pages cannot be had, are
// cairo's own; the surface frees its memory when it goes.
cairo_surface_t *CreateRasterSurface(int width, int height);

} // namespace drawview

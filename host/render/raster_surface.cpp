// raster_surface.cpp: a raster page's pixels mapped on their own, aligned for large pages.
#include "host/render/raster_surface.h"

#include <cstddef>
#include <cstdint>

// Under AddressSanitizer the pixels stay on its heap, where a read past them is caught.
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && !defined(__SANITIZE_ADDRESS__)
#include <sys/mman.h>
#define DRAWHOST_LARGE_PAGES 1
#endif

namespace drawview {

#if DRAWHOST_LARGE_PAGES

namespace {

constexpr size_t kLargePage = size_t{2} << 20;
// Smaller pages gain little and would round up to a whole large page.
constexpr size_t kLargePagesFrom = size_t{1} << 20;

struct Mapping {
    void *at;
    size_t bytes;
};

const cairo_user_data_key_t kMappingKey{};

void Unmap(void *data) {
    auto *m = static_cast<Mapping *>(data);
    munmap(m->at, m->bytes);
    delete m;
}

// bytes rounded up to whole large pages, at an address aligned to one: the slack mapped
// around it for the alignment is given back at once.
void *MapAligned(size_t bytes) {
    const size_t span = bytes + kLargePage;
    void *raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        return nullptr;
    }
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kLargePage - 1) & ~(uintptr_t{kLargePage} - 1);
    if (aligned > start) {
        munmap(raw, aligned - start);
    }
    const uintptr_t end = start + span;
    if (end > aligned + bytes) {
        munmap(reinterpret_cast<void *>(aligned + bytes), end - (aligned + bytes));
    }
    void *at = reinterpret_cast<void *>(aligned);
    madvise(at, bytes, MADV_HUGEPAGE); // a hint: without it the pages are small
    return at;
}

} // namespace

cairo_surface_t *CreateRasterSurface(int width, int height) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (stride <= 0 || height <= 0) {
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    const size_t pixels = static_cast<size_t>(stride) * static_cast<size_t>(height);
    if (pixels < kLargePagesFrom) {
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    const size_t bytes = (pixels + kLargePage - 1) & ~(kLargePage - 1);
    void *at = MapAligned(bytes);
    if (at == nullptr) {
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    cairo_surface_t *surface = cairo_image_surface_create_for_data(
        static_cast<unsigned char *>(at), CAIRO_FORMAT_ARGB32, width, height, stride);
    auto *mapping = new Mapping{at, bytes};
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &kMappingKey, mapping, Unmap) !=
            CAIRO_STATUS_SUCCESS) {
        // cairo's error surface holds nothing of ours.
        Unmap(mapping);
    }
    return surface;
}

#else

cairo_surface_t *CreateRasterSurface(int width, int height) {
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
}

#endif

} // namespace drawview

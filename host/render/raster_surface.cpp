// raster_surface.cpp: a process's first raster page mapped on its own, aligned for large pages.
#include "host/render/raster_surface.h"

#include <cstddef>
#include <cstdint>

// Under AddressSanitizer the pixels stay on its heap, where a read past them is caught.
// GCC says so by __SANITIZE_ADDRESS__, clang (the fuzzers' compiler) only by __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define DRAWHOST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRAWHOST_ASAN 1
#endif
#endif
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && !defined(DRAWHOST_ASAN)
#include <sys/mman.h>

#include <atomic>
#include <new>
#define DRAWHOST_LARGE_PAGES 1
#endif

namespace drawview {

#if DRAWHOST_LARGE_PAGES

namespace {

constexpr size_t kLargePage = size_t{2} << 20;
// Smaller pages gain little and would round up to a whole large page.
constexpr size_t kLargePagesFrom = size_t{1} << 20;

// Only the process's first page: a batch's or a long-lived host's later pages reuse the
// memory the heap got back from the pages before them, which is faulted in already (and
// measured faster so than a mapping of their own, kept or new).
std::atomic<bool> firstTaken{false};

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

// bytes (whole large pages) at an address aligned to one: the slack mapped around it for
// the alignment is given back at once.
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
    const size_t pixels =
        stride > 0 && height > 0 ? static_cast<size_t>(stride) * static_cast<size_t>(height) : 0;
    if (pixels < kLargePagesFrom || firstTaken.exchange(true)) {
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    const size_t bytes = (pixels + kLargePage - 1) & ~(kLargePage - 1);
    auto *mapping = new (std::nothrow) Mapping{MapAligned(bytes), bytes};
    if (mapping == nullptr || mapping->at == nullptr) {
        delete mapping;
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    cairo_surface_t *surface = cairo_image_surface_create_for_data(
        static_cast<unsigned char *>(mapping->at), CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // cairo's error surface holds nothing of ours.
        Unmap(mapping);
        return surface;
    }
    if (cairo_surface_set_user_data(surface, &kMappingKey, mapping, Unmap) !=
        CAIRO_STATUS_SUCCESS) {
        // Out of memory for the note that would unmap it: the surface would draw into
        // pages given back, so it goes, and the page comes from cairo after all.
        cairo_surface_destroy(surface);
        Unmap(mapping);
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    return surface;
}

#else

cairo_surface_t *CreateRasterSurface(int width, int height) {
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
}

#endif

} // namespace drawview

// pixbuf_module.cpp: the GdkPixbuf loader module: whole-file and incremental loading, format info.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include "drawing_pixbuf.h"

#include <cstdio>
#include <new>
#include <vector>

namespace {

using sgfpixbuf::Converted;
using sgfpixbuf::kMaxLoadBytes;

// One incremental load. The filter seeks, so the bytes are kept until the load ends and the
// drawing is drawn then, at the size the application asks for.
struct Context {
    GdkPixbufModuleSizeFunc size = nullptr;
    GdkPixbufModulePreparedFunc prepared = nullptr;
    GdkPixbufModuleUpdatedFunc updated = nullptr;
    gpointer user = nullptr;
    std::vector<uint8_t> bytes;
};

void TooLarge(GError **error) {
    g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                "Structured Graphics Format drawing: the file is larger than the %u MiB that "
                "the loader reads",
                static_cast<unsigned>(kMaxLoadBytes >> 20));
}

void SizeCallback(int *width, int *height, void *user) {
    auto *context = static_cast<Context *>(user);
    context->size(width, height, context->user);
}

GdkPixbuf *Load(FILE *file, GError **error) {
    std::vector<uint8_t> bytes;
    try {
        uint8_t chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
            if (bytes.size() + n > kMaxLoadBytes) {
                TooLarge(error);
                return nullptr;
            }
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
    } catch (const std::bad_alloc &) {
        TooLarge(error);
        return nullptr;
    }
    if (std::ferror(file)) {
        g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED,
                    "Structured Graphics Format drawing: the file could not be read");
        return nullptr;
    }
    return sgfpixbuf::DrawingToPixbuf(bytes.data(), bytes.size(), nullptr, nullptr, error).pixbuf;
}

gpointer BeginLoad(GdkPixbufModuleSizeFunc size, GdkPixbufModulePreparedFunc prepared,
                   GdkPixbufModuleUpdatedFunc updated, gpointer user, GError **error) {
    auto *context = new (std::nothrow) Context;
    if (context == nullptr) {
        g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                    "Structured Graphics Format drawing: not enough memory to begin loading");
        return nullptr;
    }
    context->size = size;
    context->prepared = prepared;
    context->updated = updated;
    context->user = user;
    return context;
}

gboolean LoadIncrement(gpointer data, const guchar *buf, guint size, GError **error) {
    auto *context = static_cast<Context *>(data);
    if (context->bytes.size() + size > kMaxLoadBytes) {
        TooLarge(error);
        return FALSE;
    }
    try {
        context->bytes.insert(context->bytes.end(), buf, buf + size);
    } catch (const std::bad_alloc &) {
        TooLarge(error);
        return FALSE;
    }
    // Say at once when the bytes cannot begin a drawing, rather than keep them to the end.
    if (!sgfpixbuf::CouldBeDrawing(context->bytes.data(), context->bytes.size())) {
        g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_UNKNOWN_TYPE,
                    "Structured Graphics Format drawing: the file does not begin with a "
                    "drawing's leading bytes 0x01 0xFF");
        return FALSE;
    }
    return TRUE;
}

gboolean StopLoad(gpointer data, GError **error) {
    auto *context = static_cast<Context *>(data);
    Converted converted = sgfpixbuf::DrawingToPixbuf(
        context->bytes.data(), context->bytes.size(),
        context->size != nullptr ? SizeCallback : nullptr, context, error);
    gboolean ok = converted.pixbuf != nullptr || converted.sizeOnly;
    if (converted.pixbuf != nullptr) {
        const int width = gdk_pixbuf_get_width(converted.pixbuf);
        const int height = gdk_pixbuf_get_height(converted.pixbuf);
        if (context->prepared != nullptr) {
            context->prepared(converted.pixbuf, nullptr, context->user);
        }
        if (context->updated != nullptr) {
            context->updated(converted.pixbuf, 0, 0, width, height, context->user);
        }
        g_object_unref(converted.pixbuf);
    }
    delete context;
    return ok;
}

} // namespace

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule *module) {
    module->load = Load;
    module->begin_load = BeginLoad;
    module->stop_load = StopLoad;
    module->load_increment = LoadIncrement;
}

G_MODULE_EXPORT void fill_info(GdkPixbufFormat *info) {
    // Every version byte is valid (0 and 1 plain bodies, 2 and above run-length encoded), so
    // the signature is the two leading bytes alone.
    static GdkPixbufModulePattern signature[] = {
        {const_cast<char *>("\x01\xff"), nullptr, 100},
        {nullptr, nullptr, 0},
    };
    static const gchar *mimeTypes[] = {"image/x-structured-graphics", nullptr};
    static const gchar *extensions[] = {"sgf", nullptr};
    info->name = const_cast<gchar *>("sgf");
    info->signature = signature;
    info->description = const_cast<gchar *>("Structured Graphics Format drawing");
    info->mime_types = const_cast<gchar **>(mimeTypes);
    info->extensions = const_cast<gchar **>(extensions);
    // Instances share nothing: each load has its own context, filter instance and cairo
    // surface; the filter is loaded once under a once-flag; drawview's font cache and
    // session registry take locks, and fontconfig and cairo are thread-safe.
    info->flags = GDK_PIXBUF_FORMAT_SCALABLE | GDK_PIXBUF_FORMAT_THREADSAFE;
    info->license = const_cast<gchar *>("MIT");
}

} // extern "C"

// odg_module.cpp: the ODG writer's table, the one entry point of its module.
#include "host/odg/odg_module.h"
#include "host/odg/odf_package.h"
#include "host/odg/odg_document.h"

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

// A document, and what its calls left: the generator's libraries may throw (memory, most of
// all), and nothing of theirs may unwind into the engine, so a throw ends the document and
// its message is kept for finish.
struct OdgWriter {
    std::unique_ptr<drawview::OdgDocument> document;
    std::vector<uint8_t> bytes;
    std::string error;
};

namespace {

void Failed(OdgWriter *w, const char *why) {
    if (w->error.empty()) {
        w->error = std::string("the ODG writer failed: ") + why;
    }
    w->document.reset();
}

template <typename Fn> void Guarded(OdgWriter *w, Fn &&fn) {
    if (w->document == nullptr) {
        return;
    }
    try {
        fn(*w->document);
    } catch (const std::exception &e) {
        Failed(w, e.what());
    } catch (...) {
        Failed(w, "an unknown error");
    }
}

OdgWriter *Open(const VwDrawingHeader *header, int flat, uint64_t maxBytes) {
    try {
        auto w = std::make_unique<OdgWriter>();
        w->document = std::make_unique<drawview::OdgDocument>(*header, flat != 0, maxBytes);
        return w.release();
    } catch (...) {
        return nullptr;
    }
}

void Figure(OdgWriter *w, const OdgShape *shape) {
    Guarded(w, [&](drawview::OdgDocument &d) { d.Figure(*shape); });
}

void Text(OdgWriter *w, const OdgText *text) {
    Guarded(w, [&](drawview::OdgDocument &d) { d.Text(*text); });
}

void OpenGroup(OdgWriter *w) {
    Guarded(w, [](drawview::OdgDocument &d) { d.OpenGroup(); });
}

void CloseGroup(OdgWriter *w) {
    Guarded(w, [](drawview::OdgDocument &d) { d.CloseGroup(); });
}

uint64_t LeftOut(const OdgWriter *w) { return w->document != nullptr ? w->document->LeftOut() : 0; }

int Finish(OdgWriter *w, int64_t unixTime, const uint8_t **bytes, size_t *size,
           const char **error) {
    bool done = false;
    Guarded(w, [&](drawview::OdgDocument &d) {
        done = d.Finish(drawview::PackageTime(unixTime), w->bytes, w->error);
    });
    if (!done && w->error.empty()) {
        w->error = "the ODG writer failed";
    }
    *bytes = w->bytes.data();
    *size = w->bytes.size();
    *error = w->error.c_str();
    return done ? 1 : 0;
}

void Close(OdgWriter *w) { delete w; }

constexpr OdgWriterTable kTable = {
    kOdgWriterVersion,
    sizeof(OdgWriterTable),
    Open,
    Figure,
    Text,
    OpenGroup,
    CloseGroup,
    LeftOut,
    Finish,
    Close,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const OdgWriterTable *
DrawOdgWriter(uint32_t version) {
    return version == kOdgWriterVersion ? &kTable : nullptr;
}

// odg_module.h: the table of function references through which the engine drives the ODG
// writer, which lives in a loadable module of its own wherever the host can load one.
#pragma once

#include "host/render/figure.h"
#include "host/render/geometry.h"

#include <drawfilter/drawfilter.h>

#include <cairo.h>

#include <cstddef>
#include <cstdint>

// Only plain data crosses: pointers, numbers, and the figure's own plain structs (a path step,
// a pen, a fill), which both sides take from this tree's headers. The module is built from the
// same tree as the engine that loads it; the version and the table's size still guard against
// a stale file at the module's place.
extern "C" {

// A figure, its path a run of steps the caller keeps while the call lasts.
struct OdgShape {
    const drawview::PathStep *path;
    size_t steps;
    uint8_t closed; // only a closed figure is filled
    uint8_t fills;  // closed, with a fill that paints
    drawview::FigurePen pen;
    drawview::FigureFill fill;
    cairo_matrix_t transform; // drawing units to the page's drawing units
};

// A text run with what its layout measured (reference units, at the layout's k drawing units
// per reference unit).
struct OdgText {
    const char *utf8; // size bytes, not zero-terminated
    size_t size;
    const char *family; // the installed face's family, zero-terminated
    drawview::PointD at;
    double angle; // radians, cairo's sense
    uint32_t colour;
    uint8_t bold, italic, underline, strikeOut;
    double k;
    double ascent, descent, advance;
    double dx, dy; // the alignment's shift
};

struct OdgWriter; // one document, the module's own

struct OdgWriterTable {
    uint32_t version; // kOdgWriterVersion
    uint32_t size;    // sizeof(OdgWriterTable) as the module was built
    // A document for the drawing's page; flat: one XML document, else a zipped package. Once
    // its XML passes maxBytes, later figures and text runs are left out (counted). Null when
    // the writer cannot be made.
    OdgWriter *(*open)(const VwDrawingHeader *header, int flat, uint64_t maxBytes);
    void (*figure)(OdgWriter *writer, const OdgShape *shape);
    void (*text)(OdgWriter *writer, const OdgText *text);
    void (*openGroup)(OdgWriter *writer);
    void (*closeGroup)(OdgWriter *writer);
    uint64_t (*leftOut)(const OdgWriter *writer);
    // Ends the document: 1 with its bytes (the writer's until close), or 0 with a message
    // (the writer's too). A package's entries carry the time unixTime gives (seconds since
    // 1970, UTC; 1980-01-01, the first a zip holds, for anything before).
    int (*finish)(OdgWriter *writer, int64_t unixTime, const uint8_t **bytes, size_t *size,
                  const char **error);
    void (*close)(OdgWriter *writer);
};

// The module's one exported symbol: its table when it speaks version, else null.
const OdgWriterTable *DrawOdgWriter(uint32_t version);
using OdgWriterEntry = const OdgWriterTable *(*)(uint32_t version);

} // extern "C"

inline constexpr uint32_t kOdgWriterVersion = 1;
inline constexpr const char *kOdgWriterSymbol = "DrawOdgWriter";

/* items.h: the catalogue of output items and the style values their payloads carry. */
/*
 * Every fact a host needs to take an item apart is written once here, as a list macro
 * that a host expands into whatever it needs: an enum, a name table, size checks, a
 * dispatch table. drawfilter.h includes this header and derives its VW_ITEM_ codes
 * from it; including either header gives both. Compiles as C and as C++.
 *
 * VW_ITEM_CATALOGUE(X) calls X once per item code, in code order:
 *
 *   X(symbol, code, name, routine, smallest, largest, head, element, payload)
 *
 *   symbol    the code's constant is VW_ITEM_<symbol> (drawfilter.h)
 *   code      the item code
 *   name      a short lower-case name, as text
 *   routine   the output routine id it arrives through: SoRtnStateItem for the
 *             attribute items, SoRtnDrawItem for the figure items (drawfilter.h)
 *   smallest  the smallest payload size the filter delivers, in bytes
 *   largest   the largest
 *   head      bytes of the fixed part that opens the payload (all of it when the
 *             payload has a fixed size): what a host reads before any element
 *   element   bytes of each repeated element after the head, 0 when there are none;
 *             the size is then head + element x n
 *   payload   the layout, a token:
 *               FONT          a VwFontDesc
 *               PEN           a VwPen
 *               FILL          a VwFill
 *               COLOUR        a 32-bit colour, red in bits 0-7, green 8-15, blue 16-23
 *               VALUE         an unsigned 16-bit value
 *               TRANSFORMS    a 16-bit count, then that many VwTransformEntry
 *               FOUR_POINTS   two corners of a bounding box, then a start and an end point
 *               TWO_POINTS    two corners of a bounding box
 *               LINE          the two ends of a line
 *               CORNERED      two corners of a bounding box, then a point whose x and y
 *                             both hold the corner size
 *               POINTS_BEGIN  the poly kind (VW_POLY_), then the list's point count,
 *                             both unsigned 16-bit
 *               POINTS        n points (VwPoint), 1 to 128 of them
 *               BRACKET       a VwBracketHeader, then its count of VwTransformEntry
 *               TEXT          a VwTextHeader, then the characters, no terminator
 *               NONE          no payload: the size is 0 and the payload reference null
 *
 * An item whose size lies outside smallest..largest, or whose code is not in the
 * catalogue, does not come from this filter.
 */
#ifndef DRAWFILTER_ITEMS_H
#define DRAWFILTER_ITEMS_H

/* clang-format off */
#define VW_ITEM_CATALOGUE(X)                                                                       \
    X(FONT,         0x100, "font",              SoRtnStateItem, 50,  50,  50, 0,  FONT)            \
    X(PEN,          0x101, "pen",               SoRtnStateItem, 12,  12,  12, 0,  PEN)             \
    X(FILL,         0x102, "fill",              SoRtnStateItem, 12,  12,  12, 0,  FILL)            \
    X(TEXT_COLOUR,  0x106, "text-colour",       SoRtnStateItem, 4,   4,   4,  0,  COLOUR)          \
    /* 1, at the start of every VwStreamRead */                                                    \
    X(READ_START,   0x107, "read-start",        SoRtnStateItem, 2,   2,   2,  0,  VALUE)           \
    /* 1 or 2 entries; a lone entry with flags TransformReset ends the ones before */              \
    X(TRANSFORMS,   0x109, "transforms",        SoRtnStateItem, 34,  66,  2,  32, TRANSFORMS)      \
    /* 1 when a kind-27 group's span opens, 0 when it closes */                                    \
    X(SPAN_STATE,   0x10a, "span-state",        SoRtnStateItem, 2,   2,   2,  0,  VALUE)           \
    X(SHAPE4_0,     0x300, "arc",               SoRtnDrawItem,  16,  16,  16, 0,  FOUR_POINTS)     \
    X(SHAPE4_13,    0x301, "chord",             SoRtnDrawItem,  16,  16,  16, 0,  FOUR_POINTS)     \
    X(SHAPE2_3,     0x303, "ellipse",           SoRtnDrawItem,  8,   8,   8,  0,  TWO_POINTS)      \
    X(LINE,         0x305, "line",              SoRtnDrawItem,  8,   8,   8,  0,  LINE)            \
    X(SHAPE4_9,     0x306, "pie",               SoRtnDrawItem,  16,  16,  16, 0,  FOUR_POINTS)     \
    X(POINTS_BEGIN, 0x307, "points-begin",      SoRtnDrawItem,  4,   4,   4,  0,  POINTS_BEGIN)    \
    X(POINTS_END,   0x308, "points-end",        SoRtnDrawItem,  0,   0,   0,  0,  NONE)            \
    X(SHAPE2_10,    0x309, "rectangle",         SoRtnDrawItem,  8,   8,   8,  0,  TWO_POINTS)      \
    /* 0 to 2 entries */                                                                           \
    X(GROUP_BEGIN,  0x30a, "group-begin",       SoRtnDrawItem,  12,  76,  12, 32, BRACKET)         \
    X(GROUP_END,    0x30b, "group-end",         SoRtnDrawItem,  0,   0,   0,  0,  NONE)            \
    X(GROUP_MARK,   0x30c, "group-mark",        SoRtnDrawItem,  0,   0,   0,  0,  NONE)            \
    /* 3 after a group closed at the top level, 1 after a kind-27 group */                         \
    X(GROUP_CLOSED, 0x30d, "group-closed",      SoRtnDrawItem,  2,   2,   2,  0,  VALUE)           \
    X(SPAN_BEGIN,   0x30e, "span-begin",        SoRtnDrawItem,  12,  76,  12, 32, BRACKET)         \
    X(SPAN_END,     0x30f, "span-end",          SoRtnDrawItem,  0,   0,   0,  0,  NONE)            \
    X(CORNERED,     0x310, "rounded-rectangle", SoRtnDrawItem,  12,  12,  12, 0,  CORNERED)        \
    /* up to 504 characters: the filter builds it in a 512-byte buffer */                          \
    X(TEXT,         0x312, "text",              SoRtnDrawItem,  8,   512, 8,  1,  TEXT)            \
    X(POINTS,       0x313, "points",            SoRtnDrawItem,  4,   512, 0,  4,  POINTS)          \
    X(SHAPE4_14,    0x31f, "arc",               SoRtnDrawItem,  16,  16,  16, 0,  FOUR_POINTS)

/*
 * The values that payloads carry, one list per field: X(constant, value, name). Each
 * list's constants are declared below; a host that prints or parses them takes the
 * names from the same rows.
 */

/* VwPen.style. 4 is never delivered. */
#define VW_PEN_STYLES(X)                                                                           \
    X(VW_PEN_SOLID,    0, "solid")                                                                 \
    X(VW_PEN_DASH,     1, "dash")                                                                  \
    X(VW_PEN_DOT,      2, "dot")                                                                   \
    X(VW_PEN_DASH_DOT, 3, "dash-dot")                                                              \
    X(VW_PEN_NONE,     5, "none")

/* VwFill.style. */
#define VW_FILL_STYLES(X)                                                                          \
    X(VW_FILL_SOLID,   0, "solid")                                                                 \
    X(VW_FILL_HOLLOW,  1, "hollow")                                                                \
    X(VW_FILL_HATCHED, 2, "hatched")

/* VwFill.hatch, when the style is VW_FILL_HATCHED. */
#define VW_HATCHES(X)                                                                              \
    X(VW_HATCH_HORIZONTAL,        0, "horizontal")                                                 \
    X(VW_HATCH_VERTICAL,          1, "vertical")                                                   \
    X(VW_HATCH_FORWARD_DIAGONAL,  2, "forward-diagonal")                                           \
    X(VW_HATCH_BACKWARD_DIAGONAL, 3, "backward-diagonal")                                          \
    X(VW_HATCH_CROSS,             4, "cross")                                                      \
    X(VW_HATCH_DIAGONAL_CROSS,    5, "diagonal-cross")

/* The poly kind of item VW_ITEM_POINTS_BEGIN. The curves are cubic Bezier: the first
   point, then control, control and end point for each segment. The smooth ones pass
   through every point. */
#define VW_POLY_KINDS(X)                                                                           \
    X(VW_POLY_POLYLINE,      1, "polyline")                                                        \
    X(VW_POLY_POLYGON,       2, "polygon")                                                         \
    X(VW_POLY_OPEN_CURVE,    3, "open-curve")                                                      \
    X(VW_POLY_CLOSED_CURVE,  4, "closed-curve")                                                    \
    X(VW_POLY_OPEN_SMOOTH,   5, "open-smooth")                                                     \
    X(VW_POLY_CLOSED_SMOOTH, 6, "closed-smooth")

/* VwTextHeader.alignment is one horizontal value plus one vertical value; the masks
   pick each part out. */
#define VW_ALIGN_HORIZONTALS(X)                                                                    \
    X(VW_ALIGN_LEFT,   0, "left")                                                                  \
    X(VW_ALIGN_RIGHT,  2, "right")                                                                 \
    X(VW_ALIGN_CENTRE, 6, "centre")
#define VW_ALIGN_VERTICALS(X)                                                                      \
    X(VW_ALIGN_TOP,      0,  "top")                                                                \
    X(VW_ALIGN_BOTTOM,   8,  "bottom")                                                             \
    X(VW_ALIGN_BASELINE, 24, "baseline")

/* VwTransformEntry.flags, one bit each: which fields of the entry apply. */
#define VW_TRANSFORM_FLAGS(X)                                                                      \
    X(TransformReset,  0x01, "reset")    /* none: the transforms before no longer apply */         \
    X(TransformRotate, 0x02, "rotate")   /* angle */                                               \
    X(TransformShiftX, 0x04, "shift-x")  /* shiftX */                                              \
    X(TransformShiftY, 0x08, "shift-y")  /* shiftY */                                              \
    X(TransformScaleX, 0x10, "scale-x")  /* scaleXNew / scaleXOld */                               \
    X(TransformScaleY, 0x20, "scale-y")  /* scaleYNew / scaleYOld */
/* clang-format on */

/* The constants of the value lists. */
#define VW_VALUE_CONSTANT_(constant, value, name) constant = value,
enum { VW_PEN_STYLES(VW_VALUE_CONSTANT_) };
enum { VW_FILL_STYLES(VW_VALUE_CONSTANT_) };
enum { VW_HATCHES(VW_VALUE_CONSTANT_) };
enum { VW_POLY_KINDS(VW_VALUE_CONSTANT_) };
/* One enum for both parts, so that C++ may add a horizontal and a vertical value. */
enum {
    VW_ALIGN_HORIZONTALS(VW_VALUE_CONSTANT_) VW_ALIGN_VERTICALS(VW_VALUE_CONSTANT_)
        VW_ALIGN_HORIZONTAL_MASK = 6,
    VW_ALIGN_VERTICAL_MASK = 24
};
enum { VW_TRANSFORM_FLAGS(VW_VALUE_CONSTANT_) };
#undef VW_VALUE_CONSTANT_

#endif /* DRAWFILTER_ITEMS_H */

/* The routine ids the catalogue names, and the item codes derived from it. */
#include "drawfilter.h"

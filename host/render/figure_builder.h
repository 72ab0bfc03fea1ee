// figure_builder.h: items to figures and text runs, as pure functions of the items and of
// the attributes in force; nothing here measures or draws.
#pragma once

#include "host/render/figure.h"

#include <cstdint>
#include <vector>

namespace drawview {

// The attributes in force when a figure item comes.
struct FigureStyle {
    VwPen pen{};
    VwFill fill{};
    double pageScale = 1; // surface units per drawing unit: a hairline's dashes are in them
};

// The pen and fill of a figure. The dash pattern comes from a unit u: dash 4u on 2u off,
// dot u u, dash-dot 4u 2u u 2u; a hairline dashes in surface units, a wide pen in the
// figure's own.
void ApplyStyle(const FigureStyle &style, Figure &figure);

// Whether the code is one of the figures of fixed points (four-point, two-point, line).
bool IsShapeItem(uint16_t code);

// The path of a figure of fixed points. False when the item is too short or is not one of
// them; a box with no width or height gives an empty path (a figure with nothing in it).
bool ShapePath(uint16_t code, const uint8_t *payload, uint16_t size, Figure &figure);

// The path of a point list of the given kind.
void PointListPath(uint16_t kind, const std::vector<PointD> &points, Figure &figure);

// A text item's run, with the reference point not yet transformed. False when the item is
// too short or holds no printable character.
bool TextRunOf(const uint8_t *payload, uint16_t size, const VwFontDesc &font, TextRun &run);

} // namespace drawview

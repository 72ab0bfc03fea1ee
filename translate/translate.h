// translate.h: what the record families of the translation share with each other.
#pragma once

#include "interface/instance.h"
#include "interface/routines.h"
#include "stream/data_bytes.h"
#include "stream/input_stream.h"

#include <array>
#include <cstdint>

// Record types. The types without a name of their own in the format are named by what
// their bodies hold.
enum : uint8_t {
    RecBackgroundColour = 1,
    RecFaceName = 2,
    RecDroppedBody = 4, // a body read whole and dropped
    RecTwoNumbers = 5,  // two 16-bit numbers, not used
    RecPointData = 6,
    RecObject = 7,
    RecTextString = 8,
    RecExtent = 14,
    RecOneByte17 = 17, // one data byte, not used
    RecHeaderEnd = 20, // no body the filter reads; the header records come before it
    RecFontEntry = 21,
    RecExtentSize = 27,
    RecTextHeader = 31,
    RecObjectVersion = 33,
    RecTextLine = 34,
    RecEndOfDrawing = 254,
    RecOneByte255 = 255, // one data byte, not used
};

// Object kinds: the kind byte of a RecObject record. The figures are named by what the host
// is given to draw; groups by the number the format knows them by, since each of the four
// closes differently (kind 17 restores the fill and pen, kind 27 opens a span).
enum : int16_t {
    KindArc = 0,
    KindPolygon = 1,
    KindSpan = 2,
    KindEllipse = 3,
    KindSkipped4 = 4, // kinds without a section the filter reads: nothing drawn
    KindTextString = 5,
    KindLine = 6,
    KindSkipped7 = 7,
    KindPolyline = 8,
    KindPie = 9,
    KindRectangle = 10,
    KindRoundedRectangle = 11,
    KindSkipped12 = 12,
    KindChord = 13,
    KindArc14 = 14,
    KindClosedSmooth3 = 15, // three points of a closed smooth curve
    KindClosedSmooth = 16,
    KindGroup17 = 17,
    KindSmooth3 = 18, // three points of an open smooth curve
    KindSmooth = 19,
    KindGroup20 = 20,
    KindSkipped21 = 21,
    KindNotDrawn22 = 22, // kinds whose section is read but never drawn
    KindCurve = 23,
    KindClosedCurve = 24,
    KindTextBlock = 25,
    KindNotDrawn26 = 26,
    KindGroup27 = 27,
    KindGroup28 = 28,
    KindTextBlock29 = 29,
    kObjectKinds = 30, // every other kind, negative ones included, is read as kind 4 is
};

// ---- The object kind table: what a kind reads and delivers, one row a kind ----
struct KindLayout; // the kind section's reader and begin item (object_records.cpp)

// Whether the kind section begins with fill data, and whether item 0x102 gives it out.
enum KindFill : uint8_t { FillNone, FillUnsent, FillSent };
// Where the object's point list begins, if it has one; its item 0x307 carries the row's
// poly kind (1 polyline, 2 polygon, 3 open curve, 4 closed curve, 5 open smooth curve,
// 6 closed smooth curve). A point record after an object without one is read and dropped.
enum KindPoints : uint8_t { PointsNone, PointsInSection, PointsInRecord };
// When the object asks for item 0x30c after its record: after its figure, when the
// innermost open group is of kind 17; after its point list, inside any group.
enum KindMark : uint8_t { MarkNever, MarkInGroup17, MarkInGroup };
// Text kinds read the style byte as text style flags, and a text block moves its origin
// by the rotation of trailing group A instead of rotating.
enum KindText : uint8_t { TextNone, TextSingle, TextBlock };

struct ObjectKind {
    int16_t kind;
    const KindLayout *layout;
    KindFill fill;
    uint16_t figure; // the figure item; nonzero: the record completes the object
    uint16_t figureSize;
    uint16_t polyKind; // VW_POLY_*, or 0 for a kind without a point list of its own
    KindPoints points;
    KindMark mark;
    KindText text;
};

// The row of a kind; kinds outside 0 to 29 share the row of kind 4.
const ObjectKind &ObjectKindOf(int16_t kind);

// One record as its handler sees it.
struct RecordCall {
    VwInstance *instance;
    VwInputStream *stream;
    int32_t length;      // the framed body length, 0 to 65,535
    bool objectComplete; // set by a handler whose record finished a drawing object
    int16_t stopFlag;    // nonzero ends the VwStreamRead call after this record
};
using RecordHandler = void (*)(RecordCall &call);

// The framing bytes of one record, read straight from the stream.
struct RecordFrame {
    int32_t length; // unsigned 16-bit
    uint8_t type;
};

// Frames the next record. False when a framing read met the end of the data: the
// record ends there, with no further framing byte read.
bool RecordFrameRead(VwInputStream *stream, RecordFrame *frame);

// ---- Items shared by several families ----
// Items whose payload is one unsigned 16-bit value, lent from a local.
inline void EmitValueItem(VwInstance *instance, bool stateItem, uint16_t code, uint16_t value) {
    if (stateItem) {
        EmitStateItem(instance, code, sizeof value, &value);
    } else {
        EmitDrawItem(instance, code, sizeof value, &value);
    }
}
void EmitPen(VwInstance *instance);
void EmitFill(VwInstance *instance);
// Item 0x109: the transformCount pending entries of transformEntries.
void EmitTransforms(VwInstance *instance);
// Item 0x30a or 0x30e: the box (left, top, right, bottom) and count transform entries.
void EmitBracket(VwInstance *instance, uint16_t code, const int16_t box[4], int16_t count,
                 const VwTransformEntry *entries);

// ---- Values built from the file's fields ----
// Coordinates are 16-bit and wrap: the sums and differences are taken modulo 2^16.
inline int16_t Add16(int16_t a, int16_t b) { return static_cast<int16_t>(a + b); }
inline int16_t Sub16(int16_t a, int16_t b) { return static_cast<int16_t>(a - b); }
// A colour as the host takes it: red in the low byte, then green and blue.
inline uint32_t ColourOf(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint32_t>(red) | (static_cast<uint32_t>(green) << 8) |
           (static_cast<uint32_t>(blue) << 16);
}

// ---- Line and fill attributes ----
// The fill data: the fill code, red, green, blue and a byte not used.
inline constexpr int32_t kFillBytes = 5;
void FillRead(VwInstance *instance);
// Line style (style byte AND 7) to pen style: 0 to 3 and 5 as their pen styles; line
// style 4 draws dash-dot too; 6 and 7 draw solid.
inline constexpr std::array<uint16_t, 8> kPenStyles = {
    VW_PEN_SOLID,    VW_PEN_DASH, VW_PEN_DOT,   VW_PEN_DASH_DOT,
    VW_PEN_DASH_DOT, VW_PEN_NONE, VW_PEN_SOLID, VW_PEN_SOLID};

// Fill type (the high nibble of the fill code) to fill style: 0x0 hollow, 0xC
// hatched, every other type solid.
inline constexpr std::array<uint16_t, 16> kFillStyles = {
    VW_FILL_HOLLOW,  VW_FILL_SOLID, VW_FILL_SOLID, VW_FILL_SOLID, VW_FILL_SOLID, VW_FILL_SOLID,
    VW_FILL_SOLID,   VW_FILL_SOLID, VW_FILL_SOLID, VW_FILL_SOLID, VW_FILL_SOLID, VW_FILL_SOLID,
    VW_FILL_HATCHED, VW_FILL_SOLID, VW_FILL_SOLID, VW_FILL_SOLID};
inline constexpr uint8_t kLastHatch = 5; // diagonal cross; higher patterns draw horizontal

inline uint16_t PenStyleFor(uint8_t styleByte) { return kPenStyles[styleByte & 7]; }

// From bytes already read. Inline: every object with fill data comes through here.
inline void FillFrom(const uint8_t *bytes, VwInstance *instance) {
    VwFill &fill = instance->s.currentFill;
    const uint8_t code = bytes[0];
    fill.style = kFillStyles[code >> 4];
    // The pattern counts only for hatched fills; chosen without a branch, since fill codes
    // change from object to object.
    const uint8_t pattern = code & 0x0F;
    const bool hatched = fill.style == VW_FILL_HATCHED && pattern <= kLastHatch;
    fill.hatch = static_cast<uint16_t>(pattern & -static_cast<int>(hatched));
    fill.colour = ColourOf(bytes[1], bytes[2], bytes[3]);
}

// ---- Objects ----
int32_t ObjectRecordRead(int32_t length, VwInputStream *stream, VwInstance *instance);
void RecObjectRead(RecordCall &call);

// ---- Point lists ----
int32_t PointListBegin(VwInputStream *stream, VwInstance *instance);
void PointListRead(int32_t deliver, VwInputStream *stream, VwInstance *instance);

// ---- Groups and spans ----
// Stack tops as a forged saved state cannot misuse them: a level outside its stack
// reads as "none open".
inline int16_t GroupLevelOf(const VwInstance *instance) {
    int16_t level = instance->s.save.groupLevel;
    return level < -1 || level >= kGroupLevels ? -1 : level;
}
inline int16_t SpanTopOf(const VwInstance *instance) {
    int16_t top = instance->s.save.spanTop;
    return top < -1 || top >= kSpanLevels ? -1 : top;
}
// Asked after every figure, inside groups and out in no order: the frame is read in any case
// (the first one when none is open), so that only the answer follows the data.
inline bool KindSeventeenGroupOpen(const VwInstance *instance) {
    const int16_t level = GroupLevelOf(instance);
    const bool open = level >= 0;
    const bool seventeen = instance->s.save.groupFrames[open ? level : 0].kind == KindGroup17;
    return open & seventeen;
}
// Opens the next group or span level; false, with nothing written, when the stack is full.
bool GroupLevelOpen(VwInstance *instance);
bool SpanLevelOpen(VwInstance *instance);
// Counts a finished object against the innermost open group or span, closing what it
// finishes.
void GroupObjectCount(VwInstance *instance);
inline void GroupObjectDone(VwInstance *instance) {
    // Most objects are drawn at the top level, outside any span: nothing to count.
    // Both below 0: one test of their sign bits together.
    if ((instance->s.save.groupLevel & instance->s.save.spanTop) < 0) {
        return;
    }
    GroupObjectCount(instance);
}

// ---- Fonts and text ----
// The text alignment codes of the records, as the alignment flag values the host takes.
// Horizontal: a kind-5 record's alignment byte AND 3. Vertical: the same byte AND 0x1C,
// or a text header's signed code, which sets the whole alignment (left-aligned) from it.
// kAlignmentKept: the code changes nothing, and the previous text's part stays.
inline constexpr int16_t kAlignmentKept = -1;
inline constexpr std::array<int16_t, 4> kHorizontalAlignments = {VW_ALIGN_LEFT, VW_ALIGN_CENTRE,
                                                                 VW_ALIGN_RIGHT, kAlignmentKept};
inline constexpr std::array<int16_t, 32> kVerticalAlignments = [] {
    std::array<int16_t, 32> codes{};
    codes.fill(kAlignmentKept);
    codes[0] = VW_ALIGN_TOP;
    codes[4] = VW_ALIGN_BOTTOM;
    codes[8] = VW_ALIGN_BOTTOM;
    codes[16] = VW_ALIGN_BASELINE;
    return codes;
}();
inline int16_t VerticalAlignmentOf(int32_t code) {
    return code >= 0 && code < static_cast<int32_t>(kVerticalAlignments.size())
               ? kVerticalAlignments[static_cast<size_t>(code)]
               : kAlignmentKept;
}
void FontSelect(uint8_t id, VwInstance *instance);
void StyleFlagsApply(uint8_t flags, VwInstance *instance);
void RecFaceNameRead(RecordCall &call);
void RecTextStringRead(RecordCall &call);
void RecFontEntryRead(RecordCall &call);
void RecTextHeaderRead(RecordCall &call);
void RecTextLineRead(RecordCall &call);

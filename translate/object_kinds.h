// object_kinds.h: the object records' kind table and kind sections: what each kind reads
// and delivers. Read by the object reader alone (object_records.cpp), whose readers are
// compiled from the table's rows.
#pragma once

#include "translate/translate.h"

#include <array>
#include <cstring>

namespace {

// Body layout: a 34-byte header, a 21-byte kind section, then trailing groups.
constexpr int32_t kHeaderBytes = 34;
constexpr int32_t kSectionBytes = 21;
constexpr int32_t kSectionEnd = kHeaderBytes + kSectionBytes; // 55
constexpr int32_t kTrailingAEnd = 68;
constexpr int32_t kTrailingBytes = kTrailingAEnd - kSectionEnd; // 13

} // namespace

// The state of one object record while it is read.
struct ObjectRead {
    VwInstance *instance;
    VwInputStream *stream;
    int16_t kind;
    int16_t x1;
    int16_t y1;
    int16_t width;  // x2 - x1, wrapped
    int16_t height; // y2 - y1, wrapped
    bool levelOpened;
    int16_t cornerLimit; // of a two-point shape's corners: stored from version 2 on
    // The kind section's bytes after its fill data (all of them for a kind without fill
    // data), taken in one piece; null for a section read as it comes.
    const uint8_t *rest;
};

// The reader of a kind section and the begin item of a group or span, shared by the kinds
// of one section layout.
struct KindLayout {
    int32_t (*section)(ObjectRead &); // the bytes of the section it used, fill data included
    void (*bracket)(ObjectRead &);    // group or span begin
    bool streamed; // an item goes out inside the section, so it is read as it comes
};

namespace {

// A little-endian 16-bit field at offset of a fixed layout taken in one piece.
int16_t At16(const uint8_t *bytes, int32_t offset) {
    return static_cast<int16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

void Drop16(ObjectRead &o) { ReadNumber16(o.stream, o.instance); }
// The point at offset of rest, into pointBuffer[index].
void PointAt(ObjectRead &o, int index, int32_t offset) {
    o.instance->s.pointBuffer[index] = {At16(o.rest, offset), At16(o.rest, offset + 2)};
}

// ---- Kind sections: each reads its layout and returns the bytes it used. A section that
// begins with fill data finds the rest of it in rest, at offsets from the fill's end ----

// Four-point shapes: fill, then four points delivered third, fourth, first, second.
int32_t FourPointSection(ObjectRead &o) {
    PointAt(o, 2, 0);
    PointAt(o, 3, 4);
    PointAt(o, 0, 8);
    PointAt(o, 1, 12);
    return 21;
}

// Poly figures: fill and a count; the points follow in a RecPointData record.
int32_t PolySection(ObjectRead &o) {
    o.instance->s.stringsLeft = At16(o.rest, 2); // after a number not used
    return 9;
}

// A span over the next top-level objects.
int32_t SpanSection(ObjectRead &o) {
    // A 17th span is refused: its count is read and dropped.
    o.levelOpened = SpanLevelOpen(o.instance);
    const uint16_t count = static_cast<uint16_t>(At16(o.rest, 4)); // after a 32-bit number
    if (o.levelOpened) {
        VwSaveData &save = o.instance->s.save;
        save.spanObjectsLeft[save.spanTop] = count;
    }
    return 6;
}

// Two-point shapes: fill, two points, and the corner limit that version 2 and later store.
int32_t TwoPointSection(ObjectRead &o) {
    PointAt(o, 0, 0);
    PointAt(o, 1, 4);
    if (o.instance->s.objectVersion >= 2) {
        o.cornerLimit = At16(o.rest, 8);
        return 15;
    }
    return 13;
}

// The rounded rectangle's corners are a third of the smaller side, at most the limit.
int32_t CorneredSection(ObjectRead &o) {
    int32_t used = TwoPointSection(o);
    VwPoint *points = o.instance->s.pointBuffer;
    int16_t corner = static_cast<int16_t>(Sub16(points[1].y, points[0].y) / 3);
    int16_t across = static_cast<int16_t>(Sub16(points[1].x, points[0].x) / 3);
    corner = across < corner ? across : corner;
    corner = o.cornerLimit < corner ? o.cornerLimit : corner;
    points[2] = {corner, corner};
    return used;
}

// A line, delivered second point first.
int32_t LineSection(ObjectRead &o) {
    PointAt(o, 1, 0);
    PointAt(o, 0, 4);
    return 11; // three bytes not used
}

// Three-point figures: fill and three points.
int32_t ThreePointSection(ObjectRead &o) {
    PointAt(o, 0, 0);
    PointAt(o, 1, 4);
    PointAt(o, 2, 8);
    return 17;
}

// Groups: fill and the count of the next members that finish.
int32_t GroupSection(ObjectRead &o) {
    VwInstanceOwn &s = o.instance->s;
    // A 25th level is refused: no frame, no counter, the member count dropped.
    o.levelOpened = GroupLevelOpen(o.instance);
    if (o.levelOpened) {
        // The group's own fill and pen, as this record set them, for a kind-17 close.
        VwGroupFrame &frame = s.save.groupFrames[s.save.groupLevel];
        frame.kind = static_cast<uint8_t>(o.kind);
        frame.fillStyle = s.currentFill.style;
        frame.fillColour = s.currentFill.colour;
        frame.penStyle = s.currentPen.style;
        frame.penColour = s.currentPen.colour;
    }
    const uint16_t members = static_cast<uint16_t>(At16(o.rest, 4)); // after a 32-bit number
    if (o.levelOpened) {
        // Only the low byte counts: 300 members count as 44.
        s.save.groupMembersLeft[s.save.groupLevel] = static_cast<uint8_t>(members);
    }
    return 11;
}

// A single string; selects its font and sets the string's header.
int32_t TextStringSection(ObjectRead &o) {
    VwInstanceOwn &s = o.instance->s;
    // At 0, 9 and 15: numbers not used.
    FontSelect(o.rest[2], o.instance); // replaces the style fields too
    s.textString.length = At16(o.rest, 3);
    s.fontDescription.height = At16(o.rest, 5);
    s.fontDescription.width = At16(o.rest, 7);
    s.fontDescription.escapement = s.objectAngle;
    s.fontDescription.orientation = s.objectAngle;
    s.textString.x = At16(o.rest, 11);
    s.textString.y = At16(o.rest, 13);
    // Alignment: bits 0-1 horizontal (left, centre, right; 3 keeps the previous
    // text's), bits 2-4 vertical (4 and 8 bottom, 16 baseline).
    const uint8_t alignment = o.rest[17];
    const int16_t horizontal = kHorizontalAlignments[alignment & 3];
    if (horizontal != kAlignmentKept) {
        s.textString.alignment = static_cast<uint16_t>(horizontal);
    }
    const int16_t vertical = VerticalAlignmentOf(alignment & 0x1C);
    if (vertical != kAlignmentKept) {
        s.textString.alignment |= static_cast<uint16_t>(vertical);
    }
    return 18;
}

// A text block. Its colour goes out at once; the shift moves the text origin instead of
// becoming a transform.
int32_t TextBlockSection(ObjectRead &o) {
    VwInstanceOwn &s = o.instance->s;
    Drop16(o);
    EmitStateItem(o.instance, VW_ITEM_TEXT_COLOUR, sizeof s.currentPen.colour,
                  &s.currentPen.colour);
    Drop16(o);
    ReadPoint(&s.textOrigin, o.stream, o.instance);
    VwTransformEntry &entry = s.transformEntries[1];
    if (s.objectOffset.x != 0) {
        entry.shiftX = 0;
        s.textOrigin.x = Add16(s.textOrigin.x, s.objectOffset.x);
        entry.flags &= static_cast<uint16_t>(~TransformShiftX);
    }
    if (s.objectOffset.y != 0) {
        entry.shiftY = 0;
        s.textOrigin.y = Add16(s.textOrigin.y, s.objectOffset.y);
        entry.flags &= static_cast<uint16_t>(~TransformShiftY);
    }
    if (entry.flags == 0) {
        s.transformCount = 0;
    } else {
        // What is left is a scale, about the shifted origin.
        entry.centreX = s.objectOffset.x;
        entry.centreY = s.objectOffset.y;
    }
    if (s.objectVersion >= 5) {
        Drop16(o);
        Drop16(o);
        Drop16(o);
        return 14;
    }
    return 8;
}

// Read, never drawn.
int32_t NotDrawnSection(ObjectRead &o) {
    PointAt(o, 0, 2);
    PointAt(o, 1, 6); // after a number; five numbers follow
    return 20;
}

// ---- Group and span begin items ----

// A group's box has its corner at the object's shift.
void GroupBegin(ObjectRead &o) {
    VwInstanceOwn &s = o.instance->s;
    if (o.levelOpened) {
        const int16_t box[4] = {s.objectOffset.x, s.objectOffset.y,
                                Add16(s.objectOffset.x, o.width),
                                Add16(s.objectOffset.y, o.height)};
        EmitBracket(o.instance, VW_ITEM_GROUP_BEGIN, box, s.transformCount, s.transformEntries);
    }
    s.transformCount = 0; // a group's transform travels only in its begin item
}

// A kind-27 group also keeps the span it opens at its close, with the group's own box.
void GroupOpeningSpanBegin(ObjectRead &o) {
    VwInstanceOwn &s = o.instance->s;
    if (o.levelOpened) {
        VwPendingSpan &span = s.pendingSpan;
        span.objectCount = s.save.groupMembersLeft[s.save.groupLevel];
        span.bounds[0] = o.x1;
        span.bounds[1] = o.y1;
        span.bounds[2] = Add16(o.x1, o.width);
        span.bounds[3] = Add16(o.y1, o.height);
        span.entryCount = s.transformCount;
        std::memcpy(span.entries, s.transformEntries,
                    sizeof(VwTransformEntry) * static_cast<size_t>(s.transformCount));
    }
    GroupBegin(o);
}

// A span's box has its corner at the object's top left.
void SpanBegin(ObjectRead &o) {
    VwInstanceOwn &s = o.instance->s;
    if (o.levelOpened) {
        const int16_t box[4] = {o.x1, o.y1, Add16(o.x1, o.width), Add16(o.y1, o.height)};
        EmitBracket(o.instance, VW_ITEM_SPAN_BEGIN, box, s.transformCount, s.transformEntries);
    }
    s.transformCount = 0;
}

// ---- The kind table ----

constexpr KindLayout kFourPoint = {&FourPointSection, nullptr, false};
constexpr KindLayout kPoly = {&PolySection, nullptr, false};
constexpr KindLayout kSpan = {&SpanSection, &SpanBegin, false};
constexpr KindLayout kTwoPoint = {&TwoPointSection, nullptr, false};
constexpr KindLayout kCornered = {&CorneredSection, nullptr, false};
constexpr KindLayout kLine = {&LineSection, nullptr, false};
constexpr KindLayout kThreePoint = {&ThreePointSection, nullptr, false};
constexpr KindLayout kGroup = {&GroupSection, &GroupBegin, false};
constexpr KindLayout kGroupOpeningSpan = {&GroupSection, &GroupOpeningSpanBegin, false};
constexpr KindLayout kTextString = {&TextStringSection, nullptr, false};
constexpr KindLayout kTextBlock = {&TextBlockSection, nullptr, true};
constexpr KindLayout kNotDrawn = {&NotDrawnSection, nullptr, false};
constexpr KindLayout kSkipped = {nullptr, nullptr, false}; // the 21 bytes are skipped

// Columns: kind, section layout, fill data, figure item and its size, poly kind, where the
// point list begins, item 0x30c request, text.
constexpr std::array<ObjectKind, kObjectKinds> kKinds = {{
    {KindArc, &kFourPoint, FillSent, VW_ITEM_SHAPE4_0, 16, 0, PointsNone, MarkNever, TextNone},
    {KindPolygon, &kPoly, FillSent, 0, 0, VW_POLY_POLYGON, PointsInRecord, MarkInGroup, TextNone},
    {KindSpan, &kSpan, FillNone, 0, 0, 0, PointsNone, MarkNever, TextNone},
    {KindEllipse, &kTwoPoint, FillSent, VW_ITEM_SHAPE2_3, 8, 0, PointsNone, MarkInGroup17,
     TextNone},
    {KindSkipped4, &kSkipped, FillNone, 0, 0, 0, PointsNone, MarkNever, TextNone},
    {KindTextString, &kTextString, FillNone, 0, 0, 0, PointsNone, MarkNever, TextSingle},
    {KindLine, &kLine, FillNone, VW_ITEM_LINE, 8, 0, PointsNone, MarkNever, TextNone},
    {KindSkipped7, &kSkipped, FillNone, 0, 0, 0, PointsNone, MarkNever, TextNone},
    {KindPolyline, &kPoly, FillSent, 0, 0, VW_POLY_POLYLINE, PointsInRecord, MarkNever, TextNone},
    {KindPie, &kFourPoint, FillSent, VW_ITEM_SHAPE4_9, 16, 0, PointsNone, MarkInGroup17, TextNone},
    {KindRectangle, &kTwoPoint, FillSent, VW_ITEM_SHAPE2_10, 8, 0, PointsNone, MarkInGroup17,
     TextNone},
    {KindRoundedRectangle, &kCornered, FillSent, VW_ITEM_CORNERED, 12, 0, PointsNone, MarkInGroup17,
     TextNone},
    {KindSkipped12, &kSkipped, FillNone, 0, 0, 0, PointsNone, MarkNever, TextNone},
    {KindChord, &kFourPoint, FillSent, VW_ITEM_SHAPE4_13, 16, 0, PointsNone, MarkInGroup17,
     TextNone},
    {KindArc14, &kFourPoint, FillSent, VW_ITEM_SHAPE4_14, 16, 0, PointsNone, MarkNever, TextNone},
    {KindClosedSmooth3, &kThreePoint, FillSent, VW_ITEM_POINTS, 12, VW_POLY_CLOSED_SMOOTH,
     PointsInSection, MarkInGroup17, TextNone},
    {KindClosedSmooth, &kPoly, FillSent, 0, 0, VW_POLY_CLOSED_SMOOTH, PointsInRecord, MarkInGroup,
     TextNone},
    {KindGroup17, &kGroup, FillSent, 0, 0, 0, PointsNone, MarkNever, TextNone},
    {KindSmooth3, &kThreePoint, FillUnsent, VW_ITEM_POINTS, 12, VW_POLY_OPEN_SMOOTH,
     PointsInSection, MarkNever, TextNone},
    {KindSmooth, &kPoly, FillSent, 0, 0, VW_POLY_OPEN_SMOOTH, PointsInRecord, MarkNever, TextNone},
    {KindGroup20, &kGroup, FillSent, 0, 0, 0, PointsNone, MarkNever, TextNone},
    {KindSkipped21, &kSkipped, FillNone, 0, 0, 0, PointsNone, MarkNever, TextNone},
    {KindNotDrawn22, &kNotDrawn, FillNone, 0, 0, 0, PointsNone, MarkNever, TextNone},
    {KindCurve, &kPoly, FillSent, 0, 0, VW_POLY_OPEN_CURVE, PointsInRecord, MarkNever, TextNone},
    {KindClosedCurve, &kPoly, FillSent, 0, 0, VW_POLY_CLOSED_CURVE, PointsInRecord, MarkInGroup,
     TextNone},
    {KindTextBlock, &kTextBlock, FillNone, 0, 0, 0, PointsNone, MarkNever, TextBlock},
    {KindNotDrawn26, &kNotDrawn, FillNone, 0, 0, 0, PointsNone, MarkNever, TextNone},
    // Groups 27 and 28 take the points of a point record that follows them as a polyline.
    {KindGroup27, &kGroupOpeningSpan, FillSent, 0, 0, VW_POLY_POLYLINE, PointsInRecord, MarkNever,
     TextNone},
    {KindGroup28, &kGroup, FillSent, 0, 0, VW_POLY_POLYLINE, PointsInRecord, MarkNever, TextNone},
    {KindTextBlock29, &kTextBlock, FillNone, 0, 0, 0, PointsNone, MarkNever, TextBlock},
}};

constexpr bool RowsInKindOrder() {
    for (size_t i = 0; i < kKinds.size(); ++i) {
        if (kKinds[i].kind != static_cast<int16_t>(i)) {
            return false;
        }
    }
    return true;
}
static_assert(RowsInKindOrder());

} // namespace

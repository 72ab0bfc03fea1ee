// object_records.cpp: RecObject records: the object header, kind sections, trailing groups,
// transforms.
#include "translate/translate.h"

#include <array>
#include <cstring>

namespace {

// Body layout: a 34-byte header, a 21-byte kind section, then trailing groups.
constexpr int32_t kHeaderBytes = 34;
constexpr int32_t kSectionBytes = 21;
constexpr int32_t kSectionEnd = kHeaderBytes + kSectionBytes; // 55
constexpr int32_t kTrailingAEnd = 68;

// The state of one object record while it is read.
struct ObjectRead {
    VwInstance *instance;
    VwInputStream *stream;
    int16_t kind;
    int16_t x1;
    int16_t y1;
    int16_t width;  // x2 - x1, wrapped
    int16_t height; // y2 - y1, wrapped
    bool penFlag;   // the pen item goes out at the end of the record
    bool levelOpened;
    // While set, the fields come from these bytes, which the header, the rest of a
    // kind section after its fill, or the trailing group took in one piece.
    const uint8_t *direct = nullptr;
    bool sectionTaken = false; // the whole kind section is consumed, padding included
    uint8_t sectionRest[16] = {};
};

uint8_t Byte(ObjectRead &o) {
    return o.direct != nullptr ? *o.direct++ : DataByteReader(o.instance);
}
int16_t Read16(ObjectRead &o) {
    if (o.direct != nullptr) {
        o.direct += 2;
        return static_cast<int16_t>(o.direct[-2] | (o.direct[-1] << 8));
    }
    return static_cast<int16_t>(ReadNumber16(o.stream, o.instance));
}
void Drop16(ObjectRead &o) {
    if (o.direct != nullptr) {
        o.direct += 2;
    } else {
        ReadNumber16(o.stream, o.instance);
    }
}
void Drop32(ObjectRead &o) {
    if (o.direct != nullptr) {
        o.direct += 4;
    } else {
        ReadNumber32(o.stream, o.instance);
    }
}
void Point(ObjectRead &o, int index) {
    VwPoint &point = o.instance->s.pointBuffer[index];
    if (o.direct != nullptr) {
        point.x = Read16(o);
        point.y = Read16(o);
        return;
    }
    ReadPoint(&point, o.stream, o.instance);
}

int16_t Add16(int16_t a, int16_t b) { return static_cast<int16_t>(a + b); }

// No item goes out between a section's fill data and its end, so the section's other
// 16 bytes, padding included, are taken in one piece, as the header is.
void SectionRestTake(ObjectRead &o) {
    constexpr int32_t kRest = kSectionBytes - 5;
    static_assert(sizeof o.sectionRest == kRest);
    o.direct = TakeDirect(o.instance, kRest);
    if (o.direct == nullptr) {
        ReadDataBytes(o.sectionRest, kRest, o.instance);
        o.direct = o.sectionRest;
    }
    o.sectionTaken = true;
}

// The fill data, its item, then the rest of the section in one piece.
void FillReadAndEmit(ObjectRead &o) {
    FillRead(o.instance);
    EmitFill(o.instance);
    SectionRestTake(o);
}

void RequestMarkInKindSeventeen(ObjectRead &o) {
    if (KindSeventeenGroupOpen(o.instance)) {
        o.instance->s.itemRequest30c = 1;
    }
}

// ---- Kind sections: each reads its layout and returns the bytes it used ----

// Kinds 0, 9, 13 and 14: fill, then four points delivered third, fourth, first, second.
int32_t FourPointSection(ObjectRead &o) {
    FillReadAndEmit(o);
    Point(o, 2);
    Point(o, 3);
    Point(o, 0);
    Point(o, 1);
    if (o.kind == 9 || o.kind == 13) {
        RequestMarkInKindSeventeen(o);
    }
    return 21;
}

// Poly figures: fill and a count; the points follow in a RecPointData record.
int32_t PolySection(ObjectRead &o) {
    FillReadAndEmit(o);
    Drop16(o);
    o.instance->s.stringsLeft = Read16(o);
    return 9;
}

// Kind 2: a span over the next top-level objects.
int32_t SpanSection(ObjectRead &o) {
    // A 17th span is refused: its count is read and dropped.
    o.levelOpened = SpanLevelOpen(o.instance);
    Drop32(o);
    uint16_t count = ReadNumber16(o.stream, o.instance);
    if (o.levelOpened) {
        VwSaveData &save = o.instance->s.save;
        save.spanObjectsLeft[save.spanTop] = count;
    }
    return 6;
}

// Kinds 3, 10 and 11: fill and two points; kind 11's corners are a third of the
// smaller side, at most the limit that version 2 and later store.
int32_t TwoPointSection(ObjectRead &o) {
    VwInstanceOwn &s = o.instance->s;
    FillReadAndEmit(o);
    Point(o, 0);
    Point(o, 1);
    int16_t limit = 1000;
    int32_t used = 13;
    if (s.objectVersion >= 2) {
        limit = Read16(o);
        used = 15;
    }
    if (o.kind == 11) {
        const VwPoint &p1 = s.pointBuffer[0];
        const VwPoint &p2 = s.pointBuffer[1];
        int16_t corner = static_cast<int16_t>(static_cast<int16_t>(p2.y - p1.y) / 3);
        int16_t across = static_cast<int16_t>(static_cast<int16_t>(p2.x - p1.x) / 3);
        corner = across < corner ? across : corner;
        corner = limit < corner ? limit : corner;
        s.pointBuffer[2] = {corner, corner};
    }
    RequestMarkInKindSeventeen(o);
    return used;
}

// Kind 6: a line, delivered second point first.
int32_t LineSection(ObjectRead &o) {
    Point(o, 1);
    Point(o, 0);
    DropDataBytes(3, o.instance);
    return 11;
}

// Kinds 15 and 18: three points; kind 18 reads its fill without delivering it.
int32_t ThreePointSection(ObjectRead &o) {
    if (o.kind == 15) {
        FillReadAndEmit(o);
        RequestMarkInKindSeventeen(o);
    } else {
        FillRead(o.instance);
        SectionRestTake(o);
    }
    Point(o, 0);
    Point(o, 1);
    Point(o, 2);
    return 17;
}

// Kinds 17, 20, 27 and 28: a group of the next members that finish.
int32_t GroupSection(ObjectRead &o) {
    VwInstanceOwn &s = o.instance->s;
    FillReadAndEmit(o);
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
    Drop32(o);
    uint16_t members = static_cast<uint16_t>(Read16(o));
    if (o.levelOpened) {
        // Only the low byte counts: 300 members count as 44.
        s.save.groupMembersLeft[s.save.groupLevel] = static_cast<uint8_t>(members);
    }
    return 11;
}

// Kind 5: a single string; selects its font and sets the string's header.
int32_t TextStringSection(ObjectRead &o) {
    VwInstanceOwn &s = o.instance->s;
    Drop16(o);
    FontSelect(DataByteReader(o.instance), o.instance); // replaces the style fields too
    s.textString.length = Read16(o);
    s.fontDescription.height = Read16(o);
    s.fontDescription.width = Read16(o);
    s.fontDescription.escapement = s.objectAngle;
    s.fontDescription.orientation = s.objectAngle;
    Drop16(o);
    s.textString.x = Read16(o);
    s.textString.y = Read16(o);
    Drop16(o);
    // Alignment: bits 0-1 horizontal (left, centre, right; 3 keeps the previous
    // text's), bits 2-4 vertical (4 and 8 bottom, 16 baseline).
    uint8_t alignment = DataByteReader(o.instance);
    switch (alignment & 3) {
    case 0:
        s.textString.alignment = 0;
        break;
    case 1:
        s.textString.alignment = 6;
        break;
    case 2:
        s.textString.alignment = 2;
        break;
    default:
        break;
    }
    switch (alignment & 0x1C) {
    case 4:
    case 8:
        s.textString.alignment |= 8;
        break;
    case 16:
        s.textString.alignment |= 24;
        break;
    default:
        break;
    }
    return 18;
}

// Kinds 25 and 29: a text block. Its colour goes out at once; the shift moves
// the text origin instead of becoming a transform.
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

// Kinds 22 and 26: read, never drawn.
int32_t NotDrawnSection(ObjectRead &o) {
    Drop16(o);
    Point(o, 0);
    Point(o, 1);
    for (int i = 0; i < 5; ++i) {
        Drop16(o);
    }
    return 20;
}

// ---- Group and span begin items ----

// Bracket header and the pending entries in itemBuffer; returns the item size.
uint16_t BracketBuild(VwInstanceOwn &s, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    VwBracketHeader header = {12, left, top, right, bottom, s.transformCount};
    std::memcpy(s.itemBuffer, &header, sizeof header);
    size_t entryBytes = sizeof(VwTransformEntry) * static_cast<size_t>(s.transformCount);
    std::memcpy(s.itemBuffer + sizeof header, s.transformEntries, entryBytes);
    return static_cast<uint16_t>(sizeof header + entryBytes);
}

// A group's box has its corner at the object's shift.
void GroupBegin(ObjectRead &o) {
    VwInstanceOwn &s = o.instance->s;
    if (o.levelOpened) {
        uint16_t size =
            BracketBuild(s, s.objectOffset.x, s.objectOffset.y, Add16(s.objectOffset.x, o.width),
                         Add16(s.objectOffset.y, o.height));
        EmitDrawItem(o.instance, VW_ITEM_GROUP_BEGIN, size, s.itemBuffer);
        if (o.kind == 27) {
            // The span this group opens at its close, with the group's own box.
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
    }
    s.transformCount = 0; // a group's transform travels only in its begin item
}

// A span's box has its corner at the object's top left.
void SpanBegin(ObjectRead &o) {
    VwInstanceOwn &s = o.instance->s;
    if (o.levelOpened) {
        uint16_t size = BracketBuild(s, o.x1, o.y1, Add16(o.x1, o.width), Add16(o.y1, o.height));
        EmitDrawItem(o.instance, VW_ITEM_SPAN_BEGIN, size, s.itemBuffer);
    }
    s.transformCount = 0;
}

// ---- Figure items of the kinds that complete in their record ----

void FigureFourPoint(ObjectRead &o) {
    uint16_t code = VW_ITEM_SHAPE4_0;
    switch (o.kind) {
    case 9:
        code = VW_ITEM_SHAPE4_9;
        break;
    case 13:
        code = VW_ITEM_SHAPE4_13;
        break;
    case 14:
        code = VW_ITEM_SHAPE4_14;
        break;
    default:
        break;
    }
    EmitDrawItem(o.instance, code, 16, o.instance->s.pointBuffer);
}

void FigureTwoPoint(ObjectRead &o) {
    const VwPoint *points = o.instance->s.pointBuffer;
    switch (o.kind) {
    case 3:
        EmitDrawItem(o.instance, VW_ITEM_SHAPE2_3, 8, points);
        break;
    case 10:
        EmitDrawItem(o.instance, VW_ITEM_SHAPE2_10, 8, points);
        break;
    default:
        EmitDrawItem(o.instance, VW_ITEM_CORNERED, 12, points);
        break;
    }
}

void FigureLine(ObjectRead &o) {
    EmitDrawItem(o.instance, VW_ITEM_LINE, 8, o.instance->s.pointBuffer);
}

void FigureThreePoint(ObjectRead &o) {
    const uint16_t begin[2] = {static_cast<uint16_t>(o.kind == 15 ? 6 : 5), 3};
    EmitDrawItem(o.instance, VW_ITEM_POINTS_BEGIN, sizeof begin, begin);
    EmitDrawItem(o.instance, VW_ITEM_POINTS, 12, o.instance->s.pointBuffer);
    EmitDrawItem(o.instance, VW_ITEM_POINTS_END, 0, nullptr);
}

// ---- The kind table ----

struct KindFamily {
    int32_t (*section)(ObjectRead &); // null: the 21 bytes are skipped
    void (*bracket)(ObjectRead &);    // group or span begin
    void (*figure)(ObjectRead &);     // non-null: the record completes the object
    bool textStyle;                   // the style byte holds text style flags
};

constexpr KindFamily kFourPoint = {&FourPointSection, nullptr, &FigureFourPoint, false};
constexpr KindFamily kPoly = {&PolySection, nullptr, nullptr, false};
constexpr KindFamily kTwoPoint = {&TwoPointSection, nullptr, &FigureTwoPoint, false};
constexpr KindFamily kThreePoint = {&ThreePointSection, nullptr, &FigureThreePoint, false};
constexpr KindFamily kGroup = {&GroupSection, &GroupBegin, nullptr, false};
constexpr KindFamily kTextBlock = {&TextBlockSection, nullptr, nullptr, true};
constexpr KindFamily kNotDrawn = {&NotDrawnSection, nullptr, nullptr, false};
constexpr KindFamily kNone = {nullptr, nullptr, nullptr, false};

constexpr std::array<KindFamily, 30> kKinds = {
    kFourPoint,                                             // 0
    kPoly,                                                  // 1
    KindFamily{&SpanSection, &SpanBegin, nullptr, false},   // 2
    kTwoPoint,                                              // 3
    kNone,                                                  // 4
    KindFamily{&TextStringSection, nullptr, nullptr, true}, // 5
    KindFamily{&LineSection, nullptr, &FigureLine, false},  // 6
    kNone,                                                  // 7
    kPoly,                                                  // 8
    kFourPoint,                                             // 9
    kTwoPoint,                                              // 10
    kTwoPoint,                                              // 11
    kNone,                                                  // 12
    kFourPoint,                                             // 13
    kFourPoint,                                             // 14
    kThreePoint,                                            // 15
    kPoly,                                                  // 16
    kGroup,                                                 // 17
    kThreePoint,                                            // 18
    kPoly,                                                  // 19
    kGroup,                                                 // 20
    kNone,                                                  // 21
    kNotDrawn,                                              // 22
    kPoly,                                                  // 23
    kPoly,                                                  // 24
    kTextBlock,                                             // 25
    kNotDrawn,                                              // 26
    kGroup,                                                 // 27
    kGroup,                                                 // 28
    kTextBlock,                                             // 29
};

const KindFamily &FamilyOf(int16_t kind) {
    return kind >= 0 && kind < static_cast<int16_t>(kKinds.size())
               ? kKinds[static_cast<size_t>(kind)]
               : kNone;
}

// ---- The header ----

// Kind, style, shift, box, angle, size change and colour; builds the header's
// transform entry in slot 1.
uint8_t HeaderRead(ObjectRead &o) {
    VwInstanceOwn &s = o.instance->s;
    // The header's bytes in one piece, from the buffer or decoded into a local: no
    // item goes out while they are read.
    uint8_t decoded[kHeaderBytes];
    o.direct = TakeDirect(o.instance, kHeaderBytes);
    if (o.direct == nullptr) {
        ReadDataBytes(decoded, kHeaderBytes, o.instance);
        o.direct = decoded;
    }
    s.save.objectKind = static_cast<int8_t>(Byte(o));
    o.kind = s.save.objectKind;
    uint8_t styleByte = Byte(o);

    s.objectOffset.x = Read16(o);
    s.objectOffset.y = Read16(o);
    // Fields whose flag stays clear keep what the slot held before.
    VwTransformEntry &entry = s.transformEntries[1];
    entry.centreX = 0;
    entry.centreY = 0;
    entry.flags = 0;
    if (s.objectOffset.x != 0) {
        entry.flags = TransformShiftX;
        entry.shiftX = s.objectOffset.x;
    }
    if (s.objectOffset.y != 0) {
        entry.flags |= TransformShiftY;
        entry.shiftY = s.objectOffset.y;
    }

    o.x1 = Read16(o);
    o.y1 = Read16(o);
    int16_t x2 = Read16(o);
    int16_t y2 = Read16(o);
    o.width = static_cast<int16_t>(x2 - o.x1);
    o.height = static_cast<int16_t>(y2 - o.y1);
    s.objectAngle = Read16(o);

    // A size change scales from the old extent to the new, unless the new one is 0.
    int16_t widthChange = Read16(o);
    int16_t heightChange = Read16(o);
    if (widthChange != 0 && o.width + widthChange != 0) {
        entry.flags |= TransformScaleX;
        entry.scaleXNew = Add16(o.width, widthChange);
        entry.scaleXOld = o.width;
    }
    if (heightChange != 0 && o.height + heightChange != 0) {
        entry.flags |= TransformScaleY;
        entry.scaleYNew = Add16(o.height, heightChange);
        entry.scaleYOld = o.height;
    }
    if (entry.flags != 0) {
        s.transformCount = 1;
    }

    uint32_t red = Byte(o);
    uint32_t green = Byte(o);
    uint32_t blue = Byte(o);
    s.currentPen.colour = red | (green << 8) | (blue << 16);
    Byte(o);
    Drop16(o);
    Drop32(o);
    Drop32(o);
    o.direct = nullptr;
    s.bodyConsumed = kHeaderBytes;
    return styleByte;
}

// Trailing group A: the pen width and the rotation about a shifted centre.
void TrailingGroupRead(ObjectRead &o) {
    VwInstanceOwn &s = o.instance->s;
    uint8_t decoded[kTrailingAEnd - kSectionEnd]; // as for the header
    o.direct = TakeDirect(o.instance, kTrailingAEnd - kSectionEnd);
    if (o.direct == nullptr) {
        ReadDataBytes(decoded, kTrailingAEnd - kSectionEnd, o.instance);
        o.direct = decoded;
    }
    Byte(o);
    Drop32(o);
    uint16_t penWidth = static_cast<uint16_t>(Read16(o));
    s.currentPen.widthX = penWidth;
    s.currentPen.widthY = penWidth;
    Byte(o);
    Byte(o);
    o.penFlag = true;
    int16_t rotateX = Read16(o);
    int16_t rotateY = Read16(o);
    o.direct = nullptr;
    if (rotateX == 0 && rotateY == 0 && s.objectAngle == 0) {
        if (s.transformCount != 0) {
            s.transformEntries[0] = s.transformEntries[1];
        }
    } else if (o.kind == 25 || o.kind == 29) {
        // A text block moves its origin; its angle goes to the text header.
        s.textOrigin.x = Add16(s.textOrigin.x, rotateX);
        s.textOrigin.y = Add16(s.textOrigin.y, rotateY);
        if (s.transformCount != 0) {
            s.transformEntries[0] = s.transformEntries[1];
        }
    } else {
        // The rotation comes first; a counted header entry in slot 1 follows it.
        VwTransformEntry &rotation = s.transformEntries[0];
        rotation.flags = TransformRotate | TransformShiftX | TransformShiftY;
        rotation.centreX = 0;
        rotation.centreY = 0;
        rotation.shiftX = rotateX;
        rotation.shiftY = rotateY;
        rotation.angle = s.objectAngle;
        ++s.transformCount;
    }
    s.bodyConsumed = kTrailingAEnd;
}

} // namespace

int32_t ObjectRecordRead(int32_t length, VwInputStream *stream, VwInstance *instance) {
    VwInstanceOwn &s = instance->s;
    s.transformCount = 0;
    s.save.savedTransformCount = 0;
    ObjectRead o{instance, stream, 0, 0, 0, 0, 0, false, false};

    uint8_t styleByte = HeaderRead(o);
    const KindFamily &family = FamilyOf(o.kind);
    if (family.textStyle) {
        StyleFlagsApply(styleByte, instance);
    } else {
        s.currentPen.style = PenStyleFor(styleByte);
        o.penFlag = true;
    }

    int32_t used = family.section != nullptr ? family.section(o) : 0;
    if (!o.sectionTaken) {
        DropDataBytes(kSectionBytes - used, instance);
    }
    o.direct = nullptr;
    s.bodyConsumed = kSectionEnd;

    if (s.objectVersion >= 2 && length >= kTrailingAEnd) {
        TrailingGroupRead(o);
    } else if (s.transformCount != 0) {
        s.transformEntries[0] = s.transformEntries[1];
    }
    // Trailing groups B and C, and anything after them, are left to the skip.

    if (family.bracket != nullptr) {
        family.bracket(o);
    }
    // Members of groups, and group records themselves, deliver no pen.
    if (o.penFlag && GroupLevelOf(instance) == -1) {
        EmitPen(instance);
    }
    if (s.transformCount != 0) {
        std::memcpy(s.itemBuffer, &s.transformCount, 2);
        size_t entryBytes = sizeof(VwTransformEntry) * static_cast<size_t>(s.transformCount);
        std::memcpy(s.itemBuffer + 2, s.transformEntries, entryBytes);
        EmitStateItem(instance, VW_ITEM_TRANSFORMS, static_cast<uint16_t>(2 + entryBytes),
                      s.itemBuffer);
        s.save.savedTransformCount = s.transformCount; // kept for the reset after the object
    }
    if (family.figure == nullptr) {
        return 0;
    }
    family.figure(o);
    GroupObjectDone(instance);
    return 1;
}

void RecObjectRead(RecordCall &call) {
    call.objectComplete = ObjectRecordRead(call.length, call.stream, call.instance) != 0;
}

// object_records.cpp: RecObject records: the object header, trailing groups, transforms, and
// the readers built from the kind table.
#include "translate/object_kinds.h"
#include "translate/translate.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

// ---- The header, trailing group A and the figure ----

// Which of a record's transforms are set, when its bytes can be seen before they are read: bit
// 0 a shift, bit 1 a size change, bit 2 a rotation (group A read, and its rotation shift or the
// angle non-zero); kShapeTested: not seen, each field tested as it is read. Another encoder
// sets each at random, so a reader that tested them would mispredict on most of its records:
// instead the shape joins the kind in the choice of the reader (whose one indirect call
// already follows the kind), and each kind's reader is compiled for each shape.
constexpr int kShapeTested = -1;
constexpr int ShapeShift = 1;
constexpr int ShapeSize = 2;
constexpr int ShapeRotation = 4;
constexpr size_t kShapes = 8;

constexpr bool Tests(int shape, int bit) { return shape == kShapeTested || (shape & bit) != 0; }

// The shape of the record whose body begins at p, which holds the body through its section's
// end, and through group A's when it has one. With no branch on the bytes: these are the very
// tests that would mispredict.
inline size_t ShapeOf(const uint8_t *p, size_t trailingA) {
    uint32_t shift;
    uint32_t size;
    uint32_t rotation;
    uint16_t angle;
    std::memcpy(&shift, p + 2, 4);
    std::memcpy(&angle, p + 14, 2);
    std::memcpy(&size, p + 16, 4);
    // Without group A the header's first bytes stand in for the rotation, which is masked.
    std::memcpy(&rotation, p + trailingA * (kSectionEnd + 9), 4);
    const size_t rotated = trailingA & static_cast<size_t>((rotation | angle) != 0);
    return static_cast<size_t>(shift != 0) | static_cast<size_t>(size != 0) << 1 | rotated << 2;
}

// The header's transform entry in slot 1, and its count, from the header's bytes h: the shift
// and the size change, as far as Shape says they may be set.
template <int Shape>
[[gnu::always_inline]] inline void HeaderEntryFrom(VwInstanceOwn &s, const uint8_t *h) {
    const int16_t shiftX = At16(h, 2);
    const int16_t shiftY = At16(h, 4);
    // Fields whose flag stays clear keep what the slot held before.
    VwTransformEntry &entry = s.transformEntries[1];
    entry.centreX = 0;
    entry.centreY = 0;
    entry.flags = 0;
    if constexpr (Tests(Shape, ShapeShift)) {
        if (shiftX != 0) {
            entry.flags = TransformShiftX;
            entry.shiftX = shiftX;
        }
        if (shiftY != 0) {
            entry.flags |= TransformShiftY;
            entry.shiftY = shiftY;
        }
    }
    // A size change scales from the old extent to the new, unless the new one is 0.
    if constexpr (Tests(Shape, ShapeSize)) {
        const int16_t width = Sub16(At16(h, 10), At16(h, 6));
        const int16_t height = Sub16(At16(h, 12), At16(h, 8));
        const int16_t widthChange = At16(h, 16);
        const int16_t heightChange = At16(h, 18);
        if (widthChange != 0 && width + widthChange != 0) {
            entry.flags |= TransformScaleX;
            entry.scaleXNew = Add16(width, widthChange);
            entry.scaleXOld = width;
        }
        if (heightChange != 0 && height + heightChange != 0) {
            entry.flags |= TransformScaleY;
            entry.scaleYNew = Add16(height, heightChange);
            entry.scaleYOld = height;
        }
    }
    // A non-zero shift always sets a flag, a size change only when the new extent is not 0.
    if constexpr (Shape == kShapeTested || (Shape & (ShapeShift | ShapeSize)) == ShapeSize) {
        s.transformCount = entry.flags != 0 ? 1 : 0;
    } else {
        s.transformCount = (Shape & ShapeShift) != 0 ? 1 : 0;
    }
}

// Kind, style, shift, box, angle and colour from the header's bytes h, and with Entry the
// header's transform entry. Returns the style byte. Inlined into each kind's reader, so that
// the box and the transform slot stay in registers for the section.
template <bool Entry>
[[gnu::always_inline]] inline uint8_t HeaderFrom(ObjectRead &o, const uint8_t *h) {
    VwInstanceOwn &s = o.instance->s;
    s.save.objectKind = static_cast<int8_t>(h[0]);
    o.kind = s.save.objectKind;
    s.objectOffset.x = At16(h, 2);
    s.objectOffset.y = At16(h, 4);
    if constexpr (Entry) {
        HeaderEntryFrom<kShapeTested>(s, h);
    }
    o.x1 = At16(h, 6);
    o.y1 = At16(h, 8);
    o.width = Sub16(At16(h, 10), o.x1);
    o.height = Sub16(At16(h, 12), o.y1);
    s.objectAngle = At16(h, 14);
    s.currentPen.colour = ColourOf(h[20], h[21], h[22]);
    // Bytes 23 to 33 are not used.
    return h[1];
}

// The header's entry becomes the first of the list when nothing comes before it.
template <int Shape> void HeaderEntryFirst(VwInstanceOwn &s) {
    if constexpr (Shape == kShapeTested || (Shape & (ShapeShift | ShapeSize)) == ShapeSize) {
        if (s.transformCount != 0) {
            s.transformEntries[0] = s.transformEntries[1];
        }
    } else if constexpr ((Shape & ShapeShift) != 0) {
        s.transformEntries[0] = s.transformEntries[1];
    }
}

// Trailing group A's rotation about a shifted centre, from its bytes t, as far as Shape says
// it may be set; the header's entry is in place and counted.
template <bool TextBlockKind, int Shape> void RotationFrom(VwInstanceOwn &s, const uint8_t *t) {
    const int16_t rotateX = At16(t, 9);
    const int16_t rotateY = At16(t, 11);
    bool rotated = (Shape & ShapeRotation) != 0;
    if constexpr (Shape == kShapeTested) {
        rotated = rotateX != 0 || rotateY != 0 || s.objectAngle != 0;
    }
    if (!rotated) {
        HeaderEntryFirst<Shape>(s);
    } else if constexpr (TextBlockKind) {
        // A text block moves its origin; its angle goes to the text header.
        s.textOrigin.x = Add16(s.textOrigin.x, rotateX);
        s.textOrigin.y = Add16(s.textOrigin.y, rotateY);
        HeaderEntryFirst<Shape>(s);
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
}

// Trailing group A from its bytes t: the pen width, and with Rotation the rotation.
template <bool TextBlockKind, bool Rotation>
void TrailingGroupFrom(ObjectRead &o, const uint8_t *t) {
    VwInstanceOwn &s = o.instance->s;
    // At 0, 1 to 4, 7 and 8: not used.
    const uint16_t penWidth = static_cast<uint16_t>(At16(t, 5));
    s.currentPen.widthX = penWidth;
    s.currentPen.widthY = penWidth;
    if constexpr (Rotation) {
        RotationFrom<TextBlockKind, kShapeTested>(s, t);
    }
}

// The figure of a kind that completes in its record: the points of pointBuffer, as one
// point list when they are the section's three points.
template <size_t Row> void FigureEmit(VwInstance *instance) {
    static constexpr const ObjectKind &row = kKinds[Row];
    if constexpr (row.points == PointsInSection) {
        static constexpr uint16_t begin[2] = {row.polyKind,
                                              static_cast<uint16_t>(row.figureSize / 4)};
        EmitDrawItem(instance, VW_ITEM_POINTS_BEGIN, sizeof begin, begin);
    }
    EmitDrawItem(instance, row.figure, row.figureSize, instance->s.pointBuffer);
    if constexpr (row.points == PointsInSection) {
        EmitDrawItem(instance, VW_ITEM_POINTS_END, 0, nullptr);
    }
}

// ---- One object record, read by its kind's row ----

// A record's first piece: the header and the bytes after it up to the next item that goes
// out in the record, decoded or taken from the buffer in one piece.
constexpr int32_t FirstPieceBytes(const ObjectKind &row, bool trailingA) {
    if (row.fill != FillNone) {
        return kHeaderBytes + kFillBytes; // item 0x102 follows the fill data
    }
    if (row.layout->streamed) {
        return kHeaderBytes;
    }
    return trailingA ? kTrailingAEnd : kSectionEnd;
}

// n bytes of a field: with InBuffer, taken in place, the caller having seen that the buffer
// holds them.
template <bool InBuffer>
[[gnu::always_inline]] inline const uint8_t *PieceBytes(VwInstance *instance, int32_t n,
                                                        uint8_t *local) {
    if constexpr (InBuffer) {
        VwInputStream *stream = instance->s.stream;
        const uint8_t *bytes = stream->cursor;
        stream->cursor += n;
        stream->bytesLeft = static_cast<int16_t>(stream->bytesLeft - n);
        return bytes;
    } else {
        return FieldBytes(instance, n, local);
    }
}

// How an object's reader ends: with item 0x109 when its list has entries (Transforms: 1 they
// surely have, 0 surely not, -1 as transformCount tells), then the figure of a kind that
// completes in its record. Returns whether it did.
template <size_t Row, int Transforms> [[gnu::noinline]] int32_t ObjectEnd(VwInstance *instance) {
    static constexpr const ObjectKind &row = kKinds[Row];
    VwInstanceOwn &s = instance->s;
    if (Transforms < 0 ? s.transformCount != 0 : Transforms != 0) {
        EmitTransforms(instance);
        s.save.savedTransformCount = s.transformCount; // kept for the reset after the object
    }
    if constexpr (row.figure == 0) {
        return 0;
    } else {
        FigureEmit<Row>(instance);
        GroupObjectDone(instance);
        return 1;
    }
}

// The record of a kind whose row is kKinds[Row], with trailing group A (TrailingA) or not:
// each column of the row decides at compile time what the record reads and delivers.
// Peeked: the kind was seen before the header was read, and the record's first piece is
// taken here (header is null); otherwise header holds the header, taken alone. Head: the
// caller has seen that the buffer holds the record through group A and has built the
// transform list; the reader stops before item 0x109 (ObjectEnd follows it).
template <size_t Row, bool TrailingA, bool Peeked, bool Head>
int32_t KindRecordRead(VwInstance *instance, VwInputStream *stream, const uint8_t *header) {
    static constexpr const ObjectKind &row = kKinds[Row];
    static constexpr const KindLayout &layout = *row.layout;
    constexpr int32_t sectionRestBytes =
        row.fill != FillNone ? kSectionBytes - kFillBytes : kSectionBytes;
    constexpr int32_t restTaken = sectionRestBytes + (TrailingA ? kTrailingBytes : 0);
    static_assert(!Head || (Peeked && row.text != TextBlock));
    VwInstanceOwn &s = instance->s;
    s.save.savedTransformCount = 0;
    ObjectRead o{instance, stream, 0, 0, 0, 0, 0, false, 1000, nullptr};
    // Decoded pieces, written before they are read: the first piece, and the section after
    // its fill data with trailing group A.
    uint8_t first[kTrailingAEnd + kFieldSlack];
    uint8_t sectionRest[kSectionBytes + kTrailingBytes + kFieldSlack];
    const uint8_t *h = header;
    if constexpr (Peeked) {
        h = PieceBytes<Head>(instance, FirstPieceBytes(row, TrailingA), first);
    }
    const uint8_t styleByte = HeaderFrom<!Head>(o, h);
    if constexpr (row.text != TextNone) {
        StyleFlagsApply(styleByte, instance);
    } else {
        s.currentPen.style = PenStyleFor(styleByte);
    }

    // No item goes out between a section's fill data and its end, nor between that end and
    // trailing group A, so the section's other bytes, padding included, are taken in one
    // piece with the trailing group: after the fill data, or the whole section of a kind
    // without fill data (with the header, when the kind was seen first).
    const uint8_t *trailing = nullptr;
    if constexpr (row.fill != FillNone) {
        if constexpr (Peeked) {
            FillFrom(h + kHeaderBytes, instance);
        } else {
            FillRead(instance);
        }
        if constexpr (row.fill == FillSent) {
            EmitFill(instance);
        }
        o.rest = PieceBytes<Head>(instance, restTaken, sectionRest);
        trailing = o.rest + sectionRestBytes;
    } else if constexpr (!layout.streamed) {
        o.rest = Peeked ? h + kHeaderBytes : FieldBytes(instance, restTaken, sectionRest);
        trailing = o.rest + sectionRestBytes;
    }
    if constexpr (layout.section != nullptr) {
        [[maybe_unused]] const int32_t used = layout.section(o);
        if constexpr (layout.streamed) {
            DropDataBytes(kSectionBytes - used, instance);
        }
    }
    if constexpr (row.mark == MarkInGroup17) {
        s.itemRequest30c |= KindSeventeenGroupOpen(instance) ? 1 : 0;
    }

    if constexpr (TrailingA) {
        uint8_t decoded[kTrailingBytes + kFieldSlack];
        if constexpr (layout.streamed) {
            trailing = FieldBytes(instance, kTrailingBytes, decoded);
        }
        TrailingGroupFrom<row.text == TextBlock, !Head>(o, trailing);
        s.bodyConsumed = kTrailingAEnd;
    } else {
        if constexpr (!Head) {
            HeaderEntryFirst<kShapeTested>(s);
        }
        s.bodyConsumed = kSectionEnd;
    }
    // Trailing groups B and C, and anything after them, are left to the skip.

    if constexpr (layout.bracket != nullptr) {
        layout.bracket(o);
    }
    // Members of groups, and group records themselves, deliver no pen. A text kind's style
    // byte sets no pen, but its trailing group's pen width does.
    if constexpr (row.text == TextNone || TrailingA) {
        if (GroupLevelOf(instance) == -1) {
            EmitPen(instance);
        }
    }
    if constexpr (Head) {
        return 0;
    } else {
        return ObjectEnd < Row, layout.bracket != nullptr ? 0 : -1 > (instance);
    }
}

// The transform list of the record of the given shape whose body is in the buffer, from its
// bytes in place. Shared by every kind: the readers of each kind and shape stay a few calls.
template <bool TrailingA, int Shape> [[gnu::always_inline]] inline void ListOf(VwInstanceOwn &s) {
    const uint8_t *p = s.stream->cursor;
    s.objectAngle = At16(p, 14);
    HeaderEntryFrom<Shape>(s, p);
    if constexpr (TrailingA) {
        RotationFrom<false, Shape>(s, p + kSectionEnd);
    } else {
        HeaderEntryFirst<Shape>(s);
    }
}

template <bool TrailingA, int Shape> [[gnu::noinline]] void ListFrom(VwInstanceOwn &s) {
    ListOf<TrailingA, Shape>(s);
}

// The record of a kind whose row is kKinds[Row] and of the given shape, its body in the
// buffer through group A: the transform list is built from the bytes in place before the
// record is read, with no test of a field the shape rules out, so that on a drawing whose
// kinds and transforms come at random only the reader's choice mispredicts. The reading
// proper is shared by every shape of the kind, which keeps the readers' code small.
template <size_t Row, bool TrailingA, int Shape>
int32_t ShapedRecordRead(VwInstance *instance, VwInputStream *stream, const uint8_t *) {
    static constexpr const ObjectKind &row = kKinds[Row];
    // With no transform the list is a few stores, made in place; any other is built by the
    // function of its shape.
    if constexpr (Shape == 0) {
        ListOf<TrailingA, Shape>(instance->s);
    } else {
        ListFrom<TrailingA, Shape>(instance->s);
    }
    KindRecordRead<Row, TrailingA, true, true>(instance, stream, nullptr);
    constexpr bool surely = (Shape & (ShapeShift | ShapeRotation)) != 0;
    constexpr int transforms = row.layout->bracket != nullptr ? 0
                               : surely                       ? 1
                               : (Shape & ShapeSize) != 0     ? -1
                                                              : 0;
    return ObjectEnd<Row, transforms>(instance);
}

// A record's reader: by the kind byte, sign-extended, and whether it has trailing group A.
// Kinds outside 0 to 29 read as kind 4 does.
using KindReader = int32_t (*)(VwInstance *, VwInputStream *, const uint8_t *header);
using KindReaders = std::array<std::array<KindReader, 2>, 256>;

// Whether two rows read and deliver alike, columns the record's reader does not use apart:
// such kinds share one reader, so that a drawing of several of them (nested groups of
// kinds 17, 20 and 28) leaves the indirect call fewer targets to predict.
constexpr bool ReadAlike(const ObjectKind &a, const ObjectKind &b) {
    const bool figure = a.figure == b.figure && a.figureSize == b.figureSize &&
                        (a.figure == 0 || (a.points == b.points && a.polyKind == b.polyKind));
    return figure && a.layout == b.layout && a.fill == b.fill && a.mark == b.mark &&
           a.text == b.text;
}
// The first row that reads as row does.
constexpr size_t ReaderRow(size_t row) {
    size_t first = 0;
    while (!ReadAlike(kKinds[first], kKinds[row])) {
        ++first;
    }
    return first;
}

// The row a kind byte reads by, sign-extended: kinds outside 0 to 29 read as kind 4 does.
constexpr size_t RowOfKindByte(size_t byte) {
    const int16_t kind = static_cast<int8_t>(byte);
    return static_cast<size_t>(kind >= 0 && kind < kObjectKinds ? kind : int16_t{KindSkipped4});
}

template <bool Peeked, size_t... Rows>
constexpr KindReaders ReadersByKindByte(std::index_sequence<Rows...>) {
    constexpr std::array<std::array<KindReader, 2>, kObjectKinds> rows = {
        {{&KindRecordRead<ReaderRow(Rows), false, Peeked, false>,
          &KindRecordRead<ReaderRow(Rows), true, Peeked, false>}...}};
    KindReaders readers{};
    for (size_t byte = 0; byte < readers.size(); ++byte) {
        readers[byte] = rows[RowOfKindByte(byte)];
    }
    return readers;
}
constexpr KindReaders kPeekedReaders =
    ReadersByKindByte<true>(std::make_index_sequence<kObjectKinds>());
constexpr KindReaders kHeaderReaders =
    ReadersByKindByte<false>(std::make_index_sequence<kObjectKinds>());

// The readers told the shape, by row, group A and shape (a record without group A has no
// rotation bit). A text block's section moves the shift into its origin, so its rows keep the
// reader that tests the fields.
using ShapedReaders = std::array<std::array<std::array<KindReader, kShapes>, 2>, kObjectKinds>;
template <size_t Row, size_t... Shapes>
constexpr std::array<std::array<KindReader, kShapes>, 2> ShapedRow(std::index_sequence<Shapes...>) {
    constexpr size_t reader = ReaderRow(Row);
    if constexpr (kKinds[reader].text == TextBlock) {
        constexpr KindReader without = &KindRecordRead<reader, false, true, false>;
        constexpr KindReader with = &KindRecordRead<reader, true, true, false>;
        return {{{((void)Shapes, without)...}, {((void)Shapes, with)...}}};
    } else {
        return {{{&ShapedRecordRead<reader, false, static_cast<int>(Shapes & 3)>...},
                 {&ShapedRecordRead<reader, true, static_cast<int>(Shapes)>...}}};
    }
}
template <size_t... Rows> constexpr ShapedReaders ShapedByRow(std::index_sequence<Rows...>) {
    return {{ShapedRow<Rows>(std::make_index_sequence<kShapes>())...}};
}
constexpr ShapedReaders kShapedReaders = ShapedByRow(std::make_index_sequence<kObjectKinds>());
constexpr std::array<uint8_t, 256> kRowOfKindByte = [] {
    std::array<uint8_t, 256> rows{};
    for (size_t byte = 0; byte < rows.size(); ++byte) {
        rows[byte] = static_cast<uint8_t>(RowOfKindByte(byte));
    }
    return rows;
}();

// Each row's first piece, without and with group A.
constexpr std::array<std::array<uint8_t, 2>, kObjectKinds> kFirstPieces = [] {
    std::array<std::array<uint8_t, 2>, kObjectKinds> pieces{};
    for (size_t row = 0; row < pieces.size(); ++row) {
        pieces[row][0] = static_cast<uint8_t>(FirstPieceBytes(kKinds[ReaderRow(row)], false));
        pieces[row][1] = static_cast<uint8_t>(FirstPieceBytes(kKinds[ReaderRow(row)], true));
    }
    return pieces;
}();

// How much of a plain body the buffer holds for the readers told the shape: through group A,
// or through the section without it.
constexpr int32_t ShapedBytes(size_t trailingA) {
    return kSectionEnd + static_cast<int32_t>(trailingA) * kTrailingBytes;
}
// A straddled record refills ahead with fewer than ShapedBytes left, and a failed refill puts
// one byte more before them: all of it must fit the stream's room before its buffer.
static_assert(ShapedBytes(1) < static_cast<int32_t>(kStreamCarried));

// The reader told the shape for the plain body at the cursor, which the buffer holds through
// ShapedBytes.
inline int32_t ShapedRead(size_t trailingA, VwInputStream *stream, VwInstance *instance) {
    const uint8_t *p = instance->s.stream->cursor;
    return kShapedReaders[kRowOfKindByte[p[0]]][trailingA][ShapeOf(p, trailingA)](instance, stream,
                                                                                  nullptr);
}

} // namespace

const ObjectKind &ObjectKindOf(int16_t kind) {
    return kind >= 0 && kind < kObjectKinds ? kKinds[static_cast<size_t>(kind)]
                                            : kKinds[KindSkipped4];
}

void EmitTransforms(VwInstance *instance) {
    VwInstanceOwn &s = instance->s;
    std::memcpy(s.itemBuffer, &s.transformCount, 2);
    size_t entryBytes = sizeof(VwTransformEntry) * static_cast<size_t>(s.transformCount);
    // Both slots are copied whatever the count: a copy of a fixed size is a few moves, where
    // one of 32 or 64 bytes by turns (an object's list, then its reset) keeps a library copy
    // guessing. The bytes past the item are not part of it.
    static_assert(sizeof s.transformEntries <= sizeof s.itemBuffer - 2);
    std::memcpy(s.itemBuffer + 2, s.transformEntries, sizeof s.transformEntries);
    EmitStateItem(instance, VW_ITEM_TRANSFORMS, static_cast<uint16_t>(2 + entryBytes),
                  s.itemBuffer);
}

namespace {

// The kind cannot be seen first: the header alone, then the rest by its kind. Out of line, so
// that the common path keeps no frame for the header's local.
[[gnu::noinline]] int32_t ObjectRecordReadUnpeeked(size_t trailingA, VwInputStream *stream,
                                                   VwInstance *instance) {
    uint8_t header[kHeaderBytes + kFieldSlack];
    const uint8_t *h = FieldBytes(instance, kHeaderBytes, header);
    return kHeaderReaders[h[0]][trailingA](instance, stream, h);
}

// A plain body the buffer ends inside before ShapedBytes. Where it ends inside the record's
// first piece (or before the kind byte), the reader would refill within that piece, before
// any item of the record goes out: the refill is made first instead, the body's bytes still
// in the buffer carried to just before the new ones, and the record read by the reader of its
// shape when the new buffer holds the rest. Where the buffer ends after the first piece, an
// item (the fill) goes out before the refill, so the reader that tests reads the record.
[[gnu::noinline]] int32_t ObjectRecordReadStraddled(size_t trailingA, VwInputStream *stream,
                                                    VwInstance *instance) {
    VwInputStream *buffered = instance->s.stream;
    const int32_t held = buffered->bytesLeft;
    if (held < 1 || held < kFirstPieces[kRowOfKindByte[buffered->cursor[0]]][trailingA]) {
        StreamRefillAhead(buffered);
        if (buffered->bytesLeft >= ShapedBytes(trailingA)) {
            return ShapedRead(trailingA, stream, instance);
        }
    }
    // The refill leaves at least one byte: the kind byte is there to be seen.
    return kPeekedReaders[buffered->cursor[0]][trailingA](instance, stream, nullptr);
}

} // namespace

int32_t ObjectRecordRead(int32_t length, VwInputStream *stream, VwInstance *instance) {
    const size_t trailingA = instance->s.objectVersion >= 2 && length >= kTrailingAEnd ? 1 : 0;
    if (kBulkReads && BodyCodingOf(instance) == BodyCoding::Plain) {
        if (instance->s.stream->bytesLeft >= ShapedBytes(trailingA)) {
            return ShapedRead(trailingA, stream, instance);
        }
        return ObjectRecordReadStraddled(trailingA, stream, instance);
    }
    uint8_t kindByte;
    if (PeekDataByte(instance, &kindByte)) {
        return kPeekedReaders[kindByte][trailingA](instance, stream, nullptr);
    }
    return ObjectRecordReadUnpeeked(trailingA, stream, instance);
}

void RecObjectRead(RecordCall &call) {
    call.objectComplete = ObjectRecordRead(call.length, call.stream, call.instance) != 0;
}

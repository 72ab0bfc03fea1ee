// fonts_text.cpp: the font table, font selection, text strings and text blocks.
#include "translate/translate.h"

#include <cstring>

namespace {

// Text sub-records of a RecTextLine.
enum : uint8_t { TextSubFont = 1, TextSubString = 4, TextSubAngle = 14 };

constexpr int32_t kFaceNameBytes = 32;
constexpr int32_t kTextRoom = kItemBufferBytes - static_cast<int32_t>(sizeof(VwTextString)); // 504

int16_t FontCountOf(const VwInstance *instance) {
    // A forged saved count reads as an empty table.
    int16_t count = instance->s.save.fontCount;
    return count < 0 || count >= kFontSlots ? 0 : count;
}

void EmitFont(VwInstance *instance) {
    EmitStateItem(instance, VW_ITEM_FONT, sizeof(VwFontDesc), &instance->s.fontDescription);
}

// The characters of a string. Most strings are short, and a copy of a few bytes whose
// length changes from string to string keeps a library copy guessing at its size, so a
// short string that lies in the buffer without an escape is copied in whole 16-byte
// pieces, when the buffer holds every byte they read. What they write past the string
// lies in the item buffer beyond the item.
constexpr int32_t kCharPiece = 16;
constexpr int32_t kShortChars = 4 * kCharPiece;

void CharsRead(uint8_t *dest, int32_t count, VwInstance *instance) {
    const int32_t pieces = (count + kCharPiece - 1) / kCharPiece;
    if (count > 0 && count <= kShortChars && instance->s.stream->bytesLeft >= pieces * kCharPiece) {
        if (const uint8_t *chars =
                count <= 32 ? TakeDirectShort(instance, count) : TakeDirect(instance, count)) {
            for (int32_t i = 0; i < pieces; ++i) {
                std::memcpy(dest + i * kCharPiece, chars + i * kCharPiece, kCharPiece);
            }
            return;
        }
    }
    ReadDataBytes(dest, count, instance);
}

// Builds item 0x312 from textString and count characters, and emits it. The
// first 504 characters fit beside the header; the rest are read and dropped.
void TextItemEmit(int32_t count, VwInstance *instance) {
    VwInstanceOwn &s = instance->s;
    std::memcpy(s.itemBuffer, &s.textString, sizeof s.textString);
    int32_t kept = count < 0 ? 0 : (count < kTextRoom ? count : kTextRoom);
    CharsRead(s.itemBuffer + sizeof s.textString, kept, instance);
    if (count > kept) {
        DropDataBytes(count - kept, instance);
    }
    EmitDrawItem(instance, VW_ITEM_TEXT,
                 static_cast<uint16_t>(sizeof s.textString + static_cast<size_t>(kept)),
                 s.itemBuffer);
}

// A little-endian 16-bit number at offset of a field taken in one piece.
int16_t At16(const uint8_t *bytes, int32_t offset) {
    return static_cast<int16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// A text line's sub-records are short and many (a font, then a string of a few characters,
// for every string of an encoder that sets each string's font), so a sub-record's frame,
// and then its handler's fixed fields, are each taken in one piece: no item goes out while
// they are read, and a handler reads its fixed fields whatever length the frame declares,
// as reading them one by one would.
//
// A short field in one piece: in place when the buffer holds it and (in a run-length body)
// no escape lies in it, as most fields of a few bytes are; otherwise decoded into local.
const uint8_t *ShortField(VwInstance *instance, int32_t n, uint8_t *local) {
    if (const uint8_t *bytes = TakeDirectShort(instance, n)) {
        return bytes;
    }
    DecodeField(local, n, instance);
    return local;
}

constexpr int32_t kSubFrameBytes = 3;   // type, 16-bit length
constexpr int32_t kSubFontBytes = 6;    // font id, style flags, a number not used, height
constexpr int32_t kSubStringBytes = 14; // offsets, eight bytes not used, the count
constexpr int32_t kSubAngleBytes = 2;
constexpr int32_t kTextHeaderFontBytes = 12; // a text header's bytes before its count

// RecTextLine sub-record 4: one string, offset from the line's origin. Returns
// the bytes its handler used.
int32_t TextSubStringRead(VwInstance *instance, const uint8_t *fields) {
    VwInstanceOwn &s = instance->s;
    uint8_t local[kSubStringBytes + kFieldSlack];
    const uint8_t *f = fields != nullptr ? fields : ShortField(instance, kSubStringBytes, local);
    s.textString.x = Add16(s.textOrigin.x, At16(f, 0));
    s.textString.y = Add16(s.textOrigin.y, At16(f, 2));
    // At 4 to 11: not used.
    int16_t count = At16(f, 12);
    s.textString.length = count;
    TextItemEmit(count, instance);
    --s.stringsLeft;
    // Not wrapped to 8 bits: a long string's count simply goes on counting.
    return kSubStringBytes + count;
}

// Sub-record 1: a font from the table, with its own style and height.
int32_t TextSubFontRead(VwInstance *instance, const uint8_t *fields) {
    VwFontDesc &font = instance->s.fontDescription;
    uint8_t local[kSubFontBytes + kFieldSlack];
    const uint8_t *f = fields != nullptr ? fields : ShortField(instance, kSubFontBytes, local);
    FontSelect(f[0], instance);
    StyleFlagsApply(f[1], instance);
    font.width = 0;
    font.height = At16(f, 4); // after a number not used
    EmitFont(instance);
    return kSubFontBytes;
}

// Sub-record 14: the angle of the text that follows.
int32_t TextSubAngleRead(VwInstance *instance, const uint8_t *fields) {
    VwFontDesc &font = instance->s.fontDescription;
    uint8_t local[kSubAngleBytes + kFieldSlack];
    const int16_t angle =
        At16(fields != nullptr ? fields : ShortField(instance, kSubAngleBytes, local), 0);
    font.escapement = angle;
    font.orientation = angle;
    EmitFont(instance);
    return kSubAngleBytes;
}

// The sub-records with a handler: the fixed fields it reads after its frame, taken with the
// frame in one piece when the type is seen first, and whether it delivers a string (which
// finishes the object). A type not here has its declared bytes dropped.
struct TextSubRecord {
    uint8_t type;
    int32_t fixedBytes;
    int32_t (*read)(VwInstance *instance, const uint8_t *fields);
    bool deliversString;
};
constexpr TextSubRecord kTextSubRecords[] = {
    {TextSubFont, kSubFontBytes, &TextSubFontRead, false},
    {TextSubString, kSubStringBytes, &TextSubStringRead, true},
    {TextSubAngle, kSubAngleBytes, &TextSubAngleRead, false},
};
constexpr TextSubRecord kTextSubDropped = {0, 0, nullptr, false};
// A line's local frame buffer holds the frame and the largest fixed fields.
constexpr int32_t kSubFixedMost = [] {
    int32_t most = 0;
    for (const TextSubRecord &sub : kTextSubRecords) {
        most = sub.fixedBytes > most ? sub.fixedBytes : most;
    }
    return most;
}();

const TextSubRecord &TextSubRecordOf(uint8_t type) {
    for (const TextSubRecord &sub : kTextSubRecords) {
        if (sub.type == type) {
            return sub;
        }
    }
    return kTextSubDropped;
}

} // namespace

void StyleFlagsApply(uint8_t flags, VwInstance *instance) {
    VwFontDesc &font = instance->s.fontDescription;
    font.weight = (flags & 0x01) != 0 ? 700 : 400;
    font.italic = (flags & 0x02) != 0 ? 1 : 0;
    font.strikeOut = (flags & 0x04) != 0 ? 1 : 0;
    font.underline = (flags & 0x08) != 0 ? 1 : 0;
}

void FontSelect(uint8_t id, VwInstance *instance) {
    VwInstanceOwn &s = instance->s;
    // The first entry with the id; an id not in the table takes entry 0. Searched from
    // the last entry down, without stopping, so that the loop's branches depend only on
    // the table's size and not on the id, which changes from string to string.
    int16_t count = FontCountOf(instance);
    int16_t chosen = 0;
    for (int16_t i = static_cast<int16_t>(count - 1); i >= 0; --i) {
        chosen = s.fontTable[i].id == id ? i : chosen;
    }
    s.fontDescription = s.fontTable[chosen].desc;
}

// Type 21: one font table entry. The 16th and later entries all land in slot 15,
// which is never searched.
void RecFontEntryRead(RecordCall &call) {
    VwInstance *instance = call.instance;
    VwInputStream *stream = call.stream;
    int16_t slot = FontCountOf(instance);
    VwFontEntry &entry = instance->s.fontTable[slot];
    VwFontDesc &font = entry.desc;
    entry.id = DataByteReader(instance);
    font.height = static_cast<int16_t>(ReadNumber16(stream, instance));
    font.width = static_cast<int16_t>(ReadNumber16(stream, instance));
    font.escapement = static_cast<int16_t>(ReadNumber16(stream, instance));
    font.orientation = static_cast<int16_t>(ReadNumber16(stream, instance));
    font.weight = static_cast<int16_t>(ReadNumber16(stream, instance));
    font.italic = DataByteReader(instance);
    font.underline = DataByteReader(instance);
    font.strikeOut = DataByteReader(instance);
    font.charSet = DataByteReader(instance);
    font.outPrecision = DataByteReader(instance);
    font.clipPrecision = DataByteReader(instance);
    font.quality = DataByteReader(instance);
    font.pitchAndFamily = DataByteReader(instance);
    // The face name keeps zero bytes and the printable characters 0x21 to 0x7D,
    // closed up; spaces and everything else are dropped. Bytes after the last
    // kept one keep what the slot held.
    int kept = 0;
    for (int32_t i = 0; i < kFaceNameBytes; ++i) {
        uint8_t byte = DataByteReader(instance);
        if (byte == 0 || (byte >= 0x21 && byte <= 0x7D)) {
            font.faceName[kept++] = byte;
        }
    }
    if (slot + 1 < kFontSlots) {
        instance->s.save.fontCount = static_cast<int16_t>(slot + 1);
    }
    instance->s.bodyConsumed = 51;
}

// Type 2: a new face name for the current font, as it comes. The bytes after it
// keep the previous name's; a body past the field's 32 bytes is read and dropped.
void RecFaceNameRead(RecordCall &call) {
    VwInstanceOwn &s = call.instance->s;
    for (int32_t i = 0; i < call.length; ++i) {
        uint8_t byte = DataByteReader(call.instance);
        if (i < kFaceNameBytes) {
            s.fontDescription.faceName[i] = byte;
        }
    }
    s.bodyConsumed = call.length;
    EmitFont(call.instance);
}

// Type 8: the characters of a kind-5 string; finishes the object.
void RecTextStringRead(RecordCall &call) {
    EmitFont(call.instance);
    TextItemEmit(call.length, call.instance);
    GroupObjectDone(call.instance);
    call.objectComplete = true;
    call.instance->s.bodyConsumed = call.length;
}

// Type 31: the start of a text block's lines. Its fields up to the font item are taken in
// one piece; the string count after the item is read on its own, so that a refill for it
// still comes after the item.
void RecTextHeaderRead(RecordCall &call) {
    VwInstance *instance = call.instance;
    VwInstanceOwn &s = instance->s;
    uint8_t local[kTextHeaderFontBytes + kFieldSlack];
    const uint8_t *f = FieldBytes(instance, kTextHeaderFontBytes, local);
    // At 0: a byte not used. The vertical code alone sets the whole alignment, so the
    // strings are left-aligned: 0 top, 4 and 8 bottom, 16 baseline; other codes keep it.
    const int16_t vertical = VerticalAlignmentOf(static_cast<int8_t>(f[1]));
    if (vertical != kAlignmentKept) {
        s.textString.alignment = static_cast<uint16_t>(VW_ALIGN_LEFT | vertical);
    }
    // At 2 and 4: numbers not used.
    FontSelect(f[6], instance);
    s.fontDescription.escapement = s.objectAngle;
    s.fontDescription.orientation = s.objectAngle;
    StyleFlagsApply(f[7], instance);
    s.fontDescription.width = 0;
    s.fontDescription.height = At16(f, 10); // after a number not used
    EmitFont(instance);
    s.stringsLeft = static_cast<int16_t>(ReadNumber16(call.stream, instance));
    s.bodyConsumed = kTextHeaderFontBytes + 2;
}

// Type 34: one line of a text block, as sub-records of a type, a 16-bit length
// and data. The line's origin then moves down by 6/5 of the font height.
void RecTextLineRead(RecordCall &call) {
    VwInstance *instance = call.instance;
    VwInstanceOwn &s = instance->s;
    bool strings = false; // a string sub-record finishes the object
    while (s.bodyConsumed < call.length) {
        // The type, seen before the frame is read, tells the handler's fixed fields, which
        // are then taken with the frame in one piece; unseen, the frame comes alone.
        uint8_t seen;
        const int32_t fixed = PeekDataByte(instance, &seen) ? TextSubRecordOf(seen).fixedBytes : 0;
        uint8_t local[kSubFrameBytes + kSubFixedMost + kFieldSlack];
        const uint8_t *frame = ShortField(instance, kSubFrameBytes + fixed, local);
        const uint8_t *fields = fixed != 0 ? frame + kSubFrameBytes : nullptr;
        const TextSubRecord &sub = TextSubRecordOf(frame[0]);
        // Only the low byte of the length counts. Taken unsigned (0 to 255), so that
        // every sub-record moves the line forward by at least its 3 framing bytes.
        const int32_t declared = frame[1];
        const int32_t used = sub.read != nullptr ? sub.read(instance, fields) : 0;
        strings = strings || sub.deliversString;
        // A handler that used fewer bytes than declared leaves the rest dropped here;
        // one that used more has taken them from what follows.
        if (declared > used) {
            DropDataBytes(declared - used, instance);
        }
        s.bodyConsumed += declared + kSubFrameBytes;
    }
    if (strings) {
        call.objectComplete = true;
    }
    int32_t advance = s.fontDescription.height * 6 / 5; // truncated toward zero
    s.textOrigin.y = Add16(s.textOrigin.y, static_cast<int16_t>(advance));
    if (s.stringsLeft == 0) {
        GroupObjectDone(instance);
    }
}

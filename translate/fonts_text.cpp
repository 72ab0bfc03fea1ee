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

// Builds item 0x312 from textString and count characters, and emits it. The
// first 504 characters fit beside the header; the rest are read and dropped.
void TextItemEmit(int32_t count, VwInstance *instance) {
    VwInstanceOwn &s = instance->s;
    std::memcpy(s.itemBuffer, &s.textString, sizeof s.textString);
    int32_t kept = count < 0 ? 0 : (count < kTextRoom ? count : kTextRoom);
    ReadDataBytes(s.itemBuffer + sizeof s.textString, kept, instance);
    DropDataBytes(count - kept, instance);
    EmitDrawItem(instance, VW_ITEM_TEXT,
                 static_cast<uint16_t>(sizeof s.textString + static_cast<size_t>(kept)),
                 s.itemBuffer);
}

// RecTextLine sub-record 4: one string, offset from the line's origin. Returns
// the bytes its handler used.
int32_t TextSubStringRead(RecordCall &call) {
    VwInstanceOwn &s = call.instance->s;
    int16_t dx = static_cast<int16_t>(ReadNumber16(call.stream, call.instance));
    int16_t dy = static_cast<int16_t>(ReadNumber16(call.stream, call.instance));
    s.textString.x = Add16(s.textOrigin.x, dx);
    s.textString.y = Add16(s.textOrigin.y, dy);
    ReadNumber32(call.stream, call.instance);
    ReadNumber16(call.stream, call.instance);
    ReadNumber16(call.stream, call.instance);
    int16_t count = static_cast<int16_t>(ReadNumber16(call.stream, call.instance));
    s.textString.length = count;
    TextItemEmit(count, call.instance);
    --s.stringsLeft;
    call.objectComplete = true;
    // Not wrapped to 8 bits: a long string's count simply goes on counting.
    return 14 + count;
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
    // The first entry with the id; an id not in the table takes entry 0.
    int16_t count = FontCountOf(instance);
    const VwFontEntry *chosen = &s.fontTable[0];
    for (int16_t i = 0; i < count; ++i) {
        if (s.fontTable[i].id == id) {
            chosen = &s.fontTable[i];
            break;
        }
    }
    s.fontDescription = chosen->desc;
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

// Type 31: the start of a text block's lines.
void RecTextHeaderRead(RecordCall &call) {
    VwInstance *instance = call.instance;
    VwInstanceOwn &s = instance->s;
    DataByteReader(instance);
    // The vertical code alone sets the whole alignment, so the strings are
    // left-aligned: 0 top, 4 and 8 bottom, 16 baseline; other codes keep it.
    switch (static_cast<int8_t>(DataByteReader(instance))) {
    case 0:
        s.textString.alignment = 0;
        break;
    case 4:
    case 8:
        s.textString.alignment = 8;
        break;
    case 16:
        s.textString.alignment = 24;
        break;
    default:
        break;
    }
    ReadNumber16(call.stream, instance);
    ReadNumber16(call.stream, instance);
    FontSelect(DataByteReader(instance), instance);
    s.fontDescription.escapement = s.objectAngle;
    s.fontDescription.orientation = s.objectAngle;
    StyleFlagsApply(DataByteReader(instance), instance);
    s.fontDescription.width = 0;
    ReadNumber16(call.stream, instance);
    s.fontDescription.height = static_cast<int16_t>(ReadNumber16(call.stream, instance));
    EmitFont(instance);
    s.stringsLeft = static_cast<int16_t>(ReadNumber16(call.stream, instance));
    s.bodyConsumed = 14;
}

// Type 34: one line of a text block, as sub-records of a type, a 16-bit length
// and data. The line's origin then moves down by 6/5 of the font height.
void RecTextLineRead(RecordCall &call) {
    VwInstance *instance = call.instance;
    VwInstanceOwn &s = instance->s;
    while (s.bodyConsumed < call.length) {
        uint8_t type = DataByteReader(instance);
        // Only the low byte of the length counts. Taken unsigned (0 to 255), so that
        // every sub-record moves the line forward by at least its 3 framing bytes.
        int32_t declared = ReadNumber16(call.stream, instance) & 0xFF;
        int32_t used = 0;
        switch (type) {
        case TextSubFont:
            FontSelect(DataByteReader(instance), instance);
            StyleFlagsApply(DataByteReader(instance), instance);
            s.fontDescription.width = 0;
            ReadNumber16(call.stream, instance);
            s.fontDescription.height = static_cast<int16_t>(ReadNumber16(call.stream, instance));
            EmitFont(instance);
            used = 6;
            break;
        case TextSubString:
            used = TextSubStringRead(call);
            break;
        case TextSubAngle: {
            int16_t angle = static_cast<int16_t>(ReadNumber16(call.stream, instance));
            s.fontDescription.escapement = angle;
            s.fontDescription.orientation = angle;
            EmitFont(instance);
            used = 2;
            break;
        }
        default:
            break;
        }
        // A handler that used fewer bytes than declared leaves the rest dropped here;
        // one that used more has taken them from what follows.
        DropDataBytes(declared - used, instance);
        s.bodyConsumed += declared + 3;
    }
    int32_t advance = s.fontDescription.height * 6 / 5; // truncated toward zero
    s.textOrigin.y = Add16(s.textOrigin.y, static_cast<int16_t>(advance));
    if (s.stringsLeft == 0) {
        GroupObjectDone(instance);
    }
}

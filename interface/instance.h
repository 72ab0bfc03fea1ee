// instance.h: the layout of the per-document instance block, seen by every layer.
#pragma once

#include <drawfilter/drawfilter.h>

#include <cstddef>
#include <cstdint>

struct VwInputStream;
struct VwInstance;

// The payloads the host receives have fixed sizes on every target.
static_assert(sizeof(VwDrawingHeader) == 20);
static_assert(sizeof(VwFontDesc) == 50);
static_assert(sizeof(VwPen) == 12);
static_assert(sizeof(VwFill) == 12);
static_assert(sizeof(VwTransformEntry) == 32);
static_assert(sizeof(VwBracketHeader) == 12);
static_assert(sizeof(VwTextHeader) == 8);

// A data-byte reader: one byte of a record body, plain or run-length decoded.
using DataByteReaderFn = uint8_t (*)(VwInstance *instance);

// The bookkeeping of one open group level, written when the group begins.
struct VwGroupFrame {
    uint8_t kind; // 17, 20, 27 or 28
    uint8_t pad0;
    uint16_t fillStyle;
    uint32_t fillColour;
    uint16_t penStyle;
    uint16_t pad1;
    uint32_t penColour;
};
static_assert(sizeof(VwGroupFrame) == 16);

inline constexpr int kGroupLevels = 24;
inline constexpr int kSpanLevels = 16;
inline constexpr int kFontSlots = 16;
inline constexpr int kPointBufferPoints = 128;
inline constexpr int kItemBufferBytes = 512;

// Everything that belongs to a reading position: the host copies these 464 bytes
// out and back with VwGetData and VwSetData.
struct VwSaveData {
    // Run-length decoder.
    uint16_t runCount; // copies of runByte still to deliver
    uint8_t runByte;   // the data byte delivered last
    uint8_t pad0;
    // Record loop, objects and point lists.
    int16_t pendingPoints;       // points of the current list not yet read
    int16_t objectKind;          // kind of the latest object record, sign-extended
    int16_t savedTransformCount; // entries delivered for the current object
    // Group and span stack tops.
    int16_t spanTop;        // innermost open span, -1 when none
    int16_t spanStateLevel; // span opened by the latest kind-27 close, -1 when none
    int16_t groupLevel;     // innermost open group, -1 when none
    // Fonts.
    int16_t fontCount; // searchable font table entries, and the next slot to fill
    uint16_t pad1;
    uint16_t spanObjectsLeft[kSpanLevels];  // top-level objects left per open span
    uint8_t groupMembersLeft[kGroupLevels]; // members left per open group
    VwGroupFrame groupFrames[kGroupLevels];
    uint8_t reserved[4];
};
static_assert(sizeof(VwSaveData) == VW_SAVE_DATA_SIZE);

struct VwFontEntry {
    uint8_t id;
    uint8_t pad;
    VwFontDesc desc;
};
static_assert(sizeof(VwFontEntry) == 52);

// The span that a kind-27 group opens at its close, filled at the group's begin.
struct VwPendingSpan {
    VwTransformEntry entries[2];
    uint16_t objectCount;
    int16_t bounds[4]; // left, top, right, bottom
    int16_t entryCount;
};

// The string header copied into the first 8 bytes of every text item.
struct VwTextString {
    int16_t x;
    int16_t y;
    uint16_t alignment;
    int16_t length;
};
static_assert(sizeof(VwTextString) == sizeof(VwTextHeader));

// Pack to 4 so that the filter's own part is 2764 bytes on every target, 64-bit
// included, and the routine slots follow it directly.
#pragma pack(push, 4)
struct VwInstanceOwn {
    VwSaveData save;
    VwDrawingHeader drawingHeader;
    VwInputStream *stream; // the handle of the current call

    // ---- Working state: not saved with a position ----
    DataByteReaderFn dataByteReader;
    uint16_t objectVersion; // layout version of object records
    int16_t transformCount; // pending transform entries, 0 to 2
    // Record lengths and consumed counts are 32-bit so that lengths of 32,768 to
    // 65,535 compare as the unsigned numbers the file holds.
    int32_t bodyConsumed;
    uint32_t itemRequest30c;
    VwTransformEntry transformEntries[2]; // the pending list runs from slot 0
    int16_t objectAngle;
    VwPoint objectOffset;
    VwPen currentPen;
    VwFill currentFill;
    VwPendingSpan pendingSpan;
    int16_t stringsLeft;
    VwPoint textOrigin;
    VwTextString textString;
    VwFontDesc fontDescription;
    VwFontEntry fontTable[kFontSlots];
    VwPoint pointBuffer[kPointBufferPoints];
    uint8_t itemBuffer[kItemBufferBytes];
};
#pragma pack(pop)

inline constexpr size_t kInstanceOwnUsed = sizeof(VwInstanceOwn);
static_assert(kInstanceOwnUsed <= VW_INSTANCE_OWN);

#pragma pack(push, 4)
struct VwInstance {
    VwInstanceOwn s;
    uint8_t padOwn[VW_INSTANCE_OWN - kInstanceOwnUsed];
    VwRoutine soRtns[VW_ROUTINE_SLOTS]; // ids 1-13, 15, 16, 14, 17-60
    uint32_t user1;
    uint32_t user2;
};
#pragma pack(pop)

static_assert(offsetof(VwInstance, soRtns) == VW_INSTANCE_OWN);
static_assert(offsetof(VwInstanceOwn, save) == 0);
static_assert(offsetof(VwInstanceOwn, drawingHeader) == VW_SAVE_DATA_SIZE);

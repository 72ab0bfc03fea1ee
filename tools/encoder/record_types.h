// record_types.h: the drawing file's record types, one table for the encoder that writes
// records and the host's framing walker that reads them back.
#pragma once

#include <array>
#include <cstdint>

namespace drawenc {

inline constexpr uint8_t RecBackgroundColour = 1;
inline constexpr uint8_t RecFaceName = 2;
inline constexpr uint8_t RecPointData = 6;
inline constexpr uint8_t RecObject = 7;
inline constexpr uint8_t RecTextString = 8;
inline constexpr uint8_t RecExtent = 14;
inline constexpr uint8_t RecHeaderEnd = 20; // no body; the header records come before it
inline constexpr uint8_t RecFontEntry = 21;
inline constexpr uint8_t RecExtentSize = 27;
inline constexpr uint8_t RecTextHeader = 31;
inline constexpr uint8_t RecObjectVersion = 33;
inline constexpr uint8_t RecTextLine = 34;
inline constexpr uint8_t RecEndOfDrawing = 254;

// The framing's own bytes: a length byte of 255 is the escape before a 16-bit length, and
// the first 9 bytes of a file (01 FF, the version byte, six more) come before any record.
inline constexpr uint8_t kLengthEscape = 255;
inline constexpr uint32_t kFirstRecordOffset = 9;

struct RecordTypeInfo {
    uint8_t type;
    const char *name; // as info and the dump's tools name it
    // The data bytes the reader takes of a record of this type whatever its length says: a
    // fixed layout is read whole, so a shorter body lends its last fields from the bytes
    // after it and the next record starts behind them. 0: the length alone counts.
    uint16_t fixedBody;
};

// Every type the reader knows by name or by a fixed layout; the others are skipped whole.
// The size follows the rows, so that no row of zeros (type 0, with no name) can stand past
// the last one for a lookup of type 0 to find.
inline constexpr auto kRecordTypes = std::to_array<RecordTypeInfo>({
    {RecBackgroundColour, "background-colour", 0},
    {RecFaceName, "face-name", 0},
    {5, "", 4}, // two 16-bit numbers, not used
    {RecPointData, "point-data", 0},
    {RecObject, "object", 0},
    {RecTextString, "text-string", 0},
    {RecExtent, "extent", 0},
    {17, "", 1}, // one data byte, not used
    {RecHeaderEnd, "header-end", 0},
    {RecFontEntry, "font-entry", 51},
    {RecExtentSize, "extent-size", 0},
    {RecTextHeader, "text-header", 14},
    {RecObjectVersion, "object-version", 2},
    {RecTextLine, "text-line", 0},
    {RecEndOfDrawing, "end-of-drawing", 0},
    {255, "", 1}, // one data byte, not used
});

// The row of a record type, or null for one the reader skips whole.
constexpr const RecordTypeInfo *FindRecordType(uint8_t type) {
    for (const RecordTypeInfo &info : kRecordTypes) {
        if (info.type == type) {
            return &info;
        }
    }
    return nullptr;
}

// The name of a record type, or null for one without a name.
constexpr const char *RecordTypeName(uint8_t type) {
    const RecordTypeInfo *info = FindRecordType(type);
    return info != nullptr && info->name[0] != 0 ? info->name : nullptr;
}

} // namespace drawenc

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
};

// Every type the reader knows by name; the others are skipped without effect.
inline constexpr std::array<RecordTypeInfo, 13> kRecordTypes{{
    {RecBackgroundColour, "background-colour"},
    {RecFaceName, "face-name"},
    {RecPointData, "point-data"},
    {RecObject, "object"},
    {RecTextString, "text-string"},
    {RecExtent, "extent"},
    {RecHeaderEnd, "header-end"},
    {RecFontEntry, "font-entry"},
    {RecExtentSize, "extent-size"},
    {RecTextHeader, "text-header"},
    {RecObjectVersion, "object-version"},
    {RecTextLine, "text-line"},
    {RecEndOfDrawing, "end-of-drawing"},
}};

// The name of a record type, or null for one without a name.
constexpr const char *RecordTypeName(uint8_t type) {
    for (const RecordTypeInfo &info : kRecordTypes) {
        if (info.type == type) {
            return info.name;
        }
    }
    return nullptr;
}

} // namespace drawenc

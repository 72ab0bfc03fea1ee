// drawing_report.h: what a drawing is, read without drawing it: the check verdict, the facts
// a catalogue keeps, and its text strings.
#pragma once

#include "host/dump/item_decoder.h"
#include "host/session/filter_loader.h"
#include "host/session/framing.h"
#include "host/session/host_session.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace drawview {

// The verdict of check. status Ok is whole; Damaged, NotADrawing and Failed carry the reason.
struct CheckReport {
    ReadStatus status = ReadStatus::Failed;
    std::string reason;
};

// The word that names a verdict: whole, damaged, not-a-drawing or failed.
const char *VerdictWord(ReadStatus status);

// One text string as the drawing delivers it, decoded to UTF-8 from its font's character set.
struct TextString {
    std::string text;
    int x = 0, y = 0;
    std::string face; // of the latest font item before it
    int height = 0;   // the font's height in drawing units (negative: the character height)
    int angle = 0;    // the font's escapement, in tenths of a degree
    int block = 0;    // the strings of one text object share a block, counted from 0
};

struct FontSeen {
    std::string face;     // as the file names it
    std::string resolved; // the installed face drawn for it here
    int charSet = 0;
};

// Everything one read of the drawing tells, the filler past a damaged drawing's whole
// records left out.
struct DrawingReport {
    CheckReport check;
    FramingWalk framing;
    bool gotHeader = false;
    VwDrawingHeader header{};
    int sectionKind = -1;
    std::map<uint16_t, uint32_t> itemsByCode;
    std::vector<FontSeen> fonts; // each face and resolution once, in the order first met
    std::vector<TextString> strings;
    uint32_t groups = 0; // group and span brackets opened
};

// Reads the drawing once through the filter, with no renderer.
DrawingReport ReportDrawing(const Filter &filter, DrawingSource &source);

// The check verdict alone.
CheckReport CheckDrawing(const Filter &filter, DrawingSource &source);

// info's record of a drawing: an object of the fields the man page lists.
Value InfoValue(const DrawingReport &report, const std::string &file);
// info's record as text, "name: value" lines.
std::string InfoText(const DrawingReport &report, const std::string &file);

// One string of text --json.
Value TextStringValue(const TextString &string);

} // namespace drawview

// sample_drawing.h: one drawing that uses every record type and object family, and its host lines.
#pragma once

#include "payloads.h"

#include <cstdint>
#include <string>
#include <vector>

// The drawing: version 1 stores its bodies plain, version 2 run-length encoded (with runs of
// repeated bytes, 0xFF data bytes, and one run that crosses from one record into the next).
// Both decode to the same bodies, so both give the same host lines.
std::vector<uint8_t> SampleDrawing(uint8_t version);

// Every line a recording host sees for the drawing when it answers nonzero to every break:
// "section 6", the header, then one slice per VwStreamRead call, each opening with item 0x107
// and ending with its break line; 18 calls in all, the last ending with "break 2". A host that
// answers 0 to kind 10 sees the same lines with only the first item 0x107.
std::vector<std::string> SampleDrawingExpected(uint8_t version);

namespace sample {

// The two font table entries of the drawing as the table holds them (face names filtered).
payload::Font SansEntry(); // id 7
payload::Font MonoEntry(); // id 9
// The fonts the text shows, each delivered more than once: O12's string (entry 9 with the
// record's height, width and angle), the first line of O13's block (entry 7, bold and struck
// out, height 50) and the font sub-record of the block's second line (entry 9, italic and
// underlined, height 35).
payload::Font StringFont();
payload::Font BlockFont();
payload::Font SecondLineFont();

// The line of item 0x107 that opens every call.
std::string ReadStartLine();

} // namespace sample

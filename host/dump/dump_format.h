// dump_format.h: a decoded line written out as text, JSON, or raw payload bytes in either.
#pragma once

#include "host/dump/item_decoder.h"

#include <string>

namespace drawview {

// One line of the dump, without its line end.
std::string FormatLine(DumpFormat format, const DecodedLine &line);

// One value in the form's punctuation (an object in JSON is one JSON object).
std::string FormatValue(DumpFormat format, const Value &value);

} // namespace drawview

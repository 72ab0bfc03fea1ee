// make_source.h: the line-oriented drawing source that `drawview make` turns into a drawing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace drawview {

// Builds the drawing a source describes. runLength forces a run-length encoded file (version
// byte 2 unless the source names a higher one). On failure error reads "name:line: message".
bool MakeDrawing(std::string_view source, const std::string &name, bool runLength,
                 std::vector<uint8_t> &out, std::string &error);

} // namespace drawview

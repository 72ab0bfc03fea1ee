// output_file.h: writing an output file (or standard output) and reporting why it failed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace drawview {

// Writes bytes to path, or to standard output for "-".
bool WriteOutput(const std::string &path, const std::vector<uint8_t> &bytes, std::string &error);

} // namespace drawview

// printable.h: names and tokens made safe to print on a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace drawview {

// The text with every byte a terminal would act on written as \xNN: the C0 controls (NUL,
// escape, newline...), DEL, the C1 controls written in UTF-8, and bytes that are not
// UTF-8. A file name with an escape sequence in it cannot clear the screen or hide a line.
std::string Printable(std::string_view text);

// Printable, with text longer than limit bytes cut at a character and "..." added, for
// quoting what a user wrote in a message.
std::string Shortened(std::string_view text, size_t limit = 40);

} // namespace drawview

// charsets.h: text bytes of a drawing to Unicode, by the font's character set, and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace drawview {

// The code point a byte stands for under the character set. Set 2 (symbol) reads bytes as
// Latin-1; every other set reads them as Windows-1252 (set 0, the one the examples use).
char32_t CharToUnicode(uint8_t byte, uint8_t charSet);

// The bytes as UTF-8 under the character set.
std::string DecodeText(std::string_view bytes, uint8_t charSet);

// Appends a code point as UTF-8.
void AppendUtf8(std::string &out, char32_t cp);

// The Windows-1252 byte for a code point, if it has one.
std::optional<uint8_t> UnicodeToWindows1252(char32_t cp);

// Decodes one UTF-8 sequence at text[i], advancing i; nullopt on a malformed sequence.
std::optional<char32_t> NextUtf8(std::string_view text, size_t &i);

} // namespace drawview

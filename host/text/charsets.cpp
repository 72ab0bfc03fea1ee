// charsets.cpp: the Windows-1252 table and UTF-8 helpers.
#include "host/text/charsets.h"

#include <array>

namespace drawview {

namespace {

// 0x80 to 0x9F of Windows-1252; the five bytes it leaves unassigned keep their C1 value.
constexpr std::array<char32_t, 32> kHigh1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

char32_t CharToUnicode(uint8_t byte, uint8_t charSet) {
    // Set 2 skips the table, so byte 0x80 stays U+0080 there but becomes U+20AC under any other
    // set.
    if (charSet != 2 && byte >= 0x80 && byte <= 0x9F) {
        return kHigh1252[byte - 0x80];
    }
    // Outside 0x80 to 0x9F, Windows-1252 agrees with Latin-1, where the byte value is the code
    // point.
    return byte;
}

void AppendUtf8(std::string &out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC comes out as E2 82 AC: the top 4 bits give 2, the middle 6 give 2 and the low 6
        // give 0x2C.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Each byte is one code point, so the result holds one to three bytes for every input byte.
std::string DecodeText(std::string_view bytes, uint8_t charSet) {
    std::string out;
    for (char c : bytes) {
        AppendUtf8(out, CharToUnicode(static_cast<uint8_t>(c), charSet));
    }
    return out;
}

std::optional<uint8_t> UnicodeToWindows1252(char32_t cp) {
    // U+0080 to U+009F must go through the table: U+0081 is found there, but U+0080 has no byte,
    // since 0x80 means U+20AC.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<uint8_t>(cp);
    }
    for (size_t i = 0; i < kHigh1252.size(); ++i) {
        if (kHigh1252[i] == cp) {
            return static_cast<uint8_t>(0x80 + i);
        }
    }
    return std::nullopt;
}

// The caller must pass i below text.size(). On failure i stays where it was, so the caller decides
// how far to skip; Printable escapes one byte and steps over it.
std::optional<char32_t> NextUtf8(std::string_view text, size_t &i) {
    auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    uint8_t b0 = byte(i);
    // The lead byte's top bits give the number of continuation bytes; a stray continuation byte
    // such as 0x82 matches no pattern and gives -1.
    int extra = b0 < 0x80 ? 0 : (b0 >> 5) == 6 ? 1 : (b0 >> 4) == 14 ? 2 : (b0 >> 3) == 30 ? 3 : -1;
    if (extra < 0) {
        return std::nullopt;
    }
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three extra
    // bytes. E2 82 AC starts as 2, then grows to 0x82 and 0x20AC.
    char32_t cp = extra == 0 ? b0 : static_cast<char32_t>(b0 & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
        if (i + static_cast<size_t>(k) >= text.size()) {
            return std::nullopt;
        }
        uint8_t b = byte(i + static_cast<size_t>(k));
        if ((b & 0xC0) != 0x80) {
            return std::nullopt;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

} // namespace drawview

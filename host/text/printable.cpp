// printable.cpp: names and tokens made safe to print on a terminal.
#include "host/text/printable.h"

#include "host/text/charsets.h"

namespace drawview {

namespace {

void AppendEscaped(std::string &out, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        out += "\\x";
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
}

} // namespace

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t start = i;
        std::optional<char32_t> cp = NextUtf8(text, i);
        if (!cp) {
            AppendEscaped(out, text.substr(i, 1));
            ++i;
        } else if (*cp < 0x20 || (*cp >= 0x7F && *cp <= 0x9F)) {
            AppendEscaped(out, text.substr(start, i - start));
        } else {
            out += text.substr(start, i - start);
        }
    }
    return out;
}

std::string Shortened(std::string_view text, size_t limit) {
    if (text.size() <= limit) {
        return Printable(text);
    }
    size_t cut = limit;
    // Back up over continuation bytes so that a character is kept whole or left out.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return Printable(text.substr(0, cut)) + "...";
}

} // namespace drawview

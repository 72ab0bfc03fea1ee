// formats.cpp: the output formats looked up by name, by extension and by value.
#include "host/render/formats.h"

namespace drawview {

// Answers questions about output formats by scanning the constant kFormats table from its first
// row, so row order also sets the order of the listed names and choices. Nothing is kept between
// calls, and a text that matches no row comes back as nullopt.
const FormatInfo &InfoOf(Format format) {
    for (const FormatInfo &info : kFormats) {
        if (info.format == format) {
            return info;
        }
    }
    return kFormats[0]; // not reached: every Format has its row
}

std::optional<Format> FormatNamed(std::string_view name) {
    for (const FormatInfo &info : kFormats) {
        if (name == info.name) {
            return info.format;
        }
    }
    return std::nullopt;
}

// Only what follows the last dot counts: "a.b.PNG" gives Png, while "plot" and "plot." give
// nothing.
std::optional<Format> FormatFromName(const std::string &name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return std::nullopt;
    }
    std::string ext = name.substr(dot + 1);
    for (char &c : ext) {
        // Folds ASCII letters alone, so the result doesn't depend on the locale.
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    for (const FormatInfo &info : kFormats) {
        if (ext == info.extension) {
            return info.format;
        }
    }
    return std::nullopt;
}

const char *FormatExtension(Format format) { return InfoOf(format).extension; }

std::vector<std::string> FormatNames() {
    std::vector<std::string> names;
    for (const FormatInfo &info : kFormats) {
        names.emplace_back(info.name);
    }
    return names;
}

namespace {

// The member pointer picks which column of the table is listed; lead goes before each entry.
std::string Choices(const char *FormatInfo::*field, std::string_view lead) {
    std::string text;
    const size_t n = std::size(kFormats);
    for (size_t i = 0; i < n; ++i) {
        // The first entry is tested before the last, so a single row would get no " or ".
        text += i == 0 ? "" : i + 1 == n ? " or " : ", ";
        text += lead;
        text += kFormats[i].*field;
    }
    return text;
}

} // namespace

std::string FormatChoices() { return Choices(&FormatInfo::name, ""); }
std::string ExtensionChoices() { return Choices(&FormatInfo::extension, "."); }

} // namespace drawview

// font_resolver.h: face names of font items to installed fonts, through fontconfig.
#pragma once

#include <drawfilter/drawfilter.h>

#include <cairo.h>

#include <memory>
#include <string>

namespace drawview {

struct ResolvedFont {
    std::string requested;             // the face name as the item carried it, decoded
    std::string resolved;              // the installed face's full name, e.g. "DejaVu Sans Bold"
    std::string family;                // the installed face's family, e.g. "DejaVu Sans"
    bool exact = false;                // the name matched an installed family (spaces aside)
    cairo_font_face_t *face = nullptr; // held while the entry lives
    ResolvedFont() = default;
    ResolvedFont(const ResolvedFont &) = delete;
    ResolvedFont &operator=(const ResolvedFont &) = delete;
    ~ResolvedFont();
};

// The fonts the cache keeps: a drawing can name any number of faces (every font item may
// carry another name), so the least recently used entry goes past this many. A face in
// use stays alive through its shared pointer.
inline constexpr size_t kMaxCachedFonts = 64;

// The face name bytes up to the first zero, at most 32, decoded as the font's set gives.
std::string FaceNameText(const VwFontDesc &font);

// Finds the installed font for a font item; results are cached (at most kMaxCachedFonts)
// and shared by all threads.
// The face name is matched against installed families ignoring case, spaces and hyphens;
// an unknown or empty name falls back to the generic family its pitch-and-family byte
// names (roman: serif; modern or fixed pitch: monospace; anything else: sans-serif).
std::shared_ptr<const ResolvedFont> ResolveFont(const VwFontDesc &font);

// The entries the cache holds now.
size_t CachedFonts();

// Frees the cache and fontconfig's and cairo's static data; for the end of the process.
void ReleaseFonts();

} // namespace drawview

// font_resolver.h: face names of font items to installed fonts, through fontconfig.
#pragma once

#include <drawfilter/drawfilter.h>

#include <cairo.h>

#include <memory>
#include <string>

namespace drawview {

struct ResolvedFont {
    std::string requested;   // the face name as the item carried it, decoded
    std::string resolved;    // the installed face's full name, e.g. "DejaVu Sans Bold"
    bool exact = false;      // the name matched an installed family (spaces aside)
    cairo_font_face_t *face; // owned by the resolver's cache
};

// The face name bytes up to the first zero, at most 32, decoded as the font's set gives.
std::string FaceNameText(const VwFontDesc &font);

// Finds the installed font for a font item; results are cached and shared by all threads.
// The face name is matched against installed families ignoring case, spaces and hyphens;
// an unknown or empty name falls back to the generic family its pitch-and-family byte
// names (roman: serif; modern or fixed pitch: monospace; anything else: sans-serif).
std::shared_ptr<const ResolvedFont> ResolveFont(const VwFontDesc &font);

// Frees the cache and fontconfig's and cairo's static data; for the end of the process.
void ReleaseFonts();

} // namespace drawview

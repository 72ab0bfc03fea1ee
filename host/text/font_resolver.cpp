// font_resolver.cpp: fontconfig matching of face names, with a cache of cairo font faces.
#include "host/text/font_resolver.h"

#include "host/text/charsets.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <list>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace drawview {

namespace {

using FontKey = std::tuple<std::string, bool, bool, int>;

// The one store of resolved fonts for all threads; lock guards every other field. fonts and recent
// hold the same keys, so an entry must be added to or removed from both together.
struct Cache {
    std::mutex lock;
    bool listed = false;
    std::vector<std::string> families;
    std::map<FontKey, std::shared_ptr<ResolvedFont>> fonts;
    std::list<FontKey> recent; // most recently used first
};

// Moves the key to the front of recent, or adds it there if new. The caller holds the lock. The
// search is linear, which the cache limit keeps short.
void Touch(Cache &cache, const FontKey &key) {
    auto it = std::find(cache.recent.begin(), cache.recent.end(), key);
    if (it != cache.recent.end()) {
        // splice relinks the existing node, so nothing is copied and no duplicate key can arise.
        cache.recent.splice(cache.recent.begin(), cache.recent, it);
    } else {
        cache.recent.push_front(key);
    }
}

Cache &TheCache() {
    // Built on first use; the language makes that initialisation happen once even when threads
    // race to it.
    static Cache cache;
    return cache;
}

// Reduces a name to the form in which families are compared: "DejaVu Sans-Mono" and "dejavu
// sansmono" both become "dejavusansmono".
std::string Squeeze(const std::string &name) {
    std::string out;
    for (char c : name) {
        if (c != ' ' && c != '-') {
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

// Fills families on the first cache miss and does nothing afterwards, so a font installed later is
// not matched by name. The caller holds the lock.
void ListFamilies(Cache &cache) {
    if (cache.listed) {
        return;
    }
    cache.listed = true;
    FcPattern *pattern = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet *set = FcFontList(nullptr, pattern, objects);
    if (set != nullptr) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8 *family = nullptr;
            // One font can carry several family names, so k runs until fontconfig has no more. The
            // strings belong to the set and are copied before it is destroyed.
            for (int k = 0;
                 FcPatternGetString(set->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k) {
                cache.families.emplace_back(reinterpret_cast<const char *>(family));
            }
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // Sorting makes the choice repeatable when several families squeeze to the same name:
    // ResolveFont takes the first.
    std::sort(cache.families.begin(), cache.families.end());
}

const char *Generic(uint8_t pitchAndFamily) {
    // The high four bits choose the family first and the low two bits, the pitch, count only in
    // the default case: 0x11 gives serif, 0x21 monospace and 0x22 sans-serif.
    switch (pitchAndFamily & 0xF0) {
    case 0x10:
        return "serif";
    case 0x30:
        return "monospace";
    default:
        return (pitchAndFamily & 0x03) == 1 ? "monospace" : "sans-serif";
    }
}

} // namespace

ResolvedFont::~ResolvedFont() {
    if (face != nullptr) {
        cairo_font_face_destroy(face);
    }
}

size_t CachedFonts() {
    Cache &cache = TheCache();
    std::lock_guard<std::mutex> guard(cache.lock);
    return cache.fonts.size();
}

std::string FaceNameText(const VwFontDesc &font) {
    size_t n = 0;
    // The size test comes first because a 32-byte name may have no terminating zero.
    while (n < sizeof font.faceName && font.faceName[n] != 0) {
        ++n;
    }
    return DecodeText(std::string_view(reinterpret_cast<const char *>(font.faceName), n),
                      font.charSet);
}

// Looks the font up in the cache; on a miss it matches the name against the installed families,
// lets fontconfig pick a face and stores the result. The lock is held throughout, so two threads
// asking for the same new font build it once.
std::shared_ptr<const ResolvedFont> ResolveFont(const VwFontDesc &font) {
    Cache &cache = TheCache();
    std::string requested = FaceNameText(font);
    // Weights collapse to two, so 300 and 400 share one cache entry, as do 600 and 700.
    bool bold = font.weight >= 600;
    bool italic = font.italic != 0;
    // 0xF3 keeps just the bits Generic looks at, so bytes differing only in bits 2 and 3 share an
    // entry. The character set needs no place in the key because the name is already decoded.
    int generic = font.pitchAndFamily & 0xF3;
    auto key = std::make_tuple(requested, bold, italic, generic);
    std::lock_guard<std::mutex> guard(cache.lock);
    if (auto it = cache.fonts.find(key); it != cache.fonts.end()) {
        Touch(cache, key);
        return it->second;
    }
    ListFamilies(cache);
    std::string family;
    if (!requested.empty()) {
        std::string squeezed = Squeeze(requested);
        for (const std::string &installed : cache.families) {
            if (Squeeze(installed) == squeezed) {
                family = installed;
                break;
            }
        }
    }
    auto result = std::make_shared<ResolvedFont>();
    result->requested = requested;
    // This records whether the name was found among the installed families, before fontconfig
    // makes its own choice.
    result->exact = !family.empty();
    FcPattern *pattern = FcPatternCreate();
    if (!family.empty()) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
    }
    // Added after the installed family, the generic name ranks below it and decides alone when no
    // family matched.
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8 *>(Generic(font.pitchAndFamily)));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_HINTING, FcFalse);
    // Both substitutions must run before FcFontMatch: the first applies the configuration's rules,
    // the second fills in the properties still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult matchResult = FcResultNoMatch;
    FcPattern *matched = FcFontMatch(nullptr, pattern, &matchResult);
    FcPatternDestroy(pattern);
    if (matched != nullptr) {
        FcChar8 *name = nullptr;
        // The full name is preferred and the family stands in for it. name points into matched, so
        // it is copied before matched is destroyed.
        if (FcPatternGetString(matched, FC_FULLNAME, 0, &name) == FcResultMatch ||
            FcPatternGetString(matched, FC_FAMILY, 0, &name) == FcResultMatch) {
            result->resolved = reinterpret_cast<const char *>(name);
        }
        if (FcPatternGetString(matched, FC_FAMILY, 0, &name) == FcResultMatch) {
            result->family = reinterpret_cast<const char *>(name);
        }
        result->face = cairo_ft_font_face_create_for_pattern(matched);
        // cairo keeps what it needs of the pattern, so this reference can go while the face lives
        // on.
        FcPatternDestroy(matched);
    } else {
        // No font at all: cairo's own default face still draws something.
        result->face = cairo_toy_font_face_create(
            "sans-serif", italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
            bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        result->resolved = "(none installed)";
        result->family = "sans-serif";
    }
    cache.fonts[key] = result;
    Touch(cache, key);
    // The new key was just moved to the front, so the entry dropped from the back is an older one:
    // the 65th font pushes out the least recently used. Callers still holding that font keep it
    // alive.
    while (cache.fonts.size() > kMaxCachedFonts) {
        cache.fonts.erase(cache.recent.back());
        cache.recent.pop_back();
    }
    return result;
}

// Call it once no thread resolves fonts and no returned font is still held, since cairo's reset
// expects no live cairo objects. The cached faces go first, then cairo's static data, then
// fontconfig, on which the faces are built.
void ReleaseFonts() {
    Cache &cache = TheCache();
    {
        std::lock_guard<std::mutex> guard(cache.lock);
        cache.fonts.clear();
        cache.recent.clear();
    }
    cairo_debug_reset_static_data();
    FcFini();
}

} // namespace drawview

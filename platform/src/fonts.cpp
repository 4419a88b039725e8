// Fonts of the stand-in's screen: the families installed on the machine (fontconfig), logical
// fonts, and the text metrics and extents of a logical font measured from its face's file
// (FreeType); a device context without one measures with the window system's own font.
#include "fonts_internal.h"
#include "plat_util.h"

#include "win/windows.h"
#include "win/winfont.h"
#include "qorv/draw_libs.h"

#if defined(__SANITIZE_ADDRESS__)
// Lists the installed scalable font families, keeps logical fonts under numeric handles, and
// measures or rasters text with the face fontconfig picks. A handle leads to a LOGFONTW, MatchFile
// turns that into a font file, and OpenFace into a sized FreeType face. RasterFace caches the
// result, and metrics, extents and drawing go through it, so they agree with each other. One
// process-wide state holds handles, families and faces; the entry points take its mutex, and the
// helpers that receive the state as an argument expect it to be held.
#define QORV_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QORV_LEAK_CHECKED 1
#endif
#endif
#ifdef QORV_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using qorv::Fontconfig;
using qorv::FreeType;

namespace {

// 8 * 96 / 72 is 10.67, rounded to 11; the minus sign makes it an em height and not a cell height.
constexpr LONG kDefaultHeight = -11; // a logical font of height 0: 8 points at 96 dpi
constexpr LONG kEnumHeight = -16;    // the size enumerated families are described at
constexpr size_t kFaceChars = 32;    // LOGFONTW's face name with its terminator

struct Family {
    std::u16string name; // at most 31 characters
    std::string file;    // its regular style, or the first one listed
    // Position of the face within its file, as a font collection holds several.
    int index = 0;
    bool trueType = false;
};

// A FreeType face must not be used by two threads at once, so measuring and drawing hold the lock
// for their whole run and not just for the map lookups.
struct FontState {
    std::mutex lock;
    bool listed = false;
    std::vector<Family> families;
    FT_Library library = nullptr;
    std::map<uintptr_t, LOGFONTW> fonts; // live logical fonts
    uintptr_t nextFont = 0x6F00010;
    // Faces the screen's raster drew with, by the logical font's bytes; kept for the process.
    std::map<std::string, FT_Face> rasterFaces;
};

FontState& State() {
    // Never deleted, so it stays valid for code that still runs while static objects are destroyed
    // at exit.
    static auto* state = new FontState; // lives for the process
    return *state;
}

// A face name cut to 31 characters, never between the two halves of a surrogate pair.
std::u16string FaceName(const std::string& utf8) {
    std::u16string name = PlatFromUtf8(utf8);
    if (name.size() >= kFaceChars) {
        // n is 31, which leaves room for the terminator. If the last character kept, at index 30,
        // is a high surrogate, its partner would be cut off, so the name ends at 30 characters.
        size_t n = kFaceChars - 1;
        if (name[n - 1] >= 0xD800 && name[n - 1] <= 0xDBFF)
            --n;
        name.resize(n);
    }
    return name;
}

// The family's English name when fontconfig has one, else its first.
std::string FamilyOf(FcPattern* p) {
    FcChar8* value = nullptr;
    FcChar8* lang = nullptr;
    // Names and languages run in parallel: index i in both lists belongs to the same name. The
    // strings belong to the pattern and are copied on return; an empty result makes ListFamilies
    // skip the font.
    for (int i = 0; Fontconfig().FcPatternGetString(p, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        if (Fontconfig().FcPatternGetString(p, FC_FAMILYLANG, i, &lang) == FcResultMatch &&
            std::strcmp(reinterpret_cast<const char*>(lang), "en") == 0)
            return reinterpret_cast<const char*>(value);
    if (Fontconfig().FcPatternGetString(p, FC_FAMILY, 0, &value) == FcResultMatch)
        return reinterpret_cast<const char*>(value);
    return "";
}

// Fontconfig's state for the process, given back at its end.
bool FontconfigReady() {
    // The static initializer runs once even with several threads, and its answer is kept: after a
    // failed FcInit no later call tries again, and FcFini is not registered.
    static const bool ready = [] {
#ifdef QORV_LEAK_CHECKED
        // Part of the configuration it parses is held where a leak check made before the
        // process ends cannot see it; all of it is freed at the end.
        __lsan::ScopedDisabler parsedOnce;
#endif
        if (!Fontconfig().FcInit())
            return false;
        std::atexit(Fontconfig().FcFini);
        return true;
    }();
    return ready;
}

// Fontconfig lists single styles, not families, so byName gathers them by name and keeps the
// best-ranked style of each.
void ListFamilies(FontState& s) {
    if (s.listed)
        return;
    // Set before the work, so a listing that fails or finds nothing also counts as done and is not
    // repeated.
    s.listed = true;
    if (!FontconfigReady())
        return;
    FcPattern* pattern = Fontconfig().FcPatternCreate();
    Fontconfig().FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The listed patterns carry only the properties named here; one that the loop reads has to be
    // in this list.
    FcObjectSet* objects = Fontconfig().FcObjectSetBuild(
        FC_FAMILY, FC_FAMILYLANG, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_FONTFORMAT, nullptr);
    FcFontSet* set = Fontconfig().FcFontList(nullptr, pattern, objects);
    std::map<std::u16string, std::pair<int, Family>> byName; // rank of the style, family
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        const std::u16string name = FaceName(FamilyOf(p));
        FcChar8* file = nullptr;
        if (name.empty() || Fontconfig().FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch)
            continue;
        // These defaults stand where a font lacks the property, since a failed get leaves its
        // variable unchanged.
        int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        Fontconfig().FcPatternGetInteger(p, FC_INDEX, 0, &index);
        Fontconfig().FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
        Fontconfig().FcPatternGetInteger(p, FC_SLANT, 0, &slant);
        FcChar8* format = nullptr;
        const bool trueType =
            Fontconfig().FcPatternGetString(p, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
            std::strcmp(reinterpret_cast<const char*>(format), "TrueType") == 0;
        // The closer a style is to regular upright, the better it describes the family.
        const int rank =
            std::abs(weight - FC_WEIGHT_REGULAR) + (slant != FC_SLANT_ROMAN ? 1000 : 0);
        // A bold upright style ranks 200 - 80 = 120 and a regular italic 1000, so slant outweighs
        // weight. On a tie the style listed first stays.
        auto found = byName.find(name);
        if (found != byName.end() && found->second.first <= rank)
            continue;
        byName[name] = {rank, Family{name, reinterpret_cast<const char*>(file), index, trueType}};
    }
    for (auto& [name, entry] : byName)
        s.families.push_back(entry.second);
    // The map orders by code unit, which puts "Zeta" before "alpha"; this sort ignores case. Being
    // stable, it keeps the map's order for names that differ only in case.
    std::stable_sort(s.families.begin(), s.families.end(), [](const Family& a, const Family& b) {
        return PlatFold(a.name) < PlatFold(b.name);
    });
    // The file strings belong to the set's patterns. Each Family holds its own copy, so the set
    // can go now.
    if (set)
        Fontconfig().FcFontSetDestroy(set);
    Fontconfig().FcObjectSetDestroy(objects);
    Fontconfig().FcPatternDestroy(pattern);
}

// The file fontconfig chooses for a logical font (any installed face stands in for a missing
// one, as the font mapper does).
bool MatchFile(const LOGFONTW& font, std::string* file, int* index) {
    if (!FontconfigReady())
        return false;
    FcPattern* p = Fontconfig().FcPatternCreate();
    const std::u16string face(font.lfFaceName,
                              std::find(font.lfFaceName, font.lfFaceName + kFaceChars, u'\0'));
    // An empty face name asks for the generic sans-serif family, which is also how the default
    // font gets its face.
    const std::string family = face.empty() ? "sans-serif" : PlatToUtf8(face);
    Fontconfig().FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Weights collapse to two: 700 and above asks for bold, everything below, 0 included, for
    // regular.
    Fontconfig().FcPatternAddInteger(p, FC_WEIGHT,
                                     font.lfWeight >= FW_BOLD ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    Fontconfig().FcPatternAddInteger(p, FC_SLANT, font.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    Fontconfig().FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    // FcFontMatch expects a pattern prepared by both substitutions, in this order: first the
    // configuration's rules, then defaults for what is still unset.
    Fontconfig().FcConfigSubstitute(nullptr, p, FcMatchPattern);
    Fontconfig().FcDefaultSubstitute(p);
    FcResult result = FcResultNoMatch;
    FcPattern* match = Fontconfig().FcFontMatch(nullptr, p, &result);
    bool found = false;
    FcChar8* path = nullptr;
    if (match && Fontconfig().FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        *file = reinterpret_cast<const char*>(path);
        *index = 0;
        Fontconfig().FcPatternGetInteger(match, FC_INDEX, 0, index);
        found = true;
    }
    // path points into match, so it had to be copied to the caller's string before this.
    if (match)
        Fontconfig().FcPatternDestroy(match);
    Fontconfig().FcPatternDestroy(p);
    return found;
}

// Opens a face sized for the logical font's height: negative, the em height; positive, the
// cell height; 0, the default.
FT_Face OpenFace(FontState& s, const std::string& file, int index, LONG height) {
    // The library is made on first need and shared by the faces. The returned face is the
    // caller's: EnumFontFamiliesW frees it, RasterFace keeps it.
    if (!s.library && FreeType().FT_Init_FreeType(&s.library) != 0)
        return nullptr;
    FT_Face face = nullptr;
    if (FreeType().FT_New_Face(s.library, file.c_str(), index, &face) != 0)
        return nullptr;
    if (height == 0)
        height = kDefaultHeight;
    FT_UInt em = static_cast<FT_UInt>(height < 0 ? -height : height);
    // A cell height is scaled down to the em. With 2048 units per em, ascender 1900 and descender
    // -500, height 20 gives 20 * 2048 / 2400 = 17. A face without these measures takes the height
    // as its em.
    if (height > 0 && face->units_per_EM > 0 && face->ascender - face->descender > 0)
        em = static_cast<FT_UInt>(std::max<long>(1, static_cast<long>(height) * face->units_per_EM /
                                                        (face->ascender - face->descender)));
    if (FreeType().FT_Set_Pixel_Sizes(face, 0, std::max<FT_UInt>(em, 1)) != 0) {
        FreeType().FT_Done_Face(face);
        return nullptr;
    }
    return face;
}

// Width in whole pixels, or 0 if the character cannot be loaded. Advances are 26.6 fixed point, 64
// units to a pixel, and adding 32 rounds to the nearest: 490 gives 522 >> 6 = 8.
LONG Advance(FT_Face face, char16_t c) {
    if (FreeType().FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0)
        return 0;
    return static_cast<LONG>((face->glyph->advance.x + 32) >> 6);
}

TEXTMETRICW MetricsOf(FT_Face face, const LOGFONTW& font) {
    TEXTMETRICW tm{};
    const FT_Size_Metrics& m = face->size->metrics;
    // Adding 63 rounds up, so no started pixel row is lost: 700 gives 11 and 705 gives 12. The
    // descender is negative below the baseline, hence the sign change. PlatFontRasterText rounds
    // the same way, so drawn text and metrics share one cell height.
    tm.tmAscent = static_cast<LONG>((m.ascender + 63) >> 6);
    tm.tmDescent = static_cast<LONG>((-m.descender + 63) >> 6);
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    // What the cell adds to the em: a height of 14 at 11 pixels per em gives 3.
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - static_cast<LONG>(m.y_ppem));
    tm.tmExternalLeading = std::max<LONG>(0, static_cast<LONG>((m.height + 63) >> 6) - tm.tmHeight);
    // The advance of 'x' alone serves as the average width.
    tm.tmAveCharWidth = Advance(face, u'x');
    tm.tmMaxCharWidth = static_cast<LONG>((m.max_advance + 63) >> 6);
    tm.tmWeight = font.lfWeight ? font.lfWeight : FW_NORMAL;
    tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = font.lfItalic;
    tm.tmPitchAndFamily = 0x06; // variable pitch, TrueType
    tm.tmCharSet = DEFAULT_CHARSET;
    return tm;
}

// A handle's logical font: the window system's own for one that is none.
LOGFONTW LogicalFontOf(const FontState& s, HGDIOBJ handle) {
    // A deleted handle misses here too and gets the default font. The result is a copy,
    // independent of the map entry.
    if (auto found = s.fonts.find(reinterpret_cast<uintptr_t>(handle)); found != s.fonts.end())
        return found->second;
    LOGFONTW font{};
    font.lfHeight = kDefaultHeight;
    font.lfWeight = FW_NORMAL;
    return font;
}

// The face the screen draws a logical font with, opened once.
FT_Face RasterFace(FontState& s, HGDIOBJ handle) {
    const LOGFONTW font = LogicalFontOf(s, handle);
    // The key is the logical font's bytes and not the handle, so handles with identical contents
    // share one face, and the face outlives PlatFontDelete.
    const std::string key(reinterpret_cast<const char*>(&font), sizeof font);
    if (auto known = s.rasterFaces.find(key); known != s.rasterFaces.end())
        return known->second;
    std::string file;
    int index = 0;
    FT_Face face =
        MatchFile(font, &file, &index) ? OpenFace(s, file, index, font.lfHeight) : nullptr;
    // A null face is stored as well, so a font that failed to open is not searched for again on
    // each call.
    s.rasterFaces.emplace(key, face);
    return face;
}

} // namespace

// Measuring and drawing share this loop; without put the glyphs are loaded but not rendered. put
// runs with the lock held and must not call back into these functions, because the mutex is not
// recursive.
bool PlatFontRasterText(HGDIOBJ font, const char16_t* text, int count, SIZE* size,
                        void (*put)(void* data, int x, int y, uint8_t coverage), void* data) {
    FontState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    FT_Face face = RasterFace(s, font);
    if (!face)
        return false;
    const FT_Size_Metrics& m = face->size->metrics;
    const int ascent = static_cast<int>((m.ascender + 63) >> 6);
    long pen = 0; // 26.6
    for (int i = 0; i < count; ++i) {
        char32_t c = text[i];
        // A surrogate pair becomes one code point and uses up both units through ++i: D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone half is looked up as it stands.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        // A character that cannot be loaded draws nothing and does not move the pen.
        if (FreeType().FT_Load_Char(face, c, put ? FT_LOAD_RENDER : FT_LOAD_DEFAULT) != 0)
            continue;
        const FT_GlyphSlot g = face->glyph;
        if (put && g->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            // The position is rounded for each glyph while pen keeps its fraction, so rounding
            // errors do not add up along the text. bitmap_top counts upwards from the baseline:
            // ascent 12 and top 9 put the first row at 3.
            const int x0 = static_cast<int>((pen + 32) >> 6) + g->bitmap_left;
            const int y0 = ascent - g->bitmap_top;
            // Rows lie pitch bytes apart, which can be more than the width. Pixels with zero
            // coverage are skipped.
            for (unsigned row = 0; row < g->bitmap.rows; ++row)
                for (unsigned col = 0; col < g->bitmap.width; ++col)
                    if (const uint8_t a =
                            g->bitmap.buffer[static_cast<long>(row) * g->bitmap.pitch +
                                             static_cast<long>(col)])
                        put(data, x0 + static_cast<int>(col), y0 + static_cast<int>(row), a);
        }
        pen += g->advance.x;
    }
    if (size)
        *size = SIZE{static_cast<LONG>((pen + 32) >> 6),
                     ascent + static_cast<LONG>((-m.descender + 63) >> 6)};
    return true;
}

// Rounded as in PlatFontRasterText, so it is exactly the row at which that function puts the
// baseline.
int PlatFontRasterAscent(HGDIOBJ font) {
    FontState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    FT_Face face = RasterFace(s, font);
    return face ? static_cast<int>((face->size->metrics.ascender + 63) >> 6) : 0;
}

// The return value only says whether the handle is a font. A null out asks for the size needed; a
// buffer that is too small gets nothing and leaves *written at 0.
bool PlatFontGetObject(HGDIOBJ handle, int size, void* out, int* written) {
    FontState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    auto found = s.fonts.find(reinterpret_cast<uintptr_t>(handle));
    if (found == s.fonts.end())
        return false;
    *written = 0;
    if (!out)
        *written = sizeof(LOGFONTW);
    else if (size >= static_cast<int>(sizeof(LOGFONTW))) {
        std::memcpy(out, &found->second, sizeof(LOGFONTW));
        *written = sizeof(LOGFONTW);
    }
    return true;
}

bool PlatFontTextMetrics(HGDIOBJ font, TEXTMETRICW* metrics) {
    FontState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    FT_Face face = RasterFace(s, font);
    if (!face)
        return false;
    *metrics = MetricsOf(face, LogicalFontOf(s, font));
    return true;
}

bool PlatFontTextExtent(HGDIOBJ font, LPCWSTR text, int count, SIZE* size) {
    return PlatFontRasterText(font, text, count, size, nullptr, nullptr);
}

// Removes the logical font only; its cached face stays open for other handles with the same
// contents.
bool PlatFontDelete(HGDIOBJ handle) {
    FontState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.fonts.erase(reinterpret_cast<uintptr_t>(handle)) != 0;
}

extern "C" {

// Works on a copy of the list and holds the lock only while listing and measuring, so proc runs
// unlocked and may itself create or delete fonts. A 0 from proc ends the run and is returned; if
// no family matches, the result is 1.
int WINAPI EnumFontFamiliesW(HDC, LPCWSTR family, FONTENUMPROCW proc, LPARAM data) {
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::vector<Family> families;
    {
        FontState& s = State();
        std::lock_guard<std::mutex> hold(s.lock);
        ListFamilies(s);
        families = s.families;
    }
    const std::u16string wanted = family ? PlatWide(family) : u"";
    int result = 1;
    for (const Family& f : families) {
        if (family && !PlatEqualNoCase(f.name, wanted))
            continue;
        ENUMLOGFONTW elf{};
        NEWTEXTMETRICW ntm{};
        LOGFONTW& lf = elf.elfLogFont;
        lf.lfHeight = kEnumHeight;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        // The structures start zeroed and FaceName has cut the name to 31 characters, so both
        // copies fit and end in a terminator.
        std::copy(f.name.begin(), f.name.end(), lf.lfFaceName);
        std::copy(f.name.begin(), f.name.end(), elf.elfFullName);
        std::copy_n(u"Regular", 7, elf.elfStyle);
        {
            FontState& s = State();
            std::lock_guard<std::mutex> hold(s.lock);
            // Opened for this one measurement and freed below. A family whose file does not open
            // still reaches proc, with zeroed metrics and the height left at kEnumHeight.
            if (FT_Face face = OpenFace(s, f.file, f.index, kEnumHeight)) {
                static_cast<TEXTMETRICW&>(ntm) = MetricsOf(face, lf);
                // The em size and cell height are in the font's design units, unlike the pixel
                // values from MetricsOf.
                ntm.ntmSizeEM = face->units_per_EM;
                ntm.ntmCellHeight = static_cast<UINT>(face->ascender - face->descender);
                ntm.ntmAvgWidth = static_cast<UINT>(ntm.tmAveCharWidth);
                // Replaces the negative em height with the measured cell height, which is
                // positive.
                lf.lfHeight = ntm.tmHeight;
                FreeType().FT_Done_Face(face);
            }
        }
        result = proc(&lf, &ntm, f.trueType ? TRUETYPE_FONTTYPE : 0, data);
        if (result == 0)
            break;
    }
    return result;
}

// Only stores a copy. No font file is looked for until text is measured or drawn, so a face name
// that is not installed still gets a handle.
HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font) {
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    FontState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    const uintptr_t h = s.nextFont;
    // Handles are plain numbers, and those of deleted fonts are not put back into use.
    s.nextFont += 4;
    LOGFONTW copy = *font;
    // Forces a terminator in case the caller filled all 32 characters.
    copy.lfFaceName[kFaceChars - 1] = 0;
    s.fonts.emplace(h, copy);
    return reinterpret_cast<HFONT>(h);
}

} // extern "C"

// Text records drawn on a page image: glyph bitmaps as their set pixels, outlines filled by
// the winding rule, and codes of the printer's own fonts through a matching system font
// (fontconfig's best match for the face name, drawn by the engine stand-in).
#include "host/decode/text_render.h"

#include "host/decode/page_render.h"

#include "qorv/engine.h"
#include "qorv/engine_text.h"
#include "qorv/draw_libs.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

using qorv::Fontconfig;

namespace {

// Draws text records onto an engine surface in the given colour. TextPainter::Record first passes
// each record to DescribeTextRecord, which checks it and updates the page state, then draws by
// type: stored or inline bitmaps through paintBits, outlines as filled paths, and character codes
// through codes() with a font from systemFont. That font depends on the last selection, so a
// font-select record must precede the codes it applies to. Fonts are found by MatchInstalledFont
// and cached in the painter, while the fontconfig configuration is shared by the whole process
// under a lock.
constexpr auto* u16 = &JobLe16;
constexpr auto* i32 = &JobLe32s;
constexpr double kPi = 3.14159265358979323846;

// fontconfig's view of the installed fonts, loaded on first use and freed at exit.
struct FontDirectory {
    // Held through loading and matching alike, so that threads neither load the configuration
    // twice nor query it at once.
    std::mutex lock;
    FcConfig* config = nullptr;
    bool loaded = false;
    ~FontDirectory() {
        if (config)
            Fontconfig().FcConfigDestroy(config);
    }
};
FontDirectory fontDirectory;

// A PostScript font name, "Times-BoldItalic", is a family and the words of its style after
// the last hyphen; fontconfig knows the family, not the whole name. False for a name whose
// end is not a style (it is a family as it stands).
bool SplitStyle(const std::string& face, std::string* family, int* weight, int* slant) {
    // Words are matched from the hyphen on, one after another, until the name is used up.
    // "Times-BoldItalic" takes "Bold" for the weight, then "Italic" for the slant, and leaves the
    // family "Times".
    static const struct {
        const char* word;
        int weight, slant; // -1 leaves it as it is
    } kWords[] = {
        {"Roman", -1, -1},
        {"Regular", -1, -1},
        {"Book", -1, -1},
        {"Normal", -1, -1},
        {"Plain", -1, -1},
        {"Bold", FC_WEIGHT_BOLD, -1},
        {"Demi", FC_WEIGHT_DEMIBOLD, -1},
        {"Light", FC_WEIGHT_LIGHT, -1},
        {"Medium", FC_WEIGHT_MEDIUM, -1},
        {"Black", FC_WEIGHT_BLACK, -1},
        {"Italic", -1, FC_SLANT_ITALIC},
        {"Oblique", -1, FC_SLANT_OBLIQUE},
    };
    size_t hyphen = face.rfind('-');
    // Both sides of the hyphen must be non-empty, or there would be no family or no style to split
    // off.
    if (hyphen == std::string::npos || hyphen == 0 || hyphen + 1 == face.size())
        return false;
    *weight = FC_WEIGHT_REGULAR;
    *slant = FC_SLANT_ROMAN;
    for (size_t at = hyphen + 1; at < face.size();) {
        bool known = false;
        for (const auto& w : kWords) {
            size_t n = std::strlen(w.word);
            if (face.compare(at, n, w.word) == 0) {
                *weight = w.weight >= 0 ? w.weight : *weight;
                *slant = w.slant >= 0 ? w.slant : *slant;
                at += n;
                known = true;
                break;
            }
        }
        // One unknown word rejects the whole split. family is still untouched then, so the caller
        // goes on with the full face name; weight and slant may have been written and must be
        // ignored.
        if (!known)
            return false;
    }
    *family = face.substr(0, hyphen);
    return true;
}

} // namespace

// Returns the font file's path, or an empty string when there is no configuration or no match.
// Fontconfig settles for the nearest font it has, so a result does not prove the face is
// installed; *matched tells which family was taken.
std::string MatchInstalledFont(const std::string& face, std::string* matched) {
    std::lock_guard<std::mutex> guard(fontDirectory.lock);
    if (!fontDirectory.loaded) {
        // Set before the load is tried, so a failed load is not repeated on each call.
        fontDirectory.loaded = true;
        fontDirectory.config = Fontconfig().FcInitLoadConfigAndFonts();
    }
    FcConfig* config = fontDirectory.config;
    std::string file;
    FcPattern* pattern = config ? Fontconfig().FcPatternCreate() : nullptr;
    if (!pattern)
        return file;
    std::string family = face;
    int weight = 0, slant = 0;
    // Weight and slant join the pattern only when the name was split; otherwise fontconfig's
    // defaults decide them.
    if (SplitStyle(face, &family, &weight, &slant)) {
        Fontconfig().FcPatternAddInteger(pattern, FC_WEIGHT, weight);
        Fontconfig().FcPatternAddInteger(pattern, FC_SLANT, slant);
    }
    Fontconfig().FcPatternAddString(pattern, FC_FAMILY,
                                    reinterpret_cast<const FcChar8*>(family.c_str()));
    // Fontconfig expects both substitutions before FcFontMatch: the first applies the configured
    // aliases, the second fills in properties still unset.
    Fontconfig().FcConfigSubstitute(config, pattern, FcMatchPattern);
    Fontconfig().FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = Fontconfig().FcFontMatch(config, pattern, &result);
    FcChar8* path = nullptr;
    // The string belongs to the match pattern, so it is copied into file before that pattern is
    // destroyed below.
    if (match && Fontconfig().FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
        file = reinterpret_cast<const char*>(path);
    FcChar8* matchedFamily = nullptr;
    if (matched && match &&
        Fontconfig().FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
        matchedFamily)
        *matched = reinterpret_cast<const char*>(matchedFamily);
    if (match)
        Fontconfig().FcPatternDestroy(match);
    Fontconfig().FcPatternDestroy(pattern);
    return file;
}

namespace {

// The set pixels of a glyph bitmap with its top-left pixel at (left, top): each run of set
// pixels a rectangle, as tall as the rows that repeat it (a large glyph's stems are a few
// rectangles, not one a row).
void paintBits(SURFOBJ* canvas, CLIPOBJ* clip, uint32_t colour, LONG left, LONG top,
               const TextPageState::Glyph& g) {
    if (g.width <= 0 || g.height <= 0)
        return;
    PATHOBJ* path = EngCreatePath();
    size_t rowBytes = (static_cast<size_t>(g.width) + 7) / 8;
    auto runsOf = [&](LONG y, std::vector<std::pair<LONG, LONG>>* runs) {
        runs->clear();
        LONG start = -1;
        // x runs one past the last column, where the pixel counts as off, so that a run touching
        // the right edge is closed too. Bits go from the highest down: the byte 0x3C in an 8-pixel
        // row gives the run {2, 6}.
        for (LONG x = 0; x <= g.width; ++x) {
            bool on = x < g.width && (g.bits[y * rowBytes + x / 8] >> (7 - x % 8) & 1);
            if (on && start < 0)
                start = x;
            if (!on && start >= 0) {
                runs->push_back({start, x});
                start = -1;
            }
        }
    };
    auto put = [&](const std::vector<std::pair<LONG, LONG>>& runs, LONG from, LONG to) {
        for (const auto& [l0, r0] : runs) {
            // Path coordinates are 28.4 fixed point, hence the 16. With left at 10, the run {2, 6}
            // spans 192 to 256, that is pixels 12 to 15.
            FIX l = (left + l0) * 16, r = (left + r0) * 16, t = (top + from) * 16,
                b = (top + to) * 16;
            PATHOBJ_bMoveTo(path, {l, t});
            POINTFIX rest[3] = {{r, t}, {r, b}, {l, b}};
            PATHOBJ_bPolyLineTo(path, rest, 3);
            PATHOBJ_bCloseFigure(path);
        }
    };
    std::vector<std::pair<LONG, LONG>> band, row;
    LONG bandTop = 0;
    for (LONG y = 0; y < g.height; ++y) {
        runsOf(y, &row);
        // An equal row only extends the current band. If rows 0 and 1 agree and row 2 differs, the
        // band 0 to 2 is written at y = 2 and a new one starts there.
        if (y > 0 && row == band)
            continue;
        put(band, bandTop, y);
        band.swap(row);
        bandTop = y;
    }
    // The last band has no differing row after it to trigger its output, so it is written here.
    put(band, bandTop, g.height);
    // A bitmap without set pixels leaves the path empty, and there is nothing to fill.
    if (path->cCurves) {
        BRUSHOBJ* brush = qorv::EngineCreateSolidBrush(colour);
        EngFillPath(canvas, path, clip, brush, nullptr, 13, FP_WINDINGMODE);
        qorv::EngineDeleteBrush(brush);
    }
    EngDeletePath(path);
}

} // namespace

// The painter owns the cached fonts; systemFont hands out pointers that callers must not delete.
TextPainter::~TextPainter() {
    for (auto& [key, font] : fonts_)
        qorv::EngineDeleteFont(font);
}

// Forgets the glyphs and the selection but keeps the fonts, which depend only on face, size and
// angle and so serve later pages.
void TextPainter::Clear() {
    state_.Clear();
    selected_ = {};
}

FONTOBJ* TextPainter::systemFont(int32_t* ascent) {
    const Selected& s = selected_;
    std::string key = s.face + "/" + std::to_string(s.emWidth) + "/" + std::to_string(s.emHeight) +
                      "/" + std::to_string(s.escapement);
    FONTOBJ* font = nullptr;
    auto it = fonts_.find(key);
    if (it != fonts_.end()) {
        font = it->second;
    } else {
        qorv::EngineFontSpec spec;
        spec.file = MatchInstalledFont(s.face);
        // The escapement is taken in degrees and turns the em's axes, with y growing downwards. At
        // 90 the width axis becomes (0, -emWidth), so text runs up the page, and the height axis
        // becomes (emHeight, 0).
        double e = s.escapement * kPi / 180;
        spec.emXx = s.emWidth * std::cos(e);
        spec.emXy = -s.emWidth * std::sin(e);
        spec.emYx = s.emHeight * std::sin(e);
        spec.emYy = s.emHeight * std::cos(e);
        if (!spec.file.empty())
            font = qorv::EngineCreateFont(spec, nullptr);
        // A null result is cached as well, so a face that gave no font is not searched for again.
        fonts_[key] = font;
    }
    if (font && ascent) {
        // Scales the ascender from font units to the selected em height: 900 of 1000 units at
        // height 50 gives 45. The lower bound of 1 avoids a division by zero.
        const IFIMETRICS* m = FONTOBJ_pifi(font);
        *ascent =
            static_cast<int32_t>(std::lround(static_cast<double>(m->fwdWinAscender) * s.emHeight /
                                             std::max<int>(m->fwdUnitsPerEm, 1)));
    }
    return font;
}

// Needs one baseline point for each code. Without a font or text nothing is drawn. The string and
// brush are freed here, the font stays in the cache.
void TextPainter::codes(SURFOBJ* canvas, CLIPOBJ* clip, uint32_t colour, const std::u16string& text,
                        const std::vector<POINTL>& baseline) {
    FONTOBJ* font = systemFont(nullptr);
    if (!font || text.empty())
        return;
    qorv::EngineStringSpec spec;
    spec.codes = text;
    spec.positions = baseline;
    STROBJ* string = qorv::EngineCreateString(font, spec);
    BRUSHOBJ* brush = qorv::EngineCreateSolidBrush(colour);
    EngTextOut(canvas, string, font, clip, nullptr, nullptr, brush, nullptr, nullptr, 0x0D0D);
    qorv::EngineDeleteBrush(brush);
    qorv::EngineDeleteString(string);
}

void TextPainter::Record(const uint8_t* p, uint32_t n, SURFOBJ* canvas, CLIPOBJ* clip,
                         uint32_t colour) {
    std::string why;
    // This call does more than check: it stores the bitmaps of types 83 and 84 and the font key
    // that the cases below look up. A refused record draws nothing.
    if (DescribeTextRecord(p, n, &state_, &why).empty())
        return;
    switch (p[0]) {
    case 80:
    case 86:
        selected_.face = FontFaceName(p, n);
        selected_.emWidth = static_cast<int16_t>(u16(p + 10));
        selected_.emHeight = static_cast<int16_t>(u16(p + 12));
        selected_.escapement = u16(p + 8);
        selected_.vertical = (u16(p + 4) & 0x0080) != 0;
        break;
    case 81: {
        LONG x = i32(p + 24), y = i32(p + 28);
        if (p[2] == 1) {
            PathSummary outline;
            if (!ReadOutline(p + 36, n - 36, &outline).empty())
                break;
            // The outline's points are relative to the glyph's position, which is turned into 28.4
            // fixed point to move them there. The path is ours to delete.
            PATHOBJ* path = EnginePathOfSummary(outline, x * 16, y * 16);
            BRUSHOBJ* brush = qorv::EngineCreateSolidBrush(colour);
            EngFillPath(canvas, path, clip, brush, nullptr, 13, FP_WINDINGMODE);
            qorv::EngineDeleteBrush(brush);
            EngDeletePath(path);
            break;
        }
        // The em box's corner; the baseline lies an ascent further along the em's height.
        int32_t ascent = 0;
        if (!systemFont(&ascent))
            break;
        double e = selected_.escapement * kPi / 180;
        // The ascent is laid off along the turned height axis: straight down at escapement 0, to
        // the right at 90.
        POINTL base{static_cast<LONG>(std::lround(x + ascent * std::sin(e))),
                    static_cast<LONG>(std::lround(y + ascent * std::cos(e)))};
        codes(canvas, clip, colour, std::u16string(1, static_cast<char16_t>(u16(p + 32))), {base});
        break;
    }
    case 82: {
        int32_t ascent = 0;
        if (!systemFont(&ascent))
            break;
        uint32_t count = u16(p + 32);
        bool each = p[2] & 0x80;
        const uint8_t* codesAt = p + 36 + 2 * (each ? count : 1);
        std::u16string text;
        std::vector<POINTL> baseline;
        // The record gives the top of the em box while the engine wants baseline points, so the
        // ascent is added once for the whole run.
        POINTL at{i32(p + 24), i32(p + 28) + ascent};
        for (uint32_t k = 0; k < count; ++k) {
            text.push_back(static_cast<char16_t>(u16(codesAt + 2 * k)));
            baseline.push_back(at);
            // An advance moves the position for the next glyph, so the first stands at the start:
            // advances 10 and 12 put the second at +10 and the third at +22. A shared advance is
            // read from index 0 each time.
            auto advance = static_cast<int16_t>(u16(p + 36 + 2 * (each ? k : 0)));
            (selected_.vertical ? at.y : at.x) += advance;
        }
        codes(canvas, clip, colour, text, baseline);
        break;
    }
    case 83:
    case 87: {
        auto key = TextGlyphKey(state_, u16(p + 60), p[2]);
        TextPageState::Glyph g;
        // Offset 0 means the bitmap was sent earlier, and its stored size counts, not this
        // record's. Otherwise the record's own data is expanded, which type 87 needs because it is
        // never stored.
        if (JobLe32(p + 32) == 0) {
            auto it = state_.glyphs.find(key);
            if (it == state_.glyphs.end())
                break;
            g = it->second;
        } else if (!ReadGlyphBits(p + 64, JobLe32(p + 52), p[62], i32(p + 44), i32(p + 48), &g,
                                  &why)) {
            break;
        }
        paintBits(canvas, clip, colour, i32(p + 36), i32(p + 40), g);
        break;
    }
    case 85: {
        uint32_t count = u16(p + 32);
        POINTL at{i32(p + 24), i32(p + 28)};
        for (uint32_t k = 0; k < count; ++k) {
            const uint8_t* e = p + 36 + 6 * k;
            // Offsets add up from glyph to glyph: from 100, 50 the entries +5,+0 and +8,+2 place
            // bitmaps at 105, 50 and 113, 52. A code without a stored bitmap draws nothing but
            // still moves the position.
            at.x += static_cast<int16_t>(u16(e));
            at.y += static_cast<int16_t>(u16(e + 2));
            auto it = state_.glyphs.find(TextGlyphKey(state_, u16(e + 4), p[2]));
            if (it != state_.glyphs.end())
                paintBits(canvas, clip, colour, at.x, at.y, it->second);
        }
        break;
    }
    default:
        break;
    }
}

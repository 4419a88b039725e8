// The engine's fonts and strings: font objects over FreeType faces (or glyphs a caller gives)
// with their metrics, transform, glyph bitmaps and outlines; string objects with their glyph
// positions; and the engine's own text drawing on bitmaps.
#include "engine_internal.h"
#include "engine_objects.h"
#include "qorv/engine_text.h"
#include "qorv/draw_libs.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <set>

using qorv::FreeType;

namespace {

// One FreeType library for the process; faces are used under the font's own lock.
std::mutex freetypeMutex;
// Callers hold freetypeMutex while they use the library. Initialisation runs once, and a failure
// is kept as null for the rest of the process, so every later font made from a file or from data
// fails too.
FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        return FreeType().FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return lib;
}

std::atomic<ULONG> nextFontId{1};

// Each "made" flag means the work was tried, not that it succeeded, so a glyph that failed once is
// not loaded again. A failed bitmap is recorded in missing, a failed outline as a path that stays
// null. The path is owned and is deleted with the font.
struct CachedGlyph {
    std::vector<uint64_t> bits; // GLYPHBITS and its rows, 8-aligned
    PATHOBJ* path = nullptr;
    POINTL advance{};
    bool bitsMade = false, pathMade = false, missing = false, advanceMade = false;
};

// The public FONTOBJ must stay the first member, because fontOf turns the public pointer back into
// this type by a plain cast. Where both locks are needed, the font's own lock is taken before
// freetypeMutex; keep that order, or two threads can block each other.
struct EngFont {
    FONTOBJ obj{};
    qorv::EngineFontSpec spec;
    FT_Face face = nullptr;
    std::vector<uint8_t> data; // the face's memory, alive as long as the face
    XFORMOBJ* transform = nullptr;
    std::vector<uint64_t> ifi;
    std::map<HGLYPH, CachedGlyph> glyphs;
    // There is one answer for each font, overwritten by the next FONTOBJ_cGetGlyphs call on it, so
    // a caller must take what it needs from the answer before asking again.
    GLYPHDATA answer{};
    GLYPHDEF answerDef{};
    std::mutex lock;
    ~EngFont() {
        for (auto& [h, g] : glyphs)
            if (g.path)
                EngDeletePath(g.path);
        if (transform)
            qorv::EngineDeleteXform(transform);
        // Closing a face changes the library shared by all fonts, hence the process-wide lock. The
        // members, among them the memory the face reads, are destroyed only after this body has
        // run.
        if (face) {
            std::lock_guard<std::mutex> l(freetypeMutex);
            FreeType().FT_Done_Face(face);
        }
    }
};

// As with fonts, the public structure comes first for the cast in stringOf. A batch of 0 hands out
// all positions at once, and enumAt is the index of the next position to hand out.
struct EngString {
    STROBJ obj{};
    std::u16string codes;
    std::vector<GLYPHPOS> positions;
    bool enumOnly = false;
    ULONG batch = 0;
    size_t enumAt = 0;
};

std::mutex textObjectMutex;
std::set<const void*> liveText;

// The address is looked up before anything is read through it, so a deleted or foreign pointer
// gives null without being dereferenced. The lock covers the lookup only: the caller must see to
// it that the object is not deleted while in use.
EngFont* fontOf(FONTOBJ* font) {
    std::lock_guard<std::mutex> l(textObjectMutex);
    return font && liveText.count(font) ? reinterpret_cast<EngFont*>(font) : nullptr;
}
EngString* stringOf(STROBJ* string) {
    std::lock_guard<std::mutex> l(textObjectMutex);
    return string && liveText.count(string) ? reinterpret_cast<EngString*>(string) : nullptr;
}

// Metrics fields are signed 16-bit while a face may give larger values: an ascent of 40000 becomes
// 32767 instead of wrapping to a negative number.
FWORD clampFword(long v) {
    return static_cast<FWORD>(std::clamp<long>(v, -32768, 32767));
}

// Each byte becomes one UTF-16 unit. The unsigned cast keeps a byte such as 0xE9 at 0x00E9 rather
// than sign-extending it to 0xFFE9. A null text gives an empty name.
std::u16string asciiName(const char* text) {
    std::u16string out;
    for (const char* p = text; p && *p; ++p)
        out.push_back(static_cast<unsigned char>(*p));
    return out;
}

// The metrics block with the three names after it.
void buildMetrics(EngFont* f) {
    const qorv::EngineFontSpec& s = f->spec;
    std::u16string family = s.family, face = s.face;
    FWORD unitsPerEm = s.unitsPerEm, ascender = s.ascender, descender = s.descender,
          average = s.averageWidth;
    USHORT weight = s.weight ? s.weight : 400;
    BYTE pitch = s.pitchAndFamily;
    if (f->face) {
        FT_Face ft = f->face;
        // Names given in the specification win over the face's own; the face fills in only what
        // was left empty.
        if (family.empty())
            family = asciiName(ft->family_name);
        if (face.empty()) {
            face = family;
            // The plain style adds nothing to the face's name.
            static const char* const kPlain[] = {"Regular", "Book", "Normal", "Roman"};
            bool plain = !ft->style_name ||
                         std::any_of(std::begin(kPlain), std::end(kPlain), [&](const char* p) {
                             return std::strcmp(ft->style_name, p) == 0;
                         });
            if (!plain)
                face += u" " + asciiName(ft->style_name);
        }
        unitsPerEm = clampFword(ft->units_per_EM);
        ascender = clampFword(ft->ascender);
        // FreeType counts the descender as negative below the baseline, the metrics block as
        // positive, so -200 is stored as 200.
        descender = clampFword(-ft->descender);
        // Half the widest advance is a rough stand-by, used only when the face has no usable OS/2
        // table to replace it.
        average = clampFword(ft->max_advance_width / 2);
        auto* os2 = static_cast<TT_OS2*>(FreeType().FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        // FreeType marks an absent OS/2 table with version 0xFFFF. When the table is there, its
        // Windows metrics replace the general ones above, but a weight asked for in the
        // specification still wins.
        if (os2 && os2->version != 0xFFFF) {
            ascender = clampFword(os2->usWinAscent);
            descender = clampFword(os2->usWinDescent);
            average = clampFword(os2->xAvgCharWidth);
            if (!s.weight)
                weight = os2->usWeightClass;
        }
        if (!pitch)
            pitch = FT_IS_FIXED_WIDTH(ft) ? 1 : 2;
    }
    if (face.empty())
        face = family;
    size_t base = sizeof(IFIMETRICS);
    // Both names are counted with their terminators, two bytes a character: a family of 5 and a
    // face name of 10 characters add 12 + 22 = 34 bytes to the fixed structure.
    size_t bytes = base + 2 * (family.size() + 1) + 2 * (face.size() + 1);
    // The size is rounded up to whole 8-byte words, which keeps the structure aligned. The zero
    // fill also supplies the terminators, since the copies below leave them out.
    f->ifi.assign((bytes + 7) / 8, 0);
    auto* m = reinterpret_cast<IFIMETRICS*>(f->ifi.data());
    m->cjThis = static_cast<ULONG>(bytes);
    m->dpwszFamilyName = static_cast<PTRDIFF>(base);
    // Only two strings are stored. The style offset shares the family string and the unique-name
    // offset shares the face string.
    m->dpwszStyleName = m->dpwszFamilyName;
    m->dpwszFaceName = static_cast<PTRDIFF>(base + 2 * (family.size() + 1));
    m->dpwszUniqueName = m->dpwszFaceName;
    auto* names = reinterpret_cast<uint8_t*>(f->ifi.data());
    std::memcpy(names + m->dpwszFamilyName, family.data(), 2 * family.size());
    std::memcpy(names + m->dpwszFaceName, face.data(), 2 * face.size());
    m->jWinCharSet = s.charSet;
    m->jWinPitchAndFamily = pitch;
    m->usWinWeight = weight;
    m->fsType = s.fsType;
    m->fwdUnitsPerEm = unitsPerEm;
    m->fwdWinAscender = ascender;
    m->fwdWinDescender = descender;
    m->fwdAveCharWidth = average;
    m->wcDefaultChar = s.defaultChar;
}

// The FreeType matrix for the em transform (FreeType's y points up) at an em of 64 pixels.
void setFaceTransform(EngFont* f) {
    const qorv::EngineFontSpec& s = f->spec;
    // Turns an em vector in pixels into a 16.16 factor relative to the 64-pixel em: 32 pixels give
    // 32 / 64 * 65536 = 0x8000, one half. The divisor must match the character size set below.
    auto fixed = [](double v) { return static_cast<FT_Fixed>(std::lround(v / 64.0 * 65536.0)); };
    // The two mixed terms change sign because the em vectors have y pointing down and FreeType has
    // it pointing up; the diagonal terms are unaffected by the flip.
    FT_Matrix m{fixed(s.emXx), fixed(-s.emYx), fixed(-s.emXy), fixed(s.emYy)};
    if (s.simulations & FO_SIM_ITALIC) {
        // An oblique of about 12 degrees, sheared before the transform.
        FT_Matrix shear{0x10000, 0x3800, 0, 0x10000};
        // FT_Matrix_Multiply leaves its product, m times shear, in the second argument. The glyph
        // is therefore slanted in its own upright space first and only then scaled and rotated.
        FreeType().FT_Matrix_Multiply(&m, &shear);
        m = shear;
    }
    // The size is in 26.6 points, and at 72 dpi a point is a pixel, so 64 * 64 means 64 pixels to
    // the em.
    FreeType().FT_Set_Char_Size(f->face, 0, 64 * 64, 72, 72);
    FreeType().FT_Set_Transform(f->face, &m, nullptr);
}

// The caller holds freetypeMutex and keeps it while reading the result, which lives in the face's
// single glyph slot until the next load. With outline set the slot keeps its outline for
// decomposition; otherwise it is rendered to one bit per pixel. A glyph without an outline counts
// as a failure.
bool loadGlyph(EngFont* f, HGLYPH hg, bool outline) {
    FT_Int32 flags = FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING;
    if (FreeType().FT_Load_Glyph(f->face, hg, flags) != 0 ||
        f->face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    // The strength is in 26.6 units, so the lower limit of 64 thickens by one whole pixel. This
    // comes after the load has applied the transform, so the thickening is in device pixels and
    // not scaled with the glyph.
    if (f->spec.simulations & FO_SIM_BOLD)
        FreeType().FT_Outline_Embolden(&f->face->glyph->outline,
                                       std::max<FT_Pos>(64, f->face->size->metrics.x_ppem));
    if (!outline && FreeType().FT_Render_Glyph(f->face->glyph, FT_RENDER_MODE_MONO) != 0)
        return false;
    return true;
}

// Stores rows packed to whole bytes whatever the source pitch: a glyph 10 wide and 3 high takes 2
// bytes a row, 6 in all, even if the source rows are wider. Null rows leave the bitmap clear.
void makeBits(CachedGlyph& g, POINTL origin, SIZEL size, const uint8_t* rows, int pitch) {
    size_t rowBytes = static_cast<size_t>((size.cx + 7) / 8);
    // An empty glyph, such as a space, still gets one byte, so the block always covers a complete
    // GLYPHBITS header and the start of its rows.
    size_t total = offsetof(GLYPHBITS, aj) + std::max<size_t>(rowBytes * size.cy, 1);
    g.bits.assign((total + 7) / 8, 0);
    auto* gb = reinterpret_cast<GLYPHBITS*>(g.bits.data());
    gb->ptlOrigin = origin;
    gb->sizlBitmap = size;
    for (LONG y = 0; y < size.cy && rows; ++y)
        std::memcpy(gb->aj + rowBytes * y, rows + static_cast<ptrdiff_t>(pitch) * y, rowBytes);
}

// Called with the font's lock held. The first call decides the outcome for good: later calls
// answer from the cache, whether the glyph was made or found missing.
bool glyphBits(EngFont* f, HGLYPH hg, CachedGlyph& g) {
    if (g.bitsMade)
        return !g.missing;
    g.bitsMade = true;
    if (!f->face) {
        auto it = f->spec.glyphs.find(hg);
        if (it == f->spec.glyphs.end() || it->second.missing) {
            g.missing = true;
            return false;
        }
        const qorv::EngineFontGlyph& given = it->second;
        // The pitch passed here means that the rows of a given glyph must already be packed to
        // whole bytes, with size.cy rows present.
        makeBits(g, given.origin, given.size, given.bits.data(),
                 static_cast<int>((given.size.cx + 7) / 8));
        return true;
    }
    std::lock_guard<std::mutex> l(freetypeMutex);
    if (!loadGlyph(f, hg, false)) {
        g.missing = true;
        return false;
    }
    FT_GlyphSlot slot = f->face->glyph;
    const FT_Bitmap& b = slot->bitmap;
    // FreeType gives the height of the top row above the baseline. With y pointing down that is a
    // negative offset: a top of 12 becomes an origin y of -12.
    makeBits(g, {slot->bitmap_left, -slot->bitmap_top},
             {static_cast<LONG>(b.width), static_cast<LONG>(b.rows)}, b.buffer, b.pitch);
    return true;
}

// State carried through FT_Outline_Decompose. The current point is needed to convert quadratic
// curves, and open tells whether a contour still has to be closed.
struct OutlineWalk {
    PATHOBJ* path;
    POINTFIX last{};
    bool open = false;
    // As an example, (128, 64) is 2 pixels right and 1 up in 26.6 and becomes (32, -16) in 28.4.
    // Every point must pass through here so that scale and direction agree.
    static POINTFIX fix(const FT_Vector* v) {
        // 26.6 with y up to 28.4 with y down.
        return {static_cast<FIX>(v->x / 4), static_cast<FIX>(-v->y / 4)};
    }
};

int walkMove(const FT_Vector* to, void* user) {
    auto* w = static_cast<OutlineWalk*>(user);
    // FreeType reports no end of a contour, so the start of the next one closes the one before it.
    // The last contour has no successor and is closed by glyphPath.
    if (w->open)
        PATHOBJ_bCloseFigure(w->path);
    w->last = OutlineWalk::fix(to);
    PATHOBJ_bMoveTo(w->path, w->last);
    w->open = true;
    return 0;
}
int walkLine(const FT_Vector* to, void* user) {
    auto* w = static_cast<OutlineWalk*>(user);
    w->last = OutlineWalk::fix(to);
    PATHOBJ_bPolyLineTo(w->path, &w->last, 1);
    return 0;
}
int walkCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* w = static_cast<OutlineWalk*>(user);
    POINTFIX p[3] = {OutlineWalk::fix(c1), OutlineWalk::fix(c2), OutlineWalk::fix(to)};
    PATHOBJ_bPolyBezierTo(w->path, p, 3);
    w->last = p[2];
    return 0;
}
int walkConic(const FT_Vector* c, const FT_Vector* to, void* user) {
    auto* w = static_cast<OutlineWalk*>(user);
    POINTFIX q = OutlineWalk::fix(c), e = OutlineWalk::fix(to), s = w->last;
    // The path takes only cubic curves. The same curve has its control points two thirds of the
    // way from each end towards the quadratic one: with x values 0, 30 and 60 for start, control
    // and end they fall at 20 and 40.
    POINTFIX p[3] = {{s.x + 2 * (q.x - s.x) / 3, s.y + 2 * (q.y - s.y) / 3},
                     {e.x + 2 * (q.x - e.x) / 3, e.y + 2 * (q.y - e.y) / 3},
                     e};
    PATHOBJ_bPolyBezierTo(w->path, p, 3);
    w->last = e;
    return 0;
}

// Called with the font's lock held. A null path after the first try means that the glyph has no
// outline to give; a glyph that is merely blank gets an empty path and succeeds.
bool glyphPath(EngFont* f, HGLYPH hg, CachedGlyph& g) {
    if (g.pathMade)
        return g.path != nullptr;
    g.pathMade = true;
    if (!f->face) {
        auto it = f->spec.glyphs.find(hg);
        if (it == f->spec.glyphs.end() || it->second.missing)
            return false;
        g.path = EngCreatePath();
        for (const auto& poly : it->second.outline) {
            if (poly.empty())
                continue;
            PATHOBJ_bMoveTo(g.path, poly[0]);
            // The first point was used by the move, so only the remaining ones are drawn as lines;
            // a polygon of a single point has none.
            if (poly.size() > 1)
                PATHOBJ_bPolyLineTo(g.path, const_cast<POINTFIX*>(poly.data() + 1),
                                    static_cast<ULONG>(poly.size() - 1));
            PATHOBJ_bCloseFigure(g.path);
        }
        return true;
    }
    std::lock_guard<std::mutex> l(freetypeMutex);
    if (!loadGlyph(f, hg, true))
        return false;
    g.path = EngCreatePath();
    OutlineWalk walk{g.path};
    FT_Outline_Funcs funcs{walkMove, walkLine, walkConic, walkCubic, 0, 0};
    FreeType().FT_Outline_Decompose(&f->face->glyph->outline, &funcs, &walk);
    if (walk.open)
        PATHOBJ_bCloseFigure(g.path);
    return true;
}

// The advance of a glyph in device pixels along the baseline, from the face.
POINTL measureAdvance(EngFont* f, HGLYPH hg) {
    if (!f->face) {
        auto it = f->spec.glyphs.find(hg);
        LONG a = it == f->spec.glyphs.end() ? 0 : it->second.advance;
        // A given advance is a length along the baseline and is spread over the em's x direction.
        // With an advance of 10 and an em vector of (30, 40) the length is 50 and the result (6,
        // 8). A zero vector has no direction, so the advance is then taken as horizontal.
        double len = std::hypot(f->spec.emXx, f->spec.emXy);
        if (len == 0)
            return {a, 0};
        return {static_cast<LONG>(std::lround(a * f->spec.emXx / len)),
                static_cast<LONG>(std::lround(a * f->spec.emXy / len))};
    }
    std::lock_guard<std::mutex> l(freetypeMutex);
    if (FreeType().FT_Load_Glyph(f->face, hg, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0)
        return {0, 0};
    // The slot's advance has already been through the face's transform and is in 26.6 units, so
    // 640 means 10 pixels. The simulated bold in loadGlyph is not applied here and does not widen
    // it.
    const FT_Vector& a = f->face->glyph->advance;
    return {static_cast<LONG>(std::lround(a.x / 64.0)),
            static_cast<LONG>(std::lround(-a.y / 64.0))};
}

// The advance of a glyph in device pixels along the baseline, kept with the glyph: a string
// asks for every glyph's advance to lay out its background.
POINTL advanceOf(EngFont* f, HGLYPH hg) {
    // This lock is not recursive, so a caller must not already hold it.
    std::lock_guard<std::mutex> glyphs(f->lock);
    CachedGlyph& g = f->glyphs[hg];
    if (!g.advanceMade) {
        g.advance = measureAdvance(f, hg);
        g.advanceMade = true;
    }
    return g.advance;
}

// Ascent and descent of the font in device pixels, along the em's y direction.
void extentOf(EngFont* f, LONG* ascent, LONG* descent) {
    auto* m = reinterpret_cast<IFIMETRICS*>(f->ifi.data());
    // Pixels for each font unit: an em 100 pixels high with 1000 units gives 0.1, so an ascender
    // of 800 becomes 80 pixels. The lower limit of 1 avoids a division by zero.
    double per = std::hypot(f->spec.emYx, f->spec.emYy) / std::max<FWORD>(m->fwdUnitsPerEm, 1);
    *ascent = static_cast<LONG>(std::lround(m->fwdWinAscender * per));
    *descent = static_cast<LONG>(std::lround(m->fwdWinDescender * per));
}

} // namespace

namespace qorv {

// Builds a font from data, from a file or from given glyphs, in that order of preference. It
// returns null on failure, with a message when error is not null. The face must be open before the
// metrics are built, and the metrics before the transform, which needs the units per em.
FONTOBJ* EngineCreateFont(const EngineFontSpec& spec, std::string* error) {
    auto f = std::make_unique<EngFont>();
    f->spec = spec;
    if (!spec.file.empty() || !spec.data.empty()) {
        std::lock_guard<std::mutex> l(freetypeMutex);
        FT_Library lib = library();
        // Starting from a failure code means that a library that could not be initialised takes
        // the same error path as an unreadable font.
        FT_Error e = 1;
        if (lib && !spec.data.empty()) {
            // The face reads the font from the bytes the font object copied when it was made.
            f->data.swap(f->spec.data);
            // FreeType does not copy this memory, so it is passed from the font object's own
            // buffer and not from the caller's specification.
            e = FreeType().FT_New_Memory_Face(lib, f->data.data(),
                                              static_cast<FT_Long>(f->data.size()), spec.faceIndex,
                                              &f->face);
        } else if (lib) {
            e = FreeType().FT_New_Face(lib, spec.file.c_str(), spec.faceIndex, &f->face);
        }
        if (e != 0 || !f->face) {
            f->face = nullptr;
            if (error)
                *error = "the font cannot be read" + (spec.file.empty() ? "" : ": " + spec.file);
            return nullptr;
        }
        // EngineGlyphOf looks characters up by Unicode code point, which needs this map selected.
        FreeType().FT_Select_Charmap(f->face, FT_ENCODING_UNICODE);
        setFaceTransform(f.get());
    } else if (spec.family.empty()) {
        if (error)
            *error = "a font of given glyphs needs a family name";
        return nullptr;
    }
    buildMetrics(f.get());
    auto* m = reinterpret_cast<IFIMETRICS*>(f->ifi.data());
    // The public transform goes from font units to device pixels, so each em vector is divided by
    // the units per em: 100 pixels over 1000 units gives 0.1.
    double units = std::max<FWORD>(m->fwdUnitsPerEm, 1);
    XFORML x{static_cast<FLOATL>(spec.emXx / units),
             static_cast<FLOATL>(spec.emXy / units),
             static_cast<FLOATL>(spec.emYx / units),
             static_cast<FLOATL>(spec.emYy / units),
             0,
             0};
    f->transform = EngineCreateXform(x);
    f->obj.iUniq = nextFontId++;
    f->obj.iFace = 1;
    f->obj.flFontType = FO_TYPE_TRUETYPE | (spec.simulations & (FO_SIM_BOLD | FO_SIM_ITALIC));
    f->obj.cxMax = static_cast<ULONG>(std::lround(std::hypot(spec.emXx, spec.emXy)));
    f->obj.iTTUniq = f->obj.iUniq;
    f->obj.sizLogResPpi = {600, 600};
    EngFont* raw = f.release();
    std::lock_guard<std::mutex> l(textObjectMutex);
    liveText.insert(raw);
    return &raw->obj;
}

void EngineDeleteFont(FONTOBJ* font) {
    EngFont* f = fontOf(font);
    if (!f)
        return;
    {
        // The font leaves the set first, so that new lookups fail, and is destroyed after this
        // lock is released. fontOf has taken and released the same lock by now; holding it across
        // that call would deadlock.
        std::lock_guard<std::mutex> l(textObjectMutex);
        liveText.erase(f);
    }
    delete f;
}

HGLYPH EngineGlyphOf(FONTOBJ* font, char32_t code) {
    EngFont* f = fontOf(font);
    if (!f)
        return 0;
    // In a font of given glyphs the code itself is the glyph handle. In both kinds of font 0 means
    // that the character has no glyph.
    if (!f->face)
        return f->spec.glyphs.count(code) ? code : 0;
    std::lock_guard<std::mutex> l(freetypeMutex);
    return FreeType().FT_Get_Char_Index(f->face, code);
}

// Lays the string out once, with a pen that moves by each glyph's advance, and records positions,
// background box and acceleration flags for a driver to read. Starting at x = 100 with a charInc
// of 50, the glyphs stand at 100, 150 and 200, or at 100, 50 and 0 when reversed.
STROBJ* EngineCreateString(FONTOBJ* font, const EngineStringSpec& spec) {
    EngFont* f = fontOf(font);
    if (!f)
        return nullptr;
    auto s = std::make_unique<EngString>();
    s->codes = spec.codes;
    s->enumOnly = spec.enumOnly;
    s->batch = spec.batch;
    bool indices = (spec.flags & SO_GLYPHINDEX_TEXTOUT) != 0;
    // Given positions count only when there is exactly one for each code; otherwise all of them
    // are ignored and the pen places the glyphs.
    bool given = spec.positions.size() == spec.codes.size();
    POINTL at = spec.origin;
    LONG ascent = 0, descent = 0;
    extentOf(f, &ascent, &descent);
    RECTL box{};
    bool sameY = true, sameX = true;
    for (size_t i = 0; i < spec.codes.size(); ++i) {
        // An explicit glyph wins, then a code that is itself an index, and only then the font's
        // character map.
        HGLYPH hg = i < spec.glyphs.size() ? spec.glyphs[i]
                    : indices              ? spec.codes[i]
                                           : EngineGlyphOf(font, spec.codes[i]);
        POINTL p = given ? spec.positions[i] : at;
        POINTL adv = advanceOf(f, hg);
        // A fixed increment replaces the glyph's own advance entirely, and its direction comes
        // from the vertical flag, not from the font's transform.
        if (spec.charInc)
            adv = (spec.flags & SO_VERTICAL) ? POINTL{0, static_cast<LONG>(spec.charInc)}
                                             : POINTL{static_cast<LONG>(spec.charInc), 0};
        if (spec.flags & SO_REVERSED)
            adv = {-adv.x, -adv.y};
        s->positions.push_back({hg, nullptr, p});
        at = {p.x + adv.x, p.y + adv.y};
        if (i > 0) {
            sameY = sameY && p.y == s->positions[0].ptl.y;
            sameX = sameX && p.x == s->positions[0].ptl.x;
        }
        // The cell: from the ascent above to the descent below the baseline, advance wide.
        RECTL cell{std::min(p.x, p.x + adv.x), std::min(p.y, p.y + adv.y) - ascent,
                   std::max(p.x, p.x + adv.x), std::max(p.y, p.y + adv.y) + descent};
        // The first cell sets the box outright. Joining it to the initial zero rectangle would
        // stretch the background to the surface's origin.
        if (i == 0) {
            box = cell;
        } else {
            box.left = std::min(box.left, cell.left);
            box.top = std::min(box.top, cell.top);
            box.right = std::max(box.right, cell.right);
            box.bottom = std::max(box.bottom, cell.bottom);
        }
    }
    s->obj.cGlyphs = static_cast<ULONG>(s->positions.size());
    bool upright = f->spec.emXy == 0 && f->spec.emYx == 0;
    s->obj.flAccel = spec.flags & (SO_VERTICAL | SO_REVERSED | SO_GLYPHINDEX_TEXTOUT);
    if (!given)
        s->obj.flAccel |= SO_FLAG_DEFAULT_PLACEMENT;
    // The horizontal flag promises one shared baseline, so a single glyph with a different y, or a
    // rotated or slanted em, withholds it.
    if (upright && !(spec.flags & SO_VERTICAL) && sameY)
        s->obj.flAccel |= SO_HORIZONTAL;
    if (upright && (spec.flags & SO_VERTICAL) && !sameX)
        s->obj.flAccel &= ~static_cast<FLONG>(SO_VERTICAL);
    s->obj.ulCharInc = spec.charInc;
    s->obj.rclBkGround = box;
    s->obj.pwszOrg = s->codes.data();
    // Without the array a reader has to fetch the positions through STROBJ_bEnum. This pointer and
    // pwszOrg point into the string object's own storage, so neither container may change from
    // here on.
    s->obj.pgp = s->enumOnly ? nullptr : s->positions.data();
    EngString* raw = s.release();
    std::lock_guard<std::mutex> l(textObjectMutex);
    liveText.insert(raw);
    return &raw->obj;
}

void EngineDeleteString(STROBJ* string) {
    EngString* s = stringOf(string);
    if (!s)
        return;
    {
        std::lock_guard<std::mutex> l(textObjectMutex);
        liveText.erase(s);
    }
    delete s;
}

} // namespace qorv

extern "C" {

void WINAPI STROBJ_vEnumStart(STROBJ* string) {
    if (EngString* s = stringOf(string))
        s->enumAt = 0;
}

// TRUE means that more positions remain. Five glyphs in batches of 2 come as 2 with TRUE, 2 with
// TRUE and 1 with FALSE; a further call gives a count of 0 and a null pointer until
// STROBJ_vEnumStart rewinds.
BOOL WINAPI STROBJ_bEnum(STROBJ* string, ULONG* count, GLYPHPOS** positions) {
    EngString* s = stringOf(string);
    if (!s || !count || !positions) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    size_t left = s->positions.size() - std::min(s->enumAt, s->positions.size());
    size_t n = s->batch ? std::min<size_t>(s->batch, left) : left;
    *count = static_cast<ULONG>(n);
    *positions = n ? s->positions.data() + s->enumAt : nullptr;
    s->enumAt += n;
    return s->enumAt < s->positions.size() ? TRUE : FALSE;
}

IFIMETRICS* WINAPI FONTOBJ_pifi(FONTOBJ* font) {
    EngFont* f = fontOf(font);
    return f ? reinterpret_cast<IFIMETRICS*>(f->ifi.data()) : nullptr;
}

XFORMOBJ* WINAPI FONTOBJ_pxoGetXform(FONTOBJ* font) {
    EngFont* f = fontOf(font);
    return f ? f->transform : nullptr;
}

ULONG WINAPI FONTOBJ_cGetGlyphs(FONTOBJ* font, ULONG mode, ULONG count, HGLYPH* glyphs,
                                PVOID* data) {
    EngFont* f = fontOf(font);
    if (!f || count != 1 || !glyphs || !data || (mode != FO_GLYPHBITS && mode != FO_PATHOBJ))
        return 0;
    std::lock_guard<std::mutex> l(f->lock);
    // References into a std::map survive later insertions, so bitmaps and paths handed out earlier
    // stay valid as the cache grows, for as long as the font lives.
    CachedGlyph& g = f->glyphs[glyphs[0]];
    f->answer = {};
    f->answer.hg = glyphs[0];
    if (mode == FO_GLYPHBITS) {
        if (!glyphBits(f, glyphs[0], g))
            return 0;
        f->answer.gdf.pgb = reinterpret_cast<GLYPHBITS*>(g.bits.data());
    } else {
        if (!glyphPath(f, glyphs[0], g))
            return 0;
        f->answer.gdf.ppo = g.path;
    }
    *data = &f->answer;
    return 1;
}

BOOL WINAPI EngTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip,
                       RECTL* extraRects, RECTL* opaqueRect, BRUSHOBJ* foreground, BRUSHOBJ* opaque,
                       POINTL* brushOrigin, ULONG mix) {
    EngString* s = stringOf(string);
    if (!surface || !s || !fontOf(font)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    POINTL origin = brushOrigin ? *brushOrigin : POINTL{0, 0};
    // The background goes down first so that the glyphs land on top of it. 0xF0F0 copies the brush
    // alone, and an empty rectangle is skipped rather than treated as an error.
    if (opaque && opaqueRect && opaqueRect->left < opaqueRect->right &&
        opaqueRect->top < opaqueRect->bottom &&
        !EngBitBlt(surface, nullptr, nullptr, clip, nullptr, opaqueRect, nullptr, nullptr, opaque,
                   &origin, 0xF0F0))
        return FALSE;
    if (!foreground)
        return TRUE;
    // The glyphs' set pixels (and the extra rectangles) as one mask over the part of the
    // surface they reach, filled with the brush as a path of those pixels would be: a glyph
    // that misses the surface (another band's) costs only its bounds.
    struct Piece {
        const GLYPHBITS* bits; // null for a rectangle
        POINTL origin;         // the bitmap's top left on the surface
        RECTL area;            // what of it lies on the surface
    };
    std::vector<Piece> pieces;
    // Starts inside out, so the first piece replaces every edge: on a 100 by 50 surface, {100, 50,
    // 0, 0} joined with {10, 5, 20, 15} is just the latter.
    RECTL box{surface->sizlBitmap.cx, surface->sizlBitmap.cy, 0, 0};
    auto add = [&](const GLYPHBITS* bits, const RECTL& r) {
        const RECTL area{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0),
                         std::min(r.right, surface->sizlBitmap.cx),
                         std::min(r.bottom, surface->sizlBitmap.cy)};
        if (area.left >= area.right || area.top >= area.bottom)
            return;
        // The unclipped top left is kept beside the clipped area, because finding a pixel in the
        // glyph's rows needs its distance from the bitmap's real corner.
        pieces.push_back({bits, {r.left, r.top}, area});
        box = {std::min(box.left, area.left), std::min(box.top, area.top),
               std::max(box.right, area.right), std::max(box.bottom, area.bottom)};
    };
    // Reads the positions directly, so a string that can only be enumerated is drawn too and the
    // driver's place in its enumeration is not disturbed.
    for (const GLYPHPOS& gp : s->positions) {
        HGLYPH hg = gp.hg;
        GLYPHDATA* gd = nullptr;
        if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)) != 1)
            continue;
        // The answer structure is reused by the next call, but the bitmap it points to stays in
        // the font's cache, so the pieces may keep this pointer.
        const GLYPHBITS* gb = gd->gdf.pgb;
        const LONG x = gp.ptl.x + gb->ptlOrigin.x, y = gp.ptl.y + gb->ptlOrigin.y;
        add(gb, {x, y, x + gb->sizlBitmap.cx, y + gb->sizlBitmap.cy});
    }
    // The list has no count: it ends at the first rectangle of zero width or height, which the
    // caller must supply.
    for (RECTL* r = extraRects; r && r->left != r->right && r->top != r->bottom; ++r)
        add(nullptr, *r);
    if (pieces.empty())
        return TRUE;
    // Mask rows are padded to 64 bits: a box 70 pixels wide takes two words, 16 bytes. The loops
    // below only set bits, so the mask has to start out clear.
    const LONG stride = (box.right - box.left + 63) / 64 * 8;
    uint8_t* mask = EngZeroedMask(surface, static_cast<size_t>(stride) *
                                               static_cast<size_t>(box.bottom - box.top));
    // The mask puts its leftmost pixel in the lowest bit, the reverse of glyph rows: column 10 is
    // bit 2 of byte 1.
    auto set = [](uint8_t* row, LONG mx) {
        row[mx / 8] = static_cast<uint8_t>(row[mx / 8] | 1 << (mx % 8));
    };
    for (const Piece& p : pieces) {
        const LONG rowBytes = p.bits ? (p.bits->sizlBitmap.cx + 7) / 8 : 0;
        // The glyph's columns on the surface, and where its column 0 lies in the mask.
        const LONG from = p.area.left - p.origin.x, to = p.area.right - p.origin.x;
        // Adding shift turns a glyph column into a mask column. For a glyph at x = -3 with the box
        // starting at 0, from is 3 and shift is -3, so the first visible column lands at 0.
        const LONG shift = p.origin.x - box.left;
        for (LONG y = p.area.top; y < p.area.bottom; ++y) {
            uint8_t* row = mask + static_cast<size_t>(y - box.top) * stride;
            if (!p.bits) {
                for (LONG x = from; x < to; ++x)
                    set(row, x + shift);
                continue;
            }
            // A glyph byte at a time, visiting its set pixels only (pixel x is bit 7 - x % 8).
            const BYTE* bits = p.bits->aj + (y - p.origin.y) * rowBytes;
            // The first and last bytes are trimmed to the visible columns. From 3 to 10, the first
            // byte is masked with 0x1F for columns 3 to 7, and the second keeps only its top two
            // bits for columns 8 and 9.
            for (LONG x = from; x < to; x = (x / 8 + 1) * 8) {
                const LONG next = (x / 8 + 1) * 8;
                unsigned eight = bits[x / 8] & (0xFFu >> (x % 8));
                if (to < next)
                    eight &= 0xFFu << (next - to);
                while (eight) {
                    // The cast makes the count relative to 8 bits, so k is the leftmost set pixel:
                    // 0x28 gives 2, then 4 once that bit has been cleared.
                    const int k = std::countl_zero(static_cast<uint8_t>(eight));
                    set(row, x / 8 * 8 + k + shift);
                    eight &= ~(0x80u >> k);
                }
            }
        }
    }
    return EngPaintMask(surface, box, mask, stride, clip, foreground, &origin, mix);
}

} // extern "C"

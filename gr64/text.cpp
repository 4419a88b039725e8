// DrvTextOut: in banding mode the engine draws the text into the band; in vector mode a run
// becomes the printer's own font (codes and positions), glyph outlines, or downloaded glyph
// bitmaps, after its opaque rectangle and colours; underline and strike-out rectangles follow.
#include "gr64/angle.h"
#include "gr64/text.h"

#include "win/wintext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// Turns one text call into printer records, or hands it to the engine when the surface is a band.
// DrvTextOut sets clip, colours and brush first, converts the font's metrics to device units, then
// lets a builder fill a FontDescriptor and select the font; the descriptor's mode picks the
// routine that draws. Selection must come before the glyph records that depend on it. The drawing
// routines shown here work on a pool copy of the glyph positions from GrStringPositions and free
// it themselves. The font selected last is remembered in the Pdev, so a later run can skip the
// selection record.
constexpr uint32_t kWhite = 0xFFFFFF;
// At two ANSI bytes a unit this fills at most 256 of the 260 bytes of a name field, so the zeroed
// rest ends the string.
constexpr uint32_t kNameUnits = 128;

// The colours of a brush of the text: solid, pattern (from its realisation) or none.
DrawColorState textColours(Pdev* pdev, SURFOBJ* surface, BRUSHOBJ* brush, POINTL* brushOrigin,
                           ULONG mix, RealizedBrush** realized) {
    DrawColorState s{};
    GrMixToColorState(pdev, mix, &s, 0);
    s.bkMode = 1;
    s.fgColour = 0;
    s.bgColour = kWhite;
    // A colour of 0xFFFFFFFF marks a brush that is not solid; its colours come from the
    // realisation, or are white when that fails. A null brush keeps black on white.
    if (brush && brush->iSolidColor != 0xFFFFFFFF) {
        s.fgColour = brush->iSolidColor;
    } else if (brush) {
        s.bkMode = 2;
        RealizedBrush* rb = GrGetDrawBrush(pdev, surface, brush, brushOrigin);
        s.fgColour = rb ? rb->fgColour : kWhite;
        s.bgColour = rb ? rb->bgColour : kWhite;
    }
    if (realized)
        *realized = GrGetDrawBrush(pdev, surface, brush, brushOrigin);
    s.penColour = 0;
    s.strokeAndFill = 0;
    s.usage = 2;
    s.hostIcm = brush && (brush->flColorType & BR_HOST_ICM) ? 1 : 0;
    return s;
}

bool sendState(Pdev* pdev, const DrawColorState& s) {
    return GrSetColorState(pdev, &s) && GrSetBkMode(pdev, static_cast<BYTE>(s.bkMode)) &&
           GrSetRop(pdev, GrMixToRop3(s.rop2));
}

bool emptyRect(const RECTL& r) {
    return r.left == r.right || r.top == r.bottom;
}

// L(a, b; v): the length of the transformed value, in device units.
int32_t scaledLength(float a, float b, int32_t v) {
    // Working at ten times the value keeps one decimal for rounding: a positive product of 1024.5
    // arrives as 10245 and gives 1025. The result is a length, so the signs of the matrix are lost
    // here.
    int32_t x = (GrScaleByFloat(a, 10 * v) + 5) / 10;
    int32_t y = (GrScaleByFloat(b, 10 * v) + 5) / 10;
    return GrVectorLength(x, y);
}

size_t wideLength(const WCHAR* text, size_t limit) {
    size_t n = 0;
    while (n < limit && text[n])
        ++n;
    return n;
}

bool containsWide(WStringView text, WStringView part) {
    return text.find(part) != WStringView::npos;
}

bool isEudc(const char* name) {
    return std::strcmp(name, "EUDC") == 0;
}

bool startsWithFullWidthDfg(const char* name) {
    static const unsigned char kDfg[] = {0x82, 0x63, 0x82, 0x65, 0x82, 0x66};
    return std::memcmp(name, kDfg, sizeof kDfg) == 0;
}

bool temporaryName(WStringView name) {
    return containsWide(name, W(".tmp")) || containsWide(name, W(".TMP"));
}

bool digitsOnly(WStringView name) {
    // all_of is true for an empty range, so without the first test a font with no family name
    // would count as digits only.
    return !name.empty() && std::all_of(name.begin(), name.end(),
                                        [](WCHAR c) { return c >= W('0') && c <= W('9'); });
}

// The "EUDC", full-width D F G and "外字" rules on one name.
void privateFontRules(const Pdev* pdev, const char* ansi, WStringView wide, uint8_t* mode) {
    // Runs on the family name and later on the face name, changing the mode in place. Without
    // eudcAsGlyphs the name EUDC turns outlines back into the device font, which undoes an outline
    // choice made earlier; the two tests below can then set it again.
    if (isEudc(ansi)) {
        if (pdev->eudcAsGlyphs)
            *mode = kFontModeOutline;
        else if (*mode == kFontModeOutline)
            *mode = kFontModeDevice;
    }
    if (*mode != kFontModeOutline && startsWithFullWidthDfg(ansi))
        *mode = kFontModeOutline;
    if (pdev->eudcAsGlyphs && containsWide(wide, W("\u5916\u5b57")))
        *mode = kFontModeOutline;
}

// Appends "_" and the font id in hexadecimal, cutting the name (never inside a double-byte
// character) so that the whole stays within its field.
void appendFontId(char* name, ULONG id) {
    char suffix[16];
    int n = std::snprintf(suffix, sizeof suffix, "_%x", static_cast<unsigned>(id));
    size_t room = kFontNameBytes - 1 - static_cast<size_t>(n);
    size_t len = strnlen(name, kFontNameBytes);
    if (len > room) {
        size_t keep = 0;
        USHORT oem = 0, ansi = 0;
        EngGetCurrentCodePage(&oem, &ansi);
        // With id 0xabc the suffix takes 4 bytes and room is 255; a name of 128 double-byte
        // characters keeps 254 bytes, as the next character would end at 256.
        while (keep < room) {
            size_t step = IsDBCSLeadByteEx(ansi, static_cast<BYTE>(name[keep])) ? 2 : 1;
            if (keep + step > room)
                break;
            keep += step;
        }
        len = keep;
    }
    std::memcpy(name + len, suffix, static_cast<size_t>(n) + 1);
}

// The position of a glyph's reference point above its baseline position.
POINTL raised(POINTL p, int32_t ascent, int32_t escapement) {
    // The sine and cosine carry 14 fraction bits. At escapement 0 only y is reduced by the ascent;
    // at 90 degrees x is instead.
    return {p.x - ((ascent * GrSinDegrees(escapement)) >> 14),
            p.y - ((ascent * GrCosDegrees(escapement)) >> 14)};
}

// The fallback that copes with uneven baselines: one record a glyph, boxed by the em size. It
// pairs glyph i with pwszOrg[i], so it relies on one code per glyph in the same order.
bool eachGlyphAlone(Pdev* pdev, const STROBJ* string, const GLYPHPOS* gp, ULONG count,
                    const EmSizes& em, int32_t ascent, const FontDescriptor& d) {
    for (ULONG i = 0; i < count; ++i) {
        POINTL p = raised(gp[i].ptl, ascent, d.escapement);
        RECTL box{p.x, p.y, p.x + em.emWidth, p.y + em.emHeight};
        if (!GrRecGlyph(&pdev->stream, box, p.x, p.y, string->pwszOrg[i]))
            return false;
    }
    return true;
}

} // namespace

int32_t GrVectorLength(int32_t x, int32_t y) {
    uint64_t ax = static_cast<uint64_t>(std::llabs(int64_t{x}));
    uint64_t ay = static_cast<uint64_t>(std::llabs(int64_t{y}));
    if (ax == 0)
        return static_cast<int32_t>(std::min<uint64_t>(ay, INT32_MAX));
    if (ay == 0)
        return static_cast<int32_t>(std::min<uint64_t>(ax, INT32_MAX));
    uint64_t sum = ax * ax + ay * ay;
    auto r = static_cast<uint64_t>(std::sqrt(static_cast<long double>(sum)));
    // The floating-point root is only a first guess. Stepping down until the square is below the
    // sum and then up again lands on the smallest fitting r: 1, 1 has sum 2, guess 1, result 2; 3,
    // 4 has sum 25, guess 5, goes to 4 and back to 5.
    while (r > 0 && r * r >= sum)
        --r;
    while (r * r < sum)
        ++r;
    return static_cast<int32_t>(std::min<uint64_t>(r, INT32_MAX));
}

int32_t GrUnicodeToAnsiName(char* output, const WCHAR* text, uint32_t byteLength) {
    int32_t written = 0;
    for (uint32_t i = 0; i < byteLength / 2; ++i) {
        WCHAR u = text[i];
        if (u <= 0x80) {
            output[written++] = static_cast<char>(u);
            continue;
        }
        ULONG n = 0;
        EngUnicodeToMultiByteN(output + written, 2, &n, const_cast<WCHAR*>(text + i), 2);
        written += static_cast<int32_t>(n);
    }
    return written;
}

void GrFontNames(const IFIMETRICS* m, FontDescriptor* out, const WCHAR** family16,
                 const WCHAR** face16) {
    auto name = [&](PTRDIFF offset, char* field, const WCHAR** wide) {
        std::memset(field, 0, kFontNameBytes);
        const WCHAR* text =
            offset > 0 ? reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(m) + offset)
                       : W("");
        size_t units = wideLength(text, kNameUnits);
        GrUnicodeToAnsiName(field, text, static_cast<uint32_t>(2 * units));
        // The pointer handed out leads into the metrics, not to a copy, and a name may run past
        // 128 units without a zero, so the caller measures it again with the same limit.
        if (wide)
            *wide = text;
    };
    name(m->dpwszFamilyName, out->familyName, family16);
    name(m->dpwszFaceName, out->faceName, face16);
}

GLYPHPOS* GrStringPositions(Pdev* pdev, STROBJ* string, ULONG* count) {
    *count = string->cGlyphs;
    // At least one entry is asked for, so an empty string still gets a block and null means only
    // that memory is short.
    auto* out = static_cast<GLYPHPOS*>(
        GrPoolAlloc(pdev->pool, sizeof(GLYPHPOS) * std::max<ULONG>(string->cGlyphs, 1)));
    if (!out) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (string->pgp) {
        std::memcpy(out, string->pgp, sizeof(GLYPHPOS) * string->cGlyphs);
        return out;
    }
    ULONG have = 0;
    STROBJ_vEnumStart(string);
    BOOL more = TRUE;
    while (more && have < string->cGlyphs) {
        ULONG n = 0;
        GLYPHPOS* batch = nullptr;
        more = STROBJ_bEnum(string, &n, &batch);
        for (ULONG i = 0; i < n && batch && have < string->cGlyphs; ++i)
            out[have++] = batch[i];
        // An empty batch ends the loop even if the engine promises more; otherwise it might never
        // finish. The count then covers just the entries filled.
        if (n == 0)
            break;
    }
    *count = have;
    return out;
}

void GrDescribeRun(const STROBJ* string, const FONTOBJ* font, const IFIMETRICS* m, const XFORML& x,
                   const EmSizes& em, int32_t averageWidth, int16_t leading, FontDescriptor* d) {
    std::memset(d, 0, sizeof *d);
    d->italic = (font->flFontType & FO_SIM_ITALIC) ? 1 : 0;
    d->bold = (font->flFontType & FO_SIM_BOLD) ? 1 : 0;
    d->emboldened = d->bold;
    d->vertical = (string->flAccel & SO_VERTICAL) ? 1 : 0;
    d->weight = m->usWinWeight;
    d->charSet = m->jWinCharSet;
    d->pitchAndFamily = m->jWinPitchAndFamily;
    d->defaultChar = m->wcDefaultChar;
    d->emWidth = static_cast<int16_t>(em.emWidth);
    d->emHeight = static_cast<int16_t>(em.emHeight);
    d->averageWidth = static_cast<int16_t>(averageWidth);
    d->leading = leading;
    // The factor 5000 keeps the fractions of the matrix in whole numbers. The angle is then turned
    // the other way and kept in 0 .. 359: 90 becomes 270, -90 becomes 90, 0 stays 0.
    int32_t a = GrVectorAngle(GrScaleByFloat(x.eM11, 5000), GrScaleByFloat(x.eM12, 5000));
    d->escapement = static_cast<int16_t>(a > 0 ? 360 - a : -a);
}

bool GrSelectRunFont(Pdev* pdev, const FONTOBJ* font, const FontDescriptor& d) {
    FontCache& c = pdev->fontCache;
    // Names, sizes and style are not compared: the font id is taken to imply them. A caller that
    // alters a name under the same id must clear the cache around the call, as
    // GrBuildDeviceFontDescriptor does.
    if (c.valid && c.fontId == font->iUniq && c.codeKind == d.codeKind)
        return true;
    c = {1, font->iUniq, d.codeKind};
    BYTE* r = d.mode == kFontModeBitmap ? GrRecFontSelectEx(&pdev->stream, d)
                                        : GrRecFontSelect(&pdev->stream, d);
    return r != nullptr;
}

POINTL GrPlacedPosition(const STROBJ* string, const GLYPHPOS* gp, ULONG i) {
    if (i == 0 || !(string->flAccel & SO_FLAG_DEFAULT_PLACEMENT) || string->ulCharInc == 0)
        return gp[i].ptl;
    // With an increment of 50 and the first glyph at 100, glyph 3 sits at 250 along the run. The
    // stored positions of the later glyphs are not read.
    int64_t step = int64_t{string->ulCharInc} * i;
    POINTL at = gp[0].ptl;
    if (string->flAccel & SO_HORIZONTAL)
        at.x = static_cast<LONG>(at.x + step);
    else
        at.y = static_cast<LONG>(at.y + step);
    return at;
}

int GrBuildDeviceFontDescriptor(Pdev* pdev, STROBJ* string, FONTOBJ* font, CLIPOBJ*,
                                const IFIMETRICS* m, const XFORML& x, const EmSizes& em,
                                int32_t averageWidth, int16_t leading, FontDescriptor* d) {
    // Must come first, as it clears the whole descriptor. The mode then starts from fsType and
    // passes the matrix, family name, face name and string tests in that order. A later test can
    // override an earlier one, so moving one changes which runs become outlines.
    GrDescribeRun(string, font, m, x, em, averageWidth, leading, d);
    bool vista = pdev->osVersion.dwMajorVersion >= 6;
    uint8_t mode = (m->fsType & (vista ? 0x4 : 0xC)) ? kFontModeOutline : kFontModeDevice;
    int32_t s11 = GrScaleByFloat(x.eM11, 5000), s22 = GrScaleByFloat(x.eM22, 5000);
    if (s11 != 0 && s22 != 0 && (s11 < 0) != (s22 < 0))
        mode = kFontModeOutline;
    const WCHAR* family16 = nullptr;
    const WCHAR* face16 = nullptr;
    GrFontNames(m, d, &family16, &face16);
    WStringView family(family16, wideLength(family16, kNameUnits));
    WStringView face(face16, wideLength(face16, kNameUnits));
    privateFontRules(pdev, d->familyName, family, &mode);
    if (mode != kFontModeOutline) {
        bool temporary = temporaryName(family);
        if (vista)
            temporary = temporary || containsWide(family, W("___")) || digitsOnly(family);
        if (temporary)
            mode = kFontModeOutline;
    }
    privateFontRules(pdev, d->faceName, face, &mode);
    if ((pdev->printMethod == 5 || pdev->apiUse || pdev->settingsImage) &&
        mode != kFontModeOutline && temporaryName(face))
        mode = kFontModeOutline;
    d->codeKind = kCodeKindUnicode;
    // The string holds glyph indices rather than characters. Coming after the name rules, this
    // outline choice is not turned back by them.
    if (string->flAccel & SO_GLYPHINDEX_TEXTOUT) {
        mode = kFontModeOutline;
        d->codeKind = kCodeKindGlyphIndex;
    }
    bool marked = false;
    if (pdev->eudcAsGlyphs) {
        for (ULONG i = 0; i < string->cGlyphs && string->pwszOrg; ++i) {
            // U+E000 to U+F8FF is Unicode's private use area; one such code makes the whole run
            // outlines.
            if (string->pwszOrg[i] >= 0xE000 && string->pwszOrg[i] <= 0xF8FF) {
                mode = kFontModeOutline;
                marked = true;
            }
        }
        marked = marked || isEudc(d->familyName) || isEudc(d->faceName);
    }
    d->mode = mode;
    if (marked && mode == kFontModeOutline) {
        appendFontId(d->familyName, font->iUniq);
        appendFontId(d->faceName, font->iUniq);
        // Cleared first so that the renamed font is really sent, and again afterwards so that the
        // next run of the same font id does not draw under the suffixed name.
        pdev->fontCache.valid = 0;
        bool ok = GrSelectRunFont(pdev, font, *d);
        pdev->fontCache.valid = 0;
        return ok ? 1 : 0;
    }
    return GrSelectRunFont(pdev, font, *d) ? 1 : 0;
}

int GrTextDeviceFont(Pdev* pdev, FONTOBJ*, STROBJ* string, const EmSizes& em, int32_t ascent,
                     const FontDescriptor& d) {
    ULONG count = 0;
    GLYPHPOS* gp = GrStringPositions(pdev, string, &count);
    if (!gp)
        return 0;
    auto done = [&](bool ok) {
        GrPoolFree(pdev->pool, gp);
        return ok ? 1 : 0;
    };
    const RECTL& box = string->rclBkGround;
    const uint16_t* codes = reinterpret_cast<const uint16_t*>(string->pwszOrg);
    // A run whose glyph count or advances do not fit their 16-bit fields goes glyph by glyph.
    bool fits = count <= 0xFFFF;
    // One advance serves the whole run, counted from the corner of the background box. The limit
    // 0x7FFF keeps the negated value for reversed text in 16 bits too.
    if (fits && (string->flAccel & SO_FLAG_DEFAULT_PLACEMENT) && string->ulCharInc != 0 &&
        string->ulCharInc <= 0x7FFF) {
        int16_t inc = static_cast<int16_t>(string->ulCharInc);
        if (string->flAccel & SO_REVERSED)
            inc = static_cast<int16_t>(-inc);
        return done(GrRecGlyphRun(&pdev->stream, box, box.left, box.top, codes,
                                  static_cast<uint16_t>(count), &inc, false) != nullptr);
    }
    bool horizontal = (string->flAccel & SO_HORIZONTAL) != 0;
    bool vertical = (string->flAccel & SO_VERTICAL) != 0;
    // Separate advances can only describe unrotated text along one axis. The last test leaves out
    // fixed increments too large for the form above, which go glyph by glyph.
    if (fits && d.escapement == 0 && (horizontal || vertical) &&
        !((string->flAccel & SO_FLAG_DEFAULT_PLACEMENT) && string->ulCharInc != 0)) {
        auto* advances = static_cast<int16_t*>(
            GrPoolAlloc(pdev->pool, sizeof(int16_t) * std::max<ULONG>(count, 1)));
        if (!advances) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return done(false);
        }
        bool oneLine = true;
        for (ULONG i = 0; i < count; ++i) {
            int64_t step = 0;
            // Each advance is the distance to the next glyph: x of 100, 160, 210 gives 60, 50 and
            // 0, as the last has no successor.
            if (i + 1 < count) {
                const POINTL& a = gp[i].ptl;
                const POINTL& b = gp[i + 1].ptl;
                oneLine = oneLine && (horizontal ? a.y == b.y : a.x == b.x);
                step = horizontal ? int64_t{b.x} - a.x : int64_t{b.y} - a.y;
            }
            oneLine = oneLine && step >= -0x8000 && step <= 0x7FFF;
            advances[i] = static_cast<int16_t>(step);
        }
        if (oneLine) {
            // Escapement is 0 here, so raising the start by the ascent needs only y. An empty run
            // has no first glyph to read.
            POINTL at =
                count ? POINTL{gp[0].ptl.x, gp[0].ptl.y - ascent} : POINTL{box.left, box.top};
            bool ok = GrRecGlyphRun(&pdev->stream, box, at.x, at.y, codes,
                                    static_cast<uint16_t>(count), advances, true) != nullptr;
            GrPoolFree(pdev->pool, advances);
            return done(ok);
        }
        GrPoolFree(pdev->pool, advances);
    }
    return done(eachGlyphAlone(pdev, string, gp, count, em, ascent, d));
}

int GrTextOutlines(Pdev* pdev, FONTOBJ* font, STROBJ* string) {
    ULONG count = 0;
    GLYPHPOS* gp = GrStringPositions(pdev, string, &count);
    if (!gp)
        return 0;
    bool ok = true;
    for (ULONG i = 0; i < count && ok; ++i) {
        HGLYPH hg = gp[i].hg;
        GLYPHDATA* data = nullptr;
        if (FONTOBJ_cGetGlyphs(font, FO_PATHOBJ, 1, &hg, reinterpret_cast<PVOID*>(&data)) != 1 ||
            !data || !data->gdf.ppo) {
            ok = false;
            break;
        }
        PATHOBJ* path = data->gdf.ppo;
        RECTFX b{};
        PATHOBJ_vGetBounds(path, &b);
        POINTL at = GrPlacedPosition(string, gp, i);
        // The bounds are in sixteenths of a pixel; the shift rounds down, so -24 (-1.5 pixels)
        // gives -2.
        RECTL box{at.x + (b.xLeft >> 4), at.y + (b.yTop >> 4), 0, 0};
        box.right = box.left + ((b.xRight - b.xLeft) >> 4);
        box.bottom = box.top + ((b.yBottom - b.yTop) >> 4);
        // The buffer grows with the curve count: 3 curves get 16 + 40 * 4 = 176 bytes. The check
        // keeps it within what the 32-bit size passed below can hold.
        uint64_t size = 16 + 40 * (uint64_t{path->cCurves} + 1);
        if (size > 0x7FFFFFFF) {
            ok = false;
            break;
        }
        auto* scratch = static_cast<BYTE*>(GrPoolAlloc(pdev->pool, size));
        if (!scratch) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            ok = false;
            break;
        }
        // Shifting by the negated bounds puts the outline's top left at 0, 0, matching the box. A
        // length of zero writes no record and the run goes on.
        uint32_t length = GrPathToOutline(pdev, path, nullptr, scratch, static_cast<uint32_t>(size),
                                          -b.xLeft, -b.yTop);
        if (length)
            ok = GrRecGlyphData(&pdev->stream, box, box.left, box.top, string->pwszOrg[i], scratch,
                                length) != nullptr;
        GrPoolFree(pdev->pool, scratch);
    }
    GrPoolFree(pdev->pool, gp);
    return ok ? 1 : 0;
}

ULONG WINAPI DrvGetGlyphMode(DHPDEV, FONTOBJ*) {
    return FO_GLYPHBITS;
}

BOOL WINAPI DrvTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip,
                       RECTL* extraRects, RECTL* opaqueRect, BRUSHOBJ* foreground, BRUSHOBJ* opaque,
                       POINTL* brushOrigin, ULONG mix) {
    Pdev* pdev = surface ? GrPdevOfSurface(surface) : nullptr;
    IFIMETRICS* metrics = font ? FONTOBJ_pifi(font) : nullptr;
    if (!surface || !string || !font || !GrIsValidPdev(pdev) || !metrics) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (pdev->drawingSuppressed)
        return TRUE;
    if (pdev->state & kPdevAborted)
        return FALSE;
    // Must leave before any record is written: the text reaches the page as part of the band
    // image.
    if (pdev->banding) {
        POINTL zero{0, 0};
        return EngTextOut(surface, string, font, clip, extraRects, opaqueRect, foreground, opaque,
                          brushOrigin ? brushOrigin : &zero, mix);
    }
    if (GrSelectClip(pdev, clip) == -1)
        return FALSE;
    if (opaque && opaqueRect && !emptyRect(*opaqueRect)) {
        DrawColorState s = textColours(pdev, surface, opaque, brushOrigin, mix, nullptr);
        if (!sendState(pdev, s) || !GrRecRectFill(&pdev->stream, opaqueRect, opaqueRect, 1))
            return FALSE;
    }
    RealizedBrush* rb = nullptr;
    // Sent after the opaque rectangle, whose fill may have used other colours. A null foreground
    // skips brush selection but still sends its state.
    DrawColorState fg = textColours(pdev, surface, foreground, brushOrigin, mix, &rb);
    if ((foreground && (!rb || !GrSelectBrush(pdev, rb))) || !sendState(pdev, fg))
        return FALSE;

    XFORMOBJ* xo = FONTOBJ_pxoGetXform(font);
    if (!xo)
        return FALSE;
    XFORML x{};
    XFORMOBJ_iGetXform(xo, &x);
    EmSizes em{scaledLength(x.eM11, x.eM12, metrics->fwdUnitsPerEm),
               scaledLength(x.eM21, x.eM22, metrics->fwdUnitsPerEm)};
    int32_t ascent = scaledLength(x.eM21, x.eM22, metrics->fwdWinAscender);
    int32_t descent = scaledLength(x.eM21, x.eM22, metrics->fwdWinDescender);
    int32_t average = scaledLength(x.eM11, x.eM12, metrics->fwdAveCharWidth);
    // What the cell has beyond the em: ascent 90, descent 25 and em 100 give 15. A cell smaller
    // than the em gives 0.
    auto leading = static_cast<int16_t>(ascent + descent - em.emHeight);
    if (leading < 0)
        leading = 0;

    FontDescriptor d;
    int ok;
    if (pdev->textAsBitmap && pdev->printMethod != 5 && !pdev->apiUse && !pdev->settingsImage) {
        ok = GrBuildGlyphFontDescriptor(pdev, string, font, clip, metrics, x, em, average, leading,
                                        &d);
        if (ok)
            ok = d.mode == kFontModeDevice
                     ? GrTextDeviceFont(pdev, font, string, em, ascent, d)
                     : GrTextGlyphBitmaps(pdev, font, string, em, ascent, descent, x, d);
    } else {
        ok = GrBuildDeviceFontDescriptor(pdev, string, font, clip, metrics, x, em, average, leading,
                                         &d);
        if (ok)
            ok = d.mode == kFontModeDevice ? GrTextDeviceFont(pdev, font, string, em, ascent, d)
                                           : GrTextOutlines(pdev, font, string);
    }
    if (!ok)
        return FALSE;
    // Uses the foreground colours sent above. The list ends at the first rectangle of zero width
    // or height, so one must be present.
    for (RECTL* r = extraRects; r && !emptyRect(*r); ++r)
        if (!GrRecRectFill(&pdev->stream, r, r, 1))
            return FALSE;
    return TRUE;
}

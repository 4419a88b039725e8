// Text as downloaded glyph bitmaps: each glyph's bitmap goes to the device once a page (run-
// length coded where that is smaller) and is then only placed; the page's glyph cache
// remembers what was sent, by font, generation, code and code kind.
#include "gr64/angle.h"
#include "gr64/glyph_rle.h"
#include "gr64/text.h"

#include "common/base/byte_order.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// The printer-resident Japanese faces, as bytes of code page 932: 明朝, ｺﾞｼｯｸ and their
// vertical forms.
const char* const kResidentFaces[] = {"\x96\xbe\x92\xa9", "\xba\xde\xbc\xaf\xb8",
                                      "@\x96\xbe\x92\xa9", "@\xba\xde\xbc\xaf\xb8"};

// The names must match byte for byte; the vertical forms have their own entries with a leading @.
bool residentFace(const char* name) {
    return std::any_of(std::begin(kResidentFaces), std::end(kResidentFaces),
                       [&](const char* f) { return std::strcmp(name, f) == 0; });
}

// True when exactly one axis is flipped: 1 and -1 give opposite signs, while a half turn with both
// negative does not count. A quarter turn has zeros on this diagonal and is not seen as mirrored.
bool mirrored(const XFORML& x) {
    int32_t a = GrScaleByFloat(x.eM11, 5000), b = GrScaleByFloat(x.eM22, 5000);
    return a != 0 && b != 0 && (a < 0) != (b < 0);
}

// The record keeps the generation as a signed 16-bit value. Reading it unsigned keeps hash and
// comparisons consistent: a stored -1 is 65535.
uint16_t generationOf(const Pdev* pdev) {
    return static_cast<uint16_t>(pdev->glyphGeneration);
}

// Fetches one glyph, null when the engine gives none. The bitmap belongs to the engine, and the
// callers here finish with it before they ask for the next.
const GLYPHBITS* glyphBits(FONTOBJ* font, HGLYPH hg) {
    GLYPHDATA* data = nullptr;
    if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&data)) != 1 ||
        !data)
        return nullptr;
    return data->gdf.pgb;
}

// A glyph's bitmap ready for a record: compressed into a pool buffer where that fits, else
// the raw rows. The buffer (null when none was needed) goes back to the pool by the caller.
struct EncodedGlyph {
    GlyphImage image{};
    // The image may point into this buffer, so it can be freed only after the record has been
    // written.
    BYTE* buffer = nullptr;
};

// Lack of memory is worth another try after a cache flush; a glyph that is too large is not.
enum class Encode { kDone, kNoMemory, kTooLarge };

Encode encode(Pdev* pdev, const GLYPHBITS* gb, EncodedGlyph* out) {
    LONG cx = std::max<LONG>(gb->sizlBitmap.cx, 0), cy = std::max<LONG>(gb->sizlBitmap.cy, 0);
    // Rows are one bit a pixel, padded to whole bytes. A glyph 10 wide and 13 high has 2 bytes a
    // row, 26 raw, and a capacity of 28 after rounding up to 4. The 64-bit arithmetic keeps the
    // product from wrapping before the limit is tested.
    uint64_t rowBytes = (uint64_t{static_cast<ULONG>(cx)} + 7) / 8;
    uint64_t raw = rowBytes * static_cast<ULONG>(cy);
    uint64_t capacity = (raw + 3) & ~uint64_t{3};
    if (capacity > 0x7FFFFF00)
        return Encode::kTooLarge;
    // An empty glyph still asks for 4 bytes, so a null result means lack of memory only.
    out->buffer = static_cast<BYTE*>(GrPoolAlloc(pdev->pool, std::max<uint64_t>(capacity, 4)));
    if (!out->buffer)
        return Encode::kNoMemory;
    std::memset(out->buffer, 0, std::max<uint64_t>(capacity, 4));
    int32_t n = GrEncodeGlyphBits(pdev, gb->aj, out->buffer, static_cast<size_t>(capacity),
                                  static_cast<uint32_t>(cy), static_cast<uint32_t>(rowBytes));
    out->image.width = cx;
    out->image.height = cy;
    if (n > 0) {
        out->image = {out->buffer, static_cast<uint32_t>(n), 2, cx, cy};
    } else {
        // Without a coded result the image points at the engine's own rows; the buffer stays
        // allocated and is freed by the caller all the same.
        out->image = {gb->aj, static_cast<uint32_t>(raw), 0, cx, cy};
    }
    return Encode::kDone;
}

// One record 83 or 87 a glyph, in string order.
bool glyphByGlyph(Pdev* pdev, FONTOBJ* font, STROBJ* string, const GLYPHPOS* gp, ULONG count,
                  bool cacheable, int32_t ascent, const FontDescriptor& d, BYTE flags) {
    for (ULONG i = 0; i < count; ++i) {
        const GLYPHBITS* gb = glyphBits(font, gp[i].hg);
        if (!gb)
            continue;
        // The code is taken at the same index as the position, so both arrays must run in
        // parallel.
        uint16_t code = string->pwszOrg[i];
        POINTL at = gp[i].ptl;
        GlyphCell cell{};
        cell.cell.left = at.x + gb->ptlOrigin.x;
        cell.cell.top = at.y + gb->ptlOrigin.y;
        cell.cell.right = cell.cell.left + gb->sizlBitmap.cx;
        cell.cell.bottom = cell.cell.top + gb->sizlBitmap.cy;
        // Sine and cosine are scaled by 16384, hence the shift by 14. With an ascent of 100 and no
        // escapement, the reference lies 100 above the glyph's position.
        cell.reference = {at.x - ((ascent * GrSinDegrees(d.escapement)) >> 14),
                          at.y - ((ascent * GrCosDegrees(d.escapement)) >> 14)};
        cell.topLeft = {cell.cell.left, cell.cell.top};
        cell.code = code;
        uint32_t index = GrGlyphHash(pdev, font->iUniq, generationOf(pdev), code);
        // A glyph already sent this page gets a record with its cell but no image, marked by bit
        // 0x40: flags 4 become 0x44 and 8 become 0x48.
        if (cacheable &&
            GrGlyphCacheFind(pdev, index, font->iUniq, generationOf(pdev), code, d.codeKind)) {
            GlyphImage none{nullptr, 0, 0, gb->sizlBitmap.cx, gb->sizlBitmap.cy};
            if (!GrRecGlyphDefine(&pdev->stream, kRecGlyphDefine,
                                  static_cast<BYTE>((flags | 0x40) & ~0x01), cell, none))
                return false;
            continue;
        }
        EncodedGlyph e;
        Encode result = encode(pdev, gb, &e);
        // The flush gives the cache entries back to the pool that the buffer comes from, so one
        // more attempt may succeed.
        if (result == Encode::kNoMemory) {
            GrGlyphCacheFlush(pdev);
            result = encode(pdev, gb, &e);
        }
        if (result != Encode::kDone) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        bool ok = GrRecGlyphDefine(&pdev->stream, cacheable ? kRecGlyphDefine : kRecGlyphDefineOnce,
                                   flags, cell, e.image) != nullptr;
        GrPoolFree(pdev->pool, e.buffer);
        if (!ok)
            return false;
        if (cacheable) {
            // The generation may have moved on with a flush above.
            uint16_t g = generationOf(pdev);
            // The index is worked out again because a flush changes it: font 5 and code 65 give 71
            // in generation 1 and 72 in generation 2. If the entry cannot be added, the cache is
            // emptied and the string goes on, since this glyph is already in the stream.
            if (!GrGlyphCacheAdd(pdev, GrGlyphHash(pdev, font->iUniq, g, code), font->iUniq, g,
                                 code, d.codeKind))
                GrGlyphCacheFlush(pdev);
        }
    }
    return true;
}

// Record 85 in pieces: a placement whose offset does not fit 16 bits, or a 65,536th glyph,
// starts a new record at that glyph.
struct Placements {
    Pdev* pdev;
    const RECTL& box;
    BYTE flags;
    // Borrowed from the caller, 6 bytes an entry: two offsets and the code. It must hold the
    // smaller of the string's length and 65,535 entries.
    BYTE* entries;
    uint16_t count = 0;
    // The position of the record's first glyph, which its entries build on.
    POINTL start{};
    // The previous glyph's origin. Offsets are steps from glyph to glyph, not distances from the
    // start.
    POINTL last{};
    bool first = true;

    // An empty piece writes no record and counts as success. The last origin is kept, so the next
    // piece carries on from it.
    bool Flush() {
        if (count == 0)
            return true;
        bool ok = GrRecGlyphPlace(&pdev->stream, box, flags, start, entries, count) != nullptr;
        count = 0;
        return ok;
    }
    // Does no range check of its own: Add has made sure that the offsets fit and that an entry is
    // free.
    void Put(int64_t dx, int64_t dy, uint16_t code) {
        BYTE* e = entries + 6u * count++;
        StoreLe16(e, static_cast<uint16_t>(dx));
        StoreLe16(e + 2, static_cast<uint16_t>(dy));
        StoreLe16(e + 4, code);
    }
    // A delivered glyph with its origin, or an undelivered one (null: placed where the
    // previous one was, the first at the background's top-left corner).
    bool Add(const POINTL* origin, uint16_t code) {
        if (first) {
            last = origin ? *origin : POINTL{box.left, box.top};
            first = false;
        }
        POINTL o = origin ? *origin : last;
        int64_t dx = int64_t{o.x} - last.x, dy = int64_t{o.y} - last.y;
        bool fits = dx >= -0x8000 && dx <= 0x7FFF && dy >= -0x8000 && dy <= 0x7FFF;
        // With glyphs at x 100, 110 and 40000, the second has offset 10. The third would need
        // 39890, above 32767, so the first two are written and a new record starts at 40000.
        if (count > 0 && (!fits || count == 0xFFFF) && !Flush())
            return false;
        if (count == 0) {
            // The start already gives this glyph's position, so the first entry of each piece has
            // offset 0.
            start = o;
            dx = dy = 0;
        }
        Put(dx, dy, code);
        last = o;
        return true;
    }
};

} // namespace

// The mask keeps the index within 0 to 1023, so sums simply wrap: 1020 + 1 + 5 = 1026 gives bucket
// 2.
uint32_t GrGlyphHash(const Pdev*, uint32_t fontId, uint16_t generation, uint16_t code) {
    return (fontId + generation + code) & 0x3FF;
}

int GrGlyphCacheFind(const Pdev* pdev, uint32_t index, uint32_t fontId, uint16_t generation,
                     uint16_t code, uint8_t codeKind) {
    if (index >= kGlyphBuckets)
        return 0;
    // Different glyphs can share a bucket, so all four parts of the key are compared. The code
    // kind matters because a glyph index and a character may have the same number.
    for (auto* e = static_cast<const GlyphCacheEntry*>(pdev->glyphCache[index]); e; e = e->next)
        if (e->fontId == fontId && e->generation == generation && e->code == code &&
            e->codeKind == codeKind)
            return 1;
    return 0;
}

// Does not look for duplicates; the callers search first. On failure the cache is left as it was.
GlyphCacheEntry* GrGlyphCacheAdd(Pdev* pdev, uint32_t index, uint32_t fontId, uint16_t generation,
                                 uint16_t code, uint8_t codeKind) {
    if (index >= kGlyphBuckets)
        return nullptr;
    auto* entry = static_cast<GlyphCacheEntry*>(GrPoolAlloc(pdev->pool, sizeof(GlyphCacheEntry)));
    if (!entry)
        return nullptr;
    *entry = {fontId, generation, code, nullptr, codeKind};
    auto** link = reinterpret_cast<GlyphCacheEntry**>(&pdev->glyphCache[index]);
    // Walks the links themselves, so an empty bucket and the end of a chain are handled alike.
    while (*link)
        link = &(*link)->next;
    *link = entry;
    return entry;
}

// Frees the entries and moves to the next generation, so indexes worked out before the call are
// out of date.
int GrGlyphCacheFlush(Pdev* pdev) {
    for (void*& bucket : pdev->glyphCache) {
        auto* e = static_cast<GlyphCacheEntry*>(bucket);
        while (e) {
            // Read before the entry is freed, since the link lies inside it.
            GlyphCacheEntry* next = e->next;
            GrPoolFree(pdev->pool, e);
            e = next;
        }
        bucket = nullptr;
    }
    // The unsigned step lets the generation wrap: 32767 is followed by 32768, stored as a negative
    // number, and 65535 by 0.
    pdev->glyphGeneration = static_cast<int16_t>(static_cast<uint16_t>(generationOf(pdev) + 1));
    return 1;
}

// The order counts: the run's description comes first, then the mode is set over it, the names are
// filled in before they are compared, and the font is selected with the finished descriptor.
int GrBuildGlyphFontDescriptor(Pdev* pdev, STROBJ* string, FONTOBJ* font, CLIPOBJ*,
                               const IFIMETRICS* m, const XFORML& x, const EmSizes& em,
                               int32_t averageWidth, int16_t leading, FontDescriptor* d) {
    GrDescribeRun(string, font, m, x, em, averageWidth, leading, d);
    d->mode = kFontModeBitmap;
    GrFontNames(m, d, nullptr, nullptr);
    if (residentFace(d->familyName) || residentFace(d->faceName))
        d->mode = kFontModeDevice;
    d->codeKind =
        (string->flAccel & SO_GLYPHINDEX_TEXTOUT) ? kCodeKindGlyphIndex : kCodeKindUnicode;
    return GrSelectRunFont(pdev, font, *d) ? 1 : 0;
}

int GrTextGlyphBitmaps(Pdev* pdev, FONTOBJ* font, STROBJ* string, const EmSizes&, int32_t ascent,
                       int32_t, const XFORML& x, const FontDescriptor& d) {
    // A face named EUDC or a mirrored transform bypasses the cache: its glyphs are sent with their
    // bitmap each time they occur.
    bool cacheable = std::strcmp(d.familyName, "EUDC") != 0 &&
                     std::strcmp(d.faceName, "EUDC") != 0 && !mirrored(x);
    // Tells the device how to read the codes: 4 for glyph indexes, 8 otherwise. It follows the
    // same string flag as the descriptor's code kind.
    BYTE flags = (string->flAccel & SO_GLYPHINDEX_TEXTOUT) ? 4 : 8;
    ULONG count = 0;
    GLYPHPOS* gp = GrStringPositions(pdev, string, &count);
    if (!gp)
        return 0;
    // The positions come from the pool, so each return from here on goes through this helper.
    auto done = [&](bool ok) {
        GrPoolFree(pdev->pool, gp);
        return ok ? 1 : 0;
    };
    // Only upright horizontal text takes the two-step way of downloading first and placing
    // afterwards.
    if (!cacheable || d.escapement != 0 || (string->flAccel & SO_VERTICAL))
        return done(glyphByGlyph(pdev, font, string, gp, count, cacheable, ascent, d, flags));

    // Download what the device does not hold yet.
    for (ULONG i = 0; i < count; ++i) {
        const GLYPHBITS* gb = glyphBits(font, gp[i].hg);
        if (!gb)
            continue;
        uint16_t code = string->pwszOrg[i];
        uint16_t g = generationOf(pdev);
        uint32_t index = GrGlyphHash(pdev, font->iUniq, g, code);
        // Letters repeated in the string are found here too, because each download is added at
        // once: "hello" sends 4 bitmaps and then places 5 glyphs.
        if (GrGlyphCacheFind(pdev, index, font->iUniq, g, code, d.codeKind))
            continue;
        EncodedGlyph e;
        Encode result = encode(pdev, gb, &e);
        if (result == Encode::kTooLarge) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return done(false);
        }
        // Nothing has been placed so far, only downloaded, so the whole string can start over
        // glyph by glyph without drawing anything twice. It runs uncached and so adds no entries.
        if (result == Encode::kNoMemory) {
            GrGlyphCacheFlush(pdev);
            return done(glyphByGlyph(pdev, font, string, gp, count, false, ascent, d, flags));
        }
        bool ok = GrRecGlyphBitmap(&pdev->stream, flags, code, e.image) != nullptr;
        GrPoolFree(pdev->pool, e.buffer);
        if (!ok)
            return done(false);
        if (!GrGlyphCacheAdd(pdev, index, font->iUniq, g, code, d.codeKind)) {
            GrGlyphCacheFlush(pdev);
            return done(glyphByGlyph(pdev, font, string, gp, count, false, ascent, d, flags));
        }
    }

    // Then place every glyph of the string.
    uint64_t bytes = (6 * uint64_t{std::min<ULONG>(count, 0xFFFF)} + 3) & ~uint64_t{3};
    // No piece exceeds 65,535 entries, so a longer string needs no larger buffer. Seven glyphs
    // take 42 bytes, rounded up to 44.
    auto* entries = static_cast<BYTE*>(GrPoolAlloc(pdev->pool, std::max<uint64_t>(bytes, 4)));
    if (!entries) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return done(false);
    }
    Placements place{pdev, string->rclBkGround, flags, entries};
    bool ok = true;
    for (ULONG i = 0; i < count && ok; ++i) {
        const GLYPHBITS* gb = glyphBits(font, gp[i].hg);
        uint16_t code = string->pwszOrg[i];
        if (!gb) {
            // A glyph without a bitmap still gets an entry, so the record keeps each code of the
            // string in order.
            ok = place.Add(nullptr, code);
            continue;
        }
        POINTL at = GrPlacedPosition(string, gp, i);
        POINTL origin{at.x + gb->ptlOrigin.x, at.y + gb->ptlOrigin.y};
        ok = place.Add(&origin, code);
    }
    // Writes the last piece, which Add leaves pending; after a failure it is dropped.
    ok = ok && place.Flush();
    GrPoolFree(pdev->pool, entries);
    return done(ok);
}

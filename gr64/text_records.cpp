// The text records of the page stream: font selection (80, 86), glyphs placed by code (81,
// 82), glyph outlines (81 with data) and downloaded glyph bitmaps (83, 84, 85, 87).
#include "gr64/text.h"

#include "common/base/byte_order.h"
#include "win/wintext.h"

#include <cstring>
#include <string>

namespace {

// Builds the text records of the page stream, each written in place in space reserved from the
// stream and returned as a pointer to its first byte. Font records go through fontRecord, which
// adds the flags and the UTF-16 face name; records with a box and a point start in glyphHead, and
// the caller fills the rest. Sizes are rounded up to 4 bytes and checked before anything is
// reserved. The reserved space is cleared before fields are stored, so padding and unset fields
// read as zero. A null return means that the reservation or a check failed.
uint16_t fontFlags(const FontDescriptor& f) {
    uint16_t flags = 0;
    if (f.italic)
        flags |= 0x0001;
    if (f.bold)
        flags |= 0x0002;
    if (f.emboldened)
        flags |= 0x0020;
    switch (f.mode) {
    case 1:
        flags |= 0x0004;
        break;
    case 2:
        flags |= 0x0008;
        break;
    case 3:
        flags |= 0x0010;
        break;
    case 4:
        flags |= 0x0200;
        break;
    default:
        break;
    }
    // Shares bit 0x0010 with mode 3, so a record carrying it does not tell which of the two set
    // it.
    if (f.codeKind == kCodeKindGlyphIndex)
        flags |= 0x0010;
    if (f.vertical)
        flags |= 0x0080;
    if (f.flag == 1)
        flags |= 0x0040;
    // Set for any mode but the device one, including values the switch above passes over.
    if (f.mode != kFontModeDevice)
        flags |= 0x2000;
    return flags;
}

// The face name back in UTF-16, as the device reads it.
WString wideFace(const FontDescriptor& f) {
    // The length is bounded by the field, so a name that fills it without a terminator is still
    // read correctly.
    size_t n = strnlen(f.faceName, sizeof f.faceName);
    if (n == 0)
        return {};
    WString wide(n, W('\0'));
    int units = MultiByteToWideChar(CP_ACP, 0, f.faceName, static_cast<int>(n), wide.data(),
                                    static_cast<int>(n));
    // A failed conversion gives an empty name, and the font record is then written without one.
    wide.resize(units > 0 ? static_cast<size_t>(units) : 0);
    return wide;
}

BYTE* fontRecord(PageStream* stream, const FontDescriptor& f, bool extended) {
    WString face = wideFace(f);
    uint32_t nameBytes = static_cast<uint32_t>(2 * face.size());
    uint32_t at = extended ? 32 : 24;
    // Adding 4 instead of 3 always leaves room for a 16-bit terminator: a 5-letter name in the
    // short form gives (10 + 24 + 4) & ~3 = 36, of which 34 are used and 2 stay zero.
    uint32_t length = (nameBytes + at + 4) & ~3u;
    BYTE* r = GrStreamReserve(stream, length);
    if (!r)
        return nullptr;
    std::memset(r, 0, length);
    r[0] = extended ? kRecFontSelectEx : kRecFontSelect;
    // The character set and pitch bytes sit one place earlier in the extended record; the fields
    // from offset 4 to 23 are common to both forms.
    r[extended ? 1 : 2] = f.charSet;
    r[extended ? 2 : 3] = f.pitchAndFamily;
    StoreLe16(r + 4, fontFlags(f));
    StoreLe16(r + 6, f.weight);
    StoreLe16(r + 8, static_cast<uint16_t>(f.escapement));
    StoreLe16(r + 10, static_cast<uint16_t>(f.emWidth));
    StoreLe16(r + 12, static_cast<uint16_t>(f.emHeight));
    StoreLe16(r + 14, static_cast<uint16_t>(length));
    StoreLe16(r + 20, static_cast<uint16_t>(f.leading));
    StoreLe16(r + 22, f.defaultChar);
    for (size_t i = 0; i < face.size(); ++i)
        StoreLe16(r + at + 2 * i, face[i]);
    return r;
}

void putRect(BYTE* at, const RECTL& r) {
    StoreLe32(at, static_cast<uint32_t>(r.left));
    StoreLe32(at + 4, static_cast<uint32_t>(r.top));
    StoreLe32(at + 8, static_cast<uint32_t>(r.right));
    StoreLe32(at + 12, static_cast<uint32_t>(r.bottom));
}

void putPoint(BYTE* at, int32_t x, int32_t y) {
    StoreLe32(at, static_cast<uint32_t>(x));
    StoreLe32(at + 4, static_cast<uint32_t>(y));
}

// A glyph record of `total` bytes, cleared, with its type, flags byte, length, box and point.
BYTE* glyphHead(PageStream* stream, BYTE type, BYTE flags, uint32_t total, const RECTL& box,
                int32_t x, int32_t y) {
    BYTE* r = GrStreamReserve(stream, total);
    if (!r)
        return nullptr;
    std::memset(r, 0, total);
    r[0] = type;
    r[2] = flags;
    StoreLe32(r + 4, total);
    putRect(r + 8, box);
    putPoint(r + 24, x, y);
    return r;
}

// The data of a glyph record padded to 4 bytes; false when it does not fit a record.
bool paddedLength(uint32_t length, uint32_t header, uint32_t* total) {
    // Summed in 64 bits so that a length near 4 GB cannot wrap to a small total. With a header of
    // 36 and 5 data bytes the total is 44. On failure *total is left as it was.
    uint64_t t = (uint64_t{header} + length + 3) & ~uint64_t{3};
    if (t > 0x7FFFFFFF)
        return false;
    *total = static_cast<uint32_t>(t);
    return true;
}

} // namespace

BYTE* GrRecFontSelect(PageStream* stream, const FontDescriptor& font) {
    return fontRecord(stream, font, false);
}

BYTE* GrRecFontSelectEx(PageStream* stream, const FontDescriptor& font) {
    return fontRecord(stream, font, true);
}

BYTE* GrRecGlyph(PageStream* stream, const RECTL& box, int32_t x, int32_t y, uint16_t code) {
    return GrRecGlyphData(stream, box, x, y, code, nullptr, 0);
}

BYTE* GrRecGlyphData(PageStream* stream, const RECTL& box, int32_t x, int32_t y, uint16_t code,
                     const BYTE* data, uint32_t length) {
    uint32_t total = 36;
    // A non-null pointer with length 0 still counts as data: the flags byte is 1 although the
    // record stays at 36 bytes.
    if (data && !paddedLength(length, 36, &total))
        return nullptr;
    BYTE* r = glyphHead(stream, kRecGlyph, data ? 1 : 0, total, box, x, y);
    if (!r)
        return nullptr;
    StoreLe16(r + 32, code);
    if (data)
        std::memcpy(r + 36, data, length);
    return r;
}

// The advances come first, then the codes. Without perGlyph a single advance is stored, and
// advances[0] is read even when count is 0. For 3 glyphs the record takes 48 bytes with perGlyph
// and 44 without.
BYTE* GrRecGlyphRun(PageStream* stream, const RECTL& box, int32_t x, int32_t y,
                    const uint16_t* codes, uint16_t count, const int16_t* advances, bool perGlyph) {
    uint16_t advanceCount = perGlyph ? count : 1;
    uint32_t length = (36 + 2u * advanceCount + 2u * count + 3) & ~3u;
    BYTE* r = glyphHead(stream, kRecGlyphRun, perGlyph ? 0x80 : 0, length, box, x, y);
    if (!r)
        return nullptr;
    StoreLe16(r + 32, count);
    BYTE* at = r + 36;
    for (uint16_t i = 0; i < advanceCount; ++i, at += 2)
        StoreLe16(at, static_cast<uint16_t>(advances[i]));
    for (uint16_t i = 0; i < count; ++i, at += 2)
        StoreLe16(at, codes[i]);
    return r;
}

BYTE* GrRecGlyphDefine(PageStream* stream, BYTE type, BYTE flags, const GlyphCell& cell,
                       const GlyphImage& image) {
    uint32_t length = image.data ? image.length : 0;
    uint32_t total = 0;
    if (!paddedLength(length, 64, &total))
        return nullptr;
    BYTE* r = glyphHead(stream, type, flags, total, cell.cell, cell.reference.x, cell.reference.y);
    if (!r)
        return nullptr;
    // The offset of the image from the start of the record; 0 marks a record without one.
    StoreLe32(r + 32, image.data ? 64 : 0);
    putPoint(r + 36, cell.topLeft.x, cell.topLeft.y);
    putPoint(r + 44, image.width, image.height);
    // The exact data length, while the total at offset 4 includes the padding.
    StoreLe32(r + 52, length);
    StoreLe16(r + 60, cell.code);
    r[62] = image.data ? image.method : 0;
    if (image.data)
        std::memcpy(r + 64, image.data, length);
    return r;
}

// Has a 28-byte header with no box or point, so it fills its own head instead of using glyphHead.
// An image without data is refused before space is reserved.
BYTE* GrRecGlyphBitmap(PageStream* stream, BYTE flags, uint16_t code, const GlyphImage& image) {
    uint32_t total = 0;
    if (!image.data || !paddedLength(image.length, 28, &total))
        return nullptr;
    BYTE* r = GrStreamReserve(stream, total);
    if (!r)
        return nullptr;
    std::memset(r, 0, total);
    r[0] = kRecGlyphBitmap;
    r[2] = flags;
    StoreLe32(r + 4, total);
    StoreLe32(r + 8, image.length);
    putPoint(r + 12, image.width, image.height);
    StoreLe16(r + 24, code);
    r[26] = image.method;
    std::memcpy(r + 28, image.data, image.length);
    return r;
}

BYTE* GrRecGlyphPlace(PageStream* stream, const RECTL& box, BYTE flags, POINTL start,
                      const BYTE* entries, uint16_t count) {
    // Each entry takes 6 bytes, so 3 entries give 36 + 20 = 56. They are copied unchanged and must
    // already be in the record's byte order.
    uint32_t length = 36 + ((6u * count + 3) & ~3u);
    BYTE* r = glyphHead(stream, kRecGlyphPlace, flags, length, box, start.x, start.y);
    if (!r)
        return nullptr;
    StoreLe16(r + 32, count);
    std::memcpy(r + 36, entries, 6u * count);
    return r;
}

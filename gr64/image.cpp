// Raster images: bitmaps that are blitted, stretched or copied onto the page become image
// records, sent from their own rows where format, size and orientation allow, else through a
// temporary engine bitmap that crops, mirrors, converts, masks or shrinks them.
#include "gr64/draw.h"

#include "common/base/byte_order.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// Bits added to the small format code of targetOf in the format of an image record: the first
// marks records made by GrBitBltImage, the second a translation with XO_HOST_ICM, the third a
// stretch copy that had to be made at a fraction of its intended size.
constexpr uint32_t kFormatBlock = 0x80;
constexpr uint32_t kFormatHostIcm = 0x800;
constexpr uint32_t kFormatReduced = 0x20000;
// A 32-bit window written row by row is halved above this many bytes of 24-bit rows.
constexpr uint64_t kDirectHalveAbove = 0xA00000;

// How a source format travels: the first three formats keep their depth and may carry a palette,
// everything else ends as 24-bit pixels.
struct Target {
    uint32_t flags; // the record's format code
    ULONG format;   // the engine format of a temporary copy
    bool mustCopy;  // the source's format cannot be sent as it is
};

// Formats outside 1, 4, 8 and 24 bits, such as 16 and 32 bits, fall to the default: mustCopy then
// rules out sending the source's own rows, so an engine copy has to convert them to 24 bits first.
Target targetOf(ULONG sourceFormat) {
    switch (sourceFormat) {
    case BMF_1BPP:
        return {0, BMF_1BPP, false};
    case BMF_4BPP:
        return {1, BMF_4BPP, false};
    case BMF_8BPP:
        return {2, BMF_8BPP, false};
    case BMF_24BPP:
        return {4, BMF_24BPP, false};
    default:
        return {4, BMF_24BPP, true};
    }
}

// Whether the translation is the gray ramp of an indexed source.
bool isGrayRamp(const XLATEOBJ* t, ULONG sourceFormat) {
    // Only indexed formats have a ramp; n stays 0 for the others and the next test answers false.
    ULONG n = sourceFormat == BMF_1BPP   ? 2
              : sourceFormat == BMF_4BPP ? 16
              : sourceFormat == BMF_8BPP ? 256
                                         : 0;
    if (!t || n == 0 || t->cEntries != n || !t->pulXlate)
        return false;
    for (ULONG i = 0; i < n; ++i) {
        // The ramp runs evenly from 0 to 255. With 16 entries the step is 17: entry 5 gives 5 *
        // 255 / 15 = 85, so the translation must hold 0x555555 there.
        uint32_t v = i * 255 / (n - 1);
        if (t->pulXlate[i] != (v | v << 8 | v << 16))
            return false;
    }
    return true;
}

// The palette bytes of a translation: three bytes an entry, lowest first; entries it does not
// supply are zero.
void fillPalette(const XLATEOBJ* translation, uint32_t entries, BYTE* palette) {
    // The buffer must hold 3 * entries bytes. Clearing it first covers a translation with fewer
    // entries than the format has, or with no table at all.
    std::memset(palette, 0, 3 * entries);
    for (uint32_t i = 0; i < entries && i < translation->cEntries && translation->pulXlate; ++i) {
        uint32_t c = translation->pulXlate[i];
        // An entry of 0x332211 is stored as the bytes 11 22 33.
        palette[3 * i] = static_cast<BYTE>(c);
        palette[3 * i + 1] = static_cast<BYTE>(c >> 8);
        palette[3 * i + 2] = static_cast<BYTE>(c >> 16);
    }
}

// The palette of the record and its format flags; a pool block the caller frees.
struct Prepared {
    // The constructor only notes the pool; prepare() fills in the rest. The destructor gives the
    // palette back on whichever return path the caller takes, and copying is deleted because two
    // copies would free the same block.
    explicit Prepared(GrPool* pool) : pool(pool) {}
    Prepared(const Prepared&) = delete;
    ~Prepared() {
        if (palette)
            GrPoolFree(pool, palette);
    }
    GrPool* pool;
    Target target{};
    BYTE* palette = nullptr;
    uint32_t flags = 0;
    bool gray = false; // the translation is the gray ramp of the source
    // False only when the palette could not be allocated; callers then give up before sending
    // anything.
    bool ok = true;
};

// Decides how the source's colours reach the record. For an indexed source the translation becomes
// the record's palette and the pixels stay indices; a gray ramp needs no palette and is left out.
// For a source that becomes 24-bit no palette is made, and the callers hand the translation to the
// engine when they convert.
void prepare(Pdev* pdev, const SURFOBJ* source, const XLATEOBJ* translation, Prepared& p) {
    p.target = targetOf(source->iBitmapFormat);
    p.flags = p.target.flags;
    p.gray = isGrayRamp(translation, source->iBitmapFormat);
    if (p.target.format != BMF_24BPP && translation && !p.gray) {
        uint32_t entries = p.target.format == BMF_1BPP ? 2 : p.target.format == BMF_4BPP ? 16 : 256;
        p.palette = static_cast<BYTE*>(GrPoolAlloc(pdev->pool, 3 * entries));
        if (!p.palette) {
            p.ok = false;
            return;
        }
        fillPalette(translation, entries, p.palette);
    }
    if (translation && (translation->flXlate & XO_HOST_ICM))
        p.flags |= kFormatHostIcm;
}

// One image record of a surface's rows (all of them, from its first scan line).
int sendRows(Pdev* pdev, const SURFOBJ* rows, int32_t x, int32_t y, int32_t width, int32_t height,
             int32_t sourceX, int32_t sourceY, uint32_t flags, const BYTE* palette) {
    // The record is told the size of the whole surface and where the window starts in it, while
    // width and height are the size on the page, so the two may differ and the image is then
    // scaled.
    GrImageInput image{};
    image.x = x;
    image.y = y;
    image.width = width;
    image.height = height;
    image.sourceX = sourceX;
    image.sourceY = sourceY;
    image.sourceWidth = static_cast<uint32_t>(rows->sizlBitmap.cx);
    image.rows = static_cast<uint32_t>(rows->sizlBitmap.cy);
    image.format = flags;
    image.bits = static_cast<const BYTE*>(rows->pvScan0);
    // The step is signed: a bottom-up bitmap has a negative lDelta, with pvScan0 at its top row.
    image.rowStep = rows->lDelta;
    image.palette = palette;
    return GrRecImage(pdev, image) ? 1 : 0;
}

// In a rop4 the low byte applies where the mask is 1 and the high byte where it is 0. 0xAACC
// therefore paints the source under ones and keeps the page under zeros, and 0xCCAA does the
// reverse. With a null mask or any other rop4 the callers take their unmasked path.
bool isMasked(const SURFOBJ* mask, ULONG rop4) {
    return mask && (rop4 == 0xAACC || rop4 == 0xCCAA);
}

// The mask of a masked transfer as a 1-bit image under raster operation 0xEE, then 0x88
// selected for the image that follows.
int sendMask(Pdev* pdev, SURFOBJ* mask, POINTL* maskOrigin, ULONG rop4, LONG width, LONG height,
             int32_t x, int32_t y, int32_t destWidth, int32_t destHeight) {
    // Together with the image that follows this imitates a masked copy: OR with ones turns the
    // painted area white and leaves the rest alone, then AND with the image puts its colours into
    // the white area. The steps are chained so that a failure stops the later ones, and the caller
    // sends no image when the answer is 0.
    HSURF handle = nullptr;
    SURFOBJ* bits = GrCreateTempSurface(pdev, &handle, width, height, BMF_1BPP);
    if (!bits)
        return 0;
    RECTL all{0, 0, width, height};
    POINTL origin = maskOrigin ? *maskOrigin : POINTL{0, 0};
    // The surface starts as all ones, which is what makes 0x6666 (XOR) write the inverted mask,
    // while 0xCCCC copies it as it is. Either way a 1 ends up where the source is to be painted.
    int ok = EngEraseSurface(bits, &all, 0xFFFFFFFF) &&
             EngBitBlt(bits, mask, nullptr, nullptr, nullptr, &all, &origin, nullptr, nullptr,
                       nullptr, rop4 == 0xAACC ? 0xCCCC : 0x6666) &&
             GrSetRop(pdev, GrRopFromRasterOp(0xEE0086)) &&
             sendRows(pdev, bits, x, y, destWidth, destHeight, 0, 0, 0, nullptr);
    // The surface is released whether or not the chain succeeded.
    GrDeleteTempSurface(bits, handle);
    return ok && GrSetRop(pdev, GrRopFromRasterOp(0x8800C6)) ? 1 : 0;
}

// The destination of a block transfer or copy: the smaller corner and the absolute size;
// false for an empty or oversized one.
bool destinationOf(const RECTL* r, int32_t* x, int32_t* y, LONG* w, LONG* h) {
    if (!r)
        return false;
    // Differences are taken in 64 bits because two valid 32-bit edges can lie further apart than a
    // LONG holds: -2000000000 to 2000000000 gives 4000000000, which is refused below. Reversed
    // edges are accepted: left 300 and right 100 give x = 100 and a width of 200, so the direction
    // is lost and a caller that mirrors must look at the rectangle itself.
    int64_t w64 = std::llabs(int64_t{r->right} - r->left);
    int64_t h64 = std::llabs(int64_t{r->bottom} - r->top);
    if (w64 == 0 || h64 == 0 || w64 > 0x7FFFFFFF || h64 > 0x7FFFFFFF)
        return false;
    *w = static_cast<LONG>(w64);
    *h = static_cast<LONG>(h64);
    *x = std::min(r->left, r->right);
    *y = std::min(r->top, r->bottom);
    return true;
}

LONG clampTo(LONG v, LONG size) {
    return std::clamp<LONG>(v, 0, size);
}

} // namespace

// Makes a top-down engine bitmap, ties it to the engine's device and locks it. On success the
// caller owns both the locked surface and the handle and returns them through GrDeleteTempSurface;
// on failure both are null and nothing is left allocated.
SURFOBJ* GrCreateTempSurface(Pdev* pdev, HSURF* handle, LONG width, LONG height, ULONG format) {
    *handle = nullptr;
    ULONG bits = format == BMF_1BPP ? 1 : format == BMF_4BPP ? 4 : format == BMF_8BPP ? 8 : 24;
    if (width <= 0 || height <= 0)
        return nullptr;
    // Rows are rounded up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, which take 8
    // words or 32 bytes. The 64-bit type keeps the product from wrapping for large widths.
    uint64_t row = (uint64_t{static_cast<ULONG>(width)} * bits + 31) / 32 * 4;
    if (row > 0x7FFFFFFF)
        return nullptr;
    HSURF surface = reinterpret_cast<HSURF>(
        EngCreateBitmap({width, height}, static_cast<LONG>(row), format, BMF_TOPDOWN, nullptr));
    if (!surface)
        return nullptr;
    SURFOBJ* locked = nullptr;
    // The hook flags are 0, so the engine draws on this surface itself instead of calling the
    // driver back.
    if (EngAssociateSurface(surface, pdev->engineDevice, 0))
        locked = EngLockSurface(surface);
    if (!locked) {
        // Reached when either the association or the lock failed; the bitmap exists by now and has
        // to be deleted here.
        EngDeleteSurface(surface);
        return nullptr;
    }
    *handle = surface;
    return locked;
}

// Unlocks before deleting, the reverse of the creation order. Each part may be null, which
// GrRecImageDirect relies on when it needed no row surface.
void GrDeleteTempSurface(SURFOBJ* surface, HSURF handle) {
    if (surface)
        EngUnlockSurface(surface);
    if (handle)
        EngDeleteSurface(handle);
}

// Picks one of three routes: the source's own rows, a temporary copy that is then sent, or
// GrRecImageDirect when a full-size copy cannot be made. Scaling to the page size is normally left
// to the record, which carries the absolute destination size whatever the size of the rows.
// Answers 1 when an image was recorded, otherwise 0.
int GrStretchBltImage(Pdev* pdev, XLATEOBJ* translation, SURFOBJ* source,
                      COLORADJUSTMENT* colourAdjust, POINTL* halftoneOrigin, RECTL* destRect,
                      RECTL* sourceRect, SURFOBJ* mask, POINTL* maskOrigin, ULONG rop4) {
    if (!source || !destRect)
        return 0;
    LONG sw = source->sizlBitmap.cx, sh = source->sizlBitmap.cy;
    RECTL whole{0, 0, sw, sh};
    RECTL src = sourceRect ? *sourceRect : whole;
    // Orders the corners, then limits them to the bitmap: on a source 100 wide, left 120 and right
    // -10 become 0 and 100. A rectangle wholly outside collapses to no width or height and is
    // refused below. Since the order is normalised here, only the destination decides about
    // mirroring.
    src = {clampTo(std::min(src.left, src.right), sw), clampTo(std::min(src.top, src.bottom), sh),
           clampTo(std::max(src.left, src.right), sw), clampTo(std::max(src.top, src.bottom), sh)};
    LONG srcW = src.right - src.left, srcH = src.bottom - src.top;
    if (srcW <= 0 || srcH <= 0)
        return 0;
    int32_t x = std::min(destRect->left, destRect->right);
    int32_t y = std::min(destRect->top, destRect->bottom);
    // The sign is kept here, unlike in destinationOf, because a negative width or height means a
    // mirrored image.
    int64_t w = int64_t{destRect->right} - destRect->left;
    int64_t h = int64_t{destRect->bottom} - destRect->top;
    if (w == 0 || h == 0 || std::llabs(w) > 0x7FFFFFFF || std::llabs(h) > 0x7FFFFFFF)
        return 0;
    LONG aw = static_cast<LONG>(std::llabs(w)), ah = static_cast<LONG>(std::llabs(h));
    Prepared p(pdev->pool);
    prepare(pdev, source, translation, p);
    if (!p.ok)
        return 0;
    bool masked = isMasked(mask, rop4);
    // The source's rows can go out untouched only when the whole bitmap is wanted, unmirrored and
    // unmasked, in a format that needs no conversion.
    bool copy = p.target.mustCopy || src.left != 0 || src.top != 0 || srcW != sw || srcH != sh ||
                w < 0 || h < 0 || masked;
    LONG cw = srcW, ch = srcH;
    bool deep = source->iBitmapFormat == BMF_24BPP || source->iBitmapFormat == BMF_32BPP;
    // With host reduction on, an image that would shrink on the page is shrunk here instead, so
    // less data is sent: 3000 x 2000 pixels for a 600 x 400 destination make a 600 x 400 copy. It
    // needs a known current raster operation of 0xCC, plain copy, and 24- or 32-bit pixels.
    if (pdev->hostImageReduction && pdev->ropCache.valid && pdev->ropCache.value == 0xCC && deep &&
        (aw < srcW || ah < srcH)) {
        copy = true;
        cw = aw;
        ch = ah;
    }
    int result = 0;
    if (!copy) {
        result = sendRows(pdev, source, x, y, aw, ah, src.left, src.top, p.flags, p.palette);
    } else {
        HSURF handle = nullptr;
        SURFOBJ* temp = nullptr;
        uint32_t flags = p.flags;
        // A deep source that cannot be copied at full size goes row by row, unless a mask
        // must be applied to it (only a copy can); others are reduced.
        ULONG f = source->iBitmapFormat;
        bool direct = !masked && (f == BMF_8BPP || f == BMF_24BPP || f == BMF_32BPP);
        for (LONG i = 1; i <= 5 && !temp; ++i) {
            // cw and ch change only on success, so each try divides the intended size: 1000 pixels
            // wide is tried as 1000, 500, 333, 250 and 200. A side that would reach 0 ends the
            // tries.
            LONG tw = cw / i, th = ch / i;
            if (tw <= 0 || th <= 0)
                break;
            temp = GrCreateTempSurface(pdev, &handle, tw, th, p.target.format);
            // Only a failed full-size try leads here; the direct route reads the source itself and
            // needs at most one temporary row. It gets the original destRect, so it can work out
            // the mirroring on its own.
            if (!temp && i == 1 && direct)
                return GrRecImageDirect(pdev, source, &src, destRect, translation, colourAdjust,
                                        halftoneOrigin, p.gray)
                           ? 1
                           : 0;
            if (temp) {
                // From here on the size is that of the copy that was really made; the record still
                // stretches it to aw x ah.
                cw = tw;
                ch = th;
                if (i > 1)
                    flags |= kFormatReduced;
            }
        }
        if (temp) {
            // The target's corners are swapped on a mirrored axis, which makes the engine mirror
            // the pixels: with w negative and cw = 200 the rectangle runs from 200 to 0. The
            // record itself is then sent with positive sizes.
            RECTL inside{w < 0 ? cw : 0, h < 0 ? ch : 0, w < 0 ? 0 : cw, h < 0 ? 0 : ch};
            // The translation is applied here only when the copy changes the format. Otherwise the
            // pixels stay indices and the record's palette carries it; using both would translate
            // the colours twice.
            XLATEOBJ* use = source->iBitmapFormat != p.target.format ? translation : nullptr;
            RECTL all{0, 0, cw, ch};
            bool ok;
            if (masked) {
                // The mask image has to be recorded first, since it prepares the page and selects
                // 0x88 for this one. The copy starts as all ones so that in 24-bit pixels the
                // parts the mask leaves out are white, which changes nothing under AND.
                ok =
                    sendMask(pdev, mask, maskOrigin, rop4, cw, ch, x, y, aw, ah) &&
                    EngEraseSurface(temp, &all, 0xFFFFFFFF) &&
                    EngStretchBltROP(temp, source, mask, nullptr, use, colourAdjust, halftoneOrigin,
                                     &inside, &src, maskOrigin, COLORONCOLOR, nullptr, rop4);
            } else {
                ok = EngStretchBlt(temp, source, nullptr, nullptr, use, colourAdjust,
                                   halftoneOrigin, &inside, &src, nullptr, COLORONCOLOR);
            }
            if (ok)
                result = sendRows(pdev, temp, x, y, aw, ah, 0, 0, flags, p.palette);
            GrDeleteTempSurface(temp, handle);
        }
    }
    return result;
}

// A block transfer keeps one source pixel per destination pixel, so a copy has exactly the
// destination's size. There is no smaller retry here: without the temporary surface the answer is
// 0.
int GrBitBltImage(Pdev* pdev, XLATEOBJ* translation, SURFOBJ* source, POINTL*, RECTL* destRect,
                  POINTL* sourceOrigin, SURFOBJ* mask, POINTL* maskOrigin, ULONG rop4) {
    int32_t x, y;
    LONG w, h;
    if (!source || !destinationOf(destRect, &x, &y, &w, &h))
        return 0;
    POINTL origin = sourceOrigin ? *sourceOrigin : POINTL{0, 0};
    Prepared p(pdev->pool);
    prepare(pdev, source, translation, p);
    if (!p.ok)
        return 0;
    uint32_t flags = p.flags | kFormatBlock;
    bool masked = isMasked(mask, rop4);
    int result = 0;
    if (!p.target.mustCopy && !masked && w == source->sizlBitmap.cx && h == source->sizlBitmap.cy) {
        result = sendRows(pdev, source, x, y, w, h, origin.x, origin.y, flags, p.palette);
    } else {
        HSURF handle = nullptr;
        SURFOBJ* temp = GrCreateTempSurface(pdev, &handle, w, h, p.target.format);
        if (temp) {
            RECTL all{0, 0, w, h};
            XLATEOBJ* use = source->iBitmapFormat != p.target.format ? translation : nullptr;
            bool ok;
            // Same order as in the stretch: mask first, then the white-filled copy with the masked
            // source on it.
            if (masked)
                ok = sendMask(pdev, mask, maskOrigin, rop4, w, h, x, y, w, h) &&
                     EngEraseSurface(temp, &all, 0xFFFFFFFF) &&
                     EngBitBlt(temp, source, mask, nullptr, use, &all, &origin, maskOrigin, nullptr,
                               nullptr, rop4);
            else
                ok = EngBitBlt(temp, source, nullptr, nullptr, use, &all, &origin, nullptr, nullptr,
                               nullptr, 0xCCCC);
            if (ok)
                result = sendRows(pdev, temp, x, y, w, h, 0, 0, flags, p.palette);
            GrDeleteTempSurface(temp, handle);
        }
    }
    return result;
}

namespace {

// A 24-bit window of the source as one record, rows copied one by one; null when the window
// does not lie inside the source.
BYTE* image24Window(Pdev* pdev, const SURFOBJ* source, POINTL origin, int32_t x, int32_t y, LONG w,
                    LONG h) {
    // The rows are read straight from memory below, so the whole window must lie inside the
    // bitmap. The sums are 64-bit so that a large origin cannot wrap and pass the test.
    if (source->iBitmapFormat != BMF_24BPP || origin.x < 0 || origin.y < 0 ||
        int64_t{origin.x} + w > source->sizlBitmap.cx ||
        int64_t{origin.y} + h > source->sizlBitmap.cy)
        return nullptr;
    // Five pixels are 15 bytes and take 16 in the record.
    uint64_t rowBytes = (uint64_t{static_cast<ULONG>(w)} * 24 + 31) / 32 * 4;
    uint64_t length = 56 + rowBytes * static_cast<ULONG>(h);
    if (length > 0x7FFFFFFF)
        return nullptr;
    // Header and rows are reserved as one block, so this is the only reservation that can fail;
    // GrRecImageDirect instead reserves row by row.
    BYTE* r = GrStreamReserve(&pdev->stream, static_cast<uint32_t>(length));
    if (!r)
        return nullptr;
    // Clears the header bytes not set below as well as the padding after each row.
    std::memset(r, 0, length);
    r[0] = kRecImage;
    r[2] = 0x24;
    r[3] = pdev->banding ? 0x04 : 0;
    StoreLe32(r + 4, static_cast<uint32_t>(length));
    // In order: the destination's edges, the window within the record's own rows (from 0, 0), then
    // the destination again as position and size.
    const int32_t fields[] = {x, y, x + w, y + h, 0, 0, w, h, x, y, w, h};
    for (size_t i = 0; i < std::size(fields); ++i)
        StoreLe32(r + 8 + 4 * i, static_cast<uint32_t>(fields[i]));
    const BYTE* scan0 = static_cast<const BYTE*>(source->pvScan0);
    // Origin (2, 3) starts 3 * lDelta + 6 bytes from the first scan line. The signed arithmetic
    // lets a bottom-up source, with its negative step, work too.
    for (LONG row = 0; row < h; ++row)
        std::memcpy(r + 56 + rowBytes * static_cast<ULONG>(row),
                    scan0 + static_cast<ptrdiff_t>(origin.y + row) * source->lDelta +
                        3 * static_cast<ptrdiff_t>(origin.x),
                    3 * static_cast<size_t>(w));
    return r;
}

} // namespace

// Tries the cheapest route first: the whole bitmap from its own rows, then a 24-bit window copied
// straight into the stream, and last an engine copy that converts or crops. The second also
// declines when the stream has no room, and the third is then still tried.
int GrCopyBitsImage(Pdev* pdev, XLATEOBJ* translation, SURFOBJ* source, POINTL* sourceOrigin,
                    RECTL* destRect) {
    int32_t x, y;
    LONG w, h;
    if (!source || !destinationOf(destRect, &x, &y, &w, &h))
        return 0;
    POINTL origin = sourceOrigin ? *sourceOrigin : POINTL{0, 0};
    Prepared p(pdev->pool);
    prepare(pdev, source, translation, p);
    if (!p.ok)
        return 0;
    LONG sw = source->sizlBitmap.cx, sh = source->sizlBitmap.cy;
    int result = 0;
    if (!p.target.mustCopy && w == sw && h == sh && origin.x == 0 && origin.y == 0) {
        result = sendRows(pdev, source, x, y, w, h, 0, 0, p.flags, p.palette);
    } else if (image24Window(pdev, source, origin, x, y, w, h)) {
        result = 1;
    } else {
        // The part of the window inside the source; the record carries that size.
        LONG cw = std::min<LONG>(w, sw - origin.x), ch = std::min<LONG>(h, sh - origin.y);
        HSURF handle = nullptr;
        // With a source 100 wide, origin.x = 80 and w = 50 only 20 columns exist, so cw is 20 and
        // the image covers 20 columns on the page at the same scale. A negative origin or nothing
        // left to copy gives no surface and the answer 0.
        SURFOBJ* temp = cw > 0 && ch > 0 && origin.x >= 0 && origin.y >= 0
                            ? GrCreateTempSurface(pdev, &handle, cw, ch, p.target.format)
                            : nullptr;
        if (temp) {
            RECTL all{0, 0, cw, ch};
            XLATEOBJ* use = source->iBitmapFormat != p.target.format ? translation : nullptr;
            if (EngCopyBits(temp, source, nullptr, use, &all, &origin))
                result = sendRows(pdev, temp, x, y, cw, ch, 0, 0, p.flags, p.palette);
            GrDeleteTempSurface(temp, handle);
        }
    }
    return result;
}

// Writes the image into the stream row by row, converting 32-bit rows through a one-row surface,
// so no full-size bitmap is needed. Null means failure, whether found before anything was written
// or in the middle of the rows; GrStretchBltImage only tests the result for null.
BYTE* GrRecImageDirect(Pdev* pdev, SURFOBJ* source, const RECTL* sourceRect, const RECTL* destRect,
                       XLATEOBJ* translation, COLORADJUSTMENT* colourAdjust, POINTL* halftoneOrigin,
                       bool grayPalette) {
    int32_t x, y;
    LONG dw, dh;
    if (!source || !sourceRect || !destinationOf(destRect, &x, &y, &dw, &dh))
        return nullptr;
    ULONG format = source->iBitmapFormat;
    if (format != BMF_8BPP && format != BMF_24BPP && format != BMF_32BPP)
        return nullptr;
    RECTL win{std::min(sourceRect->left, sourceRect->right),
              std::min(sourceRect->top, sourceRect->bottom),
              std::max(sourceRect->left, sourceRect->right),
              std::max(sourceRect->top, sourceRect->bottom)};
    // Unlike GrStretchBltImage this does not clamp: a window that is empty or reaches outside the
    // bitmap is refused, since 8- and 24-bit rows are read by address.
    if (win.left < 0 || win.top < 0 || win.right > source->sizlBitmap.cx ||
        win.bottom > source->sizlBitmap.cy || win.right <= win.left || win.bottom <= win.top)
        return nullptr;
    LONG ww = win.right - win.left, wh = win.bottom - win.top;
    // A 32-bit window is halved when the device shrinks it anyway or it is large.
    bool halve =
        format == BMF_32BPP &&
        ((dw < ww && dh < wh) ||
         uint64_t{static_cast<ULONG>(ww)} * 3 * static_cast<ULONG>(wh) > kDirectHalveAbove);
    // The size test compares against 10485760 bytes: 2000 x 1500 pixels are 9000000 and stay
    // whole, 2000 x 2000 are 12000000 and are halved. An odd size rounds down, 7 pixels to 3, and
    // a side of 1 becomes 0 and is refused below.
    LONG pw = halve ? ww / 2 : ww, ph = halve ? wh / 2 : wh;
    if (pw == 0 || ph == 0)
        return nullptr;
    bool indexed = format == BMF_8BPP;
    // 256 entries of three bytes. A gray ramp or a missing translation leaves the palette out,
    // which the header marks with 0x20.
    uint32_t paletteBytes = indexed && translation && !grayPalette ? 768 : 0;
    uint64_t rowBytes = (uint64_t{static_cast<ULONG>(pw)} * (indexed ? 8 : 24) + 31) / 32 * 4;
    // The full length is checked before the first reservation because the header states it before
    // any row has been written.
    if (56 + paletteBytes + rowBytes * static_cast<ULONG>(ph) > 0x7FFFFFFF)
        return nullptr;
    // A mirrored destination takes the window's rows and pixels from its other end.
    bool mirrorX = destRect->right < destRect->left, mirrorY = destRect->bottom < destRect->top;

    HSURF rowHandle = nullptr;
    SURFOBJ* rowBits = nullptr;
    if (format == BMF_32BPP) {
        // Made before the stream is touched, so a failure here leaves no partial record behind. It
        // is as wide as the unhalved window; halving happens when its pixels are picked.
        rowBits = GrCreateTempSurface(pdev, &rowHandle, ww, 1, BMF_24BPP);
        if (!rowBits)
            return nullptr;
    }
    BYTE* record = GrStreamReserve(&pdev->stream, 56 + paletteBytes);
    if (record) {
        std::memset(record, 0, 56);
        record[0] = kRecImage;
        record[1] = halve ? 0x02 : 0;
        record[2] = static_cast<BYTE>((indexed ? 0x02 : 0x04) | (paletteBytes ? 0 : 0x20));
        record[3] =
            static_cast<BYTE>((pdev->banding ? 0x04 : 0) |
                              (translation && (translation->flXlate & XO_HOST_ICM) ? 0x08 : 0));
        StoreLe32(record + 4,
                  static_cast<uint32_t>(56 + paletteBytes + rowBytes * static_cast<ULONG>(ph)));
        // Same layout as in image24Window, but the stored size pw x ph and the page size dw x dh
        // can differ here.
        const int32_t fields[] = {x, y, x + dw, y + dh, 0, 0, pw, ph, x, y, dw, dh};
        for (size_t i = 0; i < std::size(fields); ++i)
            StoreLe32(record + 8 + 4 * i, static_cast<uint32_t>(fields[i]));
        if (paletteBytes)
            fillPalette(translation, 256, record + 56);
    }
    uint32_t pixelBytes = indexed ? 1 : 3;
    uint32_t step = halve ? 2 : 1;
    // When the header could not be reserved the loop is skipped, yet the row surface is still
    // released after it.
    for (LONG r = 0; record && r < ph; ++r) {
        // With 7 rows halved to 3 the source rows are 0, 2 and 4 from the window's top, or 4, 2
        // and 0 when mirrored.
        LONG sy = win.top + static_cast<LONG>(step) * (mirrorY ? ph - 1 - r : r);
        const BYTE* from;
        if (rowBits) {
            // The engine converts one scan line to 24 bits and applies the translation. The row
            // surface begins at the window's left edge, so unlike the branch below no left offset
            // is added afterwards.
            RECTL to{0, 0, ww, 1}, one{win.left, sy, win.right, sy + 1};
            if (!EngStretchBlt(rowBits, source, nullptr, nullptr, translation, colourAdjust,
                               halftoneOrigin, &to, &one, nullptr, COLORONCOLOR)) {
                // Clearing the record turns the result into a failure, while the break still
                // passes through the release of the row surface.
                record = nullptr;
                break;
            }
            from = static_cast<const BYTE*>(rowBits->pvScan0);
        } else {
            from = static_cast<const BYTE*>(source->pvScan0) +
                   static_cast<ptrdiff_t>(sy) * source->lDelta +
                   static_cast<ptrdiff_t>(pixelBytes) * win.left;
        }
        BYTE* piece = GrStreamReserve(&pdev->stream, static_cast<uint32_t>(rowBytes));
        if (!piece) {
            record = nullptr;
            break;
        }
        // Clears the last word before the pixels go in: padding is at most 3 bytes and lies there,
        // but the last pixels may share that word, so the order matters.
        std::memset(piece + rowBytes - 4, 0, 4);
        if (step == 1 && !mirrorX) {
            std::memcpy(piece, from, pixelBytes * static_cast<size_t>(pw));
        } else {
            for (LONG i = 0; i < pw; ++i) {
                // With pw = 4, halving and mirroring, the pixels taken are 6, 4, 2 and 0;
                // unmirrored they are 0, 2, 4 and 6.
                size_t s = step * static_cast<size_t>(mirrorX ? pw - 1 - i : i);
                std::memcpy(piece + pixelBytes * static_cast<size_t>(i), from + pixelBytes * s,
                            pixelBytes);
            }
        }
    }
    GrDeleteTempSurface(rowBits, rowHandle);
    return record;
}

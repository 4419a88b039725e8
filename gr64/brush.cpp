// Brush realisation: hatches and pattern bitmaps of any format become the device's 32 x 32
// tile, one bit a pixel for two colours or 24 bits a pixel, rows top first.
#include "gr64/draw.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kTile = kBrushTile;
constexpr uint32_t kMonoRow = kTile / 8; // 4 bytes
constexpr uint32_t kColourRow = kTile * 3;

// One byte a row, leftmost pixel in bit 7. hatchTile blows each bit up to a 4 x 4 block, so 8 x 8
// fills the 32 x 32 tile.
const BYTE kHatches[HS_DDI_MAX][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}, // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08}, // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // diagonal cross
};

// An index outside the table, or a missing table, yields the index itself.
uint32_t entryOf(const XLATEOBJ* translation, uint32_t index) {
    if (translation && (translation->flXlate & XO_TABLE) && translation->pulXlate &&
        index < translation->cEntries)
        return translation->pulXlate[index];
    return index;
}

// A pattern's row y in memory order (the first row in memory first).
const BYTE* memoryRow(const SURFOBJ* s, LONG y) {
    // The magnitude of lDelta counts from pvBits, so for a bottom-up pattern row 0 is its lowest
    // line; callers that fill a tile this way use reverseRows afterwards to put the top row first.
    return static_cast<const BYTE*>(s->pvBits) + static_cast<ptrdiff_t>(y) * std::labs(s->lDelta);
}

// The other helpers index the bitmap without bounds checks and rely on this test having passed.
// Row bytes round up, 9 one-bit pixels needing (9 + 7) / 8 = 2, and 64-bit products keep large
// sizes from wrapping.
bool readable(const SURFOBJ* s, ULONG bitsPerPixel) {
    if (!s || !s->pvBits || s->sizlBitmap.cx <= 0 || s->sizlBitmap.cy <= 0)
        return false;
    uint64_t rowBytes = (uint64_t{static_cast<ULONG>(s->sizlBitmap.cx)} * bitsPerPixel + 7) / 8;
    return static_cast<uint64_t>(std::labs(s->lDelta)) >= rowBytes &&
           static_cast<uint64_t>(std::labs(s->lDelta)) * static_cast<ULONG>(s->sizlBitmap.cy) <=
               s->cjBits;
}

bool bitAt(const SURFOBJ* s, LONG x, LONG y) {
    return (memoryRow(s, y)[x / 8] >> (7 - x % 8)) & 1;
}

void setTileBit(RealizedBrush* r, uint32_t x, uint32_t y, bool on) {
    BYTE& b = r->pattern[y * kMonoRow + x / 8];
    BYTE m = static_cast<BYTE>(0x80 >> (x % 8));
    b = on ? static_cast<BYTE>(b | m) : static_cast<BYTE>(b & ~m);
}

void reverseRows(RealizedBrush* r, uint32_t rowBytes) {
    BYTE tmp[kColourRow];
    for (uint32_t y = 0; y < kTile / 2; ++y) {
        BYTE* a = r->pattern + y * rowBytes;
        BYTE* b = r->pattern + (kTile - 1 - y) * rowBytes;
        std::memcpy(tmp, a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, tmp, rowBytes);
    }
}

// The three tile bytes of pattern pixel (x, y) in memory order.
void colourAt(const SURFOBJ* s, const XLATEOBJ* translation, LONG x, LONG y, BYTE out[3]) {
    const BYTE* row = memoryRow(s, y);
    auto put = [&](uint32_t c) {
        out[0] = static_cast<BYTE>(c);
        out[1] = static_cast<BYTE>(c >> 8);
        out[2] = static_cast<BYTE>(c >> 16);
    };
    switch (s->iBitmapFormat) {
    case BMF_4BPP:
        put(entryOf(translation, (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF));
        break;
    case BMF_8BPP:
        put(entryOf(translation, row[x]));
        break;
    case BMF_16BPP: {
        uint32_t v = row[2 * x] | row[2 * x + 1] << 8;
        // Five bits a field: 31 is full intensity.
        for (int k = 0; k < 3; ++k)
            out[k] = static_cast<BYTE>((v >> (5 * k) & 0x1F) * 255 / 31);
        break;
    }
    case BMF_24BPP:
        std::memcpy(out, row + 3 * x, 3);
        break;
    case BMF_32BPP:
        std::memcpy(out, row + 4 * x, 3);
        break;
    default:
        out[0] = out[1] = out[2] = 0;
    }
}

void hatchTile(RealizedBrush* r, ULONG hatch, const XLATEOBJ* translation) {
    r->kind = 2;
    r->bitsPerPixel = 1;
    // Hatch lines are the 1 bits and take entry 1, the gaps entry 0; without a translation the
    // hatch is black on white.
    r->fgColour = translation ? entryOf(translation, 1) : 0;
    r->bgColour = translation ? entryOf(translation, 0) : 0xFFFFFF;
    for (uint32_t y = 0; y < kTile; ++y)
        for (uint32_t x = 0; x < kTile; ++x)
            setTileBit(r, x, y, (kHatches[hatch][y / 4] >> (7 - x / 4)) & 1);
}

// A one-bit tile; `on` says whether pattern pixel (x, y) (memory order) is a 1 bit of the
// tile. An 8 x 8 pattern is doubled and repeated, any other size repeated as it is.
template <class On> void monoTile(RealizedBrush* r, const SURFOBJ* p, On on) {
    LONG w = p->sizlBitmap.cx, h = p->sizlBitmap.cy;
    bool doubled = w == 8 && h == 8;
    for (uint32_t y = 0; y < kTile; ++y)
        for (uint32_t x = 0; x < kTile; ++x) {
            // Doubling maps x = 0 and 1 to 0, 14 and 15 to 7, then starts over at 16, so the tile
            // holds four 16 x 16 copies.
            LONG px = doubled ? static_cast<LONG>(x % 16 / 2) : static_cast<LONG>(x) % w;
            LONG py = doubled ? static_cast<LONG>(y % 16 / 2) : static_cast<LONG>(y) % h;
            setTileBit(r, x, y, on(px, py));
        }
    // The callback reads in memory order, so a bottom-up pattern is turned over only once the tile
    // is full.
    if (!(p->fjBitmap & BMF_TOPDOWN))
        reverseRows(r, kMonoRow);
}

// Resamples an 8- or 24-bit pattern through the engine into a b x b bitmap and tiles it.
int resample(Pdev* pdev, SURFOBJ* pattern, XLATEOBJ* translation, RealizedBrush* r) {
    // Returns 0, with the tile untouched, for 8 x 8 patterns or when the engine fails;
    // DrvRealizeBrush then copies pixels directly.
    LONG w = pattern->sizlBitmap.cx;
    if (w == 8 && pattern->sizlBitmap.cy == 8)
        return 0;
    // Both sides take their size from the width alone, and each size divides 32 so that whole
    // copies fill the tile: width 10 gives 16, width 11 gives 32.
    LONG b = w < 3 ? 4 : w < 5 ? 8 : w < 11 ? 16 : 32;
    HSURF handle = nullptr;
    SURFOBJ* temp = GrCreateTempSurface(pdev, &handle, b, b, BMF_24BPP);
    if (!temp)
        return 0;
    RECTL to{0, 0, b, b};
    RECTL from{0, 0, pattern->sizlBitmap.cx, pattern->sizlBitmap.cy};
    BOOL ok = EngStretchBlt(temp, pattern, nullptr, nullptr,
                            pattern->iBitmapFormat == BMF_8BPP ? translation : nullptr, nullptr,
                            nullptr, &to, &from, nullptr, COLORONCOLOR);
    if (ok) {
        for (uint32_t y = 0; y < kTile; ++y) {
            // pvScan0 with the signed lDelta walks from the top line down, so this tile needs no
            // reverseRows.
            const BYTE* row = static_cast<const BYTE*>(temp->pvScan0) +
                              static_cast<ptrdiff_t>(y % b) * temp->lDelta;
            for (uint32_t x = 0; x < kTile; ++x)
                std::memcpy(r->pattern + y * kColourRow + 3 * x, row + 3 * (x % b), 3);
        }
    }
    GrDeleteTempSurface(temp, handle);
    return ok ? 1 : 0;
}

} // namespace

// A pattern of a single colour also returns 1 and leaves colours[1] at 0. The values hold the
// first memory byte on top, the reverse of the order DrvRealizeBrush builds for the brush, so the
// two are not interchangeable.
int GrBrushIsTwoColour(const SURFOBJ* p, uint32_t colours[2]) {
    if (!p || p->iBitmapFormat != BMF_24BPP || p->sizlBitmap.cx != 8 || p->sizlBitmap.cy != 8 ||
        !readable(p, 24))
        return 0;
    colours[0] = colours[1] = 0;
    bool second = false;
    for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 8; ++x) {
            const BYTE* q = memoryRow(p, y) + 3 * x;
            uint32_t c = uint32_t{q[0]} << 16 | uint32_t{q[1]} << 8 | q[2];
            if (x == 0 && y == 0) {
                colours[0] = c;
            } else if (c != colours[0]) {
                if (second && c != colours[1])
                    return 0;
                colours[1] = c;
                second = true;
            }
        }
    return 1;
}

// Tries the forms in order: hatch, unreadable pattern, one bit, two colours, resampled, copied
// pixel by pixel. Kind 2 is a one-bit tile and kind 3 a 24-bit one; a valid hatch wins even when a
// pattern is given.
BOOL WINAPI DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*,
                            XLATEOBJ* translation, ULONG hatch) {
    Pdev* pdev = GrCheckedPdev(target);
    if (!pdev)
        return FALSE;
    if (hatch >= HS_DDI_MAX && !pattern)
        return FALSE;
    // The memory belongs to the engine, which frees it with the brush, so no exit below releases
    // it.
    auto* r = static_cast<RealizedBrush*>(BRUSHOBJ_pvAllocRbrush(brush, sizeof(RealizedBrush)));
    if (!r)
        return FALSE;
    std::memset(r, 0, sizeof *r);
    r->size = kTile;
    if (hatch < HS_DDI_MAX) {
        hatchTile(r, hatch, translation);
        return TRUE;
    }
    uint32_t bits = GrBitsOfFormat(pattern->iBitmapFormat);
    if (bits == 0 || !readable(pattern, bits)) {
        // A pattern the library cannot read: a plain white colour tile.
        r->kind = 3;
        r->bitsPerPixel = 24;
        r->bgColour = 0xFFFFFF;
        return TRUE;
    }
    uint32_t two[2];
    if (bits == 1) {
        r->kind = 2;
        r->bitsPerPixel = 1;
        // Here a 0 pixel becomes a 1 bit of the tile: entry 0 is the foreground and the callback
        // inverts the bit, the opposite of hatchTile.
        r->fgColour = translation ? entryOf(translation, 0) : 0;
        r->bgColour = translation ? entryOf(translation, 1) : 0xFFFFFF;
        monoTile(r, pattern, [&](LONG x, LONG y) { return !bitAt(pattern, x, y); });
        return TRUE;
    }
    if (GrBrushIsTwoColour(pattern, two)) {
        r->kind = 2;
        r->bitsPerPixel = 1;
        // The first pixel in memory defines the foreground and its matches become 1 bits. At most
        // one other colour exists, so each assignment to bgColour below stores the same value; a
        // single-colour pattern keeps 0.
        const BYTE* first = memoryRow(pattern, 0);
        auto device = [](const BYTE* q) {
            return uint32_t{q[2]} << 16 | uint32_t{q[1]} << 8 | q[0];
        };
        r->fgColour = device(first);
        r->bgColour = 0;
        for (LONG y = 0; y < 8; ++y)
            for (LONG x = 0; x < 8; ++x) {
                const BYTE* q = memoryRow(pattern, y) + 3 * x;
                if (std::memcmp(q, first, 3) != 0)
                    r->bgColour = device(q);
            }
        monoTile(r, pattern, [&](LONG x, LONG y) {
            return std::memcmp(memoryRow(pattern, y) + 3 * x, first, 3) == 0;
        });
        return TRUE;
    }
    r->kind = 3;
    r->bitsPerPixel = 24;
    r->fgColour = 0;
    r->bgColour = 0xFFFFFF;
    LONG w = pattern->sizlBitmap.cx, h = pattern->sizlBitmap.cy;
    bool eightByEight = w == 8 && h == 8;
    // A failed resample does not fail the brush: control falls through to the direct copy below.
    if ((bits == 8 || bits == 24) && !eightByEight && resample(pdev, pattern, translation, r))
        return TRUE;
    // 4-, 16- and 32-bit patterns are read as 8 x 8; smaller ones repeat within their size.
    LONG cellW = eightByEight || bits == 4 || bits == 16 || bits == 32 ? 8 : w;
    LONG cellH = eightByEight || bits == 4 || bits == 16 || bits == 32 ? 8 : h;
    for (uint32_t y = 0; y < kTile; ++y)
        for (uint32_t x = 0; x < kTile; ++x) {
            // The second remainder keeps the read inside a pattern narrower than the cell: width 5
            // in a cell of 8 yields columns 0 to 4, then 0 to 2, then starts again.
            LONG px = static_cast<LONG>(x) % cellW % w;
            LONG py = static_cast<LONG>(y) % cellH % h;
            colourAt(pattern, translation, px, py, r->pattern + y * kColourRow + 3 * x);
        }
    if (!(pattern->fjBitmap & BMF_TOPDOWN))
        reverseRows(r, kColourRow);
    return TRUE;
}

ULONG WINAPI DrvDitherColor(DHPDEV, ULONG, ULONG, ULONG*) {
    // Leaves the output array untouched and asks the engine to halftone the colour itself.
    return DCR_HALFTONE;
}

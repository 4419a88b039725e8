// The engine's own drawing on bitmap surfaces: block and stretch transfers, copies and path
// fills and strokes, with raster operations (ROP3 and ROP4) of our own on every pixel. Path
// coverage comes from cairo (pixman underneath), without anti-aliasing, as a printer's
// engine draws.
#include "engine_internal.h"
#include "engine_objects.h"
#include "raster_ops.h"
#include "qorv/draw_libs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

using qorv::Cairo;

namespace {

// A pixel of any format as 0x00RRGGBB (or an index for an indexed surface).
uint32_t rawPixel(const SURFOBJ* s, LONG x, LONG y) {
    const auto* row =
        static_cast<const uint8_t*>(s->pvScan0) + static_cast<ptrdiff_t>(y) * s->lDelta;
    switch (s->iBitmapFormat) {
    case BMF_1BPP:
        return (row[x / 8] >> (7 - x % 8)) & 1;
    case BMF_4BPP:
        return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
    case BMF_8BPP:
        return row[x];
    case BMF_16BPP: {
        uint32_t v = row[2 * x] | row[2 * x + 1] << 8;
        auto c = [&](int shift) { return ((v >> shift) & 0x1F) * 255 / 31; };
        return c(10) << 16 | c(5) << 8 | c(0);
    }
    case BMF_24BPP:
        return uint32_t{row[3 * x + 2]} << 16 | uint32_t{row[3 * x + 1]} << 8 | row[3 * x];
    case BMF_32BPP:
        return uint32_t{row[4 * x + 2]} << 16 | uint32_t{row[4 * x + 1]} << 8 | row[4 * x];
    default:
        return 0;
    }
}

bool indexed(const SURFOBJ* s) {
    return s->iBitmapFormat == BMF_1BPP || s->iBitmapFormat == BMF_4BPP ||
           s->iBitmapFormat == BMF_8BPP;
}

// The thresholds of an 8 x 8 ordered dither, 0-63.
constexpr uint8_t kDither[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

// A colour's grey level, 0-255.
uint32_t greyLevel(uint32_t rgb) {
    uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    return (306 * r + 601 * g + 117 * b) >> 10;
}

// The halftone's eight dots of each row of its cell for each grey level, pixel x % 8 at bit
// 7 - x % 8 (a dot is white where the level is above its threshold): a run of one colour takes
// its row's byte whole instead of halftoning each of its pixels.
constexpr auto kDotRows = [] {
    std::array<std::array<uint8_t, 256>, 8> rows{};
    for (int y = 0; y < 8; ++y)
        for (uint32_t level = 0; level < 256; ++level)
            for (int x = 0; x < 8; ++x)
                if (level > kDither[y][x] * 4u + 2u)
                    rows[y][level] = static_cast<uint8_t>(rows[y][level] | 0x80 >> x);
    return rows;
}();

// How a colour becomes a pixel of the target: on a 1-bit band the engine halftones, so grey
// and colour come out as a pattern of black and white dots, fixed to the band's pixels (band
// origins are multiples of 32 lines, so the pattern runs on across bands).
struct Target {
    const SURFOBJ* s;
    bool halftone;
    explicit Target(const SURFOBJ* surface) : s(surface), halftone(false) {
        if (surface->iBitmapFormat != BMF_1BPP)
            return;
        std::lock_guard<std::mutex> lock(engineMutex);
        Surface* owner = surfaceOf(surface->hsurf);
        halftone = owner && owner->banding;
    }
};

// A colour for a target surface: RGB for a colour surface, 0 or 1 (white) for a 1-bit one.
uint32_t forTarget(const SURFOBJ* target, uint32_t rgb) {
    return target->iBitmapFormat == BMF_1BPP ? (greyLevel(rgb) >= 128 ? 1 : 0) : rgb & 0xFFFFFF;
}

// The same at the target's pixel (x, y), halftoned where the target is.
uint32_t forTargetAt(const Target& target, uint32_t rgb, LONG x, LONG y) {
    if (!target.halftone)
        return forTarget(target.s, rgb);
    return greyLevel(rgb) > kDither[y & 7][x & 7] * 4u + 2u ? 1 : 0;
}

// A source pixel through the translation where the source has one, before the target's
// halftone: a colour, or with *direct set a value that is already the target's.
uint32_t sourceColour(const SURFOBJ* source, const XLATEOBJ* t, const SURFOBJ* target, LONG x,
                      LONG y, bool* direct) {
    uint32_t v = rawPixel(source, x, y);
    bool mono = target->iBitmapFormat == BMF_1BPP;
    *direct = false;
    if (indexed(source)) {
        if (t && (t->flXlate & XO_TABLE) && t->pulXlate) {
            v = v < t->cEntries ? t->pulXlate[v] : 0;
            // indices of a two-colour device
            *direct = mono && source->iBitmapFormat == BMF_1BPP && t->cEntries == 2 &&
                      t->pulXlate[0] <= 1 && t->pulXlate[1] <= 1;
        } else if (source->iBitmapFormat == BMF_1BPP) {
            *direct = mono;
            if (!mono)
                v = v ? 0xFFFFFF : 0;
        } else {
            uint32_t level = source->iBitmapFormat == BMF_4BPP ? v * 17 : v;
            v = level * 0x010101;
        }
    }
    return v;
}

// A source pixel in the target's terms at the target's pixel (tx, ty).
uint32_t sourcePixel(const SURFOBJ* source, const XLATEOBJ* t, const Target& to, LONG x, LONG y,
                     LONG tx, LONG ty) {
    bool direct = false;
    const uint32_t v = sourceColour(source, t, to.s, x, y, &direct);
    return direct ? v : forTargetAt(to, v, tx, ty);
}

void putPixel(SURFOBJ* s, LONG x, LONG y, uint32_t v) {
    auto* row = static_cast<uint8_t*>(s->pvScan0) + static_cast<ptrdiff_t>(y) * s->lDelta;
    switch (s->iBitmapFormat) {
    case BMF_1BPP: {
        uint8_t m = static_cast<uint8_t>(0x80 >> (x % 8));
        row[x / 8] = static_cast<uint8_t>((v & 1) ? row[x / 8] | m : row[x / 8] & ~m);
        break;
    }
    case BMF_4BPP: {
        uint8_t shift = x % 2 ? 0 : 4;
        row[x / 2] = static_cast<uint8_t>((row[x / 2] & ~(0xF << shift)) | (v & 0xF) << shift);
        break;
    }
    case BMF_8BPP:
        row[x] = static_cast<uint8_t>(v);
        break;
    case BMF_16BPP: {
        uint32_t c = ((v >> 19) & 0x1F) << 10 | ((v >> 11) & 0x1F) << 5 | ((v >> 3) & 0x1F);
        row[2 * x] = static_cast<uint8_t>(c);
        row[2 * x + 1] = static_cast<uint8_t>(c >> 8);
        break;
    }
    case BMF_24BPP:
        row[3 * x] = static_cast<uint8_t>(v);
        row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(v >> 16);
        break;
    case BMF_32BPP:
        row[4 * x] = static_cast<uint8_t>(v);
        row[4 * x + 1] = static_cast<uint8_t>(v >> 8);
        row[4 * x + 2] = static_cast<uint8_t>(v >> 16);
        row[4 * x + 3] = 0;
        break;
    default:
        break;
    }
}

// Pixels `from` to `to` of a 1-bit row set to the bits of `eight` (pixel x takes bit 7 - x % 8,
// which is x's own bit in its byte): whole bytes at once.
void fillBits(uint8_t* row, LONG from, LONG to, uint8_t eight) {
    LONG first = from / 8, last = (to - 1) / 8;
    const uint8_t head = static_cast<uint8_t>(0xFF >> (from % 8));
    const uint8_t tail = static_cast<uint8_t>(0xFF << (7 - (to - 1) % 8));
    if (first == last) {
        const uint8_t m = head & tail;
        row[first] = static_cast<uint8_t>((row[first] & ~m) | (eight & m));
        return;
    }
    row[first] = static_cast<uint8_t>((row[first] & ~head) | (eight & head));
    if (last > first + 1) // a short run (an enlarged image's pixel) makes no call
        std::memset(row + first + 1, eight, static_cast<size_t>(last - first - 1));
    row[last] = static_cast<uint8_t>((row[last] & ~tail) | (eight & tail));
}

// A source colour copied as it is (the source-copy operation) onto pixels `from` to `to` of
// row y of a 1-bit or 24-bit surface: `direct`, already the target's value, else halftoned
// where the target is (a 1-bit row takes the colour's eight dots as whole bytes).
void copyRun(SURFOBJ* s, const Target& dots, LONG from, LONG to, LONG y, uint32_t colour,
             bool direct) {
    auto* row = static_cast<uint8_t*>(s->pvScan0) + static_cast<ptrdiff_t>(y) * s->lDelta;
    if (s->iBitmapFormat == BMF_1BPP) {
        uint8_t eight = 0;
        if (direct)
            eight = colour & 1 ? 0xFF : 0;
        else if (dots.halftone)
            eight = kDotRows[y & 7][greyLevel(colour)];
        else
            eight = forTarget(s, colour) ? 0xFF : 0;
        fillBits(row, from, to, eight);
        return;
    }
    const uint32_t v = direct ? colour : forTargetAt(dots, colour, from, y);
    for (LONG x = from; x < to; ++x) {
        row[3 * x] = static_cast<uint8_t>(v);
        row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(v >> 16);
    }
}

// The raster operation on one pixel; the plain copies of the pattern or the source without the
// bit loop, and the destination read only when the operation needs it.
uint32_t applyRop(uint8_t code, uint32_t p, uint32_t s, const SURFOBJ* target, LONG x, LONG y) {
    if (code == 0xF0)
        return p;
    if (code == 0xCC)
        return s;
    return RasterRop3(code, p, s, RasterRopReadsDestination(code) ? rawPixel(target, x, y) : 0);
}

// A binary raster operation (1-16) as a ROP3 of pattern and destination.
uint8_t rop2To3(uint32_t rop2) {
    uint32_t t = (rop2 - 1) & 0xF; // truth table, index (pattern << 1) | destination
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (t >> (((i >> 2) << 1) | (i & 1)) & 1)
            r = static_cast<uint8_t>(r | 1 << i);
    return r;
}

const uint8_t kHatchRows[HS_DDI_MAX][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},
};

// The brush's colour at a target pixel.
struct BrushReader {
    Target target;
    BRUSHOBJ* brush;
    EngBrush* engine = nullptr;
    SURFOBJ* pattern = nullptr;
    POINTL origin{};

    BrushReader(const SURFOBJ* t, BRUSHOBJ* b, const POINTL* o) : target(t), brush(b) {
        engine = EngBrushOf(b);
        if (o)
            origin = *o;
        if (engine && engine->pattern) {
            std::lock_guard<std::mutex> lock(engineMutex);
            Surface* s = surfaceOf(engine->pattern);
            pattern = s && s->obj.pvScan0 ? &s->obj : nullptr;
        }
    }
    uint32_t At(LONG x, LONG y) const {
        if (!brush)
            return 0;
        if (brush->iSolidColor != 0xFFFFFFFF)
            return target.s->iBitmapFormat == BMF_1BPP && brush->iSolidColor <= 1
                       ? brush->iSolidColor
                       : forTargetAt(target, brush->iSolidColor, x, y);
        if (!engine)
            return forTargetAt(target, 0, x, y);
        auto mod = [](LONG v, LONG n) { return ((v % n) + n) % n; };
        if (engine->hatch < HS_DDI_MAX) {
            LONG px = mod(x - origin.x, 8), py = mod(y - origin.y, 8);
            bool on = (kHatchRows[engine->hatch][py] >> (7 - px)) & 1;
            return forTargetAt(target, on ? engine->foreground : engine->background, x, y);
        }
        if (!pattern)
            return forTargetAt(target, 0, x, y);
        LONG px = mod(x - origin.x, pattern->sizlBitmap.cx);
        LONG py = mod(y - origin.y, pattern->sizlBitmap.cy);
        return sourcePixel(pattern, engine->translation, target, px, py, x, y);
    }
};

// The rectangles a drawing may touch: the clip's (or the whole surface) within `bounds`.
std::vector<RECTL> areas(const SURFOBJ* target, CLIPOBJ* clip, const RECTL& bounds) {
    RECTL surface{0, 0, target->sizlBitmap.cx, target->sizlBitmap.cy};
    auto meet = [](const RECTL& a, const RECTL& b) {
        return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom)};
    };
    RECTL base = meet(surface, bounds);
    std::vector<RECTL> out;
    if (!clip || clip->iDComplexity == DC_TRIVIAL) {
        out.push_back(base);
    } else {
        for (const RECTL& r : EngClipRects(clip))
            out.push_back(meet(base, r));
    }
    out.erase(std::remove_if(out.begin(), out.end(),
                             [](const RECTL& r) { return r.right <= r.left || r.bottom <= r.top; }),
              out.end());
    return out;
}

RECTL ordered(const RECTL& r) {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

Surface* lockedSurface(SURFOBJ* so) {
    std::lock_guard<std::mutex> lock(engineMutex);
    return surfaceOf(so);
}

bool drawable(SURFOBJ* so) {
    Surface* s = lockedSurface(so);
    return s && s->obj.iType == STYPE_BITMAP && s->obj.pvScan0 && bitsOfFormat(so->iBitmapFormat);
}

bool readableSource(SURFOBJ* so) {
    return so && so->pvScan0 && so->iType == STYPE_BITMAP && bitsOfFormat(so->iBitmapFormat);
}

BOOL transfer(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* translation,
              const RECTL& to, const RECTL* from, POINTL* maskOrigin, BRUSHOBJ* brush,
              POINTL* brushOrigin, ULONG rop4) {
    if (!drawable(target))
        return FALSE;
    uint8_t fore = static_cast<uint8_t>(rop4), back = static_cast<uint8_t>(rop4 >> 8);
    bool needSource = RasterRopReadsSource(fore) || RasterRopReadsSource(back);
    if (needSource && !readableSource(source))
        return FALSE;
    bool useMask = fore != back && mask && mask->pvScan0 && mask->iBitmapFormat == BMF_1BPP;
    BrushReader pattern(target, brush, brushOrigin);
    const Target dots(target);
    RECTL dest = ordered(to);
    RECTL src = from ? *from : RECTL{0, 0, dest.right - dest.left, dest.bottom - dest.top};
    bool mirrorX = (to.right < to.left) != (src.right < src.left);
    bool mirrorY = (to.bottom < to.top) != (src.bottom < src.top);
    RECTL s = ordered(src);
    LONG dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    LONG sw = s.right - s.left, sh = s.bottom - s.top;
    if (dw <= 0 || dh <= 0 || (needSource && (sw <= 0 || sh <= 0)))
        return TRUE;
    POINTL mo = maskOrigin ? *maskOrigin : POINTL{0, 0};
    const bool runs = fore == 0xCC && !useMask &&
                      (target->iBitmapFormat == BMF_1BPP || target->iBitmapFormat == BMF_24BPP);
    // The last source pixel read: an enlarged source gives the same one to a run of target
    // pixels (read again each time where the source is the target's own bits).
    const bool reread = source && source->pvScan0 == target->pvScan0;
    const bool deepToDeep =
        runs && source && source->iBitmapFormat == BMF_24BPP && target->iBitmapFormat == BMF_24BPP;
    const bool deepToBits =
        runs && source && source->iBitmapFormat == BMF_24BPP && target->iBitmapFormat == BMF_1BPP;
    std::vector<LONG> columns; // the source column of each target column of an area
    struct Run {
        LONG from, to, sx; // target columns from-to take source column sx
    };
    std::vector<Run> columnRuns; // the same as runs, for a plain copy
    for (const RECTL& a : areas(target, clip, dest)) {
        columns.clear();
        columnRuns.clear();
        for (LONG x = a.left; x < a.right; ++x) {
            LONG sx = s.left +
                      static_cast<LONG>((int64_t{x - dest.left} * 2 + 1) * sw / (2 * int64_t{dw}));
            columns.push_back(mirrorX ? s.right - 1 - (sx - s.left) : sx);
            if (columnRuns.empty() || columnRuns.back().sx != columns.back())
                columnRuns.push_back({x, x + 1, columns.back()});
            else
                columnRuns.back().to = x + 1;
        }
        for (LONG y = a.top; y < a.bottom; ++y) {
            LONG dy = y - dest.top;
            LONG sy = s.top + static_cast<LONG>((int64_t{dy} * 2 + 1) * sh / (2 * int64_t{dh}));
            if (mirrorY)
                sy = s.bottom - 1 - (sy - s.top);
            LONG readX = -1;
            uint32_t readColour = 0;
            bool readDirect = false;
            if (runs && !reread && (deepToDeep || deepToBits)) {
                if (sy < 0 || sy >= source->sizlBitmap.cy)
                    continue;
                const uint8_t* from = static_cast<const uint8_t*>(source->pvScan0) +
                                      static_cast<ptrdiff_t>(sy) * source->lDelta;
                uint8_t* row = static_cast<uint8_t*>(target->pvScan0) +
                               static_cast<ptrdiff_t>(y) * target->lDelta;
                if (deepToDeep) {
                    // Three bytes a pixel both sides: each run the source pixel's bytes as they
                    // are.
                    for (const Run& run : columnRuns) {
                        if (run.sx < 0 || run.sx >= source->sizlBitmap.cx)
                            continue;
                        const uint8_t* pixel = from + 3 * static_cast<ptrdiff_t>(run.sx);
                        for (LONG x = run.from; x < run.to; ++x)
                            std::memcpy(row + 3 * static_cast<ptrdiff_t>(x), pixel, 3);
                    }
                    continue;
                }
                // Three bytes a pixel onto one bit: each pixel's dot from its source pixel's
                // grey, eight pixels a byte (a picture at the band's resolution is a run a pixel).
                const auto& dotRow = kDotRows[static_cast<size_t>(y & 7)];
                for (LONG x = a.left; x < a.right;) {
                    const LONG byteEnd = std::min<LONG>(a.right, (x / 8 + 1) * 8);
                    const LONG at = x / 8;
                    uint8_t touched = 0, set = 0;
                    for (; x < byteEnd; ++x) {
                        const LONG sx = columns[static_cast<size_t>(x - a.left)];
                        if (sx < 0 || sx >= source->sizlBitmap.cx)
                            continue;
                        const uint8_t* p = from + 3 * static_cast<ptrdiff_t>(sx);
                        const uint32_t level =
                            greyLevel(p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16);
                        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
                        touched = static_cast<uint8_t>(touched | bit);
                        if (dots.halftone ? (dotRow[level] & bit) != 0 : level >= 128)
                            set = static_cast<uint8_t>(set | bit);
                    }
                    row[at] = static_cast<uint8_t>((row[at] & ~touched) | set);
                }
                continue;
            }
            if (runs && !reread) {
                // A plain copy: each source pixel once for the run of target pixels it covers.
                for (const Run& run : columnRuns)
                    if (run.sx >= 0 && sy >= 0 && run.sx < source->sizlBitmap.cx &&
                        sy < source->sizlBitmap.cy) {
                        bool direct = false;
                        const uint32_t c =
                            sourceColour(source, translation, target, run.sx, sy, &direct);
                        copyRun(target, dots, run.from, run.to, y, c, direct);
                    }
                continue;
            }
            for (LONG x = a.left; x < a.right; ++x) {
                LONG dx = x - dest.left;
                LONG sx = columns[static_cast<size_t>(x - a.left)];
                uint8_t code = fore;
                if (useMask) {
                    LONG mx = mo.x + (from ? sx - s.left : dx),
                         my = mo.y + (from ? sy - s.top : dy);
                    bool in = mx >= 0 && my >= 0 && mx < mask->sizlBitmap.cx &&
                              my < mask->sizlBitmap.cy && rawPixel(mask, mx, my);
                    code = in ? fore : back;
                }
                uint32_t S = 0;
                if (needSource) {
                    if (sx < 0 || sy < 0 || sx >= source->sizlBitmap.cx ||
                        sy >= source->sizlBitmap.cy)
                        continue;
                    if (sx != readX || reread) {
                        readColour = sourceColour(source, translation, target, sx, sy, &readDirect);
                        readX = sx;
                    }
                    S = readDirect ? readColour : forTargetAt(dots, readColour, x, y);
                }
                uint32_t P = RasterRopReadsPattern(code) ? pattern.At(x, y) : 0;
                uint32_t r = applyRop(code, P, S, target, x, y);
                putPixel(target, x, y,
                         target->iBitmapFormat == BMF_1BPP ? (r & 1) : (r & 0xFFFFFF));
            }
        }
    }
    return TRUE;
}

// ---- Paths through cairo.

void tracePath(cairo_t* cr, PATHOBJ* path, LONG dx, LONG dy) {
    PATHOBJ_vEnumStart(path);
    BOOL more;
    do {
        PATHDATA d{};
        more = PATHOBJ_bEnum(path, &d);
        const POINTFIX* p = d.pptfx;
        ULONG n = d.count;
        auto X = [&](const POINTFIX& q) { return q.x / 16.0 - dx; };
        auto Y = [&](const POINTFIX& q) { return q.y / 16.0 - dy; };
        if (!p)
            continue;
        if (d.flags & PD_BEGINSUBPATH) {
            if (n == 0)
                continue;
            Cairo().cairo_move_to(cr, X(p[0]), Y(p[0]));
            ++p;
            --n;
        }
        if (d.flags & PD_BEZIERS) {
            for (ULONG i = 0; i + 3 <= n; i += 3)
                Cairo().cairo_curve_to(cr, X(p[i]), Y(p[i]), X(p[i + 1]), Y(p[i + 1]), X(p[i + 2]),
                                       Y(p[i + 2]));
        } else {
            for (ULONG i = 0; i < n; ++i)
                Cairo().cairo_line_to(cr, X(p[i]), Y(p[i]));
        }
        if (d.flags & PD_CLOSEFIGURE)
            Cairo().cairo_close_path(cr);
    } while (more);
}

// A mask row of one bit a pixel in cairo's A1 layout: bits in 32-bit words in the machine's
// order, which on this little-endian machine puts pixel x at bit x % 8 of byte x / 8, lowest
// first, so pixel x is bit x % 64 of the row's 64-bit word x / 64. Rows are whole words, and a
// run's end is found a word at a time.
struct BitRow {
    const uint8_t* row;
    LONG Next(LONG from, LONG end, bool covered) const {
        const uint64_t flip = covered ? 0 : ~uint64_t{0}; // the sought pixels become set bits
        for (LONG i = from; i < end; i = (i / 64 + 1) * 64) {
            uint64_t word = 0;
            std::memcpy(&word, row + i / 64 * 8, sizeof word);
            word = (word ^ flip) & (~uint64_t{0} << (i % 64));
            if (word)
                return std::min(end, i / 64 * 64 + static_cast<LONG>(std::countr_zero(word)));
        }
        return end;
    }
    LONG NextCovered(LONG from, LONG end) const { return Next(from, end, true); }
    LONG NextUncovered(LONG from, LONG end) const { return Next(from, end, false); }
};

// A mask over the surface from box's top left: rows of `stride` bytes.
template <class Row> struct Mask {
    const uint8_t* data;
    LONG stride;
    Row At(LONG dy) const { return Row{data + static_cast<ptrdiff_t>(dy) * stride}; }
};

// A row of a one-bit bitmap, the first pixel in the high bit of its first byte, covered where
// its bit is set; a run's end is found a byte at a time.
struct DibRow {
    const uint8_t* row;
    LONG Next(LONG from, LONG end, bool covered) const {
        const uint8_t flip = covered ? 0 : 0xFF; // the sought pixels become set bits
        for (LONG i = from; i < end; i = (i / 8 + 1) * 8) {
            const auto bits = static_cast<uint8_t>((row[i / 8] ^ flip) & (0xFF >> (i % 8)));
            if (bits)
                return std::min(end, i / 8 * 8 + static_cast<LONG>(std::countl_zero(bits)));
        }
        return end;
    }
    LONG NextCovered(LONG from, LONG end) const { return Next(from, end, true); }
    LONG NextUncovered(LONG from, LONG end) const { return Next(from, end, false); }
};

// The coverage of a path drawn by `draw` over the target, one bit a pixel, in the thread's
// mask buffer (EngZeroedMask); a byte a pixel was eight times the memory to clear and read.
struct Coverage {
    RECTL box{};
    Mask<BitRow> mask{};
};

// `margin`: how far past the path's points the drawing may reach, in pixels.
template <class Draw>
bool coverage(const SURFOBJ* target, PATHOBJ* path, LONG margin, Coverage* out, Draw draw) {
    RECTFX b{};
    PATHOBJ_vGetBounds(path, &b);
    RECTL box{std::max<LONG>((b.xLeft >> 4) - margin, 0), std::max<LONG>((b.yTop >> 4) - margin, 0),
              std::min<LONG>((b.xRight >> 4) + margin + 1, target->sizlBitmap.cx),
              std::min<LONG>((b.yBottom >> 4) + margin + 1, target->sizlBitmap.cy)};
    if (box.right <= box.left || box.bottom <= box.top)
        return false;
    int w = box.right - box.left, h = box.bottom - box.top;
    // Whole 64-bit words a row, so that a run is read a word at a time to its row's end.
    int stride = (Cairo().cairo_format_stride_for_width(CAIRO_FORMAT_A1, w) + 7) & ~7;
    uint8_t* bits = EngZeroedMask(target, static_cast<size_t>(stride) * static_cast<size_t>(h));
    out->box = box;
    out->mask = {bits, stride};
    cairo_surface_t* cs =
        Cairo().cairo_image_surface_create_for_data(bits, CAIRO_FORMAT_A1, w, h, stride);
    cairo_t* cr = Cairo().cairo_create(cs);
    Cairo().cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    tracePath(cr, path, box.left, box.top);
    draw(cr);
    Cairo().cairo_destroy(cr);
    Cairo().cairo_surface_flush(cs);
    Cairo().cairo_surface_destroy(cs);
    return true;
}

// Paints the brush on the pixels of the surface where the mask (its top left at box's) covers
// them. A solid brush's colour at a pixel depends at most on the pixel's place in the
// halftone's 8 x 8 cell, so each row of the cell is found once, at its first use; copied as
// they are (the pattern-copy operation) onto a 1-bit or 24-bit surface, the colours go a run of
// covered pixels at a time.
template <class Row>
BOOL paint(SURFOBJ* target, const RECTL& box, const Mask<Row>& mask, CLIPOBJ* clip, BRUSHOBJ* brush,
           POINTL* brushOrigin, uint8_t code) {
    BrushReader pattern(target, brush, brushOrigin);
    const bool solid = brush && brush->iSolidColor != 0xFFFFFFFF;
    const ULONG format = target->iBitmapFormat;
    const bool runs = solid && code == 0xF0 && (format == BMF_1BPP || format == BMF_24BPP);
    uint32_t cell[8][8] = {};
    bool found[8] = {};
    for (const RECTL& a : areas(target, clip, box))
        for (LONG y = a.top; y < a.bottom; ++y) {
            const Row row = mask.At(y - box.top);
            uint32_t* colours = cell[y & 7];
            if (solid && !found[y & 7]) {
                for (LONG x = 0; x < 8; ++x)
                    colours[x] = pattern.At(x, y);
                found[y & 7] = true;
            }
            const LONG end = a.right - box.left;
            if (runs) {
                auto* bits = static_cast<uint8_t*>(target->pvScan0) +
                             static_cast<ptrdiff_t>(y) * target->lDelta;
                uint8_t eight = 0;
                for (int k = 0; k < 8; ++k)
                    eight = static_cast<uint8_t>(eight | (colours[k] & 1) << (7 - k));
                for (LONG i = row.NextCovered(a.left - box.left, end); i < end;) {
                    const LONG stop = row.NextUncovered(i + 1, end);
                    const LONG from = box.left + i, to = box.left + stop;
                    if (format == BMF_1BPP) {
                        fillBits(bits, from, to, eight);
                    } else {
                        for (LONG x = from; x < to; ++x) {
                            const uint32_t c = colours[x & 7];
                            bits[3 * x] = static_cast<uint8_t>(c);
                            bits[3 * x + 1] = static_cast<uint8_t>(c >> 8);
                            bits[3 * x + 2] = static_cast<uint8_t>(c >> 16);
                        }
                    }
                    i = stop < end ? row.NextCovered(stop + 1, end) : end;
                }
                continue;
            }
            for (LONG i = row.NextCovered(a.left - box.left, end); i < end;
                 i = row.NextCovered(i + 1, end)) {
                const LONG x = box.left + i;
                uint32_t r =
                    applyRop(code, solid ? colours[x & 7] : pattern.At(x, y), 0, target, x, y);
                putPixel(target, x, y, format == BMF_1BPP ? (r & 1) : (r & 0xFFFFFF));
            }
        }
    return TRUE;
}

BOOL paint(SURFOBJ* target, const Coverage& cov, CLIPOBJ* clip, BRUSHOBJ* brush,
           POINTL* brushOrigin, uint8_t code) {
    return paint(target, cov.box, cov.mask, clip, brush, brushOrigin, code);
}

double penScale(XFORMOBJ* transform) {
    XFORML m{1, 0, 0, 1, 0, 0};
    if (XFORMOBJ_iGetXform(transform, &m) == GX_IDENTITY)
        return 1.0;
    return std::sqrt(std::fabs(double{m.eM11} * m.eM22 - double{m.eM12} * m.eM21));
}

void setPen(cairo_t* cr, const LINEATTRS* la, XFORMOBJ* transform) {
    bool geometric = la && (la->fl & LA_GEOMETRIC);
    double scale = penScale(transform);
    double width = geometric ? std::max(1.0, la->elWidth.e * scale) : 1.0;
    Cairo().cairo_set_line_width(cr, width);
    if (geometric) {
        Cairo().cairo_set_line_cap(cr, la->iEndCap == ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                       : la->iEndCap == ENDCAP_BUTT ? CAIRO_LINE_CAP_BUTT
                                                                    : CAIRO_LINE_CAP_ROUND);
        Cairo().cairo_set_line_join(cr, la->iJoin == JOIN_BEVEL   ? CAIRO_LINE_JOIN_BEVEL
                                        : la->iJoin == JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                                                                  : CAIRO_LINE_JOIN_ROUND);
        Cairo().cairo_set_miter_limit(cr, std::max(1.0f, la->eMiterLimit));
        if (la->cstyle > 0 && la->pstyle) {
            std::vector<double> dashes;
            for (ULONG i = 0; i < la->cstyle && i < 64; ++i)
                dashes.push_back(std::max(0.0, la->pstyle[i].e * scale));
            Cairo().cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
        }
    }
}

// How far past a path's points its stroke may reach, in pixels: half the pen's width, times
// the miter limit at a miter join or the half-diagonal of a square cap, and a pixel to spare.
LONG strokeReach(const LINEATTRS* la, XFORMOBJ* transform) {
    if (!la || !(la->fl & LA_GEOMETRIC))
        return 2;
    const double half = std::max(1.0, la->elWidth.e * penScale(transform)) / 2;
    double factor = la->iEndCap == ENDCAP_SQUARE ? std::sqrt(2.0) : 1.0;
    if (la->iJoin == JOIN_MITER)
        factor = std::max(factor, double{std::max(1.0f, la->eMiterLimit)});
    return static_cast<LONG>(std::ceil(half * factor)) + 2;
}

// Whether a one-bit source is white where its bit is set and black elsewhere, through its
// translation.
bool paintsWhite(const SURFOBJ* source, const XLATEOBJ* t, const SURFOBJ* target) {
    if (!source || source->iBitmapFormat != BMF_1BPP || !source->pvScan0)
        return false;
    if (!t)
        return true;
    const bool mono = target->iBitmapFormat == BMF_1BPP;
    return (t->flXlate & XO_TABLE) && t->pulXlate && t->cEntries == 2 && t->pulXlate[0] == 0 &&
           (t->pulXlate[1] == 0xFFFFFF || (mono && t->pulXlate[1] == 1));
}

} // namespace

uint8_t* EngZeroedMask(const SURFOBJ* surface, size_t bytes) {
    thread_local std::vector<uint8_t> buffer;
    // Room for the whole surface at once: a buffer grown mask by mask, or one of each mask's
    // own, was new memory at each step, whose pages the system mapped in and took back again.
    if (buffer.capacity() < bytes)
        buffer.reserve(std::max(bytes, static_cast<size_t>((surface->sizlBitmap.cx + 63) / 64 * 8) *
                                           static_cast<size_t>(surface->sizlBitmap.cy)));
    buffer.assign(bytes, 0);
    return buffer.data();
}

BOOL EngPaintMask(SURFOBJ* surface, const RECTL& box, const uint8_t* mask, LONG stride,
                  CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, ULONG mix) {
    if (!drawable(surface))
        return FALSE;
    return paint(surface, box, Mask<BitRow>{mask, stride}, clip, brush, brushOrigin,
                 rop2To3(mix & 0xFF));
}

extern "C" {

BOOL WINAPI EngBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                      XLATEOBJ* translation, RECTL* targetRect, POINTL* sourceOrigin,
                      POINTL* maskOrigin, BRUSHOBJ* brush, POINTL* brushOrigin, ULONG rop4) {
    if (!target || !targetRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECTL to = ordered(*targetRect);
    POINTL o = sourceOrigin ? *sourceOrigin : POINTL{0, 0};
    RECTL from{o.x, o.y, o.x + (to.right - to.left), o.y + (to.bottom - to.top)};
    if ((rop4 & 0xFFFF) == 0xE2E2 && paintsWhite(source, translation, target) && o.x == 0 &&
        o.y >= 0 && from.right <= source->sizlBitmap.cx && from.bottom <= source->sizlBitmap.cy) {
        // A stencil: the brush where the one-bit source is white, the target where it is black,
        // painted a run of white pixels at a time.
        if (!drawable(target))
            return FALSE;
        const auto* rows = static_cast<const uint8_t*>(source->pvScan0) +
                           static_cast<ptrdiff_t>(o.y) * source->lDelta;
        return paint(target, to, Mask<DibRow>{rows, source->lDelta}, clip, brush, brushOrigin,
                     0xF0);
    }
    return transfer(target, source, mask, clip, translation, to, &from, maskOrigin, brush,
                    brushOrigin, rop4 & 0xFFFF);
}

BOOL WINAPI EngStretchBltROP(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                             XLATEOBJ* translation, COLORADJUSTMENT*, POINTL*, RECTL* targetRect,
                             RECTL* sourceRect, POINTL* maskOrigin, ULONG, BRUSHOBJ* brush,
                             DWORD rop4) {
    if (!target || !source || !targetRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECTL whole{0, 0, source->sizlBitmap.cx, source->sizlBitmap.cy};
    return transfer(target, source, mask, clip, translation, *targetRect,
                    sourceRect ? sourceRect : &whole, maskOrigin, brush, nullptr, rop4 & 0xFFFF);
}

BOOL WINAPI EngStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                          XLATEOBJ* translation, COLORADJUSTMENT* colourAdjust,
                          POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                          POINTL* maskOrigin, ULONG mode) {
    return EngStretchBltROP(target, source, mask, clip, translation, colourAdjust, halftoneOrigin,
                            targetRect, sourceRect, maskOrigin, mode, nullptr,
                            mask ? 0xAACC : 0xCCCC);
}

BOOL WINAPI EngCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translation,
                        RECTL* targetRect, POINTL* sourceOrigin) {
    return EngBitBlt(target, source, nullptr, clip, translation, targetRect, sourceOrigin, nullptr,
                     nullptr, nullptr, 0xCCCC);
}

BOOL WINAPI EngFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                        POINTL* brushOrigin, ULONG mix, FLONG options) {
    if (!drawable(surface) || !EngPathOf(path))
        return FALSE;
    // A fill covers the pixels whose centres lie inside it, all within its points' bounds.
    Coverage cov;
    if (!coverage(surface, path, 2, &cov, [&](cairo_t* cr) {
            Cairo().cairo_set_fill_rule(cr, options == FP_WINDINGMODE ? CAIRO_FILL_RULE_WINDING
                                                                      : CAIRO_FILL_RULE_EVEN_ODD);
            Cairo().cairo_fill(cr);
        }))
        return TRUE;
    return paint(surface, cov, clip, brush, brushOrigin, rop2To3(mix & 0xFF));
}

BOOL WINAPI EngStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                          BRUSHOBJ* brush, POINTL* brushOrigin, LINEATTRS* lineAttrs, ULONG mix) {
    if (!drawable(surface) || !EngPathOf(path))
        return FALSE;
    Coverage cov;
    if (!coverage(surface, path, strokeReach(lineAttrs, transform), &cov, [&](cairo_t* cr) {
            setPen(cr, lineAttrs, transform);
            Cairo().cairo_stroke(cr);
        }))
        return TRUE;
    return paint(surface, cov, clip, brush, brushOrigin, rop2To3(mix & 0xFF));
}

BOOL WINAPI EngStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip,
                                 XFORMOBJ* transform, BRUSHOBJ* strokeBrush, LINEATTRS* lineAttrs,
                                 BRUSHOBJ* fillBrush, POINTL* brushOrigin, ULONG mix,
                                 FLONG options) {
    return EngFillPath(surface, path, clip, fillBrush, brushOrigin, mix, options) &&
           EngStrokePath(surface, path, clip, transform, strokeBrush, brushOrigin, lineAttrs, mix);
}

} // extern "C"

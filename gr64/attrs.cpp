// Drawing attributes: pens from line attributes, brushes and colour states, raster
// operations, and the clip, each written as its record only when it changed on the page.
#include "gr64/draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Dash entries of a style: pattern of `count` entries into a 32-bit mask; see
// GrLineAttrsToPen. Returns 1, or 0 when the pen cannot be drawn by the device.
struct DashWork {
    Pdev* pdev;
    bool geometric;
    // Must already hold the solid defaults, mask all ones and unit 1, because several exits of
    // styleToMask leave those fields as they are.
    PenAttributes* pen;
};

int32_t truncated(float value) {
    // The negated test also catches NaN, for which both comparisons are false; converting such a
    // value to int32_t would be undefined.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    return static_cast<int32_t>(value);
}

// The 32-bit mask of on/off entries, each `rep` bits long and one bit more while `rem` lasts;
// bits left over repeat the last one.
uint32_t maskOf(const uint32_t* entries, uint32_t count, uint32_t rep, uint32_t rem) {
    // Sixty-four bits wide because a piece may be 32 long, and shifting a 32-bit value by 32 is
    // undefined. Entries {22, 10} with rep 1 give 22 ones and 10 zeros, 0xFFFFFC00.
    uint64_t mask = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t length = uint64_t{entries[i]} * rep;
        if (rem > 0) {
            length += 1;
            --rem;
        }
        length = std::min<uint64_t>(length, 32);
        mask = (mask << length) | ((i % 2 == 0) ? ((uint64_t{1} << length) - 1) : 0);
    }
    for (; rem > 0; --rem)
        mask = (mask << 1) | (mask & 1);
    return static_cast<uint32_t>(mask);
}

// Fits one dash period to the 32-bit mask: a period above 32 is shrunk to 32 bits with a larger
// unit, a shorter one is repeated to fill them. The caller passes at least two entries, so
// dropping the start gap cannot wrap count.
int styleToMask(const DashWork& w, const LINEATTRS* la, int32_t scale) {
    Pdev* pdev = w.pdev;
    PenAttributes* pen = w.pen;
    uint32_t count = la->cstyle;
    const FLOAT_LONG* style = la->pstyle;
    uint32_t startGap = 0;
    uint32_t first = 0;
    if (la->fl & LA_STARTGAP) {
        startGap = w.geometric ? static_cast<uint32_t>(truncated(style[0].e)) & 0xFF
                               : static_cast<uint32_t>(style[0].l) & 0xFF;
        first = 1;
        count -= 1;
        if (count <= 1)
            return 1;
    }
    auto* entries = static_cast<uint32_t*>(GrPoolAlloc(pdev->pool, (count + 1) * 4));
    if (!entries)
        return w.geometric ? 0 : 1;
    uint64_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        int64_t v;
        if (w.geometric) {
            v = truncated(style[first + i].e);
            if (scale > 0)
                v = (v * scale) >> 8;
        } else {
            // The resolution is divided first, in whole numbers: at 600 one style unit is 12, and
            // below 50 every length becomes 0, which leaves the pen solid.
            v = int64_t{style[first + i].l} * (pdev->resolution / 50);
        }
        entries[i] = static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 0xFFFFFF));
        sum += entries[i];
    }
    int result = 1;
    if (sum != 0) {
        pen->dashPhase = static_cast<uint8_t>(uint64_t{startGap} * 32 / sum);
        // A zero length borrows the next entry, the last one the entry before it: {0, 5} becomes
        // {5, 5}. The sum must then be taken again.
        for (uint32_t i = 0; i < count; ++i)
            if (entries[i] == 0)
                entries[i] = i + 1 < count ? entries[i + 1] : (i > 0 ? entries[i - 1] : 0);
        sum = 0;
        for (uint32_t i = 0; i < count; ++i)
            sum += entries[i];
        bool solid = false;
        if (sum > 32) {
            // Example: {48, 24} sums to 72, so the unit is 2 and the entries shrink to 21 and 10;
            // the missing bit goes to the first, giving 22 and 10.
            uint64_t unit = sum / 32;
            if (unit > 255) {
                if (w.geometric) {
                    GrPoolFree(pdev->pool, entries);
                    return 0;
                }
                unit = 255;
            }
            pen->dashUnit = static_cast<uint32_t>(unit);
            uint32_t total = 0;
            for (uint32_t i = 0; i < count; ++i) {
                // The floor of 1 keeps short pieces from vanishing, but many of them can push the
                // total past 32; the mask then stays solid.
                entries[i] = std::max<uint32_t>(
                    static_cast<uint32_t>(uint64_t{entries[i]} * 32 / sum) & 0xFF, 1);
                total += entries[i];
            }
            if (total > 32) {
                solid = true;
                result = w.geometric ? 0 : 1;
            } else {
                for (uint32_t i = 0; total < 32; ++i, ++total)
                    entries[i % count] += 1;
                uint32_t others = 0;
                for (uint32_t i = 0; i + 1 < count; ++i)
                    others += entries[i];
                entries[count - 1] = (32 - others) & 0xFF;
                sum = 32;
            }
        } else {
            pen->dashUnit = 1;
        }
        // Example: {3, 2} gives rep 6 and rem 2, so twelve entries are laid out and the first two
        // get one extra bit, 32 in all. If that array cannot be allocated, maskOf stretches a
        // single period instead.
        if (!solid && sum > 0) {
            uint32_t rep = static_cast<uint32_t>(32 / sum);
            uint32_t rem = static_cast<uint32_t>(32 % sum);
            uint32_t* repeated = nullptr;
            if (rep > 1)
                repeated = static_cast<uint32_t*>(GrPoolAlloc(pdev->pool, (count * rep + 1) * 4));
            const uint32_t* use = entries;
            uint32_t n = count;
            if (repeated) {
                n = count * rep;
                for (uint32_t i = 0; i < n; ++i)
                    repeated[i] = entries[i % count] + rem / n + (i < rem % n ? 1 : 0);
                rep = 1;
                rem = 0;
                use = repeated;
            }
            pen->dashMask = maskOf(use, n, rep, rem);
            if (repeated)
                GrPoolFree(pdev->pool, repeated);
        }
    }
    GrPoolFree(pdev->pool, entries);
    return result;
}

ClipCacheEntry* clipCache(Pdev* pdev) {
    // Created on first use; zeroed memory reads as no valid entry and no clip in force.
    if (!pdev->clipCache) {
        auto* c = static_cast<ClipCacheEntry*>(GrPoolAlloc(pdev->pool, sizeof(ClipCacheEntry)));
        if (!c)
            return nullptr;
        std::memset(c, 0, sizeof *c);
        pdev->clipCache = c;
    }
    return static_cast<ClipCacheEntry*>(pdev->clipCache);
}

} // namespace

// Clears only valid, so the next rectangle or complex clip is written again. The kind stays, which
// lets GrSelectClip still see that a reset record is due.
void GrClipCacheInvalidate(Pdev* pdev) {
    if (pdev->clipCache)
        static_cast<ClipCacheEntry*>(pdev->clipCache)->valid = 0;
}

// Returns -1 for identity, 0 for a scale whose axes differ, otherwise the mean magnitude of the
// diagonal times 256. Axes are compared in eighths: 1.0 and 1.1 both truncate to 8 and pass,
// giving (256 + 281) / 2 = 268.
int32_t GrTransformScale(XFORMOBJ* transform) {
    XFORML m{};
    ULONG kind = XFORMOBJ_iGetXform(transform, &m);
    if (kind == GX_IDENTITY)
        return -1;
    if (kind == GX_SCALE && truncated(m.eM11 * 8) != truncated(m.eM22 * 8))
        return 0;
    return (std::abs(truncated(m.eM11 * 256)) + std::abs(truncated(m.eM22 * 256))) / 2;
}

int GrLineAttrsToPen(Pdev* pdev, const LINEATTRS* la, uint32_t colour, XFORMOBJ* transform,
                     PenAttributes* pen, int16_t* geometric) {
    *pen = {};
    pen->dashMask = 0xFFFFFFFF;
    pen->dashUnit = 1;
    bool geo = (la->fl & LA_GEOMETRIC) != 0;
    if (geometric)
        *geometric = geo ? 1 : 0;
    int32_t scale = -1;
    if (geo) {
        int32_t w = truncated(la->elWidth.e);
        // The transform is not consulted for such thin lines, so scale stays -1 and their dash
        // lengths are not scaled either.
        if (w < 1) {
            pen->width = 1;
        } else {
            scale = GrTransformScale(transform);
            if (scale == 0)
                return 0;
            int64_t width = scale == -1 ? w : (int64_t{w} * scale) >> 8;
            pen->width = static_cast<uint16_t>(std::clamp<int64_t>(width, 1, 0xFFFF));
        }
        pen->join = la->iJoin == JOIN_BEVEL ? 1 : la->iJoin == JOIN_MITER ? 2 : 0;
        pen->endCap = la->iEndCap == ENDCAP_SQUARE ? 2 : la->iEndCap == ENDCAP_BUTT ? 1 : 0;
    } else {
        pen->width = 1;
    }
    bool styledOrGeometric = (la->fl & (LA_GEOMETRIC | LA_STYLED)) != 0;
    if (styledOrGeometric) {
        float limit = std::clamp(la->eMiterLimit, 1.0f, 32767.0f);
        // std::clamp hands NaN back unchanged, so it is replaced before the conversion; 10 times
        // 256 is the same 2560 that plain lines get.
        if (std::isnan(la->eMiterLimit))
            limit = 10.0f;
        pen->miterLimit = static_cast<uint32_t>(limit * 256);
    } else {
        pen->miterLimit = 2560;
    }
    pen->colour = colour;
    if (!styledOrGeometric || la->cstyle < 1 || !la->pstyle)
        return 1;
    // Dashes are handled only at width 1. This test precedes the single-entry one, so a wider pen
    // with one style entry is refused too.
    if (pen->width != 1)
        return 0;
    if (la->cstyle == 1)
        return 1;
    return styleToMask({pdev, geo, pen}, la, scale);
}

RealizedBrush* GrGetDrawBrush(Pdev* pdev, SURFOBJ*, BRUSHOBJ* brush, const POINTL* brushOrigin) {
    if (!brush)
        return nullptr;
    RealizedBrush* r;
    // All ones marks a brush without a solid colour; the engine then supplies the realisation,
    // calling DrvRealizeBrush if there is none yet.
    if (brush->iSolidColor == 0xFFFFFFFF) {
        r = static_cast<RealizedBrush*>(BRUSHOBJ_pvGetRbrush(brush));
        if (!r)
            return nullptr;
        r->originX = static_cast<int16_t>(brushOrigin ? brushOrigin->x & 0xFF : 0);
        r->originY = static_cast<int16_t>(brushOrigin ? brushOrigin->y & 0xFF : 0);
    } else {
        // The device's one solid brush is shared: the next solid call overwrites it, so the
        // returned pointer must not be kept across calls.
        r = &pdev->solidBrush;
        r->kind = 0;
        r->originX = r->originY = 0;
        r->fgColour = brush->iSolidColor;
        r->bgColour = 0xFFFFFF;
    }
    r->hostIcm = (brush->flColorType & BR_HOST_ICM) ? 1 : 0;
    return r;
}

int GrMixToColorState(Pdev*, uint32_t mix, DrawColorState* state, int strokeAndFill) {
    state->rop2 = static_cast<uint8_t>(mix & 0xFF);
    // A background mix of R2_NOP leaves the background alone, hence mode 1: 0x0B0D gives rop2 13
    // and mode 1, 0x0D0D gives mode 2.
    state->bkMode = ((mix >> 8) & 0xFF) == R2_NOP ? 1 : 2;
    state->strokeAndFill = strokeAndFill == 1 ? 1 : 0;
    return 1;
}

// Each hex digit must be 0, 5, A or F, the values that do not depend on the source. 0xF0 gives 1 +
// 4 * 3 + 0 = 13 and 0xAA gives 11, while 0xCC reads the source and gives 0.
uint32_t GrRop4ToMix(uint32_t rop4) {
    auto binary = [](uint32_t rop3) -> uint32_t {
        auto index = [](uint32_t digit) -> int {
            switch (digit) {
            case 0x0:
                return 0;
            case 0x5:
                return 1;
            case 0xA:
                return 2;
            case 0xF:
                return 3;
            default:
                return -1;
            }
        };
        int high = index(rop3 >> 4 & 0xF), low = index(rop3 & 0xF);
        return high < 0 || low < 0 ? 0 : static_cast<uint32_t>(1 + 4 * high + low);
    };
    return binary(rop4 & 0xFF) | binary(rop4 >> 8 & 0xFF) << 8;
}

void GrSwapStateColors(DrawColorState* state) {
    state->fgColour = GrSwapRedBlue(state->fgColour);
    state->bgColour = GrSwapRedBlue(state->bgColour);
    if (state->penColour)
        state->penColour = GrSwapRedBlue(state->penColour);
}

int GrSetRop(Pdev* pdev, BYTE rop3) {
    AttributeCache& c = pdev->ropCache;
    if (c.valid && c.value == rop3)
        return 1;
    // The cache changes only after the record is written, so a failed write is tried again on the
    // next call.
    if (!GrRecRop(&pdev->stream, rop3))
        return 0;
    c = {1, rop3};
    return 1;
}

int GrSetBkMode(Pdev* pdev, BYTE mode) {
    AttributeCache& c = pdev->backModeCache;
    if (c.valid && c.value == mode)
        return 1;
    if (!GrRecBackMode(&pdev->stream, mode))
        return 0;
    c = {1, mode};
    return 1;
}

int GrSelectBrush(Pdev* pdev, RealizedBrush* brush) {
    if (!brush)
        return 0;
    BrushCache& c = pdev->brushCache;
    // A solid brush after a solid one needs no record; a pattern is written each time, because the
    // cached kind and origins cannot tell two patterns apart.
    if (!c.valid || brush->kind != 0 || c.kind != 0) {
        if (!GrRecBrush(&pdev->stream, brush))
            return 0;
    }
    c = {1, brush->kind, brush->originX, brush->originY};
    return 1;
}

int GrSetColorState(Pdev* pdev, const DrawColorState* state) {
    ColorCache& c = pdev->colorCache;
    bool write = !c.valid || c.usage != state->usage || c.bkMode != state->bkMode ||
                 c.strokeAndFill != state->strokeAndFill || c.bgColour != state->bgColour ||
                 c.fgColour != state->fgColour ||
                 (state->strokeAndFill && c.penColour != state->penColour);
    if (!write)
        return 1;
    // Red and blue are swapped in a copy, so the cache keeps the caller's order and the next
    // comparison holds.
    DrawColorState sent = *state;
    GrSwapStateColors(&sent);
    if (!GrRecColor(&pdev->stream, &sent))
        return 0;
    c = {1,
         state->bkMode,
         state->strokeAndFill,
         state->usage,
         state->bgColour,
         state->fgColour,
         state->penColour,
         state->hostIcm};
    return 1;
}

BYTE* GrClipRectRecord(Pdev* pdev, const RECTL* rect) {
    return GrRecRectFill(&pdev->stream, rect, nullptr, 5);
}

// Returns the record's address as a token, 0 when no clip is in force, or -1 on failure.
int64_t GrSelectClip(Pdev* pdev, CLIPOBJ* clip) {
    // Without its cache the clip cannot be tracked: the call fails rather than draw unclipped.
    ClipCacheEntry* c = clipCache(pdev);
    if (!c)
        return -1;
    BYTE complexity = clip ? clip->iDComplexity : DC_TRIVIAL;
    if (complexity == DC_RECT) {
        const RECTL& r = clip->rclBounds;
        if (c->valid && c->kind == 1 && c->left == r.left && c->top == r.top &&
            c->right == r.right && c->bottom == r.bottom)
            return static_cast<int64_t>(c->token);
        BYTE* record = GrClipRectRecord(pdev, &r);
        if (!record)
            return -1;
        *c = {1,       clip->iUniq, reinterpret_cast<uint64_t>(record), 1, r.left, r.top,
              r.right, r.bottom};
        return static_cast<int64_t>(c->token);
    }
    if (complexity == DC_COMPLEX) {
        // An iUniq of 0 marks a clip that must not be cached, so it never matches and is written
        // each time.
        if (clip->iUniq != 0 && c->valid && c->kind == 3 && c->clipId == clip->iUniq)
            return static_cast<int64_t>(c->token);
        PATHOBJ* outline = CLIPOBJ_ppoGetPath(clip);
        if (!outline)
            return -1;
        BYTE* record = GrPathToRecord(pdev, outline, kPathClip);
        // Deleting the path before the test frees it on both outcomes.
        EngDeletePath(outline);
        if (!record)
            return -1;
        *c = {1, clip->iUniq, reinterpret_cast<uint64_t>(record), 3, 0, 0, 0, 0};
        return static_cast<int64_t>(c->token);
    }
    if (c->kind == 0)
        return 0;
    if (!GrRecClipReset(&pdev->stream))
        return -1;
    // Setting the kind is enough: the reuse tests above ask for kind 1 or 3, so the stale token
    // cannot match.
    c->kind = 0;
    return 0;
}

int GrPathIsSimple(Pdev* pdev, PATHOBJ* path) {
    // Only a path of more than 5000 curves with clipAsSpans set gives 0; a null path counts as
    // simple.
    return pdev->clipAsSpans && path && path->cCurves > 5000 ? 0 : 1;
}

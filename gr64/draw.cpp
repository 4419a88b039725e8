// The drawing entry points other than text: in banding mode the engine draws into the band;
// in vector mode each call becomes attribute records and one rectangle, path, span list or
// image record, or goes back to the engine where the device cannot draw the figure.
#include "gr64/ddi.h"
#include "gr64/draw.h"

#include "common/base/byte_order.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns the engine's blit, stretch, copy and path calls into records of the page stream. An entry
// resolves the device record through drawingPdev, then sends the brush, raster operation,
// background mode, colour state and clip as its figure needs them, and emits the figure last,
// because it is drawn under the attributes already in the stream. Figures the device cannot draw,
// and blits and stretches in banding mode, go to the matching Eng function. Fills through very
// intricate clips bypass the clip record and are painted as span lists built by GrFillClipSpans.
constexpr ULONG kCurvesForSpans = 5000;

// The checks every drawing entry makes: the record, suppressed drawing (answer 1), aborted
// output (answer 0). `answer` is set when the entry must return at once.
Pdev* drawingPdev(SURFOBJ* surface, LONG invalid, LONG* answer) {
    // Suppression is tested before the aborted state, so a suppressed job reports success even
    // after its output was aborted. The caller picks the answer for an invalid surface: FALSE in
    // the blits, kDdiError in the path entries.
    Pdev* pdev = GrCheckedPdev(surface);
    if (!pdev) {
        *answer = invalid;
        return nullptr;
    }
    if (pdev->drawingSuppressed) {
        *answer = 1;
        return nullptr;
    }
    if (pdev->state & kPdevAborted) {
        *answer = 0;
        return nullptr;
    }
    return pdev;
}

// For the path entries FALSE tells the engine to break the figure down itself, while -1 reports an
// error, so the two must not be swapped.
constexpr LONG kDdiError = -1;

// The callers here pass usage 0 for fills, 1 for strokes, 3 for stroke and fill together and 4 for
// blits with a source. Fields not named here stay zero; DrvStrokeAndFillPath sets its extra ones
// afterwards.
DrawColorState colours(uint32_t fg, uint32_t bg, int16_t bkMode, int16_t usage, uint32_t hostIcm) {
    DrawColorState s{};
    s.fgColour = fg;
    s.bgColour = bg;
    s.bkMode = bkMode;
    s.usage = usage;
    s.hostIcm = hostIcm;
    return s;
}

bool isEngineBitmap(const SURFOBJ* s) {
    return s && s->iType == STYPE_BITMAP;
}

// Writes one span record; the position of the record or null.
BYTE* spanRecord(Pdev* pdev, const RECTL* target, const int32_t* spans, uint32_t count, bool wide,
                 BYTE flags) {
    uint32_t spanBytes = count * (wide ? 12 : 6);
    // The record is padded to a multiple of 4: three short spans take 24 + 18 = 42 bytes, rounded
    // up to 44.
    uint32_t length = (24 + spanBytes + 3) & ~3u;
    BYTE* r = GrStreamReserve(&pdev->stream, length);
    if (!r)
        return nullptr;
    // Clears bytes 1 and 3 and the padding, which nothing below writes.
    std::memset(r, 0, length);
    r[0] = kRecClipSpans;
    // The caller's flags place the record in its list: 0x02 the first, 0x04 a following one, with
    // 0x08 added on the last. 0x10 tells that coordinates take four bytes instead of two.
    r[2] = static_cast<BYTE>(flags | (wide ? 0x10 : 0));
    StoreLe32(r + 4, length);
    StoreLe32(r + 8, static_cast<uint32_t>(target->left));
    StoreLe32(r + 12, static_cast<uint32_t>(target->top));
    StoreLe32(r + 16, static_cast<uint32_t>(target->right));
    StoreLe32(r + 20, static_cast<uint32_t>(target->bottom));
    BYTE* at = r + 24;
    // The spans lie flat as y, left, right, so a count of 2 writes six values.
    for (uint32_t i = 0; i < 3 * count; ++i) {
        if (wide) {
            StoreLe32(at, static_cast<uint32_t>(spans[i]));
            at += 4;
        } else {
            // Keeps the low 16 bits, so -1 becomes 0xFFFF. This loses nothing only because
            // GrFillClipSpans chooses narrow spans after checking the coordinates with
            // outsideShort.
            StoreLe16(at, static_cast<uint16_t>(spans[i]));
            at += 2;
        }
    }
    return r;
}

// Both ends of the signed 16-bit range still fit: 32767 and -32768 are inside, 32768 is outside.
bool outsideShort(LONG v) {
    return v > 0x7FFF || v < -0x8000;
}

bool outsideShort(const RECTL& r) {
    return outsideShort(r.left) || outsideShort(r.top) || outsideShort(r.right) ||
           outsideShort(r.bottom);
}

// One rectangle of the clip at a time, as the engine enumerates it.
template <class Visit> void eachClipRect(CLIPOBJ* clip, Visit visit) {
    struct {
        ULONG c;
        RECTL r[1];
    } batch;
    // Restarts the enumeration, so the same clip can be walked more than once, as GrFillClipSpans
    // does.
    CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, 0);
    BOOL more;
    do {
        // Reset before each call, so a call that delivers nothing does not make the previous
        // rectangle count twice.
        batch.c = 0;
        // The batch has room for one rectangle. The last one may arrive together with FALSE, which
        // is why it is visited before the loop tests `more`.
        more = CLIPOBJ_bEnum(clip, sizeof batch, reinterpret_cast<ULONG*>(&batch));
        for (ULONG i = 0; i < batch.c && i < 1; ++i)
            visit(batch.r[i]);
    } while (more);
}

// The brush of a path entry, taken and selected; null with ERROR_NOT_ENOUGH_MEMORY.
RealizedBrush* pathBrush(Pdev* pdev, SURFOBJ* surface, BRUSHOBJ* brush, POINTL* brushOrigin) {
    RealizedBrush* rb = GrGetDrawBrush(pdev, surface, brush, brushOrigin);
    if (GrSelectBrush(pdev, rb))
        return rb;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

// Background mode, the raster operation of the mix and the clip, in this order.
bool modeRopClip(Pdev* pdev, int16_t bkMode, uint8_t rop2, CLIPOBJ* clip) {
    // Stops at the first failure; the records sent before it are not taken back here. Only -1 is a
    // clip failure, since 0 is the normal answer for no clip.
    return GrSetBkMode(pdev, static_cast<BYTE>(bkMode)) && GrSetRop(pdev, GrMixToRop3(rop2)) &&
           GrSelectClip(pdev, clip) != -1;
}

BOOL strokePath(Pdev* pdev, SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                BRUSHOBJ* brush, POINTL* brushOrigin, LINEATTRS* lineAttrs, ULONG mix) {
    // 0xFFFFFFFF marks a brush without a single solid colour. The pen carries just one colour, so
    // such a stroke is left to the engine.
    if (!brush || brush->iSolidColor == 0xFFFFFFFF || !lineAttrs)
        return FALSE;
    PenAttributes pen;
    int16_t geometric = 0;
    // A failed conversion ends the call only for a geometric pen; for a cosmetic one the stroke
    // goes on.
    if (!GrLineAttrsToPen(pdev, lineAttrs, brush->iSolidColor, transform, &pen, &geometric) &&
        geometric)
        return FALSE;
    if (!GrSendPenState(pdev, pen))
        return FALSE;
    RealizedBrush* rb = pathBrush(pdev, surface, brush, brushOrigin);
    if (!rb)
        return kDdiError;
    DrawColorState state{};
    GrMixToColorState(pdev, mix, &state, 0);
    if (!modeRopClip(pdev, state.bkMode, state.rop2, clip))
        return FALSE;
    // The stroke is coloured by the pen; the realized brush contributes only its hostIcm value.
    DrawColorState c = colours(pen.colour, 0xFFFFFF, state.bkMode, 1, rb->hostIcm);
    if (!GrSetColorState(pdev, &c))
        return FALSE;
    // A cosmetic line is recorded even when its path is not simple. Only a geometric pen on a path
    // that is not simple reaches EngStrokePath.
    if (GrPathIsSimple(pdev, path) || !geometric)
        return GrPathToRecord(pdev, path, kPathStroke) ? TRUE : FALSE;
    return EngStrokePath(surface, path, clip, transform, brush, brushOrigin, lineAttrs, mix);
}

BOOL fillPath(Pdev* pdev, SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
              POINTL* brushOrigin, ULONG mix, FLONG options) {
    RealizedBrush* rb = pathBrush(pdev, surface, brush, brushOrigin);
    if (!rb)
        return kDdiError;
    DrawColorState state{};
    GrMixToColorState(pdev, mix, &state, 0);
    // A brush of kind 3 forces background mode 2 whatever the mix asks for. The same value goes
    // into the colour state and the mode record, so the two agree.
    int16_t bk = rb->kind == 3 ? 2 : state.bkMode;
    DrawColorState c = colours(rb->fgColour, rb->bgColour, bk, 0, rb->hostIcm);
    if (!GrSetColorState(pdev, &c) || !modeRopClip(pdev, bk, state.rop2, clip))
        return FALSE;
    // Any option value other than FP_WINDINGMODE fills in alternate mode.
    if (GrPathIsSimple(pdev, path))
        return GrPathToRecord(pdev, path,
                              options == FP_WINDINGMODE ? kPathFillWinding : kPathFillAlternate)
                   ? TRUE
                   : FALSE;
    return EngFillPath(surface, path, clip, brush, brushOrigin, mix, options);
}

} // namespace

// Walks the clip twice: first to settle one coordinate width for the whole list, then to turn each
// rectangle into one span per scan line. Spans collect in a pool buffer and leave in blocks of
// kSpansPerRecord. An empty clip still produces one record, with no spans and marked both first
// and last.
BYTE* GrFillClipSpans(Pdev* pdev, CLIPOBJ* clip, const RECTL* targetRect) {
    // Wide spans whenever any coordinate needs more than 16 bits.
    bool wide = outsideShort(*targetRect);
    if (!wide)
        eachClipRect(clip, [&](const RECTL& r) { wide = wide || outsideShort(r); });
    auto* spans =
        static_cast<int32_t*>(GrPoolAlloc(pdev->pool, kSpansPerRecord * 3 * sizeof(int32_t)));
    if (!spans)
        return nullptr;
    uint32_t count = 0;
    bool written = false;
    bool failed = false;
    BYTE* last = nullptr;
    eachClipRect(clip, [&](const RECTL& r) {
        // Rectangles with swapped edges are put in order first.
        LONG top = std::min(r.top, r.bottom), bottom = std::max(r.top, r.bottom);
        LONG left = std::min(r.left, r.right);
        // The span's right end is inclusive while the rectangle's is not: edges 10 and 20 give a
        // span from 10 to 19. The value is kept from going below 0.
        LONG right = std::max<LONG>(std::max(r.left, r.right) - 1, 0);
        for (LONG y = top; y < bottom && !failed; ++y) {
            // A full block goes out only when another span follows, so the last block is
            // always the one marked last.
            if (count == kSpansPerRecord) {
                // 4500 spans leave as 2000 with flag 0x02, 2000 with 0x04 and, after the walk, 500
                // with 0x0C. Exactly 2000 spans make a single record with 0x0A.
                if (!spanRecord(pdev, targetRect, spans, count, wide, written ? 0x04 : 0x02))
                    failed = true;
                written = true;
                count = 0;
            }
            spans[3 * count] = y;
            spans[3 * count + 1] = left;
            spans[3 * count + 2] = right;
            ++count;
        }
    });
    if (!failed)
        last = spanRecord(pdev, targetRect, spans, count, wide, written ? 0x0C : 0x0A);
    GrPoolFree(pdev->pool, spans);
    return last;
}

// Splits into two routes after the early answers: a blit whose raster operation may need the
// source becomes an image, and the rest becomes a fill of the target rectangle with a brush.
BOOL WINAPI DrvBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                      XLATEOBJ* translation, RECTL* targetRect, POINTL* sourceOrigin,
                      POINTL* maskOrigin, BRUSHOBJ* brush, POINTL* brushOrigin, ULONG rop4) {
    LONG answer = 0;
    Pdev* pdev = drawingPdev(target, FALSE, &answer);
    if (!pdev)
        return answer;
    if (pdev->banding)
        return EngBitBlt(target, source, mask, clip, translation, targetRect, sourceOrigin,
                         maskOrigin, brush, brushOrigin, rop4);
    // Both halves of 0xAAAA leave the destination as it is, so there is nothing to draw.
    if (rop4 == 0xAAAA)
        return TRUE;
    if (!targetRect)
        return FALSE;
    BYTE low = static_cast<BYTE>(rop4);
    // Raster operations 0x00 and 0xFF paint black and white without reading the source, so they
    // take the fill route even when a source is given.
    if (source && low != 0x00 && low != 0xFF) {
        uint32_t fg = 0xFFFFFF, bg = 0xFFFFFF, hostIcm = 0;
        if (brush) {
            // No realized brush is not an error here: the image is then drawn with the white
            // default colours.
            if (RealizedBrush* rb = GrGetDrawBrush(pdev, target, brush, brushOrigin)) {
                if (!GrSelectBrush(pdev, rb))
                    return FALSE;
                fg = rb->fgColour;
                bg = rb->bgColour;
                hostIcm = rb->hostIcm;
            }
        }
        // A high byte of 0xAA keeps the destination under the background, hence mode 1: 0xAACC
        // gives 1, 0xCCCC gives 2.
        int16_t bk = (rop4 >> 8 & 0xFF) == 0xAA ? 1 : 2;
        // The low byte of 0xCCAA is 0xAA, which would leave the page untouched. Without a mask to
        // select pixels the call is a plain copy, so 0xCC is sent instead.
        BYTE rop = rop4 == 0xCCAA && !mask ? 0xCC : low;
        DrawColorState c = colours(fg, bg, bk, 4, hostIcm);
        if (!GrSetBkMode(pdev, static_cast<BYTE>(bk)) || !GrSetRop(pdev, rop) ||
            !GrSetColorState(pdev, &c) || GrSelectClip(pdev, clip) == -1)
            return FALSE;
        return GrBitBltImage(pdev, translation, source, brushOrigin, targetRect, sourceOrigin, mask,
                             maskOrigin, rop4);
    }
    RealizedBrush* rb;
    // Black, white and, without a brush, inversion need no realized brush. The record's own
    // solidBrush is overwritten for them, so its earlier contents must not be relied on
    // afterwards.
    if (low == 0x00 || low == 0xFF || (low == 0x55 && !brush)) {
        rb = &pdev->solidBrush;
        rb->kind = 0;
        rb->originX = rb->originY = 0;
        rb->fgColour = low == 0x00 ? 0 : 0xFFFFFF;
        rb->bgColour = 0xFFFFFF;
        rb->hostIcm = 0;
    } else {
        rb = GrGetDrawBrush(pdev, target, brush, brushOrigin);
    }
    if (!GrSelectBrush(pdev, rb))
        return FALSE;
    // The ROP4 is reduced to a pair of binary operations; the low one, for the foreground, is
    // turned back into the ROP3 that the device gets.
    uint32_t mix = GrRop4ToMix(rop4);
    DrawColorState state{};
    GrMixToColorState(pdev, mix, &state, 0);
    DrawColorState c = colours(rb->fgColour, rb->bgColour, state.bkMode, 0, rb->hostIcm);
    if (!GrSetColorState(pdev, &c) || !GrSetBkMode(pdev, static_cast<BYTE>(state.bkMode)) ||
        !GrSetRop(pdev, GrMixToRop3(mix & 0xFF)))
        return FALSE;
    if (pdev->clipAsSpans && clip && clip->iDComplexity == DC_COMPLEX) {
        // The path is made for this call and must be deleted on both ways out below.
        PATHOBJ* outline = CLIPOBJ_ppoGetPath(clip);
        // Exactly 5000 curves still go the ordinary way; 5001 are painted as spans.
        if (outline && outline->cCurves > kCurvesForSpans) {
            BYTE* last = nullptr;
            // The device clip is switched off first, because the spans already describe the
            // region. 0 is the answer for no clip, so any other value means that this failed.
            if (GrSelectClip(pdev, nullptr) == 0)
                last = GrFillClipSpans(pdev, clip, targetRect);
            EngDeletePath(outline);
            return last ? TRUE : FALSE;
        }
        if (outline)
            EngDeletePath(outline);
    }
    if (GrSelectClip(pdev, clip) == -1)
        return FALSE;
    return GrRecRectFill(&pdev->stream, targetRect, targetRect, 1) ? TRUE : FALSE;
}

BOOL WINAPI DrvStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                          XLATEOBJ* translation, COLORADJUSTMENT* colourAdjust,
                          POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                          POINTL* maskOrigin, ULONG mode) {
    LONG answer = 0;
    Pdev* pdev = drawingPdev(target, FALSE, &answer);
    if (!pdev)
        return answer;
    if (pdev->banding)
        return EngStretchBlt(target, source, mask, clip, translation, colourAdjust, halftoneOrigin,
                             targetRect, sourceRect, maskOrigin, GrIsMono(pdev) ? HALFTONE : mode);
    if (!isEngineBitmap(source))
        return FALSE;
    // Here the engine halftones the picture itself. It gets a neutral colour adjustment when the
    // caller supplies none, with gammas of 10000, which stand for 1.0.
    if (pdev->monoDeviceSurface && GrIsMono(pdev)) {
        COLORADJUSTMENT standard{24, 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
        return EngStretchBlt(target, source, mask, clip, translation,
                             colourAdjust ? colourAdjust : &standard, halftoneOrigin, targetRect,
                             sourceRect, maskOrigin, HALFTONE);
    }
    if (GrSelectClip(pdev, clip) == -1 || !GrSetRop(pdev, 0xCC))
        return FALSE;
    // With a mask, 0xCCAA copies only where the mask selects; without one it is a plain copy.
    return GrStretchBltImage(pdev, translation, source, colourAdjust, halftoneOrigin, targetRect,
                             sourceRect, mask, maskOrigin, mask ? 0xCCAA : 0xCCCC);
}

BOOL WINAPI DrvStretchBltROP(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                             XLATEOBJ* translation, COLORADJUSTMENT* colourAdjust,
                             POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                             POINTL* maskOrigin, ULONG mode, BRUSHOBJ* brush, DWORD rop4) {
    LONG answer = 0;
    Pdev* pdev = drawingPdev(target, FALSE, &answer);
    if (!pdev)
        return answer;
    if (!isEngineBitmap(source))
        return FALSE;
    int16_t bk = (rop4 >> 8 & 0xFF) == 0xAA ? 1 : 2;
    if (!GrSetBkMode(pdev, static_cast<BYTE>(bk)))
        return FALSE;
    uint32_t fg = 0xFFFFFF, bg = 0xFFFFFF, hostIcm = 0;
    if (brush) {
        // This entry receives no brush origin, so null is passed on.
        if (RealizedBrush* rb = GrGetDrawBrush(pdev, target, brush, nullptr)) {
            if (!GrSelectBrush(pdev, rb))
                return FALSE;
            fg = rb->fgColour;
            bg = rb->bgColour;
            hostIcm = rb->hostIcm;
        }
    }
    DrawColorState c = colours(fg, bg, bk, 4, hostIcm);
    // The same substitution as in DrvBitBlt: 0xCCAA without a mask becomes a plain copy.
    BYTE rop = rop4 == 0xCCAA && !mask ? 0xCC : static_cast<BYTE>(rop4);
    if (!GrSetColorState(pdev, &c) || !GrSetRop(pdev, rop) || GrSelectClip(pdev, clip) == -1)
        return FALSE;
    return GrStretchBltImage(pdev, translation, source, colourAdjust, halftoneOrigin, targetRect,
                             sourceRect, mask, maskOrigin, rop4);
}

BOOL WINAPI DrvCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translation,
                        RECTL* targetRect, POINTL* sourceOrigin) {
    // Decided before the device record is looked at: with no readable bitmap the target rectangle
    // is erased.
    if (!isEngineBitmap(source))
        return EngEraseSurface(target, targetRect, 0xFFFFFFFF);
    if (!target || target->iType != STYPE_DEVICE)
        return FALSE;
    LONG answer = 0;
    Pdev* pdev = drawingPdev(target, FALSE, &answer);
    if (!pdev)
        return answer;
    if (!GrSetRop(pdev, 0xCC) || GrSelectClip(pdev, clip) == -1)
        return FALSE;
    return GrCopyBitsImage(pdev, translation, source, sourceOrigin, targetRect);
}

BOOL WINAPI DrvStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                          BRUSHOBJ* brush, POINTL* brushOrigin, LINEATTRS* lineAttrs, ULONG mix) {
    LONG answer = 0;
    Pdev* pdev = drawingPdev(surface, kDdiError, &answer);
    if (!pdev)
        return answer;
    return strokePath(pdev, surface, path, clip, transform, brush, brushOrigin, lineAttrs, mix);
}

BOOL WINAPI DrvFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                        POINTL* brushOrigin, ULONG mix, FLONG options) {
    LONG answer = 0;
    Pdev* pdev = drawingPdev(surface, kDdiError, &answer);
    if (!pdev)
        return answer;
    return fillPath(pdev, surface, path, clip, brush, brushOrigin, mix, options);
}

BOOL WINAPI DrvStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip,
                                 XFORMOBJ* transform, BRUSHOBJ* strokeBrush, LINEATTRS* lineAttrs,
                                 BRUSHOBJ* fillBrush, POINTL* brushOrigin, ULONG mix,
                                 FLONG options) {
    LONG answer = 0;
    Pdev* pdev = drawingPdev(surface, kDdiError, &answer);
    if (!pdev)
        return answer;
    // Fills first and strokes second, so the outline lies on top of the interior. A fill that does
    // not succeed returns its own answer, FALSE or -1, while a failed stroke after a good fill
    // always gives FALSE.
    auto separately = [&]() -> BOOL {
        BOOL filled = fillPath(pdev, surface, path, clip, fillBrush, brushOrigin, mix, options);
        if (filled != TRUE)
            return filled;
        return strokePath(pdev, surface, path, clip, transform, strokeBrush, brushOrigin, lineAttrs,
                          mix) == TRUE
                   ? TRUE
                   : FALSE;
    };
    // The combined record holds one pen colour and one fill brush, so anything but two solid
    // colours is drawn in two steps.
    if (!strokeBrush || !fillBrush || !lineAttrs || strokeBrush->iSolidColor == 0xFFFFFFFF ||
        fillBrush->iSolidColor == 0xFFFFFFFF)
        return separately();
    PenAttributes pen;
    int16_t geometric = 0;
    if (!GrLineAttrsToPen(pdev, lineAttrs, strokeBrush->iSolidColor, transform, &pen, &geometric))
        return FALSE;
    // Settled before an attribute record is sent, so falling back to two steps leaves nothing
    // behind in the stream. For a cosmetic pen that pays off: strokePath can still record the line
    // while only the fill goes to the engine.
    bool simple = GrPathIsSimple(pdev, path) != 0;
    if (!simple && !geometric)
        return separately();
    if (!GrSendPenState(pdev, pen))
        return FALSE;
    RealizedBrush* rb = pathBrush(pdev, surface, fillBrush, brushOrigin);
    if (!rb)
        return kDdiError;
    DrawColorState state{};
    // The last argument asks for the stroke-and-fill form of the mix, unlike the 0 that the other
    // callers pass.
    GrMixToColorState(pdev, mix, &state, 1);
    int16_t bk = rb->kind == 3 ? 2 : state.bkMode;
    if (!modeRopClip(pdev, bk, state.rop2, clip))
        return FALSE;
    DrawColorState c = colours(rb->fgColour, rb->bgColour, bk, 3, rb->hostIcm);
    // The fill colours come from the realized brush, while the outline's colour is taken straight
    // from the stroke brush.
    c.penColour = strokeBrush->iSolidColor;
    c.extra = 0xFFFFFF;
    c.strokeAndFill = 1;
    if (!GrSetColorState(pdev, &c))
        return FALSE;
    BYTE operation = options == FP_WINDINGMODE ? kPathStrokeFillWinding : kPathStrokeFillAlternate;
    if (simple)
        return GrPathToRecord(pdev, path, operation) ? TRUE : FALSE;
    // Reached only with a geometric pen on a path that is not simple.
    return EngStrokeAndFillPath(surface, path, clip, transform, strokeBrush, lineAttrs, fillBrush,
                                brushOrigin, mix, options);
}

// Drawing in vector mode: the attribute records and their caches, brush realisation, path
// records and raster images that the drawing entry points put into the page stream.
#pragma once

#include "gr64/stream.h"

// ---- Attributes.

// The device record's clip cache: the clip record written last on the page.
struct ClipCacheEntry {
    uint32_t valid;
    uint32_t clipId;
    uint64_t token; // the clip record, never 0
    uint32_t kind;  // 0 none, 1 rectangle, 3 path
    int32_t left, top, right, bottom;
};
// Marks the clip cache invalid (page start).
void GrClipCacheInvalidate(Pdev* pdev);

// The pen of line attributes in the brush's colour: 1, or 0 when the device cannot draw it
// (*geometric, when given, tells a geometric pen from a cosmetic one).
int GrLineAttrsToPen(Pdev* pdev, const LINEATTRS* lineAttrs, uint32_t colour, XFORMOBJ* transform,
                     PenAttributes* pen, int16_t* geometric);
// The transform's scale in 8.8 fixed point; -1 for the identity, 0 for unequal x and y.
int32_t GrTransformScale(XFORMOBJ* transform);
// The brush to draw with (the record's own copy for a solid colour), or null.
RealizedBrush* GrGetDrawBrush(Pdev* pdev, SURFOBJ* surface, BRUSHOBJ* brush,
                              const POINTL* brushOrigin);
int GrMixToColorState(Pdev* pdev, uint32_t mix, DrawColorState* state, int strokeAndFill);
// The binary raster operations of a ROP4's two ROP3 bytes (low byte from bits 0-7); 0 for a
// ROP3 that reads the source.
uint32_t GrRop4ToMix(uint32_t rop4);
inline BYTE GrRopFromRasterOp(uint32_t code) {
    return static_cast<BYTE>(code >> 16);
}
inline uint32_t GrSwapRedBlue(uint32_t colour) {
    return (colour & 0xFF00FF00u) | (colour & 0xFF) << 16 | (colour >> 16 & 0xFF);
}
void GrSwapStateColors(DrawColorState* state);
// Records 49, 50, 64 and 48, each only when it differs from the cache: 1, or 0 when the
// record could not be built (the cache unchanged).
int GrSetRop(Pdev* pdev, BYTE rop3);
int GrSetBkMode(Pdev* pdev, BYTE mode);
int GrSelectBrush(Pdev* pdev, RealizedBrush* brush);
int GrSetColorState(Pdev* pdev, const DrawColorState* state);
// Makes the device's clip the clip object's: 0 without a clip, a non-zero token with one, -1
// on failure.
int64_t GrSelectClip(Pdev* pdev, CLIPOBJ* clip);
BYTE* GrClipRectRecord(Pdev* pdev, const RECTL* rect);
int GrPathIsSimple(Pdev* pdev, PATHOBJ* path);

// ---- Clip spans.

constexpr uint32_t kSpansPerRecord = 2000;
// The clip region as span lists in the target rectangle; the last record, or null.
BYTE* GrFillClipSpans(Pdev* pdev, CLIPOBJ* clip, const RECTL* targetRect);

// ---- Paths.

// Operations of a path record.
enum : BYTE {
    kPathStroke = 0,
    kPathFillAlternate = 1,
    kPathFillWinding = 2,
    kPathStrokeFillAlternate = 3,
    kPathStrokeFillWinding = 4,
    kPathClip = 5,
};
// The path as one record (or one record a subpath for a stroke of several subpaths of which
// one is closed); null for an empty or malformed path or no room. Nothing half-written stays.
BYTE* GrPathToRecord(Pdev* pdev, PATHOBJ* path, BYTE operation);
BYTE* GrPathToSubpathRecords(Pdev* pdev, PATHOBJ* path, BYTE operation);
// The size figure and subpaths of a path into `buffer` of `capacity` bytes, each point moved
// by (dx, dy); the bytes used rounded up to 4, or 0.
uint32_t GrPathToOutline(Pdev* pdev, PATHOBJ* path, int* closed, BYTE* buffer, uint32_t capacity,
                         FIX dx, FIX dy);

// ---- Brushes.

// Realizes a brush: its colour or its 8 x 8 pattern as the driver sends it; FALSE on failure.
BOOL WINAPI DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                            XLATEOBJ* translation, ULONG hatch);
// Leaves dithering to the engine's halftoning (DCR_HALFTONE).
ULONG WINAPI DrvDitherColor(DHPDEV pdev, ULONG mode, ULONG rgb, ULONG* dither);
// Two colours at most in a 24-bit 8 x 8 pattern: 1 with colours[0] the first pixel's.
int GrBrushIsTwoColour(const SURFOBJ* pattern, uint32_t colours[2]);

// ---- Images.

// Bits per pixel of an engine bitmap format; 0 for none.
inline uint32_t GrBitsOfFormat(ULONG format) {
    static const uint8_t bits[] = {0, 1, 4, 8, 16, 24, 32};
    return format < sizeof bits ? bits[format] : 0;
}

// A locked engine bitmap of `format` associated with the device; its handle in *handle.
SURFOBJ* GrCreateTempSurface(Pdev* pdev, HSURF* handle, LONG width, LONG height, ULONG format);
void GrDeleteTempSurface(SURFOBJ* surface, HSURF handle);
int GrStretchBltImage(Pdev* pdev, XLATEOBJ* translation, SURFOBJ* source,
                      COLORADJUSTMENT* colourAdjust, POINTL* halftoneOrigin, RECTL* destRect,
                      RECTL* sourceRect, SURFOBJ* mask, POINTL* maskOrigin, ULONG rop4);
int GrBitBltImage(Pdev* pdev, XLATEOBJ* translation, SURFOBJ* source, POINTL* brushOrigin,
                  RECTL* destRect, POINTL* sourceOrigin, SURFOBJ* mask, POINTL* maskOrigin,
                  ULONG rop4);
int GrCopyBitsImage(Pdev* pdev, XLATEOBJ* translation, SURFOBJ* source, POINTL* sourceOrigin,
                    RECTL* destRect);
// A window (`sourceRect`) of an 8, 24 or 32-bit source written as one image record row by row,
// without a copy of its full size: 32-bit rows converted one at a time (and every second row and
// pixel kept when the window is large or the destination smaller both ways). The record, or
// null for another format or a failure.
BYTE* GrRecImageDirect(Pdev* pdev, SURFOBJ* source, const RECTL* sourceRect, const RECTL* destRect,
                       XLATEOBJ* translation, COLORADJUSTMENT* colourAdjust, POINTL* halftoneOrigin,
                       bool grayPalette);

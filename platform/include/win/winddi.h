// The graphics engine as a printer driver sees it: the driver's function table, the device
// and GDI descriptions it fills, surfaces and palettes, and the engine services a driver calls.
#pragma once

#include "win/winfont.h"
#include "win/wintypes.h"

#include <cstddef>

QORV_DECLARE_HANDLE(HSURF);
QORV_DECLARE_HANDLE(HDEV);
QORV_DECLARE_HANDLE(DHSURF);
QORV_DECLARE_HANDLE(DHPDEV);
using FLONG = ULONG;
using PFN = intptr_t (*)();

// Engine objects the text entry points receive; their contents belong to the engine.
typedef struct _STROBJ STROBJ;
typedef struct _FONTOBJ FONTOBJ;
typedef struct _IFIMETRICS IFIMETRICS;
typedef struct _FD_GLYPHSET FD_GLYPHSET;
typedef struct _FD_KERNINGPAIR FD_KERNINGPAIR;

// Driver function table.
typedef struct _DRVFN {
    ULONG iFunc;
    PFN pfn;
} DRVFN;
static_assert(sizeof(DRVFN) == 16 && offsetof(DRVFN, pfn) == 8);

typedef struct _DRVENABLEDATA {
    ULONG iDriverVersion;
    ULONG c;
    DRVFN* pdrvfn;
} DRVENABLEDATA;
static_assert(sizeof(DRVENABLEDATA) == 16 && offsetof(DRVENABLEDATA, pdrvfn) == 8);

// Function indexes of the driver entry points.
enum : ULONG {
    INDEX_DrvEnablePDEV = 0,
    INDEX_DrvCompletePDEV = 1,
    INDEX_DrvDisablePDEV = 2,
    INDEX_DrvEnableSurface = 3,
    INDEX_DrvDisableSurface = 4,
    INDEX_DrvResetPDEV = 7,
    INDEX_DrvRealizeBrush = 12,
    INDEX_DrvDitherColor = 13,
    INDEX_DrvStrokePath = 14,
    INDEX_DrvFillPath = 15,
    INDEX_DrvStrokeAndFillPath = 16,
    INDEX_DrvBitBlt = 18,
    INDEX_DrvCopyBits = 19,
    INDEX_DrvStretchBlt = 20,
    INDEX_DrvTextOut = 23,
    INDEX_DrvEscape = 24,
    INDEX_DrvQueryFont = 26,
    INDEX_DrvQueryFontTree = 27,
    INDEX_DrvQueryFontData = 28,
    INDEX_DrvSendPage = 32,
    INDEX_DrvStartPage = 33,
    INDEX_DrvEndDoc = 34,
    INDEX_DrvStartDoc = 35,
    INDEX_DrvGetGlyphMode = 37,
    INDEX_DrvQueryAdvanceWidths = 53,
    INDEX_DrvStartBanding = 57,
    INDEX_DrvNextBand = 58,
    INDEX_DrvIcmCreateColorTransform = 64,
    INDEX_DrvIcmDeleteColorTransform = 65,
    INDEX_DrvStretchBltROP = 69,
};

#define DDI_DRIVER_VERSION_NT5 0x00030000
#define DDI_ERROR 0xFFFFFFFF
#define DRVQUERY_USERMODE 1

typedef struct _CIECHROMA {
    LONG x;
    LONG y;
    LONG Y;
} CIECHROMA;
static_assert(sizeof(CIECHROMA) == 12);

typedef struct _COLORINFO {
    CIECHROMA Red, Green, Blue, Cyan, Magenta, Yellow, AlignmentWhite;
    LONG RedGamma, GreenGamma, BlueGamma;
    LONG MagentaInCyanDye, YellowInCyanDye, CyanInMagentaDye;
    LONG YellowInMagentaDye, CyanInYellowDye, MagentaInYellowDye;
} COLORINFO;
static_assert(sizeof(COLORINFO) == 120);

typedef struct _GDIINFO {
    ULONG ulVersion;
    ULONG ulTechnology;
    ULONG ulHorzSize;
    ULONG ulVertSize;
    ULONG ulHorzRes;
    ULONG ulVertRes;
    ULONG cBitsPixel;
    ULONG cPlanes;
    ULONG ulNumColors;
    ULONG flRaster;
    ULONG ulLogPixelsX;
    ULONG ulLogPixelsY;
    ULONG flTextCaps;
    ULONG ulDACRed;
    ULONG ulDACGreen;
    ULONG ulDACBlue;
    ULONG ulAspectX;
    ULONG ulAspectY;
    ULONG ulAspectXY;
    LONG xStyleStep;
    LONG yStyleStep;
    LONG denStyleStep;
    POINTL ptlPhysOffset;
    SIZEL szlPhysSize;
    ULONG ulNumPalReg;
    COLORINFO ciDevice;
    ULONG ulDevicePelsDPI;
    ULONG ulPrimaryOrder;
    ULONG ulHTPatternSize;
    ULONG ulHTOutputFormat;
    ULONG flHTFlags;
    ULONG ulVRefresh;
    ULONG ulBltAlignment;
    ULONG ulPanningHorzRes;
    ULONG ulPanningVertRes;
    ULONG xPanningAlignment;
    ULONG yPanningAlignment;
    ULONG cxHTPat;
    ULONG cyHTPat;
    LPBYTE pHTPatA;
    LPBYTE pHTPatB;
    LPBYTE pHTPatC;
    ULONG flShadeBlend;
    ULONG ulPhysicalPixelCharacteristics;
    ULONG ulPhysicalPixelGamma;
} GDIINFO;
static_assert(sizeof(GDIINFO) == 320);
static_assert(offsetof(GDIINFO, ptlPhysOffset) == 88 && offsetof(GDIINFO, ulNumPalReg) == 104);
static_assert(offsetof(GDIINFO, ciDevice) == 108 && offsetof(GDIINFO, ulHTPatternSize) == 236);
static_assert(offsetof(GDIINFO, pHTPatA) == 280 && offsetof(GDIINFO, flShadeBlend) == 304);

typedef struct _DEVINFO {
    FLONG flGraphicsCaps;
    LOGFONTW lfDefaultFont;
    LOGFONTW lfAnsiVarFont;
    LOGFONTW lfAnsiFixFont;
    ULONG cFonts;
    ULONG iDitherFormat;
    USHORT cxDither;
    USHORT cyDither;
    HPALETTE hpalDefault;
    FLONG flGraphicsCaps2;
} DEVINFO;
static_assert(sizeof(DEVINFO) == 312);
static_assert(offsetof(DEVINFO, cFonts) == 280 && offsetof(DEVINFO, hpalDefault) == 296);

// Bitmap formats.
enum : ULONG {
    BMF_1BPP = 1,
    BMF_4BPP = 2,
    BMF_8BPP = 3,
    BMF_16BPP = 4,
    BMF_24BPP = 5,
    BMF_32BPP = 6,
};
#define BMF_TOPDOWN 0x0001
#define STYPE_BITMAP 0
#define STYPE_DEVICE 1

typedef struct _SURFOBJ {
    DHSURF dhsurf;
    HSURF hsurf;
    DHPDEV dhpdev;
    HDEV hdev;
    SIZEL sizlBitmap;
    ULONG cjBits;
    PVOID pvBits;
    PVOID pvScan0;
    LONG lDelta;
    ULONG iUniq;
    ULONG iBitmapFormat;
    USHORT iType;
    USHORT fjBitmap;
} SURFOBJ;
static_assert(sizeof(SURFOBJ) == 80);
static_assert(offsetof(SURFOBJ, sizlBitmap) == 32 && offsetof(SURFOBJ, pvBits) == 48);
static_assert(offsetof(SURFOBJ, lDelta) == 64 && offsetof(SURFOBJ, iType) == 76);

// Palettes.
#define PAL_INDEXED 0x00000001
#define PAL_BITFIELDS 0x00000002
#define PAL_RGB 0x00000004
#define PAL_BGR 0x00000008

// Hooks of EngAssociateSurface.
#define HOOK_BITBLT 0x00000001
#define HOOK_STRETCHBLT 0x00000002
#define HOOK_TEXTOUT 0x00000008
#define HOOK_STROKEPATH 0x00000020
#define HOOK_FILLPATH 0x00000040
#define HOOK_STROKEANDFILLPATH 0x00000080
#define HOOK_COPYBITS 0x00000400
#define HOOK_STRETCHBLTROP 0x00002000

typedef struct _ENG_TIME_FIELDS {
    USHORT usYear;
    USHORT usMonth;
    USHORT usDay;
    USHORT usHour;
    USHORT usMinute;
    USHORT usSecond;
    USHORT usMilliseconds;
    USHORT usWeekday;
} ENG_TIME_FIELDS;
static_assert(sizeof(ENG_TIME_FIELDS) == 16);

// ---- Drawing objects. The engine owns them; a driver reads their public fields and calls
// the services below.

using FIX = LONG; // 28.4 fixed point
using FLOATL = float;
typedef struct _POINTFIX {
    FIX x;
    FIX y;
} POINTFIX;
typedef struct _RECTFX {
    FIX xLeft, yTop, xRight, yBottom;
} RECTFX;
typedef union _FLOAT_LONG {
    FLOATL e;
    LONG l;
} FLOAT_LONG;
static_assert(sizeof(POINTFIX) == 8 && sizeof(RECTFX) == 16 && sizeof(FLOAT_LONG) == 4);

// Clip complexities and enumeration.
#define DC_TRIVIAL 0
#define DC_RECT 1
#define DC_COMPLEX 3
#define CT_RECTANGLES 0
#define CD_ANY 4
#define ENUM_RECT_LIMIT 50
typedef struct _CLIPOBJ {
    ULONG iUniq;
    RECTL rclBounds;
    BYTE iDComplexity;
    BYTE iFComplexity;
    BYTE iMode;
    BYTE fjOptions;
} CLIPOBJ;
static_assert(sizeof(CLIPOBJ) == 24);
typedef struct _ENUMRECTS {
    ULONG c;
    RECTL arcl[1];
} ENUMRECTS;

// Brushes: a solid colour in the device's palette format, or 0xFFFFFFFF for a brush the
// driver realises.
#define BR_DEVICE_ICM 0x01
#define BR_HOST_ICM 0x02
typedef struct _BRUSHOBJ {
    ULONG iSolidColor;
    PVOID pvRbrush;
    FLONG flColorType;
} BRUSHOBJ;
static_assert(sizeof(BRUSHOBJ) == 24);
// Hatch styles.
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5
#define HS_DDI_MAX 6

// Paths: subpaths of lines and cubic Beziers in 28.4 device coordinates.
#define PO_BEZIERS 0x01
#define PO_ELLIPSE 0x02
#define PD_BEGINSUBPATH 0x01
#define PD_ENDSUBPATH 0x02
#define PD_RESETSTYLE 0x04
#define PD_CLOSEFIGURE 0x08
#define PD_BEZIERS 0x10
typedef struct _PATHOBJ {
    FLONG fl;
    ULONG cCurves; // lines and curves
} PATHOBJ;
typedef struct _PATHDATA {
    FLONG flags;
    ULONG count;
    POINTFIX* pptfx;
} PATHDATA;
static_assert(sizeof(PATHDATA) == 16);

// Colour translation from a source surface's palette to the device's.
#define XO_TRIVIAL 0x01
#define XO_TABLE 0x02
#define XO_TO_MONO 0x04
#define XO_FROM_CMYK 0x08
#define XO_DEVICE_ICM 0x10
#define XO_HOST_ICM 0x20
typedef struct _XLATEOBJ {
    ULONG iUniq;
    FLONG flXlate;
    USHORT iSrcType;
    USHORT iDstType;
    ULONG cEntries;
    ULONG* pulXlate;
} XLATEOBJ;
static_assert(sizeof(XLATEOBJ) == 24);

// World-to-device transforms.
#define GX_IDENTITY 0
#define GX_OFFSET 1
#define GX_SCALE 2
#define GX_GENERAL 3
typedef struct _XFORMOBJ {
    ULONG ulReserved;
} XFORMOBJ;
typedef struct _XFORML {
    FLOATL eM11, eM12, eM21, eM22, eDx, eDy;
} XFORML;

// Line attributes.
#define LA_GEOMETRIC 0x01
#define LA_ALTERNATE 0x02
#define LA_STARTGAP 0x04
#define LA_STYLED 0x08
#define JOIN_ROUND 0
#define JOIN_BEVEL 1
#define JOIN_MITER 2
#define ENDCAP_ROUND 0
#define ENDCAP_SQUARE 1
#define ENDCAP_BUTT 2
typedef struct _LINEATTRS {
    FLONG fl;
    ULONG iJoin;
    ULONG iEndCap;
    FLOAT_LONG elWidth;
    FLOATL eMiterLimit;
    ULONG cstyle;
    FLOAT_LONG* pstyle;
    FLOAT_LONG elStyleState;
} LINEATTRS;
static_assert(sizeof(LINEATTRS) == 40 && offsetof(LINEATTRS, pstyle) == 24);

// Fill modes of the fill entries and stretch modes.
#define FP_ALTERNATEMODE 1
#define FP_WINDINGMODE 2
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define DCR_SOLID 0
#define DCR_DRIVER 1
#define DCR_HALFTONE 2
#define DM_MONOCHROME 1
#define GCAPS_COLOR_DITHER 0x00000020
#define GCAPS_MONO_DITHER 0x00000400
#define R2_NOP 11
#define R2_COPYPEN 13

typedef struct _COLORADJUSTMENT {
    WORD caSize;
    WORD caFlags;
    WORD caIlluminantIndex;
    WORD caRedGamma;
    WORD caGreenGamma;
    WORD caBlueGamma;
    WORD caReferenceBlack;
    WORD caReferenceWhite;
    SHORT caContrast;
    SHORT caBrightness;
    SHORT caColorfulness;
    SHORT caRedGreenTint;
} COLORADJUSTMENT;
static_assert(sizeof(COLORADJUSTMENT) == 24);

extern "C" {
// A bitmap surface of `size` pixels in `format`; the engine allocates the bits when `bits` is
// null. `width` is the row size in bytes. Null with ERROR_INVALID_PARAMETER for a bad size or
// format.
HBITMAP WINAPI EngCreateBitmap(SIZEL size, LONG width, ULONG format, FLONG flags, PVOID bits);
// A device surface managed by the driver, identified by `driverSurface`.
HSURF WINAPI EngCreateDeviceSurface(DHSURF driverSurface, SIZEL size, ULONG format);
// Binds a surface to the engine's device (and through it to the driver's device record) with
// the drawing calls the driver hooks.
BOOL WINAPI EngAssociateSurface(HSURF surface, HDEV device, FLONG hooks);
BOOL WINAPI EngMarkBandingSurface(HSURF surface);
SURFOBJ* WINAPI EngLockSurface(HSURF surface);
void WINAPI EngUnlockSurface(SURFOBJ* surface);
BOOL WINAPI EngEraseSurface(SURFOBJ* surface, RECTL* rect, ULONG color);
BOOL WINAPI EngDeleteSurface(HSURF surface);
HPALETTE WINAPI EngCreatePalette(ULONG mode, ULONG count, ULONG* colors, FLONG red, FLONG green,
                                 FLONG blue);
BOOL WINAPI EngDeletePalette(HPALETTE palette);
void WINAPI EngQueryLocalTime(ENG_TIME_FIELDS* time);
void WINAPI EngGetCurrentCodePage(USHORT* oemCodePage, USHORT* ansiCodePage);
// UTF-16 (`unicodeBytes` bytes) to the ANSI code page, at most `maxBytes`; the bytes written in
// bytesWritten.
void WINAPI EngUnicodeToMultiByteN(LPSTR multiByte, ULONG maxBytes, ULONG* bytesWritten,
                                   PWSTR unicode, ULONG unicodeBytes);

// Brush services: storage for the driver's realisation (owned by the brush), and the
// realisation itself, made on first use through the driver's DrvRealizeBrush.
PVOID WINAPI BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* brush, ULONG size);
PVOID WINAPI BRUSHOBJ_pvGetRbrush(BRUSHOBJ* brush);
// Clip services: rectangles of the region, `ENUM_RECT_LIMIT` at most, in any order, each
// batch {count, rectangles}; TRUE while more follow. The region's outline as a path the
// caller frees with EngDeletePath.
ULONG WINAPI CLIPOBJ_cEnumStart(CLIPOBJ* clip, BOOL all, ULONG type, ULONG direction, ULONG limit);
BOOL WINAPI CLIPOBJ_bEnum(CLIPOBJ* clip, ULONG size, ULONG* buffer);
PATHOBJ* WINAPI CLIPOBJ_ppoGetPath(CLIPOBJ* clip);
// Path services: batches of points of one kind, TRUE while more follow.
PATHOBJ* WINAPI EngCreatePath();
void WINAPI EngDeletePath(PATHOBJ* path);
void WINAPI PATHOBJ_vEnumStart(PATHOBJ* path);
BOOL WINAPI PATHOBJ_bEnum(PATHOBJ* path, PATHDATA* data);
void WINAPI PATHOBJ_vGetBounds(PATHOBJ* path, RECTFX* bounds);
BOOL WINAPI PATHOBJ_bMoveTo(PATHOBJ* path, POINTFIX point);
BOOL WINAPI PATHOBJ_bPolyLineTo(PATHOBJ* path, POINTFIX* points, ULONG count);
BOOL WINAPI PATHOBJ_bPolyBezierTo(PATHOBJ* path, POINTFIX* points, ULONG count);
BOOL WINAPI PATHOBJ_bCloseFigure(PATHOBJ* path);
// The transform's kind and its matrix.
ULONG WINAPI XFORMOBJ_iGetXform(XFORMOBJ* transform, XFORML* matrix);

// Drawing of the engine on bitmap surfaces (and a device surface's band), with its own
// raster operations.
BOOL WINAPI EngBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                      XLATEOBJ* translation, RECTL* targetRect, POINTL* sourceOrigin,
                      POINTL* maskOrigin, BRUSHOBJ* brush, POINTL* brushOrigin, ULONG rop4);
BOOL WINAPI EngStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                          XLATEOBJ* translation, COLORADJUSTMENT* colourAdjust,
                          POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                          POINTL* maskOrigin, ULONG mode);
BOOL WINAPI EngStretchBltROP(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                             XLATEOBJ* translation, COLORADJUSTMENT* colourAdjust,
                             POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                             POINTL* maskOrigin, ULONG mode, BRUSHOBJ* brush, DWORD rop4);
BOOL WINAPI EngCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translation,
                        RECTL* targetRect, POINTL* sourceOrigin);
BOOL WINAPI EngStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                          BRUSHOBJ* brush, POINTL* brushOrigin, LINEATTRS* lineAttrs, ULONG mix);
BOOL WINAPI EngFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                        POINTL* brushOrigin, ULONG mix, FLONG options);
BOOL WINAPI EngStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip,
                                 XFORMOBJ* transform, BRUSHOBJ* strokeBrush, LINEATTRS* lineAttrs,
                                 BRUSHOBJ* fillBrush, POINTL* brushOrigin, ULONG mix,
                                 FLONG options);

// The application side of a driver escape on a printer device context.
int WINAPI ExtEscape(HDC dc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output);
}

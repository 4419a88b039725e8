// The graphics engine as a printer driver sees it: the driver's function table, the device
// and GDI descriptions it fills, surfaces and palettes, and the engine services a driver calls.
#pragma once

#include "win/wintypes.h"

#include <cstddef>

QORV_DECLARE_HANDLE(HSURF);
QORV_DECLARE_HANDLE(HDEV);
QORV_DECLARE_HANDLE(DHSURF);
QORV_DECLARE_HANDLE(DHPDEV);
using FLONG = ULONG;
using PFN = intptr_t (*)();

// Engine objects the drawing entry points receive; their contents belong to the engine.
struct CLIPOBJ;
struct BRUSHOBJ;
struct XLATEOBJ;
struct PATHOBJ;
struct XFORMOBJ;
struct STROBJ;
struct FONTOBJ;
struct LINEATTRS;
struct COLORADJUSTMENT;
struct IFIMETRICS;
struct FD_GLYPHSET;
struct FD_KERNINGPAIR;

// Driver function table.
struct DRVFN {
    ULONG iFunc;
    PFN pfn;
};
static_assert(sizeof(DRVFN) == 16 && offsetof(DRVFN, pfn) == 8);

struct DRVENABLEDATA {
    ULONG iDriverVersion;
    ULONG c;
    DRVFN* pdrvfn;
};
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

struct CIECHROMA {
    LONG x;
    LONG y;
    LONG Y;
};
static_assert(sizeof(CIECHROMA) == 12);

struct COLORINFO {
    CIECHROMA Red, Green, Blue, Cyan, Magenta, Yellow, AlignmentWhite;
    LONG RedGamma, GreenGamma, BlueGamma;
    LONG MagentaInCyanDye, YellowInCyanDye, CyanInMagentaDye;
    LONG YellowInMagentaDye, CyanInYellowDye, MagentaInYellowDye;
};
static_assert(sizeof(COLORINFO) == 120);

struct GDIINFO {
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
};
static_assert(sizeof(GDIINFO) == 320);
static_assert(offsetof(GDIINFO, ptlPhysOffset) == 88 && offsetof(GDIINFO, ulNumPalReg) == 104);
static_assert(offsetof(GDIINFO, ciDevice) == 108 && offsetof(GDIINFO, ulHTPatternSize) == 236);
static_assert(offsetof(GDIINFO, pHTPatA) == 280 && offsetof(GDIINFO, flShadeBlend) == 304);

struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[32];
};
static_assert(sizeof(LOGFONTW) == 92 && offsetof(LOGFONTW, lfFaceName) == 28);

struct DEVINFO {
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
};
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

struct SURFOBJ {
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
};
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

struct ENG_TIME_FIELDS {
    USHORT usYear;
    USHORT usMonth;
    USHORT usDay;
    USHORT usHour;
    USHORT usMinute;
    USHORT usSecond;
    USHORT usMilliseconds;
    USHORT usWeekday;
};
static_assert(sizeof(ENG_TIME_FIELDS) == 16);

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
// UTF-16 (`unicodeBytes` bytes) to the ANSI code page, at most `maxBytes`; the bytes written.
int WINAPI EngUnicodeToMultiByteN(LPSTR multiByte, ULONG maxBytes, ULONG* bytesWritten,
                                  PWSTR unicode, ULONG unicodeBytes);
// The application side of a driver escape on a printer device context.
int WINAPI ExtEscape(HDC dc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output);
}

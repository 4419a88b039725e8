// Text as the graphics engine hands it to a printer driver: the string object with its glyph
// positions, the font object with its metrics and transform, glyph bitmaps and outlines, and
// the engine services around them.
#pragma once

#include "win/winddi.h"
#include "win/winfile.h"

using HGLYPH = ULONG;
using FWORD = SHORT;
using PTRDIFF = LONG_PTR;

// Flags of a string object.
#define SO_FLAG_DEFAULT_PLACEMENT 0x00000001
#define SO_HORIZONTAL 0x00000002
#define SO_VERTICAL 0x00000004
#define SO_REVERSED 0x00000008
#define SO_ZERO_BEARINGS 0x00000010
#define SO_GLYPHINDEX_TEXTOUT 0x00000100

// Glyph modes of FONTOBJ_cGetGlyphs and DrvGetGlyphMode.
#define FO_GLYPHBITS 1
#define FO_PATHOBJ 2
// Simulations of a font object.
#define FO_TYPE_TRUETYPE 0x00000004
#define FO_SIM_BOLD 0x00002000
#define FO_SIM_ITALIC 0x00004000

// Modes of the device-font queries.
#define QFT_LIGATURES 1
#define QFT_KERNPAIRS 2
#define QFT_GLYPHSET 3
#define QAW_GETWIDTHS 0
#define QAW_GETEASYWIDTHS 1
#define QFD_GLYPHANDBITMAP 1
#define FD_ERROR 0xFFFFFFFF

// fsType of a font's metrics: embedding rights of a font that came with a document.
#define FM_READONLY_EMBED 0x0004
#define FM_EDITABLE_EMBED 0x0008

// A glyph bitmap: rows of (cx + 7) / 8 bytes, top row first, no padding between rows; the
// origin is the top-left pixel relative to the glyph's position on the baseline.
typedef struct _GLYPHBITS {
    POINTL ptlOrigin;
    SIZEL sizlBitmap;
    BYTE aj[1];
} GLYPHBITS;
static_assert(sizeof(GLYPHBITS) == 20 && offsetof(GLYPHBITS, aj) == 16);

typedef union _GLYPHDEF {
    GLYPHBITS* pgb;
    PATHOBJ* ppo;
} GLYPHDEF;

typedef struct _GLYPHPOS {
    HGLYPH hg;
    GLYPHDEF* pgdf;
    POINTL ptl;
} GLYPHPOS;
static_assert(sizeof(GLYPHPOS) == 24 && offsetof(GLYPHPOS, ptl) == 16);

typedef struct _POINTQF {
    LARGE_INTEGER x;
    LARGE_INTEGER y;
} POINTQF;

typedef struct _GLYPHDATA {
    GLYPHDEF gdf;
    HGLYPH hg;
    FIX fxD;
    FIX fxA;
    FIX fxAB;
    FIX fxInkTop;
    FIX fxInkBottom;
    RECTL rclInk;
    POINTQF ptqD;
} GLYPHDATA;
static_assert(sizeof(GLYPHDATA) == 64 && offsetof(GLYPHDATA, rclInk) == 32);

typedef struct _STROBJ {
    ULONG cGlyphs;
    FLONG flAccel;
    ULONG ulCharInc;
    RECTL rclBkGround;
    GLYPHPOS* pgp;
    LPWSTR pwszOrg;
} STROBJ;
static_assert(sizeof(STROBJ) == 48 && offsetof(STROBJ, pgp) == 32);

struct _FONTOBJ {
    ULONG iUniq;
    ULONG iFace;
    ULONG cxMax;
    FLONG flFontType;
    ULONG_PTR iTTUniq;
    ULONG_PTR iFile;
    SIZE sizLogResPpi;
    ULONG ulStyleSize;
    PVOID pvConsumer;
    PVOID pvProducer;
};
static_assert(sizeof(FONTOBJ) == 64 && offsetof(FONTOBJ, pvConsumer) == 48);

typedef struct _PANOSE {
    BYTE bFamilyType, bSerifStyle, bWeight, bProportion, bContrast, bStrokeVariation, bArmStyle,
        bLetterform, bMidline, bXHeight;
} PANOSE;

// A font's metrics in its notional units; the names are UTF-16 texts at the given byte
// offsets from the structure's start.
typedef struct _IFIMETRICS {
    ULONG cjThis;
    ULONG cjIfiExtra;
    PTRDIFF dpwszFamilyName;
    PTRDIFF dpwszStyleName;
    PTRDIFF dpwszFaceName;
    PTRDIFF dpwszUniqueName;
    PTRDIFF dpFontSim;
    LONG lEmbedId;
    LONG lItalicAngle;
    LONG lCharBias;
    PTRDIFF dpCharSets;
    BYTE jWinCharSet;
    BYTE jWinPitchAndFamily;
    USHORT usWinWeight;
    ULONG flInfo;
    USHORT fsSelection;
    USHORT fsType;
    FWORD fwdUnitsPerEm;
    FWORD fwdLowestPPEm;
    FWORD fwdWinAscender;
    FWORD fwdWinDescender;
    FWORD fwdMacAscender;
    FWORD fwdMacDescender;
    FWORD fwdMacLineGap;
    FWORD fwdTypoAscender;
    FWORD fwdTypoDescender;
    FWORD fwdTypoLineGap;
    FWORD fwdAveCharWidth;
    FWORD fwdMaxCharInc;
    FWORD fwdCapHeight;
    FWORD fwdXHeight;
    FWORD fwdSubscriptXSize;
    FWORD fwdSubscriptYSize;
    FWORD fwdSubscriptXOffset;
    FWORD fwdSubscriptYOffset;
    FWORD fwdSuperscriptXSize;
    FWORD fwdSuperscriptYSize;
    FWORD fwdSuperscriptXOffset;
    FWORD fwdSuperscriptYOffset;
    FWORD fwdUnderscoreSize;
    FWORD fwdUnderscorePosition;
    FWORD fwdStrikeoutSize;
    FWORD fwdStrikeoutPosition;
    BYTE chFirstChar;
    BYTE chLastChar;
    BYTE chDefaultChar;
    BYTE chBreakChar;
    WCHAR wcFirstChar;
    WCHAR wcLastChar;
    WCHAR wcDefaultChar;
    WCHAR wcBreakChar;
    POINTL ptlBaseline;
    POINTL ptlAspect;
    POINTL ptlCaret;
    RECTL rclFontBox;
    BYTE achVendId[4];
    ULONG cKerningPairs;
    ULONG ulPanoseCulture;
    PANOSE panose;
    PVOID Align;
} IFIMETRICS;
static_assert(offsetof(IFIMETRICS, jWinCharSet) == 72 && offsetof(IFIMETRICS, fsType) == 82);
static_assert(offsetof(IFIMETRICS, fwdAveCharWidth) == 104);
static_assert(offsetof(IFIMETRICS, wcDefaultChar) == 144 && sizeof(IFIMETRICS) == 224);

typedef struct _FD_KERNINGPAIR {
    WCHAR wcFirst;
    WCHAR wcSecond;
    FWORD fwdKern;
} FD_KERNINGPAIR;
static_assert(sizeof(FD_KERNINGPAIR) == 6);

extern "C" {
// Starts an enumeration of the string's glyph positions; each STROBJ_bEnum hands out the next
// batch (count and positions) and answers TRUE while more follow.
void WINAPI STROBJ_vEnumStart(STROBJ* string);
BOOL WINAPI STROBJ_bEnum(STROBJ* string, ULONG* count, GLYPHPOS** positions);
// The font's metrics, and its transform from notional units to device pixels.
IFIMETRICS* WINAPI FONTOBJ_pifi(FONTOBJ* font);
XFORMOBJ* WINAPI FONTOBJ_pxoGetXform(FONTOBJ* font);
// One glyph as a bitmap (FO_GLYPHBITS) or an outline (FO_PATHOBJ, relative to the glyph's
// position): 1 with *data its description, valid until the next call on the font; 0 when the
// font cannot deliver it.
ULONG WINAPI FONTOBJ_cGetGlyphs(FONTOBJ* font, ULONG mode, ULONG count, HGLYPH* glyphs,
                                PVOID* data);
// The engine's own drawing of a string on a bitmap surface (and a banding surface's band).
BOOL WINAPI EngTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip,
                       RECTL* extraRects, RECTL* opaqueRect, BRUSHOBJ* foreground, BRUSHOBJ* opaque,
                       POINTL* brushOrigin, ULONG mix);
}

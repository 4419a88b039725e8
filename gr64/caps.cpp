// GDIINFO and DEVINFO of a device record.
#include "gr64/caps.h"

#include <algorithm>
#include <cstring>

namespace {

// Kept apart from GrFillGdiInfo because it does not vary with the device record: each GDIINFO gets
// the same copy in ciDevice.
const COLORINFO kColorInfo = {{6380, 3350, 0},
                              {2345, 6075, 0},
                              {1410, 932, 0},
                              {2000, 2450, 0},
                              {5210, 2100, 0},
                              {4750, 5100, 0},
                              {3127, 3290, 0},
                              12500,
                              12500,
                              12500,
                              585,
                              120,
                              0,
                              0,
                              0,
                              10000};

struct CharsetRow {
    ULONG charset;
    ULONG codePage;
};
// Each charset and each code page occurs once, so a search in either direction has at most one
// answer and the row order does not matter. A duplicate added later would be hidden behind the
// earlier row.
const CharsetRow kCharsets[] = {{0, 1252},   {128, 932},  {129, 949},  {130, 1361}, {134, 936},
                                {136, 950},  {177, 1255}, {178, 1256}, {161, 1253}, {162, 1254},
                                {186, 1257}, {238, 1250}, {204, 1251}, {222, 874}};

} // namespace

ULONG GrHalftonePatternSize(ULONG xDpi, ULONG yDpi, int smaller) {
    // The coarser axis decides, and the thresholds are tested from the top down, so the first
    // match wins. 600 by 300 dpi gives r = 300, which falls through to the last two tests and
    // yields 5; 179 would yield 3.
    ULONG r = std::min(xDpi, yDpi);
    ULONG code = r >= 2400   ? 15
                 : r >= 1800 ? 13
                 : r >= 1200 ? 11
                 : r >= 900  ? 9
                 : r >= 400  ? 7
                 : r < 180   ? 3
                             : 5;
    // The codes are odd and two apart down to 3, so this steps to the next lower one, or to 1 from
    // the lowest.
    return smaller ? code - 2 : code;
}

int GrCharsetForCodePage(ULONG value, ULONG* out, int direction) {
    for (const CharsetRow& row : kCharsets) {
        if (direction == 1 && row.charset == value) {
            *out = row.codePage;
            return 1;
        }
        if (direction == 2 && row.codePage == value) {
            *out = row.charset;
            return 1;
        }
    }
    // A miss, or a direction other than 1 or 2, ends here with *out untouched, so callers must
    // preset it.
    return 0;
}

ULONG GrAnsiCodePage() {
    USHORT oem = 0, ansi = 0;
    EngGetCurrentCodePage(&oem, &ansi);
    return ansi;
}

ULONG GrFillGdiInfo(Pdev* pdev, ULONG size, ULONG* gdiInfo) {
    GDIINFO g{};
    g.ulVersion = 0x500;
    g.ulTechnology = 2;
    // The sign tells the engine the unit: positive is millimetres, negative is micrometres. A
    // width of 2100 tenths becomes 210 in the first form and -210000 in the second, which loses no
    // fraction.
    if (pdev->extPrintArea == 2) {
        g.ulHorzSize = static_cast<ULONG>(pdev->printableWidthMm10 / 10);
        g.ulVertSize = static_cast<ULONG>(pdev->printableLengthMm10 / 10);
    } else {
        g.ulHorzSize = static_cast<ULONG>(-(pdev->printableWidthMm10 * 100));
        g.ulVertSize = static_cast<ULONG>(-(pdev->printableLengthMm10 * 100));
    }
    g.ulHorzRes = static_cast<ULONG>(pdev->printableWidth);
    g.ulVertRes = static_cast<ULONG>(pdev->printableLength);
    // Banding is tested before colorProcess, so a banded device ignores the colour process and
    // differs only by mono or colour.
    if (pdev->banding && GrIsMono(pdev)) {
        g.cBitsPixel = 1, g.cPlanes = 1, g.ulNumColors = 2, g.ulNumPalReg = 2;
    } else if (pdev->banding) {
        g.cBitsPixel = 8, g.cPlanes = 3, g.ulNumColors = 0xFFFFFF, g.ulNumPalReg = 0xFFFFFF;
    } else if (pdev->colorProcess == 1) {
        g.cBitsPixel = 1, g.cPlanes = 1;
        g.ulNumColors = pdev->dmColor == 2 ? 8 : 2;
        g.ulNumPalReg = pdev->dmColor == 2 ? 20 : 2;
    } else if (pdev->colorProcess == 2) {
        g.cBitsPixel = 24, g.cPlanes = 1, g.ulNumColors = 0xFFFFFF, g.ulNumPalReg = 0xFFFFFF;
    } else {
        g.cBitsPixel = 8, g.cPlanes = 3, g.ulNumColors = 0xFFFFFF, g.ulNumPalReg = 0xFFFFFF;
    }
    g.ulLogPixelsX = g.ulLogPixelsY = pdev->resolution;
    g.flTextCaps = 0x581F;
    g.ulAspectX = g.ulAspectY = pdev->resolution;
    // The diagonal of a square pixel grid, with the root of 2 as 1414/1000 in integers: 600 dpi
    // gives 848.
    g.ulAspectXY = pdev->resolution * 1414u / 1000u;
    g.xStyleStep = g.yStyleStep = 1;
    // With a step of 1, one style unit spans resolution / 25 pixels, 24 at 600 dpi, so dashes keep
    // their length on paper at other resolutions.
    g.denStyleStep = pdev->resolution / 25;
    g.ptlPhysOffset = {pdev->offsetX, pdev->offsetY};
    g.szlPhysSize = {static_cast<LONG>(pdev->paperWidthDots),
                     static_cast<LONG>(pdev->paperLengthDots)};
    g.ciDevice = kColorInfo;
    g.ulPrimaryOrder = 4;
    ULONG pattern = GrHalftonePatternSize(pdev->resolution, pdev->resolution, 0);
    g.ulHTPatternSize = pattern > 15 ? 5 : pattern;
    // && binds tighter than ?:, so 0 needs a mono device that also bands or has a mono surface;
    // otherwise 6 is reported.
    g.ulHTOutputFormat = GrIsMono(pdev) && (pdev->banding || pdev->monoDeviceSurface) ? 0 : 6;
    g.flHTFlags = 2;
    // Set even when the caller passes no gdiInfo buffer.
    pdev->pageWidth = pdev->printableWidth;
    pdev->pageHeight = pdev->printableLength;
    if (gdiInfo)
        std::memcpy(gdiInfo, &g, std::min<ULONG>(size, sizeof g));
    return g.ulHTPatternSize;
}

int GrFillDevInfo(Pdev* pdev, ULONG size, DEVINFO* devInfo, ULONG patternSize) {
    DEVINFO d{};
    d.flGraphicsCaps = pdev->banding ? 0x430 : 0x1F;
    if (pdev->emfSpool == 0 || pdev->filterForcesRaw == 1)
        d.flGraphicsCaps |= 0x2000;
    if (pdev->dmColor == 2 && pdev->colorMatching == 1 && pdev->icmType == 1)
        d.flGraphicsCaps |= 0x2000000;
    // Stays 0 when the ANSI code page is not in kCharsets.
    ULONG charset = 0;
    GrCharsetForCodePage(GrAnsiCodePage(), &charset, 2);
    if (!(pdev->banding || pdev->languageId != 0 || pdev->defaultFontAllowed == 0)) {
        LOGFONTW& f = d.lfDefaultFont;
        // 10.5 points in device pixels, with the half point added as resolution / 2: at 600 dpi
        // (6000 + 300) / 72 = 87, and the width is 43.
        f.lfHeight = static_cast<LONG>((pdev->resolution * 10u + pdev->resolution / 2u) / 72u);
        f.lfWidth = f.lfHeight / 2;
        f.lfWeight = 400;
        f.lfOutPrecision = 1;
        f.lfClipPrecision = 2;
        f.lfPitchAndFamily = 0x11;
        f.lfFaceName[0] = W('\u660E');
        f.lfFaceName[1] = W('\u671D');
        d.lfAnsiVarFont = f;
        d.lfAnsiFixFont = f;
    }
    // Outside the condition, so the default font carries the charset even when its other fields
    // were left zero.
    d.lfDefaultFont.lfCharSet = static_cast<BYTE>(charset);
    d.cFonts = 0;
    // A repeated fill must release the earlier palette first. Clearing the field keeps a later
    // failure from leaving a deleted handle in the record.
    if (pdev->palette) {
        EngDeletePalette(pdev->palette);
        pdev->palette = nullptr;
    }
    HPALETTE palette;
    if (pdev->banding && GrIsMono(pdev)) {
        static const USHORT edges[16] = {2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14, 16, 16};
        d.iDitherFormat = BMF_1BPP;
        // Two neighbouring codes share one cell edge, and the clamp keeps the index inside the
        // table. 600 dpi reports code 7, so the dither cell is 8 by 8.
        d.cxDither = d.cyDither = edges[std::min<ULONG>(patternSize, 15)];
        auto* entries = static_cast<ULONG*>(GrPoolAlloc(pdev->pool, 2 * sizeof(ULONG)));
        if (!entries)
            return 0;
        entries[0] = 0x000000;
        entries[1] = 0xFFFFFF;
        palette = EngCreatePalette(PAL_INDEXED, 2, entries, 0, 0, 0);
        GrPoolFree(pdev->pool, entries);
        d.flGraphicsCaps |= 0x800000;
    } else {
        d.iDitherFormat = BMF_24BPP;
        palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    }
    if (!palette)
        return 0;
    // The record keeps the handle so that the next fill can delete it; devInfo only passes the
    // same handle to the engine.
    pdev->palette = palette;
    d.hpalDefault = palette;
    d.flGraphicsCaps2 = 0;
    if (devInfo)
        std::memcpy(devInfo, &d, std::min<ULONG>(size, sizeof d));
    return 1;
}

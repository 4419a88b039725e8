// Surfaces and the band loop.
#include "gr64/ddi.h"
#include "gr64/stream.h"

namespace {

// Creates the surface the engine draws on and, in banding mode, turns each filled band into page
// data. DrvEnableSurface makes either a real bitmap one band high, with few hooks, or a device
// surface whose hooked drawing calls come to the driver. For a bitmap, DrvStartBanding sets the
// first origin and whitens the band; after each drawing pass DrvNextBand sends the band, whitens
// it and moves on, until it answers -1, -1 and sends the page. The origin of the band in progress
// is kept in the Pdev between these calls.
constexpr FLONG kBandingHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT;
constexpr FLONG kVectorHooks = kBandingHooks | HOOK_STROKEPATH | HOOK_FILLPATH |
                               HOOK_STROKEANDFILLPATH | HOOK_COPYBITS | HOOK_STRETCHBLTROP;
static_assert(kBandingHooks == 0x000B && kVectorHooks == 0x24EB);

void fillWhite(SURFOBJ* band) {
    RECTL all{0, 0, band->sizlBitmap.cx, band->sizlBitmap.cy};
    // All ones is colour index 1 in a 1-bpp band, the white entry of sendBand's palette, and plain
    // white at 24 bpp.
    EngEraseSurface(band, &all, 0xFFFFFFFF);
}

// The band bitmap as an image record of the whole band's rectangle: rows of the last band
// below the page's bottom go too (white), as does the band that starts at the bottom after a
// page of whole bands; the printer keeps what falls on the page.
void sendBand(Pdev* pdev, SURFOBJ* band) {
    static const BYTE blackWhite[6] = {0, 0, 0, 0xFF, 0xFF, 0xFF};
    const LONG rows = band->sizlBitmap.cy;
    bool mono = band->iBitmapFormat == BMF_1BPP;
    GrImageInput image{};
    image.x = pdev->bandX;
    image.y = pdev->bandY;
    image.width = band->sizlBitmap.cx;
    image.height = rows;
    image.sourceWidth = static_cast<uint32_t>(band->sizlBitmap.cx);
    image.rows = static_cast<uint32_t>(rows);
    image.format = mono ? 0 : 4;
    image.bits = static_cast<const BYTE*>(band->pvScan0);
    image.rowStep = band->lDelta;
    image.palette = mono ? blackWhite : nullptr;
    GrRecImage(pdev, image);
}

} // namespace

HSURF WINAPI DrvEnableSurface(DHPDEV handle) {
    auto* pdev = reinterpret_cast<Pdev*>(handle);
    if (!GrIsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HSURF surface;
    FLONG hooks;
    if (pdev->banding) {
        if (pdev->pageWidth <= 0 || pdev->pageHeight <= 0)
            return nullptr;
        LONG lineBytes = (pdev->pageWidth + 31) / 32 * 4;
        // The height is budgeted on the one-bit line even for colour, in steps of 32 rows: a width
        // of 4800 gives 600 bytes a line, 307200 / 600 / 32 = 16, plus 1, so 544 rows. The plus 1
        // keeps a very wide page from getting zero rows.
        LONG bandHeight = (307200 / lineBytes / 32 + 1) * 32;
        if (bandHeight > pdev->pageHeight)
            bandHeight = pdev->pageHeight;
        bool mono = GrIsMono(pdev);
        LONG bits = mono ? 1 : 24;
        LONG rowBytes = ((pdev->pageWidth * bits + 7) / 8 + 3) & ~3;
        HBITMAP bitmap = EngCreateBitmap({pdev->pageWidth, bandHeight}, rowBytes,
                                         mono ? BMF_1BPP : BMF_24BPP, BMF_TOPDOWN, nullptr);
        surface = reinterpret_cast<HSURF>(bitmap);
        if (!surface)
            return nullptr;
        if (!EngMarkBandingSurface(surface)) {
            EngDeleteSurface(surface);
            return nullptr;
        }
        hooks = kBandingHooks;
    } else {
        if (pdev->printableWidth <= 0 || pdev->printableLength <= 0)
            return nullptr;
        bool oneBit = pdev->monoDeviceSurface && GrIsMono(pdev);
        surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev),
                                         {pdev->printableWidth, pdev->printableLength},
                                         oneBit ? BMF_1BPP : BMF_24BPP);
        if (!surface)
            return nullptr;
        hooks = pdev->fewerHooks ? (kVectorHooks & ~FLONG{HOOK_STRETCHBLTROP}) : kVectorHooks;
    }
    // Stored before the association, so a failure below has to clear it again; otherwise
    // DrvDisableSurface would delete the same surface a second time.
    pdev->surface = surface;
    if (!EngAssociateSurface(surface, pdev->engineDevice, hooks)) {
        EngDeleteSurface(surface);
        pdev->surface = nullptr;
        return nullptr;
    }
    return surface;
}

void WINAPI DrvDisableSurface(DHPDEV handle) {
    auto* pdev = reinterpret_cast<Pdev*>(handle);
    if (!GrIsValidPdev(pdev))
        return;
    if (pdev->surface)
        EngDeleteSurface(pdev->surface);
    pdev->surface = nullptr;
}

BOOL WINAPI DrvStartBanding(SURFOBJ* surface, POINTL* bandOrigin) {
    Pdev* pdev = GrCheckedPdev(surface);
    if (!pdev || !bandOrigin)
        return FALSE;
    if (pdev->emfSpool && !pdev->pageStartSeen) {
        if (!DrvStartPage(surface))
            return FALSE;
        pdev->pageStartSeen = 0;
    }
    pdev->bandX = 0;
    pdev->bandY = 0;
    pdev->bandIndex = 0;
    *bandOrigin = {0, 0};
    if (!GrRecClipReset(&pdev->stream) || !GrRecRop(&pdev->stream, 0xCC))
        return FALSE;
    // The rop record went straight to the stream, so the cache is set by hand to match it.
    pdev->ropCache = {1, 0xCC};
    fillWhite(surface);
    return TRUE;
}

BOOL WINAPI DrvNextBand(SURFOBJ* surface, POINTL* bandOrigin) {
    Pdev* pdev = GrCheckedPdev(surface);
    if (!pdev || !bandOrigin)
        return FALSE;
    pdev->bandIndex += 1;
    LONG height = surface->sizlBitmap.cy;
    // Worked out before sending but stored after, because sendBand places the image at the old
    // origin. With 544 rows and a page of 1000, the second band ends at 1088, past the bottom, and
    // is the last.
    POINTL next = pdev->bandY + height > pdev->pageHeight
                      ? POINTL{-1, -1}
                      : POINTL{pdev->bandX, pdev->bandY + height};
    sendBand(pdev, surface);
    fillWhite(surface);
    pdev->bandX = next.x;
    pdev->bandY = next.y;
    *bandOrigin = next;
    if (next.x == -1 && next.y == -1)
        return DrvSendPage(surface);
    return TRUE;
}

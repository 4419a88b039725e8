// Device-independent bits on the recording device contexts, bitmaps made from them, block
// transfers with a pattern, the screen's context and palettes (win/windib.h).
#include "gdi_internal.h"
#include "modules.h"
#include "window_internal.h"

#include "win/windib.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// While this is off, RealizePalette reports 0 entries and GetNearestColor returns the colour's low
// 24 bits unchanged.
std::atomic<bool> gPaletteScreen{false};

// The 20 fixed colours of a 256-colour screen.
constexpr COLORREF kFixedColours[20] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000,
                                        0x800080, 0x808000, 0xC0C0C0, 0xC0DCC0, 0xF0CAA6,
                                        0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF, 0x00FF00,
                                        0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

int Channel(COLORREF c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

// The packed form (header, colour table, bits) of the given rows of a DIB; empty when the
// header is refused (compressed, unknown bit count, sizes out of range).
std::vector<BYTE> Packed(const BITMAPINFO* info, const void* bits, UINT rows) {
    // The size must match exactly, because the header is copied as this struct and the colours are
    // taken from bmiColors right behind it.
    if (!info || !bits || info->bmiHeader.biSize != sizeof(BITMAPINFOHEADER))
        return {};
    BITMAPINFOHEADER header = info->bmiHeader;
    const LONG sign = header.biHeight < 0 ? -1 : 1;
    // The copied header describes just the supplied rows and keeps the sign, which holds the row
    // order.
    header.biHeight = sign * static_cast<LONG>(rows);
    if (rows == 0 || rows > 0x8000)
        return {};
    const size_t total = GdiDibBytes(header);
    if (total == 0)
        return {};
    // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, so 32 bytes. What remains of
    // the total after header and image is the colour table, so this formula must stay in step with
    // GdiDibBytes.
    const size_t image =
        ((static_cast<size_t>(header.biWidth) * header.biBitCount + 31) / 32) * 4 * rows;
    const size_t table = total - sizeof header - image;
    header.biSizeImage = static_cast<DWORD>(image);
    std::vector<BYTE> packed(total);
    std::memcpy(packed.data(), &header, sizeof header);
    std::memcpy(packed.data() + sizeof header, info->bmiColors, table);
    // bits must hold all the padded rows, since nothing here knows the length of the caller's
    // buffer.
    std::memcpy(packed.data() + sizeof header + table, bits, total - sizeof header - table);
    return packed;
}

} // namespace

namespace qorv::ui {

void SetPaletteScreen(bool palette) {
    gPaletteScreen = palette;
}

bool PaletteScreen() {
    return gPaletteScreen;
}

} // namespace qorv::ui

extern "C" {

HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR, LPCWSTR, const DEVMODEW*) {
    if (!driver || !PlatEqualAsciiNoCase(driver, u"DISPLAY")) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return PaintNewDisplayDc();
}

HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                              const BITMAPINFO* info, UINT usage) {
    if ((dc && !PaintIsDc(dc)) || !header || usage != DIB_RGB_COLORS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Without CBM_INIT the bits are ignored and only the dimensions are used, with the sign of the
    // height dropped.
    if (!(init & CBM_INIT)) {
        const LONG height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
        return CreateCompatibleBitmap(dc, header->biWidth, height);
    }
    const LONG height = info ? info->bmiHeader.biHeight : 0;
    const std::vector<BYTE> packed =
        Packed(info, bits, static_cast<UINT>(height < 0 ? -height : height));
    // The empty test must come first: Packed returns nothing for a null info, and the comparisons
    // after it read info. The two headers must agree on width and signed height.
    if (packed.empty() || header->biWidth != info->bmiHeader.biWidth ||
        header->biHeight != info->bmiHeader.biHeight) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return GdiNewDibBitmap(packed.data(), packed.size());
}

int WINAPI SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sx, int sy,
                             UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
                             UINT usage) {
    if (!PaintIsDc(dc) || usage != DIB_RGB_COLORS || !info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const bool topDown = info->bmiHeader.biHeight < 0;
    const LONG all = topDown ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    // Top-down bits are taken whole, whatever start and lines the caller gave.
    if (topDown)
        start = 0, lines = static_cast<UINT>(all);
    if (start >= static_cast<UINT>(all) || lines == 0)
        return 0;
    lines = std::min<UINT>(lines, static_cast<UINT>(all) - start);
    std::vector<BYTE> packed = Packed(info, bits, lines);
    if (packed.empty() || width > 0x8000 || height > 0x8000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    qorv::ui::PaintOp op;
    op.kind = qorv::ui::PaintOp::Bits;
    op.rect = RECT{x, y, x + static_cast<LONG>(width), y + static_cast<LONG>(height)};
    // The part in the band's top-down rows: a bottom-up band holds rows start .. start+lines-1
    // counted from the bottom.
    const LONG top =
        topDown ? sy : static_cast<LONG>(start + lines) - sy - static_cast<LONG>(height);
    // For a bottom-up band of 100 rows with start 0, sy 10 and height 20, top is 100 - 10 - 20 =
    // 70, so the part is rows 70 to 89.
    op.sourceRect = RECT{sx, top, sx + static_cast<LONG>(width), top + static_cast<LONG>(height)};
    op.dib = std::make_shared<const std::vector<BYTE>>(std::move(packed));
    PaintRecordOp(dc, std::move(op));
    return static_cast<int>(lines);
}

BOOL WINAPI PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    // A raster operation that needs a source is refused, because this call has only the brush and
    // the destination to work with.
    if (!PaintIsDc(dc) || PaintRopUsesSource(rop)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    qorv::ui::PaintOp op;
    op.kind = qorv::ui::PaintOp::Bitmap;
    op.rect = RECT{x, y, x + width, y + height};
    op.text = u"copy";
    op.rop = rop;
    PaintBrushColor(dc, &op.color);
    return PaintRecordOp(dc, std::move(op)) ? TRUE : FALSE;
}

HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL) {
    std::vector<PALETTEENTRY> entries;
    // The default palette is accepted by comparing handles; any other must be a live palette
    // object. The entries fetched here serve only as that check.
    if (!PaintIsDc(dc) ||
        (palette != GetStockObject(DEFAULT_PALETTE) && !GdiPaletteEntries(palette, &entries))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return static_cast<HPALETTE>(PaintSelectPalette(dc, palette));
}

UINT WINAPI RealizePalette(HDC dc) {
    if (!PaintIsDc(dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0xFFFFFFFFu; // GDI_ERROR
    }
    std::vector<PALETTEENTRY> entries;
    // 0 is an ordinary answer without an error code, given when the screen has no palette or the
    // selected handle is no palette object.
    if (!gPaletteScreen || !GdiPaletteEntries(PaintSelectedPalette(dc), &entries))
        return 0;
    return static_cast<UINT>(entries.size());
}

UINT WINAPI SetPaletteEntries(HPALETTE palette, UINT start, UINT count,
                              const PALETTEENTRY* entries) {
    if (!GdiSetPaletteEntries(palette, start, count, entries)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return count;
}

COLORREF WINAPI GetNearestColor(HDC dc, COLORREF color) {
    if (!PaintIsDc(dc))
        return 0xFFFFFFFFu; // CLR_INVALID
    color &= 0xFFFFFF;
    if (!gPaletteScreen)
        return color;
    COLORREF best = kFixedColours[0];
    int bestDistance = 0x7FFFFFFF;
    for (COLORREF fixed : kFixedColours) {
        int distance = 0;
        for (int shift : {0, 8, 16}) {
            // The sum of squared differences is at most 3 * 255 * 255 = 195075, so int holds it.
            // 0x000090 is 16 from 0x000080 in one channel (256) and 111 from 0x0000FF (12321), so
            // it becomes 0x000080.
            const int d = Channel(fixed, shift) - Channel(color, shift);
            distance += d * d;
        }
        // The strict comparison lets the earlier table entry win a tie.
        if (distance < bestDistance)
            best = fixed, bestDistance = distance;
    }
    return best;
}

} // extern "C"

// GDI: device-independent bits drawn into the recording device contexts, bitmaps made from
// them, block transfers with a pattern, the screen's context and its palettes. Every drawing
// call becomes an operation of the paint log (qorv/ui.h).
#pragma once

#include "win/windraw.h"

#define CBM_INIT 0x4
#define BI_RLE8 1
#define BI_RLE4 2
#define BI_BITFIELDS 3
#define DEFAULT_PALETTE 15

// Raster operations beside SRCCOPY, SRCPAINT and SRCAND.
#define MERGEPAINT 0x00BB0226
#define NOTSRCCOPY 0x00330008
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define DSTINVERT 0x00550009
#define PATCOPY 0x00F00021
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

typedef struct _DEVMODEW DEVMODEW; // win/winspool.h

extern "C" {
// Only the screen's context ("DISPLAY") is made here; drawing on it is recorded without a
// window. Deleted with DeleteDC.
HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* devmode);
// A bitmap holding the given bits (CBM_INIT; without it a black bitmap of the size). Only
// uncompressed bits of 1, 4, 8, 24 or 32 bits a pixel with DIB_RGB_COLORS are taken.
HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                              const BITMAPINFO* info, UINT usage);
// Sets the rows [start, start + lines) of a bottom-up bitmap (all rows of a top-down one) at
// (x, y); the part of width x height from (sx, sy) (counted from the bottom-left row) is
// drawn. Answers the rows set, 0 when refused.
int WINAPI SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sx, int sy,
                             UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
                             UINT usage);
// A block transfer without a source: the selected brush and the destination.
BOOL WINAPI PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL background);
// The entries of the selected palette that were mapped into the screen's: 0 on a screen
// without palette.
UINT WINAPI RealizePalette(HDC dc);
UINT WINAPI SetPaletteEntries(HPALETTE palette, UINT start, UINT count,
                              const PALETTEENTRY* entries);
// The colour the screen shows for a colour: itself on a true-colour screen, else the nearest
// of its 20 fixed colours.
COLORREF WINAPI GetNearestColor(HDC dc, COLORREF color);
}

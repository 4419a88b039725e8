// GDI: device-independent bitmap and palette structures, bitmaps loaded from a module's
// resources, palettes, and the objects' common operations.
#pragma once

#include "win/wintypes.h"

#include <cstddef>

typedef struct _BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; // positive: bottom-up rows
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biSizeImage) == 20);
static_assert(offsetof(BITMAPINFOHEADER, biClrUsed) == 32);
using PBITMAPINFOHEADER = BITMAPINFOHEADER*;
using LPBITMAPINFOHEADER = BITMAPINFOHEADER*;

typedef struct _RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;
static_assert(sizeof(RGBQUAD) == 4);

typedef struct _BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO;
static_assert(sizeof(BITMAPINFO) == 44);
using PBITMAPINFO = BITMAPINFO*;
using LPBITMAPINFO = BITMAPINFO*;

#define BI_RGB 0
#define DIB_RGB_COLORS 0

// What GetObject reports of a bitmap.
typedef struct _BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes; // bytes of a row, rounded up to 16 bits
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP;
static_assert(sizeof(BITMAP) == 32 && offsetof(BITMAP, bmBits) == 24);

typedef struct _PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY;
static_assert(sizeof(PALETTEENTRY) == 4);

typedef struct _LOGPALETTE {
    WORD palVersion; // 0x300
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
} LOGPALETTE;
static_assert(sizeof(LOGPALETTE) == 8 && offsetof(LOGPALETTE, palPalEntry) == 4);
using PLOGPALETTE = LOGPALETTE*;
using LPLOGPALETTE = LOGPALETTE*;

// Raster operations.
#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6

extern "C" {
// A bitmap resource (RT_BITMAP, a packed device-independent bitmap) of module as a bitmap
// object; null with the resource lookup's error, or ERROR_INVALID_DATA for a malformed one.
HBITMAP WINAPI LoadBitmapW(HINSTANCE module, LPCWSTR name);
HBITMAP WINAPI LoadBitmapA(HINSTANCE module, LPCSTR name);
HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette);
// Bitmaps: a BITMAP. Palettes: the WORD entry count.
int WINAPI GetObjectW(HGDIOBJ object, int size, LPVOID out);
int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID out);
BOOL WINAPI DeleteObject(HGDIOBJ object);
}

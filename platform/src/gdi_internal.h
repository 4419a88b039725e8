// Internal to the platform stand-in: the bitmaps and palettes of gdi_objects.cpp as the
// drawing calls use them.
#pragma once

#include "win/wingdi.h"

#include <vector>

// Bytes of a packed device-independent bitmap (header, colour table, bits) that the stand-in
// reads, or 0 for a header it refuses.
size_t GdiDibBytes(const BITMAPINFOHEADER& header);
// A bitmap object holding a packed DIB of `size` bytes (already checked with GdiDibBytes).
HBITMAP GdiNewDibBitmap(const BYTE* packed, size_t size);
bool GdiIsBitmap(HGDIOBJ object);
// Width, height and bits a pixel of a bitmap object or a compatible bitmap.
bool GdiBitmapSize(HGDIOBJ object, LONG* width, LONG* height, WORD* bits);
// The entries of a palette object; false for another handle.
bool GdiPaletteEntries(HGDIOBJ palette, std::vector<PALETTEENTRY>* entries);
bool GdiSetPaletteEntries(HGDIOBJ palette, UINT start, UINT count, const PALETTEENTRY* entries);

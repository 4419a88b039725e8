// What the device tells the engine: GDIINFO and DEVINFO.
#pragma once

#include "gr64/gr_pdev.h"

// Fills the first `size` bytes (at most 320) of the caller's GDIINFO and sets the record's
// page size; answers the halftone pattern size it reported.
ULONG GrFillGdiInfo(Pdev* pdev, ULONG size, ULONG* gdiInfo);
// Fills the first `size` bytes of the caller's DEVINFO and makes the default palette; 0 when
// the palette cannot be made.
int GrFillDevInfo(Pdev* pdev, ULONG size, DEVINFO* devInfo, ULONG patternSize);
ULONG GrHalftonePatternSize(ULONG xDpi, ULONG yDpi, int smaller);
// Direction 1: charset to code page; direction 2: code page to charset. 1 when found.
int GrCharsetForCodePage(ULONG value, ULONG* out, int direction);
ULONG GrAnsiCodePage();

// Internal to the platform stand-in: the logical fonts of fonts.cpp as GDI objects, so that
// GetObjectW and DeleteObject serve them beside bitmaps and palettes and the device contexts
// measure text with them.
#pragma once

#include "win/winfont.h"
#include "win/wintypes.h"

// True when the handle is a font: `written` gets what GetObjectW answers.
bool PlatFontGetObject(HGDIOBJ handle, int size, void* out, int* written);
// The metrics and the extent of a text as the screen draws it in a logical font (a null, stock
// or deleted handle: the window system's own font); false when no face opens.
bool PlatFontTextMetrics(HGDIOBJ font, TEXTMETRICW* metrics);
bool PlatFontTextExtent(HGDIOBJ font, LPCWSTR text, int count, SIZE* size);
// True when the handle was a font (now deleted).
bool PlatFontDelete(HGDIOBJ handle);

// Text of a logical font on the screen's raster (a null, stock or deleted handle: the window
// system's own font, 8 points): its size as drawn, and with `put` the coverage (1-255) of each
// pixel of its glyphs, relative to the top-left of its cell. False when no face opens.
bool PlatFontRasterText(HGDIOBJ font, const char16_t* text, int count, SIZE* size,
                        void (*put)(void* data, int x, int y, uint8_t coverage), void* data);
// The ascent of that font in pixels (0 when no face opens).
int PlatFontRasterAscent(HGDIOBJ font);

// Internal to the platform stand-in: the logical fonts of fonts.cpp as GDI objects, so that
// GetObjectW and DeleteObject serve them beside bitmaps and palettes and the device contexts
// measure text with them.
#pragma once

#include "win/winfont.h"
#include "win/wintypes.h"

// True when the handle is a font: `written` gets what GetObjectW answers.
bool PlatFontGetObject(HGDIOBJ handle, int size, void* out, int* written);
// The metrics and the extent of a text in a logical font; false when the handle is none.
bool PlatFontTextMetrics(HGDIOBJ font, TEXTMETRICW* metrics);
bool PlatFontTextExtent(HGDIOBJ font, LPCWSTR text, int count, SIZE* size);
// True when the handle was a font (now deleted).
bool PlatFontDelete(HGDIOBJ handle);

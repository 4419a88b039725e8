// The string and bitmap tables of the library.
#pragma once

#include "win/wintypes.h"

#include <cstddef>

struct StatStringRow {
    UINT id;
    const WCHAR* text;
};

struct StatBitmapRow {
    const char* name;
    const WCHAR* wideName;
    const BYTE* dib; // packed: BITMAPINFOHEADER, colour table, bits
    DWORD size;
};
constexpr size_t kStatBitmapCount = 73;
extern const StatBitmapRow kStatBitmaps[kStatBitmapCount];

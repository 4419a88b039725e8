// The library's own resources (strings in 16 languages, status bitmaps, version), carried in
// its resource directory.
#pragma once

#include "status/stat_strings.h"
#include "win/wintypes.h"

#include <cstddef>
#include <span>

// The UTF-16 text of string `id` in exactly `language`, or null when the library has none.
const WCHAR* StatFindString(UINT id, LANGID language, size_t* length);

// The rows of a string table the library is written in (English, German, Japanese), sorted by
// id; empty for a language whose texts are the English ones.
std::span<const StatStringRow> StatStringRows(LANGID language);

// The languages the string tables are written in.
extern const LANGID kStatLanguages[16];
// Whether the string tables are written in that language.
bool StatIsLanguage(LANGID language);

// The packed device-independent bitmap named `name` (BITMAPINFOHEADER, colour table, bits),
// or null.
const void* StatFindBitmap(const char* name, size_t* size);

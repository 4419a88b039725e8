// Small bounded operations on UTF-16 texts and paths: length, drive-path test, append, copy,
// prefix test and cut.
#pragma once

#include "win/windows.h"

#include <cstddef>

// Appends src to dst (capacity in characters, terminator included); FALSE and dst unchanged
// when the result would not fit.
BOOL WideAppend(WCHAR* dst, size_t capacity, const WCHAR* src);
// Copies src into dst; FALSE and dst emptied when it does not fit.
BOOL WideCopy(WCHAR* dst, size_t capacity, const WCHAR* src);
// Case-insensitive test that text begins with prefix (ASCII letters fold).
BOOL WideHasPrefixI(const WCHAR* text, const WCHAR* prefix);
// Cuts the path after its last backslash (the backslash stays); FALSE when there is none.
BOOL WideCutAfterLastSlash(WCHAR* path);

// Characters of a NUL-terminated text before its NUL.
inline size_t WideLength(const WCHAR* text) {
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}
// Whether a path begins with a drive ("X:"); false for null and empty paths.
inline bool WideIsDrivePath(const WCHAR* path) {
    return path && path[0] && path[1] == W(':');
}
// Whether a path is a full drive path: a letter, a colon and a backslash ("C:\...").
inline bool WideIsFullDrivePath(const WCHAR* path) {
    if (!path)
        return false;
    const WCHAR c = path[0];
    return ((c >= W('A') && c <= W('Z')) || (c >= W('a') && c <= W('z'))) && path[1] == W(':') &&
           path[2] == W('\\');
}

/*
 * Bounded edits and tests on NUL-terminated UTF-16 texts; a result that would not fit is refused,
 * not shortened.
 */
#include "common/base/wide_path.h"

namespace {
WCHAR foldAscii(WCHAR c) {
    return (c >= W('a') && c <= W('z')) ? static_cast<WCHAR>(c - 32) : c;
}
} // namespace

BOOL WideAppend(WCHAR* dst, size_t capacity, const WCHAR* src) {
    const size_t have = static_cast<size_t>(lstrlenW(dst));
    const size_t add = static_cast<size_t>(lstrlenW(src));
    // The extra one is the NUL: 3 characters added to 4 need a capacity of 8.
    if (have + add + 1 > capacity)
        return FALSE;
    for (size_t i = 0; i <= add; ++i)
        dst[have + i] = src[i];
    return TRUE;
}

BOOL WideCopy(WCHAR* dst, size_t capacity, const WCHAR* src) {
    if (capacity == 0)
        return FALSE;
    dst[0] = 0;
    return WideAppend(dst, capacity, src);
}

BOOL WideHasPrefixI(const WCHAR* text, const WCHAR* prefix) {
    // A shorter text fails at its NUL; an empty prefix matches any text.
    for (; *prefix; ++text, ++prefix)
        if (foldAscii(*text) != foldAscii(*prefix))
            return FALSE;
    return TRUE;
}

BOOL WideCutAfterLastSlash(WCHAR* path) {
    WCHAR* last = nullptr;
    for (WCHAR* p = path; *p; ++p)
        if (*p == W('\\'))
            last = p;
    if (!last)
        return FALSE;
    // "C:\a\b" becomes "C:\a\".
    last[1] = 0;
    return TRUE;
}

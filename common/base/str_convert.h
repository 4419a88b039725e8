// Conversion of single NUL-terminated strings between the current ANSI code page and UTF-16.
// Lengths are in characters of the destination; the caller supplies the destination.
#pragma once

#include "win/wintypes.h"

// Converts `source` into at most `length` wide characters, the last of them always NUL. A
// length of 0 or less means the source's length with its NUL.
WCHAR* StrAnsiToWide(WCHAR* destination, const char* source, int length);
// Converts `source` into at most `length` bytes, always NUL-terminated within them and never
// cutting a double-byte character in two. A length of 0 or less means the source's length in
// characters with its NUL.
char* StrWideToAnsi(char* destination, const WCHAR* source, int length);

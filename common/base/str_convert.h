// Text in the current ANSI code page and UTF-16: the lead-byte test, bounded conversions and
// the conversion of single NUL-terminated strings.
#pragma once

#include "win/wintext.h"
#include "win/wintypes.h"

#include <cstddef>
#include <cstdint>

// Whether the byte begins a double-byte character in the current ANSI code page.
inline bool StrIsLeadByte(uint8_t c) {
    return c >= 0x80 && IsDBCSLeadByteEx(GetACP(), c);
}

// Converts `sourceBytes` bytes of ANSI text into at most `wideChars` characters.
inline void StrMultiByteToWide(WCHAR* wide, size_t wideChars, const char* ansi,
                               size_t sourceBytes) {
    ULONG written = 0;
    RtlMultiByteToUnicodeN(wide, static_cast<ULONG>(wideChars * sizeof(WCHAR)), &written, ansi,
                           static_cast<ULONG>(sourceBytes));
}
// Converts `sourceChars` wide characters into at most `bytes` bytes of ANSI text.
inline void StrWideToMultiByte(char* ansi, size_t bytes, const WCHAR* wide, size_t sourceChars) {
    ULONG written = 0;
    RtlUnicodeToMultiByteN(ansi, static_cast<ULONG>(bytes), &written, wide,
                           static_cast<ULONG>(sourceChars * sizeof(WCHAR)));
}

// Whether every character below 0x80 is its own single byte both ways in the current ANSI code
// page (asked of the conversion once per code page): text of those characters alone converts
// by a plain copy.
bool StrAsciiConvertsAsIs();

// ---- Single NUL-terminated strings. Lengths are in characters of the destination; the caller
// supplies the destination.

// Converts `source` into at most `length` wide characters, the last of them always NUL. A
// length of 0 or less means the source's length with its NUL.
WCHAR* StrAnsiToWide(WCHAR* destination, const char* source, int length);
// Converts `source` into at most `length` bytes, always NUL-terminated within them and never
// cutting a double-byte character in two. A length of 0 or less means the source's length in
// characters with its NUL.
char* StrWideToAnsi(char* destination, const WCHAR* source, int length);

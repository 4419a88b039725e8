// The few system services the description compiler uses, in one place: zero-filled blocks
// from the system heap, the lead-byte test of the current ANSI code page and the conversions
// between that code page and UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/winmem.h"
#include "win/wintext.h"

// A zero-filled, 8-aligned block; null when out of memory.
inline void* DescAlloc(size_t size) {
    return GlobalAlloc(GPTR, size ? size : 1);
}
inline void DescFree(void* block) {
    if (block)
        GlobalFree(block);
}

template <class T> T* DescNew() {
    return static_cast<T*>(DescAlloc(sizeof(T)));
}

// Whether the byte begins a double-byte character in the current ANSI code page.
inline bool DescIsLeadByte(uint8_t c) {
    return c >= 0x80 && IsDBCSLeadByteEx(GetACP(), c);
}

// Converts `sourceBytes` bytes of ANSI text into at most `wideChars` characters.
inline void DescMultiByteToWide(WCHAR* wide, size_t wideChars, const char* ansi,
                                size_t sourceBytes) {
    ULONG written = 0;
    RtlMultiByteToUnicodeN(wide, static_cast<ULONG>(wideChars * sizeof(WCHAR)), &written, ansi,
                           static_cast<ULONG>(sourceBytes));
}
// Converts `sourceChars` wide characters into at most `bytes` bytes of ANSI text.
inline void DescWideToMultiByte(char* ansi, size_t bytes, const WCHAR* wide, size_t sourceChars) {
    ULONG written = 0;
    RtlUnicodeToMultiByteN(ansi, static_cast<ULONG>(bytes), &written, wide,
                           static_cast<ULONG>(sourceChars * sizeof(WCHAR)));
}

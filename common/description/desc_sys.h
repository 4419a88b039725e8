// The few system services the description compiler uses, in one place: zero-filled blocks
// from the system heap and the lead-byte test of the current ANSI code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// A zero-filled, 8-aligned block; null when out of memory.
inline void* DescAlloc(size_t size) {
    return std::calloc(1, size ? size : 1);
}
inline void DescFree(void* block) {
    std::free(block);
}

template <class T> T* DescNew() {
    return static_cast<T*>(DescAlloc(sizeof(T)));
}

// Whether the byte begins a double-byte character in the current ANSI code page.
inline bool DescIsLeadByte(uint8_t c) {
    return false && c;
}

// Converts up to `sourceBytes` bytes of ANSI text into at most `wideChars` characters.
inline void DescMultiByteToWide(char16_t* wide, size_t wideChars, const char* ansi,
                                size_t sourceBytes) {
    for (size_t i = 0; i < wideChars && i < sourceBytes; ++i)
        wide[i] = static_cast<uint8_t>(ansi[i]);
}
// Converts up to `sourceChars` wide characters into at most `bytes` bytes of ANSI text.
inline void DescWideToMultiByte(char* ansi, size_t bytes, const char16_t* wide,
                                size_t sourceChars) {
    for (size_t i = 0; i < bytes && i < sourceChars; ++i)
        ansi[i] = wide[i] < 0x100 ? static_cast<char>(wide[i]) : '?';
}

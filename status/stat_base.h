// Shared helpers of the status library: the last-error convention, memory, byte access, the
// selected language and the localized string lookup.
#pragma once

#include "interfaces/qk770d64.h"
#include "win/windows.h"

#include <cstring>

// Inside the library (the public codes are in qk770d64.h).
constexpr DWORD kStatErrSyntax = 13; // a reply breaks the PJL grammar
constexpr DWORD kStatErrMemory = ERROR_NOT_ENOUGH_MEMORY;

// Sets the thread's last error and returns the matching 1/0 result.
inline BOOL StatResult(DWORD error) {
    SetLastError(error);
    return error == 0 ? TRUE : FALSE;
}

// Zero-filled, fixed system memory; freed by whoever receives it with GlobalFree.
void* StatAlloc(size_t bytes);
void StatFree(void* block);
// Grows (or shrinks) a block from StatAlloc; new bytes are zero. Null when memory fails (the
// old block stays valid).
void* StatRealloc(void* block, size_t bytes);

// Byte helpers for records laid out by offset.
inline DWORD StatReadU32(const void* base, size_t offset) {
    DWORD v;
    std::memcpy(&v, static_cast<const BYTE*>(base) + offset, sizeof v);
    return v;
}
inline const void* StatReadPtr(const void* base, size_t offset) {
    const void* v;
    std::memcpy(&v, static_cast<const BYTE*>(base) + offset, sizeof v);
    return v;
}
inline void StatWriteU32(void* base, size_t offset, DWORD v) {
    std::memcpy(static_cast<BYTE*>(base) + offset, &v, sizeof v);
}

// Copies text into a fixed field of `size` bytes, NUL-terminated; a longer text is cut to at
// most size - 1 bytes without splitting a double-byte character of the selected language.
void StatCopyField(char* field, size_t size, const char* text);
// The same for the first `length` bytes of text.
void StatCopyField(char* field, size_t size, const char* text, size_t length);

// The selected language (initially the user's default, 0x0400).
LANGID StatLanguage();
void StatSetLanguage(LANGID language);
// The ANSI code page of the selected language, or 0 when it has none.
UINT StatCodePage();
// Length of the longest prefix of text[0..length) that fits in `room` bytes without cutting a
// double-byte character of the code page.
size_t StatFitPrefix(UINT codePage, const char* text, size_t length, size_t room);

// Loads string `id` of the selected language, converted to its code page, into buffer (NUL-
// terminated, cut to fit whole characters). Returns 0, kStatErrLanguage or kStatErrNoText.
DWORD StatLoadString(UINT id, char* buffer, size_t size);

// A {code; string id} table, ended by code -1.
struct StatCodeString {
    LONG code;
    UINT stringId;
};

// The module handle kept at attach.
HINSTANCE StatModule();

// Internal to the platform stand-in: the ANSI code pages (1252, 932) and UTF-8, one
// character at a time.
#pragma once

#include "win/wintypes.h"

#include <string>

// CP_ACP, CP_OEMCP and CP_THREAD_ACP resolved; 0 for any other code page.
UINT PlatResolveCodePage(UINT codePage);
bool PlatIsLeadByte(UINT codePage, uint8_t byte);
// The default character of a code page in each direction.
char16_t PlatDefaultUnicodeChar(UINT codePage);

// Decodes the character at p (n > 0 bytes left) into one or two UTF-16 units; returns the
// bytes used. *valid is false when the bytes do not form a character of the code page (the
// default character then stands for them).
size_t PlatDecodeChar(UINT codePage, const uint8_t* p, size_t n, char16_t out[2], int* units,
                      bool* valid);
// Encodes one code point into out (up to 4 bytes); returns the byte count, 0 when the code
// page has no such character.
int PlatEncodeChar(UINT codePage, char32_t c, uint8_t out[4]);

// Whether every character below 0x80 is its own single byte both ways in the code page.
bool PlatAsciiIsIdentity(UINT codePage);

// Whole-string helpers in the ANSI code page (best effort, default characters as needed).
// Code page 0 is the ANSI code page; CP_UTF8 serves host file names.
std::u16string PlatDecodeAnsi(const char* text, UINT codePage = 0);
std::string PlatEncodeAnsi(const char16_t* text, UINT codePage = 0);

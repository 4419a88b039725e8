// Private-profile (INI) files. Files are ANSI text in the current code page (a file that
// starts with a UTF-16 byte-order mark stays UTF-16); sections and keys match without regard
// to case; a name without a folder lies in the Windows folder. Every write rewrites the whole
// file atomically, so a reader never sees half a file.
#pragma once

#include "win/wintypes.h"

extern "C" {
// Value of a key; with a null section the section names, with a null key the key names of the
// section (each terminated, the list ending in an empty name). Copies at most size - 1
// characters and answers their number; a list that does not fit answers size - 2. A missing
// key gives the default (without its trailing blanks).
DWORD WINAPI GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue,
                                      LPWSTR returned, DWORD size, LPCWSTR fileName);
// The number at the start of the value (decimal, optional sign), 0 when it holds no number,
// the default when the key is missing or empty.
UINT WINAPI GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName);
// A null key deletes the section, a null value the key. All arguments null (or a null
// section, key and value with a file name) only flush and answer FALSE.
BOOL WINAPI WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value,
                                       LPCWSTR fileName);
// The lines "key=value" of a section, each terminated, the list ending in an empty line.
DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR section, LPWSTR returned, DWORD size,
                                       LPCWSTR fileName);
// Replaces the whole section by the given lines (a list of terminated "key=value" texts
// ending in an empty text); a null list deletes the section.
BOOL WINAPI WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR lines, LPCWSTR fileName);
DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR returned, DWORD size, LPCWSTR fileName);
}

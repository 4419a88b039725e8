// Single values of an INI file by section and key, as the settings files and the settings INI
// keep them: a section name holding "[" or "]" is read and written under its transformed name
// (StoreIniSectionName), and a written value stays on one line.
#pragma once

#include "win/windows.h"

// An integer of the INI at `path` (the default when missing).
int SetFileReadInt(const WCHAR* section, const WCHAR* key, int defaultValue, const WCHAR* path);
// A text of the INI at `path` into `buffer` (`size` characters; the default when missing);
// its length.
int SetFileReadString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue,
                      WCHAR* buffer, DWORD size, const WCHAR* path);
// Writes one value (kept on one line) and flushes; a null key deletes the section, a null
// value the key. 1 on success.
int SetFileWriteString(const WCHAR* section, const WCHAR* key, const WCHAR* value,
                       const WCHAR* path);

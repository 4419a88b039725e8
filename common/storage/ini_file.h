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
// value the key. 1 on success; a failure is noted for the operation's watch (store_writes.h).
//
// The file keeps the section name whole where the ANSI code page cannot hold it (a printer named
// in another script): a new file starts as UTF-16 text, and an ANSI file is first rewritten as
// UTF-16 text, what it holds read as the profile calls read it and each section kept under the
// name's code-page form taking the name itself. Files of Unicode text, and names the code page
// holds, stay as they are.
int SetFileWriteString(const WCHAR* section, const WCHAR* key, const WCHAR* value,
                       const WCHAR* path);
// Replaces a whole section with `lines` (as WritePrivateProfileSectionW takes them; null deletes
// the section) and flushes, the name kept whole as SetFileWriteString keeps it. 1 on success; a
// failure is noted as SetFileWriteString notes it.
int SetFileWriteSection(const WCHAR* section, const WCHAR* lines, const WCHAR* path);

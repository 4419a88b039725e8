// The platform calls that a context creation served from the cache makes: with GCC, called
// through their table entries without a stub each (a stub is one more line of code for a
// hit to reach). Included by the files that make those calls on a hit. On Windows an imported
// call goes through its table entry already.
#pragma once

#include "win/windows.h"

#if defined(__GNUC__) && !defined(__clang__) && defined(__ELF__)
extern "C" {
[[gnu::noplt]] BOOL WINAPI GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size,
                                       LPDWORD needed);
[[gnu::noplt]] BOOL WINAPI GetUserNameW(LPWSTR buffer, LPDWORD size);
[[gnu::noplt]] BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info);
[[gnu::noplt]] DWORD WINAPI GetTickCount();
[[gnu::noplt]] void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs);
[[gnu::noplt]] void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs);
}
#endif

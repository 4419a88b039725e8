// Time services: the tick counter, the system and local clocks and file times. The clocks
// are the simulated machine's (qorv/environment.h sets them).
#pragma once

#include "win/wintypes.h"

extern "C" {
DWORD WINAPI GetTickCount(); // milliseconds, wrapping at 32 bits
ULONGLONG WINAPI GetTickCount64();
void WINAPI GetLocalTime(LPSYSTEMTIME time);
void WINAPI GetSystemTime(LPSYSTEMTIME time);
void WINAPI GetSystemTimeAsFileTime(LPFILETIME time);
BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
BOOL WINAPI FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b); // -1, 0, 1
void WINAPI Sleep(DWORD milliseconds);
}

// Visual styles (UxTheme) and the common controls' version, as the libraries bind them by
// name from the system's libraries.
#pragma once

#include "win/wintypes.h"

using HTHEME = void*;

// The version record of DllGetVersion: its size (20) is set by the caller.
typedef struct _DLLVERSIONINFO {
    DWORD cbSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformID;
} DLLVERSIONINFO;
static_assert(sizeof(DLLVERSIONINFO) == 20);

// The tab control's pane (part 9) of the "Tab" class.
#define TABP_PANE 9

using DLLGETVERSIONPROC = HRESULT(CALLBACK*)(DLLVERSIONINFO* info);

// Colour management as a printer driver uses it: colour profiles opened from memory and the
// transforms made from them.
#pragma once

#include "win/wintypes.h"

using HPROFILE = HANDLE;
using HTRANSFORM = HANDLE;

typedef struct _PROFILE {
    DWORD dwType;
    PVOID pProfileData;
    DWORD cbDataSize;
} PROFILE;
#define PROFILE_FILENAME 1
#define PROFILE_MEMBUFFER 2
#define PROFILE_READ 1
#define PROFILE_READWRITE 2

// The application's logical colour space; the stand-in does not read it.
typedef struct tagLOGCOLORSPACEW LOGCOLORSPACEW;

extern "C" {
// A profile of an ICC header (at least 128 bytes, "acsp" at byte 36) from memory; null with
// ERROR_INVALID_PARAMETER otherwise.
HPROFILE WINAPI OpenColorProfileW(PROFILE* profile, DWORD access, DWORD share, DWORD creation);
BOOL WINAPI CloseColorProfile(HPROFILE profile);
// A transform to an open destination profile; null with ERROR_INVALID_HANDLE for a profile that
// is not open.
HTRANSFORM WINAPI CreateColorTransformW(LOGCOLORSPACEW* colourSpace, HPROFILE destination,
                                        HPROFILE target, DWORD flags);
BOOL WINAPI DeleteColorTransform(HTRANSFORM transform);
}

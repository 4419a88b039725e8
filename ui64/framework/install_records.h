// Keeping a terminal-server user's copy of a printer's settings in step with the shared one:
// the install kind from the two install records, and the one-time corrections that move
// older per-user layouts into the current one.
#pragma once

#include "win/windows.h"

// Install kinds.
enum : int {
    kInstallKindCurrent = 0,
    kInstallKindFullCopy = 1,   // no per-user INI, no install time, or one older than the first
    kInstallKindNewer = 2,      // the shared installation is newer
    kInstallKindAdminNewer = 3, // the same, and an administrator changed the printer
};
// 1 with the kind, 0 (kind 0) when a path cannot be built.
int SetupGetInstallKind(HANDLE printer, int* kind, const PRINTER_INFO_2W* info);

// Correction states.
enum : int {
    kCorrectNothing = 0,
    kCorrectError = 1,
    kCorrectRun = 2,
    kCorrectImpossible = 3, // the user needs a full copy
};
// Per-user lists whose files still lie in the shared folder.
int SetupNeedsTsIniCorrection(HANDLE printer, const PRINTER_INFO_2W* info);
int SetupCorrectTsIni(HANDLE printer, const PRINTER_INFO_2W* info);
// Settings kept under the LocalAppDataLow folder moved into the user's settings folder. 1 done
// or nothing to do, 0 without memory.
int SetupCorrectLocalLowIni(HANDLE printer, const PRINTER_INFO_2W* info);

// Client-side rendering: the tests that tell an export it runs for a printer without a
// published name or for a client-side copy of a printer ("\\CSR|..."), the clean-up of what
// such runs leave behind (INI sections named after the client-side printer, values of the
// job-code registry keys named the same way), and the one-time correction of the settings INI.
#pragma once

#include "win/windows.h"

// ---- Tests of the export bracket.

// 1 when on Vista or later the printer's published "printerName" (key "DsSpooler", 260 bytes)
// cannot be read; 0 otherwise and for a null handle.
int UiLacksPublishedPrinterName(HANDLE printer);
// 1 when on Vista or later the printer's name begins with "\\CSR|" (any case); the information
// is fetched (and freed) when none is given.
int UiIsClientRenderingPrinter(HANDLE printer, const PRINTER_INFO_2W* info);

// ---- Clean-up.

enum CsrEvent : int {
    kCsrEventInitialise = 0,
    kCsrEventAddConnection = 1,
    kCsrEventUpgrade = 2,
    kCsrEventConvert = 3,
    kCsrEventEndPublished = 4,
    kCsrEventEndClientRendering = 5,
};
// Runs the clean-up steps of an event; 0 after them, 1 for a null handle or no information.
int SetupCleanClientRendering(HANDLE printer, const PRINTER_INFO_2W* info, int writeMarker,
                              int event);
// Event 4 under the session mutex / event 5; 0 when they ran, 1 otherwise.
int SetupEndExportForPublished(HANDLE printer, const PRINTER_INFO_2W* info);
int SetupEndExportForClientRendering(HANDLE printer, const PRINTER_INFO_2W* info);

// ---- Job-code registry values ("SOFTWARE\TOLVA\JOBCODE\<name>").

// Deletes every value of the key whose name begins with "\\CSR|" (exact case), enumerating
// again from the start after each deletion. 0 when the key cannot be opened or queried.
int SetupDeleteCsrValues(const WCHAR* subKey, HKEY root);
// The eight user keys (HKCU) / three driver keys (HKLM) in order; stops at the first key that
// cannot be opened.
void SetupCleanJobCodeUserKeys();
void SetupCleanJobCodeDriverKeys();
// Deletes the value named after the printer under every user / driver key.
void SetupDeleteJobCodeUserValues(const WCHAR* printerName);
void SetupDeleteJobCodeDriverValues(const WCHAR* printerName);
// 1 when the value was deleted.
int SetupDeleteRegValue(const WCHAR* subKey, HKEY root, const WCHAR* valueName);

// ---- The one-time correction of a settings INI (mode 1 per-user, else shared).

// 0 nothing to do (no information, no INI, or marker "CSRIniCorrectDone" of "COMMON" present),
// 2 the correction must run, 1 error (no path).
int SetupNeedsCsrIniCorrection(HANDLE printer, const PRINTER_INFO_2W* info, int mode);
// Drops the client-side sections from the settings INI and the ".rsr" files beside it; the
// marker is written (writeMarker 1) or deleted (0) when at least one ".rsr" file was found and
// every file was corrected. 0 done, 1 error (no path).
int SetupCorrectCsrIni(HANDLE printer, const PRINTER_INFO_2W* info, int mode, int writeMarker);
// Rewrites the file without its sections whose names begin with "\\CSR|", keeping double-byte
// characters whole. 1 when it was read (and, when needed, written).
int SetupRemoveCsrSections(const WCHAR* path);
// The same on the batch INI (batch 1) or the qorvuser INI of the printer's shared folder; 0 on
// success, 1 without the folder.
int SetupRemoveCsrSectionsOf(HANDLE printer, const PRINTER_INFO_2W* info, int batch);

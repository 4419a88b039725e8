// The user's defaults decided when a printer is set up and when its sheets first open for a
// user (display language, paper, unit, user code, from "qorvuser.ini" or the user's locale),
// and the install keys of the settings INI (job-merge and preview paths, default settings
// file, preset refresh).
#pragma once

#include "win/windows.h"

struct SettingsContext;

// Decides the user defaults and writes rdmLanguageID, rdmDspLanguageID, rdmDspUnit, rdmLocaleID
// and dmPaperSize.
void SetupApplyUserDefaults(const WCHAR* section, SettingsContext* ctx);
// 1 when it took over the defaults of "qorvuser.ini" (then marked taken over), else 0.
int SetupReadUserDefaults(const WCHAR* section, SettingsContext* ctx);
// The language, paper, unit and country group of the user's locale into the work area; 1.
int SetupLocaleUserDefaults(const WCHAR* section, SettingsContext* ctx);
// Records the context's language, paper and unit as the defaults to take over and takes them
// over at once; 1, 0 when the file's path cannot be built.
int SetupRecordUserDefaults(const WCHAR* section, SettingsContext* ctx);
// The user code of the printer's section of "qorvuser.ini": mode 2 clears the flags; mode 0
// clears flags and code, then (like mode 1) writes the context's code when it is on and not
// empty, mode 1 also as the most recently used one. 1 when a code was written (mode 2: 1).
int SetupWriteUserCodeIni(const WCHAR* section, int mode, SettingsContext* ctx);

// Install-key modes.
enum : int {
    kInstallKeysInstall = 0,
    kInstallKeysDefaultRst = 1,
    kInstallKeysUpdate = 2,
    kInstallKeysBatchRst = 3,
    kInstallKeysBatchOnly = 4,
};
// Writes the install keys of the mode into the printer's section of the settings INI; 1, or 0
// when a path, the printer name or a required value is missing.
int SetupWriteInstallKeys(SettingsContext* ctx, int mode, const WCHAR* value);
// "DrvDefJobMergePath" and "DrvDefPreviewPath" of the per-user settings INI: the per-user
// folder + "\RMP" and + "\PREVIEW"; 1 on success.
int SetupWriteDefaultJobPaths(HANDLE printer);

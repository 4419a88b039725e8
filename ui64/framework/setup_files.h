// Files of a printer's settings world: the files the model INI lists, the default preset and
// quality lists of a default-settings list file, and the copies a terminal-server user gets of
// the printer's settings files and lists.
#pragma once

#include "win/windows.h"

struct SettingsContext;

// The model INI's listed files, then the default preset and quality lists of its
// "DefaultRst". Flags 0 at initialisation, 0x1000 at updates. 1, or 0 without memory.
int SetupInstallModelFiles(SettingsContext* ctx, DWORD flags);
// "Installfiles%u" (1 .. "NumInstallfiles") of the section, each copied into place from the
// driver folder when the target is older or missing. 1.
int SetupInstallListedFiles(const WCHAR* listFile, const WCHAR* section, SettingsContext* ctx);
// The quality twin of the default presets: "Defqualityfiles%u" of the list file's section.
// Flag 1 rebuilds the quality list, 2 refreshes the files, 0x10 copies them in, 0x20 deletes
// the user's copies, 0x100 marks the list file ("DrvInstQualityDone"). 1 unless a refresh
// failed or the settings INI has no drive path (0).
int SetupInstallDefaultQualityFiles(const WCHAR* listFile, const WCHAR* section, DWORD flags,
                                    SettingsContext* ctx);

// 1 when the file's "RstVersion" (region section) is missing (then *missing := 1) or of another
// major version than the driver's settings version; 0 when the major versions agree.
int SetupCheckRstVersion(const WCHAR* file, DWORD reserved, int* missing, SettingsContext* ctx);

// The companion files of the printer's presets (".rsd") and qualities (".rsq") from the shared
// folder into the user's settings folder, copied as the user. 1 when the user's folder and the
// shared settings INI's path could be made.
int SetupCopySettingsFiles(HANDLE printer);
// With a batch installation's settings in the shared settings INI: those settings and the
// preset and quality lists of the shared settings INI into the user's, with each listed file's
// sections written into the user's copy, the entries the user made kept after them. 0 when it
// ran (or had nothing to copy, or no printer information), 1 when a path could not be made.
int SetupCopyBatchSettingsToUser(HANDLE printer, const PRINTER_INFO_2W* info,
                                 const DRIVER_INFO_3W* driverInfo);

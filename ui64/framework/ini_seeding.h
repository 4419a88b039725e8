// The sections of a printer's settings INI that the driver seeds from its model INI (the ten
// custom sizes, the stamps, the version mark and the bidi switches): seeding at set-up and
// after a major version change, repair of incomplete sections, the sections of the default
// settings files, and the refresh of the lists after a driver update.
#pragma once

#include "win/windows.h"

struct SettingsContext;

// Seeds when the settings INI is missing or its version mark is of another major version; 1,
// or 0 when the printer name or the region code is missing.
int SetupSeedSettingsIni(const WCHAR* settingsIni, const WCHAR* modelIni, SettingsContext* ctx);
int SetupCopyRstVersion(const WCHAR* settingsIni, const WCHAR* modelIni, SettingsContext* ctx);
// "TOLVAINFO" of section "PrinterInformation"; 1.
int SetupCopyPrinterInformation(const WCHAR* targetIni, const WCHAR* sourceIni);
// The sizes of the model INI's default settings file into the settings INI, then the model
// INI marked "BatchInstallDone" with its time kept; 0 without a default file, or in mode 1
// when the model INI cannot be opened.
int SetupApplyDefaultRstSizes(const WCHAR* settingsIni, const WCHAR* modelIni, SettingsContext* ctx,
                              const DRIVER_INFO_3W* driverInfo, int mode);
// The model INI's "DefaultRst" completed against the driver folder (kPathChars); 0 without one.
int SetupModelDefaultRstPath(SettingsContext* ctx, WCHAR* path);
// Writes one INI value and puts the file's last-write time back. Mode 1 writes only into a
// file that opens (0 otherwise); mode 0 creates a missing one.
int SetupWriteIniKeepTime(const WCHAR* section, const WCHAR* key, const WCHAR* value,
                          const WCHAR* path, int mode);
// Rebuilds incomplete size and stamp sections from the model INI's defaults; 1, or 0 when a
// path is missing.
int SetupRepairSizeAndStampSections(SettingsContext* ctx);
// Gives each default settings file its "condition", "disable" and region sections from the
// master file; 1.
int SetupSplitDefaultFileSections(SettingsContext* ctx);
// After a driver update: device settings, install keys and every list rewritten; 1.
int SetupRefreshLists(HANDLE printer, SettingsContext* ctx);

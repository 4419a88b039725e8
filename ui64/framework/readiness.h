// Readiness of a printer's settings world before an export works on it, the initialisation of
// a new printer's settings and the install record that stamps a settings INI.
#pragma once

#include "win/windows.h"

struct SettingsContext;

// Flags bit 0 asks for the first-use check of a connection. 1 ready, 0 the export fails.
int SetupEnsurePrinterReady(HANDLE printer, int flags, const PRINTER_INFO_2W* info,
                            const DRIVER_INFO_3W* driverInfo);
// 1 for a local printer; for a connection with its own client folder the stored-settings
// upgrade's answer; 0 when the user has no folder.
int SetupCheckConnectionSettings(HANDLE printer, const PRINTER_INFO_2W* info,
                                 const DRIVER_INFO_3W* driverInfo);

// Install types of SetupInitPrinterSettings.
enum : int {
    kInstallFirstDefault = 0, // the first driver default of a new printer
    kInstallInitialise = 1,   // the initialise event and the upgrade of a conversion
    kInstallConnection = 2,
    kInstallBatch = 5,
    kInstallUser = 6,
    kInstallFirstUse = 7,
};
// Builds the printer's settings world; with type 0 and a buffer, the new default device mode
// (1,236 bytes) is copied into it. 1, or 0 when no context could be created.
int SetupInitPrinterSettings(HANDLE printer, void* devmode, int type, const PRINTER_INFO_2W* info,
                             const DRIVER_INFO_3W* driverInfo);

// Brings the stored settings of a settings INI section (null: the printer's shared settings
// INI and section) up to the driver: a missing or other major "RstVersion" reinitialises the
// printer as a connection; then "RstVersion" and "DrvInstVersion" are written. 1, or 0 when
// no context could be made.
int SetupUpgradeStoredSettings(HANDLE printer, const WCHAR* iniPath, const WCHAR* section,
                               const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driverInfo);
// Brings a terminal-server user's copy up to the shared one for the install kind (1, 3 and 4 a
// full per-user initialisation; others by the versions of the region sections). 1, or 0 when
// a step that must succeed failed.
int SetupUpdateUserSettings(HANDLE printer, int kind, const PRINTER_INFO_2W* info,
                            const DRIVER_INFO_3W* driverInfo);
// The model INI's install-time information into the shared settings INI (perUser 1: the
// context's); without a context one is made with the flags. 1, or 0 without a context.
int SetupCopyModelIniInfo(HANDLE printer, WORD createFlags, int versionOnly, SettingsContext* ctx,
                          const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driverInfo);
int SetupCopyModelIniInfoEx(HANDLE printer, WORD createFlags, int versionOnly, SettingsContext* ctx,
                            const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driverInfo,
                            int perUser);

// Stamps the settings INI of the mode (1 per-user, 2 shared and first installation, else
// shared) with the local time, the install type and the driver version; only in
// terminal-server mode (1 at once outside it). 0 when the path cannot be built.
int SetupWriteInstallRecord(HANDLE printer, int type, int mode, const PRINTER_INFO_2W* info,
                            const DRIVER_INFO_3W* driverInfo);

// A local printer found under a new name (its recorded "QORVPrinterName" differs): the shared
// settings INI takes the install keys, the default bundle, repaired size and stamp sections and
// the user defaults under the new name, the bidi INI's section of the old name is copied to
// the new one, the settings INI is stamped as a first installation and the new names are
// recorded. 1 when it did so; 0 for a connection, a printer with a "ClientName", or an
// unchanged name.
int SetupHandleClientNameChange(SettingsContext* ctx, const PRINTER_INFO_2W* info,
                                const DRIVER_INFO_3W* driverInfo);

// Printer-data values naming the printer and its driver as set up ("QORVPrinterName",
// "DriverName"); 1 when written.
int StoreWritePrinterName(HANDLE printer, const PRINTER_INFO_2W* info);
int StoreWriteDriverName(HANDLE printer, const PRINTER_INFO_2W* info);

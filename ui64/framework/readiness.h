// Readiness of a printer's settings world before an export works on it, the initialisation of
// a new printer's settings and the install record that stamps a settings INI.
#pragma once

#include "win/windows.h"

// Flags bit 0 asks for the first-use check of a connection. 1 ready, 0 the export fails.
int SetupEnsurePrinterReady(HANDLE printer, int flags, const PRINTER_INFO_2W* info,
                            const DRIVER_INFO_3W* driverInfo);
// 1 for a local printer; for a connection the answer of its stored-settings check.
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

// Stamps the settings INI of the mode (1 per-user, 2 shared and first installation, else
// shared) with the local time, the install type and the driver version; only in
// terminal-server mode (1 at once outside it). 0 when the path cannot be built.
int SetupWriteInstallRecord(HANDLE printer, int type, int mode, const PRINTER_INFO_2W* info,
                            const DRIVER_INFO_3W* driverInfo);

// A local printer found under a new name (its recorded "QORVPrinterName" differs): the
// shared settings INI is stamped as a first installation and the new names are recorded. 1
// when it did so; 0 for a connection, a printer with a "ClientName", or an unchanged name.
int SetupHandleClientNameChange(HANDLE printer, const PRINTER_INFO_2W* info,
                                const DRIVER_INFO_3W* driverInfo);

// Printer-data values naming the printer and its driver as set up ("QORVPrinterName",
// "DriverName"); 1 when written.
int StoreWritePrinterName(HANDLE printer, const PRINTER_INFO_2W* info);
int StoreWriteDriverName(HANDLE printer, const PRINTER_INFO_2W* info);

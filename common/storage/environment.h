// What the core knows about the printer and driver it runs for: what the spooler tells
// (printer_info.h), and the settings-INI, model-INI and resource-library paths built on it and
// on the driver's folders. Context answers are cached in the work area.
#pragma once

#include "common/storage/printer_info.h"
#include "win/windows.h"

struct SettingsContext;

// The settings INI of the printer's data folder (mode 1: of the user's folder) without a
// context; 1 when built.
int PathGetSettingsIniForPrinter(WCHAR* dst, int mode, HANDLE printer);

// Context paths; the results point into the context's work area.
const WCHAR* PathGetSettingsIni(SettingsContext* ctx);
const WCHAR* PathGetSettingsIniEx(SettingsContext* ctx, const PRINTER_INFO_2W* printerInfo,
                                  const DRIVER_INFO_3W* driverInfo);
const WCHAR* PathGetModelIni(SettingsContext* ctx);
// The region's user-interface resource library: the driver folder and the described name with
// the two characters before its extension replaced by the region code. Like the driver-folder
// file, valid until the next call of either.
const WCHAR* PathGetRegionResource(SettingsContext* ctx);

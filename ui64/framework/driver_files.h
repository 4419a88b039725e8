// Printer-data values that name the driver's companion files, rewritten after every set-up
// and driver upgrade so the graphics library and the maker's tools find them.
#pragma once

#include "win/windows.h"

struct SettingsContext;

// "SPLUserModePrinterDriver" and "DriverIniFileName" from the model record (each only when it
// names one), then "DriverGRFileName" and "DriverEDFileName". 1 when the first two writes that
// were made succeeded.
int StoreWriteDriverFileNames(HANDLE printer, SettingsContext* ctx);
// The file name of the graphics library (the driver path of the driver information); 0 when
// the path is missing or holds no backslash.
int StoreWriteGrFileName(SettingsContext* ctx);
// "DriverEDFileName" of section "DriversFileName" of the model INI (at most 26 characters,
// empty when missing); the write's result.
int StoreWriteEdFileName(SettingsContext* ctx);

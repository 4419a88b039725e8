// The sections of the settings INI and the settings files that a context's printer and region
// name (work-area strings), and the list section of the settings INI.
#pragma once

#include "win/windows.h"

struct SettingsContext;

// The printer's own section of the settings INI (its printer name after the transform).
const WCHAR* SetFileGetPrinterSection(SettingsContext* ctx);
// The section of the context's region code.
const WCHAR* SetFileGetRegionSection(SettingsContext* ctx);
// The section of a default settings file: the region section.
const WCHAR* SetFileGetDefaultSection(SettingsContext* ctx);
// The section of the colour-matching profile list: the region code.
const WCHAR* SetFileGetCmmSection(SettingsContext* ctx);
// The list section of the settings INI (favourite settings, quality sets): the printer's name
// as the spooler gives it, else the device name.
const WCHAR* ListGetSection(SettingsContext* ctx);

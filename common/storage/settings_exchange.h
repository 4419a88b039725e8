// A context's settings exchanged with a settings file: a plain load brings the user lists and
// the device mode in line with the settings it took, and a plain save writes what the user
// lists hold for the current settings with them.
#pragma once

#include "common/storage/settings_file.h"
#include "win/windows.h"

struct SettingsContext;

// Loads a settings file into the context with the transfer flags; 1 when its settings were
// taken (the load result tells why not, ItemGetLoadResult).
int PresetLoadSettingsFile(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* ctx);
// Saves the context into a settings file with the transfer flags; 1 when written whole.
int PresetSaveSettingsFile(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* ctx);

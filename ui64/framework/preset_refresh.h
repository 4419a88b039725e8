// The favourite settings list rebuilt against the driver's default settings files, and its
// one-time refresh after a printer was set up (asked at the first opening of a sheet).
#pragma once

#include "win/windows.h"

struct SettingsContext;

// Drops the stored entries that no longer pass and installs the default files again. With
// `ask` the user may keep the list as it is when entries would leave it. 1 when the list was
// rebuilt, 0 when it stayed (no default list, a broken one, or the user declined).
int ListCollectPresetEntries(SettingsContext* ctx, int ask);
// Once per printer and settings INI ("PresetRefresh"): mode 0 at a document sheet's opening
// (information box and the options dialog; the list is rebuilt when the dialog was applied),
// 1 silently, 2 with the information box only. Always 1.
int SetupRefreshPresetsOnce(SettingsContext* ctx, int mode);

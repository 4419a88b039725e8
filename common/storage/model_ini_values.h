// Settings read from the model INI: the driver id and the model name.
#pragma once

#include "win/windows.h"

struct SettingsContext;

// Key 684 rdmDriverID := "DriverID" of the driver's section in the model INI (0 without a
// drive path).
void ItemLoadDriverId(SettingsContext* context);
// The model name from the model INI into `buffer` (33 characters); null when empty.
const WCHAR* EnvGetModelName(SettingsContext* ctx, WCHAR* buffer);

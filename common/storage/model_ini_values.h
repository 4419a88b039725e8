// Settings read from the model INI: the driver id.
#pragma once

struct SettingsContext;

// Key 684 rdmDriverID := "DriverID" of the driver's section in the model INI (0 without a
// drive path).
void ItemLoadDriverId(SettingsContext* context);

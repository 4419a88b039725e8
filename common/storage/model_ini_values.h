// Settings read from the model INI and the settings INI: the driver id and the chapter limits.
#pragma once

struct SettingsContext;

// Key 684 rdmDriverID := "DriverID" of the driver's section in the model INI (0 without a
// drive path).
void ItemLoadDriverId(SettingsContext* context);

// Keys 994 wdmChapterMax and 995 wdmChapterTrayMax from the printer's section of the
// settings INI, under each item's current value name (0 when missing).
void ItemLoadChapterLimits(SettingsContext* context);

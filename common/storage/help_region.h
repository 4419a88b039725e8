// Region of the printer's help file, named by the two characters before its extension.
#pragma once

#include "win/wintypes.h"

struct SettingsContext;

// Region of the printer's "HelpFileName" (1 / "us" when it is missing).
WORD ItemGetHelpFileRegionId(SettingsContext* context);
const WCHAR* ItemGetHelpFileRegionCode(SettingsContext* context);

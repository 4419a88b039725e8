// Loading a settings file (rst, rsd, rsq, rsr) into a context: the choice of section, the
// keys a full load keeps, the repairs after it (custom sizes, stamp, platform fields, quality
// entry, locale, job-control values, device mode) and the load result.
#pragma once

#include "win/windows.h"

struct SettingsContext;

// Loads the file (a drive path) with the load flags; the context's settings change in place
// and nothing is pushed on the undo stack. 1 on success, 0 on failure; ItemGetLoadResult then
// tells 0 loaded, 1 header refused, 2 unreadable, 3 forbidden by the administrator's locks.
int PresetLoadRstFile(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* ctx);

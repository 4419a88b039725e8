// The printer-level keys kept beside the settings: in the driver's default list file when the
// device set-up is saved, and in the data folder's default-settings text after a settings file
// was saved or loaded.
#pragma once

#include "win/windows.h"

struct SettingsContext;

// The settings-file header and the printer-level keys (user-code keys left out) into a
// file's section; 1 when everything was written.
int SetupWriteDeviceKeys(const WCHAR* file, const WCHAR* section, SettingsContext* ctx);
// The printer-level keys into the region section of the model INI's default list file; 1 (also
// without such a file), 0 when a write failed.
int SetupSaveDefaultKeys(SettingsContext* ctx);
// The context's settings into section "QORVRsdSection" of "qorvdefs.txt" in the data folder
// (`file` is the settings file they came from). 1 or 0.
int SetupWriteDefaultKeysFile(HANDLE printer, const WCHAR* file, DWORD flags, SettingsContext* ctx);
// The same, written under the driver's name when the flags ask for nothing beyond a plain
// write (0x8002).
int SetupReloadDefaultKeys(HANDLE printer, const WCHAR* file, DWORD flags, SettingsContext* ctx);

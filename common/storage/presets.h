// Presets and the default settings files: the default files the driver ships (listed in the
// default list file) become favourite settings, checked against the current settings.
#pragma once

#include "common/storage/user_lists.h"
#include "win/windows.h"

#include <cstdint>

struct SettingsContext;

// One favourite-settings entry while the list is rebuilt.
struct PresetEntry {
    WCHAR defaultPath[260];
    WCHAR file[260];
    WCHAR name[513];
    WCHAR comment[513];
    int16_t drop;
};

// Flags of PresetInstallDefaults and SetFileAddListEntry.
enum : DWORD {
    kPresetAdd = 0x1,
    kPresetInstallFiles = 0x2,
    kPresetRefreshCopy = 0x10,
    kPresetDeleteCopy = 0x20,
    kPresetChecked = 0x40,
    kPresetKeepList = 0x80,
    kPresetInstall = 0x100,
    kPresetKeepCopy = 0x1000,
};

// The default list file the settings INI names ("DefaultRst"), canonical and confined; 0 and
// empty otherwise.
int PresetReadDefaultRstName(WCHAR* buffer, SettingsContext* ctx);
// Rebuilds the favourite-settings list: entries whose files no longer pass are dropped, the
// default files are installed again. When entries would be dropped, `confirmDrop` (when given)
// may refuse: then nothing changes and the result is 0.
int PresetSyncDefaultPresets(SettingsContext* ctx, int (*confirmDrop)(SettingsContext*) = nullptr);
// Installs the default files of the list file's section as favourite settings.
int PresetInstallDefaults(const WCHAR* listFile, const WCHAR* section, DWORD flags,
                          SettingsContext* ctx, int entryCount, const PresetEntry* entries);
// 1 when the file loads without raising an alert of the preset control; the context's
// settings stay as they were.
int PresetTestPresetFile(const WCHAR* path, SettingsContext* ctx);
// The entry whose file name matches `path` in its first eight characters; 1 when found.
int PresetFindEntryByFileName(const WCHAR* path, int count, const PresetEntry* entries, int* index);
// The "setname" and "setcomment" of a file's section (kPathChars each).
void PresetReadSetNames(const WCHAR* file, const WCHAR* section, WCHAR* name, WCHAR* comment);
// A text of an INI file (kPathChars); 1 when not empty.
int PresetReadIniString(const WCHAR* path, const WCHAR* section, const WCHAR* key, WCHAR* buffer);
// Writes an integer into an INI file; 1.
int PresetWriteIniInt(const WCHAR* path, const WCHAR* section, int value, const WCHAR* key);
// Adds a user copy to the favourite-settings list (with kPresetChecked only when it passes).
int SetFileAddListEntry(const WCHAR* settingsIni, const WCHAR* userCopy, const WCHAR* name,
                        const WCHAR* comment, DWORD flags, SettingsContext* ctx);
// Whether a user copy may be used: 1.
int SetFileIsUserFileUsable(const WCHAR* userCopy, SettingsContext* ctx);
// 1 when the settings INI of the data folder names a batch-install settings file
// ("BatchInstRst") for this printer.
int PresetHasBatchInstallFile(SettingsContext* ctx);

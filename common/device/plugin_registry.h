// The maker's plug-ins as they announce themselves, by category: subkeys of the machine-wide
// key "Software\TOLVA\QorvPlugins\CATEGORY" and the plug-in list file QORVPLUG.ini of the
// driver folder. Also the toolbar user-interface plug-in a printer lists.
#pragma once

#include "win/windows.h"

#include <cstdint>

struct SettingsContext;

// One registered plug-in; every text is ANSI in a heap block of its own and may be null.
struct PluginEntry {
    char* id;
    char* name;
    char* installPath;
    int32_t forceRaw;
    int32_t perPrinter;
};
struct PluginEntryList {
    uint32_t count;
    PluginEntry** entries;
};
struct PluginIdList {
    uint32_t count;
    char** ids;
};

// The identifier of the toolbar user-interface plug-in.
constexpr char kToolbarPluginId[] = "com.tolva.qorv.pindleui";
constexpr WCHAR kToolbarPluginIdW[] = W("com.tolva.qorv.pindleui");

// The plug-ins of a category (registry entries first, in enumeration order, then those only
// the list file names); null for none or on failure. `dir` is the driver folder without its
// trailing backslash.
PluginEntryList* PluginLoadCategory(const char* category, const char* dir);
int PluginFreeEntryList(PluginEntryList* list);
int PluginFreeIdList(PluginIdList* list);

// 1 when the printer's plug-in ids ("PluginIDCount", "PluginID%d") include the toolbar plug-in.
int PluginIsUiPluginBound(SettingsContext* ctx);
// 1 when the toolbar plug-in is registered in category "PindleUI" with an install path; the
// path is copied into `path` (260 bytes) when given. A path that does not fit counts as none.
int PluginGetUiPluginPath(SettingsContext* ctx, char* path);

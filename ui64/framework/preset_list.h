// The interface library's side of the preset list (favourite settings): selecting an entry
// (its file, name and comment), storing the current settings under an entry, a free user file
// name for a new entry, the write-protection test and the refresh after a driver update.
#pragma once

#include "win/windows.h"

#include <vector>

struct SettingsContext;
struct SettingItem;

constexpr int kPresetEntries = 16;
constexpr int kPresetNone = 118;       // rdmPresetNo without a favourite
constexpr int kPresetFirstValue = 119; // rdmPresetNo of entry 0

// Whether a change of the setting drops the chosen favourite, as the document sheet drops it:
// while a favourite is chosen and shown (rdmPresentUIMode 0), a change of any setting but the
// favourite's own name and comment, the mode switch, the log code and the chapter count, which
// the favourite does not hold.
bool ListChangeDropsPreset(SettingsContext* ctx, const SettingItem* item);
// No favourite is chosen any more: rdmPresetNo "no favourite", its name and comment emptied.
void ListDropPreset(SettingsContext* ctx);
// 1 unless the file's "Readonly" value (printer's section) is 1.
int ListPresetFileWritable(SettingsContext* ctx, const WCHAR* path);
// 0 for n outside 0..15, else whether the entry's file may be written.
int ListPresetWritable(SettingsContext* ctx, int n);
// The first user file (user0000.rst .. user9999.rst) of the settings folder that holds no
// settings of this printer, into `buffer` (1,025 characters); 0 and empty when all are used.
int ListNewPresetFileName(SettingsContext* ctx, WCHAR* buffer);
// The ANSI strings of wdmPresetName (37 bytes) and wdmPresetComment (513 bytes) in the current
// settings.
char* ListPresetNameBuffer(SettingsContext* ctx);
char* ListPresetCommentBuffer(SettingsContext* ctx);
// Loads entry "PresetList<n>": its file (or entry 0's, with a warning, when that one cannot
// be loaded), name, comment and stamp. Answers the cache's nonzero result, 1, or
// kPresetLoadedFirst when the entry's own file could not be loaded and entry 0's stands in.
constexpr int kPresetLoadedFirst = 2;
int ListLoadPresetEntry(SettingsContext* ctx, const WCHAR* entryKey);
// n in 0..15 loads the entry (answering as ListLoadPresetEntry); any other n empties the name
// and comment, loads nothing and answers 0.
int ListSelectPreset(SettingsContext* ctx, int n);
// Loads the region-default file (".rsd" in the data folder) of entry n.
int ListLoadPresetRegionDefaults(SettingsContext* ctx, int n);
int ListSavePresetEntry(SettingsContext* ctx, const WCHAR* entryKey);
int ListStorePresetText(SettingsContext* ctx, int n);
int ListSavePresetFile(SettingsContext* ctx, const WCHAR* entryKey);
int ListStorePresetFile(SettingsContext* ctx, int n);
// Makes the entry name a writable user file (a new one for an empty entry or a default ".rsr"
// file); 1 when the entry names one.
int ListEnsurePresetFile(SettingsContext* ctx, int n);
// Rewrites every entry in the current format (region defaults first, its own values over
// them), keeping "Readonly"; the settings are left as they were.
void ListRefreshPresets(SettingsContext* ctx);

// An entry of a favourites or quality list as a settings INI keeps it.
struct ListEntry {
    WString file, name, comment;
};
// The entries of the list (favourites, else qualities) of `section` that the user made: those
// whose file is no user copy of a default file (extension ".rsr").
std::vector<ListEntry> ListReadOwnEntries(const WCHAR* ini, const WCHAR* section, bool presets);
// Appends the entries whose files the list does not hold yet (favourites up to the list's 16);
// the count follows.
void ListAppendEntries(const WCHAR* ini, const WCHAR* section, bool presets,
                       const std::vector<ListEntry>& entries);

// The user setting lists of the settings INI: favourite settings (presets) with their value
// cache, quality sets, watermark stamps and the custom paper sizes (ten slots and the two
// user sizes).
#pragma once

#include "common/settings/work_area.h"
#include "win/windows.h"

#include <cstdint>

struct SettingsContext;

// ---- Favourite settings (presets).
// The most favourite settings a list holds.
constexpr int kMaxPresets = kPresetCacheBlocks;
// The number of favourite settings ("Count").
int ListGetPresetCount(SettingsContext* ctx);
// The settings file a list key of the list section names (kPathChars), canonical and inside
// the folders the driver may read (or, with `forWrite`, write); 0 and empty otherwise.
int ListReadEntryPath(SettingsContext* ctx, const WCHAR* key, WCHAR* path, int forWrite);
// The list key of entry n: "PresetList%d", with part 1 "...Name", part 2 "...Comment"
// (32 characters).
void ListFormatPresetKey(WCHAR* buffer, int n, int part);
// Loads the favourite settings file a list key names into the context.
void ListApplyPreset(SettingsContext* ctx, const WCHAR* presetKey);
// The same for entry n.
void ListApplyPresetByIndex(SettingsContext* ctx, int n);
// The value cache of the presets: operation 0 clears it, 3 frees it, 2 keeps the preset- and
// stamp-class values of the preset a list key names, any other puts them back (1 when it did).
int ListCachePresetValues(SettingsContext* ctx, const WCHAR* presetKey, int operation);
// Appends a preset entry (path, name, comment) to the preset list; 1 on success.
int ExtAddPresetListEntry(SettingsContext* ctx, const WCHAR* path, const WCHAR* name,
                          const WCHAR* comment);
// Empties the preset list ("Count" 0; the entries' values stay in the file).
int ExtClearPresetList(SettingsContext* ctx);

// ---- Quality sets.
// The number of quality sets ("QualityCount").
int ListGetQualityCount(SettingsContext* ctx);
// The list key of quality set n ("QualityList%d").
void ListFormatQualityKey(WCHAR* buffer, int n);
// Loads quality set n (or the one a list key names) into the context.
int ListLoadQuality(SettingsContext* ctx, int n);
int ListLoadQualityFile(SettingsContext* ctx, const WCHAR* qualityKey);
// The name of the quality set a list key names into wdmUserSetName.
void ListApplyQualityName(SettingsContext* ctx, const WCHAR* qualityKey);
// Saves the context into quality set n (or the one a list key names).
int ListSaveQuality(SettingsContext* ctx, int n);
int ListSaveQualityFile(SettingsContext* ctx, const WCHAR* qualityKey);
// Loads the user's copy of quality set n (or of the one a list key names).
int ListLoadUserQuality(SettingsContext* ctx, int n);
int ListLoadUserQualityFile(SettingsContext* ctx, const WCHAR* qualityKey);

// ---- Watermark stamps.
// The number of stamps ("StampCount"), and its setter.
int ListGetStampCount(SettingsContext* ctx);
int ListSetStampCount(SettingsContext* ctx, int n);
// The section of stamp n (64 characters).
void ListFormatStampSection(WCHAR* buffer, int n, SettingsContext* ctx);
// Loads stamp n (or a stamp section) into the context.
int ListLoadStamp(SettingsContext* ctx, int n);
int ListLoadStampSection(SettingsContext* ctx, const WCHAR* section);
// Saves the current watermark as stamp n (or into a stamp section).
int ListSaveStamp(SettingsContext* ctx, int n);
int ListSaveStampSection(SettingsContext* ctx, const WCHAR* section);
// Loads the selected stamp again when a watermark of kind 1-3 is on.
void ListReloadCurrentStamp(SettingsContext* ctx);
// Switches the stamp off. The chosen stamp stays the chosen one, printed again once the stamp
// is switched on; only an id beyond the list falls back to the first stamp.
void ListSwitchStampOff(SettingsContext* ctx);
// The default font of a stamp for the language (32 characters).
void ListGetDefaultStampFont(SettingsContext* ctx, WCHAR* buffer);

// ---- Custom paper sizes: slots 0-9 (papers 384-393), rows 10 (256) and 11 (448).
constexpr int kFreeSizeSlots = 10;
constexpr int kFreeSizeTableRows = 12;
// The numbers of slots and of rows.
int ListGetFreeSizeSlotCount(SettingsContext* ctx);
// 1 for a slot paper (384-393).
int ListIsFreeSizePaper(unsigned paper);
// The row of a paper (0 for none).
int ListPaperIdToRow(unsigned paper, SettingsContext* ctx);
// The section of slot n in the settings INI (64 characters).
void ListFormatFreeSizeSection(WCHAR* buffer, int slot, SettingsContext* ctx);
// Loads slot n (or a slot section) into the custom-size work values 915-919, or into the
// source values 920-924.
int ListLoadFreeSize(SettingsContext* ctx, int slot);
int ListLoadFreeSizeSection(SettingsContext* ctx, const WCHAR* section);
int ListLoadFreeSizeSrc(SettingsContext* ctx, int slot);
int ListLoadFreeSizeSrcSection(SettingsContext* ctx, const WCHAR* section);
// Saves the work values 915-919 into slot n (or a slot section).
int ListSaveFreeSize(SettingsContext* ctx, int slot);
int ListSaveFreeSizeSection(SettingsContext* ctx, const WCHAR* section);
// The slot keys of the slot whose section this is, from the work values; 0 for no slot.
int ListStoreFreeSizeKeys(SettingsContext* ctx, const WCHAR* section);
// The slot keys of a slot from its row.
void ListApplyFreeSizeRowKeys(SettingsContext* ctx, int row);
// Loads every slot's row (once per context), each with a tray the custom sizes' tray list
// offers.
void ListLoadAllFreeSizes(SettingsContext* ctx);
// A custom size's tray as the custom sizes' tray list offers it now: one the rules exclude (the
// bypass tray of a printer declared without it) gives way to the first tray the list offers.
DWORD ListOfferedFreeSizeTray(SettingsContext* ctx, DWORD tray);
// Between a row and the work values 915-919 or the source values 920-924.
void ListRowToFreeSizeKeys(SettingsContext* ctx, int row);
void ListRowToFreeSizeSrcKeys(SettingsContext* ctx, int row);
void ListFreeSizeKeysToRow(SettingsContext* ctx, int row);
void ListFreeSizeSrcKeysToRow(SettingsContext* ctx, int row);
// Row 10 (paper 256) or 11 (448) from its user-size keys, with its resource name.
void ListStoreUserSizeRow(SettingsContext* ctx, unsigned paper, int row);

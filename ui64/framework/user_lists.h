// The interface library's operations on the quality, stamp and custom-size lists of the
// settings INI (storing an entry, deleting a stamp, refreshing a list, the driver's default
// stamps and sizes of the model INI) and the font substitution table of the device mode.
#pragma once

#include "win/windows.h"

struct SettingsContext;

// ---- Quality sets.
// Saves the current settings as the quality file an entry key (or entry n) names, with its
// name text; the save's result.
int ListSaveQualityEntry(SettingsContext* ctx, const WCHAR* qualityKey);
int ListStoreQualityText(SettingsContext* ctx, int n);
int ListStoreQualityFile(SettingsContext* ctx, int n);
// wdmUserSetName := "qualityname" of the user copy of entry n.
int ListLoadQualityEntry(SettingsContext* ctx, int n);
// Every entry rewritten in the current format; the settings are left as they were.
void ListRefreshQualities(SettingsContext* ctx);

// ---- Stamps.
// Removes stamp n (0..count-1; any other n is refused with 0), moving the later ones down.
int ListDeleteStamp(SettingsContext* ctx, int n);
void ListRefreshStamps(SettingsContext* ctx);
int ListGetDefaultStampCount(SettingsContext* ctx);
int ListLoadDefaultStamp(SettingsContext* ctx, int n);
int ListGetStampCountOf(SettingsContext* ctx, const WCHAR* file, const WCHAR* section);
int ListLoadStampOf(SettingsContext* ctx, const WCHAR* file, int n);

// ---- Custom sizes.
// Writes every custom-size row into its keys and stores it; reloads every stored slot.
void ListRefreshFreeSizes(SettingsContext* ctx);
void ListReloadFreeSizes(SettingsContext* ctx);
// Rows 0-9 of the context's table from the slot names and the model INI's defaults.
void ListLoadFreeSizes(SettingsContext* ctx);
// "FreeSizeCount" of the model INI when it is exactly 10, else 0.
int ListGetDefaultFreeSizeCount(SettingsContext* ctx);
int ListSetFreeSizeCount(SettingsContext* ctx, int count);
int ListLoadDefaultFreeSize(SettingsContext* ctx, int n);
// Custom size n of a settings file into wdmFreeSizeName-wdmFreeSizeOrient (cleared first); 1 when
// it loaded.
int ListLoadFreeSizeOf(SettingsContext* ctx, const WCHAR* file, int n);

// ---- Font substitution.
// The number of device and option fonts.
int ItemFontSubstCount(SettingsContext* ctx);
// Name of font i of the device list, then of the option list; empty beyond both (32 chars).
const WCHAR* ItemFontSubstName(SettingsContext* ctx, int i, WCHAR* name);
// Replaces the table by the caller's GlobalAlloc block of `count` pairs (the context owns it
// from then on); a null block returns to the default tables of printer data.
int ItemSetFontSubstTable(SettingsContext* ctx, int count, void* pairs);
// The device font that substitutes a TrueType face (compared case-sensitively); the first
// device font without a match (32 characters).
const WCHAR* ItemFontSubstFor(SettingsContext* ctx, const WCHAR* face, WCHAR* name);

// The font lists a printer keeps in printer data: the device fonts ("DeviceFontNum",
// "DeviceFont"), the option fonts ("OptionFontNum", "OptionFont") and the font substitution
// table ("FontTableNum", "TTFontTable%d", "DevFontTable%d", and the default table), held by a
// context in its pointer keys from the load until StoreFreeFontLists. They take no lock of
// their own.
#pragma once

#include "common/rules/desc_fonts.h"
#include "win/windows.h"

struct SettingsContext;

// Flags of the font-list savers.
constexpr DWORD kStoreFontsFromDescription = 0x1;
constexpr DWORD kStoreFontsAlways = 0x2;
constexpr DWORD kStoreFontsDefaultTable = 0x100;

// All three lists into the context; 1 when all three loaded.
int StoreLoadFontLists(HANDLE printer, SettingsContext* ctx);
// One list into its count and pointer keys (writing the description's list first when printer
// data has no count); 1 when it holds entries (the table: also when it is empty), and 1 with
// the list empty when the description's list could not be written.
int StoreLoadDeviceFonts(HANDLE printer, SettingsContext* ctx);
int StoreLoadOptionFonts(HANDLE printer, SettingsContext* ctx);
int StoreLoadFontTable(HANDLE printer, SettingsContext* ctx);
// One list into printer data, from the context's keys or with kStoreFontsFromDescription from
// the description; an unchanged list is not written again unless kStoreFontsAlways. 1 when
// written or unchanged.
int StoreSaveDeviceFonts(HANDLE printer, SettingsContext* ctx, DWORD flags);
int StoreSaveOptionFonts(HANDLE printer, SettingsContext* ctx, DWORD flags);
int StoreSaveFontTable(HANDLE printer, SettingsContext* ctx, DWORD flags);
// The substitution entries as their two name arrays and count (kStoreFontsDefaultTable: the
// default table's names); 1 when all were written.
int StoreSaveFontSubstTables(HANDLE printer, const FontSubstitutionRecord* entries, int count,
                             DWORD flags);
// 0, a spooler error code of the last entry that failed, or ERROR_NOT_ENOUGH_MEMORY.
DWORD StoreLoadFontSubstTables(HANDLE printer, FontSubstitutionRecord* dst, int count, DWORD flags);
// Frees the three lists' blocks and clears their keys; 1.
int StoreFreeFontLists(SettingsContext* ctx);

// Where the font lists come from when printer data has none: the description's device
// fonts, font cartridges and substitutions unless a table was set (null sets them back). Each
// answers a GlobalAlloc block of `*count` records (null when there is none).
struct StoreFontSources {
    DeviceFontRecord* (*deviceFonts)(SettingsContext* ctx, int* count);
    DeviceFontRecord* (*optionFonts)(SettingsContext* ctx, int* count);
    FontSubstitutionRecord* (*substitutions)(SettingsContext* ctx, int* count);
};
// Plugs the sources in (null: the description's again); tests plug in their own.
void StoreSetFontSources(const StoreFontSources* sources);

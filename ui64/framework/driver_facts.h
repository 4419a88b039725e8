// Facts about the driver that the interface library publishes in the printer's data (file
// names of its parts, printer and driver names, help and log file names, the capability flag,
// the font lists and substitution tables) and the machine-wide values it keeps in the
// registry.
#pragma once

#include "win/windows.h"

struct SettingsContext;
struct SettingItem;

// ---- Font data.

// Storage area 2 and the font lists from the keys (each written only when changed); 1 when
// both succeeded.
int StoreSaveDeviceSettings(HANDLE printer, SettingsContext* ctx);
// The same with the font lists built afresh from the description.
int StoreSaveDeviceSettingsFresh(HANDLE printer, SettingsContext* ctx);
// Device fonts, option fonts and the substitution table; 1 whatever the writers answered.
int StoreSaveFontData(HANDLE printer, SettingsContext* ctx);
int StoreSaveFontDataFresh(HANDLE printer, SettingsContext* ctx);
// Writes the default substitution tables when "DefFontTableNum" cannot be read; 1 otherwise.
int StoreEnsureDefaultFontTables(HANDLE printer, SettingsContext* ctx);
// Replaces the substitution table of rdmFontTableNum/rdmFontTable by the default tables of printer
// data. 0 only when a default count above 0 gave no table.
int StoreLoadDefaultFontTables(HANDLE printer, SettingsContext* ctx);

// ---- Keys stored under their definition names ("rdmUserCode") in printer data.
// Reads or writes an item's value in printer data under its definition name; the load's or
// save's result.
int StoreReadKeyByDefName(HANDLE printer, SettingsContext* ctx, SettingItem* item);
int StoreWriteKeyByDefName(HANDLE printer, SettingsContext* ctx, SettingItem* item);

// ---- Driver and printer facts.

// "SPLUserModePrinterDriver" and "DriverIniFileName" where the model record names them, then
// "DriverGRFileName" and "DriverEDFileName"; 1 when the first two writes that were made
// succeeded.
int StoreWriteDriverFileNames(HANDLE printer, SettingsContext* ctx);
int StoreWriteGrFileName(SettingsContext* ctx);
int StoreWriteEdFileName(SettingsContext* ctx);
int StoreWriteHelpFileName(SettingsContext* ctx);
// "HelpFileName" into `buffer` of `size` bytes; 0 for a null buffer, a zero size or an error.
int StoreReadHelpFileName(WCHAR* buffer, DWORD size, HANDLE printer);
// "QORVPrinterName" into the buffer (261 characters) or, without one, the context's text
// buffer; 1 on success.
int StoreReadPrinterName(HANDLE printer, WCHAR* buffer, SettingsContext* ctx);
int StoreReadPrinterNameTo(HANDLE printer, WCHAR* buffer);
int StoreWriteCapabilityFlag(HANDLE printer, const DWORD* value, SettingsContext* ctx);
// A REG_SZ value of `size` bytes; 0 for a null argument or a zero size.
int StoreSetPrinterDataString(HANDLE printer, const WCHAR* text, DWORD size,
                              const WCHAR* valueName);
// The file-name part of the driver path (the graphics library) into `buffer` (1,025
// characters); null when the driver information, its path or a backslash in it is missing.
const WCHAR* EnvGetDriverFileName(SettingsContext* ctx, WCHAR* buffer);
// The file-name part of the driver's help file; null when there is none.
const WCHAR* EnvGetHelpFileName(SettingsContext* ctx, WCHAR* buffer);

// ---- Registry.

// The print-log defaults, then with flag 1 "LogFileName" (the driver file name with the
// extension "log"); 0 when the driver file name cannot be found.
int SetupWriteLogFileName(int flag, SettingsContext* ctx);
int SetupInitPrintLogKey(SettingsContext* ctx);
int EnvWriteHklmValue(const WCHAR* subKey, const WCHAR* valueName, const void* data, DWORD size,
                      DWORD type);
int EnvWriteDriverRegValue(const WCHAR* valueName, const void* data, DWORD size);
// 1 when "SaveDeviceSetup" of the custom set-up key holds 1 in its first 16 bits.
int SetupIsSaveDeviceSetupOn(SettingsContext* ctx);

// ---- INI names.
// Turns every "[" and "]" of a text into "," in place; the text (null gives null).
WCHAR* SetFileMaskBrackets(WCHAR* text);

// Strings of the user-interface resource library of a context, completed with live values
// (tray names, custom sizes with their unit, unit names, ranges of custom sizes).
#pragma once

#include "win/windows.h"

struct SettingsContext;

// The resource library of the context's region, loaded on first use; null when missing.
HMODULE ResLoadUiDll(SettingsContext* ctx);
// Frees both module handles of the context and clears them.
void ResUnloadDlls(SettingsContext* ctx);
// The string id of the text shown for the option whose own string id is `optionId`, where
// another text stands for it (the summary and the external API's lists); 0 where none does.
unsigned ResOptionTextId(unsigned optionId);
// String `id` into `dst` (`size` characters, empty when the library or the string is missing);
// with `live`, the live values of the string are added. Returns the text's length.
int ResLoadString(SettingsContext* ctx, unsigned id, WCHAR* dst, int size, int live);
// The same with the live values: the item store's loader of resource texts.
int ResLoadLiveString(SettingsContext* ctx, unsigned id, WCHAR* dst, int size);
void ResAppendLiveValues(SettingsContext* ctx, unsigned id, WCHAR* text, int size);
// `value` / `scale` as a decimal text (scale 10 gives one decimal ... 10000 four).
void ResFormatFixedPoint(WCHAR* dst, DWORD scale, LONG value, SettingsContext* ctx);
// A format with two text placeholders filled with a range in display units, minimum then
// maximum (whole millimetres without their decimal).
void ResFillRange(SettingsContext* ctx, WCHAR* text, int size, DWORD low, DWORD high);
// Points after the last "(" (or in the whole text without one) become commas.
void ResUseDecimalComma(WCHAR* text);
// 1 with the file left open in *file when it is a bitmap with a 40-byte information header;
// else 0 (a file that opened is closed; one that did not gives HFILE_ERROR).
int ResOpenBitmapFile(const WCHAR* path, HFILE* file);

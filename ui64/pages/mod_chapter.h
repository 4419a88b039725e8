// The designated pages (chapters) on the pages: typed page numbers and ranges checked, parsed
// and merged into the sorted chapter table, deleted again, drawn in the chapter lists, and
// the tray combos of the special pages with the note beside the device's default tray.
#pragma once

#include "common/catalogue/item_def.h"
#include "win/windows.h"

#include <cstdint>

struct SettingsContext;

constexpr int kChapterParseValues = 512;
using ChapterRangeText = WCHAR[16];

// The module's broadcast, dialog and event handlers; nonzero when handled.
int ModChapterOnBroadcast(SettingsContext* ctx, unsigned code, void* privateData);
int ModChapterOnDialogMessage(SettingsContext* ctx, void* message, void* privateData);
int ModChapterOnNotify(SettingsContext* ctx, unsigned event, void* data, void* privateData);
// The number of chapter entries (wdmChapterNum).
int ModChapterGetCount(SettingsContext* ctx);

// 1 when every character is a digit, ',' or '-' (message 12049 otherwise).
int ModChapterCheckChars(SettingsContext* ctx, OptionGroup* page, const WCHAR* text);
// The pages and ranges of `text` (changed while parsed) into `values` (ended by 0) and their
// range texts; the count, or -1 after a message.
int ModChapterParsePages(SettingsContext* ctx, OptionGroup* page, int32_t* values, WCHAR* text,
                         ChapterRangeText* texts);
void ModChapterSortPages(int32_t* values, int count, ChapterRangeText* texts);
// Merges the sorted values into the table; 0, or the message id that refused them (the table
// is then as it was).
int ModChapterMergeEntries(SettingsContext* ctx, OptionGroup* page, const int32_t* values,
                           const ChapterRangeText* texts);
void ModChapterDeleteSelected(SettingsContext* ctx, OptionGroup* page);
void ModChapterDeleteAll(SettingsContext* ctx, OptionGroup* page);
void ModChapterRebuildUsedTrays(SettingsContext* ctx);

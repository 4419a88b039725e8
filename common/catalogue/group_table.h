// The static page table of the template context: one OptionGroup per property page, sub-dialog
// and file dialog. A context copies it at its first use (the graphics library's contexts keep
// it).
#pragma once

#include "common/catalogue/item_def.h"

constexpr int16_t kGroupCount = 79;
// A page's own symbol id is this base plus its row.
constexpr uint16_t kGroupSymbolBase = 426;

// The template's page table: kGroupCount groups with their member lists.
const GroupTable* GroupTemplateTable();

// The page table of a context: its own copy, made from the template at the first use (each
// group with a member array of its own, every member bound to the item its symbol names in the
// context's item table); the template's for a null context or one that keeps the template.
// Null when the copy cannot be made. A context's groupTable is null until the copy is made.
GroupTable* ItemPageTable(SettingsContext* context);
// Frees a context's copy of the page table; the template and null are left alone.
void ItemFreePageTable(GroupTable* table);

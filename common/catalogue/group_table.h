// The static page table of the template context: one OptionGroup per property page, sub-dialog
// and file dialog. Contexts copy it at creation (the graphics library's contexts keep it).
#pragma once

#include "common/catalogue/item_def.h"

constexpr int16_t kGroupCount = 79;
// A page's own symbol id is this base plus its row.
constexpr uint16_t kGroupSymbolBase = 426;

// The template's page table: kGroupCount groups with their member lists.
const GroupTable* GroupTemplateTable();

// The settings summary: the current settings as a multi-line text in the status, version and
// lock-status dialogs, one row a title and a formatted value, rows hidden by fixed conditions.
#pragma once

#include "common/catalogue/item_def.h"
#include "win/windows.h"

#include <cstdint>

struct SettingsContext;

// One row of a summary list: the title string and up to two settings keys (0 none).
struct SummaryRow {
    uint16_t title;
    uint16_t key1;
    uint16_t key2;
};
// A text control's summary list (option list of type 4).
struct SummaryRowList {
    uint16_t type; // 4
    uint16_t count;
    const SummaryRow* rows;
};

// The summary list of the control: its own option list of type 4, else this library's list
// of the status (2248) or version (3086) text; null for any other control.
const SummaryRowList* ModSummaryRowsOf(const GroupMember* control);
// Rebuilds the control's text; an unchanged text is not set again.
void ModSummaryBuildText(SettingsContext* ctx, OptionGroup* page, GroupMember* control);
int ModSummaryStatusMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                            UINT message, WPARAM wParam);
int ModSummaryOnDialogMessage(SettingsContext* ctx, void* message, void* privateData);
struct TrayTableRow {
    uint32_t index;
    uint16_t option;
    uint16_t nameId;
};
// The tray table's row of a tray option value: {tray index, option value, summary name id};
// the terminating row (all 0) when none.
const TrayTableRow* ModSummaryTrayRow(uint16_t option);

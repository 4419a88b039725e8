// The options dialog of the printer properties: the check list of installed options, whose
// rows switch installed-option settings and related options, and the tray list with each
// tray's paper, media, feed direction and lock.
#pragma once

#include "common/catalogue/item_def.h"
#include "win/windows.h"

#include <cstdint>

struct SettingsContext;
struct DescItemNode;

struct OptionKeyValue {
    int32_t key; // 0 ends a list
    int32_t value;
};
struct OptionPartner {
    int32_t marker; // 0 ends the list
    int32_t itemId;
};
// One installed option: its name (and list entry value), the settings that mean installed,
// what greys it, its partners, what switching it on or off changes, and what it repaints.
struct OptionRow {
    uint16_t itemId; // 0 ends the table
    int32_t key1, value1;
    int32_t key2, value2; // key 0: no second condition
    const OptionKeyValue* dependency;
    const OptionPartner* partners;
    const OptionKeyValue* onList;
    const OptionKeyValue* offList;
    int32_t rebuildTrays;
    int32_t repaintList;
};

// The option rows of this build, ended by a row of item id 0.
const OptionRow* ModOptionRows();
const OptionRow* ModOptionFindRow(uint16_t itemId, int modelCode);
// Whether the option is installed now.
bool ModOptionRowIsOn(SettingsContext* ctx, const OptionRow* row);
// Bit 0: rebuild the tray list, bit 1: repaint the option list.
int ModOptionResolvePartners(SettingsContext* ctx, const OptionRow* toggled);
int ModOptionPageMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                         UINT message, WPARAM wParam, LPARAM lParam);
int ModOptionOnDialogMessage(SettingsContext* ctx, void* message, void* privateData);

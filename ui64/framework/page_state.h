// What the pages ask of a control bound to a setting: its page and control record by window,
// its value and text, and whether it is excluded, disabled or locked now and whether that may
// have changed since the last refresh.
#pragma once

#include "win/windows.h"

#include <cstdint>

struct SettingsContext;
struct SettingItem;
struct OptionGroup;
struct GroupMember;
struct DescItemNode;
struct DescOptionNode;
struct OptionConstraint;
struct CondCell;

// ---- Window lookups.
// The group whose page window this is; null when none.
OptionGroup* ItemFindGroupByWindow(SettingsContext* ctx, HWND window);

// ---- Control values.
// The option value of the item a symbol names (0 without one); *outItem gets the item.
uint64_t ItemGetValueAndItem(SettingsContext* ctx, unsigned symbol, SettingItem** outItem);
// The option value of a member's item, and setting it (0 without an item).
uint64_t ItemMemberValue(SettingsContext* ctx, const GroupMember* member);
int ItemMemberSetValue(SettingsContext* ctx, const GroupMember* member, uint64_t value);
// The text of the control's item (kTextBufferChars); 0 when no member has the control id.
const BYTE* ItemMemberGetString(SettingsContext* ctx, unsigned controlId, WCHAR* text);
const BYTE* ItemMemberSetString(SettingsContext* ctx, unsigned controlId, const WCHAR* text);

// ---- Conditions.
// The 16-bit value of an option entry: its option value (PickOne, PickMany), the first field
// of a String item's value record, else 0. `outRows` receives the item's option rows (null
// when the value is 0 or there are none).
uint16_t CondOptionValue(const DescItemNode* node, const void* entry,
                         const OptionConstraint** outRows);
// rdmLockInfoLockInfo: the administrator's lock is in force.
uint64_t ItemGetLockInfo(SettingsContext* ctx);
int CondIsOptionLocked(const DescItemNode* node, unsigned option, SettingsContext* ctx);
int PageIsControlLocked(SettingsContext* ctx, const GroupMember* member);

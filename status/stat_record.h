// The operations every parser uses on the printer-information record and its keyed lists (the
// record itself is public).
#pragma once

#include "interfaces/qk770d64.h"

#include <cstddef>

// A named list of the record: its count and its head.
struct StatList {
    DWORD* count;
    StatListItem** head;
};
enum class StatListName { Engine, Emul, Font, Tray, Bin, Device, EmulUniq, Counter, Supply };
// The count and head of a named list of the record, and the size of one of its items.
StatList StatRecordList(PrnInfoEx* record, StatListName name);
size_t StatListItemSize(StatListName name);

// Appends a zero-filled item with `key`; null when memory fails.
StatListItem* StatListAppend(PrnInfoEx* record, StatListName name, WORD key);
// The first item with `key`, or null.
StatListItem* StatListFind(const PrnInfoEx* record, StatListName name, WORD key);
// The item with `key`, appended when missing; null when memory fails.
StatListItem* StatListFindOrAppend(PrnInfoEx* record, StatListName name, WORD key);
// Removes and frees the first item with `key`.
void StatListRemove(PrnInfoEx* record, StatListName name, WORD key);
// Frees every item and zeroes list and count.
void StatListEmpty(PrnInfoEx* record, StatListName name);

// Replaces a named string of the record with a copy of text; false when memory fails.
bool StatRecordSetString(char** field, const char* text);
// Adds an engine status with `code` (key: its low 16 bits); null when memory fails.
struct EngineStatusItem* StatRecordAddEngineStatus(PrnInfoEx* record, DWORD code);
// Whether the record lists the installed option.
inline bool StatRecordHasOption(const PrnInfoEx* record, WORD option) {
    return StatListFind(record, StatListName::Device, option) != nullptr;
}
// The model index of a model name (255 when the name is not in the model-name table).
BYTE StatModelIndex(const char* modelName);

// Installed option rule shared by the parsers: option 1 (duplex feed unit) without option 135
// (duplex unit) is dropped.
void StatRecordDropLoneDuplexFeed(PrnInfoEx* record);

// A list item as the item type of its list.
template <typename Item> Item* StatItemAs(StatListItem* item) {
    return reinterpret_cast<Item*>(item);
}
template <typename Item> const Item* StatItemAs(const StatListItem* item) {
    return reinterpret_cast<const Item*>(item);
}

// Operations on the tagged item container in which queries, replies and status bundles travel
// between the status monitor and the library (the items themselves are public).
#pragma once

#include "interfaces/qk770d64.h"

// A new item with a copy of `length` bytes of data (data may be null: zero bytes). Null when
// memory fails.
StatItem* StatItemCreate(DWORD tag, const void* data, DWORD length);
// Appends child at the end of parent's children. Fails when child already has a parent or a
// sibling.
bool StatItemAddChild(StatItem* parent, StatItem* child);
// Frees an item and everything below it.
void StatItemFreeTree(StatItem* item);

// The item's data, which follows its header.
inline const BYTE* StatItemData(const StatItem* item) {
    return reinterpret_cast<const BYTE*>(item) + sizeof(StatItem);
}
// The first item with `tag` among `item` and its following siblings, or null.
const StatItem* StatItemFind(const StatItem* item, DWORD tag);
// The first child of `parent` with `tag`, or null.
inline const StatItem* StatItemFindChild(const StatItem* parent, DWORD tag) {
    return parent ? StatItemFind(parent->firstChild, tag) : nullptr;
}

enum class StatSizeMode { Exact, AtLeast, AtMost };
// Copies the item's data into out when its length fits `size` by mode.
bool StatItemCopyData(const StatItem* item, void* out, DWORD size, StatSizeMode mode);

// The tagged item container in which queries, replies and status bundles travel between the
// status monitor and the library: a tree of single heap blocks, freed by the caller item by
// item with GlobalFree.
#pragma once

#include "win/wintypes.h"

#include <cstddef>

struct StatItem {
    DWORD tag;
    DWORD reserved;
    StatItem* parent;
    StatItem* firstChild;
    StatItem* nextSibling;
    StatItem* lastChild;
    DWORD length; // bytes of data that follow the header
    DWORD reserved2;
};
static_assert(sizeof(StatItem) == 48);
static_assert(offsetof(StatItem, parent) == 8);
static_assert(offsetof(StatItem, firstChild) == 16);
static_assert(offsetof(StatItem, nextSibling) == 24);
static_assert(offsetof(StatItem, lastChild) == 32);
static_assert(offsetof(StatItem, length) == 40);

// Tags the library uses.
constexpr DWORD kTagQuery = 1;     // root of a query; in a reply bundle, the query as it was sent
constexpr DWORD kTagReplyRoot = 2; // root of a reply bundle
constexpr DWORD kTagEmulReplyRoot = 3;
constexpr DWORD kTagStatusRoot = 10; // root of a status bundle
constexpr DWORD kTagPjlText = 1000;
constexpr DWORD kTagDeviceId = 1002;

// A new item with a copy of `length` bytes of data (data may be null: zero bytes). Null when
// memory fails.
StatItem* StatItemCreate(DWORD tag, const void* data, DWORD length);
// Appends child at the end of parent's children. Fails when child already has a parent or a
// sibling.
bool StatItemAddChild(StatItem* parent, StatItem* child);
// Frees an item and everything below it.
void StatItemFreeTree(StatItem* item);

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

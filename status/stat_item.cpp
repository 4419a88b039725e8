/*
 * Builds, links, searches and frees trees of tagged items, where an item and its data share one
 * block. Children form a singly linked list in the order added, and the parent's lastChild lets an
 * append skip the walk.
 */
#include "status/stat_item.h"

#include "status/stat_base.h"

StatItem* StatItemCreate(DWORD tag, const void* data, DWORD length) {
    // The block comes zero-filled, so all links start out null and data that is not supplied reads
    // as zeros.
    auto* item = static_cast<StatItem*>(StatAlloc(sizeof(StatItem) + length));
    if (!item)
        return nullptr;
    item->tag = tag;
    item->length = length;
    if (data && length)
        std::memcpy(item + 1, data, length);
    return item;
}

bool StatItemAddChild(StatItem* parent, StatItem* child) {
    if (!parent || !child || child->parent || child->nextSibling || child == parent)
        return false;
    child->parent = parent;
    if (parent->lastChild)
        parent->lastChild->nextSibling = child;
    else
        parent->firstChild = child;
    parent->lastChild = child;
    return true;
}

// The parent's links are not updated, so pass a root or an item never added to a tree.
void StatItemFreeTree(StatItem* item) {
    if (!item)
        return;
    StatItem* child = item->firstChild;
    while (child) {
        StatItem* next = child->nextSibling;
        StatItemFreeTree(child);
        child = next;
    }
    StatFree(item);
}

const StatItem* StatItemFind(const StatItem* item, DWORD tag) {
    for (; item; item = item->nextSibling)
        if (item->tag == tag)
            return item;
    return nullptr;
}

bool StatItemCopyData(const StatItem* item, void* out, DWORD size, StatSizeMode mode) {
    if (!item || !out)
        return false;
    bool fits = mode == StatSizeMode::Exact     ? item->length == size
                : mode == StatSizeMode::AtLeast ? item->length >= size
                                                : item->length <= size;
    if (!fits)
        return false;
    // In AtMost mode a shorter item leaves the remaining bytes of out as they were.
    std::memcpy(out, StatItemData(item), item->length < size ? item->length : size);
    return true;
}

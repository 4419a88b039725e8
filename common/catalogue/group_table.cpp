/*
 * Gives a context its own writable copy of the constant page table on first request, and frees it
 * again. The copy holds one group array and a separate member array for each group that has
 * controls. Members are bound to the context's items once, while copying, so its item table must
 * be ready before the first request.
 */
#include "common/catalogue/group_table.h"
#include "common/catalogue/group_rows.h"
#include "common/catalogue/settings_context.h"
#include "win/winmem.h"

#include <cstring>

const GroupTable* GroupTemplateTable() {
    return &qorv::catalogue::kTemplateGroups;
}

namespace {

// Without GMEM_MOVEABLE the block is fixed, so the returned handle is its address and can go
// straight to GlobalFree.
template <class T> T* AllocZeroed(size_t count) {
    return static_cast<T*>(GlobalAlloc(GMEM_ZEROINIT, sizeof(T) * count));
}

// The template's table copied for a context; null when out of memory (nothing is kept then).
GroupTable* CopyForContext(SettingsContext* context) {
    const GroupTable* from = GroupTemplateTable();
    auto* table = AllocZeroed<GroupTable>(1);
    OptionGroup* groups =
        table ? AllocZeroed<OptionGroup>(static_cast<size_t>(from->count)) : nullptr;
    // Covers both failures, as groups is also null when the table itself could not be allocated.
    if (!groups) {
        GlobalFree(table);
        return nullptr;
    }
    table->count = from->count;
    table->items = groups;
    std::memcpy(groups, from->items, sizeof(OptionGroup) * static_cast<size_t>(from->count));
    // No group keeps the template's members, so a failure part-way frees only its own copies.
    for (int i = 0; i < from->count; ++i) {
        groups[i].members = nullptr;
    }
    for (int i = 0; i < from->count; ++i) {
        if (groups[i].memberCount <= 0 || !from->items[i].members) {
            continue;
        }
        auto n = static_cast<size_t>(groups[i].memberCount);
        GroupMember* members = AllocZeroed<GroupMember>(n);
        if (!members) {
            ItemFreePageTable(table);
            return nullptr;
        }
        std::memcpy(members, from->items[i].members, sizeof(GroupMember) * n);
        // Each control edits the setting its symbol names, in this context's item table.
        for (size_t m = 0; m < n; ++m) {
            const KeySymbol* symbol =
                members[m].symbolId != 0
                    ? ItemFindSymbol(static_cast<uint16_t>(members[m].symbolId))
                    : nullptr;
            // Symbol id 0, an unknown symbol or one with item id 0 leaves the control unbound.
            members[m].item =
                symbol && symbol->itemId ? ItemFind(context, symbol->itemId) : nullptr;
        }
        groups[i].members = members;
    }
    return table;
}

} // namespace

GroupTable* ItemPageTable(SettingsContext* context) {
    if (context == nullptr) {
        // The template is constant data, so the caller may only read through this pointer.
        return const_cast<GroupTable*>(GroupTemplateTable());
    }
    if (context->groupTable == nullptr) {
        // A failed copy leaves groupTable null, so the next call tries again.
        context->groupTable = CopyForContext(context);
    }
    return context->groupTable;
}

void ItemFreePageTable(GroupTable* table) {
    if (!table || table == GroupTemplateTable()) {
        return;
    }
    if (table->items) {
        // Member arrays go first, because their addresses are held in the group array freed next.
        for (int i = 0; i < table->count; ++i) {
            GlobalFree(table->items[i].members);
        }
        GlobalFree(table->items);
    }
    GlobalFree(table);
}

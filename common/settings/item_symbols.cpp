// The shared symbol tables of the description language and the lookups over symbols, groups,
// members and messages.
#include <cstring>
#include <iterator>

#include "common/name_index.h"
#include "common/settings/context.h"
#include "common/settings/group_table.h"
#include "common/settings/item_def.h"

namespace {

constexpr KeySymbol kKeySymbols[] = {
#define QORV_KEY_SYMBOL(itemId, symbolId, name) {itemId, symbolId, name},
#include "common/settings/key_symbols.inc"
#undef QORV_KEY_SYMBOL
};

// The option and resource rows come from one list that is included twice. Each pass leaves the
// macro of the other kind empty, so a row lands in exactly one of the two tables and keeps its
// order there. Both macros must be defined on each pass, or the include would not compile.
constexpr ValueSymbol kOptionSymbols[] = {
#define QORV_OPTION_SYMBOL(itemId, symbolId, value, kind, name, number)                            \
    {itemId, symbolId, value, kind, name, number},
#define QORV_RESOURCE_SYMBOL(itemId, symbolId, value, kind, name, number)
#include "common/settings/value_symbols.inc"
#undef QORV_OPTION_SYMBOL
#undef QORV_RESOURCE_SYMBOL
};

constexpr ValueSymbol kResourceSymbols[] = {
#define QORV_OPTION_SYMBOL(itemId, symbolId, value, kind, name, number)
#define QORV_RESOURCE_SYMBOL(itemId, symbolId, value, kind, name, number)                          \
    {itemId, symbolId, value, kind, name, number},
#include "common/settings/value_symbols.inc"
#undef QORV_OPTION_SYMBOL
#undef QORV_RESOURCE_SYMBOL
};

constexpr MessageSymbol kMessageSymbols[] = {
#define QORV_MESSAGE_SYMBOL(messageId, stringId, name) {messageId, stringId, name, 0},
#include "common/settings/message_symbols.inc"
#undef QORV_MESSAGE_SYMBOL
};

template <typename Row, size_t N> constexpr SymbolTable TableOf(const Row (&rows)[N]) {
    // The table's count is a signed 16-bit number, so a list of more than 32,767 rows stops the
    // build instead of wrapping to a negative count that the walks would take as empty.
    static_assert(N <= 0x7FFF);
    return SymbolTable{static_cast<int16_t>(N), rows};
}

constexpr SymbolTable kKeyTable = TableOf(kKeySymbols);
constexpr SymbolTable kOptionTable = TableOf(kOptionSymbols);
constexpr SymbolTable kResourceTable = TableOf(kResourceSymbols);
constexpr SymbolTable kMessageTable = TableOf(kMessageSymbols);

template <typename Row> const Row* RowsOf(const SymbolTable* table) {
    return static_cast<const Row*>(table->rows);
}

// A missing name equals nothing, not even another missing name, so unnamed rows cannot be found by
// passing null.
bool SameName(const char* a, const char* b) {
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// Indexes over the constant tables, built once on first use (the static's guard serialises
// threads that arrive together) and read-only afterwards.
struct SymbolIndexes {
    qorv::NameIndex keyByName;
    qorv::NumberIndex keyBySymbol;
    qorv::NameIndex valueByName[2];   // option values, resource ids
    // For example item 8 with value 9 is filed under 0x80009. Both halves must fit 16 bits, or two
    // different pairs could share a number.
    qorv::NumberIndex valueByItem[2]; // item id << 16 | value
    qorv::NameIndex messageByName;
    qorv::NameIndex groupByName;      // the template's groups
    qorv::NumberIndex memberBySymbol; // the template's members: group << 16 | member

    SymbolIndexes() {
        for (int i = 0; i < static_cast<int>(std::size(kKeySymbols)); ++i) {
            // A row without a name is left out of the name index only; it can still be found by
            // its symbol id.
            if (kKeySymbols[i].name)
                keyByName.Add(qorv::NameKey::Of(kKeySymbols[i].name), i);
            keyBySymbol.Add(qorv::NumberKey::Of(kKeySymbols[i].symbolId), i);
        }
        // The order here fixes the meaning of the `which` argument further down: 0 is the option
        // table, 1 the resource table.
        const SymbolTable* tables[2] = {&kOptionTable, &kResourceTable};
        for (int t = 0; t < 2; ++t) {
            const ValueSymbol* rows = static_cast<const ValueSymbol*>(tables[t]->rows);
            for (int i = 0; i < tables[t]->count; ++i) {
                if (rows[i].name)
                    valueByName[t].Add(qorv::NameKey::Of(rows[i].name), i);
                valueByItem[t].Add(
                    qorv::NumberKey::Of((uint64_t{rows[i].itemId} << 16) | rows[i].value), i);
            }
        }
        for (int i = 0; i < static_cast<int>(std::size(kMessageSymbols)); ++i)
            if (kMessageSymbols[i].name)
                messageByName.Add(qorv::NameKey::Of(kMessageSymbols[i].name), i);
        const GroupTable* groups = GroupTemplateTable();
        // Group and member positions are packed into one number, 16 bits for the member, so member
        // 5 of group 3 becomes 0x30005. A group with more than 65,536 members would spill into the
        // group half.
        for (int g = 0; groups && groups->items && g < groups->count; ++g) {
            const OptionGroup& group = groups->items[g];
            if (group.name)
                groupByName.Add(qorv::NameKey::Of(group.name), g);
            for (int m = 0; group.members && m < group.memberCount; ++m)
                memberBySymbol.Add(
                    qorv::NumberKey::Of(static_cast<uint16_t>(group.members[m].symbolId)),
                    (g << 16) | m);
        }
    }
};

// The indexes hold row positions, not copies. The template's groups and members must therefore
// keep their order and count after the first call, or a probe would lead to the wrong row.
const SymbolIndexes& Indexes() {
    static const SymbolIndexes indexes;
    return indexes;
}

// The row an index gives, or the first row the walk finds when the index is incomplete.
template <class Row, class Key, class Match>
const Row* Lookup(const qorv::HashIndex<Key>& index, const Key& key, const Row* rows, int count,
                  Match match) {
    // A miss in a complete index is final and answers null without a walk. Only an incomplete
    // index, which may lack rows, makes the walk below necessary, so `match` must accept the same
    // rows as the key does.
    if (index.complete()) {
        int32_t row = index.Find(key);
        return row >= 0 ? &rows[row] : nullptr;
    }
    for (int i = 0; i < count; ++i)
        if (match(rows[i]))
            return &rows[i];
    return nullptr;
}

const ValueSymbol* FindValue(int which, unsigned itemId, unsigned value) {
    const SymbolTable& table = which == 0 ? kOptionTable : kResourceTable;
    // The key keeps only the low 16 bits of each number, while the walk compares them whole.
    // Larger numbers have to be turned away by the caller: item 0x10008 would otherwise probe as
    // item 8.
    return Lookup(Indexes().valueByItem[which],
                  qorv::NumberKey::Of((uint64_t{itemId & 0xFFFF} << 16) | (value & 0xFFFF)),
                  RowsOf<ValueSymbol>(&table), table.count, [&](const ValueSymbol& row) {
                      return row.itemId == itemId && row.value == value;
                  });
}

const ValueSymbol* FindValueByName(int which, const char* name) {
    const SymbolTable& table = which == 0 ? kOptionTable : kResourceTable;
    if (!name)
        return nullptr;
    return Lookup(Indexes().valueByName[which], qorv::NameKey::Of(name),
                  RowsOf<ValueSymbol>(&table), table.count,
                  [&](const ValueSymbol& row) { return SameName(row.name, name); });
}

// The groups of a context, or of the template when the context is null.
const GroupTable* GroupsOf(const SettingsContext* context) {
    // A context that has no group table gives null here and does not fall back to the template, so
    // callers test the result before using it.
    return context != nullptr ? context->groupTable : GroupTemplateTable();
}

// Unlike the group lookup, a context without a message table of its own falls back to the shared
// one. The result is never null, and callers use it untested.
const SymbolTable* MessagesOf(const SettingsContext* context) {
    if (context != nullptr && context->messageSymbols != nullptr) {
        return context->messageSymbols;
    }
    return &kMessageTable;
}

template <typename Match>
GroupMember* FindMember(const SettingsContext* context, const OptionGroup* group, Match match) {
    // A given group limits the search: a miss there is final and the other groups are not tried.
    // Its member count must be zero when it has no member array, because only the walk over all
    // groups tests for that.
    if (group != nullptr) {
        for (int i = 0; i < group->memberCount; ++i) {
            if (match(group->members[i])) {
                return &group->members[i];
            }
        }
        return nullptr;
    }
    const GroupTable* groups = GroupsOf(context);
    if (groups == nullptr || groups->items == nullptr) {
        return nullptr;
    }
    // Without a group, the first match in table order wins, so a member that appears in several
    // groups is answered from the earliest one.
    for (int g = 0; g < groups->count; ++g) {
        const OptionGroup& each = groups->items[g];
        if (each.members == nullptr) {
            continue;
        }
        for (int i = 0; i < each.memberCount; ++i) {
            if (match(each.members[i])) {
                return &each.members[i];
            }
        }
    }
    return nullptr;
}

} // namespace

const SymbolTable* ItemKeySymbolTable() {
    return &kKeyTable;
}
const SymbolTable* ItemValueSymbolTable() {
    return &kOptionTable;
}
const SymbolTable* ItemResourceSymbolTable() {
    return &kResourceTable;
}
const SymbolTable* ItemMessageSymbolTable() {
    return &kMessageTable;
}

const KeySymbol* ItemFindSymbol(unsigned symbolId) {
    if (symbolId > 0xFFFF)
        return nullptr;
    return Lookup(Indexes().keyBySymbol, qorv::NumberKey::Of(symbolId), kKeySymbols,
                  static_cast<int>(std::size(kKeySymbols)),
                  [&](const KeySymbol& row) { return row.symbolId == symbolId; });
}

const KeySymbol* ItemFindSymbolByName(const char* name) {
    if (!name)
        return nullptr;
    return Lookup(Indexes().keyByName, qorv::NameKey::Of(name), kKeySymbols,
                  static_cast<int>(std::size(kKeySymbols)),
                  [&](const KeySymbol& r) { return SameName(r.name, name); });
}

const ValueSymbol* ItemFindValueDesc(unsigned itemId, unsigned value) {
    // The range test comes first because FindValue cuts both numbers to 16 bits for its key;
    // without it, value 0x10001 would be answered with the row of value 1.
    if (itemId > 0xFFFF || value > 0xFFFF)
        return nullptr;
    // Options go before resources: a pair present in both tables is answered with its option row.
    const ValueSymbol* row = FindValue(0, itemId, value);
    return row != nullptr ? row : FindValue(1, itemId, value);
}

const ValueSymbol* ItemFindValueDescByName(const char* name) {
    // The same precedence as in the lookup by number, so a name used in both tables gives the
    // option row. A null name misses in both.
    const ValueSymbol* row = FindValueByName(0, name);
    return row != nullptr ? row : FindValueByName(1, name);
}

OptionGroup* ItemFindGroup(const SettingsContext* context, unsigned groupId) {
    const GroupTable* groups = GroupsOf(context);
    if (groups == nullptr || groups->items == nullptr) {
        return nullptr;
    }
    for (int g = 0; g < groups->count; ++g) {
        // The stored id is compared as an unsigned 16-bit number. A negative one matches its
        // unsigned form, -1 as 65535, and a requested id above 0xFFFF matches no group.
        if (static_cast<uint16_t>(groups->items[g].groupId) == groupId) {
            return &groups->items[g];
        }
    }
    return nullptr;
}

OptionGroup* ItemFindGroupByName(const SettingsContext* context, const char* name) {
    const GroupTable* groups = GroupsOf(context);
    if (groups == nullptr || groups->items == nullptr) {
        return nullptr;
    }
    // The template's groups (the compiler's lookups): one probe of their index.
    if (groups == GroupTemplateTable() && name != nullptr) {
        const OptionGroup* group =
            Lookup(Indexes().groupByName, qorv::NameKey::Of(name), groups->items, groups->count,
                   [&](const OptionGroup& g) { return SameName(g.name, name); });
        // Lookup works on const rows, but the group belongs to a table handed out as mutable, so
        // the cast only restores what the table's own pointer allows.
        return const_cast<OptionGroup*>(group);
    }
    for (int g = 0; g < groups->count; ++g) {
        if (SameName(groups->items[g].name, name)) {
            return &groups->items[g];
        }
    }
    return nullptr;
}

GroupMember* ItemGroupMember(const OptionGroup* group, int i) {
    // An index out of range gives null like a missing group does, so a caller can step i upwards
    // from 0 until null ends the loop.
    if (group == nullptr || group->members == nullptr || i < 0 || i >= group->memberCount) {
        return nullptr;
    }
    return &group->members[i];
}

GroupMember* ItemFindMemberByControlId(const SettingsContext* context, const OptionGroup* group,
                                       unsigned controlId) {
    // No index exists for control ids, so this walks the one group, or all groups of the context
    // when none is given.
    return FindMember(context, group,
                      [controlId](const GroupMember& m) { return m.controlId == controlId; });
}

GroupMember* ItemFindMemberBySymbol(const SettingsContext* context, const OptionGroup* group,
                                    int symbolId) {
    // Every group of the template: one probe of its index.
    if (group == nullptr && GroupsOf(context) == GroupTemplateTable() &&
        Indexes().memberBySymbol.complete()) {
        if (symbolId < 0 || symbolId > 0xFFFF)
            return nullptr;
        int32_t at =
            Indexes().memberBySymbol.Find(qorv::NumberKey::Of(static_cast<uint16_t>(symbolId)));
        if (at < 0)
            return nullptr;
        // This undoes the packing done when the index was built: 0x30005 leads to group 3, member
        // 5.
        const OptionGroup& g = GroupTemplateTable()->items[at >> 16];
        GroupMember* member = &g.members[at & 0xFFFF];
        // Ids were cut to 16 bits for the index, so the full id is compared once more. A member
        // whose id is -1 is filed under 65535 and must not answer a search for 65535.
        return member->symbolId == symbolId ? member : nullptr;
    }
    return FindMember(context, group,
                      [symbolId](const GroupMember& m) { return m.symbolId == symbolId; });
}

GroupMember* ItemFindMemberByName(const SettingsContext* context, const OptionGroup* group,
                                  const char* name) {
    // The name is looked up among the shared key symbols, not in the groups. A name unknown there
    // gives null even before the context or the group is looked at.
    const KeySymbol* row = ItemFindSymbolByName(name);
    if (row == nullptr) {
        return nullptr;
    }
    return ItemFindMemberBySymbol(context, group, row->symbolId);
}

int ItemMessageCount(const SettingsContext* context) {
    return MessagesOf(context)->count;
}

const MessageSymbol* ItemMessageAt(const SettingsContext* context, int i) {
    const SymbolTable* table = MessagesOf(context);
    if (i < 0 || i >= table->count) {
        return nullptr;
    }
    return &RowsOf<MessageSymbol>(table)[i];
}

const MessageSymbol* ItemFindMessage(const SettingsContext* context, unsigned messageId) {
    const SymbolTable* table = MessagesOf(context);
    const MessageSymbol* rows = RowsOf<MessageSymbol>(table);
    // Message ids have no index; the first row with the id wins, in the context's table or the
    // shared one.
    for (int i = 0; i < table->count; ++i) {
        if (rows[i].messageId == messageId) {
            return &rows[i];
        }
    }
    return nullptr;
}

const MessageSymbol* ItemFindMessageByName(const SettingsContext* context, const char* name) {
    const SymbolTable* table = MessagesOf(context);
    const MessageSymbol* rows = RowsOf<MessageSymbol>(table);
    // Only the shared rows are indexed, so the row address tells whether a probe is possible. A
    // null name goes to the walk, where it matches no row and gives null.
    if (rows == kMessageSymbols && name != nullptr) {
        return Lookup(Indexes().messageByName, qorv::NameKey::Of(name), rows, table->count,
                      [&](const MessageSymbol& r) { return SameName(r.name, name); });
    }
    for (int i = 0; i < table->count; ++i) {
        if (SameName(rows[i].name, name)) {
            return &rows[i];
        }
    }
    return nullptr;
}

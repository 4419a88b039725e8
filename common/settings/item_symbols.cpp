// The shared symbol tables of the description language and the lookups over symbols, groups,
// members and messages.
#include <cstring>

#include "common/settings/context.h"
#include "common/settings/group_table.h"
#include "common/settings/item_def.h"

namespace {

constexpr KeySymbol kKeySymbols[] = {
#define QORV_KEY_SYMBOL(itemId, symbolId, name) {itemId, symbolId, name},
#include "common/settings/key_symbols.inc"
#undef QORV_KEY_SYMBOL
};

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

bool SameName(const char* a, const char* b) {
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

const ValueSymbol* FindValue(const SymbolTable& table, unsigned itemId, unsigned value) {
    const ValueSymbol* rows = RowsOf<ValueSymbol>(&table);
    for (int i = 0; i < table.count; ++i) {
        if (rows[i].itemId == itemId && rows[i].value == value) {
            return &rows[i];
        }
    }
    return nullptr;
}

const ValueSymbol* FindValueByName(const SymbolTable& table, const char* name) {
    const ValueSymbol* rows = RowsOf<ValueSymbol>(&table);
    for (int i = 0; i < table.count; ++i) {
        if (SameName(rows[i].name, name)) {
            return &rows[i];
        }
    }
    return nullptr;
}

// The groups of a context, or of the template when the context is null.
const GroupTable* GroupsOf(const SettingsContext* context) {
    return context != nullptr ? context->groupTable : GroupTemplateTable();
}

const SymbolTable* MessagesOf(const SettingsContext* context) {
    if (context != nullptr && context->messageSymbols != nullptr) {
        return context->messageSymbols;
    }
    return &kMessageTable;
}

template <typename Match>
GroupMember* FindMember(const SettingsContext* context, const OptionGroup* group, Match match) {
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
    for (const KeySymbol& row : kKeySymbols) {
        if (row.symbolId == symbolId) {
            return &row;
        }
    }
    return nullptr;
}

const KeySymbol* ItemFindSymbolByName(const char* name) {
    for (const KeySymbol& row : kKeySymbols) {
        if (SameName(row.name, name)) {
            return &row;
        }
    }
    return nullptr;
}

const ValueSymbol* ItemFindValueDesc(unsigned itemId, unsigned value) {
    const ValueSymbol* row = FindValue(kOptionTable, itemId, value);
    return row != nullptr ? row : FindValue(kResourceTable, itemId, value);
}

const ValueSymbol* ItemFindValueDescByName(const char* name) {
    const ValueSymbol* row = FindValueByName(kOptionTable, name);
    return row != nullptr ? row : FindValueByName(kResourceTable, name);
}

OptionGroup* ItemFindGroup(const SettingsContext* context, unsigned groupId) {
    const GroupTable* groups = GroupsOf(context);
    if (groups == nullptr || groups->items == nullptr) {
        return nullptr;
    }
    for (int g = 0; g < groups->count; ++g) {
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
    for (int g = 0; g < groups->count; ++g) {
        if (SameName(groups->items[g].name, name)) {
            return &groups->items[g];
        }
    }
    return nullptr;
}

GroupMember* ItemGroupMember(const OptionGroup* group, int i) {
    if (group == nullptr || group->members == nullptr || i < 0 || i >= group->memberCount) {
        return nullptr;
    }
    return &group->members[i];
}

GroupMember* ItemFindMemberByControlId(const SettingsContext* context, const OptionGroup* group,
                                       unsigned controlId) {
    return FindMember(context, group,
                      [controlId](const GroupMember& m) { return m.controlId == controlId; });
}

GroupMember* ItemFindMemberBySymbol(const SettingsContext* context, const OptionGroup* group,
                                    int symbolId) {
    return FindMember(context, group,
                      [symbolId](const GroupMember& m) { return m.symbolId == symbolId; });
}

GroupMember* ItemFindMemberByName(const SettingsContext* context, const OptionGroup* group,
                                  const char* name) {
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
    for (int i = 0; i < table->count; ++i) {
        if (SameName(rows[i].name, name)) {
            return &rows[i];
        }
    }
    return nullptr;
}

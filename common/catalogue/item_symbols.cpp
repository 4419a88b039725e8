// The shared symbol tables of the description language and the lookups over symbols, groups,
// members and messages.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "common/base/name_index.h"
#include "common/catalogue/settings_context.h"
#include "common/catalogue/group_table.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/symbol_rows.h"

namespace {

using qorv::catalogue::kKeySymbols;
using qorv::catalogue::kMessageSymbols;
using qorv::catalogue::kOptionSymbols;
using qorv::catalogue::kResourceSymbols;

// Wraps a constant row array as a SymbolTable, taking the count from the array's type. The row
// type is lost in the rows pointer, so whoever reads the table must know it and cast back, as
// RowsOf does.
template <typename Row, size_t N> constexpr SymbolTable TableOf(const Row (&rows)[N]) {
    // The count is stored in 16 signed bits; a longer array would wrap to a wrong count, so it
    // stops the build instead.
    static_assert(N <= 0x7FFF);
    return SymbolTable{static_cast<int16_t>(N), rows};
}

constexpr SymbolTable kKeyTable = TableOf(kKeySymbols);

// The key symbols come in ascending symbol ids, each once, so a lookup by id is a binary search
// of the constant table itself: no index to build, nothing written.
constexpr bool AscendingSymbolIds() {
    for (size_t i = 1; i < std::size(kKeySymbols); ++i)
        if (kKeySymbols[i - 1].symbolId >= kKeySymbols[i].symbolId)
            return false;
    return true;
}
static_assert(AscendingSymbolIds(), "key symbols out of symbol-id order");
constexpr SymbolTable kOptionTable = TableOf(kOptionSymbols);
constexpr SymbolTable kResourceTable = TableOf(kResourceSymbols);
constexpr SymbolTable kMessageTable = TableOf(kMessageSymbols);

template <typename Row> const Row* RowsOf(const SymbolTable* table) {
    return static_cast<const Row*>(table->rows);
}

// A null on either side is a mismatch, even null against null, so a row without a name is not
// found by a null name. The comparison is exact, case included.
bool SameName(const char* a, const char* b) {
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// Indexes over the template's page table, each built on its first use (the static's guard makes
// threads that arrive together wait for one build) and read-only afterwards. Out of memory an
// index stays unbuilt and its lookups walk the table.
template <class Row, class NameOf>
void IndexNames(qorv::RowIndex& index, const Row* rows, size_t count, NameOf nameOf) {
    // The second callback passes both names to strcmp without a null check, so it counts on the
    // first one: a row whose name is null answers false there and offers no hash to be compared
    // under.
    index.Build(
        count,
        [&](size_t r, uint32_t* hash) {
            size_t length = 0;
            const char* name = nameOf(rows[r]);
            return name && (*hash = qorv::NameHash(name, &length), true);
        },
        [&](size_t a, size_t b) { return std::strcmp(nameOf(rows[a]), nameOf(rows[b])) == 0; });
}

template <class Row, class NumberOf>
void IndexNumbers(qorv::RowIndex& index, const Row* rows, size_t count, NumberOf numberOf) {
    index.Build(
        count,
        [&](size_t r, uint32_t* hash) {
            *hash = qorv::NumberHash(numberOf(rows[r]));
            return true;
        },
        [&](size_t a, size_t b) { return numberOf(rows[a]) == numberOf(rows[b]); });
}

struct BuiltIndex {
    template <class Build> explicit BuiltIndex(Build build) { build(index); }
    qorv::RowIndex index;
};

constexpr const char* KeyName(const KeySymbol& r) {
    return qorv::catalogue::NameOf(r.name);
}
constexpr const char* ValueName(const ValueSymbol& r) {
    return qorv::catalogue::NameOf(r.name);
}
constexpr uint64_t ValueOfItem(const ValueSymbol& r) {
    // Item and value become one number, the item above the low 16 bits: item 3 with value 2 gives
    // 0x30002. FindValue packs its arguments the same way, and the two must change together, or
    // lookups would probe under the wrong hash.
    return (uint64_t{r.itemId} << 16) | r.value;
}
constexpr const char* MessageName(const MessageSymbol& r) {
    return qorv::catalogue::NameOf(r.name);
}
const char* GroupName(const OptionGroup& g) {
    return g.name;
}

const SymbolTable& ValueTable(int which) {
    return which == 0 ? kOptionTable : kResourceTable;
}

// The indexes over the constant symbol tables are computed while compiling: read-only data,
// nothing built at run time (a lookup touches only the slots it probes). Every row of them has
// a name.
template <class Row, size_t N, class NameOf>
constexpr auto NameRowIndex(const Row (&rows)[N], NameOf nameOf) {
    static_assert(N < 0xFFFF);
    return qorv::ConstRowIndex<qorv::ConstRowIndexSize(N)>(
        N,
        [&](size_t r, uint32_t* hash) {
            size_t length = 0;
            *hash = qorv::NameHash(nameOf(rows[r]), &length);
            return true;
        },
        [&](size_t a, size_t b) {
            return std::string_view(nameOf(rows[a])) == std::string_view(nameOf(rows[b]));
        });
}

template <class Row, size_t N, class NumberOf>
constexpr auto NumberRowIndex(const Row (&rows)[N], NumberOf numberOf) {
    static_assert(N < 0xFFFF);
    return qorv::ConstRowIndex<qorv::ConstRowIndexSize(N)>(
        N,
        [&](size_t r, uint32_t* hash) {
            *hash = qorv::NumberHash(numberOf(rows[r]));
            return true;
        },
        [&](size_t a, size_t b) { return numberOf(rows[a]) == numberOf(rows[b]); });
}

constexpr auto kKeyNameIndex = NameRowIndex(kKeySymbols, KeyName);
constexpr auto kOptionNameIndex = NameRowIndex(kOptionSymbols, ValueName);
constexpr auto kResourceNameIndex = NameRowIndex(kResourceSymbols, ValueName);
constexpr auto kOptionItemIndex = NumberRowIndex(kOptionSymbols, ValueOfItem);
constexpr auto kResourceItemIndex = NumberRowIndex(kResourceSymbols, ValueOfItem);
constexpr auto kMessageNameIndex = NameRowIndex(kMessageSymbols, MessageName);

// The template table is read without a null check, so call this only once it is known to exist and
// have rows. ItemFindGroupByName tests both before it gets here.
const qorv::RowIndex& GroupNameIndex() {
    static const BuiltIndex built([](qorv::RowIndex& i) {
        const GroupTable* groups = GroupTemplateTable();
        IndexNames(i, groups->items, static_cast<size_t>(groups->count), GroupName);
    });
    return built.index;
}

// The template's group members in table order (group, then member), for the index by symbol.
struct MemberRef {
    int group;
    int member;
};
// Flattens the two levels into one row number, which is what an index works with. With two groups
// of 2 and 3 members, row 3 is {1, 1}, the second member of the second group. The list is built
// once, so it fits as long as the template's groups and members keep their places.
const std::vector<MemberRef>& TemplateMembers() {
    static const std::vector<MemberRef> members = [] {
        std::vector<MemberRef> out;
        const GroupTable* groups = GroupTemplateTable();
        for (int g = 0; groups && groups->items && g < groups->count; ++g)
            for (int m = 0; groups->items[g].members && m < groups->items[g].memberCount; ++m)
                out.push_back({g, m});
        return out;
    }();
    return members;
}
GroupMember* TemplateMember(const MemberRef& ref) {
    return &GroupTemplateTable()->items[ref.group].members[ref.member];
}
uint64_t MemberSymbol(const MemberRef& ref) {
    // Narrowing to 16 bits gives a negative id one fixed key, -1 becoming 65535.
    // ItemFindMemberBySymbol narrows in the same way before hashing.
    return static_cast<uint16_t>(TemplateMember(ref)->symbolId);
}
const qorv::RowIndex& MemberSymbolIndex() {
    static const BuiltIndex built([](qorv::RowIndex& i) {
        // A row number of this index is a position in TemplateMembers, not in a group, so a hit
        // must be turned back through that list.
        IndexNumbers(i, TemplateMembers().data(), TemplateMembers().size(), MemberSymbol);
    });
    return built.index;
}

// The first row of the key: through the index, or by walking the table when it is unbuilt.
template <class Index, class Row, class Match>
const Row* Lookup(const Index& index, uint32_t hash, const Row* rows, int count, Match match) {
    if (index.built()) {
        // Different keys can share a hash, so the match looks at the row itself before it is
        // accepted. A negative row means the key is absent, and the table is not walked as well.
        int32_t row = index.Find(hash, [&](size_t r) { return match(rows[r]); });
        return row >= 0 ? &rows[row] : nullptr;
    }
    for (int i = 0; i < count; ++i)
        if (match(rows[i]))
            return &rows[i];
    return nullptr;
}

// Hashes with the same NameHash the name indexes are built with; a different hash here would miss
// rows that exist.
uint32_t HashOfName(const char* name) {
    size_t length = 0;
    return qorv::NameHash(name, &length);
}

const ValueSymbol* FindValue(int which, unsigned itemId, unsigned value) {
    const uint32_t hash = qorv::NumberHash((uint64_t{itemId} << 16) | value);
    const auto match = [&](const ValueSymbol& row) {
        return row.itemId == itemId && row.value == value;
    };
    const SymbolTable& table = ValueTable(which);
    return which == 0 ? Lookup(kOptionItemIndex, hash, kOptionSymbols, table.count, match)
                      : Lookup(kResourceItemIndex, hash, kResourceSymbols, table.count, match);
}

const ValueSymbol* FindValueByName(int which, const char* name, uint32_t hash) {
    const auto match = [&](const ValueSymbol& row) { return SameName(row.name, name); };
    const SymbolTable& table = ValueTable(which);
    return which == 0 ? Lookup(kOptionNameIndex, hash, kOptionSymbols, table.count, match)
                      : Lookup(kResourceNameIndex, hash, kResourceSymbols, table.count, match);
}

// The groups of a context (its copy is made here when it has none yet: the members found are
// the context's own), or of the template when the context is null.
const GroupTable* GroupsOf(const SettingsContext* context) {
    // The const is cast away because making the copy changes the context: a lookup through a const
    // pointer may still write to it.
    return ItemPageTable(const_cast<SettingsContext*>(context));
}

// A context's own message table replaces the built-in one as a whole; a message missing from it is
// not looked for in kMessageTable.
const SymbolTable* MessagesOf(const SettingsContext* context) {
    if (context != nullptr && context->messageSymbols != nullptr) {
        return context->messageSymbols;
    }
    return &kMessageTable;
}

template <typename Match>
GroupMember* FindMember(const SettingsContext* context, const OptionGroup* group, Match match) {
    // A given group limits the search to its members, and the context is then not consulted. With
    // a null group the groups are searched in table order and the first match wins, so a control
    // that appears in several groups is found in the earliest.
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

CatalogueName::operator const char*() const {
    return qorv::catalogue::NameOf(*this);
}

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
    const KeySymbol* end = std::end(kKeySymbols);
    // Finds the first row whose id is not below the wanted one. Among ids 10, 20 and 30, a search
    // for 25 stops at 30 and fails the equality test, and one for 40 gives the end, which must be
    // tested before the row is read.
    const KeySymbol* row =
        std::lower_bound(std::begin(kKeySymbols), end, symbolId,
                         [](const KeySymbol& r, unsigned id) { return r.symbolId < id; });
    return row != end && row->symbolId == symbolId ? row : nullptr;
}

const KeySymbol* ItemFindSymbolByName(const char* name) {
    if (!name)
        return nullptr;
    return Lookup(kKeyNameIndex, HashOfName(name), kKeySymbols,
                  static_cast<int>(std::size(kKeySymbols)),
                  [&](const KeySymbol& r) { return SameName(r.name, name); });
}

const ValueSymbol* ItemFindValueDesc(unsigned itemId, unsigned value) {
    // The value must fit in 16 bits for the packed key: item 1 with value 0x10000 would pack to
    // 0x10000, the same key as item 1 with value 0.
    if (itemId > 0xFFFF || value > 0xFFFF)
        return nullptr;
    // An option row wins over a resource row with the same item and value.
    const ValueSymbol* row = FindValue(0, itemId, value);
    return row != nullptr ? row : FindValue(1, itemId, value);
}

const ValueSymbol* ItemFindValueDescByName(const char* name) {
    if (!name)
        return nullptr;
    const uint32_t hash = HashOfName(name);
    const ValueSymbol* row = FindValueByName(0, name, hash);
    return row != nullptr ? row : FindValueByName(1, name, hash);
}

OptionGroup* ItemFindGroup(const SettingsContext* context, unsigned groupId) {
    const GroupTable* groups = GroupsOf(context);
    if (groups == nullptr || groups->items == nullptr) {
        return nullptr;
    }
    for (int g = 0; g < groups->count; ++g) {
        // Stored ids are compared as unsigned 16-bit numbers, so a stored -1 answers to 65535, and
        // a groupId above 0xFFFF finds nothing.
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
        // The index numbers the template's rows, so it serves only when the groups are that very
        // table; a context's own copy is walked below.
        const OptionGroup* group =
            Lookup(GroupNameIndex(), HashOfName(name), groups->items, groups->count,
                   [&](const OptionGroup& g) { return SameName(g.name, name); });
        return const_cast<OptionGroup*>(group);
    }
    for (int g = 0; g < groups->count; ++g) {
        if (SameName(groups->items[g].name, name)) {
            return &groups->items[g];
        }
    }
    return nullptr;
}

GroupMember* ItemFindMemberByControlId(const SettingsContext* context, const OptionGroup* group,
                                       unsigned controlId) {
    return FindMember(context, group,
                      [controlId](const GroupMember& m) { return m.controlId == controlId; });
}

GroupMember* ItemFindMemberBySymbol(const SettingsContext* context, const OptionGroup* group,
                                    int symbolId) {
    // Every group of the template: one probe of its index.
    if (group == nullptr && GroupsOf(context) == GroupTemplateTable() &&
        MemberSymbolIndex().built()) {
        // Only a null group may come here, since the index spans the members of the whole template
        // and a hit could lie outside a given group.
        const std::vector<MemberRef>& members = TemplateMembers();
        int32_t at = MemberSymbolIndex().Find(
            qorv::NumberHash(static_cast<uint16_t>(symbolId)),
            [&](size_t r) { return TemplateMember(members[r])->symbolId == symbolId; });
        if (at >= 0)
            return TemplateMember(members[static_cast<size_t>(at)]);
    }
    GroupMember* member = nullptr;
    // This is the opposite of the test above: after a miss in the index a walk of the same members
    // would find nothing either, so it is left out and the search moves on to the key names.
    if (group != nullptr || GroupsOf(context) != GroupTemplateTable() ||
        !MemberSymbolIndex().built())
        member = FindMember(context, group,
                            [symbolId](const GroupMember& m) { return m.symbolId == symbolId; });
    if (member != nullptr)
        return member;
    // A description item named by the setting's own "KMD_" key name meets the controls bound
    // to that setting.
    const KeySymbol* row =
        symbolId >= kKeyNameSymbolBase ? ItemFindSymbol(static_cast<uint16_t>(symbolId)) : nullptr;
    // Here the symbol leads to an item id, and ItemFindMemberByItem looks for the first member
    // whose own symbol leads to the same item. Two different symbols with item 12 can thus meet in
    // the same member. That function does not call back here, so the search ends.
    return row != nullptr ? ItemFindMemberByItem(context, group, row->itemId) : nullptr;
}

GroupMember* ItemFindMemberByItem(const SettingsContext* context, const OptionGroup* group,
                                  unsigned itemId) {
    // 0 stands for no item; without this test it would match the first member whose key symbol has
    // item id 0.
    if (itemId == 0)
        return nullptr;
    return FindMember(context, group, [itemId](const GroupMember& m) {
        // A member is matched through its own symbol, at the price of a binary search for each one
        // visited. Members with symbol 0 are passed over.
        const KeySymbol* own =
            m.symbolId != 0 ? ItemFindSymbol(static_cast<uint16_t>(m.symbolId)) : nullptr;
        return own != nullptr && own->itemId == itemId;
    });
}

GroupMember* ItemFindMemberByName(const SettingsContext* context, const OptionGroup* group,
                                  const char* name) {
    const KeySymbol* row = ItemFindSymbolByName(name);
    if (row == nullptr) {
        return nullptr;
    }
    return ItemFindMemberBySymbol(context, group, row->symbolId);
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
    // The index describes kMessageSymbols alone, so a context's own table is walked. A null name
    // skips the index, which would have to hash it, and then matches nothing in the walk.
    if (rows == kMessageSymbols && name != nullptr) {
        return Lookup(kMessageNameIndex, HashOfName(name), rows, table->count,
                      [&](const MessageSymbol& r) { return SameName(r.name, name); });
    }
    for (int i = 0; i < table->count; ++i) {
        if (SameName(rows[i].name, name)) {
            return &rows[i];
        }
    }
    return nullptr;
}

// Name lookups of the description language over the shared symbol tables of the settings
// model (the template's tables).
#include "common/description/desc_parse.h"
#include "common/catalogue/group_table.h"
#include "common/catalogue/group_rows.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/symbol_rows.h"

#include <type_traits>

namespace {
int FindKey(const char* name, uint16_t* keyId, uint16_t* symbol) {
    const KeySymbol* row = ItemFindSymbolByName(name);
    if (!row)
        return 0;
    *keyId = row->itemId;
    *symbol = row->symbolId;
    return 1;
}

int FindValue(const char* name, uint16_t* value) {
    const ValueSymbol* row = ItemFindValueDescByName(name);
    if (!row)
        return 0;
    *value = row->value;
    return 1;
}

int FindMessage(const char* name, uint16_t* messageId) {
    const MessageSymbol* row = ItemFindMessageByName(nullptr, name);
    if (!row)
        return 0;
    *messageId = row->messageId;
    return 1;
}

int FindGroup(const char* name, uint16_t* groupId) {
    const OptionGroup* group = ItemFindGroupByName(nullptr, name);
    if (!group)
        return 0;
    *groupId = static_cast<uint16_t>(group->groupId);
    return 1;
}

int FindControl(const char* name, uint16_t* controlId) {
    const GroupMember* member = ItemFindMemberByName(nullptr, nullptr, name);
    if (!member)
        return 0;
    *controlId = member->controlId;
    return 1;
}

const DescSymbols kTemplateSymbols = {FindKey, FindValue, FindMessage, FindGroup, FindControl};

// Raised whenever the compiler writes another image for the same description and tables.
constexpr uint32_t kCompilerRevision = 2; // 2: a KMD_ key name finds its bound control

// 32-bit FNV-1a over every field a lookup answers with or matches on.
class Signer {
  public:
    constexpr void Number(uint64_t v) {
        for (int i = 0; i < 8; ++i)
            Byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    constexpr void Text(const char* s) {
        for (; s && *s; ++s)
            Byte(static_cast<uint8_t>(*s));
        Byte(0xFF); // ends the text, so "ab","c" and "a","bc" differ
    }
    // A name of the symbol tables: never null, and not compared with null, which a sanitized
    // build cannot do with a constant's address while compiling.
    constexpr void Text(CatalogueName name) {
        for (const char* s = qorv::catalogue::NameOf(name); *s; ++s)
            Byte(static_cast<uint8_t>(*s));
        Byte(0xFF);
    }
    constexpr uint32_t Value() const { return hash_; }

  private:
    constexpr void Byte(uint8_t b) {
        hash_ ^= b;
        hash_ *= 16777619u;
    }
    uint32_t hash_ = 2166136261u;
};

// Whether rows behind a pointer can be read: always while compiling (a null pointer there fails
// the build), else when it is not null. A sanitized build cannot compare a constant's address
// with null while compiling.
template <class T> constexpr bool Present(const T* rows) {
    return std::is_constant_evaluated() || rows != nullptr;
}

// The signature in its parts, in this order: the revision and the key symbols, the option
// values, the resource ids, the messages and the pages (a null table counts as empty).
constexpr void SignKeys(Signer& s, const KeySymbol* keys, int count) {
    s.Number(kCompilerRevision);
    s.Number(static_cast<uint64_t>(count));
    for (int i = 0; Present(keys) && i < count; ++i) {
        s.Number(keys[i].itemId);
        s.Number(keys[i].symbolId);
        s.Text(keys[i].name);
    }
}

constexpr void SignValues(Signer& s, const ValueSymbol* rows, int count) {
    s.Number(static_cast<uint64_t>(count));
    for (int i = 0; Present(rows) && i < count; ++i) {
        s.Number(rows[i].itemId);
        s.Number(rows[i].symbolId);
        s.Number(rows[i].value);
        s.Number(static_cast<uint64_t>(rows[i].kind));
        s.Text(rows[i].name);
        s.Number(static_cast<uint64_t>(rows[i].number));
    }
}

constexpr void SignMessages(Signer& s, const MessageSymbol* messages, int count) {
    s.Number(static_cast<uint64_t>(count));
    for (int i = 0; Present(messages) && i < count; ++i) {
        s.Number(messages[i].messageId);
        s.Number(messages[i].stringId);
        s.Text(messages[i].name);
    }
}

constexpr void SignGroups(Signer& s, const GroupTable* groups) {
    s.Number(static_cast<uint64_t>(Present(groups) ? groups->count : 0));
    for (int g = 0; Present(groups) && Present(groups->items) && g < groups->count; ++g) {
        const OptionGroup& group = groups->items[g];
        s.Number(static_cast<uint16_t>(group.groupId));
        s.Number(group.symbolId);
        s.Text(group.name);
        const int members = Present(group.members) ? group.memberCount : 0;
        s.Number(static_cast<uint64_t>(members));
        for (int m = 0; m < members; ++m) {
            s.Number(static_cast<uint16_t>(group.members[m].symbolId));
            s.Number(group.members[m].controlId);
        }
    }
}

template <class Row> const Row* RowsOf(const SymbolTable* table) {
    return table ? static_cast<const Row*>(table->rows) : nullptr;
}
int CountOf(const SymbolTable* table) {
    return table ? table->count : 0;
}

template <class Row, size_t N> constexpr int CountOf(const Row (&)[N]) {
    return static_cast<int>(N);
}

// The signature of the catalogue's own tables, computed while compiling (a build signs them
// once, not every process that loads a BCS file). Each part is its own constant, so that no
// single evaluation grows past the compilers' limits.
namespace cat = qorv::catalogue;
constexpr Signer kAfterKeys = [] {
    Signer s;
    SignKeys(s, cat::kKeySymbols, CountOf(cat::kKeySymbols));
    return s;
}();
constexpr Signer kAfterOptions = [] {
    Signer s = kAfterKeys;
    SignValues(s, cat::kOptionSymbols, CountOf(cat::kOptionSymbols));
    return s;
}();
constexpr Signer kAfterResources = [] {
    Signer s = kAfterOptions;
    SignValues(s, cat::kResourceSymbols, CountOf(cat::kResourceSymbols));
    return s;
}();
constexpr uint32_t kDefaultSignature = [] {
    Signer s = kAfterResources;
    SignMessages(s, cat::kMessageSymbols, CountOf(cat::kMessageSymbols));
    SignGroups(s, &cat::kTemplateGroups);
    return s.Value();
}();
} // namespace

uint32_t DescSignTables(const DescSymbolTables& t) {
    Signer s;
    SignKeys(s, RowsOf<KeySymbol>(t.keys), CountOf(t.keys));
    SignValues(s, RowsOf<ValueSymbol>(t.values), CountOf(t.values));
    SignValues(s, RowsOf<ValueSymbol>(t.resources), CountOf(t.resources));
    SignMessages(s, RowsOf<MessageSymbol>(t.messages), CountOf(t.messages));
    SignGroups(s, t.groups);
    return s.Value();
}

uint32_t DescDefaultSignature() {
    return kDefaultSignature;
}

const DescSymbols* DescDefaultSymbols() {
    return &kTemplateSymbols;
}

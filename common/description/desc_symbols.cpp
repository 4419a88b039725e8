// Name lookups of the description language over the shared symbol tables of the settings
// model (the template's tables).
#include "common/description/desc_parse.h"
#include "common/catalogue/group_table.h"
#include "common/catalogue/item_def.h"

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
    void Number(uint64_t v) {
        for (int i = 0; i < 8; ++i)
            Byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Text(const char* s) {
        for (; s && *s; ++s)
            Byte(static_cast<uint8_t>(*s));
        Byte(0xFF); // ends the text, so "ab","c" and "a","bc" differ
    }
    uint32_t Value() const { return hash_; }

  private:
    void Byte(uint8_t b) {
        hash_ ^= b;
        hash_ *= 16777619u;
    }
    uint32_t hash_ = 2166136261u;
};

void SignValues(Signer& s, const SymbolTable* table) {
    s.Number(table ? table->count : 0);
    const auto* rows = table ? static_cast<const ValueSymbol*>(table->rows) : nullptr;
    for (int i = 0; rows && i < table->count; ++i) {
        s.Number(rows[i].itemId);
        s.Number(rows[i].symbolId);
        s.Number(rows[i].value);
        s.Number(static_cast<uint64_t>(rows[i].kind));
        s.Text(rows[i].name);
        s.Number(static_cast<uint64_t>(rows[i].number));
    }
}
} // namespace

uint32_t DescSignTables(const DescSymbolTables& t) {
    Signer s;
    s.Number(kCompilerRevision);
    s.Number(t.keys ? t.keys->count : 0);
    const auto* keys = t.keys ? static_cast<const KeySymbol*>(t.keys->rows) : nullptr;
    for (int i = 0; keys && i < t.keys->count; ++i) {
        s.Number(keys[i].itemId);
        s.Number(keys[i].symbolId);
        s.Text(keys[i].name);
    }
    SignValues(s, t.values);
    SignValues(s, t.resources);
    s.Number(t.messages ? t.messages->count : 0);
    const auto* messages =
        t.messages ? static_cast<const MessageSymbol*>(t.messages->rows) : nullptr;
    for (int i = 0; messages && i < t.messages->count; ++i) {
        s.Number(messages[i].messageId);
        s.Number(messages[i].stringId);
        s.Text(messages[i].name);
    }
    s.Number(t.groups ? t.groups->count : 0);
    for (int g = 0; t.groups && t.groups->items && g < t.groups->count; ++g) {
        const OptionGroup& group = t.groups->items[g];
        s.Number(static_cast<uint16_t>(group.groupId));
        s.Number(group.symbolId);
        s.Text(group.name);
        int members = group.members ? group.memberCount : 0;
        s.Number(static_cast<uint64_t>(members));
        for (int m = 0; m < members; ++m) {
            s.Number(static_cast<uint16_t>(group.members[m].symbolId));
            s.Number(group.members[m].controlId);
        }
    }
    return s.Value();
}

uint32_t DescDefaultSignature() {
    static const uint32_t signature =
        DescSignTables({ItemKeySymbolTable(), ItemValueSymbolTable(), ItemResourceSymbolTable(),
                        ItemMessageSymbolTable(), GroupTemplateTable()});
    return signature;
}

const DescSymbols* DescDefaultSymbols() {
    return &kTemplateSymbols;
}

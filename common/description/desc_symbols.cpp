// Name lookups of the description language over the shared symbol tables of the settings
// model (the template's tables).
#include "common/description/desc_parse.h"
#include "common/settings/item_def.h"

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
} // namespace

const DescSymbols* DescDefaultSymbols() {
    return &kTemplateSymbols;
}

// Lookups of the model data that read or write a context's items.
#include "common/rules/cond_eval.h"
#include "common/description/desc_image.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/context_state.h"
#include "common/settings/item_values.h"
#include "common/catalogue/model_tables.h"
#include "common/rules/model_lookups.h"
#include "common/catalogue/key_ids.h"

#include <cstring>

namespace {

// Applies model-specific effects to a context's settings and answers small questions about its
// description nodes. One writer reacts to a reported option code; the other builds a text from two
// stored settings, so driver type and printer memory must be in place before it runs. The
// remaining functions only read nodes, and a missing context, description or node gives null or
// FALSE.
enum : unsigned {
    kKeyCustomFuncFirst = 1462,
    kKeyCustomFuncLast = 1493,
};
constexpr DWORD kOption1StepCode = 101;
constexpr size_t kOtherTextSize = 33;

} // namespace

void ModelOnOptionKey(DWORD key, DWORD code, int* flag, SettingsContext* context) {
    if (key == Key::rdmSourceOptionType1Step && code == kOption1StepCode) {
        ItemSetValue(context, Key::rdm1StepOptionNum, 1);
        if (flag != nullptr) {
            *flag = 1;
        }
    }
}

void ModelSetOtherText(SettingsContext* context) {
    char text[kOtherTextSize] = {};
    const char* base = ItemGetValue(context, Key::rdmDriverType, nullptr) == 0 ? "E703870207d00a"
                                                                               : "E702870207d00a";
    // The copy leaves out the terminator; the zero-filled buffer supplies it, as both bases have
    // 14 characters and the buffer holds 33.
    std::memcpy(text, base, std::strlen(base));
    // From 192 upwards the last two characters of either base are replaced, so the ending 0a
    // becomes 14.
    if (ItemGetValue(context, Key::rdmPrinterMemory, nullptr) > 191) {
        text[12] = '1';
        text[13] = '4';
    }
    ItemSetValue(context, Key::rdmOther, reinterpret_cast<uintptr_t>(text));
}

DescItemNode* ItemFindNode(const SettingsContext* context, unsigned symbol) {
    if (context == nullptr || context->descImage == nullptr) {
        return nullptr;
    }
    for (DescItemNode* node = context->descImage->items; node != nullptr; node = node->next) {
        if (node->keySymbol == symbol) {
            return node;
        }
    }
    return nullptr;
}

DescOptionNode* ItemNextChoice(const DescItemNode* node, const DescOptionNode* option) {
    if (node == nullptr || option == nullptr) {
        return nullptr;
    }
    // The mask drops the higher bits of the type word, so flags there do not end the walk through
    // a choice list.
    const unsigned uiType = node->uiType & 0xFF;
    return uiType == 1 || uiType == 2 ? option->next : nullptr;
}

BOOL ItemIsDisabled(SettingsContext* context, unsigned symbol) {
    if (symbol == 0) {
        return FALSE;
    }
    const DescItemNode* node = ItemFindNode(context, symbol);
    return node != nullptr && CondIsOptionExcluded(node, 0, context) != 0;
}

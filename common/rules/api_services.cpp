// The external settings interface as far as the core relies on it.
#include "common/rules/api_services.h"

#include "common/rules/cond_eval.h"
#include "common/rules/desc_query.h"
#include "common/catalogue/item_def.h"
#include "common/settings/item_values.h"

// Without the interface's command table, the values of a key available now are the options of
// its choice item that the rules do not exclude, as stored values.
int CmdListSupportedValues(SettingsContext* context, unsigned key, DWORD capacity, uint32_t* values,
                           DWORD* count) {
    if (count == nullptr) {
        return 1;
    }
    *count = 0;
    const DescItemNode* node = context ? DescGetItem(key, context) : nullptr;
    SettingItem* item = context ? ItemFind(context, key) : nullptr;
    if (node == nullptr || item == nullptr || !(node->uiType & DESC_UI_OPTION_LIST) ||
        (node->uiType & DESC_UI_TYPEUNKNOWN)) {
        return 0;
    }
    DWORD n = 0;
    for (auto* option = static_cast<const DescOptionNode*>(node->valueData); option != nullptr;
         option = option->next) {
        const auto code = static_cast<unsigned>(option->value);
        if (CondIsOptionExcluded(node, code, context) != 0) {
            continue;
        }
        if (values != nullptr && n < capacity) {
            values[n] = static_cast<uint32_t>(ItemMapFromOption(context, item, code));
        }
        ++n;
    }
    *count = n;
    return n != 0 && (values == nullptr || capacity < n) ? 1 : 0;
}

int UserCodeFeatureEnabled() {
    return 0;
}

int PluginCallsEnabled() {
    return 1;
}

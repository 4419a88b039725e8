// The validation pass over the private keys of a device mode.
#include "common/storage/devmode_validation.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/rules/default_handlers.h"
#include "common/rules/devmode_validate.h"
#include "common/settings/item_values.h"
#include "common/settings/library_builds.h"

namespace {

constexpr unsigned kFirstPrivateKey = Key::rdmMachineID;
constexpr unsigned kLastPrivateKey = Key::rdmFoldingProgramType;
constexpr int kPassLimit = 600;

} // namespace

void DmValidateAllKeys(SettingsBuffer*, SettingsContext* context, int mode) {
    if (context == nullptr || context->devmode == nullptr) {
        return;
    }
    int visited = 0;
    for (unsigned key = kFirstPrivateKey; key <= kLastPrivateKey && visited < kPassLimit;
         ++key, ++visited) {
        // Most keys have no node to grade against: their values are read only for a handler.
        SettingItem* item = nullptr;
        if (DmValidateCurrentValue(key, context, &item) != 2 || item == nullptr) {
            continue;
        }
        const uint64_t value = ItemReadCurrent(context, item);
        // Rows are found by their own key: a key without a row has no handler.
        const KeyDefaultHandler* row = DmFindKeyDefault(key);
        KeyDefaultHandlerFn handler = row != nullptr ? row->handler : nullptr;
        if (row != nullptr && CtxBuilds().keyDefaultHandler) {
            if (KeyDefaultHandlerFn own = CtxBuilds().keyDefaultHandler(key))
                handler = own;
        }
        if (handler != nullptr) {
            handler(key, value, item, row->defaultValue, mode, context);
        }
    }
}

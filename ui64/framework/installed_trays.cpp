/*
 * Sets the installed-tray fields from the paper sources that the model's rules allow, and brings a
 * context's document settings into a valid state before they are stored. The stored variant runs
 * the same correction first, so what it saves has already been validated.
 */
#include "ui64/framework/installed_trays.h"

#include "ui64/framework/document_properties.h"
#include "ui64/framework/forms.h"
#include "ui64/framework/page_state.h"

#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/catalogue/settings_context.h"
#include "common/modules/modules.h"
#include "common/rules/cond_eval.h"
#include "common/rules/desc_query.h"
#include "common/rules/devmode_validate.h"
#include "common/rules/model_lookups.h"
#include "common/settings/item_values.h"
#include "common/storage/admin_lock_data.h"
#include "common/storage/devmode_public.h"
#include "common/storage/persistence.h"
#include "common/storage/devmode_validation.h"

namespace {

// The check of every private setting a merge makes.
constexpr int kValidateMerged = 2;
constexpr int kLockFeature = 2;

// The tray index of a paper-source option; 0 for one that names no tray.
unsigned trayIndexOf(uint16_t option) {
    // The table ends with an entry whose option is 0.
    for (const TrayOption* o = ExtTrayOptions(); o->option != 0; ++o)
        if (o->option == option)
            return static_cast<unsigned>(ExtTrayIndexOfSource(o->trayValue));
    return 0;
}

} // namespace

int UiMarkPresentTrays(SettingsContext* ctx, const DescItemNode* node, uint16_t* offered,
                       int room) {
    if (!node)
        node = DescFindItemById(Key::IDC_OPTION_CHOICE_SOURCE, ctx);
    int count = 0;
    for (auto* o = node ? static_cast<DescOptionNode*>(node->valueData) : nullptr; o;
         o = ItemNextChoice(node, o)) {
        const OptionConstraint* rows = nullptr;
        const uint16_t value = CondOptionValue(node, o, &rows);
        if (value == 0)
            break;
        const unsigned field = Key::rdmTrayField0 + trayIndexOf(value);
        // Only a field that holds 1 is cleared, and below only one that holds 0 is set; other
        // values are left alone.
        if (rows && CondIsOptionExcluded(node, value, ctx)) {
            if (ItemGetValue(ctx, field, nullptr) == 1)
                ItemSetValue(ctx, field, 0);
            continue;
        }
        // Once the array is full, further sources are no longer listed or counted, but their tray
        // fields are still updated.
        if (count < room)
            offered[count++] = value;
        if (ItemGetValue(ctx, field, nullptr) == 0)
            ItemSetValue(ctx, field, 1);
    }
    return count;
}

void UiCorrectDocumentSettings(SettingsContext* ctx, int mode) {
    // A copy, because the merge writes into the same structure it would otherwise read from; its
    // public part is needed again at the end for the form name.
    const DeviceMode own = ctx->devmode->devmode;
    DmMergePublicFields(&ctx->devmode->devmode, &own, ctx);
    DmValidateAllKeys(ctx->devmode, ctx, kValidateMerged);
    DmRefreshAllNodes(ctx);
    // Locked values go in after validation and before the public fields are written, so that those
    // fields reflect them.
    if (ModelTestFeature(ctx, kLockFeature))
        StoreApplyLockedValues(ctx->printer, ctx);
    DmStoreToPublicFields(ctx->devmode, ctx, mode);
    FormKeepOwnName(ctx, own.pub);
}

void UiCorrectStoredDocumentSettings(SettingsContext* ctx, int mode) {
    UiCorrectDocumentSettings(ctx, mode);
    StoreSaveUserSettings(ctx->printer, ctx);
    if (PageHasPrinterDevMode(ctx->printer))
        StoreSaveDefaultDevmode(ctx->printer, ctx);
}

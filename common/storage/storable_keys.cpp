// Which keys the settings files and the stored settings may keep.
#include "common/storage/storable_keys.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/settings/context_state.h"
#include "common/storage/store_ini.h"

bool PresetKeepsCustomMedia(SettingsContext* ctx) {
    return ModelTestFeature(ctx, 5) && CtxTestFeatureBit(12) && CtxTestModelFlags(ctx, 1);
}

int SetFileIsWritableKey(unsigned id) {
    // The disk limit, no secret, stays with its printer as they do.
    return StoreIsSecretKey(id) || id == Key::rdmDiskSpace ? 0 : 1;
}

int PresetIsStorableExtendedKey(const SettingItem* item) {
    const auto id = static_cast<unsigned>(item->id);
    return id >= 10001 && id <= 10434 && !ModelFixedSetHas(5, static_cast<LONG>(id)) ? 1 : 0;
}

int PresetIsStorableCustomMediaKey(SettingsContext* ctx, const SettingItem* item) {
    const auto id = static_cast<unsigned>(item->id);
    return id >= 1495 && id <= 1543 && PresetKeepsCustomMedia(ctx) ? 1 : 0;
}

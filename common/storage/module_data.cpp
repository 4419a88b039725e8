// The extension modules' own data as the stored settings move.
#include "common/storage/module_data.h"

#include "common/settings/module_seam.h"

int64_t ItemLoadExtData(SettingsContext* ctx) {
    ModValueEvent loaded{1}; // what stands when no module answers
    CtxNotifyModules(ctx, kModEventLoadExtData, &loaded);
    return loaded.value;
}

void DmRevalidateExtData(SettingsContext* ctx) {
    CtxNotifyModules(ctx, kModEventRevalidateExtData, nullptr);
}

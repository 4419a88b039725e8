/*
 * Forwards module calls through one atomic pointer to a borrowed table, which must stay alive
 * while plugged and while a call still uses it.
 */
#include "common/settings/module_seam.h"

#include <atomic>

namespace {
std::atomic<const ModuleSeam*> plugged{nullptr};
} // namespace

void CtxSetModuleSeam(const ModuleSeam* seam) {
    plugged.store(seam);
}

int CtxInitModules(SettingsContext* ctx) {
    // A single load serves the null checks and the call, so a table swapped in meanwhile cannot
    // come between them.
    const ModuleSeam* seam = plugged.load();
    return seam && seam->init ? seam->init(ctx) : 0;
}

void CtxFreeModules(SettingsContext* ctx) {
    const ModuleSeam* seam = plugged.load();
    if (seam && seam->free)
        seam->free(ctx);
}

int CtxNotifyModules(SettingsContext* ctx, unsigned event, void* data) {
    const ModuleSeam* seam = plugged.load();
    return seam && seam->notify ? seam->notify(ctx, event, data) : 0;
}

int CtxBroadcastModules(SettingsContext* ctx, unsigned code) {
    const ModuleSeam* seam = plugged.load();
    // Codes are cut to their low 16 bits: 0x1007C reaches the modules as 0x7C.
    return seam && seam->broadcast ? seam->broadcast(ctx, code & 0xFFFF) : 0;
}

int32_t CtxModuleConditionKey(SettingsContext* ctx, unsigned key) {
    const ModuleSeam* seam = plugged.load();
    return seam && seam->conditionKey ? seam->conditionKey(ctx, key) : 0;
}

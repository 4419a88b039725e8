// The administrator's lock bits (keys 10418-10433) of the current settings.
#include "common/settings/admin_locks.h"
#include "common/catalogue/key_ids.h"

#include "common/settings/item_values.h"

namespace {
// Any nonzero stored value counts as locked and comes out as exactly 1, so the getters below can
// return the result unchanged.
int lockBit(SettingsContext* ctx, unsigned id) {
    return ItemGetValue(ctx, id, nullptr) ? 1 : 0;
}
} // namespace

int StoreIsAnyLockSet(SettingsContext* ctx) {
    // The walk relies on the key ids running without a gap from the first word's default bit to
    // the second word's bit 7. It also covers bits that have no getter below, so it can return 1
    // while each of those getters returns 0.
    for (unsigned id = Key::rdmLock000InfoBitDefault; id <= Key::rdmLock001InfoBit7; ++id)
        if (lockBit(ctx, id))
            return 1;
    return 0;
}
int StoreIsDefaultLocked(SettingsContext* ctx) {
    return lockBit(ctx, Key::rdmLock000InfoBitDefault);
}
int StoreIsTrayLocked(SettingsContext* ctx) {
    return lockBit(ctx, Key::rdmLock000InfoBitTray);
}
int StoreIsMediaLocked(SettingsContext* ctx) {
    return lockBit(ctx, Key::rdmLock000InfoBitMedia);
}
int StoreIsNupKindLocked(SettingsContext* ctx) {
    return lockBit(ctx, Key::rdmLock000InfoBitNupKind);
}
int StoreIsNupKindAllLocked(SettingsContext* ctx) {
    return lockBit(ctx, Key::rdmLock000InfoBitNupKindAll);
}
int StoreIsDuplexLocked(SettingsContext* ctx) {
    return lockBit(ctx, Key::rdmLock000InfoBitDuplex);
}
int StoreIsPrintTypeLocked(SettingsContext* ctx) {
    return lockBit(ctx, Key::rdmLock000InfoBitPrintType);
}
int StoreIsResolutionLocked(SettingsContext* ctx) {
    return lockBit(ctx, Key::rdmLock000InfoBitResolution);
}
int StoreIsColorLocked(SettingsContext* ctx) {
    return lockBit(ctx, Key::rdmLock001InfoBitColor);
}

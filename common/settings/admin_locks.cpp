// The administrator's lock bits (keys 10418-10433) of the current settings.
#include "common/settings/admin_locks.h"

#include "common/settings/item_values.h"

namespace {
int lockBit(SettingsContext* ctx, unsigned id) {
    return ItemGetValue(ctx, id, nullptr) ? 1 : 0;
}
} // namespace

int StoreIsAnyLockSet(SettingsContext* ctx) {
    for (unsigned id = 10418; id <= 10433; ++id)
        if (lockBit(ctx, id))
            return 1;
    return 0;
}
int StoreIsDefaultLocked(SettingsContext* ctx) {
    return lockBit(ctx, 10418);
}
int StoreIsTrayLocked(SettingsContext* ctx) {
    return lockBit(ctx, 10419);
}
int StoreIsMediaLocked(SettingsContext* ctx) {
    return lockBit(ctx, 10420);
}
int StoreIsNupKindLocked(SettingsContext* ctx) {
    return lockBit(ctx, 10421);
}
int StoreIsNupKindAllLocked(SettingsContext* ctx) {
    return lockBit(ctx, 10422);
}
int StoreIsDuplexLocked(SettingsContext* ctx) {
    return lockBit(ctx, 10423);
}
int StoreIsPrintTypeLocked(SettingsContext* ctx) {
    return lockBit(ctx, 10424);
}
int StoreIsResolutionLocked(SettingsContext* ctx) {
    return lockBit(ctx, 10425);
}
int StoreIsColorLocked(SettingsContext* ctx) {
    return lockBit(ctx, 10426);
}

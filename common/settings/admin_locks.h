// The administrator's lock bits of the current settings: whether any lock is set and the
// locks of the default settings, trays, media, page layout, duplex, print type, resolution
// and colour. 1 locked, 0 not.
#pragma once

struct SettingsContext;

// 1 when any lock bit is set.
int StoreIsAnyLockSet(SettingsContext* ctx);
// 1 when the lock bit of that group of settings is set, else 0.
int StoreIsDefaultLocked(SettingsContext* ctx);
int StoreIsTrayLocked(SettingsContext* ctx);
int StoreIsMediaLocked(SettingsContext* ctx);
int StoreIsNupKindLocked(SettingsContext* ctx);
int StoreIsNupKindAllLocked(SettingsContext* ctx);
int StoreIsDuplexLocked(SettingsContext* ctx);
int StoreIsPrintTypeLocked(SettingsContext* ctx);
int StoreIsResolutionLocked(SettingsContext* ctx);
int StoreIsColorLocked(SettingsContext* ctx);

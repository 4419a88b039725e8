// Administrator features of the stored settings: the locked values in printer data that every
// merged device mode takes, and the reset of the custom media list.
#pragma once

#include "win/windows.h"

struct SettingsContext;

// The locked tray, media, print method, colour, N-up, duplex and resolution from printer data,
// each under its lock bit, then broadcast 312. 1 when all applied; 0 when a locked value is
// missing (later locks still apply) or the resolution cannot be locked.
int StoreApplyLockedValues(HANDLE printer, SettingsContext* ctx);
// The resolution lock follows the printer's memory, after a change of the memory that ran no rules
// of it (a device's answer): the memory's rules run, as when it is picked on the options page or
// with `set`, and with too little memory for the locked resolution the model's description locks
// one it takes. A lock they changed becomes the context's resolution and is stored in printer
// data at once. 1 when unchanged or stored, 0 when the store failed.
int StoreLockFollowMemory(HANDLE printer, SettingsContext* ctx);
// -1 the resolution cannot be locked, 0 it is a choice of a list, 1 a free number.
int StoreCheckResolutionLock(SettingsContext* ctx);
// A key an administrator can lock, the lock bit (10419-10426) that locks it, and whether the
// favourites carry the key (and so take its locked value).
struct StoreLockedKey {
    unsigned key;
    unsigned bit;
    bool inPresets;
};
// Every key a lock holds.
extern const StoreLockedKey kStoreLockedKeys[14];
// The lock bit under which an administrator locks the key; 0 for other keys.
unsigned StoreLockBitOfKey(unsigned key);

// Whether the model's sheets offer the lock of a lock bit, as the limitation dialog shows its box:
// not when the model's description excludes the box (the monochrome model has no colour to lock).
bool StoreIsLockOffered(SettingsContext* ctx, unsigned bit);

// The printer-data names of the locked values.
constexpr WCHAR kLockTrayData[] = W("LockTrayData");
constexpr WCHAR kLockMediaData[] = W("LockMediaData");
constexpr WCHAR kLockPrnMethodData[] = W("LockPrnMethodData");
constexpr WCHAR kLockColorData[] = W("LockColorData");
constexpr WCHAR kLockNupKindData[] = W("LockNUPPOSTKindData");
constexpr WCHAR kLockNupTypeData[] = W("LockNUPTypeData");
constexpr WCHAR kLockDuplexTypeData[] = W("LockDuplexTypeData");

// The merge flags a caller of a device-mode merge passes, and where the context keeps them.
#pragma once

#include "common/settings/devmode.h"
#include "win/wintypes.h"

struct SettingsContext;

// Merge flags (the caller's fMode bits in the low byte, who calls in the high bits).
enum : DWORD {
    kDmMergeUpdate = 0x1,
    kDmMergeCopy = 0x2,
    kDmMergePrompt = 0x4,
    kDmMergeModify = 0x8,
    kDmMergeNoLockRestore = 0x10000,
    kDmMergeJobStart = 0x20000,
    kDmMergeKeepJobNotices = 0x400000,
    kDmMergePropertySheet = 0x2000000,
    kDmMergeSettingsFile = 0x10000000,
    kDmMergeStoreBack = 0x40000000,
    kDmMergeKeepExcluded = 0x80000,
    kDmMergeActiveMask = 0x2000008,
    kDmMergeLockMask = 0xC220004,
    kDmMergeUiPluginMask = 0x1023000C,
    kDmMergeRefreshMask = 0x1D220004,
};

// The work area keeps the merge flags in its caller-mode word while the context is in use.
DWORD DmGetMergeFlags(const SettingsContext* context);

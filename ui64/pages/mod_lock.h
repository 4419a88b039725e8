// The administrator's settings lock on the pages: the limitation dialog and its status dialog,
// the broadcasts that load and store locked values, and the notifications that carry the lock
// into the stamps and an exported settings bundle.
#pragma once

#include "common/catalogue/item_def.h"
#include "win/windows.h"

struct SettingsContext;

// The module's broadcast, dialog and event handlers; nonzero when handled.
int ModLockOnBroadcast(SettingsContext* ctx, unsigned code, void* privateData);
int ModLockOnDialogMessage(SettingsContext* ctx, void* message, void* privateData);
int ModLockOnNotify(SettingsContext* ctx, unsigned event, void* data, void* privateData);

// The messages of the locked-settings page; nonzero when handled.
int ModLockLimitationMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                             UINT message, WPARAM wParam, LPARAM lParam);
// Shows the locked values' texts (tray, media, page layout, method, colour) on the page, and
// the page layout's alone.
void ModLockInitTexts(SettingsContext* ctx, OptionGroup* page);
void ModLockShowNupText(SettingsContext* ctx, OptionGroup* page);
// Stamp n's keys from its "Lock" section; rdmWmID := n.
int ModLockLoadStampLock(SettingsContext* ctx, int n);
int ModLockRestorePrinterDefaults(SettingsContext* ctx);
int ModLockStorePrintMethod(SettingsContext* ctx);
int ModLockSaveStampLocks(SettingsContext* ctx);
int ModLockDeleteStampLocks(SettingsContext* ctx);
// The "Lock" values of the locked keys leave the bundle's default-settings files (63) and
// quality files (64).
int ModLockStripBundleDefaults(SettingsContext* ctx, const WCHAR* bundlePath);
int ModLockStripBundleQuality(SettingsContext* ctx, const WCHAR* bundlePath);
// A device page's apply with a confirmed, not yet applied lock (feature on, no lock in force,
// lockDataDirty): before the commit the small-paper tray lock, after it the lock events
// (60, 59, then 61 with the lock copy of the default settings or 62), the lock values in
// printer data, and lockDataDirty cleared.
bool ModLockApplyPending(SettingsContext* ctx);
void ModLockApplyBeforeCommit(SettingsContext* ctx);
void ModLockApplyAfterCommit(SettingsContext* ctx);
void ModLockDeleteLockValue(SettingsContext* ctx, const WCHAR* file, const WCHAR* section,
                            unsigned key);

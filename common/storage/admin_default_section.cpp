// The administrator default section of the settings INI.
#include "common/storage/admin_default_section.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/rules/devmode_validate.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/base/wide_path.h"
#include "common/storage/environment.h"
#include "common/storage/ini_file.h"
#include "common/storage/persistence.h"
#include "common/storage/settings_file.h"

#include <cstring>

namespace {

// Moves the current settings to and from a section of the settings INI named after the printer
// with a fixed suffix. Load and save share one transfer routine that differs by flags and by
// whether the section must already exist. The sync uses ctx->devmode as its working buffer: it
// fills it from the section or, failing that, from the lock data, writes the result to both stores
// and then puts the caller's settings back.
WString adminSection(SettingsContext* ctx) {
    return WString(EnvGetPrinterName(ctx)) + W(".DefaultSection");
}

// Runs a section transfer of the settings INI under the administrator default section.
int transferDefaultSection(SettingsContext* ctx, DWORD sectionFlags, DWORD rangeFlags,
                           bool requirePresent) {
    const WCHAR* ini = PathGetSettingsIni(ctx);
    if (!ini || !ini[0])
        return 0;
    const WString section = adminSection(ctx);
    // A load counts the section as present only if the rdmMachineID entry yields text; otherwise
    // it returns before the transfer calls.
    if (requirePresent) {
        const WCHAR* key = ItemGetKeyName(ctx, Key::rdmMachineID);
        WCHAR value[kPrinterNameChars] = {};
        if (!key ||
            SetFileReadString(section.c_str(), key, W(""), value, kPrinterNameChars, ini) == 0)
            return 0;
    }
    WorkArea* w = ctx->work;
    WCHAR saved[kPrinterNameChars] = {};
    WideCopy(saved, kPrinterNameChars, w->printerName);
    // This transfer takes no section argument, so the name is lent to it through printerName. The
    // restore below runs even if the copy fails, because later users of the work area expect the
    // real printer name.
    if (WideCopy(w->printerName, kPrinterNameChars, section.c_str()))
        PresetTransferSettingsSection(ctx->printer, ini, sectionFlags, ctx);
    WideCopy(w->printerName, kPrinterNameChars, saved);
    PresetTransferKeyRange(ini, rangeFlags, ctx, section.c_str(), 10001, 10434);
    PresetTransferKeyRange(ini, rangeFlags, ctx, section.c_str(), 1453, 1543);
    return 1;
}

} // namespace

int SetFileLoadDefaultSection(SettingsContext* ctx) {
    return transferDefaultSection(ctx, kSfRead, kSfDefault | kSfRead, true);
}

int SetFileSaveDefaultSection(SettingsContext* ctx) {
    transferDefaultSection(ctx, kSfWrite, kSfDefault | kSfWrite, false);
    return 1;
}

int SetFileSyncDefaultSection(SettingsContext* ctx) {
    if (!ctx || !ctx->devmode)
        return 0;
    auto* snapshot = static_cast<SettingsBuffer*>(GlobalAlloc(GPTR, sizeof(SettingsBuffer)));
    if (!snapshot)
        return 0;
    std::memcpy(snapshot, ctx->devmode, sizeof(SettingsBuffer));
    WorkArea* w = ctx->work;
    // The load comes first in the test, so it is tried even without a lock copy; the lock data is
    // just the fallback.
    if (!SetFileLoadDefaultSection(ctx) && w->lockCopy) {
        StoreLoadLockDefaultData(ctx->printer, ctx);
        std::memcpy(ctx->devmode, w->lockCopy, sizeof(SettingsBuffer));
        // The lock copy arrives as raw bytes, so its keys are validated before being saved again.
        // These ranges leave out the status keys 705-722.
        SetFileCheckKeyRange(ctx, 35, 696);
        SetFileCheckKeyRange(ctx, 10001, 10434);
        SetFileCheckKeyRange(ctx, 1453, 1543);
    }
    if (w->lockCopy) {
        std::memcpy(w->lockCopy, ctx->devmode, sizeof(SettingsBuffer));
        StoreSaveLockDefaultData(ctx->printer, ctx);
    }
    SetFileSaveDefaultSection(ctx);
    // Undoes the working changes in the live buffer; lockCopy keeps the new defaults.
    std::memcpy(ctx->devmode, snapshot, sizeof(SettingsBuffer));
    GlobalFree(snapshot);
    return 1;
}

void SetFileCheckKeyRange(SettingsContext* ctx, unsigned first, unsigned last) {
    // The 0xFFFF bound also ends the loop when last is the largest unsigned value, where id would
    // otherwise wrap to 0. Ids without an item are skipped.
    for (unsigned id = first; id <= last && id <= 0xFFFF; ++id)
        if (SettingItem* item = ItemFind(ctx, id))
            DmValidateKey(id, ItemReadCurrent(ctx, item), ctx);
}

/*
 * Loads a settings file into a live context and then brings the dependent data back into line with
 * it. PresetLoadRstFile holds the session mutex while it picks the section name, transfers the
 * settings keys and then a second range of extended keys. Only a full load goes on to restore
 * saved platform values, align the custom size and stamp lists, and refresh locale, job-control
 * and device mode data. The printer name held in the work area is switched between printer and
 * driver on the way, so the order of the steps matters.
 */
#include "ui64/framework/settings_load.h"

#include "ui64/framework/list_state.h"
#include "ui64/framework/user_lists.h"

#include "common/base/wide_path.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/device/job_control.h"
#include "common/rules/desc_query.h"
#include "common/rules/devmode_fields.h"
#include "common/rules/devmode_validate.h"
#include "common/storage/devmode_default.h"
#include "common/storage/paper_geometry.h"
#include "common/settings/item_values.h"
#include "common/settings/process_services.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/settings_file.h"
#include "common/storage/ini_file.h"
#include "common/storage/module_data.h"
#include "common/storage/locale_defaults.h"
#include "common/storage/user_lists.h"

#include <initializer_list>

namespace {

// Flags that leave a load full; one bit outside this mask makes it partial and skips the repairs
// at the end.
constexpr DWORD kFullLoadBits = kSfRead | kSfQuiet;
constexpr int kSpecials = 16;
// These three are bits of dmFields in the Windows DEVMODE, which say that the matching member is
// in use.
constexpr DWORD kIcmMethodField = 0x00800000;
constexpr DWORD kIcmIntentField = 0x01000000;
constexpr DWORD kMediaTypeField = 0x02000000;
constexpr DWORD kSelfMergeFlags = 0x10000008;
constexpr DWORD kJobValuesPulled = 1;

// The printer-name cache: the name it held is put back on every way out.
class PrinterNameCache {
  public:
    explicit PrinterNameCache(SettingsContext* ctx) : ctx_(ctx) {
        WideCopy(saved_, kPrinterNameChars, EnvGetPrinterName(ctx));
    }
    ~PrinterNameCache() { Restore(); }
    PrinterNameCache(const PrinterNameCache&) = delete;
    PrinterNameCache& operator=(const PrinterNameCache&) = delete;
    void Set(const WCHAR* name) { WideCopy(ctx_->work->printerName, kPrinterNameChars, name); }
    void Restore() { Set(saved_); }

  private:
    SettingsContext* ctx_;
    WCHAR saved_[kPrinterNameChars] = {};
};

uint64_t Get(SettingsContext* ctx, unsigned key) {
    return ItemGetValue(ctx, key, nullptr);
}

// A quality file whose header was refused is replaced by the shared folder's copy of the same
// name (only where the driver may write); one level deep: the copy's own load repairs nothing.
void RepairQualityFile(const WCHAR* path, SettingsContext* ctx) {
    // The flag is raised only around the copy, so a load started by SetFileCopy that gets here
    // again returns at once instead of recursing.
    UiListState* state = UiLists(ctx);
    if (state->qualityRepair)
        return;
    WCHAR target[kPathChars] = {};
    WCHAR shared[kPathChars] = {};
    if (!WideCopy(target, kPathChars, path) || !PathConfineWrite(target, kPathChars, ctx) ||
        !PathMakeSharedQualityFile(shared, path, kPathChars, ctx))
        return;
    state->qualityRepair = 1;
    SetFileCopy(path, shared, kSfQuality, ctx);
    state->qualityRepair = 0;
}

void AlignListsWithLoad(SettingsContext* ctx) {
    // A slot of -1 means that no custom size is selected, and the list is then left alone.
    if (const LONG slot = DmGetOutputSlot(ctx); slot != -1) {
        ListSaveFreeSize(ctx, slot);
        ListFreeSizeKeysToRow(ctx, slot);
    }
    if (const LONG slot = DmGetPaperSlot(ctx); slot != -1) {
        ListFreeSizeSrcKeysToRow(ctx, slot);
        ListRowToFreeSizeKeys(ctx, slot);
        ListSaveFreeSize(ctx, slot);
    }
    if (LONG id = DmGetWatermarkId(ctx); id != -1) {
        const int count = ListGetStampCount(ctx);
        // An id at or above the stamp count is set to the count and written back before saving:
        // with 12 stamps, 15 becomes 12.
        if (id >= count) {
            id = count;
            ItemSetOptionById(ctx, Key::rdmWmID, static_cast<uint64_t>(id));
        }
        ListSaveStamp(ctx, id);
    }
}

void RepairPlatformFields(SettingsContext* ctx, uint64_t osKind) {
    // The mask is read once, changed locally and stored after the ICM members. With osKind 0,
    // 0x03800000 ends as 0x02000000; with osKind 1 it ends as 0. Kinds above 3 leave it unchanged.
    DWORD fields = static_cast<DWORD>(Get(ctx, Key::dmFields));
    if (osKind == 0 || osKind == 1) {
        ItemSetValue(ctx, Key::dmICMMethod, 1);
        ItemSetValue(ctx, Key::dmICMIntent, 1);
        fields &= ~(kIcmMethodField | kIcmIntentField);
        ItemSetValue(ctx, Key::rdmColorMatching, 0);
        for (unsigned key : {Key::rdmICMType, Key::rdmICMIntent})
            ItemSetOptionById(ctx, key, static_cast<uint64_t>(DescGetItemDefault(key, ctx)));
    }
    if (osKind == 1 || osKind == 2)
        fields &= ~kMediaTypeField;
    else if (osKind == 0 || osKind == 3)
        fields |= kMediaTypeField;
    ItemSetValue(ctx, Key::dmFields, fields);
    ItemSetValue(ctx, Key::rdmOSKind, osKind);
}

} // namespace

int PresetLoadRstFile(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* ctx) {
    if (!ctx || !ctx->work || !ctx->devmode || !ctx->itemTable)
        return 0;
    // No return stands between this lock and the unlock at the end; a new early exit in between
    // must release the mutex itself.
    if (!EnvLockSessionMutex(ctx)) {
        ItemSetLoadResult(ctx, kLoadUnreadable);
        return 0;
    }
    PrinterNameCache names(ctx);
    WCHAR driver[kPrinterNameChars] = {};
    WideCopy(driver, kPrinterNameChars, EnvGetDriverName(ctx));
    const bool full = (flags & ~kFullLoadBits) == 0;
    bool driverSection = false;
    if (full || (flags & kSfDriverSection)) {
        WCHAR probe[kPrinterNameChars] = {};
        // The default "*" comes back when the driver's section has no RstVersion, so any other
        // text proves that the file has such a section.
        SetFileReadString(driver, W("RstVersion"), W("*"), probe, kPrinterNameChars, path);
        if (lstrcmpW(probe, W("*")) != 0) {
            driverSection = true;
            names.Set(driver);
        }
    }
    uint64_t osKind = 0;
    // The file may carry another system's values, so these sixteen and osKind are saved before the
    // transfer and put back after it.
    uint64_t specials[kSpecials] = {};
    if (full) {
        osKind = Get(ctx, Key::rdmOSKind);
        for (int i = 0; i < kSpecials; ++i)
            specials[i] = Get(ctx, Key::wdmSpecial1 + static_cast<unsigned>(i));
    }
    int result = PresetTransferSettingsSection(printer, path, flags | kSfRead, ctx);
    // Taken now because later steps may change the stored result; it is written back just before
    // the unlock.
    const int32_t loadResult = ItemGetLoadResult(ctx);
    if (result) {
        const bool extended =
            loadResult != kLoadLocked &&
            PresetTransferExtendedKeys(path, flags | kSfRead, ctx, Key::rdmServerLogCode,
                                       Key::rdmLockDstResolutionBoth);
        result = extended ? 1 : 0;
        if (extended && loadResult == kLoadHeaderRejected && (flags & kSfQuality))
            RepairQualityFile(path, ctx);
    }
    // The test is on the lock result, not on `result`, so a full load that failed otherwise still
    // gets these repairs.
    if (full && loadResult != kLoadLocked) {
        for (int i = 0; i < kSpecials; ++i)
            ItemSetValue(ctx, Key::wdmSpecial1 + static_cast<unsigned>(i), specials[i]);
        AlignListsWithLoad(ctx);
        RepairPlatformFields(ctx, osKind);
        // The quality text is stored under the printer's own name; the driver's name returns
        // afterwards if its section was used.
        names.Restore();
        if (const LONG macro = DmGetUserMacroIndex(ctx); macro != -1)
            ListStoreQualityText(ctx, macro);
        if (driverSection)
            names.Set(driver);
        ItemSetValue(ctx, Key::rdmPresetNo, 255);
        // The mode change is switched off while defaults and job values are applied and the device
        // mode is merged, then set again.
        const bool uiMode = Get(ctx, Key::rdmUIModeChange) == 1;
        if (uiMode)
            ItemSetValue(ctx, Key::rdmUIModeChange, 0);
        EnvApplyLocaleDefaults(ctx);
        names.Restore();
        PluginJcOpen(ctx);
        PluginJcPullValues(ctx, kJobValuesPulled);
        PluginJcPushValues(ctx, kJcDocumentValues);
        PluginJcClose(ctx);
        if (driverSection)
            names.Set(driver);
        DmMergeDevmode(ctx, nullptr, kSelfMergeFlags);
        DmRevalidateExtData(ctx);
        if (uiMode)
            ItemSetValue(ctx, Key::rdmUIModeChange, 1);
    }
    ItemSetLoadResult(ctx, loadResult);
    EnvUnlockSessionMutex(ctx);
    return result;
}

// A context's settings exchanged with a settings file: what a plain load and a plain save do
// around the file's own read and write.
#include "common/storage/settings_exchange.h"

#include "common/base/wide_path.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/rules/desc_query.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/storage/devmode_default.h"
#include "common/storage/devmode_public.h"
#include "common/storage/locale_defaults.h"
#include "common/storage/module_data.h"
#include "common/storage/settings_file.h"
#include "common/storage/user_lists.h"

#include <cstring>

namespace {

constexpr int kSpecialCount = 16;
// These two bits have the values of DM_ICMMETHOD and DM_ICMINTENT in the platform's dmFields.
constexpr DWORD kDmIcmMethodBit = 0x00800000;
constexpr DWORD kDmIcmIntentBit = 0x01000000;
// The same value as DM_MEDIATYPE in the platform's dmFields; here it is set or cleared by the OS
// kind alone.
constexpr DWORD kDmOsKindBit = 0x02000000;
// The merge of the settings with themselves after a plain load.
constexpr DWORD kMergeSelfFlags = 0x10000008;

// After a plain load: the special values put back, the loaded custom sizes, stamp and user
// macro's quality set saved into the lists, the platform fields set for the OS kind, and the
// device mode merged with itself.
void repairAfterPlainLoad(SettingsContext* ctx, SetFileNameCache& names, bool driverSection,
                          int osKind, const uint64_t* specials) {
    // The load may have replaced these with the file's values, so the ones the caller read
    // beforehand win.
    for (int i = 0; i < kSpecialCount; ++i)
        ItemSetValue(ctx, Key::wdmSpecial1 + static_cast<unsigned>(i), specials[i]);
    const auto outPaper = static_cast<unsigned>(ItemGetValue(ctx, Key::rdmOutPaperSize, nullptr));
    if (ListIsFreeSizePaper(outPaper)) {
        // Paper ids of custom sizes count from 384, so 386 is slot 2.
        const int slot = static_cast<int>(outPaper) - 384;
        ListSaveFreeSize(ctx, slot);
        ListFreeSizeKeysToRow(ctx, slot);
    }
    // Runs after the output size is saved, because this block refills the free-size keys from the
    // row. The source size goes from its own keys to the row, then to the free-size keys, and is
    // saved last.
    const auto paper = static_cast<unsigned>(ItemGetValue(ctx, Key::dmPaperSize, nullptr));
    if (ListIsFreeSizePaper(paper)) {
        const int slot = static_cast<int>(paper) - 384;
        ListFreeSizeSrcKeysToRow(ctx, slot);
        ListRowToFreeSizeKeys(ctx, slot);
        ListSaveFreeSize(ctx, slot);
    }
    if (ItemGetValue(ctx, Key::rdmFuncSelectWaterMark, nullptr)) {
        // Stamps live in the printer's settings INI under the printer name.
        const WCHAR* current = ctx->work->printerName;
        // A copy is needed: `current` points into the very buffer that Restore overwrites.
        WCHAR held[kPrinterNameChars] = {};
        WideCopy(held, kPrinterNameChars, current);
        names.Restore();
        int n = static_cast<int>(ItemGetOptionById(ctx, Key::rdmWmID, nullptr));
        const int count = ListGetStampCount(ctx);
        // An id at or past the count is pulled back to it: with 3 stamps, 7 becomes 3 while 2
        // stays.
        if (n >= count) {
            n = count;
            ItemSetOptionById(ctx, Key::rdmWmID, static_cast<uint64_t>(n));
        }
        ListSaveStamp(ctx, n);
        names.Set(held);
    }
    // `osKind` is the kind the context had before the load, not the one the file may have brought.
    if (osKind == 0 || osKind == 1) {
        ItemSetValue(ctx, Key::dmICMMethod, 1);
        ItemSetValue(ctx, Key::dmICMIntent, 1);
        const auto fields = static_cast<DWORD>(ItemGetValue(ctx, Key::dmFields, nullptr));
        ItemSetValue(ctx, Key::dmFields, fields & ~(kDmIcmMethodBit | kDmIcmIntentBit));
        ItemSetValue(ctx, Key::rdmColorMatching, 0);
        // Without a description image there are no defaults to ask for, and both items keep their
        // loaded values.
        if (ctx->descImage) {
            ItemSetOptionById(ctx, Key::rdmICMType,
                              static_cast<uint64_t>(DescGetItemDefault(Key::rdmICMType, ctx)));
            ItemSetOptionById(ctx, Key::rdmICMIntent,
                              static_cast<uint64_t>(DescGetItemDefault(Key::rdmICMIntent, ctx)));
        }
    }
    auto fields = static_cast<DWORD>(ItemGetValue(ctx, Key::dmFields, nullptr));
    // Set for kinds 0 and 3, cleared for any other.
    fields = (osKind == 0 || osKind == 3) ? (fields | kDmOsKindBit) : (fields & ~kDmOsKindBit);
    ItemSetValue(ctx, Key::dmFields, fields);
    ItemSetValue(ctx, Key::rdmOSKind, static_cast<uint64_t>(osKind));
    if (ItemGetValue(ctx, Key::rdmUseUserMacro, nullptr) == 1) {
        WCHAR held[kPrinterNameChars] = {};
        WideCopy(held, kPrinterNameChars, ctx->work->printerName);
        names.Restore();
        // Option ids of user macros count from 135: 137 gives index 2, and an id below 135 gives a
        // negative index that is not saved.
        const int index =
            static_cast<int>(ItemGetOptionById(ctx, Key::rdmUserPrintMacro, nullptr)) - 135;
        if (index >= 0)
            ListSaveQuality(ctx, index);
        // Open swaps in the driver's name only for a driver section; otherwise the restored name
        // is already the right one.
        if (driverSection)
            names.Set(held);
    }
    ItemSetValue(ctx, Key::rdmPresetNo, 255);
    // A mode of 1 is switched off until the merge and the revalidation are done, then put back.
    const bool uiMode = ItemGetValue(ctx, Key::rdmUIModeChange, nullptr) == 1;
    if (uiMode)
        ItemSetValue(ctx, Key::rdmUIModeChange, 0);
    EnvApplyLocaleDefaults(ctx);
    // Read after the locale defaults are applied, and held at 0 for the merge alone.
    const bool adjust = ItemGetValue(ctx, Key::rdmAdjustMode, nullptr) == 1;
    if (adjust)
        ItemSetValue(ctx, Key::rdmAdjustMode, 0);
    DmMergeDevmode(ctx, nullptr, kMergeSelfFlags);
    if (adjust)
        ItemSetValue(ctx, Key::rdmAdjustMode, 1);
    DmRevalidateExtData(ctx);
    if (uiMode)
        ItemSetValue(ctx, Key::rdmUIModeChange, 1);
}

} // namespace

// The session mutex taken by Open is held through the repair. The destructor of `load` releases it
// and sets the result noted by Read again, so calls made in the repair cannot change what the
// caller is told.
int PresetLoadSettingsFile(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* ctx) {
    SetFileLoadSteps load(printer, path, flags, ctx);
    int result = 0;
    // A false Open can still carry success, for instance when a quality file was refreshed from
    // the shared folder, so `result` is passed on.
    if (!load.Open(&result))
        return result;
    if (SetFileCoreFlags(flags) != 0)
        return load.Read();
    // The OS kind and the special values must be taken before Read, which can overwrite them.
    const auto osKind = static_cast<int>(ItemGetValue(ctx, Key::rdmOSKind, nullptr));
    uint64_t specials[kSpecialCount] = {};
    for (int i = 0; i < kSpecialCount; ++i)
        specials[i] = ItemGetValue(ctx, Key::wdmSpecial1 + static_cast<unsigned>(i), nullptr);
    result = load.Read();
    // A load refused by the locks stops before any item is read, so there is nothing to repair.
    if (load.LoadResult() != kLoadLocked)
        repairAfterPlainLoad(ctx, load.Names(), load.DriverSection(), osKind, specials);
    return result;
}

int PresetSaveSettingsFile(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* ctx) {
    SetFileSaveSteps save(printer, path, flags, ctx);
    if (!save.Open())
        return 0;
    // Asks for save.Flags() because Open drops kSfRegion once it has chosen the section name. Only
    // plain and preset saves go on to gather the list contents.
    if ((SetFileCoreFlags(save.Flags()) & ~static_cast<DWORD>(kSfWrite | kSfPreset)) != 0)
        return save.Write();
    auto* snapshot = static_cast<SettingsBuffer*>(GlobalAlloc(GPTR, sizeof(SettingsBuffer)));
    if (!snapshot)
        return 0;
    // The list loads below write into the live device mode, so all of it is kept here and put back
    // after the write.
    std::memcpy(snapshot, ctx->devmode, sizeof(SettingsBuffer));
    WCHAR held[kPrinterNameChars] = {};
    WideCopy(held, kPrinterNameChars, ctx->work->printerName);
    save.Names().Restore(); // the lists live under the printer name
    const auto paper = static_cast<unsigned>(ItemGetValue(ctx, Key::dmPaperSize, nullptr));
    if (ListIsFreeSizePaper(paper))
        ListLoadFreeSizeSrc(ctx, static_cast<int>(paper) - 384);
    const auto out = static_cast<unsigned>(ItemGetValue(ctx, Key::rdmOutPaperSize, nullptr));
    if (ListIsFreeSizePaper(out))
        ListLoadFreeSize(ctx, static_cast<int>(out) - 384);
    if (ItemGetValue(ctx, Key::rdmFuncSelectWaterMark, nullptr))
        ListLoadStamp(ctx, static_cast<int>(ItemGetOptionById(ctx, Key::rdmWmID, nullptr)));
    if (ItemGetValue(ctx, Key::rdmUseUserMacro, nullptr) == 1) {
        const int index =
            static_cast<int>(ItemGetOptionById(ctx, Key::rdmUserPrintMacro, nullptr)) - 135;
        if (index >= 0)
            ListLoadQuality(ctx, index);
    }
    // The name chosen by Open has to be back before Write, which takes its section from the
    // printer name.
    save.Names().Set(held);
    ItemLoadExtData(ctx);
    DmStoreToPublicFields(ctx->devmode, ctx, 2);
    const int result = save.Write();
    // Reached whether or not the write succeeded. The snapshot dates from after Open, so it still
    // holds the plain type where a custom media type was replaced; the destructor of `save` then
    // sets the custom types again.
    std::memcpy(ctx->devmode, snapshot, sizeof(SettingsBuffer));
    GlobalFree(snapshot);
    return result;
}

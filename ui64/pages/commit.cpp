// The commit of an applied sheet: the document sheet's settings into the caller's device mode
// and the user's stored values, the device sheet's into the printer's data, and the
// job-control plug-in's values.
#include "ui64/pages/pages.h"

#include "common/base/store_writes.h"
#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/device/job_control.h"
#include "common/settings/context_state.h"
#include "common/storage/devmode_public.h"
#include "common/settings/item_values.h"
#include "common/settings/status_block.h"
#include "common/storage/persistence.h"
#include "common/storage/user_code.h"
#include "ui64/framework/core_builds.h"
#include "ui64/framework/document_properties.h"
#include "ui64/framework/user_code.h"
#include "ui64/framework/driver_facts.h"
#include "ui64/framework/installed_trays.h"
#include "ui64/framework/job_values.h"
#include "win/windrvui.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr DWORD kMaskAll = kJcDocumentValues | kJcUserCodeValue;
constexpr DWORD kMaskNetworkKey = 8192;
constexpr int kDevicePage = 4019;
constexpr int kNetworkKeyControl = Ctl::ADVANCED_EDIT_NETWORK_KEY;
constexpr DWORD kNetworkKeyState = 4;
constexpr DWORD kUserCodeId = 1; // the job-control plug-in's value of the user code

void EmptyKey(SettingsContext* ctx, unsigned key) {
    SettingItem* item = nullptr;
    ItemGetValue(ctx, key, &item);
    if (item)
        ItemSetString(ctx, item, W(""));
}

// The device sheet's values of the job-control plug-in: the network key is kept only while
// authentication and its secure mode are both on and a key is given.
void PushDeviceJobValues(SettingsContext* ctx) {
    const bool keepKey = (UserCodeState(ctx, kNetworkKeyState) & kNetworkKeyState) != 0;
    PluginJcOpen(ctx);
    if (!keepKey) {
        EmptyKey(ctx, Key::wdmAuthenticationNetworkKey);
        PluginJcPushValuesIfEnabled(ctx, kMaskNetworkKey);
        if (OptionGroup* page = ItemFindGroup(ctx, kDevicePage); page && page->window)
            SetDlgItemTextW(page->window, kNetworkKeyControl, W(""));
    } else {
        PluginJcPushValuesIfEnabled(ctx, kMaskNetworkKey);
    }
    if (ItemGetValue(ctx, Key::rdmPrnFuncAuthenticationMode, nullptr) == 0)
        ItemSetValue(ctx, Key::rdmPrnFuncAuthenticationSecureMode, 0);
    PluginJcClose(ctx);
}

// The job-control plug-in hands the user code it holds for the printer (a batch installation's,
// say) to every job of the printer, over the code of the job's settings. Switching printing with
// a user code off takes it back, as the batch installation's own switching off does (the code
// typed on the page stays for a later tick); a code changed on the page while printing with one
// replaces the code the plug-in holds, so that the jobs print what the page shows. A plug-in that
// holds none is given none.
void KeepPluginUserCodeInStep(SettingsContext* ctx) {
    SettingItem* use = ItemFind(ctx, Key::rdmLogCodeUse);
    SettingItem* code = ItemFind(ctx, Key::rdmUserCode);
    if (!use || !code)
        return;
    const bool printed = UserCodePrinted(ctx);
    const bool switchedOff = !printed && (ItemReadSnapshot(ctx, use) & 0xFF) != 0;
    WCHAR held[16] = {};
    const bool replaced = printed && !ItemSameAsSnapshot(ctx, code) &&
                          PluginJcQueryPrinterValue(ctx->printer, kUserCodeId, kJcKindText, held) &&
                          held[0];
    if (!switchedOff && !replaced)
        return;
    WCHAR typed[16] = {};
    ItemGetString(ctx, code, typed);
    if (switchedOff)
        ItemSetString(ctx, code, W(""));
    PluginJcOpen(ctx);
    PluginJcPushValuesIfEnabled(ctx, kJcUserCodeValue);
    PluginJcClose(ctx);
    ItemSetString(ctx, code, typed);
}

// Whether the sheet changed a printer setting (an installed option, a tray's paper or media)
// since the context read the stored ones.
bool DeviceSettingsChanged(const SettingsContext* ctx) {
    for (int i = 0; i < ctx->itemTable->count; ++i) {
        const SettingItem* item = &ctx->itemTable->items[i];
        if (ItemTypeArea(item->typeWord) == AREA_EXTENDED &&
            !ItemIsPointerKey(static_cast<unsigned>(item->id)) && !ItemSameAsSnapshot(ctx, item))
            return true;
    }
    return false;
}

// The paper and, for the custom size, its sides.
void ReadPaper(SettingsContext* ctx, uint64_t (&paper)[3]) {
    paper[0] = ItemGetValue(ctx, Key::dmPaperSize, nullptr);
    const bool custom = paper[0] == DMPAPER_USER;
    paper[1] = custom ? ItemGetValue(ctx, Key::rdmPaperFreeSizeWidth, nullptr) : 0;
    paper[2] = custom ? ItemGetValue(ctx, Key::rdmPaperFreeSizeLength, nullptr) : 0;
}

// A paper picked in the sheet is named in the device mode's form name; a paper the sheet opened
// with keeps the caller's form name.
void NamePickedPaper(SettingsContext* ctx) {
    UiSheetState* sheet = UiSheet(ctx);
    if (!sheet->sheetPaperKept)
        return;
    uint64_t now[3] = {};
    ReadPaper(ctx, now);
    if (std::equal(std::begin(now), std::end(now), std::begin(sheet->sheetPaper)))
        return;
    DmNameFormAfterPaper(ctx);
    PageKeepSheetPaper(ctx);
}

} // namespace

void PageKeepSheetPaper(SettingsContext* ctx) {
    UiSheetState* sheet = UiSheet(ctx);
    ReadPaper(ctx, sheet->sheetPaper);
    sheet->sheetPaperKept = 1;
}

int PageCommitSheet(SettingsContext* ctx) {
    UiSheetState* sheet = UiSheet(ctx);
    const BYTE modeChange = StateGetByte(ctx, Key::rdmUIModeChange);
    const int32_t committedBefore = sheet->sheetCommitted;
    sheet->sheetCommitted = 1;
    int result = 0;
    DWORD failure = ERROR_SUCCESS;
    {
        WriteWatch watch;
        result = PageCommitOnApply(ctx);
        failure = watch.failure();
    }
    CtxFreeFontTables(ctx);
    // The saved copy is what later commits compare with: it stays the stored state until the
    // settings are stored.
    if (failure == ERROR_SUCCESS)
        CtxSaveDevmodeCopy(ctx);
    else
        sheet->sheetCommitted = committedBefore;
    PluginJcPullValuesIfEnabled(ctx, kMaskAll);
    StateStoreByte(ctx, Key::rdmUIModeChange, modeChange);
    if (failure != ERROR_SUCCESS) {
        SetLastError(failure);
        return 0;
    }
    if (sheet->sheetCallback) {
        if (sheet->sheetKind == kDeviceSheet) {
            PRINTER_INFO_7W publish{nullptr, DSPRINT_UPDATE};
            SetPrinterW(ctx->printer, 7, reinterpret_cast<LPBYTE>(&publish), 0);
            sheet->sheetCallback(sheet->sheetHandle, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
        } else if (sheet->sheetMode & (DM_UPDATE | DM_COPY)) {
            sheet->sheetCallback(sheet->sheetHandle, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
        }
    }
    return result;
}

int PageCommitOnApply(SettingsContext* ctx) {
    if (UiSheet(ctx)->sheetKind == kDeviceSheet) {
        if (ModelTestFeature(ctx, 0))
            PushDeviceJobValues(ctx);
        return PageCommitDeviceSettings(ctx);
    }
    // The sheet's commit takes the user code back with every other job value right after.
    PluginJcExchangeDocumentValues(ctx, false);
    return PageCommitDocumentWithMode(ctx, 4);
}

int PageCommitDocumentSettings(SettingsContext* ctx) {
    return PageCommitDocumentWithMode(ctx, 3);
}

int PageCommitDocumentWithMode(SettingsContext* ctx, int mode) {
    if (ctx->devmode) {
        NamePickedPaper(ctx);
        DmStoreToPublicFields(ctx->devmode, ctx, mode);
    }
    return PageCommitDevModeAndSave(ctx);
}

int PageCommitDevModeAndSave(SettingsContext* ctx) {
    PageCommitDevMode(ctx);
    StoreSaveUserSettings(ctx->printer, ctx);
    return 1;
}

int PageCommitDeviceSettings(SettingsContext* ctx) {
    return PageCommitDeviceWithMode(ctx, 3);
}

int PageCommitDeviceWithMode(SettingsContext* ctx, int mode) {
    // The trays follow the installed options confirmed, whether or not the tray list was shown.
    UiMarkPresentTrays(ctx, nullptr, nullptr, 0);
    const bool deviceChanged = ctx->devmode && DeviceSettingsChanged(ctx);
    KeepPluginUserCodeInStep(ctx);
    UserCodeSaveWithProvider(ctx);
    // The user code of the printer's page, which its users take when the server provides it.
    UserCodeSavePrinterCode(ctx->printer, ctx);
    if (ctx->devmode)
        DmStoreToPublicFields(ctx->devmode, ctx, mode);
    StoreSaveDeviceSettings(ctx->printer, ctx);
    if (deviceChanged)
        UiCorrectStoredDocumentSettings(ctx, mode);
    return 1;
}

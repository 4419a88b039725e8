#include "ui64/framework/document_properties.h"

#include "ui64/framework/convert.h"
#include "ui64/framework/core_builds.h"
#include "ui64/framework/default_keys.h"
#include "ui64/framework/device_query.h"
#include "ui64/framework/driver_facts.h"
#include "ui64/framework/environment_checks.h"
#include "ui64/framework/extension_block.h"
#include "ui64/framework/forms.h"
#include "ui64/framework/frame.h"
#include "ui64/framework/job_values.h"
#include "ui64/framework/preset_refresh.h"
#include "ui64/framework/readiness.h"
#include "ui64/framework/server_sync.h"
#include "ui64/framework/sheet_state.h"
#include "ui64/framework/toolbar.h"
#include "ui64/framework/user_code.h"
#include "ui64/framework/user_defaults.h"
#include "ui64/pages/pages.h"
#include "ui64/pages/ui_drawing.h"

#include "common/base/printer_data.h"
#include "common/base/store_writes.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/context/context.h"
#include "common/context/core_module.h"
#include "common/device/bidi_state.h"
#include "common/device/job_control.h"
#include "common/settings/context_state.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/settings/process_services.h"
#include "common/settings/status_block.h"
#include "common/storage/devmode_default.h"
#include "common/storage/environment.h"
#include "common/storage/paper_geometry.h"
#include "common/storage/paths.h"
#include "common/storage/persistence.h"
#include "common/storage/settings_file.h"
#include "common/storage/store_printer.h"
#include "common/storage/user_code.h"
#include "common/storage/devmode_versions.h"
#include "common/storage/locale_defaults.h"

#include <cstring>

namespace {

constexpr DWORD kNoUiMergeFlags = 0x22000008;
constexpr DWORD kDeviceMergeFlags = 0x400000A;
constexpr DWORD kDocumentMergeFlags = 0x2000000;
constexpr DWORD kMaskNetworkKey = 8192;
constexpr DWORD kFeatureServerSync = 7;
constexpr DWORD kFeatureToolbar = 8;
constexpr DWORD kJobValuesCommitted = kJcDocumentValues | kJcUserCodeValue;
// The user name and password of the authentication with the printer, which the sheet hands to
// the plug-in as well (the plug-in drops them where the model keeps no job values).
constexpr DWORD kAuthenticationTexts = 0x1800;
constexpr ULONG_PTR kSheetIcon = 64082;
constexpr DWORD kAdvancedMode = DM_ADVANCED | DM_PROMPT | DM_COPY;
constexpr LONG kOk = 1;     // the sheet ended with OK
constexpr LONG kCancel = 2; // or with Cancel

using CommonPropertySheetUIFn = LONG (*)(HWND owner, PFNPROPSHEETUI callback, LPARAM param,
                                         DWORD* result);

// Settings from the defaults and the stored values, for a device mode that is not whole.
void ResetToStored(SettingsContext* ctx) {
    DmInitDefaults(ctx);
    StoreFreeFontLists(ctx);
    StoreLoadPrinterSettings(ctx);
}

// The device mode that creation built stays only when it is ours; an older one of this model
// is upgraded, anything else gives way to the defaults and the stored values.
void CheckCreatedDevmode(SettingsContext* ctx) {
    const DEVMODEW& dm = ctx->devmode->devmode.pub;
    if (static_cast<DWORD>(dm.dmSize) + dm.dmDriverExtra != ModelDevmodeSize())
        ResetToStored(ctx);
    else if (DmIsOwnDevmode(&ctx->devmode->devmode))
        return;
    else if (DmIsSameModel(&ctx->devmode->devmode) &&
             SetFileCheckDevmodeVersion(&ctx->devmode->devmode) == 1)
        SetFileUpgradeDevmode(&ctx->devmode->devmode, ctx);
    else
        ResetToStored(ctx);
}

void StoreCompanionFlags(SettingsContext* ctx) {
    StateStoreKLInstalled(ctx, EnvIsCompanionAppInstalled(kCompanionJobBinding, ctx));
    StateStoreVLInstalled(ctx, EnvIsCompanionAppInstalled(kCompanionPreview, ctx));
}

void StoreNoUiStateFlags(SettingsContext* ctx, DWORD mode) {
    const bool preSp4 = EnvIsWin2000PreSp4() != 0;
    if (preSp4 || EnvIsNt5OrLater())
        StateSetOsKindNt5(ctx);
    else
        StateSetOsKindNt4(ctx);
    const bool userDefault =
        (mode & DM_USER_DEFAULT) != 0 && !(EnvIsWin2000Sp4() && !EnvIsExplorerProcess());
    StateStoreCallSrc(ctx, preSp4 || userDefault ? 1 : 0);
    StateStoreNoPermission(ctx, (mode & DM_NOPERMISSION) ? 1 : 0);
    StateStoreServerClientMode(ctx, EnvIsConnection(ctx) ? 1 : 0);
    StoreCompanionFlags(ctx);
}

// The state bytes both sheets write before the merge.
void StoreSheetStateFlags(SettingsContext* ctx, HANDLE printer, const DRIVER_INFO_3W* driverInfo,
                          int kind, DWORD mode, int noPermission) {
    StateStoreTSE(ctx, EnvIsTerminalServerEx(printer, driverInfo) ? 1 : 0);
    StateStoreAdmin(ctx, EnvCheckAdmin(ctx) ? 1 : 0);
    const bool preSp4 = EnvIsWin2000PreSp4() != 0;
    if ((kind == kDocumentSheet && preSp4) || EnvIsNt5OrLater())
        StateSetOsKindNt5(ctx);
    else
        StateSetOsKindNt4(ctx);
    if (kind == kDeviceSheet) {
        StateStoreCallSrc(ctx, 1);
        StateStorePropertyType(ctx, 1);
    } else {
        const bool userDefault =
            (mode & DM_USER_DEFAULT) != 0 && !(EnvIsWin2000Sp4() && !EnvIsExplorerProcess());
        StateStoreCallSrc(ctx, preSp4 || userDefault ? 1 : 0);
        StateStorePropertyType(ctx, 0);
    }
    StateStoreNoPermission(ctx, noPermission ? 1 : 0);
    StoreCompanionFlags(ctx);
}

// The per-user defaults of qorvuser.ini: a finished install record gives the display language;
// defaults waiting to be taken over (seeded by the set-up or an administrator) are taken over.
void ApplyUserDefaults(SettingsContext* ctx) {
    WCHAR path[kPathChars] = {};
    PathMakeDataFile(path, kPathChars, W("qorvuser.ini"), ctx);
    if (!PathFileExists(path))
        return;
    const WCHAR* section = EnvGetPrinterName(ctx);
    switch (GetPrivateProfileIntW(section, W("QorvInstDone"), -1, path)) {
    case 1:
        ItemSetValue(ctx, Key::rdmLanguageID,
                     static_cast<BYTE>(GetPrivateProfileIntW(section, W("DispLang"), 0, path)));
        break;
    case 0:
        SetupApplyUserDefaults(section, ctx);
        break;
    default:
        break;
    }
}

void ResetPageState(SettingsContext* ctx) {
    PageUiState* ui = UiPages(ctx);
    const int32_t prepared = ui->prepared;
    *ui = PageUiState{};
    ui->prepared = prepared;
}

void PublishPrinter(HANDLE printer) {
    PRINTER_INFO_7W publish{nullptr, DSPRINT_UPDATE};
    SetPrinterW(printer, 7, reinterpret_cast<LPBYTE>(&publish), 0);
}

// The acquired device data are not current while the device was asked before: the default
// trays then apply.
bool DeviceDataPending(SettingsContext* ctx) {
    const bool enabled = !EnvIsConnection(ctx) && BidiHasIniSection(ctx)
                             ? BidiIsIniFlagSet(ctx) != 0
                             : BidiIsPrinterFlagSet(ctx->printer, ctx) != 0;
    return enabled && !BidiIsDeviceDataCurrent(ctx);
}

// The toolbar plug-in's page belongs to the printer-properties sheet of models that have one.
bool ToolbarPageWanted(SettingsContext* ctx) {
    return CtxTestFeatureBit(kFeatureToolbar) && ModelTestFeature(nullptr, 3);
}

// The favourites' one-time refresh after a set-up, offered by a sheet opened by a caller who may
// change the settings: the device sheet while no device data were acquired (with its
// information box), the document sheet of the user's defaults (the options dialog may run
// first). Before Windows 2000 service pack 4 the document sheet asks whether the printer's data
// can be written instead.
void RefreshPresetsAtOpen(SettingsContext* ctx, int kind) {
    if (StateGetByte(ctx, Key::rdmNoPermission) != 0)
        return;
    if (kind == kDeviceSheet) {
        if (StateGetByte(ctx, Key::rdmBiDirect) == 0)
            SetupRefreshPresetsOnce(ctx, 2);
        return;
    }
    bool offered = false;
    if (EnvIsWin2000PreSp4()) {
        SettingItem* item = nullptr;
        ItemGetValue(ctx, Key::rdmSourceOptionTypeDuplex, &item);
        offered = item && StoreSavePrinterDataItem(ctx->printer, ctx, item);
    } else {
        offered = StateGetCallSrc(ctx) == 1;
    }
    if (offered)
        SetupRefreshPresetsOnce(ctx, 0);
}

// Opening a sheet (the INIT reason): the context, the device mode it starts from, the state
// bytes, the merge, the sheet fields and the pages.
LONG OpenSheet(PROPSHEETUI_INFO* info, int kind) {
    HANDLE printer = nullptr;
    DEVMODEW* in = nullptr;
    DEVMODEW* out = nullptr;
    DWORD mode = 0;
    int noPermission = 0;
    if (kind == kDeviceSheet) {
        const auto* header = reinterpret_cast<const DEVICEPROPERTYHEADER*>(info->lParamInit);
        if (!header)
            return -1;
        printer = header->hPrinter;
        noPermission = (header->Flags & DPS_NOPERMISSION) != 0;
    } else {
        const auto* header = reinterpret_cast<const DOCUMENTPROPERTYHEADER*>(info->lParamInit);
        if (!header)
            return -1;
        printer = header->hPrinter;
        in = header->pdmIn;
        out = header->pdmOut;
        mode = header->fMode;
        noPermission = (mode & DM_NOPERMISSION) != 0;
    }
    ExportFrame frame(printer);
    if (!frame.info())
        return -1;
    const int changed = UiHasPrinterNameChanged(printer, frame.info());
    if (!changed && !frame.Ready(1))
        return -1;
    SettingsContext* ctx = UiCtxCreate(printer, kClientUi, frame.info(), frame.driverInfo());
    if (!ctx)
        return -1;
    if (!ctx->devmode || !ctx->descImage) {
        CtxRelease(ctx, kReleaseFree);
        return -1;
    }
    CheckCreatedDevmode(ctx);
    if (changed)
        SetupHandleClientNameChange(ctx, frame.info(), frame.driverInfo());
    if (kind == kDocumentSheet && CtxTestFeatureBit(kFeatureServerSync))
        SetupApplyServerSync(ctx, frame.info(), frame.driverInfo());
    if (changed && !SetupEnsurePrinterReady(printer, 1, frame.info(), frame.driverInfo())) {
        CtxDestroy(ctx);
        return -1;
    }
    ApplyUserDefaults(ctx);
    if (!EnvIsConnection(ctx) && BidiIsIniFlagSet(ctx))
        BidiLoadIniSettings(ctx);
    if (kind == kDocumentSheet) {
        BidiQueryOnSheetOpen(ctx, nullptr);
    } else if (BidiNotifyQueryEvent(ctx, nullptr)) {
        // The device's answers are stored and shown: they are what the user's choices are
        // compared with at OK, or a choice of what the sheet opened with would be lost.
        CtxFreeFontTables(ctx);
        CtxSaveDevmodeCopy(ctx);
    }
    // While the acquired device data are not current, the default trays apply and the settings
    // they give are kept to be stored even when the sheet is cancelled.
    SettingsBuffer* saved = nullptr;
    if (kind == kDocumentSheet && DeviceDataPending(ctx)) {
        BidiApplyDefaultTrays(ctx);
        saved = static_cast<SettingsBuffer*>(GlobalAlloc(GPTR, ModelSettingsBufferSize()));
        if (!saved) {
            CtxDestroy(ctx);
            return -1;
        }
    }
    StoreSheetStateFlags(ctx, printer, frame.driverInfo(), kind, mode, noPermission);
    UserCodeProviderApply(ctx);
    const BYTE userCodeGet = StateGetByte(ctx, Key::rdmUserCodeGet);
    if (kind == kDeviceSheet && ModelTestFeature(ctx, 0))
        PluginJcPullValuesIfEnabled(ctx, kMaskNetworkKey);
    RefreshPresetsAtOpen(ctx, kind);
    const DWORD flags = kind == kDeviceSheet ? kDeviceMergeFlags : kDocumentMergeFlags | mode;
    if (!FormMergeKeepingName(ctx, kind == kDeviceSheet ? nullptr : in, flags)) {
        if (saved)
            GlobalFree(saved);
        CtxDestroy(ctx);
        return -1;
    }
    // The job texts live in the job-control plug-in, never in a device mode handed back: the
    // sheet shows what the plug-in keeps, so that an OK hands the same texts back to it.
    if (kind == kDocumentSheet)
        PluginJcPullValuesIfEnabled(ctx, kJcJobTexts | kAuthenticationTexts);
    if (kind == kDeviceSheet)
        PublishPrinter(printer);
    StoreCompanionFlags(ctx);
    if (kind == kDocumentSheet) {
        StateStoreUserCodeGet(ctx, userCodeGet);
        StateStoreUserCodeDLL(ctx, userCodeGet);
    }
    EnvApplyLocaleDefaults(ctx);
    if (saved) {
        BidiApplyDefaultTrays(ctx);
        std::memcpy(saved, ctx->devmode, ModelSettingsBufferSize());
    }
    if (kind == kDeviceSheet) {
        StateStoreCallSrc(ctx, 1);
        StateStorePropertyType(ctx, 1);
        StateStoreNoPermission(ctx, noPermission ? 1 : 0);
        // The user code the printer gives its users when the server provides it, read as what
        // the page's change of it is judged against.
        UserCodeLoadPrinterCode(ctx->printer, ctx);
        if (SettingItem* code = ItemFind(ctx, Key::rdmUserCode))
            ItemWriteSnapshot(ctx, code, ItemReadCurrent(ctx, code));
    }
    info->UserData = reinterpret_cast<ULONG_PTR>(ctx);
    UiSheetState* sheet = UiSheet(ctx);
    *sheet = UiSheetState{};
    sheet->sheetPermission = kind == kDeviceSheet && !noPermission ? 1 : 0;
    sheet->sheetDevmodeIn = in;
    sheet->sheetDevmodeOut = out;
    sheet->sheetMode = mode;
    sheet->sheetCallback = info->pfnComPropSheet;
    sheet->sheetHandle = info->hComPropSheet;
    sheet->sheetCommitted = 0;
    sheet->sheetKind = static_cast<int16_t>(kind);
    sheet->sheetSavedBuffer = saved;
    if (kind == kDocumentSheet)
        PageKeepSheetPaper(ctx);
    ResetPageState(ctx);
    PageAddPropertyPages(ctx, static_cast<uint16_t>(kind));
    if (kind == kDeviceSheet && ToolbarPageWanted(ctx))
        PluginTbuiAttach(ctx);
    return 1;
}

// Whether the last device sheet of the thread closed on an apply refused because the user may not
// change the printer: PrinterProperties answers that failure with ERROR_ACCESS_DENIED.
thread_local bool tDeviceSheetRefused = false;
// The cause of a store that did not happen as the last sheet of the thread closed applied:
// the sheet is then no OK, and its caller hears of the cause.
thread_local DWORD tSheetNotStored = ERROR_SUCCESS;

// Closing a sheet (the DESTROY reason): an applied sheet is committed unless its first page
// already did; a cancelled one keeps what it had.
LONG CloseSheet(PROPSHEETUI_INFO* info, int kind) {
    auto* ctx = reinterpret_cast<SettingsContext*>(info->UserData);
    if (!ctx)
        return -1;
    ExportFrame frame(ctx->printer);
    UiSheetState* sheet = UiSheet(ctx);
    if (kind == kDeviceSheet && ToolbarPageWanted(ctx))
        PluginTbuiDetach(ctx);
    const bool applied = ctx->work->uiApplied == 1;
    const bool pending = kind == kDocumentSheet && DeviceDataPending(ctx);
    WriteWatch watch;
    // The first page's commit handed the job values over already.
    if (applied && kind == kDocumentSheet && !sheet->sheetCommitted)
        PluginJcExchangeDocumentValues(ctx, true);
    if (applied && !sheet->sheetCommitted) {
        if (kind == kDeviceSheet)
            PageCommitDeviceSettings(ctx);
        else if (sheet->sheetMode & (DM_UPDATE | DM_COPY))
            PageCommitDocumentSettings(ctx);
    }
    if (applied) {
        // The printer-level keys follow into the default files when the set-up asks for it.
        if (SetupIsSaveDeviceSetupOn(ctx)) {
            SetupSaveDefaultKeys(ctx);
            PresetSavePrinterSection(nullptr, kSfDefault, ctx);
        }
        if (kind == kDeviceSheet)
            SetupRefreshPresetsOnce(ctx, 1);
    }
    if (kind == kDeviceSheet && applied && BidiCanUsePrinterData(ctx))
        BidiDeleteIniSection(ctx);
    bool ok = applied || (kind == kDocumentSheet && sheet->sheetCommitted && EnvIsNt5OrLater());
    if (ok && pending) {
        BidiSetExFlag(ctx);
    } else if (!ok && pending) {
        // A cancelled sheet still stores the settings the device's default trays gave.
        if (SettingsBuffer* saved = sheet->sheetSavedBuffer) {
            std::memcpy(ctx->devmode, saved, ModelSettingsBufferSize());
            PageCommitDocumentSettings(ctx);
        }
        BidiSetExFlag(ctx);
        ok = true;
    }
    tSheetNotStored = watch.failure();
    if (tSheetNotStored != ERROR_SUCCESS)
        ok = false;
    if (sheet->sheetSavedBuffer) {
        GlobalFree(sheet->sheetSavedBuffer);
        sheet->sheetSavedBuffer = nullptr;
    }
    info->Result = ok ? 1 : 0;
    if (ok && sheet->sheetCallback)
        sheet->sheetCallback(sheet->sheetHandle, CPSFUNC_SET_RESULT, 0, 1);
    if (kind == kDeviceSheet)
        tDeviceSheetRefused = !ok && sheet->sheetRefused;
    info->UserData = 0;
    CtxDestroy(ctx);
    return 1;
}

} // namespace

LONG UiSheetCallback(PROPSHEETUI_INFO* info, LPARAM param, int kind) {
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
        return OpenSheet(info, kind);
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(param);
        if (!header)
            return -1;
        // The sheet keeps its Apply button: a user applies a page's changes and goes on.
        header->Flags = PSUIHDRF_PROPTITLE;
        header->pTitle =
            kind == kDeviceSheet
                ? reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit)->pszPrinterName
                : reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit)->pszPrinterName;
        // Printer properties opened without a name are titled with the sheet's printer.
        if (!header->pTitle && info->UserData)
            header->pTitle = const_cast<LPWSTR>(
                EnvGetPrinterName(reinterpret_cast<SettingsContext*>(info->UserData)));
        header->hInst = CoreModuleHandle();
        header->IconID = kSheetIcon;
        return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
        const auto* result = reinterpret_cast<const SETRESULT_INFO*>(param);
        if (result)
            info->Result = static_cast<ULONG_PTR>(result->Result);
        return 1;
    }
    case PROPSHEETUI_REASON_GET_ICON:
        return -1;
    case PROPSHEETUI_REASON_DESTROY:
        return CloseSheet(info, kind);
    default:
        if (kind == kDeviceSheet && info->UserData)
            PublishPrinter(reinterpret_cast<SettingsContext*>(info->UserData)->printer);
        return 1;
    }
}

int PageHasPrinterDevMode(HANDLE printer) {
    DWORD size = 0;
    void* answer = EnvGetPrinterInfo(printer, 2, &size);
    const auto* info = static_cast<const PRINTER_INFO_2W*>(answer);
    const int has = info && EnvAnswerDevmode(answer, size, info->pDevMode) ? 1 : 0;
    EnvFree(answer);
    return has;
}

int PageCommitDevMode(SettingsContext* ctx) {
    UiSheetState* sheet = UiSheet(ctx);
    const DWORD mode = sheet->sheetMode;
    if (!(mode & (DM_UPDATE | DM_COPY)) || !ctx->devmode)
        return 1;
    if (mode & DM_COPY)
        DmBuildExtensionBlock(ctx);
    // The job values live in the job-control plug-in, never in a device mode handed back.
    PluginClearKeyGroupsGated(ctx, kJobValuesCommitted);
    DEVMODEW* out = sheet->sheetDevmodeOut;
    const DEVMODEW* in = sheet->sheetDevmodeIn;
    const bool collate = DmIsCollateAvailable(ctx) != 0;
    const short sorted =
        ItemGetValue(ctx, Key::rdmFuncSelectSort, nullptr) ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    auto setCollate = [&](DEVMODEW* dm) {
        if (collate) {
            dm->dmFields |= DM_COLLATE;
            dm->dmCollate = sorted;
        } else {
            dm->dmFields &= ~DM_COLLATE;
            dm->dmCollate = DMCOLLATE_FALSE;
        }
    };
    if ((mode & DM_COPY) || ctx->work->clientKind == kClientConvert) {
        if (!out)
            return 1;
        DmCopyForCaller(&ctx->devmode->devmode.pub, in, out, ctx);
        // An application's own collation stays as it came where the system leaves it to it.
        const bool keepCallers = collate && in && (in->dmFields & DM_COLLATE) &&
                                 (EnvIsWin2000PreSp4() || StateGetCallSrc(ctx) != 1);
        if (!keepCallers)
            setCollate(out);
        return 1;
    }
    if (out)
        DmCopyForCaller(&ctx->devmode->devmode.pub, in, out, ctx);
    setCollate(&ctx->devmode->devmode.pub);
    return 1;
}

LONG PageCallCommonPropertySheetUI(HWND owner, PFNPROPSHEETUI callback, LPARAM param,
                                   DWORD* result) {
    HMODULE module = GfxLoadSystemLibrary(W("compstui.dll"));
    if (!module)
        return -1;
    auto fn = reinterpret_cast<CommonPropertySheetUIFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "CommonPropertySheetUIW")));
    const LONG answer = fn ? fn(owner, callback, param, result) : -1;
    FreeLibrary(module);
    return answer;
}

LONG UiConvertDevmodeNoUi(DOCUMENTPROPERTYHEADER* header, const PRINTER_INFO_2W* info,
                          const DRIVER_INFO_3W* driverInfo, int nameChanged) {
    header->cbOut = ModelDevmodeSize();
    if (header->fMode == 0 || !header->pdmOut)
        return ModelDevmodeSize();
    SettingsContext* ctx =
        UiCtxCreateSub(header->hPrinter, kClientConvert, header->fMode, info, driverInfo);
    if (!ctx)
        return -1;
    if (!ctx->devmode) {
        CtxRelease(ctx, kReleaseFree);
        return -1;
    }
    CheckCreatedDevmode(ctx);
    UiSheetState* sheet = UiSheet(ctx);
    sheet->sheetDevmodeIn = header->pdmIn;
    sheet->sheetDevmodeOut = header->pdmOut;
    sheet->sheetMode = header->fMode;
    if (nameChanged)
        SetupHandleClientNameChange(ctx, info, driverInfo);
    if (CtxTestFeatureBit(kFeatureServerSync))
        SetupApplyServerSync(ctx, info, driverInfo);
    if (nameChanged && info && !SetupEnsurePrinterReady(header->hPrinter, 1, info, driverInfo)) {
        CtxDestroy(ctx);
        return -1;
    }
    StoreNoUiStateFlags(ctx, header->fMode);
    UserCodeProviderApply(ctx);
    const BYTE userCodeGet = StateGetByte(ctx, Key::rdmUserCodeGet);
    if ((header->fMode & DM_MODIFY) && header->pdmIn) {
        if (!FormMergeKeepingName(ctx, header->pdmIn, header->fMode | kNoUiMergeFlags)) {
            CtxDestroy(ctx);
            return -1;
        }
        StoreCompanionFlags(ctx);
        StateStoreUserCodeGet(ctx, userCodeGet);
        StateStoreUserCodeDLL(ctx, userCodeGet);
    }
    if (header->fMode & (DM_UPDATE | DM_COPY))
        PageCommitDevMode(ctx);
    CtxDestroy(ctx);
    return 1;
}

LONG UiDocumentPropertiesCore(HWND owner, HANDLE printer, LPWSTR deviceName, DEVMODEW* out,
                              DEVMODEW* in, DWORD mode, const PRINTER_INFO_2W* info,
                              const DRIVER_INFO_3W* driverInfo) {
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof(header);
    header.hPrinter = printer;
    header.pszPrinterName = deviceName;
    header.pdmIn = in;
    header.pdmOut = out;
    header.fMode = mode;
    if (!(mode & DM_PROMPT))
        return UiConvertDevmodeNoUi(&header, info, driverInfo, 1);
    DWORD result = 0;
    tSheetNotStored = ERROR_SUCCESS;
    const LONG shown = PageCallCommonPropertySheetUI(owner, &UiDocumentPropertySheets,
                                                     reinterpret_cast<LPARAM>(&header), &result);
    // Settings that could not be stored as the sheet closed: a failure with its cause.
    if (shown >= 0 && result == 0 && tSheetNotStored != ERROR_SUCCESS) {
        SetLastError(tSheetNotStored);
        return -1;
    }
    return shown < 0 ? shown : static_cast<LONG>(result);
}

LONG UiDocumentProperties(HWND owner, HANDLE printer, LPWSTR deviceName, DEVMODEW* out,
                          DEVMODEW* in, DWORD mode) {
    if (mode == 0 || !out)
        return ModelDevmodeSize();
    ExportFrame frame(printer);
    frame.Ready(1);
    const LONG result = UiDocumentPropertiesCore(owner, printer, deviceName, out, in, mode,
                                                 frame.info(), frame.driverInfo());
    return result > 0 ? kOk : result < 0 ? result : kCancel;
}

LONG UiAdvancedDocumentProperties(HWND owner, HANDLE printer, LPWSTR deviceName, DEVMODEW* out,
                                  DEVMODEW* in) {
    if (!out)
        return ModelDevmodeSize();
    ExportFrame frame(printer);
    frame.Ready(1);
    const LONG result = UiDocumentPropertiesCore(owner, printer, deviceName, out, in, kAdvancedMode,
                                                 frame.info(), frame.driverInfo());
    return result > 0 ? 1 : 0;
}

LONG UiDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
    if (info)
        return UiSheetCallback(info, param, kDocumentSheet);
    auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(param);
    if (!header)
        return -1;
    if (header->fMode == 0 || !header->pdmOut)
        return UiConvertDevmodeNoUi(header, nullptr, nullptr, 0);
    ExportFrame frame(header->hPrinter);
    const int changed = UiHasPrinterNameChanged(header->hPrinter, frame.info());
    if (!changed && !frame.Ready(1))
        return -1;
    return UiConvertDevmodeNoUi(header, frame.info(), frame.driverInfo(), changed);
}

LONG UiDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
    if (!info)
        return -1;
    return UiSheetCallback(info, param, kDeviceSheet);
}

BOOL UiPrinterProperties(HWND owner, HANDLE printer) {
    DEVICEPROPERTYHEADER header{sizeof(DEVICEPROPERTYHEADER), 0, printer, nullptr};
    const DWORD permission = 1;
    // A printer its user may not change refuses the write; one that cannot take it for another
    // cause (a full disk) is still the administrator's to change, whose OK then says why
    // nothing could be stored.
    if (PrinterDataSet(printer, W("Permission"), REG_DWORD,
                       reinterpret_cast<const BYTE*>(&permission),
                       sizeof(permission)) == ERROR_ACCESS_DENIED)
        header.Flags |= DPS_NOPERMISSION;
    DWORD result = 1;
    tDeviceSheetRefused = false;
    tSheetNotStored = ERROR_SUCCESS;
    // A sheet that could not be shown is a failure, not the result the variable started with.
    if (PageCallCommonPropertySheetUI(owner, &UiDevicePropertySheets,
                                      reinterpret_cast<LPARAM>(&header), &result) < 0)
        return FALSE;
    if (result != 0)
        return TRUE;
    // Nothing was stored: the user cancelled, or may not change the printer and pressed OK, or
    // what the sheet stored as it closed could not be stored.
    SetLastError(tSheetNotStored != ERROR_SUCCESS ? tSheetNotStored
                 : tDeviceSheetRefused            ? ERROR_ACCESS_DENIED
                                                  : ERROR_CANCELLED);
    return FALSE;
}

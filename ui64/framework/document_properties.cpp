#include "ui64/framework/document_properties.h"

#include "ui64/framework/convert.h"
#include "ui64/framework/environment_checks.h"
#include "ui64/framework/extension_block.h"
#include "ui64/framework/frame.h"
#include "ui64/framework/readiness.h"
#include "ui64/framework/sheet_state.h"

#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/context/context.h"
#include "common/settings/devmode.h"
#include "common/settings/devmode_sync.h"
#include "common/settings/item_values.h"
#include "common/settings/process_services.h"
#include "common/settings/status_block.h"
#include "common/storage/environment.h"
#include "common/storage/persistence.h"
#include "common/storage/settings_file.h"
#include "common/storage/store_helpers.h"

namespace {

constexpr DWORD kNoUiMergeFlags = 0x22000008;
constexpr DWORD kAdvancedMode = DM_ADVANCED | DM_PROMPT | DM_COPY;
constexpr LONG kOk = 1;     // the sheet ended with OK
constexpr LONG kCancel = 2; // or with Cancel

using CommonPropertySheetUIFn = LONG (*)(HWND owner, DrvDocumentPropertySheetsFn callback,
                                         LPARAM param, DWORD* result);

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

} // namespace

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
    if (!(sheet->sheetMode & (DM_UPDATE | DM_COPY)) || !sheet->sheetDevmodeOut || !ctx->devmode)
        return 1;
    if (sheet->sheetMode & DM_COPY)
        DmBuildExtensionBlock(ctx);
    DmCopyForCaller(&ctx->devmode->devmode.pub, sheet->sheetDevmodeIn, sheet->sheetDevmodeOut, ctx);
    DEVMODEW* out = sheet->sheetDevmodeOut;
    if (ItemIsCollateAvailable(ctx)) {
        out->dmFields |= DM_COLLATE;
        out->dmCollate =
            ItemGetValue(ctx, Key::rdmFuncSelectSort, nullptr) ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    } else {
        out->dmFields &= ~DM_COLLATE;
        out->dmCollate = DMCOLLATE_FALSE;
    }
    return 1;
}

LONG PageCallCommonPropertySheetUI(HWND owner, DrvDocumentPropertySheetsFn callback, LPARAM param,
                                   DWORD* result) {
    HMODULE module = LoadLibraryW(u"compstui.dll");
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
    if (nameChanged) {
        SetupHandleClientNameChange(header->hPrinter, info, driverInfo);
        if (info && !SetupEnsurePrinterReady(header->hPrinter, 1, info, driverInfo)) {
            CtxDestroy(ctx);
            return -1;
        }
    }
    StoreNoUiStateFlags(ctx, header->fMode);
    const BYTE userCodeGet = StateGetByte(ctx, Key::rdmUserCodeGet);
    if ((header->fMode & DM_MODIFY) && header->pdmIn) {
        if (!DmMergeDevmode(ctx, header->pdmIn, header->fMode | kNoUiMergeFlags)) {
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
    const LONG shown = PageCallCommonPropertySheetUI(owner, &UiDocumentPropertySheets,
                                                     reinterpret_cast<LPARAM>(&header), &result);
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
        return -1; // the sheet's pages are not built: the sheet host shows none of ours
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

LONG UiDevicePropertySheets(PROPSHEETUI_INFO*, LPARAM) {
    return -1;
}

BOOL UiPrinterProperties(HWND owner, HANDLE printer) {
    DEVICEPROPERTYHEADER header{sizeof(DEVICEPROPERTYHEADER), 0, printer, nullptr};
    const DWORD permission = 1;
    if (SetPrinterDataW(printer, u"Permission", REG_DWORD,
                        reinterpret_cast<const BYTE*>(&permission),
                        sizeof(permission)) != ERROR_SUCCESS)
        header.Flags |= DPS_NOPERMISSION;
    DWORD result = 1;
    // A sheet that could not be shown is a failure, not the result the variable started with.
    if (PageCallCommonPropertySheetUI(owner, &UiDevicePropertySheets,
                                      reinterpret_cast<LPARAM>(&header), &result) < 0)
        return FALSE;
    return result != 0 ? TRUE : FALSE;
}

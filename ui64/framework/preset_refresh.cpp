#include "ui64/framework/preset_refresh.h"

#include "ui64/pages/pages.h"

#include "common/base/printer_data.h"
#include "common/base/wide_path.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/status_block.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/persistence.h"
#include "common/storage/presets.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "common/storage/store_printer.h"

namespace {

constexpr uint16_t kStringDropPresets = 10017; // entries would leave the favourites
constexpr uint16_t kStringFirstRefresh = 7004; // the lists are brought up to date
constexpr uint16_t kPageOptions = 1011;
constexpr int kOpenModal = 4;
constexpr uint16_t kIconInformation = 0x40;
constexpr uint16_t kButtonsOk = 0;

int ConfirmDrop(SettingsContext* ctx) {
    return MsgWarnOkCancel(ctx, nullptr, kStringDropPresets) != IDCANCEL ? 1 : 0;
}

void CollectAndMark(SettingsContext* ctx, const WCHAR* section, const WCHAR* ini) {
    ListCollectPresetEntries(ctx, 0);
    SetFileWriteString(section, W("PresetRefresh"), W("1"), ini);
    const DWORD one = 1;
    StoreSetPrinterDataBinary(ctx->printer, &one, sizeof one, W("PresetRefresh"));
}

// The printer's settings the options dialog showed go to its data through a handle that may
// change the printer: the document sheet's own is the program's, for use only. A user who may
// not change the printer gets none, and nothing is stored.
void SaveDeviceArea(SettingsContext* ctx) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!PrinterOpen(EnvGetPrinterName(ctx), &printer, &all))
        return;
    StoreSaveArea(printer, ctx, AREA_EXTENDED, 0);
    ClosePrinter(printer);
}

} // namespace

int ListCollectPresetEntries(SettingsContext* ctx, int ask) {
    return ctx ? PresetSyncDefaultPresets(ctx, ask ? ConfirmDrop : nullptr) : 0;
}

int SetupRefreshPresetsOnce(SettingsContext* ctx, int mode) {
    if (!ctx)
        return 1;
    WCHAR section[kPrinterNameChars] = {};
    WCHAR ini[kPathChars] = {};
    WideCopy(section, kPrinterNameChars, SetFileGetPrinterSection(ctx));
    WideCopy(ini, kPathChars, PathGetSettingsIni(ctx));
    if (!section[0] || !ini[0])
        return 1;
    const int pack = SetFileReadInt(section, W("PackInstallDone"), 0, ini) & 0xFF;
    if (mode == 2 && pack == 1)
        return 1;
    // Settings read from the device, or a batch installation, need no question.
    if (mode == 0 && (StateGetByte(ctx, Key::rdmBiDirect) == 1 || pack == 1))
        mode = 1;
    if (SetFileReadInt(section, W("PresetRefresh"), 0, ini) != 0)
        return 1;
    const bool terminalServer = EnvIsTerminalServer(ctx->printer) != 0;
    if (mode == 0) {
        if (terminalServer)
            return 1;
        PageUiState* ui = UiPages(ctx);
        ui->firstUseDialog = 1;
        MsgBox(ctx, nullptr, kStringFirstRefresh, kIconInformation, kButtonsOk);
        PageOpenDialog(ctx, kOpenModal, kPageOptions, nullptr);
        ui->firstUseDialog = 0;
        if (ctx->work->uiApplied == 1) {
            SaveDeviceArea(ctx);
            CollectAndMark(ctx, section, ini);
        }
    } else if (mode == 1) {
        CollectAndMark(ctx, section, ini);
    } else if (mode == 2 && !terminalServer) {
        MsgBox(ctx, nullptr, kStringFirstRefresh, kIconInformation, kButtonsOk);
        CollectAndMark(ctx, section, ini);
    }
    return 1;
}

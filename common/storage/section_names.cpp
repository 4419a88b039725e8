// The sections of the settings INI and the settings files that a context's printer and region
// name.
#include "common/storage/section_names.h"

#include "common/catalogue/settings_context.h"
#include "common/settings/work_area.h"
#include "common/storage/printer_info.h"

const WCHAR* SetFileGetPrinterSection(SettingsContext* ctx) {
    return EnvGetPrinterName(ctx);
}

const WCHAR* SetFileGetRegionSection(SettingsContext* ctx) {
    return EnvCopyRegionCode(ctx);
}

const WCHAR* SetFileGetDefaultSection(SettingsContext* ctx) {
    return SetFileGetRegionSection(ctx);
}

const WCHAR* SetFileGetCmmSection(SettingsContext* ctx) {
    return EnvCopyRegionCode(ctx);
}

const WCHAR* ListGetSection(SettingsContext* ctx) {
    const PRINTER_INFO_2W* info = ctx->work->printerInfo;
    if (info && info->pPrinterName && info->pPrinterName[0])
        return info->pPrinterName;
    return EnvGetDeviceName(ctx);
}

// Settings read from the model INI: the driver id and the model name.
#include "common/catalogue/settings_context.h"
#include "common/catalogue/item_def.h"
#include "common/settings/item_values.h"
#include "common/catalogue/model_tables.h"
#include "common/settings/units.h"
#include "common/storage/environment.h"
#include "common/storage/ini_file.h"
#include "common/storage/model_ini_values.h"
#include "common/storage/printer_info.h"
#include "common/base/wide_path.h"
#include "common/catalogue/key_ids.h"

void ItemLoadDriverId(SettingsContext* context) {
    int id = 0;
    const WCHAR* ini = PathGetModelIni(context);
    // Only a full drive path names the model INI.
    if (WideIsDrivePath(ini)) {
        id = SetFileReadInt(EnvGetDriverName(context), W("DriverID"), 0, ini);
    }
    ItemSetValue(context, Key::rdmDriverID, static_cast<uint64_t>(static_cast<uint32_t>(id)));
}

const WCHAR* EnvGetModelName(SettingsContext* ctx, WCHAR* buffer) {
    buffer[0] = 0;
    const WCHAR* ini = PathGetModelIni(ctx);
    if (!ini || !ini[0])
        return nullptr;
    GetPrivateProfileStringW(W("Models"), EnvGetDriverName(ctx), W(""), buffer, 33, ini);
    return buffer[0] ? buffer : nullptr;
}

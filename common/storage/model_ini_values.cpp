// Settings read from the model INI and the settings INI: the driver id and the chapter limits.
#include "common/catalogue/settings_context.h"
#include "common/catalogue/item_def.h"
#include "common/settings/item_values.h"
#include "common/catalogue/model_tables.h"
#include "common/settings/units.h"
#include "common/storage/environment.h"
#include "common/storage/settings_rules.h"
#include "common/storage/model_ini_values.h"
#include "common/base/wide_path.h"
#include "common/catalogue/key_ids.h"

#include <initializer_list>

void ItemLoadDriverId(SettingsContext* context) {
    int id = 0;
    const WCHAR* ini = PathGetModelIni(context);
    // Only a full drive path names the model INI.
    if (WideIsDrivePath(ini)) {
        id = SetFileReadInt(EnvGetDriverName(context), W("DriverID"), 0, ini);
    }
    ItemSetValue(context, Key::rdmDriverID, static_cast<uint64_t>(static_cast<uint32_t>(id)));
}

void ItemLoadChapterLimits(SettingsContext* context) {
    const WCHAR* ini = PathGetSettingsIni(context);
    const WCHAR* section = SetFileGetPrinterSection(context);
    for (unsigned key : {Key::wdmChapterMax, Key::wdmChapterTrayMax}) {
        const SettingItem* item = ItemFind(context, key);
        int value = 0;
        if (item != nullptr && item->valueName != nullptr && ini != nullptr && section != nullptr) {
            value = SetFileReadInt(section, item->valueName, 0, ini);
        }
        ItemSetValue(context, key, static_cast<uint64_t>(static_cast<uint32_t>(value)));
    }
}

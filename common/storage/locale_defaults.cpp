// The defaults the user's locale gives.
#include "common/storage/locale_defaults.h"

#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "win/windows.h"

int EnvGetCountryGroup(SettingsContext*) {
    WCHAR country[7] = {};
    GetLocaleInfoW(GetUserDefaultLCID(), LOCALE_ICOUNTRY, country, 7);
    const WCHAR c = country[0];
    // Only the first character of the country code decides: "1" gives group 1, while "81" starts
    // with 8 and gives 0. The zeroed buffer makes a failed query end in 0 as well.
    return (c == W('1') || c == W('2') || c == W('5')) ? c - W('0') : 0;
}

void EnvApplyLocaleDefaults(SettingsContext* ctx) {
    // Letter countries (groups 1, 2 and 5) use inches; the rest A4 and millimetres.
    const int group = EnvGetCountryGroup(ctx);
    // Without a context or its work area these three fields are skipped.
    if (WorkArea* w = ctx ? ctx->work : nullptr) {
        w->localeGroup = group;
        w->localeUnit = group != 0 ? 1 : 0;
        w->localePaper = group != 0 ? DMPAPER_LETTER : DMPAPER_A4;
    }
    ItemSetValue(ctx, Key::rdmLocaleID, static_cast<uint64_t>(group));
}

// The user function restrictions of the user information file.
#include "common/storage/user_restrictions.h"

#include "common/base/wide_path.h"
#include "common/catalogue/key_ids.h"
#include "common/settings/context_state.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/ini_file.h"
#include "common/storage/paths.h"

namespace {

// Fills one settings item per special function, from its feature bit and the grant file. The file
// and section are looked up only when the first set bit is met, and later bits reuse them. A
// function whose bit is clear gets 0 without the file being read.
constexpr int kSpecialFunctions = 16;

// The section of the user information file that holds the grants; false when there is none.
bool grantSection(SettingsContext* ctx, WCHAR* file, WCHAR* section) {
    file[0] = 0;
    SetFileReadString(EnvGetPrinterName(ctx), W("UserInfomationFile"), W(""), file, kPathChars,
                      PathGetModelIni(ctx));
    // Tested before expansion because no path may be named, and again after it because the
    // expanded path may be empty.
    if (!file[0] || !PathExpandSystemVars(file, kPathChars, ctx) || !file[0])
        return false;
    WCHAR kind[16] = {};
    SetFileReadString(W("Common"), W("SectionName"), W(""), kind, 16, file);
    if (!kind[0])
        return false;
    const WCHAR* name = nullptr;
    if (lstrcmpiW(kind, W("User")) == 0) {
        DWORD size = kUserNameChars;
        if (!GetUserNameW(section, &size))
            return false;
        return section[0] != 0;
    }
    if (lstrcmpiW(kind, W("Driver")) == 0)
        name = EnvGetDriverName(ctx);
    else if (lstrcmpiW(kind, W("Printer")) == 0)
        name = EnvGetPrinterName(ctx);
    // A kind other than User, Driver or Printer leaves name null and so gives no section.
    return name && WideCopy(section, kUserNameChars, name) && section[0];
}

} // namespace

void StoreLoadUserRestrictions(SettingsContext* ctx) {
    WCHAR file[kPathChars] = {};
    WCHAR section[kUserNameChars] = {};
    bool resolved = false;
    for (int i = 0; i < kSpecialFunctions; ++i) {
        int value = 0;
        if (CtxTestFeatureBit(static_cast<DWORD>(i))) {
            if (!resolved && !grantSection(ctx, file, section)) {
                // Items below i already hold 0, since no earlier bit was set. If bit 3 is the
                // first, this loop stores 0 for 3 to 15.
                for (int k = i; k < kSpecialFunctions; ++k)
                    ItemSetValue(ctx, Key::wdmSpecial1 + static_cast<unsigned>(k), 0);
                return;
            }
            resolved = true;
            WCHAR name[16] = {};
            // Entries count from 1: bit 0 reads Function1, bit 15 reads Function16.
            wsprintfW(name, W("Function%d"), i + 1);
            value = SetFileReadInt(section, name, 0, file);
        }
        ItemSetValue(ctx, Key::wdmSpecial1 + static_cast<unsigned>(i),
                     static_cast<uint64_t>(value));
    }
}

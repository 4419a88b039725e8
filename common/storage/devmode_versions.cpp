// Versions of stored settings and device modes, and the conversion of older ones.
#include "common/storage/devmode_versions.h"

#include "common/base/byte_order.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/settings_context.h"
#include "common/rules/cond_eval.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"

namespace {
DWORD templateVersion(int slot) {
    return static_cast<DWORD>(ModelSlotNumber(ModelTemplateRecord(), slot));
}

} // namespace

// A version packs its major number in the hundreds and its minor in the last two digits: 305 is
// major 3, minor 5. So 305 against 312 gives 1, 312 against 305 gives 0, and 299 against 300 gives
// 2.
int SetFileCompareVersions(DWORD stored, DWORD current) {
    const DWORD sMajor = stored / 100, sMinor = stored % 100;
    const DWORD cMajor = current / 100, cMinor = current % 100;
    // Tested before equality, so even two identical versions below 300 give 2 and are never
    // upgraded in place.
    if (sMajor < 3 && cMajor < 3)
        return 2;
    if (sMajor == cMajor)
        return sMinor < cMinor ? 1 : 0;
    return sMajor > cMajor ? 0 : 2;
}

int SetFileCheckDevmodeVersion(const void* devmode) {
    if (!devmode || !DmIsSameModel(devmode))
        return -1;
    constexpr WORD kVersionAt = 137; // in the private part
    const auto* bytes = static_cast<const BYTE*>(devmode);
    const WORD size = LoadLe16(bytes + kDmoSize);
    // A private part too short to hold the version (an older driver's, or none) has none.
    if (LoadLe16(bytes + kDmoDriverExtra) < kVersionAt + sizeof(DWORD))
        return -1;
    // The private part starts dmSize bytes in, as the device mode itself states. The offset is
    // odd, hence the bytewise load.
    const DWORD stored = LoadLe32(bytes + size + kVersionAt);
    return SetFileCompareVersions(stored, templateVersion(kModelPrivateVersion));
}

int SetFileUpgradeDevmode(const void* devmode, SettingsContext* ctx) {
    // Only an older minor version goes on; -1, 0 and 2 all leave the context untouched.
    if (!devmode || !ctx || SetFileCheckDevmodeVersion(devmode) != 1)
        return 0;
    const auto* bytes = static_cast<const BYTE*>(devmode);
    const WORD size = LoadLe16(bytes + kDmoSize);
    const DWORD current = templateVersion(kModelPrivateVersion);
    // The stored version is read before the stamp below, which would overwrite it if both device
    // modes are the same memory.
    SetFileRunConvertRule(LoadLe32(bytes + size + 137), current, ctx);
    if (ctx->devmode)
        StoreLe32(reinterpret_cast<BYTE*>(ctx->devmode) + kDmoPrivateVersion, current);
    return 1;
}

int SetFileRunConvertRule(DWORD stored, DWORD current, SettingsContext* ctx) {
    const KeySymbol* symbol = ItemFindSymbolByName("KMD_ConvertDevmode");
    if (!symbol || symbol->symbolId == 0)
        return 0;
    // From 301 to 304 the rule runs for 302, 303 and 304, each step building on the last.
    for (DWORD v = stored + 1; v <= current; ++v) {
        ItemSetValue(ctx, Key::wdmConvertVersion, v);
        CondRunTransactBySymbol(symbol->symbolId, ctx);
        // A rule run that leaves this item at `current` or above ends the loop early.
        if (ItemGetValue(ctx, Key::wdmConvertVersion, nullptr) >= current)
            break;
    }
    return 1;
}

/*
 * Connects this library's own functions to the core through tables of function pointers and
 * handler registrations. On process attach the tables are handed over before the core's own attach
 * code runs, and every other notification goes straight to the core. The core then calls back
 * through them, for instance when a device mode is about to be merged.
 */
#include "ui64/framework/library.h"

#include "ui64/framework/batch_install.h"
#include "ui64/framework/core_builds.h"
#include "ui64/framework/environment_checks.h"
#include "ui64/framework/extension_block.h"
#include "ui64/framework/rule_runners.h"
#include "ui64/framework/settings_load.h"
#include "ui64/framework/user_code.h"
#include "ui64/modules/ui_modules.h"
#include "ui64/pages/page_modules.h"
#include "ui64/pages/pages.h"

#include "common/context/core_module.h"
#include "common/rules/api_services.h"
#include "common/rules/cond_eval.h"
#include "common/settings/devmode.h"
#include "common/settings/library_builds.h"
#include "common/storage/file_services.h"

namespace {

// The flag lies below the sign bit, so it stays positive as a LONG and can't be confused with the
// -1 of a refused block.
constexpr LONG kMergeRequested = 0x40000000;

// Before a merge: a valid request block of the incoming device mode is applied to it.
LONG PrepareIncoming(SettingsContext* ctx, DeviceMode* incoming) {
    if (!PluginCallsEnabled())
        return 0;
    bool requested = false;
    // A failure ends with -1 whatever the block requested; the flag is looked at only after the
    // block was applied.
    if (!DmApplyExtensionBlock(ctx, &incoming->pub, &requested))
        return -1;
    return requested ? kMergeRequested : 0;
}

// A settings file the transfers refused or could not take whole is named to the user.
void WarnSettingsFile(SettingsContext* ctx, unsigned messageId, const WCHAR* path) {
    MsgWarnWithText(ctx, nullptr, static_cast<uint16_t>(messageId), path);
}

LibraryBuilds makeBuilds() {
    LibraryBuilds b;
    b.prepareIncoming = &PrepareIncoming;
    b.storedSettingsLoaded = &SetupTakeBatchJobValues;
    b.shortOverSizeUnturned = true;
    b.loadSettingsFile = &PresetLoadRstFile;
    b.initItemDefaults = &UiInitItemDefaults;
    b.helpRegionCode = &ResCacheHelpLanguageCode;
    b.keyDefaultHandler = &UiFindKeyDefaultHandler;
    b.userCodeLoad = &UiUserCodeLoad;
    b.userCodeMerged = &UserCodeProviderApply;
    b.checkProfileFile = &ModColorCheckProfileFile;
    return b;
}

} // namespace

void UiInstallCoreBuilds() {
    // The table is static because the core is given its address, which must stay valid after this
    // function returns. It is filled on the first call only, and later calls hand over the same
    // one.
    static const LibraryBuilds builds = makeBuilds();
    CtxSetLibraryBuilds(&builds);
    static const SetFileServices files{&WarnSettingsFile, 1};
    SetFileSetServices(&files);
    CondSetBuiltInFuncHandler(&PageRunPostChangeAction);
    UiInstallPageModules();
}

BOOL UiDllMain(HINSTANCE module, DWORD reason) {
    // The builds go in first, so that the core's attach already finds them.
    if (reason == DLL_PROCESS_ATTACH)
        UiInstallCoreBuilds();
    return CoreDllMain(module, reason);
}

#include "common/context/core_module.h"

#include "common/rules/desc_cache.h"
#include "common/context/context.h"
#include "common/modules/modules.h"
#include "common/settings/process_services.h"
#include "common/settings/item_values.h"
#include "common/storage/resource_strings.h"

namespace {
HINSTANCE moduleHandle = nullptr;
}

BOOL CoreProcessAttach(HINSTANCE module) {
    moduleHandle = module;
    // Both context-cache tables start empty; their two critical sections (spin count 4000)
    // are made now, nothing else.
    CtxCacheClear();
    EnvInitLocks();
    // The item store takes the texts of user-interface strings from the resource library.
    ItemSetResourceStringLoader(ResLoadLiveString);
    ExtPlugModules();
    return TRUE;
}

void CoreProcessDetach() {
    // Every cached context is destroyed, then the compiled descriptions, the critical
    // sections and the mutex handle go.
    CtxCachePurge(1);
    DescFreeImageCache();
    EnvFreeLocks();
    moduleHandle = nullptr;
}

BOOL CoreDllMain(HINSTANCE module, DWORD reason) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        return CoreProcessAttach(module);
    case DLL_PROCESS_DETACH:
        CoreProcessDetach();
        return TRUE;
    default:
        return TRUE;
    }
}

HINSTANCE CoreModuleHandle() {
    return moduleHandle;
}

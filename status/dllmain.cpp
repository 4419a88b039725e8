/*
 * Remembers the module handle passed at process attach, for later resource and path lookups.
 */
#include "status/stat_base.h"

namespace {
HINSTANCE moduleHandle = nullptr;
}

HINSTANCE StatModule() {
    return moduleHandle;
}

QORV_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        moduleHandle = module;
    return TRUE;
}

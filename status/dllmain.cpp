#include "win/wintypes.h"

namespace {
HINSTANCE moduleHandle = nullptr;
}

QORV_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        moduleHandle = module;
    else if (reason == DLL_PROCESS_DETACH)
        moduleHandle = nullptr;
    return TRUE;
}

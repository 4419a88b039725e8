#include "common/context/core_module.h"
#include "exclude/api_session.h"

QORV_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    // Sessions still open hold contexts: they go before the core frees its caches.
    if (reason == DLL_PROCESS_DETACH)
        ApiReleaseAllSessions();
    return CoreDllMain(module, reason);
}

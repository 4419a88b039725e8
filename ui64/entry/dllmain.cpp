#include "common/core_module.h"

QORV_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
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

#include "common/context/core_module.h"

QORV_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    return CoreDllMain(module, reason);
}

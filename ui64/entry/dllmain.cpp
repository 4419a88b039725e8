// Load-time entry of the interface library.
#include "ui64/framework/library.h"

QORV_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    return UiDllMain(module, reason);
}

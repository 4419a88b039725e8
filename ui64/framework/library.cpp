#include "ui64/framework/library.h"

#include "common/context/core_module.h"

BOOL UiDllMain(HINSTANCE module, DWORD reason) {
    return CoreDllMain(module, reason);
}

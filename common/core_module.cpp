/*
 * Holds the module handle from attach to detach; before and after, readers get null.
 */
#include "common/core_module.h"

namespace {
HINSTANCE moduleHandle = nullptr;
}

BOOL CoreProcessAttach(HINSTANCE module) {
    moduleHandle = module;
    return TRUE;
}

void CoreProcessDetach() { moduleHandle = nullptr; }

HINSTANCE CoreModuleHandle() { return moduleHandle; }

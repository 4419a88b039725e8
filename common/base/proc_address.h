// Binds an export of a module loaded at run time to its real function type.
#pragma once

#include "win/windows.h"

// The export `name` of the module as an Fn; null when there is none.
template <typename Fn> Fn GetProcAs(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

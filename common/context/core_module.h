// Process attach and detach of a deliverable that carries the common core.
#pragma once

#include "win/wintypes.h"

// Called from the deliverable's DllMain. Keeps the module handle and readies the process-wide
// state of the core (cache tables, critical sections); nothing is created on disk.
BOOL CoreProcessAttach(HINSTANCE module);
// Frees what the core made during the process's life: compiled descriptions, cached
// contexts, critical sections and the mutex handle.
void CoreProcessDetach();
// The DllMain of a deliverable that carries the core: attach and detach as above.
BOOL CoreDllMain(HINSTANCE module, DWORD reason);
// The module handle kept at attach; null when the core was never attached.
HINSTANCE CoreModuleHandle();

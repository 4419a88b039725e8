// Process attach and detach of the interface library.
#pragma once

#include "win/windows.h"

// Attach readies the core's process state; detach frees the compiled descriptions, every
// cached context and the locks.
BOOL UiDllMain(HINSTANCE module, DWORD reason);

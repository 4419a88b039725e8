// Process attach and detach of the interface library.
#pragma once

#include "win/windows.h"

// Attach plugs this library's builds of core operations in and readies the core's process
// state; detach frees the compiled descriptions, every cached context and the locks.
BOOL UiDllMain(HINSTANCE module, DWORD reason);
// The plugging alone (the attach does it; tests that link the library's code call it).
void UiInstallCoreBuilds();

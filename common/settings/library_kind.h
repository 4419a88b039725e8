// Which deliverable carries this copy of the core. Each library sets it when it is loaded; the
// few core operations whose build differs between the libraries ask it (the settings
// interface for other programs, and tools, keep the engine's own behaviour).
#pragma once

enum class CoreLibrary : int {
    Engine = 0,    // the settings interface for other programs, the host and the tests
    Interface = 1, // the printer interface library
    Graphics = 2,  // the printer graphics library
};

void CtxSetLibrary(CoreLibrary library);
CoreLibrary CtxLibrary();

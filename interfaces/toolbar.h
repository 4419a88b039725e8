// The binary interface of the maker's toolbar plug-in, which adds a page to the
// printer-properties sheet. Shared by the interface library and the stand-in of the plug-in.
#pragma once

#include "win/winuser.h"

#include <cstdint>

// The plug-in's table ("TBUIGetInterface", version 256); every result is 0 on success.
struct ToolbarUiInterface {
    void* unused;
    uint32_t (*open)(uint64_t* handle);
    uint32_t (*close)(uint64_t handle);
    uint32_t (*createPage)(const void* request, HPROPSHEETPAGE* page, uint64_t handle);
};
using ToolbarGetInterfaceFn = uint32_t (*)(uint32_t version, ToolbarUiInterface** iface);
using ToolbarDisposeInterfaceFn = uint32_t (*)(ToolbarUiInterface* iface);

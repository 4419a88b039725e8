// The binary interface of the maker's user-interface control plug-ins, which may take over
// copy guard and watermark. Shared by the core and the stand-in of such a plug-in.
#pragma once

#include "win/wintypes.h"

#include <cstdint>

// The table a user-interface control plug-in hands out ("UICTRLGetInterface", version 256).
struct UiControlInterface {
    void* unused0;
    void* unused1;
    int32_t (*open)(HANDLE printer, uint64_t* handle);
    void (*close)(uint64_t handle);
    int32_t (*queryCapability)(uint64_t handle, uint32_t capability, uint32_t* supported);
};
using UiCtrlGetInterfaceFn = int32_t (*)(uint32_t version, UiControlInterface** iface);
using UiCtrlDisposeInterfaceFn = void (*)(UiControlInterface* iface);
enum : uint32_t { kUiCapCopyGuard = 1, kUiCapWatermark = 2 };

// The binding of the maker's remote-configuration library that keeps a connected printer in
// step with its print server: the library's functions bound by name in slot order, and the
// state of one synchronisation run. The core reads the server printer's names, the server
// kind, the connection handle, the two ANSI path buffers and the two printer-data functions.
#pragma once

#include "win/windows.h"

#include <cstdint>

// "CMGetPrinterDataSize"(connection, server kind, server printer, key, value name, out size)
// and "CMGetPrinterData"(..., size, buffer): 0 on success.
using RemoteGetPrinterDataSizeFn = uint32_t (*)(uint64_t connection, BYTE serverKind,
                                                const char* serverPrinter, const char* key,
                                                const char* valueName, uint32_t* size);
using RemoteGetPrinterDataFn = uint32_t (*)(uint64_t connection, BYTE serverKind,
                                            const char* serverPrinter, const char* key,
                                            const char* valueName, uint32_t size, BYTE* buffer);

constexpr int kRemoteSlots = 15;
// The exports of the slots, in slot order.
constexpr const char* kRemoteSlotNames[kRemoteSlots] = {
    "CMRegFileGetSize",
    "CMRegFileGetData",
    "CMGetPrinterData",
    "CMGetPrinterDataSize",
    "CMDevmode",
    "CMDevmodeSize",
    "CMSetDevmode",
    "CMSaveDevmodeClear",
    "CMGetDataFile",
    "CMPrintConfigDisConnect",
    "CMPrintConfigConnect",
    "CMPrintConfigConnectEx",
    "CMSaveInformationClear",
    "CMClientOSType",
    "CMGetServerType",
};
enum : int { kRemoteGetPrinterData = 2, kRemoteGetPrinterDataSize = 3 };

struct RemoteConfigBinding {
    void* slots[kRemoteSlots];
    HMODULE module;
    BYTE serverType;
    WCHAR serverPrinter[260];
    char serverPrinterA[260];
    BYTE serverInfo[512];
    BYTE connectBlock[512];
    uint64_t configHandle;
    BYTE osVersion[276];
    char remotePathA[260];
    char localPathA[260];
    WCHAR remotePath[260];
    WCHAR localPath[260];
};

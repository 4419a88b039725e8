// The binary interface of the maker's job-control plug-in ("tolvajc64.DLL" in the driver
// folder): the function table its export "JCGetInterface" hands out, the language record and
// the kinds of values. Shared by the core and the stand-in of the plug-in.
#pragma once

#include "win/wintypes.h"

#include <cstdint>

// The plug-in's function table. Results are 0 on success.
struct JobControlInterface {
    uint32_t (*open)(const WCHAR* printer, uint64_t* handle);
    uint32_t (*close)(uint64_t handle);
    // With a null buffer and size 0 the size in bytes in *needed; then a wide text.
    uint32_t (*getValue)(uint64_t handle, uint32_t id, uint32_t kind, void* buffer, uint32_t size,
                         uint32_t* needed);
    uint32_t (*setValue)(uint64_t handle, uint32_t id, uint32_t kind, const void* buffer,
                         uint32_t size);
    // A value the printer no longer keeps (ids of the job values, 256-258 for the printer).
    uint32_t (*notifyValue)(uint64_t handle, uint32_t id);
    // The driver's language: `record` is a JcLanguageRecord.
    uint32_t (*sendLanguage)(uint64_t handle, uint32_t code, const void* record);
    uint32_t (*setState)(uint64_t handle, uint32_t set, uint32_t clear);
    uint32_t (*getTypedValue)(uint64_t handle, uint32_t id, uint32_t kind, uint32_t type,
                              void* buffer, uint32_t size, uint32_t* needed);
    uint32_t (*queryAvailability)(uint64_t handle, uint32_t id, uint32_t* flags);
};
// The language handed to the plug-in.
struct JcLanguageRecord {
    uint32_t size; // 8
    uint16_t primary;
    uint16_t sub;
};
static_assert(sizeof(JcLanguageRecord) == 8);

using JcGetInterfaceFn = uint32_t (*)(uint16_t version, JobControlInterface** iface);
using JcDisposeInterfaceFn = void (*)(JobControlInterface* iface);

constexpr uint32_t kJcNotSupported = 0x20000001;
constexpr uint32_t kJcKindText = 1;
constexpr uint32_t kJcKindNumber = 4;
constexpr uint16_t kJcVersion = 0x205;

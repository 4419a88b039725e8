// The user code beyond its load: the per-user INI kept in step with the settings, and the
// user-code provider registered on the machine, asked for the user's code and used for the
// save. The entries the library calls run only while the user-code feature is switched on.
#pragma once

#include "win/windows.h"

#include <cstdint>

struct SettingsContext;

// Provider exports: open(reserved, mode 1, reserved, &handle), close(handle, 0) and
// get-code(handle, 0, 0, 0, buffer, &size); 0 is success, 232 "no code for this user".
using UserCodeOpenFn = uint32_t (*)(const char* reserved, uint32_t mode, void* reserved2,
                                    uint64_t* handle);
using UserCodeCloseFn = uint32_t (*)(uint64_t handle, uint32_t flags);
using UserCodeGetFn = uint32_t (*)(uint64_t handle, const char* user, const char* domain,
                                   uint32_t flags, char* buffer, uint32_t* size);
constexpr uint32_t kUserCodeNoCode = 232;

// Behind the feature switch: the INI update (1), the provider applied (its answer; states
// rdmUserCodeGet and rdmUserCodeDLL follow it) and the save with the provider's code (1).
// With the switch off: 1, 0 and 0, and nothing is touched.
int UserCodeSaveIfEnabled(SettingsContext* ctx);
int UserCodeProviderApply(SettingsContext* ctx);
int UserCodeSaveWithProvider(SettingsContext* ctx);

// The user code of the settings into the printer's section of qorvuser.ini and its most
// recently used code; 1 (also when a connection's server provides the code and nothing is
// written), 0 without memory.
int UserCodeSaveToIni(SettingsContext* ctx);
// Keeps qorvuser.ini and the settings in step (connection, print log, missing file, the
// section's own code, the most recent code and the batch installation's code). 1.
int UserCodeUpdateIni(SettingsContext* ctx);
// Asks the provider; printer data "DllUserCodeUse" records whether it answered. 1 or 0.
int UserCodeQueryProvider(SettingsContext* ctx);
int UserCodeQueryProviderCode(SettingsContext* ctx);
// 0 when the provider is bound and open, else the failure code (the provider unloaded).
int UserCodeOpenProvider(SettingsContext* ctx);
int UserCodeCloseProvider(SettingsContext* ctx);
// Binds the registered provider ("ProviderDLL" of HKLM "Software\TOLVA\tolvaucode\Providers");
// 0 on success, 2 when any piece is missing (nothing stays loaded).
int UserCodeLoadProvider(SettingsContext* ctx);
// Printer data "DllUserCodeUse" (one byte); 1 on success.
int UserCodeSetDllUse(HANDLE printer, BYTE value, SettingsContext* ctx);

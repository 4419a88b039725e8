// What the host's machine commands share: opening the machine root and finding the models and
// the built modules.
#pragma once

#include "host/command.h"

#include "win/windows.h"

#include <string>

// Uses ctx.root as the machine root; with mustExist, a root that is not there yet is an error.
// Prints the error and answers false when the root cannot be used.
bool HostUseRoot(const HostContext& ctx, bool mustExist);
// Reports each stored device mode of the printer (its default, this user's) that is damaged:
// shorter than its own sizes say. The libraries use the driver's default in its place; with
// `repair` the damaged one is also removed, so that the next store puts a whole one there.
void HostCheckStoredDevmodes(HANDLE printer, const char* command, const std::string& printerName,
                             bool repair);
// Whether a command's path argument names a file of the machine root: a full drive path
// ("C:\..."); anything else is a path of the host.
bool HostIsMachinePath(const std::string& path);
// The models folder ($QORV_MODELS_DIR, else the source tree's models/).
std::string HostModelsDir();
// The folder of the built modules: the folder of this program.
std::string HostModuleDir();
// The printer's configuration module (its interface library), loaded by the name its driver
// gives; null when it cannot be had. Free it with FreeLibrary.
HMODULE HostLoadConfigModule(HANDLE printer);

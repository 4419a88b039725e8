// What the host's machine commands share: opening the machine root and finding the models and
// the built modules.
#pragma once

#include "host/command.h"

#include <string>

// Uses ctx.root as the machine root; with mustExist, a root that is not there yet is an error.
// Prints the error and answers false when the root cannot be used.
bool HostUseRoot(const HostContext& ctx, bool mustExist);
// The models folder ($QORV_MODELS_DIR, else the source tree's models/).
std::string HostModelsDir();
// The folder of the built modules: the folder of this program.
std::string HostModuleDir();

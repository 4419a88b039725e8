// The registry of the module's commands, which the program lists and runs beside its own.
#include "host/host_core.h"

#include "win/wintypes.h"

namespace {

std::vector<HostCommand>& registry() {
    static std::vector<HostCommand> commands;
    return commands;
}

} // namespace

HostCommandRegistrar::HostCommandRegistrar(const HostCommand& command) {
    registry().push_back(command);
}

QORV_EXPORT const HostCommand* QorvHostCoreCommands(size_t* count) {
    *count = registry().size();
    return registry().data();
}

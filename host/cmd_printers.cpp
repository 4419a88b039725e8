// qorvhost printers: lists the printers of the machine root.
#include "host/host_machine.h"

#include "qorv/machine.h"

#include <cstdio>

namespace {

int run(HostContext& ctx) {
    if (!ctx.args.empty()) {
        std::fprintf(stderr, "usage: qorvhost printers\n");
        return 2;
    }
    if (!HostUseRoot(ctx, true))
        return 1;
    auto printers = qorv::MachineListPrinters();
    if (printers.empty()) {
        std::printf("no printers in %s\n", qorv::MachineRoot().c_str());
        return 0;
    }
    std::printf("%-28s %-24s %-8s %s\n", "printer", "driver", "port", "attributes");
    for (const auto& p : printers)
        std::printf("%-28s %-24s %-8s 0x%08X%s\n", qorv::MachineUtf8(p.name).c_str(),
                    qorv::MachineUtf8(p.driverName).c_str(), qorv::MachineUtf8(p.portName).c_str(),
                    p.attributes, p.connection ? " (connection)" : "");
    return 0;
}

const HostCommandRegistrar reg{{"printers", "", "list the printers of the machine root", &run}};

} // namespace

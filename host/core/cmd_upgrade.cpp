// qorvhost upgrade PRINTER: the spooler's driver upgrade of a printer: the driver is told
// (DrvUpgradePrinter), then the printer's stored device mode is converted to its layout. The
// stored device mode is read, converted and written back under the settings lock that every
// other change of the settings holds, so a change stored meanwhile is not undone.
#include "host/host_machine.h"
#include "host/core/settings_store.h"

#include "common/settings/process_services.h"

#include "qorv/environment.h"
#include "qorv/machine.h"

#include <cstdio>

namespace {

int run(HostContext& ctx) {
    if (ctx.args.size() != 1) {
        std::fprintf(stderr, "usage: qorvhost upgrade PRINTER\n");
        return 2;
    }
    if (!HostUseRoot(ctx, true))
        return 1;
    // A printer's driver is upgraded after an administrator installed the new one.
    if (!qorv::env::IsAdministrator()) {
        HostRefusePlainUser("upgrade", "upgrade the driver of printer " + ctx.args[0]);
        return 1;
    }
    std::string error;
    qorv::MachineClearDriverCalls();
    EnvInitLocks();
    if (!HostLockSettings("upgrade")) {
        EnvFreeLocks();
        return 1;
    }
    const bool ok = qorv::MachineUpgradeDriver(qorv::MachineUtf16(ctx.args[0]), &error);
    HostUnlockSettings();
    EnvFreeLocks();
    for (const qorv::DriverCallRecord& r : qorv::MachineDriverCalls())
        std::printf("%s %d: %s\n", r.call.c_str(), r.code, r.result ? "done" : "failed");
    if (!ok) {
        std::fprintf(stderr, "qorvhost: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

const HostCommandRegistrar reg{{"upgrade", "PRINTER", "run the driver upgrade of a printer", &run}};

} // namespace

// qorvhost remove PRINTER: deletes a printer through the print server, which tells its driver
// first. Only an administrator may (deleting needs every right on the printer).
#include "host/host_machine.h"

#include "qorv/machine.h"
#include "win/windows.h"

#include <cstdio>

namespace {

int run(HostContext& ctx) {
    if (ctx.args.size() != 1) {
        std::fprintf(stderr, "usage: qorvhost remove PRINTER\n");
        return 2;
    }
    if (!HostUseRoot(ctx, true))
        return 1;
    HANDLE printer =
        HostOpenPrinterToChange("remove", ctx.args[0], "remove printer " + ctx.args[0]);
    if (!printer)
        return 1;
    const BOOL deleted = DeletePrinter(printer);
    const DWORD error = GetLastError();
    ClosePrinter(printer);
    if (!deleted) {
        std::fprintf(stderr, "qorvhost: cannot delete printer '%s': %s\n", ctx.args[0].c_str(),
                     HostErrorText(error).c_str());
        return 1;
    }
    std::printf("removed printer '%s'\n", ctx.args[0].c_str());
    return 0;
}

const HostCommandRegistrar reg{{"remove", "PRINTER", "delete a printer", &run}};

} // namespace

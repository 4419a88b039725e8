// qorvhost remove PRINTER: deletes a printer through the print server, which tells its driver
// first (run with --admin, as deleting needs full access to the printer).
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
    const std::u16string name = qorv::MachineUtf16(ctx.args[0]);
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(name.c_str(), &printer, &defaults)) {
        std::fprintf(stderr, "qorvhost: cannot open printer '%s' (error %u)\n", ctx.args[0].c_str(),
                     static_cast<unsigned>(GetLastError()));
        return 1;
    }
    const BOOL deleted = DeletePrinter(printer);
    const DWORD error = GetLastError();
    ClosePrinter(printer);
    if (!deleted) {
        std::fprintf(stderr, "qorvhost: cannot delete printer '%s' (error %u)\n",
                     ctx.args[0].c_str(), static_cast<unsigned>(error));
        return 1;
    }
    std::printf("removed printer '%s'\n", ctx.args[0].c_str());
    return 0;
}

const HostCommandRegistrar reg{{"remove", "PRINTER", "delete a printer", &run}};

} // namespace

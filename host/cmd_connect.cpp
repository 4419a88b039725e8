// qorvhost connect \\SERVER\PRINTER [MODEL] / disconnect \\SERVER\PRINTER: the current user's
// connection to a print server's printer, made and removed through the print server, which
// raises the driver's connection events. The server's printer is served by the model's driver
// (QK7700 unless named), installed on this machine first.
#include "common/base/printer_data.h"
#include "host/host_machine.h"

#include "qorv/environment.h"
#include "qorv/machine.h"
#include "win/windows.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>
#include <vector>

namespace {

// The driver of a connection the machine has already; false when it has none.
bool ConnectionDriver(const std::u16string& name, std::u16string* driver) {
    HANDLE printer = nullptr;
    if (!PrinterOpen(name.c_str(), &printer, nullptr))
        return false;
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed);
    const bool read = needed && GetPrinterW(printer, 2, block.data(), needed, &needed);
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(block.data());
    if (read && info->pDriverName)
        *driver = info->pDriverName;
    ClosePrinter(printer);
    return read;
}

int connect(HostContext& ctx) {
    if (ctx.args.empty() || ctx.args.size() > 2 || ctx.args[0].rfind("\\\\", 0) != 0) {
        std::fprintf(stderr, "usage: qorvhost connect \\\\SERVER\\PRINTER [MODEL]\n");
        return 2;
    }
    const std::string model = ctx.args.size() > 1 ? ctx.args[1] : "QK7700";
    if (!HostUseRoot(ctx, false))
        return 1;
    std::string error;
    qorv::DriverSpec driver;
    if (!qorv::MachineModelDriver(HostModelsDir(), model, HostModuleDir(), &driver, &error)) {
        std::fprintf(stderr, "qorvhost: %s\n", error.c_str());
        return 1;
    }
    driver.copyModules = true; // the root outlives this build
    std::u16string name = qorv::MachineUtf16(ctx.args[0]);
    // A name the spooler refuses is refused before the server shares a printer under it.
    if (!qorv::MachineCheckPrinterName(name, &error)) {
        std::fprintf(stderr, "qorvhost: %s\n", error.c_str());
        return 1;
    }
    // A connection made already keeps the driver it was made with: the server's printer is not
    // switched to another model under it.
    std::u16string current;
    if (ConnectionDriver(name, &current) && lstrcmpiW(current.c_str(), driver.name.c_str()) != 0) {
        std::fprintf(stderr,
                     "qorvhost: %s is connected already, served by driver '%s'; disconnect it "
                     "first to connect it with %s\n",
                     ctx.args[0].c_str(), qorv::MachineUtf8(current).c_str(), model.c_str());
        return 1;
    }
    // Installing the server's driver, which a connection does when this computer lacks it, is
    // an administrator's (as Windows' Point and Print asks since 2021): a plain user connects to
    // a printer whose driver is installed, and an administrator's connection installs it anew.
    if (!qorv::env::IsAdministrator()) {
        if (!qorv::MachineHasDriver(driver.name)) {
            HostRefusePlainUser("connect", "install the driver '" + qorv::MachineUtf8(driver.name) +
                                               "' that " + ctx.args[0] + " needs");
            return 1;
        }
    } else if (!qorv::MachineInstallDriver(driver, &error)) {
        std::fprintf(stderr, "qorvhost: %s\n", error.c_str());
        return 1;
    }
    CreateDirectoryW(u"C:\\_qorv", nullptr);
    if (!qorv::MachineShareServerPrinter(name, driver.name, &error)) {
        std::fprintf(stderr, "qorvhost: %s\n", error.c_str());
        return 1;
    }
    if (!AddPrinterConnectionW(name.data())) {
        std::fprintf(stderr, "qorvhost: cannot connect to %s: %s\n", ctx.args[0].c_str(),
                     HostErrorText(GetLastError()).c_str());
        return 1;
    }
    std::printf("connected to %s (driver '%s')\n", ctx.args[0].c_str(),
                qorv::MachineUtf8(driver.name).c_str());
    return 0;
}

int disconnect(HostContext& ctx) {
    if (ctx.args.size() != 1) {
        std::fprintf(stderr, "usage: qorvhost disconnect \\\\SERVER\\PRINTER\n");
        return 2;
    }
    if (!HostUseRoot(ctx, true))
        return 1;
    std::u16string name = qorv::MachineUtf16(ctx.args[0]);
    if (!DeletePrinterConnectionW(name.data())) {
        std::fprintf(stderr, "qorvhost: no connection %s of this user: %s\n", ctx.args[0].c_str(),
                     HostErrorText(GetLastError()).c_str());
        return 1;
    }
    std::printf("disconnected from %s\n", ctx.args[0].c_str());
    return 0;
}

const HostCommandRegistrar connectReg{{"connect", "\\\\SERVER\\PRINTER [MODEL]",
                                       "connect the user to a print server's printer", &connect}};
const HostCommandRegistrar disconnectReg{
    {"disconnect", "\\\\SERVER\\PRINTER", "remove the user's connection", &disconnect, "connect"}};

} // namespace

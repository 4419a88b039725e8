// qorvhost install MODEL [PRINTER]: installs the model's driver into the machine root and adds
// a printer of it through the print server (AddPrinterW), which has the driver give the default
// device mode and initialise the printer's settings.
#include "host/host_machine.h"

#include "qorv/environment.h"
#include "qorv/machine.h"
#include "win/windows.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace {

int run(HostContext& ctx) {
    if (ctx.args.empty() || ctx.args.size() > 2) {
        std::fprintf(stderr, "usage: qorvhost install MODEL [PRINTER]\n");
        return 2;
    }
    const std::string& model = ctx.args[0];
    std::string error;
    // A name given is taken as it stands: an empty one is refused, never the default.
    if (ctx.args.size() > 1 &&
        !qorv::MachineCheckPrinterName(qorv::MachineUtf16(ctx.args[1]), &error)) {
        std::fprintf(stderr, "qorvhost: %s\n", error.c_str());
        return 1;
    }
    std::string modelsDir = HostModelsDir();
    std::vector<std::string> models = qorv::MachineModelNames(modelsDir);
    if (models.empty()) {
        std::fprintf(stderr, "qorvhost: no models found in %s/drivers.ini\n", modelsDir.c_str());
        return 1;
    }
    auto known = std::find_if(models.begin(), models.end(), [&](const std::string& m) {
        return strcasecmp(m.c_str(), model.c_str()) == 0;
    });
    if (known == models.end()) {
        std::string list;
        for (const std::string& m : models)
            list += (list.empty() ? "" : ", ") + m;
        std::fprintf(stderr, "qorvhost: unknown model '%s' (models: %s)\n", model.c_str(),
                     list.c_str());
        return 2;
    }
    if (!HostUseRoot(ctx, false))
        return 1;
    // Installing a driver and adding a printer are the machine administrator's work.
    if (!qorv::env::IsAdministrator()) {
        HostRefusePlainUser("install", "install a printer");
        return 1;
    }
    std::string moduleDir = HostModuleDir();
    qorv::DriverSpec driver;
    if (!qorv::MachineModelDriver(modelsDir, *known, moduleDir, &driver, &error)) {
        std::fprintf(stderr, "qorvhost: %s\n", error.c_str());
        return 1;
    }
    // The driver's modules are copied into the root, as an installer copies them: the root
    // works with any build of the host, and after this build's folder is gone.
    driver.copyModules = true;
    std::u16string printer = ctx.args.size() > 1 ? qorv::MachineUtf16(ctx.args[1]) : driver.name;
    std::string name = qorv::MachineUtf8(printer);
    // Installing again refreshes the driver's files and keeps the printer and its settings.
    for (const auto& p : qorv::MachineListPrinters()) {
        // Printer names match without regard to case, as the spooler matches them.
        if (lstrcmpiW(p.name.c_str(), printer.c_str()) != 0)
            continue;
        if (p.driverName != driver.name) {
            std::fprintf(stderr, "qorvhost: printer '%s' already exists with driver '%s'\n",
                         name.c_str(), qorv::MachineUtf8(p.driverName).c_str());
            return 1;
        }
        if (!qorv::MachineInstallDriver(driver, &error)) {
            std::fprintf(stderr, "qorvhost: %s\n", error.c_str());
            return 1;
        }
        std::printf("printer '%s' is already installed; driver files refreshed in %s\n",
                    name.c_str(), qorv::MachineRoot().c_str());
        return 0;
    }
    if (!qorv::MachineInstallDriver(driver, &error)) {
        std::fprintf(stderr, "qorvhost: %s\n", error.c_str());
        return 1;
    }
    // The driver package's shared data folder, where the printers' settings INI files live.
    CreateDirectoryW(u"C:\\_qorv", nullptr);
    PRINTER_INFO_2W info{};
    info.pPrinterName = printer.data();
    info.pDriverName = driver.name.data();
    info.pPortName = const_cast<LPWSTR>(u"FILE:");
    HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (!added) {
        std::fprintf(stderr, "qorvhost: the print server refused printer '%s': %s\n", name.c_str(),
                     HostErrorText(GetLastError()).c_str());
        return 1;
    }
    ClosePrinter(added);
    std::printf("installed printer '%s' (driver '%s') in %s\n", name.c_str(),
                qorv::MachineUtf8(driver.name).c_str(), qorv::MachineRoot().c_str());
    return 0;
}

const HostCommandRegistrar reg{
    {"install", "MODEL [PRINTER]", "install a printer of a model (QK7700, QK7600)", &run}};

} // namespace

// qorvhost convert PRINTER --mode convert|351|default [IN] OUT: the printer's interface library
// converts a device mode as the spooler asks it to: to this driver's layout (convert, IN
// upgraded to OUT's size), to the old 3.51 layout (351), or the driver's default (default, no
// IN; on a printer never set up, this also sets it up).
#include "common/base/printer_data.h"
#include "host/host_files.h"
#include "host/host_machine.h"

#include "qorv/machine.h"
#include "win/windows.h"
#include "win/windrvui.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kDriverDevmodeSize = 1236;

int usage() {
    std::fprintf(stderr,
                 "usage: qorvhost convert PRINTER --mode convert|351|default [IN] OUT [--force]\n");
    return 2;
}

int run(HostContext& host) {
    std::vector<std::string> args = host.args;
    const bool force = !args.empty() && args.back() == "--force";
    if (force)
        args.pop_back();
    if (args.size() < 4 || args[1] != "--mode")
        return usage();
    const std::string& modeName = args[2];
    const DWORD mode = modeName == "convert"   ? CDM_CONVERT
                       : modeName == "351"     ? CDM_CONVERT351
                       : modeName == "default" ? CDM_DRIVER_DEFAULT
                                               : 0;
    const size_t files = args.size() - 3;
    if (mode == 0 || files != (mode == CDM_DRIVER_DEFAULT ? 1u : 2u))
        return usage();
    const std::string inFile = files == 2 ? args[3] : "";
    const std::string outFile = args.back();
    if (const int refused = HostCheckFiles("convert", {{inFile, "the device mode converted"}},
                                           {{outFile, &kHostDevmodeFile, "OUT"}}, force))
        return refused;
    if (!HostUseRoot(host, true))
        return 1;

    std::vector<BYTE> in;
    if (mode != CDM_DRIVER_DEFAULT) {
        std::string error;
        in = HostReadDevmode(inFile, &error);
        if (in.empty()) {
            std::fprintf(stderr, "qorvhost: %s\n", error.c_str());
            return 1;
        }
    }
    const std::u16string name = qorv::MachineUtf16(host.args[0]);
    HANDLE printer = nullptr;
    HMODULE module = nullptr;
    if (!PrinterOpen(name.c_str(), &printer, nullptr)) {
        if (!HostSayWayOut("convert"))
            std::fprintf(stderr, "qorvhost: no printer '%s' in %s\n", host.args[0].c_str(),
                         qorv::MachineRoot().c_str());
        return 1;
    }
    module = HostLoadConfigModule(printer);
    ClosePrinter(printer);
    auto convert = module ? reinterpret_cast<DrvConvertDevModeFn>(reinterpret_cast<void*>(
                                GetProcAddress(module, "DrvConvertDevMode")))
                          : nullptr;
    if (!convert) {
        std::fprintf(stderr, "qorvhost: the interface library of '%s' cannot be loaded\n",
                     host.args[0].c_str());
        if (module)
            FreeLibrary(module);
        return 1;
    }
    // The output is this driver's layout: its header says so before the call, as the spooler
    // prepares it.
    std::vector<BYTE> out(kDriverDevmodeSize);
    auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
    dm->dmSpecVersion = DM_SPECVERSION;
    dm->dmDriverVersion =
        static_cast<WORD>(DeviceCapabilitiesW(name.c_str(), nullptr, DC_DRIVER, nullptr, nullptr));
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = static_cast<WORD>(kDriverDevmodeSize - sizeof(DEVMODEW));
    LONG size = static_cast<LONG>(out.size());
    const BOOL ok =
        convert(const_cast<LPWSTR>(name.c_str()),
                in.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(in.data()), dm, &size, mode);
    const DWORD error = GetLastError();
    FreeLibrary(module);
    if (!ok && error == ERROR_ACCESS_DENIED) {
        // The driver's default of a printer never set up sets it up, and a conversion upgrades
        // the settings a set-up printer keeps: both for every user.
        HostRefusePlainUser("convert", "change the stored settings of printer " + host.args[0]);
        return 1;
    }
    if (!ok) {
        std::fprintf(stderr, "qorvhost: the conversion failed: %s (the driver answered size %d)\n",
                     HostErrorText(error).c_str(), size);
        return 1;
    }
    std::string writeError;
    if (!HostWriteFileWhole(outFile, out.data(), static_cast<size_t>(size), &writeError)) {
        std::fprintf(stderr, "qorvhost: %s\n", writeError.c_str());
        return 1;
    }
    std::printf("%s: %d bytes, dmSpecVersion 0x%X, dmSize %u, dmDriverVersion 0x%X, "
                "dmDriverExtra %u\n",
                modeName.c_str(), size, dm->dmSpecVersion, dm->dmSize, dm->dmDriverVersion,
                dm->dmDriverExtra);
    return 0;
}

const HostCommandRegistrar reg{{"convert", "PRINTER --mode convert|351|default [IN] OUT [--force]",
                                "convert a device mode as the spooler asks the driver", &run}};

} // namespace

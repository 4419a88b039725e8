// qorvhost check PRINTER DEVMODEFILE: the printer's interface library checks a job's device
// mode as the spooler asks it before printing (DevQueryPrintEx), and resolves the job's paper
// to one of the spooler's forms; prints the answer and the form written back.
#include "host/host_files.h"
#include "host/host_machine.h"

#include "qorv/machine.h"
#include "win/windows.h"
#include "win/windrvui.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int run(HostContext& host) {
    if (host.args.size() != 2) {
        std::fprintf(stderr, "usage: qorvhost check PRINTER DEVMODEFILE\n");
        return 2;
    }
    if (!HostUseRoot(host, true))
        return 1;
    std::string error;
    std::vector<BYTE> job = HostReadDevmode(host.args[1], &error);
    if (job.empty()) {
        std::fprintf(stderr, "qorvhost: %s\n", error.c_str());
        return 1;
    }
    // The public fields are read and written as a whole DEVMODEW.
    job.resize(std::max(job.size(), sizeof(DEVMODEW)));
    const std::u16string name = qorv::MachineUtf16(host.args[0]);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.c_str(), &printer, nullptr)) {
        std::fprintf(stderr, "qorvhost: no printer '%s' in %s\n", host.args[0].c_str(),
                     qorv::MachineRoot().c_str());
        return 1;
    }
    HMODULE module = HostLoadConfigModule(printer);
    auto check = module ? reinterpret_cast<DevQueryPrintExFn>(
                              reinterpret_cast<void*>(GetProcAddress(module, "DevQueryPrintEx")))
                        : nullptr;
    int result = 1;
    if (!check) {
        std::fprintf(stderr, "qorvhost: the interface library of '%s' cannot be loaded\n",
                     host.args[0].c_str());
    } else {
        auto* dm = reinterpret_cast<DEVMODEW*>(job.data());
        DEVQUERYPRINT_INFO info{sizeof(info), 1, printer, dm, nullptr, 0, 0};
        const BOOL ok = check(&info);
        std::u16string form;
        for (int i = 0; i < CCHFORMNAME && dm->dmFormName[i]; ++i)
            form.push_back(dm->dmFormName[i]);
        std::printf("%s\nform: %s (paper %d, %.1f x %.1f mm)%s\n",
                    ok ? "the job may print" : "the job is held", qorv::MachineUtf8(form).c_str(),
                    dm->dmPaperSize, dm->dmPaperWidth / 10.0, dm->dmPaperLength / 10.0,
                    (dm->dmFields & DM_FORMNAME) ? "" : ", no form");
        result = ok ? 0 : 3;
    }
    if (module)
        FreeLibrary(module);
    ClosePrinter(printer);
    return result;
}

const HostCommandRegistrar reg{{"check", "PRINTER DEVMODEFILE",
                                "the printer's check of a job's device mode and its form", &run}};

} // namespace

// qorvhost check PRINTER DEVMODEFILE: the printer's interface library checks a job's device
// mode as the spooler asks it before printing (DevQueryPrintEx), and resolves the job's paper
// to one of the spooler's forms; prints the answer and the form written back.
#include "common/base/printer_data.h"
#include "host/host_files.h"
#include "host/host_machine.h"

#include "qorv/machine.h"
#include "win/windows.h"
#include "win/windrvui.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Whether the check resolved the job's paper to a form: it then names, in the device mode, the
// spooler's form at the position dmPaperSize gives, and marks the name valid.
bool ResolvedForm(HANDLE printer, const DEVMODEW& dm, const std::u16string& name) {
    if (!(dm.dmFields & DM_FORMNAME) || dm.dmPaperSize < 1)
        return false;
    DWORD needed = 0, count = 0;
    EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> forms(needed);
    if (needed == 0 || !EnumFormsW(printer, 1, forms.data(), needed, &needed, &count) ||
        static_cast<DWORD>(dm.dmPaperSize) > count)
        return false;
    const auto* form = reinterpret_cast<const FORM_INFO_1W*>(forms.data()) + dm.dmPaperSize - 1;
    return form->pName && name == form->pName;
}

int run(HostContext& host) {
    if (host.args.size() != 2) {
        std::fprintf(stderr, "usage: qorvhost check PRINTER DEVMODEFILE\n");
        return 2;
    }
    if (const int refused = HostCheckFiles("check", {{host.args[1], "the job's device mode"}}))
        return refused;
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
    if (!PrinterOpen(name.c_str(), &printer, nullptr)) {
        if (!HostSayWayOut("check"))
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
        std::printf("%s\n", ok ? "the job may print" : "the job is held");
        if (ResolvedForm(printer, *dm, form))
            std::printf("form: %s (paper %d, %.1f x %.1f mm)\n", qorv::MachineUtf8(form).c_str(),
                        dm->dmPaperSize, dm->dmPaperWidth / 10.0, dm->dmPaperLength / 10.0);
        else
            std::printf("form: none of the printer's forms matches the job's paper (%s%s%spaper "
                        "%d, %.1f x %.1f mm); the device mode is as it came\n",
                        (dm->dmFields & DM_FORMNAME) ? "form '" : "",
                        (dm->dmFields & DM_FORMNAME) ? qorv::MachineUtf8(form).c_str() : "",
                        (dm->dmFields & DM_FORMNAME) ? "', " : "", dm->dmPaperSize,
                        dm->dmPaperWidth / 10.0, dm->dmPaperLength / 10.0);
        result = ok ? 0 : 3;
    }
    if (module)
        FreeLibrary(module);
    ClosePrinter(printer);
    return result;
}

const HostCommandRegistrar reg{{"check", "PRINTER DEVMODEFILE",
                                "run the printer's check of a job's device mode and its form",
                                &run}};

} // namespace

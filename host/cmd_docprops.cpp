// qorvhost docprops PRINTER [--in FILE] [--out FILE]: document settings without a window, as an
// application asks them through the spooler's DocumentPropertiesW: the device mode of --in
// merged (DM_MODIFY) into the printer's settings, the result written to --out (DM_COPY) or
// shown.
#include "common/base/printer_data.h"
#include "host/host_core.h"
#include "host/host_files.h"
#include "host/host_machine.h"

#include "qorv/machine.h"
#include "win/windows.h"
#include "win/windrvui.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Checks the arguments and files first, then reads the input device mode, takes the settings hold
// and opens the printer. DocumentPropertiesW is called twice, once for the buffer size and once to
// fill the buffer. The summary line is printed with --out as well, after the file has been
// written. The exit code is 2 for wrong usage and 1 for a failure after the file checks, whose own
// refusal code is passed on.
int usage() {
    std::fprintf(stderr, "usage: qorvhost docprops PRINTER [--in FILE] [--out FILE] [--force]\n");
    return 2;
}

int run(HostContext& host) {
    if (host.args.empty())
        return usage();
    std::string inFile, outFile;
    bool force = false;
    // An option's value is taken with ++i, so an option that ends the line has none and gives the
    // usage text. So does a second --force, or a second --in or --out after a non-empty one.
    for (size_t i = 1; i < host.args.size(); ++i) {
        if (host.args[i] == "--force" && !force) {
            force = true;
            continue;
        }
        if (i + 1 >= host.args.size())
            return usage();
        if (host.args[i] == "--in" && inFile.empty())
            inFile = host.args[++i];
        else if (host.args[i] == "--out" && outFile.empty())
            outFile = host.args[++i];
        else
            return usage();
    }
    if (const int refused =
            HostCheckFiles("docprops", {{inFile, "the device mode merged"}},
                           {{outFile, &kHostDevmodeFile, "output with --out"}}, force))
        return refused;
    if (!HostUseRoot(host, true))
        return 1;
    std::vector<BYTE> in;
    if (!inFile.empty()) {
        std::string error;
        in = HostReadDevmode(inFile, &error);
        // An empty result means failure here because a file was named. Further down, an empty
        // buffer means that --in was not given.
        if (in.empty()) {
            std::fprintf(stderr, "qorvhost: %s\n", error.c_str());
            return 1;
        }
    }
    // The library reads the stored settings and may store what it made of them: no other
    // change may come between.
    const HostSettingsHold hold("docprops");
    // The hold is a local of run, so it lasts over both DocumentPropertiesW calls and the writing
    // of the result.
    if (!hold.held())
        return 1;
    std::u16string name = qorv::MachineUtf16(host.args[0]);
    HANDLE printer = nullptr;
    if (!PrinterOpen(name.c_str(), &printer, nullptr)) {
        if (!HostSayWayOut("docprops"))
            std::fprintf(stderr, "qorvhost: no printer '%s' in %s\n", host.args[0].c_str(),
                         qorv::MachineRoot().c_str());
        return 1;
    }
    // With mode 0 and no buffers the call returns the bytes a whole device mode needs, the
    // driver's private part included.
    const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
    int result = 1;
    if (size <= 0) {
        std::fprintf(stderr, "qorvhost: the printer's interface library cannot be loaded\n");
    } else {
        std::vector<BYTE> out(static_cast<size_t>(size));
        auto* dmIn = in.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(in.data());
        // DM_MODIFY tells the call to read the input device mode, so it is set only when there is
        // one. DM_COPY alone gives the printer's own settings.
        const DWORD mode = DM_COPY | (dmIn ? DM_MODIFY : 0);
        const LONG answer = DocumentPropertiesW(
            nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(out.data()), dmIn, mode);
        const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
        // The public part and the driver's private part together: 220 and 1000 give 1220 bytes.
        // The uses below cap this at the buffer, so with a buffer of 1200 only 1200 are written.
        const size_t bytes = static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra;
        std::string error;
        // The wanted answer, 1, is IDOK. The file is written inside the next condition, so a
        // failed write prints its error and a good one goes on to the summary.
        if (answer != 1) {
            std::fprintf(stderr, "qorvhost: DocumentProperties answered %d\n", answer);
        } else if (!outFile.empty() &&
                   !HostWriteFileWhole(outFile, out.data(), std::min(bytes, out.size()), &error)) {
            std::fprintf(stderr, "qorvhost: %s\n", error.c_str());
        } else {
            // The form name is a fixed array that may be full without a terminator, so the search
            // stops at the first zero or at the array's end.
            const std::u16string form(
                dm->dmFormName, std::find(std::begin(dm->dmFormName), std::end(dm->dmFormName), 0));
            std::printf("%zu bytes: orientation %s, paper %d%s%s%s, copies %d, colour %s, "
                        "duplex %s, resolution %dx%d, fields 0x%08X\n",
                        std::min(bytes, out.size()),
                        HostDevmodeValue("orientation", dm->dmOrientation).c_str(), dm->dmPaperSize,
                        form.empty() ? "" : " (", qorv::MachineUtf8(form).c_str(),
                        form.empty() ? "" : ")", dm->dmCopies,
                        HostDevmodeValue("colour", dm->dmColor).c_str(),
                        HostDevmodeValue("duplex", dm->dmDuplex).c_str(), dm->dmPrintQuality,
                        dm->dmYResolution, static_cast<unsigned>(dm->dmFields));
            result = 0;
        }
    }
    ClosePrinter(printer);
    return result;
}

const HostCommandRegistrar reg{
    {"docprops", "PRINTER [--in FILE] [--out FILE] [--force]",
     "give document settings without a window, as DocumentProperties gives "
     "them",
     &run}};

} // namespace

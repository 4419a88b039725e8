// qorvhost sync PRINTER: a terminal-server user's printer (usually a connection) brought in
// step with the settings its print server keeps, as the interface library does at the
// printer's initialisation and when the user's first document sheet opens.
#include "host/core/ui_session.h"
#include "host/host_machine.h"

#include "ui64/framework/frame.h"
#include "ui64/framework/server_sync.h"

#include "common/base/store_writes.h"
#include "common/device/bidi_state.h"
#include "common/storage/environment.h"
#include "qorv/environment.h"
#include "qorv/machine.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Why a run failed, as far as the printer's side can tell: the service library, the server's
// kind, or what the server would not hand over.
std::string FailureReason(UiSession& s) {
    RemoteConfigBinding binding{};
    if (!SetupBindService(&binding, s.ctx))
        return "the remote-configuration service library cannot be loaded";
    SetupUnbindService(&binding);
    BYTE kind = 0;
    if (!SetupQueryServerType(s.printer, EnvGetPrinterName(s.ctx), &kind))
        return "the remote-configuration service does not reach the print server";
    return "the print server did not hand over the settings it keeps for this printer";
}

int run(HostContext& host) {
    if (host.args.size() != 1) {
        std::fprintf(stderr, "usage: qorvhost sync PRINTER\n");
        return 2;
    }
    // The synchronisation exists only in a terminal-server session.
    qorv::env::SetTerminalServer(true);
    setenv("QORV_TSE_ANSWER", "1", 1);
    UiSession s;
    int status = 1;
    const char* printer = host.args[0].c_str();
    if (UiSessionOpen(host, "sync", &s, true)) {
        // What the copy and the merge store: a write that failed is a synchronisation that did
        // not happen, whatever the steps answered, and nothing is said to be done.
        WriteWatch watch;
        // The printer is made ready for this user first, as the document sheet's frame makes it
        // before it synchronises: the user's own settings files then have their folder.
        ExportFrame(s.printer).Ready(1);
        const int state = BidiGetRemoteStatusState(s.ctx);
        std::string done;
        if (state == 0) {
            std::fprintf(stderr,
                         "qorvhost sync: %s: no remote-configuration service is installed for "
                         "this machine\n",
                         printer);
        } else if (state == 1) {
            done = std::string(printer) + ": already synchronised with its server\n";
            status = 0;
        } else if (SetupServerSync(s.ctx)) {
            done = std::string(printer) + ": the server's settings were copied\n";
            status = 0;
        } else if (watch.Clean()) {
            std::fprintf(stderr,
                         "qorvhost sync: %s: the server could not be synchronised with: %s\n",
                         printer, FailureReason(s).c_str());
        }
        if (status == 0) {
            DWORD needed = 0;
            GetPrinterW(s.printer, 2, nullptr, 0, &needed);
            std::vector<BYTE> info(needed);
            const bool have = needed && GetPrinterW(s.printer, 2, info.data(), needed, &needed);
            const auto* info2 =
                have ? reinterpret_cast<const PRINTER_INFO_2W*>(info.data()) : nullptr;
            done += std::string(printer) + (SetupApplyServerSync(s.ctx, info2, nullptr)
                                                ? ": the copied lists were merged into this "
                                                  "user's settings\n"
                                                : ": nothing new to merge\n");
        }
        if (!watch.Clean()) {
            std::fprintf(stderr,
                         "qorvhost sync: %s: the server's settings could not be stored: %s\n",
                         printer, HostErrorText(watch.failure()).c_str());
            status = 1;
        } else {
            std::fputs(done.c_str(), stdout);
        }
    }
    SettingsFileClose(&s);
    return status;
}

const HostCommandRegistrar reg{
    {"sync", "PRINTER",
     "bring the printer in step with the settings its print server keeps (on a terminal "
     "server with the remote-configuration service)",
     &run}};

} // namespace

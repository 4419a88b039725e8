#include "host/core/ui_session.h"

#include "host/host_machine.h"
#include "host/core/settings_store.h"

#include "ui64/framework/library.h"

#include "common/context/context.h"
#include "common/settings/process_services.h"
#include "qorv/machine.h"

#include <cstdio>

bool UiSessionOpen(const HostContext& host, const char* command, UiSession* s, bool change) {
    s->command = command;
    if (!HostUseRoot(host, true))
        return false;
    const std::string& printerName = host.args[0];
    s->printer = change ? HostOpenPrinterToChange(command, printerName)
                        : HostOpenPrinterToRead(command, printerName);
    if (!s->printer)
        return false;
    EnvInitLocks();
    UiInstallCoreBuilds();
    if (!HostLockSettings(command))
        return false;
    s->locked = true;
    HostReportInterruptedChange(s->printer, command, printerName);
    HostCheckStoredDevmodes(s->printer, command, printerName, false);
    s->ctx = CtxCreateEx(s->printer, s->printer, nullptr, 0, kClientUi, 0, nullptr);
    if (!s->ctx || !s->ctx->devmode) {
        std::fprintf(stderr, "qorvhost %s: cannot read the settings of %s: %s\n", command,
                     printerName.c_str(), HostErrorText(GetLastError()).c_str());
        return false;
    }
    return true;
}

bool UiSessionStore(UiSession* s) {
    if (HostStoreSettings(s->printer, s->ctx))
        return true;
    std::fprintf(stderr, "qorvhost %s: the settings could not be stored: %s\n", s->command,
                 HostErrorText(GetLastError()).c_str());
    return false;
}

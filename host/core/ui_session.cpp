/*
 * Opens the printer sessions of commands that work on stored settings without a settings file, and
 * stores what they changed. Opening takes the lock before anything reads the settings, carries a
 * renamed printer over to its new name, and only then makes the context, so that the context sees
 * what was saved under the old name. A failed open leaves what it obtained in the session, so
 * SettingsFileClose is needed after failure as well as success.
 */
#include "host/core/ui_session.h"

#include "host/host_machine.h"
#include "host/core/settings_store.h"

#include "ui64/framework/driver_facts.h"
#include "ui64/framework/environment_checks.h"
#include "ui64/framework/frame.h"
#include "ui64/framework/library.h"
#include "ui64/framework/readiness.h"

#include "common/context/context.h"
#include "common/settings/process_services.h"
#include "common/settings/work_area.h"
#include "qorv/machine.h"

#include <cstdio>

namespace {

// A printer renamed since the driver set it up is set up under its new name first, as the
// driver's sheets set it up when they open: what its users saved under the old name is then
// found under the new one.
void TakeNewName(HANDLE printer) {
    ExportFrame frame(printer);
    WCHAR setUp[kPrinterNameChars + 1] = {};
    // setUp is read only to learn whether a name is stored at all; without one, or with an
    // unchanged one, there is nothing to carry over.
    if (!frame.info() || !StoreReadPrinterName(printer, setUp, nullptr) ||
        !UiHasPrinterNameChanged(printer, frame.info()))
        return;
    // This context serves the renaming alone and is destroyed at once; the session makes its own
    // later.
    if (SettingsContext* ctx = UiCtxCreate(printer, kClientUi, frame.info(), frame.driverInfo())) {
        SetupHandleClientNameChange(ctx, frame.info(), frame.driverInfo());
        CtxDestroy(ctx);
    }
    frame.Ready(1);
}

} // namespace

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
    TakeNewName(s->printer);
    s->ctx = CtxCreateEx(s->printer, s->printer, nullptr, 0, kClientUi, 0, nullptr);
    if (!s->ctx || !s->ctx->devmode) {
        std::fprintf(stderr, "qorvhost %s: cannot read the settings of %s: %s\n", command,
                     printerName.c_str(), HostErrorText(GetLastError()).c_str());
        return false;
    }
    return true;
}

bool UiSessionStore(UiSession* s, const WriteWatch& watch) {
    // A write that failed earlier under the watch keeps the store from starting at all.
    if (watch.Clean() && HostStoreSettings(s->printer, s->ctx))
        return true;
    std::fprintf(stderr, "qorvhost %s: the settings could not be stored: %s\n", s->command,
                 HostErrorText(watch.Cause()).c_str());
    return false;
}

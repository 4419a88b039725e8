/*
 * Sets up and tears down the session in which the export and import commands work on one printer.
 * Opening settles which drive path the core will use for the settings file, then opens the printer
 * and takes the settings lock; the context is made on that printer afterwards, while the lock is
 * held. SettingsFileSession carries what was obtained from step to step, and closing releases just
 * what its fields still show. The context therefore needs an open session, and a failed step
 * leaves nothing that closing would release twice.
 */
#include "host/core/settings_file_command.h"

#include "common/device/job_control.h"
#include "ui64/framework/job_values.h"

#include "host/host_files.h"
#include "host/host_machine.h"
#include "host/core/settings_store.h"

#include "common/context/context.h"
#include "common/storage/persistence.h"
#include "common/storage/settings_file.h"
#include "common/settings/process_services.h"
#include "qorv/machine.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Creates a scratch file of this run, named after the process so that runs at the same time
// never share one.
bool reserveScratch(const WCHAR* folder, const char* command, std::u16string* name) {
    // Only a name already taken leads to the next number; another error, such as a missing folder,
    // would meet each number alike and ends the search at once.
    for (unsigned n = 0; n < 1000; ++n) {
        char tail[48];
        std::snprintf(tail, sizeof tail, "-%ld-%u.rst", static_cast<long>(::getpid()), n);
        *name = std::u16string(folder) + u"qorvhost-" + qorv::MachineUtf16(command) +
                qorv::MachineUtf16(tail);
        // CREATE_NEW looks for the name and creates the file in one step, so the empty file left
        // after CloseHandle keeps the name reserved. Process 4321 exporting first tries
        // qorvhost-export-4321-0.rst.
        HANDLE h = CreateFileW(name->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    name->clear();
    return false;
}

} // namespace

int SettingsFileOpen(const HostContext& host, const char* command, const std::string& file,
                     bool force, SettingsFileSession* s) {
    s->command = command;
    if (!HostUseRoot(host, true))
        return 1;
    const std::string& printerName = host.args[0];
    const bool exporting = std::strcmp(command, "export") == 0;
    if (const int status = exporting
                               ? HostCheckFiles(command, {}, {{file, &kHostSettingsFile, "FILE"}},
                                                force, "nothing changed")
                               : HostCheckFiles(command, {{file, "the settings file loaded"}}, {},
                                                false, "nothing changed"))
        return status;
    HostPlace place;
    std::string why;
    if (!HostPlaceOf(file, !exporting, &place, &why)) {
        std::fprintf(stderr, "qorvhost %s: %s; nothing changed\n", command, why.c_str());
        return 1;
    }
    if (!place.machine.empty()) {
        if (HostRefuseLinkOut(command, qorv::MachineUtf8(place.machine)))
            return 1;
        // A file used in place leaves hostFile empty, and that keeps SettingsFileClose from
        // deleting the user's own file.
        s->file = place.machine;
    } else {
        WCHAR temp[MAX_PATH] = {};
        if (!GetTempPathW(MAX_PATH, temp)) {
            std::fprintf(stderr, "qorvhost %s: no temporary folder in the machine root\n", command);
            return 1;
        }
        // The folder may well exist already, so the result is ignored: a folder that cannot be
        // made shows up as a failed reservation next.
        CreateDirectoryW(temp, nullptr);
        if (!reserveScratch(temp, command, &s->file)) {
            std::fprintf(stderr, "qorvhost %s: no scratch file in the machine root: %s\n", command,
                         HostErrorText(GetLastError()).c_str());
            return 1;
        }
        // Set only once the scratch file exists, because a filled hostFile is what makes closing
        // delete s->file.
        s->hostFile = file;
    }
    // An import stores the printer's settings anew.
    s->printer = exporting ? HostOpenPrinterToRead(command, printerName)
                           : HostOpenPrinterToChange(command, printerName);
    if (!s->printer)
        return 1;
    EnvInitLocks();
    // Held until the session closes: an import reads and stores the settings under it, an
    // export reads them whole.
    if (!HostLockSettings(command)) {
        // Closing the session releases printer and locks together, keyed on a non-null printer;
        // having undone both here, this path must null it.
        ClosePrinter(s->printer);
        EnvFreeLocks();
        s->printer = nullptr;
        return 1;
    }
    s->locked = true;
    return 0;
}

bool SettingsFileContext(SettingsFileSession* s, const std::string& printerName) {
    // An import stores the settings anew: a damaged stored device mode goes.
    HostReportInterruptedChange(s->printer, s->command, printerName);
    HostCheckStoredDevmodes(s->printer, s->command, printerName,
                            std::strcmp(s->command, "import") == 0);
    s->ctx = CtxCreateEx(s->printer, s->printer, nullptr, 0, kClientUi, 0, nullptr);
    // A context without a device mode counts as failure too, but stays in the session for
    // SettingsFileClose to free.
    if (!s->ctx || !s->ctx->devmode) {
        std::fprintf(stderr, "qorvhost %s: cannot read the settings of %s: %s\n", s->command,
                     printerName.c_str(), HostErrorText(GetLastError()).c_str());
        return false;
    }
    // The job values the job-control plug-in keeps for the printer (user ID, passwords), as the
    // document sheet holds them: a settings file carries no password.
    PluginJcPullValuesIfEnabled(s->ctx, PluginJcDocumentValueMask(s->ctx));
    return true;
}

// Releases the context while lock and printer are still held, then those two, then the scratch
// file, and resets each field it tests, so that a second call does nothing.
void SettingsFileClose(SettingsFileSession* s) {
    if (s->ctx) {
        StoreFreeFontLists(s->ctx);
        CtxRelease(s->ctx, kReleaseFree);
        s->ctx = nullptr;
    }
    if (s->locked) {
        HostUnlockSettings();
        s->locked = false;
    }
    if (s->printer) {
        ClosePrinter(s->printer);
        EnvFreeLocks();
        s->printer = nullptr;
    }
    if (!s->hostFile.empty()) {
        DeleteFileW(s->file.c_str());
        s->hostFile.clear();
    }
}

const char* SettingsFileLoadError(int32_t result) {
    switch (result) {
    case kLoadHeaderRejected:
        return "is not a settings file of this model, language and version";
    case kLoadLocked:
        return "differs from a setting the administrator has locked";
    default:
        return "cannot be read or is damaged";
    }
}

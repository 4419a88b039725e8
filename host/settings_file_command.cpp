/*
 * Opens a printer and a settings file for a command, builds the settings context over the printer,
 * and releases it all. The session carries the state: SettingsFileOpen fills in the file and
 * printer, SettingsFileContext needs that printer handle, and SettingsFileClose undoes both.
 */
#include "host/settings_file_command.h"

#include "host/host_machine.h"

#include "common/settings/context.h"
#include "common/storage/persistence.h"
#include "common/storage/process_services.h"
#include "qorv/machine.h"

#include <cctype>
#include <cstdio>

namespace {

// The backslash is required: "C:\a.rst" is a machine path, but "C:/a.rst" is taken as a host path.
bool isDrivePath(const std::string& path) {
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
           path[1] == ':' && path[2] == '\\';
}

} // namespace

bool SettingsFileOpen(const HostContext& host, const char* command, SettingsFileSession* s) {
    s->command = command;
    if (!HostUseRoot(host, true))
        return false;
    const std::string& printerName = host.args[0];
    const std::string& file = host.args[1];
    if (isDrivePath(file)) {
        s->file = qorv::MachineUtf16(file);
    } else {
        WCHAR temp[MAX_PATH] = {};
        if (!GetTempPathW(MAX_PATH, temp)) {
            std::fprintf(stderr, "qorvhost %s: no temporary folder in the machine root\n", command);
            return false;
        }
        // The result is ignored, since the folder may already exist.
        CreateDirectoryW(temp, nullptr);
        s->file = std::u16string(temp) + u"qorvhost-" + qorv::MachineUtf16(command) + u".rst";
        // A non-empty `hostFile` also tells SettingsFileClose that `file` is temporary.
        s->hostFile = file;
    }
    const std::u16string name = qorv::MachineUtf16(printerName);
    if (!OpenPrinterW(name.c_str(), &s->printer, nullptr)) {
        std::fprintf(stderr, "qorvhost %s: no printer %s\n", command, printerName.c_str());
        return false;
    }
    // Reached only with an open printer, which is why SettingsFileClose frees the locks under its
    // printer check.
    EnvInitLocks();
    return true;
}

bool SettingsFileContext(SettingsFileSession* s, const std::string& printerName) {
    s->ctx = CtxCreateEx(s->printer, s->printer, nullptr, 0, kClientUi, 0, nullptr);
    // A context without a devmode counts as failure but stays in the session, so SettingsFileClose
    // is still needed to release it.
    if (!s->ctx || !s->ctx->devmode) {
        std::fprintf(stderr, "qorvhost %s: cannot read the settings of %s (error %u)\n", s->command,
                     printerName.c_str(), static_cast<unsigned>(GetLastError()));
        return false;
    }
    return true;
}

void SettingsFileClose(SettingsFileSession* s) {
    // The context goes before the printer handle it was created with.
    if (s->ctx) {
        StoreFreeFontLists(s->ctx);
        CtxRelease(s->ctx, kReleaseFree);
        s->ctx = nullptr;
    }
    if (s->printer) {
        ClosePrinter(s->printer);
        EnvFreeLocks();
        s->printer = nullptr;
    }
    // A file given by drive path has no `hostFile` and is kept.
    if (!s->hostFile.empty())
        DeleteFileW(s->file.c_str());
}

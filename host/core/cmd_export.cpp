// qorvhost export PRINTER FILE: writes the printer's current settings into a settings file.
#include "host/host_files.h"
#include "host/host_machine.h"
#include "host/core/settings_file_command.h"
#include "host/core/settings_store.h"

#include "common/storage/settings_file.h"
#include "common/storage/settings_exchange.h"
#include "qorv/machine.h"
#include "ui64/framework/installed_trays.h"

#include <cstdio>

namespace {

// Replaces the host file by the saved bytes only once they are all written.
bool copyOut(const std::u16string& from, const std::string& to, std::string* error) {
    std::string bytes;
    return HostReadMachineFile(from, kHostMaxSettingsFile, &bytes, error) &&
           HostWriteFileWhole(to, bytes.data(), bytes.size(), error);
}

int run(HostContext& host) {
    const bool force = host.args.size() == 3 && host.args[2] == "--force";
    if (host.args.size() != 2 && !force) {
        std::fprintf(stderr, "usage: qorvhost export PRINTER FILE [--force]\n");
        return 2;
    }
    SettingsFileSession s;
    int status = SettingsFileOpen(host, "export", host.args[1], force, &s);
    std::string error;
    if (status != 0 || !SettingsFileContext(&s, host.args[0])) {
        SettingsFileClose(&s);
        return status ? status : 1;
    }
    // The stored values as the document sheet and printing read them: a choice of an option
    // taken out since they were stored is corrected (nothing is stored).
    UiCorrectDocumentSettings(s.ctx, kPublicFieldsOfStore);
    if (!PresetSaveSettingsFile(s.printer, s.file.c_str(), 0, s.ctx)) {
        const DWORD failure = GetLastError(); // the write's own error (a full disk says so)
        if (s.hostFile.empty() && !qorv::MachineValidName(s.file))
            std::fprintf(stderr, "qorvhost export: %s is not a valid name on Windows\n",
                         qorv::MachineUtf8(s.file).c_str());
        else if (s.hostFile.empty() && !qorv::MachineMayWrite(s.file))
            HostRefusePlainUser("export", "write " + qorv::MachineUtf8(s.file));
        else
            std::fprintf(stderr, "qorvhost export: %s cannot be written: %s\n",
                         host.args[1].c_str(), HostErrorText(failure).c_str());
        status = 1;
    } else if (!s.hostFile.empty() && !copyOut(s.file, s.hostFile, &error)) {
        std::fprintf(stderr, "qorvhost export: %s\n", error.c_str());
        status = 1;
    } else {
        std::printf("settings of %s written to %s\n", host.args[0].c_str(), host.args[1].c_str());
    }
    SettingsFileClose(&s);
    return status;
}

const HostCommandRegistrar reg{{"export", "PRINTER FILE [--force]",
                                "write the settings of a printer into a settings file", &run}};

} // namespace

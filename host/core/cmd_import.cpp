// qorvhost import PRINTER FILE: loads a settings file into the printer's settings and stores
// them; a file of another model, language or version, or one that differs from a setting
// under the administrator's lock, changes nothing.
#include "host/host_files.h"
#include "host/host_machine.h"
#include "host/core/settings_file_command.h"
#include "host/core/settings_store.h"

#include "common/context/context.h"
#include "common/settings/devmode.h"
#include "common/catalogue/item_def.h"
#include "common/settings/item_values.h"
#include "common/storage/paths.h"
#include "common/storage/persistence.h"
#include "common/storage/settings_file.h"
#include "common/storage/settings_exchange.h"
#include "qorv/machine.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The settings file into this run's scratch file.
bool copyIn(const std::string& from, const std::u16string& to, std::string* error) {
    std::string bytes;
    // The read comes first and a failure ends the expression, so the scratch file is not written
    // from a partial read. The error text is that of whichever step failed.
    return HostReadFile(from, kHostMaxSettingsFile, &bytes, error) &&
           HostWriteMachineFile(to, bytes.data(), bytes.size(), error);
}

// The steps form one chain of conditions in which the first failure sets the status and skips the
// rest. Storing is the last link, so an earlier refusal leaves the printer's stored settings
// alone.
int run(HostContext& host) {
    if (host.args.size() != 2) {
        std::fprintf(stderr, "usage: qorvhost import PRINTER FILE\n");
        return 2;
    }
    const std::string& file = host.args[1];
    SettingsFileSession s;
    int status = SettingsFileOpen(host, "import", file, false, &s);
    if (status != 0) {
        // The session is closed even when opening it failed.
        SettingsFileClose(&s);
        return status;
    }
    std::string error;
    // An empty hostFile means s.file itself names the settings file. Otherwise the file lies on
    // the host and is copied to s.file further down, so the load reads s.file in both cases. The
    // size limit is likewise applied on both ways, by HostMachineFileWithin or inside copyIn.
    if (s.hostFile.empty() ? !PathFileExists(s.file.c_str()) : !HostPathExists(s.hostFile)) {
        std::fprintf(stderr, "qorvhost import: %s not found\n", file.c_str());
        status = 1;
    } else if (s.hostFile.empty() &&
               !HostMachineFileWithin(s.file, kHostMaxSettingsFile, &error, "settings file")) {
        std::fprintf(stderr, "qorvhost import: %s\n", error.c_str());
        status = 1;
    } else if (!s.hostFile.empty() && !copyIn(s.hostFile, s.file, &error)) {
        std::fprintf(stderr, "qorvhost import: %s\n", error.c_str());
        status = 1;
    } else if (!SettingsFileContext(&s, host.args[0])) {
        status = 1;
    } else {
        // The load changes only the context in memory, and its outcome is fetched from there by
        // ItemGetLoadResult.
        PresetLoadSettingsFile(s.printer, s.file.c_str(), 0, s.ctx);
        const int32_t result = ItemGetLoadResult(s.ctx);
        if (result != kLoadOk) {
            std::fprintf(stderr, "qorvhost import: %s %s; nothing changed\n", file.c_str(),
                         SettingsFileLoadError(result));
            status = 1;
        } else if (const std::string refused = HostSheetOkRefusal(s.ctx); !refused.empty()) {
            // The loaded settings pass what the sheet's OK asks, as those `set` stores do.
            std::fprintf(stderr, "qorvhost import: %s: %s; nothing changed\n", file.c_str(),
                         refused.c_str());
            // HostSheetOkRefusal answers with the reason as text, and an empty text lets the chain
            // go on to the store.
            status = 1;
        } else if (!HostStoreSettings(s.printer, s.ctx)) {
            // The error code is read before SettingsFileClose runs, as later calls could replace
            // it.
            std::fprintf(stderr, "qorvhost import: the settings could not be stored: %s\n",
                         HostErrorText(GetLastError()).c_str());
            status = 1;
        } else {
            std::printf("settings of %s loaded from %s\n", host.args[0].c_str(), file.c_str());
        }
    }
    SettingsFileClose(&s);
    return status;
}

const HostCommandRegistrar reg{{"import", "PRINTER FILE",
                                "load a settings file into a printer's settings and store them",
                                &run}};

} // namespace

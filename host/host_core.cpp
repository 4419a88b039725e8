/*
 * Loads the core's shared module on first demand, looks up its four entry points by name and hands
 * them out as one table. The outcome of that first try, good or bad, stays in one static record,
 * so later calls give the same table or the same error without loading again. HostCoreUnload
 * closes the module and resets the record, so a table handed out earlier must no longer be used.
 * HostSettingsHold gets the table through HostCore and matches each lock it obtains with one
 * unlock.
 */
#include "host/host_core.h"

#include "host/host_files.h"
#include "host/host_machine.h"

#include <cstdio>
#include <dlfcn.h>

namespace {
struct Loaded {
    void* handle = nullptr;
    HostCoreModule module;
    std::string error;
    bool tried = false;
};
Loaded loaded;
} // namespace

const HostCoreModule* HostCore(const char* command) {
    if (!loaded.tried) {
        loaded.tried = true;
        const std::string path = HostModuleDir() + "/qorvhostcore.so";
        loaded.handle = HostLoadModule(path, &loaded.error);
        if (loaded.handle) {
            loaded.module.commands =
                reinterpret_cast<HostCoreCommandsFn>(dlsym(loaded.handle, "QorvHostCoreCommands"));
            loaded.module.jobDevmode = reinterpret_cast<HostCoreJobDevmodeFn>(
                dlsym(loaded.handle, "QorvHostCoreJobDevmode"));
            loaded.module.lockSettings = reinterpret_cast<HostCoreLockSettingsFn>(
                dlsym(loaded.handle, "QorvHostCoreLockSettings"));
            loaded.module.unlockSettings = reinterpret_cast<HostCoreUnlockSettingsFn>(
                dlsym(loaded.handle, "QorvHostCoreUnlockSettings"));
            if (!loaded.module.commands || !loaded.module.jobDevmode ||
                !loaded.module.lockSettings || !loaded.module.unlockSettings)
                loaded.error = path + ": not the host's core module";
        }
    }
    if (loaded.error.empty())
        return &loaded.module;
    if (command)
        std::fprintf(stderr, "qorvhost %s: %s\n", command, loaded.error.c_str());
    return nullptr;
}

void HostCoreUnload() {
    if (loaded.handle)
        dlclose(loaded.handle);
    // Resets the tried flag and the error too, without which the next HostCore would not load
    // again.
    loaded = Loaded{};
}

HostSettingsHold::HostSettingsHold(const char* command) {
    const HostCoreModule* module = HostCore(command);
    if (module && module->lockSettings(command))
        module_ = module;
}

HostSettingsHold::~HostSettingsHold() {
    if (module_)
        module_->unlockSettings();
}

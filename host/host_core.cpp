#include "host/host_core.h"

#include "host/host_machine.h"

#include <cstdio>
#include <dlfcn.h>

const HostCoreModule* HostCore(const char* command) {
    static HostCoreModule module;
    static std::string error;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const std::string path = HostModuleDir() + "/qorvhostcore.so";
        if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            module.commands =
                reinterpret_cast<HostCoreCommandsFn>(dlsym(handle, "QorvHostCoreCommands"));
            module.jobDevmode =
                reinterpret_cast<HostCoreJobDevmodeFn>(dlsym(handle, "QorvHostCoreJobDevmode"));
            if (!module.commands || !module.jobDevmode)
                error = path + ": not the host's core module";
        } else {
            error = dlerror();
        }
    }
    if (error.empty())
        return &module;
    if (command)
        std::fprintf(stderr, "qorvhost %s: %s\n", command, error.c_str());
    return nullptr;
}

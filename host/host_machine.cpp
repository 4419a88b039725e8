#include "host/host_machine.h"

#include "qorv/machine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

bool HostUseRoot(const HostContext& ctx, bool mustExist) {
    std::error_code ec;
    if (std::filesystem::exists(ctx.root, ec) && !std::filesystem::is_directory(ctx.root, ec)) {
        std::fprintf(stderr, "qorvhost: the machine root '%s' is not a folder\n", ctx.root.c_str());
        return false;
    }
    if (mustExist && !std::filesystem::is_directory(ctx.root, ec)) {
        std::fprintf(stderr, "qorvhost: no machine root at '%s' (install a printer first)\n",
                     ctx.root.c_str());
        return false;
    }
    if (std::filesystem::exists(ctx.root, ec) &&
        ::access(ctx.root.c_str(), R_OK | W_OK | X_OK) != 0) {
        std::fprintf(stderr, "qorvhost: the machine root '%s' cannot be used: %s\n",
                     ctx.root.c_str(), std::strerror(errno));
        return false;
    }
    std::string error;
    if (!qorv::MachineUseRoot(ctx.root, &error)) {
        std::fprintf(stderr, "qorvhost: %s\n", error.c_str());
        return false;
    }
    return true;
}

std::string HostModelsDir() {
    if (const char* env = std::getenv("QORV_MODELS_DIR"); env && *env)
        return env;
    return std::string(QORV_SOURCE_DIR) + "/models";
}

std::string HostModuleDir() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
}

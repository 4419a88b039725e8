#include "host/host_machine.h"

#include "common/base/printer_data.h"
#include "common/base/wide_path.h"
#include "qorv/machine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool HostIsMachinePath(const std::string& path) {
    return WideIsFullDrivePath(qorv::MachineUtf16(path).c_str());
}

bool HostUseRoot(const HostContext& ctx, bool mustExist) {
    // One look at the root answers whether it exists and is a folder.
    struct stat st {};
    const bool exists = ::stat(ctx.root.c_str(), &st) == 0;
    const bool folder = exists && S_ISDIR(st.st_mode);
    if (exists && !folder) {
        std::fprintf(stderr, "qorvhost: the machine root '%s' is not a folder\n", ctx.root.c_str());
        return false;
    }
    if (mustExist && !folder) {
        std::fprintf(stderr, "qorvhost: no machine root at '%s' (install a printer first)\n",
                     ctx.root.c_str());
        return false;
    }
    if (exists && ::access(ctx.root.c_str(), R_OK | W_OK | X_OK) != 0) {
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

void HostRefusePlainUser(const char* command, const std::string& what) {
    std::fprintf(stderr,
                 "qorvhost %s: only an administrator can %s (run qorvhost --admin); nothing "
                 "changed\n",
                 command, what.c_str());
}

bool HostRefuseLinkOut(const char* command, const std::string& path) {
    if (!qorv::MachineLeavesRoot(qorv::MachineUtf16(path)))
        return false;
    std::fprintf(stderr,
                 "qorvhost %s: %s leads out of the machine root through a link; nothing changed\n",
                 command, path.c_str());
    return true;
}

HANDLE HostOpenPrinterToChange(const char* command, const std::string& printerName,
                               const std::string& what) {
    const std::u16string name = qorv::MachineUtf16(printerName);
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (PrinterOpen(name.c_str(), &printer, &all))
        return printer;
    const DWORD error = GetLastError();
    // Not opened: a plain open tells a missing printer from one that refuses this caller.
    printer = HostOpenPrinterToRead(command, printerName);
    if (!printer)
        return nullptr;
    ClosePrinter(printer);
    if (error == ERROR_ACCESS_DENIED)
        HostRefusePlainUser(
            command, what.empty() ? "change printer " + printerName + " for every user" : what);
    else
        std::fprintf(stderr, "qorvhost %s: cannot open printer %s (error %u)\n", command,
                     printerName.c_str(), static_cast<unsigned>(error));
    return nullptr;
}

HANDLE HostOpenPrinterToRead(const char* command, const std::string& printerName) {
    const std::u16string name = qorv::MachineUtf16(printerName);
    HANDLE printer = nullptr;
    if (PrinterOpen(name.c_str(), &printer, nullptr))
        return printer;
    std::fprintf(stderr, "qorvhost %s: no printer %s\n", command, printerName.c_str());
    return nullptr;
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

HMODULE HostLoadConfigModule(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    if (needed == 0)
        return nullptr;
    std::vector<BYTE> info(needed);
    if (!GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed))
        return nullptr;
    return LoadLibraryW(reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pConfigFile);
}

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

std::string HostErrorText(DWORD code) {
    WCHAR text[512] = {};
    std::string shown;
    if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                       text, 512, nullptr))
        shown = qorv::MachineUtf8(text);
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r' || shown.back() == '.'))
        shown.pop_back();
    const std::string number = "error " + std::to_string(code);
    return shown.empty() ? number : shown + " (" + number + ")";
}

std::string HostDevmodeValue(const char* field, int value) {
    struct Named {
        const char* field;
        int value;
        const char* name;
    };
    static const Named kNames[] = {
        {"orientation", 1, "portrait"},
        {"orientation", 2, "landscape"},
        {"colour", 1, "monochrome"},
        {"colour", 2, "colour"},
        {"duplex", 1, "one-sided"},
        {"duplex", 2, "two-sided, long edge"},
        {"duplex", 3, "two-sided, short edge"},
    };
    std::string shown = std::to_string(value);
    for (const Named& n : kNames)
        if (std::strcmp(n.field, field) == 0 && n.value == value)
            shown += std::string(" (") + n.name + ")";
    return shown;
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
        std::fprintf(stderr, "qorvhost %s: cannot open printer %s: %s\n", command,
                     printerName.c_str(), HostErrorText(error).c_str());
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

bool HostCheckDriverFiles(const char* command, const std::string& printerName) {
    HANDLE printer = nullptr;
    if (!PrinterOpen(qorv::MachineUtf16(printerName).c_str(), &printer, nullptr))
        return true; // the command says itself that there is no such printer
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> bytes(needed);
    const bool got =
        needed && GetPrinterDriverW(printer, nullptr, 3, bytes.data(), needed, &needed);
    ClosePrinter(printer);
    if (!got)
        return true;
    const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(bytes.data());
    std::vector<const WCHAR*> files = {info->pDriverPath, info->pDataFile, info->pConfigFile};
    for (const WCHAR* f = info->pDependentFiles; f && *f;
         f += std::char_traits<char16_t>::length(f) + 1)
        files.push_back(f);
    const std::u16string folder = qorv::MachineDriverFolder() + u"\\";
    for (size_t n = 0; n < files.size(); ++n) {
        const WCHAR* file = files[n];
        if (!file || !*file)
            continue;
        // A dependent file is recorded by its name alone: it lies in the driver folder.
        std::u16string path = file;
        if (path.find(u'\\') == std::u16string::npos)
            path = folder + path;
        const std::string host = qorv::MachineHostPath(path);
        struct stat st {};
        if (host.empty() || ::stat(host.c_str(), &st) == 0)
            continue;
        const std::string why = std::strerror(errno);
        // A dependent module that was not built is not installed: only a link to one that is
        // gone is broken.
        if (n >= 3 && ::lstat(host.c_str(), &st) != 0)
            continue;
        // The model whose driver this is, for the command that repairs it.
        std::string model = "MODEL";
        const std::string modelsDir = HostModelsDir();
        for (const std::string& m : qorv::MachineModelNames(modelsDir)) {
            qorv::DriverSpec driver;
            std::string ignored;
            if (qorv::MachineModelDriver(modelsDir, m, HostModuleDir(), &driver, &ignored) &&
                info->pName && driver.name == info->pName)
                model = m;
        }
        std::fprintf(stderr,
                     "qorvhost %s: the driver file %s of printer '%s' is missing or leads to a "
                     "file that is gone (%s); install the driver again: qorvhost --admin "
                     "install %s '%s'\n",
                     command, qorv::MachineUtf8(path).c_str(), printerName.c_str(), why.c_str(),
                     model.c_str(), printerName.c_str());
        return false;
    }
    return true;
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

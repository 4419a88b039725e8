/*
 * Gives the host's commands their shared steps: opening the machine root and printers, checking a
 * printer's driver files, loading its configuration module and wording failures. The machine keeps
 * the path that led out of the root through a link; the error text and the read opener ask for it
 * first, so the message names the link instead of a less exact error. The printer openers print
 * their own message before they answer null, so a caller only has to stop.
 */
#include "host/host_machine.h"

#include "common/base/printer_data.h"
#include "qorv/machine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
std::string wayOutSentence(const std::string& path) {
    return path + " leads out of the machine root through a link";
}
} // namespace

std::string HostWayOut() {
    const std::string path = qorv::MachineTakeWayOut();
    return path.empty() ? path : wayOutSentence(path);
}

// True means the message is already printed, so a caller then leaves out its own.
bool HostSayWayOut(const char* command) {
    const std::string wayOut = HostWayOut();
    if (!wayOut.empty())
        std::fprintf(stderr, "qorvhost %s: %s\n", command, wayOut.c_str());
    return !wayOut.empty();
}

std::string HostErrorText(DWORD code) {
    // A call refused because a path leads out of the machine root says so, whatever error it gave.
    if (std::string wayOut = HostWayOut(); !wayOut.empty())
        return wayOut;
    WCHAR text[512] = {};
    std::string shown;
    if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                       text, 512, nullptr))
        shown = qorv::MachineUtf8(text);
    // System texts end in a full stop and a line break; without them the number can follow, as in
    // "Access is denied (error 5)". A code without a text gives "error N" alone.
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
    // Field "duplex" with value 2 gives "2 (two-sided, long edge)"; a pair not in the table stays
    // a bare number.
    std::string shown = std::to_string(value);
    for (const Named& n : kNames)
        if (std::strcmp(n.field, field) == 0 && n.value == value)
            shown += std::string(" (") + n.name + ")";
    return shown;
}

bool HostUseRoot(const HostContext& ctx, bool mustExist) {
    std::string error;
    if (!qorv::MachineOpenRoot(ctx.root, mustExist, &error)) {
        std::fprintf(stderr, "qorvhost: %s\n", error.c_str());
        return false;
    }
    return true;
}

// `what` completes the sentence after "can", so it has to be a verb phrase such as "change printer
// X for every user".
void HostRefusePlainUser(const char* command, const std::string& what) {
    std::fprintf(stderr,
                 "qorvhost %s: only an administrator can %s (run qorvhost --admin); nothing "
                 "changed\n",
                 command, what.c_str());
}

bool HostRefuseLinkOut(const char* command, const std::string& path) {
    if (!qorv::MachineLeavesRoot(qorv::MachineUtf16(path)))
        return false;
    // Said here, before anything is done, for the path the command was given.
    HostWayOut();
    std::fprintf(stderr, "qorvhost %s: %s; nothing changed\n", command,
                 wayOutSentence(path).c_str());
    return true;
}

HANDLE HostOpenPrinterToChange(const char* command, const std::string& printerName,
                               const std::string& what) {
    const std::u16string name = qorv::MachineUtf16(printerName);
    HANDLE printer = nullptr;
    // Full access is asked for at opening, so missing rights show here and not halfway through a
    // change.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (PrinterOpen(name.c_str(), &printer, &all))
        return printer;
    // Read before the second open, whose own calls may replace the last error.
    const DWORD error = GetLastError();
    // Not opened: a plain open tells a missing printer from one that refuses this caller.
    printer = HostOpenPrinterToRead(command, printerName);
    if (!printer)
        return nullptr;
    // The printer exists and opens for reading, so the first error explains the refusal. This
    // handle was opened without the full access a change asks for, so it is not handed out.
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
    // A printer whose files lead out of the machine root is there, but cannot be opened.
    if (!HostSayWayOut(command))
        std::fprintf(stderr, "qorvhost %s: no printer %s\n", command, printerName.c_str());
    return nullptr;
}

std::string HostModelsDir() {
    // An empty variable counts as unset.
    if (const char* env = std::getenv("QORV_MODELS_DIR"); env && *env)
        return env;
    return std::string(QORV_SOURCE_DIR) + "/models";
}

std::string HostModuleDir() {
    return qorv::MachineProgramFolder();
}

// False means a message was printed and the command must stop. True also covers a driver record
// that could not be read, where nothing was checked.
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
    // The order matters: indexes 0 to 2 are the driver's main files, and the test `n >= 3` below
    // relies on dependent files coming after them.
    std::vector<const WCHAR*> files = {info->pDriverPath, info->pDataFile, info->pConfigFile};
    // The list is a run of null-terminated names closed by an empty one: "a.dll\0b.dll\0\0" adds
    // a.dll and b.dll. The pointers lead into `bytes`, which must outlive the loop below.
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
        // Preset so that the message has a reason even where the lookup gives none.
        std::string why = std::strerror(ENOENT);
        const qorv::MachineEntry entry = qorv::MachineLookAt(path, &why);
        // If there is no such path to name, the file falls through to the general message below.
        if (entry == qorv::MachineEntry::kLeadsOut && HostSayWayOut(command))
            return false;
        // A dependent module that was not built is not installed: only a link to one that is
        // gone is broken.
        if (entry == qorv::MachineEntry::kThere || entry == qorv::MachineEntry::kNoPath ||
            (n >= 3 && entry == qorv::MachineEntry::kNone))
            continue;
        // The model whose driver this is, for the command that repairs it.
        std::string model = "MODEL";
        // Each model's driver name is compared with the printer's; without a match the suggested
        // command keeps the placeholder MODEL.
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

// Null stands for an unreadable driver record as well as a failed load, and nothing is printed.
// The printer handle stays open for the caller.
HMODULE HostLoadConfigModule(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    if (needed == 0)
        return nullptr;
    std::vector<BYTE> info(needed);
    if (!GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed))
        return nullptr;
    // The path points into `info`, so the load has to happen while that buffer lives.
    return LoadLibraryW(reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pConfigFile);
}

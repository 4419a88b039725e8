// Fuzz target: command bases and update lines of the settings interface for other programs. An
// input is a command base, then NUL-separated update lines. The lines are read as the reader
// reads them, then the base is set on a handle of a QK7700 "Office" and each update applied,
// with the change lines, the merged base and the free values of the updated command fetched.
#include "common/context/context.h"
#include "common/rules/desc_cache.h"
#include "common/settings/process_services.h"
#include "common/storage/environment.h"
#include "exclude/command_base.h"
#include "exclude/qorvexc.h"
#include "fuzz/pin_modules.h"
#include "qorv/machine.h"
#include "tests/support/paths.h"
#include "win/windows.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct World {
    std::string dir;
    ExcHandle* handle = nullptr;
    World() {
        std::string error;
        dir = qorv::MachineMakeTempRoot(&error);
        if (dir.empty() || !qorv::MachineInstallModel(TestSourceDir() + "/models", TestBinDir(),
                                                      "QK7700", u"Office", &error)) {
            std::fprintf(stderr, "command_base fuzz: no printer: %s\n", error.c_str());
            return;
        }
        EnvInitLocks();
        HANDLE printer = nullptr;
        WCHAR driverDir[MAX_PATH] = {};
        if (OpenPrinterW(u"Office", &printer, nullptr)) {
            if (PathGetDriverDirForPrinter(printer, driverDir))
                FuzzPinDriverModules(driverDir);
            ClosePrinter(printer);
        }
        handle = ExcGetExclusive("Office");
    }
    ~World() {
        ExcFreeExclusive(handle);
        CtxCachePurge(1);
        DescFreeImageCache();
        EnvFreeLocks();
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }
};

// Fetches a text with the size protocol.
template <typename Call> void Fetch(Call call) {
    int size = 0;
    if (call(0, nullptr, &size) == 1 && size > 0) {
        std::vector<char> text(static_cast<size_t>(size));
        call(size, text.data(), &size);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (world.handle == nullptr)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        const size_t end = input.find('\0', start);
        parts.push_back(input.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    char name[kCmdTokenSize], value[kCmdTokenSize];
    for (const std::string& part : parts)
        for (size_t offset = 0; offset <= part.size();) {
            const ptrdiff_t used = CmdParseLine(part.c_str() + offset, name, value);
            if (used <= 0)
                break;
            offset += static_cast<size_t>(used);
        }
    int changed = 0;
    ExcHandle* h = world.handle;
    if (ExcSetCommandBase(h, parts[0].c_str(), &changed) < 0)
        return 0;
    Fetch([&](int n, char* b, int* s) { return ExcGetCommandChange(h, n, b, s); });
    for (size_t i = 1; i < parts.size() && i <= 4; ++i) {
        ExcUpdateCommand(h, parts[i].c_str(), &changed);
        Fetch([&](int n, char* b, int* s) { return ExcGetCommandChange(h, n, b, s); });
        if (CmdParseLine(parts[i].c_str(), name, value) > 0)
            Fetch([&](int n, char* b, int* s) { return ExcGetCommandValue(h, name, 1, n, b, s); });
    }
    Fetch([&](int n, char* b, int* s) { return ExcGetCommandBase(h, n, b, s); });
    return 0;
}

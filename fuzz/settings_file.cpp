// Settings files as any user or program may hand them over: the bytes after the first become
// a settings file of a printer, which is loaded with the transfer the first byte picks of
// those the driver uses (plain, quiet, preset, stamp, custom size, copy, default file); with
// its top bit set, the file's rules are read as well.
#include "common/rules/desc_cache.h"
#include "common/context/context.h"
#include "common/settings/devmode.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/settings/process_services.h"
#include "common/storage/settings_file.h"
#include "qorv/machine.h"
#include "tests/support/paths.h"
#include "win/windows.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

namespace {

// The run's machine root with one printer and a context holding settings; removed at the end.
struct FuzzWorld {
    std::string dir;
    HANDLE printer = nullptr;
    SettingsContext* ctx = nullptr;
    SettingsBuffer pristine{};
    std::u16string file;
    std::u16string ini;

    FuzzWorld() {
        std::string error;
        dir = qorv::MachineMakeTempRoot(&error);
        if (dir.empty() || !qorv::MachineInstallModel(TestSourceDir() + "/models", TestBinDir(),
                                                      "QK7700", u"Office", &error)) {
            std::fprintf(stderr, "settings_file fuzz: no printer: %s\n", error.c_str());
            return;
        }
        EnvInitLocks();
        if (!OpenPrinterW(u"Office", &printer, nullptr))
            return;
        // Modules stay loaded for the whole run: the fuzzer's counters of an unloaded module
        // would point nowhere.
        WCHAR driverDir[MAX_PATH] = {};
        if (PathGetDriverDirForPrinter(printer, driverDir))
            LoadLibraryW((std::u16string(driverDir) + u"qorvtse.dll").c_str());
        ctx = CtxCreateEx(printer, printer, nullptr, 1, kClientUi, 0, nullptr);
        if (!ctx)
            return;
        if (!ctx->devmode) {
            ctx->devmode = static_cast<SettingsBuffer*>(CtxAllocZeroed(sizeof(SettingsBuffer)));
            DmFixPrivateSizes(ctx->devmode);
        }
        std::memcpy(&pristine, ctx->devmode, sizeof(SettingsBuffer));
        WCHAR data[MAX_PATH] = {};
        PathGetDataDir(data, MAX_PATH, ctx);
        CreateDirectoryW(data, nullptr);
        file = std::u16string(data) + u"\\fuzz.rst";
        ini = PathGetSettingsIni(ctx);
    }
    ~FuzzWorld() {
        if (ctx)
            CtxRelease(ctx, kReleaseFree);
        if (printer)
            ClosePrinter(printer);
        DescFreeImageCache();
        EnvFreeLocks();
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }
};

int anyTerm(const char* name, void*) {
    return name[0] == 'A' ? 1 : (name[0] == 'B' ? 0 : -1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzWorld world;
    if (!world.ctx || world.ctx->devmode == nullptr || size == 0)
        return 0;
    // The first byte picks the transfer, the rest is the file: one load per input reaches
    // each transfer's code as seven loads of every input did.
    static constexpr DWORD kTransfers[] = {0x0u, 0x20004u, 0x20u, 0x80u, 0x2004u, 0x8u, 0x10u};
    const DWORD flags = kTransfers[data[0] % std::size(kTransfers)];
    std::memcpy(world.ctx->devmode, &world.pristine, sizeof(SettingsBuffer));
    DeleteFileW(world.ini.c_str()); // what the loads write to the lists starts afresh
    if (std::FILE* f = std::fopen(qorv::MachineHostPath(world.file).c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    }
    const WCHAR* path = world.file.c_str();
    PresetLoadSettingsFile(world.printer, path, flags, world.ctx);
    // What was loaded must save again.
    if (flags == 0x20004u)
        PresetSaveSettingsFile(world.printer, world.ini.c_str(), 0x4, world.ctx);
    if (data[0] & 0x80) {
        SetFileTestConditionRows(path, anyTerm, nullptr);
        SetFileIsEnabled(path, world.ctx);
        SetFileHasVersion(path, world.ctx);
    }
    return 0;
}

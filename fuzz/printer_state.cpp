// The spooler's stored state of a printer as a damaged or hostile machine may hold it: the
// bytes become the printer's state file (its fields, default and per-user device modes and
// printer data), and everything a new settings context reads of it is read: the stored
// device mode as the default, the printer-data items and font lists, the folders it names.
#include "common/rules/desc_cache.h"
#include "common/context/context.h"
#include "common/settings/devmode_sync.h"
#include "common/storage/environment.h"
#include "common/storage/persistence.h"
#include "common/settings/process_services.h"
#include "common/storage/store_helpers.h"
#include "qorv/machine.h"
#include "tests/support/paths.h"
#include "win/windows.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// The run's machine root with one printer; removed at the end.
struct FuzzWorld {
    std::string dir;
    std::string stateFile;
    HANDLE printer = nullptr;
    SettingsContext* ctx = nullptr;
    SettingsBuffer pristine{};

    FuzzWorld() {
        std::string error;
        dir = qorv::MachineMakeTempRoot(&error);
        if (dir.empty() || !qorv::MachineInstallModel(TestSourceDir() + "/models", TestBinDir(),
                                                      "QK7700", u"Office", &error)) {
            std::fprintf(stderr, "printer_state fuzz: no printer: %s\n", error.c_str());
            return;
        }
        std::error_code ec;
        for (const auto& e :
             std::filesystem::directory_iterator(dir + "/state/spooler/printers", ec))
            stateFile = e.path().string();
        EnvInitLocks();
        if (stateFile.empty() || !OpenPrinterW(u"Office", &printer, nullptr))
            return;
        // Modules stay loaded for the whole run: the fuzzer's counters of an unloaded module
        // would point nowhere.
        WCHAR driverDir[MAX_PATH] = {};
        if (PathGetDriverDirForPrinter(printer, driverDir))
            LoadLibraryW((std::u16string(driverDir) + u"qorvtse.dll").c_str());
        // One context for the run, made from the installed state: each input is read into it.
        ctx = CtxCreateEx(printer, printer, nullptr, kCtxNoMutex, kClientUi, 0, nullptr);
        if (ctx && ctx->devmode)
            std::memcpy(&pristine, ctx->devmode, sizeof(SettingsBuffer));
    }
    ~FuzzWorld() {
        if (ctx) {
            StoreFreeFontLists(ctx);
            CtxRelease(ctx, kReleaseFree);
        }
        if (printer)
            ClosePrinter(printer);
        DescFreeImageCache();
        EnvFreeLocks();
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }
    // Replaces the state file whole, as the spooler does, so that no cached view outlives it.
    bool Store(const uint8_t* data, size_t size) const {
        const std::string temp = stateFile + ".fuzz";
        std::FILE* f = std::fopen(temp.c_str(), "wb");
        if (!f)
            return false;
        const bool written = std::fwrite(data, 1, size, f) == size;
        return std::fclose(f) == 0 && written && std::rename(temp.c_str(), stateFile.c_str()) == 0;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzWorld world;
    if (!world.ctx || !world.ctx->devmode || !world.Store(data, size))
        return 0;
    SettingsContext* ctx = world.ctx;
    StoreFreeFontLists(ctx);
    std::memcpy(ctx->devmode, &world.pristine, sizeof(SettingsBuffer));
    DmCopyPrinterDefault(ctx);
    StoreAdoptPrinterDevmode(ctx);
    StoreLoadAreaItems(world.printer, ctx, 2, 0, nullptr);
    StoreLoadFontLists(world.printer, ctx);
    WCHAR folder[MAX_PATH] = {};
    for (const WCHAR* name : {u"_QORVDirectory", u"_QORVDirectoryClient"})
        PathGetDirFromPrinterData(world.printer, name, folder, MAX_PATH);
    return 0;
}

// What the fuzz targets over a printer's stored settings share: a machine root of the run
// with a QK7700 printer "Office", opened, and one settings context of it whose first settings
// each input starts from; all removed when the run ends.
#pragma once

#include "common/base/printer_data.h"
#include "common/rules/desc_cache.h"
#include "common/context/context.h"
#include "common/settings/context_state.h"
#include "common/settings/devmode.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "fuzz/pin_modules.h"
#include "common/storage/persistence.h"
#include "common/settings/process_services.h"
#include "qorv/machine.h"
#include "tests/support/paths.h"
#include "win/windows.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>

struct FuzzPrinterWorld {
    std::string dir;
    HANDLE printer = nullptr;
    SettingsContext* ctx = nullptr;
    SettingsBuffer pristine{};

    // The context is made with contextFlags (CtxCreateEx).
    FuzzPrinterWorld(const char* target, WORD contextFlags) {
        std::string error;
        dir = qorv::MachineMakeTempRoot(&error);
        if (dir.empty() || !qorv::MachineInstallModel(TestSourceDir() + "/models", TestBinDir(),
                                                      "QK7700", u"Office", &error)) {
            std::fprintf(stderr, "%s fuzz: no printer: %s\n", target, error.c_str());
            return;
        }
        EnvInitLocks();
        if (!PrinterOpen(W("Office"), &printer, nullptr))
            return;
        WCHAR driverDir[MAX_PATH] = {};
        if (PathGetDriverDirForPrinter(printer, driverDir))
            FuzzPinDriverModules(driverDir);
        ctx = CtxCreateEx(printer, printer, nullptr, contextFlags, kClientUi, 0, nullptr);
        if (!ctx)
            return;
        if (!ctx->devmode) {
            ctx->devmode = static_cast<SettingsBuffer*>(CtxAllocZeroed(sizeof(SettingsBuffer)));
            DmFixPrivateSizes(ctx->devmode);
        }
        // The first settings hold no font lists: a list block the context frees must not come
        // back with them.
        StoreFreeFontLists(ctx);
        std::memcpy(&pristine, ctx->devmode, sizeof(SettingsBuffer));
    }
    ~FuzzPrinterWorld() {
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
    // Puts the context back to its first settings.
    void Restart() const { std::memcpy(ctx->devmode, &pristine, sizeof(SettingsBuffer)); }
};

// A file the inputs write: its Windows path and its host path, mapped once (a name missing from
// a folder that changes with every input would cost a look through the folder each time).
struct FuzzFile {
    std::u16string path;
    std::string host;

    explicit FuzzFile(std::u16string windowsPath)
        : path(std::move(windowsPath)), host(qorv::MachineHostPath(path)) {}
    void Write(const uint8_t* data, size_t size) const {
        const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        for (size_t done = 0; done < size;) {
            const ssize_t n = ::write(fd, data + done, size - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ::close(fd);
    }
    // Leaves the file empty and read once through the profile functions, so what they keep of
    // it holds the same few blocks after every input: libFuzzer runs an input that leaves more
    // blocks behind than it found a second time, and then looks for a leak through the heap.
    void Settle() const {
        Write(nullptr, 0);
        WCHAR value[2] = {};
        GetPrivateProfileStringW(u"-", u"-", u"", value, 2, path.c_str());
    }
};

// The settings file of the inputs in the printer's data folder, and the printer's settings INI.
struct FuzzSettingsFiles {
    FuzzFile file, ini;

    explicit FuzzSettingsFiles(SettingsContext* ctx) : file(dataFile(ctx)), ini(iniOf(ctx)) {}

  private:
    static std::u16string dataFile(SettingsContext* ctx) {
        WCHAR data[MAX_PATH] = {};
        if (ctx)
            PathGetDataDir(data, MAX_PATH, ctx);
        CreateDirectoryW(data, nullptr);
        return std::u16string(data) + u"\\fuzz.rst";
    }
    static std::u16string iniOf(SettingsContext* ctx) {
        const WCHAR* ini = ctx ? PathGetSettingsIni(ctx) : nullptr;
        return ini ? ini : u"";
    }
};

// The interface library's test world with the library's builds plugged in, the printer open
// and one context of it, created with the printer's driver information or a variant of it.
#pragma once

#include "tests/ui/ui_world.h"

#include "ui64/framework/frame.h"
#include "ui64/framework/library.h"
#include "ui64/framework/readiness.h"

#include "common/context/context.h"
#include "common/settings/process_services.h"
#include "common/settings/work_area.h"
#include "common/storage/paths.h"
#include "qorv/environment.h"

#include <functional>

class UiContextWorld : public UiWorld {
  protected:
    void SetUp() override {
        UiWorld::SetUp();
        UiInstallCoreBuilds();
        printer_ = OpenTestPrinter();
    }
    void TearDown() override {
        Drop();
        ClosePrinter(printer_);
        CtxCachePurge(1);
        // The library's once-per-process answers (terminal server, OS) are asked again by the
        // next test, which may set up another environment.
        EnvResetProcessAnswers();
        qorv::env::Reset();
        UiWorld::TearDown();
    }
    // A new context (the previous one is freed); `edit` may change the driver information the
    // context is created with.
    SettingsContext* Context(const std::function<void(DRIVER_INFO_3W&)>& edit = nullptr) {
        Drop();
        std::vector<BYTE> bytes = DriverInfo(printer_, 3);
        auto info = *reinterpret_cast<const DRIVER_INFO_3W*>(bytes.data());
        if (edit)
            edit(info);
        ctx_ = UiCtxCreate(printer_, kClientUi, nullptr, &info);
        return ctx_;
    }
    // The printer's settings initialised as the initialise event does; 1 on success.
    int InitialisePrinter() {
        const std::vector<BYTE> info = PrinterInfo(printer_, 2);
        const std::vector<BYTE> driver = DriverInfo(printer_, 3);
        return SetupInitPrinterSettings(printer_, nullptr, kInstallInitialise,
                                        reinterpret_cast<const PRINTER_INFO_2W*>(info.data()),
                                        reinterpret_cast<const DRIVER_INFO_3W*>(driver.data()));
    }
    // Reopens the printer as an administrator opens it, with every right (printer data can
    // only be written through such a handle), and makes a new context of it.
    SettingsContext* ReopenAsAdministrator() {
        Drop();
        ClosePrinter(printer_);
        printer_ = OpenPrinterAsAdministrator(printerName);
        return Context();
    }
    // The printer's data folder, made when missing.
    std::u16string DataDir() {
        WCHAR dir[kPathChars] = {};
        EXPECT_GT(PathGetDataDir(dir, kPathChars, ctx_), 0);
        CreateDirectoryW(dir, nullptr);
        return dir;
    }
    void Drop() {
        if (ctx_)
            CtxRelease(ctx_, kReleaseFree);
        ctx_ = nullptr;
    }

    HANDLE printer_ = nullptr;
    SettingsContext* ctx_ = nullptr;
};

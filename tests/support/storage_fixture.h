// A machine root with one QK7700 printer, opened through the spooler, and a level-4 context
// for it: enough for the folder, environment and process-service code.
#pragma once

#include "common/base/printer_data.h"
#include "common/context/context.h"
#include "common/settings/work_area.h"
#include "common/settings/process_services.h"
#include "qorv/environment.h"
#include "qorv/machine.h"
#include "tests/support/paths.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class StorageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qorv::env::Reset();
        // Repeated in TearDown, so that answers kept by one test do not reach the next.
        EnvResetProcessAnswers();
        EnvInitLocks();
        std::string error;
        root_ = qorv::MachineMakeTempRoot(&error);
        ASSERT_FALSE(root_.empty()) << error;
        // The model comes from the source tree and the modules from the build's bin folder. The
        // printer is named Office, the name opened below and used by SetPrinterText.
        ASSERT_TRUE(qorv::MachineInstallModel(TestSourceDir() + "/models", TestBinDir(), "QK7700",
                                              u"Office", &error))
            << error;
        ASSERT_TRUE(PrinterOpen(W("Office"), &printer_, nullptr));
    }

    void TearDown() override {
        // The context was made on the printer's handle, so it goes first, then the handle, then
        // the locks; the root's files go last. The checks cover a SetUp that stopped early.
        if (ctx_)
            CtxRelease(ctx_, kReleaseFree);
        if (printer_)
            ClosePrinter(printer_);
        EnvFreeLocks();
        EnvResetProcessAnswers();
        qorv::env::Reset();
        // With an error code, a file that cannot be removed does not throw out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // A level-4 context of the printer (no description), created as the given client.
    SettingsContext* Context(WORD flags = 4, DWORD kind = kClientUi) {
        // TearDown releases only the context held here, so a test that makes a second one must
        // release the first itself.
        ctx_ = CtxCreateEx(printer_, printer_, nullptr, flags, kind, 0, nullptr);
        return ctx_;
    }

    void SetPrinterText(const std::u16string& key, const std::u16string& value,
                        const std::u16string& text) {
        // Counts the ending zero, two bytes a character: "ab" takes 6 bytes.
        std::vector<uint8_t> bytes((text.size() + 1) * 2);
        std::memcpy(bytes.data(), text.c_str(), bytes.size());
        std::string error;
        ASSERT_TRUE(qorv::MachineSetPrinterData(u"Office", key, value, REG_SZ, bytes, &error))
            << error;
    }

    static void AddPrinter(const std::u16string& name) {
        qorv::PrinterSetup printer;
        printer.name = name;
        printer.driverName = u"ZOPRA QK7700 QORV";
        std::string error;
        ASSERT_TRUE(qorv::MachineAddPrinter(printer, &error)) << error;
    }

    std::string root_;
    HANDLE printer_ = nullptr;
    SettingsContext* ctx_ = nullptr;
};

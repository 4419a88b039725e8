// A machine root with a QK7700 printer whose port reaches a simulated device: the bidi
// manager stand-in answers from a device profile the test writes, and records every call.
#pragma once

#include "common/base/printer_data.h"
#include "common/catalogue/settings_context.h"
#include "common/context/context.h"
#include "common/settings/item_values.h"
#include "common/settings/module_seam.h"
#include "common/settings/process_services.h"
#include "qorv/environment.h"
#include "qorv/machine.h"
#include "tests/support/paths.h"
#include "tests/support/standin_calls.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/test_world.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class DeviceTest : public StorageTest {
  protected:
    void SetUp() override {
        StorageTest::SetUp();
        // The device's data are acquired into the printer's data, which only an administrator
        // may change: the printer is opened as one.
        ClosePrinter(printer_);
        printer_ = OpenPrinterAsAdministrator(u"Office");
        ASSERT_NE(printer_, nullptr);
        SetBidiAttribute(true);
        std::filesystem::create_directories(Host(u"C:\\QorvStandIn"));
    }

    void TearDown() override {
        for (SettingsContext* c : contexts_)
            CtxRelease(c, kReleaseFree);
        CtxCachePurge(1);
        for (HANDLE h : handles_)
            ClosePrinter(h);
        StorageTest::TearDown();
    }

    std::string Host(const std::u16string& windowsPath) const {
        return qorv::MachineHostPath(windowsPath);
    }

    void SetBidiAttribute(bool on) {
        DWORD needed = 0;
        GetPrinterW(printer_, 2, nullptr, 0, &needed);
        std::vector<BYTE> block(needed);
        ASSERT_TRUE(GetPrinterW(printer_, 2, block.data(), needed, &needed));
        auto* info = reinterpret_cast<PRINTER_INFO_2W*>(block.data());
        info->Attributes = on ? (info->Attributes | PRINTER_ATTRIBUTE_ENABLE_BIDI)
                              : (info->Attributes & ~PRINTER_ATTRIBUTE_ENABLE_BIDI);
        ASSERT_TRUE(SetPrinterW(printer_, 2, block.data(), 0));
    }

    // Connects the printer to a device answering from this profile (INI text).
    void Device(const std::string& profile) {
        std::ofstream(Host(u"C:\\QorvStandIn\\office.ini"), std::ios::binary) << profile;
        std::ofstream(Host(u"C:\\QorvStandIn\\devices.ini"), std::ios::binary)
            << "[Devices]\r\nOffice=office.ini\r\n";
    }

    // The calls the bidi manager recorded since the last look.
    std::vector<std::string> Calls() { return TakeStandInCalls(); }

    // A full context of the printer, as the interface library makes one.
    SettingsContext* Context(HANDLE printer = nullptr) {
        printer = printer ? printer : printer_;
        SettingsContext* c = CtxCreateEx(printer, printer, nullptr, 0, kClientUi, 0, nullptr);
        EXPECT_NE(c, nullptr);
        if (c)
            contexts_.push_back(c);
        return c;
    }

    HANDLE Open(DWORD access) {
        HANDLE h = nullptr;
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
        EXPECT_TRUE(PrinterOpen(W("Office"), &h, &defaults));
        handles_.push_back(h);
        return h;
    }

    static uint64_t Value(SettingsContext* c, unsigned key) {
        return ItemGetValue(c, key, nullptr);
    }

    std::vector<BYTE> Data(const WCHAR* name) {
        DWORD type = 0, needed = 0;
        if (PrinterDataGet(printer_, name, &type, nullptr, 0, &needed) == ERROR_FILE_NOT_FOUND)
            return {};
        std::vector<BYTE> bytes(needed);
        PrinterDataGet(printer_, name, &type, bytes.data(), needed, &needed);
        return bytes;
    }

  private:
    std::vector<SettingsContext*> contexts_;
    std::vector<HANDLE> handles_;
};

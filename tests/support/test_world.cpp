#include "tests/support/test_world.h"

#include "common/base/printer_data.h"
#include "tests/support/paths.h"

#include "common/catalogue/settings_context.h"
#include "common/context/context.h"
#include "qorv/environment.h"
#include "qorv/machine.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

void TestMachineRoot::SetUp() {
    const char* previous = std::getenv("QORV_MACHINE_ROOT");
    previousRoot = previous ? previous : "";
    std::string error;
    root = qorv::MachineMakeTempRoot(&error);
    ASSERT_FALSE(root.empty()) << error;
}

void TestMachineRoot::TearDown() {
    if (!root.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    // Back to the machine the process had before the test.
    if (previousRoot.empty())
        ::unsetenv("QORV_MACHINE_ROOT");
    else
        ::setenv("QORV_MACHINE_ROOT", previousRoot.c_str(), 1);
    qorv::MachineResetRoot();
}

std::string TestMachineRoot::HostPath(const std::u16string& windowsPath) const {
    return qorv::MachineHostPath(windowsPath);
}

bool RootHolds(const std::string& root, const std::string& text) {
    std::string wide;
    for (char ch : text) {
        wide += ch;
        wide += '\0';
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_symlink() || !entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string& held = bytes.str();
        if (held.find(text) != std::string::npos || held.find(wide) != std::string::npos)
            return true;
    }
    return false;
}

std::string TreeSnapshot(const std::string& dir) {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        all += entry.path().string() + "\n";
        if (entry.is_symlink() || !entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        all += bytes.str() + "\n";
    }
    return all;
}

AsAdministrator::AsAdministrator() : previous_(qorv::env::IsAdministrator()) {
    qorv::env::SetAdministrator(true);
}

AsAdministrator::~AsAdministrator() {
    qorv::env::SetAdministrator(previous_);
}

HANDLE OpenPrinterAsAdministrator(const std::u16string& name) {
    const AsAdministrator administrator;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    EXPECT_TRUE(PrinterOpen(name.c_str(), &printer, &all)) << GetLastError();
    return printer;
}

void TestWorld::SetUp() {
    TestMachineRoot::SetUp();
    if (HasFatalFailure())
        return;
    std::string error;
    ASSERT_TRUE(
        qorv::MachineInstallModel(TestSourceDir() + "/models", TestBinDir(), "QK7700", u"", &error))
        << error;
    printerName = u"ZOPRA QK7700 QORV";
}

HANDLE TestWorld::OpenTestPrinter(DWORD access) {
    HANDLE printer = nullptr;
    if (access == 0) {
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (PrinterOpen(printerName.c_str(), &printer, &all))
            return printer;
        access = PRINTER_ACCESS_USE;
    }
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    EXPECT_TRUE(PrinterOpen(printerName.c_str(), &printer, &defaults)) << GetLastError();
    return printer;
}

void TestWorld::SetUpPrinterData() {
    HANDLE printer = OpenPrinterAsAdministrator(printerName);
    SettingsContext* ctx = CtxCreateEx(printer, printer, nullptr, 0, kClientUi, 0, nullptr);
    EXPECT_NE(ctx, nullptr);
    if (ctx)
        CtxRelease(ctx, kReleaseFree);
    ClosePrinter(printer);
}

std::vector<BYTE> PrinterInfo(HANDLE printer, DWORD level) {
    DWORD needed = 0;
    GetPrinterW(printer, level, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(printer, level, buffer.data(), needed, &needed))
        buffer.clear();
    return buffer;
}

std::vector<BYTE> DriverInfo(HANDLE printer, DWORD level) {
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, level, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterDriverW(printer, nullptr, level, buffer.data(), needed, &needed))
        buffer.clear();
    return buffer;
}

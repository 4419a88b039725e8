// The host-side machine: installing the project's models and the errors of a bad install.
#include "tests/support/paths.h"
#include "tests/support/test_world.h"

#include "qorv/machine.h"
#include "win/windows.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

qorv::PrinterSetup printerOf(const char16_t* name, const char16_t* driver) {
    qorv::PrinterSetup printer;
    printer.name = name;
    printer.driverName = driver;
    return printer;
}

// TestWorld sets up the machine, so the tests here find one printer without installing it
// themselves.
class ModelInstallTest : public TestWorld {};

TEST_F(ModelInstallTest, PrinterOfTheModelIsInstalled) {
    auto printers = qorv::MachineListPrinters();
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(printers[0].name, u"ZOPRA QK7700 QORV");
    EXPECT_EQ(printers[0].driverName, u"ZOPRA QK7700 QORV");

    HANDLE printer = OpenTestPrinter();
    std::vector<BYTE> buffer = DriverInfo(printer, 3);
    ASSERT_FALSE(buffer.empty());
    // The structure is only a view of the bytes in buffer, so buffer has to outlive every use of
    // driver below.
    const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
    // The spooler's paths lead to the installed files: the data file copied, the modules
    // linked to the built libraries under their Windows names.
    for (const char16_t* path : {driver->pDataFile, driver->pDriverPath, driver->pConfigFile}) {
        std::string host = HostPath(path);
        EXPECT_TRUE(std::filesystem::exists(host)) << host;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(HostPath(driver->pDriverPath)));
    EXPECT_EQ(std::u16string(driver->pDataFile),
              u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QK7700ZP.QDF");
    // Existing on the host is not enough: the same Windows path must also open through
    // CreateFileW, as a driver would open it.
    HANDLE file = CreateFileW(driver->pDataFile, GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    ClosePrinter(printer);
}

class BadInstallTest : public TestMachineRoot {};

TEST_F(BadInstallTest, ErrorsNameWhatIsWrong) {
    std::string models = root + "/models";
    std::filesystem::create_directories(models);
    // M1 is complete but its data file is not written yet, and NoName lacks DriverName. Each entry
    // therefore fails at a different check in the cases below.
    std::ofstream(models + "/drivers.ini") << "[M1]\r\nDriverName=Model One\r\nDataFile=M1.QDF\r\n"
                                              "DriverFile=qorvgr.dll\r\nConfigFile=qorvui.dll\r\n"
                                              "[NoName]\r\nDataFile=x\r\n";
    struct Case {
        const char* model;
        const char* message; // a part of the error
    };
    const Case cases[] = {
        {"QK9999", "unknown model 'QK9999' (models: M1, NoName)"},
        {"NoName", "has no DriverName"},
        {"M1", "model file M1.QDF is missing"},
    };
    for (const Case& c : cases) {
        // A new string for each case, so a message left by the case before cannot satisfy the
        // search.
        std::string error;
        EXPECT_FALSE(qorv::MachineInstallModel(models, TestBinDir(), c.model, u"", &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // With the data file in place, M1 gets past the "is missing" error and the next call reaches
    // the check of its modules.
    std::ofstream(models + "/M1.QDF") << "*FileVersion: 9.00\r\n";
    std::string error;
    EXPECT_FALSE(qorv::MachineInstallModel(models, root, "M1", u"", &error)); // no modules here
    // The ini file says qorvgr.dll, but the error names the host library that was looked for,
    // qorvgr.so.
    EXPECT_NE(error.find("qorvgr.so"), std::string::npos) << error;
    // This first success adds the printer Mine and installs the driver Model One. The calls below
    // need both: the repeat fails on the name, and the later printers refer to the driver.
    ASSERT_TRUE(qorv::MachineInstallModel(models, TestBinDir(), "M1", u"Mine", &error)) << error;
    EXPECT_FALSE(qorv::MachineInstallModel(models, TestBinDir(), "M1", u"Mine", &error));
    EXPECT_NE(error.find("already exists"), std::string::npos) << error;
    // Model One is installed by now, so the comma in the name is what gets this printer refused.
    EXPECT_FALSE(qorv::MachineAddPrinter(printerOf(u"bad,name", u"Model One"), &error));
    EXPECT_FALSE(qorv::MachineAddPrinter(printerOf(u"Other", u"No Such Driver"), &error));
    EXPECT_NE(error.find("is not installed"), std::string::npos) << error;
    EXPECT_TRUE(qorv::MachineAddPrinter(printerOf(u"\\\\srv\\queue", u"Model One"), &error))
        << error;
    auto printers = qorv::MachineListPrinters();
    // Mine and the \\srv\queue printer; the refused calls added nothing to the list.
    ASSERT_EQ(printers.size(), 2u);
    // The order of the list is left open, so either entry may be the connection.
    EXPECT_TRUE(printers[0].connection || printers[1].connection);
}

} // namespace

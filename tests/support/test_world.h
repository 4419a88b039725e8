// Fixtures that give a test its own simulated machine.
//   TestMachineRoot: an empty temporary machine root, removed after the test.
//   TestWorld: the same with the QK7700 driver installed from models/ (the built modules from
//   TestBinDir()) and one local printer of it, printerName.
#pragma once

#include "win/winspool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Spooler answers through the two-call protocol (size first, then the data); empty when the
// second call fails.
std::vector<BYTE> PrinterInfo(HANDLE printer, DWORD level);
std::vector<BYTE> DriverInfo(HANDLE printer, DWORD level);

// The bytes of a file, "" when it cannot be read.
std::string FileBytes(const std::filesystem::path& path);
// The bytes of a file of UTF-16 text: the byte-order mark, then each character low byte first.
std::string Utf16FileBytes(std::u16string_view text);
// Whether a file under a machine root holds the text, as ANSI or as UTF-16. The driver's
// modules are links to the build's own binaries and are not read.
bool RootHolds(const std::string& root, const std::string& text);
// Every entry below a host folder with the bytes of its files (links as names only), to tell that
// nothing there changed.
std::string TreeSnapshot(const std::string& dir);
// Every entry below a machine root by its path inside the root, with its kind, permissions and
// bytes (a link's target), and the machine settings of the process (version, user, computer,
// code page, locales): equal for two roots a driver call would leave in the same state.
std::string RootState(const std::string& root);
// Replaces the contents of the folder `to` by a copy of those of `from` (links as links,
// modification times kept).
void CopyRootContents(const std::string& from, const std::string& to);

// The caller counts as an administrator of the machine while this lives (as one who sets a
// printer up), then as before.
class AsAdministrator {
  public:
    AsAdministrator();
    ~AsAdministrator();
    AsAdministrator(const AsAdministrator&) = delete;
    AsAdministrator& operator=(const AsAdministrator&) = delete;

  private:
    bool previous_;
};

// Opens a printer with every right, as its administrator does; the handle keeps those rights
// whoever the caller is afterwards. Null (the test failed) when refused.
HANDLE OpenPrinterAsAdministrator(const std::u16string& name);

// Registers the print server's remote-configuration service on the machine, as its installer
// does (CMBIDI_FLG set under HKLM); the test fails when it cannot.
void InstallRemoteConfigService();

class TestMachineRoot : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // The host path of a Windows path in this root.
    std::string HostPath(const std::u16string& windowsPath) const;

    std::string root; // host folder of the machine root

  private:
    std::string previousRoot;
};

class TestWorld : public TestMachineRoot {
  protected:
    void SetUp() override;
    // Opens the printer (fails the test when it cannot); close with ClosePrinter. Without an
    // access, as a printers folder opens it: every right when the user is granted it, else the
    // right to print.
    HANDLE OpenTestPrinter(DWORD access = 0);
    // The printer as its set-up leaves it for its users: what a first context of its
    // administrator stores (the description's font lists among it) is in printer data.
    void SetUpPrinterData();
    // Installs a model of the driver from models/ with its printer "ZOPRA <model> QORV".
    void InstallModel(const char* model);

    std::u16string printerName; // "ZOPRA QK7700 QORV"
};

// What belongs to the simulated user and to the code page: HKEY_CURRENT_USER and the per-user
// device mode follow the current user; INI files are written in the ANSI code page.
#include "tests/support/test_world.h"

#include "qorv/environment.h"
#include "qorv/machine.h"
#include "win/windows.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace {

class PerUserTest : public TestMachineRoot {
  protected:
    // The user and the code page set by these tests belong to the whole process, so they are put
    // back before the next test.
    void TearDown() override {
        qorv::env::Reset();
        TestMachineRoot::TearDown();
    }
};

TEST_F(PerUserTest, CurrentUserKeysBelongToEachUser) {
    qorv::env::SetUser(u"Alice", false);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Qorv", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    ASSERT_EQ(RegSetValueExW(key, u"Seen", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_SUCCESS);
    RegCloseKey(key);

    // The key was stored under Alice, so the same path under HKEY_CURRENT_USER leads Bob to a
    // different place, where nothing exists.
    qorv::env::SetUser(u"Bob", false);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Qorv", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    qorv::env::SetUser(u"ALICE", false); // user names match without regard to case
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Qorv", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // The machine's keys, written by an administrator, are shared by all.
    qorv::env::SetAdministrator(true);
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Shared", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    qorv::env::SetUser(u"Bob", false);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Shared", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(PerUserTest, IniFilesAreWrittenInTheAnsiCodePage) {
    ASSERT_TRUE(qorv::env::SetCodePage(932));
    qorv::env::SetAdministrator(true); // the Windows folder takes only an administrator's writes
    // "テスト" in code page 932 is 83 65 83 58 83 67.
    ASSERT_TRUE(WritePrivateProfileStringW(u"\u8868", u"k", u"\u30c6\u30b9\u30c8", u"sjis.ini"));
    // Binary mode keeps the bytes as they are, since the comparison below includes the line ends.
    std::ifstream in(HostPath(u"C:\\Windows\\sjis.ini"), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // The section name ends in the byte 5C, the value of a backslash in ASCII, so it must be
    // handled as half of a character and not as a separator or an escape.
    EXPECT_EQ(bytes.str(), "[\x95\x5c]\r\nk=\x83\x65\x83\x58\x83\x67\r\n");
    WCHAR value[8];
    // Three characters come back from six bytes in the file, and the key K finds the entry written
    // as k.
    EXPECT_EQ(GetPrivateProfileStringW(u"\u8868", u"K", u"", value, 8, u"sjis.ini"), 3u);
    EXPECT_EQ(std::u16string(value), u"\u30c6\u30b9\u30c8");
}

class PerUserPrinterTest : public TestWorld {
  protected:
    void TearDown() override {
        qorv::env::Reset();
        TestWorld::TearDown();
    }
};

TEST_F(PerUserPrinterTest, EachUserHasOwnDeviceMode) {
    HANDLE printer = OpenTestPrinter();
    // All zero except dmSize and dmCopies, so dmDriverExtra is 0 and no private driver data is
    // expected after the structure.
    std::vector<BYTE> mode(sizeof(DEVMODEW), 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(mode.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmCopies = 5;
    // The handle was opened before the switch and stays in use for both users, so the user at the
    // time of each call decides whose device mode is meant, not the one who opened the printer.
    qorv::env::SetUser(u"Alice", false);
    PRINTER_INFO_9W info{dm};
    ASSERT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<BYTE*>(&info), 0));
    // Gives the copies in the current user's device mode, or 0 if that user has none. The number
    // is read out before buffer, which holds the structure, goes away.
    auto userCopies = [&] {
        std::vector<BYTE> buffer = PrinterInfo(printer, 9);
        EXPECT_FALSE(buffer.empty());
        const DEVMODEW* got = reinterpret_cast<PRINTER_INFO_9W*>(buffer.data())->pDevMode;
        return got ? static_cast<int>(got->dmCopies) : 0;
    };
    EXPECT_EQ(userCopies(), 5);
    qorv::env::SetUser(u"Bob", false);
    // Bob never set a device mode, so he gets none, not Alice's 5 copies.
    EXPECT_EQ(userCopies(), 0);
    ClosePrinter(printer);
}

TEST_F(PerUserPrinterTest, InstalledModulesLoadFromTheirWindowsPaths) {
    HANDLE printer = OpenTestPrinter();
    std::vector<BYTE> buffer = DriverInfo(printer, 2);
    ASSERT_FALSE(buffer.empty());
    const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
    for (const char16_t* path : {driver->pDriverPath, driver->pConfigFile}) {
        HMODULE module = LoadLibraryW(path);
        // EXPECT and not ASSERT, so a failed load still lets the other module be tried and the
        // printer be closed.
        EXPECT_NE(module, nullptr) << GetLastError();
        if (module)
            FreeLibrary(module);
    }
    ClosePrinter(printer);
}

} // namespace

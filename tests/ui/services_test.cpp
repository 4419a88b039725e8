// The interface library's services without a sheet: environment and locale checks, the
// client-side-rendering clean-up of INI files and job-code registry values, the lock data.
#include "tests/ui/ui_world.h"

#include "ui64/framework/client_rendering.h"
#include "ui64/framework/environment_checks.h"
#include "ui64/framework/frame.h"
#include "ui64/framework/library.h"
#include "ui64/framework/lock_data.h"

#include "common/catalogue/key_ids.h"
#include "common/context/context.h"
#include "common/settings/item_values.h"
#include "qorv/environment.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Drives the interface library's services directly: each test stages the state a service reads
// (printer registry data, an INI file, a reported Windows version) and then checks the returned
// number together with what was left behind. HostFile and Read work on the host file behind a
// Windows path, so the bytes a service leaves can be compared exactly. SetOs replaces the Windows
// version the services see. TearDown clears the environment and the context cache before the base
// class takes its world down, so that order has to stay.
class ServicesTest : public UiWorld {
  protected:
    void TearDown() override {
        qorv::env::Reset();
        CtxCachePurge(1);
        UiWorld::TearDown();
    }
    // Takes a Windows path and returns the host path, which Read needs to look at the file
    // afterwards. The stream is a temporary, so the file is closed before the service under test
    // opens it, and an existing file is replaced. Binary mode keeps CR LF pairs and UTF-16 bytes
    // as given.
    std::string HostFile(const std::u16string& path, const std::string& bytes) {
        const std::string host = HostPath(path);
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::ofstream(host, std::ios::binary) << bytes;
        return host;
    }
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    static std::string Read(const std::string& host) {
        std::ifstream in(host, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void SetOs(DWORD major, DWORD minor, WORD servicePack) {
        qorv::env::OsVersion v;
        v.major = major;
        v.minor = minor;
        v.servicePackMajor = servicePack;
        qorv::env::SetOsVersion(v);
    }
};

TEST_F(ServicesTest, RegionOfALanguage) {
    struct Case {
        WORD primary, sub, region;
    };
    // 0xFFFF is the answer when no row matches. Language 0x04 gives 17 for sub-language 1 and 16
    // for 2 or 0, while an unlisted 3 does not fall back to the row for 0.
    const Case cases[] = {
        {0x04, 1, 17},     {0x04, 2, 16}, {0x04, 0, 16},
        {0x04, 3, 0xFFFF}, {0x09, 0, 1},  {0x09, 1, 0xFFFF}, // no row of its own for a sub-language
        {0x7F, 0, 0xFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItemRegionFromLanguage(c.primary, c.sub), c.region) << c.primary << "/" << c.sub;
    // An LCID carries the primary language in its low ten bits and the sub-language above them:
    // 0x0804 splits into 0x04 and 2, the pair that gives 16 in the table.
    EXPECT_EQ(ItemRegionFromLcid(0x0804), 16);
}

TEST_F(ServicesTest, WindowsVersionTests) {
    struct Case {
        DWORD major, minor;
        WORD sp;
        int preSp4, sp4;
    };
    // Windows 2000 is version 5.0, so only the first two rows may answer yes, split between
    // service packs 3 and 4. The 5.1 row has a service pack below 4 and still answers no to both,
    // so the version has to be checked along with the service pack.
    const Case cases[] = {{5, 0, 3, 1, 0}, {5, 0, 4, 0, 1}, {5, 1, 2, 0, 0}, {10, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        SetOs(c.major, c.minor, c.sp);
        EXPECT_EQ(EnvIsWin2000PreSp4(), c.preSp4) << c.major << "." << c.minor << " " << c.sp;
        EXPECT_EQ(EnvIsWin2000Sp4(), c.sp4) << c.major << "." << c.minor << " " << c.sp;
    }
}

TEST_F(ServicesTest, PrinterNameChange) {
    HANDLE printer = OpenTestPrinter();
    std::vector<BYTE> infoBytes = PrinterInfo(printer, 2);
    // Points into infoBytes, which therefore has to live as long as info is used.
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(infoBytes.data());
    // Turns a string into REG_SZ data, terminating zero included: "Client" has six characters and
    // becomes 14 bytes.
    auto text = [](const std::u16string& s) {
        std::vector<uint8_t> b(reinterpret_cast<const uint8_t*>(s.c_str()),
                               reinterpret_cast<const uint8_t*>(s.c_str()) + (s.size() + 1) * 2);
        return b;
    };
    EXPECT_EQ(UiHasPrinterNameChanged(printer, nullptr), 0);
    EXPECT_EQ(UiHasPrinterNameChanged(printer, info), 1); // never recorded
    SetData(u"QORVPrinterName", REG_SZ, text(u"zopra qk7700 qorv"));
    EXPECT_EQ(UiHasPrinterNameChanged(printer, info), 0); // the same in another case
    SetData(u"QORVPrinterName", REG_SZ, text(u"Old Name"));
    EXPECT_EQ(UiHasPrinterNameChanged(printer, info), 1);
    // The recorded name is still "Old Name", yet the answer drops to 0: a ClientName value
    // overrides the comparison.
    SetData(u"ClientName", REG_SZ, text(u"Client"));
    EXPECT_EQ(UiHasPrinterNameChanged(printer, info), 0);
    DWORD value = 0;
    EXPECT_EQ(UiIsAdminChangeSet(printer, &value), 0);
    // The four bytes are a little-endian DWORD, so they read back as 2. The return value only says
    // that the data was found; the number itself comes through the pointer.
    SetData(u"AdminChange", REG_BINARY, {2, 0, 0, 0});
    EXPECT_EQ(UiIsAdminChangeSet(printer, &value), 1);
    EXPECT_EQ(value, 2u);
    ClosePrinter(printer);
}

TEST_F(ServicesTest, UserFileIsEmptyRatherThanCut) {
    HANDLE printer = OpenTestPrinter();
    WCHAR dir[MAX_PATH] = {};
    WCHAR path[MAX_PATH] = {};
    // An empty file name yields just the folder part, which gives its length without assuming
    // where the folder lies.
    PathMakeUserFileForPrinter(path, MAX_PATH, u"", printer);
    const size_t folder = std::u16string(path).size(); // the folder and its backslash
    ASSERT_GT(folder, 1u);
    // Saved now because the calls below reuse path as their output buffer. dir starts zeroed, so
    // the copied part is already terminated.
    std::copy(path, path + folder, dir);
    const std::u16string name = u"file.ini";
    // The buffer size counts the terminating zero. With a folder part of 20 characters, "file.ini"
    // needs 20 + 8 + 1 = 29; at 28 the result is an empty string, not a shortened path that would
    // name another file.
    const DWORD exact = static_cast<DWORD>(folder + name.size() + 1);
    EXPECT_EQ(std::u16string(PathMakeUserFileForPrinter(path, exact, name.c_str(), printer)),
              std::u16string(dir) + name);
    EXPECT_EQ(std::u16string(PathMakeUserFileForPrinter(path, exact - 1, name.c_str(), printer)),
              u"");
    ClosePrinter(printer);
}

TEST_F(ServicesTest, FileReadFlag) {
    const std::u16string ini = u"C:\\flags.ini";
    // A stored 32767 reads as 0, just as a missing key does, so it never counts as a set flag.
    HostFile(ini, "[s]\r\nzero=0\r\none=1\r\ndefault=32767\r\n");
    EXPECT_EQ(SetFileReadFlag(ini.c_str(), u"s", u"one"), 1);
    EXPECT_EQ(SetFileReadFlag(ini.c_str(), u"s", u"zero"), 0);
    EXPECT_EQ(SetFileReadFlag(ini.c_str(), u"s", u"default"), 0);
    EXPECT_EQ(SetFileReadFlag(ini.c_str(), u"s", u"missing"), 0);
    EXPECT_EQ(SetFileReadFlag(ini.c_str(), nullptr, u"one"), 0);
}

TEST_F(ServicesTest, ClientRenderingSectionsAreDropped) {
    struct Case {
        const char* name;
        std::string in, out;
    };
    // A dropped section runs from its header to the next line that starts a section, or to the end
    // of the file. The byte 0x5B is '[' in ASCII but also the high byte of U+5B57 and the second
    // byte of the pair 0x83 0x5B, so a search that ignores character boundaries would end the
    // section too early.
    const Case cases[] = {
        {"UTF-16 text", Utf16FileBytes(u"[A]\r\nx=1\r\n[\\\\CSR|srv|p]\r\ny=2\r\n[B]\r\nz=3\r\n"),
         Utf16FileBytes(u"[A]\r\nx=1\r\n[B]\r\nz=3\r\n")},
        {"a UTF-16 character holding the byte of '[' does not end it",
         Utf16FileBytes(u"[\\\\CSR|p]\r\nn=\u5B57\r\n[\u6771]\r\nz=3\r\n"),
         Utf16FileBytes(u"[\u6771]\r\nz=3\r\n")},
        {"dropped between two", "[A]\r\nx=1\r\n[\\\\CSR|srv|p]\r\ny=2\r\n[B]\r\nz=3\r\n",
         "[A]\r\nx=1\r\n[B]\r\nz=3\r\n"},
        {"dropped to the end", "[A]\r\nx=1\r\n[\\\\CSR|p]\r\ny=2\r\n", "[A]\r\nx=1\r\n"},
        {"a trail byte '[' does not end it", "[\\\\CSR|p]\r\nn=\x83[x\r\n[B]\r\nz=3\r\n",
         "[B]\r\nz=3\r\n"},
        {"lower case prefix stays", "[\\\\csr|p]\r\ny=2\r\n", "[\\\\csr|p]\r\ny=2\r\n"},
    };
    ASSERT_TRUE(CreateDirectoryW(u"C:\\work", nullptr)); // a plain user changes no root file
    for (const Case& c : cases) {
        const std::string host = HostFile(u"C:\\work\\csr.ini", c.in);
        // The result is 1 even for the lower-case section, where nothing is removed: it reports
        // that the file was processed, not that a section was found.
        EXPECT_EQ(SetupRemoveCsrSections(u"C:\\work\\csr.ini"), 1) << c.name;
        EXPECT_EQ(Read(host), c.out) << c.name;
    }
    EXPECT_EQ(SetupRemoveCsrSections(u"C:\\work\\missing.ini"), 0);
}

TEST_F(ServicesTest, CorrectionWithoutSettingsFilesLeavesTheMarker) {
    HANDLE printer = OpenTestPrinter();
    std::vector<BYTE> infoBytes = PrinterInfo(printer, 2);
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(infoBytes.data());
    WCHAR ini[MAX_PATH] = {};
    ASSERT_EQ(PathGetSettingsIniForPrinterEx(ini, 0, printer, info), 1);
    const std::string host = HostPath(ini);
    EXPECT_EQ(SetupNeedsCsrIniCorrection(printer, info, 0), 0); // no INI yet
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host, std::ios::binary) << "[\\\\CSR|p]\r\ny=2\r\n[P]\r\nz=3\r\n";
    // 2 means a correction is due.
    EXPECT_EQ(SetupNeedsCsrIniCorrection(printer, info, 0), 2);
    // Returns 0 here although the section does get removed, and 0 again below when the marker is
    // written too, so the outcome has to be read from the file and from
    // SetupNeedsCsrIniCorrection.
    EXPECT_EQ(SetupCorrectCsrIni(printer, info, 0, 1), 0);
    EXPECT_EQ(Read(host), "[P]\r\nz=3\r\n");
    // The INI no longer holds such a section, yet the answer stays 2: it is the marker that
    // settles the question, not the absence of sections.
    EXPECT_EQ(SetupNeedsCsrIniCorrection(printer, info, 0), 2); // no ".rsr" file: no marker
    // With a settings file beside it the marker is written.
    std::ofstream(std::filesystem::path(host).parent_path() / "qorvA.rsr", std::ios::binary)
        << "[\\\\CSR|p]\r\n";
    EXPECT_EQ(SetupCorrectCsrIni(printer, info, 0, 1), 0);
    EXPECT_EQ(SetupNeedsCsrIniCorrection(printer, info, 0), 0);
    ClosePrinter(printer);
}

TEST_F(ServicesTest, JobCodeValuesOfClientRenderingPrintersAreDeleted) {
    const std::u16string key = u"SOFTWARE\\TOLVA\\JOBCODE\\JCUserID";
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &h, nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    // Two names match, so a deletion loop that stops after the first, or skips an entry when the
    // indexes move up, would leave one behind. The lower-case name has to survive because the
    // prefix is matched by case.
    for (const char16_t* name : {u"\\\\CSR|a", u"Office", u"\\\\CSR|b", u"\\\\csr|c"})
        RegSetValueExW(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    EXPECT_EQ(SetupDeleteCsrValues(key.c_str(), HKEY_CURRENT_USER), 1);
    std::vector<std::u16string> left;
    for (DWORD i = 0;; ++i) {
        WCHAR name[64];
        // RegEnumValueW takes the buffer size here and overwrites it with the name's length, so it
        // must be set afresh on each pass.
        DWORD chars = 64;
        if (RegEnumValueW(h, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        left.emplace_back(name);
    }
    RegCloseKey(h);
    // Enumeration order is not guaranteed, so the names are sorted before comparing; 'O' (0x4F)
    // comes before the backslash (0x5C).
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::u16string>{u"Office", u"\\\\csr|c"}));
    EXPECT_EQ(SetupDeleteCsrValues(u"SOFTWARE\\TOLVA\\JOBCODE\\Missing", HKEY_CURRENT_USER), 0);
    EXPECT_EQ(SetupDeleteRegValue(key.c_str(), HKEY_CURRENT_USER, u"Office"), 1);
    EXPECT_EQ(SetupDeleteRegValue(key.c_str(), HKEY_CURRENT_USER, u"Office"), 0);
}

TEST_F(ServicesTest, ExportBracketTestsHoldFromVistaOn) {
    HANDLE printer = OpenTestPrinter();
    EXPECT_EQ(UiLacksPublishedPrinterName(printer), 0);
    EXPECT_EQ(UiIsClientRenderingPrinter(printer, nullptr), 0);
    PRINTER_INFO_2W csr{};
    // Lower case is accepted here, unlike in the removal of INI sections and registry values,
    // which leaves lower-case names alone.
    csr.pPrinterName = const_cast<LPWSTR>(u"\\\\csr|server|Office");
    EXPECT_EQ(UiIsClientRenderingPrinter(printer, &csr), 1);
    // Version 5.1 lies below Vista's 6.0, so the very name that was recognised above is now
    // refused.
    SetOs(5, 1, 2);
    EXPECT_EQ(UiIsClientRenderingPrinter(printer, &csr), 0);
    EXPECT_EQ(UiLacksPublishedPrinterName(nullptr), 0);
    ClosePrinter(printer);
}

TEST_F(ServicesTest, LockData) {
    HANDLE printer = OpenPrinterAsAdministrator(printerName); // the administrator's lock data
    // An arbitrary non-zero start value, so that a failed read which cleared the buffer would
    // show.
    BYTE byte = 0x55;
    EXPECT_EQ(StoreReadLockInfoBit(printer, &byte, Key::rdmLock000InfoBitTray), 0);
    EXPECT_EQ(StoreReadLockInfoBit(printer, &byte, Key::rdmLock000InfoBitDefault), 0);
    EXPECT_EQ(byte, 0x55); // a failed read leaves the buffer
    EXPECT_EQ(StoreReadLockInfoBit(printer, nullptr, Key::rdmLock000InfoBitDefault), 0);
    SetData(u"rdmLock001InfoBit", REG_BINARY, {0x01});
    EXPECT_EQ(StoreReadLockInfoBit(printer, &byte, Key::rdmLock001InfoBitColor), 1);
    EXPECT_EQ(byte, 0x01);

    SettingsContext* ctx = UiCtxCreate(printer, kClientUi, nullptr, nullptr);
    ASSERT_TRUE(ctx);
    EXPECT_EQ(StoreWriteLockData(printer, ctx), 1); // nothing locked, nothing written
    EXPECT_TRUE(Data(u"LockTrayData").empty());
    // Each lock bit decides whether its setting's value is written: the tray bit goes with
    // dmDefaultSource and the duplex bit with rdmDuplexType. The values are stored as
    // little-endian DWORDs, so 7 becomes {7, 0, 0, 0}.
    ItemSetValue(ctx, Key::rdmLock000InfoBitTray, 1);
    ItemSetValue(ctx, Key::rdmLock000InfoBitDuplex, 1);
    ItemSetValue(ctx, Key::dmDefaultSource, 7);
    ItemSetValue(ctx, Key::rdmDuplexType, 2);
    HANDLE closed = OpenTestPrinter();
    ClosePrinter(closed); // every write through it fails: the first ends the run
    EXPECT_EQ(StoreWriteLockData(closed, ctx), 0);
    // Read by printer name, not through the closed handle, so an empty result shows that the
    // failed run stored nothing for duplex.
    EXPECT_TRUE(Data(u"LockDuplexTypeData").empty());
    EXPECT_EQ(StoreWriteLockData(printer, ctx), 1);
    EXPECT_EQ(Data(u"LockTrayData"), (std::vector<BYTE>{7, 0, 0, 0}));
    EXPECT_EQ(Data(u"LockDuplexTypeData"), (std::vector<BYTE>{2, 0, 0, 0}));
    // The media bit was never set, so a successful run still writes no media data.
    EXPECT_TRUE(Data(u"LockMediaData").empty());
    CtxRelease(ctx, kReleaseFree);
    ClosePrinter(printer);
}

} // namespace

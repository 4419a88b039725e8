/*
 * Checks the queries that describe a printer: information blocks, cached names, driver folders,
 * qualified and resolved queue names, and the paths of the INI and resource files. The tests ask
 * either through the fixture's raw handle printer_, which answers to "Office", or through a
 * SettingsContext from Context(). Expected paths are built from GetSystemDirectoryW and
 * qorv::MachineDriverFolder(). Several tests change the test machine's state (printer data, OS
 * version, registry) and ask again to see the answer follow.
 */
#include "common/base/printer_data.h"
#include "common/catalogue/key_ids.h"
#include "common/settings/item_values.h"
#include "common/storage/environment.h"

#include "tests/support/storage_fixture.h"
#include "tests/support/test_world.h"

#include <string>
#include <vector>

TEST_F(StorageTest, PrinterInformationBlocksUseTheSizeProtocol) {
    auto* info = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer_, 2));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(std::u16string(info->pPrinterName), u"Office");
    EXPECT_EQ(std::u16string(info->pDriverName), u"ZOPRA QK7700 QORV");
    // The name pointers of a PRINTER_INFO_2W point into the same block, so both names are copied
    // out before the caller frees it.
    EnvFree(info);
    auto* driver = static_cast<DRIVER_INFO_3W*>(EnvGetPrinterDriverInfo(printer_, 3));
    ASSERT_NE(driver, nullptr);
    EnvFree(driver);
    EXPECT_EQ(EnvGetPrinterInfo(nullptr, 2), nullptr);
    EXPECT_EQ(EnvIsConnectionPrinter(printer_), 0);
}

// The answer comes whole whether it fits the first block offered or needs the size query's
// second call: a comment long enough takes the answer past 8 KB.
TEST_F(StorageTest, PrinterInformationOfAnySizeComesWhole) {
    for (size_t commentChars : {size_t{10}, size_t{6000}}) {
        SCOPED_TRACE(commentChars);
        DWORD needed = 0;
        // The call without a buffer is expected to fail; it is made for the size it leaves in
        // needed.
        GetPrinterW(printer_, 2, nullptr, 0, &needed);
        std::vector<BYTE> current(needed);
        ASSERT_TRUE(GetPrinterW(printer_, 2, current.data(), needed, &needed));
        auto* change = reinterpret_cast<PRINTER_INFO_2W*>(current.data());
        std::u16string comment(commentChars, u'c');
        // Only the comment changes; the other fields keep what was just read. At two bytes a
        // character, 10 characters add 20 bytes and 6000 add 12000, more than 8 KB by themselves.
        // Both comment and current must live until SetPrinterW has run.
        change->pComment = comment.data();
        HANDLE administrator = OpenPrinterAsAdministrator(u"Office");
        ASSERT_TRUE(SetPrinterW(administrator, 2, current.data(), 0));
        ClosePrinter(administrator);
        // The size is asked again because the new comment changed it; EnvGetPrinterInfo must
        // report this same number.
        GetPrinterW(printer_, 2, nullptr, 0, &needed);
        DWORD size = 0;
        auto* info = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer_, 2, &size));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(size, needed);
        EXPECT_EQ(std::u16string(info->pComment), comment);
        EXPECT_EQ(std::u16string(info->pPrinterName), u"Office");
        EnvFree(info);
    }
}

TEST_F(StorageTest, ContextCachesNamesAndAttributes) {
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(std::u16string(EnvGetDriverName(ctx)), u"ZOPRA QK7700 QORV");
    EXPECT_EQ(std::u16string(EnvGetPrinterName(ctx)), u"Office");
    EXPECT_EQ(std::u16string(EnvGetDeviceName(ctx)), u"Office");
    EXPECT_EQ(EnvIsConnection(ctx), 0);
    EXPECT_EQ(EnvTestPrinterAttributes(0x40, ctx), 1); // PRINTER_ATTRIBUTE_LOCAL
    // 0x2 is PRINTER_ATTRIBUTE_DIRECT, which this printer does not have.
    EXPECT_EQ(EnvTestPrinterAttributes(0x2, ctx), 0);
}

TEST_F(StorageTest, DriverFolderAndItsFallback) {
    WCHAR dir[MAX_PATH] = {};
    PathGetDriverDirForPrinter(printer_, dir);
    EXPECT_EQ(std::u16string(dir), std::u16string(qorv::MachineDriverFolder()) + u"\\");
    // dir still holds the first answer, so the comparison below also shows that the call without a
    // printer overwrites it.
    PathGetDriverDirForPrinter(nullptr, dir);
    WCHAR sys[MAX_PATH] = {};
    GetSystemDirectoryW(sys, MAX_PATH);
    // A 64-bit driver falls back to the 64-bit driver folder.
    EXPECT_EQ(std::u16string(dir), std::u16string(sys) + u"\\spool\\drivers\\x64\\3\\");
}

TEST_F(StorageTest, QualifiedNamesFromDsSpooler) {
    // These two values are the parts of the qualified name: "\\" + "srv" + "\" + "Queue".
    SetPrinterText(u"DsSpooler", u"shortServerName", u"srv");
    SetPrinterText(u"DsSpooler", u"printerName", u"Queue");
    struct Case {
        std::u16string name;
        // Capacity in characters, terminator included. "\\srv\Queue" has 11 characters and needs
        // 12, so a size of 11 leaves no room for it.
        DWORD size;
        std::u16string expected;
    } cases[] = {
        {u"\\\\long.example\\Office", 261, u"\\\\srv\\Queue"},
        {u"Office", 261, u"Office"}, // only names beginning with "\\"
        {u"\\\\long.example\\Office", 11, u"\\\\long.example\\Office"}, // no room: left alone
    };
    for (const Case& c : cases) {
        WCHAR name[300] = {};
        // The start name must itself fit the stated size: with 11 it is cut to the ten characters
        // "\\long.exa", and the expected text is cut the same way below.
        std::u16string start = c.name.substr(0, c.size - 1);
        std::copy(start.begin(), start.end(), name);
        EnvQualifyPrinterName(printer_, name, c.size);
        EXPECT_EQ(std::u16string(name), c.expected.substr(0, c.size - 1)) << int(c.size);
    }
    qorv::env::OsVersion xp;
    xp.major = 5;
    xp.minor = 1;
    // Under version 5.1 the name stays as it is, although the two DsSpooler values are still set
    // and 64 characters are room enough.
    qorv::env::SetOsVersion(xp);
    WCHAR name[64] = u"\\\\long.example\\Office";
    EnvQualifyPrinterName(printer_, name, 64);
    EXPECT_EQ(std::u16string(name), u"\\\\long.example\\Office");
}

TEST_F(StorageTest, ClientSideRenderingNames) {
    std::string error;
    AddPrinter(u"\\\\CSR|srv\\Queue");
    HANDLE csr = nullptr;
    ASSERT_TRUE(PrinterOpen(W("\\\\CSR|srv\\Queue"), &csr, nullptr));
    // "Remote" is six characters and a terminator, two bytes each: 14 bytes.
    std::vector<uint8_t> bytes(14);
    std::memcpy(bytes.data(), u"Remote", 14);
    ASSERT_TRUE(qorv::MachineSetPrinterData(u"\\\\CSR|srv\\Queue", u"DsSpooler", u"printerName",
                                            REG_SZ, bytes, &error))
        << error;
    WCHAR dst[261] = {};
    ASSERT_NE(EnvResolveCsrName(csr, dst, 261, nullptr), nullptr);
    // The server is what follows "CSR|" in the queue's name, and the last part comes from the
    // printerName value instead of "Queue".
    EXPECT_EQ(std::u16string(dst), u"\\\\srv\\Remote");
    // A plain local printer keeps the destination untouched.
    WCHAR local[261] = u"unchanged";
    EnvResolveCsrName(printer_, local, 261, nullptr);
    EXPECT_EQ(std::u16string(local), u"unchanged");
    ClosePrinter(csr);
}

TEST_F(StorageTest, SettingsIniLiesInTheSharedFolderOrTheRegistryFolder) {
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    WCHAR sys[MAX_PATH] = {};
    GetSystemDirectoryW(sys, MAX_PATH);
    // The first three characters of the system folder are its drive root, such as "C:\".
    const std::u16string drive(sys, 3);
    EXPECT_EQ(std::u16string(PathGetSettingsIni(ctx)), drive + u"_qorv\\qorvdrv.ini");

    HKEY key = nullptr;
    qorv::env::SetAdministrator(true); // the installer writes the machine's keys
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TOLVA\\QorvDrv", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string folder = u"D:\\Shared";
    // The registry wants the size in bytes with the terminator: nine characters of "D:\Shared"
    // plus one, times two, is 20.
    RegSetValueExW(key, u"_QORVDirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>((folder.size() + 1) * 2));
    RegCloseKey(key);
    qorv::env::SetAdministrator(false);
    // The same context gave the default folder a moment ago, so the answer must follow the
    // registry and not be kept from the first call.
    EXPECT_EQ(std::u16string(PathGetSettingsIni(ctx)), u"D:\\Shared\\qorvdrv.ini");
    // The model's INI stays in the driver folder; the shared folder set above does not move it.
    EXPECT_EQ(std::u16string(PathGetModelIni(ctx)),
              std::u16string(qorv::MachineDriverFolder()) + u"\\qorvapi.ini");
}

TEST_F(StorageTest, RegionResourceLibraryTakesTheRegionCode) {
    SettingsContext* ctx = Context(1); // with the description, which names "QK7RESus.DLL"
    ASSERT_NE(ctx, nullptr);
    ASSERT_NE(ctx->descImage, nullptr);
    const std::u16string folder = std::u16string(qorv::MachineDriverFolder()) + u"\\";
    struct Case {
        uint64_t languageId;
        const char16_t* library;
    } cases[] = {{6, u"QK7RESfr.DLL"}, {1, u"QK7RESus.DLL"}, {0, u"QK7RESjp.DLL"}};
    // Only the two letters before ".DLL" vary: language 6 turns "QK7RESus.DLL" into
    // "QK7RESfr.DLL". The same context serves all rows, so the name must be worked out from the
    // item's present value.
    for (const Case& c : cases) {
        ASSERT_TRUE(ItemSetValue(ctx, Key::rdmLanguageID, c.languageId));
        EXPECT_EQ(std::u16string(PathGetRegionResource(ctx)), folder + c.library);
    }
    // The help file names the region of its own; without one it is "us".
    EXPECT_EQ(std::u16string(EnvGetHelpRegionCode(ctx)), u"us");
}

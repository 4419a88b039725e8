// Device-mode conversion as the spooler calls it: the size contract of the three modes, the
// driver default that sets a new printer up, the upgrade of a printer's stored settings, and a
// conversion for a printer never set up.
#include "tests/ui/ui_world.h"

#include "common/base/printer_data.h"
#include "common/settings/devmode.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

class ConvertTest : public UiWorld {
  protected:
    // The printer's driver folder, ending in "\".
    std::u16string DriverFolder() {
        const std::u16string config = ConfigFile();
        return config.substr(0, config.rfind(u'\\') + 1);
    }
    std::string Read(const std::u16string& path) {
        std::ifstream in(HostPath(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::u16string Value(const std::u16string& file, const WCHAR* section,
                                const WCHAR* key) {
        WCHAR text[300] = {};
        GetPrivateProfileStringW(section, key, u"<none>", text, 300, file.c_str());
        return text;
    }
    static constexpr const WCHAR* kDatabase = u"C:\\Windows\\System32\\tolvadb.ini";
    static constexpr const WCHAR* kSharedIni = u"C:\\_qorv\\qorvdrv.ini";
};

TEST_F(ConvertTest, SizeContract) {
    struct Case {
        const char* name;
        DWORD mode;
        LONG size;
        bool output;
        DWORD error;  // the last error after a FALSE answer
        LONG sizeOut; // *size afterwards
    };
    const Case cases[] = {
        {"default one byte short", CDM_DRIVER_DEFAULT, 1235, true, ERROR_INSUFFICIENT_BUFFER, 1236},
        {"default without output", CDM_DRIVER_DEFAULT, 4096, false, ERROR_INSUFFICIENT_BUFFER,
         1236},
        {"3.51 one byte short", CDM_CONVERT351, 1203, true, ERROR_INSUFFICIENT_BUFFER, 1204},
        {"3.51 without output", CDM_CONVERT351, 4096, false, ERROR_INSUFFICIENT_BUFFER, 1204},
        {"convert without output", CDM_CONVERT, 4096, false, ERROR_INVALID_PARAMETER, 4096},
        {"convert below the header", CDM_CONVERT, 60, true, ERROR_INVALID_PARAMETER, 60},
        {"convert below the output's sizes", CDM_CONVERT, 1235, true, ERROR_INVALID_PARAMETER,
         1235},
    };
    std::vector<BYTE> in = InstallDriverDefault();
    for (const Case& c : cases) {
        std::vector<BYTE> out(in);
        LONG size = c.size;
        SetLastError(0);
        EXPECT_FALSE(Convert(printerName, reinterpret_cast<DEVMODEW*>(in.data()),
                             c.output ? reinterpret_cast<DEVMODEW*>(out.data()) : nullptr, &size,
                             c.mode))
            << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
        EXPECT_EQ(size, c.sizeOut) << c.name;
    }
    SetLastError(0);
    std::vector<BYTE> out(in);
    EXPECT_FALSE(Convert(printerName, reinterpret_cast<DEVMODEW*>(in.data()),
                         reinterpret_cast<DEVMODEW*>(out.data()), nullptr, CDM_CONVERT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A mode without a contract fails and leaves the last error alone.
    LONG size = 1236;
    SetLastError(77);
    EXPECT_FALSE(Convert(printerName, reinterpret_cast<DEVMODEW*>(in.data()),
                         reinterpret_cast<DEVMODEW*>(out.data()), &size, 3));
    EXPECT_EQ(GetLastError(), 77u);
}

TEST_F(ConvertTest, To351LayoutWritesTheOldHeader) {
    std::vector<BYTE> in = InstallDriverDefault();
    std::vector<BYTE> out(1300, 0xEE);
    LONG size = static_cast<LONG>(out.size());
    ASSERT_TRUE(Convert(printerName, reinterpret_cast<DEVMODEW*>(in.data()),
                        reinterpret_cast<DEVMODEW*>(out.data()), &size, CDM_CONVERT351));
    EXPECT_EQ(size, 1204);
    const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
    EXPECT_EQ(dm->dmSpecVersion, 0x320);
    EXPECT_EQ(dm->dmSize, 188);
    EXPECT_EQ(dm->dmDriverVersion, 0x350);
    EXPECT_EQ(dm->dmDriverExtra, 1016);
    // The private part follows the 188-byte public part whole (its area offsets in their own
    // place, the settings behind them untouched) and nothing is written past it.
    for (size_t i = 0; i < 1016; ++i)
        ASSERT_EQ(out[188 + i], in[220 + i]) << "private byte " << i;
    EXPECT_EQ(out[1204], 0xEE);
}

TEST_F(ConvertTest, DriverDefaultSetsUpTheNewPrinter) {
    EXPECT_TRUE(Data(u"QORVPrinterName").empty());
    const AsAdministrator administrator; // the spooler adding the printer
    std::vector<BYTE> out(1236 + 16, 0xEE);
    LONG size = 1236 + 16;
    ASSERT_TRUE(Convert(printerName, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size,
                        CDM_DRIVER_DEFAULT));
    EXPECT_EQ(size, 1236);
    EXPECT_TRUE(DmIsOwnDevmode(out.data()));
    EXPECT_EQ(out[1236], 0xEE);
    const std::vector<BYTE> recorded = Data(u"QORVPrinterName");
    ASSERT_EQ(recorded.size(), (printerName.size() + 1) * 2);
    EXPECT_EQ(std::memcmp(recorded.data(), printerName.c_str(), recorded.size()), 0);
}

TEST_F(ConvertTest, ConvertForAPrinterNeverSetUpTouchesNothingStored) {
    std::vector<BYTE> in = InstallDriverDefault();
    const std::string ini = HostPath(u"C:\\_qorv\\qorvdrv.ini");
    std::filesystem::remove(ini);
    HANDLE printer = OpenPrinterAsAdministrator(printerName);
    PrinterDataSet(printer, u"QORVPrinterName", REG_SZ, reinterpret_cast<const BYTE*>(u"x"), 4);
    ClosePrinter(printer);

    std::vector<BYTE> out(1236);
    auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
    dm->dmSize = 220;
    dm->dmDriverExtra = 1016;
    LONG size = 1236;
    const AsAdministrator administrator; // the spooler converting the printer's stored settings
    ASSERT_TRUE(
        Convert(printerName, reinterpret_cast<DEVMODEW*>(in.data()), dm, &size, CDM_CONVERT));
    EXPECT_EQ(size, 1236);
    EXPECT_EQ(std::memcmp(out.data() + 72, in.data() + 72, 1236 - 72), 0);
    EXPECT_FALSE(std::filesystem::exists(ini));
    EXPECT_EQ(Data(u"QORVPrinterName").size(), 4u); // not rewritten
}

TEST_F(ConvertTest, InstallRegistersTheModelAndSplitsTheDefaultFiles) {
    // The model INI names a default list whose master file holds the listed file's sections.
    const std::u16string driver = DriverFolder();
    const std::u16string list = driver + u"qdefault.ini";
    const std::u16string master = driver + u"qmaster.ini";
    {
        const AsAdministrator administrator; // the driver folder is read-only to a plain user
        WritePrivateProfileStringW(u"us", u"DefaultRst", u"qdefault.ini",
                                   (driver + u"qorvapi.ini").c_str());
        WritePrivateProfileStringW(u"us", u"Deficonfiles0", u"qmaster.ini", list.c_str());
        WritePrivateProfileStringW(u"us", u"NumDeficonfiles", u"1", list.c_str());
        WritePrivateProfileStringW(u"us", u"Deficonfiles1", u"office.rsd", list.c_str());
        WritePrivateProfileStringW(u"conditionoffice.rsd", u"c", u"1", master.c_str());
        WritePrivateProfileStringW(u"disableoffice.rsd", u"d", u"2", master.c_str());
        WritePrivateProfileStringW(u"usoffice.rsd", u"setname", u"Office", master.c_str());
    }
    InstallDriverDefault();
    const std::u16string office = driver + u"office.rsd";
    EXPECT_EQ(Value(office, u"condition", u"c"), u"1") << Read(office);
    EXPECT_EQ(Value(office, u"disable", u"d"), u"2") << Read(office);
    EXPECT_EQ(Value(office, u"us", u"setname"), u"Office") << Read(office);
    // The local printer's model has its entry in the model database.
    EXPECT_EQ(Value(kDatabase, u"ZOPRA QK7700", u"ResDll"), u"QK770d64.dll") << Read(kDatabase);
}

TEST_F(ConvertTest, UpgradeRefreshesTheListsAndTheModelDatabase) {
    struct Case {
        const char* name;
        DWORD version;     // the private version of the device mode converted
        bool listsRefresh; // install keys of an update: "PresetRefresh" = 1
    };
    const Case cases[] = {{"older minor version", 321, true}, {"same version", 322, false}};
    std::vector<BYTE> in = InstallDriverDefault();
    const AsAdministrator administrator; // the spooler after a driver update
    for (const Case& c : cases) {
        std::memcpy(&in[220 + 137], &c.version, 4);
        WritePrivateProfileStringW(printerName.c_str(), u"PresetRefresh", u"0", kSharedIni);
        WritePrivateProfileStringW(u"ZOPRA QK7700", u"ResDll", u"old.dll", kDatabase);
        std::vector<BYTE> out(in);
        LONG size = 1236;
        ASSERT_TRUE(Convert(printerName, reinterpret_cast<DEVMODEW*>(in.data()),
                            reinterpret_cast<DEVMODEW*>(out.data()), &size, CDM_CONVERT))
            << c.name;
        EXPECT_EQ(Value(kSharedIni, printerName.c_str(), u"PresetRefresh"),
                  c.listsRefresh ? u"1" : u"0")
            << c.name << "\n"
            << Read(kSharedIni);
        EXPECT_EQ(Value(kDatabase, u"ZOPRA QK7700", u"ResDll"), u"QK770d64.dll") << c.name;
    }
}

TEST_F(ConvertTest, APublicOnlyDeviceModeHasNoVersionToUpgrade) {
    const std::vector<BYTE> installed = InstallDriverDefault();
    const AsAdministrator administrator; // the spooler converting an older driver's device mode
    WritePrivateProfileStringW(printerName.c_str(), u"PresetRefresh", u"0", kSharedIni);
    // The public part alone, in a buffer of its size: the private version is not there to read.
    std::vector<BYTE> in(installed.begin(), installed.begin() + 220);
    reinterpret_cast<DEVMODEW*>(in.data())->dmDriverExtra = 0;
    std::vector<BYTE> out(installed);
    LONG size = 1236;
    ASSERT_TRUE(Convert(printerName, reinterpret_cast<DEVMODEW*>(in.data()),
                        reinterpret_cast<DEVMODEW*>(out.data()), &size, CDM_CONVERT));
    EXPECT_EQ(size, 1236);
    EXPECT_EQ(Value(kSharedIni, printerName.c_str(), u"PresetRefresh"), u"0");
}

// Another driver's device mode handed to the conversion is no older version of this driver's,
// whatever its private bytes hold: the printer's stored settings (a favourite of its user, a
// setting its settings INI keeps) stay, and the result keeps the public fields and takes this
// driver's private part.
TEST_F(ConvertTest, AnotherDriversDeviceModeKeepsWhatIsStored) {
    const std::vector<BYTE> installed = InstallDriverDefault();
    const AsAdministrator administrator; // the spooler converting another driver's device mode
    struct Case {
        const char* name;
        WORD driverVersion, driverExtra;
        DWORD atOurVersion; // the private bytes where this driver keeps its version
    };
    const Case cases[] = {
        {"private part of our size, all zero", 0x400, 1016, 0},
        {"private part of its own size", 0x501, 200, 0},
        {"private bytes that read as an older version of ours", 0x400, 1016, 321},
        {"private bytes that read as this version of ours", 0x400, 1016, 322},
        {"no private part", 0x400, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WCHAR* section = printerName.c_str();
        WritePrivateProfileStringW(section, u"Count", u"6", kSharedIni);
        WritePrivateProfileStringW(section, u"PresetList5", u"C:\\_qorv\\user0000.rst", kSharedIni);
        WritePrivateProfileStringW(section, u"PresetList5Name", u"Mine", kSharedIni);
        WritePrivateProfileStringW(section, u"PrnMethod", u"2", kSharedIni);
        std::vector<BYTE> in(220 + c.driverExtra, 0);
        std::memcpy(in.data(), installed.data(), 220);
        auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
        std::memcpy(dm->dmDeviceName, u"Other Printer", 28);
        dm->dmDriverVersion = c.driverVersion;
        dm->dmDriverExtra = c.driverExtra;
        dm->dmCopies = 4;
        dm->dmOrientation = DMORIENT_LANDSCAPE;
        if (c.driverExtra >= 141)
            std::memcpy(&in[220 + 137], &c.atOurVersion, 4);
        std::vector<BYTE> out(1236);
        auto* result = reinterpret_cast<DEVMODEW*>(out.data());
        result->dmSize = 220;
        result->dmDriverExtra = 1016;
        LONG size = 1236;
        ASSERT_TRUE(Convert(printerName, dm, result, &size, CDM_CONVERT));
        EXPECT_EQ(Value(kSharedIni, section, u"Count"), u"6");
        EXPECT_EQ(Value(kSharedIni, section, u"PresetList5Name"), u"Mine");
        EXPECT_EQ(Value(kSharedIni, section, u"PrnMethod"), u"2");
        EXPECT_EQ(result->dmCopies, 4);
        EXPECT_EQ(result->dmOrientation, DMORIENT_LANDSCAPE);
        EXPECT_EQ(result->dmDriverExtra, 1016);
        EXPECT_EQ(std::memcmp(out.data() + 220, "QORV", 4), 0);
        EXPECT_EQ(out[220 + 137] | out[220 + 138] << 8, 322);
    }
}

} // namespace

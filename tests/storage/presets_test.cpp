// Default settings files turned into presets: the default list, the user copies, the preset
// limit, the re-check of the list and the batch-install file.
#include "tests/storage/settings_file_fixture.h"
#include "common/storage/section_names.h"
#include "common/storage/presets.h"
#include "common/storage/user_lists.h"

namespace {

class PresetsTest : public SettingsFileTest {
  protected:
    void SetUp() override {
        SettingsFileTest::SetUp();
        if (HasFatalFailure())
            return;
        region_ = qorv::MachineUtf8(SetFileGetRegionSection(ctx_));
        driverDir_ = PathGetDriverDir(ctx_);
        const std::string section = "[" + region_ + "]\r\n";
        WriteFile(driverDir_ + u"a.rsd",
                  section + "setname=First\r\nsetcomment=One\r\ndmCopies=3\r\n");
        WriteFile(driverDir_ + u"b.rsd", section + "setname=\r\ndmCopies=4\r\n");
        WriteFile(driverDir_ + u"c.rsd",
                  "[disable]\r\nZOPRA QK7700 QORV=1\r\n" + section + "setname=Off\r\n");
        // Default files outside the driver's folders: the system drive's root and a vendor's.
        WriteFile(u"C:\\e.rsd", section + "setname=Parent\r\ndmCopies=5\r\n");
        CreateDirectoryW(u"C:\\Vendor", nullptr);
        CreateDirectoryW(u"C:\\Vendor\\defaults", nullptr);
        WriteFile(u"C:\\Vendor\\defaults\\f.rsd", section + "setname=Vendor\r\ndmCopies=6\r\n");
        list_ = DataFile(u"qorvdef.ini");
        WriteFile(list_, section + "NumDeficonfiles=6\r\nDeficonfiles1=a.rsd\r\n"
                                   "Deficonfiles2=.\\b.rsd\r\nDeficonfiles3=%windir%\\c.rsd\r\n"
                                   "Deficonfiles4=\\\\server\\share\\d.rsd\r\n"
                                   "Deficonfiles5=..\\..\\e.rsd\r\n"
                                   "Deficonfiles6=C:\\Vendor\\defaults\\f.rsd\r\n");
    }

    std::u16string Ini() { return PathGetSettingsIni(ctx_); }
    std::u16string Entry(int n, int part) {
        WCHAR key[48] = {}, value[MAX_PATH] = {};
        ListFormatPresetKey(key, n, part);
        GetPrivateProfileStringW(u"Office", key, u"", value, MAX_PATH, Ini().c_str());
        return value;
    }
    std::u16string Region16() { return SetFileGetRegionSection(ctx_); }

    std::string region_;
    std::u16string driverDir_;
    std::u16string list_;
};

TEST_F(PresetsTest, DefaultFilesBecomePresetsByTheirSetNames) {
    ASSERT_EQ(
        PresetInstallDefaults(list_.c_str(), Region16().c_str(), kPresetAdd, ctx_, 0, nullptr), 1);
    // c.rsd is disabled for this driver; the UNC reference is refused; the files in the
    // system drive's root and the vendor's folder are read where they are.
    ASSERT_EQ(ListGetPresetCount(ctx_), 4);
    EXPECT_EQ(Entry(0, 0), DataFile(u"a.rsr"));
    EXPECT_EQ(Entry(0, 1), u"First");
    EXPECT_EQ(Entry(0, 2), u"One");
    EXPECT_EQ(Entry(1, 0), DataFile(u"b.rsr"));
    EXPECT_EQ(Entry(1, 1), u"NoName");
    EXPECT_EQ(Entry(2, 0), DataFile(u"e.rsr"));
    EXPECT_EQ(Entry(2, 1), u"Parent");
    EXPECT_EQ(Entry(3, 0), DataFile(u"f.rsr"));
    EXPECT_EQ(Entry(3, 1), u"Vendor");
}

TEST_F(PresetsTest, InstallationMakesTheUserCopies) {
    ASSERT_EQ(PresetInstallDefaults(list_.c_str(), Region16().c_str(), 0x102, ctx_, 0, nullptr), 1);
    const std::u16string copy = DataFile(u"a.rsr");
    ASSERT_TRUE(Exists(copy));
    // The copy holds the default file's preset items under the printer with a header.
    EXPECT_EQ(GetPrivateProfileIntW(u"Office", u"RstVersion", 0, copy.c_str()), 322u);
    EXPECT_EQ(GetPrivateProfileIntW(u"Office", u"dmCopies", 0, copy.c_str()), 3u);
    EXPECT_TRUE(Exists(DataFile(u"b.rsr")));
    EXPECT_FALSE(Exists(DataFile(u"d.rsr")));
    EXPECT_EQ(GetPrivateProfileIntW(Region16().c_str(), u"DrvInstPresetDone", 0, list_.c_str()),
              1u);
    EXPECT_EQ(ListGetPresetCount(ctx_), 0); // 0x102 adds nothing
    // The user copies of the default files outside the driver's folders are read from them.
    EXPECT_EQ(GetPrivateProfileIntW(u"Office", u"dmCopies", 0, DataFile(u"e.rsr").c_str()), 5u);
    EXPECT_EQ(GetPrivateProfileIntW(u"Office", u"dmCopies", 0, DataFile(u"f.rsr").c_str()), 6u);
}

TEST_F(PresetsTest, InstallationWritesNothingOutsideThePrintersFolders) {
    // The driver folder holds newer files of the names that lie outside; the list itself lies
    // outside too.
    const std::string section = "[" + region_ + "]\r\n";
    WriteFile(driverDir_ + u"e.rsd", section + "setname=Driver\r\ndmCopies=9\r\n");
    WriteFile(driverDir_ + u"f.rsd", section + "setname=Driver\r\ndmCopies=9\r\n");
    const std::u16string outside = u"C:\\Vendor\\qorvdef.ini";
    WriteFile(outside, ReadFile(list_));
    const std::string listBefore = ReadFile(outside);
    const std::string e = ReadFile(u"C:\\e.rsd"), f = ReadFile(u"C:\\Vendor\\defaults\\f.rsd");
    PresetInstallDefaults(outside.c_str(), Region16().c_str(), 0x102, ctx_, 0, nullptr);
    EXPECT_EQ(ReadFile(u"C:\\e.rsd"), e);
    EXPECT_EQ(ReadFile(u"C:\\Vendor\\defaults\\f.rsd"), f);
    EXPECT_EQ(ReadFile(outside), listBefore); // no "DrvInstPresetDone" written into it
    // The user copies, inside the folders, are written from the files where they lie, and
    // deleted when asked.
    EXPECT_EQ(GetPrivateProfileIntW(u"Office", u"dmCopies", 0, DataFile(u"e.rsr").c_str()), 5u);
    PresetInstallDefaults(outside.c_str(), Region16().c_str(), kPresetDeleteCopy, ctx_, 0, nullptr);
    EXPECT_FALSE(Exists(DataFile(u"e.rsr")));
    EXPECT_FALSE(Exists(DataFile(u"f.rsr")));
}

TEST_F(PresetsTest, NoMoreThanSixteenPresets) {
    for (int i = 0; i < kMaxPresets; ++i)
        ASSERT_EQ(ExtAddPresetListEntry(ctx_, DataFile(u"x.rst").c_str(), u"x", u""), 1);
    PresetInstallDefaults(list_.c_str(), Region16().c_str(), kPresetAdd | kPresetKeepList, ctx_, 0,
                          nullptr);
    EXPECT_EQ(ListGetPresetCount(ctx_), kMaxPresets);
    EXPECT_EQ(Entry(15, 1), u"x");
}

TEST_F(PresetsTest, ReCheckKeepsGoodEntriesDropsFarOnesAndAddsMissingDefaults) {
    const std::u16string ini = Ini();
    const std::u16string list = DataFile(u"good.ini");
    WriteFile(list, "[" + region_ +
                        "]\r\nNumDeficonfiles=3\r\nDeficonfiles1=a.rsd\r\n"
                        "Deficonfiles2=b.rsd\r\nDeficonfiles3=c.rsd\r\n");
    WritePrivateProfileStringW(u"Office", u"DefaultRst", list.c_str(), ini.c_str());
    ExtAddPresetListEntry(ctx_, DataFile(u"a.rsr").c_str(), u"First", u"One");
    ExtAddPresetListEntry(ctx_, u"\\\\server\\share\\far.rst", u"Far", u"");
    ASSERT_EQ(PresetSyncDefaultPresets(ctx_), 1);
    // a.rsr stays; far.rst goes; b.rsd (not number 1, not listed) comes; c.rsd is disabled.
    ASSERT_EQ(ListGetPresetCount(ctx_), 2);
    EXPECT_EQ(Entry(0, 1), u"First");
    EXPECT_EQ(Entry(1, 0), DataFile(u"b.rsr"));
    EXPECT_EQ(Entry(1, 1), u"NoName");
}

TEST_F(PresetsTest, ReCheckWithARefusedDefaultChangesNothing) {
    // The fixture's list names a file on a share.
    WritePrivateProfileStringW(u"Office", u"DefaultRst", list_.c_str(), Ini().c_str());
    ExtAddPresetListEntry(ctx_, u"\\\\server\\share\\far.rst", u"Far", u"");
    EXPECT_EQ(PresetSyncDefaultPresets(ctx_), 0);
    EXPECT_EQ(ListGetPresetCount(ctx_), 1);
}

TEST_F(PresetsTest, ReCheckWithoutADefaultListChangesNothing) {
    ExtAddPresetListEntry(ctx_, u"\\\\server\\share\\far.rst", u"Far", u"");
    EXPECT_EQ(PresetSyncDefaultPresets(ctx_), 0);
    EXPECT_EQ(ListGetPresetCount(ctx_), 1);
}

TEST_F(PresetsTest, DefaultListIsReadFromAnyLocalFolder) {
    const std::u16string ini = Ini();
    struct Case {
        const char16_t* stored;
        std::u16string read; // empty: refused
    } cases[] = {
        {u"%sysdir%\\qorvdef.ini", list_},
        {u"C:\\Windows\\qorvdef.ini", u"C:\\Windows\\qorvdef.ini"},
        {u"..\\..\\qorvdef.ini", u"C:\\qorvdef.ini"},
        {u"\\\\server\\share\\qorvdef.ini", u""},
        {u"C:\\Windows\\..\\qorvdef.ini", u""},
    };
    for (const Case& c : cases) {
        WritePrivateProfileStringW(u"Office", u"DefaultRst", c.stored, ini.c_str());
        WCHAR name[MAX_PATH] = {};
        EXPECT_EQ(PresetReadDefaultRstName(name, ctx_), c.read.empty() ? 0 : 1)
            << qorv::MachineUtf8(c.stored);
        EXPECT_EQ(std::u16string(name), c.read);
    }
}

TEST_F(PresetsTest, BatchInstallFileIsRegisteredWhenNamed) {
    const std::u16string ini = DataFile(u"qorvdrv.ini");
    EXPECT_EQ(PresetHasBatchInstallFile(ctx_), 0);
    WritePrivateProfileStringW(u"Office", u"BatchInstRst", u"batch.rst", ini.c_str());
    EXPECT_EQ(PresetHasBatchInstallFile(ctx_), 1);
    WritePrivateProfileStringW(u"Office", u"BatchInstRst", u"", ini.c_str());
    EXPECT_EQ(PresetHasBatchInstallFile(ctx_), 0);
}

TEST_F(PresetsTest, FileNamesMatchOnTheirFirstEightCharacters) {
    PresetEntry entries[2] = {};
    lstrcpyW(entries[0].file, u"C:\\_qorv\\Office01.rsr");
    lstrcpyW(entries[1].file, u"C:\\_qorv\\PHOTOSET.rsr");
    int index = -1;
    EXPECT_EQ(PresetFindEntryByFileName(u"C:\\x\\photoset_b.rsr", 2, entries, &index), 1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(PresetFindEntryByFileName(u"C:\\x\\Office02.rsr", 2, entries, &index), 0);
}

} // namespace

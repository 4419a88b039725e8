// What the interface library keeps up to date beside a printer's settings: the model INI's
// information in the settings INI, the version check of a settings file, a batch file's custom
// sizes and stamps, a printer found under a new name, the printer-level keys of the default
// files and the one-time refresh of the favourites.
#include "tests/ui/context_world.h"

#include "ui64/framework/batch_install.h"
#include "ui64/framework/default_keys.h"
#include "ui64/framework/preset_refresh.h"
#include "ui64/framework/readiness.h"
#include "ui64/framework/setup_files.h"
#include "ui64/framework/user_lists.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/device/bidi_state.h"
#include "common/settings/process_services.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/store_printer.h"
#include "common/storage/user_lists.h"
#include "common/storage/section_names.h"
#include "qorv/environment.h"
#include "qorv/message_box.h"

#include <cstdlib>
#include <string>

namespace {

class SettingsUpkeepTest : public UiContextWorld {
  protected:
    // The printer's set-up that these steps belong to is an administrator's: the model INI and
    // the model database lie in the system folder.
    const AsAdministrator administrator_;
    void SetUp() override {
        UiContextWorld::SetUp();
        qorv::msgbox::Clear(); // the boxes counted here are this test's own
        ASSERT_TRUE(Context());
        model_ = PathGetModelIni(ctx_);
        ini_ = PathGetSettingsIni(ctx_);
        region_ = SetFileGetRegionSection(ctx_);
        section_ = SetFileGetPrinterSection(ctx_);
        dir_ = DataDir();
    }
    void TearDown() override {
        TerminalServer(false);
        qorv::msgbox::Clear();
        UiContextWorld::TearDown();
    }
    static std::u16string Read(const std::u16string& file, const std::u16string& section,
                               const std::u16string& key) {
        WCHAR text[300] = {};
        GetPrivateProfileStringW(section.c_str(), key.c_str(), u"<none>", text, 300, file.c_str());
        return text;
    }
    static void Write(const std::u16string& file, const std::u16string& section,
                      const std::u16string& key, const WCHAR* value) {
        WritePrivateProfileStringW(section.c_str(), key.c_str(), value, file.c_str());
    }
    // Terminal-server mode as the driver's terminal-server library answers it.
    static void TerminalServer(bool on) {
        qorv::env::SetTerminalServer(on);
        if (on)
            ::setenv("QORV_TSE_ANSWER", "1", 1);
        else
            ::unsetenv("QORV_TSE_ANSWER");
        EnvResetProcessAnswers();
    }
    // A section of one file written whole into another.
    static void CopySection(const std::u16string& section, const std::u16string& from,
                            const std::u16string& to) {
        WCHAR body[4096] = {};
        GetPrivateProfileSectionW(section.c_str(), body, 4096, from.c_str());
        WritePrivateProfileSectionW(section.c_str(), body, to.c_str());
    }
    std::u16string Name(unsigned key) { return ItemGetKeyName(ctx_, key); }
    std::u16string Size(int n) { return u"FreeSize" + std::u16string(1, u'0' + n) + region_; }
    uint64_t Get(unsigned key) { return ItemGetValue(ctx_, key, nullptr); }

    std::u16string model_, ini_, region_, section_, dir_;
};

TEST_F(SettingsUpkeepTest, ModelIniInformationGoesIntoTheSettingsIni) {
    const std::u16string defaults = dir_ + u"\\defaults.rst";
    Write(model_, region_, u"RstVersion", u"322");
    Write(model_, region_, u"DefaultRst", defaults.c_str());
    Write(model_, region_, u"FreeSizeCount", u"1");
    Write(model_, u"PrinterInformation", u"TOLVAINFO", u"Floor 2");
    Write(defaults, Size(0), Name(Key::wdmFreeSizeWidth), u"5000");
    Write(ini_, region_, u"RstVersion", u"305");
    WritePrivateProfileStringW(u"BatchInstallDone", nullptr, nullptr, model_.c_str());

    EXPECT_EQ(SetupCopyModelIniInfo(printer_, 0, 1, ctx_, nullptr, nullptr), 1);
    EXPECT_EQ(Read(ini_, region_, u"RstVersion"), u"322");
    EXPECT_EQ(Read(ini_, u"PrinterInformation", u"TOLVAINFO"), u"Floor 2");
    EXPECT_EQ(Read(ini_, Size(0), Name(Key::wdmFreeSizeWidth)), u"5000");
    EXPECT_EQ(Read(model_, u"BatchInstallDone", u"BatchInstallDone"), u"1");

    // Without a context, a model INI marked done asks for nothing more.
    Write(model_, u"PrinterInformation", u"TOLVAINFO", u"Floor 3");
    EXPECT_EQ(SetupCopyModelIniInfo(printer_, 0, 1, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(Read(ini_, u"PrinterInformation", u"TOLVAINFO"), u"Floor 2");
    // A full copy seeds the lists of a settings INI of another major version.
    Write(ini_, region_, u"RstVersion", u"221");
    Write(ini_, region_, u"FreeSizeCount", nullptr);
    EXPECT_EQ(SetupCopyModelIniInfo(printer_, 0, 0, ctx_, nullptr, nullptr), 1);
    EXPECT_EQ(Read(ini_, region_, u"FreeSizeCount"), u"1");
    EXPECT_EQ(Read(ini_, region_, u"RstVersion"), u"322");
    EXPECT_EQ(Read(ini_, u"PrinterInformation", u"TOLVAINFO"), u"Floor 3");
}

TEST_F(SettingsUpkeepTest, SettingsFileVersionCheck) {
    const std::u16string file = dir_ + u"\\v.rst";
    struct Case {
        const WCHAR* stored; // null: no version
        int result;
        int missing;
    };
    const Case cases[] = {{nullptr, 1, 1}, {u"322", 0, 0}, {u"300", 0, 0},
                          {u"399", 0, 0},  {u"221", 1, 0}, {u"422", 1, 0}};
    for (const Case& c : cases) {
        Write(file, region_, u"RstVersion", c.stored);
        int missing = 0;
        EXPECT_EQ(SetupCheckRstVersion(file.c_str(), 0, &missing, ctx_), c.result)
            << (c.stored ? std::string(c.stored, c.stored + 3) : "none");
        EXPECT_EQ(missing, c.missing);
    }
}

TEST_F(SettingsUpkeepTest, BatchFileSizesAndStampsJoinTheSettingsIni) {
    // A batch file whose size and stamp sections were saved as a settings INI holds them.
    const std::u16string file = dir_ + u"\\batch.rst";
    ItemSetValue(ctx_, Key::wdmFreeSizeWidth, 5000);
    ItemSetValue(ctx_, Key::wdmFreeSizeLength, 6000);
    ASSERT_EQ(ListSaveFreeSize(ctx_, 1), 1);
    ItemSetValue(ctx_, Key::wdmWmFontPoint, 42);
    ASSERT_EQ(ListSaveStamp(ctx_, 2), 1);
    CopySection(Size(1), ini_, file);
    CopySection(u"Stamp2" + region_, ini_, file);
    WCHAR body[4096] = {};
    GetPrivateProfileSectionW(Size(1).c_str(), body, 4096, ini_.c_str());
    WritePrivateProfileSectionW((u"FreeSize10" + region_).c_str(), body, file.c_str());
    ASSERT_TRUE(DeleteFileW(ini_.c_str()));
    Write(ini_, Size(0), Name(Key::wdmFreeSizeWidth), u"4000"); // the printer's own size 0
    Write(file, region_, u"FreeSizeCount", u"40");              // more than the ten slots
    Write(file, region_, u"StampCount", u"3");
    ItemSetValue(ctx_, Key::wdmFreeSizeWidth, 1);
    ItemSetValue(ctx_, Key::wdmWmFontPoint, 9);
    ItemSetValue(ctx_, Key::rdmWmID, 0);

    EXPECT_EQ(SetupInstallFreeSizes(file.c_str(), region_.c_str(), ctx_), 1);
    EXPECT_EQ(SetupInstallStamps(file.c_str(), region_.c_str(), ctx_), 1);
    EXPECT_EQ(Read(ini_, Size(1), Name(Key::wdmFreeSizeWidth)), u"5000");
    EXPECT_EQ(Read(ini_, Size(1), Name(Key::wdmFreeSizeLength)), u"6000");
    EXPECT_EQ(Read(ini_, Size(0), Name(Key::wdmFreeSizeWidth)), u"4000"); // not in the file
    EXPECT_EQ(Read(ini_, u"FreeSize10" + region_, u"RstVersion"), u"<none>");
    EXPECT_EQ(Get(Key::rdmWmID), 0u); // the current stamp stays
    EXPECT_EQ(ListGetStampCount(ctx_), 3);
    EXPECT_EQ(ListLoadStamp(ctx_, 2), 1);
    EXPECT_EQ(Get(Key::wdmWmFontPoint), 42u);
    EXPECT_EQ(Read(ini_, u"Stamp0" + region_, u"RstVersion"), u"<none>"); // nor made up
}

TEST_F(SettingsUpkeepTest, APrinterUnderANewNameTakesItsSectionsAlong) {
    ASSERT_TRUE(ReopenAsAdministrator()); // the printer's set-up records its name
    std::vector<BYTE> bytes = PrinterInfo(printer_, 2);
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(bytes.data());
    WCHAR bidi[kPathChars] = {};
    PathMakeDataFile(bidi, kPathChars, kBidiIniName, ctx_);
    Write(bidi, u"Old Office", u"BidiFlag", u"1");
    Write(bidi, u"Old Office", u"BidiFunc", u"3");
    const std::u16string old = u"Old Office";
    auto record = [&](const std::u16string& name) {
        StoreSetPrinterData(printer_, name.c_str(),
                            static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR)), REG_SZ,
                            u"QORVPrinterName");
    };
    // A printer that names its client is not renamed.
    record(old);
    StoreSetPrinterData(printer_, u"PC1", 8, REG_SZ, u"ClientName");
    EXPECT_EQ(SetupHandleClientNameChange(ctx_, info, nullptr), 0);
    EXPECT_EQ(Read(bidi, printerName, u"BidiFlag"), u"<none>");
    StoreSetPrinterData(printer_, u"", 2, REG_SZ, u"ClientName");

    EXPECT_EQ(SetupHandleClientNameChange(ctx_, info, nullptr), 1);
    EXPECT_EQ(Read(bidi, printerName, u"BidiFlag"), u"1");
    EXPECT_EQ(Read(bidi, printerName, u"BidiFunc"), u"3");
    WCHAR recorded[261] = {};
    ASSERT_TRUE(StoreGetPrinterData(printer_, recorded, sizeof recorded - 2, u"QORVPrinterName"));
    EXPECT_EQ(std::u16string(recorded), printerName);
    EXPECT_EQ(std::u16string(EnvGetPrinterName(ctx_)), printerName);
    // Found again under the same name (in another case): nothing to do.
    record(u"zopra qk7700 qorv");
    EXPECT_EQ(SetupHandleClientNameChange(ctx_, info, nullptr), 0);
}

TEST_F(SettingsUpkeepTest, PrinterLevelKeysOfTheDefaultFiles) {
    const std::u16string defaults = dir_ + u"\\defaults.rst";
    Write(model_, region_, u"DefaultRst", defaults.c_str());
    ItemSetValue(ctx_, Key::rdmLogCodeUse, 1);
    EXPECT_EQ(SetupSaveDefaultKeys(ctx_), 1);
    EXPECT_EQ(Read(defaults, region_, u"RstVersion"), u"322");
    EXPECT_NE(Read(defaults, region_, Name(Key::rdmFontTableNum)), u"<none>");
    for (unsigned key : {Key::rdmServerLogCode, Key::rdmLogCodeUse,
                         Key::rdmLogCode}) // the user code never goes into it
        EXPECT_EQ(Read(defaults, region_, Name(key)), u"<none>") << key;
    Write(model_, region_, u"DefaultRst", nullptr);
    EXPECT_EQ(SetupSaveDefaultKeys(ctx_), 1); // no default list: nothing to write

    ItemSetValue(ctx_, Key::dmCopies, 7);
    EXPECT_EQ(SetupReloadDefaultKeys(printer_, u"C:\\chosen.rst", 0, ctx_), 1);
    const std::u16string text = dir_ + u"\\qorvdefs.txt";
    EXPECT_EQ(Read(text, u"QORVRsdSection", Name(Key::dmCopies)), u"7");
    EXPECT_EQ(std::u16string(EnvGetPrinterName(ctx_)), printerName); // put back
}

TEST_F(SettingsUpkeepTest, CollectingPresetsAsksBeforeEntriesLeave) {
    const std::u16string list = dir_ + u"\\good.ini";
    Write(list, region_, u"NumDeficonfiles", u"0");
    Write(ini_, section_, u"DefaultRst", list.c_str());
    ExtAddPresetListEntry(ctx_, u"\\\\server\\share\\far.rst", u"Far", u"");
    qorv::msgbox::ScriptAnswers({IDCANCEL});
    EXPECT_EQ(ListCollectPresetEntries(ctx_, 1), 0);
    EXPECT_EQ(ListGetPresetCount(ctx_), 1);
    qorv::msgbox::ScriptAnswers({IDOK});
    EXPECT_EQ(ListCollectPresetEntries(ctx_, 1), 1);
    EXPECT_EQ(ListGetPresetCount(ctx_), 0);
    EXPECT_EQ(qorv::msgbox::Log().size(), 2u);
    EXPECT_EQ(ListCollectPresetEntries(ctx_, 1), 1); // nothing leaves: no question
    EXPECT_EQ(qorv::msgbox::Log().size(), 2u);
    // Without a default list nothing changes, whatever would leave.
    ExtAddPresetListEntry(ctx_, u"\\\\server\\share\\far.rst", u"Far", u"");
    Write(ini_, section_, u"DefaultRst", nullptr);
    EXPECT_EQ(ListCollectPresetEntries(ctx_, 0), 0);
    EXPECT_EQ(ListGetPresetCount(ctx_), 1);
}

TEST_F(SettingsUpkeepTest, FavouritesRefreshOncePerPrinter) {
    struct Case {
        int mode;
        const WCHAR* pack; // "PackInstallDone"
        bool terminalServer;
        size_t boxes;
        bool refreshed;
    };
    const Case cases[] = {
        {1, nullptr, false, 0, true}, {2, nullptr, false, 1, true}, {2, u"1", false, 0, false},
        {2, nullptr, true, 0, false}, {0, nullptr, true, 0, false}, {0, u"1", false, 0, true},
    };
    ASSERT_TRUE(ReopenAsAdministrator()); // the printer-data marker needs such a handle
    for (const Case& c : cases) {
        TerminalServer(c.terminalServer);
        const std::u16string ini = PathGetSettingsIni(ctx_);
        Write(ini, section_, u"PresetRefresh", nullptr);
        Write(ini, section_, u"PackInstallDone", c.pack);
        qorv::msgbox::Clear();
        EXPECT_EQ(SetupRefreshPresetsOnce(ctx_, c.mode), 1);
        const auto log = qorv::msgbox::Log();
        EXPECT_EQ(log.size(), c.boxes) << c.mode;
        if (!log.empty()) {
            EXPECT_EQ(log[0].type & MB_ICONMASK, MB_ICONINFORMATION);
        }
        EXPECT_EQ(Read(ini, section_, u"PresetRefresh"), c.refreshed ? u"1" : u"<none>") << c.mode;
        if (!c.refreshed)
            continue;
        DWORD marker = 0;
        EXPECT_TRUE(StoreGetPrinterData(printer_, &marker, sizeof marker, u"PresetRefresh"));
        EXPECT_EQ(marker, 1u);
        // Once refreshed, even a refresh that would ask does nothing.
        EXPECT_EQ(SetupRefreshPresetsOnce(ctx_, 2), 1);
        EXPECT_EQ(qorv::msgbox::Log().size(), c.boxes);
    }
}

} // namespace

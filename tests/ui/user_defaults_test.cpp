// The user's defaults of a printer (locale, help-file language, "qorvuser.ini") and the
// install keys of the settings INI.
#include "tests/ui/context_world.h"

#include "ui64/framework/frame.h"
#include "ui64/framework/library.h"
#include "ui64/framework/list_state.h"
#include "ui64/framework/user_defaults.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/context/context.h"
#include "common/settings/item_values.h"
#include "common/settings/status_block.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/section_names.h"
#include "qorv/environment.h"

namespace {

// UserIni and Key work on ctx_, so a test has to open a context before it uses them. Opening
// another context keeps the INI files, which lets one test go through several set-ups of the same
// printer.
class UserDefaultsTest : public UiContextWorld {
  protected:
    // This hides the base method of the same name, hence the qualified call. The cast only fits
    // the pointer to the structure's non-const field, and a null helpFile stands for a driver
    // without a help file.
    SettingsContext* Context(const WCHAR* helpFile) {
        return UiContextWorld::Context(
            [&](DRIVER_INFO_3W& info) { info.pHelpFile = const_cast<LPWSTR>(helpFile); });
    }
    std::u16string UserIni() {
        WCHAR path[kPathChars] = {};
        PathMakeDataFile(path, kPathChars, u"qorvuser.ini", ctx_);
        return path;
    }
    std::u16string Read(const std::u16string& ini, const WCHAR* section, const WCHAR* key) {
        WCHAR text[300] = {};
        GetPrivateProfileStringW(section, key, u"<none>", text, 300, ini.c_str());
        return text;
    }
    // Calls such as Key(Key::rdmDspUnit) compile because the lookup of a name before "::" ignores
    // functions, so the method does not hide the scope of the key constants.
    uint64_t Key(unsigned id) { return ItemGetValue(ctx_, id, nullptr); }
};

TEST_F(UserDefaultsTest, LocaleRules) {
    struct Case {
        LCID lcid;
        const WCHAR* help;
        int paper, unit, group;
        WORD language;
    };
    // The low ten bits of an LCID are the primary language and the bits above them the
    // sub-language. So 0x0007 is German with sub-language 0 and gives language 4, while 0x0407 is
    // German with sub-language 1 and gives 1.
    const Case cases[] = {
        {0x0809, u"C:\\d\\QK7RESus.chm", 9, 0, 0, 1}, // country 44
        {0x0409, u"C:\\d\\QK7RESus.chm", 1, 1, 1, 1}, // country 1
        {0x0007, u"C:\\d\\QK7RESus.chm", 9, 0, 0, 4}, // German
        {0x0407, u"C:\\d\\QK7RESus.chm", 9, 0, 0, 1}, // its sub-language has no row
        {0x0436, u"C:\\d\\QK7RESgm.chm", 9, 0, 0, 4}, // no row: the help file's
        {0x0436, nullptr, 9, 0, 0, 1},                // no help file either
    };
    for (const Case& c : cases) {
        // The trace prints the LCID in decimal, 1078 for 0x0436, so the last two rows show the
        // same number and differ only by their help file.
        SCOPED_TRACE(c.lcid);
        qorv::env::SetLocale(c.lcid);
        ASSERT_TRUE(Context(c.help));
        EXPECT_EQ(SetupLocaleUserDefaults(nullptr, ctx_), 1);
        EXPECT_EQ(ctx_->work->localePaper, c.paper);
        EXPECT_EQ(ctx_->work->localeUnit, c.unit);
        EXPECT_EQ(ctx_->work->localeGroup, c.group);
        EXPECT_EQ(UiLists(ctx_)->localeLanguage, c.language);
    }
}

TEST_F(UserDefaultsTest, HelpRegionOfACreationMode1ContextIsTheDriversHelpFile) {
    const std::u16string data = u"QK7RESgm.chm";
    // REG_SZ data includes its terminator: the 12 characters and the null make 13 units, 26 bytes.
    SetData(u"HelpFileName", REG_SZ,
            std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(data.c_str()),
                                 reinterpret_cast<const uint8_t*>(data.c_str() + data.size() + 1)));
    struct Case {
        WORD flags;
        const WCHAR* help;
        const char16_t* region;
    };
    // With creation mode 1 the help file in the driver info decides and a null one gives "us";
    // with mode 0 the same driver info is passed but the name in the printer data wins. The last
    // row shows that kCtxNoMutex beside the 1 does not change this.
    const Case cases[] = {
        {1, u"C:\\d\\QK7RESfr.chm", u"fr"},
        {1, nullptr, u"us"},
        {0, u"C:\\d\\QK7RESfr.chm", u"gm"}, // printer data's
        {kCtxNoMutex | 1, u"C:\\d\\QK7RESit.chm", u"it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        std::vector<BYTE> bytes = DriverInfo(printer_, 3);
        // The copy is shallow, so pointers it holds into bytes stay good only while the vector
        // lives.
        auto info = *reinterpret_cast<const DRIVER_INFO_3W*>(bytes.data());
        info.pHelpFile = const_cast<LPWSTR>(c.help);
        // The old context has to go first, since the next line overwrites the only pointer to it
        // here.
        Drop();
        ctx_ = UiCtxCreateWithFlags(printer_, c.flags, kClientUi, nullptr, &info);
        ASSERT_TRUE(ctx_);
        EXPECT_EQ(std::u16string(EnvGetHelpRegionCode(ctx_)), c.region);
    }
}

TEST_F(UserDefaultsTest, ApplyFromLocaleThenFromTheUserFile) {
    qorv::env::SetLocale(0x0409);
    ASSERT_TRUE(Context(u"C:\\d\\QK7RESus.chm"));
    const std::u16string section = EnvGetPrinterName(ctx_);
    SetupApplyUserDefaults(section.c_str(), ctx_);
    EXPECT_EQ(Key(Key::rdmLanguageID), 1u);
    EXPECT_EQ(Key(Key::rdmDspLanguageID), 1u);
    EXPECT_EQ(Key(Key::rdmDspUnit), 1u); // inches
    EXPECT_EQ(Key(Key::rdmLocaleID), 1u);
    // LocaleRules expects localePaper 1 for this same locale, so the 9 here and in DefPaper does
    // not come from the locale.
    EXPECT_EQ(Key(Key::dmPaperSize), 9u); // this driver's paper is A4 whatever the locale
    const std::u16string ini = UserIni();
    EXPECT_EQ(Read(ini, section.c_str(), u"DefPaper"), u"9");
    EXPECT_EQ(Read(ini, section.c_str(), u"DefUnit"), u"1");
    // Taking defaults from the locale leaves the take-over mark unwritten.
    EXPECT_EQ(Read(ini, section.c_str(), u"QorvInstDone"), u"<none>");

    // Set-up records defaults with a user code to take over; the first take-over marks it.
    WritePrivateProfileStringW(section.c_str(), u"DispLang", u"4", ini.c_str());
    // Language 4 and unit 0 differ from the 1 and 1 stored by the first stage, so the checks below
    // can only pass if the file's values were taken. QorvInstDone 0 makes the section one that
    // still waits to be taken over.
    WritePrivateProfileStringW(section.c_str(), u"DefUnit", u"0", ini.c_str());
    WritePrivateProfileStringW(section.c_str(), u"QorvInstDone", u"0", ini.c_str());
    WritePrivateProfileStringW(section.c_str(), u"UserCode", u"1", ini.c_str());
    WritePrivateProfileStringW(section.c_str(), u"UserCodeFIX", u"1", ini.c_str());
    WritePrivateProfileStringW(section.c_str(), u"UserCodeString", u"12345678", ini.c_str());
    ASSERT_TRUE(Context(u"C:\\d\\QK7RESgm.chm"));
    SetupApplyUserDefaults(section.c_str(), ctx_);
    EXPECT_EQ(Read(ini, section.c_str(), u"QorvInstDone"), u"1");
    EXPECT_EQ(Key(Key::rdmLanguageID), 4u);
    EXPECT_EQ(Key(Key::rdmDspUnit), 0u);
    EXPECT_EQ(Key(Key::rdmLogCodeUse), 1u);
    WCHAR code[kPathChars] = {};
    ItemGetString(ctx_, ItemFind(ctx_, Key::rdmLogCode), code);
    EXPECT_EQ(std::u16string(code), u"12345678");
    EXPECT_EQ(StateGetByte(ctx_, Key::rdmUserCodeFIX), 1);
    EXPECT_EQ(SetupReadUserDefaults(section.c_str(), ctx_), 0); // once only

    // A Japanese help file forces Japanese, A4 and millimetres even after the take-over.
    ASSERT_TRUE(Context(u"C:\\d\\QK7RESjp.chm"));
    // The file asks for unit 1 and is marked as waiting again, yet 0 must come out. The forced
    // values are also written back, so DispLang goes from 4 to 0.
    WritePrivateProfileStringW(section.c_str(), u"DefUnit", u"1", ini.c_str());
    WritePrivateProfileStringW(section.c_str(), u"QorvInstDone", u"0", ini.c_str());
    SetupApplyUserDefaults(section.c_str(), ctx_);
    EXPECT_EQ(Key(Key::rdmLanguageID), 0u);
    EXPECT_EQ(Key(171), 0u);
    EXPECT_EQ(Read(ini, section.c_str(), u"DispLang"), u"0");
    EXPECT_EQ(Read(ini, section.c_str(), u"DefUnit"), u"0");
}

// Recording goes the other way, from the context's items to the user INI, and sets QorvInstDone to
// 1 in the same call, so a later read has nothing left to take over.
TEST_F(UserDefaultsTest, RecordTakesOverAtOnce) {
    ASSERT_TRUE(Context(u"C:\\d\\QK7RESus.chm"));
    const std::u16string section = EnvGetPrinterName(ctx_);
    ItemSetValue(ctx_, Key::rdmLanguageID, 6);
    ItemSetValue(ctx_, Key::rdmLocaleID, 2);
    ItemSetValue(ctx_, Key::rdmDspUnit, 1);
    ItemSetValue(ctx_, Key::rdmLogCodeUse, 1);
    ItemSetString(ctx_, ItemFind(ctx_, Key::rdmLogCode), u"777");
    EXPECT_EQ(SetupRecordUserDefaults(section.c_str(), ctx_), 1);
    const std::u16string ini = UserIni();
    EXPECT_EQ(Read(ini, section.c_str(), u"DispLang"), u"6");
    EXPECT_EQ(Read(ini, section.c_str(), u"DefPaper"), u"1");
    EXPECT_EQ(Read(ini, section.c_str(), u"DefUnit"), u"1");
    EXPECT_EQ(Read(ini, section.c_str(), u"UserCodeString"), u"777");
    EXPECT_EQ(Read(ini, section.c_str(), u"QorvInstDone"), u"1");
    EXPECT_EQ(ctx_->work->localePaper, 1);
}

TEST_F(UserDefaultsTest, InstallKeys) {
    // The object needs a name: an unnamed temporary would end with this statement, before the keys
    // are written.
    const AsAdministrator administrator; // install keys are written at the printer's set-up
    ASSERT_TRUE(Context(u"C:\\d\\QK7RESus.chm"));
    const std::u16string ini = PathGetSettingsIni(ctx_);
    const std::u16string model = PathGetModelIni(ctx_);
    const std::u16string section = EnvGetPrinterName(ctx_);
    const WCHAR* s = section.c_str();
    const WCHAR* region = SetFileGetRegionSection(ctx_);
    // The sources are in the model INI under the region's section; the results are read from the
    // settings INI under the printer's name.
    WritePrivateProfileStringW(region, u"MergeKey", u"MK", model.c_str());
    WritePrivateProfileStringW(region, u"DrvDefJobMergePath2k", u"C:\\merge2k", model.c_str());
    // Both merge paths are given so that the check below shows the 2k entry winning over the plain
    // one.
    WritePrivateProfileStringW(region, u"DrvDefJobMergePath", u"C:\\plain", model.c_str());

    EXPECT_EQ(SetupWriteInstallKeys(ctx_, 0, nullptr), 1);
    EXPECT_EQ(Read(ini, s, u"MergeKey"), u"MK");
    EXPECT_EQ(Read(ini, s, u"DrvDefJobMergePath"), u"C:\\merge2k");
    EXPECT_EQ(Read(ini, s, u"APIAPLInfo"), u"");
    EXPECT_EQ(Read(ini, s, u"PresetRefresh"), u"0");
    // The four bytes are the little-endian DWORD 1.
    SetData(u"PresetRefresh", REG_DWORD, {1, 0, 0, 0});
    EXPECT_EQ(SetupWriteInstallKeys(ctx_, 0, nullptr), 1);
    EXPECT_EQ(Read(ini, s, u"PresetRefresh"), u"1");

    // An update keeps a key the model INI gives a value and writes the others.
    WritePrivateProfileStringW(s, u"MergeKey", u"mine", ini.c_str());
    // MergeSubKey has no value in the model INI, so the update blanks the user's "mine", while
    // MergeKey, which has "MK" there, keeps it.
    WritePrivateProfileStringW(s, u"MergeSubKey", u"mine", ini.c_str());
    EXPECT_EQ(SetupWriteInstallKeys(ctx_, 2, nullptr), 1);
    EXPECT_EQ(Read(ini, s, u"MergeKey"), u"mine");
    EXPECT_EQ(Read(ini, s, u"MergeSubKey"), u"");

    // Mode 1 needs a file name and fails on null. Mode 3 stores its name under both keys, and mode
    // 4 removes BatchInstRst but leaves DefaultRst alone.
    EXPECT_EQ(SetupWriteInstallKeys(ctx_, 1, nullptr), 0);
    EXPECT_EQ(SetupWriteInstallKeys(ctx_, 1, u"C:\\a.rst"), 1);
    EXPECT_EQ(Read(ini, s, u"DefaultRst"), u"C:\\a.rst");
    EXPECT_EQ(SetupWriteInstallKeys(ctx_, 3, u"C:\\b.rst"), 1);
    EXPECT_EQ(Read(ini, s, u"DefaultRst"), u"C:\\b.rst");
    EXPECT_EQ(Read(ini, s, u"BatchInstRst"), u"C:\\b.rst");
    EXPECT_EQ(SetupWriteInstallKeys(ctx_, 4, nullptr), 1);
    EXPECT_EQ(Read(ini, s, u"BatchInstRst"), u"<none>");
    EXPECT_EQ(Read(ini, s, u"DefaultRst"), u"C:\\b.rst");
    EXPECT_EQ(SetupWriteInstallKeys(ctx_, 9, nullptr), 1);
}

TEST_F(UserDefaultsTest, DefaultJobPaths) {
    WCHAR folder[kPathChars] = {};
    ASSERT_GT(PathGetUserDirForPrinter(folder, kPathChars, printer_), 0);
    // The call fails while the folder is missing, so the test creates it and calls again.
    EXPECT_EQ(SetupWriteDefaultJobPaths(printer_), 0); // the per-user folder is not made yet
    ASSERT_TRUE(CreateDirectoryW(folder, nullptr));
    EXPECT_EQ(SetupWriteDefaultJobPaths(printer_), 1);
    WCHAR ini[kPathChars] = {};
    ASSERT_EQ(PathGetSettingsIniForPrinter(ini, 1, printer_), 1);
    EXPECT_EQ(Read(ini, printerName.c_str(), u"DrvDefJobMergePath"),
              std::u16string(folder) + u"\\RMP");
    EXPECT_EQ(Read(ini, printerName.c_str(), u"DrvDefPreviewPath"),
              std::u16string(folder) + u"\\PREVIEW");
}

} // namespace

// Files the interface library keeps beside a printer's settings: the model database, the
// seeded sections of the settings INI and their repair, and the settings bundle.
#include "tests/ui/context_world.h"

#include "ui64/framework/bundle.h"
#include "ui64/framework/ini_seeding.h"
#include "ui64/framework/model_database.h"
#include "ui64/framework/user_lists.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_record.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/section_names.h"
#include "common/storage/user_lists.h"

#include <string>

namespace {

// These tests run the library's set-up calls against real INI files and read the results back. The
// fixture opens a context and derives from it the paths of the model INI, the settings INI, the
// model database and the installer INI, together with the region suffix that numbered section
// names end in. A typical test plants keys with Write, makes one call and compares keys with Read,
// so the files themselves carry the state from step to step. The bundle tests at the end work on
// codes and folder paths instead.
class SetupFilesTest : public UiContextWorld {
  protected:
    // The printer's set-up that these steps belong to is an administrator's: the model INI and
    // the model database lie in the system folder.
    const AsAdministrator administrator_;
    // The paths are asked of ctx_, so the base set-up and Context() have to come first. A failed
    // assertion here ends SetUp, and the test body is then not run with empty paths. The
    // administrator_ member is already constructed at this point and outlives TearDown.
    void SetUp() override {
        UiContextWorld::SetUp();
        ASSERT_TRUE(Context());
        model_ = PathGetModelIni(ctx_);
        ini_ = PathGetSettingsIni(ctx_);
        region_ = SetFileGetRegionSection(ctx_);
        WCHAR db[kPathChars] = {};
        PathMakeSystemFile(db, kPathChars, u"tolvadb.ini");
        db_ = db;
        installer_ = PathGetDriverDirFile(ctx_, u"qorvinst.ini");
    }
    static std::u16string Read(const std::u16string& file, const std::u16string& section,
                               const WCHAR* key) {
        WCHAR text[300] = {};
        GetPrivateProfileStringW(section.c_str(), key, u"<none>", text, 300, file.c_str());
        return text;
    }
    static void Write(const std::u16string& file, const std::u16string& section, const WCHAR* key,
                      const WCHAR* value) {
        WritePrivateProfileStringW(section.c_str(), key, value, file.c_str());
    }

    std::u16string model_, ini_, region_, db_, installer_;
};

TEST_F(SetupFilesTest, ModelDatabaseSingleModel) {
    const std::u16string driver = EnvGetDriverName(ctx_);
    Write(model_, u"Models", driver.c_str(), u"  ZOPRA QK7700"); // leading blanks are skipped
    // The installer INI uses the names LoadDll32 and Version32, while the database entry carries
    // them as LoadDll and Version.
    Write(installer_, u"ZOPRA QK7700", u"LoadDll32", u"qk.dll");
    Write(installer_, u"ZOPRA QK7700", u"Version32", u"1.2");
    EXPECT_EQ(SetupRegisterModel(ctx_), 1);
    EXPECT_EQ(Read(db_, u"ZOPRA QK7700", u"LoadDll"), u"qk.dll");
    EXPECT_EQ(Read(db_, u"ZOPRA QK7700", u"ResDll"), u"QK770d64.dll");
    EXPECT_EQ(Read(db_, u"ZOPRA QK7700", u"Version"), u"1.2");

    // A version differing only in case is the same; another one is rewritten.
    Write(db_, u"ZOPRA QK7700", u"LoadDll", u"QK.DLL");
    EXPECT_EQ(SetupCheckModelDatabase(ctx_), 1);
    EXPECT_EQ(Read(db_, u"ZOPRA QK7700", u"LoadDll"), u"QK.DLL");
    // With 1.1 against the installer's 1.2 the whole entry is written again, not the version
    // alone: LoadDll also goes back from QK.DLL to qk.dll.
    Write(db_, u"ZOPRA QK7700", u"Version", u"1.1");
    EXPECT_EQ(SetupCheckModelDatabase(ctx_), 1);
    EXPECT_EQ(Read(db_, u"ZOPRA QK7700", u"Version"), u"1.2");
    EXPECT_EQ(Read(db_, u"ZOPRA QK7700", u"LoadDll"), u"qk.dll");

    // With this slot blank there is no entry to write, yet the call still returns 1. The database
    // is deleted beforehand so that its absence afterwards shows that nothing created it again.
    ctx_->model->slots[kModelStatusLibrary].pointer = u"";
    DeleteFileW(db_.c_str());
    EXPECT_EQ(SetupRegisterModel(ctx_), 1);
    EXPECT_FALSE(PathFileExists(db_.c_str())); // nothing to register
}

TEST_F(SetupFilesTest, ModelDatabaseListedModels) {
    const std::u16string driver = EnvGetDriverName(ctx_);
    // Several models for one driver come from numbered sections, each naming one model. M1 gets a
    // value only in the model INI and M2 only in the installer INI, so each database entry shows
    // which source fed it.
    Write(model_, u"Models1", driver.c_str(), u"M1");
    Write(model_, u"Models2", driver.c_str(), u"M2");
    Write(model_, u"M1", u"ResDll", u"r1.dll");
    Write(installer_, u"M2", u"Version32", u"2.0");
    EXPECT_EQ(SetupRegisterModel(ctx_), 1);
    EXPECT_EQ(Read(db_, u"M1", u"ResDll"), u"r1.dll");
    EXPECT_EQ(Read(db_, u"M1", u"LoadDll"), u"<none>");
    EXPECT_EQ(Read(db_, u"M2", u"ResDll"), u"<none>"); // empty in the model INI: left out
    EXPECT_EQ(Read(db_, u"M2", u"Version"), u"2.0");
    EXPECT_EQ(SetupCheckAllModels(ctx_), 1);
}

TEST_F(SetupFilesTest, SeedingFollowsTheVersionMark) {
    Write(model_, region_, u"RstVersion", u"322");
    Write(model_, region_, u"StampCount", u"0");
    // A count of 1 covers the section numbered 0, so FreeSize0 is the one to be copied.
    Write(model_, region_, u"FreeSizeCount", u"1");
    const std::u16string size0 = u"FreeSize0" + region_;
    Write(model_, size0, ItemGetKeyName(ctx_, Key::wdmFreeSizeWidth), u"7000");
    Write(model_, size0, ItemGetKeyName(ctx_, Key::wdmFreeSizeName), u"");
    // A built-in colour profile: its section goes along with the sizes.
    Write(model_, region_, u"CmmDefault", u"1");
    const std::u16string profile0 = u"ColorMatching0" + region_;
    Write(model_, profile0, u"rdmColorMatchingMode", u"Photographs");
    Write(model_, profile0, u"wdmColorProfilePath", u"crd902.qcm");
    struct Case {
        const WCHAR* stored; // null: no settings INI
        bool seeded;
    };
    // The model INI is at 322. 305 shares its leading 3 and is left alone, version included; 221
    // does not, so it is seeded and restamped 322, as is an INI that does not exist.
    const Case cases[] = {{nullptr, true}, {u"221", true}, {u"305", false}};
    for (const Case& c : cases) {
        DeleteFileW(ini_.c_str());
        if (c.stored)
            Write(ini_, region_, u"RstVersion", c.stored);
        EXPECT_EQ(SetupSeedSettingsIni(ini_.c_str(), model_.c_str(), ctx_), 1);
        EXPECT_EQ(Read(ini_, size0, ItemGetKeyName(ctx_, Key::wdmFreeSizeWidth)),
                  c.seeded ? u"7000" : u"<none>");
        // The string is built from c.stored only when the case is not seeded, so the null of the
        // first case never reaches the constructor.
        EXPECT_EQ(Read(ini_, region_, u"RstVersion"), c.seeded ? u"322" : std::u16string(c.stored));
        EXPECT_EQ(Read(ini_, profile0, u"rdmColorMatchingMode"),
                  c.seeded ? u"Photographs" : u"<none>");
        EXPECT_EQ(Read(ini_, profile0, u"wdmColorProfilePath"),
                  c.seeded ? u"crd902.qcm" : u"<none>");
    }
}

TEST_F(SetupFilesTest, RepairsFillIncompleteSections) {
    Write(model_, region_, u"FreeSizeCount", u"10");
    Write(model_, region_, u"StampCount", u"2");
    for (int n = 0; n < 2; ++n) {
        // ListSaveStamp stores the context's current values, so they are set before each save.
        ItemSetValue(ctx_, Key::wdmWmFontPoint, 40);
        ItemSetValue(ctx_, Key::rdmWmKind, 2);
        ListSaveStamp(ctx_, n);
    }
    const std::u16string stamp0 = u"Stamp0" + region_;
    // A stamp of kind 2 without its character text is complete.
    Write(ini_, stamp0, ItemGetKeyName(ctx_, Key::wdmWmChar), u"");
    ListSetFreeSizeCount(ctx_, 10);
    for (int n = 0; n < 10; ++n)
        ListSaveFreeSize(ctx_, n);
    // Taken before the repair, so that a complete stamp being rewritten with another font size
    // would show as a difference.
    const std::u16string font = Read(ini_, stamp0, ItemGetKeyName(ctx_, Key::wdmWmFontPoint));
    EXPECT_EQ(SetupRepairSizeAndStampSections(ctx_), 1);
    EXPECT_EQ(Read(ini_, stamp0, ItemGetKeyName(ctx_, Key::wdmWmFontPoint)), font);
    // An empty size value sends every slot back to the defaults.
    Write(ini_, u"FreeSize4" + region_, ItemGetKeyName(ctx_, Key::wdmFreeSizeTray), u"");
    // The damage is in slot 4, but the model's value is planted in slot 7, whose own section is
    // intact. Finding 6000 there shows that the repair replaced all the sizes and not just the
    // broken one.
    Write(model_, u"FreeSize7" + region_, ItemGetKeyName(ctx_, Key::wdmFreeSizeWidth), u"6000");
    EXPECT_EQ(SetupRepairSizeAndStampSections(ctx_), 1);
    EXPECT_EQ(Read(ini_, u"FreeSize7" + region_, ItemGetKeyName(ctx_, Key::wdmFreeSizeWidth)),
              u"6000");
    EXPECT_NE(Read(ini_, u"FreeSize4" + region_, ItemGetKeyName(ctx_, Key::wdmFreeSizeTray)), u"");
}

TEST_F(SetupFilesTest, WriteKeepingTheFileTime) {
    const std::u16string file = model_ + u".t";
    EXPECT_EQ(SetupWriteIniKeepTime(u"S", u"K", u"1", file.c_str(), 1), 0); // missing: mode 1
    EXPECT_FALSE(PathFileExists(file.c_str()));
    EXPECT_EQ(SetupWriteIniKeepTime(u"S", u"K", u"1", file.c_str(), 0), 1); // mode 0 creates
    EXPECT_EQ(Read(file, u"S", u"K"), u"1");
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The low half comes first. The value lies in November 2014, far enough from the present that
    // a write which let the time move on could not pass.
    const FILETIME old{0x12345678, 0x01D00000};
    SetFileTime(h, nullptr, nullptr, &old);
    // The handle was opened without sharing, so it must be closed before the next call can open
    // the file.
    CloseHandle(h);
    EXPECT_EQ(SetupWriteIniKeepTime(u"S", u"K", u"2", file.c_str(), 1), 1);
    EXPECT_EQ(Read(file, u"S", u"K"), u"2");
    h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                    nullptr);
    FILETIME now{};
    GetFileTime(h, nullptr, nullptr, &now);
    CloseHandle(h);
    // FILETIME has no comparison operator, so both halves are compared.
    EXPECT_EQ(now.dwLowDateTime, old.dwLowDateTime);
    EXPECT_EQ(now.dwHighDateTime, old.dwHighDateTime);
}

TEST_F(SetupFilesTest, BundleCodes) {
    SYSTEMTIME t{};
    t.wYear = 2024, t.wMonth = 5, t.wDay = 17, t.wHour = 10, t.wMinute = 20, t.wSecond = 30;
    WCHAR code[8];
    SetupFormatBundleCode(t, code);
    // Read as base 36, SWK226 is 1747736430, which is 20228 days and 37230 seconds (10:20:30). The
    // day count fits months of 31 days each from January 1970: (54 * 12 + 4) * 31 + 16 = 20228.
    // The code therefore orders and separates times but is not a Unix time.
    EXPECT_EQ(std::u16string(code), u"SWK226");
    // Six base-36 digits end at 2176782335, and the seconds up to 2100 exceed that, so only a
    // reduced value keeps the code at six characters.
    t.wYear = 2100; // beyond 32 bits of seconds: reduced, never overflowing
    SetupFormatBundleCode(t, code);
    EXPECT_EQ(std::u16string(code).size(), 6u);
    struct Case {
        const char16_t* from;
        const char16_t* up;
    };
    // The cases cover a carry into the next digit, the step from 9 to A, and the wrap from the
    // highest code back to zero.
    for (const Case& c :
         {Case{u"00000Z", u"000010"}, Case{u"000099", u"00009A"}, Case{u"ZZZZZZ", u"000000"}}) {
        WCHAR w[8];
        // Seven characters are the six digits and the terminator; the copy is needed because the
        // code is incremented in place.
        std::char_traits<char16_t>::copy(w, c.from, 7);
        SetupIncrementBundleCode(w);
        EXPECT_EQ(std::u16string(w), c.up);
    }
}



// Exports of one name within one second each get a folder of their own: the second must never
// write into (or, failing, remove) the first's bundle.
TEST_F(SetupFilesTest, BundleFoldersOfOneSecondAreDistinct) {
    WCHAR first[kPathChars] = {}, second[kPathChars] = {};
    ASSERT_EQ(SetupMakeBundlePath(u"C:\\exp\\settings.rst", first, ctx_), 1);
    ASSERT_EQ(SetupMakeBundlePath(u"C:\\exp\\settings.rst", second, ctx_), 1);
    // Only the part before the last backslash is compared, so paths that differ merely in file
    // name would not count as distinct.
    const auto folderOf = [](const std::u16string& path) {
        return path.substr(0, path.find_last_of(u'\\'));
    };
    EXPECT_NE(folderOf(first), folderOf(second));
    // The folder must exist when the call returns: the path is more than a proposed name.
    EXPECT_NE(GetFileAttributesW(folderOf(second).c_str()), INVALID_FILE_ATTRIBUTES);
}
} // namespace

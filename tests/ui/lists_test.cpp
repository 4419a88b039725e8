// The preset, quality, stamp and custom-size lists of the settings INI as the interface
// library keeps them, and the font substitution table.
#include "tests/ui/context_world.h"

#include "ui64/framework/preset_list.h"
#include "ui64/framework/user_lists.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/rules/desc_fonts.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/settings_file.h"
#include "common/storage/section_names.h"
#include "common/storage/user_lists.h"
#include "common/storage/settings_exchange.h"
#include "qorv/message_box.h"

#include <cstring>
#include <string>

namespace {

// Drives the list and font functions against settings and model INIs on disk, then checks the INI
// text, the current settings and the message box log. The helpers go to the list section directly
// with the profile calls, so a test can prepare entries and read results without the functions it
// tests. A test usually gives each saved entry its own marker value, changes the current setting
// to something else, makes the call and sees from the marker which entry was loaded. The context
// must exist before the paths and the section are looked up.
class ListsTest : public UiContextWorld {
  protected:
    void SetUp() override {
        UiContextWorld::SetUp();
        ASSERT_TRUE(Context());
        dir_ = DataDir();
        ini_ = PathGetSettingsIni(ctx_);
        section_ = ListGetSection(ctx_);
    }
    void TearDown() override {
        // The log is shared by the tests, so a box left here would be counted by the next one.
        qorv::msgbox::Clear();
        UiContextWorld::TearDown();
    }
    void List(const std::u16string& key, const std::u16string& value) {
        WritePrivateProfileStringW(section_.c_str(), key.c_str(), value.c_str(), ini_.c_str());
    }
    std::u16string ListValue(const std::u16string& key) {
        WCHAR text[600] = {};
        GetPrivateProfileStringW(section_.c_str(), key.c_str(), u"<none>", text, 600, ini_.c_str());
        return text;
    }
    // A preset entry n with its file saved from the current settings.
    std::u16string Preset(int n, const std::u16string& file, const std::u16string& name) {
        const std::u16string path = dir_ + u"\\" + file;
        List(u"PresetList" + Num(n), path);
        List(u"PresetList" + Num(n) + u"Name", name);
        List(u"PresetList" + Num(n) + u"Comment", u"c" + Num(n));
        // Count follows the last call, so entries have to be added in ascending order: Preset(1)
        // after Preset(0) leaves 2.
        List(u"Count", Num(n + 1));
        // The file takes the settings of this moment, so a test sets its marker value before it
        // calls Preset.
        EXPECT_EQ(PresetSaveSettingsFile(ctx_->printer, path.c_str(), kSfPreset, ctx_), 1);
        return path;
    }
    static std::u16string Num(int n) {
        const std::string s = std::to_string(n);
        return std::u16string(s.begin(), s.end());
    }
    uint64_t Get(unsigned key) { return ItemGetValue(ctx_, key, nullptr); }

    std::u16string dir_, ini_, section_;
};

TEST_F(ListsTest, SelectingPresets) {
    ItemSetValue(ctx_, Key::dmCopies, 4);
    Preset(0, u"user0000.rst", u"First");
    ItemSetValue(ctx_, Key::dmCopies, 6);
    Preset(1, u"user0001.rst", std::u16string(40, u'n'));
    // The files hold 4 and 6 copies, so 1 can only remain if nothing was loaded.
    ItemSetValue(ctx_, Key::dmCopies, 1);
    EXPECT_EQ(ListSelectPreset(ctx_, 1), 1);
    EXPECT_EQ(Get(Key::dmCopies), 6u);
    EXPECT_EQ(std::string(ListPresetNameBuffer(ctx_)), std::string(36, 'n')); // cut to 36
    EXPECT_EQ(std::string(ListPresetCommentBuffer(ctx_)), "c1");
    // A refused number must also empty the name and comment buffers, which still hold the texts of
    // entry 1 on the first pass.
    for (int n : {16, -1}) {
        ItemSetValue(ctx_, Key::dmCopies, 2);
        EXPECT_EQ(ListSelectPreset(ctx_, n), 0);
        EXPECT_EQ(Get(Key::dmCopies), 2u);
        EXPECT_EQ(std::string(ListPresetNameBuffer(ctx_)), "");
        EXPECT_EQ(std::string(ListPresetCommentBuffer(ctx_)), "");
    }
    EXPECT_TRUE(qorv::msgbox::Log().empty());
}

TEST_F(ListsTest, UnusablePresetFileFallsBackToTheFirstWithAWarning) {
    ItemSetValue(ctx_, Key::dmCopies, 4);
    Preset(0, u"user0000.rst", u"First");
    const std::u16string second = Preset(1, u"user0001.rst", u"Second");
    // The INI entry still names the file, so the selection finds a link that leads nowhere.
    DeleteFileW(second.c_str());
    ItemSetValue(ctx_, Key::dmCopies, 1);
    EXPECT_EQ(ListSelectPreset(ctx_, 1), kPresetLoadedFirst);
    EXPECT_EQ(Get(Key::dmCopies), 4u);
    EXPECT_EQ(ListValue(u"PresetList1"), u""); // the entry lost its file
    const auto log = qorv::msgbox::Log();
    // Fatal, because log[0] is read below.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].caption, printerName);
    EXPECT_EQ(log[0].type & MB_ICONMASK, MB_ICONWARNING);
    // The warning names the file it could not use.
    EXPECT_NE(log[0].text.find(u"user0001.rst"), std::u16string::npos);
    EXPECT_EQ(log[0].text.find(u"%s"), std::u16string::npos);
    // A missing file is not called one of another model.
    EXPECT_NE(log[0].text.find(u"could not be loaded: it is missing"), std::u16string::npos)
        << qorv::MachineUtf8(log[0].text);
}

// With no favourite at all there is nothing to warn about: the settings stay as they are.
TEST_F(ListsTest, NoFavouriteSaysNothing) {
    ItemSetValue(ctx_, Key::dmCopies, 3);
    // Number 0 succeeds even with no entry, while 16 and -1 give 0 in SelectingPresets.
    EXPECT_EQ(ListSelectPreset(ctx_, 0), 1);
    EXPECT_EQ(Get(Key::dmCopies), 3u);
    EXPECT_TRUE(qorv::msgbox::Log().empty());
}

TEST_F(ListsTest, APresetFileThatExistsKeepsItsLinkWhenItCannotLoad) {
    ItemSetValue(ctx_, Key::dmCopies, 4);
    Preset(0, u"user0000.rst", u"First");
    // The second file holds 6 copies, so the 4 read after the selection can only come from the
    // first.
    ItemSetValue(ctx_, Key::dmCopies, 6);
    const std::u16string second = Preset(1, u"user0001.rst", u"Second");
    // Written for another language: not loaded now, but the favourite keeps its file.
    WritePrivateProfileStringW(EnvGetPrinterName(ctx_), u"RstLanguage", u"99", second.c_str());
    ItemSetValue(ctx_, Key::dmCopies, 1);
    EXPECT_EQ(ListSelectPreset(ctx_, 1), kPresetLoadedFirst);
    EXPECT_EQ(Get(Key::dmCopies), 4u);
    // Unlike the deleted file's entry, this one keeps its path, so the favourite is usable again
    // once the file can be loaded.
    EXPECT_EQ(ListValue(u"PresetList1"), second);
    EXPECT_EQ(qorv::msgbox::Log().size(), 1u);
}

TEST_F(ListsTest, WritableEntriesAndNewFileNames) {
    const std::u16string first = Preset(0, u"user0000.rst", u"A");
    // Number 0001 is left out on purpose: it is the gap that the new file name has to fill.
    Preset(1, u"user0002.rst", u"B");
    List(u"PresetList2", dir_ + u"\\default.rsr");
    EXPECT_EQ(ListPresetWritable(ctx_, 0), 1);
    // The mark is in the preset file itself, under the printer's section, and not in the settings
    // INI.
    WritePrivateProfileStringW(EnvGetPrinterName(ctx_), u"Readonly", u"1", first.c_str());
    EXPECT_EQ(ListPresetWritable(ctx_, 0), 0);
    EXPECT_EQ(ListPresetWritable(ctx_, 16), 0);
    EXPECT_EQ(ListPresetWritable(ctx_, -1), 0);

    WCHAR name[kTextBufferChars] = {};
    EXPECT_EQ(ListNewPresetFileName(ctx_, name), 1);
    EXPECT_EQ(std::u16string(name), dir_ + u"\\user0001.rst");
    EXPECT_EQ(ListEnsurePresetFile(ctx_, 1), 1);
    EXPECT_EQ(ListValue(u"PresetList1"), dir_ + u"\\user0002.rst"); // a user file stays
    EXPECT_EQ(ListEnsurePresetFile(ctx_, 2), 1);
    EXPECT_EQ(ListValue(u"PresetList2"), dir_ + u"\\user0001.rst"); // a default file does not
    // Entry 3 has no key yet. It gets the same name as entry 2, so the link alone did not take
    // user0001.rst.
    EXPECT_EQ(ListEnsurePresetFile(ctx_, 3), 1);
    EXPECT_EQ(ListValue(u"PresetList3"), dir_ + u"\\user0001.rst"); // empty: a new one

    // The refresh must leave the Readonly mark set above in the first file.
    ListRefreshPresets(ctx_);
    WCHAR flag[8] = {};
    GetPrivateProfileStringW(EnvGetPrinterName(ctx_), u"Readonly", u"", flag, 8, first.c_str());
    EXPECT_EQ(std::u16string(flag), u"1");
}

TEST_F(ListsTest, DeletingStamps) {
    // Stamps 0 to 3 get the sizes 10 to 13, so a size still tells which stamp it was after the
    // numbers shift.
    for (int n = 0; n < 4; ++n) {
        ItemSetValue(ctx_, Key::wdmWmFontPoint, static_cast<uint64_t>(10 + n));
        ASSERT_EQ(ListSaveStamp(ctx_, n), 1);
    }
    // No stamp has 99, so a deletion that left a stamp's values in the settings would show.
    ItemSetValue(ctx_, Key::wdmWmFontPoint, 99);
    EXPECT_EQ(ListDeleteStamp(ctx_, 4), 0); // outside 0..count-1
    EXPECT_EQ(ListDeleteStamp(ctx_, -1), 0);
    EXPECT_EQ(ListGetStampCount(ctx_), 4);
    EXPECT_EQ(ListDeleteStamp(ctx_, 1), 1);
    EXPECT_EQ(ListGetStampCount(ctx_), 3);
    EXPECT_EQ(Get(Key::wdmWmFontPoint), 99u); // the settings are left as they were
    // Without stamp 1, the old stamps 2 and 3 move down to 1 and 2.
    const uint64_t expected[] = {10, 12, 13};
    for (int n = 0; n < 3; ++n) {
        ListLoadStamp(ctx_, n);
        EXPECT_EQ(Get(Key::wdmWmFontPoint), expected[n]) << n;
    }
    EXPECT_EQ(ListDeleteStamp(ctx_, 2), 1); // the last: nothing moves
    EXPECT_EQ(ListGetStampCount(ctx_), 2);
}

TEST_F(ListsTest, DefaultSizesOfTheModelIni) {
    // The guard needs a name: an unnamed temporary would end with this statement, before the INI
    // is written.
    const AsAdministrator administrator; // the model INI is the administrators'
    const std::u16string model = PathGetModelIni(ctx_);
    const WCHAR* region = SetFileGetRegionSection(ctx_);
    // A null key makes the profile call remove the whole section, so the rows below must come from
    // built-in defaults.
    for (int n = 0; n < 10; ++n) // a model INI without the size sections
        WritePrivateProfileStringW((u"FreeSize" + Num(n) + region).c_str(), nullptr, nullptr,
                                   model.c_str());
    ListLoadFreeSizes(ctx_);
    for (int n = 0; n < 10; ++n) {
        const FreeSizeRow& row = ctx_->work->freeSizes[n];
        EXPECT_EQ(row.width, 9921);
        EXPECT_EQ(row.length, 14031);
        EXPECT_EQ(row.tray, 4);
        EXPECT_EQ(row.orientation, 1);
    }
    // Of these counts only exactly 10 is accepted; one fewer or one more gives 0.
    for (const auto& [count, expected] : {std::pair{u"9", 0}, {u"11", 0}, {u"10", 10}}) {
        WritePrivateProfileStringW(region, u"FreeSizeCount", count, model.c_str());
        EXPECT_EQ(ListGetDefaultFreeSizeCount(ctx_), expected);
    }
    const std::u16string section = std::u16string(u"FreeSize3") + region;
    WritePrivateProfileStringW(section.c_str(), ItemGetKeyName(ctx_, Key::wdmFreeSizeWidth),
                               u"5000", model.c_str());
    // The rows are kept in the work area, so the new width shows only after another load.
    ListLoadFreeSizes(ctx_);
    EXPECT_EQ(ctx_->work->freeSizes[3].width, 5000);
    EXPECT_EQ(ListLoadDefaultFreeSize(ctx_, 3), 1);
    EXPECT_EQ(Get(Key::wdmFreeSizeWidth), 5000u);
    EXPECT_EQ(Get(Key::wdmFreeSizeLength), 0u); // written as 0 first: the section has no length
}

TEST_F(ListsTest, FontSubstitution) {
    // GPTR clears the block, so whatever is not copied below stays zero.
    auto* device = static_cast<DeviceFontRecord*>(GlobalAlloc(GPTR, 2 * sizeof(DeviceFontRecord)));
    // Ten bytes are four characters of two bytes and the terminator.
    std::memcpy(device[0].name, u"Dev0", 10);
    std::memcpy(device[1].name, u"Dev1", 10);
    // The setting holds the table's address as a number, so the old block must be freed before the
    // address is overwritten.
    if (void* old = reinterpret_cast<void*>(Get(Key::rdmDeviceFont)))
        GlobalFree(old);
    ItemSetValue(ctx_, Key::rdmDeviceFont, reinterpret_cast<uint64_t>(device));
    ItemSetValue(ctx_, Key::rdmDeviceFontNum, 2);
    ItemSetValue(ctx_, Key::rdmOptionFontNum, 0);
    EXPECT_EQ(ItemFontSubstCount(ctx_), 2);
    WCHAR name[32];
    EXPECT_EQ(std::u16string(ItemFontSubstName(ctx_, 1, name)), u"Dev1");
    // Index 2 is one past the last of the two fonts and gives an empty name.
    EXPECT_EQ(std::u16string(ItemFontSubstName(ctx_, 2, name)), u"");

    auto* pairs =
        static_cast<FontSubstitutionRecord*>(GlobalAlloc(GPTR, sizeof(FontSubstitutionRecord)));
    std::memcpy(pairs[0].trueTypeName, u"Arial", 12);
    std::memcpy(pairs[0].deviceFontName, u"Dev1", 10);
    EXPECT_EQ(ItemSetFontSubstTable(ctx_, 1, pairs), 1);
    // The pair names the second font on purpose: a match gives Dev1, while a name without a pair
    // falls back to the first, Dev0.
    EXPECT_EQ(std::u16string(ItemFontSubstFor(ctx_, u"Arial", name)), u"Dev1");
    EXPECT_EQ(std::u16string(ItemFontSubstFor(ctx_, u"ARIAL", name)), u"Dev0"); // case counts
    EXPECT_EQ(std::u16string(ItemFontSubstFor(ctx_, u"Times", name)), u"Dev0");
}

} // namespace

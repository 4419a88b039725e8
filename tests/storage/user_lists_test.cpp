// The user setting lists of the settings INI: stamps, custom paper sizes, quality sets and
// presets with their value cache.
#include "tests/storage/settings_file_fixture.h"

#include "common/storage/devmode_default.h"
#include "common/storage/section_names.h"
#include "common/storage/user_lists.h"
#include "common/storage/settings_file.h"
#include "common/catalogue/key_ids.h"
#include "common/settings/work_area.h"

#include <cstring>
#include <string>

namespace {

class UserListsTest : public SettingsFileTest {
  protected:
    std::u16string Ini() { return PathGetSettingsIni(ctx_); }
    std::string Region() { return qorv::MachineUtf8(SetFileGetRegionSection(ctx_)); }
};

TEST_F(UserListsTest, SavingAStampRaisesTheCountExceptForStamp256) {
    struct Case {
        int count, saved, expected;
    } cases[] = {{3, 5, 6}, {3, 1, 3}, {3, 256, 3}, {0, 0, 1}};
    for (const Case& c : cases) {
        ListSetStampCount(ctx_, c.count);
        ASSERT_EQ(ListSaveStamp(ctx_, c.saved), 1);
        EXPECT_EQ(ListGetStampCount(ctx_), c.expected) << c.saved;
        EXPECT_EQ(Value(Key::rdmWmID), static_cast<uint64_t>(c.saved));
    }
}

TEST_F(UserListsTest, StampRoundTripWithShortHeader) {
    SetText(Key::wdmWmChar, u"DRAFT");
    Set(Key::wdmWmAngle, 45);
    ASSERT_EQ(ListSaveStamp(ctx_, 2), 1);
    const std::string bytes = ReadFile(Ini());
    const std::string head = "[Stamp2" + Region() + "]\r\nRstVersion=322\r\n";
    EXPECT_NE(bytes.find(head), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("RstMachine"), std::string::npos);        // short header only
    EXPECT_EQ(EnvGetPrinterName(ctx_), std::u16string(u"Office")); // the cache is back

    SettingsContext* other = OtherContext();
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(ListLoadStamp(other, 2), 1);
    EXPECT_EQ(Text(Key::wdmWmChar, other), u"DRAFT");
    EXPECT_EQ(Value(Key::wdmWmAngle, other), 45u);
    EXPECT_EQ(Value(Key::rdmWmID, other), 2u);
}

TEST(UserListsMaps, FreeSizeRowsAndPapers) {
    struct PaperCase {
        unsigned paper;
        int row;
        int isSlot;
    } papers[] = {{384, 0, 1}, {393, 9, 1}, {256, 10, 0}, {448, 11, 0}, {500, 0, 0}};
    for (const PaperCase& c : papers) {
        EXPECT_EQ(ListPaperIdToRow(c.paper, nullptr), c.row) << c.paper;
        EXPECT_EQ(ListIsFreeSizePaper(c.paper), c.isSlot) << c.paper;
    }
}

TEST_F(UserListsTest, CustomSizeSavedToItsSlotAndLoadedBack) {
    SetText(915, u"Card");
    Set(916, 4000);
    Set(917, 6000);
    Set(918, 2);
    Set(919, 1);
    ASSERT_EQ(ListSaveFreeSize(ctx_, 2), 1);
    EXPECT_EQ(Value(1126), 4000u); // the slot's keys follow
    EXPECT_EQ(Value(1129), 1u);
    const std::string bytes = ReadFile(Ini());
    EXPECT_NE(bytes.find("[FreeSize2" + Region() +
                         "]\r\nRstVersion=322\r\nwdmFreeSizeName=Card"
                         "\r\nwdmFreeSizeWidth=4000\r\n"),
              std::string::npos)
        << bytes;

    SettingsContext* other = OtherContext();
    ASSERT_NE(other, nullptr);
    Set(12, 9, other);
    const uint64_t editorWidth = Value(916, other);
    ListLoadAllFreeSizes(other);
    EXPECT_EQ(other->work->freeSizes[2].width, 4000);
    EXPECT_EQ(other->work->freeSizes[2].length, 6000);
    EXPECT_STREQ(other->work->freeSizes[2].userName, "Card");
    EXPECT_EQ(Value(1126, other), 4000u);
    EXPECT_EQ(Value(916, other), editorWidth); // the editor's work values are restored
    EXPECT_EQ(Value(12, other), 9u);
    // Once per context: a second call reads nothing.
    other->work->freeSizes[2].width = 1;
    ListLoadAllFreeSizes(other);
    EXPECT_EQ(other->work->freeSizes[2].width, 1);
}

TEST_F(UserListsTest, PresetCacheRestoresOnlyTheItemsOwnBit) {
    // 58 shares its word with 56; take it out of the preset class to watch its bit.
    ItemFind(ctx_, Key::rdmFuncSelectDuplex)->state &= ~static_cast<uint64_t>(0xCC);
    Set(56, 1);
    Set(58, 0);
    Set(12, 5);
    EXPECT_EQ(ListCachePresetValues(ctx_, u"PresetList3", 2), 0);
    Set(56, 0);
    Set(58, 1);
    Set(12, 7);
    EXPECT_EQ(ListCachePresetValues(ctx_, u"PresetList3", 1), 1);
    EXPECT_EQ(Value(56), 1u);
    EXPECT_EQ(Value(58), 1u);
    EXPECT_EQ(Value(12), 5u);
    EXPECT_EQ(ListCachePresetValues(ctx_, u"PresetList4", 1), 0); // nothing stored
    EXPECT_EQ(ListCachePresetValues(ctx_, u"Other", 2), 0);
    ListCachePresetValues(ctx_, nullptr, 3);
    EXPECT_EQ(ListCachePresetValues(ctx_, u"PresetList3", 1), 0);
}

TEST_F(UserListsTest, PresetCacheLivesAndDiesWithItsContext) {
    // Many contexts come and go: each starts with nothing cached and caches its own values.
    for (uint64_t i = 0; i < 40; ++i) {
        SettingsContext* c = MakeContext();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(ListCachePresetValues(c, u"PresetList0", 1), 0) << i;
        Set(12, 3 + i, c);
        EXPECT_EQ(ListCachePresetValues(c, u"PresetList0", 2), 0);
        Set(12, 1, c);
        EXPECT_EQ(ListCachePresetValues(c, u"PresetList0", 1), 1) << i;
        EXPECT_EQ(Value(12, c), 3 + i);
        CtxRelease(c, kReleaseFree);
    }
}

// A preset's stamp beyond the stamp list switches the watermark off and falls back to the first
// stamp; a stamp the preset keeps switched off stays its chosen one while it lies in the list.
TEST_F(UserListsTest, PresetStampIsKeptWhileItLiesInTheList) {
    const struct {
        int on, id;              // the preset's
        uint64_t wantOn, wantId; // the context's afterwards
    } cases[] = {{1, 7, 0, 0}, {0, 2, 0, 2}, {0, 7, 0, 0}};
    for (const auto& c : cases) {
        const std::u16string file = DataFile(u"wm.rst");
        WriteFile(file,
                  "[Office]\r\n" + Header() + "rdmFuncSelectWaterMark=" + std::to_string(c.on) +
                      "\r\nrdmWmID=" + std::to_string(c.id) + "\r\nrdmWmKind=1\r\ndmCopies=4\r\n");
        ExtClearPresetList(ctx_);
        ASSERT_EQ(ExtAddPresetListEntry(ctx_, file.c_str(), u"Mine", u""), 1);
        ListSetStampCount(ctx_, 4);
        ListApplyPresetByIndex(ctx_, 0);
        EXPECT_EQ(Value(12), 4u);
        EXPECT_EQ(Value(Key::rdmFuncSelectWaterMark), c.wantOn) << c.on << " " << c.id;
        EXPECT_EQ(Value(Key::rdmWmID), c.wantId) << c.on << " " << c.id;
        EXPECT_EQ(Value(Key::rdmWmKind), 1u);
        ListCachePresetValues(ctx_, nullptr, 3);
    }
}

TEST_F(UserListsTest, ListEntriesOnSharesOrWithEscapesAreNotLoaded) {
    for (const char16_t* path : {u"\\\\server\\share\\p.rst", u"C:\\_qorv\\..\\Windows\\p.rst"}) {
        ExtClearPresetList(ctx_);
        ASSERT_EQ(ExtAddPresetListEntry(ctx_, path, u"Far", u""), 1);
        Set(12, 1);
        ItemSetLoadResult(ctx_, 5);
        ListApplyPresetByIndex(ctx_, 0);
        EXPECT_EQ(Value(12), 1u);
        EXPECT_EQ(ItemGetLoadResult(ctx_), kLoadOk); // nothing was asked of the file
    }
}

TEST_F(UserListsTest, PresetInAnotherLocalFolderIsLoaded) {
    CreateDirectoryW(u"C:\\Vendor", nullptr);
    WriteFile(u"C:\\Vendor\\p.rst", "[Office]\r\n" + Header() + "dmCopies=7\r\n");
    ASSERT_EQ(ExtAddPresetListEntry(ctx_, u"C:\\Vendor\\p.rst", u"Vendor", u""), 1);
    Set(12, 1);
    ListApplyPresetByIndex(ctx_, 0);
    EXPECT_EQ(ItemGetLoadResult(ctx_), kLoadOk);
    EXPECT_EQ(Value(12), 7u);
}

TEST_F(UserListsTest, QualityFileOutsideThePrintersFoldersIsReadButNeverWritten) {
    CreateDirectoryW(u"C:\\Vendor", nullptr);
    const std::u16string file = u"C:\\Vendor\\q.rsq";
    WriteFile(DataFile(u"q.rsq"), "[" + Region() + "]\r\ndmPrintQuality=300\r\n");
    WritePrivateProfileStringW(u"Office", u"QualityList0", file.c_str(), Ini().c_str());
    // Read from where it lies.
    WriteFile(file, "[Office]\r\n" + Header() + "dmPrintQuality=1200\r\n");
    Set(14, 600);
    EXPECT_EQ(ListLoadQuality(ctx_, 0), 1);
    EXPECT_EQ(Value(14), 1200u);
    // Neither saved over, nor refreshed from the shared folder when refused, nor made when
    // missing.
    const std::string refused = "[Office]\r\n" + Header(322, 99) + "dmPrintQuality=1200\r\n";
    WriteFile(file, refused);
    EXPECT_EQ(ListSaveQuality(ctx_, 0), 0);
    EXPECT_EQ(ReadFile(file), refused);
    ListLoadQuality(ctx_, 0);
    EXPECT_EQ(ItemGetLoadResult(ctx_), kLoadHeaderRejected);
    EXPECT_EQ(ReadFile(file), refused);
    DeleteFileW(file.c_str());
    ListLoadQuality(ctx_, 0);
    EXPECT_FALSE(Exists(file));
}

TEST_F(UserListsTest, QualitySetLoadsItsItemsAndName) {
    const std::u16string file = DataFile(u"q.rsq");
    WriteFile(file, "[Office]\r\n" + Header() + "dmPrintQuality=300\r\ndmCopies=8\r\n");
    const std::u16string ini = Ini();
    WritePrivateProfileStringW(u"Office", u"QualityList0", file.c_str(), ini.c_str());
    WritePrivateProfileStringW(u"Office", u"QualityList0Name", u"Fine", ini.c_str());
    WritePrivateProfileStringW(u"Office", u"QualityCount", u"1", ini.c_str());
    EXPECT_EQ(ListGetQualityCount(ctx_), 1);
    Set(12, 2);
    EXPECT_EQ(ListLoadQuality(ctx_, 0), 1);
    EXPECT_EQ(Value(14), 300u);
    EXPECT_EQ(Value(12), 2u); // not a quality item
    EXPECT_EQ(Text(Key::wdmUserSetName), u"Fine");
}

TEST_F(UserListsTest, MissingOrRefusedQualityFileIsRefreshedFromTheSharedFolder) {
    // The shared quality file is the registered file's name with the extension rsq in the
    // shared data folder; it keeps its settings in the region section. The registered file
    // lies in the data folder, or in the user's own folder although this context keeps its
    // settings INI in the data folder.
    WCHAR user[MAX_PATH] = {};
    ASSERT_GT(PathGetUserDirForPrinter(user, MAX_PATH, ctx_->printer), 0);
    ASSERT_NE(std::u16string(user) + u"\\fine.rsr", DataFile(u"fine.rsr"));
    CreateDirectoryW(user, nullptr);
    WriteFile(DataFile(u"fine.rsq"), "[" + Region() + "]\r\ndmPrintQuality=300\r\n");
    const std::u16string ini = Ini();
    const std::string refused = "[Office]\r\n" + Header(322, 99) + "dmPrintQuality=1200\r\n";
    for (const std::u16string& own : {DataFile(u"fine.rsr"), std::u16string(user) + u"\\fine.rsr"})
        for (const bool missing : {true, false}) {
            SCOPED_TRACE(qorv::MachineUtf8(own));
            WritePrivateProfileStringW(u"Office", u"QualityList0", own.c_str(), ini.c_str());
            if (missing)
                DeleteFileW(own.c_str());
            else
                WriteFile(own, refused);
            Set(14, 600);
            EXPECT_EQ(ListLoadQuality(ctx_, 0), 1) << missing;
            EXPECT_EQ(ItemGetLoadResult(ctx_), kLoadHeaderRejected) << missing;
            EXPECT_EQ(Value(14), 600u) << missing; // nothing loaded this time
            ASSERT_TRUE(Exists(own)) << missing;
            EXPECT_NE(ReadFile(own).find("dmPrintQuality=300"), std::string::npos) << missing;
            EXPECT_EQ(ListLoadQuality(ctx_, 0), 1) << missing;
            EXPECT_EQ(ItemGetLoadResult(ctx_), kLoadOk) << missing;
            EXPECT_EQ(Value(14), 300u) << missing;
        }
}

// A quality set carries every item of the quality class: 101 settings of resolution, colour,
// gamma, dithering, toner save, the quality macros and the colour of each kind of object.
TEST_F(UserListsTest, QualitySetSavesEveryQualityItem) {
    const std::u16string file = DataFile(u"all.rsq");
    WritePrivateProfileStringW(u"Office", u"QualityList0", file.c_str(), Ini().c_str());
    WritePrivateProfileStringW(u"Office", u"QualityCount", u"1", Ini().c_str());
    ASSERT_EQ(ListSaveQuality(ctx_, 0), 1);
    const std::string bytes = ReadFile(file);
    int quality = 0;
    for (int i = 0; i < ItemDefCount(); ++i) {
        const SettingItemDef& d = ItemDefs()[i];
        if (!(d.flags & ITEM_FLAG_QUALITY))
            continue;
        ++quality;
        const std::string name = qorv::MachineUtf8(static_cast<const WCHAR*>(d.name));
        EXPECT_NE(bytes.find("\r\n" + name + "="), std::string::npos) << name;
    }
    EXPECT_EQ(quality, 101);
    for (const char* name :
         {"rdmGammaC=", "rdmGammaK=", "rdmHiddenDstResolutionBoth=", "rdmExtOutputprinterSide=",
          "wdmBrightnessText=", "wdmColorBalanceBImage=", "wdmQualityFuncLineColorRevision="})
        EXPECT_NE(bytes.find(name), std::string::npos) << name;
    EXPECT_EQ(bytes.find("\r\ndmCopies="), std::string::npos) << bytes;
}

TEST_F(UserListsTest, UserPrintMacroQualitySetDecidesTheMergedResolution) {
    const std::u16string file = DataFile(u"macro.rsq");
    WriteFile(file, "[Office]\r\n" + Header() + "rdmDstResolutionW=1200\r\n");
    WritePrivateProfileStringW(u"Office", u"QualityList0", file.c_str(), Ini().c_str());
    Set(176, 1);  // rdmUseUserMacro
    Set(179, 32); // quality set 0
    std::vector<BYTE> incoming(sizeof(DEVMODEW) + ctx_->devmode->devmode.pub.dmDriverExtra);
    std::memcpy(incoming.data(), &ctx_->devmode->devmode, incoming.size());
    auto& w = *reinterpret_cast<DEVMODEW*>(incoming.data());
    w.dmFields = DM_PRINTQUALITY;
    w.dmPrintQuality = 600;
    // Only the property sheet's merge (flags 0x2000000 with DM_PROMPT) asks the quality set.
    for (const DWORD flags : {DWORD{0x4000008}, DWORD{0x2000000 | DM_PROMPT | DM_COPY}}) {
        ASSERT_EQ(DmMergeDevmode(ctx_, incoming.data(), flags), 1);
        EXPECT_EQ(ctx_->devmode->devmode.pub.dmPrintQuality, flags & DM_PROMPT ? 1200 : 600);
    }
}

} // namespace

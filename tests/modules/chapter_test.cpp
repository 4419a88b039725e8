// The chapter table of module 4: inserts merged by page with their refusals, the tray check,
// deletes, the stored form in the settings INI, and revalidation against the trays.
#include "common/catalogue/key_ids.h"
#include "common/catalogue/option_names.h"
#include "common/modules/modules.h"
#include "common/storage/paper_geometry.h"
#include "common/storage/persistence.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "common/storage/module_data.h"
#include "common/storage/settings_file.h"
#include "common/storage/settings_exchange.h"
#include "tests/storage/settings_file_fixture.h"
#include "tests/support/eval_fixture.h"

#include <memory>
#include <vector>

namespace {

class ChapterTest : public SettingsFileTest {
  protected:
    void SetUp() override {
        SettingsFileTest::SetUp();
        if (HasFatalFailure())
            return;
        Set(Key::wdmChapterMax, 10);
        Set(Key::wdmChapterTrayMax, 8);
    }
    // Inserts `pages` (kind 0 unless a range text is given for each) from `tray`.
    int Insert(std::vector<int32_t> pages, int kind = 0, int tray = 2,
               std::vector<std::u16string> ranges = {}) {
        Set(Key::wdmChapterKind, static_cast<uint64_t>(kind));
        Set(Key::wdmChapterTray, static_cast<uint64_t>(tray));
        Set(Key::wdmChapterPrint, 0);
        std::vector<std::array<WCHAR, 16>> texts(pages.size());
        for (size_t i = 0; i < ranges.size() && i < texts.size(); ++i)
            for (size_t c = 0; c < 15 && c < ranges[i].size(); ++c)
                texts[i][c] = ranges[i][c];
        pages.push_back(0);
        return ExtStoreChapterEntry(
            ctx_, 0, pages.data(),
            ranges.empty() ? nullptr : reinterpret_cast<const WCHAR(*)[16]>(texts.data()));
    }
    std::vector<int> Pages() {
        std::vector<int> pages;
        for (int n = 0; const ChapterEntry* e = ExtGetChapterEntry(ctx_, n); ++n)
            pages.push_back(e->page);
        return pages;
    }
};

TEST_F(ChapterTest, InsertsMergeByPageReplacingAndDroppingTheSamePage) {
    ASSERT_EQ(Insert({3, 5, 9}), 0);
    EXPECT_EQ(Pages(), (std::vector<int>{3, 5, 9}));
    ASSERT_EQ(Insert({5}, 0, 3), 0); // replaces the entry of page 5
    EXPECT_EQ(Pages(), (std::vector<int>{3, 5, 9}));
    EXPECT_EQ(ExtGetChapterEntry(ctx_, 1)->tray, 3);
    ASSERT_EQ(Insert({1, 1, 12}), 0); // the second page 1 is dropped
    EXPECT_EQ(Pages(), (std::vector<int>{1, 3, 5, 9, 12}));
    EXPECT_EQ(Value(Key::wdmChapterNum), 5u);
}

TEST_F(ChapterTest, RefusedInsertsLeaveTheTableAsItWas) {
    ASSERT_EQ(Insert({6}), 0);
    // A range over the entry at the merge position.
    EXPECT_EQ(Insert({4}, 3, 2, {u"4-8"}), 1);
    EXPECT_EQ(Pages(), (std::vector<int>{6}));
    // A range from page 1 while a cover is on (cover type other than 1).
    Set(Key::rdmFuncSelectCover, 1);
    Set(Key::rdmCoverType, 0);
    EXPECT_EQ(Insert({1}, 3, 2, {u"1-3"}), 1);
    EXPECT_EQ(Pages(), (std::vector<int>{6}));
    Set(Key::rdmCoverType, 1);
    EXPECT_EQ(Insert({1}, 3, 2, {u"1-3"}), 0);
    EXPECT_EQ(Pages(), (std::vector<int>{1, 6}));
    EXPECT_EQ(std::u16string(ExtGetChapterEntry(ctx_, 0)->range), u"1-3");
    // A full table.
    EXPECT_EQ(Insert({7, 8, 9, 10, 11, 12, 13, 14, 15}), 1);
    EXPECT_EQ(Pages(), (std::vector<int>{1, 6}));
}

TEST_F(ChapterTest, ANinthTrayIsRefusedAndNeverTakesTheFirstTraysPlace) {
    const int trays[] = {2, 3, 5, 6, 439, 839, 837, 8, 823};
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(Insert({i + 1}, 0, trays[i]), 0) << i;
    EXPECT_EQ(Value(Key::wdmChapterTrayNum), 8u);
    EXPECT_EQ(Insert({9}, 0, trays[8]), 1);
    EXPECT_EQ(Value(Key::wdmChapterTrayNum), 9u);
    EXPECT_EQ(Value(Key::wdmChapterUseTray1), 2u);
    EXPECT_EQ(Value(Key::wdmChapterUseTray8), 8u);
    EXPECT_EQ(Pages().size(), 8u);
}

// The stored tray of an entry goes through the description's value map to a paper-source option,
// and that option to the tray index table: two trays are two used trays, not one.
TEST_F(ChapterTest, PagesFromTwoPaperSourcesOfTheDescriptionUseTwoTrays) {
    const SettingItem* tray = ItemFind(ctx_, Key::wdmChapterTray);
    ASSERT_NE(tray, nullptr);
    const auto stored = [&](uint16_t option) {
        return static_cast<int>(ItemMapFromOption(ctx_, tray, option));
    };
    EXPECT_NE(ExtChapterTrayIndex(ctx_, stored(OptionValueOf("DMBIN_TRAY1"))),
              ExtChapterTrayIndex(ctx_, stored(OptionValueOf("DMBIN_TRAY2"))));
    Set(Key::wdmChapterTrayMax, 1);
    ASSERT_EQ(Insert({1}, 0, stored(OptionValueOf("DMBIN_TRAY1"))), 0);
    ASSERT_EQ(Insert({2}, 0, stored(OptionValueOf("DMBIN_TRAY1"))), 0);
    EXPECT_EQ(Value(Key::wdmChapterTrayNum), 1u);
    EXPECT_EQ(Insert({3}, 0, stored(OptionValueOf("DMBIN_TRAY2"))), 1); // a second tray is one too many
    EXPECT_EQ(Pages(), (std::vector<int>{1, 2}));
}

TEST_F(ChapterTest, DeleteShiftsTheLaterEntriesDown) {
    ASSERT_EQ(Insert({2, 4, 6}), 0);
    EXPECT_EQ(ExtDeleteChapterEntry(ctx_, 0), 0);
    EXPECT_EQ(Pages(), (std::vector<int>{4, 6}));
    EXPECT_EQ(ExtClearChapterList(ctx_), 0);
    EXPECT_EQ(Pages(), std::vector<int>{});
}

TEST_F(ChapterTest, TheTableIsStoredInTheSettingsIniAndLoadedBack) {
    ASSERT_EQ(Insert({2, 4}, 0, 3), 0);
    ASSERT_EQ(Insert({7}, 3, 5, {u"7-9"}), 0);
    ExtSaveChapterList(ctx_, nullptr);
    const std::u16string ini = PathGetSettingsIni(ctx_);
    WCHAR text[32] = {};
    SetFileReadString(SetFileGetPrinterSection(ctx_), u"wdmChapterPageRange3", u"", text, 32,
                      ini.c_str());
    EXPECT_EQ(std::u16string(text), u"7-9");
    EXPECT_EQ(SetFileReadInt(SetFileGetPrinterSection(ctx_), u"wdmChapterTray1", 0, ini.c_str()),
              3);

    SettingsContext* other = OtherContext();
    ASSERT_NE(other, nullptr);
    Set(Key::wdmChapterMax, 10, other);
    Set(Key::wdmChapterNum, 3, other);
    EXPECT_EQ(ExtLoadChapterList(other, nullptr, 0), 3);
    const ChapterEntry* range = ExtGetChapterEntry(other, 2);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->page, 7);
    EXPECT_EQ(range->kind, 3);
    EXPECT_EQ(range->tray, 5);
    EXPECT_EQ(std::u16string(range->range), u"7-9");
    EXPECT_EQ(
        ExtChapterListsDiffer(other, ExtGetChapterEntry(ctx_, 0), ExtGetChapterEntry(other, 0)), 0);
    // A count of 0 loads nothing.
    Set(Key::wdmChapterNum, 0, other);
    EXPECT_EQ(ExtLoadChapterList(other, nullptr, 0), 0);
}

TEST_F(ChapterTest, RangeTextsFromTheIniAreBounded) {
    const std::u16string ini = PathGetSettingsIni(ctx_);
    SetFileWriteString(SetFileGetPrinterSection(ctx_), u"wdmChapterPage1", u"4", ini.c_str());
    SetFileWriteString(SetFileGetPrinterSection(ctx_), u"wdmChapterPageRange1",
                       u"4-99999999999999999999", ini.c_str());
    Set(Key::wdmChapterNum, 1);
    EXPECT_EQ(ExtLoadChapterList(ctx_, nullptr, 0), 1);
    const ChapterEntry* e = ExtGetChapterEntry(ctx_, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::u16string(e->range), u"4-9999999999999"); // 15 characters
}

// Counts beyond the table's capacity read and write nothing outside it: the table keeps the
// size it was made with, and a stored capacity is bounded.
TEST_F(ChapterTest, CountsBeyondTheTableStayInsideIt) {
    const std::u16string ini = PathGetSettingsIni(ctx_);
    for (int n = 1; n <= 6; ++n)
        SetFileWriteString(
            SetFileGetPrinterSection(ctx_),
            (u"wdmChapterPage" + std::u16string(1, static_cast<char16_t>(u'0' + n))).c_str(), u"4",
            ini.c_str());
    Set(Key::wdmChapterMax, 3);
    Set(Key::wdmChapterNum, 50);
    EXPECT_EQ(ExtLoadChapterList(ctx_, nullptr, 0), 50);
    EXPECT_NE(ExtGetChapterEntry(ctx_, 2), nullptr);
    EXPECT_EQ(ExtGetChapterEntry(ctx_, 3), nullptr);
    ExtSaveChapterList(ctx_, nullptr);
    EXPECT_EQ(SetFileReadInt(SetFileGetPrinterSection(ctx_), u"wdmChapterTray4", -1, ini.c_str()),
              -1);

    // A larger capacity later does not grow the table made before.
    Set(Key::wdmChapterMax, 10);
    Set(Key::wdmChapterNum, 0);
    EXPECT_EQ(ExtClearChapterList(ctx_), 0);
    EXPECT_EQ(Insert({1, 2, 3, 4, 5}), 1);
    EXPECT_EQ(Insert({1, 2, 3}), 0);
    EXPECT_EQ(Pages(), (std::vector<int>{1, 2, 3}));

    // A capacity read from the file is bounded when the table is made.
    SettingsContext* other = OtherContext();
    ASSERT_NE(other, nullptr);
    Set(Key::wdmChapterMax, 60000, other);
    Set(Key::wdmChapterNum, 1, other);
    int max = 0;
    ASSERT_NE(ExtChapterTable(other, &max), nullptr);
    EXPECT_EQ(max, 999);
}

// Revalidation against a description whose rules move a chapter off a tray the printer no
// longer has (tray 3 needs its feeder) and off two-sided printing without a duplex unit.
const char kTrayRules[] = "*OpenUI *KMD_wdmChapterTray: Numeric\n"
                          "*CloseUI: *KMD_wdmChapterTray\n"
                          "*OpenUI *KMD_wdmChapterPrint: Numeric\n"
                          "*CloseUI: *KMD_wdmChapterPrint\n"
                          "*Judge 1=NoFeeder: KMD_rdmSourceOptionType2Step == 0\n"
                          "*Judge 2=OnTray3: KMD_wdmChapterTray == 5\n"
                          "*Judge 3=Tray3Gone: NoFeeder && OnTray3\n"
                          "*Judge 4=NoDuplexUnit: KMD_rdmSourceOptionTypeDuplex == 0\n"
                          "*Judge 5=TwoSided: KMD_wdmChapterPrint == CHAPTERPRINT_BOTH\n"
                          "*Judge 6=TwoSidedAlone: NoDuplexUnit && TwoSided\n"
                          "*Action 1=ToTray1: { {KMD_wdmChapterTray 2} }\n"
                          "*Action 2=OneSided: { {KMD_wdmChapterPrint CHAPTERPRINT_FRONT} }\n"
                          "*Transact 1=OnChapterTray: { {Tray3Gone ToTray1} }\n"
                          "*Transact 2=OnChapterPrint: { {TwoSidedAlone OneSided} }\n"
                          "*Exclusive: {\n"
                          "  {KMD_wdmChapterTray NULL NULL NULL NULL OnChapterTray NULL NULL}\n"
                          "  {KMD_wdmChapterPrint NULL NULL NULL NULL OnChapterPrint NULL NULL}\n"
                          "}\n";

class ChapterRevalidation : public EvalWorld {
  protected:
    void SetUp() override {
        EvalWorld::SetUp();
        if (HasFatalFailure())
            return;
        Use(kTrayRules);
        Set(Key::wdmChapterMax, 10);
        Set(Key::wdmChapterTrayMax, 8);
    }
    void Set(unsigned key, uint64_t value) { ASSERT_EQ(ItemSetValue(ctx, key, value), 1) << key; }
    uint64_t Get(unsigned key) { return ItemGetValue(ctx, key, nullptr); }
    void Insert(int32_t page, int tray, int print) {
        Set(Key::wdmChapterKind, 0);
        Set(Key::wdmChapterTray, static_cast<uint64_t>(tray));
        Set(Key::wdmChapterPrint, static_cast<uint64_t>(print));
        const int32_t pages[] = {page, 0};
        ASSERT_EQ(ExtStoreChapterEntry(ctx, 0, pages, nullptr), 0) << page;
    }
    struct Entry {
        int page, tray, print;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> Entries() {
        std::vector<Entry> entries;
        for (int n = 0; const ChapterEntry* e = ExtGetChapterEntry(ctx, n); ++n)
            entries.push_back({e->page, e->tray, e->print});
        return entries;
    }
};

TEST_F(ChapterRevalidation, EntriesLeaveATrayThePrinterNoLongerHas) {
    Set(Key::rdmSourceOptionType2Step, 1);
    Set(Key::rdmSourceOptionTypeDuplex, 1);
    Insert(2, 5, 0); // tray 3
    Insert(4, 3, 2); // tray 2, two-sided
    Insert(6, 5, 0);
    ASSERT_EQ(Get(Key::wdmChapterUseTray1), 5u);
    ASSERT_EQ(Get(Key::wdmChapterUseTray2), 3u);
    // The entry being edited stays as it was.
    Set(Key::wdmChapterKind, 3);
    Set(Key::wdmChapterTray, 7);
    Set(Key::wdmChapterPrint, 1);

    // With the printer as it was nothing changes.
    DmRevalidateExtData(ctx);
    EXPECT_EQ(Entries(), (std::vector<Entry>{{2, 5, 0}, {4, 3, 2}, {6, 5, 0}}));

    Set(Key::rdmSourceOptionType2Step, 0);
    Set(Key::rdmSourceOptionTypeDuplex, 0);
    DmRevalidateExtData(ctx);
    EXPECT_EQ(Entries(), (std::vector<Entry>{{2, 2, 0}, {4, 3, 1}, {6, 2, 0}}));
    EXPECT_EQ(Get(Key::wdmChapterUseTray1), 2u); // the tray given up is replaced where it was
    EXPECT_EQ(Get(Key::wdmChapterUseTray2), 3u);
    EXPECT_EQ(Get(Key::wdmChapterKind), 3u);
    EXPECT_EQ(Get(Key::wdmChapterTray), 7u);
    EXPECT_EQ(Get(Key::wdmChapterPrint), 1u);
}

// The chapter page's settings are saved into the settings INI under their key names and read
// back once by a context that prints chapters; nothing else of the work area takes part.
TEST_F(ChapterTest, TheChapterSettingsAreReadBackOnceByAContextThatPrintsChapters) {
    // The chapter settings of the settings INI are read before the list is edited.
    ItemLoadExtData(ctx_);
    ASSERT_EQ(Insert({2, 4}, 0, 3), 0);
    ASSERT_EQ(Insert({7}, 3, 5, {u"7-9"}), 0);
    Set(Key::wdmFreeSizeWidth, 5);
    ASSERT_EQ(StoreSaveArea(printer_, ctx_, AREA_WORK, kStoreModeKeyName), 1);
    const std::u16string ini = PathGetSettingsIni(ctx_);
    const WCHAR* section = SetFileGetPrinterSection(ctx_);
    EXPECT_EQ(SetFileReadInt(section, u"wdmChapterNum", 0, ini.c_str()), 3);
    EXPECT_EQ(SetFileReadInt(section, u"wdmFreeSizeWidth", -1, ini.c_str()), -1);
    // The table's sizes come from the settings INI the installer wrote.
    SetFileWriteString(section, u"wdmChapterMax", u"10", ini.c_str());
    SetFileWriteString(section, u"wdmChapterTrayMax", u"8", ini.c_str());

    // A sheet's context (level 0; the level-1 contexts of conversions read no settings INI).
    SettingsContext* other = CtxCreateEx(printer_, printer_, nullptr, 0, kClientUi, 0, nullptr);
    ASSERT_NE(other, nullptr);
    std::unique_ptr<SettingsContext, void (*)(SettingsContext*)> release(
        other, [](SettingsContext* c) { CtxRelease(c, kReleaseFree); });
    Set(Key::wdmFreeSizeWidth, 1, other);
    CtxNotifyModules(other, kModEventChapterHook, nullptr); // chapters off: nothing is read
    EXPECT_EQ(Value(Key::wdmChapterNum, other), 0u);
    Set(Key::rdmFuncSelectChapter, 1, other);
    CtxNotifyModules(other, kModEventChapterHook, nullptr);
    EXPECT_EQ(Value(Key::wdmChapterMax, other), 10u);
    EXPECT_EQ(Value(Key::wdmChapterNum, other), 3u);
    EXPECT_EQ(Value(Key::wdmFreeSizeWidth, other), 1u);
    const ChapterEntry* range = ExtGetChapterEntry(other, 2);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->page, 7);
    EXPECT_EQ(std::u16string(range->range), u"7-9");

    // Read once: a later change of the file is not taken.
    SetFileWriteString(section, u"wdmChapterNum", u"1", ini.c_str());
    CtxNotifyModules(other, kModEventChapterHook, nullptr);
    EXPECT_EQ(Value(Key::wdmChapterNum, other), 3u);
}

// A settings file carries the chapter list; reading it gives another context the same list.
TEST_F(ChapterTest, ASettingsFileCarriesTheChapterList) {
    // The chapter settings of the settings INI are read before the list is edited.
    ItemLoadExtData(ctx_);
    Set(Key::wdmChapterMax, 10);
    Set(Key::wdmChapterTrayMax, 8);
    ASSERT_EQ(Insert({2, 4}, 0, 3), 0);
    ASSERT_EQ(Insert({7}, 3, 5, {u"7-9"}), 0);
    const std::u16string file = DataFile(u"chapters.rst");
    ASSERT_EQ(PresetSaveSettingsFile(printer_, file.c_str(), 0, ctx_), 1);
    EXPECT_NE(ReadFile(file).find("wdmChapterPageRange3=7-9"), std::string::npos);

    SettingsContext* other = OtherContext();
    ASSERT_NE(other, nullptr);
    Set(Key::wdmChapterMax, 10, other);
    ASSERT_EQ(PresetLoadSettingsFile(printer_, file.c_str(), 0, other), 1);
    EXPECT_EQ(Value(Key::wdmChapterNum, other), 3u);
    EXPECT_EQ(
        ExtChapterListsDiffer(other, ExtGetChapterEntry(ctx_, 0), ExtGetChapterEntry(other, 0)), 0);
    const ChapterEntry* range = ExtGetChapterEntry(other, 2);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(std::u16string(range->range), u"7-9");
}

} // namespace

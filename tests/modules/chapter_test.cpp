// The chapter table of module 4: inserts merged by page with their refusals, the tray check,
// deletes, the stored form in the settings INI, and revalidation against the trays.
#include "common/catalogue/key_ids.h"
#include "common/modules/modules.h"
#include "common/storage/paper_geometry.h"
#include "tests/storage/settings_file_fixture.h"
#include "tests/support/eval_fixture.h"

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
                          "*Judge 5=TwoSided: KMD_wdmChapterPrint == 2\n"
                          "*Judge 6=TwoSidedAlone: NoDuplexUnit && TwoSided\n"
                          "*Action 1=ToTray1: { {KMD_wdmChapterTray 2} }\n"
                          "*Action 2=OneSided: { {KMD_wdmChapterPrint 1} }\n"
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

} // namespace

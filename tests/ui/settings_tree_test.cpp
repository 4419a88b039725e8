// The settings tree of the address book: each page by its title, each of its settings by the
// name and value the page shows them with, in plain text.
#include "tests/ui/context_world.h"

#include "ui64/pages/pages.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/settings/item_values.h"

#include <map>
#include <string>
#include <vector>

namespace {

class SettingsTreeTest : public UiContextWorld {
  protected:
    void SetUp() override {
        UiContextWorld::SetUp();
        ASSERT_TRUE(Context());
        tree_ = CreateWindowExW(0, u"SysTreeView32", u"", 0, 0, 0, 200, 200, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_TRUE(tree_);
    }
    void TearDown() override {
        DestroyWindow(tree_);
        UiContextWorld::TearDown();
    }
    std::u16string Text(HTREEITEM item) const {
        WCHAR text[256] = {};
        TVITEMW got{TVIF_TEXT, item, 0, 0, text, 256, 0, 0, 0, 0};
        SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&got));
        return text;
    }
    HTREEITEM Next(HTREEITEM item, WPARAM how) const {
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(tree_, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
    }
    // Each page's title with the rows under it.
    std::map<std::u16string, std::vector<std::u16string>> Shown() {
        GroupMember member{};
        member.window = tree_;
        CtlSettingsTreeInit(ctx_, nullptr, &member);
        std::map<std::u16string, std::vector<std::u16string>> pages;
        for (HTREEITEM page = Next(nullptr, TVGN_ROOT); page; page = Next(page, TVGN_NEXT)) {
            auto& rows = pages[Text(page)];
            for (HTREEITEM row = Next(page, TVGN_CHILD); row; row = Next(row, TVGN_NEXT))
                rows.push_back(Text(row));
        }
        return pages;
    }
    HWND tree_ = nullptr;
};

bool Lists(const std::vector<std::u16string>& rows, const std::u16string& row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

TEST_F(SettingsTreeTest, NamesEachSettingAndItsValueAsThePageShowsThem) {
    ItemSetValue(ctx_, Key::dmCopies, 3);
    auto pages = Shown();
    ASSERT_TRUE(pages.count(u"Basic")) << pages.size();
    const auto& basic = pages[u"Basic"];
    // A number without a unit, a choice by its name, a check box On or Off, a radio button's
    // setting by its group's caption.
    for (const std::u16string row :
         {u"Copies: 3", u"Paper size: A4", u"Orientation: Portrait", u"Print type: Normal print"})
        EXPECT_TRUE(Lists(basic, row)) << std::string(row.begin(), row.end());
    ASSERT_TRUE(pages.count(u"Finishing"));
    EXPECT_TRUE(Lists(pages[u"Finishing"], u"Collate copies: Off"));
    // Nothing a user cannot read: no internal names, no characters the page's font lacks, no
    // value shown as the number standing for it.
    for (const auto& [title, rows] : pages) {
        EXPECT_FALSE(rows.empty()) << "a page with nothing to list is left out";
        for (const std::u16string& row : rows) {
            const std::string plain(row.begin(), row.end());
            for (const std::u16string internal : {u"KMD_", u"PresetList", u"QualityList"})
                EXPECT_EQ(row.find(internal), std::u16string::npos) << plain;
            EXPECT_EQ(row.find(u"not string-ID"), std::u16string::npos) << plain;
            for (char16_t c : row)
                EXPECT_LT(c, 0x100) << plain;
            EXPECT_NE(row.find(u": "), std::u16string::npos) << plain;
        }
    }
}

} // namespace

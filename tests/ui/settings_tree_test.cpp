// The settings tree of the address book: each page by its title, each of its settings by the
// name and value the page shows them with, in plain text.
#include "tests/ui/context_world.h"

#include "ui64/pages/pages.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/description/desc_image.h"
#include "common/catalogue/group_table.h"
#include "common/rules/cond_eval.h"
#include "common/settings/item_values.h"
#include "common/storage/user_lists.h"
#include "ui64/framework/core_builds.h"

#include <algorithm>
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
    // The printer as set up, with its stamps; the first of them in the stamp dialog.
    ASSERT_EQ(InitialisePrinter(), 1);
    ASSERT_TRUE(Context());
    ListLoadStamp(ctx_, 0);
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
    // A font by its face, not by its place in the font list.
    for (const char16_t* page : {u"Text Stamp", u"Margins and Marks", u"Copy Protection"})
        EXPECT_TRUE(Lists(pages[page], u"Font: Arial")) << std::string(page, page + 4);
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

// Every value a setting of a page can take reads as an English text in the list, the kinds of
// stamp among them: none is left out for want of a text, none shown in characters the page's
// font lacks.
TEST_F(SettingsTreeTest, EveryValueTheListCanShowHasAnEnglishText) {
    // The printer as set up, with its built-in colour profiles.
    ASSERT_EQ(InitialisePrinter(), 1);
    ASSERT_TRUE(Context());
    std::vector<std::string> wrong;
    auto check = [&](unsigned symbol, const std::string& what) {
        WCHAR text[kTextBufferChars] = {};
        ResFormatKeyValue(ctx_, symbol, text, kTextBufferChars);
        const std::u16string shown = text;
        bool plain = !shown.empty() && shown.find(u"not string-ID") == std::u16string::npos;
        for (char16_t c : shown)
            plain = plain && c >= 0x20 && c < 0x100;
        if (!plain)
            wrong.push_back(what + ": \"" + qorv::MachineUtf8(text) + "\"");
    };
    GroupTable* pages = ItemPageTable(ctx_);
    ASSERT_TRUE(pages);
    for (int g = 0; g < pages->count; ++g) {
        const OptionGroup& page = pages->items[g];
        for (int i = 0; i < page.memberCount; ++i) {
            const GroupMember& member = page.members[i];
            if (!member.item)
                continue;
            const auto key = static_cast<unsigned>(member.item->id);
            const DescItemNode* node =
                DescFindItemBySymbol(static_cast<unsigned>(member.item->symbolId), ctx_);
            const auto type = node ? static_cast<uint16_t>(node->uiType & ~DESC_UI_MODIFIERS) : 0;
            if (!(type & DESC_UI_OPTION_LIST) || type == DESC_UI_PICKMANY)
                continue;
            const uint64_t held = ItemGetOptionById(ctx_, key, nullptr);
            for (auto* option = static_cast<const DescOptionNode*>(node->valueData); option;
                 option = option->next) {
                if (CondIsOptionExcluded(node, static_cast<unsigned>(option->value), ctx_))
                    continue;
                ItemSetOptionById(ctx_, key, option->value);
                check(static_cast<unsigned>(member.symbolId),
                      "page " + std::to_string(page.groupId) + " control " +
                          std::to_string(member.controlId) + " option " +
                          std::to_string(option->value));
            }
            ItemSetOptionById(ctx_, key, held);
        }
    }
    const unsigned kind = static_cast<unsigned>(ItemFind(ctx_, Key::rdmWmKind)->symbolId);
    for (uint64_t value : {1, 2, 3}) {
        ItemSetValue(ctx_, Key::rdmWmKind, value);
        check(kind, "stamp kind " + std::to_string(value));
    }
    std::string listed;
    for (const std::string& row : wrong)
        listed += row + "\n";
    EXPECT_TRUE(wrong.empty()) << listed;
}

} // namespace

// The options dialog's check list: a click switches an installed option and the options tied
// to it; a greyed list changes nothing but still resets its key.
#include "tests/ui/page_modules_world.h"

#include "common/catalogue/key_ids.h"
#include "common/settings/item_values.h"
#include "ui64/framework/page_state.h"
#include "ui64/pages/mod_options.h"
#include "ui64/pages/mod_summary.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class OptionPagesTest : public PageModulesWorld {
  protected:
    uint64_t Option(unsigned key) { return ItemGetOptionById(ctx_, key, nullptr); }
    // Clicks the list entry of the option `itemId` on the open options dialog.
    void Click(HWND dialog, uint16_t itemId) {
        HWND list = GetDlgItem(dialog, 2164);
        SendMessageW(list, LB_RESETCONTENT, 0, 0);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"option"));
        SendMessageW(list, LB_SETITEMDATA, 0, itemId);
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        SendMessageW(list, WM_LBUTTONUP, 0, 0);
    }
};

TEST_F(OptionPagesTest, ToggledOptionsSwitchTheirTiedOptions) {
    ASSERT_NE(Context(), nullptr);
    struct Case {
        uint16_t itemId;
        std::vector<std::pair<unsigned, uint64_t>> before, after;
    };
    using namespace Key;
    const Case cases[] = {
        // The large-capacity tray on: the bank, the one-step unit and its count go off.
        {274,
         {{rdmSourceOptionTypeLCT1, 0},
          {rdmSourceOptionTypeBank, 1},
          {rdmSourceOptionType1Step, 1},
          {rdm1StepOptionNum, 1}},
         {{rdmSourceOptionTypeLCT1, 1},
          {rdmSourceOptionTypeBank, 0},
          {rdmSourceOptionType1Step, 0},
          {rdm1StepOptionNum, 0}}},
        // Duplex off: the finisher options that need it go off with it.
        {146,
         {{rdmSourceOptionTypeDuplex, 1},
          {rdmOutputOptionTypeFin2000, 1},
          {rdmOutputOptionTypeFin2000EU, 1},
          {rdmOutputOptionTypeCFTray, 1}},
         {{rdmSourceOptionTypeDuplex, 0},
          {rdmOutputOptionTypeFin2000, 0},
          {rdmOutputOptionTypeFin2000EU, 0},
          {rdmOutputOptionTypeCFTray, 0}}},
    };
    for (const Case& c : cases) {
        for (const auto& [key, value] : c.before)
            ItemSetOptionById(ctx_, key, value);
        WithPage(
            1011, [&](HWND d) { Click(d, c.itemId); }, IDOK);
        for (const auto& [key, value] : c.after)
            EXPECT_EQ(Option(key), value) << c.itemId << " key " << key;
    }
    const OptionRow* lct = ModOptionFindRow(274, 0);
    ASSERT_NE(lct, nullptr);
    EXPECT_TRUE(ModOptionRowIsOn(ctx_, lct));
    EXPECT_EQ(ModOptionFindRow(999, 0), nullptr);
}

TEST_F(OptionPagesTest, AGreyedListChangesNothing) {
    ASSERT_NE(Context(), nullptr);
    ItemSetOptionById(ctx_, Key::rdmOutputOptionTypeHDD, 0);
    WithPage(
        1011,
        [&](HWND d) {
            GroupMember* list = Member(1011, 2164);
            list->state = static_cast<uint16_t>(list->state | 0x4);
            Click(d, 145);
            list->state = static_cast<uint16_t>(list->state & ~0xC);
        },
        IDOK);
    EXPECT_EQ(Option(Key::rdmOutputOptionTypeHDD), 0u);
}

TEST_F(OptionPagesTest, TheTrayListHoldsTheTraysThePrinterHas) {
    ASSERT_NE(Context(), nullptr);
    using namespace Key;
    ItemSetOptionById(ctx_, rdmSourceOptionTypeBank, 0);
    ItemSetOptionById(ctx_, rdmSourceOptionTypeLCT1, 0);
    const unsigned tray3 = ModSummaryTrayRow(604)->index;
    ItemSetValue(ctx_, rdmTrayField0 + tray3, 1); // tray 3 was there before the bank went
    ItemSetValue(ctx_, rdmTrayOrient0 + ModSummaryTrayRow(603)->index, 1);
    std::vector<std::u16string> rows;
    std::vector<std::u16string> columns;
    uint64_t listValue = 0, orientShown = 0, field3 = 9;
    std::vector<uint64_t> presentFields;
    std::vector<std::u16string> drawn;
    bool feedPicture = false;
    WithPage(1011, [&](HWND d) {
        HWND list = GetDlgItem(d, 2166);
        ASSERT_NE(list, nullptr);
        const LRESULT n = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            WCHAR text[256] = {};
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = static_cast<int>(i);
            item.pszText = text;
            item.cchTextMax = 256;
            SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            rows.push_back(text);
        }
        // Each tray's name fits its column beside the cell's margin.
        HDC dc = GetDC(list);
        const LONG nameColumn = static_cast<LONG>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0));
        for (size_t i = 0; i < rows.size(); ++i) {
            SIZE size{};
            GetTextExtentPoint32W(dc, rows[i].c_str(), static_cast<int>(rows[i].size()), &size);
            EXPECT_LE(size.cx + 8, nameColumn) << "row " << i;
        }
        ReleaseDC(list, dc);
        field3 = ItemGetValue(ctx_, rdmTrayField0 + tray3, nullptr);
        for (uint16_t tray : {602, 603, 601}) // trays 1 and 2, the bypass
            presentFields.push_back(
                ItemGetValue(ctx_, rdmTrayField0 + ModSummaryTrayRow(tray)->index, nullptr));
        // Choosing the second tray shows its settings in the tray controls.
        std::string error;
        EXPECT_TRUE(qorv::ui::SelectRow(list, 1, &error)) << error;
        listValue = ItemMemberValue(ctx_, Member(1011, 2166));
        orientShown = ItemMemberValue(ctx_, Member(1011, 2173));
        qorv::ui::ClearPaintLog();
        InvalidateRect(list, nullptr, TRUE);
        UpdateWindow(list);
        for (const auto& op : qorv::ui::PaintLog()) {
            if (op.kind == qorv::ui::PaintOp::Text && !op.text.empty())
                drawn.push_back(op.text);
            feedPicture = feedPicture || op.kind == qorv::ui::PaintOp::Icon;
        }
    });
    // The bank and the large-capacity tray are not installed: trays 3, 4 and the LCT are left
    // out, and tray 3 is marked absent; the trays shown are marked present.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(field3, 0u);
    EXPECT_EQ(presentFields, (std::vector<uint64_t>{1, 1, 1}));
    EXPECT_EQ(listValue, 603u); // DMBIN_TRAY2
    EXPECT_EQ(orientShown, 2175u);
    // Each row draws its name, the paper (and media) of its tray, and the feed picture.
    for (const std::u16string& name : rows)
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), name), drawn.end());
    EXPECT_GE(drawn.size(), rows.size() * 2);
    EXPECT_TRUE(feedPicture);
}

} // namespace

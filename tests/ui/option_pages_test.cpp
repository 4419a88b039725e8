// The options dialog's check list: a click switches an installed option and the options tied
// to it; a greyed list changes nothing but still resets its key.
#include "tests/ui/page_modules_world.h"

#include "common/catalogue/key_ids.h"
#include "common/settings/item_values.h"
#include "ui64/pages/mod_options.h"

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

} // namespace

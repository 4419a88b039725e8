// The custom paper size dialog shows and takes its sizes in the user's unit, not in the
// 1,200-dpi dots the settings keep; its size spins take the size module's limits.
#include "tests/ui/page_modules_world.h"

#include "common/catalogue/key_ids.h"
#include "common/settings/item_values.h"
#include "ui64/pages/pages.h"
#include "qorv/ui.h"

#include <string>

namespace {

class CustomSizeDialogTest : public PageModulesWorld {};

TEST_F(CustomSizeDialogTest, SizesShowInTheUsersUnit) {
    ASSERT_NE(Context(), nullptr);
    struct Case {
        uint64_t unit; // rdmDspUnit: 0 millimetres, 1 inches
        const char16_t* length;
        const char16_t* width;
        const char16_t* typed; // 12,000 dots in the unit
    };
    // A4: 14,031 x 9,921 dots.
    const Case cases[] = {{0, u"297.0", u"210.0", u"254.0"}, {1, u"11.70", u"8.27", u"10.00"}};
    for (const Case& c : cases) {
        ItemSetValue(ctx_, Key::rdmDspUnit, c.unit);
        std::u16string length, width;
        uint64_t typed = 0;
        WithPage(1017, [&](HWND dialog) {
            ItemSetValue(ctx_, Key::wdmFreeSizeLength, 14031);
            ItemSetValue(ctx_, Key::wdmFreeSizeWidth, 9921);
            for (uint16_t id : {2220, 2224})
                CtlNumericEditUpdate(ctx_, ItemFindGroup(ctx_, 1017), Member(1017, id));
            length = Text(dialog, 2220);
            width = Text(dialog, 2224);
            SetDlgItemTextW(dialog, 2220, c.typed);
            CtlNumericEditCommand(ctx_, ItemFindGroup(ctx_, 1017), Member(1017, 2220),
                                  static_cast<WPARAM>(EN_CHANGE) << 16 | 2220, 0);
            typed = ItemGetValue(ctx_, Key::wdmFreeSizeLength, nullptr);
        });
        EXPECT_EQ(length.substr(0, std::u16string(c.length).size()), c.length)
            << std::string(length.begin(), length.end());
        EXPECT_EQ(width.substr(0, std::u16string(c.width).size()), c.width)
            << std::string(width.begin(), width.end());
        EXPECT_EQ(typed, 12000u) << c.unit;
    }
}

// A size spin bar takes its range from the size module: the limits of the custom size's tray
// and orientation (tray 4 fed upright here, 6,992-59,526 dots long and 4,250-14,410 wide). A
// spin of no setting of its own keeps that range.
TEST_F(CustomSizeDialogTest, ASizeSpinTakesItsRangeFromTheSizeModule) {
    ASSERT_NE(Context(), nullptr);
    ctx_->currentPage = 1017;
    ItemSetValue(ctx_, Key::rdmDspUnit, 0);
    ItemSetValue(ctx_, Key::wdmFreeSizeTray, 4);
    ItemSetValue(ctx_, Key::wdmFreeSizeOrient, 1);
    HWND bar = CreateWindowExW(0, u"SCROLLBAR", u"", WS_VISIBLE, 0, 0, 20, 40, nullptr, nullptr,
                               nullptr, nullptr);
    const struct {
        uint16_t control;
        INT low, high; // dots, whole tenths of a millimetre inside the tray's limits
    } cases[] = {{2221, 6992, 59526}, {2225, 4250, 14408}}; // the length and the width spin
    for (const auto& c : cases) {
        GroupMember spin{};
        spin.kind = 23;
        spin.controlId = c.control;
        spin.window = bar;
        CtlScrollBarInit(ctx_, nullptr, &spin);
        INT low = 0, high = 0;
        SendMessageW(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low),
                     reinterpret_cast<LPARAM>(&high));
        EXPECT_EQ(low, c.low) << c.control;
        EXPECT_EQ(high, c.high) << c.control;
    }
    DestroyWindow(bar);
}

} // namespace

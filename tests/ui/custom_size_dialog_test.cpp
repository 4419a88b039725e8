// The custom paper size dialog shows and takes its sizes in the user's unit, not in the
// 1,200-dpi dots the settings keep.
#include "tests/ui/page_modules_world.h"

#include "common/catalogue/key_ids.h"
#include "common/settings/item_values.h"
#include "ui64/pages/pages.h"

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

} // namespace

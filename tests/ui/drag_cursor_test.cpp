// Pointing at what a click or a drag can change: the tray regions of the printer pictures and
// the drag cursor over the lists and pictures of a page, pressed while the button is down.
#include "tests/ui/module_world.h"

#include "common/catalogue/key_ids.h"
#include "common/settings/item_values.h"
#include "qorv/ui.h"
#include "common/catalogue/option_names.h"
#include "ui64/pages/pages.h"

namespace {

class DragCursorTest : public UiContextWorld {
  protected:
    void TearDown() override {
        qorv::ui::SetUser(nullptr);
        qorv::ui::ResetWindows();
        UiContextWorld::TearDown();
    }
};

TEST_F(DragCursorTest, TrayRegionsOfThePrinterPictures) {
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    struct Case {
        const char* what;
        bool input;
        POINT at;
        std::vector<unsigned> options; // installed options (value 1)
        uint16_t tray;                 // 0: no region
        RECT rect;
    };
    const uint16_t tray1 = OptionValueOf("DMBIN_TRAY1"), tray2 = OptionValueOf("DMBIN_TRAY2"),
                   tray3 = OptionValueOf("DMBIN_TRAY3"), tray4 = OptionValueOf("DMBIN_TRAY4"),
                   large = OptionValueOf("DMBIN_LCT"), bypass = OptionValueOf("DMBIN_MANUAL"),
                   faceDown = OptionValueOf("RDMOUTTRAY_STANDARD"),
                   faceUp = OptionValueOf("RDMOUTTRAY_FACEUP"),
                   bin2 = OptionValueOf("RDMOUTTRAY_MAILBOX2");
    const Case cases[] = {
        {"first tray, top-left corner inside", true, {95, 73}, {}, tray1, {95, 73, 142, 80}},
        {"right edge outside", true, {142, 75}, {}, 0, {}},
        {"second tray", true, {120, 87}, {}, tray2, {95, 81, 142, 88}},
        {"a bank tray only while it is installed", true, {100, 90}, {}, 0, {}},
        {"one-step tray",
         true,
         {100, 90},
         {Key::rdmSourceOptionType1Step},
         tray3,
         {95, 89, 142, 96}},
        {"bank: second drawer",
         true,
         {100, 100},
         {Key::rdmSourceOptionTypeBank},
         tray4,
         {95, 97, 142, 104}},
        {"large-capacity tray",
         true,
         {100, 100},
         {Key::rdmSourceOptionTypeLCT1},
         large,
         {95, 89, 142, 104}},
        {"bypass", true, {150, 65}, {}, bypass, {147, 63, 165, 72}},
        {"measured from the right edge", true, {-100, 75}, {}, tray1, {95, 73, 142, 80}},
        {"from the right edge, its left end outside", true, {-95, 75}, {}, 0, {}},
        {"face-down tray", false, {110, 40}, {}, faceDown, {106, 36, 147, 45}},
        {"duplex unit moves the face-up tray",
         false,
         {75, 27},
         {Key::rdmSourceOptionTypeDuplex},
         faceUp,
         {74, 27, 88, 41}},
        {"face-up tray where it stands without it", false, {93, 26}, {}, faceUp, {80, 26, 94, 40}},
        {"mailbox bin",
         false,
         {110, 16},
         {Key::rdmOutputOptionTypeMailbox2},
         bin2,
         {106, 14, 131, 21}},
        {"mailbox bins only with the mailbox", false, {110, 16}, {}, 0, {}},
    };
    for (const Case& c : cases) {
        for (unsigned key : {Key::rdmSourceOptionTypeDuplex, Key::rdmSourceOptionTypeLCT1,
                             Key::rdmSourceOptionTypeBank, Key::rdmSourceOptionType1Step,
                             Key::rdmOutputOptionTypeMailbox2, Key::rdmOutputOptionTypeFin2000})
            ItemSetValue(ctx, key, 0);
        for (unsigned key : c.options)
            ItemSetValue(ctx, key, 1);
        RECT rect{};
        const HitRegion* hit = CtlHitRegion(
            ctx, &rect, c.at, c.input ? CtlInputTrayRegions() : CtlOutputTrayRegions());
        EXPECT_EQ(hit ? hit->trayValue : 0, c.tray) << c.what;
        if (hit && c.tray) {
            EXPECT_EQ(rect.left, c.rect.left) << c.what;
            EXPECT_EQ(rect.top, c.rect.top) << c.what;
            EXPECT_EQ(rect.right, c.rect.right) << c.what;
            EXPECT_EQ(rect.bottom, c.rect.bottom) << c.what;
        }
    }
}

// A click on a tray of the printer picture chooses that tray in the paper source combo, and a
// click beside the trays chooses nothing.
TEST_F(DragCursorTest, AClickOnATrayOfThePrinterPictureChoosesThatTray) {
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    const uint16_t tray2 = OptionValueOf("DMBIN_TRAY2");
    uint64_t before = 0, beside = 0, onTray = 0;
    LRESULT shown = -1;
    StepUser user;
    user.steps.push_back([&](HWND dialog) {
        HWND picture = GetDlgItem(dialog, 2067), combo = GetDlgItem(dialog, 2007);
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(combo, nullptr);
        SetWindowPos(picture, nullptr, 0, 0, 170, 110, SWP_NOMOVE | SWP_NOZORDER);
        before = ItemGetOptionById(ctx, Key::dmDefaultSource, nullptr);
        SendMessageW(picture, WM_LBUTTONUP, 0, MAKELONG(10, 10));
        beside = ItemGetOptionById(ctx, Key::dmDefaultSource, nullptr);
        SendMessageW(picture, WM_LBUTTONUP, 0, MAKELONG(120, 85));
        onTray = ItemGetOptionById(ctx, Key::dmDefaultSource, nullptr);
        shown = SendMessageW(combo, CB_GETITEMDATA,
                             static_cast<WPARAM>(SendMessageW(combo, CB_GETCURSEL, 0, 0)), 0);
    });
    qorv::ui::SetUser(&user);
    PageOpenDialog(ctx, 4, 1002, nullptr);
    qorv::ui::SetUser(nullptr);
    EXPECT_NE(before, tray2);
    EXPECT_EQ(beside, before);
    EXPECT_EQ(onTray, tray2);
    EXPECT_EQ(shown, tray2);
}

TEST_F(DragCursorTest, TheDragCursorShowsOverAListAndIsPressedWhileTheButtonIsDown) {
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    const HCURSOR arrow = SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    struct Seen {
        HCURSOR overList, pressed, released, overLabel, keptBySetCursor;
    } seen{};
    StepUser user;
    user.steps.push_back([&](HWND dialog) {
        PageUiState* ui = UiPages(ctx);
        HWND list = GetDlgItem(dialog, 2139);
        HWND label = GetDlgItem(dialog, 2147); // the name's label
        std::string error;
        SetCursor(arrow);
        qorv::ui::PointAt(list, &error);
        seen.overList = GetCursor();
        SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(5, 5));
        seen.pressed = GetCursor();
        SendMessageW(list, WM_SETCURSOR, reinterpret_cast<WPARAM>(list), HTCLIENT);
        seen.keptBySetCursor = GetCursor();
        SendMessageW(list, WM_LBUTTONUP, 0, MAKELONG(5, 5));
        seen.released = GetCursor();
        qorv::ui::PointAt(label, &error);
        seen.overLabel = GetCursor();
        EXPECT_NE(ui->dragCursor, nullptr);
    });
    qorv::ui::SetUser(&user);
    PageOpenDialog(ctx, 4, 1007, nullptr);
    qorv::ui::SetUser(nullptr);
    PageUiState* ui = UiPages(ctx);
    ASSERT_NE(ui->dragCursor, nullptr);
    EXPECT_EQ(seen.overList, ui->dragCursor);
    EXPECT_EQ(seen.pressed, ui->pressedCursor);
    EXPECT_EQ(seen.keptBySetCursor, ui->pressedCursor);
    EXPECT_EQ(seen.released, ui->dragCursor);
    EXPECT_EQ(seen.overLabel, arrow); // the cursor from before comes back
}

} // namespace

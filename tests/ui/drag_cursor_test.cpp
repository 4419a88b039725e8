// Pointing at what a click or a drag can change: the tray regions of the printer pictures and
// the drag cursor over the lists and pictures of a page, pressed while the button is down.
#include "tests/ui/module_world.h"
#include "tests/support/paths.h"

#include "common/catalogue/key_ids.h"
#include "common/settings/item_values.h"
#include "qorv/ui.h"
#include "common/catalogue/option_names.h"
#include "ui64/pages/pages.h"

namespace {

// Follows the mouse from a point to its effect. The first test looks points up in the tray region
// tables directly, without a window, under different sets of installed options. The other two open
// a page with a StepUser, whose queued step runs inside PageOpenDialog and sends mouse messages to
// the page's controls. One checks which tray a click chooses and the other which cursor is shown.
// The StepUser lives on the test's stack, so it is set just before the page opens and taken back
// as soon as it closes.
class DragCursorTest : public UiContextWorld {
  protected:
    void TearDown() override {
        // Done before the base class tears down, so that no window is left and nothing can still
        // reach a StepUser of a finished test.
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
        // Selects the table searched: the input tray regions if true, the output tray regions if
        // false.
        bool input;
        // A negative x counts from the right edge, where the ends swap roles: -100 finds the tray
        // spanning 95 to 142, while -95 finds none although +95 lies inside.
        POINT at;
        std::vector<unsigned> options; // installed options (value 1)
        uint16_t tray;                 // 0: no region
        RECT rect;
    };
    // The expected trays are looked up by option name, so the table does not depend on their
    // numeric values.
    const uint16_t tray1 = OptionValueOf("DMBIN_TRAY1"), tray2 = OptionValueOf("DMBIN_TRAY2"),
                   tray3 = OptionValueOf("DMBIN_TRAY3"), tray4 = OptionValueOf("DMBIN_TRAY4"),
                   large = OptionValueOf("DMBIN_LCT"), bypass = OptionValueOf("DMBIN_MANUAL"),
                   faceDown = OptionValueOf("RDMOUTTRAY_STANDARD"),
                   faceUp = OptionValueOf("RDMOUTTRAY_FACEUP"),
                   bin2 = OptionValueOf("RDMOUTTRAY_MAILBOX2");
    // Left and top edges belong to a region, right and bottom edges do not: x = 95 hits the first
    // tray and x = 142 misses it. The drawers repeat every 8 pixels (73, 81, 89, 97), each 7 high.
    // The large-capacity tray covers the third and fourth rows together, so the point (100, 100)
    // means a different tray with each option.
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
        // The context is shared by the cases, so options of the case before are cleared first. A
        // bank left installed would turn the expected misses into hits.
        for (unsigned key : {Key::rdmSourceOptionTypeDuplex, Key::rdmSourceOptionTypeLCT1,
                             Key::rdmSourceOptionTypeBank, Key::rdmSourceOptionType1Step,
                             Key::rdmOutputOptionTypeMailbox2, Key::rdmOutputOptionTypeFin2000})
            ItemSetValue(ctx, key, 0);
        for (unsigned key : c.options)
            ItemSetValue(ctx, key, 1);
        RECT rect{};
        const HitRegion* hit = CtlHitRegion(
            ctx, &rect, c.at, c.input ? CtlInputTrayRegions(3203) : CtlOutputTrayRegions(3203));
        // No region found counts as 0, the same value the table uses for a miss.
        EXPECT_EQ(hit ? hit->trayValue : 0, c.tray) << c.what;
        // The rectangle is compared only for an expected hit, since the rows with a miss leave
        // theirs empty.
        if (hit && c.tray) {
            EXPECT_EQ(rect.left, c.rect.left) << c.what;
            EXPECT_EQ(rect.top, c.rect.top) << c.what;
            EXPECT_EQ(rect.right, c.rect.right) << c.what;
            EXPECT_EQ(rect.bottom, c.rect.bottom) << c.what;
        }
    }
}

// A click on a tray the paper page's printer picture draws chooses that tray in its combo (an
// input tray in the paper source, an output tray in the output tray), on both models, with the
// options installed and without them; a click beside the trays chooses nothing. The picture
// draws the printer's layers at their own size in its middle: each click is given from the
// middle, in the layers' pixels, at its own size as the page places it.
TEST_F(DragCursorTest, AClickOnATrayOfThePrinterPictureChoosesThatTray) {
    struct Click {
        POINT fromMiddle;
        uint16_t tray; // the input or output tray chosen; 0: nothing changes
        bool input;
    };
    struct Case {
        const char* model;
        std::vector<unsigned> options; // installed (value 1), the others not
        std::vector<Click> clicks;
    };
    const uint16_t tray1 = OptionValueOf("DMBIN_TRAY1"), tray2 = OptionValueOf("DMBIN_TRAY2"),
                   tray3 = OptionValueOf("DMBIN_TRAY3"), tray4 = OptionValueOf("DMBIN_TRAY4"),
                   large = OptionValueOf("DMBIN_LCT"), bypass = OptionValueOf("DMBIN_MANUAL"),
                   standard = OptionValueOf("RDMOUTTRAY_STANDARD"),
                   upper = OptionValueOf("RDMOUTTRAY_FINISHER_UPPER"),
                   shift = OptionValueOf("RDMOUTTRAY_FINISHER_SHIFT"),
                   booklet = OptionValueOf("RDMOUTTRAY_BOOKLET");
    // The last two misses are points that hit a tray once an option is installed: (0, 21) is the
    // third tray with the bank, and (-26, 20) the booklet tray with rdmOutputOptionTypeFin2000.
    const std::vector<Click> body = {
        {{0, 9}, tray1, true},     {{0, 15}, tray2, true},
        {{26, 1}, bypass, true},   {{10, -13}, 0, false}, // the printer's panel
        {{0, 21}, 0, false},       {{-26, 20}, 0, false}, // no bank, no booklet finisher
        {{8, -21}, standard, false},
    };
    // The first tray is clicked after the bank trays, to show that the printer's own trays still
    // answer with the bank installed.
    const std::vector<Click> bank = {
        {{0, 21}, tray3, true}, {{0, 27}, tray4, true}, {{0, 9}, tray1, true}};
    // With this finisher the upper and shift trays lie at x = -20, with rdmOutputOptionTypeFin2000
    // at x = -26. The standard tray stays at (8, -21) with either of them.
    const std::vector<Click> innerFinisher = {
        {{-20, -21}, upper, false}, {{-20, -17}, shift, false}, {{8, -21}, standard, false}};
    const Case cases[] = {
        {"QK7700", {}, body},
        {"QK7700", {Key::rdmSourceOptionTypeBank}, bank},
        {"QK7700", {Key::rdmSourceOptionTypeLCT1}, {{{0, 24}, large, true}}},
        {"QK7700", {Key::rdmOutputOptionTypeFin1000}, innerFinisher},
        {"QK7700",
         {Key::rdmOutputOptionTypeFin2000},
         {{{-26, -10}, upper, false},
          {{-26, 2}, shift, false},
          {{-26, 20}, booklet, false},
          {{8, -21}, standard, false}}},
        {"QK7600", {}, body},
        {"QK7600", {Key::rdmSourceOptionTypeBank}, bank},
        {"QK7600", {Key::rdmOutputOptionTypeFin1000}, innerFinisher},
    };
    std::string error;
    // The second model is installed as a printer of its own beside the fixture's, so that one test
    // can cover both.
    ASSERT_TRUE(qorv::MachineInstallModel(TestSourceDir() + "/models", TestBinDir(), "QK7600",
                                          u"Mono", &error))
        << error;
    HANDLE mono = OpenPrinterAsAdministrator(u"Mono");
    ASSERT_NE(mono, nullptr);
    // The fixture's own handle is kept here while printer_ is switched between the two printers,
    // and put back at the end.
    HANDLE colour = printer_;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " with " + std::to_string(c.options.size()) +
                     " option(s), the first " +
                     (c.options.empty() ? std::string("-") : std::to_string(c.options[0])));
        // Has to come before Context(), so that the context is made for the printer of this case.
        printer_ = std::string(c.model) == "QK7600" ? mono : colour;
        SettingsContext* ctx = Context();
        ASSERT_NE(ctx, nullptr);
        // The options are set explicitly on both sides, first all of these off and then the case's
        // own on, so the result does not depend on what the context starts with.
        for (unsigned key : {Key::rdmSourceOptionTypeDuplex, Key::rdmSourceOptionTypeLCT1,
                             Key::rdmSourceOptionTypeBank, Key::rdmOutputOptionTypeFin1000,
                             Key::rdmOutputOptionTypeFin2000})
            ItemSetValue(ctx, key, 0);
        for (unsigned key : c.options)
            ItemSetValue(ctx, key, 1);
        StepUser user;
        // The step captures the case and the context by reference. It runs within PageOpenDialog
        // below, while both still exist.
        user.steps.push_back([&](HWND dialog) {
            HWND picture = GetDlgItem(dialog, 2067);
            ASSERT_NE(picture, nullptr);
            RECT client{};
            GetClientRect(picture, &client);
            for (const Click& click : c.clicks) {
                // Both choices are noted before each click, because the clicks of a case run in
                // one open page and each starts from what the one before chose.
                const uint64_t source = ItemGetOptionById(ctx, Key::dmDefaultSource, nullptr),
                               output = ItemGetOptionById(ctx, Key::rdmOutputTrayID, nullptr);
                // In a client area of 200 by 160 the middle is (100, 80), so the offset (-26, 20)
                // is clicked at (74, 100).
                const int x = client.right / 2 + click.fromMiddle.x,
                          y = client.bottom / 2 + click.fromMiddle.y;
                // The release alone is sent: the picture is expected to choose the tray when the
                // button comes up.
                SendMessageW(picture, WM_LBUTTONUP, 0, MAKELONG(x, y));
                const uint64_t sourceAfter = ItemGetOptionById(ctx, Key::dmDefaultSource, nullptr),
                               outputAfter = ItemGetOptionById(ctx, Key::rdmOutputTrayID, nullptr);
                const std::string at = "at " + std::to_string(click.fromMiddle.x) + ", " +
                                       std::to_string(click.fromMiddle.y);
                if (!click.tray) {
                    EXPECT_EQ(sourceAfter, source) << at;
                    EXPECT_EQ(outputAfter, output) << at;
                    continue;
                }
                const bool input = click.input;
                const uint16_t value = click.tray;
                EXPECT_EQ(input ? sourceAfter : outputAfter, value) << at;
                // The choice of the other kind must stay as it was: a click on an input tray may
                // not touch the output tray, nor the other way round.
                EXPECT_EQ(input ? outputAfter : sourceAfter, input ? output : source) << at;
                HWND combo = GetDlgItem(dialog, input ? 2007 : 2066);
                // The selected row is turned into its item data before comparing, because rows
                // hold the tray's value there and their position depends on what the list offers.
                EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA,
                                       static_cast<WPARAM>(SendMessageW(combo, CB_GETCURSEL, 0, 0)),
                                       0),
                          value)
                    << at << ": the combo shows it";
            }
        });
        qorv::ui::SetUser(&user);
        PageOpenDialog(ctx, 4, 1002, nullptr);
        qorv::ui::SetUser(nullptr);
        // A step still queued means that none of the clicks were made, and the case would
        // otherwise pass without having checked anything.
        EXPECT_TRUE(user.steps.empty()) << "the page was not shown";
    }
    // The last cases made their context on the second printer, so Drop() comes before its handle
    // is closed. The fixture gets its own handle back for the teardown.
    printer_ = colour;
    Drop();
    ClosePrinter(mono);
}

TEST_F(DragCursorTest, TheDragCursorShowsOverAListAndIsPressedWhileTheButtonIsDown) {
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    // SetCursor returns the cursor it replaces, so this holds the one shown before the call. The
    // step sets it again before pointing at the list, and it is the one that must come back over
    // the label.
    const HCURSOR arrow = SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    // The step only records the cursors and the comparison follows after the page has closed. They
    // start as null, so a step that did not run cannot match a real cursor.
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
        // Pressing the button over the list must switch to the pressed cursor at once, without
        // waiting for a mouse move.
        SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(5, 5));
        seen.pressed = GetCursor();
        // Windows sends WM_SETCURSOR as the pointer moves, and default handling would put the
        // window class's cursor back. The pressed cursor has to survive it while the button is
        // down.
        SendMessageW(list, WM_SETCURSOR, reinterpret_cast<WPARAM>(list), HTCLIENT);
        seen.keptBySetCursor = GetCursor();
        // With the pointer still over the list, the release brings back the drag cursor and not
        // the one from before.
        SendMessageW(list, WM_LBUTTONUP, 0, MAKELONG(5, 5));
        seen.released = GetCursor();
        // The label has nothing to drag, so moving onto it has to end the drag cursor.
        qorv::ui::PointAt(label, &error);
        seen.overLabel = GetCursor();
        EXPECT_NE(ui->dragCursor, nullptr);
    });
    qorv::ui::SetUser(&user);
    PageOpenDialog(ctx, 4, 1007, nullptr);
    qorv::ui::SetUser(nullptr);
    PageUiState* ui = UiPages(ctx);
    // Checked first because a null drag cursor would equal the empty fields of a step that never
    // ran.
    ASSERT_NE(ui->dragCursor, nullptr);
    EXPECT_EQ(seen.overList, ui->dragCursor);
    EXPECT_EQ(seen.pressed, ui->pressedCursor);
    EXPECT_EQ(seen.keptBySetCursor, ui->pressedCursor);
    EXPECT_EQ(seen.released, ui->dragCursor);
    EXPECT_EQ(seen.overLabel, arrow); // the cursor from before comes back
}

} // namespace

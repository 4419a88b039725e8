// Custom paper sizes: the unit switch converting the entered size within the size controls'
// limits, and the dialog of ten sizes keeping each edit in its own slot.
#include "tests/ui/module_world.h"

#include "common/catalogue/key_ids.h"
#include "common/settings/item_values.h"
#include "common/settings/units.h"
#include "common/storage/user_lists.h"

namespace {

// Drives the unit switch and the dialog of ten sizes through one context's items and reads the
// results back from the same items. The unit switch needs no window: its message handler is called
// directly with IDOK. The slot tests open the dialog for real and script it: functions queued in
// user.steps act on it in turn while OpenDialog is running. An edit is written to its item first
// and then announced with the notification a control would send. What the steps record reaches the
// test through captured locals, so those are checked after OpenDialog returns.
class CustomSizeTest : public ModuleWorld {
  protected:
    uint64_t Get(unsigned key) { return ItemGetValue(ctx_, key, nullptr); }
    void Set(unsigned key, uint64_t value) { ItemSetValue(ctx_, key, value); }
    // Presses OK of the unit dialog with the display unit chosen.
    void SwitchUnit(uint64_t unit) {
        // Only rdmDspUnit, the choice, is written here. wdmDspUnit, the unit in force, is left to
        // the handler, which is why the tests check it after the switch.
        Set(Key::rdmDspUnit, unit);
        OptionGroup* page = ItemFindGroup(ctx_, 1013);
        // ASSERT needs a void function and leaves only this helper: the calling test goes on after
        // a failure here.
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(ModFreeSizeOnDialogMessage(ctx_, page, nullptr, WM_COMMAND, IDOK, 0, nullptr), 0);
    }
};

TEST_F(CustomSizeTest, TheUnitSwitchConvertsTheSizeWithinTheControlsLimits) {
    Context();
    OptionGroup* input = ItemFindGroup(ctx_, 1041);
    ASSERT_NE(input, nullptr);
    GroupMember* lengthControl = ExtFindSizeControl(ctx_, input, 1);
    ASSERT_NE(lengthControl, nullptr);
    Set(Key::dmPaperSize, 256);
    Set(Key::wdmInputFreeSizeType, 1);
    Set(Key::rdmDspUnit, 1);
    // The limits are read while unit 1 is chosen, so low and high are in the inch field's
    // hundredths. This has to come before the table, which copies both values.
    DWORD low = 0, high = 0;
    ModFreeSizeDisplayLimits(ctx_, input, lengthControl, &low, &high);
    ASSERT_GT(high, low);
    struct Case {
        DWORD tenthsMm;   // the length entered in millimetres
        DWORD hundredths; // what the inch field gets
    };
    // The second row tells truncation from rounding: 210.0 mm / 25.4 is 8.2677 inches, so 826 and
    // not 827.
    const Case cases[] = {
        {2970, 1169}, // 297.0 mm: 1169.29 hundredths, truncated
        {2100, 826},
        {20000, high}, // beyond the largest custom length: the control's maximum
        {100, low},    // below the smallest: its minimum
    };
    for (const Case& c : cases) {
        // The case before left unit 1 in force. Without going back to 0 in both items,
        // SwitchUnit(1) would find the same unit and convert nothing.
        Set(Key::wdmDspUnit, 0);
        Set(Key::rdmDspUnit, 0);
        // The millimetre item holds dots, so the tenths of a millimetre are converted before they
        // are stored.
        Set(Key::rdmPaperFreeSizeLength,
            ItemDisplayUnitToDots(ctx_, 0, static_cast<LONG>(c.tenthsMm)));
        // The width is the same in each case, so only the length varies.
        Set(Key::rdmPaperFreeSizeWidth, ItemDisplayUnitToDots(ctx_, 0, 2100));
        SwitchUnit(1);
        EXPECT_EQ(Get(Key::wdmDspUnit), 1u);
        EXPECT_EQ(Get(Key::rdmPaperINCHLength), c.hundredths) << c.tenthsMm;
    }
    // Back to millimetres: 1169 hundredths give 297.0 mm again (the way back rounds up).
    Set(Key::wdmDspUnit, 0);
    // 11.69 inches are 296.926 mm, or 2969.26 tenths: rounding up gives 2970 again, while
    // truncating would end at 2969.
    Set(Key::rdmDspUnit, 0);
    Set(Key::rdmPaperFreeSizeLength, ItemDisplayUnitToDots(ctx_, 0, 2970));
    SwitchUnit(1);
    SwitchUnit(0);
    EXPECT_EQ(Get(Key::wdmDspUnit), 0u);
    EXPECT_EQ(ItemDotsToDisplayUnit(ctx_, 0, static_cast<LONG>(Get(Key::rdmPaperFreeSizeLength))),
              2970u);
    // The same unit again changes nothing.
    Set(Key::rdmPaperINCHLength, 7);
    // Both unit items are 0 by now. The 7 is a marker no conversion of 297.0 mm gives, so it
    // survives only if the handler leaves the size alone.
    SwitchUnit(0);
    EXPECT_EQ(Get(Key::rdmPaperINCHLength), 7u);
}

TEST_F(CustomSizeTest, EachSlotKeepsItsOwnEdits) {
    Context();
    std::vector<std::u16string> entries;
    // 99 is no slot of the ten, so the last check fails if the final step never runs.
    uint64_t widthOfThree = 0, widthOfFive = 0, slotAfterDefault = 99;
    std::vector<LRESULT> data;
    // LB_SETCURSEL does not notify the parent, so the LBN_SELCHANGE a user's click would cause is
    // sent by hand. Without it the dialog would not learn of the new slot.
    auto select = [](HWND dialog, int n) {
        HWND list = GetDlgItem(dialog, 2364);
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(n), 0);
        SendMessageW(dialog, WM_COMMAND, MAKELONG(2364, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
    };
    // The steps capture the test's locals by reference, which holds because they run inside
    // OpenDialog, while those locals still exist.
    user.steps.push_back([&](HWND dialog) {
        entries = ListTexts(GetDlgItem(dialog, 2364));
        for (int n = 0; n < 10; ++n)
            data.push_back(SendMessageW(GetDlgItem(dialog, 2364), LB_GETITEMDATA, n, 0));
        select(dialog, 3);
    });
    user.steps.push_back([&](HWND dialog) {
        EXPECT_EQ(UiPages(ctx_)->freeSizeSlot, 3);
        // The width goes straight into the item. EN_KILLFOCUS from field 2224 then tells the
        // dialog that the edit is finished, before another slot is selected.
        Set(Key::wdmFreeSizeWidth, 4800);
        SendMessageW(dialog, WM_COMMAND, MAKELONG(2224, EN_KILLFOCUS),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, 2224)));
        select(dialog, 5);
    });
    user.steps.push_back([&](HWND dialog) {
        // Read right after the change to slot 5: if the edit leaked out of slot 3, this would be
        // 4800 too.
        widthOfFive = Get(Key::wdmFreeSizeWidth);
        select(dialog, 3);
    });
    user.steps.push_back([&](HWND dialog) {
        widthOfThree = Get(Key::wdmFreeSizeWidth);
        // The bare id leaves the high word of wParam zero, which is BN_CLICKED. After this button
        // the dialog is expected to stand at slot 0.
        SendMessageW(dialog, WM_COMMAND, 2227, reinterpret_cast<LPARAM>(GetDlgItem(dialog, 2227)));
        slotAfterDefault = static_cast<uint64_t>(UiPages(ctx_)->freeSizeSlot);
        EndDialog(dialog, IDCANCEL);
    });
    OpenDialog(1017);
    EXPECT_TRUE(user.steps.empty());
    // Must stop the test on failure: if the first step did not run, data is empty as well and the
    // loop below would index past its end.
    ASSERT_EQ(entries.size(), 10u);
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(data[static_cast<size_t>(n)], 109 + n); // the slot's name string
    EXPECT_EQ(widthOfThree, 4800u);
    EXPECT_NE(widthOfFive, 4800u);
    EXPECT_EQ(slotAfterDefault, 0u);
}

TEST_F(CustomSizeTest, OkStoresTheEditedSizesAndCancelTakesThemBack) {
    // The rounds build on each other: the one with OK leaves its edited width stored, and the one
    // with Cancel starts from that.
    for (const int button : {IDOK, IDCANCEL}) {
        Context();
        ListLoadFreeSize(ctx_, 3);
        const uint64_t stored = Get(Key::wdmFreeSizeWidth);
        // Picks a width that differs from the stored one, or OK and Cancel would look alike. If
        // the first round stores 4800, the second edits to 5400.
        const uint64_t edited = stored == 4800 ? 5400 : 4800;
        user.steps.push_back([&](HWND dialog) {
            HWND list = GetDlgItem(dialog, 2364);
            SendMessageW(list, LB_SETCURSEL, 3, 0);
            SendMessageW(dialog, WM_COMMAND, MAKELONG(2364, LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(list));
        });
        user.steps.push_back([&](HWND dialog) {
            Set(Key::wdmFreeSizeWidth, edited);
            SendMessageW(dialog, WM_COMMAND, MAKELONG(2224, EN_KILLFOCUS),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, 2224)));
            // The dialog is closed by its own button, and OpenDialog is expected to return that
            // button's id.
            SendMessageW(dialog, WM_COMMAND, MAKELONG(button, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
        });
        EXPECT_EQ(OpenDialog(1017), button);
        EXPECT_TRUE(user.steps.empty());
        // The row the sheet offers.
        ListRowToFreeSizeKeys(ctx_, 3);
        EXPECT_EQ(Get(Key::wdmFreeSizeWidth), button == IDOK ? edited : stored) << button;
        // The size a new context of the printer finds.
        Context();
        ListLoadFreeSize(ctx_, 3);
        EXPECT_EQ(Get(Key::wdmFreeSizeWidth), button == IDOK ? edited : stored) << button;
    }
}

} // namespace

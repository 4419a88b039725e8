// The watermark editor: stamps added, edited and deleted through the editing page and the
// stamp dialogs, the fixed stamps kept, the button states, and the font lists' face keys.
#include "tests/ui/module_world.h"

#include "common/catalogue/key_ids.h"
#include "common/settings/item_values.h"
#include "common/storage/user_lists.h"

namespace {

class WatermarkTest : public ModuleWorld {};

// Each entry of user.steps plays the user in one dialog, in the order in which the dialogs come
// up. A step that presses a button opening a dialog is followed by that dialog's step, and then by
// another step for the page. The queue therefore has to follow the conversation exactly: page,
// add, page, edit, page.
TEST_F(WatermarkTest, StampsAreAddedEditedAndDeletedThroughTheirDialogs) {
    Context();
    // Five fixed stamps, as the driver's defaults give them.
    for (int n = 0; n < 5; ++n) {
        // ListSaveStamp stores the context's current watermark values under the number given, so
        // the kind and the name are set before each save. The names run from "Fixed 0" to "Fixed
        // 4".
        ItemSetValue(ctx_, Key::rdmWmKind, 1);
        SetKeyText(Key::wdmWmCharName,
                   u"Fixed " + std::u16string(1, static_cast<char16_t>(u'0' + n)));
        ListSaveStamp(ctx_, n);
    }
    const int stamps = ListGetStampCount(ctx_);
    ASSERT_EQ(stamps, 5);
    // The steps capture these by reference and fill them while OpenDialog runs; the checks come
    // after it returns.
    std::vector<std::u16string> before, added, edited, deleted;
    std::u16string addTitle, editTitle, addName, addFace;
    user.answers = {IDOK};
    // The editing page: add a text stamp.
    user.steps.push_back([&](HWND page) {
        before = ComboTexts(GetDlgItem(page, 2089));
        Press(page, 2091);
    });
    // The text stamp dialog opens empty with its Default values; the user names it.
    user.steps.push_back([&](HWND dialog) {
        addTitle = Text(dialog);
        addName = KeyText(Key::wdmWmCharName);
        addFace = KeyText(Key::wdmWmFontName);
        // The values go straight into the keys instead of being typed into the controls.
        SetKeyText(Key::wdmWmCharName, u"Draft");
        SetKeyText(Key::wdmWmChar, u"DRAFT");
        Press(dialog, IDOK);
    });
    // Back on the page: the new stamp is last and selected; edit it.
    user.steps.push_back([&](HWND page) {
        added = ComboTexts(GetDlgItem(page, 2089));
        // Combo box indexes start at 0, so with six stamps the new one is at 5.
        EXPECT_EQ(SendMessageW(GetDlgItem(page, 2089), CB_GETCURSEL, 0, 0),
                  static_cast<LRESULT>(added.size() - 1));
        Press(page, 2090);
    });
    user.steps.push_back([&](HWND dialog) {
        editTitle = Text(dialog);
        EXPECT_EQ(KeyText(Key::wdmWmCharName), u"Draft");
        SetKeyText(Key::wdmWmCharName, u"Final");
        Press(dialog, IDOK);
    });
    // Delete it (the box asks; OK), then try a fixed stamp.
    user.steps.push_back([&](HWND page) {
        edited = ComboTexts(GetDlgItem(page, 2089));
        Press(page, 2406);
        deleted = ComboTexts(GetDlgItem(page, 2089));
        // Index 2 is one of the five fixed stamps, so this second press must bring up the refusal
        // and leave the list as it is.
        SendMessageW(GetDlgItem(page, 2089), CB_SETCURSEL, 2, 0);
        Press(page, 2406);
        EndDialog(page, IDOK);
    });
    OpenDialog(1003);
    // A step left over means that an expected dialog never opened, and the lists checked below
    // would be partly unfilled.
    EXPECT_TRUE(user.steps.empty());
    ASSERT_EQ(before.size(), static_cast<size_t>(stamps));
    EXPECT_NE(addTitle, String(5005));
    EXPECT_EQ(addName, u"");
    EXPECT_FALSE(addFace.empty());
    ASSERT_EQ(added.size(), before.size() + 1);
    EXPECT_EQ(added.back(), u"Draft");
    EXPECT_EQ(editTitle, String(5005));
    ASSERT_EQ(edited.size(), added.size());
    EXPECT_EQ(edited.back(), u"Final");
    EXPECT_EQ(deleted, before);
    EXPECT_EQ(ListGetStampCount(ctx_), stamps);
    ASSERT_EQ(user.boxes.size(), 2u);
    EXPECT_EQ(user.boxes[0].text, String(10029));
    EXPECT_EQ(user.boxes[1].text, String(10041));
    // Two empty strings would also compare equal, so the text itself must not be empty.
    EXPECT_FALSE(user.boxes[1].text.empty());
}

TEST_F(WatermarkTest, ButtonsFollowTheListAndTheFixedStamps) {
    Context();
    OptionGroup* page = ItemFindGroup(ctx_, 1003);
    ASSERT_NE(page, nullptr);
    struct Case {
        int count, selected;
        bool deleteGreyed, addGreyed;
    };
    // The rows sit on the limits. With six stamps, index 4 is the last fixed one and cannot be
    // deleted, while index 5 can. With 32 stamps the list is full, so adding is greyed although
    // index 10 may be deleted.
    const Case cases[] = {{6, 4, true, false}, {6, 5, false, false}, {32, 10, false, true}};
    for (const Case& c : cases) {
        std::vector<std::pair<unsigned, bool>> seen;
        user.steps.push_back([&](HWND dialog) {
            HWND combo = GetDlgItem(dialog, 2089);
            SendMessageW(combo, CB_RESETCONTENT, 0, 0);
            // Dummy entries replace the real ones, so the answers have to follow the combo box's
            // count and selection.
            for (int i = 0; i < c.count; ++i)
                SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"s"));
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(c.selected), 0);
            for (unsigned id : {2406u, 2091u, 2092u, 2407u}) {
                GroupMember* m = ItemFindMemberByControlId(ctx_, page, id);
                // The state is cleared first, so bits found in 0xC afterwards were set by this
                // notification.
                m->state = 0;
                ModDisabledQuestion q{m, page, 0};
                EXPECT_EQ(ModWmOnNotify(ctx_, 3, &q, nullptr), 1);
                seen.push_back({id, (m->state & 0xC) != 0});
            }
            EndDialog(dialog, IDCANCEL);
        });
        OpenDialog(1003);
        ASSERT_EQ(seen.size(), 4u);
        EXPECT_EQ(seen[0].second, c.deleteGreyed) << c.count << " " << c.selected;
        // Entry 0 is the delete button 2406; the other three are greyed together by the count.
        for (size_t i = 1; i < 4; ++i)
            EXPECT_EQ(seen[i].second, c.addGreyed) << seen[i].first;
    }
}

TEST_F(WatermarkTest, FaceKeysHoldAnsiWithinThirtyOneBytes) {
    Context();
    struct Case {
        std::u16string face, stored;
    };
    const std::u16string longFace(40, u'F');
    // A face name has room for 31 bytes and a terminator, as in the 32-character field of LOGFONT.
    // The 40 letters take one ANSI byte each and are cut to 31.
    const Case cases[] = {{u"DejaVu Sans", u"DejaVu Sans"}, {longFace, longFace.substr(0, 31)}};
    for (const Case& c : cases) {
        ModWmSetFaceKey(ctx_, Key::wdmWmFontName, c.face.c_str());
        EXPECT_EQ(KeyText(Key::wdmWmFontName), c.stored);
    }
}

TEST_F(WatermarkTest, TheFontListSelectsTheStoredFaceOrFallsBack) {
    Context();
    struct Case {
        std::u16string stored;
        bool kept;
    };
    // A face the machine lacks shows as an installed one, yet stays stored through OK.
    const Case cases[] = {{u"DejaVu Sans", true}, {u"No Such Face", false}};
    for (const Case& c : cases) {
        SetKeyText(Key::rdmHFFontName, c.stored);
        std::vector<std::u16string> listed;
        std::u16string shown;
        user.steps.push_back([&](HWND dialog) {
            HWND combo = GetDlgItem(dialog, 2647);
            listed = ComboTexts(combo);
            // CB_GETCURSEL returns CB_ERR, which is negative, when nothing is selected; shown then
            // stays empty and the checks below fail.
            const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
            if (at >= 0 && static_cast<size_t>(at) < listed.size())
                shown = listed[static_cast<size_t>(at)];
            Press(dialog, IDOK);
        });
        OpenDialog(1024);
        ASSERT_FALSE(listed.empty());
        // Windows lists the vertical variants of East Asian fonts with a leading "@"; these must
        // be left out.
        for (const std::u16string& face : listed)
            EXPECT_NE(face[0], u'@');
        EXPECT_EQ(KeyText(Key::rdmHFFontName), c.stored);
        if (c.kept) {
            EXPECT_EQ(shown, c.stored);
        } else {
            EXPECT_NE(shown, c.stored);
            // The fallback has to be a face that is really in the list, not just something other
            // than the stored name.
            EXPECT_NE(std::find(listed.begin(), listed.end(), shown), listed.end());
        }
    }
}

// Opening the font list of each dialog and closing it without a choice, as a user looking
// through the faces does, leaves the stored face alone; a face chosen from it is stored.
TEST_F(WatermarkTest, OnlyAFaceChosenFromTheListReplacesTheStoredOne) {
    Context();
    // The rows cover a missing face looked through and replaced on one page, a missing face looked
    // through on the other page, and an installed face looked through.
    const struct {
        unsigned page, combo, key;
        bool choose;
        std::u16string stored;
    } cases[] = {
        {4017, 2948, Key::rdmCopyProtectFontName, false, u"No Such Face"},
        {4017, 2948, Key::rdmCopyProtectFontName, true, u"No Such Face"},
        {1024, 2647, Key::rdmHFFontName, false, u"No Such Face"},
        {4017, 2948, Key::rdmCopyProtectFontName, false, u"DejaVu Sans"},
    };
    for (const auto& c : cases) {
        SetKeyText(c.key, c.stored);
        std::u16string chosen;
        user.steps.push_back([&](HWND dialog) {
            HWND combo = GetDlgItem(dialog, static_cast<int>(c.combo));
            // Dropping the list down and closing it again is the whole visit when no face is
            // chosen.
            SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
            if (c.choose) {
                const std::vector<std::u16string> listed = ComboTexts(combo);
                const auto at = listed.size() - 1;
                chosen = listed[at];
                SendMessageW(combo, CB_SETCURSEL, at, 0);
                // CB_SETCURSEL does not notify the parent, so the test sends the CBN_SELCHANGE
                // that a user's choice would cause, with the control id in the low word and the
                // code in the high word.
                SendMessageW(dialog, WM_COMMAND,
                             MAKELONG(static_cast<WORD>(c.combo), CBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(combo));
            }
            SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
            Press(dialog, IDOK);
        });
        OpenDialog(c.page);
        EXPECT_EQ(KeyText(c.key), c.choose ? chosen : c.stored)
            << c.page << (c.choose ? " chosen" : " looked through");
    }
}

} // namespace

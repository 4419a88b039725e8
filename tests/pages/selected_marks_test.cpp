// What a chosen entry of a picture list or a greyed list shows, as the user sees it on the
// screen: the mark that tells the entries apart stays visible on the chosen one.
#include "tests/pages/sheet_world.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// A user who plays a script and, once it has run, looks at the innermost window before giving
// up.
class LookingUser : public qorv::ui::ScriptUser {
  public:
    LookingUser(const std::string& script, std::function<std::u16string(UINT)> strings,
                std::function<void(HWND)> look)
        : ScriptUser(script, std::move(strings)), look_(std::move(look)) {}
    bool Idle(HWND modal) override {
        if (remaining() > 0)
            return ScriptUser::Idle(modal);
        if (!looked_ && modal) {
            looked_ = true;
            look_(modal);
        }
        return false;
    }

  private:
    std::function<void(HWND)> look_;
    bool looked_ = false;
};

int Channel(uint32_t p, int shift) {
    return static_cast<int>((p >> shift) & 0xFF);
}
// Whether two colours are told apart at a glance: one channel differs by more than a third.
bool Apart(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > 85)
            return true;
    return false;
}
uint32_t Colour(int index) {
    const COLORREF c = GetSysColor(index);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// A list's window (its edges too) in the picture of `window`.
RECT ListInShot(HWND window, HWND list, const qorv::ui::Screenshot& shot) {
    RECT r{};
    GetWindowRect(list, &r);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    OffsetRect(&r, shot.client.x - origin.x, shot.client.y - origin.y);
    return r;
}

// The smallest rectangle of `area` that holds every pixel of `colour` (empty without one).
RECT Around(const qorv::ui::Screenshot& shot, const RECT& area, uint32_t colour) {
    RECT found{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (shot.At(x, y) == colour) {
                found.left = std::min<LONG>(found.left, x);
                found.top = std::min<LONG>(found.top, y);
                found.right = std::max<LONG>(found.right, x + 1);
                found.bottom = std::max<LONG>(found.bottom, y + 1);
            }
    return found;
}

// The pixels of an entry that stand apart both from white paper and from the entry's
// background: its lines and marks.
int MarkPixels(const qorv::ui::Screenshot& shot, const RECT& r, uint32_t background) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const uint32_t p = shot.At(x, y);
            n += Apart(p, 0xFFFFFF) && Apart(p, background);
        }
    return n;
}

} // namespace

// The 2-sided pictures of the layout page: the chosen one (bound on the left, on the selection's
// colour) shows as many lines and marks as its mirror image (bound on the right, on white): its
// binding mark is not lost in the selection's colour.
TEST_F(SheetTest, TheChosenBindingPictureKeepsItsBindingMark) {
    int chosen = -1, mirror = -1;
    LookingUser user(
        "page 1003\ncheck 2086 on\n", [this](UINT id) { return String(id); },
        [&](HWND sheet) {
            HWND page = qorv::ui::SheetCurrentPage(sheet);
            HWND list = GetDlgItem(page, 2087);
            ASSERT_TRUE(list && IsWindowVisible(list) && IsWindowEnabled(list));
            ASSERT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
            qorv::ui::Screenshot shot;
            ASSERT_TRUE(qorv::ui::TakeScreenshot(sheet, &shot));
            // The chosen entry, the first, is where the selection's colour is;
            // the second lies beside it.
            const uint32_t highlight = Colour(COLOR_HIGHLIGHT);
            const RECT first = Around(shot, ListInShot(sheet, list, shot), highlight);
            ASSERT_GT(first.right - first.left, 20);
            RECT second = first;
            OffsetRect(&second, first.right - first.left, 0);
            chosen = MarkPixels(shot, first, highlight);
            mirror = MarkPixels(shot, second, Colour(COLOR_WINDOW));
        });
    EXPECT_EQ(RunDocumentSheetAs(user), IDCANCEL);
    EXPECT_FALSE(user.failed()) << user.error();
    ASSERT_GT(mirror, 0);
    EXPECT_GE(chosen * 10, mirror * 9) << "chosen " << chosen << ", its mirror " << mirror;
}

// The quality set's font dialog greys its printer fonts, so that no highlight shows which one
// prints in place of the chosen TrueType font: that one is framed, and the others are not.
TEST_F(SheetTest, TheGreyedPrinterFontListFramesTheChosenFont) {
    LookingUser user(
        "page 1006\ncheck 2133 on\nkey 2134 down\nclick 2136\npage 1029\nclick 2821\n"
        "assert 2384 disabled\nassert 2384 Courier\n",
        [this](UINT id) { return String(id); },
        [&](HWND dialog) {
            HWND list = GetDlgItem(dialog, 2384);
            ASSERT_NE(list, nullptr);
            const LRESULT chosen = SendMessageW(list, LB_GETCURSEL, 0, 0);
            ASSERT_EQ(chosen, 0);
            qorv::ui::Screenshot shot;
            ASSERT_TRUE(qorv::ui::TakeScreenshot(dialog, &shot));
            // Inside the list's sunken edges (two pixels wide): the frame's left side runs down
            // the first entry only, and its bottom line across the list.
            const uint32_t frame = Colour(COLOR_GRAYTEXT);
            const RECT area = ListInShot(dialog, list, shot);
            const int left = area.left + 2, top = area.top + 2;
            int side = 0;
            while (top + side < area.bottom && shot.At(left, top + side) == frame)
                ++side;
            EXPECT_GE(side, 10) << "the frame's left side";
            for (int y = top + side; y < area.bottom - 2; ++y)
                EXPECT_NE(shot.At(left, y), frame) << "row " << y - top;
            bool across = side > 0;
            for (int x = left; across && x < area.left + (area.right - area.left) / 2; ++x)
                across = shot.At(x, top + side - 1) == frame;
            EXPECT_TRUE(across) << "the frame's bottom line";
        });
    EXPECT_EQ(RunDocumentSheetAs(user), IDCANCEL);
    EXPECT_FALSE(user.failed()) << user.error() << "\n" << user.output();
}

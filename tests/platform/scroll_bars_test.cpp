// Scroll bars of the stand-in's window system: a list box's own bar shown while its entries do
// not fit, reported by GetScrollInfo as the system reports it and moved by its arrows, track,
// thumb and the keyboard until the last entry is in view; and the classic look of a bar, its
// thumb where its position puts it.
#include "qorv/ui.h"
#include "tests/support/test_world.h"
#include "win/windows.h"
#include "win/winuser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kFace = 0xF0F0F0, kWhite = 0xFFFFFF, kDark = 0x696969;

// The pictures of the lists: 77 wide, 78 high.
constexpr int kCellWidth = 77, kCellHeight = 78;

// What the parent of the lists is asked to draw: "ITEM@LEFT".
std::vector<std::string> drawn;
LRESULT ListParent(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_MEASUREITEM) {
        reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = kCellHeight;
        return TRUE;
    }
    if (msg == WM_DRAWITEM) {
        const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        drawn.push_back(std::to_string(d->itemID) + "@" + std::to_string(d->rcItem.left));
        return TRUE;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

class ScrollBarsTest : public TestMachineRoot {
  protected:
    void TearDown() override {
        qorv::ui::ResetWindows();
        qorv::ui::ClearPaintLog();
        TestMachineRoot::TearDown();
    }
    HWND Top() {
        HWND top = CreateWindowExW(0, u"#32770", u"Lists", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                   nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtrW(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListParent));
        return top;
    }
    // A list of `count` entries, `width` x `height` at (10, 10).
    static HWND List(HWND parent, DWORD style, int count, int width, int height) {
        HWND list =
            CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | style, 10, 10, width,
                            height, parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
        if (style & LBS_MULTICOLUMN)
            SendMessageW(list, LB_SETCOLUMNWIDTH, kCellWidth, 0);
        for (int i = 0; i < count; ++i)
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"entry"));
        return list;
    }
    static SCROLLINFO Info(HWND window, int bar) {
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, -1, -1, 99, -1, -1};
        EXPECT_TRUE(GetScrollInfo(window, bar, &si));
        return si;
    }
    // A point of the list's window (its top left at 0, 0) on the screen, as lParam.
    static LPARAM Screen(HWND window, int x, int y) {
        POINT p{x, y};
        ClientToScreen(window, &p);
        return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
    }
    // A press of the left button at a point of the window, where it hits.
    static void Press(HWND window, int x, int y) {
        const LPARAM at = Screen(window, x, y);
        const LRESULT hit = SendMessageW(window, WM_NCHITTEST, 0, at);
        SendMessageW(window, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), at);
    }
};

constexpr DWORD kPictures = LBS_OWNERDRAWFIXED | LBS_MULTICOLUMN | LBS_NOTIFY | WS_BORDER;

// Each list's bar as GetScrollInfo reports it: a multi-column list by columns (its page the
// whole columns shown), a single column by entries (its page the whole rows shown); shown only
// while something lies out of view, the client area then less the bar and the border it lies in.
TEST_F(ScrollBarsTest, AListShowsItsBarOnlyWhileItsEntriesDoNotFit) {
    HWND top = Top();
    const struct {
        const char* what;
        DWORD style;
        int count, width, height;
        int bar;
        bool shown;
        int max;
        UINT page;
        SIZE client;
    } cases[] = {
        {"six pictures, three columns shown",
         kPictures | WS_HSCROLL,
         6,
         255,
         99,
         SB_HORZ,
         true,
         5,
         3,
         {255, 80}},
        {"three pictures fit", kPictures | WS_HSCROLL, 3, 255, 99, SB_HORZ, false, 2, 3, {255, 99}},
        {"no pictures", kPictures | WS_HSCROLL, 0, 255, 99, SB_HORZ, false, 0, 1, {255, 99}},
        {"ten rows, five shown",
         LBS_NOTIFY | WS_BORDER | WS_VSCROLL,
         10,
         100,
         80,
         SB_VERT,
         true,
         9,
         5,
         {81, 80}},
        {"five rows fit",
         LBS_NOTIFY | WS_BORDER | WS_VSCROLL,
         5,
         100,
         80,
         SB_VERT,
         false,
         4,
         5,
         {100, 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HWND list = List(top, c.style, c.count, c.width, c.height);
        const SCROLLINFO si = Info(list, c.bar);
        EXPECT_EQ(si.nMin, 0);
        EXPECT_EQ(si.nMax, c.max);
        EXPECT_EQ(si.nPage, c.page);
        EXPECT_EQ(si.nPos, 0);
        RECT client{};
        GetClientRect(list, &client);
        EXPECT_EQ(client.right, c.client.cx);
        EXPECT_EQ(client.bottom, c.client.cy);
        const DWORD bit = c.bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
        EXPECT_EQ((GetWindowLongPtrW(list, GWL_STYLE) & bit) != 0, c.shown);
        DestroyWindow(list);
    }
    // A list that asked for no bar has none to report, however much lies out of view.
    HWND bare = List(top, kPictures, 6, 255, 99);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    SetLastError(0);
    EXPECT_FALSE(GetScrollInfo(bare, SB_HORZ, &si));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_SCROLLBARS));
    SCROLLINFO wrong{sizeof(SCROLLINFO) + 4, SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_FALSE(GetScrollInfo(List(top, kPictures | WS_HSCROLL, 6, 255, 99), SB_HORZ, &wrong));
}

// The row of six pictures (three in view) scrolls by its bar's arrows, track and thumb and by
// the keys that move the selection, never past the last picture, which can be reached, drawn
// and chosen.
TEST_F(ScrollBarsTest, TheLastPictureOfARowIsReachedAndChosen) {
    HWND top = Top();
    HWND list = List(top, kPictures | WS_HSCROLL, 6, 255, 99);
    // The bar lies inside the border: 2..253 across, 80..97 down; its arrows 17 wide, its
    // track 217 with a thumb of 217 * 3 / 6 = 108 that moves over 109 pixels for 3 columns.
    auto hscroll = [&](int code, int pos = 0) {
        SendMessageW(list, WM_HSCROLL, MAKELONG(code, pos), 0);
    };
    auto key = [&](WPARAM k) { SendMessageW(list, WM_KEYDOWN, k, 0); };
    struct Step {
        const char* what;
        std::function<void()> act;
        int pos;
        int selected;
    };
    const Step steps[] = {
        {"the right arrow", [&] { hscroll(SB_LINERIGHT); }, 1, -1},
        {"a page right, as far as the last column", [&] { hscroll(SB_PAGERIGHT); }, 3, -1},
        {"no further than the last", [&] { hscroll(SB_LINERIGHT); }, 3, -1},
        {"the thumb dropped at column 1", [&] { hscroll(SB_THUMBPOSITION, 1); }, 1, -1},
        {"to the start", [&] { hscroll(SB_LEFT); }, 0, -1},
        {"End chooses the last picture and shows it", [&] { key(VK_END); }, 3, 5},
        {"left a column, still in view", [&] { key(VK_LEFT); }, 3, 4},
        {"Home", [&] { key(VK_HOME); }, 0, 0},
        {"right a column at a time", [&] { key(VK_RIGHT), key(VK_RIGHT), key(VK_RIGHT); }, 1, 3},
        {"the program's choice is shown", [&] { SendMessageW(list, LB_SETCURSEL, 5, 0); }, 3, 5},
        {"a press on the left arrow", [&] { Press(list, 10, 88); }, 2, 5},
        {"a press on the track left of the thumb", [&] { Press(list, 25, 88); }, 0, 5},
        {"a press on the track right of the thumb", [&] { Press(list, 200, 88); }, 3, 5},
        {"the thumb dragged to the left end",
         [&] {
             Press(list, 200, 88); // the thumb, at 2 + 17 + 109 = 128 .. 235
             // Taken 72 pixels into it, let go with its start at 19 + 36, a column's travel.
             SendMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELONG(127, 88));
             SendMessageW(list, WM_LBUTTONUP, 0, MAKELONG(127, 88));
         },
         1, 5},
        {"a press on the right arrow", [&] { Press(list, 245, 88); }, 2, 5},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(Info(list, SB_HORZ).nPos, s.pos);
        EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), s.pos);
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), s.selected);
    }
    // The three pictures in view are drawn side by side, the last at the right.
    drawn.clear();
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    SendMessageW(list, LB_SETTOPINDEX, 5, 0);
    UpdateWindow(list);
    EXPECT_EQ(drawn, (std::vector<std::string>{"3@0", "4@77", "5@154"}));
    // A press on it chooses it.
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(160, 40));
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 5);
}

// The scripted user scrolls a list by its own bar, and refuses one that shows none.
TEST_F(ScrollBarsTest, TheScriptedUserScrollsAListByItsBar) {
    HWND top = Top();
    HWND list = List(top, kPictures | WS_HSCROLL, 6, 255, 99);
    std::string why;
    ASSERT_TRUE(qorv::ui::Scroll(list, SB_LINERIGHT, 0, &why)) << why;
    ASSERT_TRUE(qorv::ui::Scroll(list, SB_THUMBPOSITION, 3, &why)) << why;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&m);
    EXPECT_EQ(GetScrollPos(list, SB_HORZ), 3);
    EXPECT_FALSE(
        qorv::ui::Scroll(List(top, kPictures | WS_HSCROLL, 2, 255, 99), SB_LINERIGHT, 0, &why));
    EXPECT_NE(why.find("no scroll bar"), std::string::npos) << why;
}

// A bar is drawn in the classic look: arrow buttons at its ends, a dithered track, and a raised
// thumb as long as its page is of the range, where its position puts it.
TEST_F(ScrollBarsTest, ABarIsDrawnWithItsThumbWhereItsPositionSays) {
    HWND top = Top();
    const struct {
        const char* what;
        bool vertical;
        int min, max;
        UINT page;
        int pos;
        int thumbFrom, thumbTo; // along the bar, 100 long
    } cases[] = {
        {"at its start", false, 0, 10, 0, 0, 17, 34},
        {"half way", false, 0, 10, 0, 5, 41, 58},
        {"at its end", false, 0, 10, 0, 10, 66, 83},
        {"a negative range at its end", false, -10, 10, 0, 10, 66, 83},
        {"half the range in view, at the top", true, 0, 99, 50, 0, 17, 50},
        {"half the range in view, at the bottom", true, 0, 99, 50, 50, 50, 83},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int width = c.vertical ? 17 : 100, height = c.vertical ? 100 : 17;
        HWND bar = CreateWindowExW(0, u"ScrollBar", u"",
                                   WS_CHILD | WS_VISIBLE | (c.vertical ? SBS_VERT : SBS_HORZ), 20,
                                   20, width, height, top, nullptr, nullptr, nullptr);
        SCROLLINFO si{
            sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, c.min, c.max, c.page, c.pos, 0};
        SetScrollInfo(bar, SB_CTL, &si, TRUE);
        qorv::ui::Screenshot shot;
        ASSERT_TRUE(qorv::ui::TakeScreenshot(top, &shot));
        // Along the middle of the bar.
        auto at = [&](int along) {
            const int x = 20 + (c.vertical ? 8 : along), y = 20 + (c.vertical ? along : 8);
            return shot.At(shot.client.x + x, shot.client.y + y);
        };
        EXPECT_EQ(at(c.thumbFrom), kWhite) << "the thumb's raised edge";
        EXPECT_EQ(at(c.thumbTo - 1), kDark) << "the thumb's shadow";
        const int mid = (c.thumbFrom + c.thumbTo) / 2;
        EXPECT_EQ(at(mid), kFace);
        EXPECT_EQ(at(mid + 1), kFace) << "the thumb is solid";
        // Nothing else between the arrows is dark; the rest is the track's dither.
        for (int along = 17; along < 83; ++along)
            EXPECT_TRUE(along == c.thumbTo - 1 || at(along) != kDark) << along;
        const int track = c.thumbFrom > 30 ? 20 : 70;
        EXPECT_NE(at(track), at(track + 1)) << "the track's dither";
        EXPECT_TRUE(at(track) == kWhite || at(track + 1) == kWhite);
        DestroyWindow(bar);
    }
    // A bar too short for a thumb (a spin button's) keeps its arrows black while enabled, and
    // greys them when disabled.
    HWND spin = CreateWindowExW(0, u"ScrollBar", u"", WS_CHILD | WS_VISIBLE | SBS_VERT, 20, 20, 17,
                                20, top, nullptr, nullptr, nullptr);
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        EnableWindow(spin, enabled);
        qorv::ui::Screenshot shot;
        ASSERT_TRUE(qorv::ui::TakeScreenshot(top, &shot));
        int black = 0;
        for (int y = 20; y < 40; ++y)
            for (int x = 20; x < 37; ++x)
                black += shot.At(shot.client.x + x, shot.client.y + y) == 0;
        EXPECT_EQ(black > 0, enabled) << black;
    }
}

// A list's own bar is drawn at its bottom, inside its border, its thumb where it has scrolled.
TEST_F(ScrollBarsTest, AListsBarIsDrawnInsideItsBorder) {
    HWND top = Top();
    HWND list = List(top, kPictures | WS_HSCROLL, 6, 255, 99);
    for (int pos : {0, 3}) {
        SCOPED_TRACE(pos);
        SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(pos), 0);
        qorv::ui::Screenshot shot;
        ASSERT_TRUE(qorv::ui::TakeScreenshot(top, &shot));
        auto at = [&](int x, int y) {
            return shot.At(shot.client.x + 10 + x, shot.client.y + 10 + y);
        };
        // The thumb: 108 long, from 19 at the start or 128 at the end.
        const int from = pos == 0 ? 19 : 128;
        EXPECT_EQ(at(from, 88), kWhite);
        EXPECT_EQ(at(from + 107, 88), kDark);
        EXPECT_EQ(at(from + 54, 88), kFace);
        EXPECT_NE(at(pos == 0 ? 200 : 40, 88), at(pos == 0 ? 201 : 41, 88)) << "the track";
    }
}

} // namespace

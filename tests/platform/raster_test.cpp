// The pixels behind the recording device contexts: screenshots of windows in the classic look,
// memory bitmaps that keep what is drawn into them, block transfers with their raster
// operations (the mask blits of a key colour), and text measured without drawing.
#include "qorv/ui.h"
#include "tests/support/test_world.h"
#include "win/windows.h"
#include "win/windraw.h"
#include "win/winuser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kFace = 0xF0F0F0, kWhite = 0xFFFFFF, kShadow = 0xA0A0A0, kDark = 0x696969;

class RasterTest : public TestMachineRoot {
  protected:
    void TearDown() override {
        qorv::ui::ResetWindows();
        qorv::ui::ClearPaintLog();
        TestMachineRoot::TearDown();
    }
    HWND Top() {
        return CreateWindowExW(0, u"#32770", u"Pictures", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0,
                               300, 200, nullptr, nullptr, nullptr, nullptr);
    }
    HWND Child(HWND parent, const char16_t* cls, DWORD style, RECT r, const char16_t* text,
               int id) {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, parent,
                               reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr,
                               nullptr);
    }
    // A pixel of the shot at a point of the top window's client area.
    static uint32_t At(const qorv::ui::Screenshot& s, int x, int y) {
        return s.At(s.client.x + x, s.client.y + y);
    }
    // Pixels darker than mid-grey in a rectangle of the client area.
    static int Dark(const qorv::ui::Screenshot& s, RECT r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const uint32_t p = At(s, x, y);
                n += ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) < 3 * 0x80;
            }
        return n;
    }
};

// What a window paints itself, run at its WM_PAINT.
std::function<void(HDC)> painter;
LRESULT PaintingProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_PAINT)
        return DefWindowProcW(w, msg, wp, lp);
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(w, &ps);
    painter(dc);
    EndPaint(w, &ps);
    return 0;
}

TEST_F(RasterTest, AShotDrawsEachControlWhereItsRectangleSays) {
    HWND top = Top();
    Child(top, u"Button", BS_PUSHBUTTON, RECT{10, 10, 90, 34}, u"OK", 1);
    Child(top, u"Edit", WS_BORDER, RECT{10, 40, 110, 60}, u"abc", 2);
    HWND on = Child(top, u"Button", BS_AUTOCHECKBOX, RECT{10, 70, 110, 86}, u"On", 3);
    Child(top, u"Button", BS_AUTOCHECKBOX, RECT{10, 90, 110, 106}, u"Off", 4);
    Child(top, u"Static", SS_LEFT, RECT{150, 10, 290, 30}, u"Paper size", 5);
    HWND hidden = Child(top, u"Static", SS_LEFT, RECT{150, 40, 290, 60}, u"Hidden", 6);
    ShowWindow(hidden, SW_HIDE);
    SendMessageW(on, BM_SETCHECK, BST_CHECKED, 0);
    qorv::ui::Screenshot shot;
    ASSERT_TRUE(qorv::ui::TakeScreenshot(top, &shot));
    // The window's frame and caption bar around its client area.
    EXPECT_EQ(shot.width, 306);
    EXPECT_EQ(shot.height, 226);
    EXPECT_EQ(shot.client.x, 3);
    EXPECT_EQ(shot.client.y, 23);
    EXPECT_GT(Dark(shot, RECT{0, -20, 300, -2}), 1000) << "the caption bar";

    struct Case {
        const char* what;
        POINT at;
        uint32_t pixel;
    };
    const Case cases[] = {
        {"button's top-left edge", {10, 10}, kWhite},
        {"button's bottom-right edge", {89, 33}, kDark},
        {"button's inner bottom-right edge", {88, 32}, kShadow},
        {"button's face", {12, 12}, kFace},
        {"edit's sunken edge", {10, 40}, kShadow},
        {"edit's outer bottom-right edge", {109, 59}, kWhite},
        {"edit's field", {105, 50}, kWhite},
        {"check box's field", {12, 73}, kWhite},
        {"dialog's face", {200, 150}, kFace},
        {"hidden control's place", {160, 50}, kFace},
    };
    for (const Case& c : cases)
        EXPECT_EQ(At(shot, c.at.x, c.at.y), c.pixel) << c.what;
    EXPECT_GT(Dark(shot, RECT{10, 10, 90, 34}), 10) << "the button's caption";
    EXPECT_GT(Dark(shot, RECT{12, 42, 108, 58}), 10) << "the edit's text";
    EXPECT_GT(Dark(shot, RECT{12, 73, 21, 82}), 10) << "the check mark";
    EXPECT_EQ(Dark(shot, RECT{12, 93, 21, 102}), 0) << "no check mark";
    EXPECT_GT(Dark(shot, RECT{150, 10, 290, 30}), 20) << "the static text";
    EXPECT_EQ(Dark(shot, RECT{150, 40, 290, 60}), 0) << "the hidden text";
    // Outside a shot the windows' contexts have no pixels: painting only records.
    qorv::ui::ClearPaintLog();
    UpdateWindow(hidden);
    HDC dc = GetDC(top);
    RECT r{0, 0, 5, 5};
    EXPECT_EQ(FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW)), 1);
    ReleaseDC(top, dc);
    EXPECT_EQ(qorv::ui::PaintLog().size(), 1u);
}

// A popup shown over the window, owned by a control on it (an explanation beside the control),
// is in the shot where the screen has it; a hidden one, or one owned elsewhere, is not.
TEST_F(RasterTest, AShotShowsThePopupsShownOverTheWindow) {
    HWND top = Top();
    RECT frame{};
    GetWindowRect(top, &frame);
    HWND control = Child(top, u"Static", SS_LEFT, RECT{10, 10, 100, 30}, u"", 1);
    HWND other = CreateWindowExW(0, u"#32770", u"Other", WS_POPUP, 400, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    struct Case {
        HWND owner;
        bool shown;
        int darkAtLeast;
        int darkAtMost;
    };
    const Case cases[] = {{control, true, 20, 100000}, {control, false, 0, 0}, {other, true, 0, 0}};
    for (const Case& c : cases) {
        HWND popup =
            CreateWindowExW(0, u"Static", u"Paper size", WS_POPUP | WS_BORDER, frame.left + 150,
                            frame.top + 100, 120, 24, c.owner, nullptr, nullptr, nullptr);
        if (c.shown)
            ShowWindow(popup, SW_SHOWNOACTIVATE);
        qorv::ui::Screenshot shot;
        ASSERT_TRUE(qorv::ui::TakeScreenshot(top, &shot));
        const int dark = Dark(shot, RECT{150, 100, 270, 124});
        EXPECT_GE(dark, c.darkAtLeast) << c.shown;
        EXPECT_LE(dark, c.darkAtMost) << c.shown;
        if (c.darkAtLeast) {
            EXPECT_EQ(At(shot, 150, 100), 0u) << "its border";
        }
        DestroyWindow(popup);
    }
}

TEST_F(RasterTest, MemoryBitmapsKeepTheirPixelsAndBlitsApplyTheirRasterOperation) {
    HWND top = Top();
    HWND canvas = Child(top, u"Static", 0, RECT{0, 0, 40, 20}, u"", 1);
    SetWindowLongPtrW(canvas, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PaintingProc));
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255);
    painter = [&](HDC dc) {
        HBRUSH back = CreateSolidBrush(blue);
        RECT all{0, 0, 40, 20};
        FillRect(dc, &all, back);
        // A picture of four pixels, two of them the key colour black, and its mask: white where
        // the key is, black elsewhere.
        HDC picture = CreateCompatibleDC(dc), mask = CreateCompatibleDC(dc);
        HBITMAP pictureBits = CreateCompatibleBitmap(dc, 4, 1),
                maskBits = CreateCompatibleBitmap(dc, 4, 1);
        HGDIOBJ oldPicture = SelectObject(picture, pictureBits),
                oldMask = SelectObject(mask, maskBits);
        HBRUSH redBrush = CreateSolidBrush(red), greenBrush = CreateSolidBrush(green);
        RECT p0{0, 0, 1, 1}, p2{2, 0, 3, 1}, p1{1, 0, 2, 1}, p3{3, 0, 4, 1};
        FillRect(picture, &p0, redBrush);
        FillRect(picture, &p2, greenBrush);
        FillRect(mask, &p1, GetSysColorBrush(COLOR_WINDOW));
        FillRect(mask, &p3, GetSysColorBrush(COLOR_WINDOW));
        // The key colour shows what lay below: the mask ANDed in, the picture ORed over it.
        BitBlt(dc, 0, 0, 4, 1, mask, 0, 0, SRCAND);
        BitBlt(dc, 0, 0, 4, 1, picture, 0, 0, SRCPAINT);
        // A plain copy, and one stretched to twice the size.
        BitBlt(dc, 0, 4, 4, 1, picture, 0, 0, SRCCOPY);
        StretchBlt(dc, 0, 8, 8, 2, picture, 0, 0, 4, 1, SRCCOPY);
        // The window's own pixels copied within it.
        BitBlt(dc, 20, 0, 4, 1, dc, 0, 0, SRCCOPY);
        SelectObject(picture, oldPicture);
        SelectObject(mask, oldMask);
        DeleteDC(picture);
        DeleteDC(mask);
        for (HGDIOBJ o :
             std::initializer_list<HGDIOBJ>{pictureBits, maskBits, redBrush, greenBrush, back})
            DeleteObject(o);
    };
    qorv::ui::Screenshot shot;
    ASSERT_TRUE(qorv::ui::TakeScreenshot(top, &shot));
    painter = nullptr;
    const std::vector<uint32_t> keyed{At(shot, 0, 0), At(shot, 1, 0), At(shot, 2, 0),
                                      At(shot, 3, 0)};
    EXPECT_EQ(keyed, (std::vector<uint32_t>{0xFF0000, 0x0000FF, 0x00FF00, 0x0000FF}));
    const std::vector<uint32_t> again{At(shot, 20, 0), At(shot, 21, 0), At(shot, 22, 0),
                                      At(shot, 23, 0)};
    EXPECT_EQ(again, keyed);
    const std::vector<uint32_t> copied{At(shot, 0, 4), At(shot, 1, 4), At(shot, 2, 4),
                                       At(shot, 3, 4)};
    EXPECT_EQ(copied, (std::vector<uint32_t>{0xFF0000, 0x000000, 0x00FF00, 0x000000}));
    for (int x = 0; x < 8; ++x)
        for (int y = 8; y < 10; ++y)
            EXPECT_EQ(At(shot, x, y), copied[x / 2]) << x << "," << y;
    EXPECT_EQ(At(shot, 9, 9), 0x0000FFu) << "nothing drawn beyond the stretched copy";
}

// Text drawn into a path is stroked as outlines with the pen: the letter's edges in the pen's
// colour and its inside left as it was; a path never stroked draws nothing; plain text is
// filled.
TEST_F(RasterTest, TextInAStrokedPathShowsOnlyItsLettersOutlines) {
    HWND top = Top();
    HWND canvas = Child(top, u"Static", 0, RECT{0, 0, 240, 90}, u"", 1);
    SetWindowLongPtrW(canvas, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PaintingProc));
    const COLORREF red = RGB(255, 0, 0);
    painter = [&](HDC dc) {
        RECT all{0, 0, 240, 90};
        FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
        LOGFONTW face{};
        face.lfHeight = -80;
        face.lfWeight = 700;
        HFONT font = CreateFontIndirectW(&face);
        HPEN pen = CreatePen(PS_SOLID, 1, red);
        HGDIOBJ oldFont = SelectObject(dc, font), oldPen = SelectObject(dc, pen);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, red);
        TextOutW(dc, 10, 0, u"I", 1); // filled
        BeginPath(dc);
        TextOutW(dc, 90, 0, u"I", 1);
        EndPath(dc);
        StrokePath(dc); // outlined
        BeginPath(dc);
        TextOutW(dc, 170, 0, u"I", 1);
        EndPath(dc); // never stroked
        SelectObject(dc, oldFont);
        SelectObject(dc, oldPen);
        DeleteObject(font);
        DeleteObject(pen);
    };
    qorv::ui::Screenshot shot;
    ASSERT_TRUE(qorv::ui::TakeScreenshot(top, &shot));
    painter = nullptr;
    // The red pixels of the middle row of each third.
    const auto reds = [&](int from, int to) {
        std::vector<int> xs;
        for (int x = from; x < to; ++x)
            if (At(shot, x, 45) == 0xFF0000)
                xs.push_back(x);
        return xs;
    };
    const std::vector<int> filled = reds(0, 80), outlined = reds(80, 160), none = reds(160, 240);
    ASSERT_GE(filled.size(), 5u);
    EXPECT_EQ(filled.back() - filled.front() + 1, static_cast<int>(filled.size())); // solid
    // The stem's two edges, where the filled stem's edges are (80 pixels to the left, give or
    // take the pixel its smoothed edge covers half), with white between them.
    ASSERT_EQ(outlined.size(), 2u);
    EXPECT_LE(std::abs(outlined[0] - 80 - filled.front()), 1);
    EXPECT_LE(std::abs(outlined[1] - 80 - filled.back()), 1);
    EXPECT_EQ(At(shot, (outlined[0] + outlined[1]) / 2, 45), kWhite);
    EXPECT_TRUE(none.empty());
}

TEST_F(RasterTest, AHugeCompatibleBitmapKeepsItsSizeButNoPixels) {
    HWND top = Top();
    HDC dc = GetDC(top);
    HBITMAP huge = CreateCompatibleBitmap(dc, 100000, 100000);
    ASSERT_NE(huge, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObjectW(huge, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 100000);
    EXPECT_EQ(info.bmHeight, 100000);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, huge);
    RECT r{0, 0, 50000, 50000};
    EXPECT_EQ(FillRect(memory, &r, GetSysColorBrush(COLOR_WINDOW)), 1);
    EXPECT_TRUE(BitBlt(dc, 0, 0, 10, 10, memory, 0, 0, SRCCOPY));
    SelectObject(memory, old);
    DeleteDC(memory);
    EXPECT_TRUE(DeleteObject(huge));
    ReleaseDC(top, dc);
}

TEST_F(RasterTest, TextIsMeasuredWithoutDrawingAndWordsWrapInTheirRectangle) {
    HWND top = Top();
    HDC dc = GetDC(top);
    RECT one{0, 0, 1000, 0};
    EXPECT_GT(DrawTextW(dc, u"Paper size", -1, &one, DT_CALCRECT | DT_SINGLELINE), 0);
    RECT wrapped{0, 0, one.right - 1, 0};
    DrawTextW(dc, u"Paper size", -1, &wrapped, DT_CALCRECT | DT_WORDBREAK);
    ReleaseDC(top, dc);
    EXPECT_GT(one.right, 20);
    EXPECT_GT(one.bottom, 8);
    EXPECT_EQ(wrapped.bottom, 2 * one.bottom) << "the two words on two lines";
    EXPECT_TRUE(qorv::ui::PaintLog().empty()) << "measuring draws nothing";
}

TEST_F(RasterTest, AnOwnerDrawnComboDrawsItsFieldSelectedOnlyWithTheFocus) {
    HWND top = Top();
    struct Seen {
        UINT state;
        RECT rect;
    };
    static std::vector<Seen> seen;
    seen.clear();
    SetWindowLongPtrW(top, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(+[](HWND w, UINT msg, WPARAM wp, LPARAM lp) {
                          if (msg == WM_DRAWITEM) {
                              const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
                              seen.push_back(Seen{d->itemState, d->rcItem});
                              return LRESULT{TRUE};
                          }
                          return DefWindowProcW(w, msg, wp, lp);
                      }));
    HWND combo = Child(top, u"ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,
                       RECT{10, 10, 160, 200}, u"", 7);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"A4"));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    UpdateWindow(combo);
    SetFocus(combo);
    InvalidateRect(combo, nullptr, TRUE);
    UpdateWindow(combo);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].state, static_cast<UINT>(ODS_COMBOBOXEDIT));
    EXPECT_EQ(seen[1].state, static_cast<UINT>(ODS_COMBOBOXEDIT | ODS_SELECTED | ODS_FOCUS));
    // The field lies inside the frame, left of the arrow button, one row high.
    EXPECT_EQ(seen[0].rect.left, 3);
    EXPECT_EQ(seen[0].rect.top, 3);
    EXPECT_EQ(seen[0].rect.right, 150 - 3 - 17);
    EXPECT_EQ(seen[0].rect.bottom, 16 + 6 - 3);
}

// A focused owner-drawn list box gives the focus to one entry: the selected one, or the first
// while none is selected; without the focus no entry has it.
TEST_F(RasterTest, AnOwnerDrawnListDrawsItsFocusOnOneEntry) {
    HWND top = Top();
    static std::vector<UINT> states;
    SetWindowLongPtrW(top, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(+[](HWND w, UINT msg, WPARAM wp, LPARAM lp) {
                          if (msg == WM_DRAWITEM) {
                              const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
                              states.push_back(d->itemState);
                              return LRESULT{TRUE};
                          }
                          return DefWindowProcW(w, msg, wp, lp);
                      }));
    HWND list = Child(top, u"ListBox", LBS_OWNERDRAWFIXED, RECT{10, 10, 160, 200}, u"", 8);
    for (const char16_t* text : {u"Duplex unit", u"Paper bank", u"Finisher"})
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    const UINT kSelectedFocus = ODS_SELECTED | ODS_FOCUS;
    struct Case {
        int selected;
        bool focused;
        std::vector<UINT> states;
    };
    const Case cases[] = {
        {1, true, {0, kSelectedFocus, 0}},
        {-1, true, {ODS_FOCUS, 0, 0}},
        {1, false, {0, ODS_SELECTED, 0}},
    };
    for (const Case& c : cases) {
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(c.selected), 0);
        SetFocus(c.focused ? list : top);
        states.clear();
        InvalidateRect(list, nullptr, TRUE);
        UpdateWindow(list);
        EXPECT_EQ(states, c.states) << c.selected << (c.focused ? " focused" : "");
    }
}

// A drop-down list shows its arrow button whether its owner draws its field or not.
TEST_F(RasterTest, ADropDownListShowsItsArrowButton) {
    HWND top = Top();
    const DWORD styles[] = {CBS_DROPDOWNLIST, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED};
    int y = 10;
    for (DWORD style : styles) {
        Child(top, u"ComboBox", style | CBS_HASSTRINGS, RECT{10, y, 160, y + 100}, u"", y);
        y += 40;
    }
    qorv::ui::Screenshot shot;
    ASSERT_TRUE(qorv::ui::TakeScreenshot(top, &shot));
    for (int k = 0; k < 2; ++k) {
        // The button at the right end of the field, the arrow dark on its face.
        const int at = 10 + 40 * k;
        EXPECT_GT(Dark(shot, RECT{160 - 2 - 17, at + 2, 160 - 2, at + 16}), 3) << k;
    }
}

TEST_F(RasterTest, EveryKindOfStandardControlPaintsSomething) {
    HWND top = Top();
    struct Case {
        const char16_t* cls;
        DWORD style;
        const char16_t* text;
    };
    const Case cases[] = {
        {u"Button", BS_GROUPBOX, u"Group"},
        {u"Button", BS_AUTORADIOBUTTON, u"Radio"},
        {u"ListBox", 0, u""},
        {u"ComboBox", CBS_DROPDOWNLIST, u""},
        {u"ScrollBar", SBS_HORZ, u""},
        {u"msctls_trackbar32", 0, u""},
        {u"SysTabControl32", 0, u""},
        {u"SysTreeView32", 0, u""},
        {u"SysListView32", LVS_REPORT, u""},
        {u"Static", SS_ICON, u""},
    };
    int y = 0;
    std::vector<HWND> made;
    for (const Case& c : cases) {
        made.push_back(Child(top, c.cls, c.style, RECT{0, y, 100, y + 16}, c.text, 10 + y));
        y += 16;
    }
    ASSERT_EQ(y, 160);
    SendMessageW(made[2], LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Row"));
    qorv::ui::Screenshot shot;
    ASSERT_TRUE(qorv::ui::TakeScreenshot(top, &shot));
    for (size_t i = 0; i < made.size(); ++i) {
        std::set<uint32_t> colours;
        for (int py = 0; py < 16; ++py)
            for (int px = 0; px < 100; ++px)
                colours.insert(At(shot, px, static_cast<int>(i) * 16 + py));
        EXPECT_GE(colours.size(), 2u) << "control " << i << " shows nothing";
    }
}

} // namespace

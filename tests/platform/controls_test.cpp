// The further controls of the stand-in's window system (scroll bars, trackbars, tabs, trees,
// list views, owner-drawn lists that measure their items), menus chosen by the user, the
// clipboard, the classic file dialogs, a button held on the stand-in's clock, help requests
// and drawing into the recording contexts.
#include "qorv/environment.h"
#include "qorv/machine.h"
#include "qorv/message_box.h"
#include "qorv/ui.h"
#include "tests/support/test_world.h"
#include "win/windows.h"
#include "win/winuser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

class ControlsTest : public TestMachineRoot {
  protected:
    void TearDown() override {
        TestMachineRoot::TearDown();
        qorv::env::FreezeTime(false);
        qorv::ui::SetUser(nullptr);
        qorv::ui::ResetWindows();
        qorv::ui::ClearPaintLog();
        qorv::ui::ClearHelpCalls();
    }
    HWND Top(WNDPROC proc = nullptr) {
        HWND top = CreateWindowExW(0, u"#32770", u"top", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                   nullptr, nullptr, nullptr, nullptr);
        if (proc)
            SetWindowLongPtrW(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
        return top;
    }
    HWND Child(HWND parent, const char16_t* cls, DWORD style, int id) {
        return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 10, 10, 100, 40, parent,
                               reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr,
                               nullptr);
    }
    void Pump() {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&m);
    }
    // The folders, then the empty files, a file dialog lists.
    void MakeFiles(std::initializer_list<const char16_t*> folders,
                   std::initializer_list<const char16_t*> files) {
        for (const char16_t* folder : folders)
            CreateDirectoryW(folder, nullptr);
        for (const char16_t* name : files) {
            HANDLE h = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            CloseHandle(h);
        }
    }
};

// What a parent is told: "scroll:code:pos", "notify:code", "measure", "draw:item".
std::vector<std::string> told;
RECT drawnItem{}; // the last item it was asked to draw
LRESULT Parent(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_VSCROLL:
    case WM_HSCROLL:
        told.push_back(std::string(msg == WM_VSCROLL ? "v" : "h") +
                       "scroll:" + std::to_string(LOWORD(wp)) + ":" +
                       std::to_string(static_cast<int16_t>(HIWORD(wp))));
        return 0;
    case WM_NOTIFY: {
        const auto* h = reinterpret_cast<const NMHDR*>(lp);
        told.push_back("notify:" + std::to_string(static_cast<int>(h->code)));
        return 0;
    }
    case WM_MEASUREITEM:
        reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = 30;
        told.push_back("measure");
        return TRUE;
    case WM_DRAWITEM: {
        const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        drawnItem = d->rcItem;
        told.push_back("draw:" + std::to_string(d->itemID) + "@" + std::to_string(d->rcItem.top));
        return TRUE;
    }
    }
    return DefWindowProcW(w, msg, wp, lp);
}

TEST_F(ControlsTest, ScrollBarsAndTrackbarsKeepRangeAndTellTheParent) {
    told.clear();
    HWND top = Top(Parent);
    HWND bar = Child(top, u"ScrollBar", SBS_VERT, 100);
    SendMessageW(bar, SBM_SETRANGE, static_cast<WPARAM>(-5), 5);
    EXPECT_EQ(SendMessageW(bar, SBM_SETPOS, 9, TRUE), 0);
    EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 5) << "clamped to the range";
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, -10, 200, 0, 250, 0};
    SendMessageW(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 200);
    std::string why;
    ASSERT_TRUE(qorv::ui::Scroll(bar, SB_LINEUP, 0, &why)) << why;
    ASSERT_TRUE(qorv::ui::Scroll(bar, SB_THUMBPOSITION, -3, &why)) << why;
    Pump();
    EXPECT_EQ(told, (std::vector<std::string>{"vscroll:0:0", "vscroll:4:-3"}));
    EXPECT_TRUE(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH));
    EXPECT_FALSE(qorv::ui::Scroll(bar, SB_LINEUP, 0, &why));
    EXPECT_FALSE(EnableScrollBar(top, SB_CTL, ESB_ENABLE_BOTH)) << "not a scroll bar";

    told.clear();
    HWND track = Child(top, u"msctls_trackbar32", 0, 101);
    SendMessageW(track, TBM_SETRANGE, FALSE, MAKELONG(10, 20));
    SendMessageW(track, TBM_SETPOS, TRUE, 99);
    EXPECT_EQ(SendMessageW(track, TBM_GETPOS, 0, 0), 20) << "clamped to the range";
    ASSERT_TRUE(qorv::ui::SlideTo(track, 20, &why)) << why;
    Pump();
    EXPECT_EQ(told, (std::vector<std::string>{"hscroll:4:20"}));
    // A message the class does not know is ignored.
    EXPECT_EQ(SendMessageW(track, LB_GETCOUNT, 0, 0), 0);
}

// A person's press on a control gives it the focus before it acts, as the platform does: buttons,
// check boxes, lists, combo boxes, trackbars, tab controls (unless TCS_FOCUSNEVER) and scroll
// bars that are tab stops. A spin bar that is no tab stop leaves the focus in its field.
TEST_F(ControlsTest, APressedControlTakesTheFocusWhereThePlatformGivesIt) {
    using Act = bool (*)(HWND, std::string*);
    const struct {
        const char16_t* cls;
        DWORD style;
        Act act;
        bool takes;
    } cases[] = {
        {u"Button", BS_PUSHBUTTON, [](HWND c, std::string* e) { return qorv::ui::Click(c, e); },
         true},
        {u"Button", BS_AUTOCHECKBOX,
         [](HWND c, std::string* e) { return qorv::ui::SetCheck(c, true, e); }, true},
        {u"ListBox", LBS_NOTIFY | LBS_HASSTRINGS,
         [](HWND c, std::string* e) { return qorv::ui::SelectEntry(c, u"One", e); }, true},
        {u"ComboBox", CBS_DROPDOWNLIST | CBS_HASSTRINGS,
         [](HWND c, std::string* e) { return qorv::ui::SelectEntry(c, u"One", e); }, true},
        {u"msctls_trackbar32", 0, [](HWND c, std::string* e) { return qorv::ui::SlideTo(c, 5, e); },
         true},
        {u"SysTabControl32", 0, [](HWND c, std::string* e) { return qorv::ui::SelectTab(c, 0, e); },
         true},
        {u"SysTabControl32", TCS_FOCUSNEVER,
         [](HWND c, std::string* e) { return qorv::ui::SelectTab(c, 0, e); }, false},
        {u"ScrollBar", SBS_HORZ | WS_TABSTOP,
         [](HWND c, std::string* e) { return qorv::ui::Scroll(c, SB_LINEDOWN, 0, e); }, true},
        {u"ScrollBar", SBS_VERT,
         [](HWND c, std::string* e) { return qorv::ui::Scroll(c, SB_LINEUP, 0, e); }, false},
    };
    for (const auto& c : cases) {
        const std::string name = qorv::MachineUtf8(c.cls) + " " + std::to_string(c.style);
        HWND top = Top();
        HWND field = Child(top, u"Edit", 0, 1);
        HWND control = Child(top, c.cls, c.style, 2);
        const std::u16string cls = c.cls;
        TCITEMW tab{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(u"One"), 0, 0, 0};
        if (cls == u"SysTabControl32")
            SendMessageW(control, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&tab));
        else if (cls == u"ListBox" || cls == u"ComboBox")
            SendMessageW(control, cls == u"ListBox" ? LB_ADDSTRING : CB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(u"One"));
        SetFocus(field);
        std::string why;
        EXPECT_TRUE(c.act(control, &why)) << name << ": " << why;
        Pump();
        EXPECT_EQ(GetFocus(), c.takes ? control : field) << name;
        DestroyWindow(top);
    }
}

TEST_F(ControlsTest, TabsTreesAndListViews) {
    told.clear();
    HWND top = Top(Parent);
    HWND tab = Child(top, u"SysTabControl32", 0, 200);
    for (const char16_t* t : {u"One", u"Two"}) {
        TCITEMW item{TCIF_TEXT | TCIF_PARAM, 0, 0, const_cast<LPWSTR>(t), 0, 0, 7};
        SendMessageW(tab, TCM_INSERTITEMW, 9, reinterpret_cast<LPARAM>(&item));
    }
    EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
    std::string why;
    ASSERT_TRUE(qorv::ui::SelectTab(tab, 1, &why)) << why;
    EXPECT_FALSE(qorv::ui::SelectTab(tab, 2, &why));
    Pump();
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(GetFocus(), tab) << "a clicked tab control takes the focus";
    EXPECT_EQ(told, (std::vector<std::string>{"notify:" + std::to_string(int(TCN_SELCHANGING)),
                                              "notify:" + std::to_string(int(TCN_SELCHANGE))}));

    HWND tree = Child(top, u"SysTreeView32", 0, 201);
    auto insert = [&](HTREEITEM parent, const char16_t* text) {
        TVINSERTSTRUCTW ins{parent, TVI_LAST, {}};
        ins.item.mask = TVIF_TEXT | TVIF_PARAM;
        ins.item.pszText = const_cast<LPWSTR>(text);
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
    };
    HTREEITEM page = insert(TVI_ROOT, u"page");
    insert(page, u"a");
    insert(page, u"b");
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 3);
    auto child = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(page)));
    WCHAR text[2] = {};
    TVITEMW got{TVIF_TEXT, child, 0, 0, text, 2, 0, 0, 0, 0};
    ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&got)));
    EXPECT_EQ(std::u16string(text), u"a");
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(page));
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0) << "a page goes with its children";

    told.clear();
    HWND list = Child(top, u"SysListView32", LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED, 202);
    LVCOLUMNW col{LVCF_WIDTH, 0, 25, nullptr, 0, 0};
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
    for (int i = 0; i < 2; ++i) {
        LVITEMW row{LVIF_TEXT | LVIF_PARAM,     i, 0, 0,      0,
                    const_cast<LPWSTR>(u"row"), 0, 0, 40 + i, 0};
        EXPECT_EQ(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row)), i);
    }
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 25);
    ASSERT_TRUE(qorv::ui::SelectRow(list, 1, &why)) << why;
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    LVITEMW data{LVIF_PARAM, 1, 0, 0, 0, nullptr, 0, 0, 0, 0};
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
    EXPECT_EQ(data.lParam, 41);
    // The rows stand below the column titles (20 pixels high), or at the top without them.
    told.clear();
    UpdateWindow(list);
    EXPECT_EQ(told, (std::vector<std::string>{"draw:0@20", "draw:1@36"}));
    constexpr LONG_PTR kNoColumnHeader = 0x4000;
    SetWindowLongPtrW(list, GWL_STYLE, GetWindowLongPtrW(list, GWL_STYLE) | kNoColumnHeader);
    InvalidateRect(list, nullptr, TRUE);
    told.clear();
    UpdateWindow(list);
    EXPECT_EQ(told, (std::vector<std::string>{"draw:0@0", "draw:1@16"}));
}

// The arrow keys, Home and End move a list view's selection, each move told to the parent as a
// change of the row left and of the row taken; a list without a focused row starts at its first.
TEST_F(ControlsTest, AListViewsKeysMoveItsSelection) {
    HWND top = Top(Parent);
    HWND list = Child(top, u"SysListView32", LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED, 202);
    for (int i = 0; i < 3; ++i) {
        LVITEMW row{LVIF_TEXT, i, 0, 0, 0, const_cast<LPWSTR>(u"row"), 0, 0, 0, 0};
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row));
    }
    const struct {
        WPARAM key;
        int selected;
        size_t told; // the changes the parent hears of
    } presses[] = {{VK_DOWN, 0, 1}, {VK_DOWN, 1, 2}, {VK_DOWN, 2, 2}, {VK_DOWN, 2, 0},
                   {VK_HOME, 0, 2}, {VK_END, 2, 2},  {VK_UP, 1, 2}};
    const std::string changed = "notify:" + std::to_string(int(LVN_ITEMCHANGED));
    for (const auto& p : presses) {
        told.clear();
        SendMessageW(list, WM_KEYDOWN, p.key, 1);
        EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED),
                  p.selected)
            << p.key;
        EXPECT_EQ(std::count(told.begin(), told.end(), changed), static_cast<long>(p.told))
            << p.key;
    }
}

TEST_F(ControlsTest, OwnerDrawnListsMeasureOnceAndDrawAtThatHeight) {
    told.clear();
    HWND top = Top(Parent);
    HWND list = Child(top, u"ListBox", LBS_OWNERDRAWFIXED | LBS_NOTIFY, 300);
    EXPECT_EQ(told, (std::vector<std::string>{"measure"}));
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
    told.clear();
    UpdateWindow(list);
    EXPECT_EQ(told, (std::vector<std::string>{"draw:0@0", "draw:1@30"}));
    // A row lies inside the list's frame: text drawn at its left edge is not cut by the frame.
    RECT client{};
    GetClientRect(list, &client);
    EXPECT_EQ(drawnItem.left, 2);
    EXPECT_EQ(drawnItem.right, client.right - 2);
    // A press on the second item (30 pixels high each) selects it.
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(2, 45));
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
}

// A parent that draws each entry of its owner-drawn list as "entry N".
LRESULT DrawingParent(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_MEASUREITEM) {
        reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = 30;
        return TRUE;
    }
    if (msg == WM_DRAWITEM) {
        const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        const std::u16string text = u"entry " + std::u16string(1, u'0' + d->itemID);
        TextOutW(d->hDC, d->rcItem.left, d->rcItem.top, text.c_str(), static_cast<int>(text.size()));
        return TRUE;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

// The scripted user finds an owner-drawn entry by what is drawn for it even where the list
// shows other columns, scrolling to it as a person does, and picks it in sight.
TEST_F(ControlsTest, AScriptedSelectScrollsAnOwnerDrawnListToTheEntry) {
    HWND top = Top(DrawingParent);
    HWND list = Child(top, u"ListBox", LBS_OWNERDRAWFIXED | LBS_MULTICOLUMN | LBS_NOTIFY, 300);
    SendMessageW(list, LB_SETCOLUMNWIDTH, 50, 0);
    for (int i = 0; i < 6; ++i)
        SendMessageW(list, LB_ADDSTRING, 0, static_cast<LPARAM>(i + 1));
    UpdateWindow(list);
    for (int pick : {5, 0, 3}) {
        const std::u16string text = u"entry " + std::u16string(1, u'0' + pick);
        std::string why;
        ASSERT_TRUE(qorv::ui::SelectEntry(list, text, &why)) << why;
        Pump();
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), pick);
        const int shownFrom = static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
        EXPECT_GE(pick, shownFrom);
        EXPECT_LT(pick, shownFrom + 2); // two columns of one row are in sight
    }
    std::string why;
    EXPECT_FALSE(qorv::ui::SelectEntry(list, u"entry 7", &why));
    EXPECT_NE(why.find("offers no"), std::string::npos) << why;
}

// The edits' reports of a text cut at their limit.
int maxTextNotes = 0;
LRESULT MaxTextParent(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND && HIWORD(wp) == EN_MAXTEXT)
        ++maxTextNotes;
    return DefWindowProcW(w, msg, wp, lp);
}

// The selection changes a list tells its parent.
int selectionChanges = 0;
LRESULT ListParent(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND && HIWORD(wp) == LBN_SELCHANGE)
        ++selectionChanges;
    return DefWindowProcW(w, msg, wp, lp);
}

// The arrow keys move the selection of a list and of a closed combo box a row at a time and
// tell the parent; at either end they do nothing.
TEST_F(ControlsTest, ArrowKeysMoveTheListSelection) {
    const struct {
        const char* name;
        const char16_t* cls;
        DWORD style;
        UINT add, current;
    } lists[] = {{"list box", u"ListBox", LBS_NOTIFY, LB_ADDSTRING, LB_GETCURSEL},
                 {"combo box", u"ComboBox", CBS_DROPDOWNLIST, CB_ADDSTRING, CB_GETCURSEL}};
    for (const auto& l : lists) {
        HWND top = Top(ListParent);
        HWND list = Child(top, l.cls, l.style, 300);
        for (const char16_t* row : {u"one", u"two", u"three"})
            SendMessageW(list, l.add, 0, reinterpret_cast<LPARAM>(row));
        const struct {
            WPARAM key;
            int row;
            int told;
        } steps[] = {{VK_DOWN, 0, 1}, {VK_DOWN, 1, 1}, {VK_DOWN, 2, 1}, {VK_DOWN, 2, 0},
                     {VK_UP, 1, 1},   {VK_UP, 0, 1},   {VK_UP, 0, 0}};
        std::string why;
        for (const auto& s : steps) {
            selectionChanges = 0;
            ASSERT_TRUE(qorv::ui::PressKey(list, s.key, &why)) << why;
            Pump();
            EXPECT_EQ(SendMessageW(list, l.current, 0, 0), s.row) << l.name;
            EXPECT_EQ(selectionChanges, s.told) << l.name;
        }
        DestroyWindow(top);
    }
}

class MenuUser : public qorv::ui::User {
  public:
    int pick = 0;
    std::vector<qorv::ui::MenuItemSeen> seen;
    bool Idle(HWND) override { return false; }
    int MessageBox(const qorv::ui::MessageBoxSeen& box) override {
        return qorv::ui::CancellingAnswer(box.type);
    }
    int Menu(const qorv::ui::MenuSeen& menu) override {
        seen = menu.items;
        return pick;
    }
};

TEST_F(ControlsTest, PopupMenusOfferEnabledItemsOnly) {
    HWND top = Top();
    MenuUser user;
    qorv::ui::SetUser(&user);
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 11, u"first");
    AppendMenuW(menu, MF_STRING, 12, u"second");
    EXPECT_EQ(EnableMenuItem(menu, 1, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(menu, 9, MF_BYPOSITION | MF_GRAYED), -1);
    struct Case {
        int pick;
        int returned;
    };
    for (const Case& c : {Case{11, 11}, Case{12, 0}, Case{99, 0}}) {
        user.pick = c.pick;
        EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 5, 5, 0, top, nullptr), c.returned) << c.pick;
    }
    ASSERT_EQ(user.seen.size(), 2u);
    EXPECT_FALSE(user.seen[1].enabled);
    // Without TPM_RETURNCMD the choice arrives as a command.
    user.pick = 11;
    EXPECT_TRUE(TrackPopupMenu(menu, TPM_LEFTBUTTON, 5, 5, 0, top, nullptr));
    MSG m{};
    ASSERT_TRUE(PeekMessageW(&m, top, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(m.wParam), 11);
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(DestroyMenu(menu));
    EXPECT_FALSE(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, top, nullptr));
}

TEST_F(ControlsTest, ClipboardNeedsOpeningAndConvertsText) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr)) << "open already";
    EXPECT_TRUE(EmptyClipboard());
    std::memcpy(GlobalLock(block), "ab\xE9", 4);
    GlobalUnlock(block);
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(wide))), u"ab\u00E9");
    GlobalUnlock(wide);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));

    // An edit pastes as much of the clipboard's text as its limit leaves room for and tells its
    // parent when it cut the text; the user pastes over the field's text, as a person replacing
    // a value does.
    HWND top = Top(MaxTextParent);
    HWND edit = Child(top, u"Edit", 0, 400);
    SendMessageW(edit, EM_LIMITTEXT, 3, 0);
    std::string why;
    ASSERT_TRUE(qorv::ui::Paste(edit, u"xy", &why)) << why;
    Pump();
    ASSERT_TRUE(qorv::ui::Paste(edit, u"wxyz", &why)) << why;
    Pump();
    WCHAR text[8] = {};
    GetWindowTextW(edit, text, 8);
    EXPECT_EQ(std::u16string(text), u"wxy") << "the second paste is cut at the limit";
    EXPECT_EQ(maxTextNotes, 1);
    ASSERT_TRUE(qorv::ui::Paste(edit, u"zz", &why)) << why;
    Pump();
    GetWindowTextW(edit, text, 8);
    EXPECT_EQ(std::u16string(text), u"zz");
    EXPECT_EQ(maxTextNotes, 1);
    // Typing replaces the field's text too.
    ASSERT_TRUE(qorv::ui::TypeText(edit, u"ab", &why)) << why;
    Pump();
    GetWindowTextW(edit, text, 8);
    EXPECT_EQ(std::u16string(text), u"ab");
}

// An edit's modified flag says whether the user changed its text since its owner last set it:
// typing, deleting and pasting raise it, setting the text clears it, and the owner may set it.
TEST_F(ControlsTest, AnEditTellsWhetherTheUserChangedItsText) {
    HWND edit = Child(Top(), u"Edit", 0, 401);
    std::string why;
    const struct {
        std::function<void()> act;
        LRESULT modified;
    } steps[] = {
        {[&] { SetWindowTextW(edit, u"12"); }, FALSE},
        {[&] { ASSERT_TRUE(qorv::ui::TypeText(edit, u"3", &why)) << why; }, TRUE},
        {[&] { SetWindowTextW(edit, u"12"); }, FALSE},
        {[&] { ASSERT_TRUE(qorv::ui::TypeText(edit, u"", &why)) << why; }, TRUE},
        {[&] { SendMessageW(edit, EM_SETMODIFY, FALSE, 0); }, FALSE},
        {[&] { ASSERT_TRUE(qorv::ui::Paste(edit, u"7", &why)) << why; }, TRUE},
        {[&] { SetWindowTextW(edit, u""); }, FALSE},
        {[&] { SendMessageW(edit, EM_SETMODIFY, TRUE, 0); }, TRUE},
    };
    int n = 0;
    for (const auto& step : steps) {
        step.act();
        Pump();
        EXPECT_EQ(SendMessageW(edit, EM_GETMODIFY, 0, 0), step.modified) << "step " << n;
        ++n;
    }
}

// What a person cannot do is refused with the reason, and leaves the control as it was: typing
// into a read-only field or past a field's limit, clicking a group box, checking a push button,
// unchecking a radio button, dragging a trackbar past its range.
TEST_F(ControlsTest, ActsAPersonCannotTakeAreRefused) {
    HWND top = Top();
    HWND readOnly = Child(top, u"Edit", ES_READONLY, 401);
    HWND limited = Child(top, u"Edit", 0, 402);
    SendMessageW(limited, EM_LIMITTEXT, 4, 0);
    HWND group = Child(top, u"Button", BS_GROUPBOX, 403);
    HWND push = Child(top, u"Button", BS_PUSHBUTTON, 404);
    HWND radio = Child(top, u"Button", BS_AUTORADIOBUTTON, 405);
    SendMessageW(radio, BM_SETCHECK, BST_CHECKED, 0);
    HWND slider = Child(top, u"msctls_trackbar32", 0, 406);
    SendMessageW(slider, TBM_SETRANGE, FALSE, MAKELONG(0, 10));
    SendMessageW(slider, TBM_SETPOS, FALSE, 3);
    for (HWND edit : {readOnly, limited})
        SetWindowTextW(edit, u"kept");
    std::string why;
    const struct {
        std::function<bool()> act;
        const char* error;
    } cases[] = {
        {[&] { return qorv::ui::TypeText(readOnly, u"x", &why); }, "control 401 is read-only"},
        {[&] { return qorv::ui::Paste(readOnly, u"x", &why); }, "control 401 is read-only"},
        {[&] { return qorv::ui::TypeText(limited, u"12345", &why); },
         "control 402 takes at most 4 characters, not 5"},
        {[&] { return qorv::ui::Click(group, &why); }, "control 403 is a group box"},
        {[&] { return qorv::ui::SetCheck(push, true, &why); }, "control 404 is no check box"},
        {[&] { return qorv::ui::SetCheck(radio, false, &why); },
         "control 405 is a radio button: choose another of its group instead"},
        {[&] { return qorv::ui::SlideTo(slider, 11, &why); }, "control 406 slides from 0 to 10"},
        {[&] { return qorv::ui::SlideTo(slider, -1, &why); }, "control 406 slides from 0 to 10"},
    };
    for (const auto& c : cases) {
        why.clear();
        EXPECT_FALSE(c.act()) << c.error;
        Pump();
        EXPECT_EQ(why, c.error);
    }
    WCHAR text[16] = {};
    for (HWND edit : {readOnly, limited}) {
        GetWindowTextW(edit, text, 16);
        EXPECT_EQ(std::u16string(text), u"kept");
    }
    EXPECT_EQ(SendMessageW(radio, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 3);
    // As much as the field takes goes in.
    EXPECT_TRUE(qorv::ui::TypeText(limited, u"1234", &why)) << why;
    Pump();
    GetWindowTextW(limited, text, 16);
    EXPECT_EQ(std::u16string(text), u"1234");
}

// A parent that refuses the letter x in its edit: it posts a backspace, as a field that takes
// back a character it cannot hold does.
LRESULT RefusesX(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND && HIWORD(wp) == EN_CHANGE) {
        WCHAR text[16] = {};
        GetWindowTextW(reinterpret_cast<HWND>(lp), text, 16);
        if (std::u16string(text).find(u'x') != std::u16string::npos)
            PostMessageW(reinterpret_cast<HWND>(lp), WM_CHAR, VK_BACK, 0);
        return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

// The user's keys come in after what the program posted in answer to the last one, so a
// refused character's backspace takes that character alone, not the ones typed after it.
TEST_F(ControlsTest, TypedKeysFollowTheBackspaceThatRefusesACharacter) {
    HWND edit = Child(Top(RefusesX), u"Edit", 0, 402);
    std::string why;
    for (const auto& [typed, kept] : {std::pair<std::u16string, std::u16string>{u"axb", u"ab"},
                                      {u"xxy", u"y"},
                                      {u"ab", u"ab"}}) {
        ASSERT_TRUE(qorv::ui::TypeText(edit, typed, &why)) << why;
        Pump();
        WCHAR text[16] = {};
        GetWindowTextW(edit, text, 16);
        EXPECT_EQ(std::u16string(text), kept) << std::string(typed.begin(), typed.end());
    }
}

// A multi-line read-only edit (a summary of settings) keeps its text against the user's keys and
// pastes while its owner sets it, and scrolls its lines, wrapped at its width, no further than
// its last page; switched to writable, it takes keys again. A single-line edit does not scroll.
TEST_F(ControlsTest, AReadOnlyMultiLineEditKeepsItsTextAndScrollsItsLines) {
    HWND top = Top();
    HWND edit =
        CreateWindowExW(0, u"Edit", u"",
                        WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY,
                        10, 10, 120, 44, top, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    std::u16string text;
    for (int i = 1; i <= 10; ++i)
        text += u"Line " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"\r\n";
    text += u"A last line long enough to be wrapped at the width of the edit";
    ASSERT_TRUE(SetWindowTextW(edit, text.c_str()));
    const auto lines = SendMessageW(edit, EM_GETLINECOUNT, 0, 0);
    EXPECT_GT(lines, 11) << "the long line wraps";
    auto shown = [&] {
        WCHAR now[256] = {};
        GetWindowTextW(edit, now, 256);
        return std::u16string(now);
    };
    SendMessageW(edit, WM_CHAR, u'x', 0);
    std::string why;
    EXPECT_FALSE(qorv::ui::Paste(edit, u"pasted", &why)); // a person's paste: refused
    SendMessageW(edit, WM_PASTE, 0, 0);                   // the clipboard holds the text
    Pump();
    EXPECT_EQ(shown(), text);

    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_TRUE(SendMessageW(edit, EM_LINESCROLL, 0, 3));
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 3);
    SendMessageW(edit, EM_LINESCROLL, 0, 100);
    const auto last = SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
    EXPECT_GT(last, 3);
    EXPECT_LT(last, lines) << "the last page stays in view";
    SendMessageW(edit, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), last - 1);
    SendMessageW(edit, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

    EXPECT_TRUE(SendMessageW(edit, EM_SETREADONLY, FALSE, 0));
    EXPECT_FALSE(GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY);
    SetWindowTextW(edit, u"");
    SendMessageW(edit, WM_CHAR, u'x', 0);
    EXPECT_EQ(shown(), u"x");

    HWND single = Child(top, u"Edit", 0, 401);
    SetWindowTextW(single, u"one");
    EXPECT_EQ(SendMessageW(single, EM_GETLINECOUNT, 0, 0), 1);
    EXPECT_FALSE(SendMessageW(single, EM_LINESCROLL, 0, 1));
}

// Hooks of the file dialog test: the messages seen, the name field at each OK, and what the
// hook does with OK; at the refused OK, what the dialog shows: its folder, its files, and the
// texts drawn in its folder and drive lists.
std::vector<UINT> hookSaw;
std::vector<std::u16string> hookOkNames;
bool hookRefusesOk = false;
std::vector<std::u16string> hookShown;
UINT_PTR Hook(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
    hookSaw.push_back(msg);
    if (msg == WM_INITDIALOG)
        SetWindowLongPtrW(dialog, DWLP_USER, lp);
    if (msg == WM_COMMAND && LOWORD(wp) == IDOK) {
        WCHAR name[64] = {};
        GetDlgItemTextW(dialog, edt1, name, 64);
        hookOkNames.push_back(name);
    }
    if (msg == WM_COMMAND && LOWORD(wp) == IDOK && hookRefusesOk) {
        hookRefusesOk = false;
        WCHAR text[64] = {};
        GetDlgItemTextW(dialog, stc1, text, 64);
        hookShown.assign(1, text);
        HWND files = GetDlgItem(dialog, lst1);
        for (LRESULT i = 0; i < SendMessageW(files, LB_GETCOUNT, 0, 0); ++i) {
            SendMessageW(files, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            hookShown.push_back(text);
        }
        for (HWND list : {GetDlgItem(dialog, lst2), GetDlgItem(dialog, cmb2)}) {
            qorv::ui::ClearPaintLog();
            InvalidateRect(list, nullptr, TRUE);
            UpdateWindow(list);
            for (const qorv::ui::PaintOp& op : qorv::ui::PaintLog())
                if (op.kind == qorv::ui::PaintOp::Text && !op.text.empty())
                    hookShown.push_back(u"drawn " + op.text);
        }
        return 1;
    }
    return 0;
}

TEST_F(ControlsTest, FileDialogsRunTheHookAndHandBackThePath) {
    MakeFiles({u"C:\\Data"}, {u"C:\\Data\\old.rst", u"C:\\Data\\notes.txt"});
    WCHAR file[32] = u"";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = u"Settings\0*.rst\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = 32;
    ofn.lpstrInitialDir = u"C:\\Data";
    ofn.lpstrDefExt = u"rst";
    ofn.Flags = OFN_ENABLEHOOK;
    ofn.lpfnHook = Hook;
    hookSaw.clear();
    hookRefusesOk = true;
    qorv::ui::ScriptUser script("assert 1121 Data\ntype 1152 first\nok\nok\n", nullptr);
    qorv::ui::SetUser(&script);
    ASSERT_TRUE(GetSaveFileNameW(&ofn)) << script.error();
    EXPECT_FALSE(script.failed()) << script.error();
    EXPECT_EQ(std::u16string(file), u"C:\\Data\\first.rst");
    EXPECT_EQ(ofn.nFileOffset, 8);
    // The folder above its lists, the files of the type chosen, the folder's last part (the
    // one row in view) and its drive drawn in the lists the dialog draws itself.
    EXPECT_EQ(hookShown,
              (std::vector<std::u16string>{u"C:\\Data", u"old.rst", u"drawn Data", u"drawn C:"}));
    EXPECT_EQ(hookSaw.front(), static_cast<UINT>(WM_INITDIALOG));
    EXPECT_EQ(std::count(hookSaw.begin(), hookSaw.end(), static_cast<UINT>(WM_COMMAND)) >= 2, true);

    // A file picked in the file list is the name OK takes, as a person clicks it and opens it.
    qorv::ui::ScriptUser picked("select 1120 old.rst\nassert 1152 old.rst\nok\n", nullptr);
    qorv::ui::SetUser(&picked);
    ASSERT_TRUE(GetOpenFileNameW(&ofn)) << picked.error();
    EXPECT_FALSE(picked.failed()) << picked.error();
    EXPECT_EQ(std::u16string(file), u"C:\\Data\\old.rst");

    // A file double-clicked is taken as OK takes it: the hook sees that OK with the file's name
    // in the name field, and may keep the dialog open, or let it hand the file back.
    for (const bool refused : {true, false}) {
        hookRefusesOk = refused;
        hookOkNames.clear();
        file[0] = 0;
        qorv::ui::ScriptUser twice(
            refused ? "double 1120 old.rst\ncancel\n" : "double 1120 old.rst\n", nullptr);
        qorv::ui::SetUser(&twice);
        EXPECT_EQ(GetOpenFileNameW(&ofn), refused ? FALSE : TRUE) << twice.error();
        EXPECT_FALSE(twice.failed()) << twice.error();
        EXPECT_EQ(hookOkNames, std::vector<std::u16string>{u"old.rst"});
        EXPECT_EQ(std::u16string(file), refused ? u"" : u"C:\\Data\\old.rst");
    }

    // A path that does not fit the caller's buffer: the size needed, and the extended error.
    qorv::ui::ScriptUser longName("type 1152 a-name-longer-than-the-buffer-of-the-caller\nok\n",
                                  nullptr);
    qorv::ui::SetUser(&longName);
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    // Cancel: no error. A wrong record size: refused.
    qorv::ui::ScriptUser cancel("cancel\n", nullptr);
    qorv::ui::SetUser(&cancel);
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    ofn.lStructSize = 76;
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
    ofn.lStructSize = sizeof ofn;
    ofn.Flags |= OFN_ENABLETEMPLATE;
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_NOHINSTANCE));
}

// A record Windows refuses fails before any dialog shows; a buffer too small for the name chosen
// (none at all included) fails once it is chosen, with the size it needs, its terminator
// counted, in its first character where it has one.
TEST_F(ControlsTest, TheFileDialogsRefuseWhatWindowsRefuses) {
    CreateDirectoryW(u"C:\\Data", nullptr);
    const std::u16string chosen = u"C:\\Data\\a.rst"; // 13 characters
    const struct {
        const char* what;
        std::function<void(OPENFILENAMEW&)> change;
        DWORD error; // 0: the name is handed back
        bool shown;  // the dialog ran
        WCHAR first; // the buffer's first character after the run
    } cases[] = {
        {"a hook flagged but not given", [](OPENFILENAMEW& o) { o.Flags |= OFN_ENABLEHOOK; },
         CDERR_NOHOOK, false, 0},
        {"a template flagged but not named",
         [](OPENFILENAMEW& o) {
             o.Flags |= OFN_ENABLETEMPLATE;
             o.hInstance = GetModuleHandleW(nullptr);
         },
         CDERR_FINDRESFAILURE, false, 0},
        {"no record size", [](OPENFILENAMEW& o) { o.lStructSize = 0; }, CDERR_STRUCTSIZE, false, 0},
        {"no room at all", [](OPENFILENAMEW& o) { o.nMaxFile = 0; }, FNERR_BUFFERTOOSMALL, true, 0},
        {"room for one character", [](OPENFILENAMEW& o) { o.nMaxFile = 1; }, FNERR_BUFFERTOOSMALL,
         true, 14},
        {"room for the name without its terminator", [](OPENFILENAMEW& o) { o.nMaxFile = 13; },
         FNERR_BUFFERTOOSMALL, true, 14},
        {"room for the name and its terminator", [](OPENFILENAMEW& o) { o.nMaxFile = 14; }, 0, true,
         u'C'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WCHAR file[32] = u"";
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFile = file;
        ofn.nMaxFile = 32;
        ofn.lpstrInitialDir = u"C:\\Data";
        c.change(ofn);
        qorv::ui::ScriptUser script("type 1152 a.rst\nok\n", nullptr);
        qorv::ui::SetUser(&script);
        EXPECT_EQ(GetOpenFileNameW(&ofn), c.error ? FALSE : TRUE) << script.error();
        qorv::ui::SetUser(nullptr);
        EXPECT_EQ(CommDlgExtendedError(), c.error);
        EXPECT_EQ(script.remaining(), c.shown ? 0u : 2u);
        EXPECT_EQ(file[0], c.first);
        if (!c.error) {
            EXPECT_EQ(std::u16string(file), chosen);
        }
    }
}

// A name no file can have makes the dialog say so and stay open, after the hook has seen its
// OK; a wildcard in the name filters the list.
TEST_F(ControlsTest, TheFileDialogRefusesNamesNoFileCanHave) {
    MakeFiles({u"C:\\Data"}, {u"C:\\Data\\old.rst", u"C:\\Data\\notes.txt"});
    const struct {
        std::u16string name;    // the name in the name field at OK
        const char* then;       // the steps after that OK
        const char16_t* chosen; // null: refused, then cancelled
    } cases[] = {
        {u"a<b.rst", "cancel\n", nullptr},
        {u"a>b.rst", "cancel\n", nullptr},
        {u"a|b.rst", "cancel\n", nullptr},
        {u"a\"b.rst", "cancel\n", nullptr},
        {u"a\tb.rst", "cancel\n", nullptr},
        {u"C:\\D*ta\\old.rst", "cancel\n", nullptr},
        {u"a<b.rst", "type 1152 old.rst\nok\n", u"C:\\Data\\old.rst"},
        {u"*.txt", "select 1120 notes.txt\nok\n", u"C:\\Data\\notes.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qorv::MachineUtf8(c.name));
        WCHAR file[64] = {};
        std::copy(c.name.begin(), c.name.end(), file);
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFilter = u"Settings\0*.rst\0";
        ofn.lpstrFile = file;
        ofn.nMaxFile = 64;
        ofn.lpstrInitialDir = u"C:\\Data";
        ofn.lpstrTitle = u"Open";
        ofn.Flags = OFN_ENABLEHOOK;
        ofn.lpfnHook = Hook;
        hookOkNames.clear();
        hookRefusesOk = false;
        qorv::msgbox::Clear();
        qorv::msgbox::ScriptAnswers({IDOK});
        qorv::ui::ScriptUser script(std::string("ok\n") + c.then, nullptr);
        qorv::ui::SetUser(&script);
        EXPECT_EQ(GetOpenFileNameW(&ofn), c.chosen ? TRUE : FALSE) << script.error();
        qorv::ui::SetUser(nullptr);
        EXPECT_FALSE(script.failed()) << script.error();
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        ASSERT_FALSE(hookOkNames.empty());
        EXPECT_EQ(hookOkNames[0], c.name);
        const auto boxes = qorv::msgbox::Log();
        if (c.name.find(u'*') == 0) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.name + u"\nThe file name is not valid.");
            EXPECT_EQ(boxes[0].caption, u"Open");
            EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
        }
        EXPECT_EQ(std::u16string(file), c.chosen ? c.chosen : c.name.c_str());
    }
    qorv::msgbox::Clear();
}

// The folder list lists the folder's parts and then the folders in it: a part double-clicked
// goes up to it, a folder in it goes down into it. Nothing the list does not show can be
// entered; a file double-clicked is opened. A folder typed or given as the first one is entered
// with its "." and ".." parts resolved; a pattern typed after folders enters them and filters
// there; a file typed is handed back as its full path.
TEST_F(ControlsTest, TheFileDialogsFolderListOpensFolders) {
    {
        const AsAdministrator administrator; // a plain user adds no files to the drive root
        MakeFiles({u"C:\\Data", u"C:\\Data\\Inner"},
                  {u"C:\\top.rst", u"C:\\Data\\old.rst", u"C:\\Data\\Inner\\deep.rst"});
    }
    const struct {
        const char* script;
        const char16_t* chosen;  // null: the dialog is cancelled
        const char16_t* initial; // the first folder
    } cases[] = {
        {"double 1121 Inner\nselect 1120 deep.rst\nok\n", u"C:\\Data\\Inner\\deep.rst",
         u"C:\\Data"},
        {"double 1121 C:\nselect 1120 top.rst\nok\n", u"C:\\top.rst", u"C:\\Data"},
        {"double 1121 Inner\ndouble 1121 Data\nselect 1120 old.rst\nok\n", u"C:\\Data\\old.rst",
         u"C:\\Data"},
        {"double 1120 old.rst\n", u"C:\\Data\\old.rst", u"C:\\Data"},
        {"double 1121 ..\n", nullptr, u"C:\\Data"},
        {"double 1121 Elsewhere\n", nullptr, u"C:\\Data"},
        {"type 1152 ..\nok\nassert 1088 C:\nselect 1120 top.rst\nok\n", u"C:\\top.rst",
         u"C:\\Data"},
        {"type 1152 .\\Inner\\.\nok\nselect 1120 deep.rst\nok\n", u"C:\\Data\\Inner\\deep.rst",
         u"C:\\Data"},
        {"assert 1121 Data\nselect 1120 old.rst\nok\n", u"C:\\Data\\old.rst",
         u"C:\\Data\\Inner\\.."},
        {"type 1152 Inner\\*.rst\nok\nassert 1088 C:\\Data\\Inner\nassert 1152 *.rst\n"
         "select 1120 deep.rst\nok\n",
         u"C:\\Data\\Inner\\deep.rst", u"C:\\Data"},
        {"type 1152 \\*.rst\nok\nselect 1120 top.rst\nok\n", u"C:\\top.rst", u"C:\\Data"},
        {"type 1152 \\top.rst\nok\n", u"C:\\top.rst", u"C:\\Data"},
        {"type 1152 Inner\\..\\old.rst\nok\n", u"C:\\Data\\old.rst", u"C:\\Data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        WCHAR file[64] = u"";
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFilter = u"Settings\0*.rst\0";
        ofn.lpstrFile = file;
        ofn.nMaxFile = 64;
        ofn.lpstrInitialDir = c.initial;
        qorv::ui::ScriptUser script(c.script, nullptr);
        qorv::ui::SetUser(&script);
        EXPECT_EQ(GetOpenFileNameW(&ofn), c.chosen ? TRUE : FALSE) << script.error();
        qorv::ui::SetUser(nullptr);
        EXPECT_EQ(script.failed(), c.chosen == nullptr) << script.error();
        if (c.chosen) {
            EXPECT_EQ(std::u16string(file), c.chosen);
        }
    }
}

// A button whose window procedure counts timer ticks while it is held, in a loop of its own
// that waits for messages as the pages' auto-repeat does.
std::vector<ULONGLONG> ticks;
LRESULT Repeater(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_LBUTTONDOWN) {
        SetCapture(w);
        SetTimer(w, 2, 100, nullptr);
        for (bool held = true; held;) {
            MSG m;
            if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                if (!WaitMessage())
                    break;
                continue;
            }
            if (m.message == WM_TIMER && m.hwnd == w)
                ticks.push_back(GetTickCount64());
            else if (m.message == WM_LBUTTONUP && m.hwnd == w)
                held = false;
            else
                DispatchMessageW(&m);
        }
        KillTimer(w, 2);
        ReleaseCapture();
        return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

TEST_F(ControlsTest, AHeldButtonLetsTheClockRunToItsTimersAndIsReleased) {
    HWND top = Top();
    HWND button = Child(top, u"Button", BS_PUSHBUTTON, 500);
    SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Repeater));
    ticks.clear();
    qorv::env::FreezeTime(true); // only the held button moves the clock
    qorv::ui::ScriptUser script("hold 500 450\n", nullptr);
    qorv::ui::SetUser(&script);
    const ULONGLONG start = GetTickCount64();
    std::string why;
    MSG m;
    // The script acts on the innermost modal window; this test drives the loop itself.
    ASSERT_TRUE(qorv::ui::Hold(button, 450, &why)) << why;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&m);
    ASSERT_EQ(ticks.size(), 4u);
    for (size_t i = 0; i < ticks.size(); ++i)
        EXPECT_EQ(ticks[i] - start, 100 * (i + 1));
    EXPECT_EQ(GetTickCount64() - start, 450u);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(qorv::ui::Holding());
}

TEST_F(ControlsTest, HelpRequestsAndDrawingAreRecorded) {
    HWND top = Top();
    DWORD pairs[] = {2001, 77, 0, 0};
    EXPECT_TRUE(WinHelpW(top, u"C:\\help.hlp", HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(pairs)));
    EXPECT_FALSE(WinHelpW(nullptr, u"x", HELP_CONTEXT, 1));
    ASSERT_EQ(qorv::ui::HelpCalls().size(), 1u);
    EXPECT_EQ(qorv::ui::HelpCalls()[0].ids, (std::vector<DWORD>{2001, 77}));

    HDC dc = GetDC(top);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, 1, 2, nullptr);
    LineTo(dc, 5, 2);
    SIZE size{};
    GetTextExtentPoint32W(dc, u"ab\u3042", 3, &size);
    // Measured as the screen draws it.
    RECT drawn{0, 0, 1000, 1000};
    DrawTextW(dc, u"ab\u3042", 3, &drawn, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_GT(size.cx, 0);
    EXPECT_EQ(size.cx, drawn.right);
    EXPECT_EQ(size.cy, drawn.bottom);
    RECT r{0, 0, 4, 4};
    EXPECT_EQ(FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 0);
    EXPECT_EQ(FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE)), 1);
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(pen));
    ReleaseDC(top, dc);
    const auto& log = qorv::ui::PaintLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].kind, qorv::ui::PaintOp::Line);
    EXPECT_EQ(log[0].color, RGB(255, 0, 0));
    EXPECT_EQ(log[0].rect.right, 5);
    EXPECT_EQ(log[1].kind, qorv::ui::PaintOp::Fill);
    EXPECT_EQ(log[1].color, GetSysColor(COLOR_BTNFACE));
}

} // namespace

// Internal to the platform stand-in: the window manager's records, shared by the window core,
// the standard controls, the property sheets and the scripted user.
#pragma once

#include "qorv/ui.h"
#include "raster.h"
#include "win/winuser.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct SheetPage {
    PROPSHEETPAGEW psp{};
    HWND window = nullptr;
};

struct SheetState {
    std::vector<SheetPage> pages;
    int current = -1;
    std::set<HWND> changed;
    bool saved = false;
    bool ended = false;
    bool okPressed = false;
    DWORD flags = 0;
};

struct ListEntry {
    std::u16string text;
    LPARAM data = 0;
    // What the owner drew for an owner-drawn list's entry when it last painted it, the texts
    // joined by blanks: what a person reads there, where the entry's own text may be a key.
    std::u16string drawn;
};

struct Wnd {
    HWND self = nullptr;
    std::u16string className;
    WNDPROC classProc = nullptr;
    WNDPROC proc = nullptr;
    HWND parent = nullptr;      // child windows
    HWND owner = nullptr;       // top-level windows
    std::vector<HWND> children; // z-order: the top child first
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    std::u16string text;
    RECT rect{}; // in the parent's client coordinates (top-level: the screen)
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    HFONT font = nullptr;
    bool needsPaint = false;
    bool destroying = false; // DestroyWindow under way; the window stays whole until it is freed
    // Dialogs.
    bool dialog = false;
    DLGPROC dlgProc = nullptr;
    LONG_PTR dlgUser = 0;
    LONG_PTR msgResult = 0;
    bool ended = false;
    INT_PTR endResult = 0;
    bool modal = false;
    HWND initialFocus = nullptr; // a hidden child dialog's control to focus once it is shown
    // Controls.
    int check = 0;
    HBITMAP image = nullptr; // a picture static's bitmap, named by its template; freed with it
    bool pressed = false;
    std::vector<ListEntry> entries;
    int cursel = -1;
    int limit = 0;
    int selStart = 0;
    int selEnd = 0;
    bool dropped = false;
    int itemHeight = 0;     // owner-drawn lists: what WM_MEASUREITEM gave (0: the default)
    int columnWidth = 0;    // multi-column lists: LB_SETCOLUMNWIDTH (0: the client width)
    WCHAR passwordChar = 0; // edits
    int firstLine = 0;      // multi-line edits: the first line shown
    bool modified = false;  // edits: the user changed the text since it was last set
    // Scroll bars and trackbars.
    int rangeMin = 0;
    int rangeMax = 100;
    int pos = 0;
    UINT pageSize = 0;
    UINT arrowsDisabled = 0; // ESB_DISABLE_* bits
    // The window's own scroll bars (SB_HORZ, SB_VERT): at its bottom and right, inside its
    // border, outside its client area while shown.
    struct Bar {
        int min = 0;
        int max = 100;
        UINT page = 0;
        int pos = 0;
        bool shown = false;
        bool set = false; // given a state by SetScrollInfo
    };
    Bar bars[2];
    DWORD barsWanted = 0; // list boxes: WS_HSCROLL and WS_VSCROLL of their creation
    int topIndex = 0;     // list boxes: the first entry shown
    // Tree views: items in order, each with its parent (0: a root item).
    struct TreeItem {
        uintptr_t handle;
        uintptr_t parent;
        std::u16string text;
        LPARAM data;
    };
    std::vector<TreeItem> tree;
    uintptr_t nextTreeItem = 0x7E0010;
    // List views: column widths and titles, and per row its cells (entries hold the rows'
    // first cells and data) and state bits.
    std::vector<int> columnWidths;
    std::vector<std::u16string> columnTitles;
    std::vector<std::vector<std::u16string>> cells;
    std::vector<UINT> rowState;
    // Property sheets.
    std::shared_ptr<SheetState> sheet;
};

// The live window of a handle, or null (with ERROR_INVALID_WINDOW_HANDLE when `setError`).
Wnd* WinFind(HWND window, bool setError = true);
// The answer of the user of the window system to a message box; false without a user.
bool WinUserAnswersBox(const qorv::ui::MessageBoxSeen& box, int* answer);
// The item the user of the window system chooses from a popup menu (0: none, or no user).
int WinUserChoosesMenu(const qorv::ui::MenuSeen& menu);
// Registers the standard controls' classes once.
void WinRegisterStandardClasses();
// The window procedures of the standard classes.
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT SheetProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TreeViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListViewProc(HWND, UINT, WPARAM, LPARAM);
// The item height of a list box or the drop-down list of a combo box.
int WinItemHeight(const Wnd* w);
// The height of a report list view's column titles above its rows (0: none shown).
int WinListViewHeaderHeight(const Wnd* w);
// A list box's entry in its client area: rows, or with LBS_MULTICOLUMN columns of as many rows
// as fit, filled top to bottom; and the entry at a point of the client area (-1: none).
RECT WinListItemRect(const Wnd* w, int index);
int WinListItemAt(const Wnd* w, POINT at);
// A list box's rows per column (a single-column list: the rows that fit) and whole columns
// shown; the top index that shows an entry (unchanged when it is shown already); and the
// state of its scroll bars brought up to date with its entries, size and top index.
int WinListRows(const Wnd* w);
int WinListColumnsShown(const Wnd* w);
void WinListShow(Wnd* w, int index);
void WinListSetTop(Wnd* w, int top);
void WinListUpdateBars(Wnd* w);
// Window scroll bars (scroll_bars.cpp): their thickness; the rectangle of a shown one in
// window coordinates (empty when hidden); the client size they leave; and where the thumb
// of a bar of `length` pixels lies (its arrows `arrow` long, the thumb `thumb` long at `at`;
// no thumb when `thumb` is 0).
constexpr int kScrollBarSize = 17;
RECT WinBarRect(const Wnd* w, int bar);
SIZE WinClientSize(const Wnd* w);
void WinBarThumb(int length, int min, int max, UINT page, int pos, int* arrow, int* at, int* thumb);
// The highest position of a window's own bar: the last page starts there.
int WinBarLastPos(const Wnd::Bar& b);
// The window procedure's part for its own scroll bars: hit tests and presses, the thumb's drag.
bool WinBarMessage(Wnd* w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
// Paints the shown scroll bars of a window over its pixels (classic_paint.cpp).
void WinPaintBars(Wnd* w, HDC dc);
// A tab control's tab in its client area, as it is drawn when not chosen.
RECT WinTabItemRect(const Wnd* w, int index);
// The id of a property sheet's tab control, as Windows gives it.
constexpr int kSheetTabsId = 0x3020;
// Sends WM_NOTIFY with a header of the control to its parent.
LRESULT WinNotifyCode(Wnd* control, UINT code);
// The shown popup windows (not dialogs) owned by the window or by a window on it, such as an
// explanation shown beside a control: on the screen they lie over the window.
std::vector<HWND> WinShownPopupsOver(HWND root);
// Screenshots (screenshot.cpp): the one being taken (0: none), and where a device context of
// `window` draws on it (no image when the window is not part of it or not shown).
unsigned WinShotId();
RasterTarget WinShotTarget(HWND window);
// The pixels a device context draws into now (no image: none), and its selected font.
RasterTarget PaintRasterOf(HDC dc);
HGDIOBJ PaintFontOf(HDC dc);
// The classic look of a standard control (classic_paint.cpp), drawn into the pixels of its
// paint context: `after` false before its owner draws its items (background, frame, text),
// true after (the parts that lie over them). False when the context has no pixels.
bool WinPaintClassic(Wnd* w, HDC dc, bool after);
// The lines of a multi-line edit as it shows them (wrapped at its width), and how many fit.
int WinEditLineCount(const Wnd* w);
int WinEditVisibleLines(const Wnd* w);
// A tree view's rows: their height, how many its client shows, and its vertical bar set to the
// rows it holds (shown while they do not all fit), the first row in view kept within them.
int WinTreeRowHeight(const Wnd* w);
int WinTreeRowsShown(const Wnd* w);
void WinTreeUpdateBar(Wnd* w);
// The caption of a page of a sheet: its title, else its template's caption.
std::u16string WinPageTitle(const PROPSHEETPAGEW& page);
// Deletes a brush, pen or compatible bitmap of the recording contexts; false for another.
bool PaintDeleteObject(HGDIOBJ object);
// The recording contexts as the bitmap and palette calls (gdi_bitmaps.cpp) use them.
bool PaintIsDc(HDC dc);
HDC PaintNewDisplayDc();
// Whether a raster operation reads its source.
bool PaintRopUsesSource(DWORD rop);
// Appends an operation drawn on the context (its window, surface and background filled in);
// without a context the operation stands as given. False for a context that is none.
bool PaintRecordOp(HDC dc, qorv::ui::PaintOp op);
bool PaintBrushColor(HDC dc, COLORREF* color);
// The colour of the context's pen; false for a null pen.
bool PaintPenColor(HDC dc, COLORREF* color);
// Text drawn while a path is open on the context goes into the path (gdi_paths.cpp): true when
// it did, and the text is then not drawn until the path is stroked.
bool PaintPathTakesText(HDC dc, int x, int y, const std::u16string& text);
// The palette selected into a context (null: the default one); selecting answers the old one.
HGDIOBJ PaintSelectPalette(HDC dc, HGDIOBJ palette);
HGDIOBJ PaintSelectedPalette(HDC dc);
bool PaintCompatibleBitmapSize(HGDIOBJ bitmap, LONG* width, LONG* height);
// The earliest due time of a timer, or 0 without timers.
ULONGLONG WinNextTimerDue();
// Sends WM_COMMAND with a notification code to the control's parent.
void WinNotifyParent(Wnd* control, WORD code);
// Runs a modal loop until `done` says so; the scripted user acts whenever the queue is empty.
// The loop also ends when the user gives up (the window is then ended as cancelled).
void WinModalLoop(HWND window, bool (*done)(HWND));
// The innermost window a modal loop runs for, or null.
HWND WinTopModal();
// The item height of list boxes and the drop-down lists of combo boxes, in pixels.
constexpr int kListItemHeight = 16;
// A combo box shows its selection field only (its list drops when the user opens it): the
// field's height, and the width of its arrow button.
inline int WinComboFieldHeight(const Wnd* w) {
    return std::min<int>(w->rect.bottom - w->rect.top, WinItemHeight(w) + 6);
}
constexpr int kComboButton = 17;
// Dialog units to pixels.
inline int DluX(int x) {
    return x * 3 / 2;
}
inline int DluY(int y) {
    return y * 13 / 8;
}

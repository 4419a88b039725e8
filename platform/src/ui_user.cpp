// The user of the window system: acts on controls as a pointer and keyboard would, answers
// message boxes, and a user that runs a script of such actions.
#include "plat_util.h"
#include "window_internal.h"

#include "qorv/environment.h"
#include "qorv/message_box.h"
#include "win/winmem.h"
#include "win/wintime.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace qorv::ui {
namespace {

// Plays a person at the keyboard and mouse: actions check that the control can be used, then
// mostly post input messages, so true means the input was queued and not that the program has
// handled it. RunIdleUser drives this: a held button comes first, then the current User's next
// action, and at the end it cancels what is still open. ScriptUser is such a User: Idle runs one
// line at a time, while MessageBox and Menu take the line after it when the program opens one
// during a step. A failure ends the script and the first reason is kept.
User* currentUser = nullptr;

// The button the user holds down, and when it is let go.
struct HoldState {
    // Null while nothing is held; Holding tests just this, and releaseAt means nothing without it.
    HWND control = nullptr;
    ULONGLONG releaseAt = 0;
};
HoldState hold;

POINT CentreOnScreen(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

LPARAM ClientPoint(HWND control, POINT screen) {
    ScreenToClient(control, &screen);
    // Each coordinate is cut to 16 bits, so a point left of or above the client area keeps its
    // sign only when the receiver reads the halves as signed.
    return MAKELONG(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y));
}

bool Refuse(std::string* error, const std::string& why) {
    // The reason is optional for callers; the fixed false lets them refuse and return in one
    // expression.
    if (error)
        *error = why;
    return false;
}

std::string IdOf(HWND control) {
    Wnd* w = WinFind(control, false);
    return w ? std::to_string(w->id) : std::string("?");
}

// The control must be there for a user: shown and enabled.
Wnd* Usable(HWND control, const char16_t* className, std::string* error) {
    // A null className accepts any class. The pointer returned is good only until program code
    // runs again, since that may destroy the window; this is why callers look the control up anew
    // after sending messages or moving the focus.
    Wnd* w = WinFind(control, false);
    if (!w) {
        Refuse(error, "no such control");
        return nullptr;
    }
    if (className && !PlatEqualNoCase(w->className, className)) {
        Refuse(error, "control " + IdOf(control) + " is a " + PlatToUtf8(w->className));
        return nullptr;
    }
    if (!IsWindowVisible(control)) {
        Refuse(error, "control " + IdOf(control) + " is hidden");
        return nullptr;
    }
    // A disabled ancestor takes the control out of use too, so the walk goes up through the
    // parents.
    for (Wnd* p = w; p; p = p->parent ? WinFind(p->parent, false) : nullptr)
        if (p->style & WS_DISABLED) {
            Refuse(error, "control " + IdOf(control) + " is disabled");
            return nullptr;
        }
    return w;
}

SheetState* Sheet(HWND sheet) {
    Wnd* w = WinFind(sheet, false);
    return w ? w->sheet.get() : nullptr;
}

std::string Trim(const std::string& s) {
    // The carriage return is in the set so that scripts with CRLF line ends parse the same.
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// A whole decimal number of a step, at most `max`.
bool StepNumber(const std::string& text, unsigned long max, unsigned long* value) {
    // Digits only, because strtoul would itself take signs and leading blanks: "-1" would come
    // back as a huge number.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // strtoul reports overflow through errno but does not clear it, so a stale value would fail a
    // good number. The limit is tested apart from that: with max 0xFFFF, "70000" converts well and
    // is still refused.
    errno = 0;
    *value = std::strtoul(text.c_str(), nullptr, 10);
    return errno == 0 && *value <= max;
}

} // namespace

// The pointer is only borrowed, so the user has to stay alive while it is set. Null means nobody
// is there: message boxes are then reported as unanswered and menus choose nothing.
void SetUser(User* user) {
    currentUser = user;
}

int CancellingAnswer(UINT type) {
    // An OK box has one button, so OK is its cancelling answer; a Yes/No box has no Cancel and
    // takes No. The default serves the types that do have a Cancel button.
    switch (type & MB_TYPEMASK) {
    case MB_OK:
        return IDOK;
    case MB_YESNO:
        return IDNO;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDCANCEL;
    }
}

bool RunIdleUser(HWND modal) {
    UserActed();
    // A held button goes before the user's next action, so after "hold 5 2000" the script stands
    // still until the hold has ended.
    if (Holding()) {
        HoldIdle();
        return true;
    }
    // False from Idle means the user is finished or has failed; either way the code below winds
    // things down.
    if (currentUser && currentUser->Idle(modal))
        return true;
    // Nobody has anything more to do: a held button is let go first.
    if (HWND captured = GetCapture()) {
        // This release stands in for one that nobody else will send. The modal window is left for
        // a later call, since this one returns here.
        ReleaseCapture();
        PostMessageW(captured, WM_LBUTTONUP, 0, 0);
        return false;
    }
    // Nobody has anything more to do: the innermost modal window is closed as cancelled.
    if (!modal)
        return false;
    // A sheet is cancelled by clicking its own button, a plain dialog by the command such a click
    // would send, which also reaches a dialog that has no Cancel button. The result is false even
    // so, for the user itself did nothing.
    if (IsSheet(modal))
        PressSheetButton(modal, PSBTN_CANCEL, nullptr);
    else
        PostMessageW(modal, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), 0);
    return false;
}

bool Click(HWND control, std::string* error) {
    Wnd* w = Usable(control, u"Button", error);
    if (!w)
        return false;
    if ((w->style & BS_TYPEMASK) == BS_GROUPBOX)
        return Refuse(error, "control " + IdOf(control) + " is a group box");
    // Press and release are queued as a pair, so the button does its work when the program next
    // reads its messages, not within this call.
    PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    PostMessageW(control, WM_LBUTTONUP, 0, 0);
    return true;
}

bool SetCheck(HWND control, bool on, std::string* error) {
    Wnd* w = Usable(control, u"Button", error);
    if (!w)
        return false;
    // The button type is a number within the style and not a set of flags, so it is masked out and
    // compared whole.
    const DWORD type = w->style & BS_TYPEMASK;
    const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    if (!radio && type != BS_CHECKBOX && type != BS_AUTOCHECKBOX && type != BS_3STATE &&
        type != BS_AUTO3STATE)
        return Refuse(error, "control " + IdOf(control) + " is no check box");
    // A radio button goes off only when another of its group is chosen.
    if (radio && !on && w->check == BST_CHECKED)
        return Refuse(error, "control " + IdOf(control) +
                                 " is a radio button: choose another of its group instead");
    // A click toggles, so it is sent only where the state differs: clicking a box that is already
    // checked would clear it.
    if ((w->check == BST_CHECKED) != on)
        return Click(control, error);
    return true;
}

bool SelectEntry(HWND control, const std::u16string& text, std::string* error, bool twice) {
    Wnd* w = Usable(control, nullptr, error);
    if (!w)
        return false;
    const bool combo = PlatEqualNoCase(w->className, u"ComboBox");
    if (!combo && !PlatEqualNoCase(w->className, u"ListBox"))
        return Refuse(error, "control " + IdOf(control) + " is no list");
    if (combo && twice)
        return Refuse(error, "control " + IdOf(control) + " is a combo box: select its entry");
    // An entry is found by its text, or by what its owner drew for it.
    const auto find = [&] {
        // The loop runs on after a match, so among entries with the same text the last is taken.
        // Minus one means none.
        int found = -1;
        for (size_t i = 0; i < w->entries.size(); ++i)
            if (w->entries[i].text == text || (!combo && w->entries[i].drawn == text))
                found = static_cast<int>(i);
        return found;
    };
    int index = find();
    // An owner-drawn entry out of sight was never drawn: a person scrolls the list to look.
    for (size_t i = 0; index < 0 && !combo && w && i < w->entries.size(); ++i) {
        // An entry with a drawn text was already compared by find. Each other one is scrolled into
        // sight and painted at once, so that its owner draws it, and the search is repeated until
        // it hits or the entries run out.
        if (!w->entries[i].drawn.empty())
            continue;
        WinListShow(w, static_cast<int>(i));
        UpdateWindow(control);
        // Painting can run the program's own drawing code, which may destroy the control, so the
        // pointer is fetched again before use.
        if (!(w = WinFind(control, false)))
            return Refuse(error, "control " + IdOf(control) + " went away");
        index = find();
    }
    if (index < 0)
        return Refuse(error,
                      "control " + IdOf(control) + " offers no \"" + PlatToUtf8(text) + "\"");
    if (!combo) {
        // The entry is brought into sight first, as a person scrolls to it before clicking.
        WinListShow(w, index);
        UpdateWindow(control);
        if (!(w = WinFind(control, false)))
            return Refuse(error, "control " + IdOf(control) + " went away");
        // The rectangle is taken after scrolling, as the entry's place depends on what is in
        // sight. The point lies 2 right of and 1 below the corner, so it hits this entry and not
        // its neighbour.
        const RECT cell = WinListItemRect(w, index);
        const LPARAM at =
            MAKELONG(static_cast<WORD>(cell.left + 2), static_cast<WORD>(cell.top + 1));
        PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(control, WM_LBUTTONUP, 0, at);
        // A double click comes after a full first click: down, up, double, up.
        if (twice) {
            PostMessageW(control, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
            PostMessageW(control, WM_LBUTTONUP, 0, at);
        }
        return true;
    }
    // A combo box: its list drops down, the entry is picked, the list closes.
    SetFocus(control);
    // For a combo box the choice is written straight into its state without the mouse, so the
    // parent has to be told with CBN_SELCHANGE here. Focus, dropping the list and the notification
    // may each run program code, hence the lookups between the steps.
    SendMessageW(control, CB_SHOWDROPDOWN, TRUE, 0);
    if ((w = WinFind(control, false))) {
        w->cursel = index;
        w->text = w->entries[index].text;
        w->needsPaint = true;
        WinNotifyParent(w, CBN_SELCHANGE);
    }
    if (WinFind(control, false))
        SendMessageW(control, CB_SHOWDROPDOWN, FALSE, 0);
    return true;
}

namespace {

// An edit a person can type into: usable, and not read-only.
bool Writable(HWND control, std::string* error) {
    Wnd* w = Usable(control, u"Edit", error);
    // Refuse yields false, so a read-only edit makes the whole expression false with its reason
    // set.
    return w && (!(w->style & ES_READONLY) ||
                 Refuse(error, "control " + IdOf(control) + " is read-only"));
}

} // namespace

bool TypeText(HWND control, const std::u16string& text, std::string* error) {
    if (!Writable(control, error))
        return false;
    // A field takes no more characters than its limit: a person's further keys go nowhere.
    const LRESULT limit = SendMessageW(control, EM_GETLIMITTEXT, 0, 0);
    // Refused before any key goes out, so text that is too long leaves the field as it was.
    if (static_cast<LRESULT>(text.size()) > limit)
        return Refuse(error, "control " + IdOf(control) + " takes at most " +
                                 std::to_string(limit) + " characters, not " +
                                 std::to_string(text.size()));
    // As a person does: the field's text is selected and typed over, so the first character
    // replaces it; typing nothing deletes it.
    SetFocus(control);
    SendMessageW(control, EM_SETSEL, 0, -1);
    // Each key comes in after the characters the program posted to the field in answer to the
    // last one (a backspace that takes back a refused character), as the system hands a
    // program its posted messages before the next input.
    auto key = [control](char16_t c) {
        PostMessageW(control, WM_CHAR, c, 0);
        MSG m;
        // The loop delivers the key just posted and then whatever its handler posted, until none
        // is left. Only WM_CHAR is taken; other messages stay queued in their order. The window is
        // looked up in each round because a handler may close it.
        while (WinFind(control, false) && PeekMessageW(&m, control, WM_CHAR, WM_CHAR, PM_REMOVE))
            DispatchMessageW(&m);
    };
    // With the old text selected, one backspace clears the field; without it an empty string would
    // send no key and the old text would stay.
    if (text.empty())
        key(VK_BACK);
    for (char16_t c : text)
        key(c);
    return true;
}

namespace {
// A thumb is dragged only as far as its bar reaches.
bool ThumbReaches(HWND bar, int position, int low, int high, std::string* error) {
    if (position >= low && position <= high)
        return true;
    return Refuse(error, "control " + IdOf(bar) + " scrolls from " + std::to_string(low) + " to " +
                             std::to_string(high));
}
} // namespace

bool Scroll(HWND bar, int code, int position, std::string* error) {
    // A control with a scroll bar of its own (a list whose entries do not fit) scrolls by it:
    // the horizontal one where it has both.
    if (Wnd* own = WinFind(bar, false); own && !PlatEqualNoCase(own->className, u"ScrollBar")) {
        if (!Usable(bar, nullptr, error))
            return false;
        if (!own->bars[SB_HORZ].shown && !own->bars[SB_VERT].shown)
            return Refuse(error, "control " + IdOf(bar) + " shows no scroll bar");
        const Wnd::Bar& b = own->bars[own->bars[SB_HORZ].shown ? SB_HORZ : SB_VERT];
        // Only a thumb position is held against the range; for line and page steps the number does
        // not matter.
        if (code == SB_THUMBPOSITION &&
            !ThumbReaches(bar, position, b.min, WinBarLastPos(b), error))
            return false;
        // A window's own bar reports to the window itself with a zero lParam. A ScrollBar control,
        // further down, reports to its parent and names itself in lParam.
        PostMessageW(bar, own->bars[SB_HORZ].shown ? WM_HSCROLL : WM_VSCROLL,
                     MAKELONG(static_cast<WORD>(code), static_cast<WORD>(position)), 0);
        return true;
    }
    Wnd* w = Usable(bar, u"ScrollBar", error);
    if (!w)
        return false;
    if (w->arrowsDisabled == ESB_DISABLE_BOTH)
        return Refuse(error, "control " + IdOf(bar) + " has its arrows disabled");
    // The range may have been set with its ends swapped, so they are ordered first: 10 to 0 is
    // treated as 0 to 10.
    if (code == SB_THUMBPOSITION && !ThumbReaches(bar, position, std::min(w->rangeMin, w->rangeMax),
                                                  std::max(w->rangeMin, w->rangeMax), error))
        return false;
    // A scroll bar a person can tab to takes the focus when pressed.
    if (w->style & WS_TABSTOP) {
        SetFocus(bar);
        // Taking the focus can make the program destroy the bar. The press then counts as done,
        // with no bar left to report from.
        if (!(w = WinFind(bar, false)))
            return true;
    }
    const UINT message = (w->style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    if (w->parent)
        PostMessageW(w->parent, message,
                     MAKELONG(static_cast<WORD>(code), static_cast<WORD>(position)),
                     reinterpret_cast<LPARAM>(bar));
    return true;
}

bool SlideTo(HWND trackbar, int position, std::string* error) {
    Wnd* w = Usable(trackbar, u"msctls_trackbar32", error);
    if (!w)
        return false;
    const LRESULT low = SendMessageW(trackbar, TBM_GETRANGEMIN, 0, 0);
    const LRESULT high = SendMessageW(trackbar, TBM_GETRANGEMAX, 0, 0);
    if (position < low || position > high)
        return Refuse(error, "control " + IdOf(trackbar) + " slides from " + std::to_string(low) +
                                 " to " + std::to_string(high));
    // The thumb is pressed: the trackbar takes the focus.
    SetFocus(trackbar);
    if (!WinFind(trackbar, false))
        return true;
    SendMessageW(trackbar, TBM_SETPOS, TRUE, position);
    // TBM_SETPOS does not tell the parent, so the notification is posted here. It carries the
    // position read back from the control, which is the one it accepted, and not the one asked
    // for.
    if ((w = WinFind(trackbar, false)) && w->parent)
        PostMessageW(w->parent, WM_HSCROLL,
                     MAKELONG(static_cast<WORD>(TB_THUMBPOSITION), static_cast<WORD>(w->pos)),
                     reinterpret_cast<LPARAM>(trackbar));
    return true;
}

bool SelectTab(HWND tab, int index, std::string* error) {
    Wnd* w = Usable(tab, u"SysTabControl32", error);
    if (!w)
        return false;
    RECT cell{};
    // The control itself judges the index, which counts from 0: without a rectangle there is no
    // such tab. The click then goes to the middle of the cell.
    if (!SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index),
                      reinterpret_cast<LPARAM>(&cell)))
        return Refuse(error, "control " + IdOf(tab) + " has no tab " + std::to_string(index));
    const LPARAM at = MAKELONG(static_cast<WORD>((cell.left + cell.right) / 2),
                               static_cast<WORD>((cell.top + cell.bottom) / 2));
    PostMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(tab, WM_LBUTTONUP, 0, at);
    return true;
}

bool SelectRow(HWND listView, int row, std::string* error) {
    Wnd* w = Usable(listView, u"SysListView32", error);
    if (!w)
        return false;
    if (row < 0 || row >= static_cast<int>(w->entries.size()))
        return Refuse(error, "control " + IdOf(listView) + " has no row " + std::to_string(row));
    SetFocus(listView);
    LVITEMW off{};
    // stateMask names the bits to change and state their new values. A state of 0 clears both
    // bits; the copy made below sets them for the chosen row.
    off.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // The other rows are cleared before the chosen one is set, so a list that allows several
    // selections ends up with one.
    for (int i = 0; i < static_cast<int>(w->entries.size()); ++i)
        if (i != row && WinFind(listView, false))
            SendMessageW(listView, LVM_SETITEMSTATE, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(&off));
    LVITEMW on = off;
    on.state = LVIS_SELECTED | LVIS_FOCUSED;
    if (WinFind(listView, false))
        SendMessageW(listView, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&on));
    return true;
}

bool PressKey(HWND control, WPARAM key, std::string* error) {
    if (!Usable(control, nullptr, error))
        return false;
    SetFocus(control);
    PostMessageW(control, WM_KEYDOWN, key, 1);
    // The keys that make a character make it after the key goes down.
    const char16_t typed = key == VK_SPACE    ? u' '
                           : key == VK_RETURN ? u'\r'
                           : key == VK_ESCAPE ? char16_t{0x1B}
                           : key == VK_TAB    ? u'\t'
                                              : 0;
    // A key without a character, such as an arrow, leaves typed at 0 and sends only down and up.
    if (typed)
        PostMessageW(control, WM_CHAR, typed, 1);
    // Bits 30 and 31 mark a key that was down and is now released; the low 1 is the repeat count.
    PostMessageW(control, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
    return true;
}

bool ClickPadlock(HWND control, std::string* error) {
    // Usable is not asked, so a hidden or disabled control is accepted too; only the padlock has
    // to be visible.
    Wnd* w = WinFind(control, false);
    if (!w || !w->parent)
        return Refuse(error, "no such control");
    const LONG_PTR data = GetWindowLongPtrW(control, GWLP_USERDATA);
    // The padlock is the first visible sibling with the same user data as the control. Zero would
    // match any window that has set none, so it ends the search at once.
    for (HWND c = GetWindow(w->parent, GW_CHILD); c && data; c = GetWindow(c, GW_HWNDNEXT))
        if (c != control && GetWindowLongPtrW(c, GWLP_USERDATA) == data && IsWindowVisible(c)) {
            PostMessageW(c, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(2, 2));
            PostMessageW(c, WM_LBUTTONUP, 0, MAKELONG(2, 2));
            return true;
        }
    return Refuse(error, "control " + IdOf(control) + " shows no padlock");
}

bool RightDoubleClick(HWND control, WPARAM keys, std::string* error) {
    Wnd* w = Usable(control, nullptr, error);
    if (!w)
        return false;
    const POINT p = CentreOnScreen(control);
    SetCursorPos(p.x, p.y);
    HWND target = control;
    // A control that answers HTTRANSPARENT lets the mouse through, so its parent gets the clicks,
    // with the point converted to the parent's coordinates. The hit test itself takes screen
    // coordinates.
    if (w->parent &&
        SendMessageW(control, WM_NCHITTEST, 0,
                     MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y))) == HTTRANSPARENT)
        target = w->parent;
    const LPARAM at = ClientPoint(target, p);
    // The button's own flag is set while it is down and missing on release, while held keys such
    // as Ctrl stay in all four messages.
    PostMessageW(target, WM_RBUTTONDOWN, keys | MK_RBUTTON, at);
    PostMessageW(target, WM_RBUTTONUP, keys, at);
    PostMessageW(target, WM_RBUTTONDBLCLK, keys | MK_RBUTTON, at);
    PostMessageW(target, WM_RBUTTONUP, keys, at);
    return true;
}

bool PointAt(HWND control, std::string* error) {
    if (!Usable(control, nullptr, error))
        return false;
    const POINT p = CentreOnScreen(control);
    SetCursorPos(p.x, p.y);
    // The hit test is sent and not posted, so it is over before the move is queued. Answering it
    // may run program code, hence the lookup that follows.
    SendMessageW(control, WM_NCHITTEST, 0,
                 MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
    if (WinFind(control, false))
        PostMessageW(control, WM_MOUSEMOVE, 0, ClientPoint(control, p));
    return true;
}

bool Paste(HWND control, const std::u16string& text, std::string* error) {
    // The text goes on the clipboard before the control is looked at, and stays there when the
    // control refuses.
    if (!OpenClipboard(nullptr))
        return Refuse(error, "the clipboard is open");
    EmptyClipboard();
    // One unit more than the text, for the closing zero: "ab" takes 6 bytes.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    if (block) {
        auto* p = static_cast<char16_t*>(GlobalLock(block));
        std::copy(text.begin(), text.end(), p);
        p[text.size()] = 0;
        GlobalUnlock(block);
        // Once set, the block belongs to the clipboard and must not be freed or written here.
        SetClipboardData(CF_UNICODETEXT, block);
    }
    CloseClipboard();
    if (!Writable(control, error))
        return false;
    // The field's text is selected and pasted over, as a person replacing a value does.
    SetFocus(control);
    SendMessageW(control, EM_SETSEL, 0, -1);
    PostMessageW(control, WM_PASTE, 0, 0);
    return true;
}

bool Hold(HWND control, unsigned milliseconds, std::string* error) {
    if (!Usable(control, nullptr, error))
        return false;
    const POINT p = CentreOnScreen(control);
    SetCursorPos(p.x, p.y);
    // Only the press is sent here. The release comes from HoldIdle once the tick count reaches
    // releaseAt: a hold of 2000 begun at tick 1000 ends at 3000.
    hold = HoldState{control, GetTickCount64() + milliseconds};
    PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(control, p));
    return true;
}

bool Holding() {
    return hold.control != nullptr;
}

void HoldIdle() {
    if (!hold.control)
        return;
    const ULONGLONG now = GetTickCount64();
    const ULONGLONG due = WinNextTimerDue();
    // A due of 0 means no timer is waiting. Time goes forward to the nearer of timer and release:
    // at 1000, with a timer due at 1500 and the release at 3000, this call waits 500 and later
    // calls do the rest. Jumping straight to 3000 would make the timers in between come late.
    const ULONGLONG until = due && due < hold.releaseAt ? due : hold.releaseAt;
    if (until > now)
        Wait(static_cast<unsigned>(until - now));
    else
        PostDueTimers();
    // The hold goes on while time is left and the control exists; a destroyed control ends it
    // early.
    if (GetTickCount64() < hold.releaseAt && WinFind(hold.control, false))
        return;
    const HWND control = hold.control;
    // Cleared whether or not a release can still be posted, or RunIdleUser would stay with the
    // hold and never reach the user again.
    hold = HoldState{};
    if (WinFind(control, false)) {
        const POINT p = CentreOnScreen(control);
        PostMessageW(control, WM_LBUTTONUP, 0, ClientPoint(control, p));
    }
}

bool IsSheet(HWND window) {
    return Sheet(window) != nullptr;
}

std::vector<WORD> SheetPages(HWND sheet) {
    // A page whose template is named by a string gives 0 and is not left out, so indexes in this
    // list match the sheet's pages. SheetPageWindow and SelectSheetPage rely on that.
    std::vector<WORD> ids;
    if (SheetState* s = Sheet(sheet))
        for (const SheetPage& p : s->pages)
            ids.push_back(IS_INTRESOURCE(p.psp.pszTemplate)
                              ? static_cast<WORD>(reinterpret_cast<uintptr_t>(p.psp.pszTemplate))
                              : 0);
    return ids;
}

HWND SheetPageWindow(HWND sheet, WORD templateId) {
    // The pointer is null for a window that is no sheet; the list is then empty and the loop never
    // touches it.
    SheetState* s = Sheet(sheet);
    std::vector<WORD> ids = SheetPages(sheet);
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == templateId)
            return s->pages[i].window;
    return nullptr;
}

HWND SheetCurrentPage(HWND sheet) {
    SheetState* s = Sheet(sheet);
    // A negative current means that no page is in front.
    return s && s->current >= 0 ? s->pages[s->current].window : nullptr;
}

bool SheetApplyEnabled(HWND sheet) {
    HWND apply = GetDlgItem(sheet, IDC_PSAPPLY);
    return apply && IsWindowEnabled(apply);
}

bool PressSheetButton(HWND sheet, int button, std::string* error) {
    // Any value but the first three falls to Help. The click goes through Usable, so a greyed
    // Apply is refused as it would be to a person.
    const int id = button == PSBTN_OK         ? IDOK
                   : button == PSBTN_CANCEL   ? IDCANCEL
                   : button == PSBTN_APPLYNOW ? IDC_PSAPPLY
                                              : IDHELP;
    HWND control = GetDlgItem(sheet, id);
    if (!control)
        return Refuse(error, "the sheet has no such button");
    return Click(control, error);
}

bool SelectSheetPage(HWND sheet, WORD templateId, std::string* error) {
    std::vector<WORD> ids = SheetPages(sheet);
    // The first page with the id wins, and its place in the list is the number of its tab.
    auto it = std::find(ids.begin(), ids.end(), templateId);
    if (it == ids.end())
        return Refuse(error, "the sheet has no page " + std::to_string(templateId));
    // A person clicks the page's tab.
    return SelectTab(GetDlgItem(sheet, kSheetTabsId), static_cast<int>(it - ids.begin()), error);
}

std::string DescribeControl(HWND control) {
    Wnd* w = WinFind(control, false);
    if (!w)
        return "";
    // Builds one line such as [7] Button: "Wrap" checked. The assert step searches it for a text
    // in quotes, so a change to this format changes what scripts match.
    std::string line = "[" + std::to_string(w->id) + "] " + PlatToUtf8(w->className) + ":";
    std::u16string shown = w->text;
    // The mask has a fixed length, so the line tells whether there is a password but neither its
    // text nor its size.
    if (PlatEqualNoCase(w->className, u"Edit") && (w->style & ES_PASSWORD))
        shown = w->text.empty() ? u"" : u"***";
    // A list shows its selected entry and not its window text, and what the owner drew comes
    // before the stored text.
    if (PlatEqualNoCase(w->className, u"ListBox"))
        shown = w->cursel < 0                          ? u""
                : !w->entries[w->cursel].drawn.empty() ? w->entries[w->cursel].drawn
                                                       : w->entries[w->cursel].text;
    if (PlatEqualNoCase(w->className, u"ComboBox"))
        shown = w->cursel >= 0 ? w->entries[w->cursel].text : u"";
    line += " \"" + PlatToUtf8(shown) + "\"";
    if (PlatEqualNoCase(w->className, u"Button")) {
        const DWORD type = w->style & BS_TYPEMASK;
        if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_OWNERDRAW &&
            type != BS_GROUPBOX)
            line += w->check == BST_CHECKED         ? " checked"
                    : w->check == BST_INDETERMINATE ? " indeterminate"
                                                    : " unchecked";
    }
    if (!w->entries.empty())
        line += " (" + std::to_string(w->entries.size()) + " entries)";
    // Only the control's own style counts here, so one on a hidden page is not called hidden. A
    // control both hidden and disabled is given as hidden.
    if (!(w->style & WS_VISIBLE))
        line += " hidden";
    else if (w->style & WS_DISABLED)
        line += " disabled";
    return line;
}

std::string DescribeDialog(HWND dialog) {
    std::string out;
    Wnd* d = WinFind(dialog, false);
    if (!d)
        return out;
    // Direct children are listed, but a child that is itself a dialog is passed over.
    for (HWND c : d->children)
        if (Wnd* w = WinFind(c, false); w && !w->dialog)
            out += DescribeControl(c) + "\n";
    for (HWND popup : WinShownPopupsOver(dialog))
        if (Wnd* w = WinFind(popup, false))
            out += "popup: \"" + PlatToUtf8(w->text) + "\"\n";
    return out;
}

void Wait(unsigned milliseconds) {
    // The clock has to move before the timers are looked at, or those falling due in this span
    // would be missed until a later call.
    qorv::env::AdvanceTime(milliseconds);
    PostDueTimers();
}

// ---- The script. ----

namespace {

// The buttons of message boxes as a box names them, and the answers a script gives for them.
struct BoxButton {
    int id;
    const char* name;
    const char* step; // the answer a script gives
};
// Answers are compared with the lower-case word exactly, while error texts show the caption.
constexpr BoxButton kBoxButtons[] = {
    {IDOK, "OK", "ok"},          {IDCANCEL, "Cancel", "cancel"}, {IDABORT, "Abort", "abort"},
    {IDRETRY, "Retry", "retry"}, {IDIGNORE, "Ignore", "ignore"}, {IDYES, "Yes", "yes"},
    {IDNO, "No", "no"}};

} // namespace

std::vector<ScriptLine> ScriptUser::Parse(const std::string& script) {
    std::vector<ScriptLine> lines;
    std::istringstream in(script);
    std::string line;
    // Blank lines and comments are counted though not kept, so numbers fit the script as written:
    // from an empty line, "# a" and "click 5", the one step kept has number 3.
    for (size_t number = 1; std::getline(in, line); ++number) {
        line = Trim(line);
        if (!line.empty() && line[0] != '#')
            lines.push_back(ScriptLine{number, line});
    }
    return lines;
}

ScriptUser::ScriptUser(const std::string& script, std::function<std::u16string(UINT)> strings)
    : ScriptUser(Parse(script), std::move(strings)) {}

ScriptUser::ScriptUser(std::vector<ScriptLine> lines, std::function<std::u16string(UINT)> strings)
    : lines_(std::move(lines)), strings_(std::move(strings)) {}

bool ScriptUser::Fail(const std::string& why) {
    // Only the first reason is kept, so callers can add a general one afterwards without hiding
    // it. Moving next_ to the end stops the script.
    if (error_.empty())
        error_ = why;
    next_ = lines_.size();
    return false;
}

bool ScriptUser::FailAt(size_t index, const std::string& why) {
    if (index >= lines_.size())
        return Fail(why);
    const ScriptLine& step = lines_[index];
    return Fail((step.number ? "line " + std::to_string(step.number) + ": " : std::string()) +
                "\"" + step.text + "\": " + why);
}

void ScriptUser::Closed() {
    // After a failure next_ is already at the end and this adds nothing; otherwise the first step
    // that did not run is named.
    if (next_ < lines_.size())
        FailAt(next_, "could not run: the sheet had already closed");
}

HWND ScriptUser::Target(HWND modal) {
    if (!modal)
        return nullptr;
    // On a sheet the controls belong to the page in front, on a plain dialog to the dialog itself.
    if (IsSheet(modal))
        return SheetCurrentPage(modal);
    return modal;
}

namespace {
// The window and the windows it stands on (its owner, or the window it lies in), the nearest
// first.
std::vector<HWND> WindowChain(HWND window) {
    std::vector<HWND> chain;
    for (Wnd* w = WinFind(window, false); w; w = WinFind(w->owner ? w->owner : w->parent, false))
        chain.push_back(w->self);
    return chain;
}
// Whether a message box shows the string `format`: its text as the string has it, what each
// conversion (%s, %d, ...) stands for aside. The parts between the conversions appear in their
// order, the first at the start; text may follow the last (a box may add a line after it).
bool ShowsString(const std::u16string& format, const std::u16string& text) {
    if (format.empty())
        return false;
    if (format.find(u'%') == std::u16string::npos)
        return format == text;
    // "Delete %s?" against "Delete cat?": the part "Delete " matches at 0 and moves at to 7, then
    // "?" is found at 10. Searching on from at keeps the parts in order.
    size_t at = 0;
    for (size_t from = 0; from <= format.size();) {
        const size_t conversion = format.find(u'%', from);
        const std::u16string part = format.substr(
            from, conversion == std::u16string::npos ? conversion : conversion - from);
        const size_t found = from == 0 ? (text.compare(0, part.size(), part) == 0 ? 0 : part.npos)
                                       : text.find(part, at);
        if (found == std::u16string::npos)
            return false;
        at = found + part.size();
        if (conversion == std::u16string::npos)
            break;
        // A conversion is taken as two characters, the percent sign and one letter.
        from = conversion + 2;
    }
    return true;
}
} // namespace

bool ScriptUser::Idle(HWND modal) {
    if (next_ >= lines_.size()) {
        // A dialog of the sheet (a confirmation the OK asks, a dialog a button opened, now or
        // steps before) waits for an answer the script does not give: it would be cancelled
        // unseen, so the script stopped short of what a person has to do.
        const std::vector<HWND> chain = WindowChain(modal);
        // The chain starts with the modal window itself, so the search begins one past it, which
        // needs the test for an empty chain first.
        if (!chain.empty() && !IsSheet(modal) && error_.empty() &&
            std::any_of(chain.begin() + 1, chain.end(), [](HWND w) { return IsSheet(w); })) {
            WCHAR title[256] = {};
            GetWindowTextW(modal, title, 256);
            Fail("ended with the dialog \"" + PlatToUtf8(title) +
                 "\" still open: answer it (ok, cancel) before the sheet closes");
        }
        return false;
    }
    // next_ moves on before the step runs, because the step may open a message box or a menu right
    // away, and that has to find its own "expect" or "choose" line at next_. ran_ keeps the step
    // to blame.
    ran_ = next_++;
    // This general reason shows only when Step gave none of its own.
    if (!Step(modal, ran_))
        return FailAt(ran_, "cannot run");
    return true;
}

int ScriptUser::MessageBox(const MessageBoxSeen& box) {
    const std::string text = PlatToUtf8(box.text);
    output_ += "box: " + text + "\n";
    std::istringstream step(next_ < lines_.size() ? lines_[next_].text : std::string());
    std::string verb, what, arrow, answer, extra;
    UINT id = 0;
    // An ID that is no number fails the stream and leaves arrow and answer empty, so the check of
    // the form below catches it.
    step >> verb >> what >> id >> arrow >> answer;
    if (verb != "expect" || what != "box") {
        // Which string the unexpected box shows, when the resource library has it.
        UINT found = 0;
        // Tries the ids from 1 up and takes the first that fits. Without a source of strings the
        // loop does not run, and the box's text is quoted instead.
        for (UINT i = 1; i < 65536 && !found && strings_; ++i)
            if (ShowsString(strings_(i), box.text))
                found = i;
        const std::string why =
            "unexpected message box " + (found ? std::to_string(found) : "\"" + text + "\"");
        if (ran_ < lines_.size())
            FailAt(ran_, why);
        else
            Fail(why + " before the first step");
        return CancellingAnswer(box.type);
    }
    // The line is used up here, so Idle does not run it as a step of its own.
    const size_t at = next_++;
    if (arrow != "->" || answer.empty() || (step >> extra)) {
        FailAt(at, "not \"expect box ID -> ANSWER\"");
        return CancellingAnswer(box.type);
    }
    if (!ShowsString(strings_ ? strings_(id) : u"", box.text)) {
        FailAt(at, "the message box \"" + text + "\" is not string " + std::to_string(id));
        return CancellingAnswer(box.type);
    }
    const BoxButton* pressed = nullptr;
    for (const BoxButton& b : kBoxButtons)
        if (b.step && answer == b.step)
            pressed = &b;
    if (!pressed) {
        FailAt(at, "unknown answer \"" + answer + "\"");
        return CancellingAnswer(box.type);
    }
    // Only a button the box shows can be pressed.
    const std::vector<int> shown = qorv::msgbox::Buttons(box.type);
    if (std::find(shown.begin(), shown.end(), pressed->id) != shown.end())
        return pressed->id;
    std::string offered;
    for (int id : shown)
        for (const BoxButton& b : kBoxButtons)
            if (b.id == id)
                offered += (offered.empty() ? "" : ", ") + std::string(b.name);
    FailAt(at, "the message box \"" + text + "\" has no " + pressed->name +
                   " button; its buttons: " + offered);
    return CancellingAnswer(box.type);
}

int ScriptUser::Menu(const MenuSeen& menu) {
    std::string items;
    for (const MenuItemSeen& i : menu.items)
        if (i.id)
            items +=
                (items.empty() ? "" : ", ") + std::to_string(i.id) + (i.enabled ? "" : " (grey)");
    output_ += "menu: " + items + "\n";
    std::istringstream step(next_ < lines_.size() ? lines_[next_].text : std::string());
    std::string verb, what;
    step >> verb >> what;
    if (verb != "choose") {
        if (ran_ < lines_.size())
            FailAt(ran_, "unexpected popup menu");
        else
            Fail("unexpected popup menu before the first step");
        return 0;
    }
    const size_t at = next_++;
    if (what == "none")
        return 0;
    unsigned long id = 0;
    // StepNumber refuses a word, so "choose copy" ends as an unknown item. A grey item is found
    // but gives 0, the same as choosing nothing.
    for (const MenuItemSeen& i : menu.items)
        if (i.id && StepNumber(what, 0xFFFFFFFFul, &id) && i.id == id) {
            if (!i.enabled)
                FailAt(at, "menu item " + what + " is grey");
            return i.enabled ? static_cast<int>(id) : 0;
        }
    FailAt(at, "the menu has no item " + what);
    return 0;
}

bool ScriptUser::Step(HWND modal, size_t index) {
    const std::string& line = lines_[index].text;
    // The result is false in each case, so a step can end with "action || fail(why)".
    const auto fail = [&](const std::string& why) { return FailAt(index, why); };
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    std::string rest;
    std::getline(in, rest);
    rest = Trim(rest);
    HWND target = Target(modal);
    auto control = [&](const std::string& text, std::string* tail) -> HWND {
        std::istringstream a(text);
        std::string named;
        int id = 0;
        if (!(a >> named)) {
            fail("no control id");
            return nullptr;
        }
        // After a leading minus the search starts at 1, so "-1" counts as a number, while "-" and
        // "12a" are looked up as names.
        const bool number =
            named.find_first_not_of("0123456789", named[0] == '-') == std::string::npos &&
            named != "-";
        if (number) {
            const auto [end, ec] = std::from_chars(named.data(), named.data() + named.size(), id);
            // Digits alone do not make a valid id: a number too large for int is refused here.
            if (ec != std::errc() || end != named.data() + named.size()) {
                fail("no control " + named);
                return nullptr;
            }
        } else if (!names_ || !names_(named, &id)) {
            fail("no control is named \"" + named + "\"");
            return nullptr;
        }
        std::getline(a, *tail);
        *tail = Trim(*tail);
        HWND c = target ? GetDlgItem(target, id) : nullptr;
        // The buttons of the sheet itself below its pages (those its program put there too)
        // are clicked as a person clicks them.
        if (!c && target != modal)
            c = GetDlgItem(modal, id);
        if (c)
            return c;
        // A control of another page is out of a person's reach until its page is brought up.
        std::string where;
        // The other pages are searched just to tell where the control is; none is brought up for
        // the step.
        for (HWND sheet : {modal, GetParent(modal)})
            if (sheet && IsSheet(sheet))
                for (WORD page : SheetPages(sheet))
                    if (HWND w = SheetPageWindow(sheet, page);
                        w && w != target && GetDlgItem(w, id))
                        where = " (it is on page " + std::to_string(page) + ")";
        fail("no control " + (number ? named : named + " (" + std::to_string(id) + ")") +
             " on the " + (modal && !IsSheet(modal) ? "dialog" : "page") + " in front" + where);
        return nullptr;
    };
    std::string tail, why;
    // A box that is shown takes its "expect" line in MessageBox, so a line that gets here had no
    // box. "choose" below works the same way with Menu.
    if (verb == "expect")
        return fail("the message box was not shown");
    unsigned long number = 0;
    if (verb == "wait") {
        // Without a number the wait is 0 ms, which still posts the timers already due.
        if (!rest.empty() && !StepNumber(rest, 0xFFFFFFFFul, &number))
            return fail("not a number of milliseconds");
        Wait(static_cast<unsigned>(number));
        return true;
    }
    if (verb == "dump") {
        // "dump all": every page of the sheet the user has opened, in the sheet's order.
        if (rest == "all" && modal && IsSheet(modal)) {
            for (WORD id : SheetPages(modal))
                if (HWND page = SheetPageWindow(modal, id))
                    output_ += "page " + std::to_string(id) + ":\n" + DescribeDialog(page);
            return true;
        }
        output_ += DescribeDialog(target);
        return true;
    }
    if (verb == "shot") {
        if (!modal || rest.empty())
            return fail(modal ? "no file named" : "no dialog is open");
        std::string error, png;
        // With shots_ set the picture is handed to it as data under the given name; otherwise
        // WriteScreenshot gets the name.
        if (!shots_)
            return WriteScreenshot(modal, rest, &error) || fail(error);
        return (EncodeScreenshot(modal, &png, &error) && shots_(rest, png, &error)) || fail(error);
    }
    if (verb == "ok" || verb == "cancel" || verb == "apply") {
        if (!modal)
            return fail("no dialog is open");
        if (IsSheet(modal)) {
            const int button = verb == "ok"       ? PSBTN_OK
                               : verb == "cancel" ? PSBTN_CANCEL
                                                  : PSBTN_APPLYNOW;
            return PressSheetButton(modal, button, &why) || fail(why);
        }
        if (verb == "apply")
            return fail("a dialog has no Apply button");
        HWND button = GetDlgItem(modal, verb == "ok" ? IDOK : IDCANCEL);
        // A dialog can answer OK or Cancel without such a button; the command is then posted as
        // the button would send it.
        if (button)
            return Click(button, &why) || fail(why);
        PostMessageW(modal, WM_COMMAND, MAKELONG(verb == "ok" ? IDOK : IDCANCEL, BN_CLICKED), 0);
        return true;
    }
    if (verb == "page") {
        if (!modal || !IsSheet(modal))
            return fail("no sheet is open");
        // The limit keeps the cast below from turning one id into another: 65537 would become 1.
        if (!StepNumber(rest, 0xFFFF, &number))
            return fail("not a page id");
        return SelectSheetPage(modal, static_cast<WORD>(number), &why) || fail(why);
    }
    if (verb == "choose")
        return fail("the popup menu was not shown");
    HWND c = nullptr;
    // These verbs need a control. Each also needs a branch in the chain below: one without would
    // fall to the last branch and be treated as "assert".
    if (verb == "click" || verb == "check" || verb == "select" || verb == "double" ||
        verb == "type" || verb == "assert" || verb == "scroll" || verb == "slide" ||
        verb == "tab" || verb == "row" || verb == "key" || verb == "point" || verb == "paste" ||
        verb == "hold" || verb == "padlock" || verb == "rightdouble") {
        if (!(c = control(rest, &tail)))
            return false;
    } else {
        return fail("unknown step");
    }
    // The number a step gives (a position, a tab, a row, milliseconds).
    int n = 0;
    // For scroll the number is optional: "scroll 5 40" moves the thumb, while "scroll 5 down" is
    // left to the direction words.
    const bool numbered = verb == "slide" || verb == "tab" || verb == "row" || verb == "hold" ||
                          (verb == "scroll" && !tail.empty() &&
                           tail.find_first_not_of("-0123456789") == std::string::npos);
    if (numbered) {
        const auto [end, ec] = std::from_chars(tail.data(), tail.data() + tail.size(), n);
        // from_chars stops at the first character that does not fit, so the end is checked as
        // well: "3-4" and "5x" are refused.
        if (tail.empty() || ec != std::errc() || end != tail.data() + tail.size() ||
            (verb == "hold" && n < 0))
            return fail("not a number");
    }
    bool done = false;
    // Where an argument is wrong, a comma expression sets why and gives false, so such a step
    // fails through the same return as a refused action.
    if (verb == "click")
        done = Click(c, &why);
    else if (verb == "check")
        done = tail == "on" || tail == "off" ? SetCheck(c, tail == "on", &why)
                                             : (why = "not \"on\" or \"off\"", false);
    else if (verb == "select" || verb == "double")
        done = SelectEntry(c, PlatFromUtf8(tail), &why, verb == "double");
    else if (verb == "type")
        done = TypeText(c, PlatFromUtf8(tail), &why);
    else if (verb == "paste")
        done = Paste(c, PlatFromUtf8(tail), &why);
    else if (verb == "point")
        done = PointAt(c, &why);
    else if (verb == "padlock")
        done = ClickPadlock(c, &why);
    else if (verb == "rightdouble") {
        WPARAM keys = 0;
        bool known = true;
        std::istringstream held(tail);
        for (std::string k; held >> k;) {
            if (k == "ctrl")
                keys |= MK_CONTROL;
            else if (k == "shift")
                keys |= MK_SHIFT;
            else
                known = false;
        }
        done = known ? RightDoubleClick(c, keys, &why)
                     : (why = "unknown key in \"" + tail + "\"", false);
    } else if (verb == "slide")
        done = SlideTo(c, n, &why);
    else if (verb == "tab")
        done = SelectTab(c, n, &why);
    else if (verb == "row")
        done = SelectRow(c, n, &why);
    else if (verb == "hold")
        done = Hold(c, static_cast<unsigned>(n), &why);
    else if (verb == "scroll") {
        // Left and right share the codes of up and down, as SB_LINELEFT equals SB_LINEUP. Zero is
        // a valid code, so -1 marks an unknown word.
        const int code = tail == "up" || tail == "left"              ? SB_LINEUP
                         : tail == "down" || tail == "right"         ? SB_LINEDOWN
                         : tail == "pageup" || tail == "pageleft"    ? SB_PAGEUP
                         : tail == "pagedown" || tail == "pageright" ? SB_PAGEDOWN
                         : numbered                                  ? SB_THUMBPOSITION
                                                                     : -1;
        done = code < 0 ? (why = "unknown direction \"" + tail + "\"", false)
                        : Scroll(c, code, n, &why);
    } else if (verb == "key") {
        const WPARAM key = tail == "space"    ? VK_SPACE
                           : tail == "up"     ? VK_UP
                           : tail == "down"   ? VK_DOWN
                           : tail == "enter"  ? VK_RETURN
                           : tail == "left"   ? VK_LEFT
                           : tail == "right"  ? VK_RIGHT
                           : tail == "home"   ? VK_HOME
                           : tail == "end"    ? VK_END
                           : tail == "escape" ? VK_ESCAPE
                           : tail == "tab"    ? VK_TAB
                                              : 0;
        done = key ? PressKey(c, key, &why) : (why = "unknown key \"" + tail + "\"", false);
    } else {
        const std::string shown = DescribeControl(c);
        Wnd* w = WinFind(c, false);
        bool holds = false;
        // Anything but fully checked passes as unchecked, an indeterminate box too. A tail that is
        // no state word must equal the whole quoted text: Wrap does not match a control showing
        // "Wrap lines".
        if (tail == "checked" || tail == "unchecked")
            holds = (SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED) == (tail == "checked");
        else if (tail == "enabled" || tail == "disabled")
            holds = ((w->style & WS_DISABLED) == 0) == (tail == "enabled");
        else if (tail == "hidden" || tail == "visible")
            holds = ((w->style & WS_VISIBLE) != 0) == (tail == "visible");
        else if (tail == "focused")
            holds = GetFocus() == c;
        else
            holds = shown.find("\"" + tail + "\"") != std::string::npos;
        // Written before the verdict, so the output holds failed assertions too.
        output_ += "assert " + shown + (holds ? "" : " FAILED") + "\n";
        if (!holds)
            return fail("the control shows " + shown);
        return true;
    }
    return done || fail(why);
}

} // namespace qorv::ui

int WinUserChoosesMenu(const qorv::ui::MenuSeen& menu) {
    qorv::ui::UserActed();
    // Without a user the menu ends as if nothing had been chosen, which is also what 0 means in
    // Menu.
    return qorv::ui::currentUser ? qorv::ui::currentUser->Menu(menu) : 0;
}

bool WinUserAnswersBox(const qorv::ui::MessageBoxSeen& box, int* answer) {
    // False leaves the answer untouched, so the caller has to settle the box itself.
    if (!qorv::ui::currentUser)
        return false;
    *answer = qorv::ui::currentUser->MessageBox(box);
    return true;
}

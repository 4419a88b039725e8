// The window manager: classes, the window tree, window fields, focus, enable and show state,
// the message queue with sent and posted messages, timers and painting requests.
#include "qorv/ui.h"
#include "plat_util.h"
#include "window_internal.h"

#include "win/wintime.h"

#include <algorithm>
#include <deque>
#include <map>

namespace {

// A window class as CreateWindowExW finds it. name is the record's own copy and is matched without
// regard to case; system marks the classes added by WinRegisterStandardClasses, which
// GetClassInfoExW gives to whatever instance asks.
struct ClassRec {
    std::u16string name;
    WNDCLASSEXW wc{};
    bool system = false;
};

// A timer is known by its window and id together. due is a GetTickCount64 time in milliseconds,
// and proc travels to DispatchMessageW in the lParam of the WM_TIMER it makes.
struct Timer {
    HWND window;
    UINT_PTR id;
    UINT elapse;
    ULONGLONG due;
    TIMERPROC proc;
};

struct WinState {
    // Owns the records: erasing an entry frees its Wnd. The map is sorted by handle and handles
    // only grow, so walking it visits windows in the order they were created, which
    // WindowFromPoint and FindWindowW rely on.
    std::map<uintptr_t, std::unique_ptr<Wnd>> windows;
    std::vector<ClassRec> classes;
    std::deque<MSG> queue;
    std::vector<Timer> timers;
    // Goes up by 4 for each window (0x10010, 0x10014, ...) and is not set back by ResetWindows, so
    // a handle kept after its window is gone finds nothing instead of a newer window.
    uintptr_t nextHandle = 0x10010;
    HWND focus = nullptr;
    HWND capture = nullptr;
    HCURSOR cursor = nullptr;
    POINT pointer{};
    int quitCode = 0;
    // A flag and not a queued message, so that messages already posted are delivered before
    // WM_QUIT.
    bool quit = false;
    int paintsSinceIdle = 0;
};

// Made on first use and never deleted, so it can still be used while static objects are torn down
// at exit.
WinState& State() {
    static auto* state = new WinState;
    return *state;
}

// The pointer leads into the classes vector, so it holds only until the next class is registered.
ClassRec* FindClass(const std::u16string& name) {
    for (ClassRec& c : State().classes)
        if (PlatEqualNoCase(c.name, name))
            return &c;
    return nullptr;
}

// Turns a class argument, a string or an integer in its place, into a name. 0x80 to 0x85 are the
// numbers dialog templates use for the standard controls, and 32770 is the dialog class; other
// integers give an empty name.
std::u16string ClassNameOf(LPCWSTR name) {
    if (IS_INTRESOURCE(name)) {
        switch (reinterpret_cast<ULONG_PTR>(name)) {
        case 0x80:
            return u"Button";
        case 0x81:
            return u"Edit";
        case 0x82:
            return u"Static";
        case 0x83:
            return u"ListBox";
        case 0x84:
            return u"ScrollBar";
        case 0x85:
            return u"ComboBox";
        case 32770:
            return u"#32770";
        default:
            return u"";
        }
    }
    return PlatWide(name);
}

// Takes the window off its parent's list of children; w->parent itself stays set. Does nothing for
// a top-level window.
void Unlink(Wnd* w) {
    if (Wnd* p = w->parent ? WinFind(w->parent, false) : nullptr)
        p->children.erase(std::remove(p->children.begin(), p->children.end(), w->self),
                          p->children.end());
}

// The record of a handle, live or being destroyed.
Wnd* Record(HWND window) {
    auto& windows = State().windows;
    auto it = windows.find(reinterpret_cast<uintptr_t>(window));
    return it == windows.end() ? nullptr : it->second.get();
}

// Also true within a window being destroyed, whose children still name it as their parent.
bool IsAncestorOrSelf(HWND ancestor, HWND window) {
    // Climbs by parent only, not by owner: a popup owned by a dialog does not count as lying
    // within it.
    for (Wnd* w = Record(window); w; w = w->parent ? Record(w->parent) : nullptr)
        if (w->self == ancestor)
            return true;
    return false;
}

// A window is shown on the screen when it and all its parents are visible.
bool Shown(Wnd* w) {
    for (; w; w = w->parent ? WinFind(w->parent, false) : nullptr)
        if (!(w->style & WS_VISIBLE))
            return false;
    return true;
}

// Depth first, a window before the windows within it, so that a parent's painting does not cover
// what its children have drawn.
Wnd* FirstToPaint(const std::vector<HWND>& list) {
    for (HWND h : list) {
        Wnd* w = WinFind(h, false);
        if (!w)
            continue;
        if (w->needsPaint && Shown(w))
            return w;
        if (Wnd* c = FirstToPaint(w->children))
            return c;
    }
    return nullptr;
}

// The next WM_PAINT to generate when the queue is empty, as the platform does for windows
// with an update region; bounded between two actions of the user, so a window that
// invalidates itself while painting cannot keep the loop busy.
bool NextPaint(MSG* msg, HWND filter) {
    WinState& s = State();
    // The count is tested before it goes up, so 1001 paints pass (counts 0 to 1000) and then none
    // until UserActed or ResetWindows sets it back to zero.
    if (s.paintsSinceIdle > 1000)
        return false;
    std::vector<HWND> tops;
    for (auto& [h, w] : s.windows)
        if (!w->parent)
            tops.push_back(w->self);
    Wnd* w = FirstToPaint(tops);
    if (!w || (filter && !IsAncestorOrSelf(filter, w->self)))
        return false;
    // A peek without PM_REMOVE counts as well. needsPaint is left set here: the same window is
    // offered again until its painting validates it.
    ++s.paintsSinceIdle;
    *msg = MSG{w->self, WM_PAINT, 0, 0, GetTickCount(), {}};
    return true;
}

// A window filter also lets through messages for windows within it, but not messages posted to no
// window. A range of 0 to 0 means every message; otherwise both ends are included.
bool Matches(const MSG& m, HWND window, UINT first, UINT last) {
    if (window && !IsAncestorOrSelf(window, m.hwnd))
        return false;
    if (first == 0 && last == 0)
        return true;
    return m.message >= first && m.message <= last;
}

void ChangeFocus(HWND to) {
    WinState& s = State();
    HWND from = s.focus;
    if (from == to)
        return;
    // Set before either message goes out, so GetFocus already names the new holder when the old
    // one handles WM_KILLFOCUS.
    s.focus = to;
    if (from && WinFind(from, false))
        SendMessageW(from, WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
    // The WM_KILLFOCUS handler may have destroyed the new window or moved the focus elsewhere;
    // WM_SETFOCUS would then tell a window of a focus it does not have.
    if (to && WinFind(to, false) && s.focus == to)
        SendMessageW(to, WM_SETFOCUS, reinterpret_cast<WPARAM>(from), 0);
}

// A window hidden or destroyed with the focus in it (itself or a window within) passes the
// focus to its parent, the window that held it told first: no key goes to a window out of
// sight or gone.
void FocusLeaves(Wnd* w) {
    // The handlers told of the change may destroy w, so a caller that goes on using it has to look
    // it up again by its handle, as DestroyTree does.
    WinState& s = State();
    if (!s.focus || !IsAncestorOrSelf(w->self, s.focus))
        return;
    // Stand-in: a top-level window leaves the focus to none; Windows activates another top-level
    // window, whose dialog gives it to the control that held it last.
    ChangeFocus(w->parent && WinFind(w->parent, false) ? w->parent : nullptr);
}

// Shows or hides a window; ShowWindow tells it first with WM_SHOWWINDOW, SetWindowPos does not.
void SetShown(HWND window, bool show, bool tell) {
    Wnd* w = WinFind(window, false);
    // Nothing is sent or repainted when the window is already in the state asked for.
    if (!w || static_cast<bool>(w->style & WS_VISIBLE) == show)
        return;
    if (show)
        w->style |= WS_VISIBLE;
    else
        w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    if (tell)
        SendMessageW(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    // The WM_SHOWWINDOW handler may have destroyed the window, which would leave w dangling.
    if (!(w = WinFind(window, false)))
        return;
    // A window just hidden has nothing to paint, while its parent has to redraw the area that was
    // covered or uncovered.
    w->needsPaint = show;
    if (Wnd* p = w->parent ? WinFind(w->parent, false) : nullptr)
        p->needsPaint = true;
    // The style is read again because the handler may have shown the window once more, and then it
    // keeps the focus.
    if (!show && !(w->style & WS_VISIBLE))
        FocusLeaves(w);
}

// WM_DESTROY goes to the window, then to each window within, while all of them are still whole:
// a handler reads its data, its controls and its parent.
void SendDestroy(Wnd* w) {
    // Set before the message, so that a handler calling DestroyWindow on its own window comes back
    // at once from DestroyTree instead of starting over.
    w->destroying = true;
    const HWND self = w->self;
    SendMessageW(self, WM_DESTROY, 0, 0);
    if (!(w = WinFind(self, false)))
        return;
    // Works on a copy, since a handler may create or destroy children and so change the list. A
    // child already marked is being destroyed by a call further up the stack and must not get
    // WM_DESTROY twice.
    for (HWND c : std::vector<HWND>(w->children))
        if (Wnd* cw = WinFind(c, false); cw && !cw->destroying)
            SendDestroy(cw);
}

// The windows within go first, each told WM_NCDESTROY as the last message it receives.
void FreeTree(Wnd* w) {
    WinState& s = State();
    const HWND self = w->self;
    // A copy again: each FreeTree call ends by unlinking the child from this very list.
    for (HWND c : std::vector<HWND>(w->children))
        if (Wnd* cw = WinFind(c, false))
            FreeTree(cw);
    // Sent while the record is still in the map, since SendMessageW finds the procedure there and
    // the handler may still read the window's data.
    SendMessageW(self, WM_NCDESTROY, 0, 0);
    if (!(w = WinFind(self, false)))
        return; // freed by a window told before it
    // DestroyTree has cleared these once already, but a handler run since then may have set the
    // focus or the capture back to this window.
    if (s.focus == w->self)
        s.focus = nullptr;
    if (s.capture == w->self)
        s.capture = nullptr;
    // The image belongs to the window and goes with it.
    if (w->image)
        DeleteObject(w->image);
    // Timers and posted messages naming the handle go too, so that no message loop is handed one
    // for a window that is gone.
    s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(),
                                  [w](const Timer& t) { return t.window == w->self; }),
                   s.timers.end());
    s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(),
                                 [w](const MSG& m) { return m.hwnd == w->self; }),
                  s.queue.end());
    // Has to come before the erase below, which frees w.
    Unlink(w);
    s.windows.erase(reinterpret_cast<uintptr_t>(w->self));
}

// Takes a window down with all it holds and owns. Messages go out at several points and each may
// free the window, so w is looked up again by handle after them. For a window A with a child B the
// order is WM_DESTROY to A, then B, followed by WM_NCDESTROY to B, then A.
void DestroyTree(Wnd* w) {
    if (w->destroying)
        return;
    WinState& s = State();
    // The platform hides a window before it destroys it: the focus leaves it first, to no
    // window out of sight.
    const HWND self = w->self;
    // The style bit is cleared directly, so no WM_SHOWWINDOW is sent for this hiding.
    w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    FocusLeaves(w);
    if (!(w = WinFind(self, false)) || w->destroying)
        return; // destroyed by the window that lost the focus
    w->destroying = true;
    // A handler told by FocusLeaves may have put the focus back inside; it is now dropped without
    // a message.
    if (s.focus && IsAncestorOrSelf(w->self, s.focus))
        s.focus = nullptr;
    if (s.capture && IsAncestorOrSelf(w->self, s.capture))
        s.capture = nullptr;
    // Owned top-level windows go before their owner, or the window it lies in, is told.
    std::vector<HWND> owned;
    // Gathered first and destroyed afterwards, because DestroyTree erases from the map this loop
    // walks. The owner may be the window itself or any window within it.
    for (auto& [h, o] : s.windows)
        if (o->owner && !o->destroying && IsAncestorOrSelf(self, o->owner))
            owned.push_back(o->self);
    // Destroying one popup may have taken a later one in the list with it, hence the lookup.
    for (HWND o : owned)
        if (Wnd* ow = WinFind(o, false))
            DestroyTree(ow);
    if (!(w = WinFind(self, false)))
        return;
    // Two passes: every window is told WM_DESTROY before the first record is freed, so handlers
    // can still reach their controls.
    SendDestroy(w);
    if ((w = WinFind(self, false)))
        FreeTree(w);
}

// The controls Tab visits in turn: visible, enabled tab stops, those of a shown child dialog (a
// sheet's page) among them.
void TabStops(const Wnd* parent, std::vector<HWND>* out) {
    // The order of the children is the tab order. A hidden or disabled child is left out together
    // with everything inside it.
    for (HWND c : parent->children) {
        const Wnd* w = WinFind(c, false);
        if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED))
            continue;
        // A child dialog is not a stop itself; its own controls take its place in the order.
        if (w->dialog)
            TabStops(w, out);
        else if (w->style & WS_TABSTOP)
            out->push_back(c);
    }
}

// Enter, Esc and Tab act on the dialog unless the control they are pressed in takes them; the
// character each of them makes is then not typed either. True when the key was used so.
bool DialogKey(HWND dialog, const MSG& msg) {
    // Brings a pressed key and the character it makes to one key code, so both go through the same
    // test below. Any other message becomes 0 and is left to be dispatched.
    const WPARAM key = msg.message == WM_KEYDOWN ? msg.wParam
                       : msg.message != WM_CHAR  ? 0
                       : msg.wParam == u'\r'     ? VK_RETURN
                       : msg.wParam == 0x1B      ? VK_ESCAPE
                       : msg.wParam == u'\t'     ? VK_TAB
                                                 : 0;
    if (key != VK_RETURN && key != VK_ESCAPE && key != VK_TAB)
        return false;
    // The control is asked about a key press in both cases, so that it gives the same answer for
    // the character as for the key. Otherwise a field that took Enter could lose the character
    // that goes with it.
    MSG down = msg;
    down.message = WM_KEYDOWN;
    down.wParam = key;
    const LRESULT code =
        SendMessageW(msg.hwnd, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&down));
    // The control wants the key itself: false makes IsDialogMessageW dispatch the message as
    // usual.
    if ((code & DLGC_WANTALLKEYS) || (key == VK_TAB && (code & DLGC_WANTTAB)))
        return false;
    // The key press has already done the work, so its character is only swallowed. The dialog is
    // checked because answering WM_GETDLGCODE runs a handler that may have closed it.
    if (msg.message == WM_CHAR || !WinFind(dialog, false))
        return true;
    if (key == VK_ESCAPE) {
        // Sent even when the dialog has no Cancel button; lParam is then null.
        SendMessageW(dialog, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
    } else if (key == VK_RETURN && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        // Enter on a push button presses that button and not the dialog's default one.
        SendMessageW(msg.hwnd, BM_CLICK, 0, 0);
    } else if (key == VK_RETURN) {
        // The dialog's default button, else OK; a greyed one is not pressed.
        const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
        // The high word says whether the dialog has a default button and the low word holds its
        // id.
        const int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
        HWND button = WinFind(dialog, false) ? GetDlgItem(dialog, id) : nullptr;
        if (!button || IsWindowEnabled(button))
            SendMessageW(dialog, WM_COMMAND, MAKELONG(static_cast<WORD>(id), BN_CLICKED),
                         reinterpret_cast<LPARAM>(button));
    } else {
        // Stand-in: no key is held down, so Tab always moves on; Windows goes back with Shift
        // held and switches a sheet's pages with Ctrl.
        std::vector<HWND> stops;
        // The dialog is known to exist here: it was checked above and no message has been sent
        // since.
        TabStops(WinFind(dialog, false), &stops);
        if (stops.empty())
            return true;
        auto at = std::find(stops.begin(), stops.end(), GetFocus());
        // With stops A, B and C the focus goes from B to C and from C back to A. It also goes to A
        // when the window with the focus is not in the list.
        HWND next = at == stops.end() || at + 1 == stops.end() ? stops.front() : *(at + 1);
        // Sends focus messages whose handlers may destroy the window, so it is looked up again
        // before it is asked anything.
        SetFocus(next);
        // A field tabbed to has its text selected, so that typing replaces it.
        if (WinFind(next, false) && (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
            SendMessageW(next, EM_SETSEL, 0, -1);
    }
    return true;
}

} // namespace

// Also finds a window that is being destroyed, until FreeTree erases it; callers that want none of
// those test destroying. The pointer is good only while the window lives: any SendMessageW may
// free it, so keep the handle across the call and look it up again.
Wnd* WinFind(HWND window, bool setError) {
    auto& windows = State().windows;
    auto it = windows.find(reinterpret_cast<uintptr_t>(window));
    if (it == windows.end()) {
        if (setError)
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return it->second.get();
}

// Lists visible popups, oldest first, that belong to root through any chain of parents and owners.
// Dialogs and property sheets are left out, since they are windows in their own right.
std::vector<HWND> WinShownPopupsOver(HWND root) {
    std::vector<HWND> popups;
    for (auto& [h, w] : State().windows) {
        if (w->destroying || w->parent || w->self == root || !(w->style & WS_VISIBLE) ||
            !(w->style & WS_POPUP) || w->dialog || w->sheet || w->className == u"#32770")
            continue;
        // Owned by the root or by a window that lies on it.
        for (const Wnd* o = WinFind(w->owner, false); o;
             o = WinFind(o->parent ? o->parent : o->owner, false))
            if (o->self == root) {
                popups.push_back(w->self);
                break;
            }
    }
    return popups;
}

// Acts only while no class is registered. It therefore has to run before a program's first class
// is added, which would otherwise keep the standard ones out for good; RegisterClassExW,
// GetClassInfoExW and CreateWindowExW each call it first.
void WinRegisterStandardClasses() {
    WinState& s = State();
    if (!s.classes.empty())
        return;
    struct Std {
        const char16_t* name;
        WNDPROC proc;
    };
    const Std standard[] = {{u"Button", ButtonProc},
                            {u"Static", StaticProc},
                            {u"Edit", EditProc},
                            {u"ListBox", ListBoxProc},
                            {u"ComboBox", ComboBoxProc},
                            {u"ScrollBar", ScrollBarProc},
                            {u"#32770", DefDlgProcW},
                            {u"QorvPropertySheet", SheetProc},
                            {u"msctls_trackbar32", TrackbarProc},
                            {u"SysTabControl32", TabProc},
                            {u"SysTreeView32", TreeViewProc},
                            {u"SysListView32", ListViewProc}};
    for (const Std& c : standard) {
        ClassRec r;
        r.name = c.name;
        r.wc.cbSize = sizeof(WNDCLASSEXW);
        r.wc.lpfnWndProc = c.proc;
        r.system = true;
        s.classes.push_back(r);
    }
}

// The id goes in the low word and the code in the high word: id 5 with code 1 gives 0x00010005.
// The message is sent, not posted, so the parent may have destroyed the control by the time this
// returns.
void WinNotifyParent(Wnd* control, WORD code) {
    if (control->parent)
        SendMessageW(control->parent, WM_COMMAND, MAKELONG(static_cast<WORD>(control->id), code),
                     reinterpret_cast<LPARAM>(control->self));
}

extern "C" {

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc) {
    WinRegisterStandardClasses();
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpfnWndProc || !wc->lpszClassName ||
        IS_INTRESOURCE(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string name = PlatWide(wc->lpszClassName);
    if (FindClass(name)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    ClassRec r;
    r.name = name;
    r.wc = *wc;
    // The caller's string need not outlive the call; the name is kept in the record instead.
    r.wc.lpszClassName = nullptr;
    State().classes.push_back(r);
    // The number comes from the class's place in the list: after the 12 standard classes a
    // program's first one gets 0xC00D. It is never 0, which means failure.
    return static_cast<ATOM>(0xC000 + State().classes.size());
}

BOOL WINAPI GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* out) {
    WinRegisterStandardClasses();
    if (!out || !className) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ClassRec* c = FindClass(ClassNameOf(className));
    // A program's class is given only to the instance that registered it, or to a caller that
    // names no instance.
    if (!c || (!c->system && instance && c->wc.hInstance != instance)) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    *out = c->wc;
    // The stored record has no name pointer, so the caller gets back the one it passed in.
    out->lpszClassName = className;
    return TRUE;
}

int WINAPI GetClassNameW(HWND window, LPWSTR name, int size) {
    Wnd* w = WinFind(window);
    if (!w || !name || size <= 0)
        return 0;
    // One place is kept for the terminator: with size 4, "Button" is cut to "But" and 3 is
    // returned.
    int n = std::min<int>(static_cast<int>(w->className.size()), size - 1);
    std::copy_n(w->className.begin(), n, name);
    name[n] = 0;
    return n;
}

HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR text, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menuOrId,
                            HINSTANCE instance, LPVOID param) {
    WinRegisterStandardClasses();
    // c is used only before WM_CREATE is sent, since a handler that registers a class may move the
    // vector it points into.
    ClassRec* c = className ? FindClass(ClassNameOf(className)) : nullptr;
    if (!c) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    Wnd* p = nullptr;
    if (parent && !(p = WinFind(parent)))
        return nullptr;
    // A child window cannot exist without a parent; an unknown parent handle has already been
    // refused above.
    if ((style & WS_CHILD) && !p) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    WinState& s = State();
    auto w = std::make_unique<Wnd>();
    w->self = reinterpret_cast<HWND>(s.nextHandle);
    s.nextHandle += 4;
    w->className = c->name;
    w->classProc = c->wc.lpfnWndProc;
    // proc is the one that gets the messages and can be replaced through SetWindowLongPtrW, while
    // classProc keeps the procedure of the class.
    w->proc = c->wc.lpfnWndProc;
    w->style = style;
    w->exStyle = exStyle;
    w->instance = instance;
    w->text = text && !IS_INTRESOURCE(text) ? PlatWide(text) : u"";
    // Position is relative to the parent, or to the screen for a top-level window. A negative size
    // counts as zero: x 10 and width -5 give left and right 10.
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    w->needsPaint = true;
    // WS_CHILD decides what two arguments mean. With it the parent holds the window and menuOrId
    // is its control id; without it the parent is only the owner and menuOrId is not used.
    if (style & WS_CHILD) {
        w->parent = parent;
        w->id = static_cast<int>(reinterpret_cast<uintptr_t>(menuOrId));
        p->children.push_back(w->self);
    } else {
        w->owner = parent;
    }
    HWND handle = w->self;
    // The window has to be in the map before WM_CREATE, because SendMessageW finds it by its
    // handle. w is empty after the move, which is why the handle was taken first.
    s.windows.emplace(reinterpret_cast<uintptr_t>(handle), std::move(w));
    // The handler gets param itself in lParam, with no CREATESTRUCTW around it. An answer of -1
    // refuses the window, which is then destroyed in the usual way, messages included.
    if (SendMessageW(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(param)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    return handle;
}

// A call for a window already being destroyed returns TRUE and does nothing more.
BOOL WINAPI DestroyWindow(HWND window) {
    Wnd* w = WinFind(window);
    if (!w)
        return FALSE;
    DestroyTree(w);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND window) {
    return WinFind(window, false) ? TRUE : FALSE;
}

HWND WINAPI GetParent(HWND window) {
    Wnd* w = WinFind(window);
    if (!w)
        return nullptr;
    // For a top-level window this is the owner, which may be null.
    return w->parent ? w->parent : w->owner;
}

HWND WINAPI GetWindow(HWND window, UINT relation) {
    Wnd* w = WinFind(window);
    if (!w)
        return nullptr;
    if (relation == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (relation == GW_OWNER)
        return w->owner;
    // The remaining relations are between children of one parent, so a top-level window gets null.
    Wnd* p = w->parent ? WinFind(w->parent, false) : nullptr;
    if (!p)
        return nullptr;
    // The front of the list is the top of the z-order: next goes down and previous goes up.
    const auto& list = p->children;
    auto it = std::find(list.begin(), list.end(), window);
    switch (relation) {
    case GW_HWNDFIRST:
        return list.front();
    case GW_HWNDLAST:
        return list.back();
    case GW_HWNDNEXT:
        return it + 1 < list.end() ? *(it + 1) : nullptr;
    case GW_HWNDPREV:
        return it > list.begin() ? *(it - 1) : nullptr;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HWND WINAPI GetTopWindow(HWND window) {
    if (!window) {
        // Top-level windows keep no z-order of their own here; the oldest one is given.
        for (auto& [h, w] : State().windows)
            if (!w->parent && !w->destroying)
                return w->self;
        return nullptr;
    }
    return GetWindow(window, GW_CHILD);
}

// Returns the oldest top-level window that fits. The class is compared without regard to case, the
// title exactly, and a null argument fits everything.
HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR title) {
    for (auto& [h, w] : State().windows) {
        if (w->parent || w->destroying)
            continue;
        if (className && !PlatEqualNoCase(w->className, ClassNameOf(className)))
            continue;
        if (title && w->text != PlatWide(title))
            continue;
        return w->self;
    }
    return nullptr;
}

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
    Wnd* p = WinFind(parent);
    if (!p || !proc)
        return FALSE;
    // The callback may destroy or reorder windows, so the loop runs over a copy and skips children
    // that are gone.
    for (HWND c : std::vector<HWND>(p->children)) {
        if (!WinFind(c, false))
            continue;
        if (!proc(c, param))
            return TRUE;
        EnumChildWindows(c, proc, param);
    }
    return TRUE;
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index) {
    Wnd* w = WinFind(window);
    if (!w)
        return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_ID:
        return w->id;
    case GWL_STYLE:
        // Goes through a signed 32-bit value, as a LONG would: in a 64-bit build a style with the
        // top bit set, such as WS_POPUP, comes back negative.
        return static_cast<LONG_PTR>(static_cast<int32_t>(w->style));
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(static_cast<int32_t>(w->exStyle));
    case GWLP_USERDATA:
        return w->userData;
    }
    // These indexes mean something only for a dialog; for another window they end in
    // ERROR_INVALID_INDEX.
    if (w->dialog) {
        switch (index) {
        case DWLP_MSGRESULT:
            return w->msgResult;
        case DWLP_DLGPROC:
            return reinterpret_cast<LONG_PTR>(w->dlgProc);
        case DWLP_USER:
            return w->dlgUser;
        }
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

// The previous value is read through GetWindowLongPtrW before the change, so both functions give
// it in the same form.
LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
    Wnd* w = WinFind(window);
    if (!w)
        return 0;
    LONG_PTR old = GetWindowLongPtrW(window, index);
    switch (index) {
    case GWLP_WNDPROC:
        // SendMessageW calls the procedure without testing it, so a null one must not get in.
        if (!value) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // The caller keeps the old procedure and hands it to CallWindowProcW for what it does not
        // handle itself.
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_HINSTANCE:
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWLP_ID:
        w->id = static_cast<int>(value);
        return old;
    case GWL_STYLE:
        // Only the bits change: no message, repaint or move of the focus follows, unlike with
        // ShowWindow and EnableWindow.
        w->style = static_cast<DWORD>(value);
        return old;
    case GWL_EXSTYLE:
        w->exStyle = static_cast<DWORD>(value);
        return old;
    case GWLP_USERDATA:
        w->userData = value;
        return old;
    }
    if (w->dialog) {
        switch (index) {
        case DWLP_MSGRESULT:
            w->msgResult = value;
            return old;
        case DWLP_DLGPROC:
            w->dlgProc = reinterpret_cast<DLGPROC>(value);
            return old;
        case DWLP_USER:
            w->dlgUser = value;
            return old;
        }
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

int WINAPI GetDlgCtrlID(HWND window) {
    Wnd* w = WinFind(window);
    return w && w->parent ? w->id : 0;
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
    Wnd* d = WinFind(dialog);
    if (!d)
        return nullptr;
    // Looks at direct children only; where several share an id, the first in the list wins.
    for (HWND c : d->children)
        if (Wnd* w = WinFind(c, false); w && w->id == id)
            return c;
    SetLastError(1421); // ERROR_CONTROL_ID_NOT_FOUND
    return nullptr;
}

BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text) {
    if (!WinFind(window))
        return FALSE;
    // Sent as a message so that a control can handle its text itself; DefWindowProcW stores it for
    // windows that do not.
    return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int WINAPI GetWindowTextW(HWND window, LPWSTR text, int size) {
    if (!WinFind(window) || !text || size <= 0)
        return 0;
    return static_cast<int>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(size),
                                         reinterpret_cast<LPARAM>(text)));
}

int WINAPI GetWindowTextLengthW(HWND window) {
    if (!WinFind(window))
        return 0;
    return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int size) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        // A missing control leaves an empty string and not whatever the buffer held.
        if (text && size > 0)
            text[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(item, text, size));
}

LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam,
                                   LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return FALSE;
    SendMessageW(item, BM_SETCHECK, check, 0);
    // TRUE means only that the control exists, whatever it made of the message.
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    // A missing control and an unchecked one both give 0.
    return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
    Wnd* w = WinFind(window);
    if (!w)
        return FALSE;
    const BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable)
        w->style &= ~static_cast<DWORD>(WS_DISABLED);
    else
        w->style |= WS_DISABLED;
    // True only for a real change: a disabled window (1) being enabled (!enable is 0) differs,
    // while enabling an enabled one (0 and 0) does not, and then nothing is sent.
    if (wasDisabled != !enable) {
        w->needsPaint = true;
        // A disabled window gets no keys, so the focus goes to none. Only the window itself is
        // tested, not those within it.
        if (!enable && State().focus == window)
            ChangeFocus(nullptr);
        SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    }
    // The answer is the state before the call: TRUE when the window was disabled.
    return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND window) {
    Wnd* w = WinFind(window);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL WINAPI ShowWindow(HWND window, int command) {
    Wnd* w = WinFind(window);
    if (!w)
        return FALSE;
    const BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    // Every command but SW_HIDE simply shows the window; minimized and maximized are not told
    // apart.
    SetShown(window, command != SW_HIDE, true);
    return wasVisible;
}

BOOL WINAPI IsWindowVisible(HWND window) {
    Wnd* w = WinFind(window, false);
    return w && Shown(w) ? TRUE : FALSE;
}

HWND WINAPI SetFocus(HWND window) {
    HWND old = State().focus;
    // Null is the answer for an unknown window, but also when no window had the focus before.
    if (window && !WinFind(window))
        return nullptr;
    ChangeFocus(window);
    return old;
}

HWND WINAPI GetFocus() {
    return State().focus;
}

HWND WINAPI GetActiveWindow() {
    // An open modal dialog comes first, wherever the focus is; otherwise it is the top-level
    // window around the focus.
    if (HWND modal = WinTopModal())
        return modal;
    for (Wnd* w = WinFind(State().focus, false); w;
         w = w->parent ? WinFind(w->parent, false) : nullptr)
        if (!w->parent)
            return w->self;
    return nullptr;
}

HWND WINAPI SetCapture(HWND window) {
    HWND old = State().capture;
    // Null or an unknown window ends the capture.
    State().capture = WinFind(window) ? window : nullptr;
    return old;
}

HWND WINAPI GetCapture() {
    return State().capture;
}

BOOL WINAPI ReleaseCapture() {
    State().capture = nullptr;
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND window, RECT* rect) {
    Wnd* w = WinFind(window);
    if (!w || !rect)
        return FALSE;
    const SIZE size = WinClientSize(w);
    *rect = RECT{0, 0, size.cx, size.cy};
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND window, POINT* point) {
    Wnd* w = WinFind(window);
    if (!w || !point)
        return FALSE;
    // Each rectangle is relative to its parent, so the offsets add up: in a control at 10,20 on a
    // dialog at 100,50 the point 0,0 becomes 110,70. The client area is taken to begin at the
    // window's corner.
    for (; w; w = w->parent ? WinFind(w->parent, false) : nullptr) {
        point->x += w->rect.left;
        point->y += w->rect.top;
    }
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND window, POINT* point) {
    POINT origin{0, 0};
    // Takes the screen position of the client corner and subtracts it: with a corner at 110,70 the
    // point 115,75 becomes 5,5.
    if (!point || !ClientToScreen(window, &origin))
        return FALSE;
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND window, RECT* rect) {
    Wnd* w = WinFind(window);
    if (!w || !rect)
        return FALSE;
    POINT origin{0, 0};
    // A top-level window's rectangle is in screen coordinates already, so its origin stays 0,0.
    if (w->parent)
        ClientToScreen(w->parent, &origin);
    *rect = RECT{w->rect.left + origin.x, w->rect.top + origin.y, w->rect.right + origin.x,
                 w->rect.bottom + origin.y};
    return TRUE;
}

int WINAPI MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    // A null window stands for the screen and leaves its origin at 0,0. From a window at 110,70 to
    // one at 100,50 each point moves by 10,20, and the same shift is returned packed in two words.
    POINT a{0, 0}, b{0, 0};
    if ((from && !ClientToScreen(from, &a)) || (to && !ClientToScreen(to, &b)) || !points)
        return 0;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += a.x - b.x;
        points[i].y += a.y - b.y;
    }
    return MAKELONG(static_cast<WORD>(a.x - b.x), static_cast<WORD>(a.y - b.y));
}

BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    Wnd* w = WinFind(window);
    if (!w)
        return FALSE;
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    if (repaint)
        w->needsPaint = true;
    // Sent on every call, also when only the position changed.
    SendMessageW(window, WM_SIZE, 0, MAKELONG(static_cast<WORD>(width), static_cast<WORD>(height)));
    return TRUE;
}

BOOL WINAPI SetWindowPos(HWND window, HWND after, int x, int y, int cx, int cy, UINT flags) {
    Wnd* w = WinFind(window);
    if (!w)
        return FALSE;
    if (!(flags & SWP_NOMOVE)) {
        // Size is read before the rectangle is replaced, so a move keeps it. The size step below
        // then works from the new corner, so the two can be combined.
        const LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
        w->rect = RECT{x, y, x + width, y + height};
    }
    if (!(flags & SWP_NOSIZE))
        w->rect.right = w->rect.left + std::max(cx, 0),
        w->rect.bottom = w->rect.top + std::max(cy, 0);
    if (!(flags & SWP_NOZORDER) && w->parent) {
        Wnd* p = WinFind(w->parent, false);
        auto& list = p->children;
        // Taken out first, then put right behind after: in the list A, B, C, moving A after B
        // gives B, A, C. HWND_TOP puts it at the front, and a handle not in the list, such as
        // HWND_BOTTOM, at the end.
        list.erase(std::remove(list.begin(), list.end(), window), list.end());
        auto it = after ? std::find(list.begin(), list.end(), after) : list.end();
        if (after == HWND_TOP || it == list.end())
            list.insert(after == HWND_TOP ? list.begin() : list.end(), window);
        else
            list.insert(it + 1, window);
    }
    w->needsPaint = true;
    // Showing wins when both flags are given.
    if (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))
        SetShown(window, flags & SWP_SHOWWINDOW, false);
    return TRUE;
}

BOOL WINAPI InvalidateRect(HWND window, const RECT*, BOOL) {
    Wnd* w = WinFind(window);
    if (!w)
        return FALSE;
    // There is no update region: whatever rectangle is given, the whole window is marked. Painting
    // waits until NextPaint or UpdateWindow asks for it.
    w->needsPaint = true;
    return TRUE;
}

BOOL WINAPI UpdateWindow(HWND window) {
    Wnd* w = WinFind(window);
    if (!w)
        return FALSE;
    // Goes straight to the window, past the queue, and does not count towards the limit in
    // NextPaint.
    if (w->needsPaint && Shown(w))
        SendMessageW(window, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND window, RECT* rect, BOOL) {
    Wnd* w = WinFind(window);
    if (!w)
        return FALSE;
    // The update area is the whole window, from 0,0, or empty.
    if (rect)
        *rect = w->needsPaint
                    ? RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top}
                    : RECT{};
    return w->needsPaint ? TRUE : FALSE;
}

// ---- Messages. ----

LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Wnd* w = WinFind(window);
    if (!w)
        return 0;
    // Runs the handler before returning and also reaches a window that is being destroyed. When it
    // returns, any Wnd pointer the caller holds may be gone.
    return w->proc(window, message, wParam, lParam);
}

BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window is allowed: the message then waits for the loop itself, as DispatchMessageW
    // passes it to no window.
    if (window && !WinFind(window))
        return FALSE;
    State().queue.push_back(MSG{window, message, wParam, lParam, GetTickCount(), {}});
    return TRUE;
}

void WINAPI PostQuitMessage(int code) {
    State().quit = true;
    State().quitCode = code;
}

// Messages come in a fixed order of rank: first the queue, then a pending quit, and a paint
// request only when neither has anything to give.
BOOL WINAPI PeekMessageW(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
    WinState& s = State();
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
        if (!Matches(*it, window, first, last))
            continue;
        *msg = *it;
        if (remove & PM_REMOVE)
            s.queue.erase(it);
        return TRUE;
    }
    // A range of messages holds the quit back, but a window filter does not.
    if (s.quit && (first == 0 && last == 0)) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, GetTickCount(), {}};
        // WM_QUIT is handed out once. An inner loop that takes it has to post it again for the
        // loop around it to end too.
        if (remove & PM_REMOVE)
            s.quit = false;
        return TRUE;
    }
    if ((first == 0 && last == 0) || (WM_PAINT >= first && WM_PAINT <= last))
        return NextPaint(msg, window);
    return FALSE;
}

BOOL WINAPI GetMessageW(MSG* msg, HWND window, UINT first, UINT last) {
    // The user acts while nothing waits; a user with nothing more to do ends the wait as a
    // quit, so a loop of the program never hangs.
    for (int tries = 0; tries < 2; ++tries) {
        // WM_QUIT is still written to msg, so the loop can read the exit code from wParam after
        // the FALSE.
        if (PeekMessageW(msg, window, first, last, PM_REMOVE))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        qorv::ui::RunIdleUser(WinTopModal());
    }
    if (msg)
        *msg = MSG{nullptr, WM_QUIT, 0, 0, GetTickCount(), {}};
    return FALSE;
}

BOOL WINAPI TranslateMessage(const MSG*) {
    // Makes no WM_CHAR from a key; characters have to come into the queue as messages of their
    // own.
    return FALSE;
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
    if (!msg || !msg->hwnd)
        return 0;
    // lParam holds the timer's procedure, put there by PostDueTimers. With one, the window's own
    // procedure is not called; with null, WM_TIMER goes to the window like any other message.
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL WINAPI IsDialogMessageW(HWND dialog, MSG* msg) {
    if (!msg || !WinFind(dialog, false) || !IsAncestorOrSelf(dialog, msg->hwnd))
        return FALSE;
    // TRUE is returned either way, because the message has been dealt with here and the loop must
    // not dispatch it again.
    if (!DialogKey(dialog, *msg))
        DispatchMessageW(msg);
    return TRUE;
}

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam,
                               LPARAM lParam) {
    return proc ? proc(window, message, wParam, lParam) : 0;
}

LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Wnd* w = WinFind(window);
    if (!w)
        return 0;
    // Comes before the switch, so a message that WinBarMessage takes does not reach the defaults
    // below.
    if (LRESULT r = 0; WinBarMessage(w, message, wParam, lParam, &r))
        return r;
    switch (message) {
    case WM_SETTEXT:
        w->text = lParam ? PlatWide(reinterpret_cast<LPCWSTR>(lParam)) : u"";
        w->needsPaint = true;
        return TRUE;
    case WM_GETTEXT: {
        auto* out = reinterpret_cast<LPWSTR>(lParam);
        // A size of 0 has to be caught here, since wParam - 1 below would wrap round to a huge
        // count.
        if (!out || wParam == 0)
            return 0;
        // The size includes the terminator: with 5, "Cancel" is cut to "Canc" and 4 is returned.
        const size_t n = std::min(w->text.size(), static_cast<size_t>(wParam - 1));
        std::copy_n(w->text.begin(), n, out);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_SETFONT:
        // Only the handle is kept. The font stays with the caller: FreeTree deletes the window's
        // image but not its font.
        w->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(w->font);
    case WM_PAINT: {
        // A window that draws nothing still has to begin and end its painting, which validates it;
        // otherwise NextPaint would offer it again and again.
        PAINTSTRUCT ps{};
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    default:
        return 0;
    }
}

// Stand-in: timers run on the window system's virtual clock, when the program waits for the user.
UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (window && !WinFind(window))
        return 0;
    WinState& s = State();
    if (elapse < 10)
        elapse = 10; // USER_TIMER_MINIMUM
    // Without a window the caller's id is ignored and a fresh one is made, the first being 0x7F01,
    // so such timers do not replace one another.
    if (!window) {
        static UINT_PTR next = 0x7F00;
        id = ++next;
    }
    // Setting a timer that exists replaces its period and procedure and starts the wait anew, so
    // each pair of window and id has one entry.
    for (Timer& t : s.timers)
        if (t.window == window && t.id == id) {
            t = Timer{window, id, elapse, GetTickCount64() + elapse, proc};
            return id;
        }
    s.timers.push_back(Timer{window, id, elapse, GetTickCount64() + elapse, proc});
    // 0 would mean failure, so a window's timer with id 0 is reported as 1; it is still stored
    // under 0.
    return window ? (id ? id : 1) : id;
}

BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
    WinState& s = State();
    auto it = std::find_if(s.timers.begin(), s.timers.end(),
                           [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it == s.timers.end()) {
        SetLastError(1402); // ERROR_INVALID_TIMER_HANDLE... as the platform answers
        return FALSE;
    }
    s.timers.erase(it);
    // A tick already waiting in the queue is taken out too, so none arrives after the timer is
    // killed.
    s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(),
                                 [&](const MSG& m) {
                                     return m.message == WM_TIMER && m.hwnd == window &&
                                            m.wParam == id;
                                 }),
                  s.queue.end());
    return TRUE;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
    HCURSOR old = State().cursor;
    State().cursor = cursor;
    return old;
}

HCURSOR WINAPI GetCursor() {
    return State().cursor;
}

BOOL WINAPI GetCursorPos(POINT* point) {
    if (!point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *point = State().pointer;
    return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
    // Kept on the screen: x -5 becomes 0, and the last column is the width less one.
    State().pointer = POINT{std::clamp(x, 0, GetSystemMetrics(SM_CXSCREEN) - 1),
                            std::clamp(y, 0, GetSystemMetrics(SM_CYSCREEN) - 1)};
    return TRUE;
}

HWND WINAPI WindowFromPoint(POINT point) {
    // The deepest visible window under the point, the top child first.
    auto inside = [&](HWND h) {
        RECT r{};
        Wnd* w = WinFind(h, false);
        return w && Shown(w) && GetWindowRect(h, &r) && point.x >= r.left && point.x < r.right &&
               point.y >= r.top && point.y < r.bottom;
    };
    HWND found = nullptr;
    // The last match is kept. The windows come oldest first, so the newest of those under the
    // point counts as the top one.
    for (HWND top : qorv::ui::TopLevelWindows())
        if (inside(top))
            found = top;
    for (bool deeper = found != nullptr; deeper;) {
        deeper = false;
        // Goes one level down at a time, to the first child under the point, and stops where no
        // child holds it. found is never null inside this loop.
        for (HWND c : WinFind(found, false)->children)
            if (inside(c)) {
                found = c;
                deeper = true;
                break;
            }
    }
    return found;
}

BOOL WINAPI WaitMessage() {
    // A message that is there, or the user's next act; FALSE when the user has nothing more
    // to do and nothing came.
    WinState& s = State();
    // Ticks that are due have to be in the queue before the peek, which does not look at the
    // timers.
    qorv::ui::PostDueTimers();
    MSG msg;
    // The message is only looked at and stays for the loop that follows.
    if (s.quit || PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
        return TRUE;
    qorv::ui::RunIdleUser(WinTopModal());
    qorv::ui::PostDueTimers();
    return s.quit || PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) ? TRUE : FALSE;
}

BOOL WINAPI ValidateRect(HWND window, const RECT*) {
    Wnd* w = WinFind(window);
    if (!w)
        return FALSE;
    // Clears the mark for the whole window, whatever rectangle is given; NextPaint then passes it
    // by.
    w->needsPaint = false;
    return TRUE;
}

BOOL WINAPI OffsetRect(RECT* rect, int dx, int dy) {
    if (!rect)
        return FALSE;
    rect->left += dx, rect->right += dx, rect->top += dy, rect->bottom += dy;
    return TRUE;
}

BOOL WINAPI InflateRect(RECT* rect, int dx, int dy) {
    if (!rect)
        return FALSE;
    // Each side moves, so the width changes by twice dx: 10 to 20 with dx 3 becomes 7 to 23.
    // Negative values shrink the rectangle.
    rect->left -= dx, rect->right += dx, rect->top -= dy, rect->bottom += dy;
    return TRUE;
}

BOOL WINAPI PtInRect(const RECT* rect, POINT p) {
    // The right and bottom edges lie outside: a rectangle from 0 to 10 holds 9 but not 10.
    return rect && p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom
               ? TRUE
               : FALSE;
}

} // extern "C"

// The earliest due time of all timers, or 0 when there are none.
ULONGLONG WinNextTimerDue() {
    ULONGLONG due = 0;
    for (const Timer& t : State().timers)
        if (!due || t.due < due)
            due = t.due;
    return due;
}

namespace qorv::ui {

void PostDueTimers() {
    WinState& s = State();
    const ULONGLONG now = GetTickCount64();
    for (Timer& t : s.timers) {
        if (t.due > now)
            continue;
        // Counted from now and not from the missed time, so a late call makes up for nothing: with
        // a period of 100, due at 1000 and called at 1350, there is one tick and the next is due
        // at 1450.
        t.due = now + t.elapse;
        // At most one tick of a timer waits in the queue, so a slow program does not find a pile
        // of them.
        const bool queued = std::any_of(s.queue.begin(), s.queue.end(), [&](const MSG& m) {
            return m.message == WM_TIMER && m.hwnd == t.window && m.wParam == t.id;
        });
        if (!queued)
            s.queue.push_back(MSG{
                t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), GetTickCount(), {}});
    }
}

// Marks an act of the user and lets NextPaint start counting afresh.
void UserActed() {
    State().paintsSinceIdle = 0;
}

// A copy of the handles, oldest first, so a caller may destroy windows while going through it.
std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> out;
    for (auto& [h, w] : State().windows)
        if (!w->parent && !w->destroying)
            out.push_back(w->self);
    return out;
}

// Returns the window system to an empty state. Registered classes, the cursor and the handle
// counter are kept, so classes need no second registration and old handles do not come back to
// life.
void ResetWindows() {
    WinState& s = State();
    // An owned window may have gone with its owner earlier in the loop, hence the lookup.
    for (HWND h : TopLevelWindows())
        if (Wnd* w = WinFind(h, false))
            DestroyTree(w);
    // Cleared after the windows, because their handlers may post messages, set timers or ask to
    // quit while they are being destroyed.
    s.queue.clear();
    s.timers.clear();
    s.focus = nullptr;
    s.capture = nullptr;
    s.pointer = POINT{};
    s.quit = false;
    s.paintsSinceIdle = 0;
}

} // namespace qorv::ui

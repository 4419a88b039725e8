// The standard controls: static texts, buttons (push, check, radio, group, owner-drawn),
// edits, list boxes and combo boxes, with the state machines and notifications of the
// platform's controls.
#include "plat_util.h"
#include "window_internal.h"

#include "win/winmem.h"

#include <algorithm>

namespace {

// The button types are numbers within the masked bits, not separate flags, so they must be
// compared for equality.
DWORD ButtonType(const Wnd* w) {
    return w->style & BS_TYPEMASK;
}

// The width of a list box's sunken frame.
constexpr LONG kListFrame = 2;

bool IsOwnerDrawList(const Wnd* w) {
    return (w->style & LBS_OWNERDRAWFIXED) != 0;
}

// The texts drawn into the window since the paint log held `from` operations, joined by blanks.
std::u16string DrawnText(HWND window, size_t from) {
    const std::vector<qorv::ui::PaintOp>& log = qorv::ui::PaintLog();
    std::u16string drawn;
    for (size_t i = from; i < log.size(); ++i)
        if (log[i].kind == qorv::ui::PaintOp::Text && log[i].window == window &&
            !log[i].text.empty())
            drawn += (drawn.empty() ? u"" : u" ") + log[i].text;
    return drawn;
}

// Paints the control's face into the recording device context: its text, or for an
// owner-drawn control a WM_DRAWITEM per item to the parent.
void PaintControl(HWND window, bool ownerDraw, UINT ctlType) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window, &ps);
    Wnd* w = WinFind(window, false);
    // EndPaint is called on this path as well, so that each BeginPaint has its partner.
    if (!w || !dc) {
        EndPaint(window, &ps);
        return;
    }
    RECT client{};
    GetClientRect(window, &client);
    // The result decides what follows: when it is true the plain text below is left out, and an
    // owner-drawn control gets a second call once its items are drawn.
    const bool classic = WinPaintClassic(w, dc, false);
    // An owner-drawn control without a parent has nobody to ask and takes the plain text branch.
    if (ownerDraw && w->parent) {
        const bool list = ctlType != ODT_BUTTON;
        const int count = list ? static_cast<int>(w->entries.size()) : 1;
        // A button has one face to draw, a list box its entries, and a combo box its selected
        // entry or nothing when none is selected.
        const int shown = ctlType == ODT_COMBOBOX ? (w->cursel >= 0 ? 1 : 0) : count;
        for (int i = 0; i < shown; ++i) {
            const int item = ctlType == ODT_COMBOBOX ? w->cursel : i;
            // A list box draws the entries in view only.
            if (ctlType == ODT_LISTBOX) {
                const RECT r = WinListItemRect(w, i);
                if (r.right <= 0 || r.bottom <= 0 || r.left >= client.right ||
                    r.top >= client.bottom)
                    continue;
            }
            DRAWITEMSTRUCT di{};
            di.CtlType = ctlType;
            di.CtlID = static_cast<UINT>(w->id);
            di.itemID = list ? static_cast<UINT>(item) : 0;
            di.itemAction = ODA_DRAWENTIRE;
            // A combo box's field shows its entry selected only while it has the focus; a
            // focused list box draws its focus on one entry, the selected one (the first
            // while none is).
            const bool focused = GetFocus() == window;
            const bool focusEntry =
                ctlType != ODT_LISTBOX || item == (w->cursel >= 0 ? w->cursel : 0);
            // The selected flag has a different source for each kind: the current entry of a list
            // box, the focus of a combo box, the pressed state of a button.
            di.itemState = (ctlType == ODT_LISTBOX && item == w->cursel ? ODS_SELECTED : 0) |
                           (ctlType == ODT_COMBOBOX ? ODS_COMBOBOXEDIT : 0) |
                           (ctlType == ODT_COMBOBOX && focused ? ODS_SELECTED : 0) |
                           (w->style & WS_DISABLED ? ODS_DISABLED : 0) |
                           (focused && focusEntry ? ODS_FOCUS : 0) |
                           (!list && w->pressed ? ODS_SELECTED : 0);
            di.hwndItem = window;
            di.hDC = dc;
            // A list's row (a single column's inside the list's sunken frame, as the rows the
            // list draws itself), a combo box's selection field, a button's face.
            RECT row = ctlType == ODT_LISTBOX ? WinListItemRect(w, i) : RECT{};
            if (ctlType == ODT_LISTBOX && !(w->style & LBS_MULTICOLUMN)) {
                row.left += kListFrame;
                row.right = std::max(row.left, row.right - kListFrame);
            }
            // The combo box field is inset by 3 and stops short of the drop-down button; a field
            // height of 20 gives a bottom of 17. The maximum with 3 keeps a very small control
            // from getting a rectangle that is turned inside out.
            di.rcItem = ctlType == ODT_LISTBOX ? row
                        : ctlType == ODT_COMBOBOX
                            ? RECT{3, 3, std::max<LONG>(3, client.right - 3 - kComboButton),
                                   std::max(3, WinComboFieldHeight(w) - 3)}
                            : client;
            di.itemData = list ? static_cast<ULONG_PTR>(w->entries[item].data) : 0;
            // Marks where this item's drawing starts in the paint log, so that DrawnText picks up
            // what the parent draws for this item alone.
            const size_t logged = qorv::ui::PaintLog().size();
            SendMessageW(w->parent, WM_DRAWITEM, static_cast<WPARAM>(w->id),
                         reinterpret_cast<LPARAM>(&di));
            // The parent's handler can run arbitrary code and may destroy the control, so the
            // pointer is looked up again after the message. After the break w is null, which also
            // skips the second WinPaintClassic call.
            if (!(w = WinFind(window, false)))
                break;
            // The handler may also have removed entries, so the index is checked again before the
            // drawn text is kept with its entry.
            if (ctlType == ODT_LISTBOX && item < static_cast<int>(w->entries.size()))
                w->entries[static_cast<size_t>(item)].drawn = DrawnText(window, logged);
        }
        if (classic && w)
            WinPaintClassic(w, dc, true);
    } else if (!classic && !w->text.empty()) {
        TextOutW(dc, 0, 0, w->text.c_str(), static_cast<int>(w->text.size()));
    }
    // Needs only the window handle, so it is reached even when the control went away during its
    // painting.
    EndPaint(window, &ps);
}

// A fixed owner-drawn list asks its parent once, when it is made, how high its items are.
void MeasureItems(Wnd* w, UINT ctlType) {
    // Without a parent the item height stays as it was.
    if (!w->parent)
        return;
    MEASUREITEMSTRUCT mi{};
    mi.CtlType = ctlType;
    mi.CtlID = static_cast<UINT>(w->id);
    // The default is filled in first, so a parent that does not answer leaves a usable height
    // behind.
    mi.itemHeight = kListItemHeight;
    mi.itemWidth = static_cast<UINT>(w->rect.right - w->rect.left);
    // The handle is kept because the parent may destroy the control while it answers. For the same
    // reason a caller must look up its own Wnd pointer again before using it.
    const HWND self = w->self;
    SendMessageW(w->parent, WM_MEASUREITEM, static_cast<WPARAM>(w->id),
                 reinterpret_cast<LPARAM>(&mi));
    // A height of 0 from the parent falls back to the default. Only the height is taken over; a
    // changed width is ignored.
    if (Wnd* again = WinFind(self, false))
        again->itemHeight = mi.itemHeight > 0 ? static_cast<int>(mi.itemHeight) : kListItemHeight;
}

// Common text and paint handling of the controls.
bool CommonMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // The result is written only when the function returns true. EditProc calls this after its own
    // switch, because it treats WM_SETTEXT in its own way.
    switch (message) {
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_SETFONT:
    case WM_GETFONT:
        *result = DefWindowProcW(window, message, wParam, lParam);
        return true;
    default:
        return false;
    }
}

void UncheckOtherRadios(Wnd* w) {
    Wnd* p = w->parent ? WinFind(w->parent, false) : nullptr;
    if (!p)
        return;
    // The radio group: from the last WS_GROUP sibling at or before this one to the next.
    auto& list = p->children;
    auto self = std::find(list.begin(), list.end(), w->self);
    auto first = self;
    // The walk starts at the button itself, so a button with WS_GROUP opens its own group. With
    // children A (WS_GROUP), B, C and D (WS_GROUP), a click on C walks back to A, and the loop
    // below then covers A, B and C.
    while (first != list.begin()) {
        Wnd* f = WinFind(*first, false);
        if (f && (f->style & WS_GROUP))
            break;
        --first;
    }
    for (auto it = first; it != list.end(); ++it) {
        Wnd* s = WinFind(*it, false);
        if (!s)
            continue;
        // The first sibling usually has WS_GROUP itself, so the style ends the group only from the
        // second one on.
        if (it != first && (s->style & WS_GROUP))
            break;
        // Group members that are not radio buttons are left alone, and the parent is not told
        // about the buttons cleared here.
        if (s != w && s->className == u"Button" &&
            (ButtonType(s) == BS_AUTORADIOBUTTON || ButtonType(s) == BS_RADIOBUTTON) && s->check) {
            s->check = 0;
            s->needsPaint = true;
        }
    }
}

void ButtonClicked(HWND window) {
    Wnd* w = WinFind(window, false);
    // The one place that refuses clicks on a disabled button for BM_CLICK, the mouse and the space
    // key alike.
    if (!w || (w->style & WS_DISABLED))
        return;
    // The automatic types change their state before the parent is told, so a handler of BN_CLICKED
    // reads the new state. The other types leave the check to the parent, and a group box reports
    // nothing.
    switch (ButtonType(w)) {
    case BS_AUTOCHECKBOX:
        w->check = w->check ? 0 : 1;
        break;
    case BS_AUTO3STATE:
        // Runs 0, 1, 2 and back to 0.
        w->check = (w->check + 1) % 3;
        break;
    case BS_AUTORADIOBUTTON:
        w->check = 1;
        UncheckOtherRadios(w);
        break;
    case BS_GROUPBOX:
        return;
    default:
        break;
    }
    w->needsPaint = true;
    // Comes last because the parent's handler may destroy the button; w must not be used after it.
    WinNotifyParent(w, BN_CLICKED);
}

// Replaces the selection of an edit by the text, within the limit; false when nothing fits.
bool EditInsert(Wnd* w, const std::u16string& text) {
    // The selection may run backwards or reach past a text that has since become shorter, so its
    // ends are clamped and put in order. With "hello", a selection from 4 to 1 and the text "X",
    // the result is "hXo" with the caret at 2.
    const int len = static_cast<int>(w->text.size());
    int a = std::clamp(std::min(w->selStart, w->selEnd), 0, len);
    int b = std::clamp(std::max(w->selStart, w->selEnd), 0, len);
    std::u16string next = w->text.substr(0, a) + text + w->text.substr(b);
    // A limit of 0 means none was set, and the largest allowed length applies.
    const int limit = w->limit > 0 ? w->limit : 0x7FFFFFFE;
    // The text goes in whole or not at all; WM_PASTE therefore shortens it beforehand. An empty
    // text is let through even when the edit is over its limit, so deleting still works.
    if (static_cast<int>(next.size()) > limit && !text.empty())
        return false;
    w->text = std::move(next);
    // The caret ends up behind the inserted text. Setting the modified flag and telling the parent
    // are left to the caller.
    w->selStart = w->selEnd = a + static_cast<int>(text.size());
    w->needsPaint = true;
    return true;
}

// Serves list boxes and combo boxes alike, as their messages differ in number but hardly in
// meaning. `combo` picks the error value and keeps the combo box's own text in step with its
// selection.
LRESULT ListMessage(Wnd* w, UINT message, WPARAM wParam, LPARAM lParam, bool combo) {
    const int count = static_cast<int>(w->entries.size());
    // Converts the string in lParam when a case asks for it. A null pointer or an integer resource
    // value gives an empty text.
    auto text = [&]() {
        return lParam && !IS_INTRESOURCE(reinterpret_cast<LPCWSTR>(lParam))
                   ? PlatWide(reinterpret_cast<LPCWSTR>(lParam))
                   : std::u16string();
    };
    const LRESULT err = combo ? CB_ERR : LB_ERR;
    // wParam is read as a signed number because callers pass -1 for "none" or "at the end".
    const int index = static_cast<int>(static_cast<intptr_t>(wParam));
    switch (message) {
    case LB_ADDSTRING:
    case CB_ADDSTRING:
        w->entries.push_back(ListEntry{text(), 0, {}});
        w->needsPaint = true;
        // The count was taken before the entry went in, so it is the index of the new entry.
        return count;
    case LB_INSERTSTRING:
    case CB_INSERTSTRING: {
        if (index > count)
            return err;
        // A negative index appends. An index equal to the count is allowed and does the same.
        const int at = index < 0 ? count : index;
        w->entries.insert(w->entries.begin() + at, ListEntry{text(), 0, {}});
        // Keeps the same entry selected: with entry 2 selected, an insertion at 1 moves the
        // selection to 3. A selection of -1 stays, since the position is at least 0.
        if (w->cursel >= at)
            ++w->cursel;
        return at;
    }
    case LB_DELETESTRING:
    case CB_DELETESTRING:
        if (index < 0 || index >= count)
            return err;
        w->entries.erase(w->entries.begin() + index);
        // Deleting the selected entry leaves no selection, and deleting one before it shifts the
        // index: 3 becomes 2 when entry 1 goes.
        if (w->cursel == index)
            w->cursel = -1;
        else if (w->cursel > index)
            --w->cursel;
        // Returns the number of entries left.
        return count - 1;
    case LB_RESETCONTENT:
    case CB_RESETCONTENT:
        w->entries.clear();
        w->cursel = -1;
        if (combo)
            w->text.clear();
        w->needsPaint = true;
        return 0;
    case LB_SETCURSEL:
    case CB_SETCURSEL:
        // An index out of range also drops the current selection, besides returning the error.
        if (index < -1 || index >= count) {
            w->cursel = -1;
            return err;
        }
        w->cursel = index;
        // A combo box carries the text of its selected entry as its own window text. No
        // notification is sent for a selection set by message.
        if (combo)
            w->text = index >= 0 ? w->entries[index].text : u"";
        w->needsPaint = true;
        // Clearing with -1 returns the error value although it has worked.
        return index < 0 ? err : index;
    case LB_GETCURSEL:
    case CB_GETCURSEL:
        return w->cursel;
    case LB_GETCOUNT:
    case CB_GETCOUNT:
        return count;
    case LB_GETTEXT:
    case CB_GETLBTEXT: {
        if (index < 0 || index >= count || !lParam)
            return err;
        // No buffer size comes with the message, so the caller must provide room for the text and
        // its final zero; the text length message gives the size without that zero.
        const std::u16string& t = w->entries[index].text;
        auto* out = reinterpret_cast<LPWSTR>(lParam);
        std::copy(t.begin(), t.end(), out);
        out[t.size()] = 0;
        return static_cast<LRESULT>(t.size());
    }
    case LB_GETTEXTLEN:
    case CB_GETLBTEXTLEN:
        // The terminating zero is not counted.
        return index < 0 || index >= count ? err
                                           : static_cast<LRESULT>(w->entries[index].text.size());
    case LB_GETITEMDATA:
    case CB_GETITEMDATA:
        return index < 0 || index >= count ? err : w->entries[index].data;
    case LB_SETITEMDATA:
    case CB_SETITEMDATA:
        if (index < 0 || index >= count)
            return err;
        w->entries[index].data = lParam;
        return 0;
    // A message for list boxes alone; a combo box answers with its error value.
    case LB_SETCOLUMNWIDTH:
        if (combo)
            return err;
        w->columnWidth = static_cast<int>(wParam);
        w->needsPaint = true;
        return 0;
    case LB_FINDSTRINGEXACT:
    case CB_FINDSTRINGEXACT: {
        const std::u16string wanted = text();
        for (int i = 0; i < count; ++i) {
            // The search starts behind the given index and wraps around: with 4 entries and index
            // 2 it tries 3, 0, 1, 2. With -1 it starts at the first entry. Whole texts are
            // compared, without regard to case.
            const int at = (index + 1 + i) % count;
            if (PlatEqualNoCase(w->entries[at].text, wanted))
                return at;
        }
        return err;
    }
    default:
        return err;
    }
}

} // namespace

LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT r = 0;
    if (CommonMessage(window, message, wParam, lParam, &r))
        return r;
    if (message == WM_PAINT) {
        PaintControl(window, false, 0);
        return 0;
    }
    // Without SS_NOTIFY the text is transparent to the mouse, so clicks on it go to the window
    // beneath.
    if (message == WM_NCHITTEST) {
        Wnd* w = WinFind(window, false);
        return w && (w->style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Wnd* w = WinFind(window);
    if (!w)
        return 0;
    LRESULT r = 0;
    if (CommonMessage(window, message, wParam, lParam, &r))
        return r;
    switch (message) {
    case BM_GETCHECK:
        return w->check;
    case BM_SETCHECK:
        // These types have no check mark, so the message leaves their state alone.
        if (ButtonType(w) == BS_PUSHBUTTON || ButtonType(w) == BS_DEFPUSHBUTTON ||
            ButtonType(w) == BS_OWNERDRAW || ButtonType(w) == BS_GROUPBOX)
            return 0;
        // The third state is accepted by three-state buttons alone; on the others it turns into
        // unchecked. Other radio buttons of the group are not cleared here, which happens only on
        // a click.
        w->check = static_cast<int>(wParam) == BST_INDETERMINATE &&
                           (ButtonType(w) == BS_3STATE || ButtonType(w) == BS_AUTO3STATE)
                       ? BST_INDETERMINATE
                       : (wParam == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED);
        w->needsPaint = true;
        return 0;
    case BM_GETSTATE:
        // The check state sits in the lowest bits, with 4 added while pressed and 8 while focused;
        // a checked, focused button gives 1 | 8 = 9.
        return w->check | (w->pressed ? 0x4 : 0) | (GetFocus() == window ? 0x8 : 0);
    case BM_SETSTATE:
        w->pressed = wParam != 0;
        w->needsPaint = true;
        return 0;
    case BM_CLICK:
        ButtonClicked(window);
        return 0;
    case WM_GETDLGCODE:
        // The dialog code tells a dialog which push button is currently the default one.
        if (ButtonType(w) == BS_PUSHBUTTON || ButtonType(w) == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON |
                   (ButtonType(w) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        return DLGC_BUTTON;
    case WM_LBUTTONDOWN:
        if (w->style & WS_DISABLED)
            return 0;
        // Set before the focus moves, because SetFocus can run handlers of other windows; w is not
        // used after it.
        w->pressed = true;
        SetFocus(window);
        return 0;
    case WM_LBUTTONUP:
        // A release counts as a click only if the press also landed on this button.
        if (!w->pressed)
            return 0;
        // Cleared before the click is handled, since the parent may destroy the button during its
        // notification.
        w->pressed = false;
        ButtonClicked(window);
        return 0;
    case WM_KEYDOWN:
        // Space works like the mouse button: it presses on key down, and the click follows on key
        // up.
        if (wParam == VK_SPACE && !(w->style & WS_DISABLED))
            w->pressed = true;
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && w->pressed) {
            w->pressed = false;
            ButtonClicked(window);
        }
        return 0;
    case WM_PAINT:
        PaintControl(window, ButtonType(w) == BS_OWNERDRAW, ODT_BUTTON);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Wnd* w = WinFind(window);
    if (!w)
        return 0;
    switch (message) {
    case WM_SETTEXT:
        // The text is stored first, then caret, scroll position and modified flag go back to their
        // start, so a parent told of the change finds the edit in its final state.
        DefWindowProcW(window, message, wParam, lParam);
        w->selStart = w->selEnd = 0;
        w->firstLine = 0;
        w->modified = false;
        // A single-line edit reports a text set by its owner as a change, as a typed one.
        if (!(w->style & ES_MULTILINE))
            WinNotifyParent(w, EN_CHANGE);
        return TRUE;
    case EM_SETREADONLY:
        if (wParam)
            w->style |= ES_READONLY;
        else
            w->style &= ~static_cast<DWORD>(ES_READONLY);
        w->needsPaint = true;
        return TRUE;
    case EM_GETLINECOUNT:
        return WinEditLineCount(w);
    case EM_GETFIRSTVISIBLELINE:
        return (w->style & ES_MULTILINE) ? w->firstLine : 0;
    // Both messages end in a relative move `by`: EM_LINESCROLL brings it in lParam, and WM_VSCROLL
    // derives it from the scroll code.
    case EM_LINESCROLL:
    case WM_VSCROLL: {
        // Only a multi-line edit scrolls, and never past its last line.
        if (!(w->style & ES_MULTILINE))
            return FALSE;
        const int page = WinEditVisibleLines(w);
        int by = static_cast<int>(lParam);
        if (message == WM_VSCROLL) {
            switch (LOWORD(wParam)) {
            case SB_LINEUP:
                by = -1;
                break;
            case SB_LINEDOWN:
                by = 1;
                break;
            case SB_PAGEUP:
                by = -page;
                break;
            case SB_PAGEDOWN:
                by = page;
                break;
            case SB_TOP:
                by = -w->firstLine;
                break;
            // Deliberately too far: the clamp below turns it into the last possible first line.
            case SB_BOTTOM:
                by = WinEditLineCount(w);
                break;
            // Other scroll codes, such as thumb movement, leave the position alone.
            default:
                return 0;
            }
        }
        const int last = std::max(0, WinEditLineCount(w) - page);
        const int first = std::clamp(w->firstLine + by, 0, std::max(last, 0));
        if (first != w->firstLine) {
            w->firstLine = first;
            w->needsPaint = true;
        }
        return message == EM_LINESCROLL ? TRUE : 0;
    }
    case EM_LIMITTEXT:
        // A value of 0 lifts the limit. Text already in the edit is not shortened.
        w->limit = static_cast<int>(wParam);
        return 0;
    case EM_GETMODIFY:
        return w->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        w->modified = wParam != 0;
        return 0;
    case EM_GETLIMITTEXT:
        return w->limit > 0 ? w->limit : 0x7FFFFFFE;
    case EM_SETPASSWORDCHAR:
        w->passwordChar = static_cast<WCHAR>(wParam);
        // The style bit follows the character, and a character of 0 shows the text in the clear
        // again.
        if (w->passwordChar)
            w->style |= ES_PASSWORD;
        else
            w->style &= ~static_cast<DWORD>(ES_PASSWORD);
        w->needsPaint = true;
        return 0;
    case EM_GETPASSWORDCHAR:
        // An edit that has the password style but was given no character uses an asterisk, the
        // same fallback as in WM_PAINT.
        return (w->style & ES_PASSWORD) ? (w->passwordChar ? w->passwordChar : u'*') : 0;
    case WM_PASTE: {
        if (w->style & (WS_DISABLED | ES_READONLY))
            return 0;
        std::u16string text;
        if (OpenClipboard(window)) {
            if (HANDLE data = GetClipboardData(CF_UNICODETEXT))
                if (const auto* p = static_cast<const char16_t*>(GlobalLock(data))) {
                    // The text is copied while the memory is locked and the clipboard open,
                    // because the pointer must not be used after that.
                    text = p;
                    GlobalUnlock(data);
                }
            CloseClipboard();
        }
        // A single-line edit takes the first line only: "ab\r\ncd" pastes as "ab".
        if (!(w->style & ES_MULTILINE)) {
            const size_t cut = text.find_first_of(u"\r\n");
            if (cut != std::u16string::npos)
                text.resize(cut);
        }
        // As much of the text as the limit leaves room for goes in; a cut tells the parent.
        const int len = static_cast<int>(w->text.size());
        const int a = std::clamp(w->selStart, 0, len), b = std::clamp(w->selEnd, 0, len);
        const int chosen = a < b ? b - a : a - b;
        const int limit = w->limit > 0 ? w->limit : 0x7FFFFFFE;
        // The selected text is about to be replaced, so its length counts as free. With a limit of
        // 10, a text of 8 and 3 selected, the room is 10 - 5 = 5.
        const size_t room = static_cast<size_t>(std::max(0, limit - (len - chosen)));
        if (text.size() > room) {
            text.resize(room);
            WinNotifyParent(w, EN_MAXTEXT);
        }
        // When there is no room at all the text is empty here, and the selection is kept instead
        // of being deleted.
        if (text.empty() || !EditInsert(w, text))
            return 0;
        w->modified = true;
        WinNotifyParent(w, EN_UPDATE);
        // A handler of EN_UPDATE may have destroyed the edit, so it is looked up before the second
        // notification.
        if (WinFind(window, false))
            WinNotifyParent(w, EN_CHANGE);
        return 0;
    }
    case EM_SETSEL: {
        const int len = static_cast<int>(w->text.size());
        int a = static_cast<int>(static_cast<intptr_t>(wParam));
        int b = static_cast<int>(lParam);
        // A start of -1 drops the selection and leaves the caret at its end.
        if (a == -1) {
            w->selStart = w->selEnd;
            return 0;
        }
        // A negative end means the end of the text, so 0 and -1 together select everything. The
        // start may lie behind the end, which EditInsert sorts out.
        if (b < 0 || b > len)
            b = len;
        w->selStart = std::clamp(a, 0, len);
        w->selEnd = b;
        return 0;
    }
    case EM_GETSEL:
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(w->selStart);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(w->selEnd);
        // The return value holds 16 bits for each end; positions above 65535 come through whole
        // only by way of the two pointers.
        return MAKELONG(static_cast<WORD>(w->selStart), static_cast<WORD>(w->selEnd));
    case WM_CHAR: {
        // A read-only edit keeps its text against every key (its owner sets it).
        if (w->style & (WS_DISABLED | ES_READONLY))
            return 0;
        const char16_t c = static_cast<char16_t>(wParam);
        if (c == VK_BACK) {
            // With nothing selected, backspace selects the unit before the caret and then deletes
            // it like a selection. At the start of the text nothing is selected, and the length
            // check below ends the message quietly.
            if (w->selStart == w->selEnd && w->selStart > 0)
                --w->selStart;
            const size_t before = w->text.size();
            EditInsert(w, u"");
            if (w->text.size() == before)
                return 0; // nothing was deleted: no change to report
        } else if (c == VK_RETURN && (w->style & ES_MULTILINE)) {
            // A line break is two characters and counts as two against the limit.
            if (!EditInsert(w, u"\r\n"))
                return 0;
        } else if (c >= 0x20) {
            // A number edit accepts the digits 0 to 9 and ignores other typed characters.
            if ((w->style & ES_NUMBER) && (c < u'0' || c > u'9'))
                return 0;
            if (!EditInsert(w, std::u16string(1, c)))
                return 0;
        } else {
            // Remaining control characters are dropped, among them Tab, and Enter in a single-line
            // edit.
            return 0;
        }
        // Reached only after the text has changed. The parent hears EN_UPDATE first, then
        // EN_CHANGE if the edit still exists.
        w->modified = true;
        WinNotifyParent(w, EN_UPDATE);
        if (!WinFind(window, false))
            return 0;
        WinNotifyParent(w, EN_CHANGE);
        return 0;
    }
    case WM_GETDLGCODE: {
        // A multi-line edit takes Enter only when it keeps line breaks typed; Tab and Esc stay
        // the dialog's.
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        const bool ownsKey = (w->style & ES_MULTILINE) &&
                             !(key && key->message == WM_KEYDOWN &&
                               (key->wParam == VK_TAB || key->wParam == VK_ESCAPE ||
                                (key->wParam == VK_RETURN && !(w->style & ES_WANTRETURN))));
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (ownsKey ? DLGC_WANTALLKEYS : 0);
    }
    case WM_SETFOCUS:
        WinNotifyParent(w, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        WinNotifyParent(w, EN_KILLFOCUS);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(window, &ps);
        // The mask has as many characters as the text, and the text itself stays unchanged.
        const std::u16string shown =
            (w->style & ES_PASSWORD)
                ? std::u16string(w->text.size(), w->passwordChar ? w->passwordChar : u'*')
                : w->text;
        if (dc && !WinPaintClassic(w, dc, false) && !shown.empty())
            TextOutW(dc, 0, 0, shown.c_str(), static_cast<int>(shown.size()));
        EndPaint(window, &ps);
        return 0;
    }
    }
    LRESULT r = 0;
    if (CommonMessage(window, message, wParam, lParam, &r))
        return r;
    return DefWindowProcW(window, message, wParam, lParam);
}

namespace {

// The list box's selection moved to `row` by the user: brought into view and reported.
void ListSelect(Wnd* w, int row) {
    // Done even when the row is already selected, so choosing an entry that was scrolled out of
    // view brings it back.
    WinListShow(w, row);
    if (row == w->cursel)
        return;
    w->cursel = row;
    w->needsPaint = true;
    // The notification comes last, as the parent may destroy the list during it. Callers that go
    // on must look the window up again.
    if (w->style & LBS_NOTIFY)
        WinNotifyParent(w, LBN_SELCHANGE);
}

// A list box's own scroll bar moved: by a line (an entry, or a column of a multi-column list),
// a page of them, to an end, or to the thumb's position.
void ListScroll(Wnd* w, WPARAM wParam) {
    const bool multi = (w->style & LBS_MULTICOLUMN) != 0;
    const int rows = WinListRows(w);
    // topIndex counts entries, so a column is worth `rows` of them. With 5 rows and 3 columns
    // shown, a line is 5 entries and a page 15.
    const int line = multi ? rows : 1;
    const int page = multi ? WinListColumnsShown(w) * rows : rows;
    const int count = static_cast<int>(w->entries.size());
    int top = w->topIndex;
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        top -= line;
        break;
    case SB_LINEDOWN:
        top += line;
        break;
    case SB_PAGEUP:
        top -= page;
        break;
    case SB_PAGEDOWN:
        top += page;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // The thumb position counts lines, so it is scaled to entries: position 4 in a list with 5
        // rows per column gives entry 20.
        top = static_cast<int16_t>(HIWORD(wParam)) * line;
        break;
    case SB_TOP:
        top = 0;
        break;
    case SB_BOTTOM:
        top = count;
        break;
    default:
        return;
    }
    // The target is not clamped here: a line up from entry 0 passes on a negative value, and
    // SB_BOTTOM passes the count.
    WinListSetTop(w, top);
}

} // namespace

LRESULT ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Wnd* w = WinFind(window);
    if (!w)
        return 0;
    if (message == WM_CREATE) {
        // Its scroll bars show only while its entries do not fit.
        w->barsWanted = w->style & (WS_HSCROLL | WS_VSCROLL);
        w->style &= ~static_cast<DWORD>(WS_HSCROLL | WS_VSCROLL);
        if (IsOwnerDrawList(w))
            MeasureItems(w, ODT_LISTBOX);
        // Looked up again because MeasureItems sends a message to the parent. The bars are worked
        // out after it, once the item height is settled.
        if ((w = WinFind(window, false)))
            WinListUpdateBars(w);
        return 0;
    }
    // These two messages lie inside the range handed to ListMessage below, which does not know
    // them and would return an error, so they are taken out first.
    switch (message) {
    case LB_GETTOPINDEX:
        return w->topIndex;
    case LB_SETTOPINDEX: {
        const int index = static_cast<int>(static_cast<intptr_t>(wParam));
        if (index < 0 || index >= static_cast<int>(w->entries.size()))
            return LB_ERR;
        WinListSetTop(w, index);
        return 0;
    }
    default:
        break;
    }
    if (message >= LB_ADDSTRING && message <= LB_FINDSTRINGEXACT) {
        // The entries are changed first. The scroll position and bars are then brought up to date
        // from the new state, and the result of the change is what the caller gets.
        const LRESULT r = ListMessage(w, message, wParam, lParam, false);
        switch (message) {
        case LB_RESETCONTENT:
            // With no entries left the old top would point past the end, so it is reset before the
            // bars are worked out.
            w->topIndex = 0;
            WinListUpdateBars(w);
            break;
        case LB_ADDSTRING:
        case LB_INSERTSTRING:
        case LB_DELETESTRING:
        case LB_SETCOLUMNWIDTH:
            WinListUpdateBars(w);
            break;
        case LB_SETCURSEL:
            // The program's choice is brought into view, as the user's is.
            WinListShow(w, w->cursel);
            break;
        default:
            break;
        }
        return r;
    }
    switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
        // Its own bar: horizontal for a multi-column list, vertical for a single column.
        if (!lParam && (message == WM_HSCROLL) == ((w->style & LBS_MULTICOLUMN) != 0))
            ListScroll(w, wParam);
        return 0;
    case WM_LBUTTONDOWN: {
        if (w->style & WS_DISABLED)
            return 0;
        SetFocus(window);
        // Moving the focus can run handlers that destroy the list.
        if (!(w = WinFind(window, false)))
            return 0;
        // The coordinates are signed 16-bit values: 0xFFFF must become -1, not 65535.
        const int row = WinListItemAt(
            w, POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))});
        // A click beside the entries gives a negative row and leaves the selection as it was.
        if (row >= 0)
            ListSelect(w, row);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        // The second click of a double-click on an entry: it stays selected, and the parent is
        // told of the double-click.
        if (w->style & WS_DISABLED)
            return 0;
        const int row = WinListItemAt(
            w, POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))});
        if (row < 0)
            return 0;
        // The first click has normally selected this row already, in which case no second
        // LBN_SELCHANGE is sent.
        ListSelect(w, row);
        if ((w = WinFind(window, false)) && (w->style & LBS_NOTIFY))
            WinNotifyParent(w, LBN_DBLCLK);
        return 0;
    }
    case WM_KEYDOWN: {
        // The arrow keys move the selection an entry at a time (from none to the first); in
        // a multi-column list left and right move it a column where there is one, and Home
        // and End to the ends.
        const int count = static_cast<int>(w->entries.size());
        if ((w->style & WS_DISABLED) || count == 0)
            return 0;
        // Left and right move by one column, which is a full set of rows. In a single-column list
        // the step is 1, so they act like up and down.
        const int step = (w->style & LBS_MULTICOLUMN) ? WinListRows(w) : 1;
        const int at = w->cursel;
        int row = -1;
        switch (wParam) {
        case VK_UP:
            row = at < 0 ? 0 : at - 1;
            break;
        case VK_DOWN:
            row = at < 0 ? 0 : at + 1;
            break;
        case VK_LEFT:
            // With 5 rows per column, left from entry 7 goes to 2, while entry 3 is in the first
            // column and stays.
            row = at < 0 ? 0 : at >= step ? at - step : at;
            break;
        case VK_RIGHT:
            // With 12 entries and 5 rows, right from 6 goes to 11, while from 8 it would reach 13,
            // so the selection stays.
            row = at < 0 ? 0 : at + step < count ? at + step : at;
            break;
        case VK_HOME:
            row = 0;
            break;
        case VK_END:
            row = count - 1;
            break;
        default:
            return 0;
        }
        // Up from the first entry gives -1 and is clamped to 0, and down from the last stays
        // there. ListSelect then reports nothing, as the row is unchanged.
        ListSelect(w, std::clamp(row, 0, count - 1));
        return 0;
    }
    case WM_PAINT:
        PaintControl(window, IsOwnerDrawList(w), ODT_LISTBOX);
        return 0;
    }
    LRESULT r = 0;
    if (CommonMessage(window, message, wParam, lParam, &r))
        return r;
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Wnd* w = WinFind(window);
    if (!w)
        return 0;
    // The message is not used up here: it goes on to the default procedure at the end.
    if (message == WM_CREATE && (w->style & CBS_OWNERDRAWFIXED))
        MeasureItems(w, ODT_COMBOBOX);
    // The two drop-down messages lie within the number range of the list messages but concern the
    // box itself, so they are kept for the switch below.
    if (message >= CB_ADDSTRING && message <= CB_FINDSTRINGEXACT && message != CB_SHOWDROPDOWN &&
        message != CB_GETDROPPEDSTATE)
        return ListMessage(w, message, wParam, lParam, true);
    switch (message) {
    case CB_GETDROPPEDSTATE:
        return w->dropped ? TRUE : FALSE;
    case CB_SHOWDROPDOWN:
        // The parent is told only when the state really changes, so asking twice for an open list
        // sends one CBN_DROPDOWN. The new state is stored before the notification.
        if (static_cast<bool>(wParam) != w->dropped) {
            w->dropped = wParam != 0;
            WinNotifyParent(w, w->dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
        }
        return TRUE;
    case WM_KEYDOWN: {
        // A closed combo box steps its selection with the arrow keys, up and left back, down
        // and right on, Home and End to the ends, and tells its parent of each change.
        const int count = static_cast<int>(w->entries.size());
        if ((w->style & WS_DISABLED) || count == 0)
            return 0;
        const int at = w->cursel;
        int row = at;
        switch (wParam) {
        case VK_UP:
        case VK_LEFT:
            // From no selection, either direction starts at the first entry.
            row = at < 0 ? 0 : at - 1;
            break;
        case VK_DOWN:
        case VK_RIGHT:
            row = at < 0 ? 0 : at + 1;
            break;
        case VK_HOME:
            row = 0;
            break;
        case VK_END:
            row = count - 1;
            break;
        default:
            return 0;
        }
        row = std::clamp(row, 0, count - 1);
        // At the ends the clamped row equals the old one, and no change is reported. Otherwise
        // selection and text are both updated before the parent hears of it, so its handler reads
        // matching values.
        if (row != at) {
            w->cursel = row;
            w->text = w->entries[static_cast<size_t>(row)].text;
            w->needsPaint = true;
            WinNotifyParent(w, CBN_SELCHANGE);
        }
        return 0;
    }
    case WM_PAINT:
        PaintControl(window, (w->style & CBS_OWNERDRAWFIXED) != 0, ODT_COMBOBOX);
        return 0;
    }
    LRESULT r = 0;
    if (CommonMessage(window, message, wParam, lParam, &r))
        return r;
    return DefWindowProcW(window, message, wParam, lParam);
}

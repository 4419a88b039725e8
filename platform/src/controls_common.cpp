// Scroll bars, trackbars, tab controls, tree views and list views: their state, the messages
// that read and change it, and the notifications a user's act on them sends to the parent.
// Messages a class does not know are ignored (0), as the platform's controls ignore them.
#include "plat_util.h"
#include "window_internal.h"

#include <algorithm>

namespace {

// A null pointer or an integer resource id passed as a pointer gives an empty string, so callers
// can hand over pszText without checking it first.
std::u16string TextOf(LPCWSTR text) {
    return text && !IS_INTRESOURCE(text) ? PlatWide(text) : std::u16string();
}

// Copies a text into a caller's buffer of `room` characters, cut to fit.
void CopyOut(const std::u16string& text, LPWSTR out, int room) {
    if (!out || room <= 0)
        return;
    // One place is kept back for the terminator: a text of 5 characters with a room of 4 copies 3
    // and writes the 0 at out[3]. The guard above keeps room - 1 from going negative before the
    // cast to size_t.
    const size_t n = std::min(text.size(), static_cast<size_t>(room - 1));
    std::copy_n(text.begin(), n, out);
    out[n] = 0;
}

// Holds a position within the control's range. The ends are sorted first because std::clamp needs
// lo <= hi, while a caller may set them the other way round: with rangeMin 100 and rangeMax 0, a
// position of 120 becomes 100.
int Clamp(const Wnd* w, int pos) {
    const int lo = std::min(w->rangeMin, w->rangeMax), hi = std::max(w->rangeMin, w->rangeMax);
    return std::clamp(pos, lo, hi);
}

// Handles the messages that these controls treat alike. A true return means *result holds the
// answer and the calling procedure must return it at once; false leaves *result untouched and the
// message goes on to the control's own switch.
bool TextAndState(Wnd* w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_SETFONT:
    case WM_GETFONT:
    case WM_NCHITTEST:
        *result = DefWindowProcW(w->self, message, wParam, lParam);
        return true;
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        // The handle is kept apart from w because EndPaint must be called even when the lookup
        // below finds no window.
        const HWND self = w->self;
        HDC dc = BeginPaint(self, &ps);
        // BeginPaint can send messages that run other handlers, so the window is looked up again
        // before its state is used. The second drawing call is made when the first one reports
        // success.
        if ((w = WinFind(self, false)) && WinPaintClassic(w, dc, false))
            WinPaintClassic(w, dc, true);
        EndPaint(self, &ps);
        *result = 0;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// Accepts a null window. A height of zero or less counts as unset and gives the default, so the
// result can be used as a divisor by the row calculations.
int WinItemHeight(const Wnd* w) {
    return w && w->itemHeight > 0 ? w->itemHeight : kListItemHeight;
}

// The titles take up room in report view when the style does not hide them and at least one column
// exists, so inserting the first column moves the rows down by 20 pixels. A null window gives 0.
int WinListViewHeaderHeight(const Wnd* w) {
    constexpr DWORD kTypeMask = 0x3, kNoColumnHeader = 0x4000;
    const bool titled = w && (w->style & kTypeMask) == LVS_REPORT &&
                        !(w->style & kNoColumnHeader) && !w->columnWidths.empty();
    return titled ? 20 : 0;
}

namespace {
bool MultiColumn(const Wnd* w) {
    return (w->style & LBS_MULTICOLUMN) != 0;
}
// Without a width of its own a column spans the whole client area. The floor of 1 matters because
// WinListColumnsShown and WinListItemAt divide by this value.
int ColumnWidth(const Wnd* w) {
    return std::max<int>(1, w->columnWidth > 0 ? w->columnWidth : WinClientSize(w).cx);
}
// The highest top index: the last entries fill the view.
int MaxTop(const Wnd* w) {
    // With a single column the limit is count - rows. With several, whole columns are counted: 10
    // entries at 4 rows make 3 columns, and with 2 of them shown the highest top index is (3 - 2)
    // * 4 = 4.
    const int count = static_cast<int>(w->entries.size()), rows = WinListRows(w);
    if (!MultiColumn(w))
        return std::max(0, count - rows);
    const int columns = (count + rows - 1) / rows;
    return std::max(0, columns - WinListColumnsShown(w)) * rows;
}
// In a multi-column list the top index must be the first entry of a column, so it is rounded down:
// at 4 rows, a top of 7 becomes 4. WinListItemRect and WinListItemAt rely on this when they divide
// topIndex by the rows.
int ClampTop(const Wnd* w, int top) {
    top = std::clamp(top, 0, MaxTop(w));
    return MultiColumn(w) ? top - top % WinListRows(w) : top;
}
} // namespace

// Counts whole rows, so a client height of 50 with 16-pixel entries gives 3. The minimum of 1
// keeps the divisions by this number valid in a window with no height.
int WinListRows(const Wnd* w) {
    return std::max<int>(1, WinClientSize(w).cy / WinItemHeight(w));
}

int WinListColumnsShown(const Wnd* w) {
    return MultiColumn(w) ? std::max<int>(1, WinClientSize(w).cx / ColumnWidth(w)) : 1;
}

// Brings the bars in line with the entries and the client size. Each pass measures again, sets the
// bar and stops once neither bar has appeared or gone; the limit of three passes ends the case
// where the bars keep switching each other on and off.
void WinListUpdateBars(Wnd* w) {
    // A bar shown or hidden changes the room for the entries, and so the other's range.
    for (int pass = 0; pass < 3; ++pass) {
        const bool wasH = w->bars[SB_HORZ].shown, wasV = w->bars[SB_VERT].shown;
        const int count = static_cast<int>(w->entries.size()), rows = WinListRows(w);
        w->topIndex = ClampTop(w, w->topIndex);
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
        // With this style a bar that has nothing to scroll is shown disabled instead of being
        // hidden.
        if (w->style & LBS_DISABLENOSCROLL)
            si.fMask |= SIF_DISABLENOSCROLL;
        // A multi-column list scrolls by columns, a single column by entries.
        const bool multi = MultiColumn(w);
        // The range ends at the last index, not at the count: 10 entries at 4 rows give (10 - 1) /
        // 4 = 2, that is columns 0 to 2. An empty list would come out negative in a single column,
        // hence the floor of 0.
        si.nMax = std::max(0, multi ? (count - 1) / rows : count - 1);
        si.nPos = multi ? w->topIndex / rows : w->topIndex;
        si.nPage = static_cast<UINT>(multi ? WinListColumnsShown(w) : rows);
        const int bar = multi ? SB_HORZ : SB_VERT;
        // The bar is set when the window asked for one in that direction; otherwise the clamped
        // top index is the only outcome of the pass.
        if (w->barsWanted & (multi ? WS_HSCROLL : WS_VSCROLL))
            SetScrollInfo(w->self, bar, &si, TRUE);
        if (w->bars[SB_HORZ].shown == wasH && w->bars[SB_VERT].shown == wasV)
            break;
    }
    // The last pass may still have changed the client size after its own clamp, so the top index
    // is fitted once more to the final room.
    w->topIndex = ClampTop(w, w->topIndex);
}

// The new top is stored before the bars are updated because WinListUpdateBars takes the thumb
// position from topIndex. The bars are updated even when the top stays put, since the entries or
// the window size may have changed since the last call.
void WinListSetTop(Wnd* w, int top) {
    top = ClampTop(w, top);
    if (top != w->topIndex) {
        w->topIndex = top;
        w->needsPaint = true;
    }
    WinListUpdateBars(w);
}

// Scrolls as little as it takes to bring an entry into view, and leaves the top alone when the
// entry is already visible. An index outside the list is ignored.
void WinListShow(Wnd* w, int index) {
    if (index < 0 || index >= static_cast<int>(w->entries.size()))
        return;
    const int rows = WinListRows(w);
    int top = w->topIndex;
    if (MultiColumn(w)) {
        const int first = top / rows, column = index / rows, shown = WinListColumnsShown(w);
        if (column < first)
            top = column * rows;
        else if (column >= first + shown)
            top = (column - shown + 1) * rows;
    } else if (index < top) {
        top = index;
    } else if (index >= top + rows) {
        // The entry becomes the last full row: index 12 with 5 rows gives a top of 8, which shows
        // 8 to 12.
        top = index - rows + 1;
    }
    WinListSetTop(w, top);
}

// Gives the entry's place in client coordinates, relative to the current top. The index is not
// checked and a scrolled-out entry gets a rectangle outside the client area, with negative
// coordinates when it lies before the view.
RECT WinListItemRect(const Wnd* w, int index) {
    const SIZE client = WinClientSize(w);
    const int h = WinItemHeight(w);
    if (!MultiColumn(w)) {
        const int row = index - w->topIndex;
        return RECT{0, row * h, client.cx, (row + 1) * h};
    }
    const int rows = WinListRows(w), width = ColumnWidth(w);
    // With 4 rows and a top index of 4, entry 6 lies in column 6 / 4 - 4 / 4 = 0 and row 6 % 4 =
    // 2.
    const int column = index / rows - w->topIndex / rows, row = index % rows;
    return RECT{column * width, row * h, (column + 1) * width, (row + 1) * h};
}

int WinListItemAt(const Wnd* w, POINT at) {
    const int h = WinItemHeight(w);
    // Negative coordinates are refused before the division, because integer division rounds
    // towards zero and -5 / 16 would count as the first row.
    if (at.x < 0 || at.y < 0)
        return -1;
    int index = at.y / h + w->topIndex;
    if (MultiColumn(w)) {
        const int rows = WinListRows(w);
        // The strip below the last whole row belongs to no entry; without the test a point there
        // would be taken for the top of the next column. With 4 rows of 16 pixels, y = 65 gives
        // row 4 and so -1. A single column has no such test, so an entry cut off at the bottom can
        // still be hit.
        index =
            at.y / h >= rows ? -1 : (at.x / ColumnWidth(w) + w->topIndex / rows) * rows + at.y / h;
    }
    return index >= 0 && index < static_cast<int>(w->entries.size()) ? index : -1;
}

// Sends a plain WM_NOTIFY and returns the parent's answer. The send is synchronous, so the header
// may live on the stack, but the parent's handler can destroy the control: callers must look it up
// again before using it. Without a parent the answer is 0, which TabProc reads as consent.
LRESULT WinNotifyCode(Wnd* control, UINT code) {
    if (!control->parent)
        return 0;
    NMHDR hdr{control->self, static_cast<UINT_PTR>(control->id), code};
    return SendMessageW(control->parent, WM_NOTIFY, static_cast<WPARAM>(control->id),
                        reinterpret_cast<LPARAM>(&hdr));
}

LRESULT ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Wnd* w = WinFind(window);
    if (!w)
        return 0;
    LRESULT r = 0;
    if (TextAndState(w, message, wParam, lParam, &r))
        return r;
    switch (message) {
    case SBM_SETPOS: {
        const int old = w->pos;
        // The cast through intptr_t keeps the sign of a negative position. The value returned is
        // the position before the change, which SetScrollPos passes on to its caller.
        w->pos = Clamp(w, static_cast<int>(static_cast<intptr_t>(wParam)));
        if (lParam)
            w->needsPaint = true;
        return old;
    }
    case SBM_GETPOS:
        return w->pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW:
        w->rangeMin = static_cast<int>(static_cast<intptr_t>(wParam));
        w->rangeMax = static_cast<int>(lParam);
        // A position left outside the new range is pulled to its nearer end: 80 becomes 50 when
        // the range shrinks to 0..50.
        w->pos = Clamp(w, w->pos);
        w->needsPaint = true;
        return 0;
    case SBM_GETRANGE:
        // Either pointer may be null when the caller wants just one end of the range.
        if (wParam)
            *reinterpret_cast<INT*>(wParam) = w->rangeMin;
        if (lParam)
            *reinterpret_cast<INT*>(lParam) = w->rangeMax;
        return 0;
    case SBM_ENABLE_ARROWS:
        w->arrowsDisabled = static_cast<UINT>(wParam) & ESB_DISABLE_BOTH;
        return TRUE;
    case SBM_SETSCROLLINFO: {
        const auto* si = reinterpret_cast<const SCROLLINFO*>(lParam);
        // The size field must match exactly; with any other value nothing is read from the
        // structure or changed in the control.
        if (!si || si->cbSize != sizeof(SCROLLINFO))
            return 0;
        if (si->fMask & SIF_RANGE)
            w->rangeMin = si->nMin, w->rangeMax = si->nMax;
        if (si->fMask & SIF_PAGE)
            w->pageSize = si->nPage;
        if (si->fMask & SIF_POS)
            w->pos = si->nPos;
        // The clamp comes after the fields are taken, so a range and a position sent together are
        // checked against each other. It also runs when SIF_POS is absent, since a new range alone
        // can leave the old position outside.
        w->pos = Clamp(w, w->pos);
        if (wParam)
            w->needsPaint = true;
        return w->pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!si || si->cbSize != sizeof(SCROLLINFO))
            return FALSE;
        if (si->fMask & SIF_RANGE)
            si->nMin = w->rangeMin, si->nMax = w->rangeMax;
        if (si->fMask & SIF_PAGE)
            si->nPage = w->pageSize;
        if (si->fMask & SIF_POS)
            si->nPos = w->pos;
        // No separate drag position is kept, so the tracking position reported is the current one.
        if (si->fMask & SIF_TRACKPOS)
            si->nTrackPos = w->pos;
        return TRUE;
    }
    default:
        return 0;
    }
}

LRESULT TrackbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Wnd* w = WinFind(window);
    if (!w)
        return 0;
    LRESULT r = 0;
    if (TextAndState(w, message, wParam, lParam, &r))
        return r;
    switch (message) {
    case TBM_GETPOS:
        return w->pos;
    case TBM_GETRANGEMIN:
        return w->rangeMin;
    case TBM_GETRANGEMAX:
        return w->rangeMax;
    case TBM_SETPOS:
        // Here the position is in lParam and the redraw flag in wParam, the reverse of SBM_SETPOS.
        w->pos = Clamp(w, static_cast<int>(lParam));
        if (wParam)
            w->needsPaint = true;
        return 0;
    case TBM_SETRANGE:
        // Both ends are packed into lParam as signed 16-bit values; without the casts a minimum of
        // -10, stored as 0xFFF6, would read as 65526.
        w->rangeMin = static_cast<int16_t>(LOWORD(lParam));
        w->rangeMax = static_cast<int16_t>(HIWORD(lParam));
        w->pos = Clamp(w, w->pos);
        if (wParam)
            w->needsPaint = true;
        return 0;
    default:
        return 0;
    }
}

// Finds a tab's place by adding up the widths of those before it, each being its text plus 12
// pixels. Texts of 20 and 30 pixels give tabs from 2 to 34 and from 34 to 76. The index must be
// valid, as the entry is read unchecked. The height comes from a fixed sample, so it does not vary
// with the tabs' own texts.
RECT WinTabItemRect(const Wnd* w, int index) {
    const int height = RasterTextSize(w->font, u"Ag").cy + 6;
    int x = 2;
    for (int i = 0; i < index; ++i)
        x += RasterTextSize(w->font, w->entries[i].text).cx + 12;
    return RECT{x, 2, x + RasterTextSize(w->font, w->entries[index].text).cx + 12, height};
}

LRESULT TabProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Wnd* w = WinFind(window);
    if (!w)
        return 0;
    LRESULT r = 0;
    if (TextAndState(w, message, wParam, lParam, &r))
        return r;
    const int count = static_cast<int>(w->entries.size());
    // Worked out for every message, though wParam is an item index in just some of them; each case
    // that uses it checks the range it needs.
    const int index = static_cast<int>(static_cast<intptr_t>(wParam));
    switch (message) {
    case TCM_GETITEMCOUNT:
        return count;
    case TCM_DELETEITEM:
        if (index < 0 || index >= count)
            return FALSE;
        w->entries.erase(w->entries.begin() + index);
        // The selection follows its tab: with tab 3 selected, deleting tab 1 makes it 2. Deleting
        // the selected tab leaves none selected, and -1 stays -1.
        w->cursel = w->cursel == index ? -1 : w->cursel - (w->cursel > index ? 1 : 0);
        w->needsPaint = true;
        return TRUE;
    case TCM_DELETEALLITEMS:
        w->entries.clear();
        w->cursel = -1;
        return TRUE;
    case TCM_GETITEMRECT:
        if (!lParam || index < 0 || index >= count)
            return FALSE;
        *reinterpret_cast<RECT*>(lParam) = WinTabItemRect(w, index);
        return TRUE;
    case TCM_GETCURSEL:
        return w->cursel;
    case TCM_SETCURSEL: {
        if (index < 0 || index >= count)
            return -1;
        const int old = w->cursel;
        // A change made by message is not reported to the parent; the notifications come from the
        // mouse click below.
        w->cursel = index;
        return old;
    }
    case TCM_INSERTITEMW: {
        const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
        if (!item || index < 0)
            return -1;
        // An index past the end appends the tab, and the place actually used is returned.
        const int at = std::min(index, count);
        ListEntry e{(item->mask & TCIF_TEXT) ? TextOf(item->pszText) : u"",
                    (item->mask & TCIF_PARAM) ? item->lParam : 0,
                    {}};
        w->entries.insert(w->entries.begin() + at, e);
        // When nothing is selected, an insertion selects the first tab, wherever the new one went.
        // Otherwise the selection moves along with its tab: with tab 2 selected, inserting at 2
        // makes it 3.
        if (w->cursel < 0)
            w->cursel = 0;
        else if (w->cursel >= at && count > 0)
            ++w->cursel;
        return at;
    }
    case TCM_GETITEMW: {
        auto* item = reinterpret_cast<TCITEMW*>(lParam);
        if (!item || index < 0 || index >= count)
            return FALSE;
        if (item->mask & TCIF_TEXT)
            CopyOut(w->entries[index].text, item->pszText, item->cchTextMax);
        if (item->mask & TCIF_PARAM)
            item->lParam = w->entries[index].data;
        return TRUE;
    }
    case WM_LBUTTONDOWN: {
        // The tab takes the focus before its parent is asked whether the selection may change.
        if (w->style & WS_DISABLED)
            return 0;
        if (!(w->style & TCS_FOCUSNEVER)) {
            SetFocus(window);
            // Moving the focus runs other handlers, which may destroy this control, so w must be
            // fetched again.
            if (!(w = WinFind(window, false)))
                return 0;
        }
        // Mouse coordinates are signed 16-bit values and can be negative while the mouse is
        // captured.
        const POINT at{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
        int hit = -1;
        for (int i = 0; i < static_cast<int>(w->entries.size()) && hit < 0; ++i) {
            const RECT tab = WinTabItemRect(w, i);
            if (PtInRect(&tab, at))
                hit = i;
        }
        // The order of the tests matters: a click beside the tabs or on the selected one ends here
        // without the parent being asked. A nonzero answer to TCN_SELCHANGING forbids the change.
        if (hit < 0 || hit == w->cursel || WinNotifyCode(w, TCN_SELCHANGING))
            return 0;
        // The parent's handler may have destroyed the tab control while answering.
        if (!(w = WinFind(window, false)))
            return 0;
        w->cursel = hit;
        w->needsPaint = true;
        // Sent after cursel is stored, so a parent that asks for TCM_GETCURSEL in its handler gets
        // the new tab.
        WinNotifyCode(w, TCN_SELCHANGE);
        return 0;
    }
    default:
        return 0;
    }
}

namespace {

// The pointer leads into the vector w->tree, so it holds good until the next insertion or removal
// there. An unknown handle gives nullptr.
Wnd::TreeItem* FindTreeItem(Wnd* w, uintptr_t handle) {
    for (Wnd::TreeItem& t : w->tree)
        if (t.handle == handle)
            return &t;
    return nullptr;
}

// Removes an item with everything below it. The list of handles grows while it is being walked:
// for A with child B and grandchild C it goes from {A} to {A, B} to {A, B, C}. The walk goes by
// index because push_back may move the vector's storage. The tree itself is changed once the list
// is complete.
void DeleteTreeItem(Wnd* w, uintptr_t handle) {
    std::vector<uintptr_t> doomed{handle};
    for (size_t i = 0; i < doomed.size(); ++i)
        for (const Wnd::TreeItem& t : w->tree)
            if (t.parent == doomed[i])
                doomed.push_back(t.handle);
    w->tree.erase(std::remove_if(w->tree.begin(), w->tree.end(),
                                 [&](const Wnd::TreeItem& t) {
                                     return std::find(doomed.begin(), doomed.end(), t.handle) !=
                                            doomed.end();
                                 }),
                  w->tree.end());
}

} // namespace

LRESULT TreeViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Wnd* w = WinFind(window);
    if (!w)
        return 0;
    LRESULT r = 0;
    if (TextAndState(w, message, wParam, lParam, &r))
        return r;
    // Callers name the top level TVI_ROOT, while stored items mark it with a parent of 0; the
    // cases below translate between the two.
    const auto root = reinterpret_cast<uintptr_t>(TVI_ROOT);
    switch (message) {
    case TVM_INSERTITEMW: {
        const auto* ins = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
        if (!ins)
            return 0;
        uintptr_t parent = reinterpret_cast<uintptr_t>(ins->hParent);
        if (parent == root)
            parent = 0;
        // An item whose parent is not in the tree is refused, as it could not be reached from the
        // root. The result 0 means that nothing was inserted.
        if (parent && !FindTreeItem(w, parent))
            return 0;
        Wnd::TreeItem t{w->nextTreeItem, parent,
                        (ins->item.mask & TVIF_TEXT) ? TextOf(ins->item.pszText) : u"",
                        (ins->item.mask & TVIF_PARAM) ? ins->item.lParam : 0};
        // Moving the counter on gives the next item a different handle, and a deleted item's
        // handle is not handed out again by stepping back.
        w->nextTreeItem += 4;
        if (ins->hInsertAfter == TVI_FIRST) {
            // The order of siblings is their order in w->tree, whatever lies between them, so
            // going in front of the first sibling is enough. With no sibling yet, find_if returns
            // end() and the item is appended.
            auto at = std::find_if(w->tree.begin(), w->tree.end(),
                                   [&](const Wnd::TreeItem& x) { return x.parent == parent; });
            w->tree.insert(at, t);
        } else {
            w->tree.push_back(t);
        }
        w->needsPaint = true;
        WinTreeUpdateBar(w);
        return static_cast<LRESULT>(t.handle);
    }
    case TVM_DELETEITEM: {
        const auto item = static_cast<uintptr_t>(lParam);
        // Both the root handle and 0 stand for the whole tree here.
        if (item == root || item == 0)
            w->tree.clear();
        else if (FindTreeItem(w, item))
            DeleteTreeItem(w, item);
        else
            return FALSE;
        w->needsPaint = true;
        // The number of rows has changed, so the scroll bar must be brought up to date after the
        // removal.
        WinTreeUpdateBar(w);
        return TRUE;
    }
    case WM_VSCROLL: {
        // The rows scroll by the bar, never past the last row.
        const int rows = WinTreeRowsShown(w);
        int top = w->topIndex;
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            --top;
            break;
        case SB_LINEDOWN:
            ++top;
            break;
        case SB_PAGEUP:
            top -= rows;
            break;
        case SB_PAGEDOWN:
            top += rows;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            // The thumb position arrives as a signed 16-bit value; a negative one is brought back
            // to 0 by the clamp below.
            top = static_cast<int16_t>(HIWORD(wParam));
            break;
        default:
            return 0;
        }
        // The last page stays full: 25 items with 10 rows shown allow a top of at most 15. The
        // inner max keeps the upper limit at 0 when the items fit, as std::clamp needs.
        top = std::clamp(top, 0, std::max(0, static_cast<int>(w->tree.size()) - rows));
        if (top != w->topIndex) {
            w->topIndex = top;
            w->needsPaint = true;
        }
        WinTreeUpdateBar(w);
        return 0;
    }
    case TVM_GETCOUNT:
        return static_cast<LRESULT>(w->tree.size());
    case TVM_GETNEXTITEM: {
        const auto item = static_cast<uintptr_t>(lParam);
        // Returns the first item with the given parent at or after a place in the vector. The
        // root, child and next-sibling queries all come down to this search, and 0 means there is
        // no such item.
        auto nextWithParent = [&](uintptr_t parent, size_t from) -> LRESULT {
            for (size_t i = from; i < w->tree.size(); ++i)
                if (w->tree[i].parent == parent)
                    return static_cast<LRESULT>(w->tree[i].handle);
            return 0;
        };
        switch (wParam) {
        case TVGN_ROOT:
            return nextWithParent(0, 0);
        case TVGN_CHILD:
            return nextWithParent(item == root ? 0 : item, 0);
        case TVGN_PARENT: {
            // A top-level item stores 0 as its parent, so it gives the same answer as an unknown
            // handle.
            const Wnd::TreeItem* t = FindTreeItem(w, item);
            return t ? static_cast<LRESULT>(t->parent) : 0;
        }
        case TVGN_NEXT:
            for (size_t i = 0; i < w->tree.size(); ++i)
                if (w->tree[i].handle == item)
                    return nextWithParent(w->tree[i].parent, i + 1);
            return 0;
        default:
            return 0;
        }
    }
    case TVM_GETITEMW: {
        auto* item = reinterpret_cast<TVITEMW*>(lParam);
        // The item is named by its handle in hItem; a null structure and an unknown handle both
        // end in FALSE.
        const Wnd::TreeItem* t =
            item ? FindTreeItem(w, reinterpret_cast<uintptr_t>(item->hItem)) : nullptr;
        if (!t)
            return FALSE;
        if (item->mask & TVIF_TEXT)
            CopyOut(t->text, item->pszText, item->cchTextMax);
        if (item->mask & TVIF_PARAM)
            item->lParam = t->data;
        return TRUE;
    }
    default:
        return 0;
    }
}

namespace {

constexpr LONG kListViewFrame = 2; // the sunken frame the classic look draws inside a list view

// Reports one row's state change. The row must exist, since its data is read unchecked, and the
// new state must already be stored. The parent's handler runs before this returns and may change
// or destroy the list.
void NotifyRowChange(Wnd* w, int row, UINT oldState, UINT newState) {
    if (!w->parent)
        return;
    NMLISTVIEW nm{};
    nm.hdr = NMHDR{w->self, static_cast<UINT_PTR>(w->id), LVN_ITEMCHANGED};
    nm.iItem = row;
    nm.uOldState = oldState;
    nm.uNewState = newState;
    nm.uChanged = LVIF_STATE;
    nm.lParam = w->entries[row].data;
    SendMessageW(w->parent, WM_NOTIFY, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&nm));
}

// Changes the bits named in mask and keeps the others: a row that is focused and selected, given
// state 0 and mask LVIS_SELECTED, stays focused. A call that changes nothing sends no
// notification. As others are notified on the way, callers that go on must look the window up
// again.
void SetRowState(Wnd* w, int row, UINT state, UINT mask) {
    const UINT old = w->rowState[row];
    const UINT now = (old & ~mask) | (state & mask);
    if (now == old)
        return;
    // In a single-selection list the rows selected before are cleared and reported first, so the
    // parent hears of the loss before the gain.
    if ((now & LVIS_SELECTED) && (w->style & LVS_SINGLESEL))
        for (size_t i = 0; i < w->rowState.size(); ++i)
            if (static_cast<int>(i) != row && (w->rowState[i] & LVIS_SELECTED)) {
                const UINT was = w->rowState[i];
                w->rowState[i] &= ~static_cast<UINT>(LVIS_SELECTED);
                NotifyRowChange(w, static_cast<int>(i), was, w->rowState[i]);
                if (!(w = WinFind(w->self, false)) || row >= static_cast<int>(w->rowState.size()))
                    return;
            }
    // Stored before the notification, so a parent that queries the row in its handler sees the new
    // state.
    w->rowState[row] = now;
    w->needsPaint = true;
    NotifyRowChange(w, row, old, now);
}

// The arrow keys, Home and End move the focused row, and the selection with it (the rows
// selected before lose it); the first key in a list without a focused row takes its first row.
void MoveRowByKey(HWND window, WPARAM key) {
    Wnd* w = WinFind(window);
    const int count = w ? static_cast<int>(w->entries.size()) : 0;
    if (count == 0 || (key != VK_UP && key != VK_DOWN && key != VK_HOME && key != VK_END))
        return;
    int focused = -1;
    for (int i = 0; i < count && focused < 0; ++i)
        if (w->rowState[static_cast<size_t>(i)] & LVIS_FOCUSED)
            focused = i;
    // The ends hold the focus instead of wrapping round: in a list of 5 rows, VK_DOWN on row 4
    // stays on row 4.
    const int row = focused < 0      ? 0
                    : key == VK_UP   ? std::max(focused - 1, 0)
                    : key == VK_DOWN ? std::min(focused + 1, count - 1)
                    : key == VK_HOME ? 0
                                     : count - 1;
    // The other rows are cleared before the new one is set. Each change can run the parent's
    // handler, so the window is looked up and the row checked against the current size on every
    // turn.
    for (int i = 0; i < count && (w = WinFind(window, false)); ++i)
        if (i != row && i < static_cast<int>(w->rowState.size()))
            SetRowState(w, i, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if ((w = WinFind(window, false)) && row < static_cast<int>(w->rowState.size()))
        SetRowState(w, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

} // namespace

LRESULT ListViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Wnd* w = WinFind(window);
    if (!w)
        return 0;
    // This test must come before TextAndState, which would otherwise take WM_PAINT itself. An
    // owner-drawn list without a parent has nobody to draw its rows and falls through to the
    // common painting.
    if (message == WM_PAINT && (w->style & LVS_OWNERDRAWFIXED) && w->parent) {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(window, &ps);
        RECT client{};
        GetClientRect(window, &client);
        const bool classic = (w = WinFind(window, false)) && WinPaintClassic(w, dc, false);
        // The size is read anew on each turn because the parent may remove rows while it draws
        // one.
        for (size_t i = 0; w && dc && i < w->entries.size(); ++i) {
            DRAWITEMSTRUCT di{};
            di.CtlType = ODT_LISTVIEW;
            di.CtlID = static_cast<UINT>(w->id);
            di.itemID = static_cast<UINT>(i);
            di.itemAction = ODA_DRAWENTIRE;
            di.itemState = (w->rowState[i] & LVIS_SELECTED ? ODS_SELECTED : 0) |
                           (w->style & WS_DISABLED ? ODS_DISABLED : 0);
            di.hwndItem = window;
            di.hDC = dc;
            // The rows stand below the column titles, inside the list's sunken frame.
            const int h = WinItemHeight(w),
                      top = WinListViewHeaderHeight(w) + static_cast<int>(i) * h;
            // With titles 20 pixels high and rows of 16, row 2 spans 52 to 68. The max keeps the
            // right edge from falling left of the frame in a very narrow list.
            di.rcItem =
                RECT{kListViewFrame, top,
                     std::max<LONG>(kListViewFrame, client.right - kListViewFrame), top + h};
            di.itemData = static_cast<ULONG_PTR>(w->entries[i].data);
            SendMessageW(w->parent, WM_DRAWITEM, static_cast<WPARAM>(w->id),
                         reinterpret_cast<LPARAM>(&di));
            // The drawing handler may have destroyed the list; the loop then ends, but EndPaint
            // below still gets its call through the window handle.
            if (!(w = WinFind(window, false)))
                break;
        }
        if (classic && w)
            WinPaintClassic(w, dc, true);
        EndPaint(window, &ps);
        return 0;
    }
    LRESULT r = 0;
    if (TextAndState(w, message, wParam, lParam, &r))
        return r;
    const int count = static_cast<int>(w->entries.size());
    switch (message) {
    case LVM_GETITEMCOUNT:
        return count;
    case WM_KEYDOWN:
        MoveRowByKey(window, wParam);
        return 0;
    case LVM_DELETEALLITEMS:
        // The vectors entries, cells and rowState hold one element per row and are indexed alike,
        // so any insertion or removal must touch all three.
        w->entries.clear();
        w->cells.clear();
        w->rowState.clear();
        w->needsPaint = true;
        return TRUE;
    case LVM_DELETEITEM: {
        const int row = static_cast<int>(static_cast<intptr_t>(wParam));
        if (row < 0 || row >= count)
            return FALSE;
        w->entries.erase(w->entries.begin() + row);
        w->cells.erase(w->cells.begin() + row);
        w->rowState.erase(w->rowState.begin() + row);
        return TRUE;
    }
    case LVM_INSERTCOLUMNW: {
        const auto* col = reinterpret_cast<const LVCOLUMNW*>(lParam);
        if (!col)
            return -1;
        // A column index outside the range is moved to the nearer end: with 3 columns, 100 appends
        // at 3 and a negative value inserts at 0.
        const int at = std::clamp(static_cast<int>(static_cast<intptr_t>(wParam)), 0,
                                  static_cast<int>(w->columnWidths.size()));
        w->columnWidths.insert(w->columnWidths.begin() + at,
                               (col->mask & LVCF_WIDTH) ? col->cx : 0);
        // Titles and widths are parallel vectors, so each column needs an entry in both even when
        // the caller supplies neither.
        w->columnTitles.insert(w->columnTitles.begin() + at,
                               (col->mask & LVCF_TEXT) ? TextOf(col->pszText) : u"");
        return at;
    }
    case LVM_GETCOLUMNWIDTH: {
        // The unsigned type turns a negative index into a huge one, so a single comparison covers
        // both ends.
        const auto col = static_cast<size_t>(wParam);
        return col < w->columnWidths.size() ? w->columnWidths[col] : 0;
    }
    case LVM_INSERTITEMW: {
        const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
        // This message creates whole rows; the texts of further columns are added afterwards
        // through LVM_SETITEMW.
        if (!item || item->iSubItem != 0 || item->iItem < 0)
            return -1;
        const int at = std::min(item->iItem, count);
        w->entries.insert(w->entries.begin() + at,
                          ListEntry{(item->mask & LVIF_TEXT) ? TextOf(item->pszText) : u"",
                                    (item->mask & LVIF_PARAM) ? item->lParam : 0,
                                    {}});
        // A new row starts without cells; they are made when a text is first set for a further
        // column.
        w->cells.insert(w->cells.begin() + at, std::vector<std::u16string>());
        w->rowState.insert(w->rowState.begin() + at, 0);
        if (item->mask & LVIF_STATE)
            SetRowState(w, at, item->state, item->stateMask);
        w->needsPaint = true;
        return at;
    }
    case LVM_SETITEMW:
    case LVM_GETITEMW: {
        auto* item = reinterpret_cast<LVITEMW*>(lParam);
        if (!item || item->iItem < 0 || item->iItem >= count || item->iSubItem < 0)
            return FALSE;
        const int row = item->iItem, sub = item->iSubItem;
        auto& cells = w->cells[row];
        if (message == LVM_SETITEMW) {
            if (item->mask & LVIF_TEXT) {
                if (sub == 0)
                    w->entries[row].text = TextOf(item->pszText);
                else {
                    // The first column's text lives in entries, so sub-item n is stored at cells[n
                    // - 1]. Setting sub-item 3 on a fresh row makes three cells and fills
                    // cells[2], leaving the first two empty.
                    if (cells.size() < static_cast<size_t>(sub))
                        cells.resize(static_cast<size_t>(sub));
                    cells[static_cast<size_t>(sub - 1)] = TextOf(item->pszText);
                }
            }
            // The data value belongs to the row as a whole and is taken with sub-item 0, though
            // reading it works through any sub-item.
            if ((item->mask & LVIF_PARAM) && sub == 0)
                w->entries[row].data = item->lParam;
            if (item->mask & LVIF_STATE)
                SetRowState(w, row, item->state, item->stateMask);
            return TRUE;
        }
        // A cell that was never made reads as an empty text, so the caller's buffer is still
        // terminated.
        if (item->mask & LVIF_TEXT)
            CopyOut(sub == 0                                   ? w->entries[row].text
                    : cells.size() >= static_cast<size_t>(sub) ? cells[static_cast<size_t>(sub - 1)]
                                                               : std::u16string(),
                    item->pszText, item->cchTextMax);
        if (item->mask & LVIF_PARAM)
            item->lParam = w->entries[row].data;
        // Just the bits the caller asked for in stateMask are reported.
        if (item->mask & LVIF_STATE)
            item->state = w->rowState[row] & item->stateMask;
        return TRUE;
    }
    case LVM_SETITEMSTATE: {
        const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
        const int row = static_cast<int>(static_cast<intptr_t>(wParam));
        if (!item || row < -1 || row >= count)
            return FALSE;
        // Row -1 stands for all rows. The lookup before each turn ends the loop if a notification
        // has destroyed the list.
        if (row == -1)
            for (int i = 0; i < count && WinFind(window, false); ++i)
                SetRowState(w, i, item->state, item->stateMask);
        else
            SetRowState(w, row, item->state, item->stateMask);
        return TRUE;
    }
    case LVM_GETNEXTITEM: {
        const int from = static_cast<int>(static_cast<intptr_t>(wParam));
        // The search starts after the given row, so -1 begins at row 0 and passing back each
        // result walks the list. Without LVNI_SELECTED the very next row matches.
        for (int i = from + 1; i < count; ++i)
            if (!(lParam & LVNI_SELECTED) || (w->rowState[i] & LVIS_SELECTED))
                return i;
        return -1;
    }
    default:
        return 0;
    }
}

extern "C" {

BOOL WINAPI EnableScrollBar(HWND window, UINT bar, UINT arrows) {
    Wnd* w = WinFind(window);
    if (!w)
        return FALSE;
    // Just a scroll bar that is a window of its own is accepted; a window's built-in bars are
    // refused with an error code.
    if (bar != SB_CTL || !PlatEqualNoCase(w->className, u"ScrollBar")) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    w->arrowsDisabled = arrows & ESB_DISABLE_BOTH;
    w->needsPaint = true;
    return TRUE;
}

// Serves two kinds of bar: a window's built-in ones through GetScrollInfo and SetScrollInfo, and a
// scroll bar control through SBM_SETPOS. It returns the previous position, and 0 on failure too,
// so 0 alone does not tell the two apart.
int WINAPI SetScrollPos(HWND window, int bar, int pos, BOOL redraw) {
    if (bar == SB_HORZ || bar == SB_VERT) {
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
        if (!GetScrollInfo(window, bar, &si))
            return 0;
        const int old = si.nPos;
        si.nPos = pos;
        // The mask is still SIF_POS, so the range and the page size stay as they were.
        SetScrollInfo(window, bar, &si, redraw);
        return old;
    }
    if (bar != SB_CTL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The redraw flag travels as lParam, where ScrollBarProc looks for it. A negative position is
    // sign-extended into wParam and read back there through intptr_t.
    return static_cast<int>(SendMessageW(window, SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
}

int WINAPI GetScrollPos(HWND window, int bar) {
    if (bar == SB_HORZ || bar == SB_VERT) {
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
        // A bar that cannot be read gives 0, the same value as a bar standing at 0.
        return GetScrollInfo(window, bar, &si) ? si.nPos : 0;
    }
    if (bar != SB_CTL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return static_cast<int>(SendMessageW(window, SBM_GETPOS, 0, 0));
}

} // extern "C"

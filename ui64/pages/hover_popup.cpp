// The hover popup: a bordered STATIC window with a control's explanation, armed when the
// pointer rests on the control and shown a second later beside it, removed again by almost any
// act of the user on the page.
#include "ui64/pages/controls_state.h"

#include "ui64/modules/ui_modules.h"

#include "common/catalogue/ctl_ids.h"
#include "common/settings/context_state.h"
#include "common/storage/resource_strings.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The id belongs to the page window: another timer set there under id 1 would replace this one,
// and Remove or PagePopupTimer would then kill it.
constexpr UINT_PTR kPopupTimer = 1;
constexpr UINT kPopupDelay = 1000;

// PageShowPopup keys and words the popup of these kinds by their entry. PagePopupTimer also asks
// kind 45 for its dropped state, so a change here does not reach that test.
bool IsCombo(const GroupMember* m) {
    return m->kind == 43 || m->kind == 48;
}

// Gives at least one line: an empty text comes back as one empty line, and a text ending in the
// separator has an empty last line, which counts in the height measured.
std::vector<WString> Lines(const WString& text, WCHAR separator) {
    std::vector<WString> lines;
    size_t start = 0;
    for (;;) {
        const size_t cut = text.find(separator, start);
        lines.push_back(text.substr(start, cut == WString::npos ? cut : cut - start));
        if (cut == WString::npos)
            return lines;
        start = cut + 1;
    }
}

// The screen's bounds, narrowed by a taskbar along one of its edges.
RECT ScreenBounds() {
    RECT b{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT bar{};
    if (HWND tray = FindWindowW(W("Shell_TrayWnd"), nullptr); tray && GetWindowRect(tray, &bar)) {
        // The half of the screen a bar lies wholly in tells its edge. On 1920 by 1080, a bar from
        // (0, 1040) to (1920, 1080) fails the first three tests, then its top, 1040, is beyond 540
        // and becomes the new bottom.
        const LONG midX = (b.left + b.right) / 2, midY = (b.top + b.bottom) / 2;
        if (bar.left > midX)
            b.right = bar.left;
        else if (bar.right < midX)
            b.left = bar.right;
        else if (bar.bottom < midY)
            b.top = bar.bottom;
        else if (bar.top > midY)
            b.bottom = bar.top;
    }
    return b;
}

// The entry of a favourites icon list under the point (page coordinates) and its cell's centre,
// where the point then moves; -1 when the point is on no entry. The list fills each column of
// cells from the top before the next.
int IconCellAt(const GroupMember* m, HWND page, POINT* at) {
    const MeasureItemRow* cell = PageMeasureItemOf(m->controlId);
    if (!cell || cell->width <= 0 || cell->height <= 0 || !m->window)
        return -1;
    POINT p = *at;
    ClientToScreen(page, &p);
    ScreenToClient(m->window, &p);
    RECT client{};
    GetClientRect(m->window, &client);
    if (p.x < 0 || p.y < 0 || p.x >= client.right || p.y >= client.bottom)
        return -1;
    // A row cut off at the bottom does not count: a client height of 250 with cells of 80 gives 3
    // rows, and a point at y 245 falls in row 3, on no entry. With top index 3, column 1 and row 2
    // the entry is 3 + 1 * 3 + 2 = 8.
    const int rows = std::max<int>(1, client.bottom / cell->height);
    const int column = p.x / cell->width, row = p.y / cell->height;
    if (row >= rows)
        return -1;
    const auto index =
        static_cast<int>(SendMessageW(m->window, LB_GETTOPINDEX, 0, 0)) + column * rows + row;
    if (index >= static_cast<int>(SendMessageW(m->window, LB_GETCOUNT, 0, 0)))
        return -1;
    POINT centre{column * cell->width + cell->width / 2, row * cell->height + cell->height / 2};
    ClientToScreen(m->window, &centre);
    ScreenToClient(page, &centre);
    *at = centre;
    return index;
}

// A favourite's comment, its written line breaks (a backslash and "n") made real ones.
std::vector<WString> CommentLines(SettingsContext* ctx, GroupMember* list, int position) {
    WCHAR comment[kTextBufferChars] = {};
    // The pop with 1 puts the settings back, as when CtlFavouriteListDrawItem draws an entry, so
    // whatever reading the favourite does to them does not last.
    CtxPushUndo(ctx);
    ModPresetReadField(ctx, list, position, 2, comment);
    CtxPopUndo(ctx, 1);
    std::vector<WString> lines;
    const WString text(comment);
    // Unlike Lines, no text means no lines, which leaves PageShowPopup with nothing to show.
    if (text.empty())
        return lines;
    size_t start = 0;
    for (;;) {
        const size_t cut = text.find(W("\\n"), start);
        lines.push_back(text.substr(start, cut == WString::npos ? cut : cut - start));
        if (cut == WString::npos)
            return lines;
        start = cut + 2;
    }
}

void Remove(SettingsContext* ctx, HWND page) {
    PageControlState* s = UiControls(ctx);
    // Read before the timer is cleared below: a window with its timer still running is waiting and
    // hidden, so the page has nothing to repaint under it.
    const bool wasShown = s->popupWindow && !s->popupTimer;
    if (s->popupTimer) {
        KillTimer(page, kPopupTimer);
        s->popupTimer = 0;
    }
    if (s->popupWindow) {
        DestroyWindow(s->popupWindow);
        s->popupWindow = nullptr;
        if (wasShown && page)
            PostMessageW(page, WM_PAINT, 0, 0);
    }
    // With the id and key cleared, the next hover over the same control counts as a new one and
    // arms the popup again.
    s->popupControlId = 0;
    s->popupValue = 0;
}

// The STATIC class's own procedure, kept when a popup is subclassed; PopupProc hands it everything
// but painting, including the font and text that PaintPopupFace asks for.
WNDPROC staticProc = nullptr;
// The popup's face: its text in black on light yellow, inset by 2 pixels.
void PaintPopupFace(HWND popup, HDC dc) {
    WCHAR text[kTextBufferChars] = {};
    GetWindowTextW(popup, text, kTextBufferChars);
    HGDIOBJ oldFont = nullptr;
    if (auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(popup, WM_GETFONT, 0, 0)))
        oldFont = SelectObject(dc, font);
    RECT r{};
    GetClientRect(popup, &r);
    HBRUSH back = CreateSolidBrush(RGB(255, 255, 216));
    FillRect(dc, &r, back);
    DeleteObject(back);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    InflateRect(&r, -2, -2);
    DrawTextW(dc, text, -1, &r, DT_NOPREFIX | DT_NOCLIP | DT_EXPANDTABS);
    if (oldFont)
        SelectObject(dc, oldFont);
}

// The popup repaints its own face whenever it is uncovered, not the plain static's.
LRESULT CALLBACK PopupProc(HWND popup, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps{};
        if (HDC dc = BeginPaint(popup, &ps)) {
            PaintPopupFace(popup, dc);
            EndPaint(popup, &ps);
        }
        return 0;
    }
    return CallWindowProcW(staticProc, popup, message, wParam, lParam);
}

} // namespace

// Arms the popup for a control and a key within it; any other popup is removed first. The key is
// the entry for an icon list, the value for a combo with one, y for the two picture controls below
// and x otherwise. The point is in page coordinates, and a value of -1 asks the combo for its
// selection.
void PageShowPopup(SettingsContext* ctx, GroupMember* member, HWND page, int x, int y, int value) {
    if (!ctx)
        return;
    PageControlState* s = UiControls(ctx);
    int key = x;
    if (member && (member->controlId == Ctl::BASIC_BMP_PRINTER ||
                   member->controlId == Ctl::BASIC_BMP_EXTENSIONS))
        key = y;
    // An icon list's popup belongs to the entry under the pointer, wherever in its cell it rests.
    POINT cellCentre{x, y};
    const int cell = member && member->kind == 50 ? IconCellAt(member, page, &cellCentre) : -1;
    if (member && member->kind == 50)
        key = cell;
    if (member && IsCombo(member) && member->window) {
        if (value == -1)
            value = static_cast<int>(SendMessageW(member->window, CB_GETCURSEL, 0, 0));
        if (value >= 0)
            key = value;
    }
    // The same spot again leaves the popup as it is; otherwise repeated calls would keep
    // restarting the delay.
    if (member && member->controlId == s->popupControlId && key == s->popupValue)
        return;
    // A waiting popup survives a call without a control, since PagePopupTimer checks the pointer
    // itself before showing it.
    if (!member && s->popupWindow && s->popupTimer)
        return;
    Remove(ctx, page);
    if (!member || !page)
        return;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return;
    // The page's font measures the text here and is handed to the popup below; a different font
    // there would not fit the box.
    const HFONT font = reinterpret_cast<HFONT>(SendMessageW(page, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    WString text;
    SIZE box{0, 0};
    auto measure = [&](const std::vector<WString>& lines) {
        for (const WString& line : lines) {
            SIZE size{};
            GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size);
            // A blank line must add a line's height to the box but no width.
            if (line.empty())
                GfxTextExtent(dc, nullptr, &size), size.cx = 0;
            box.cx = std::max(box.cx, size.cx);
            box.cy += size.cy;
        }
    };
    // A control's own tip comes before its entries' texts. A combo without one shows the tip of
    // the entry's value or, failing that, the entry's text.
    if (member->tipStringId) {
        WCHAR tip[kTextBufferChars] = {};
        ResLoadString(ctx, member->tipStringId, tip, kTextBufferChars, 1);
        text = tip;
        measure(Lines(text, W('\n')));
    } else if (IsCombo(member) && value >= 0 && member->window) {
        const LRESULT data =
            SendMessageW(member->window, CB_GETITEMDATA, static_cast<WPARAM>(value), 0);
        const uint16_t tip = data != -1 ? UiValueTipOf(member, static_cast<uint16_t>(data)) : 0;
        WCHAR entry[kTextBufferChars] = {};
        if (tip)
            ResLoadString(ctx, tip, entry, kTextBufferChars, 1);
        else if (SendMessageW(member->window, CB_GETLBTEXTLEN, static_cast<WPARAM>(value), 0) <
                 kTextBufferChars)
            SendMessageW(member->window, CB_GETLBTEXT, static_cast<WPARAM>(value),
                         reinterpret_cast<LPARAM>(entry));
        text = entry;
        measure({text});
    } else if (member->kind == 50 && cell >= 0) {
        const std::vector<WString> lines = CommentLines(ctx, member, cell);
        for (size_t i = 0; i < lines.size(); ++i)
            text += (i ? W("\r\n") : W("")) + lines[i];
        measure(lines);
        x = cellCentre.x;
        y = cellCentre.y;
    }
    if (oldFont)
        SelectObject(dc, oldFont);
    DeleteDC(dc);
    if (text.empty())
        return;
    const RECT bounds = ScreenBounds();
    POINT at{x, y};
    ClientToScreen(page, &at);
    // Pushed left to keep 16 pixels free: with a right bound of 1920 and a text 300 wide, x 1700
    // becomes 1604. A box too wide for the screen starts 16 pixels from the left bound instead.
    // The height works alike with 12.
    if (at.x + box.cx + 16 > bounds.right)
        at.x = std::max<LONG>(bounds.right - box.cx - 16, bounds.left + 16);
    if (at.y + box.cy + 12 > bounds.bottom)
        at.y = std::max<LONG>(bounds.bottom - box.cy - 12, bounds.top + 12);
    // Created without WS_VISIBLE, so it stays hidden until PagePopupTimer shows it. A text of 100
    // by 26 gives a window of 108 by 32; less a one-pixel border and the face's inset of 2, 102 by
    // 26 remain for the text.
    HWND popup = CreateWindowExW(0, W("STATIC"), text.c_str(), WS_POPUP | WS_BORDER, at.x, at.y,
                                 box.cx + 8, box.cy + 6, page, nullptr, ResLoadUiDll(ctx), nullptr);
    if (!popup)
        return;
    SendMessageW(popup, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    const auto own = reinterpret_cast<LONG_PTR>(&PopupProc);
    // Storing PopupProc as its own predecessor would make it call itself without end.
    if (const LONG_PTR old = SetWindowLongPtrW(popup, GWLP_WNDPROC, own); old != own)
        staticProc = reinterpret_cast<WNDPROC>(old);
    s->popupWindow = popup;
    s->popupControlId = member->controlId;
    s->popupValue = key;
    s->popupTimer = SetTimer(page, kPopupTimer, kPopupDelay, nullptr);
    s->hoverWindow = member->window;
}

// With a control given this arms a popup just as PageShowPopup does; it is a null member that
// removes one whose delay has run out.
void PageHidePopup(SettingsContext* ctx, GroupMember* member, HWND page, int x, int y) {
    PageShowPopup(ctx, member, page, x, y, -1);
}

void PagePopupTimer(SettingsContext* ctx, HWND page) {
    PageControlState* s = UiControls(ctx);
    if (!s->popupTimer)
        return;
    // Windows timers repeat, so this one is stopped at its first tick; the cleared field also
    // marks the wait as over.
    KillTimer(page, kPopupTimer);
    s->popupTimer = 0;
    if (!s->popupWindow || !s->hoverWindow)
        return;
    RECT r{};
    GetWindowRect(s->hoverWindow, &r);
    OptionGroup* group = PageGroupOfWindow(ctx, page);
    GroupMember* hovered = nullptr;
    for (int i = 0; group && i < group->memberCount; ++i)
        if (group->members[i].window == s->hoverWindow)
            hovered = &group->members[i];
    if (hovered && (hovered->kind == 43 || hovered->kind == 45 || hovered->kind == 48) &&
        SendMessageW(s->hoverWindow, CB_GETDROPPEDSTATE, 0, 0)) {
        // The dropped list lies below the combo.
        r.top = r.bottom;
        // Reckons 16 pixels an entry: a combo ending at 200 with 5 entries has its list taken as
        // 200 to 280.
        r.bottom = r.top + 16 * static_cast<LONG>(SendMessageW(s->hoverWindow, CB_GETCOUNT, 0, 0));
    }
    POINT p{};
    GetCursorPos(&p);
    // The popup stays hidden here but keeps its control id and key, so the same spot does not arm
    // it again until Remove has run.
    if (p.x < r.left || p.x > r.right || p.y < r.top || p.y > r.bottom)
        return;
    HWND parent = GetParent(s->hoverWindow);
    // The focus must be on a sibling of the control or of its parent. With no focus window in this
    // thread GetFocus gives null, and nothing is shown.
    HWND focusParent = GetParent(GetFocus());
    if (!focusParent || (parent != focusParent && GetParent(parent) != focusParent))
        return;
    ShowWindow(s->popupWindow, SW_SHOWNOACTIVATE);
    PagePaintPopup(ctx);
}

// Paints at once instead of waiting for WM_PAINT, then validates the window so that the same face
// is not painted a second time.
void PagePaintPopup(SettingsContext* ctx) {
    HWND popup = UiControls(ctx)->popupWindow;
    if (!popup)
        return;
    HDC dc = GetDC(popup);
    if (!dc)
        return;
    PaintPopupFace(popup, dc);
    ReleaseDC(popup, dc);
    ValidateRect(popup, nullptr);
}

// The scroll bars a window has of its own (SB_HORZ at its bottom, SB_VERT at its right): their
// state as SetScrollInfo gives it, the client area they leave, and the pointer on them (the
// arrows, the track either side of the thumb, and the thumb's drag), reported to the window
// as WM_HSCROLL and WM_VSCROLL.
#include "plat_util.h"
#include "window_internal.h"

#include <algorithm>

namespace {

// Keeps the state of a window's own scroll bars and turns mouse input on them into scroll
// messages. SetScrollInfo normalizes range, page and position and decides whether the bar shows;
// the geometry functions derive the bar, thumb and client area from that state on each call, so
// nothing computed is stored. WinBarMessage hit-tests against the same geometry and reports to the
// window, whose procedure is expected to set the new position itself. A thumb drag lives in one
// shared record from button press to release.
constexpr DWORD kWsExClientEdge = 0x200, kWsExStaticEdge = 0x20000;
constexpr int kMinThumb = 8;

// The edge the stand-in draws inside a window with a border: its bars lie within it.
int Edge(const Wnd* w) {
    return (w->style & WS_BORDER) || (w->exStyle & (kWsExClientEdge | kWsExStaticEdge)) ? 2 : 0;
}

bool ValidBar(int bar) {
    return bar == SB_HORZ || bar == SB_VERT;
}

DWORD StyleOf(int bar) {
    return bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
}

// Keeps the shown flag and the style bit in step, since geometry reads the flag and GetScrollInfo
// the style. The early return avoids a needless repaint.
void Show(Wnd* w, int bar, bool show) {
    Wnd::Bar& b = w->bars[bar];
    if (b.shown == show)
        return;
    b.shown = show;
    if (show)
        w->style |= StyleOf(bar);
    else
        w->style &= ~StyleOf(bar);
    w->needsPaint = true;
}


// The thumb being dragged: its window and bar, and where on the thumb the pointer took it.
struct Drag {
    HWND window = nullptr;
    int bar = 0;
    // How far into the thumb the pointer pressed; subtracting it on each move keeps the thumb from
    // jumping to the pointer.
    int grab = 0;
    // The last position reported, so that a move which does not change it sends nothing.
    // SIF_TRACKPOS also answers with it.
    int pos = 0;
};
// A null window means no drag is going on.
Drag drag;

// The position the thumb's leading edge at `at` (along the bar) stands for.
int PosAt(const Wnd::Bar& b, int length, int at) {
    int arrow = 0, thumbAt = 0, thumb = 0;
    WinBarThumb(length, b.min, b.max, b.page, b.pos, &arrow, &thumbAt, &thumb);
    const int travel = length - 2 * arrow - thumb;
    if (thumb == 0 || travel <= 0)
        return b.pos;
    // The number of steps the position can take: range 0 to 99 with a page of 10 gives 100 - 10 =
    // 90. It is 64-bit because a full int range would overflow.
    const int64_t room = static_cast<int64_t>(b.max) - b.min + 1 - std::max<UINT>(1, b.page);
    const int64_t along = std::clamp(at - arrow, 0, travel);
    // Adding half the travel rounds to the nearest position. With travel 152 and room 90, 76
    // pixels along gives (6840 + 76) / 152 = 45.
    return b.min + static_cast<int>((along * room + travel / 2) / travel);
}

// The message carries only the low 16 bits of the position; during a drag a window with a larger
// range can get the full value through SIF_TRACKPOS. The window's procedure runs inside this call
// and may destroy the window.
void Report(HWND window, int bar, int code, int pos) {
    SendMessageW(window, bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL,
                 MAKELONG(static_cast<WORD>(code), static_cast<WORD>(pos)), 0);
}

// A point of the window (its top left at 0, 0) along and across a shown bar, or false.
bool OnBar(const Wnd* w, int bar, POINT p, int* along, int* length) {
    const RECT r = WinBarRect(w, bar);
    // A hidden bar has an empty rectangle and is turned away by the first test.
    if (r.right <= r.left || p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom)
        return false;
    *along = bar == SB_HORZ ? p.x - r.left : p.y - r.top;
    *length = bar == SB_HORZ ? r.right - r.left : r.bottom - r.top;
    return true;
}

POINT WindowPoint(const Wnd* w, LPARAM screen) {
    // The signed casts keep negative coordinates, which occur on monitors left of or above the
    // primary one.
    POINT p{static_cast<int16_t>(LOWORD(screen)), static_cast<int16_t>(HIWORD(screen))};
    ScreenToClient(w->self, &p);
    return p;
}

} // namespace

// The furthest position that still fills a page: 0 to 99 with a page of 10 ends at 90, and with a
// page of 0 or 1 at 99.
int WinBarLastPos(const Wnd::Bar& b) {
    return std::max(b.min, b.max - std::max<int>(0, static_cast<int>(b.page) - 1));
}

RECT WinBarRect(const Wnd* w, int bar) {
    if (!w || !ValidBar(bar) || !w->bars[bar].shown)
        return RECT{};
    const int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    const int e = Edge(w);
    // When both bars show, each stops short of the corner where they would overlap.
    const bool h = w->bars[SB_HORZ].shown, v = w->bars[SB_VERT].shown;
    if (bar == SB_HORZ)
        return RECT{e, height - e - kScrollBarSize, width - e - (v ? kScrollBarSize : 0),
                    height - e};
    return RECT{width - e - kScrollBarSize, e, width - e, height - e - (h ? kScrollBarSize : 0)};
}

// The client area ends where a bar begins, so the bar's near edge is directly the remaining size.
// A window smaller than its bars would give a negative size, hence the limit at 0.
SIZE WinClientSize(const Wnd* w) {
    SIZE size{w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    if (w->bars[SB_VERT].shown)
        size.cx = WinBarRect(w, SB_VERT).left;
    if (w->bars[SB_HORZ].shown)
        size.cy = WinBarRect(w, SB_HORZ).top;
    size.cx = std::max<LONG>(0, size.cx);
    size.cy = std::max<LONG>(0, size.cy);
    return size;
}

void WinBarThumb(int length, int min, int max, UINT page, int pos, int* arrow, int* at,
                 int* thumb) {
    *arrow = std::min(kScrollBarSize, length / 2);
    const int track = length - 2 * *arrow;
    const int64_t span = std::max<int64_t>(1, static_cast<int64_t>(max) - min + 1);
    *at = *arrow;
    *thumb = 0;
    // No thumb when all of the range is in view, or the track has no room for one.
    if (max <= min || (page > 0 && page >= span))
        return;
    // The thumb covers the share of the track that the page has of the range, but at least
    // kMinThumb: a track of 168 with page 10 of 100 gives 16. Without a page it is as long as the
    // bar is thick, if the track allows.
    const int size =
        std::max<int>(kMinThumb, page ? static_cast<int>(track * static_cast<int64_t>(page) / span)
                                      : std::min(track, kScrollBarSize));
    if (size >= track)
        return;
    // At least 1, as it divides below.
    const int64_t room = std::max<int64_t>(1, span - std::max<UINT>(1, page));
    // With a track of 168, a thumb of 16 and room 90, position 45 puts the thumb 152 * 45 / 90 =
    // 76 pixels past the arrow.
    const int64_t from = std::clamp<int64_t>(static_cast<int64_t>(pos) - min, 0, room);
    *thumb = size;
    *at = *arrow + static_cast<int>((track - size) * from / room);
}

// Returns true when the message was dealt with and result holds the answer; false leaves it to the
// caller.
bool WinBarMessage(Wnd* w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
    case WM_NCHITTEST: {
        const POINT p = WindowPoint(w, lParam);
        int along = 0, length = 0;
        for (int bar : {SB_HORZ, SB_VERT})
            if (OnBar(w, bar, p, &along, &length)) {
                *result = bar == SB_HORZ ? HTHSCROLL : HTVSCROLL;
                return true;
            }
        return false;
    }
    case WM_NCLBUTTONDOWN: {
        if ((wParam != HTHSCROLL && wParam != HTVSCROLL) || (w->style & WS_DISABLED))
            return false;
        const int bar = wParam == HTHSCROLL ? SB_HORZ : SB_VERT;
        int along = 0, length = 0;
        if (!OnBar(w, bar, WindowPoint(w, lParam), &along, &length))
            return false;
        const Wnd::Bar& b = w->bars[bar];
        int arrow = 0, at = 0, thumb = 0;
        WinBarThumb(length, b.min, b.max, b.page, b.pos, &arrow, &at, &thumb);
        *result = 0;
        // Kept apart because w may be gone once a report has been sent; WinFind checks that before
        // the next one.
        const HWND self = w->self;
        if (thumb > 0 && along >= at && along < at + thumb) {
            // The thumb follows the pointer until the button is let go.
            drag = Drag{self, bar, along - at, b.pos};
            // Capture keeps the moves and the release coming when the pointer leaves the window.
            SetCapture(self);
            return true;
        }
        // The arrows step a line, the track either side of the thumb a page.
        const int code = along < arrow             ? SB_LINEUP
                         : along >= length - arrow ? SB_LINEDOWN
                         : thumb == 0              ? -1
                         : along < at              ? SB_PAGEUP
                                                   : SB_PAGEDOWN;
        // Without a thumb the track has no page to step, so the press is swallowed without a
        // report.
        if (code < 0)
            return true;
        Report(self, bar, code, 0);
        if (WinFind(self, false))
            Report(self, bar, SB_ENDSCROLL, 0);
        return true;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
        if (drag.window != w->self)
            return false;
        // The bar is read anew on each move, since the window may change its range while handling
        // the reports.
        const Wnd::Bar& b = w->bars[drag.bar];
        const RECT r = WinBarRect(w, drag.bar);
        const POINT p{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
        const int length = drag.bar == SB_HORZ ? r.right - r.left : r.bottom - r.top;
        const int along = drag.bar == SB_HORZ ? p.x - r.left : p.y - r.top;
        const int pos = std::clamp(PosAt(b, length, along - drag.grab), b.min, WinBarLastPos(b));
        const HWND self = w->self;
        const int bar = drag.bar;
        *result = 0;
        if (message == WM_MOUSEMOVE) {
            if (pos != drag.pos) {
                drag.pos = pos;
                Report(self, bar, SB_THUMBTRACK, pos);
            }
            return true;
        }
        // Cleared before releasing the capture and reporting, so messages sent from within those
        // calls find no drag. The bar and window were copied out above for this reason.
        drag = Drag{};
        ReleaseCapture();
        Report(self, bar, SB_THUMBPOSITION, pos);
        if (WinFind(self, false))
            Report(self, bar, SB_ENDSCROLL, 0);
        return true;
    }
    default:
        return false;
    }
}

extern "C" {

int WINAPI SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw) {
    if (bar == SB_CTL)
        return static_cast<int>(
            SendMessageW(window, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
    Wnd* w = WinFind(window);
    if (!w)
        return 0;
    // The size four bytes shorter is the older structure without nTrackPos.
    if (!ValidBar(bar) || !info ||
        (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - 4)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Wnd::Bar& b = w->bars[bar];
    if (info->fMask & SIF_RANGE) {
        b.min = info->nMin;
        // An upside-down range collapses to the single position nMin.
        b.max = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE)
        b.page = info->nPage;
    const int64_t span = static_cast<int64_t>(b.max) - b.min + 1;
    b.page = static_cast<UINT>(std::min<int64_t>(b.page, span));
    if (info->fMask & SIF_POS)
        b.pos = info->nPos;
    // Runs whatever the mask says, because a new range or page can leave the old position out of
    // bounds. Position 90 with page 10 becomes 40 when the range shrinks to 0 to 49.
    b.pos = std::clamp(b.pos, b.min, WinBarLastPos(b));
    b.set = true;
    // A bar shows while part of its range lies out of view; one that may not hide stays,
    // without a thumb.
    if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
        // A page that covers the whole range hides the bar. Setting only the position never shows
        // or hides it.
        const bool scrolls = b.max > b.min && (b.page == 0 || b.page < span);
        Show(w, bar, scrolls || (info->fMask & SIF_DISABLENOSCROLL));
    }
    if (redraw)
        w->needsPaint = true;
    return b.pos;
}

BOOL WINAPI GetScrollInfo(HWND window, int bar, SCROLLINFO* info) {
    if (bar == SB_CTL)
        return static_cast<BOOL>(
            SendMessageW(window, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
    Wnd* w = WinFind(window);
    if (!w)
        return FALSE;
    if (!ValidBar(bar) || !info ||
        (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - 4)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Wnd::Bar& b = w->bars[bar];
    // A bar that was never set and whose style is absent counts as no bar at all.
    if (!b.set && !(w->style & StyleOf(bar))) {
        SetLastError(ERROR_NO_SCROLLBARS);
        return FALSE;
    }
    if (info->fMask & SIF_RANGE)
        info->nMin = b.min, info->nMax = b.max;
    if (info->fMask & SIF_PAGE)
        info->nPage = b.page;
    if (info->fMask & SIF_POS)
        info->nPos = b.pos;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = drag.window == window && drag.bar == bar ? drag.pos : b.pos;
    return TRUE;
}

BOOL WINAPI ShowScrollBar(HWND window, int bar, BOOL show) {
    if (bar == SB_CTL)
        return WinFind(window) ? (ShowWindow(window, show ? SW_SHOW : SW_HIDE), TRUE) : FALSE;
    Wnd* w = WinFind(window);
    if (!w)
        return FALSE;
    if (!ValidBar(bar) && bar != SB_BOTH) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only visibility changes; range, page and position survive hiding.
    for (int b : {SB_HORZ, SB_VERT})
        if (bar == b || bar == SB_BOTH)
            Show(w, b, show != FALSE);
    return TRUE;
}

} // extern "C"

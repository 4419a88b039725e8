// The recording device context of windows: what a window paints becomes a list of operations
// (texts with their position and colours, filled rectangles, focus rectangles, icons) that the
// host and tests read. Also the user-interface resources the painting code asks for: cursors,
// icons, system colours and metrics.
#include "plat_util.h"
#include "window_internal.h"

#include "win/winmod.h"

#include <map>

namespace {

struct Dc {
    HWND window;
    COLORREF text = 0x000000;
    COLORREF background = 0xFFFFFF;
    int bkMode = OPAQUE;
};

struct PaintState {
    std::map<uintptr_t, Dc> dcs;
    uintptr_t next = 0x5DC0010;
    std::vector<qorv::ui::PaintOp> log;
    std::map<uintptr_t, int> icons; // loaded icons and cursors: their resource ids
    uintptr_t nextIcon = 0x1C00010;
};

PaintState& Paint() {
    static auto* state = new PaintState;
    return *state;
}

Dc* FindDc(HDC dc) {
    auto it = Paint().dcs.find(reinterpret_cast<uintptr_t>(dc));
    if (it == Paint().dcs.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &it->second;
}

HDC NewDc(HWND window) {
    PaintState& p = Paint();
    const uintptr_t h = p.next;
    p.next += 4;
    p.dcs.emplace(h, Dc{window});
    return reinterpret_cast<HDC>(h);
}

void Record(HDC dc, qorv::ui::PaintOp::Kind kind, RECT rect, std::u16string text) {
    Dc* d = FindDc(dc);
    if (!d)
        return;
    Paint().log.push_back(
        qorv::ui::PaintOp{kind, d->window, rect, std::move(text), d->text, d->background});
}

// The system's colours of the classic scheme.
COLORREF SysColor(int index) {
    switch (index) {
    case COLOR_WINDOW:
        return 0xFFFFFF;
    case COLOR_MENUTEXT:
    case COLOR_WINDOWTEXT:
        return 0x000000;
    case COLOR_HIGHLIGHT:
        return 0xD77800;
    case COLOR_HIGHLIGHTTEXT:
        return 0xFFFFFF;
    case COLOR_BTNFACE:
        return 0xF0F0F0;
    case COLOR_GRAYTEXT:
        return 0x6D6D6D;
    default:
        return 0xC0C0C0;
    }
}

// Cursors and icons of a module: a resource of type RT_GROUP_CURSOR (12) or RT_GROUP_ICON (14)
// must exist; the system's own (no module) always do.
HICON LoadImageOf(HINSTANCE instance, LPCWSTR name, WORD groupType) {
    if (instance && !FindResourceW(instance, name, MAKEINTRESOURCEW(groupType)))
        return nullptr;
    PaintState& p = Paint();
    const uintptr_t h = p.nextIcon;
    p.nextIcon += 4;
    p.icons.emplace(h,
                    IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<uintptr_t>(name)) : 0);
    return reinterpret_cast<HICON>(h);
}

} // namespace

extern "C" {

HDC WINAPI BeginPaint(HWND window, PAINTSTRUCT* paint) {
    Wnd* w = WinFind(window);
    if (!w || !paint)
        return nullptr;
    *paint = PAINTSTRUCT{};
    paint->hdc = NewDc(window);
    GetClientRect(window, &paint->rcPaint);
    paint->fErase =
        SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) ? FALSE : TRUE;
    if ((w = WinFind(window, false)))
        w->needsPaint = false;
    return paint->hdc;
}

BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (!paint)
        return FALSE;
    Paint().dcs.erase(reinterpret_cast<uintptr_t>(paint->hdc));
    return TRUE;
}

HDC WINAPI GetDC(HWND window) {
    if (window && !WinFind(window))
        return nullptr;
    return NewDc(window);
}

int WINAPI ReleaseDC(HWND, HDC dc) {
    return Paint().dcs.erase(reinterpret_cast<uintptr_t>(dc)) ? 1 : 0;
}

COLORREF WINAPI SetTextColor(HDC dc, COLORREF color) {
    Dc* d = FindDc(dc);
    if (!d)
        return 0xFFFFFFFFu; // CLR_INVALID
    COLORREF old = d->text;
    d->text = color;
    return old;
}

COLORREF WINAPI SetBkColor(HDC dc, COLORREF color) {
    Dc* d = FindDc(dc);
    if (!d)
        return 0xFFFFFFFFu;
    COLORREF old = d->background;
    d->background = color;
    return old;
}

int WINAPI SetBkMode(HDC dc, int mode) {
    Dc* d = FindDc(dc);
    if (!d || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    int old = d->bkMode;
    d->bkMode = mode;
    return old;
}

BOOL WINAPI TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
    if (!FindDc(dc) || (count > 0 && !text) || count < 0)
        return FALSE;
    Record(dc, qorv::ui::PaintOp::Text, RECT{x, y, x, y},
           std::u16string(text ? text : u"", static_cast<size_t>(count)));
    return TRUE;
}

int WINAPI DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format) {
    if (!FindDc(dc) || !text || !rect)
        return 0;
    std::u16string t =
        count < 0 ? PlatWide(text) : std::u16string(text, static_cast<size_t>(count));
    Record(dc, qorv::ui::PaintOp::Text, *rect, t);
    return 16;
}

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH) {
    if (!FindDc(dc) || !rect)
        return 0;
    Record(dc, qorv::ui::PaintOp::Fill, *rect, u"");
    return 1;
}

BOOL WINAPI DrawFocusRect(HDC dc, const RECT* rect) {
    if (!FindDc(dc) || !rect)
        return FALSE;
    Record(dc, qorv::ui::PaintOp::FocusRect, *rect, u"");
    return TRUE;
}

BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon) {
    auto it = Paint().icons.find(reinterpret_cast<uintptr_t>(icon));
    if (!FindDc(dc) || it == Paint().icons.end())
        return FALSE;
    Record(dc, qorv::ui::PaintOp::Icon, RECT{x, y, x + 32, y + 32},
           PlatFromUtf8(std::to_string(it->second)));
    return TRUE;
}

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    return LoadImageOf(instance, name, 12);
}

HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) {
    return LoadImageOf(instance, name, 14);
}

BOOL WINAPI DestroyIcon(HICON icon) {
    if (!Paint().icons.erase(reinterpret_cast<uintptr_t>(icon))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI GetSysColor(int index) {
    return SysColor(index);
}

HBRUSH WINAPI GetSysColorBrush(int index) {
    // A stock brush per system colour; never deleted.
    return reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(0x5B00000 + index * 4));
}

int WINAPI GetSystemMetrics(int index) {
    switch (index) {
    case 0: // SM_CXSCREEN
        return 1920;
    case 1: // SM_CYSCREEN
        return 1080;
    case 21: // SM_CXHSCROLL
        return 17;
    default:
        return 0;
    }
}

} // extern "C"

namespace qorv::ui {

const std::vector<PaintOp>& PaintLog() {
    return Paint().log;
}

void ClearPaintLog() {
    Paint().log.clear();
}

} // namespace qorv::ui

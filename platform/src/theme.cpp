// Visual styles of the stand-in (the functions of UxTheme that the libraries bind by name) and
// the common controls' version. The one theme class drawn is the tab control's pane, in the
// button-face colour of the pages.
#include "modules.h"
#include "window_internal.h"

#include "win/windraw.h"
#include "win/wintheme.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace {

std::atomic<bool> gThemeActive{true};
// The one open theme of the "Tab" class; its handle is only a mark.
int gTabTheme;

bool NamesTab(LPCWSTR classes) {
    // A ';'-separated list of class names.
    std::u16string list = classes ? classes : u"";
    size_t at = 0;
    while (at <= list.size()) {
        const size_t end = std::min(list.find(u';', at), list.size());
        if (PlatEqualAsciiNoCase(list.substr(at, end - at), u"Tab"))
            return true;
        at = end + 1;
    }
    return false;
}

} // namespace

namespace qorv::ui {

void SetThemeActive(bool active) {
    gThemeActive = active;
}

} // namespace qorv::ui

extern "C" {

BOOL WINAPI IsThemeActive() {
    return gThemeActive ? TRUE : FALSE;
}

HTHEME WINAPI OpenThemeData(HWND window, LPCWSTR classes) {
    if (!gThemeActive || (window && !IsWindow(window)) || !NamesTab(classes)) {
        return nullptr;
    }
    return &gTabTheme;
}

HRESULT WINAPI CloseThemeData(HTHEME theme) {
    return theme == &gTabTheme ? S_OK : E_INVALIDARG;
}

HRESULT WINAPI DrawThemeBackground(HTHEME theme, HDC dc, int part, int, const RECT* rect,
                                   const RECT* clip) {
    if (theme != &gTabTheme || !rect || !PaintIsDc(dc))
        return E_INVALIDARG;
    if (part != TABP_PANE)
        return S_OK;
    RECT r = *rect;
    if (clip) {
        r.left = std::max(r.left, clip->left);
        r.top = std::max(r.top, clip->top);
        r.right = std::min(r.right, clip->right);
        r.bottom = std::min(r.bottom, clip->bottom);
    }
    if (r.left < r.right && r.top < r.bottom)
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    return S_OK;
}

// The version of the common controls: 6.10.
HRESULT WINAPI DllGetVersion(DLLVERSIONINFO* info) {
    if (!info || info->cbSize != sizeof(DLLVERSIONINFO))
        return E_INVALIDARG;
    info->dwMajorVersion = 6;
    info->dwMinorVersion = 10;
    info->dwBuildNumber = 19041;
    info->dwPlatformID = 2; // DLLVER_PLATFORM_NT
    return S_OK;
}

} // extern "C"

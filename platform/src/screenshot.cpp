// Screenshots of top-level windows: a picture of the window's size with a classic frame and
// caption bar, into which every shown window of the tree is painted from the back to the front
// (its standard look, then its own WM_PAINT, so the program's drawing lands where the window
// lies), then the popups shown over it. While a screenshot is taken the device contexts of its
// windows draw into it.
#include "plat_util.h"
#include "window_internal.h"

#include "win/windraw.h"
#include "win/winfont.h"

#include <algorithm>

namespace {

constexpr int kFrame = 3;    // the window's border
constexpr int kCaption = 20; // the caption bar

struct Shot {
    unsigned id = 0;
    HWND root = nullptr;
    RasterImage image;
    POINT client{}; // the root's (0, 0) in the picture
};

Shot* current = nullptr;
unsigned lastId = 0;

bool Visible(const Wnd* w) {
    return w && (w->style & WS_VISIBLE);
}

// Paints a window and then its children, the bottom of the z-order first.
void PaintTree(HWND window) {
    Wnd* w = WinFind(window, false);
    if (!Visible(w))
        return;
    if (w->dialog || w->sheet || w->className == u"#32770") {
        // A dialog's face is its own; its procedure paints only what lies on it.
        HDC dc = GetDC(window);
        WinPaintClassic(w, dc, false);
        ReleaseDC(window, dc);
    } else if (PlatEqualNoCase(w->className, u"ScrollBar")) {
        // So is a scroll bar's: a program that paints its own buttons and thumb paints them
        // over its track.
        HDC dc = GetDC(window);
        WinPaintClassic(w, dc, false);
        ReleaseDC(window, dc);
    }
    SendMessageW(window, WM_PAINT, 0, 0);
    if (!(w = WinFind(window, false)))
        return;
    // The window's own scroll bars lie over its client area's edge, outside it.
    if (w->bars[SB_HORZ].shown || w->bars[SB_VERT].shown) {
        HDC dc = GetDC(window);
        WinPaintBars(w, dc);
        ReleaseDC(window, dc);
        if (!(w = WinFind(window, false)))
            return;
    }
    const std::vector<HWND> children = w->children;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        PaintTree(*it);
}

// The frame and caption bar of a top-level window.
void PaintFrame(const RasterTarget& t, const Wnd* w, bool caption) {
    const RasterImage& image = *t.image;
    const RECT all{0, 0, image.width, image.height};
    RasterFill(t, all, GetSysColor(COLOR_BTNFACE));
    RasterEdge(t, all, true);
    if (!caption)
        return;
    // A caption from dark to light blue, the title in white and bold, a close box.
    const RECT bar{kFrame, kFrame, image.width - kFrame, kFrame + kCaption - 2};
    const int span = std::max<int>(1, bar.right - bar.left);
    for (int x = bar.left; x < bar.right; ++x) {
        const int k = (x - bar.left) * 255 / span;
        const COLORREF c = RGB(0x0A + (0xA6 - 0x0A) * k / 255, 0x24 + (0xCA - 0x24) * k / 255,
                               0x6A + (0xF0 - 0x6A) * k / 255);
        RasterFill(t, RECT{x, bar.top, x + 1, bar.bottom}, c);
    }
    static HFONT bold = [] {
        LOGFONTW font{};
        font.lfHeight = -11;
        font.lfWeight = FW_BOLD;
        return CreateFontIndirectW(&font);
    }();
    RECT title{bar.left + 4, bar.top, bar.right - 22, bar.bottom};
    RasterDrawText(t, bold, w->text, &title, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                   RGB(255, 255, 255));
    const RECT close{bar.right - 18, bar.top + 2, bar.right - 2, bar.bottom - 2};
    RasterFill(t, close, GetSysColor(COLOR_BTNFACE));
    RasterEdge(t, close, true);
    const int cx = (close.left + close.right) / 2 - 1, cy = (close.top + close.bottom) / 2;
    for (int d = -3; d <= 3; ++d) {
        RasterFill(t, RECT{cx + d, cy + d, cx + d + 2, cy + d + 1}, 0);
        RasterFill(t, RECT{cx + d, cy - d, cx + d + 2, cy - d + 1}, 0);
    }
}

} // namespace

unsigned WinShotId() {
    return current ? current->id : 0;
}

RasterTarget WinShotTarget(HWND window) {
    if (!current)
        return RasterTarget{};
    // The window's place in the root's coordinates, clipped by every parent's client area.
    POINT origin{0, 0};
    RECT clip{-0x7FFFFFF, -0x7FFFFFF, 0x7FFFFFF, 0x7FFFFFF};
    std::vector<const Wnd*> chain;
    for (const Wnd* w = WinFind(window, false); w;
         w = w->parent ? WinFind(w->parent, false) : nullptr) {
        if (!Visible(w))
            return RasterTarget{};
        chain.push_back(w);
        if (w->self == current->root)
            break;
    }
    if (chain.empty())
        return RasterTarget{};
    if (chain.back()->self != current->root) {
        // A popup shown over the window lies where the screen has it.
        const std::vector<HWND> over = WinShownPopupsOver(current->root);
        const Wnd* root = WinFind(current->root, false);
        if (!root || std::find(over.begin(), over.end(), chain.back()->self) == over.end())
            return RasterTarget{};
        origin = POINT{-root->rect.left, -root->rect.top};
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Wnd* w = *it;
        if (w->self != current->root) {
            origin.x += w->rect.left;
            origin.y += w->rect.top;
        }
        const RECT own{origin.x, origin.y, origin.x + (w->rect.right - w->rect.left),
                       origin.y + (w->rect.bottom - w->rect.top)};
        clip = RECT{std::max(clip.left, own.left), std::max(clip.top, own.top),
                    std::min(clip.right, own.right), std::min(clip.bottom, own.bottom)};
    }
    RasterTarget t;
    t.image = &current->image;
    t.origin = POINT{origin.x + current->client.x, origin.y + current->client.y};
    t.clip = RECT{std::max<LONG>(0, clip.left + current->client.x),
                  std::max<LONG>(0, clip.top + current->client.y),
                  std::min<LONG>(t.image->width, clip.right + current->client.x),
                  std::min<LONG>(t.image->height, clip.bottom + current->client.y)};
    return t;
}

namespace qorv::ui {

bool TakeScreenshot(HWND window, Screenshot* out) {
    Wnd* w = WinFind(window);
    if (!w || !out || current) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const bool caption = (w->style & WS_CAPTION) == WS_CAPTION || w->sheet;
    const int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    Shot shot;
    shot.id = ++lastId;
    shot.root = window;
    shot.client = POINT{kFrame, kFrame + (caption ? kCaption : 0)};
    shot.image =
        RasterImage(std::clamp(width, 0, 4096) + 2 * kFrame,
                    std::clamp(height, 0, 4096) + 2 * kFrame + (caption ? kCaption : 0), 0);
    PaintFrame(RasterWhole(&shot.image), w, caption);
    current = &shot;
    // The window is painted as shown, whether or not it is visible now.
    const DWORD style = w->style;
    w->style |= WS_VISIBLE;
    PaintTree(window);
    for (HWND popup : WinShownPopupsOver(window)) {
        PaintTree(popup);
        // A bordered popup's edge: one black pixel around it.
        const Wnd* p = WinFind(popup, false);
        const RasterTarget t = p && (p->style & WS_BORDER) ? WinShotTarget(popup) : RasterTarget{};
        if (t.image) {
            const LONG cx = p->rect.right - p->rect.left, cy = p->rect.bottom - p->rect.top;
            for (const RECT& edge : {RECT{0, 0, cx, 1}, RECT{0, cy - 1, cx, cy}, RECT{0, 0, 1, cy},
                                     RECT{cx - 1, 0, cx, cy}})
                RasterFill(t, edge, 0);
        }
    }
    if ((w = WinFind(window, false)))
        w->style = (w->style & ~static_cast<DWORD>(WS_VISIBLE)) | (style & WS_VISIBLE);
    current = nullptr;
    out->width = shot.image.width;
    out->height = shot.image.height;
    out->pixels = std::move(shot.image.pixels);
    out->client = shot.client;
    return true;
}

namespace {

bool screenshotImage(HWND window, RasterImage* image, std::string* error) {
    Screenshot shot;
    if (!TakeScreenshot(window, &shot)) {
        *error = "no window to take a picture of";
        return false;
    }
    image->width = shot.width;
    image->height = shot.height;
    image->pixels = std::move(shot.pixels);
    return true;
}

} // namespace

bool WriteScreenshot(HWND window, const std::string& path, std::string* error) {
    RasterImage image;
    return screenshotImage(window, &image, error) && RasterWritePng(image, path, error);
}

bool EncodeScreenshot(HWND window, std::string* png, std::string* error) {
    RasterImage image;
    return screenshotImage(window, &image, error) && RasterEncodePng(image, png, error);
}

} // namespace qorv::ui

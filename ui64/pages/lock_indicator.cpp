// The lock indicator beside a control that a rule greys or the administrator locked: a small
// subclassed STATIC window that shows the lock picture and tells why when clicked; and the
// painting helpers the control kinds share (text extents, drawing contexts that respect the
// work area's target context, custom button frames, solid rectangles, the framework-painted
// slider).
#include "ui64/pages/controls_state.h"
#include "ui64/pages/ui_drawing.h"

#include "common/catalogue/model_tables.h"
#include "common/settings/module_seam.h"
#include "common/storage/environment.h"
#include "common/storage/resource_strings.h"
#include "ui64/framework/page_state.h"

#include <algorithm>
#include <cstring>

namespace {

// Draws controls by hand with GDI and runs the small window that explains a locked control. Slider
// painting gets its context from GfxGetClippedDC, goes through GfxDrawButtonFrame and
// GfxFillSolidRect and ends in GfxReleaseDC; the shared targetDc decides whether a supplied
// context or the window's own is used. The slider painters and CtlSliderPress take their button
// width from the same method, so the pressed look lands on the painted button. An indicator has to
// pass through PageLockIconSubclass before PageLockIconWindowProc gets its messages, and what that
// procedure doesn't answer goes on to the replaced one.
constexpr int kLockBitmap = 7006;

// The STATIC procedure the indicators replace, and the indicator that last got the focus.
WNDPROC staticProc = nullptr;
HWND focusedIndicator = nullptr;

// Until a first indicator has been subclassed there is no replaced procedure, so DefWindowProcW
// stands in. CallWindowProcW is required because a handle from SetWindowLongPtrW need not be a
// directly callable address.
LRESULT PassOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcW(staticProc ? staticProc : DefWindowProcW, window, message, wParam,
                           lParam);
}

// Invalidates the parent's area under the indicator, with erasing, because the picture is drawn
// over whatever background is there. Mapping both corners in one MapWindowPoints call keeps the
// rectangle valid in a mirrored parent too.
void InvalidateInParent(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    HWND parent = GetParent(window);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    InvalidateRect(parent, &r, TRUE);
}

// Both bars are two pixels thick and centred. For a rectangle of 17 by 20 at the origin, midY is
// 10 and midX is 8: the minus covers x 3 to 12 and y 9 to 10, and the plus adds x 7 to 8 and y 4
// to 15.
void SignBars(HDC dc, const RECT& r, bool plus, COLORREF colour) {
    const int midY = (r.top + r.bottom) / 2, midX = (r.left + r.right) / 2;
    GfxFillSolidRect(dc, RECT{r.left + 3, midY - 1, r.right - 4, midY + 1}, colour);
    if (plus)
        GfxFillSolidRect(dc, RECT{midX - 1, r.top + 4, midX + 1, r.bottom - 4}, colour);
}

} // namespace

// Measures with the font selected in the context, so the caller must select the control's font
// first.
void GfxTextExtent(HDC dc, const WCHAR* text, SIZE* size) {
    if (text) {
        GetTextExtentPoint32W(dc, text, static_cast<int>(WString(text).size()), size);
        return;
    }
    // A null text gets the size of one average character, so the caller still has a usable line
    // height.
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    *size = SIZE{tm.tmAveCharWidth, tm.tmHeight};
}

// A target context is handed out as it is, without clipping. Only a context from GetDC is clipped
// to the client area, and it can be null, which the caller must check.
HDC GfxGetClippedDC(SettingsContext* ctx, HWND window) {
    if (HDC target = UiControls(ctx)->targetDc)
        return target;
    HDC dc = GetDC(window);
    RECT r{};
    GetClientRect(window, &r);
    if (dc)
        IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    return dc;
}

// Leaves a target context alone because GfxGetClippedDC did not create it. targetDc must therefore
// not change between the two calls, or a context leaks or a foreign one is released.
void GfxReleaseDC(SettingsContext* ctx, HWND window, HDC dc) {
    if (!UiControls(ctx)->targetDc)
        ReleaseDC(window, dc);
}

void GfxFillSolidRect(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    // Rectangle draws its outline with the pen, so the pen needs the fill colour too; on the
    // two-pixel bars of SignBars the outline is the whole shape. The right and bottom edges are
    // excluded.
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    // The old objects go back in before the deletes, since GDI does not properly delete an object
    // that is still selected.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

// This one width serves the slider's end buttons, its thumb and the pressed popup. Painting and
// hit testing must both use it to agree.
int GfxScrollArrowWidth() {
    return GetSystemMetrics(SM_CXHSCROLL);
}

// Returns the caption's width in pixels, or 0 when window is null, since the font and the enabled
// state come from that window. Text colour, background mode and the selected objects are put back
// before returning.
int GfxDrawButtonFrame(SettingsContext* ctx, OptionGroup*, GroupMember*, HWND window, HDC dc,
                       const RECT& rect, int style, bool pressed, bool focused) {
    const COLORREF textColour = GetTextColor(dc);
    // The brush of GetSysColorBrush belongs to the system and must not be deleted.
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_BTNFACE));
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
    SelectObject(dc, oldBrush);
    RECT r = rect;
    if (focused)
        InflateRect(&r, -1, -1);
    // Style 2 adds two nested one-pixel bevels. Pressing exchanges light and dark: the outer
    // top-left edge turns from highlight to shadow, and the outer bottom-right edge from dark
    // shadow to face colour.
    if (style == 2) {
        const int outerTL = pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT;
        const int innerTL = pressed ? COLOR_3DDKSHADOW : COLOR_BTNFACE;
        const int outerBR = pressed ? COLOR_BTNFACE : COLOR_3DDKSHADOW;
        const int innerBR = pressed ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW;
        // LineTo leaves out its end point, which is why the coordinates look one short. On a 10 by
        // 10 rectangle the bottom-right pen covers row 9 and then column 9 from y 9 up to y 1.
        auto edge = [&](const RECT& e, int topLeft, int bottomRight) {
            HPEN tl = CreatePen(PS_SOLID, 1, GetSysColor(topLeft));
            HPEN br = CreatePen(PS_SOLID, 1, GetSysColor(bottomRight));
            HGDIOBJ old = SelectObject(dc, tl);
            MoveToEx(dc, e.left, e.bottom - 2, nullptr);
            LineTo(dc, e.left, e.top);
            LineTo(dc, e.right - 2, e.top);
            SelectObject(dc, br);
            MoveToEx(dc, e.left, e.bottom - 1, nullptr);
            LineTo(dc, e.right - 1, e.bottom - 1);
            LineTo(dc, e.right - 1, e.top);
            SelectObject(dc, old);
            DeleteObject(tl);
            DeleteObject(br);
        };
        edge(r, outerTL, outerBR);
        RECT inner = r;
        InflateRect(&inner, -1, -1);
        edge(inner, innerTL, innerBR);
    }
    int width = 0;
    if (window) {
        HGDIOBJ oldFont =
            SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
        // The caption comes from shared page state, not from the window: 0 gives three dots,
        // 0xFFFF no caption, and other values name a string. It must be set before the call.
        const uint16_t captionId = UiPages(ctx)->buttonCaptionId;
        WCHAR caption[257] = {};
        if (captionId == 0)
            std::copy_n(W("..."), 4, caption);
        else if (captionId != 0xFFFF)
            ResLoadString(ctx, captionId, caption, 257, 1);
        SIZE size{};
        GfxTextExtent(dc, caption, &size);
        width = size.cx;
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        const WString text = caption;
        // These two captions become filled triangles. With r 21 wide and 20 high at the origin and
        // no focus, side is 20, half is 10 and the centre is (10, 10), so the left arrow has its
        // tip at (5, 10) and its base at x 15 from y 0 to 20.
        if (text == W("<") || text == W(">")) {
            const int side = focused ? (r.right - r.left) : (r.right - r.left) - 1;
            const int half = std::max(side / 2, 1);
            const int midY = (r.top + r.bottom) / 2;
            const int cx = (r.left + r.right) / 2;
            POINT tri[3];
            if (text == W("<"))
                tri[0] = POINT{cx - half / 2, midY}, tri[1] = POINT{cx + half / 2, midY - half},
                tri[2] = POINT{cx + half / 2, midY + half};
            else
                tri[0] = POINT{cx + half / 2, midY}, tri[1] = POINT{cx - half / 2, midY - half},
                tri[2] = POINT{cx - half / 2, midY + half};
            HBRUSH fill = CreateSolidBrush(GetSysColor(COLOR_MENUTEXT));
            HPEN outline = CreatePen(PS_SOLID, 1, textColour);
            HGDIOBJ ob = SelectObject(dc, fill), op = SelectObject(dc, outline);
            Polygon(dc, tri, 3);
            SelectObject(dc, ob);
            SelectObject(dc, op);
            DeleteObject(fill);
            DeleteObject(outline);
        } else {
            // DT_VCENTER works only for single lines, so the top is computed: a height of 24 and a
            // text height of 14 start the text at 5.
            RECT t = r;
            t.top = (r.top + r.bottom - size.cy) / 2;
            const UINT format = DT_EXPANDTABS | DT_WORDBREAK | DT_CENTER;
            if (IsWindowEnabled(window)) {
                DrawTextW(dc, caption, -1, &t, format);
            } else {
                // A disabled caption is drawn twice, white and one pixel down and right, then grey
                // on top, which gives the embossed look.
                const COLORREF old = SetTextColor(dc, RGB(255, 255, 255));
                RECT shadow = t;
                OffsetRect(&shadow, 1, 1);
                DrawTextW(dc, caption, -1, &shadow, format);
                SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
                DrawTextW(dc, caption, -1, &t, format);
                SetTextColor(dc, old);
            }
        }
        SetBkMode(dc, oldMode);
        SetTextColor(dc, textColour);
        SelectObject(dc, oldFont);
    }
    // The focus rectangle lies three pixels inside the outer edge, as r was already shrunk by one
    // for the focus.
    if (focused) {
        InflateRect(&r, -2, -2);
        DrawFocusRect(dc, &r);
    }
    return width;
}

namespace {

// The variant only decides which end button carries the plus: 0 puts it on the right, 1 on the
// left. The thumb runs from left to right in both.
void PaintCustomSlider(SettingsContext* ctx, OptionGroup* group, GroupMember* m, int variant) {
    if (!m->window)
        return;
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 0, 0, 0, 0, 0};
    SendMessageW(m->window, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si));
    const int range = si.nMax - si.nMin;
    // An empty range would make the thumb's position divide by zero.
    if (range <= 0)
        return;
    HDC dc = GfxGetClippedDC(ctx, m->window);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(m->window, &client);
    const int w = GfxScrollArrowWidth();
    const int trackLeft = client.left + w, trackRight = client.right - w;
    // The thumb's own width is taken off the travel so that it stops at the right button. With a
    // client width of 217, w 17 and a range of 0 to 100, the travel is 166: position 50 puts the
    // thumb at 100, and position 100 at 183, ending at 200.
    const int thumb = trackLeft + (trackRight - trackLeft - w) * (si.nPos - si.nMin) / range;
    const COLORREF sign = GetSysColor(COLOR_MENUTEXT);
    const RECT left{client.left, client.top, trackLeft, client.bottom};
    const RECT right{trackRight, client.top, client.right, client.bottom};
    // The track's bitmap, composed at its size and stretched over the track; a palette screen
    // shows none.
    if (const auto* steps = static_cast<const uint8_t*>(CtlOptionListOfType(m, 3))) {
        uint16_t bitmap = 0;
        // Copied bytewise because steps is a plain byte pointer; an id of 0 means no bitmap.
        std::memcpy(&bitmap, steps + 6, sizeof bitmap);
        const RECT track{trackLeft, client.top, trackRight, client.bottom};
        if (bitmap && !GfxPaletteScreen()) {
            GfxBeginBatch(ctx);
            GfxDrawThemedPicture(ctx, group, m, dc, &track, 0, 0, MAKEINTRESOURCEW(bitmap),
                                 kGfxNaturalSize, 0);
            GfxEndBatch(ctx, m->window, &track);
        }
    }
    const uint16_t caption = UiPages(ctx)->buttonCaptionId;
    UiPages(ctx)->buttonCaptionId = 0xFFFF;
    GfxDrawButtonFrame(ctx, group, m, nullptr, dc, left, 2, false, false);
    SignBars(dc, left, variant == 1, sign);
    GfxDrawButtonFrame(ctx, group, m, nullptr, dc, right, 2, false, false);
    SignBars(dc, right, variant == 0, sign);
    const bool focused = GetFocus() == m->window;
    GfxDrawButtonFrame(ctx, group, m, nullptr, dc,
                       RECT{thumb, client.top, thumb + w, client.bottom}, 2, focused, focused);
    UiPages(ctx)->buttonCaptionId = caption;
    GfxReleaseDC(ctx, m->window, dc);
}

} // namespace

void CtlPaintSliderNormal(SettingsContext* ctx, OptionGroup* group, GroupMember* m) {
    PaintCustomSlider(ctx, group, m, 0);
}

void CtlPaintSliderMirrored(SettingsContext* ctx, OptionGroup* group, GroupMember* m) {
    PaintCustomSlider(ctx, group, m, 1);
}

// Shows an end button as pressed by laying a small popup over it. It does not move the slider, and
// it returns 0 on every path.
int CtlSliderPress(SettingsContext* ctx, OptionGroup* group, GroupMember* m, LPARAM lParam) {
    if (!m->window)
        return 0;
    RECT client{};
    GetClientRect(m->window, &client);
    const int x = static_cast<int16_t>(LOWORD(lParam));
    const int w = GfxScrollArrowWidth();
    if (x > w && x < client.right - w)
        return 0;
    const bool leftButton = x <= w;
    // Same rule as in PaintCustomSlider: the left button is the minus normally and the plus when
    // the mirrored flag is set.
    const bool plus = leftButton == CtlMemberFlag(ctx, kModEventRightToLeft, m);
    RECT screen{};
    GetWindowRect(m->window, &screen);
    const int left = leftButton ? screen.left : screen.right - w;
    HWND owner = group ? group->window : GetParent(m->window);
    HWND popup = CreateWindowExW(0, W("STATIC"), W(""), WS_POPUP, left, screen.top, w,
                                 screen.bottom - screen.top, owner, nullptr, nullptr, nullptr);
    if (!popup)
        return 0;
    ShowWindow(popup, SW_SHOW);
    HDC dc = GetDC(popup);
    const RECT r{0, 0, w, screen.bottom - screen.top};
    const uint16_t caption = UiPages(ctx)->buttonCaptionId;
    UiPages(ctx)->buttonCaptionId = 0xFFFF;
    GfxDrawButtonFrame(ctx, group, m, nullptr, dc, r, 2, true, true);
    UiPages(ctx)->buttonCaptionId = caption;
    SignBars(dc, r, plus, RGB(0, 0, 0));
    ReleaseDC(popup, dc);
    // Drops the pending paint, which would let the STATIC window draw over the pressed button.
    ValidateRect(popup, nullptr);
    // The popup outlives this call, so its handle is kept in the shared control state.
    UiControls(ctx)->sliderPopup = popup;
    return 0;
}

LRESULT PageLockIconWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND parent = GetParent(window);
    auto* ctx = reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(parent, DWLP_USER));
    auto* member = reinterpret_cast<GroupMember*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    // Leaving the proposed rectangle unchanged makes the client area fill the window, so no border
    // is drawn.
    case WM_NCCALCSIZE:
        return 0;
    case WM_SETFOCUS:
        focusedIndicator = window;
        InvalidateInParent(window);
        break;
    case WM_KILLFOCUS:
        InvalidateInParent(window);
        break;
    case WM_PAINT: {
        OptionGroup* page =
            ctx ? ItemFindGroup(ctx, static_cast<unsigned>(ctx->currentPage)) : nullptr;
        // Without these the message goes to the replaced procedure. The test has to come before
        // BeginPaint, which would validate the area.
        if (!ctx || !page || !member)
            break;
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(window, &ps);
        RECT r{};
        GetClientRect(window, &r);
        GfxDrawScaledBitmap(ctx, page, member, window, nullptr, kLockBitmap, kGfxKeepBackground, 0);
        if (focusedIndicator == window && GetFocus() == window) {
            DrawFocusRect(dc, &r);
            focusedIndicator = nullptr;
        }
        EndPaint(window, &ps);
        return 0;
    }
    // A STATIC without SS_NOTIFY reports itself as transparent to the mouse; HTCLIENT makes clicks
    // arrive here. The coordinates are signed because a monitor left of or above the primary one
    // has negative positions.
    case WM_NCHITTEST: {
        RECT r{};
        GetWindowRect(window, &r);
        const POINT p{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
        if (ctx && PtInRect(&r, p)) {
            PageUiState* ui = UiPages(ctx);
            if (ui->dragCursor && GetCursor() != ui->dragCursor) {
                ui->savedCursor = SetCursor(ui->dragCursor);
                // Capture keeps the moves coming after the mouse leaves, so that WM_MOUSEMOVE can
                // put the saved cursor back.
                SetCapture(window);
            }
            return HTCLIENT;
        }
        break;
    }
    case WM_MOUSEMOVE: {
        const int x = static_cast<int16_t>(LOWORD(lParam)),
                  y = static_cast<int16_t>(HIWORD(lParam));
        RECT r{};
        GetClientRect(window, &r);
        if (x < 0 || y < 0 || x >= r.right || y >= r.bottom) {
            if (GetCapture() == window)
                ReleaseCapture();
            if (ctx && UiPages(ctx)->savedCursor)
                SetCursor(UiPages(ctx)->savedCursor);
            break;
        }
        return 1;
    }
    case WM_LBUTTONDOWN:
        if (ctx && UiPages(ctx)->dragCursor && GetCursor() == UiPages(ctx)->dragCursor)
            SetCursor(UiPages(ctx)->pressedCursor);
        break;
    case WM_LBUTTONUP:
    case WM_KEYUP: {
        if (message == WM_KEYUP && wParam != VK_SPACE)
            break;
        if (ctx && UiPages(ctx)->pressedCursor && GetCursor() == UiPages(ctx)->pressedCursor)
            SetCursor(UiPages(ctx)->dragCursor);
        if (!ctx || !member)
            break;
        const bool adminLock = ModelTestFeature(ctx, 2) &&
                               ((member->lockFlags & 1) || PageIsControlLocked(ctx, member) != 0);
        // Two string ids compete: lockable holds the text for an administrator's lock,
        // lockStringId the one for a rule.
        const uint16_t textId = adminLock ? member->lockable : member->lockStringId;
        WCHAR text[kTextBufferChars] = {};
        ResLoadString(ctx, textId, text, kTextBufferChars, 1);
        const WCHAR* caption = EnvGetPrinterName(ctx);
        MessageBoxW(member->window, text, caption ? caption : W(""), MB_ICONINFORMATION);
        break;
    }
    default:
        break;
    }
    return PassOn(window, message, wParam, lParam);
}

void PageLockIconSubclass(HWND indicator) {
    const auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        indicator, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PageLockIconWindowProc)));
    // The procedure is kept once for all indicators. Storing PageLockIconWindowProc itself, after
    // a second call for the same window, would make PassOn call it without end.
    if (!staticProc && old != PageLockIconWindowProc)
        staticProc = old;
}

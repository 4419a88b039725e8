// The recording device context of windows: what a window paints becomes a list of operations
// (texts with their position and colours, filled rectangles, focus rectangles, icons) that the
// host and tests read. Each operation is also drawn into the pixels of the context, when it has
// some: a memory context those of its selected bitmap, a window's context those of a
// screenshot being taken (raster.h). Also the user-interface resources the painting code asks
// for: cursors, icons, system colours and metrics.
#include "fonts_internal.h"
#include "gdi_internal.h"
#include "plat_util.h"
#include "raster.h"
#include "window_internal.h"

#include "win/windib.h"
#include "win/winmod.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace {

// State of one device context. A null handle in the object fields means nothing was selected yet:
// the drawing code then uses the stock white brush or black pen, and SelectObject reports the
// stock object as the previous one.
struct Dc {
    HWND window;
    COLORREF text = 0x000000;
    COLORREF background = 0xFFFFFF;
    int bkMode = OPAQUE;
    bool memory = false;
    bool display = false; // a context of the screen (CreateDCW "DISPLAY")
    HGDIOBJ brush = nullptr;
    HGDIOBJ pen = nullptr;
    HGDIOBJ font = nullptr;
    HGDIOBJ bitmap = nullptr;
    HGDIOBJ palette = nullptr;
    // The current position: MoveToEx and LineTo set it, and LineTo starts from it.
    POINT at{};
    // Starts practically unbounded and is only ever narrowed, by IntersectClipRect. The limits are
    // a sixteenth of what a LONG holds, which leaves room for adding offsets to them.
    RECT clip{-0x7FFFFFF, -0x7FFFFFF, 0x7FFFFFF, 0x7FFFFFF};
    // An id rather than a pointer, so a context that outlives its screenshot just stops drawing:
    // TargetOf compares it with the current WinShotId().
    unsigned shot = 0; // the screenshot a window's context draws into (0: none)
};

// Brushes and pens: a solid colour each (stock and system-colour ones never deleted).
struct Tool {
    // Decides whether SelectObject puts the handle into the pen or the brush slot.
    bool pen;
    COLORREF color;
    // A null tool can be selected like others, but ToolColor gives no colour for it, so shapes
    // leave out that part.
    bool null;
};

// A compatible bitmap: its size and its pixels (none kept for one too big for the screen's
// memory; drawing into it then draws nothing).
struct Compatible {
    // Kept even when the pixels are not, so PaintCompatibleBitmapSize can still answer for a
    // bitmap that is too big.
    LONG width, height;
    RasterImage pixels;
};
// A count of pixels, not bytes: 16,777,216, so 4096 x 4096 is the largest square still kept. At
// four bytes a pixel that is 64 MB.
constexpr int64_t kKeptPixels = 16 << 20;

// The tables behind the handles. Each kind of object counts up from its own base in steps of four,
// and a number is not given out again, so a handle that was deleted is simply not found.
// SelectObject depends on the bases being apart, since it tells the kinds by the value alone.
struct PaintState {
    // A std::map keeps its entries in place, so a pointer from FindDc stays good while other
    // contexts come and go. It dies only when its own entry is erased, by ReleaseDC, EndPaint or
    // DeleteDC.
    std::map<uintptr_t, Dc> dcs;
    uintptr_t next = 0x5DC0010;
    // Grows with each recorded operation until ClearPaintLog empties it.
    std::vector<qorv::ui::PaintOp> log;
    // The id is 0 for a picture loaded by a string name.
    std::map<uintptr_t, int> icons; // loaded icons and cursors: their resource ids
    std::map<uintptr_t, RasterImage> iconImages; // their pixels (alpha in the top byte), if any
    uintptr_t nextIcon = 0x1C00010;
    std::map<uintptr_t, Tool> tools;
    uintptr_t nextTool = 0x1D00010;
    std::map<uintptr_t, Compatible> bitmaps;
    uintptr_t nextBitmap = 0x1E00010;
};

// Created on first use and never destroyed, so it can still be used by code that runs during the
// destruction of static objects at exit.
PaintState& Paint() {
    static auto* state = new PaintState;
    return *state;
}

// Sets the last error itself, so callers that get null only have to return their own failure
// value.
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
    // Counts on even after contexts are released, so an old handle cannot come to mean a newer
    // context.
    p.next += 4;
    Dc dc{window};
    // Only a window that takes part in the screenshot being taken gets its id; for the others shot
    // stays 0 and drawing is recorded without pixels.
    if (window && WinShotTarget(window))
        dc.shot = WinShotId();
    p.dcs.emplace(h, dc);
    return reinterpret_cast<HDC>(h);
}

// What a memory context draws on: the bitmap selected into it (none before one is).
HGDIOBJ SurfaceOf(const Dc& d) {
    // A null surface in a record therefore means a window or the screen, or a memory context with
    // no bitmap selected yet.
    return d.memory ? d.bitmap : nullptr;
}

// The pixels a context draws into now, within its clip: the selected bitmap's of a memory
// context, the screenshot's of a window's context while that screenshot is taken.
RasterTarget TargetOf(const Dc& d) {
    RasterTarget t;
    if (d.memory) {
        const auto h = reinterpret_cast<uintptr_t>(d.bitmap);
        // Compatible bitmaps live in this table; a handle not found here is looked up among the
        // loaded bitmaps instead.
        auto found = Paint().bitmaps.find(h);
        RasterImage* image =
            found != Paint().bitmaps.end() ? &found->second.pixels : PlatBitmapImage(d.bitmap);
        if (image)
            t = RasterWhole(image);
    } else if (d.shot && d.shot == WinShotId()) {
        t = WinShotTarget(d.window);
    }
    // The clip is applied here for both kinds of context, so drawing code that takes its target
    // from TargetOf needs no clipping of its own.
    return t ? RasterNarrow(t, d.clip) : t;
}

RasterTarget TargetOf(HDC dc) {
    // Looks the handle up directly instead of through FindDc: an unknown one gives an empty target
    // and leaves the last error alone.
    auto it = Paint().dcs.find(reinterpret_cast<uintptr_t>(dc));
    return it == Paint().dcs.end() ? RasterTarget{} : TargetOf(it->second);
}

// Appends one operation with the context's colours as they are at this moment; later colour
// changes do not touch it. Callers that know more, such as the raster operation, the source or the
// text's extent, add it afterwards through log.back(). An unknown context appends nothing.
void Record(HDC dc, qorv::ui::PaintOp::Kind kind, RECT rect, std::u16string text) {
    Dc* d = FindDc(dc);
    if (!d)
        return;
    qorv::ui::PaintOp op;
    op.kind = kind;
    op.window = d->window;
    op.rect = rect;
    op.text = std::move(text);
    op.color = d->text;
    op.background = d->background;
    op.surface = SurfaceOf(*d);
    Paint().log.push_back(std::move(op));
}

// Declared ahead because ToolColor resolves system-colour brushes with it.
COLORREF SysColor(int index);

// The colour of a brush or pen handle: stock objects, system-colour brushes and made ones.
bool ToolColor(HGDIOBJ object, COLORREF* color) {
    // Turns the handle arithmetic of GetSysColorBrush and GetStockObject back into an index. For
    // example 0x5B00014 is 0x14 / 4 = 5, COLOR_WINDOW, which gives white. When the result is
    // false, *color is left as it was, so a caller's initial value serves as the default.
    const auto h = reinterpret_cast<uintptr_t>(object);
    if (h >= 0x5B00000 && h < 0x5B00000 + 31 * 4 && (h - 0x5B00000) % 4 == 0) {
        *color = SysColor(static_cast<int>((h - 0x5B00000) / 4));
        return true;
    }
    if (h >= 0x5C00000 && h < 0x5C00000 + 20 * 4) {
        const int index = static_cast<int>((h - 0x5C00000) / 4);
        // Null objects have no colour; the false result is what makes shapes skip their filling or
        // outline.
        if (index == NULL_BRUSH || index == NULL_PEN)
            return false;
        *color = index == WHITE_BRUSH || index == WHITE_PEN ? 0xFFFFFF : 0x000000;
        return true;
    }
    auto it = Paint().tools.find(h);
    if (it == Paint().tools.end() || it->second.null)
        return false;
    *color = it->second.color;
    return true;
}

void RecordColored(HDC dc, qorv::ui::PaintOp::Kind kind, RECT rect, std::u16string text,
                   COLORREF color) {
    // Record stores the text colour, which is replaced here by the tool's. The context must be
    // known to the caller already: Record adds nothing for an unknown one, and the last entry
    // would then be an older operation.
    Record(dc, kind, rect, std::move(text));
    if (!Paint().log.empty())
        Paint().log.back().color = color;
}

int CharWidth(char16_t c) {
    // Fallback widths for when the font code cannot measure: a character from U+3000 up is twice
    // as wide as a Latin one. The 7 and 14 match the average and maximum width that
    // GetTextMetricsW falls back to.
    return c >= 0x3000 ? 14 : 7;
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
        // A COLORREF holds blue in its high byte and red in its low one, so this is red 0, green
        // 0x78, blue 0xD7.
        return 0xD77800;
    case COLOR_HIGHLIGHTTEXT:
        return 0xFFFFFF;
    case COLOR_BTNFACE:
        return 0xF0F0F0;
    case COLOR_GRAYTEXT:
        return 0x6D6D6D;
    case COLOR_BTNSHADOW:
        return 0xA0A0A0;
    case COLOR_BTNHIGHLIGHT:
        return 0xFFFFFF;
    case COLOR_3DDKSHADOW:
        return 0x696969;
    default:
        // Also the answer for an index outside the known range, so a colour lookup cannot fail.
        return 0xC0C0C0;
    }
}

// Cursors and icons of a module: a resource of type RT_GROUP_CURSOR (12) or RT_GROUP_ICON (14)
// must exist; the system's own (no module) always do.
// The pixels of an icon group's first image: a 32-bit colour bitmap with its alpha (an
// image of another depth, or a damaged one, has none).
RasterImage IconPixels(HINSTANCE instance, HRSRC group, bool cursor) {
    const auto* dir = static_cast<const BYTE*>(LockResource(LoadResource(instance, group)));
    const DWORD size = SizeofResource(instance, group);
    // A group starts with a 6-byte header followed by 14-byte entries, so anything under 20 bytes
    // has no first image.
    if (!dir || size < 6 + 14)
        return {};
    WORD id = 0;
    // The last two bytes of the first entry, at offset 18, name the resource that holds the image
    // itself. They are copied out because the address need not be aligned for a WORD.
    std::memcpy(&id, dir + 6 + 12, 2);
    // The single images have types of their own: 1 for a cursor, 3 for an icon.
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(cursor ? 1 : 3));
    const auto* bytes = found ? static_cast<const BYTE*>(LockResource(LoadResource(instance, found)))
                              : nullptr;
    DWORD length = found ? SizeofResource(instance, found) : 0;
    if (bytes && cursor && length >= 4) {
        // A cursor's image has two 16-bit coordinates before its bitmap header; without this step
        // the header would be read four bytes too early.
        bytes += 4; // the hot spot
        length -= 4;
    }
    BITMAPINFOHEADER h{};
    if (!bytes || length < sizeof h)
        return {};
    std::memcpy(&h, bytes, sizeof h);
    // The height in an icon's header counts the colour rows and the mask rows together, so a 32 x
    // 32 icon says 64.
    const int w = h.biWidth, rows = h.biHeight / 2;
    // The size limits come before the length test, so the product in it stays small. A 32 x 32
    // image needs 40 + 32 * 32 * 4 = 4136 bytes; the mask behind the colours is not read. A
    // negative height is refused as well.
    if (h.biBitCount != 32 || w <= 0 || rows <= 0 || w > 256 || rows > 256 ||
        length < sizeof h + static_cast<size_t>(w) * rows * 4)
        return {};
    RasterImage image(w, rows, 0);
    // The rows are stored bottom up, so the first one read goes into the last row of the image:
    // for 32 rows, y = 0 lands in row 31.
    for (int y = 0; y < rows; ++y)
        std::memcpy(&image.pixels[static_cast<size_t>(rows - 1 - y) * w],
                    bytes + sizeof h + static_cast<size_t>(y) * w * 4, static_cast<size_t>(w) * 4);
    return image;
}

// Cursors and icons share one table, so DrawIcon and DestroyIcon take either. Without a module the
// handle gets an id but no pixels; with a module, a missing resource gives null and uses up no
// handle.
HICON LoadImageOf(HINSTANCE instance, LPCWSTR name, WORD groupType) {
    HRSRC group = instance ? FindResourceW(instance, name, MAKEINTRESOURCEW(groupType)) : nullptr;
    if (instance && !group)
        return nullptr;
    PaintState& p = Paint();
    const uintptr_t h = p.nextIcon;
    p.nextIcon += 4;
    p.icons.emplace(h,
                    IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<uintptr_t>(name)) : 0);
    if (group) {
        RasterImage pixels = IconPixels(instance, group, groupType == 12);
        // An image that could not be decoded does not fail the load: the handle stays valid and
        // PaintIcon draws the mark in its place.
        if (pixels.width > 0)
            p.iconImages.emplace(h, std::move(pixels));
    }
    return reinterpret_cast<HICON>(h);
}

// An icon drawn into a box: its pixels scaled and laid over by their alpha, or the tile that
// marks a picture without any.
void PaintIcon(HDC dc, const RECT& box, uintptr_t icon, int id) {
    const RasterTarget t = TargetOf(dc);
    auto found = Paint().iconImages.find(icon);
    if (!t || found == Paint().iconImages.end()) {
        RasterIconMark(t, box, id);
        return;
    }
    const RasterImage& src = found->second;
    // A box without width or height draws nothing: the loops do not run, so the divisions by bw
    // and bh below are not reached.
    const int bw = box.right - box.left, bh = box.bottom - box.top;
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) {
            // The box is in the context's coordinates; the origin moves it to where the context
            // lies in the image, which for a window can be anywhere in a screenshot.
            const int ix = t.origin.x + box.left + x, iy = t.origin.y + box.top + y;
            // Tested for each pixel against both the clip and the image's edges, because the write
            // below goes straight into the pixel array.
            if (ix < t.clip.left || ix >= t.clip.right || iy < t.clip.top || iy >= t.clip.bottom ||
                ix < 0 || iy < 0 || ix >= t.image->width || iy >= t.image->height)
                continue;
            // Nearest pixel, without smoothing: a 32-pixel icon in a 16-pixel box takes source
            // column 10 for x = 5.
            const uint32_t s = src.At(x * src.width / bw, y * src.height / bh);
            const uint32_t a = s >> 24;
            uint32_t& d = t.image->pixels[static_cast<size_t>(iy) * t.image->width + ix];
            uint32_t mixed = 0;
            for (int shift : {0, 8, 16}) {
                const uint32_t sc = (s >> shift) & 0xFF, dcol = (d >> shift) & 0xFF;
                // The usual blend by alpha, one colour byte at a time: source 200 over 100 with
                // alpha 128 gives (200 * 128 + 100 * 127) / 255 = 150.
                mixed |= ((sc * a + dcol * (255 - a)) / 255) << shift;
            }
            // The loop covers only the three colour bytes, so the top byte of the result is 0.
            d = mixed;
        }
}

// A transfer between contexts drawn with its raster operation: the source's pixels (a
// context without any gives black), the pattern the destination's brush.
void Transfer(HDC dest, const RECT& to, HDC source, const RECT& from, DWORD rop) {
    const RasterTarget t = TargetOf(dest);
    if (!t)
        return;
    // The third byte of a raster operation is its ternary code: SRCCOPY, 0x00CC0020, gives 0xCC.
    const uint8_t code = static_cast<uint8_t>(rop >> 16);
    // Stays black when the selected brush is a null one, as ToolColor then changes nothing.
    COLORREF brush = 0;
    if (const Dc* d = FindDc(dest))
        ToolColor(d->brush ? d->brush : GetStockObject(WHITE_BRUSH), &brush);
    // The source's part in its pixels: a window's context lies somewhere in a screenshot.
    const RasterTarget s = source ? TargetOf(source) : RasterTarget{};
    RECT part = from;
    // Only the source is shifted by hand, because its image is passed bare; the destination goes
    // along with its target, which carries the origin.
    OffsetRect(&part, s.origin.x, s.origin.y);
    // A single black pixel stretched over the whole destination stands for a source that has no
    // pixels.
    static const RasterImage none(1, 1, 0);
    RasterBlit(t, to, s ? *s.image : none, s ? part : RECT{0, 0, 1, 1}, code, brush);
}

// A block transfer: the source's surface and part with the raster operation.
BOOL Blit(HDC dest, RECT to, HDC source, RECT part, DWORD rop, const char16_t* how) {
    // Both contexts are checked before anything is recorded, so a failed transfer leaves no entry
    // in the log.
    const Dc* from = source ? FindDc(source) : nullptr;
    if (!FindDc(dest) || (source && !from))
        return FALSE;
    // A raster operation that reads the source needs one.
    if (!from && PaintRopUsesSource(rop)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Record(dest, qorv::ui::PaintOp::Bitmap, to, how);
    // This is surely the entry just made, since the destination was found above. The reference
    // holds only as long as nothing else is appended to the log.
    qorv::ui::PaintOp& op = Paint().log.back();
    op.rop = rop;
    if (from) {
        op.source = SurfaceOf(*from);
        // A memory context is identified by its bitmap in op.source, a window's context by the
        // window.
        op.sourceWindow = from->memory ? nullptr : from->window;
        op.sourceRect = part;
    } else {
        // Without a source the brush is what gets painted, so its colour replaces the text colour
        // that Record stored.
        COLORREF brush = 0;
        if (PaintBrushColor(dest, &brush))
            op.color = brush;
    }
    Transfer(dest, to, source, part, rop);
    return TRUE;
}

} // namespace

extern "C" {

HDC WINAPI BeginPaint(HWND window, PAINTSTRUCT* paint) {
    Wnd* w = WinFind(window);
    if (!w || !paint)
        return nullptr;
    *paint = PAINTSTRUCT{};
    paint->hdc = NewDc(window);
    // The rectangle to paint is the whole client area, whatever part was invalidated.
    GetClientRect(window, &paint->rcPaint);
    // Only an invalid window has a background to erase: a WM_PAINT of a validated one (posted
    // by its own erase handler, say) erases nothing.
    if (w->needsPaint)
        paint->fErase = SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0)
                            ? FALSE
                            : TRUE;
    // Looked up again because the erase handler may have destroyed the window, which would leave
    // the earlier pointer dangling. The flag is cleared only after the message, so the handler
    // still sees the window as invalid.
    if ((w = WinFind(window, false)))
        w->needsPaint = false;
    return paint->hdc;
}

BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (!paint)
        return FALSE;
    // The handle from BeginPaint is gone after this; using it later gives an invalid-handle error.
    Paint().dcs.erase(reinterpret_cast<uintptr_t>(paint->hdc));
    return TRUE;
}

HDC WINAPI GetDC(HWND window) {
    // A null window is accepted and gives a context that records without a window and has no
    // pixels.
    if (window && !WinFind(window))
        return nullptr;
    return NewDc(window);
}

int WINAPI ReleaseDC(HWND, HDC dc) {
    // The erase count is the answer: 1 for a context that existed, 0 for one unknown or already
    // released.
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
    // An unknown mode is refused before the current one is touched; 0 is neither of the two valid
    // modes.
    if (!d || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    int old = d->bkMode;
    d->bkMode = mode;
    return old;
}

// The cell of a text put at (x, y), as drawn, on the last record.
void RecordTextExtent(const Dc& d, int x, int y, const std::u16string& text) {
    // Must directly follow the Record call of the same text, as it fills in the newest entry. A
    // text at (10, 20) measuring 35 x 16 gets the extent 10, 20, 45, 36.
    const SIZE size = RasterTextSize(d.font, text);
    if (!Paint().log.empty())
        Paint().log.back().extent = RECT{x, y, x + size.cx, y + size.cy};
}

// Text of a context at (x, y), on its background when the mode is opaque.
void DrawTextAt(const Dc& d, int x, int y, const std::u16string& text) {
    const RasterTarget t = TargetOf(d);
    if (!t)
        return;
    // The background goes first, since filling it later would cover the letters.
    if (d.bkMode == OPAQUE) {
        const SIZE size = RasterTextSize(d.font, text);
        RasterFill(t, RECT{x, y, x + size.cx, y + size.cy}, d.background);
    }
    RasterTextLine(t, d.font, x, y, text, d.text);
}

BOOL WINAPI TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
    if (!FindDc(dc) || (count > 0 && !text) || count < 0)
        return FALSE;
    // A null text with a count of 0 is allowed and becomes an empty string, so the constructor
    // never sees a null pointer.
    const std::u16string t(text ? text : u"", static_cast<size_t>(count));
    // The rectangle has no size and only marks the point; the cell the text covers goes into the
    // extent.
    Record(dc, qorv::ui::PaintOp::Text, RECT{x, y, x, y}, t);
    RecordTextExtent(*FindDc(dc), x, y, t);
    // When this returns true the text is recorded but not drawn into the pixels here.
    if (!PaintPathTakesText(dc, x, y, t))
        DrawTextAt(*FindDc(dc), x, y, t);
    return TRUE;
}

int WINAPI DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format) {
    if (!FindDc(dc) || !text || !rect)
        return 0;
    // A negative count means the text ends at its null character.
    std::u16string t =
        count < 0 ? PlatWide(text) : std::u16string(text, static_cast<size_t>(count));
    const Dc& d = *FindDc(dc);
    if (format & DT_CALCRECT) {
        // Measures only: the rectangle the text needs, nothing drawn.
        RasterDrawText(RasterTarget{}, d.font, t, rect, format, d.text);
        return rect->bottom - rect->top;
    }
    Record(dc, qorv::ui::PaintOp::Text, *rect, t);
    // A copy, so that drawing cannot change the caller's rectangle; only DT_CALCRECT is meant to
    // write into it.
    RECT area = *rect;
    RasterDrawText(TargetOf(d), d.font, t, &area, format, d.text);
    return 16;
}

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (!FindDc(dc) || !rect)
        return 0;
    // The brush comes from the argument; the one selected into the context plays no part here.
    COLORREF color = 0;
    if (!ToolColor(brush, &color)) {
        // A null brush paints nothing; a handle that is no brush is refused.
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    RecordColored(dc, qorv::ui::PaintOp::Fill, *rect, u"", color);
    RasterFill(TargetOf(dc), *rect, color);
    return 1;
}

BOOL WINAPI DrawFocusRect(HDC dc, const RECT* rect) {
    if (!FindDc(dc) || !rect)
        return FALSE;
    Record(dc, qorv::ui::PaintOp::FocusRect, *rect, u"");
    RasterFocusRect(TargetOf(dc), *rect);
    return TRUE;
}

BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon) {
    auto it = Paint().icons.find(reinterpret_cast<uintptr_t>(icon));
    if (!FindDc(dc) || it == Paint().icons.end())
        return FALSE;
    // The record's text is the resource id in decimal: "101" for an icon loaded by id 101, "0" for
    // one loaded by a string name. The box is a fixed 32 x 32.
    Record(dc, qorv::ui::PaintOp::Icon, RECT{x, y, x + 32, y + 32},
           PlatFromUtf8(std::to_string(it->second)));
    PaintIcon(dc, RECT{x, y, x + 32, y + 32}, it->first, it->second);
    return TRUE;
}

HDC WINAPI CreateCompatibleDC(HDC dc) {
    if (dc && !FindDc(dc))
        return nullptr;
    HDC made = NewDc(nullptr);
    // From here on the context draws only into a selected bitmap; until SelectObject gives it one,
    // operations are recorded without a surface.
    FindDc(made)->memory = true;
    return made;
}

BOOL WINAPI DeleteDC(HDC dc) {
    auto it = Paint().dcs.find(reinterpret_cast<uintptr_t>(dc));
    // Contexts of windows are refused here; they end with ReleaseDC or EndPaint.
    if (it == Paint().dcs.end() || (!it->second.memory && !it->second.display)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Paint().dcs.erase(it);
    return TRUE;
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height) {
    if (!FindDc(dc) || width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    PaintState& p = Paint();
    // The area that decides whether pixels are kept is computed in 64 bits, because 65536 x 65536
    // would not fit an int. A bitmap over the limit still gets a valid handle and its size.
    const uintptr_t h = p.nextBitmap;
    p.nextBitmap += 4;
    // A new bitmap's pixels are black, as the platform's are.
    p.bitmaps[h] = Compatible{width, height,
                              int64_t{width} * height <= kKeptPixels ? RasterImage(width, height, 0)
                                                                     : RasterImage()};
    // The creation is logged too, so a reader of the log learns a surface's size before operations
    // that name it.
    qorv::ui::PaintOp op;
    op.kind = qorv::ui::PaintOp::Surface;
    op.rect = RECT{0, 0, width, height};
    op.color = 32;
    op.surface = reinterpret_cast<HGDIOBJ>(h);
    p.log.push_back(std::move(op));
    return reinterpret_cast<HBITMAP>(h);
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
    Dc* d = FindDc(dc);
    if (!d || !object)
        return nullptr;
    const auto h = reinterpret_cast<uintptr_t>(object);
    // The handle's value decides the slot, and the order of the tests matters, as the last branch
    // takes whatever is left for a font. Among stock objects, indices from WHITE_PEN to NULL_PEN
    // go to the pen: 0x5C0001C is index 7, BLACK_PEN. DEFAULT_GUI_FONT goes to the font, the
    // others to the brush.
    HGDIOBJ* slot = nullptr;
    if (auto t = Paint().tools.find(h); t != Paint().tools.end())
        slot = t->second.pen ? &d->pen : &d->brush;
    else if (h >= 0x5C00000 && h < 0x5C00000 + 20 * 4)
        slot = ((h - 0x5C00000) / 4 >= WHITE_PEN && (h - 0x5C00000) / 4 <= NULL_PEN)
                   ? &d->pen
                   : ((h - 0x5C00000) / 4 == DEFAULT_GUI_FONT ? &d->font : &d->brush);
    else if (h >= 0x5B00000 && h < 0x5B00000 + 31 * 4)
        slot = &d->brush;
    else if (int size = 0; PlatFontGetObject(object, 0, nullptr, &size))
        slot = &d->font;
    else if (Paint().bitmaps.count(h) || GdiIsBitmap(object))
        slot = &d->bitmap; // a compatible bitmap, or one of GDI's loaded bitmaps
    else
        slot = &d->font; // fonts are opaque here
    // Read before the slot is overwritten, since it is the return value.
    HGDIOBJ old = *slot;
    *slot = object;
    // What was selected before: the stock object when nothing was.
    if (!old)
        old = slot == &d->pen     ? GetStockObject(BLACK_PEN)
              : slot == &d->brush ? GetStockObject(WHITE_BRUSH)
              : slot == &d->font  ? GetStockObject(DEFAULT_GUI_FONT)
                                  : reinterpret_cast<HGDIOBJ>(0x1E00000);
    return old;
}

HGDIOBJ WINAPI GetStockObject(int index) {
    if (index < 0 || index >= 20)
        return nullptr;
    // The handle is computed, not stored: WHITE_PEN, index 6, is 0x5C00018. ToolColor and
    // SelectObject undo the same arithmetic, so base, step and count must agree in all three
    // places.
    return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(0x5C00000 + index * 4));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    PaintState& p = Paint();
    const uintptr_t h = p.nextTool;
    p.nextTool += 4;
    // Brushes and pens share one table and one counter; only the first field tells them apart.
    p.tools[h] = Tool{false, color, false};
    return reinterpret_cast<HBRUSH>(h);
}

HPEN WINAPI CreatePen(int style, int, COLORREF color) {
    PaintState& p = Paint();
    const uintptr_t h = p.nextTool;
    p.nextTool += 4;
    // The width is not kept, so LineTo draws the same line for pens of each width.
    p.tools[h] = Tool{true, color, style == 5}; // PS_NULL
    return reinterpret_cast<HPEN>(h);
}

COLORREF WINAPI GetTextColor(HDC dc) {
    Dc* d = FindDc(dc);
    // The failure value has its top byte set, which no plain RGB colour has.
    return d ? d->text : 0xFFFFFFFFu;
}

COLORREF WINAPI GetBkColor(HDC dc) {
    Dc* d = FindDc(dc);
    return d ? d->background : 0xFFFFFFFFu;
}

int WINAPI GetBkMode(HDC dc) {
    Dc* d = FindDc(dc);
    return d ? d->bkMode : 0;
}

BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom) {
    Dc* d = FindDc(dc);
    if (!d)
        return FALSE;
    COLORREF fill = 0xFFFFFF;
    // An empty slot means the stock white brush, so a fresh context fills; only an object without
    // a colour leaves the inside alone.
    const bool filled = ToolColor(d->brush ? d->brush : GetStockObject(WHITE_BRUSH), &fill);
    COLORREF outline = 0;
    const bool outlined = ToolColor(d->pen ? d->pen : GetStockObject(BLACK_PEN), &outline);
    // The entry's colour is the outline's, or the filling's when there is no outline. The word
    // "filled" tells a reader that the background field holds the fill colour.
    RecordColored(dc, qorv::ui::PaintOp::Rect, RECT{left, top, right, bottom},
                  filled ? u"filled" : u"", outlined ? outline : fill);
    if (filled)
        Paint().log.back().background = fill;
    const RasterTarget t = TargetOf(*d);
    // Filled first and framed afterwards, because the frame lies inside the same rectangle and
    // would otherwise be painted over.
    if (filled)
        RasterFill(t, RECT{left, top, right, bottom}, fill);
    if (outlined)
        RasterFrame(t, RECT{left, top, right, bottom}, outline);
    return TRUE;
}

BOOL WINAPI MoveToEx(HDC dc, int x, int y, POINT* old) {
    Dc* d = FindDc(dc);
    if (!d)
        return FALSE;
    // The old position must be handed out before it is replaced.
    if (old)
        *old = d->at;
    d->at = POINT{x, y};
    return TRUE;
}

BOOL WINAPI LineTo(HDC dc, int x, int y) {
    Dc* d = FindDc(dc);
    if (!d)
        return FALSE;
    COLORREF color = 0;
    // A null pen records and draws nothing, yet the position below still moves, so the next line
    // starts in the right place.
    if (ToolColor(d->pen ? d->pen : GetStockObject(BLACK_PEN), &color)) {
        // The rectangle holds start and end point, not ordered bounds: a line drawn from (10, 5)
        // to (0, 0) is recorded as 10, 5, 0, 0.
        RecordColored(dc, qorv::ui::PaintOp::Line, RECT{d->at.x, d->at.y, x, y}, u"", color);
        RasterLine(TargetOf(dc), d->at, POINT{x, y}, color);
    }
    if ((d = FindDc(dc)))
        d->at = POINT{x, y};
    return TRUE;
}

BOOL WINAPI Polygon(HDC dc, const POINT* points, int count) {
    Dc* d = FindDc(dc);
    if (!d || !points || count < 2)
        return FALSE;
    std::string text;
    // Starts at the first point rather than at zero, so a shape away from the origin gets tight
    // bounds. Right and bottom are the largest coordinates themselves, not one past them.
    RECT bounds{points[0].x, points[0].y, points[0].x, points[0].y};
    for (int i = 0; i < count; ++i) {
        // The corners become text separated by spaces, for example "0,0 10,0 10,5".
        text += (i ? " " : "") + std::to_string(points[i].x) + "," + std::to_string(points[i].y);
        bounds.left = std::min(bounds.left, points[i].x);
        bounds.top = std::min(bounds.top, points[i].y);
        bounds.right = std::max(bounds.right, points[i].x);
        bounds.bottom = std::max(bounds.bottom, points[i].y);
    }
    COLORREF fill = 0, outline = 0;
    const bool filled = ToolColor(d->brush ? d->brush : GetStockObject(WHITE_BRUSH), &fill);
    const bool outlined = ToolColor(d->pen ? d->pen : GetStockObject(BLACK_PEN), &outline);
    RecordColored(dc, qorv::ui::PaintOp::Polygon, bounds, PlatFromUtf8(text), outline);
    Paint().log.back().background = fill;
    // A null pointer in place of a colour stands for a part that is not to be drawn: the inside
    // for a null brush, the outline for a null pen.
    RasterPolygon(TargetOf(dc), points, count, filled ? &fill : nullptr,
                  outlined ? &outline : nullptr);
    return TRUE;
}

BOOL WINAPI ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text,
                        UINT count, const INT*) {
    Dc* d = FindDc(dc);
    if (!d || (count && !text))
        return FALSE;
    const RasterTarget t = TargetOf(*d);
    // The opaque rectangle is an entry of its own ahead of the text, so one call can add two
    // records. With a count of 0 it is the only one, which makes this a way to fill a rectangle.
    if ((options & ETO_OPAQUE) && rect) {
        RecordColored(dc, qorv::ui::PaintOp::Fill, *rect, u"", d->background);
        RasterFill(t, *rect, d->background);
    }
    if (count) {
        // With clipping the record carries the clipping rectangle, otherwise just the point. The
        // extent is the text's full cell in both cases.
        Record(dc, qorv::ui::PaintOp::Text,
               (options & ETO_CLIPPED) && rect ? *rect : RECT{x, y, x, y},
               std::u16string(text, count));
        RecordTextExtent(*d, x, y, std::u16string(text, count));
        if (!PaintPathTakesText(dc, x, y, std::u16string(text, count)))
            RasterTextLine((options & ETO_CLIPPED) && rect ? RasterNarrow(t, *rect) : t, d->font, x,
                           y, std::u16string(text, count), d->text);
    }
    return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size) {
    Dc* d = FindDc(dc);
    if (!d || !size || count < 0 || (count && !text))
        return FALSE;
    // The real font is asked first; the sums below are the fallback, for example 14 x 16 for two
    // Latin letters.
    if (PlatFontTextExtent(d->font, text, count, size))
        return TRUE;
    LONG width = 0;
    for (int i = 0; i < count; ++i)
        width += CharWidth(text[i]);
    *size = SIZE{width, 16};
    return TRUE;
}

BOOL WINAPI GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
    Dc* d = FindDc(dc);
    if (!d || !metrics)
        return FALSE;
    if (PlatFontTextMetrics(d->font, metrics))
        return TRUE;
    *metrics = TEXTMETRICW{};
    // Fallback metrics that have to agree with GetTextExtentPoint32W and CharWidth: ascent 13 and
    // descent 3 add up to the height 16 reported there.
    metrics->tmHeight = 16;
    metrics->tmAscent = 13;
    metrics->tmDescent = 3;
    metrics->tmAveCharWidth = 7;
    metrics->tmMaxCharWidth = 14;
    metrics->tmWeight = 400;
    metrics->tmLastChar = 0xFFFF;
    metrics->tmDefaultChar = u'?';
    metrics->tmBreakChar = u' ';
    return TRUE;
}

int WINAPI IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    Dc* d = FindDc(dc);
    if (!d)
        return 0; // ERROR
    // Each edge moves only inward, so the clip cannot grow again. A clip of 0, 0, 100, 100 met by
    // 50, 50, 200, 80 becomes 50, 50, 100, 80.
    d->clip = RECT{std::max(d->clip.left, static_cast<LONG>(left)),
                   std::max(d->clip.top, static_cast<LONG>(top)),
                   std::min(d->clip.right, static_cast<LONG>(right)),
                   std::min(d->clip.bottom, static_cast<LONG>(bottom))};
    // Rectangles that do not overlap leave edges that meet or cross, which counts as an empty
    // region.
    return d->clip.left < d->clip.right && d->clip.top < d->clip.bottom ? SIMPLEREGION : NULLREGION;
}

int WINAPI ExcludeClipRect(HDC dc, int, int, int, int) {
    return FindDc(dc) ? SIMPLEREGION : 0;
}

BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
                   DWORD rop) {
    // The source part has the size of the destination, so nothing is scaled; StretchBlt passes a
    // size of its own.
    return Blit(dest, RECT{x, y, x + width, y + height}, source,
                RECT{sx, sy, sx + width, sy + height}, rop, u"copy");
}

BOOL WINAPI StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
                       int sw, int sh, DWORD rop) {
    return Blit(dest, RECT{x, y, x + width, y + height}, source, RECT{sx, sy, sx + sw, sy + sh},
                rop, u"stretch");
}

BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH,
                       UINT) {
    auto it = Paint().icons.find(reinterpret_cast<uintptr_t>(icon));
    if (!FindDc(dc) || it == Paint().icons.end())
        return FALSE;
    // A width or height of 0 means the standard 32, each on its own: 16 and 0 give a box of 16 x
    // 32.
    const RECT box{x, y, x + (width ? width : 32), y + (height ? height : 32)};
    Record(dc, qorv::ui::PaintOp::Icon, box, PlatFromUtf8(std::to_string(it->second)));
    PaintIcon(dc, box, it->first, it->second);
    return TRUE;
}

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    return LoadImageOf(instance, name, 12);
}

HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) {
    return LoadImageOf(instance, name, 14);
}

BOOL WINAPI DestroyIcon(HICON icon) {
    // An icon without pixels has no entry here, which is fine; whether the handle was valid is
    // decided by the icons table below.
    Paint().iconImages.erase(reinterpret_cast<uintptr_t>(icon));
    if (!Paint().icons.erase(reinterpret_cast<uintptr_t>(icon))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI GetSysColor(int index) {
    return SysColor(index);
}

// The inverse of the first test in ToolColor, which reads the index back out of the handle.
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

bool PaintRopUsesSource(DWORD rop) {
    // The ternary operation's result (bit P S D of its code) differs between source 0 and 1.
    const unsigned code = (rop >> 16) & 0xFF;
    // Bit number P * 4 + S * 2 + D of the code is the result for those inputs. Shifting by two
    // lays the bits with source 1 over those with source 0, and 0x33 keeps the latter's places.
    // SRCCOPY, 0xCC, compares 0x33 with 0, so it reads the source; PATCOPY, 0xF0, compares 0x30
    // with 0x30, so it does not.
    return ((code >> 2) & 0x33) != (code & 0x33);
}

bool PaintIsDc(HDC dc) {
    // A plain query: unlike FindDc it leaves the last error alone.
    return Paint().dcs.count(reinterpret_cast<uintptr_t>(dc)) != 0;
}

HDC PaintNewDisplayDc() {
    HDC made = NewDc(nullptr);
    // The flag lets DeleteDC accept the context. It has no window and is no memory context, so its
    // operations are recorded without pixels.
    FindDc(made)->display = true;
    return made;
}

bool PaintRecordOp(HDC dc, qorv::ui::PaintOp op) {
    // A null context is allowed and logs the operation just as it was passed; a handle that is
    // given but unknown is refused.
    const Dc* d = dc ? FindDc(dc) : nullptr;
    if (dc && !d)
        return false;
    if (d) {
        // The context overrides what the caller put into these three fields, while the colour
        // stays the caller's.
        op.window = d->window;
        op.surface = SurfaceOf(*d);
        op.background = d->background;
        // Drawn into the context's pixels: device-independent bits, a pattern's transfer.
        const RasterTarget t = TargetOf(*d);
        if (t && op.kind == qorv::ui::PaintOp::Bits && op.dib) {
            const RasterImage bits = RasterDecodeDib(op.dib->data(), op.dib->size());
            // 0xCC copies the source, so the brush colour passed as 0 has no effect.
            RasterBlit(t, op.rect, bits, op.sourceRect, 0xCC, 0);
        } else if (t && op.kind == qorv::ui::PaintOp::Bitmap && !op.source && !op.sourceWindow) {
            // Only transfers without a source are drawn here, with op.color as the pattern; one
            // that names a source is just logged.
            static const RasterImage none(1, 1, 0);
            RasterBlit(t, op.rect, none, RECT{0, 0, 1, 1}, static_cast<uint8_t>(op.rop >> 16),
                       op.color);
        }
    }
    // Comes last because the move empties the operation that the drawing above still reads.
    Paint().log.push_back(std::move(op));
    return true;
}

bool PaintPenColor(HDC dc, COLORREF* color) {
    const Dc* d = FindDc(dc);
    // False for an unknown context as well as for a null pen; *color is unchanged in both cases.
    return d && ToolColor(d->pen ? d->pen : GetStockObject(BLACK_PEN), color);
}

bool PaintBrushColor(HDC dc, COLORREF* color) {
    const Dc* d = FindDc(dc);
    return d && ToolColor(d->brush ? d->brush : GetStockObject(WHITE_BRUSH), color);
}

HGDIOBJ PaintSelectPalette(HDC dc, HGDIOBJ palette) {
    Dc* d = FindDc(dc);
    if (!d)
        return nullptr;
    // Reports the stock palette when none was selected, whereas PaintSelectedPalette returns null
    // then, so the two answers differ for a fresh context.
    HGDIOBJ old = d->palette ? d->palette : GetStockObject(DEFAULT_PALETTE);
    d->palette = palette;
    return old;
}

HGDIOBJ PaintSelectedPalette(HDC dc) {
    const Dc* d = FindDc(dc);
    return d ? d->palette : nullptr;
}

bool PaintCompatibleBitmapSize(HGDIOBJ bitmap, LONG* width, LONG* height) {
    auto it = Paint().bitmaps.find(reinterpret_cast<uintptr_t>(bitmap));
    if (it == Paint().bitmaps.end())
        return false;
    *width = it->second.width;
    *height = it->second.height;
    // True also for a bitmap whose pixels were too many to keep.
    return true;
}

RasterTarget PaintRasterOf(HDC dc) {
    return TargetOf(dc);
}

HGDIOBJ PaintFontOf(HDC dc) {
    Dc* d = FindDc(dc);
    // Null means either an unknown context or that no font has been selected.
    return d ? d->font : nullptr;
}

bool PaintDeleteObject(HGDIOBJ object) {
    const auto h = reinterpret_cast<uintptr_t>(object);
    // Added rather than joined with a logical or, so both tables are always tried. Stock objects
    // and system-colour brushes are in neither, so they give false and stay usable. A context that
    // still has the object selected keeps the handle value.
    return Paint().tools.erase(h) + Paint().bitmaps.erase(h) > 0;
}

namespace qorv::ui {

const std::vector<PaintOp>& PaintLog() {
    // This is the live log, not a copy: further painting can move its elements, so references to
    // single entries must not be held across it.
    return Paint().log;
}

void ClearPaintLog() {
    // Drops only the records; contexts, bitmaps and other handles stay valid.
    Paint().log.clear();
}

} // namespace qorv::ui

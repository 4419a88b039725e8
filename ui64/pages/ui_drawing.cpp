// Drawing of the pages' pictures: resource bitmaps drawn with a key colour over the page's
// background (kept, themed or plain), colour-adjusted or greyed, composed in a batch that is
// stretched into its control; the screen's palette; the common controls' version.
#include "ui64/pages/ui_drawing.h"

#include "common/base/proc_address.h"
#include "common/base/wide_path.h"
#include "common/catalogue/key_ids.h"
#include "common/settings/item_values.h"
#include "common/storage/resource_strings.h"
#include "ui64/framework/environment_checks.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The visual-style calls, bound by name from UxTheme.
using OpenThemeDataProc = HTHEME(WINAPI*)(HWND window, LPCWSTR classes);
using IsThemeActiveProc = BOOL(WINAPI*)();
using DrawThemeBackgroundProc = HRESULT(WINAPI*)(HTHEME theme, HDC dc, int part, int state,
                                                 const RECT* rect, const RECT* clip);
using CloseThemeDataProc = HRESULT(WINAPI*)(HTHEME theme);

// With one of these flags set, GfxDrawThemedPicture builds no key mask: it copies the destination
// and lays the whole picture on it with the operation FinalRop picks.
constexpr DWORD kRopFlags = kGfxOpaque | kGfxFirstPassAnd | kGfxRopAnd | kGfxRopMergePaint;

// Bitmap ids by library: the first range that holds the id decides.
struct IdRange {
    // Both ends belong to the range. `neutral` picks the library of ResLoadNeutralUiDll instead of
    // that of ResLoadUiDll.
    int first;
    int last;
    bool neutral;
};
// The ranges don't overlap and together cover 6001 to 10000 without a gap, so a new one has to be
// cut out of its neighbours. Id 6230, for example, falls in 6229 to 6238 and comes from the
// neutral library, while 6239 comes from the other one.
constexpr IdRange kBitmapRanges[] = {
    {8213, 10000, true}, {6001, 6228, false}, {6239, 6400, false}, {7955, 7972, false},
    {7983, 7999, false}, {8101, 8169, false}, {8184, 8212, false}, {6229, 6238, true},
    {6401, 7954, true},  {7973, 7982, true},  {8000, 8100, true},  {8170, 8183, true},
};

// The picture table: the layers of the preview pictures (the sheet and what the job adds to
// it) stand in the middle of their control, where the stamp is drawn on them, and so do the
// layers of the printer pictures (the printer and its installed options); no picture is drawn
// over a first pass.
constexpr int32_t kCentred = kGfxCentreX | kGfxMiddleY;
// The zero offsets leave the anchor that GfxDrawScaledBitmap computes, the middle of the area,
// where it is.
constexpr UiPictureRow Centred(int16_t id) {
    return {id, 0, 0, 0, kCentred, 0, 0};
}
// The row with id 0 ends the table; the search in GfxDrawScaledBitmap has no other bound and stops
// there for an id that isn't listed.
constexpr UiPictureRow kPictureRows[] = {
    Centred(6001), Centred(6002), Centred(6003),        Centred(6004), Centred(6060),
    Centred(6061), Centred(6062), Centred(6063),        Centred(6064), Centred(6065),
    Centred(6066), Centred(6067), Centred(6070),        Centred(6071), Centred(6072),
    Centred(6073), Centred(6074), Centred(6075),        Centred(6080), Centred(6081),
    Centred(6082), Centred(6083), Centred(6084),        Centred(6085), Centred(6086),
    Centred(6087), Centred(6088), Centred(6089),        Centred(6090), Centred(6091),
    Centred(6092), Centred(6093), Centred(6094),        Centred(6095), Centred(6096),
    Centred(6097), Centred(6098), Centred(6099),        Centred(6005), Centred(6006),
    Centred(6100), Centred(6101), Centred(6102),        Centred(6103), Centred(6104),
    Centred(6105), Centred(6106), Centred(6107),        Centred(6110), Centred(6111),
    Centred(6112), Centred(6113), Centred(6114),        Centred(6115), Centred(6116),
    Centred(6117), Centred(6118), Centred(6119),        Centred(6120), Centred(6121),
    Centred(6122), Centred(6123), Centred(6124),        Centred(6125), Centred(6240),
    Centred(6241), Centred(6242), Centred(6243),        Centred(6244), Centred(6245),
    Centred(6246), Centred(6126), Centred(6127),        Centred(6128), Centred(6129),
    Centred(6130), Centred(6131), {0, 0, 0, 0, 0, 0, 0}};

// A COLORREF holds red in its low byte, a colour table entry holds blue first: red 0x11, green
// 0x22 and blue 0x33 give 0x332211.
COLORREF FromQuad(const RGBQUAD& q) {
    return static_cast<COLORREF>(q.rgbRed | q.rgbGreen << 8 | q.rgbBlue << 16);
}

// The reverse of FromQuad; the top byte of the COLORREF is dropped and the reserved byte is zero,
// so a colour taken through both comes back unchanged.
RGBQUAD ToQuad(COLORREF c) {
    return RGBQUAD{static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c), 0};
}

// A packed device-independent bitmap taken apart: its header, colour table and bits.
struct Dib {
    // A copy, unlike the bits, so SetMaskAt can take it over and change it for its own mask.
    BITMAPINFOHEADER header{};
    std::vector<RGBQUAD> colours;
    // Borrowed: points into the packed bitmap given to Read, or into the local buffer of
    // SetMaskAt, and is valid only as long as that memory is.
    const BYTE* bits = nullptr;
    // Bytes from one row to the next, padding to a multiple of four included.
    size_t stride = 0;
    // The height without its sign; the sign stays in the header and tells the order of the rows.
    LONG rows = 0;

    // Returns false for a null pointer, a short block or a format the other methods can't read.
    // Fields may already be filled by then, so the object is usable only after true.
    bool Read(const BITMAPINFOHEADER* packed, DWORD size) {
        if (!packed || size < sizeof(BITMAPINFOHEADER))
            return false;
        std::memcpy(&header, packed, sizeof header);
        const WORD b = header.biBitCount;
        // Pixel and SetAt rely on this: a plain 40-byte header, uncompressed bits and a depth they
        // know. Other header sizes would put the colour table at another offset.
        if (header.biSize != sizeof header || header.biCompression != BI_RGB ||
            header.biWidth <= 0 || header.biHeight == 0 || header.biPlanes != 1 ||
            (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32))
            return false;
        // A zero count in the header stands for the full table of an indexed bitmap, 16 entries at
        // 4 bits, and for no table at a greater depth. A deeper bitmap may still carry a table,
        // which has to be counted to find the bits.
        const uint64_t count = header.biClrUsed ? header.biClrUsed : (b <= 8 ? 1u << b : 0);
        if (b <= 8 && count > (1u << b))
            return false;
        rows = header.biHeight < 0 ? -header.biHeight : header.biHeight;
        // Rows are padded to 32 bits: 5 pixels at 24 bits are 120 bits, rounded up to 128, so 16
        // bytes.
        stride = ((static_cast<uint64_t>(header.biWidth) * b + 31) / 32) * 4;
        // Header, table and rows together must fit in the size given, or the copies and Pixel
        // would read past the resource. For 32 by 32 pixels at 4 bits that is 40 + 64 + 512 = 616
        // bytes.
        const uint64_t need = sizeof header + count * 4 + static_cast<uint64_t>(stride) * rows;
        if (need > size)
            return false;
        const auto* bytes = reinterpret_cast<const BYTE*>(packed);
        colours.resize(static_cast<size_t>(count));
        if (count)
            std::memcpy(colours.data(), bytes + sizeof header, colours.size() * 4);
        bits = bytes + sizeof header + colours.size() * 4;
        return true;
    }
    LONG width() const { return header.biWidth; }
    // Up to 8 bits a pixel is an index, so recolouring or masking the picture takes a new colour
    // table and leaves the bits alone.
    bool indexed() const { return header.biBitCount <= 8; }

    // The colour of the pixel at (x, y) counted from the top row.
    COLORREF Pixel(LONG x, LONG y) const {
        // A positive height means that the bottom row is stored first: of 10 rows, y = 0 is stored
        // row 9. A negative height means top row first.
        const LONG row = header.biHeight < 0 ? y : rows - 1 - y;
        const BYTE* line = bits + static_cast<size_t>(row) * stride;
        const WORD b = header.biBitCount;
        if (b <= 8) {
            const unsigned perByte = 8 / b;
            // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 2 is in byte
            // 1 with a shift of 4 and x = 3 in the same byte with a shift of 0.
            const unsigned shift = (perByte - 1 - x % perByte) * b;
            const unsigned index = (line[x / perByte] >> shift) & ((1u << b) - 1);
            // A table may be shorter than the depth allows, so an index beyond its end is read as
            // black.
            return index < colours.size() ? FromQuad(colours[index]) : 0;
        }
        if (b == 16) {
            const unsigned v = line[x * 2] | line[x * 2 + 1] << 8;
            // Uncompressed 16-bit pixels hold five bits a channel, red highest. Repeating the top
            // bits below widens them to the full range: 31 becomes 255 and 16 becomes 132.
            const auto five = [](unsigned c) { return (c << 3) | (c >> 2); };
            return five((v >> 10) & 31) | five((v >> 5) & 31) << 8 | five(v & 31) << 16;
        }
        // The bytes are stored blue, green, red; the fourth byte of a 32-bit pixel is ignored.
        const BYTE* p = line + static_cast<size_t>(x) * (b / 8);
        return static_cast<COLORREF>(p[2] | p[1] << 8 | p[0] << 16);
    }

    // The transparency key: the default one, or a 4-bit bitmap's colour of its first pixel.
    COLORREF Key() const {
        if (header.biBitCount == 4 && !colours.empty()) {
            // This is the first pixel in memory, which in a bitmap stored bottom row first is the
            // bottom left corner and not the top left one.
            const unsigned index = bits[0] >> 4;
            return index < colours.size() ? FromQuad(colours[index]) : kGfxKeyColour;
        }
        return kGfxKeyColour;
    }

    // Sets the bits with the given colour table at (x, y) of a device context.
    void SetAt(HDC dc, int x, int y, const std::vector<RGBQUAD>& table) const {
        // `table` takes the place of the bitmap's own colours, which lets one set of bits be drawn
        // as the adjusted picture or as its mask. Room for one entry is kept even without a table,
        // as BITMAPINFO itself has one.
        std::vector<BYTE> info(sizeof header + std::max<size_t>(table.size(), 1) * 4);
        BITMAPINFOHEADER h = header;
        // Has to match the table passed in: the mask of a deeper bitmap brings two entries with a
        // header that was copied from the original.
        h.biClrUsed = static_cast<DWORD>(table.size());
        std::memcpy(info.data(), &h, sizeof h);
        if (!table.empty())
            std::memcpy(info.data() + sizeof h, table.data(), table.size() * 4);
        SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(width()), static_cast<DWORD>(rows), 0, 0, 0,
                          static_cast<UINT>(rows), bits,
                          reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
    }

    // The mask of the bitmap set at (x, y): key pixels in `key`, the others in `other`. An
    // indexed bitmap gets a colour table of the two; a deeper one a 1-bit mask of its pixels.
    void SetMaskAt(HDC dc, int x, int y, COLORREF keyColour, COLORREF key, COLORREF other) const {
        if (indexed()) {
            std::vector<RGBQUAD> table(colours.size());
            // Entries are compared by colour and not by index, so several entries with the key's
            // colour all become key.
            for (size_t i = 0; i < colours.size(); ++i)
                table[i] = ToQuad(FromQuad(colours[i]) == keyColour ? key : other);
            SetAt(dc, x, y, table);
            return;
        }
        // Pixels of a deeper bitmap can't be recoloured through a table, so each is compared with
        // the key and its result kept as one bit.
        Dib mask;
        mask.header = header;
        mask.header.biBitCount = 1;
        // Negative, so that row r of the loop below, counted from the top, is also row r in
        // memory.
        mask.header.biHeight = -rows;
        // The copied value would describe the size of the original bits; zero is allowed for
        // uncompressed bitmaps.
        mask.header.biSizeImage = 0;
        mask.rows = rows;
        mask.stride = ((static_cast<size_t>(width()) + 31) / 32) * 4;
        std::vector<BYTE> maskBits(mask.stride * static_cast<size_t>(rows));
        for (LONG r = 0; r < rows; ++r)
            for (LONG c = 0; c < width(); ++c)
                if (Pixel(c, r) != keyColour)
                    maskBits[static_cast<size_t>(r) * mask.stride + c / 8] |=
                        static_cast<BYTE>(0x80 >> (c % 8));
        // `maskBits` has to outlive the SetAt call, since the mask only points to it.
        mask.bits = maskBits.data();
        mask.SetAt(dc, x, y, {ToQuad(key), ToQuad(other)});
    }
};

// A memory context with a bitmap of a size selected into it; both go with the object.
class WorkBitmap {
  public:
    // The bitmap is made to match `like`, not the new context: a fresh memory context holds a
    // monochrome bitmap, and matching that would lose the colours. Each step depends on the one
    // before, so the members must stay declared in this order.
    WorkBitmap(HDC like, int width, int height)
        : dc_(CreateCompatibleDC(like)),
          bitmap_(dc_ ? CreateCompatibleBitmap(like, std::max(width, 0), std::max(height, 0))
                      : nullptr),
          old_(dc_ && bitmap_ ? SelectObject(dc_, bitmap_) : nullptr), width_(width),
          height_(height) {}
    // The former bitmap goes back first, because a bitmap can't be deleted while it is selected
    // into a context.
    ~WorkBitmap() {
        if (old_)
            SelectObject(dc_, old_);
        if (bitmap_)
            DeleteObject(bitmap_);
        if (dc_)
            DeleteDC(dc_);
    }
    WorkBitmap(const WorkBitmap&) = delete;
    WorkBitmap& operator=(const WorkBitmap&) = delete;
    // The former bitmap is known only if context, bitmap and selection all succeeded, so this one
    // test covers the three.
    bool ok() const { return old_ != nullptr; }
    HDC dc() const { return dc_; }
    void Fill(DWORD rop) const { PatBlt(dc_, 0, 0, width_, height_, rop); }
    void FillColour(COLORREF colour) const {
        HBRUSH brush = CreateSolidBrush(colour);
        RECT all{0, 0, width_, height_};
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }

  private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    int width_;
    int height_;
};

// A bitmap selected into a memory context of its own while the object lives.
class Selected {
  public:
    // The bitmap isn't owned here. The drawing functions declare their Selected after the Picture,
    // so it is destroyed first and the bitmap is out of the context when the Picture deletes it.
    Selected(HDC like, HBITMAP bitmap)
        : dc_(CreateCompatibleDC(like)), old_(dc_ ? SelectObject(dc_, bitmap) : nullptr) {}
    ~Selected() {
        if (old_)
            SelectObject(dc_, old_);
        if (dc_)
            DeleteDC(dc_);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;
    bool ok() const { return old_ != nullptr; }
    HDC dc() const { return dc_; }

  private:
    HDC dc_;
    HGDIOBJ old_;
};

// The context's palette realised on a device context while the object lives.
class RealisedPalette {
  public:
    // Index -1 asks GfxPaletteEntry to build a palette from the stored entries and select it; what
    // comes back is the palette it replaced. On a screen without a palette that is null and the
    // object does nothing.
    RealisedPalette(SettingsContext* ctx, HDC dc)
        : dc_(dc), old_(GfxPaletteEntry(ctx, dc, -1, 0)) {}
    ~RealisedPalette() {
        // Selecting the former palette returns the one made for this object, which is then free to
        // be deleted.
        if (old_)
            DeleteObject(SelectPalette(dc_, old_, FALSE));
    }
    RealisedPalette(const RealisedPalette&) = delete;
    RealisedPalette& operator=(const RealisedPalette&) = delete;

  private:
    HDC dc_;
    HPALETTE old_;
};

// A loaded picture: its bitmap, its size and, for a resource bitmap, its packed bits.
struct Picture {
    HBITMAP bitmap = nullptr;
    bool owned = true;
    // Set for a reference with a drive letter. Such a picture is stretched to the rectangle at
    // natural size and isn't masked by a key.
    bool file = false;
    bool resource = false;
    Dib dib;
    // True when the packed bits could be read as well. Without them there is no key or colour
    // table, and GfxDrawThemedPicture combines the picture unmasked.
    bool hasDib = false;
    LONG width = 0;
    LONG height = 0;

    Picture() = default;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    ~Picture() {
        if (bitmap && owned)
            DeleteObject(bitmap);
    }
    // The form of `reference` picks the source: null takes the bitmap handed over in the drawing
    // state, a small integer is a resource id, a colon as second character marks a file path, and
    // other text is a name in the neutral library. False means there is nothing to draw.
    bool Load(SettingsContext* ctx, const WCHAR* reference, DWORD* flags) {
        if (!reference) {
            // The handed bitmap is taken out of the state, so it is drawn once and then deleted
            // with this Picture. It is also centred, whatever flags the caller gave.
            UiDrawState* state = UiDrawing(ctx);
            bitmap = state->handedBitmap;
            state->handedBitmap = nullptr;
            *flags |= kGfxCentreX | kGfxMiddleY;
        } else if (IS_INTRESOURCE(reference)) {
            const int id = static_cast<int>(reinterpret_cast<uintptr_t>(reference));
            resource = true;
            bitmap = GfxLoadResourceBitmap(ctx, id);
            DWORD size = 0;
            // The resource is read a second time in packed form, because the loaded bitmap has
            // been converted for the screen and no longer gives its original table and pixel
            // values.
            const BITMAPINFOHEADER* packed = GfxLoadBitmapResource(ctx, id, &size);
            hasDib = bitmap && dib.Read(packed, size);
        } else if (reference[0] && reference[1] == W(':')) {
            file = true;
            bitmap = GfxLoadBitmapFile(reference, &width, &height);
        } else {
            bitmap = GfxLoadNamedBitmap(ctx, reference);
        }
        BITMAP info{};
        if (!bitmap || !GetObjectW(bitmap, sizeof info, &info))
            return false;
        // The size is taken from the bitmap itself, so it holds for all four sources and replaces
        // what the file loader wrote.
        width = info.bmWidth;
        height = info.bmHeight;
        return true;
    }
    bool IndexedResource() const { return resource && hasDib && dib.indexed(); }
};

// The colour-adjusted (or greyed) colour table of an indexed bitmap, each entry also set in
// the context's palette.
std::vector<RGBQUAD> AdjustedTable(SettingsContext* ctx, HDC dc, const Dib& dib, int grey) {
    // Entry i of the result and entry i of the stored palette get the same adjusted colour. On a
    // screen without a palette the GfxPaletteEntry call does nothing and the returned table alone
    // counts.
    std::vector<RGBQUAD> table(dib.colours.size());
    for (size_t i = 0; i < table.size(); ++i) {
        const COLORREF adjusted = GfxAdjustColour(ctx, FromQuad(dib.colours[i]), grey);
        table[i] = ToQuad(adjusted);
        GfxPaletteEntry(ctx, dc, static_cast<int>(i), adjusted);
    }
    return table;
}

// Sets the adjusted bits into the bitmap's own context, with the context's palette realised.
void SetAdjustedBits(SettingsContext* ctx, HDC bitmapDc, const Dib& dib, int grey) {
    // The table has to be made before the palette: AdjustedTable stores the new entries, and
    // RealisedPalette copies them when it is constructed. The other way round the palette would
    // hold the colours of an earlier picture.
    const std::vector<RGBQUAD> table = AdjustedTable(ctx, bitmapDc, dib, grey);
    RealisedPalette palette(ctx, bitmapDc);
    dib.SetAt(bitmapDc, 0, 0, table);
}

// Returns 1 only when the setting exists and its option is 0; where it is missing, pictures stay
// coloured.
int Grey(SettingsContext* ctx) {
    SettingItem* item = ItemFind(ctx, Key::rdmMachineTypeColor);
    return item && ItemGetOption(ctx, item) == 0 ? 1 : 0;
}

// Where a picture is drawn: the batch's memory context when a batch is open (made at its first
// drawing from the destination's content, the rectangle then moved to its origin), else the
// destination itself.
HDC BatchTarget(SettingsContext* ctx, HDC dc, RECT* rect) {
    // Callers must draw with the returned context and the changed rectangle together. Outside a
    // batch both are as they were passed in.
    UiDrawState* state = UiDrawing(ctx);
    if (!state->batchOpen)
        return dc;
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    // The first drawing fixes the size of the batch. Later layers reuse the same bitmap, so what
    // they draw beyond that size is lost.
    if (!state->batchDc) {
        state->batchDc = CreateCompatibleDC(dc);
        state->batchBitmap = state->batchDc ? CreateCompatibleBitmap(dc, width, height) : nullptr;
        // Without a bitmap the drawing goes straight to the destination with the rectangle
        // unmoved; the batch stays open, and the next drawing tries again.
        if (!state->batchBitmap) {
            if (state->batchDc)
                DeleteDC(state->batchDc);
            state->batchDc = nullptr;
            return dc;
        }
        // Kept for GfxEndBatch, which must put it back before it deletes the batch's bitmap.
        state->batchReplaced = SelectObject(state->batchDc, state->batchBitmap);
        BitBlt(state->batchDc, 0, 0, width, height, dc, rect->left, rect->top, SRCCOPY);
    }
    *rect = RECT{0, 0, width, height};
    return state->batchDc;
}

// Turns an anchor point into the picture's top left corner. With the anchor at x = 100 and a
// picture 41 wide, centring gives 80 and right alignment 59; without a flag the anchor is the
// corner. Centre wins over right, and middle over bottom.
void Align(DWORD flags, LONG width, LONG height, int* x, int* y) {
    if (flags & kGfxCentreX)
        *x -= width / 2;
    else if (flags & kGfxRightX)
        *x -= width;
    if (flags & kGfxMiddleY)
        *y -= height / 2;
    else if (flags & kGfxBottomY)
        *y -= height;
}

// The themed tab background of the page, in the control's coordinates, drawn into a bitmap
// of the rectangle's size; false when visual styles are not used for it.
bool DrawThemedBackground(SettingsContext* ctx, OptionGroup* group, GroupMember* member, HDC dc,
                          const RECT& rect, int noTheme) {
    // The theme is used only while the background is still the system's button face colour, so a
    // picture with a background colour of its own keeps it. 599 means that version 6.00, returned
    // as 600, is the first to pass.
    if (noTheme || !group || !group->window || group->modalOpen ||
        UiControls(ctx)->pictureBackground != GetSysColor(COLOR_BTNFACE) ||
        GfxCommonControlsVersion() <= 599)
        return false;
    HMODULE library = GfxLoadSystemLibrary(W("UxTheme.DLL"));
    if (!library)
        return false;
    auto openTheme = GetProcAs<OpenThemeDataProc>(library, "OpenThemeData");
    auto active = GetProcAs<IsThemeActiveProc>(library, "IsThemeActive");
    auto draw = GetProcAs<DrawThemeBackgroundProc>(library, "DrawThemeBackground");
    auto close = GetProcAs<CloseThemeDataProc>(library, "CloseThemeData");
    bool drawn = false;
    if (openTheme && active && draw && close && active()) {
        if (HTHEME theme = openTheme(group->window, W("Tab"))) {
            // The page's client rectangle in the control's coordinates, clipped to the control.
            RECT page{}, client{};
            GetClientRect(group->window, &page);
            HWND control = member ? member->window : nullptr;
            if (control) {
                // The theme is drawn for the whole page and clipped to the control, so that the
                // part seen in the control continues the pattern around it. With the control 30 to
                // the right and 20 down in the page, the page's rectangle starts at (-30, -20).
                MapWindowPoints(group->window, control, reinterpret_cast<POINT*>(&page), 2);
                GetClientRect(control, &client);
            } else {
                // Without a control the clip is the bitmap to be filled, whose origin is (0, 0)
                // wherever the rectangle lies.
                client = RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top};
            }
            drawn = SUCCEEDED(draw(theme, dc, TABP_PANE, 0, &page, &client));
            close(theme);
        }
    }
    // Only after the theme is closed, as the bound functions are gone once the library is
    // unloaded.
    FreeLibrary(library);
    return drawn;
}

// The order of the tests is the precedence. Without any of the flags the picture is ORed on, which
// suits a masked picture: its key areas are black and let through what lies below, and the
// background is black under the rest.
DWORD FinalRop(DWORD flags) {
    if (flags & kGfxRopAnd)
        return SRCAND;
    if (flags & kGfxRopMergePaint)
        return MERGEPAINT;
    return flags & kGfxOpaque ? SRCCOPY : SRCPAINT;
}

} // namespace

void GfxInitDrawing(SettingsContext* ctx) {
    PageControlState* controls = UiControls(ctx);
    // 50 is the neutral position: GfxAdjustColour returns colours unchanged while its six values
    // are all 50.
    std::fill(std::begin(controls->colourValues), std::end(controls->colourValues), 50);
    controls->pictureBackground = GetSysColor(COLOR_BTNFACE);
}

const UiPictureRow* UiPictureBitmapTable() {
    return kPictureRows;
}

// The full path under the system directory keeps the loader from searching other directories for
// the name. The caller has to free the library.
HMODULE GfxLoadSystemLibrary(const WCHAR* name) {
    WCHAR path[kPathChars] = {};
    const UINT n = GetSystemDirectoryW(path, kPathChars);
    // A result not below the buffer size means that the path didn't fit, and the buffer then holds
    // no usable path.
    if (n == 0 || n >= kPathChars || !WideAppend(path, kPathChars, W("\\")) ||
        !WideAppend(path, kPathChars, name))
        return nullptr;
    return LoadLibraryW(path);
}

HMODULE ResLoadNeutralUiDll(SettingsContext* ctx) {
    if (!ctx || !ctx->work)
        return nullptr;
    // Loaded at the first request and kept in the context, so callers must not free it. After a
    // failed load the handle is still null and the next call tries again.
    if (!ctx->neutralResourceDll) {
        WCHAR path[kPathChars] = {};
        if (PathNeutralResourceDll(ctx, path, kPathChars))
            ctx->neutralResourceDll = LoadLibraryW(path);
    }
    return ctx->neutralResourceDll;
}

// An id outside the table has no library, and the loaders below then return null.
HMODULE GfxBitmapLibrary(SettingsContext* ctx, int id) {
    for (const IdRange& r : kBitmapRanges)
        if (id >= r.first && id <= r.last)
            return r.neutral ? ResLoadNeutralUiDll(ctx) : ResLoadUiDll(ctx);
    return nullptr;
}

// The caller owns the bitmap; Picture deletes it in its destructor.
HBITMAP GfxLoadResourceBitmap(SettingsContext* ctx, int id) {
    HMODULE library = GfxBitmapLibrary(ctx, id);
    return library ? LoadBitmapW(library, MAKEINTRESOURCEW(id)) : nullptr;
}

// The returned header lies in the loaded library: it isn't freed by the caller and lasts as long
// as the library stays loaded. `size` is 0 whenever null is returned, and covers header, colour
// table and bits, as Dib::Read expects.
const BITMAPINFOHEADER* GfxLoadBitmapResource(SettingsContext* ctx, int id, DWORD* size) {
    *size = 0;
    HMODULE library = GfxBitmapLibrary(ctx, id);
    HRSRC found = library ? FindResourceW(library, MAKEINTRESOURCEW(id), RT_BITMAP) : nullptr;
    HGLOBAL loaded = found ? LoadResource(library, found) : nullptr;
    if (!loaded)
        return nullptr;
    *size = SizeofResource(library, found);
    return static_cast<const BITMAPINFOHEADER*>(LockResource(loaded));
}

// Names are looked up in the neutral library alone; the table of id ranges has no part in this.
HBITMAP GfxLoadNamedBitmap(SettingsContext* ctx, const WCHAR* name) {
    HMODULE library = name ? ResLoadNeutralUiDll(ctx) : nullptr;
    return library ? LoadBitmapW(library, name) : nullptr;
}

void GfxDrawIcon(SettingsContext* ctx, HDC dc, int x, int y, int id) {
    HMODULE library = dc ? ResLoadUiDll(ctx) : nullptr;
    if (HICON icon = library ? LoadIconW(library, MAKEINTRESOURCEW(id)) : nullptr) {
        DrawIcon(dc, x, y, icon);
        DestroyIcon(icon);
    }
}

void GfxDrawIconOnWindow(SettingsContext* ctx, HWND window, int id) {
    if (HDC dc = window ? GetDC(window) : nullptr) {
        GfxDrawIcon(ctx, dc, 0, 0, id);
        ReleaseDC(window, dc);
    }
}

// Only resets the state; the memory context is made by BatchTarget at the first drawing. The
// handles are overwritten and not released, so an open batch has to be closed with GfxEndBatch
// before the next one begins.
void GfxBeginBatch(SettingsContext* ctx) {
    UiDrawState* state = UiDrawing(ctx);
    state->batchOpen = 1;
    state->batchDc = nullptr;
    state->batchBitmap = nullptr;
    state->batchReplaced = nullptr;
    state->stretch = 0;
    state->stretchWidth = 0;
    state->stretchHeight = 0;
}

void GfxEndBatch(SettingsContext* ctx, HWND window, const RECT* rect) {
    UiDrawState* state = UiDrawing(ctx);
    // Without a window or rectangle there is nowhere to copy to, and the batch stays open with its
    // bitmap.
    if (!state->batchOpen || (!window && !rect))
        return;
    state->batchOpen = 0;
    // Null when nothing was drawn since GfxBeginBatch; then nothing is copied.
    if (state->batchDc) {
        RECT to{};
        if (rect)
            to = *rect;
        else
            GetClientRect(window, &to);
        HDC dc = GfxGetClippedDC(ctx, window);
        if (dc) {
            const int width = to.right - to.left, height = to.bottom - to.top;
            // A layer drawn at natural size has set the stretch, and its area is scaled to the
            // target: a picture of 120 by 90 fills a control of 240 by 180 at twice its size.
            // Otherwise the batch is copied pixel by pixel.
            if (state->stretch)
                StretchBlt(dc, to.left, to.top, width, height, state->batchDc, 0, 0,
                           state->stretchWidth, state->stretchHeight, SRCCOPY);
            else
                BitBlt(dc, to.left, to.top, width, height, state->batchDc, 0, 0, SRCCOPY);
            GfxReleaseDC(ctx, window, dc);
        }
        // The bitmap must be out of the context before it is deleted. This also runs when no
        // window context was obtained, so the batch's objects don't leak.
        SelectObject(state->batchDc, state->batchReplaced);
        DeleteObject(state->batchBitmap);
        DeleteDC(state->batchDc);
    }
    // Ends the effect of the natural size; the width and height left behind are read only while
    // `stretch` is set.
    state->stretch = 0;
    state->batchDc = nullptr;
    state->batchBitmap = nullptr;
    state->batchReplaced = nullptr;
}

// Draws one layer. The target is chosen first, then the picture is loaded and selected. A
// natural-size layer is copied at once and sets the size for the layers after it; others are
// composed in a work bitmap over the kept, themed or plain background and reach the target in a
// single copy.
void GfxDrawThemedPicture(SettingsContext* ctx, OptionGroup* group, GroupMember* member, HDC dc,
                          const RECT* rect, int x, int y, const WCHAR* reference, DWORD flags,
                          int noTheme) {
    if (!ctx || !ctx->work || !dc || !rect)
        return;
    PageControlState* controls = UiControls(ctx);
    UiDrawState* state = UiDrawing(ctx);
    const COLORREF background = controls->pictureBackground;
    const int grey = Grey(ctx);
    RECT r = *rect;
    // From here on `dc` and `r` may belong to the batch, so coordinates have to be taken from `r`
    // and no longer from `rect`.
    dc = BatchTarget(ctx, dc, &r);
    Picture picture;
    if (!picture.Load(ctx, reference, &flags))
        return;
    Selected source(dc, picture.bitmap);
    if (!source.ok())
        return;
    if (flags & kGfxNaturalSize) {
        if (picture.file) {
            StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, source.dc(), 0, 0,
                       picture.width, picture.height, SRCCOPY);
            return;
        }
        // Has to come before the copy below, as it writes the adjusted colours into the loaded
        // bitmap itself.
        if (picture.IndexedResource())
            SetAdjustedBits(ctx, source.dc(), picture.dib, grey);
        RealisedPalette palette(ctx, dc);
        // Remembered in the shared state: later layers take this size as their area, and
        // GfxEndBatch scales it to the control.
        state->stretch = 1;
        state->stretchWidth = picture.width;
        state->stretchHeight = picture.height;
        BitBlt(dc, 0, 0, picture.width, picture.height, source.dc(), 0, 0, SRCCOPY);
        return;
    }
    // Over a natural-size layer the area is that layer's size, so that layers keep to the same
    // pixels and are scaled together at the end.
    if (state->stretch) {
        r.right = r.left + state->stretchWidth;
        r.bottom = r.top + state->stretchHeight;
    }
    // Comes after Load, which may have added the centring flags for a handed bitmap.
    Align(flags, picture.width, picture.height, &x, &y);
    const int width = r.right - r.left, height = r.bottom - r.top;
    WorkBitmap work(dc, width, height);
    if (!work.ok())
        return;
    if (picture.file || (flags & kRopFlags) || !picture.hasDib) {
        BitBlt(work.dc(), 0, 0, width, height, dc, r.left, r.top, SRCCOPY);
    } else {
        // The mask (key black, picture white) blackens the picture's key areas.
        const COLORREF key = picture.dib.Key();
        // Black also stands for the area around the picture, so after the inversion that area lets
        // the background through just as the key does.
        work.Fill(BLACKNESS);
        picture.dib.SetMaskAt(work.dc(), x, y, key, 0x000000, 0xFFFFFF);
        BitBlt(source.dc(), 0, 0, picture.width, picture.height, work.dc(), x, y, SRCAND);
        if (flags & kGfxKeepBackground) {
            // Inverted, the mask is white at the key and black under the picture. Over a
            // background of 0x336699 a key pixel becomes 0x336699 and a picture pixel 0; ORing the
            // picture on, black at its key, then gives the background in the one and the picture's
            // colour in the other.
            work.Fill(DSTINVERT);
            BitBlt(work.dc(), 0, 0, width, height, dc, r.left, r.top, SRCAND);
        } else if (WorkBitmap themed(dc, width, height);
                   themed.ok() &&
                   DrawThemedBackground(ctx, group, member, themed.dc(), r, noTheme)) {
            work.Fill(DSTINVERT);
            BitBlt(work.dc(), 0, 0, width, height, themed.dc(), 0, 0, SRCAND);
        } else {
            // The page's background where the key is and around the picture, black under it.
            work.FillColour(background);
            // Drawn over the filled background this gives the same result as inverting and ANDing,
            // without a background bitmap to read from.
            picture.dib.SetMaskAt(work.dc(), x, y, key, background, 0x000000);
        }
    }
    // In the masked case the flags tested by FinalRop are all clear, so this is the OR that the
    // black areas were prepared for.
    BitBlt(work.dc(), x, y, picture.width, picture.height, source.dc(), 0, 0, FinalRop(flags));
    BitBlt(dc, r.left, r.top, width, height, work.dc(), 0, 0, SRCCOPY);
}

// Like the masked way of GfxDrawThemedPicture with the background kept, but it works in the
// picture's own size and sets the stretch for each picture. With no flags at all it draws nothing.
void GfxDrawAdjustedBitmap(SettingsContext* ctx, HDC dc, const RECT* rect, int x, int y, int id,
                           DWORD flags) {
    if (!ctx || !ctx->work || !dc || !rect || flags == 0)
        return;
    UiDrawState* state = UiDrawing(ctx);
    RECT r = *rect;
    dc = BatchTarget(ctx, dc, &r);
    Picture picture;
    if (!picture.Load(ctx, MAKEINTRESOURCEW(id), &flags))
        return;
    Selected source(dc, picture.bitmap);
    if (!source.ok())
        return;
    state->stretch = 1;
    state->stretchWidth = picture.width;
    state->stretchHeight = picture.height;
    WorkBitmap work(dc, picture.width, picture.height);
    if (!work.ok())
        return;
    work.Fill(BLACKNESS);
    if (picture.IndexedResource())
        picture.dib.SetMaskAt(work.dc(), x, y, picture.dib.Key(), 0x000000, 0xFFFFFF);
    // Replaces the bits of the whole bitmap, key areas included, so it must come before the AND
    // that blackens them. The mask isn't affected, since it is made from the unadjusted colours.
    if ((flags & kGfxNaturalSize) && picture.IndexedResource())
        SetAdjustedBits(ctx, source.dc(), picture.dib, Grey(ctx));
    BitBlt(source.dc(), 0, 0, picture.width, picture.height, work.dc(), x, y, SRCAND);
    work.Fill(DSTINVERT);
    BitBlt(work.dc(), 0, 0, picture.width, picture.height, dc, r.left, r.top, SRCAND);
    BitBlt(work.dc(), x, y, picture.width, picture.height, source.dc(), 0, 0, SRCPAINT);
    BitBlt(dc, r.left, r.top, picture.width, picture.height, work.dc(), 0, 0, SRCCOPY);
}

// Works out the area, the anchor point and the flags for a picture id, then passes them to the
// adjusted or the themed drawing. The area is the client rectangle of `window`, or `rect` without
// one, and the picture is then centred in it.
void GfxDrawScaledBitmap(SettingsContext* ctx, OptionGroup* group, GroupMember* member, HWND window,
                         const RECT* rect, int pictureId, DWORD flags, int noTheme) {
    if (!ctx || !ctx->work || (!window && !rect))
        return;
    PageControlState* controls = UiControls(ctx);
    const COLORREF background = controls->pictureBackground;
    RECT r{};
    if (window) {
        GetClientRect(window, &r);
    } else {
        r = *rect;
        flags |= kGfxCentreX | kGfxMiddleY;
    }
    int x = 0, y = 0;
    const UiPictureRow* row = UiPictureBitmapTable();
    // For an unlisted id `row` ends on the closing row, whose zero id makes the tests below skip
    // the row's settings.
    while (row->pictureId && row->pictureId != pictureId)
        ++row;
    if (row->pictureId) {
        x += row->x;
        y += row->y;
        flags |= static_cast<DWORD>(row->flags);
    }
    // The picture's own size becomes the area, and with it the size of a batch begun by this
    // drawing. If the packed bitmap can't be read, the area stays as it was.
    if (flags & kGfxNaturalSize) {
        DWORD size = 0;
        const BITMAPINFOHEADER* packed = GfxLoadBitmapResource(ctx, pictureId, &size);
        if (Dib dib; dib.Read(packed, size))
            r = RECT{0, 0, dib.width(), dib.rows};
    }
    const int width = r.right - r.left, height = r.bottom - r.top;
    // Moves the anchor to the edge or middle that the flags name; Align later takes off the
    // picture's share. In an area 200 wide a centred picture of 60 has its anchor at 100 and
    // starts at 70.
    if (flags & kGfxRightX)
        x += width;
    else if (flags & kGfxCentreX)
        x += width / 2;
    if (flags & kGfxBottomY)
        y += height;
    else if (flags & kGfxMiddleY)
        y += height / 2;
    HDC dc = GfxGetClippedDC(ctx, window);
    if (!dc)
        return;
    // The drawing functions read the background from this shared state, so it is changed only for
    // this call and put back at the end.
    if (row->pictureId && row->kind == 3)
        controls->pictureBackground = static_cast<COLORREF>(row->colour);
    if (row->pictureId && row->firstPassId) {
        // Two passes combine by raster operations. Either the first picture is ANDed on and the
        // second by default ORed over it, or the first is merge-painted and the second ANDed. The
        // second pass keeps the background, because the first one is part of it.
        const bool andFirst = (flags & kGfxFirstPassAnd) != 0;
        GfxDrawThemedPicture(ctx, group, member, dc, &r, x, y, MAKEINTRESOURCEW(row->firstPassId),
                             flags | (andFirst ? kGfxRopAnd : kGfxRopMergePaint), noTheme);
        flags |= andFirst ? kGfxKeepBackground : (kGfxRopAnd | kGfxKeepBackground);
    }
    // The request holds for one drawing: it is cleared here and has to be set again before the
    // next adjusted picture.
    if (controls->colourAdjusted) {
        GfxDrawAdjustedBitmap(ctx, dc, &r, x, y, pictureId, flags);
        controls->colourAdjusted = 0;
    } else {
        GfxDrawThemedPicture(ctx, group, member, dc, &r, x, y, MAKEINTRESOURCEW(pictureId), flags,
                             noTheme);
    }
    GfxReleaseDC(ctx, window, dc);
    controls->pictureBackground = background;
}

// `colourValues` holds brightness, contrast, saturation and the shifts of red, green and blue, in
// that order, with 50 as neutral. The steps work on plain integers that may leave 0 to 255; the
// clamp at the end brings them back.
COLORREF GfxAdjustColour(SettingsContext* ctx, COLORREF colour, int grey) {
    const int32_t* v = UiControls(ctx)->colourValues;
    const int brightness = v[0], contrast = v[1], saturation = v[2];
    if (std::all_of(v, v + 6, [](int32_t value) { return value == 50; }))
        return colour;
    int r = static_cast<int>(colour & 0xFF), g = static_cast<int>((colour >> 8) & 0xFF),
        b = static_cast<int>((colour >> 16) & 0xFF);
    // The weights add up to 100, so white gives 255 and a grey gives its own value.
    int luma = (30 * r + 59 * g + 11 * b) / 100;
    if (brightness != 50 || saturation != 50) {
        // Brightness moves the luma and saturation scales the distances of red and blue from it.
        // Colours skip this when both are neutral, so rounding doesn't change them.
        int dr = r - luma, db = b - luma;
        if (brightness != 50) {
            // Maps 0, 50 and 100 to -75, 0 and 75. Brightness 70 gives k = 30: a luma of 100
            // becomes 100 * 158 / 128 = 123, and 200 becomes (98 * 200 + 255 * 30) / 128 = 212.
            // Black and white stay where they are.
            const int k = (3 * brightness - 150) / 2;
            luma = luma > 128 ? ((128 - k) * luma + 255 * k) / 128 : luma * (k + 128) / 128;
        }
        if (saturation != 50) {
            const int k = (3 * saturation - 150) / 2;
            // The same curve for a distance from the luma; a negative one takes the linear branch.
            // At saturation 100, k is 75 and a distance of 40 becomes 63.
            const auto stretch = [k](int d) {
                return d <= 128 ? d * (k + 128) / 128 : ((128 - k) * d + 255 * k) / 128;
            };
            dr = stretch(dr);
            db = stretch(db);
        }
        b = std::max(0, luma + db);
        // Green follows from the other two so that the weighted sum still gives the luma: 59 parts
        // of green make up for 30 of red and 11 of blue.
        g = std::max(0, luma - dr * 30 / 59 - db * 11 / 59);
        r = std::max(0, luma + dr);
    }
    if (grey) {
        // The luma already carries the brightness. The red, green and blue shifts don't apply to
        // grey, while the contrast below does.
        r = g = b = luma;
    } else {
        r += v[3] - 50;
        g += v[4] - 50;
        b += v[5] - 50;
    }
    if (contrast != 50) {
        // The line turns about 128, which keeps its value at any contrast. Contrast 70 gives c =
        // 120 and m = 296, so 200 becomes 231 - 20 = 211 and 50 becomes 57 - 20 = 37.
        const int c = contrast + 50, m = 2 * c + 56;
        const auto apply = [c, m](int x) { return m * x / 256 - c + 100; };
        r = apply(r);
        g = apply(g);
        b = apply(b);
    }
    // Needed before packing, as a channel above 255 or below 0 would spill into its neighbours.
    const auto clamp = [](int x) { return static_cast<COLORREF>(std::clamp(x, 0, 255)); };
    return clamp(r) | clamp(g) << 8 | clamp(b) << 16;
}

bool GfxPaletteScreen() {
    // Asked once: the screen does not change while the process runs.
    static const bool palette = [] {
        HDC screen = CreateDCW(W("DISPLAY"), nullptr, nullptr, nullptr);
        if (!screen)
            return false;
        // A screen that can show the probe colour returns it exactly; a palette screen returns the
        // nearest one it has. If no screen context can be made, the answer is no, and that is kept
        // too.
        const bool answer = GetNearestColor(screen, 0xFF3333) != 0xFF3333;
        DeleteDC(screen);
        return answer;
    }();
    return palette;
}

// Does one of two jobs. An index from 0 up stores a colour in the context's palette and returns
// null; a negative index builds a palette from the stored colours, selects and realises it on
// `dc`, and returns the palette it replaced. Null then means that nothing was changed.
HPALETTE GfxPaletteEntry(SettingsContext* ctx, HDC dc, int index, COLORREF colour) {
    if (!ctx || !ctx->work || !dc || !GfxPaletteScreen())
        return nullptr;
    UiDrawState* state = UiDrawing(ctx);
    if (index >= 0) {
        if (index < 256)
            state->palette[index] =
                PALETTEENTRY{static_cast<BYTE>(colour), static_cast<BYTE>(colour >> 8),
                             static_cast<BYTE>(colour >> 16), 0};
        return nullptr;
    }
    // LOGPALETTE already contains one entry, so 255 more make the 256.
    std::vector<BYTE> block(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = 256;
    std::memcpy(logical->palPalEntry, state->palette, sizeof state->palette);
    HPALETTE made = CreatePalette(logical);
    HPALETTE previous = made ? SelectPalette(dc, made, FALSE) : nullptr;
    // The new palette wasn't selected, so no caller will get to it and it has to be deleted here.
    if (!previous) {
        if (made)
            DeleteObject(made);
        return nullptr;
    }
    RealizePalette(dc);
    // The caller must select this one again and delete the palette that comes out, as
    // RealisedPalette does.
    return previous;
}

// Major version times 100 plus minor, so 5.82 is 582 and 6.10 is 610. A library or function that
// can't be reached gives 0, which DrawThemedBackground takes as too old for themes.
int GfxCommonControlsVersion() {
    HMODULE library = GfxLoadSystemLibrary(W("comctl32.dll"));
    if (!library)
        return 0;
    int version = 0;
    if (auto get = GetProcAs<DLLGETVERSIONPROC>(library, "DllGetVersion")) {
        DLLVERSIONINFO info{};
        // The size must be set before the call, since DllGetVersion uses it to tell which
        // structure it was given.
        info.cbSize = sizeof info;
        if (SUCCEEDED(get(&info)))
            version = static_cast<int>(info.dwMajorVersion * 100 + info.dwMinorVersion);
    }
    FreeLibrary(library);
    return version;
}

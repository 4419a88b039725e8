// Drawing of the pages' pictures: resource bitmaps and icons of the resource libraries and
// bitmap files, drawn over the page's background with a key colour, optionally
// colour-adjusted (or greyed for a monochrome machine) and composed off-screen in a batch that
// is stretched into its control at the end; the screen's palette and the common controls'
// version.
#pragma once

#include "ui64/pages/controls_state.h"

#include <cstdint>

// Drawing flags of the picture functions.
constexpr DWORD kGfxKeepBackground = 0x1; // transparent over what the destination shows
constexpr DWORD kGfxNaturalSize = 0x2;    // drawn at its size; the batch's end stretches it
constexpr DWORD kGfxOpaque = 0x4;
constexpr DWORD kGfxCentreX = 0x10, kGfxRightX = 0x20, kGfxMiddleY = 0x40, kGfxBottomY = 0x80;
constexpr DWORD kGfxFirstPassAnd = 0x1000, kGfxRopAnd = 0x2000, kGfxRopMergePaint = 0x4000;

// The key colour of pictures (red 0xCC, green 0, blue 0x33); a 4-bit bitmap's key is the
// colour of its first pixel instead.
constexpr COLORREF kGfxKeyColour = 0x3300CC;

// The per-context drawing state in the work area, after the control kinds' state.
struct UiDrawState {
    // The open batch: its memory context, the bitmap composed in it and the one it replaced,
    // and the size the end stretches from.
    int32_t batchOpen;
    HDC batchDc;
    HBITMAP batchBitmap;
    HGDIOBJ batchReplaced;
    int32_t stretch;
    int32_t stretchWidth;
    int32_t stretchHeight;
    // A bitmap handed to the next picture drawn with reference 0 (the drawer takes it).
    HBITMAP handedBitmap;
    // The 256 entries of the context's palette for adjusted pictures on a palette screen.
    PALETTEENTRY palette[256];
};

constexpr size_t kUiDrawStateOffset =
    (kPageControlStateOffset + sizeof(PageControlState) + 15) & ~size_t{15};
static_assert(kUiDrawStateOffset + sizeof(UiDrawState) <= sizeof(WorkArea::uiState));

// The context's drawing state in its work area.
inline UiDrawState* UiDrawing(SettingsContext* ctx) {
    return reinterpret_cast<UiDrawState*>(ctx->work->uiState + kUiDrawStateOffset);
}

// The drawing state of a context the pages first prepare: the six adjustments neutral and the
// pictures' background the pages' button face.
void GfxInitDrawing(SettingsContext* ctx);

// A row of the picture table: a picture drawn over a first-pass bitmap, moved, with flags,
// or (kind 3) on a background colour of its own.
struct UiPictureRow {
    int16_t pictureId;
    int16_t firstPassId;
    int16_t x;
    int16_t y;
    int32_t flags;
    int32_t kind;
    int32_t colour;
};
static_assert(sizeof(UiPictureRow) == 20);
// The table, ended by a row with id 0.
const UiPictureRow* UiPictureBitmapTable();

// A library of the system folder by its file name (never one found elsewhere), or null.
HMODULE GfxLoadSystemLibrary(const WCHAR* name);
// The neutral resource library of the context, loaded once and freed with the context.
HMODULE ResLoadNeutralUiDll(SettingsContext* ctx);
// The library a bitmap id is taken from (the language or the neutral one), or null.
HMODULE GfxBitmapLibrary(SettingsContext* ctx, int id);
// A bitmap resource as a bitmap of the screen, or null.
HBITMAP GfxLoadResourceBitmap(SettingsContext* ctx, int id);
// The packed bitmap of a bitmap resource (header, colour table, bits) and its size, or null.
const BITMAPINFOHEADER* GfxLoadBitmapResource(SettingsContext* ctx, int id, DWORD* size);
// A bitmap of the neutral library by name, or null.
HBITMAP GfxLoadNamedBitmap(SettingsContext* ctx, const WCHAR* name);

// Draws an icon of the resource library at (x, y), or at the window's origin.
void GfxDrawIcon(SettingsContext* ctx, HDC dc, int x, int y, int id);
void GfxDrawIconOnWindow(SettingsContext* ctx, HWND window, int id);

// A bitmap file chosen by the user, as a bitmap of the screen, or null (width and height 0).
// Taken only uncompressed, with 1, 4, 8, 16, 24 or 32 bits a pixel, a colour table and bits
// that lie inside the file where its header says.
HBITMAP GfxLoadBitmapFile(const WCHAR* path, LONG* width, LONG* height);
// Reads `count` bytes of the file in pieces of at most 16 KB; false when the file ends first.
bool GfxReadFileToMemory(HFILE file, BYTE* block, DWORD count);

// Draws a picture of the picture table scaled into the window's client area (or `rect`) on
// the pictures' background.
void GfxDrawScaledBitmap(SettingsContext* ctx, OptionGroup* group, GroupMember* member, HWND window,
                         const RECT* rect, int pictureId, DWORD flags, int noTheme);
// Draws a bitmap: `reference` is null (the handed bitmap), a resource id (MAKEINTRESOURCEW),
// a file path ("X:...") or the name of a bitmap of the neutral library. x and y are in the
// rectangle.
void GfxDrawThemedPicture(SettingsContext* ctx, OptionGroup* group, GroupMember* member, HDC dc,
                          const RECT* rect, int x, int y, const WCHAR* reference, DWORD flags,
                          int noTheme);
void GfxDrawAdjustedBitmap(SettingsContext* ctx, HDC dc, const RECT* rect, int x, int y, int id,
                           DWORD flags);
// Paints a preview picture (kind 2): into its own control, or, with a target context, into a
// place of another control.
void CtlPaintPreviewPicture(SettingsContext* ctx, OptionGroup* group, GroupMember* member,
                            HDC target, const RECT* rect);
void GfxBeginBatch(SettingsContext* ctx);
void GfxEndBatch(SettingsContext* ctx, HWND window, const RECT* rect);

// A colour with the context's six adjustments (brightness, contrast, saturation, red, green,
// blue; 50 each leaves it), or its grey.
COLORREF GfxAdjustColour(SettingsContext* ctx, COLORREF colour, int grey);
// Whether the screen works through a palette (asked once).
bool GfxPaletteScreen();
// On a palette screen: with index < 0 a palette of the context's 256 entries is selected into
// the device context and realised, and the previous palette answered (the caller selects it
// back and deletes the made one); otherwise entry `index` is set to the colour. Null else.
HPALETTE GfxPaletteEntry(SettingsContext* ctx, HDC dc, int index, COLORREF colour);
// major x 100 + minor of the common controls, or 0.
int GfxCommonControlsVersion();

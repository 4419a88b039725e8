// The stamp preview's drawing: the watermark stamp (a text with its frame, or an image) and the
// copy-protection pattern drawn into the paper picture the preview painting composes, in a
// drawing area the size of the picture less its border.
#include "ui64/pages/stamp_preview.h"

#include "ui64/pages/pages.h"
#include "ui64/pages/ui_drawing.h"

#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/key_ids.h"
#include "common/rules/desc_query.h"
#include "common/settings/item_values.h"

#include <algorithm>
#include <string>

namespace {

using namespace Key;

constexpr uint16_t kStampDescriptor = 8;
constexpr uint16_t kPrintedPreview = Ctl::ILLEGALCOPY_PROTECT_STATIC_PRINDED_PREVIEW,
                   kCopiedPreview = Ctl::ILLEGALCOPY_PROTECT_STATIC_COPIED_PREVIEW;
// Ternary raster codes for PatBlt that combine the destination with the selected brush: the first
// ORs them, the second ANDs them. Ink::Colour relies on black and white pixels behaving as a mask
// under both.
constexpr DWORD kRopDestOrPattern = 0x00FA0089, kRopDestAndPattern = 0x00A000C9;
constexpr int kFrameBox = 1, kFrameCircle = 2, kFrameOutline = 3;
constexpr int kKindText = 1, kKindImage = 2;
// Divides the line pitch in whole numbers, so a pitch of 200 becomes 2 and one below 70 becomes 0.
constexpr int kGuardPitchUnit = 70;

// The keys of a stamp descriptor, in the order of its entries.
enum Entry {
    // Counting starts at 1 while the keys array starts at 0, so readers index with the entry less
    // one. The order is the layout of the record, so an entry inserted in the middle shifts the
    // ones after it.
    kText = 1,
    kFace,
    kStyle,
    kFrame,
    kColour,
    kDensity,
    kAngle,
    kPoints,
    kImage,
    kScale,
    kPosition,
    kTiled,
    kOpaque,
};

// Laid directly over the record CtlOptionListOfType returns for type 8, so field order and widths
// must stay as they are. A key of 0 means the stamp lacks that entry.
struct Descriptor {
    uint16_t type;
    uint16_t keys[14];
};

// A zero key reads as 0 without a lookup, so descriptor entries that are absent can be asked for
// like the others.
int64_t Number(SettingsContext* ctx, unsigned key) {
    return key ? static_cast<int64_t>(ItemGetValue(ctx, key, nullptr)) : 0;
}

int64_t Option(SettingsContext* ctx, unsigned key) {
    return static_cast<int64_t>(ItemGetOptionById(ctx, key, nullptr));
}

// ItemGetValue is called here only for the item it hands back; its value is dropped. A zero key or
// an item not found gives an empty text, which Measure later refuses, so nothing is drawn.
WString Text(SettingsContext* ctx, unsigned key) {
    SettingItem* item = nullptr;
    ItemGetValue(ctx, key, &item);
    if (!key || !item)
        return {};
    WCHAR text[kTextBufferChars] = {};
    ItemGetString(ctx, item, text);
    return text;
}

// The paper's shorter side in printer dots and the resolution: the scale of the preview.
struct Scale {
    int paperDots;
    int resolution;
};
// Taking the smaller of width and length makes the scale independent of the paper's orientation:
// 4960 x 7016 and 7016 x 4960 dots both give 4960.
Scale ScaleOf(SettingsContext* ctx) {
    return {static_cast<int>(
                std::min(Option(ctx, rdmDstPaperWidthDot), Option(ctx, rdmDstPaperLengthDot))),
            static_cast<int>(Number(ctx, rdmDstResolutionW))};
}

// The drawing area: a memory context with a w x h bitmap, and where it lies on the picture.
struct Area {
    HDC preview = nullptr;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ replaced = nullptr;
    int w = 0, h = 0;
    POINT at{};
    // On false nothing is left allocated; on true the caller must finish with PutBack, which is
    // what frees the context and bitmap. The area is one pixel smaller than the picture on each
    // side, so a picture of 2 pixels or less in either direction is refused.
    bool Make(HDC previewDc, int pictureWidth, int pictureHeight, const RECT* rect, int leftGap,
              int portraitUp, int landscapeUp) {
        preview = previewDc;
        w = pictureWidth - 2;
        h = pictureHeight - 2;
        if (!preview || !rect || w <= 0 || h <= 0 || !(dc = CreateCompatibleDC(preview)))
            return false;
        // The bitmap is made compatible with the preview, not with the new memory context: that
        // one still holds its default monochrome bitmap and would yield a black-and-white area.
        if (!(bitmap = CreateCompatibleBitmap(preview, w, h))) {
            DeleteDC(dc);
            dc = nullptr;
            return false;
        }
        replaced = SelectObject(dc, bitmap);
        const int cx = (rect->left + rect->right) / 2, cy = (rect->top + rect->bottom) / 2;
        // Centres the area in the rectangle, then shifts it left and up by the given gaps; a
        // square area takes the landscape gap. With a 102 x 142 picture in a 200 x 200 rectangle
        // at the origin and gaps 1, 2, 3, the area is 100 x 140 and lies at (49, 28).
        at = POINT{cx - w / 2 - leftGap, cy - h / 2 - (w < h ? portraitUp : landscapeUp)};
        return true;
    }
    void CopyIn() const { BitBlt(dc, 0, 0, w, h, preview, at.x, at.y, SRCCOPY); }
    void FillWhite() const { PatBlt(dc, 0, 0, w, h, WHITENESS); }
    // Puts the area back into the picture and frees it: the result of the final DeleteDC.
    BOOL PutBack(DWORD rop) {
        // The raster code has to match how the area was started: SRCCOPY after CopyIn, since the
        // area already contains the picture, and SRCAND after FillWhite, since white leaves the
        // picture's pixels as they are.
        BitBlt(preview, at.x, at.y, w, h, dc, 0, 0, rop);
        // A bitmap cannot be deleted while it is selected into a context, so the original one goes
        // back first.
        SelectObject(dc, replaced);
        DeleteObject(bitmap);
        return DeleteDC(dc);
    }
};

// Where the drawing goes: straight into the area in the colour, or, when the picture cannot
// show the colour exactly, in black into a second white area coloured at the end.
struct Ink {
    HDC dc = nullptr;
    COLORREF colour = 0;
    COLORREF drawn = 0;
    HDC second = nullptr;
    HBITMAP secondBitmap = nullptr;
    HGDIOBJ secondReplaced = nullptr;
    // Callers must draw through dc with the colour in drawn, not with the wanted colour, because
    // either may have been switched to the black-on-white second area. Colour must be called
    // afterwards to merge and free that area.
    void Choose(const Area& area, COLORREF wanted) {
        colour = wanted;
        dc = area.dc;
        drawn = wanted;
        if (GetNearestColor(area.preview, wanted) == wanted)
            return;
        second = CreateCompatibleDC(area.preview);
        secondBitmap = second ? CreateCompatibleBitmap(area.preview, area.w, area.h) : nullptr;
        if (!secondBitmap) {
            // Without a second area the drawing still goes straight into the first one in the
            // wanted colour, and GDI settles for the nearest it can show.
            if (second)
                DeleteDC(second);
            second = nullptr;
            return;
        }
        secondReplaced = SelectObject(second, secondBitmap);
        PatBlt(second, 0, 0, area.w, area.h, WHITENESS);
        dc = second;
        drawn = 0x000000;
    }
    // The black drawing turned into the colour on the area; frees the second context.
    void Colour(const Area& area, bool opaque) {
        if (!second)
            return;
        // GDI can dither a solid brush, whereas text and thin pens take a single nearest colour;
        // this is why the colour is brought in through a brush over the black shapes.
        HBRUSH brush = CreateSolidBrush(colour);
        HGDIOBJ oldBrush = SelectObject(second, brush);
        if (!opaque) {
            // ORing the brush turns black shapes into the colour and leaves white white. The AND
            // then puts the colour on the area, with white changing nothing; this suits an area
            // that started out white.
            PatBlt(second, 0, 0, area.w, area.h, kRopDestOrPattern);
            BitBlt(area.dc, 0, 0, area.w, area.h, second, 0, 0, SRCAND);
        } else {
            // Here the area holds the picture, so the shapes are first punched out of it in black.
            // Inverting makes them white on black, ANDing the brush makes them coloured on black,
            // and the final OR fills the holes without mixing in the picture's own colours.
            BitBlt(area.dc, 0, 0, area.w, area.h, second, 0, 0, SRCAND);
            PatBlt(second, 0, 0, area.w, area.h, DSTINVERT);
            PatBlt(second, 0, 0, area.w, area.h, kRopDestAndPattern);
            BitBlt(area.dc, 0, 0, area.w, area.h, second, 0, 0, SRCPAINT);
        }
        SelectObject(second, oldBrush);
        DeleteObject(brush);
        SelectObject(second, secondReplaced);
        DeleteObject(secondBitmap);
        DeleteDC(second);
        second = nullptr;
    }
};

// The text's font: the picture's dialog font with the face, the scaled height, the angle and
// the style of the stamp.
HFONT MakeFont(SettingsContext* ctx, GroupMember* control, const WString& face, int points,
               int escapement, int angle, int style) {
    // Zeroed so that GDI defaults apply when there is no parent window or it reports no font. The
    // caller owns the returned font and must delete it, and it may be null.
    LOGFONTW font{};
    HWND parent = control && control->window ? GetParent(control->window) : nullptr;
    if (auto own =
            parent ? reinterpret_cast<HGDIOBJ>(SendMessageW(parent, WM_GETFONT, 0, 0)) : nullptr)
        GetObjectW(own, sizeof font, &font);
    font.lfCharSet = 1;
    font.lfPitchAndFamily = 0;
    // Copies at most 31 characters and the terminator, the size of lfFaceName; a longer name is
    // cut.
    lstrcpynW(font.lfFaceName, face.c_str(), 32);
    const Scale scale = ScaleOf(ctx);
    font.lfHeight = StampFontHeight(points, scale.paperDots, scale.resolution, angle);
    // Escapement is in tenths of a degree while angle is in whole degrees, so callers pass both,
    // for example 450 and 45.
    font.lfEscapement = escapement;
    // Style 1 is bold, 2 italic and 3 both; other values give the plain face.
    font.lfWeight = (style == 1 || style == 3) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (style == 2 || style == 3) ? 1 : 0;
    return CreateFontIndirectW(&font);
}

// The text's measure: its extent, widened to the sum of its characters' A, B and C widths
// (a negative A of the first and C of the last character added back). False when empty.
bool Measure(HDC dc, const WString& text, int* cx, int* cy) {
    SIZE extent{};
    const int length = static_cast<int>(text.size());
    if (!GetTextExtentPoint32W(dc, text.c_str(), length, &extent) || extent.cx <= 0 ||
        extent.cy <= 0)
        return false;
    // For two characters with A, B, C of -2, 10, 1 and 1, 9, -3 the sum is 9 + 2 + 7 + 3 = 21, so
    // ink overhanging either end is counted. Characters without ABC widths, as in fonts that are
    // not TrueType, are skipped, and the plain extent then decides.
    int sum = 0;
    for (int i = 0; i < length; ++i) {
        ABC abc{};
        if (!GetCharABCWidthsW(dc, text[static_cast<size_t>(i)], text[static_cast<size_t>(i)],
                               &abc))
            continue;
        sum += abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;
        if (i == 0 && abc.abcA < 0)
            sum -= abc.abcA;
        if (i == length - 1 && length > 1 && abc.abcC < 0)
            sum -= abc.abcC;
    }
    *cx = std::max<int>(extent.cx, sum);
    *cy = extent.cy;
    return true;
}

void DrawTextStamp(SettingsContext* ctx, GroupMember* control, const Descriptor* d, Area& area,
                   bool opaque) {
    auto key = [&](Entry e) { return static_cast<unsigned>(d->keys[e - 1]); };
    const int density = static_cast<int>(Number(ctx, key(kDensity)));
    // Density is a percentage turned round into a 0 to 255 level: 100 gives 0, 60 gives 102 and 0
    // gives 255.
    const COLORREF colour =
        StampColour(static_cast<int>(Number(ctx, key(kColour))), MulDiv(255, 100 - density, 100));
    Ink ink;
    ink.Choose(area, colour);
    const COLORREF oldText = SetTextColor(ink.dc, ink.drawn);
    // Keeps the character cells from being filled, and inside a path makes TextOutW record the
    // glyph outlines rather than the cells around them.
    const int oldMode = SetBkMode(ink.dc, TRANSPARENT);
    HPEN pen = CreatePen(PS_SOLID, 1, ink.drawn);
    HGDIOBJ oldPen = SelectObject(ink.dc, pen);
    const int angle = static_cast<int>(Number(ctx, key(kAngle)));
    HFONT font =
        MakeFont(ctx, control, Text(ctx, key(kFace)), static_cast<int>(Number(ctx, key(kPoints))),
                 angle * 10, angle, static_cast<int>(Number(ctx, key(kStyle))));
    HGDIOBJ oldFont = font ? SelectObject(ink.dc, font) : nullptr;
    const int frame = static_cast<int>(Number(ctx, key(kFrame)));
    // From here to EndPath the text is collected instead of drawn, and StrokePath then traces it
    // with the pen, leaving the letters hollow.
    if (frame == kFrameOutline)
        BeginPath(ink.dc);
    const WString text = Text(ctx, key(kText));
    int cx = 0, cy = 0;
    if (font && Measure(ink.dc, text, &cx, &cy)) {
        // The box is 2 wider and 10 higher than the text, and the offset of 1 and 5 is half of
        // that, leaving equal room on opposite sides. A text of 40 x 12 gets a box of 42 x 22. The
        // font must already be selected, as Measure uses the context's current one.
        const StampBox box = StampTextBox(cx + 2, cy + 10, angle, frame, POINT{1, 5});
        const std::vector<POINT> places =
            Number(ctx, key(kTiled)) == 1
                ? StampTiles(box.width, box.height, 1, area.w, area.h)
                : std::vector<POINT>{StampPlace(static_cast<int>(Number(ctx, key(kPosition))),
                                                box.width, box.height, area.w, area.h)};
        for (const POINT& at : places) {
            TextOutW(ink.dc, box.p[4].x + at.x, box.p[4].y + at.y, text.c_str(),
                     static_cast<int>(text.size()));
            if (frame == kFrameBox) {
                POINT corners[5];
                // Polyline does not close a figure, so the fifth point repeats the first.
                for (int i = 0; i < 5; ++i)
                    corners[i] = POINT{box.p[i % 4].x + at.x, box.p[i % 4].y + at.y};
                Polyline(ink.dc, corners, 5);
            } else if (frame == kFrameCircle) {
                // Equal start and end points make Arc draw the whole ellipse, and unlike Ellipse
                // it does not fill the inside over the text.
                Arc(ink.dc, at.x, at.y, at.x + box.width, at.y + box.height, at.x + box.width,
                    at.y + box.height / 2, at.x + box.width, at.y + box.height / 2);
            }
        }
    }
    if (frame == kFrameOutline) {
        EndPath(ink.dc);
        StrokePath(ink.dc);
    }
    // The context's own objects must be back before the font and pen are deleted, and before
    // Ink::Colour, which may delete this context.
    SetTextColor(ink.dc, oldText);
    SetBkMode(ink.dc, oldMode);
    if (oldFont)
        SelectObject(ink.dc, oldFont);
    if (font)
        DeleteObject(font);
    SelectObject(ink.dc, oldPen);
    DeleteObject(pen);
    ink.Colour(area, opaque);
}

void DrawImageStamp(SettingsContext* ctx, const Descriptor* d, Area& area) {
    auto key = [&](Entry e) { return static_cast<unsigned>(d->keys[e - 1]); };
    LONG width = 0, height = 0;
    HBITMAP image = GfxLoadBitmapFile(Text(ctx, key(kImage)).c_str(), &width, &height);
    if (!image)
        return;
    const Scale scale = ScaleOf(ctx);
    const int percent = static_cast<int>(Number(ctx, key(kScale)));
    const int w = StampImageExtent(width, percent, scale.resolution, scale.paperDots);
    const int h = StampImageExtent(height, percent, scale.resolution, scale.paperDots);
    // An extent scaled down to nothing gives no source context, so the drawing is skipped and only
    // the loaded image is freed.
    HDC source = w > 0 && h > 0 ? CreateCompatibleDC(area.preview) : nullptr;
    if (source) {
        HGDIOBJ oldImage = SelectObject(source, image);
        if (Number(ctx, key(kTiled)) == 1) {
            // Stretched once into a tile, the tile copied over the area without a gap.
            HDC tile = CreateCompatibleDC(area.preview);
            HBITMAP tileBitmap = tile ? CreateCompatibleBitmap(area.preview, w, h) : nullptr;
            if (tileBitmap) {
                HGDIOBJ oldTile = SelectObject(tile, tileBitmap);
                StretchBlt(tile, 0, 0, w, h, source, 0, 0, width, height, SRCCOPY);
                for (const POINT& at : StampTiles(w, h, 0, area.w, area.h))
                    BitBlt(area.dc, at.x, at.y, w, h, tile, 0, 0, SRCCOPY);
                SelectObject(tile, oldTile);
                DeleteObject(tileBitmap);
            }
            if (tile)
                DeleteDC(tile);
        } else {
            const POINT at =
                StampPlace(static_cast<int>(Number(ctx, key(kPosition))), w, h, area.w, area.h);
            StretchBlt(area.dc, at.x, at.y, w, h, source, 0, 0, width, height, SRCCOPY);
        }
        SelectObject(source, oldImage);
        DeleteDC(source);
    }
    DeleteObject(image);
}

// The picture the preview painting composes now, else the given paint target.
HDC PreviewDc(SettingsContext* ctx, HDC given) {
    // The batch's context wins over the given one, so the stamp lands in the picture still being
    // composed rather than on the screen beneath it.
    HDC batch = ctx && ctx->work ? UiDrawing(ctx)->batchDc : nullptr;
    return batch ? batch : given;
}

} // namespace

// Returns 0 when nothing was drawn because the control has no type 8 record, the watermark is off
// or the area could not be made.
BOOL ModStampDrawPreview(SettingsContext* ctx, GroupMember* control, int pictureWidth,
                         int pictureHeight, HDC dc, const RECT* rect) {
    const auto* d =
        control ? static_cast<const Descriptor*>(CtlOptionListOfType(control, kStampDescriptor))
                : nullptr;
    if (!d || Number(ctx, rdmFuncSelectWaterMark) == 0)
        return 0;
    Area area;
    if (!area.Make(PreviewDc(ctx, dc), pictureWidth, pictureHeight, rect, 1, 2, 3))
        return 0;
    const bool opaque = d->keys[kOpaque - 1] && Number(ctx, d->keys[kOpaque - 1]) != 0;
    if (opaque)
        area.CopyIn();
    else
        area.FillWhite();
    const int64_t kind = Number(ctx, rdmWmKind);
    // With another kind, or an image stamp without an image key, the area stays as it was started
    // and putting it back leaves the picture unchanged; PutBack must still run to free it.
    if (kind == kKindText)
        DrawTextStamp(ctx, control, d, area, opaque);
    else if (kind == kKindImage && d->keys[kImage - 1])
        DrawImageStamp(ctx, d, area);
    return area.PutBack(opaque ? SRCCOPY : SRCAND);
}

void ModCopyGuardDrawPreview(SettingsContext* ctx, GroupMember* control, int pictureWidth,
                             int pictureHeight, HDC dc, const RECT* rect) {
    if (!control ||
        (control->controlId != kPrintedPreview && control->controlId != kCopiedPreview) ||
        Number(ctx, rdmFuncSelectCopyProtect) == 0)
        return;
    Area area;
    if (!area.Make(PreviewDc(ctx, dc), pictureWidth, pictureHeight, rect, 2, 2, 1))
        return;
    area.CopyIn();
    const bool copied = control->controlId == kCopiedPreview;
    const bool guard = Number(ctx, rdmCopyProtectFuncSelectCopyGuard) != 0;
    // The copied preview with the guard on uses the density's default, not the current choice.
    const int64_t density = copied && guard ? DescGetItemDefault(rdmCopyProtectDensity, ctx)
                                            : Option(ctx, rdmCopyProtectDensity);
    // Density runs in fifths here, not in percent: 5 gives level 0, 3 gives 102 and 0 gives 255.
    const COLORREF colour = StampColour(static_cast<int>(Number(ctx, rdmCopyProtectColor)),
                                        MulDiv(255, 5 - static_cast<int>(density), 5));
    Ink ink;
    ink.Choose(area, colour);
    // The copied preview with the guard off skips the fill, so the picture stays visible around
    // the text.
    if (!copied || guard) {
        HBRUSH fill = CreateSolidBrush(ink.drawn);
        const RECT all{0, 0, area.w, area.h};
        FillRect(ink.dc, &all, fill);
        DeleteObject(fill);
    }
    if (copied) {
        const COLORREF oldText = SetTextColor(ink.dc, ink.drawn);
        const int oldMode = SetBkMode(ink.dc, TRANSPARENT);
        HPEN pen = CreatePen(PS_SOLID, 1, ink.drawn);
        HGDIOBJ oldPen = SelectObject(ink.dc, pen);
        const int angle = static_cast<int>(Number(ctx, rdmCopyProtectAngle));
        const int escapement = angle * 10;
        const WString face = Text(ctx, rdmCopyProtectFontName);
        const int points = static_cast<int>(Number(ctx, rdmCopyProtectFontPoint));
        const int style = static_cast<int>(Number(ctx, rdmCopyProtectFontStyle));
        HFONT font = MakeFont(ctx, control, face, points, escapement, angle, style);
        const bool reverse = Number(ctx, rdmCopyProtectFuncSelectReverse) == 1;
        // Half a turn further, kept within 0 to 3599 for an escapement in that range: 450 becomes
        // 2250 and 2700 becomes 900. The angle derived from it is again in whole degrees, 225 and
        // 90.
        const int turnedEscapement =
            escapement < 1800 ? escapement + 3600 - 1800 : escapement - 1800;
        const int turnedAngle = (turnedEscapement / 10) % 360;
        HFONT turned =
            reverse ? MakeFont(ctx, control, face, points, turnedEscapement, turnedAngle, style)
                    : nullptr;
        HGDIOBJ oldFont = font ? SelectObject(ink.dc, font) : nullptr;
        const bool outline = Number(ctx, rdmCopyProtectFuncSelectOutline) != 0;
        if (outline)
            BeginPath(ink.dc);
        const WString text = Text(ctx, rdmCopyProtectChar);
        const int length = static_cast<int>(text.size());
        int cx = 0, cy = 0;
        if (font && Measure(ink.dc, text, &cx, &cy)) {
            // No frame and no padding, unlike the text stamp. Both boxes use the one measurement
            // taken with the upright font.
            const StampBox box = StampTextBox(cx, cy, angle, 0, POINT{0, 0});
            const StampBox back = StampTextBox(cx, cy, turnedAngle, 0, POINT{0, 0});
            if (Number(ctx, rdmCopyProtectFuncSelectRepeat) == 1) {
                const int pitch =
                    static_cast<int>(Number(ctx, rdmCopyProtectLinePitch)) / kGuardPitchUnit;
                // Turned rows are asked for only if the turned font exists, so the loop never
                // selects a null font. The positions are used as they come, since the text origins
                // of both boxes were handed in.
                for (const GuardText& t :
                     StampGuardRows(area.w, area.h, box.width, box.height, box.p[4], back.width,
                                    back.p[4], pitch, reverse && turned)) {
                    SelectObject(ink.dc, t.turned ? turned : font);
                    TextOutW(ink.dc, t.at.x, t.at.y, text.c_str(), length);
                }
            } else {
                const POINT at = StampPlace(static_cast<int>(Number(ctx, rdmCopyProtectPosi)),
                                            box.width, box.height, area.w, area.h);
                TextOutW(ink.dc, box.p[4].x + at.x, box.p[4].y + at.y, text.c_str(), length);
            }
        }
        if (outline) {
            EndPath(ink.dc);
            StrokePath(ink.dc);
        }
        SetTextColor(ink.dc, oldText);
        SetBkMode(ink.dc, oldMode);
        if (oldFont)
            SelectObject(ink.dc, oldFont);
        // Either font may have been the last one selected by the rows, so both are deleted only
        // after the old font is back.
        for (HFONT f : {font, turned})
            if (f)
                DeleteObject(f);
        SelectObject(ink.dc, oldPen);
        DeleteObject(pen);
    }
    // The area began as a copy of the picture, hence the opaque way of colouring and the plain
    // copy back.
    ink.Colour(area, true);
    area.PutBack(SRCCOPY);
}

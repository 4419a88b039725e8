// Internal to the platform stand-in: the pixels behind the recording device contexts. A
// screenshot, a compatible bitmap and a loaded bitmap each hold a RasterImage; a device context
// that draws into one holds a RasterTarget, and every drawing call of the context is also drawn
// there: fills, lines and polygons (coverage from cairo, no anti-aliasing, as the engine
// draws), text (FreeType glyphs of the screen's fonts) and block transfers with the ROP3 of the
// graphics engine.
#pragma once

#include "win/windows.h"

#include <cstdint>
#include <string>
#include <vector>

struct RasterImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // rows top first, 0x00RRGGBB
    RasterImage() = default;
    RasterImage(int w, int h, uint32_t rgb);
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Where a device context draws: its (0, 0) lies at `origin` of the image, and it draws only
// inside `clip` (image coordinates).
struct RasterTarget {
    RasterImage* image = nullptr;
    POINT origin{};
    RECT clip{};
    explicit operator bool() const { return image != nullptr; }
};

// The whole image as a target.
RasterTarget RasterWhole(RasterImage* image);
// A target narrowed to a rectangle of the context's coordinates.
RasterTarget RasterNarrow(const RasterTarget& t, const RECT& rect);

uint32_t RasterRgb(COLORREF color);
COLORREF RasterColorRef(uint32_t rgb);

// Drawing in the context's coordinates.
void RasterFill(const RasterTarget& t, const RECT& rect, COLORREF color);
// A pen line from a to b, the end point left out, as GDI draws it.
void RasterLine(const RasterTarget& t, POINT a, POINT b, COLORREF color);
// A polygon (winding fill) or ellipse in the bounding rectangle: filled and outlined with a
// 1-pixel pen where the colours are given.
void RasterPolygon(const RasterTarget& t, const POINT* points, int count, const COLORREF* fill,
                   const COLORREF* outline);
void RasterEllipse(const RasterTarget& t, const RECT& box, const COLORREF* fill,
                   const COLORREF* outline);
// The frame of a rectangle, one pixel wide, inside it.
void RasterFrame(const RasterTarget& t, const RECT& rect, COLORREF color);
// A dotted focus rectangle (every other pixel inverted).
void RasterFocusRect(const RasterTarget& t, const RECT& rect);
// The 3-D edges of the classic look: raised (buttons) or sunken (fields), two pixels wide.
void RasterEdge(const RasterTarget& t, const RECT& rect, bool raised);
// A placeholder for an icon or a bitmap whose pixels the stand-in does not have.
void RasterIconMark(const RasterTarget& t, const RECT& rect, int id);

// Text: `font` a logical font handle (null: the window system's font). The width and height
// of a single line as drawn.
SIZE RasterTextSize(HGDIOBJ font, const std::u16string& text);
// One line with its cell's top-left at (x, y).
void RasterTextLine(const RasterTarget& t, HGDIOBJ font, int x, int y, const std::u16string& text,
                    COLORREF color);
// A line of text drawn into a path and the path stroked with a 1-pixel pen: the outlines of
// its letters only (the pixels of the letters' ink that border on a pixel outside it).
void RasterTextOutline(const RasterTarget& t, HGDIOBJ font, int x, int y,
                       const std::u16string& text, COLORREF color);
// DrawText's layout of a text in a rectangle (DT_* flags: alignment, single line, word break,
// prefixes, tabs); with DT_CALCRECT only the rectangle is computed.
void RasterDrawText(const RasterTarget& t, HGDIOBJ font, const std::u16string& text, RECT* rect,
                    UINT format, COLORREF color);

// A block transfer of src's rectangle into the context's rectangle (stretched when sizes
// differ) with a ROP3; the pattern is `brush`.
void RasterBlit(const RasterTarget& t, const RECT& to, const RasterImage& src, const RECT& from,
                uint8_t rop3, COLORREF brush);

// Writes an image as a PNG file; false with the reason.
bool RasterWritePng(const RasterImage& image, const std::string& path, std::string* error);
// The same PNG's bytes, for a caller that writes them itself.
bool RasterEncodePng(const RasterImage& image, std::string* png, std::string* error);

// The pixels of a packed device-independent bitmap (header, colour table, bits; 1, 4, 8, 16,
// 24 or 32 bits a pixel), rows top first; empty for one the stand-in refuses.
RasterImage RasterDecodeDib(const BYTE* packed, size_t size);
// The pixels of a bitmap loaded from a module's resources or made from bits, decoded at first use;
// null for a handle that is no such bitmap.
RasterImage* PlatBitmapImage(HGDIOBJ bitmap);

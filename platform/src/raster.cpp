// The pixels behind the recording device contexts: fills, lines, polygons and ellipses through
// cairo's coverage (no anti-aliasing), FreeType text of the screen's fonts, block transfers with
// the graphics engine's ROP3, and PNG files.
#include "raster.h"

#include "fonts_internal.h"
#include "raster_ops.h"

#include "win/windraw.h"
#include "qorv/draw_libs.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

using qorv::Cairo;

namespace {

constexpr UINT kDtRight = 0x0002;
constexpr UINT kDtBottom = 0x0008;

// Rectangles that do not touch give an inverted one: 0 to 10 met with 20 to 30 has left 20 and
// right 10. Empty is written with <= to catch that as well.
RECT Meet(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

bool Empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// The context's rectangle in image coordinates, within the clip.
RECT OnImage(const RasterTarget& t, const RECT& r) {
    // The clip is in image coordinates and the origin is added only to `r`. With the origin at
    // (10, 20), a rectangle from (0, 0) to (5, 5) lands on (10, 20) to (15, 25) before it is cut.
    return Meet(t.clip, RECT{r.left + t.origin.x, r.top + t.origin.y, r.right + t.origin.x,
                             r.bottom + t.origin.y});
}

// No bounds check: callers must stay within the clip, and the clip within the image. The cast
// comes before the multiplication so that a large image does not overflow int.
uint32_t& Pixel(const RasterTarget& t, int x, int y) {
    return t.image->pixels[static_cast<size_t>(y) * t.image->width + x];
}

bool Inside(const RasterTarget& t, int x, int y) {
    return x >= t.clip.left && x < t.clip.right && y >= t.clip.top && y < t.clip.bottom;
}

// Adding 127 before dividing by 255 rounds to nearest: alpha 0 gives `under` and 255 gives `over`
// exactly, while white over black at 128 gives 32767 / 255 = 128. The top byte of the result is
// zero.
uint32_t Blend(uint32_t under, uint32_t over, unsigned alpha) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned a = under >> shift & 0xFF, b = over >> shift & 0xFF;
        out |= ((a * (255 - alpha) + b * alpha + 127) / 255) << shift;
    }
    return out;
}

// The coverage of a shape traced by `trace` (context coordinates), painted in `color`.
template <class Trace>
void Cover(const RasterTarget& t, RECT bounds, COLORREF color, bool stroke, Trace trace) {
    // An outline through a point at x = 10 is traced at 10.5 and fills pixel 10, which a half-open
    // box ending at 10 would cut off.
    bounds.right += 1;
    bounds.bottom += 1;
    const RECT area = OnImage(t, bounds);
    if (Empty(area))
        return;
    const int w = area.right - area.left, h = area.bottom - area.top;
    const int stride = Cairo().cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
    // The mask covers only the visible part of the shape. Cairo draws straight into this buffer,
    // so it must stay in place until the surface is destroyed.
    std::vector<uint8_t> alpha(static_cast<size_t>(stride) * h, 0);
    cairo_surface_t* cs =
        Cairo().cairo_image_surface_create_for_data(alpha.data(), CAIRO_FORMAT_A8, w, h, stride);
    cairo_t* cr = Cairo().cairo_create(cs);
    Cairo().cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // Takes context coordinates to the mask: with origin 10 and area.left 15 the shift is -5, and
    // context x 5, image column 15, falls on mask column 0.
    Cairo().cairo_translate(cr, t.origin.x - area.left, t.origin.y - area.top);
    trace(cr);
    if (stroke) {
        Cairo().cairo_set_line_width(cr, 1.0);
        Cairo().cairo_stroke(cr);
    } else {
        // Winding fills what the path goes around more than once, such as the middle of a
        // five-pointed star drawn in one stroke.
        Cairo().cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        Cairo().cairo_fill(cr);
    }
    Cairo().cairo_destroy(cr);
    // Cairo may hold drawing back, so the surface is flushed before its bytes are read.
    Cairo().cairo_surface_flush(cs);
    Cairo().cairo_surface_destroy(cs);
    const uint32_t rgb = RasterRgb(color);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (alpha[static_cast<size_t>(y) * stride + x] >= 128)
                Pixel(t, area.left + x, area.top + y) = rgb;
}

// x and y are the text's position with the target's origin already added, so PutInk adds only the
// offset within the text.
struct GlyphInk {
    const RasterTarget* t;
    int x, y;
    uint32_t rgb;
};

void PutInk(void* data, int x, int y, uint8_t coverage) {
    auto* ink = static_cast<GlyphInk*>(data);
    const int px = ink->x + x, py = ink->y + y;
    // Clipping is done pixel by pixel, so a glyph across the clip's edge is cut and not dropped.
    if (!Inside(*ink->t, px, py))
        return;
    uint32_t& p = Pixel(*ink->t, px, py);
    p = Blend(p, ink->rgb, coverage);
}

// A text as shown: tabs expanded to spaces when asked, prefixes taken out (and hidden).
std::u16string Shown(const std::u16string& text, UINT format) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // "Save && E&xit" becomes "Save & Exit". A lone ampersand at the very end is dropped as
        // well.
        if (c == u'&' && !(format & DT_NOPREFIX)) {
            if (i + 1 < text.size() && text[i + 1] == u'&')
                out += u'&', ++i;
            continue;
        }
        // A tab becomes eight spaces whatever column it stands in; there are no tab stops.
        if (c == u'\t' && (format & DT_EXPANDTABS)) {
            out += u"        ";
            continue;
        }
        out += c;
    }
    return out;
}

// The lines of a text within a width: the hard breaks, and with word breaks the words that
// fit.
std::vector<std::u16string> Lines(HGDIOBJ font, const std::u16string& text, UINT format,
                                  int width) {
    std::vector<std::u16string> lines;
    // Breaks are removed, not replaced by a space: "a\r\nb" becomes "ab".
    if (format & DT_SINGLELINE) {
        std::u16string one;
        for (char16_t c : text)
            if (c != u'\r' && c != u'\n')
                one += c;
        lines.push_back(one);
        return lines;
    }
    size_t start = 0;
    // With <= an empty text still gives one empty line, and a text ending in a line break gives an
    // empty last line.
    while (start <= text.size()) {
        size_t end = text.find(u'\n', start);
        std::u16string line =
            text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        if (!(format & DT_WORDBREAK)) {
            lines.push_back(line);
        } else {
            // Greedy: words as long as they fit; a word wider than the line stands alone.
            std::u16string current;
            size_t i = 0;
            while (i < line.size()) {
                size_t space = line.find(u' ', i);
                // A word keeps the space that follows it, so joining words restores the text, and
                // in a run of spaces the further ones count as words of their own.
                const size_t stop = space == std::u16string::npos ? line.size() : space + 1;
                const std::u16string word = line.substr(i, stop - i);
                std::u16string trial = current + word;
                std::u16string bare = trial;
                while (!bare.empty() && bare.back() == u' ')
                    bare.pop_back();
                // Measured without trailing spaces, so a space at the edge does not cause a break.
                // At 7 pixels a character and width 35, "ab cd ef" gives "ab cd" (35, which fits)
                // and "ef". The test for an empty `current` lets an overlong word start a line
                // without a blank line before it.
                if (!current.empty() && RasterTextSize(font, bare).cx > width) {
                    while (!current.empty() && current.back() == u' ')
                        current.pop_back();
                    lines.push_back(current);
                    current = word;
                } else {
                    current = trial;
                }
                i = stop;
            }
            while (!current.empty() && current.back() == u' ')
                current.pop_back();
            lines.push_back(current);
        }
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

} // namespace

// Negative sizes are raised to zero before the conversion to size_t, which would turn them into
// huge counts.
RasterImage::RasterImage(int w, int h, uint32_t rgb)
    : width(std::max(w, 0)), height(std::max(h, 0)),
      pixels(static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0)), rgb) {}

RasterTarget RasterWhole(RasterImage* image) {
    return RasterTarget{image, POINT{0, 0}, RECT{0, 0, image->width, image->height}};
}

// The clip can only shrink, and the origin stays, so drawing code uses the same coordinates on the
// narrowed target.
RasterTarget RasterNarrow(const RasterTarget& t, const RECT& rect) {
    RasterTarget narrow = t;
    narrow.clip = OnImage(t, rect);
    return narrow;
}

// Swaps red and blue, which COLORREF keeps the other way round, and clears the top byte: 0x2060C0
// becomes 0xC06020.
uint32_t RasterRgb(COLORREF c) {
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

COLORREF RasterColorRef(uint32_t rgb) {
    // The swap is its own inverse for 24-bit colors.
    return RasterRgb(rgb);
}

void RasterFill(const RasterTarget& t, const RECT& rect, COLORREF color) {
    if (!t)
        return;
    const RECT area = OnImage(t, rect);
    const uint32_t rgb = RasterRgb(color);
    for (int y = area.top; y < area.bottom; ++y)
        std::fill_n(&Pixel(t, area.left, y), std::max(0, area.right - area.left), rgb);
}

void RasterLine(const RasterTarget& t, POINT a, POINT b, COLORREF color) {
    if (!t)
        return;
    const uint32_t rgb = RasterRgb(color);
    // Bresenham from a towards b, b itself left out.
    int x = a.x, y = a.y;
    const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    // dy is kept negative, so one error term serves all directions. From (0, 0) to (4, 2) it
    // starts at 4 - 2 = 2 and paints (0, 0), (1, 1), (2, 1) and (3, 2). Equal end points paint
    // nothing.
    int err = dx + dy;
    while (!(x == b.x && y == b.y)) {
        const int px = x + t.origin.x, py = y + t.origin.y;
        // Pixels outside the clip are skipped but still stepped over, so a clipped line keeps the
        // same path.
        if (Inside(t, px, py))
            Pixel(t, px, py) = rgb;
        const int e2 = 2 * err;
        if (e2 >= dy)
            err += dy, x += sx;
        if (e2 <= dx)
            err += dx, y += sy;
    }
}

void RasterPolygon(const RasterTarget& t, const POINT* points, int count, const COLORREF* fill,
                   const COLORREF* outline) {
    if (!t || count < 2)
        return;
    RECT box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (int i = 1; i < count; ++i) {
        box.left = std::min(box.left, points[i].x);
        box.top = std::min(box.top, points[i].y);
        box.right = std::max(box.right, points[i].x);
        box.bottom = std::max(box.bottom, points[i].y);
    }
    // The half-pixel inset puts a one-pixel stroke on whole pixels. A square from 0 to 4 is filled
    // on pixels 0 to 3, while its outline runs through pixels 0 and 4, and is painted last to lie
    // on top.
    auto trace = [&](cairo_t* cr, double inset) {
        Cairo().cairo_move_to(cr, points[0].x + inset, points[0].y + inset);
        for (int i = 1; i < count; ++i)
            Cairo().cairo_line_to(cr, points[i].x + inset, points[i].y + inset);
        Cairo().cairo_close_path(cr);
    };
    if (fill)
        Cover(t, box, *fill, false, [&](cairo_t* cr) { trace(cr, 0.0); });
    if (outline)
        Cover(t, box, *outline, true, [&](cairo_t* cr) { trace(cr, 0.5); });
}

void RasterEllipse(const RasterTarget& t, const RECT& box, const COLORREF* fill,
                   const COLORREF* outline) {
    if (!t || Empty(box))
        return;
    auto trace = [&](cairo_t* cr, double inset) {
        const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
        // Here the inset shortens the radii, so the outline stays within the box: for 0 to 10 the
        // radius is 4.5 and the stroke touches pixels 0 and 9.
        const double rx = (box.right - box.left) / 2.0 - inset,
                     ry = (box.bottom - box.top) / 2.0 - inset;
        Cairo().cairo_save(cr);
        Cairo().cairo_translate(cr, cx, cy);
        // The floor of 0.5 keeps the scale from reaching zero, as the inset would make it for a
        // box one pixel wide; cairo refuses a matrix that cannot be inverted.
        Cairo().cairo_scale(cr, std::max(rx, 0.5), std::max(ry, 0.5));
        Cairo().cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        // Restored before Cover strokes the path, otherwise the line width would be scaled with
        // the ellipse.
        Cairo().cairo_restore(cr);
    };
    if (fill)
        Cover(t, box, *fill, false, [&](cairo_t* cr) { trace(cr, 0.0); });
    if (outline)
        Cover(t, box, *outline, true, [&](cairo_t* cr) { trace(cr, 0.5); });
}

void RasterFrame(const RasterTarget& t, const RECT& r, COLORREF color) {
    RasterFill(t, RECT{r.left, r.top, r.right, r.top + 1}, color);
    RasterFill(t, RECT{r.left, r.bottom - 1, r.right, r.bottom}, color);
    RasterFill(t, RECT{r.left, r.top, r.left + 1, r.bottom}, color);
    RasterFill(t, RECT{r.right - 1, r.top, r.right, r.bottom}, color);
}

void RasterFocusRect(const RasterTarget& t, const RECT& r) {
    if (!t)
        return;
    auto dot = [&](int x, int y) {
        const int px = x + t.origin.x, py = y + t.origin.y;
        // Inverting makes a second call with the same rectangle restore the picture. The dots
        // follow the parity of x + y in context coordinates, so the pattern does not depend on the
        // origin.
        if (((x + y) & 1) == 0 && Inside(t, px, py))
            Pixel(t, px, py) ^= 0xFFFFFF;
    };
    for (int x = r.left; x < r.right; ++x)
        dot(x, r.top), dot(x, r.bottom - 1);
    // The corners belong to the rows above; visiting them again here would invert them back.
    for (int y = r.top + 1; y < r.bottom - 1; ++y)
        dot(r.left, y), dot(r.right - 1, y);
}

void RasterEdge(const RasterTarget& t, const RECT& r, bool raised) {
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), face = GetSysColor(COLOR_BTNFACE),
                   shadow = GetSysColor(COLOR_BTNSHADOW), dark = GetSysColor(COLOR_3DDKSHADOW);
    // The top and left strips stop one pixel short, so the top-right and bottom-left corners take
    // the bottom-right color.
    auto pair = [&](const RECT& q, COLORREF topLeft, COLORREF bottomRight) {
        RasterFill(t, RECT{q.left, q.top, q.right - 1, q.top + 1}, topLeft);
        RasterFill(t, RECT{q.left, q.top, q.left + 1, q.bottom - 1}, topLeft);
        RasterFill(t, RECT{q.left, q.bottom - 1, q.right, q.bottom}, bottomRight);
        RasterFill(t, RECT{q.right - 1, q.top, q.right, q.bottom}, bottomRight);
    };
    const RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    if (raised) {
        pair(r, light, dark);
        pair(inner, face, shadow);
    } else {
        pair(r, shadow, light);
        pair(inner, dark, face);
    }
}

void RasterIconMark(const RasterTarget& t, const RECT& r, int id) {
    // A framed tile with a dot: where the picture lies and that it is one.
    const COLORREF tile = 0xE8D0B0, frame = 0x806040;
    RasterFill(t, r, tile);
    RasterFrame(t, r, frame);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // A sixth of the shorter side, but at least 1: a tile of 32 by 32 gives k = 5 and a dot 2 * 5
    // + 1 = 11 pixels wide. The dot's color depends only on whether the id is odd.
    const int k = std::max<int>(1, std::min(r.right - r.left, r.bottom - r.top) / 6);
    const COLORREF dot = id % 2 ? 0x2060C0 : 0x208040;
    RasterEllipse(t, RECT{cx - k, cy - k, cx + k + 1, cy + k + 1}, &dot, nullptr);
}

SIZE RasterTextSize(HGDIOBJ font, const std::u16string& text) {
    // An estimate of 7 by 16 pixels a character, so three characters count as 21 by 16; it is what
    // the caller gets if the font call leaves `size` as it is.
    SIZE size{static_cast<LONG>(text.size()) * 7, 16};
    PlatFontRasterText(font, text.data(), static_cast<int>(text.size()), &size, nullptr, nullptr);
    return size;
}

void RasterTextLine(const RasterTarget& t, HGDIOBJ font, int x, int y, const std::u16string& text,
                    COLORREF color) {
    if (!t || text.empty())
        return;
    GlyphInk ink{&t, x + t.origin.x, y + t.origin.y, RasterRgb(color)};
    PlatFontRasterText(font, text.data(), static_cast<int>(text.size()), nullptr, PutInk, &ink);
}

void RasterTextOutline(const RasterTarget& t, HGDIOBJ font, int x, int y,
                       const std::u16string& text, COLORREF color) {
    if (!t || text.empty())
        return;
    // The glyphs' ink (coverage of half or more), in the context's coordinates.
    std::set<std::pair<int, int>> ink;
    struct Collect {
        std::set<std::pair<int, int>>* ink;
        int x, y;
    } collect{&ink, x, y};
    PlatFontRasterText(
        font, text.data(), static_cast<int>(text.size()), nullptr,
        [](void* data, int gx, int gy, uint8_t coverage) {
            auto* c = static_cast<Collect*>(data);
            if (coverage >= 128)
                c->ink->insert({c->x + gx, c->y + gy});
        },
        &collect);
    const uint32_t rgb = RasterRgb(color);
    for (const auto& [px, py] : ink) {
        // A pixel counts as edge when one of its four direct neighbors has no ink: a block of 3 by
        // 3 keeps its outer eight pixels and loses the middle.
        const bool edge = !ink.count({px - 1, py}) || !ink.count({px + 1, py}) ||
                          !ink.count({px, py - 1}) || !ink.count({px, py + 1});
        const int ix = px + t.origin.x, iy = py + t.origin.y;
        if (edge && Inside(t, ix, iy))
            Pixel(t, ix, iy) = rgb;
    }
}

void RasterDrawText(const RasterTarget& t, HGDIOBJ font, const std::u16string& text, RECT* rect,
                    UINT format, COLORREF color) {
    const std::u16string shown = Shown(text, format);
    // A rectangle with no width or an inverted one is measured as 1 pixel wide, which puts each
    // word on its own line when words are wrapped.
    const std::vector<std::u16string> lines =
        Lines(font, shown, format, std::max<int>(1, rect->right - rect->left));
    const int lineHeight = RasterTextSize(font, u"Ag").cy;
    int widest = 0;
    for (const auto& l : lines)
        widest = std::max<int>(widest, RasterTextSize(font, l).cx);
    const int height = lineHeight * static_cast<int>(lines.size());
    // Measuring comes before the test of the target, so it works without one. Text wrapped onto
    // several lines keeps the width it was given; otherwise the right edge moves to the widest
    // line. Three lines of 16 set the bottom to top + 48.
    if (format & DT_CALCRECT) {
        if (!(format & DT_WORDBREAK) || lines.size() == 1)
            rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return;
    }
    if (!t)
        return;
    int y = rect->top;
    // Vertical placement applies to single-line text only. A line of 16 centered in 0 to 30 starts
    // at 7; in 0 to 10 it starts at -3 and is cut at both ends unless DT_NOCLIP is set.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = (rect->top + rect->bottom - lineHeight) / 2;
        else if (format & kDtBottom)
            y = rect->bottom - lineHeight;
    }
    const RasterTarget clipped = (format & DT_NOCLIP) ? t : RasterNarrow(t, *rect);
    for (const auto& line : lines) {
        const int w = RasterTextSize(font, line).cx;
        int x = rect->left;
        if (format & DT_CENTER)
            x = (rect->left + rect->right - w) / 2;
        else if (format & kDtRight)
            x = rect->right - w;
        RasterTextLine(clipped, font, x, y, line, color);
        y += lineHeight;
    }
}

void RasterBlit(const RasterTarget& t, const RECT& to, const RasterImage& src, const RECT& from,
                uint8_t rop3, COLORREF brush) {
    if (!t)
        return;
    const RECT area = OnImage(t, to);
    const int dw = to.right - to.left, dh = to.bottom - to.top;
    const int sw = from.right - from.left, sh = from.bottom - from.top;
    // A destination with a negative extent draws nothing; it is not mirrored.
    if (Empty(area) || dw <= 0 || dh <= 0)
        return;
    // An operation that does not read the source, such as a pattern fill, goes ahead with an empty
    // source rectangle.
    const bool source = RasterRopReadsSource(rop3);
    if (source && (sw <= 0 || sh <= 0))
        return;
    const uint32_t pattern = RasterRgb(brush);
    for (int y = area.top; y < area.bottom; ++y) {
        const int dy = y - t.origin.y - to.top;
        // Samples at pixel centers: 4 source pixels onto 2 take 1 and 3, 2 onto 4 take 0, 0, 1, 1,
        // and equal sizes map one to one. The position counts from `to` and not from the clipped
        // area, so a partial redraw picks the same pixels. 64 bits keep the product from
        // overflowing.
        const int sy = from.top + static_cast<int>((int64_t{dy} * 2 + 1) * sh / (2 * int64_t{dh}));
        for (int x = area.left; x < area.right; ++x) {
            const int dx = x - t.origin.x - to.left;
            const int sx =
                from.left + static_cast<int>((int64_t{dx} * 2 + 1) * sw / (2 * int64_t{dw}));
            uint32_t s = 0;
            if (source) {
                // Where the source rectangle reaches beyond the image, the destination keeps its
                // pixels.
                if (sx < 0 || sy < 0 || sx >= src.width || sy >= src.height)
                    continue;
                s = src.At(sx, sy);
            }
            uint32_t& d = Pixel(t, x, y);
            // Operations that invert also set the top byte, which the image keeps at zero.
            d = RasterRop3(rop3, pattern, s, d) & 0xFFFFFF;
        }
    }
}

namespace {

// The image as a cairo surface over its own rows (which `data` holds while it lives); null when it
// is empty.
cairo_surface_t* rasterSurface(const RasterImage& image, std::vector<unsigned char>* data) {
    if (image.width <= 0 || image.height <= 0)
        return nullptr;
    const int stride = Cairo().cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, image.width);
    // Image pixels already have the layout of cairo's RGB24, so rows are copied as bytes; only the
    // row length may differ. The surface points into `data`, which must be neither resized nor
    // freed before the caller destroys the surface.
    data->assign(static_cast<size_t>(stride) * image.height, 0);
    for (int y = 0; y < image.height; ++y)
        std::copy_n(reinterpret_cast<const unsigned char*>(
                        &image.pixels[static_cast<size_t>(y) * image.width]),
                    static_cast<size_t>(image.width) * 4,
                    &(*data)[static_cast<size_t>(y) * stride]);
    return Cairo().cairo_image_surface_create_for_data(data->data(), CAIRO_FORMAT_RGB24,
                                                       image.width, image.height, stride);
}

} // namespace

bool RasterWritePng(const RasterImage& image, const std::string& path, std::string* error) {
    std::vector<unsigned char> data;
    cairo_surface_t* s = rasterSurface(image, &data);
    if (!s) {
        *error = "the picture is empty";
        return false;
    }
    const cairo_status_t status = Cairo().cairo_surface_write_to_png(s, path.c_str());
    // The status is a plain value and outlives the surface. `error` is written only on failure and
    // must not be null.
    Cairo().cairo_surface_destroy(s);
    if (status != CAIRO_STATUS_SUCCESS) {
        *error = "cannot write " + path + ": " + Cairo().cairo_status_to_string(status);
        return false;
    }
    return true;
}

bool RasterEncodePng(const RasterImage& image, std::string* png, std::string* error) {
    std::vector<unsigned char> data;
    cairo_surface_t* s = rasterSurface(image, &data);
    if (!s) {
        *error = "the picture is empty";
        return false;
    }
    // Cairo hands over the file in pieces that `append` adds one after another, so old content has
    // to go first. An empty picture returns before this and leaves `png` untouched; a failure
    // later may leave part of a file in it.
    png->clear();
    const auto append = [](void* closure, const unsigned char* bytes, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(bytes), length);
        return CAIRO_STATUS_SUCCESS;
    };
    const cairo_status_t status = Cairo().cairo_surface_write_to_png_stream(s, append, png);
    Cairo().cairo_surface_destroy(s);
    if (status != CAIRO_STATUS_SUCCESS) {
        *error =
            std::string("the picture cannot be made: ") + Cairo().cairo_status_to_string(status);
        return false;
    }
    return true;
}

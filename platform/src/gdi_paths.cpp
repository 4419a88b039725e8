// Lines, arcs, paths and character widths of the recording device contexts. Polylines and
// arcs are drawn as the pen's line segments; a path bracket is checked as Windows checks it
// (StrokePath needs a closed path), and what is drawn inside it is recorded as drawn. Text
// drawn inside it draws nothing until the path is stroked: then the letters' outlines.
#include "fonts_internal.h"
#include "window_internal.h"

#include "win/windraw.h"

#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

namespace {

enum class PathState { Open, Closed };

// A line of text drawn into a path: its letters' outlines become part of the path.
struct PathText {
    HGDIOBJ font;
    int x, y;
    std::u16string text;
};

struct Path {
    PathState state = PathState::Open;
    std::vector<PathText> texts;
};

struct Paths {
    std::mutex lock;
    std::map<HDC, Path> of;
};

Paths& AllPaths() {
    static auto* paths = new Paths;
    return *paths;
}

// Segments through the points, the current position left where it was.
bool DrawSegments(HDC dc, const POINT* points, int count) {
    POINT old{};
    if (!MoveToEx(dc, points[0].x, points[0].y, &old))
        return false;
    for (int i = 1; i < count; ++i)
        LineTo(dc, points[i].x, points[i].y);
    MoveToEx(dc, old.x, old.y, nullptr);
    return true;
}

} // namespace

bool PaintPathTakesText(HDC dc, int x, int y, const std::u16string& text) {
    Paths& p = AllPaths();
    std::lock_guard<std::mutex> hold(p.lock);
    auto it = p.of.find(dc);
    if (it == p.of.end() || it->second.state != PathState::Open)
        return false;
    it->second.texts.push_back(PathText{PaintFontOf(dc), x, y, text});
    return true;
}

extern "C" {

BOOL WINAPI Polyline(HDC dc, const POINT* points, int count) {
    if (!PaintIsDc(dc) || !points || count < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return DrawSegments(dc, points, count) ? TRUE : FALSE;
}

BOOL WINAPI Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                int yEnd) {
    if (!PaintIsDc(dc)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    // Angles counter-clockwise on the screen (y grows downwards); equal ends: the whole ellipse.
    constexpr int kSegmentsAround = 36;
    const double from = std::atan2(cy - yStart, xStart - cx);
    double to = std::atan2(cy - yEnd, xEnd - cx);
    const bool whole = to == from;
    if (to <= from)
        to += 2 * std::numbers::pi;
    const int segments =
        whole ? kSegmentsAround
              : std::max(1, static_cast<int>(
                                std::ceil((to - from) / (2 * std::numbers::pi) * kSegmentsAround)));
    std::vector<POINT> points;
    for (int i = 0; i <= segments; ++i) {
        const double a = from + (to - from) * i / segments;
        points.push_back(POINT{static_cast<LONG>(std::lround(cx + rx * std::cos(a))),
                               static_cast<LONG>(std::lround(cy - ry * std::sin(a)))});
    }
    return DrawSegments(dc, points.data(), static_cast<int>(points.size())) ? TRUE : FALSE;
}

BOOL WINAPI BeginPath(HDC dc) {
    if (!PaintIsDc(dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Paths& p = AllPaths();
    std::lock_guard<std::mutex> hold(p.lock);
    p.of[dc] = Path{};
    return TRUE;
}

BOOL WINAPI EndPath(HDC dc) {
    Paths& p = AllPaths();
    std::lock_guard<std::mutex> hold(p.lock);
    auto it = p.of.find(dc);
    if (!PaintIsDc(dc) || it == p.of.end() || it->second.state != PathState::Open) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    it->second.state = PathState::Closed;
    return TRUE;
}

BOOL WINAPI StrokePath(HDC dc) {
    std::vector<PathText> texts;
    {
        Paths& p = AllPaths();
        std::lock_guard<std::mutex> hold(p.lock);
        auto it = p.of.find(dc);
        if (!PaintIsDc(dc) || it == p.of.end() || it->second.state != PathState::Closed) {
            SetLastError(ERROR_CAN_NOT_COMPLETE);
            return FALSE;
        }
        texts = std::move(it->second.texts);
        p.of.erase(it);
    }
    // The letters' outlines in the pen's colour (a null pen strokes nothing).
    COLORREF pen = 0;
    if (PaintPenColor(dc, &pen))
        for (const PathText& t : texts)
            RasterTextOutline(PaintRasterOf(dc), t.font, t.x, t.y, t.text, pen);
    return TRUE;
}

BOOL WINAPI GetCharABCWidthsW(HDC dc, UINT first, UINT last, ABC* widths) {
    if (!PaintIsDc(dc) || !widths || last < first || last > 0xFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (UINT c = first; c <= last; ++c) {
        const WCHAR ch = static_cast<WCHAR>(c);
        SIZE size{};
        if (!GetTextExtentPoint32W(dc, &ch, 1, &size))
            return FALSE;
        widths[c - first] = ABC{0, static_cast<UINT>(size.cx), 0};
    }
    return TRUE;
}

} // extern "C"

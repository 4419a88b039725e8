// The display list of a page and its replay through the driver's drawing entry points.
#include "host/print/display_list.h"

#include "qorv/engine_text.h"
#include "qorv/draw_libs.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <numeric>
#include <new>
#include <tuple>

using qorv::Cairo;

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// Freed blocks kept for the images that follow, up to this many bytes: the pages of a document
// hold images of like sizes, and a kept block is neither faulted in nor cleared again.
constexpr size_t kKeptBytes = size_t{64} << 20;

// From this size on a block is a mapping of its own; one under a huge page has its pages
// present from the start, mapped in one call instead of a fault at each 4 KB first written
// (an image of a megabyte or so, most of the time of a page that holds one).
constexpr size_t kMappedPixels = size_t{256} << 10;
constexpr size_t kPage = 4096;
// An image read as it is drawn goes in strips of about this many bytes of rows: as fast as
// larger ones, and a page's peak holds fewer of its rows (with the driver's copies of them).
constexpr size_t kStripBytes = size_t{1} << 20;

size_t mappedSize(size_t bytes) {
    const size_t unit = bytes < kHugePage ? kPage : kHugePage;
    return (bytes + unit - 1) / unit * unit;
}

struct KeptBlocks {
    std::mutex lock;
    std::vector<std::pair<void*, size_t>> blocks; // block, mapped size
    size_t bytes = 0;
};

KeptBlocks& kept() {
    static KeptBlocks k;
    return k;
}

// The smallest kept block of at least `size` bytes, taken off the list; null for none.
void* takeKept(size_t size) {
    KeptBlocks& k = kept();
    std::lock_guard<std::mutex> hold(k.lock);
    auto best = k.blocks.end();
    for (auto it = k.blocks.begin(); it != k.blocks.end(); ++it)
        if (it->second >= size && (best == k.blocks.end() || it->second < best->second))
            best = it;
    if (best == k.blocks.end())
        return nullptr;
    void* block = best->first;
    k.bytes -= best->second;
    k.blocks.erase(best);
    return block;
}

// Keeps a freed block while the kept bytes allow; false when it must go.
bool keep(void* block, size_t size) {
    KeptBlocks& k = kept();
    std::lock_guard<std::mutex> hold(k.lock);
    if (k.bytes + size > kKeptBytes)
        return false;
    k.blocks.emplace_back(block, size);
    k.bytes += size;
    return true;
}

} // namespace

// A large block is a mapping of its own, its mapped size in a header before the pixels (a kept
// block may be larger than the pixels it is taken for).
constexpr size_t kHeader = 64;

void* DlAllocatePixels(size_t bytes) {
    if (bytes < kMappedPixels) {
        void* block = std::malloc(bytes ? bytes : 1);
        if (!block)
            throw std::bad_alloc();
        return block;
    }
    size_t size = mappedSize(bytes + kHeader);
    auto* mapping = static_cast<uint8_t*>(takeKept(size));
    if (!mapping) {
        const bool huge = size >= kHugePage;
        void* m = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | (huge ? 0 : MAP_POPULATE), -1, 0);
        if (m == MAP_FAILED)
            throw std::bad_alloc();
        if (huge)
            madvise(m, size, MADV_HUGEPAGE);
        mapping = static_cast<uint8_t*>(m);
        std::memcpy(mapping, &size, sizeof size);
    }
    return mapping + kHeader;
}

void DlFreePixels(void* block, size_t bytes) {
    if (bytes < kMappedPixels) {
        std::free(block);
        return;
    }
    uint8_t* mapping = static_cast<uint8_t*>(block) - kHeader;
    size_t size;
    std::memcpy(&size, mapping, sizeof size);
    if (!keep(mapping, size))
        munmap(mapping, size);
}

namespace {

FIX toFix(double v) {
    double f = std::round(v * 16);
    return static_cast<FIX>(std::clamp(f, -2147483648.0 + 16, 2147483647.0 - 16));
}

using Rows = std::vector<std::vector<std::pair<LONG, LONG>>>;

void trace(cairo_t* cr, const DlPath& path, LONG dx, LONG dy) {
    size_t k = 0;
    auto X = [&](size_t i) { return path.points[i].x / 16.0 - dx; };
    auto Y = [&](size_t i) { return path.points[i].y / 16.0 - dy; };
    for (DlPath::Op op : path.ops) {
        switch (op) {
        case DlPath::kMove:
            Cairo().cairo_move_to(cr, X(k), Y(k));
            k += 1;
            break;
        case DlPath::kLine:
            Cairo().cairo_line_to(cr, X(k), Y(k));
            k += 1;
            break;
        case DlPath::kCurve:
            Cairo().cairo_curve_to(cr, X(k), Y(k), X(k + 1), Y(k + 1), X(k + 2), Y(k + 2));
            k += 3;
            break;
        case DlPath::kClose:
            Cairo().cairo_close_path(cr);
            break;
        }
    }
}

// A path object of the engine from the display list's path; curves flattened when asked.
PATHOBJ* pathObject(const DlPath& path, bool flatten) {
    PATHOBJ* p = EngCreatePath();
    size_t k = 0;
    POINTFIX current{0, 0};
    for (DlPath::Op op : path.ops) {
        switch (op) {
        case DlPath::kMove:
            current = path.points[k];
            PATHOBJ_bMoveTo(p, current);
            k += 1;
            break;
        case DlPath::kLine:
            current = path.points[k];
            PATHOBJ_bPolyLineTo(p, &current, 1);
            k += 1;
            break;
        case DlPath::kCurve: {
            POINTFIX c[3] = {path.points[k], path.points[k + 1], path.points[k + 2]};
            if (!flatten) {
                PATHOBJ_bPolyBezierTo(p, c, 3);
            } else {
                const int steps = 16;
                POINTFIX start = current;
                for (int i = 1; i <= steps; ++i) {
                    double t = double(i) / steps, u = 1 - t;
                    double x = u * u * u * start.x + 3 * u * u * t * c[0].x +
                               3 * u * t * t * c[1].x + t * t * t * c[2].x;
                    double y = u * u * u * start.y + 3 * u * u * t * c[0].y +
                               3 * u * t * t * c[1].y + t * t * t * c[2].y;
                    POINTFIX q{static_cast<FIX>(std::lround(x)), static_cast<FIX>(std::lround(y))};
                    PATHOBJ_bPolyLineTo(p, &q, 1);
                }
            }
            current = c[2];
            k += 3;
            break;
        }
        case DlPath::kClose:
            PATHOBJ_bCloseFigure(p);
            break;
        }
    }
    return p;
}

bool hasCurves(const DlPath& path) {
    return std::find(path.ops.begin(), path.ops.end(), DlPath::kCurve) != path.ops.end();
}

RECTL boundsOf(const DlPath& path, double grow) {
    if (path.points.empty())
        return {0, 0, 0, 0};
    double l = 1e18, t = 1e18, r = -1e18, b = -1e18;
    for (const POINTFIX& q : path.points) {
        l = std::min(l, q.x / 16.0);
        t = std::min(t, q.y / 16.0);
        r = std::max(r, q.x / 16.0);
        b = std::max(b, q.y / 16.0);
    }
    auto clampL = [](double v) { return static_cast<LONG>(std::clamp(v, -1e9, 1e9)); };
    return {clampL(std::floor(l - grow)), clampL(std::floor(t - grow)), clampL(std::ceil(r + grow)),
            clampL(std::ceil(b + grow))};
}

void applyStroke(cairo_t* cr, const DlStroke& s) {
    Cairo().cairo_set_line_width(cr, std::max(1.0, s.width));
    Cairo().cairo_set_line_cap(cr, s.cap == 1   ? CAIRO_LINE_CAP_ROUND
                                   : s.cap == 2 ? CAIRO_LINE_CAP_SQUARE
                                                : CAIRO_LINE_CAP_BUTT);
    Cairo().cairo_set_line_join(cr, s.join == 1   ? CAIRO_LINE_JOIN_ROUND
                                    : s.join == 2 ? CAIRO_LINE_JOIN_BEVEL
                                                  : CAIRO_LINE_JOIN_MITER);
    Cairo().cairo_set_miter_limit(cr, std::max(1.0, s.miterLimit));
    if (!s.dashes.empty())
        Cairo().cairo_set_dash(cr, s.dashes.data(), static_cast<int>(s.dashes.size()), 0);
}

} // namespace

void DlPath::MoveTo(double x, double y) {
    ops.push_back(kMove);
    points.push_back({toFix(x), toFix(y)});
}
void DlPath::LineTo(double x, double y) {
    ops.push_back(kLine);
    points.push_back({toFix(x), toFix(y)});
}
void DlPath::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    ops.push_back(kCurve);
    points.push_back({toFix(x1), toFix(y1)});
    points.push_back({toFix(x2), toFix(y2)});
    points.push_back({toFix(x3), toFix(y3)});
}
void DlPath::Close() {
    ops.push_back(kClose);
}

namespace {

// Rows of runs merged into rectangles: a band of equal rows becomes one rectangle a run.
// `row(y)` gives row y's runs as a pointer and a count.
template <class RowAt> DlRegion mergeRows(LONG top, size_t count, RowAt row) {
    DlRegion out;
    out.all = false;
    size_t y = 0;
    while (y < count) {
        auto [runs, n] = row(y);
        size_t end = y + 1;
        for (; end < count; ++end) {
            auto [next, m] = row(end);
            if (m != n || !std::equal(runs, runs + n, next))
                break;
        }
        for (size_t i = 0; i < n; ++i)
            out.rects.push_back({runs[i].first, top + static_cast<LONG>(y), runs[i].second,
                                 top + static_cast<LONG>(end)});
        y = end;
    }
    return out;
}

constexpr uint64_t kHighBits = 0x8080808080808080ull;

uint64_t word(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Appends the runs of a row's covered pixels (coverage of at least one half) to `out`, eight
// pixels at a time where they are all covered or all not.
void scanRow(const uint8_t* row, int w, LONG left, std::vector<std::pair<LONG, LONG>>* out) {
    int x = 0;
    while (x < w) {
        while (x + 8 <= w && (word(row + x) & kHighBits) == 0)
            x += 8;
        while (x < w && row[x] < 128)
            ++x;
        if (x >= w)
            break;
        int start = x;
        while (x + 8 <= w && (word(row + x) & kHighBits) == kHighBits)
            x += 8;
        while (x < w && row[x] >= 128)
            ++x;
        out->push_back({left + start, left + x});
    }
}

// The coverage mask a stroke is drawn into. A mask up to this size is kept for the next path, so
// that each stroke does not map, fault in and unmap fresh memory.
constexpr size_t kKeptMask = size_t{4} << 20;

// The FIX coordinate's first pixel whose centre lies at or past it.
LONG pixelFrom(FIX v) {
    return static_cast<LONG>((static_cast<int64_t>(v) - 8 + 15) >> 4);
}

// Whether the path is one rectangle with upright sides (a move, three or four lines back to
// its start, and a close or not), and its corners when it is.
bool uprightRectangle(const DlPath& path, POINTFIX* low, POINTFIX* high) {
    size_t n = path.ops.size();
    if (path.ops.back() == DlPath::kClose)
        n -= 1;
    if ((n != 4 && n != 5) || path.ops[0] != DlPath::kMove ||
        std::any_of(path.ops.begin() + 1, path.ops.begin() + n,
                    [](DlPath::Op op) { return op != DlPath::kLine; }))
        return false;
    const POINTFIX* q = path.points.data();
    if (n == 5 && (q[4].x != q[0].x || q[4].y != q[0].y))
        return false;
    bool across = q[0].y == q[1].y && q[1].x == q[2].x && q[2].y == q[3].y && q[3].x == q[0].x;
    bool down = q[0].x == q[1].x && q[1].y == q[2].y && q[2].x == q[3].x && q[3].y == q[0].y;
    if (!across && !down)
        return false;
    *low = {std::min(q[0].x, q[2].x), std::min(q[0].y, q[2].y)};
    *high = {std::max(q[0].x, q[2].x), std::max(q[0].y, q[2].y)};
    return true;
}

// A path's edges, curves flattened, in pixels: each from its top to its bottom, `dir` +1
// where the path goes down it and -1 where it goes up.
struct Edge {
    double top, bottom; // y at its ends
    double x, slope;    // x at `top`, and its change a pixel down
    int dir;
    LONG first, end; // the rows whose centres it spans
};

// The path's edges: each figure closed, a curve in lines no further than a tenth of a pixel from
// it. Level lines cross no row.
std::vector<Edge> edgesOf(const DlPath& path) {
    std::vector<Edge> edges;
    auto line = [&](double x0, double y0, double x1, double y1) {
        if (y0 == y1)
            return;
        Edge e;
        e.dir = y1 > y0 ? 1 : -1;
        if (y1 < y0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        e.top = y0;
        e.bottom = y1;
        e.x = x0;
        e.slope = (x1 - x0) / (y1 - y0);
        // Row y's centre is y + 0.5: the rows from the first whose centre is at or below the
        // top, up to the first whose centre is at or below the bottom.
        e.first = static_cast<LONG>(std::ceil(std::clamp(y0 - 0.5, -1e9, 1e9)));
        e.end = static_cast<LONG>(std::ceil(std::clamp(y1 - 0.5, -1e9, 1e9)));
        if (e.end > e.first)
            edges.push_back(e);
    };
    constexpr double kTolerance = 0.1;
    size_t k = 0;
    double startX = 0, startY = 0, x = 0, y = 0;
    bool open = false;
    auto close = [&] {
        if (open)
            line(x, y, startX, startY);
        x = startX;
        y = startY;
        open = false;
    };
    auto at = [&](size_t i, double* px, double* py) {
        *px = path.points[i].x / 16.0;
        *py = path.points[i].y / 16.0;
    };
    for (DlPath::Op op : path.ops) {
        switch (op) {
        case DlPath::kMove:
            close();
            at(k++, &startX, &startY);
            x = startX;
            y = startY;
            break;
        case DlPath::kLine: {
            double nx, ny;
            at(k++, &nx, &ny);
            line(x, y, nx, ny);
            x = nx;
            y = ny;
            open = true;
            break;
        }
        case DlPath::kCurve: {
            double cx[4] = {x}, cy[4] = {y};
            for (int i = 1; i < 4; ++i)
                at(k++, &cx[i], &cy[i]);
            // Lines of equal steps of the curve's parameter: with n of them the curve strays
            // from each by at most 3/4 of its largest second difference over n squared.
            const double dd =
                std::max(std::hypot(cx[0] - 2 * cx[1] + cx[2], cy[0] - 2 * cy[1] + cy[2]),
                         std::hypot(cx[1] - 2 * cx[2] + cx[3], cy[1] - 2 * cy[2] + cy[3]));
            const int n = static_cast<int>(
                std::clamp(std::ceil(std::sqrt(0.75 * dd / kTolerance)), 1.0, 4096.0));
            for (int i = 1; i <= n; ++i) {
                const double t = double(i) / n, u = 1 - t;
                const double nx = u * u * u * cx[0] + 3 * u * u * t * cx[1] +
                                  3 * u * t * t * cx[2] + t * t * t * cx[3];
                const double ny = u * u * u * cy[0] + 3 * u * u * t * cy[1] +
                                  3 * u * t * t * cy[2] + t * t * t * cy[3];
                line(x, y, nx, ny);
                x = nx;
                y = ny;
            }
            open = true;
            break;
        }
        case DlPath::kClose:
            close();
            break;
        }
    }
    close();
    return edges;
}

// The runs of pixels whose centres a filled path holds within `b`, row by row: each row's
// crossings of the edges that span it, inside where their windings add up to other than zero
// (or, by the even-odd rule, to an odd number). Its cost follows the rows and edges, not the
// pixels: a path as large as the page is no mask of the page.
DlRegion fillRegion(const DlPath& path, bool evenOdd, const RECTL& b) {
    std::vector<Edge> edges = edgesOf(path);
    DlRegion none;
    none.all = false;
    LONG top = b.bottom, bottom = b.top;
    for (const Edge& e : edges) {
        top = std::min(top, std::max(e.first, b.top));
        bottom = std::max(bottom, std::min(e.end, b.bottom));
    }
    if (top >= bottom)
        return none;
    std::sort(edges.begin(), edges.end(),
              [](const Edge& p, const Edge& q) { return p.first < q.first; });
    std::vector<std::pair<LONG, LONG>> runs;
    std::vector<size_t> starts;
    std::vector<const Edge*> active;
    std::vector<std::pair<double, int>> crossings;
    size_t next = 0;
    for (LONG y = top; y < bottom; ++y) {
        starts.push_back(runs.size());
        for (; next < edges.size() && edges[next].first <= y; ++next)
            active.push_back(&edges[next]);
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [&](const Edge* e) { return e->end <= y; }),
                     active.end());
        crossings.clear();
        const double centre = y + 0.5;
        for (const Edge* e : active)
            crossings.push_back({e->x + (centre - e->top) * e->slope, e->dir});
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        double from = 0;
        for (const auto& [x, dir] : crossings) {
            const bool was = evenOdd ? (winding & 1) != 0 : winding != 0;
            winding += dir;
            const bool is = evenOdd ? (winding & 1) != 0 : winding != 0;
            if (!was && is) {
                from = x;
            } else if (was && !is) {
                // The pixels whose centres lie from `from` up to `x`.
                const LONG l = std::max(
                    b.left, static_cast<LONG>(std::ceil(std::clamp(from - 0.5, -1e9, 1e9))));
                const LONG r =
                    std::min(b.right, static_cast<LONG>(std::ceil(std::clamp(x - 0.5, -1e9, 1e9))));
                if (l >= r)
                    continue;
                if (runs.size() > starts.back() && runs.back().second >= l)
                    runs.back().second = std::max(runs.back().second, r);
                else
                    runs.push_back({l, r});
            }
        }
    }
    starts.push_back(runs.size());
    return mergeRows(top, static_cast<size_t>(bottom - top), [&](size_t y) {
        return std::make_pair(runs.data() + starts[y], starts[y + 1] - starts[y]);
    });
}

} // namespace

DlRegion DlRegionFromRows(LONG top, const Rows& rows) {
    return mergeRows(top, rows.size(),
                     [&](size_t y) { return std::make_pair(rows[y].data(), rows[y].size()); });
}

DlRegion DlRasterRegion(const DlPath& path, bool evenOdd, const DlStroke* stroke,
                        const RECTL& limit) {
    RECTL b = boundsOf(path, stroke ? std::max(1.0, stroke->width) * 2 + 2 : 1);
    b = {std::max(b.left, limit.left), std::max(b.top, limit.top), std::min(b.right, limit.right),
         std::min(b.bottom, limit.bottom)};
    DlRegion none;
    none.all = false;
    if (b.right <= b.left || b.bottom <= b.top)
        return none;
    // A filled rectangle covers the pixels whose centres it holds: no mask to draw it in.
    POINTFIX low, high;
    if (!stroke && uprightRectangle(path, &low, &high)) {
        RECTL r{std::max(pixelFrom(low.x), b.left), std::max(pixelFrom(low.y), b.top),
                std::min(pixelFrom(high.x), b.right), std::min(pixelFrom(high.y), b.bottom)};
        if (r.right > r.left && r.bottom > r.top)
            none.rects.push_back(r);
        return none;
    }
    if (!stroke)
        return fillRegion(path, evenOdd, b);
    // A stroke is drawn into a coverage mask of its bounds.
    int w = b.right - b.left, h = b.bottom - b.top;
    int stride = Cairo().cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
    if (stride <= 0)
        return none;
    size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(h);
    static thread_local std::vector<uint8_t> kept;
    std::vector<uint8_t> own;
    std::vector<uint8_t>& mask = bytes <= kKeptMask ? kept : own;
    if (mask.size() < bytes)
        mask.resize(bytes);
    std::memset(mask.data(), 0, bytes);
    cairo_surface_t* s =
        Cairo().cairo_image_surface_create_for_data(mask.data(), CAIRO_FORMAT_A8, w, h, stride);
    if (Cairo().cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        Cairo().cairo_surface_destroy(s);
        return none;
    }
    cairo_t* cr = Cairo().cairo_create(s);
    Cairo().cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    trace(cr, path, b.left, b.top);
    applyStroke(cr, *stroke);
    Cairo().cairo_stroke(cr);
    Cairo().cairo_destroy(cr);
    Cairo().cairo_surface_flush(s);
    Cairo().cairo_surface_destroy(s);
    // Row y's runs are runs[starts[y]] up to runs[starts[y + 1]].
    std::vector<std::pair<LONG, LONG>> runs;
    std::vector<size_t> starts(static_cast<size_t>(h) + 1);
    for (int y = 0; y < h; ++y) {
        starts[y] = runs.size();
        scanRow(mask.data() + static_cast<size_t>(y) * stride, w, b.left, &runs);
    }
    starts[h] = runs.size();
    return mergeRows(b.top, static_cast<size_t>(h), [&](size_t y) {
        return std::make_pair(runs.data() + starts[y], starts[y + 1] - starts[y]);
    });
}

DlRegion DlIntersect(const DlRegion& a, const DlRegion& b) {
    if (a.all)
        return b;
    if (b.all)
        return a;
    DlRegion out;
    out.all = false;
    // The bands of both, down the page together: where two meet, their spans' common parts, a
    // band like the one above it joining it. Each rectangle is looked at once or twice.
    auto bandEnd = [](const std::vector<RECTL>& rects, size_t from) {
        size_t to = from;
        while (to < rects.size() && rects[to].top == rects[from].top)
            ++to;
        return to;
    };
    size_t lastBand = 0; // where the last band put out starts
    for (size_t i = 0, j = 0; i < a.rects.size() && j < b.rects.size();) {
        const size_t iEnd = bandEnd(a.rects, i), jEnd = bandEnd(b.rects, j);
        const LONG top = std::max(a.rects[i].top, b.rects[j].top);
        const LONG bottom = std::min(a.rects[i].bottom, b.rects[j].bottom);
        if (top < bottom) {
            const size_t start = out.rects.size();
            for (size_t p = i, q = j; p < iEnd && q < jEnd;) {
                const LONG left = std::max(a.rects[p].left, b.rects[q].left);
                const LONG right = std::min(a.rects[p].right, b.rects[q].right);
                if (left < right)
                    out.rects.push_back({left, top, right, bottom});
                if (a.rects[p].right < b.rects[q].right)
                    ++p;
                else
                    ++q;
            }
            const size_t count = out.rects.size() - start;
            if (count > 0 && start > lastBand && start - lastBand == count &&
                out.rects[lastBand].bottom == top &&
                std::equal(out.rects.begin() + lastBand, out.rects.begin() + start,
                           out.rects.begin() + start, [](const RECTL& p, const RECTL& q) {
                               return p.left == q.left && p.right == q.right;
                           })) {
                for (size_t k = lastBand; k < start; ++k)
                    out.rects[k].bottom = bottom;
                out.rects.resize(start);
            } else if (count > 0) {
                lastBand = start;
            }
        }
        if (a.rects[i].bottom <= b.rects[j].bottom)
            i = iEnd;
        else
            j = jEnd;
    }
    return out;
}

namespace {

class ReducedRows : public DlImageRows {
  public:
    ReducedRows(std::unique_ptr<DlImageRows> source, int sourceWidth, int sourceHeight, int width,
                int height)
        : source_(std::move(source)), sourceHeight_(sourceHeight), width_(width), height_(height),
          row_((static_cast<size_t>(sourceWidth) * 3 + 3) & ~size_t{3}),
          sums_(static_cast<size_t>(width) * 3), firstColumn_(static_cast<size_t>(width) + 1) {
        for (int x = 0; x <= width; ++x)
            firstColumn_[static_cast<size_t>(x)] =
                static_cast<int>(static_cast<int64_t>(x) * sourceWidth / width);
    }

    bool Next(uint8_t* bgr, int count) override {
        const size_t rowBytes = (static_cast<size_t>(width_) * 3 + 3) & ~size_t{3};
        for (int y = 0; y < count; ++y, ++at_) {
            if (at_ >= height_)
                return false;
            const int from = static_cast<int>(static_cast<int64_t>(at_) * sourceHeight_ / height_);
            const int to =
                static_cast<int>(static_cast<int64_t>(at_ + 1) * sourceHeight_ / height_);
            std::fill(sums_.begin(), sums_.end(), 0);
            for (int r = from; r < to; ++r) {
                std::fill(row_.begin(), row_.end(), 0);
                if (!source_->Next(row_.data(), 1))
                    return false;
                const uint8_t* s = row_.data();
                uint64_t* sum = sums_.data();
                for (int x = 0; x < width_; ++x, sum += 3) {
                    // At most 65,536 columns of 255: the row's sums fit 32 bits.
                    uint32_t b = 0, g = 0, red = 0;
                    for (int n = firstColumn_[x + 1] - firstColumn_[x]; n > 0; --n, s += 3) {
                        b += s[0];
                        g += s[1];
                        red += s[2];
                    }
                    sum[0] += b;
                    sum[1] += g;
                    sum[2] += red;
                }
            }
            uint8_t* out = bgr + static_cast<size_t>(y) * rowBytes;
            for (int x = 0; x < width_; ++x) {
                const uint64_t n = static_cast<uint64_t>(to - from) *
                                   static_cast<uint64_t>(firstColumn_[x + 1] - firstColumn_[x]);
                for (int c = 0; c < 3; ++c) {
                    const uint64_t sum = sums_[static_cast<size_t>(x) * 3 + c];
                    out[x * 3 + c] = static_cast<uint8_t>(n ? (sum + n / 2) / n : 0);
                }
            }
        }
        return true;
    }

  private:
    std::unique_ptr<DlImageRows> source_;
    int sourceHeight_, width_, height_;
    std::vector<uint8_t> row_;
    std::vector<uint64_t> sums_;
    std::vector<int> firstColumn_;
    int at_ = 0; // the next row of the result
};

} // namespace

std::unique_ptr<DlImageRows> DlReduceRows(std::unique_ptr<DlImageRows> source, int sourceWidth,
                                          int sourceHeight, int width, int height) {
    if (!source)
        return nullptr;
    return std::make_unique<ReducedRows>(std::move(source), sourceWidth, sourceHeight, width,
                                         height);
}

std::vector<RECTL> DlSubtract(const RECTL& r, const std::vector<RECTL>& holes) {
    std::vector<RECTL> in; // the holes cut to r
    std::vector<LONG> ys{r.top, r.bottom};
    for (const RECTL& h : holes) {
        RECTL c{std::max(h.left, r.left), std::max(h.top, r.top), std::min(h.right, r.right),
                std::min(h.bottom, r.bottom)};
        if (c.right > c.left && c.bottom > c.top) {
            in.push_back(c);
            ys.push_back(c.top);
            ys.push_back(c.bottom);
        }
    }
    if (r.right <= r.left || r.bottom <= r.top)
        return {};
    if (in.empty())
        return {r};
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<RECTL> out;
    std::vector<std::pair<LONG, LONG>> last; // the previous band's spans
    size_t lastAt = 0;                       // where its rectangles start in `out`
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        LONG top = ys[i], bottom = ys[i + 1];
        // The holes across this band, by their left edges; the spans between them.
        std::vector<std::pair<LONG, LONG>> across;
        for (const RECTL& h : in)
            if (h.top <= top && h.bottom >= bottom)
                across.push_back({h.left, h.right});
        std::sort(across.begin(), across.end());
        std::vector<std::pair<LONG, LONG>> spans;
        LONG x = r.left;
        for (const auto& [l, rt] : across) {
            if (l > x)
                spans.push_back({x, l});
            x = std::max(x, rt);
        }
        if (x < r.right)
            spans.push_back({x, r.right});
        if (!spans.empty() && spans == last && out.size() - lastAt == spans.size() &&
            out.back().bottom == top) {
            for (size_t k = lastAt; k < out.size(); ++k)
                out[k].bottom = bottom;
            continue;
        }
        lastAt = out.size();
        for (const auto& [l, rt] : spans)
            out.push_back({l, top, rt, bottom});
        last = std::move(spans);
    }
    return out;
}

namespace {

// A rectangle moved by (-dx, -dy).
RECTL moved(const RECTL& r, LONG dx, LONG dy) {
    return {r.left - dx, r.top - dy, r.right - dx, r.bottom - dy};
}

// What has been read of an image read as it is drawn: its reader (null once it cannot be read
// on), the first row not read yet, and the rows kept from the last strip drawn, which the band
// below may show too.
struct ImageRead {
    std::unique_ptr<DlImageRows> rows;
    bool opened = false;
    int next = 0;
    DlPixels kept;
    int keptFirst = 0, keptCount = 0;
};

// What the bands of a page have read of its images read as they are drawn: a band reads only the
// rows it shows, going on from where the band above it stopped.
struct BandReads {
    std::map<const DlItem*, ImageRead> images;
};

// The page's items replayed onto the device's surface, or onto one band of it: in a band the
// page's pixel (x, y) is the band's (x - origin.x, y - origin.y), items that miss the band are
// left out, and paths are drawn by the engine (a banding driver takes only the bitmap calls).
// Images read as they are drawn are read band by band where the bands share `reads`.
class Replay {
  public:
    Replay(qorv::EngineDevice* device, const DlPage& page, DlStats* stats, DlFonts* fonts,
           SURFOBJ* band = nullptr, POINTL origin = {0, 0}, BandReads* reads = nullptr)
        : device_(device), page_(page), stats_(stats), fonts_(fonts ? fonts : &pageFonts_),
          surface_(band ? band : qorv::EngineSurface(device)), band_(band != nullptr),
          origin_(origin), reads_(band ? reads : nullptr), clips_(page.clips.size(), nullptr) {}
    ~Replay() {
        for (CLIPOBJ* c : clips_)
            if (c)
                qorv::EngineDeleteClip(c);
    }

    void Item(const DlItem& item) {
        if (band_ && !touchesBand(item))
            return;
        CLIPOBJ* clip = item.clip >= 0 ? clipObject(item.clip) : nullptr;
        if (clip && clip->iDComplexity == DC_TRIVIAL && !page_.clips[item.clip].all)
            return; // clipped away whole
        switch (item.kind) {
        case DlItem::kFill:
        case DlItem::kStroke:
            path(item, item.kind, clip);
            break;
        case DlItem::kFillStroke:
            fillAndStroke(item, clip);
            break;
        case DlItem::kImage:
            image(item, clip);
            break;
        case DlItem::kText:
            text(item, clip);
            break;
        case DlItem::kPattern:
            pattern(item, clip);
            break;
        case DlItem::kStencil:
            stencil(item, clip);
            break;
        }
    }

  private:
    // The clip object of the page's clip `index`, made at its first use; in a band, of the
    // clip's rectangles that meet the band only.
    CLIPOBJ* clipObject(int index) {
        CLIPOBJ*& made = clips_[static_cast<size_t>(index)];
        if (made)
            return made;
        const DlRegion& r = page_.clips[static_cast<size_t>(index)];
        if (r.all)
            return made = qorv::EngineCreateClip({});
        auto from = r.rects.begin(), to = r.rects.end();
        if (band_) {
            // The region's bands go down the page: those that meet this band lie together.
            from = std::lower_bound(from, to, origin_.y,
                                    [](const RECTL& q, LONG y) { return q.bottom <= y; });
            to = std::lower_bound(from, to, origin_.y + surface_->sizlBitmap.cy,
                                  [](const RECTL& q, LONG y) { return q.top < y; });
        }
        std::vector<RECTL> rects;
        rects.reserve(static_cast<size_t>(to - from));
        for (auto q = from; q != to; ++q)
            rects.push_back(moved(*q, origin_.x, origin_.y));
        return made = region(rects);
    }

    // Whether the item's bounds (a wide pen's reach included) meet the band.
    bool touchesBand(const DlItem& item) const {
        RECTL b;
        if (item.kind == DlItem::kImage || item.kind == DlItem::kPattern ||
            item.kind == DlItem::kStencil) {
            b = {std::min(item.dest.left, item.dest.right),
                 std::min(item.dest.top, item.dest.bottom),
                 std::max(item.dest.left, item.dest.right),
                 std::max(item.dest.top, item.dest.bottom)};
        } else if (item.kind == DlItem::kText) {
            if (item.glyphs.empty())
                return false;
            b = textBounds(item);
        } else {
            if (item.path.points.empty())
                return false;
            FIX l = item.path.points[0].x, r = l, t = item.path.points[0].y, d = t;
            for (const POINTFIX& p : item.path.points) {
                l = std::min(l, p.x);
                r = std::max(r, p.x);
                t = std::min(t, p.y);
                d = std::max(d, p.y);
            }
            LONG reach = 2 + (item.kind == DlItem::kStroke || item.kind == DlItem::kFillStroke
                                  ? static_cast<LONG>(std::ceil(
                                        item.stroke.width * std::max(1.0, item.stroke.miterLimit)))
                                  : 0);
            b = {(l >> 4) - reach, (t >> 4) - reach, (r >> 4) + reach + 1, (d >> 4) + reach + 1};
        }
        return b.right > origin_.x && b.left < origin_.x + surface_->sizlBitmap.cx &&
               b.bottom > origin_.y && b.top < origin_.y + surface_->sizlBitmap.cy;
    }

    // Bounds of a text item's glyphs: their baseline starts grown by two ems each way (a
    // glyph reaches past its start by about one em; an italic or wide one by a little more).
    // The engine lays unplaced characters out along the line, so such a line reaches the
    // page's right edge.
    RECTL textBounds(const DlItem& item) const {
        double em =
            std::max(std::hypot(item.em[0], item.em[1]), std::hypot(item.em[2], item.em[3]));
        double reach = 2 * em + 2;
        double l = item.glyphs[0].x, r = l, t = item.glyphs[0].y, d = t;
        for (const DlGlyph& g : item.glyphs) {
            l = std::min(l, g.x);
            r = std::max(r, g.x);
            t = std::min(t, g.y);
            d = std::max(d, g.y);
        }
        auto clampL = [](double v) { return static_cast<LONG>(std::clamp(v, -1e9, 1e9)); };
        RECTL b{clampL(std::floor(l - reach)), clampL(std::floor(t - reach)),
                clampL(std::ceil(r + reach)), clampL(std::ceil(d + reach))};
        if (!item.placed)
            b.right = std::numeric_limits<LONG>::max();
        return b;
    }

    // The path in the surface's pixels: the item's own on the page, a copy moved into
    // `shifted` in a band.
    const DlPath& local(const DlPath& path, DlPath* shifted) const {
        if (!band_)
            return path;
        *shifted = path;
        for (POINTFIX& p : shifted->points) {
            p.x -= origin_.x * 16;
            p.y -= origin_.y * 16;
        }
        return *shifted;
    }

    // A clip of rectangles; an empty region clips everything (a rectangle off the page).
    static CLIPOBJ* region(const std::vector<RECTL>& rects) {
        if (rects.empty())
            return qorv::EngineCreateClip({{-2, -2, -1, -1}});
        return qorv::EngineCreateClip(rects);
    }

    template <class Fn> Fn entry(ULONG index) {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(qorv::EngineFunction(device_, index)));
    }

    // The line attributes of the item's pen; `style` holds its dashes.
    static LINEATTRS lineAttrs(const DlItem& item, std::vector<FLOAT_LONG>* style) {
        LINEATTRS la{};
        if (item.stroke.width > 1) {
            la.fl = LA_GEOMETRIC;
            la.elWidth.e = static_cast<float>(item.stroke.width);
            la.iEndCap = item.stroke.cap == 1   ? ENDCAP_ROUND
                         : item.stroke.cap == 2 ? ENDCAP_SQUARE
                                                : ENDCAP_BUTT;
            la.iJoin = item.stroke.join == 1   ? JOIN_ROUND
                       : item.stroke.join == 2 ? JOIN_BEVEL
                                               : JOIN_MITER;
        }
        la.eMiterLimit = static_cast<float>(item.stroke.miterLimit);
        if (!item.stroke.dashes.empty()) {
            la.fl |= LA_STYLED;
            for (double d : item.stroke.dashes) {
                FLOAT_LONG e{};
                if (la.fl & LA_GEOMETRIC)
                    e.e = static_cast<float>(d);
                else
                    e.l = static_cast<LONG>(std::lround(d));
                style->push_back(e);
            }
            la.cstyle = static_cast<ULONG>(style->size());
            la.pstyle = style->data();
        }
        return la;
    }

    // Draws the path as `kind` (a fill, a stroke, or both with the stroke's brush second).
    BOOL callPath(const DlItem& item, DlItem::Kind kind, PATHOBJ* p, CLIPOBJ* clip, BRUSHOBJ* brush,
                  BRUSHOBJ* strokeBrush = nullptr) {
        const FLONG mode = item.evenOdd ? FP_ALTERNATEMODE : FP_WINDINGMODE;
        if (kind == DlItem::kFill) {
            using Fn = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, ULONG, FLONG);
            Fn fill = band_ ? &EngFillPath : entry<Fn>(INDEX_DrvFillPath);
            return fill(surface_, p, clip, brush, brushOrigin(), 0x0D0D, mode);
        }
        std::vector<FLOAT_LONG> style;
        LINEATTRS la = lineAttrs(item, &style);
        if (kind == DlItem::kFillStroke) {
            using Fn = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*,
                                BRUSHOBJ*, POINTL*, ULONG, FLONG);
            Fn both = band_ ? &EngStrokeAndFillPath : entry<Fn>(INDEX_DrvStrokeAndFillPath);
            return both(surface_, p, clip, nullptr, strokeBrush, &la, brush, brushOrigin(), 0x0D0D,
                        mode);
        }
        using Fn = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*,
                            ULONG);
        Fn stroke = band_ ? &EngStrokePath : entry<Fn>(INDEX_DrvStrokePath);
        return stroke(surface_, p, clip, nullptr, brush, brushOrigin(), &la, 0x0D0D);
    }

    // Offers the path as the engine does: as it is, then with its curves flattened.
    BOOL offerPath(const DlItem& item, DlItem::Kind kind, CLIPOBJ* clip, BRUSHOBJ* brush,
                   BRUSHOBJ* strokeBrush = nullptr) {
        DlPath shifted;
        const DlPath& path = local(item.path, &shifted);
        PATHOBJ* p = pathObject(path, false);
        BOOL ok = callPath(item, kind, p, clip, brush, strokeBrush);
        EngDeletePath(p);
        if (ok == FALSE && hasCurves(path)) {
            p = pathObject(path, true);
            ok = callPath(item, kind, p, clip, brush, strokeBrush);
            EngDeletePath(p);
        }
        return ok;
    }

    // The brush origin of a band: patterns run from the page's corner across bands (none on
    // the page itself, where that is the origin).
    POINTL* brushOrigin() {
        bandBrushOrigin_ = {-origin_.x, -origin_.y};
        return band_ ? &bandBrushOrigin_ : nullptr;
    }

    // A solid brush of a colour (0x00RRGGBB) as the engine realises one. A device that dithers
    // what its one-bit bands cannot show is asked how to show such a colour: by its own dither
    // pattern, by the nearest colour, or by the engine's halftone.
    BRUSHOBJ* solidBrush(uint32_t colour) {
        const DEVINFO& info = qorv::EngineDevInfo(device_);
        const bool dithers = band_ && surface_->iBitmapFormat == BMF_1BPP &&
                             (info.flGraphicsCaps & (GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER));
        using Fn = ULONG (*)(DHPDEV, ULONG, ULONG, ULONG*);
        Fn dither = dithers ? entry<Fn>(INDEX_DrvDitherColor) : nullptr;
        if (!dither || colour == 0 || colour == 0xFFFFFF || info.cxDither == 0 ||
            info.cyDither == 0 || info.cxDither > 256 || info.cyDither > 256)
            return qorv::EngineCreateSolidBrush(colour);
        const LONG w = static_cast<LONG>(info.cxDither), h = static_cast<LONG>(info.cyDither);
        std::vector<ULONG> cells(static_cast<size_t>(w) * static_cast<size_t>(h));
        // The driver takes a colour as red in the low byte.
        const ULONG rgb = (colour >> 16 & 0xFF) | (colour & 0xFF00) | (colour & 0xFF) << 16;
        ULONG answer = dither(qorv::EnginePdev(device_), DM_MONOCHROME, rgb, cells.data());
        if (answer == DCR_SOLID) {
            const uint32_t r = colour >> 16 & 0xFF, g = colour >> 8 & 0xFF, b = colour & 0xFF;
            return qorv::EngineCreateSolidBrush(r * 30 + g * 59 + b * 11 >= 128 * 100 ? 0xFFFFFF
                                                                                      : 0);
        }
        if (answer != DCR_DRIVER)
            return qorv::EngineCreateSolidBrush(colour);
        // The driver's pattern: an index of the one-bit palette (black, white) a cell.
        Dither d;
        d.bits.assign(static_cast<size_t>((w + 31) / 32 * 4) * static_cast<size_t>(h), 0);
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x)
                if (cells[static_cast<size_t>(y) * w + x] & 1)
                    d.bits[static_cast<size_t>(y) * ((w + 31) / 32 * 4) + x / 8] |=
                        static_cast<uint8_t>(0x80 >> (x % 8));
        HBITMAP b =
            EngCreateBitmap({w, h}, (w + 31) / 32 * 4, BMF_1BPP, BMF_TOPDOWN, d.bits.data());
        if (!b)
            return qorv::EngineCreateSolidBrush(colour);
        d.surface = reinterpret_cast<HSURF>(b);
        d.palette = qorv::EngineCreateXlate({0x000000, 0xFFFFFF}, 0);
        BRUSHOBJ* brush = qorv::EngineCreatePatternBrush(device_, d.surface, d.palette);
        if (!brush) {
            qorv::EngineDeleteXlate(d.palette);
            EngDeleteSurface(d.surface);
            return qorv::EngineCreateSolidBrush(colour);
        }
        dithered_[brush] = std::move(d);
        return brush;
    }

    void dropBrush(BRUSHOBJ* brush) {
        qorv::EngineDeleteBrush(brush);
        auto it = dithered_.find(brush);
        if (it == dithered_.end())
            return;
        qorv::EngineDeleteXlate(it->second.palette);
        EngDeleteSurface(it->second.surface);
        dithered_.erase(it);
    }

    // A path filled and stroked: one call, or where it is refused a fill and a stroke.
    void fillAndStroke(const DlItem& item, CLIPOBJ* clip) {
        if (item.path.Empty())
            return;
        BRUSHOBJ* fill = solidBrush(item.colour);
        BRUSHOBJ* stroke = solidBrush(item.strokeColour);
        BOOL ok = offerPath(item, DlItem::kFillStroke, clip, fill, stroke);
        dropBrush(stroke);
        dropBrush(fill);
        if (ok == TRUE) {
            stats_->drawn += 1;
            return;
        }
        path(item, DlItem::kFill, clip);
        path(item, DlItem::kStroke, clip);
    }

    // The item's path drawn as a fill or a stroke (of a filled and stroked item, in its
    // stroke's colour).
    void path(const DlItem& item, DlItem::Kind kind, CLIPOBJ* clip) {
        if (item.path.Empty())
            return;
        BRUSHOBJ* brush = solidBrush(kind == DlItem::kStroke && item.kind == DlItem::kFillStroke
                                         ? item.strokeColour
                                         : item.colour);
        BOOL ok = offerPath(item, kind, clip, brush);
        if (ok == TRUE) {
            stats_->drawn += 1;
        } else {
            // The covered pixels (a wide pen widened) as a region filled with the colour.
            RECTL area{origin_.x, origin_.y, origin_.x + surface_->sizlBitmap.cx,
                       origin_.y + surface_->sizlBitmap.cy};
            DlRegion covered = DlRasterRegion(
                item.path, item.evenOdd, kind == DlItem::kStroke ? &item.stroke : nullptr, area);
            if (item.clip >= 0)
                covered = DlIntersect(covered, page_.clips[item.clip]);
            for (RECTL& r : covered.rects)
                r = moved(r, origin_.x, origin_.y);
            fillRegion(covered, brush);
        }
        dropBrush(brush);
    }

    void fillRegion(const DlRegion& r, BRUSHOBJ* brush) {
        if (r.rects.empty()) {
            stats_->fallbacks += 1;
            return;
        }
        RECTL bounds = r.rects[0];
        for (const RECTL& q : r.rects)
            bounds = {std::min(bounds.left, q.left), std::min(bounds.top, q.top),
                      std::max(bounds.right, q.right), std::max(bounds.bottom, q.bottom)};
        CLIPOBJ* clip = region(r.rects);
        using Fn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*,
                            POINTL*, BRUSHOBJ*, POINTL*, ULONG);
        BOOL ok = entry<Fn>(INDEX_DrvBitBlt)(surface_, nullptr, nullptr, clip, nullptr, &bounds,
                                             nullptr, nullptr, brush, brushOrigin(), 0xF0F0);
        qorv::EngineDeleteClip(clip);
        if (ok)
            stats_->fallbacks += 1;
        else
            stats_->lost += 1;
    }

    // An image held whole, or read as it is drawn a strip of rows at a time, each strip drawn
    // on its share of the destination; in a band, only the strips the band shows.
    void image(const DlItem& item, CLIPOBJ* clip) {
        if (item.width <= 0 || item.height <= 0)
            return;
        bool ok = true;
        if (!item.bgr.empty() || !item.openRows) {
            ok = imageRows(item, clip, item.bgr.data(), 0, item.height);
        } else if (!band_) {
            ImageRead read;
            ok = readRows(item, clip, read, 0, item.height);
        } else {
            ok = bandImage(item, clip, reads_->images[&item]);
        }
        if (ok)
            stats_->drawn += 1;
        else
            stats_->lost += 1;
    }

    // The device row (of the page) where row `r` of an image begins: where the whole image, as
    // scaled onto its destination, puts it.
    static LONG rowAt(const DlItem& item, int r) {
        const RECTL& d = item.dest;
        return d.top + static_cast<LONG>(
                           std::lround(static_cast<double>(r) * (d.bottom - d.top) / item.height));
    }

    // The row of an image (upright) that device row `y` of its destination shows.
    static int rowOf(const DlItem& item, LONG y) {
        const RECTL& d = item.dest;
        int r = static_cast<int>(
            std::clamp<int64_t>(static_cast<int64_t>(y - d.top) * item.height / (d.bottom - d.top),
                                0, item.height - 1));
        while (r + 1 < item.height && rowAt(item, r + 1) <= y)
            ++r;
        while (r > 0 && rowAt(item, r) > y)
            --r;
        return r;
    }

    // The rows of an image read as it is drawn that this band shows. Bands go down the page and
    // the image is drawn in each band it meets, so they follow on from the rows the band above
    // read. An image upside down is read whole in the first band it meets, and kept for the
    // others.
    bool bandImage(const DlItem& item, CLIPOBJ* clip, ImageRead& read) {
        const RECTL& d = item.dest;
        if (d.top > d.bottom) {
            if (!read.opened && readRows(item, nullptr, read, 0, item.height, true))
                read.rows.reset();
            return read.keptCount == item.height &&
                   imageRows(item, clip, read.kept.data(), 0, item.height);
        }
        const LONG top = std::max(d.top, origin_.y);
        const LONG bottom = std::min(d.bottom, origin_.y + surface_->sizlBitmap.cy);
        if (top >= bottom)
            return true;
        return readRows(item, clip, read, rowOf(item, top), rowOf(item, bottom - 1) + 1);
    }

    // Rows `first` to `end` of an image read as it is drawn, in strips of about kStripBytes
    // (in a band, an image at its own size, such as a picture drawn once a strip, the band's
    // rows at once), each drawn as it is read; rows kept from the band above are taken from
    // there. The last strip's rows that the band below may show are kept; with `keep`, every
    // row read is (nothing drawn).
    bool readRows(const DlItem& item, CLIPOBJ* clip, ImageRead& read, int first, int end,
                  bool keep = false) {
        const size_t rowBytes = (static_cast<size_t>(item.width) * 3 + 3) & ~size_t{3};
        int strip = static_cast<int>(
            std::clamp<size_t>(kStripBytes / rowBytes, 1, static_cast<size_t>(item.height)));
        if (band_ && item.dest.bottom - item.dest.top == item.height)
            strip = std::clamp(static_cast<int>(surface_->sizlBitmap.cy), strip, item.height);
        if (keep)
            strip = item.height;
        // Where a whole number of the image's rows fills a whole number of device rows, the
        // strips are made of such runs: each then lies exactly where it lies in the whole
        // image, as scaled by the printer.
        int run =
            item.height /
            std::gcd(item.height, std::abs(static_cast<int>(item.dest.bottom - item.dest.top)));
        if (run <= strip) {
            strip -= strip % run;
            first -= first % run;
            end = std::min(item.height, (end + run - 1) / run * run);
        } else {
            run = 1;
        }
        if (!read.opened) {
            read.opened = true;
            read.rows = item.openRows();
        }
        DlPixels pixels(rowBytes * static_cast<size_t>(std::max(0, std::min(strip, end - first))));
        for (int at = first; at < end; at += strip) {
            const int count = std::min(strip, end - at);
            pixels.resize(rowBytes * static_cast<size_t>(count));
            if (!take(read, rowBytes, pixels.data(), at, count) ||
                (!keep && !imageRows(item, clip, pixels.data(), at, count))) {
                read.rows.reset();
                return false;
            }
            if ((band_ || keep) && at + count == end) {
                const int from = keep ? at : std::max(at, end - run);
                read.kept.assign(pixels.begin() + static_cast<ptrdiff_t>(
                                                      static_cast<size_t>(from - at) * rowBytes),
                                 pixels.end());
                read.keptFirst = from;
                read.keptCount = end - from;
            }
        }
        if (end == item.height && !keep) {
            read.kept = DlPixels();
            read.keptCount = 0;
        }
        return true;
    }

    // Rows `at` to `at + count` of an image into `pixels`: those kept taken from there, the
    // others read on from the reader into zeroed rows, skipping rows not wanted; false where they
    // have gone by or cannot be read.
    static bool take(ImageRead& read, size_t rowBytes, uint8_t* pixels, int at, int count) {
        int r = at;
        const int keptEnd = read.keptFirst + read.keptCount;
        if (r >= read.keptFirst && r < keptEnd) {
            const int n = std::min(at + count, keptEnd) - r;
            std::memcpy(pixels,
                        read.kept.data() + static_cast<size_t>(r - read.keptFirst) * rowBytes,
                        static_cast<size_t>(n) * rowBytes);
            r += n;
        }
        if (r == at + count)
            return true;
        if (!read.rows || r < read.next)
            return false;
        uint8_t* to = pixels + static_cast<size_t>(r - at) * rowBytes;
        const int room = at + count - r;
        while (read.next < r) {
            const int skip = std::min(room, r - read.next);
            std::memset(to, 0, static_cast<size_t>(skip) * rowBytes);
            if (!read.rows->Next(to, skip))
                return false;
            read.next += skip;
        }
        std::memset(to, 0, static_cast<size_t>(room) * rowBytes);
        if (!read.rows->Next(to, room))
            return false;
        read.next += room;
        return true;
    }

    // Rows `first` to `first + count` of an image, `pixels` holding them, drawn on their share
    // of its destination: the rows the whole image would give them, so that strips meet with
    // neither gap nor overlap.
    bool imageRows(const DlItem& item, CLIPOBJ* clip, const uint8_t* pixels, int first, int count) {
        const RECTL& whole = item.dest;
        RECTL dest =
            moved({whole.left, rowAt(item, first), whole.right, rowAt(item, first + count)},
                  origin_.x, origin_.y);
        if (dest.top == dest.bottom)
            return true; // shrunk to no row of the page
        LONG row = (item.width * 3 + 3) & ~3;
        HBITMAP b = EngCreateBitmap({item.width, count}, row, BMF_24BPP, BMF_TOPDOWN,
                                    const_cast<uint8_t*>(pixels));
        SURFOBJ* source = b ? EngLockSurface(reinterpret_cast<HSURF>(b)) : nullptr;
        if (!source)
            return false;
        RECTL from{0, 0, item.width, count};
        // A mask goes as the engine hands a masked stretch over: on a banding device into the
        // band, the mask's set bits drawn; on the vector device with the raster operations
        // that say so (source where the mask is set, the page elsewhere).
        HBITMAP m = nullptr;
        SURFOBJ* mask = nullptr;
        if (!item.mask.empty()) {
            LONG maskRow = (item.width + 31) / 32 * 4;
            m = EngCreateBitmap({item.width, count}, maskRow, BMF_1BPP, BMF_TOPDOWN,
                                const_cast<uint8_t*>(item.mask.data()) +
                                    static_cast<size_t>(first) * static_cast<size_t>(maskRow));
            mask = m ? EngLockSurface(reinterpret_cast<HSURF>(m)) : nullptr;
            if (!mask) {
                EngDeleteSurface(reinterpret_cast<HSURF>(b));
                return false;
            }
        }
        POINTL maskOrigin{0, 0};
        BOOL ok = TRUE;
        if (!mask && whole.right - whole.left == item.width &&
            whole.bottom - whole.top == item.height) {
            // At its own size, upright and unmasked: the strip whole, or only the image's shown
            // parts within it, each a window of its pixels at the same place. It is a plain copy
            // where the device takes copies (a banding device takes only the blits).
            const LONG top = whole.top + first;
            const std::vector<RECTL> all{whole};
            for (const RECTL& shown : item.shown.empty() ? all : item.shown) {
                RECTL part{shown.left, std::max(shown.top, top), shown.right,
                           std::min(shown.bottom, top + count)};
                RECTL to = moved(part, origin_.x, origin_.y);
                if (part.top >= part.bottom ||
                    (band_ && (to.right <= 0 || to.left >= surface_->sizlBitmap.cx ||
                               to.bottom <= 0 || to.top >= surface_->sizlBitmap.cy)))
                    continue;
                POINTL at{part.left - whole.left, part.top - top};
                if (!band_) {
                    using Fn = BOOL (*)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
                    ok = entry<Fn>(INDEX_DrvCopyBits)(surface_, source, clip, nullptr, &to, &at) &&
                         ok;
                } else {
                    using Fn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*,
                                        COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*, POINTL*, ULONG);
                    RECTL window{at.x, at.y, at.x + (part.right - part.left),
                                 at.y + (part.bottom - part.top)};
                    ok = entry<Fn>(INDEX_DrvStretchBlt)(surface_, source, nullptr, clip, nullptr,
                                                        nullptr, nullptr, &to, &window, nullptr,
                                                        COLORONCOLOR) &&
                         ok;
                }
            }
        } else if (mask && !band_) {
            using Fn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*,
                                POINTL*, RECTL*, RECTL*, POINTL*, ULONG, BRUSHOBJ*, DWORD);
            ok = entry<Fn>(INDEX_DrvStretchBltROP)(surface_, source, mask, clip, nullptr, nullptr,
                                                   nullptr, &dest, &from, &maskOrigin, COLORONCOLOR,
                                                   nullptr, 0xAACC);
        } else {
            using Fn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*,
                                POINTL*, RECTL*, RECTL*, POINTL*, ULONG);
            ok = entry<Fn>(INDEX_DrvStretchBlt)(surface_, source, mask, clip, nullptr, nullptr,
                                                nullptr, &dest, &from, mask ? &maskOrigin : nullptr,
                                                COLORONCOLOR);
        }
        if (m)
            EngDeleteSurface(reinterpret_cast<HSURF>(m));
        EngDeleteSurface(reinterpret_cast<HSURF>(b));
        return ok != FALSE;
    }

    // A stencil as the engine hands a one-bit bitmap over to be painted in a colour: one blit
    // of the bits, set bits white in their palette, under the raster operation that takes the
    // brush where the source is white and keeps the page where it is black.
    void stencil(const DlItem& item, CLIPOBJ* clip) {
        const LONG maskRow = (item.width + 31) / 32 * 4;
        HBITMAP b = EngCreateBitmap({item.width, item.height}, maskRow, BMF_1BPP, BMF_TOPDOWN,
                                    const_cast<uint8_t*>(item.mask.data()));
        SURFOBJ* source = b ? EngLockSurface(reinterpret_cast<HSURF>(b)) : nullptr;
        XLATEOBJ* palette = source ? qorv::EngineCreateXlate({0x000000, 0xFFFFFF}, 0) : nullptr;
        BRUSHOBJ* brush = palette ? solidBrush(item.colour) : nullptr;
        BOOL ok = FALSE;
        if (brush) {
            RECTL dest = moved(item.dest, origin_.x, origin_.y);
            POINTL from{0, 0};
            using Fn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*,
                                POINTL*, BRUSHOBJ*, POINTL*, ULONG);
            ok = entry<Fn>(INDEX_DrvBitBlt)(surface_, source, nullptr, clip, palette, &dest, &from,
                                            nullptr, brush, brushOrigin(), 0xE2E2);
            dropBrush(brush);
        }
        if (palette)
            qorv::EngineDeleteXlate(palette);
        if (b)
            EngDeleteSurface(reinterpret_cast<HSURF>(b));
        if (ok)
            stats_->drawn += 1;
        else
            stats_->lost += 1;
    }

    // An area filled with a pattern brush, as the engine fills a region with a brush: one blit
    // of the pattern over the area, the brush realised by the driver where it draws itself.
    void pattern(const DlItem& item, CLIPOBJ* clip) {
        if (item.width <= 0 || item.height <= 0)
            return;
        LONG row = (item.width * 3 + 3) & ~3;
        HBITMAP b = EngCreateBitmap({item.width, item.height}, row, BMF_24BPP, BMF_TOPDOWN,
                                    const_cast<uint8_t*>(item.bgr.data()));
        BRUSHOBJ* brush =
            b ? qorv::EngineCreatePatternBrush(device_, reinterpret_cast<HSURF>(b), nullptr)
              : nullptr;
        if (!brush) {
            if (b)
                EngDeleteSurface(reinterpret_cast<HSURF>(b));
            stats_->lost += 1;
            return;
        }
        RECTL area = moved(item.dest, origin_.x, origin_.y);
        if (area.left > area.right)
            std::swap(area.left, area.right);
        if (area.top > area.bottom)
            std::swap(area.top, area.bottom);
        POINTL brushOrigin{item.cellOrigin.x - origin_.x, item.cellOrigin.y - origin_.y};
        using Fn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*,
                            POINTL*, BRUSHOBJ*, POINTL*, ULONG);
        BOOL ok = entry<Fn>(INDEX_DrvBitBlt)(surface_, nullptr, nullptr, clip, nullptr, &area,
                                             nullptr, nullptr, brush, &brushOrigin, 0xF0F0);
        qorv::EngineDeleteBrush(brush);
        EngDeleteSurface(reinterpret_cast<HSURF>(b));
        if (ok)
            stats_->drawn += 1;
        else
            stats_->lost += 1;
    }

    void text(const DlItem& item, CLIPOBJ* clip) {
        FONTOBJ* font = item.font && !item.glyphs.empty() ? fonts_->Get(item) : nullptr;
        if (!font) {
            stats_->lost += 1;
            return;
        }
        qorv::EngineStringSpec s;
        // Characters where every glyph has its own, else glyph indices.
        bool codes = fonts_->TakeCodes(font, item);
        for (const DlGlyph& g : item.glyphs) {
            s.codes.push_back(static_cast<char16_t>(codes ? g.code : g.index));
            if (item.placed) {
                s.glyphs.push_back(g.index);
                s.positions.push_back({static_cast<LONG>(std::lround(g.x)) - origin_.x,
                                       static_cast<LONG>(std::lround(g.y)) - origin_.y});
            }
        }
        if (!codes)
            s.flags |= SO_GLYPHINDEX_TEXTOUT;
        s.origin = {static_cast<LONG>(std::lround(item.glyphs[0].x)) - origin_.x,
                    static_cast<LONG>(std::lround(item.glyphs[0].y)) - origin_.y};
        STROBJ* string = qorv::EngineCreateString(font, s);
        BRUSHOBJ* brush = solidBrush(item.colour);
        using Fn = BOOL (*)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*,
                            BRUSHOBJ*, POINTL*, ULONG);
        BOOL ok = string ? entry<Fn>(INDEX_DrvTextOut)(surface_, string, font, clip, nullptr,
                                                       nullptr, brush, nullptr, nullptr, 0x0D0D)
                         : FALSE;
        dropBrush(brush);
        qorv::EngineDeleteString(string);
        if (ok)
            stats_->drawn += 1;
        else
            stats_->lost += 1;
    }

    qorv::EngineDevice* device_;
    const DlPage& page_;
    DlStats* stats_;
    DlFonts pageFonts_;
    DlFonts* fonts_;
    SURFOBJ* surface_;
    bool band_;
    POINTL origin_;
    BandReads* reads_;
    std::vector<CLIPOBJ*> clips_;
    // A brush of the driver's dither pattern, with its bitmap and palette.
    struct Dither {
        std::vector<uint8_t> bits;
        HSURF surface = nullptr;
        XLATEOBJ* palette = nullptr;
    };
    std::map<BRUSHOBJ*, Dither> dithered_;
    POINTL bandBrushOrigin_{};
};

} // namespace

DlFonts::~DlFonts() {
    for (auto& [key, entry] : fonts_)
        qorv::EngineDeleteFont(entry.object);
}

FONTOBJ* DlFonts::Get(const DlItem& item) {
    Key key{item.font.get(), item.em[0], item.em[1], item.em[2], item.em[3]};
    auto it = fonts_.find(key);
    if (it != fonts_.end()) {
        it->second.page = page_;
        return it->second.object;
    }
    // Many sizes of many fonts: those no longer in use go first.
    constexpr size_t kKept = 64;
    if (fonts_.size() >= kKept) {
        for (auto at = fonts_.begin(); at != fonts_.end();) {
            if (at->second.page == page_) {
                ++at;
                continue;
            }
            byObject_.erase(at->second.object);
            qorv::EngineDeleteFont(at->second.object);
            at = fonts_.erase(at);
        }
    }
    qorv::EngineFontSpec request;
    request.data = item.font->data;
    request.family = request.face = item.font->family;
    request.fsType = item.font->embedded ? FM_READONLY_EMBED : 0;
    request.emXx = item.em[0];
    request.emXy = item.em[1];
    request.emYx = item.em[2];
    request.emYy = item.em[3];
    FONTOBJ* object = qorv::EngineCreateFont(request, nullptr);
    if (!object)
        return nullptr;
    Entry& entry = fonts_[key];
    entry.font = item.font;
    entry.object = object;
    entry.page = page_;
    byObject_[object] = &entry;
    return object;
}

bool DlFonts::TakeCodes(FONTOBJ* font, const DlItem& item) {
    auto it = byObject_.find(font);
    std::map<uint32_t, uint32_t> taken;
    for (const DlGlyph& g : item.glyphs) {
        if (g.code == 0 || g.code > 0xFFFF)
            return false;
        if (it != byObject_.end()) {
            auto known = it->second->glyphOf.find(g.code);
            if (known != it->second->glyphOf.end() && known->second != g.index)
                return false;
        }
        auto [at, added] = taken.emplace(g.code, g.index);
        if (!added && at->second != g.index)
            return false;
    }
    if (it != byObject_.end())
        it->second->glyphOf.insert(taken.begin(), taken.end());
    return true;
}

void DlReplayPage(qorv::EngineDevice* device, const DlPage& page, DlStats* stats, DlFonts* fonts) {
    Replay replay(device, page, stats, fonts);
    for (const DlItem& item : page.items)
        replay.Item(item);
}

bool DlPrintPage(qorv::EngineDevice* device, const DlPage* page, DlStats* stats, std::string* error,
                 const std::function<void()>& started, DlFonts* fonts) {
    if (!qorv::EngineStartPage(device, error))
        return false;
    if (started)
        started();
    DlFonts pageFonts;
    if (!fonts)
        fonts = &pageFonts;
    fonts->NextPage();
    if (!qorv::EngineIsBanding(device)) {
        if (page)
            DlReplayPage(device, *page, stats, fonts);
        return qorv::EngineSendPage(device, error);
    }
    BandReads reads;
    return qorv::EngineSendPage(device, error, [&](SURFOBJ* band, POINTL origin) {
        if (!page)
            return;
        // The page's items that meet the band, drawn into it; its top left pixel is the page's
        // `origin`.
        Replay replay(device, *page, stats, fonts, band, origin, &reads);
        for (const DlItem& item : page->items)
            replay.Item(item);
    });
}

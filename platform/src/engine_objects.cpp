// The engine's drawing objects: clip regions with their rectangle enumeration and outline,
// paths of lines and Beziers with their batch enumeration, brushes realised through the
// driver on first use, colour translations and transforms.
#include "engine_internal.h"
#include "engine_objects.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

namespace {

// A clip region as the engine hands it out. Callers hold a pointer to obj, and clipOf casts it
// back to the whole struct, so obj must stay the first member: its address has to equal the
// struct's, which is what liveObjects stores.
struct EngClip {
    CLIPOBJ obj{};
    std::vector<RECTL> rects;
    // Index of the next rectangle CLIPOBJ_bEnum copies. It never passes rects.size(), so the
    // subtraction there cannot wrap.
    size_t enumAt = 0;
    // The most rectangles one CLIPOBJ_bEnum call returns; 0 leaves the buffer's room as the only
    // bound.
    ULONG limit = 0;
};

// Guards the set, the region map and the id counters. It is not recursive, so code holding it must
// not call registered, isLive or release, which lock it themselves.
std::mutex objectMutex;
std::set<const void*> liveObjects;
// Uniqueness values of the regions seen, by their rectangles.
std::map<std::vector<LONG>, ULONG> regionIds;
ULONG nextRegionId = 0;

// Returns its argument, so a creator can register an object and take the address of its obj in one
// expression.
template <class T> T* registered(T* object) {
    std::lock_guard<std::mutex> lock(objectMutex);
    liveObjects.insert(object);
    return object;
}

bool isLive(const void* object) {
    std::lock_guard<std::mutex> lock(objectMutex);
    return object && liveObjects.count(object) != 0;
}

// The erase decides who deletes: of two calls for one object, the second finds nothing to erase
// and returns. The delete comes after the lock's scope, so look-ups on other threads do not wait
// for the destructor.
template <class T> void release(T* object) {
    if (!object)
        return;
    {
        std::lock_guard<std::mutex> lock(objectMutex);
        if (liveObjects.erase(object) == 0)
            return;
    }
    delete object;
}

// Turns a caller's pointer into the engine's own object; null or an address not in liveObjects
// gives null.
EngClip* clipOf(CLIPOBJ* clip) {
    return isLive(clip) ? reinterpret_cast<EngClip*>(clip) : nullptr;
}

} // namespace

EngPath* EngPathOf(PATHOBJ* path) {
    return isLive(path) ? reinterpret_cast<EngPath*>(path) : nullptr;
}

EngBrush* EngBrushOf(BRUSHOBJ* brush) {
    return isLive(brush) ? reinterpret_cast<EngBrush*>(brush) : nullptr;
}

// Returns a copy, which stays valid after the clip is deleted. An unknown clip and an empty one
// both give an empty vector.
std::vector<RECTL> EngClipRects(CLIPOBJ* clip) {
    EngClip* c = clipOf(clip);
    return c ? c->rects : std::vector<RECTL>{};
}

// Appends whole segments of 1 point for a line or 3 for a Bezier and counts each in cCurves: 6
// Bezier points add 2 segments. Points left over after the last whole segment are ignored.
void EngPath::Add(bool bezier, const POINTFIX* points, ULONG count) {
    if (figures.empty() || figures.back().closed) {
        // Drawing on after a closed figure continues from that figure's start point, where closing
        // it left the current position.
        POINTFIX start = figures.empty() ? POINTFIX{0, 0} : figures.back().start;
        figures.push_back({start, {}, false});
    }
    Figure& f = figures.back();
    ULONG step = bezier ? 3 : 1;
    for (ULONG i = 0; i + step <= count; i += step) {
        Segment s{
            bezier,
            {points[i], bezier ? points[i + 1] : POINTFIX{}, bezier ? points[i + 2] : POINTFIX{}}};
        f.segments.push_back(s);
        obj.cCurves += 1;
    }
    if (bezier)
        obj.fl |= PO_BEZIERS;
}

extern "C" {

PATHOBJ* WINAPI EngCreatePath() {
    return &registered(new EngPath)->obj;
}

void WINAPI EngDeletePath(PATHOBJ* path) {
    release(EngPathOf(path));
}

BOOL WINAPI PATHOBJ_bMoveTo(PATHOBJ* path, POINTFIX point) {
    EngPath* p = EngPathOf(path);
    if (!p)
        return FALSE;
    // A move straight after another move replaces the start point, so repeated moves do not pile
    // up empty figures.
    if (!p->figures.empty() && p->figures.back().segments.empty() && !p->figures.back().closed)
        p->figures.back().start = point;
    else
        p->figures.push_back({point, {}, false});
    return TRUE;
}

// Needs an earlier PATHOBJ_bMoveTo to give the starting point; a path without figures is refused.
BOOL WINAPI PATHOBJ_bPolyLineTo(PATHOBJ* path, POINTFIX* points, ULONG count) {
    EngPath* p = EngPathOf(path);
    if (!p || !points || p->figures.empty())
        return FALSE;
    p->Add(false, points, count);
    return TRUE;
}

BOOL WINAPI PATHOBJ_bPolyBezierTo(PATHOBJ* path, POINTFIX* points, ULONG count) {
    EngPath* p = EngPathOf(path);
    if (!p || !points || p->figures.empty() || count % 3 != 0)
        return FALSE;
    p->Add(true, points, count);
    return TRUE;
}

BOOL WINAPI PATHOBJ_bCloseFigure(PATHOBJ* path) {
    EngPath* p = EngPathOf(path);
    if (!p || p->figures.empty())
        return FALSE;
    // Only the flag is set and no closing line is stored; PATHOBJ_bEnum passes it on as
    // PD_CLOSEFIGURE.
    p->figures.back().closed = true;
    return TRUE;
}

// The position is kept in the path itself, so a path has one enumeration at a time and starting
// again rewinds it.
void WINAPI PATHOBJ_vEnumStart(PATHOBJ* path) {
    if (EngPath* p = EngPathOf(path)) {
        p->enumFigure = 0;
        p->enumSegment = 0;
    }
}

// One batch: the points of a run of segments of one kind inside a figure; the first batch of
// a figure starts with its start point.
BOOL WINAPI PATHOBJ_bEnum(PATHOBJ* path, PATHDATA* data) {
    // For a closed figure of two lines and one Bezier, the first call gives 3 points (start and
    // two line ends) with PD_BEGINSUBPATH and returns TRUE. The second gives 3 points with
    // PD_BEZIERS, PD_ENDSUBPATH and PD_CLOSEFIGURE and returns FALSE.
    EngPath* p = EngPathOf(path);
    if (!data)
        return FALSE;
    *data = {};
    if (!p || p->enumFigure >= p->figures.size())
        return FALSE;
    const EngPath::Figure& f = p->figures[p->enumFigure];
    p->batch.clear();
    size_t at = p->enumSegment;
    // Position 0 occurs only at the start of a figure, because a batch that stops inside one has
    // consumed at least one segment.
    if (at == 0) {
        data->flags |= PD_BEGINSUBPATH;
        p->batch.push_back(f.start);
    }
    if (at < f.segments.size()) {
        bool bezier = f.segments[at].bezier;
        if (bezier)
            data->flags |= PD_BEZIERS;
        while (at < f.segments.size() && f.segments[at].bezier == bezier) {
            const EngPath::Segment& s = f.segments[at];
            p->batch.insert(p->batch.end(), s.points, s.points + (bezier ? 3 : 1));
            ++at;
        }
    }
    if (at >= f.segments.size()) {
        data->flags |= PD_ENDSUBPATH | (f.closed ? PD_CLOSEFIGURE : 0);
        p->enumFigure += 1;
        p->enumSegment = 0;
    } else {
        p->enumSegment = at;
    }
    data->count = static_cast<ULONG>(p->batch.size());
    // The points belong to the path's batch buffer, which the next call refills, so the caller
    // must use or copy them before that.
    data->pptfx = p->batch.data();
    // FALSE comes together with the last batch, so the caller has to handle data before testing
    // the result; a count of 0 means there was no batch.
    return p->enumFigure < p->figures.size() ? TRUE : FALSE;
}

void WINAPI PATHOBJ_vGetBounds(PATHOBJ* path, RECTFX* bounds) {
    if (!bounds)
        return;
    *bounds = {};
    EngPath* p = EngPathOf(path);
    if (!p)
        return;
    // The first point sets the rectangle outright; otherwise the zeroed bounds would pull the
    // origin into every result.
    bool first = true;
    auto take = [&](POINTFIX pt) {
        if (first) {
            *bounds = {pt.x, pt.y, pt.x, pt.y};
            first = false;
            return;
        }
        bounds->xLeft = std::min(bounds->xLeft, pt.x);
        bounds->yTop = std::min(bounds->yTop, pt.y);
        bounds->xRight = std::max(bounds->xRight, pt.x);
        bounds->yBottom = std::max(bounds->yBottom, pt.y);
    };
    // Bezier control points are taken in too, so the bounds contain the curve but can be larger
    // than it.
    for (const auto& f : p->figures) {
        take(f.start);
        for (const auto& s : f.segments)
            for (int i = 0; i < (s.bezier ? 3 : 1); ++i)
                take(s.points[i]);
    }
}

// The unnamed arguments are ignored: rectangles come in stored order whatever order is asked for.
// The result is the full count, even when it is above limit, which caps each batch and not the
// total.
ULONG WINAPI CLIPOBJ_cEnumStart(CLIPOBJ* clip, BOOL, ULONG, ULONG, ULONG limit) {
    EngClip* c = clipOf(clip);
    if (!c)
        return 0;
    c->enumAt = 0;
    c->limit = limit;
    return static_cast<ULONG>(c->rects.size());
}

BOOL WINAPI CLIPOBJ_bEnum(CLIPOBJ* clip, ULONG size, ULONG* buffer) {
    EngClip* c = clipOf(clip);
    if (!c || !buffer || size < sizeof(ULONG))
        return FALSE;
    // The buffer holds a ULONG count followed by the rectangles. With 100 bytes, (100 - 4) / 16
    // gives room for 6, so 10 rectangles arrive as 6 with TRUE, then 4 with FALSE.
    size_t room = (size - sizeof(ULONG)) / sizeof(RECTL);
    if (c->limit)
        room = std::min<size_t>(room, c->limit);
    size_t n = std::min(room, c->rects.size() - c->enumAt);
    buffer[0] = static_cast<ULONG>(n);
    if (n)
        std::memcpy(buffer + 1, c->rects.data() + c->enumAt, n * sizeof(RECTL));
    c->enumAt += n;
    return c->enumAt < c->rects.size() ? TRUE : FALSE;
}

// Makes a new path that the caller frees with EngDeletePath. Each rectangle becomes its own closed
// figure, even where two touch.
PATHOBJ* WINAPI CLIPOBJ_ppoGetPath(CLIPOBJ* clip) {
    EngClip* c = clipOf(clip);
    if (!c || c->rects.empty())
        return nullptr;
    PATHOBJ* path = EngCreatePath();
    for (const RECTL& r : c->rects) {
        // Path points are fixed point with 4 fraction bits, hence the factor of 16: pixel 10
        // becomes 160.
        POINTFIX corners[3] = {{r.right * 16, r.top * 16},
                               {r.right * 16, r.bottom * 16},
                               {r.left * 16, r.bottom * 16}};
        PATHOBJ_bMoveTo(path, {r.left * 16, r.top * 16});
        PATHOBJ_bPolyLineTo(path, corners, 3);
        PATHOBJ_bCloseFigure(path);
    }
    return path;
}

ULONG WINAPI XFORMOBJ_iGetXform(XFORMOBJ* transform, XFORML* matrix) {
    if (!isLive(transform))
        return GX_IDENTITY;
    const XFORML& m = reinterpret_cast<EngXform*>(transform)->matrix;
    if (matrix)
        *matrix = m;
    // The tests run from the most general kind down, so a matrix that scales by 2 and also moves
    // is reported as GX_SCALE. A caller that needs the offset must read it from matrix.
    if (m.eM12 != 0 || m.eM21 != 0)
        return GX_GENERAL;
    if (m.eM11 != 1 || m.eM22 != 1)
        return GX_SCALE;
    return m.eDx != 0 || m.eDy != 0 ? GX_OFFSET : GX_IDENTITY;
}

// Called by the driver while it realises a brush. The memory is owned by the brush, and a new call
// frees the earlier block. It does not set pvRbrush; BRUSHOBJ_pvGetRbrush does so once the driver
// has succeeded.
PVOID WINAPI BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* brush, ULONG size) {
    EngBrush* b = EngBrushOf(brush);
    if (!b || size == 0 || size > 0x100000)
        return nullptr;
    // Whole 64-bit words keep the block aligned to 8 bytes, and the trailing () zeroes it: a size
    // of 20 gives 3 words, 24 bytes.
    b->realization.reset(new (std::nothrow) uint64_t[(size + 7) / 8]());
    return b->realization.get();
}

PVOID WINAPI BRUSHOBJ_pvGetRbrush(BRUSHOBJ* brush) {
    EngBrush* b = EngBrushOf(brush);
    if (!b)
        return nullptr;
    if (b->obj.pvRbrush || b->realizeTried)
        return b->obj.pvRbrush;
    // Set before the driver is called, so a failed realisation is not repeated and a nested call
    // returns at once instead of recursing.
    b->realizeTried = true;
    using RealizeFn = BOOL (*)(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG);
    RealizeFn realize = nullptr;
    SURFOBJ* target = nullptr;
    SURFOBJ* pattern = nullptr;
    {
        // The look-ups need engineMutex, but it is let go before the driver runs: it is not
        // recursive, and a callback into an engine function that takes it would hang.
        std::lock_guard<std::mutex> lock(engineMutex);
        if (b->device) {
            auto fn = b->device->functions.find(INDEX_DrvRealizeBrush);
            if (fn != b->device->functions.end())
                realize = reinterpret_cast<RealizeFn>(reinterpret_cast<void*>(fn->second));
            Surface* s = surfaceOf(b->device->surface);
            target = s ? &s->obj : nullptr;
        }
        Surface* p = b->pattern ? surfaceOf(b->pattern) : nullptr;
        pattern = p ? &p->obj : nullptr;
    }
    // A translation given with the brush comes first, then the hatch's two colours; otherwise the
    // driver gets null.
    XLATEOBJ* translation = b->translation    ? b->translation
                            : b->hatchColours ? &b->hatchColours->obj
                                              : nullptr;
    if (realize && target && realize(brush, target, pattern, nullptr, translation, b->hatch))
        b->obj.pvRbrush = b->realization.get();
    return b->obj.pvRbrush;
}

} // extern "C"

namespace qorv {

CLIPOBJ* EngineCreateClip(const std::vector<RECTL>& rects) {
    auto* c = new EngClip;
    // Rectangles without area are dropped first, so neither the bounds nor the choice of
    // complexity sees them.
    for (const RECTL& r : rects)
        if (r.right > r.left && r.bottom > r.top)
            c->rects.push_back(r);
    if (c->rects.empty()) {
        c->obj.iDComplexity = DC_TRIVIAL;
    } else {
        RECTL b = c->rects[0];
        std::vector<LONG> key;
        for (const RECTL& r : c->rects) {
            b = {std::min(b.left, r.left), std::min(b.top, r.top), std::max(b.right, r.right),
                 std::max(b.bottom, r.bottom)};
            key.insert(key.end(), {r.left, r.top, r.right, r.bottom});
        }
        c->obj.rclBounds = b;
        c->obj.iDComplexity = c->rects.size() == 1 ? DC_RECT : DC_COMPLEX;
        // The same rectangles in the same order get the same iUniq, even after an earlier clip was
        // deleted. Ids start at 1, and a clip without rectangles keeps 0. The lock must end with
        // this block, since registered takes it again below.
        std::lock_guard<std::mutex> lock(objectMutex);
        auto [it, added] = regionIds.try_emplace(std::move(key), 0);
        if (added)
            it->second = ++nextRegionId;
        c->obj.iUniq = it->second;
    }
    c->obj.iFComplexity = c->rects.size() > 1 ? 2 : c->obj.iDComplexity;
    return &registered(c)->obj;
}

void EngineDeleteClip(CLIPOBJ* clip) {
    release(clipOf(clip));
}

BRUSHOBJ* EngineCreateSolidBrush(ULONG color) {
    auto* b = new EngBrush;
    // Masked to 24 bits, a solid colour can never equal 0xFFFFFFFF, the value that marks a brush
    // the driver has to realise.
    b->obj.iSolidColor = color & 0xFFFFFF;
    b->foreground = color & 0xFFFFFF;
    return &registered(b)->obj;
}

BRUSHOBJ* EngineCreateHatchBrush(EngineDevice* device, ULONG style, ULONG foreground,
                                 ULONG background) {
    // Pattern brushes carry HS_DDI_MAX as their hatch, so a hatch style has to lie below it.
    if (style >= HS_DDI_MAX)
        return nullptr;
    auto* b = new EngBrush;
    b->obj.iSolidColor = 0xFFFFFFFF;
    b->device = device;
    b->hatch = style;
    b->foreground = foreground & 0xFFFFFF;
    b->background = background & 0xFFFFFF;
    // The hatch's translation: entry 0 the background, entry 1 the foreground.
    b->hatchColours =
        reinterpret_cast<EngXlate*>(EngineCreateXlate({b->background, b->foreground}, 0));
    return &registered(b)->obj;
}

// The pattern and translation are kept as given and EngineDeleteBrush releases neither, so the
// caller must keep them until the brush has been realised.
BRUSHOBJ* EngineCreatePatternBrush(EngineDevice* device, HSURF pattern, XLATEOBJ* translation) {
    if (!pattern)
        return nullptr;
    auto* b = new EngBrush;
    b->obj.iSolidColor = 0xFFFFFFFF;
    b->device = device;
    b->hatch = HS_DDI_MAX;
    b->pattern = pattern;
    b->translation = translation;
    return &registered(b)->obj;
}

void EngineDeleteBrush(BRUSHOBJ* brush) {
    EngBrush* b = EngBrushOf(brush);
    // The hatch's translation was made for this brush alone and goes first, while the brush that
    // points to it still exists.
    if (b && b->hatchColours)
        release(b->hatchColours);
    release(b);
}

XLATEOBJ* EngineCreateXlate(const std::vector<ULONG>& entries, FLONG flags) {
    auto* x = new EngXlate;
    x->entries = entries;
    x->obj.flXlate = (entries.empty() ? XO_TRIVIAL : XO_TABLE) | flags;
    x->obj.cEntries = static_cast<ULONG>(entries.size());
    // Points into the object's own copy of the entries, so that vector must not be resized
    // afterwards.
    x->obj.pulXlate = x->entries.empty() ? nullptr : x->entries.data();
    static ULONG nextId = 0;
    // One lock covers both the id and the insertion; calling registered here would lock the same
    // mutex twice.
    std::lock_guard<std::mutex> lock(objectMutex);
    x->obj.iUniq = ++nextId;
    liveObjects.insert(x);
    return &x->obj;
}

void EngineDeleteXlate(XLATEOBJ* translation) {
    // A pointer that is not live becomes null, which release ignores.
    release(isLive(translation) ? reinterpret_cast<EngXlate*>(translation) : nullptr);
}

XFORMOBJ* EngineCreateXform(const XFORML& matrix) {
    auto* x = new EngXform;
    x->matrix = matrix;
    return &registered(x)->obj;
}

void EngineDeleteXform(XFORMOBJ* transform) {
    release(isLive(transform) ? reinterpret_cast<EngXform*>(transform) : nullptr);
}

} // namespace qorv

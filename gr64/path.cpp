// Path records: the engine's path copied into one record of subpaths of lines and Beziers in
// 28.4 device coordinates, with the operation the device applies to it.
#include "gr64/draw.h"

#include "common/base/byte_order.h"

#include <cstring>
#include <vector>

namespace {

// Converts a GDI path into the byte layout the device reads, walking it twice: walk first checks
// and counts the batches, then SubpathWriter stores them in space sized from that count.
// GrPathToRecord makes one record in the stream and hands strokes of several subpaths with a
// closed one to GrPathToSubpathRecords, which makes a record for each. GrPathToOutline writes the
// same segments into a caller's buffer without a record header. The sizes in PathShape and the
// bytes SubpathWriter stores must change together, or writing would overrun the space.
constexpr uint32_t kPathHeader = 28;
// Records larger than this are refused: a stream reservation is a 32-bit size.
constexpr uint64_t kMaxPathRecord = 0x40000000;

// Counts segments, not points: a curve stands for three points, and the start point is in neither
// count.
struct Subpath {
    uint32_t lines = 0, curves = 0;
    bool closed = false;
    bool anyCurveSoFar = false; // a curve in this or an earlier subpath
};

// What a path holds, counted from its batches: the subpaths with their segments, and whether
// the batches are well formed. The record is sized from this, never from the engine's count.
struct PathShape {
    std::vector<Subpath> subpaths;
    bool boundary = false; // more than one subpath
    bool malformed = false;
    bool empty = false;

    uint64_t Bytes() const {
        uint64_t n = 0;
        for (const Subpath& s : subpaths)
            n += 12 + 12 * uint64_t{s.lines} + 28 * uint64_t{s.curves};
        return n;
    }
    // The same layout in 32-bit words, plus one when there are several subpaths. Two subpaths of
    // two lines each give 9 + 9 + 1 = 19.
    uint32_t SizeFigure() const {
        uint64_t n = 0;
        for (const Subpath& s : subpaths)
            n += 3 * uint64_t{s.lines} + 7 * uint64_t{s.curves} + 3;
        return static_cast<uint32_t>(n + (subpaths.size() > 1 ? 1 : 0));
    }
    // The flag carries forward from subpath to subpath, so the last one answers for the whole
    // path.
    bool AnyCurve() const { return !subpaths.empty() && subpaths.back().anyCurveSoFar; }
    bool AnyClosed() const {
        for (const Subpath& s : subpaths)
            if (s.closed)
                return true;
        return false;
    }
};

// Walks the path's batches once; `visit` sees each batch after it was checked.
template <class Visit> PathShape walk(PATHOBJ* path, Visit visit) {
    PathShape shape;
    // Restarts the enumeration, which is what lets callers walk the same path a second time.
    PATHOBJ_vEnumStart(path);
    bool open = false;
    bool first = true;
    bool curveSeen = false;
    for (;;) {
        PATHDATA data{};
        BOOL more = PATHOBJ_bEnum(path, &data);
        if (first && !more && !(data.flags & PD_ENDSUBPATH) && data.count == 0) {
            shape.empty = true;
            return shape;
        }
        first = false;
        ULONG count = data.count;
        if (count > 0 && !data.pptfx) {
            shape.malformed = true;
            return shape;
        }
        bool begins = (data.flags & PD_BEGINSUBPATH) != 0;
        if (begins) {
            // A subpath may begin only after the previous one ended, and needs at least its start
            // point.
            if (open || count == 0) {
                shape.malformed = true;
                return shape;
            }
            shape.subpaths.push_back({});
            open = true;
        } else if (!open) {
            shape.malformed = true;
            return shape;
        }
        Subpath& s = shape.subpaths.back();
        // The start point is no segment. A beginning Bezier batch of 7 points holds 6 / 3 = 2
        // curves, while one of 8 leaves 7 and is refused.
        ULONG points = begins ? count - 1 : count;
        if (data.flags & PD_BEZIERS) {
            if (points % 3 != 0) {
                shape.malformed = true;
                return shape;
            }
            s.curves += points / 3;
            if (points)
                curveSeen = true;
        } else {
            s.lines += points;
        }
        s.anyCurveSoFar = curveSeen;
        if (data.flags & PD_CLOSEFIGURE)
            s.closed = true;
        visit(data, begins);
        if (data.flags & PD_ENDSUBPATH) {
            open = false;
            // Set only when a batch follows the end of a subpath, so a path with a single subpath
            // does not get it.
            if (more)
                shape.boundary = true;
        }
        // The enumerator returns FALSE together with the last batch, so the loop ends only after
        // that batch is handled.
        if (!more)
            break;
    }
    if (shape.subpaths.empty())
        shape.empty = true;
    return shape;
}

// Moves the caller's position on by 8 bytes. Negative coordinates keep their two's complement
// bits.
void putPoint(BYTE*& at, POINTFIX p, FIX dx, FIX dy) {
    StoreLe32(at, static_cast<uint32_t>(p.x + dx));
    StoreLe32(at + 4, static_cast<uint32_t>(p.y + dy));
    at += 8;
}

// Writes one batch's segments at `at`: a subpath's head {count, start} when it begins; the
// segment count is filled in when the subpath ends. Returns the position after.
struct SubpathWriter {
    BYTE* at;
    BYTE* head = nullptr;
    uint32_t segments = 0;
    FIX dx = 0, dy = 0;

    void Batch(const PATHDATA& data, bool begins) {
        const POINTFIX* p = data.pptfx;
        ULONG n = data.count;
        if (begins) {
            // The count's place is skipped and remembered, as the total is known only at the
            // subpath's end. Three points in one line batch give 4 + 8 + 2 * 12 = 36 bytes and a
            // count of 2.
            head = at;
            segments = 0;
            at += 4;
            putPoint(at, p[0], dx, dy);
            ++p;
            --n;
        }
        if (data.flags & PD_BEZIERS) {
            for (ULONG i = 0; i + 3 <= n; i += 3) {
                StoreLe32(at, 1);
                at += 4;
                for (int k = 0; k < 3; ++k)
                    putPoint(at, p[i + k], dx, dy);
                ++segments;
            }
        } else {
            for (ULONG i = 0; i < n; ++i) {
                StoreLe32(at, 0);
                at += 4;
                putPoint(at, p[i], dx, dy);
                ++segments;
            }
        }
        if ((data.flags & PD_ENDSUBPATH) && head)
            StoreLe32(head, segments);
    }
};

void putHeader(BYTE* r, bool curves, BYTE operation, uint32_t length, const RECTFX& b,
               uint32_t sizeFigure) {
    std::memset(r, 0, kPathHeader);
    r[0] = curves ? kRecPathCurves : kRecPathLines;
    r[2] = operation;
    StoreLe32(r + 4, length);
    // The bounds lose their four fraction bits and become whole pixels, rounded down: 37 (2.3125)
    // is stored as 2.
    StoreLe32(r + 8, static_cast<uint32_t>(b.xLeft >> 4));
    StoreLe32(r + 12, static_cast<uint32_t>(b.yTop >> 4));
    StoreLe32(r + 16, static_cast<uint32_t>(b.xRight >> 4));
    StoreLe32(r + 20, static_cast<uint32_t>(b.yBottom >> 4));
    StoreLe32(r + 24, sizeFigure);
}

} // namespace

// Returns the record inside the stream, or null with nothing reserved when the path is missing,
// empty, malformed or too large.
BYTE* GrPathToRecord(Pdev* pdev, PATHOBJ* path, BYTE operation) {
    if (!path)
        return nullptr;
    PathShape shape = walk(path, [](const PATHDATA&, bool) {});
    if (shape.empty || shape.malformed)
        return nullptr;
    if (operation == kPathStroke && shape.subpaths.size() > 1 && shape.AnyClosed())
        return GrPathToSubpathRecords(pdev, path, operation);
    // Rounds up to a multiple of 4. One subpath of two lines gives 28 + 36 = 64, which stays 64.
    uint64_t length = (kPathHeader + shape.Bytes() + 3) & ~uint64_t{3};
    if (length > kMaxPathRecord)
        return nullptr;
    BYTE* record = GrStreamReserve(&pdev->stream, static_cast<uint32_t>(length));
    if (!record)
        return nullptr;
    std::memset(record, 0, length);
    SubpathWriter writer{record + kPathHeader};
    walk(path, [&](const PATHDATA& data, bool begins) { writer.Batch(data, begins); });
    RECTFX bounds{};
    PATHOBJ_vGetBounds(path, &bounds);
    // Bit 0x10 marks several subpaths and bit 0x08 at least one closed figure, both added to the
    // caller's operation.
    BYTE op =
        static_cast<BYTE>(operation | (shape.boundary ? 0x10 : 0) | (shape.AnyClosed() ? 0x08 : 0));
    putHeader(record, shape.AnyCurve(), op, static_cast<uint32_t>(length), bounds,
              shape.SizeFigure());
    return record;
}

// Returns the first of the adjoining records; the length stored in each leads to the next.
BYTE* GrPathToSubpathRecords(Pdev* pdev, PATHOBJ* path, BYTE operation) {
    if (!path)
        return nullptr;
    PathShape shape = walk(path, [](const PATHDATA&, bool) {});
    if (shape.empty || shape.malformed)
        return nullptr;
    RECTFX bounds{};
    PATHOBJ_vGetBounds(path, &bounds);
    // The records follow one another in one reservation, so a failure leaves nothing behind.
    std::vector<uint64_t> lengths;
    uint64_t total = 0;
    for (const Subpath& s : shape.subpaths) {
        lengths.push_back(
            (kPathHeader + 12 + 12 * uint64_t{s.lines} + 28 * uint64_t{s.curves} + 3) &
            ~uint64_t{3});
        total += lengths.back();
    }
    if (total > kMaxPathRecord)
        return nullptr;
    BYTE* block = GrStreamReserve(&pdev->stream, static_cast<uint32_t>(total));
    if (!block)
        return nullptr;
    std::memset(block, 0, total);
    std::vector<BYTE*> records;
    BYTE* r = block;
    for (size_t i = 0; i < shape.subpaths.size(); ++i) {
        const Subpath& s = shape.subpaths[i];
        // Each header carries the bounds of the whole path, but the closed bit and size of its own
        // subpath. A subpath of lines that follows a curved one is still marked as curves.
        putHeader(r, s.anyCurveSoFar, static_cast<BYTE>(operation | (s.closed ? 0x08 : 0)),
                  static_cast<uint32_t>(lengths[i]), bounds, 3 * s.lines + 7 * s.curves + 3);
        records.push_back(r);
        r += lengths[i];
    }
    size_t index = 0;
    // Starting from null works because walk refuses a path whose first batch does not begin a
    // subpath, so the position is set before the first write.
    SubpathWriter writer{nullptr};
    walk(path, [&](const PATHDATA& data, bool begins) {
        if (begins)
            writer.at = records[index++] + kPathHeader;
        writer.Batch(data, begins);
    });
    return records.front();
}

// Returns the bytes used, or 0 on failure, with `closed` already cleared. The offsets are added to
// each point in the path's own 28.4 units.
uint32_t GrPathToOutline(Pdev*, PATHOBJ* path, int* closed, BYTE* buffer, uint32_t capacity, FIX dx,
                         FIX dy) {
    if (closed)
        *closed = 0;
    if (!path || !buffer)
        return 0;
    PathShape shape = walk(path, [](const PATHDATA&, bool) {});
    if (shape.empty || shape.malformed)
        return 0;
    // Four bytes hold the size figure in front of the segments. A subpath of two lines needs 4 +
    // 36 = 40, so a capacity of 39 returns 0 and leaves the buffer untouched.
    uint64_t used = (4 + shape.Bytes() + 3) & ~uint64_t{3};
    if (used > capacity)
        return 0;
    std::memset(buffer, 0, used);
    StoreLe32(buffer, shape.SizeFigure());
    SubpathWriter writer{buffer + 4, nullptr, 0, dx, dy};
    walk(path, [&](const PATHDATA& data, bool begins) { writer.Batch(data, begins); });
    if (closed)
        *closed = shape.AnyClosed() ? 1 : 0;
    return static_cast<uint32_t>(used);
}

// Page images of a job stream: the records of each page replayed on a 24-bit engine bitmap.
// Fills and strokes take the brush and pen the attribute records set, under their raster
// operation; clips, span lists, images and text as their records give them.
#include "host/decode/page_render.h"
#include "host/host_files.h"

#include "host/decode/job_decode.h"
#include "host/decode/text_render.h"
#include "qorv/engine.h"
#include "win/winddi.h"
#include "qorv/draw_libs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

using qorv::Cairo;

namespace {

constexpr auto* u16 = &JobLe16;
constexpr auto* u32 = &JobLe32;
constexpr auto* i32 = &JobLe32s;

// A colour of a record (red, green, blue) in the device's format (0x00RRGGBB).
uint32_t colourAt(const uint8_t* p) {
    // The top byte stays zero: bytes 12, 34, 56 in hex give 0x00123456.
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

// The ROP3 of a fill: the device draws the brush where the raster operation names the source;
// 0x00 and 0xFF paint the colour the record carries.
uint8_t fillRop(uint8_t rop) {
    if (rop == 0x00 || rop == 0xFF)
        return 0xF0;
    // A ROP3 is a truth table whose bit index is pattern * 4 + source * 2 + destination. Each
    // result bit is read from the entry where the source equals the pattern, so the source drops
    // out. For 0xCC (copy source) entries 6 and 7 are set and 0 and 1 clear, which gives 0xF0
    // (copy pattern); 0x88 (source and destination) gives 0xA0.
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i) {
        int p = i >> 2 & 1, d = i & 1;
        if (rop >> (p << 2 | p << 1 | d) & 1)
            r = static_cast<uint8_t>(r | 1 << i);
    }
    return r;
}

// A pattern-and-destination ROP3 as a binary raster operation (1-16).
uint32_t mixOf(uint8_t rop3) {
    // Reads entries 0, 1, 4 and 5 of the table, those with the source at 0, so the ROP3 must not
    // depend on the source; callers pass the result of fillRop for that reason. 0xF0 has bits 4
    // and 5 set, so t is 12 and the mix 13 (copy pen); 0xA0 gives 9 (pen and destination).
    uint32_t t = 0;
    for (int j = 0; j < 4; ++j)
        if (rop3 >> ((j >> 1) << 2 | (j & 1)) & 1)
            t |= 1u << j;
    return t + 1;
}

} // namespace

// A page being drawn: the engine bitmap and the attributes the records set.
class PageCanvas {
  public:
    PageCanvas(int width, int height) : width_(width), height_(height) {
        // The row width of 0 leaves the stride to the engine, so pixel access must go through
        // lDelta. If the bitmap cannot be made or locked, canvas_ stays null, and the caller has
        // to test Ok() before sending records.
        HBITMAP b = EngCreateBitmap({width, height}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
        handle_ = reinterpret_cast<HSURF>(b);
        canvas_ = handle_ ? EngLockSurface(handle_) : nullptr;
        if (canvas_) {
            RECTL all{0, 0, width, height};
            EngEraseSurface(canvas_, &all, 0xFFFFFFFF);
        }
    }
    ~PageCanvas() {
        // The clip, brush and tile are separate engine objects that this class owns, so they are
        // released here along with the page bitmap.
        SetClip(nullptr);
        dropBrush();
        if (handle_)
            EngDeleteSurface(handle_);
    }
    bool Ok() const { return canvas_ != nullptr; }

    // The first byte is the record type. Attribute records merely change state that later drawing
    // records read, so record order matters, and each attribute holds until it is set again. Types
    // without a case are ignored.
    void Record(const uint8_t* p, uint32_t n) {
        switch (p[0]) {
        case 48: {
            fg_ = colourAt(p + 4);
            // The optional colours are packed without gaps, so the pen colour's place depends on
            // the background flag: with 0x10 alone it is at byte 7, with 0x18 the background is at
            // 7 and the pen at 10.
            size_t k = 7;
            if (p[2] & 0x08) {
                bg_ = colourAt(p + k);
                k += 3;
            }
            if (p[2] & 0x10)
                pen_ = colourAt(p + k);
            break;
        }
        case 49:
            rop_ = p[1];
            break;
        case 50:
            bkMode_ = p[1];
            break;
        case 51:
            // A width or dash unit of 0 is raised to 1, so a stroke has some width and its dashes
            // some length.
            penWidth_ = std::max<uint32_t>(u16(p + 2), 1);
            dashMask_ = u32(p + 4);
            dashUnit_ = std::max<uint32_t>(p[1], 1);
            break;
        case 53:
            cap_ = p[1];
            break;
        case 54:
            join_ = p[1];
            miter_ = u32(p + 4);
            break;
        case 55:
            SetClip(nullptr);
            break;
        case 64:
            setBrush(p);
            break;
        case 16:
            rectangle(p);
            break;
        case 17:
        case 18:
            path(p, n);
            break;
        case 19:
            spans(p, n);
            break;
        case 32:
            image(p);
            break;
        case 80:
        case 81:
        case 82:
        case 83:
        case 84:
        case 85:
        case 86:
        case 87:
            // Text gets the clip and foreground colour in force at this record; the brush and
            // raster operation are not passed on.
            text_.Record(p, n, canvas_, clip_, fg_);
            break;
        default:
            break;
        }
    }

    // Copies the page into tightly packed red, green, blue rows. The engine bitmap keeps blue
    // first and may pad its rows, hence the swapped indexes and the step by lDelta.
    PageImage Image() const {
        PageImage out;
        out.width = width_;
        out.height = height_;
        out.rgb.resize(size_t(width_) * height_ * 3);
        for (int y = 0; y < height_; ++y) {
            const auto* row = static_cast<const uint8_t*>(canvas_->pvScan0) + y * canvas_->lDelta;
            uint8_t* o = out.rgb.data() + size_t(y) * width_ * 3;
            for (int x = 0; x < width_; ++x) {
                o[3 * x] = row[3 * x + 2];
                o[3 * x + 1] = row[3 * x + 1];
                o[3 * x + 2] = row[3 * x];
            }
        }
        return out;
    }

  private:
    // Takes ownership of the new clip and deletes the old one, so a clip that is already held must
    // not be passed in again. Null removes clipping.
    void SetClip(CLIPOBJ* clip) {
        if (clip_)
            qorv::EngineDeleteClip(clip_);
        clip_ = clip;
    }

    // The pattern brush goes first because it was made from the translation and the tile. The
    // pointers are cleared so that a second call, such as the destructor's, deletes nothing twice.
    void dropBrush() {
        if (patternBrush_)
            qorv::EngineDeleteBrush(patternBrush_);
        if (tileXlate_)
            qorv::EngineDeleteXlate(tileXlate_);
        if (tile_)
            EngDeleteSurface(tile_);
        patternBrush_ = nullptr;
        tileXlate_ = nullptr;
        tile_ = nullptr;
    }

    // A brush record replaces the earlier tile even when it carries no pattern; with bit 0x80
    // clear, fills go back to the solid foreground colour.
    void setBrush(const uint8_t* p) {
        dropBrush();
        pattern_ = (p[1] & 0x80) != 0;
        if (!pattern_)
            return;
        bool deep = p[1] & 0x01;
        // An edge of 0 stands for 32.
        LONG edge = p[2] ? p[2] : 32;
        uint32_t count = u16(p + 4);
        HBITMAP b =
            EngCreateBitmap({edge, edge}, 0, deep ? BMF_24BPP : BMF_1BPP, BMF_TOPDOWN, nullptr);
        tile_ = reinterpret_cast<HSURF>(b);
        SURFOBJ* s = tile_ ? EngLockSurface(tile_) : nullptr;
        if (!s)
            return;
        // Rows in the record are packed without padding, unlike the bitmap's, so they are copied
        // one by one. The loop stops at the last row that fits in `count`: a 32-dot tile at one
        // bit has 4 bytes a row, so 128 bytes fill it and 64 bytes fill 16 rows.
        uint32_t rowBytes = deep ? 3 * edge : edge / 8;
        for (LONG y = 0; y < edge && (y + 1) * rowBytes <= count; ++y)
            std::memcpy(static_cast<uint8_t*>(s->pvScan0) + y * s->lDelta, p + 6 + y * rowBytes,
                        rowBytes);
        tileDeep_ = deep;
        tileSurface_ = s;
    }

    // The brush of a fill: a pattern's tile in the current colours, else the fill colour.
    BRUSHOBJ* fillBrush(BRUSHOBJ** solid) {
        // A pattern brush stays owned by the canvas, while a solid one is also handed back through
        // *solid, which tells the caller to delete it after the fill. If no tile could be made,
        // the solid colour is used instead.
        if (pattern_ && tile_) {
            if (!tileDeep_) {
                if (tileXlate_)
                    qorv::EngineDeleteXlate(tileXlate_);
                // Built anew for each fill, since a colour record may have come after the brush
                // record. Tile bits of 0 take the background colour, bits of 1 the foreground.
                tileXlate_ = qorv::EngineCreateXlate({bg_, fg_}, 0);
            }
            if (patternBrush_)
                qorv::EngineDeleteBrush(patternBrush_);
            patternBrush_ =
                qorv::EngineCreatePatternBrush(nullptr, tile_, tileDeep_ ? nullptr : tileXlate_);
            return patternBrush_;
        }
        *solid = qorv::EngineCreateSolidBrush(fg_);
        return *solid;
    }

    void rectangle(const uint8_t* p) {
        RECTL r{i32(p + 8), i32(p + 12), i32(p + 16), i32(p + 20)};
        // Operation 5 makes the rectangle the new clip, replacing the old one rather than
        // intersecting with it. Operation 1 fills, and other values draw nothing.
        if (p[2] == 5) {
            SetClip(qorv::EngineCreateClip({r}));
            return;
        }
        if (p[2] != 1)
            return;
        fillRect(r, clip_);
    }

    // The clip is a parameter because span lists fill through a region of their own instead of
    // clip_.
    void fillRect(RECTL r, CLIPOBJ* clip) {
        BRUSHOBJ* solid = nullptr;
        BRUSHOBJ* brush = fillBrush(&solid);
        uint8_t rop = fillRop(rop_);
        // EngBitBlt takes a ROP4, one ROP3 each for the set and clear bits of a mask. There is no
        // mask, so both bytes are the same: 0xF0 becomes 0xF0F0.
        EngBitBlt(canvas_, nullptr, nullptr, clip, nullptr, &r, nullptr, nullptr, brush, nullptr,
                  rop | rop << 8);
        if (solid)
            qorv::EngineDeleteBrush(solid);
    }

    PATHOBJ* pathOf(const PathSummary& s, LONG dx, LONG dy) {
        // The offsets are whole pixels and path points are 28.4 fixed point, so an origin of 10
        // pixels becomes a shift of -160.
        return EnginePathOfSummary(s, -dx * 16, -dy * 16);
    }

    void path(const uint8_t* p, uint32_t n) {
        PathSummary s;
        // A path that does not read is left out, and the rest of the page is still drawn.
        if (!ReadPath(p, n, &s).empty())
            return;
        // The low three bits choose the operation: 0 strokes, 1 and 2 fill, 3 and 4 fill and then
        // stroke, 5 clips. Of the fills, 2 and 4 use the winding rule, 1 and 3 the alternate rule.
        int op = p[2] & 7;
        if (op == 5) {
            clipPath(s, RECTL{i32(p + 8), i32(p + 12), i32(p + 16), i32(p + 20)});
            return;
        }
        PATHOBJ* path = pathOf(s, 0, 0);
        if (op == 1 || op == 2 || op == 3 || op == 4) {
            BRUSHOBJ* solid = nullptr;
            BRUSHOBJ* brush = fillBrush(&solid);
            EngFillPath(canvas_, path, clip_, brush, nullptr, mixOf(fillRop(rop_)),
                        op == 2 || op == 4 ? FP_WINDINGMODE : FP_ALTERNATEMODE);
            if (solid)
                qorv::EngineDeleteBrush(solid);
        }
        if (op == 0 || op == 3 || op == 4) {
            // Strokes of open subpaths: the path again without the closing sides.
            EngDeletePath(path);
            path = EngCreatePath();
            for (const auto& sub : s.subpaths) {
                PATHOBJ_bMoveTo(path, {sub.start.x, sub.start.y});
                for (const auto& seg : sub.segments) {
                    // Three points are copied for a line too, but the count of 1 passed below
                    // means the engine reads just the first.
                    POINTFIX pts[3] = {{seg.points[0].x, seg.points[0].y},
                                       {seg.points[1].x, seg.points[1].y},
                                       {seg.points[2].x, seg.points[2].y}};
                    if (seg.curve)
                        PATHOBJ_bPolyBezierTo(path, pts, 3);
                    else
                        PATHOBJ_bPolyLineTo(path, pts, 1);
                }
                // Bit 0x08 asks for closed figures. A plain stroke honours it for a single subpath
                // and leaves several subpaths open; a fill with stroke closes each of them.
                if (p[2] & 0x08 && (s.subpaths.size() == 1 || op != 0))
                    PATHOBJ_bCloseFigure(path);
            }
            // A plain stroke is painted in the foreground colour; the separate pen colour applies
            // when the same record also fills.
            stroke(path, op == 0 ? fg_ : pen_);
        }
        EngDeletePath(path);
    }

    void stroke(PATHOBJ* path, uint32_t colour) {
        LINEATTRS la{};
        la.fl = LA_GEOMETRIC;
        la.elWidth.e = static_cast<float>(penWidth_);
        la.iEndCap = cap_ == 1 ? ENDCAP_BUTT : cap_ == 2 ? ENDCAP_SQUARE : ENDCAP_ROUND;
        la.iJoin = join_ == 1 ? JOIN_BEVEL : join_ == 2 ? JOIN_MITER : JOIN_ROUND;
        // The limit is in 1/256 units: the default of 2560 is 10.0.
        la.eMiterLimit = miter_ / 256.0f;
        std::vector<FLOAT_LONG> dashes;
        // A mask of all ones needs no dash array, and a mask of 0 is drawn solid as well.
        if (dashMask_ != 0xFFFFFFFF && dashMask_ != 0) {
            // Turns the mask, read from bit 31 down, into alternating dash and gap lengths. The
            // array has to begin with a dash, so a mask whose top bit is clear gets a first dash
            // of length 0. 0xFF00FF00 with a unit of 2 gives 16, 16, 16, 16; 0x0000FFFF with a
            // unit of 1 gives 0, 16, 16.
            int bit = 31;
            bool on = true;
            while (bit >= 0) {
                int run = 0;
                while (bit >= 0 && ((dashMask_ >> bit & 1) != 0) == on) {
                    ++run;
                    --bit;
                }
                FLOAT_LONG e{};
                e.e = static_cast<float>(run * dashUnit_);
                dashes.push_back(e);
                on = !on;
            }
            // A mask that ends in a dash leaves an odd count, and dashes and gaps would swap at
            // each repeat. A gap of 0 evens it out: 0, 16, 16 becomes 0, 16, 16, 0.
            if (dashes.size() % 2) {
                FLOAT_LONG e{};
                dashes.push_back(e);
            }
            la.cstyle = static_cast<ULONG>(dashes.size());
            // Points into the vector, which therefore has to live, unchanged, until EngStrokePath
            // returns.
            la.pstyle = dashes.data();
        }
        BRUSHOBJ* brush = qorv::EngineCreateSolidBrush(colour);
        EngStrokePath(canvas_, path, clip_, nullptr, brush, nullptr, &la, mixOf(fillRop(rop_)));
        qorv::EngineDeleteBrush(brush);
    }

    // A clip path as the rectangles of the pixels it covers.
    void clipPath(const PathSummary& s, RECTL bounds) {
        // The box is widened by a pixel on each side, then cut to the page, which also bounds the
        // size of the mask.
        bounds.left = std::max<LONG>(bounds.left - 1, 0);
        bounds.top = std::max<LONG>(bounds.top - 1, 0);
        bounds.right = std::min<LONG>(bounds.right + 1, width_);
        bounds.bottom = std::min<LONG>(bounds.bottom + 1, height_);
        LONG w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
        std::vector<RECTL> rects;
        if (w > 0 && h > 0) {
            HBITMAP b = EngCreateBitmap({w, h}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
            SURFOBJ* mask = b ? EngLockSurface(reinterpret_cast<HSURF>(b)) : nullptr;
            if (mask) {
                // The mask covers just the box, so the path is moved to make the box's corner its
                // origin.
                PATHOBJ* path = pathOf(s, bounds.left, bounds.top);
                // Colour 1 is a set bit on the one-bit mask, and mix 13 below copies it whatever
                // was there.
                BRUSHOBJ* white = qorv::EngineCreateSolidBrush(1);
                EngFillPath(mask, path, nullptr, white, nullptr, 13, FP_WINDINGMODE);
                qorv::EngineDeleteBrush(white);
                EngDeletePath(path);
                for (LONG y = 0; y < h; ++y) {
                    const auto* row = static_cast<const uint8_t*>(mask->pvScan0) + y * mask->lDelta;
                    LONG x = 0;
                    while (x < w) {
                        // Pixels run from the high bit of each byte. Each run of set bits becomes
                        // a rectangle one row high, with its right edge excluded: a first byte of
                        // 0x3C with bounds.left at 100 gives 102 to 106.
                        while (x < w && !(row[x / 8] >> (7 - x % 8) & 1))
                            ++x;
                        LONG start = x;
                        while (x < w && (row[x / 8] >> (7 - x % 8) & 1))
                            ++x;
                        if (x > start)
                            rects.push_back({bounds.left + start, bounds.top + y, bounds.left + x,
                                             bounds.top + y + 1});
                    }
                }
                EngDeleteSurface(reinterpret_cast<HSURF>(b));
            }
        }
        // A path off the page, one that covers no pixel and a mask that could not be made all
        // arrive here, so later drawing is hidden instead of left unclipped.
        if (rects.empty())
            rects.push_back({0, 0, 0, 0}); // nothing visible
        SetClip(qorv::EngineCreateClip(rects));
        if (clip_->iDComplexity == DC_TRIVIAL) {
            // An empty region clips everything: a rectangle outside the page.
            SetClip(qorv::EngineCreateClip({{-2, -2, -1, -1}}));
        }
    }

    void spans(const uint8_t* p, uint32_t n) {
        SpanList list;
        if (!ReadSpans(p, n, &list).empty())
            return;
        // A span list may extend over several records: 0x02 starts a new list, records without
        // flags add to it, and 0x08 paints what has gathered and empties it.
        if (p[2] & 0x02)
            spanRects_.clear();
        // Both ends of a span are included but a rectangle excludes its right and bottom edges,
        // hence the + 1: y 5 from 10 to 10 becomes {10, 5, 11, 6}, a single pixel.
        for (const auto& s : list.spans)
            spanRects_.push_back({s.left, s.y, s.right + 1, s.y + 1});
        if (p[2] & 0x08) {
            CLIPOBJ* region = qorv::EngineCreateClip(spanRects_);
            // An empty list gives a trivial region, which would not limit the fill, and the whole
            // rectangle would be painted; it is skipped instead.
            if (region->iDComplexity != DC_TRIVIAL)
                fillRect({i32(p + 8), i32(p + 12), i32(p + 16), i32(p + 20)}, region);
            qorv::EngineDeleteClip(region);
            spanRects_.clear();
        }
    }

    void image(const uint8_t* p) {
        uint32_t depth = p[2] & 0x0F;
        bool gray = p[2] & 0x10;
        bool palette = !(p[2] & 0x20);
        ULONG format = depth == 0   ? BMF_1BPP
                       : depth == 1 ? BMF_4BPP
                       : depth == 2 ? BMF_8BPP
                                    : BMF_24BPP;
        uint32_t bits = depth == 0 ? 1 : depth == 1 ? 4 : depth == 2 ? 8 : 24;
        // 24-bit images have no palette, whatever the flag says.
        uint32_t entries = !palette ? 0 : depth == 0 ? 2 : depth == 1 ? 16 : depth == 2 ? 256 : 0;
        LONG W = i32(p + 32), H = i32(p + 36);
        if (W <= 0 || H <= 0)
            return;
        // Rows are padded to four bytes. At a width of 35, one-bit rows take 8 bytes and gray
        // rows, a byte per pixel, take 36. The same figure is given to the bitmap and used to step
        // through the record.
        uint64_t rowBytes =
            gray ? (uint64_t(W) + 3) & ~uint64_t{3} : (uint64_t(W) * bits + 31) / 32 * 4;
        HBITMAP b =
            EngCreateBitmap({W, H}, static_cast<LONG>(rowBytes), format, BMF_TOPDOWN, nullptr);
        SURFOBJ* s = b ? EngLockSurface(reinterpret_cast<HSURF>(b)) : nullptr;
        if (!s)
            return;
        // The rows follow the 56-byte header and the palette of 3 bytes an entry, so with 256
        // entries they start at byte 824.
        const uint8_t* rows = p + 56 + 3 * entries;
        for (LONG y = 0; y < H; ++y)
            std::memcpy(static_cast<uint8_t*>(s->pvScan0) + y * s->lDelta, rows + y * rowBytes,
                        rowBytes);
        std::vector<ULONG> table;
        // Palette entries are blue, green, red.
        for (uint32_t i = 0; i < entries; ++i) {
            const uint8_t* e = p + 56 + 3 * i;
            table.push_back(uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0]);
        }
        XLATEOBJ* xlate = entries ? qorv::EngineCreateXlate(table, 0) : nullptr;
        RECTL dest{i32(p + 40), i32(p + 44), i32(p + 40) + i32(p + 48), i32(p + 44) + i32(p + 52)};
        LONG sx = i32(p + 24), sy = i32(p + 28);
        // Without flag 0x80, everything from the source origin to the image's far corner is scaled
        // onto the destination. With it, the source takes the destination's size, cut at the image
        // edge: origin 10 and a destination 50 wide read columns 10 to 60 of an 80-wide image.
        RECTL src{sx, sy, W, H};
        if (p[2] & 0x80)
            src = {sx, sy, std::min<LONG>(sx + dest.right - dest.left, W),
                   std::min<LONG>(sy + dest.bottom - dest.top, H)};
        // A raster operation that reads the pattern takes the fill's brush (a stencil painted
        // in a colour).
        BRUSHOBJ* solid = nullptr;
        // The high half of a ROP3 holds the results for a pattern bit of 1 and the low half those
        // for 0, so the pattern matters just when the halves differ. 0xCC has equal halves and
        // needs no brush; 0xB8 needs one.
        BRUSHOBJ* brush = ((rop_ ^ rop_ >> 4) & 0x0F) != 0 ? fillBrush(&solid) : nullptr;
        // The raster operation is passed as it stands, without fillRop, because here there is a
        // real source.
        EngStretchBltROP(canvas_, s, nullptr, clip_, xlate, nullptr, nullptr, &dest, &src, nullptr,
                         COLORONCOLOR, brush, rop_ | rop_ << 8);
        if (solid)
            qorv::EngineDeleteBrush(solid);
        if (xlate)
            qorv::EngineDeleteXlate(xlate);
        EngDeleteSurface(reinterpret_cast<HSURF>(b));
    }

    int width_, height_;
    HSURF handle_ = nullptr;
    SURFOBJ* canvas_ = nullptr;
    uint32_t fg_ = 0, bg_ = 0xFFFFFF, pen_ = 0;
    int bkMode_ = 2;
    // 0xCC copies the source, which fillRop turns into painting the brush, so fills are opaque
    // until a record says otherwise.
    uint8_t rop_ = 0xCC;
    uint32_t penWidth_ = 1, dashMask_ = 0xFFFFFFFF, dashUnit_ = 1, cap_ = 0, join_ = 0,
             miter_ = 2560;
    bool pattern_ = false, tileDeep_ = false;
    HSURF tile_ = nullptr;
    SURFOBJ* tileSurface_ = nullptr;
    XLATEOBJ* tileXlate_ = nullptr;
    BRUSHOBJ* patternBrush_ = nullptr;
    CLIPOBJ* clip_ = nullptr;
    // Kept between records until a span list is painted or a new one begins.
    std::vector<RECTL> spanRects_;
    TextPainter text_;
};

// The offsets are added to the points as they are, so they must be in 28.4 units too. The caller
// owns the returned path and frees it with EngDeletePath.
PATHOBJ* EnginePathOfSummary(const PathSummary& s, FIX dx, FIX dy) {
    PATHOBJ* path = EngCreatePath();
    auto fix = [&](PathSummary::Point q) { return POINTFIX{q.x + dx, q.y + dy}; };
    for (const auto& sub : s.subpaths) {
        PATHOBJ_bMoveTo(path, fix(sub.start));
        for (const auto& seg : sub.segments) {
            POINTFIX pts[3] = {fix(seg.points[0]), fix(seg.points[1]), fix(seg.points[2])};
            if (seg.curve)
                PATHOBJ_bPolyBezierTo(path, pts, 3);
            else
                PATHOBJ_bPolyLineTo(path, pts, 1);
        }
        // A subpath that ends where it starts, or any of a fill, is closed.
        PATHOBJ_bCloseFigure(path);
    }
    return path;
}

JobPageDrawer::JobPageDrawer(std::function<bool(PageImage&)> onPage) : onPage_(std::move(onPage)) {}

JobPageDrawer::~JobPageDrawer() = default;

// Type 96 opens a page and 97 closes it and hands its image to the callback; other records go to
// the open page, or are dropped when there is none. False stops the decoding, after a failed page
// or at the callback's wish, and only the first sets error_.
bool JobPageDrawer::Record(const uint8_t* p, uint32_t n) {
    if (p[0] == 96) {
        LONG w = i32(p + 4), h = i32(p + 8);
        dpiX_ = static_cast<uint16_t>(u16(p + 12));
        dpiY_ = static_cast<uint16_t>(u16(p + 14));
        // The old page is released before the new one is allocated, so two bitmaps are not held at
        // once. A page still open here is discarded without reaching the callback.
        page_.reset();
        page_ = std::make_unique<PageCanvas>(w, h);
        if (!page_->Ok()) {
            page_.reset();
            error_ = "a page of " + std::to_string(w) + " x " + std::to_string(h) +
                     " dots is too large to draw";
            return false;
        }
    } else if (p[0] == 97) {
        if (page_) {
            PageImage image = page_->Image();
            // The image is a copy, so the canvas can be freed before the callback runs, which
            // keeps memory down while a page is being written or kept.
            page_.reset();
            image.dpiX = dpiX_;
            image.dpiY = dpiY_;
            if (!onPage_(image))
                return false;
        }
    } else if (page_) {
        page_->Record(p, n);
    }
    return true;
}

bool ForEachJobPage(const uint8_t* data, size_t size, const std::function<bool(PageImage&)>& onPage,
                    std::string* error) {
    // Joins the decoder to the drawer: listing text is thrown away and records are passed straight
    // on.
    struct Pages : JobSink {
        JobPageDrawer drawer;
        explicit Pages(const std::function<bool(PageImage&)>& onPage) : drawer(onPage) {}
        void Text(const std::string&) override {}
        bool Record(const uint8_t* record, uint32_t length) override {
            return drawer.Record(record, length);
        }
    } sink(onPage);
    JobDamage damage;
    switch (DecodeJobStream(JobReadFrom(data, size), size, sink, &damage)) {
    case JobEnd::Whole:
        // Pages reach the callback as they are finished, so it may have received some even when
        // the result is false.
        return true;
    case JobEnd::Damaged:
        *error = "damaged at offset " + std::to_string(damage.offset) + ": " + damage.reason;
        return false;
    case JobEnd::Stopped:
        break;
    }
    // A stop with no drawer error comes from the callback or from the reader giving out; *error is
    // then left as it was.
    if (!sink.drawer.Error().empty())
        *error = sink.drawer.Error();
    return false;
}

bool RenderJobPages(const uint8_t* data, size_t size, std::vector<PageImage>* pages,
                    std::string* error) {
    // Pages are appended to what the vector already holds, and those finished before a failure
    // stay in it. Moving from the image is fine because the drawer does not use it after the
    // callback.
    return ForEachJobPage(
        data, size,
        [&](PageImage& page) {
            pages->push_back(std::move(page));
            return true;
        },
        error);
}

namespace {

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    // The value is inverted on entry and again on return, so an earlier result can be passed as
    // `crc` to continue over more data.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// PNG stores its integers with the high byte first.
void putBe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// A PNG stream into a file, with the page's resolution (a pHYs chunk, in pixels a metre)
// after the header chunk, which ends 33 bytes in.
struct PngOut {
    HostFileWriter* file;
    // A whole chunk: 4 bytes of length, 4 of type, 9 of data and 4 of checksum.
    uint8_t phys[21];
    size_t seen = 0;
    bool ok = true;

    PngOut(HostFileWriter* f, int dpiX, int dpiY) : file(f) {
        putBe32(phys, 9);
        std::memcpy(phys + 4, "pHYs", 4);
        // An inch is 0.0254 metres, so 600 dots an inch become 23622 a metre.
        putBe32(phys + 8, static_cast<uint32_t>(std::lround(dpiX / 0.0254)));
        putBe32(phys + 12, static_cast<uint32_t>(std::lround(dpiY / 0.0254)));
        phys[16] = 1; // the unit is the metre
        // The checksum covers the type and the data, 4 + 9 bytes, but not the length field.
        putBe32(phys + 17, crc32(phys + 4, 13));
    }
    // Cairo calls this with pieces of whatever size it likes, so the place for the extra chunk is
    // found by counting bytes. The chunk has to come before the image data.
    static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
        auto* out = static_cast<PngOut*>(closure);
        constexpr size_t kHeaderEnd = 33;
        while (length > 0 && out->ok) {
            size_t n = length;
            // Cuts a piece at the header's end: a first piece of 50 bytes is written as 33, then
            // the resolution chunk, then the remaining 17. `seen` equals 33 after just one write,
            // so the chunk goes in once.
            if (out->seen < kHeaderEnd)
                n = std::min<size_t>(n, kHeaderEnd - out->seen);
            out->ok = out->file->Write(data, n, nullptr);
            out->seen += n;
            if (out->ok && out->seen == kHeaderEnd && n > 0)
                out->ok = out->file->Write(out->phys, sizeof out->phys, nullptr);
            data += n;
            length -= static_cast<unsigned>(n);
        }
        return out->ok ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
    }
};

} // namespace

bool WritePagePng(const PageImage& page, const std::string& path, std::string* error) {
    cairo_surface_t* s =
        Cairo().cairo_image_surface_create(CAIRO_FORMAT_RGB24, page.width, page.height);
    if (Cairo().cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        // Cairo returns a surface object even on failure, and it too has to be released.
        Cairo().cairo_surface_destroy(s);
        *error = "no memory for a page image";
        return false;
    }
    // Cairo requires a flush before its pixels are touched directly and a mark_dirty afterwards,
    // or it may work from stale contents.
    Cairo().cairo_surface_flush(s);
    uint8_t* data = Cairo().cairo_image_surface_get_data(s);
    int stride = Cairo().cairo_image_surface_get_stride(s);
    for (int y = 0; y < page.height; ++y) {
        // The stride is in bytes, so the row address is worked out before the cast to 32-bit
        // pixels, which hold red, green and blue from bit 23 down.
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        const uint8_t* in = page.rgb.data() + size_t(y) * page.width * 3;
        for (int x = 0; x < page.width; ++x)
            row[x] = uint32_t{in[3 * x]} << 16 | uint32_t{in[3 * x + 1]} << 8 | in[3 * x + 2];
    }
    Cairo().cairo_surface_mark_dirty(s);
    HostFileWriter file;
    // Starts as a failure, so a file that cannot be opened is reported through the same path as a
    // failed write.
    cairo_status_t status = CAIRO_STATUS_WRITE_ERROR;
    if (file.Open(path, nullptr)) {
        PngOut out(&file, page.dpiX > 0 ? page.dpiX : 600, page.dpiY > 0 ? page.dpiY : 600);
        status = Cairo().cairo_surface_write_to_png_stream(s, &PngOut::Write, &out);
        // The file is committed only after the whole PNG has been written, and a failed commit
        // counts as a write error.
        if (status == CAIRO_STATUS_SUCCESS && !file.Commit(nullptr))
            status = CAIRO_STATUS_WRITE_ERROR;
    }
    Cairo().cairo_surface_destroy(s);
    if (status != CAIRO_STATUS_SUCCESS) {
        *error =
            std::string("cannot write ") + path + ": " + Cairo().cairo_status_to_string(status);
        return false;
    }
    return true;
}

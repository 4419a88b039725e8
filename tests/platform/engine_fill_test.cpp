// The engine's fills and copies on bitmaps: a filled rectangle sets the same pixels, to the
// same values, as a pattern transfer of that rectangle, and a stretched copy the same as a copy
// through a mask that lets every pixel through, whatever their edges' places in the bytes and
// 64-pixel words of a 1-bit row; the pixels around them stay as they were.
#include "qorv/engine.h"
#include "win/winddi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

constexpr LONG kWidth = 200, kHeight = 9;

struct Bitmap {
    Bitmap(ULONG format, bool banding) {
        handle = reinterpret_cast<HSURF>(
            EngCreateBitmap({kWidth, kHeight}, 0, format, BMF_TOPDOWN, nullptr));
        if (banding)
            EngMarkBandingSurface(handle);
        surface = EngLockSurface(handle);
        // Something under the fill that it must leave alone around it.
        auto* bits = static_cast<uint8_t*>(surface->pvScan0);
        for (ULONG i = 0; i < surface->cjBits; ++i)
            bits[i] = static_cast<uint8_t>(0xA5 ^ i * 7);
    }
    ~Bitmap() {
        EngUnlockSurface(surface);
        EngDeleteSurface(handle);
    }
    std::vector<uint8_t> Bytes() const {
        const auto* bits = static_cast<const uint8_t*>(surface->pvScan0);
        return {bits, bits + surface->cjBits};
    }
    HSURF handle = nullptr;
    SURFOBJ* surface = nullptr;
};

// Each rectangle a closed figure of the path.
PATHOBJ* Rectangles(std::initializer_list<RECTL> rects) {
    PATHOBJ* path = EngCreatePath();
    for (const RECTL& r : rects) {
        PATHOBJ_bMoveTo(path, {r.left * 16, r.top * 16});
        POINTFIX rest[] = {{r.right * 16, r.top * 16},
                           {r.right * 16, r.bottom * 16},
                           {r.left * 16, r.bottom * 16}};
        PATHOBJ_bPolyLineTo(path, rest, 3);
        PATHOBJ_bCloseFigure(path);
    }
    return path;
}

TEST(EngineFill, ARectangleSetsThePixelsAPatternTransferSets) {
    struct Surface {
        ULONG format;
        bool banding; // a 1-bit band halftones grey into dots
        ULONG colour;
    } surfaces[] = {
        {BMF_1BPP, false, 0x000000}, {BMF_1BPP, false, 0xFFFFFF},  {BMF_1BPP, true, 0x808080},
        {BMF_1BPP, true, 0x2060C0},  {BMF_24BPP, false, 0x2060C0}, {BMF_24BPP, true, 0xFFFFFF},
    };
    const RECTL rects[] = {
        {3, 1, 6, 4},        // inside one byte
        {5, 0, 21, kHeight}, // across three bytes, ends in the middle of both
        {8, 2, 32, 7},       // whole bytes only
        {1, 3, 8, 5},        // ends at a byte's end
        {16, 4, 17, 6},      // one pixel wide at a byte's start
        {0, 0, kWidth, kHeight},
        {63, 1, 65, 8},   // across a 64-pixel word's end
        {64, 2, 128, 6},  // one whole word
        {70, 0, 190, 9},  // over a whole word, from inside one to inside another
        {127, 3, 129, 4}, // the last pixel of a word and the first of the next
        {190, 1, 260, 8}, // past the right edge
    };
    for (const Surface& s : surfaces)
        for (const RECTL& r : rects) {
            SCOPED_TRACE(testing::Message()
                         << "format " << s.format << (s.banding ? " band" : "") << " colour "
                         << std::hex << s.colour << std::dec << " rect " << r.left << "," << r.top
                         << "-" << r.right << "," << r.bottom);
            Bitmap filled(s.format, s.banding), blitted(s.format, s.banding);
            BRUSHOBJ* brush = qorv::EngineCreateSolidBrush(s.colour);
            PATHOBJ* path = Rectangles({r});
            ASSERT_TRUE(
                EngFillPath(filled.surface, path, nullptr, brush, nullptr, 0x0D0D, FP_WINDINGMODE));
            RECTL to = r;
            ASSERT_TRUE(EngBitBlt(blitted.surface, nullptr, nullptr, nullptr, nullptr, &to, nullptr,
                                  nullptr, brush, nullptr, 0xF0F0));
            EXPECT_EQ(filled.Bytes(), blitted.Bytes());
            EngDeletePath(path);
            qorv::EngineDeleteBrush(brush);
        }
}

TEST(EngineFill, AFrameSetsThePixelsOfItsSidesOnly) {
    // Rows with two runs, which start and end at and around 64-pixel word ends (a path from
    // the surface's left edge has its coverage start there too); the even-odd rule leaves the
    // inner rectangle out.
    struct Frame {
        RECTL outer, inner;
    } frames[] = {
        {{0, 0, kWidth, kHeight}, {63, 2, 129, 7}},
        {{0, 1, kWidth, 8}, {64, 3, 128, 6}},
        {{0, 0, kWidth, kHeight}, {65, 1, 127, 8}},
        {{10, 0, 150, kHeight}, {60, 2, 130, 7}},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(testing::Message() << "outer " << f.outer.left << "-" << f.outer.right
                                        << " inner " << f.inner.left << "-" << f.inner.right);
        Bitmap filled(BMF_1BPP, true), blitted(BMF_1BPP, true);
        BRUSHOBJ* brush = qorv::EngineCreateSolidBrush(0x406080);
        PATHOBJ* path = Rectangles({f.outer, f.inner});
        ASSERT_TRUE(
            EngFillPath(filled.surface, path, nullptr, brush, nullptr, 0x0D0D, FP_ALTERNATEMODE));
        const RECTL sides[] = {{f.outer.left, f.outer.top, f.outer.right, f.inner.top},
                               {f.outer.left, f.inner.bottom, f.outer.right, f.outer.bottom},
                               {f.outer.left, f.inner.top, f.inner.left, f.inner.bottom},
                               {f.inner.right, f.inner.top, f.outer.right, f.inner.bottom}};
        for (RECTL side : sides)
            ASSERT_TRUE(EngBitBlt(blitted.surface, nullptr, nullptr, nullptr, nullptr, &side,
                                  nullptr, nullptr, brush, nullptr, 0xF0F0));
        EXPECT_EQ(filled.Bytes(), blitted.Bytes());
        EngDeletePath(path);
        qorv::EngineDeleteBrush(brush);
    }
}

TEST(EngineFill, AStretchedCopySetsThePixelsACopyThroughAFullMaskSets) {
    // A 3 x 2 source of six colours, and a 128 x 2 ramp of every grey level (0-127 above,
    // 128-255 below), enlarged onto odd places.
    struct Source {
        LONG width;
        std::vector<uint8_t> rows; // two rows of three bytes a pixel, each a multiple of four
    };
    Source sources[] = {{3, {0,    0,    0,    0x80, 0x80, 0x80, 0x20, 0x60, 0xC0, 0, 0, 0,
                             0xFF, 0xFF, 0xFF, 0x40, 0x40, 0x40, 0xC0, 0x10, 0x30, 0, 0, 0}},
                        {128, {}}};
    for (int level = 0; level < 256; ++level)
        sources[1].rows.insert(sources[1].rows.end(), 3, static_cast<uint8_t>(level));
    std::vector<uint8_t> ones((kWidth + 31) / 32 * 4 * kHeight, 0xFF);
    HSURF all = reinterpret_cast<HSURF>(EngCreateBitmap({kWidth, kHeight}, (kWidth + 31) / 32 * 4,
                                                        BMF_1BPP, BMF_TOPDOWN, ones.data()));
    SURFOBJ* mask = EngLockSurface(all);
    struct Surface {
        ULONG format;
        bool banding;
    } surfaces[] = {{BMF_1BPP, false}, {BMF_1BPP, true}, {BMF_24BPP, false}};
    const RECTL rects[] = {
        {3, 1, 6, 4}, {5, 0, 29, kHeight}, {0, 0, kWidth, kHeight}, {61, 2, 90, 8}};
    for (Source& from : sources) {
        const LONG stride = static_cast<LONG>(from.rows.size() / 2);
        HSURF source = reinterpret_cast<HSURF>(
            EngCreateBitmap({from.width, 2}, stride, BMF_24BPP, BMF_TOPDOWN, from.rows.data()));
        SURFOBJ* bits = EngLockSurface(source);
        for (const Surface& s : surfaces)
            for (const RECTL& r : rects) {
                SCOPED_TRACE(testing::Message()
                             << "source " << from.width << " wide, format " << s.format
                             << (s.banding ? " band" : "") << " rect " << r.left << "," << r.top
                             << "-" << r.right << "," << r.bottom);
                Bitmap stretched(s.format, s.banding), masked(s.format, s.banding);
                RECTL to = r, whole{0, 0, from.width, 2};
                POINTL origin{0, 0};
                ASSERT_TRUE(EngStretchBlt(stretched.surface, bits, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, &to, &whole, nullptr, COLORONCOLOR));
                ASSERT_TRUE(EngStretchBltROP(masked.surface, bits, mask, nullptr, nullptr, nullptr,
                                             nullptr, &to, &whole, &origin, COLORONCOLOR, nullptr,
                                             0xAACC));
                EXPECT_EQ(stretched.Bytes(), masked.Bytes());
            }
        EngUnlockSurface(bits);
        EngDeleteSurface(source);
    }
    EngUnlockSurface(mask);
    EngDeleteSurface(all);
}

} // namespace

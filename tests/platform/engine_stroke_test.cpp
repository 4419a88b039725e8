// The engine's strokes on bitmaps: a wide pen covers its whole width, however far that reaches
// past the path's points, and nothing beyond it.
#include "qorv/engine.h"
#include "win/winddi.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr LONG kSide = 600;

// A white 1-bit bitmap with one horizontal line stroked across its middle by a pen `width`
// pixels wide; whether the pixel in the middle column at `row` is black.
struct StrokedLine {
    StrokedLine(float width, ULONG cap, ULONG join) {
        handle = reinterpret_cast<HSURF>(
            EngCreateBitmap({kSide, kSide}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
        surface = EngLockSurface(handle);
        auto* bits = static_cast<uint8_t*>(surface->pvScan0);
        std::fill(bits, bits + surface->cjBits, uint8_t{0xFF});
        PATHOBJ* path = EngCreatePath();
        PATHOBJ_bMoveTo(path, {100 * 16, kSide / 2 * 16});
        POINTFIX end{(kSide - 100) * 16, kSide / 2 * 16};
        PATHOBJ_bPolyLineTo(path, &end, 1);
        LINEATTRS pen{};
        pen.fl = LA_GEOMETRIC;
        pen.iEndCap = cap;
        pen.iJoin = join;
        pen.elWidth.e = width;
        pen.eMiterLimit = 10;
        BRUSHOBJ* black = qorv::EngineCreateSolidBrush(0x000000);
        stroked = EngStrokePath(surface, path, nullptr, nullptr, black, nullptr, &pen, 0x0D0D);
        qorv::EngineDeleteBrush(black);
        EngDeletePath(path);
    }
    ~StrokedLine() {
        EngUnlockSurface(surface);
        EngDeleteSurface(handle);
    }
    bool Black(LONG row) const {
        const auto* line = static_cast<const uint8_t*>(surface->pvScan0) + row * surface->lDelta;
        return !(line[kSide / 2 / 8] & (0x80 >> (kSide / 2 % 8)));
    }
    HSURF handle = nullptr;
    SURFOBJ* surface = nullptr;
    BOOL stroked = FALSE;
};

TEST(EngineStroke, AWidePenCoversItsWholeWidthAndNoMore) {
    struct Case {
        float width;
        ULONG cap, join;
    } const cases[] = {
        {4, ENDCAP_BUTT, JOIN_ROUND},
        {100, ENDCAP_ROUND, JOIN_ROUND}, // reaches 50 pixels past the line
        {333, ENDCAP_BUTT, JOIN_BEVEL},  // a 40 point pen at 600 dpi
        {333, ENDCAP_SQUARE, JOIN_MITER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " cap " << c.cap);
        StrokedLine s(c.width, c.cap, c.join);
        ASSERT_TRUE(s.stroked);
        const LONG half = static_cast<LONG>(c.width / 2);
        EXPECT_TRUE(s.Black(kSide / 2));
        EXPECT_TRUE(s.Black(kSide / 2 - half + 1));
        EXPECT_TRUE(s.Black(kSide / 2 + half - 1));
        EXPECT_FALSE(s.Black(kSide / 2 - half - 2));
        EXPECT_FALSE(s.Black(kSide / 2 + half + 2));
    }
}

} // namespace

// The engine's path fills on bitmaps: a filled rectangle sets the same pixels, to the same
// values, as a pattern transfer of that rectangle, whatever its edges' places in the bytes of
// a 1-bit row, and leaves the pixels around it as they were.
#include "qorv/engine.h"
#include "win/winddi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr LONG kWidth = 72, kHeight = 9;

struct Bitmap {
    Bitmap(ULONG format, bool banding) {
        handle = reinterpret_cast<HSURF>(EngCreateBitmap({kWidth, kHeight}, 0, format,
                                                         BMF_TOPDOWN, nullptr));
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

PATHOBJ* Rectangle(const RECTL& r) {
    PATHOBJ* path = EngCreatePath();
    PATHOBJ_bMoveTo(path, {r.left * 16, r.top * 16});
    POINTFIX rest[] = {{r.right * 16, r.top * 16}, {r.right * 16, r.bottom * 16},
                       {r.left * 16, r.bottom * 16}};
    PATHOBJ_bPolyLineTo(path, rest, 3);
    PATHOBJ_bCloseFigure(path);
    return path;
}

TEST(EngineFill, ARectangleSetsThePixelsAPatternTransferSets) {
    struct Surface {
        ULONG format;
        bool banding; // a 1-bit band halftones grey into dots
        ULONG colour;
    } surfaces[] = {
        {BMF_1BPP, false, 0x000000}, {BMF_1BPP, false, 0xFFFFFF}, {BMF_1BPP, true, 0x808080},
        {BMF_1BPP, true, 0x2060C0},  {BMF_24BPP, false, 0x2060C0}, {BMF_24BPP, true, 0xFFFFFF},
    };
    const RECTL rects[] = {
        {3, 1, 6, 4},        // inside one byte
        {5, 0, 21, kHeight}, // across three bytes, ends in the middle of both
        {8, 2, 32, 7},       // whole bytes only
        {1, 3, 8, 5},        // ends at a byte's end
        {16, 4, 17, 6},      // one pixel wide at a byte's start
        {0, 0, kWidth, kHeight},
        {60, 1, 90, 8}, // past the right edge
    };
    for (const Surface& s : surfaces)
        for (const RECTL& r : rects) {
            SCOPED_TRACE(testing::Message()
                         << "format " << s.format << (s.banding ? " band" : "") << " colour "
                         << std::hex << s.colour << std::dec << " rect " << r.left << ","
                         << r.top << "-" << r.right << "," << r.bottom);
            Bitmap filled(s.format, s.banding), blitted(s.format, s.banding);
            BRUSHOBJ* brush = qorv::EngineCreateSolidBrush(s.colour);
            PATHOBJ* path = Rectangle(r);
            ASSERT_TRUE(EngFillPath(filled.surface, path, nullptr, brush, nullptr, 0x0D0D,
                                    FP_WINDINGMODE));
            RECTL to = r;
            ASSERT_TRUE(EngBitBlt(blitted.surface, nullptr, nullptr, nullptr, nullptr, &to,
                                  nullptr, nullptr, brush, nullptr, 0xF0F0));
            EXPECT_EQ(filled.Bytes(), blitted.Bytes());
            EngDeletePath(path);
            qorv::EngineDeleteBrush(brush);
        }
}

} // namespace

// The engine's text on a 1-bit bitmap: each glyph's set pixels, and only those, take the brush
// wherever the glyph lies: across bytes and 64-pixel words, and cut by the surface's edges. The
// expected pixels come from the glyph's bits one by one.
#include "qorv/engine.h"
#include "qorv/engine_text.h"
#include "win/winddi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr LONG kWidth = 140, kHeight = 12;

// An 11 x 3 glyph drawn from 3 pixels above its position; the last byte of each row has a
// bit set past the glyph's width, which is not part of it.
const std::vector<uint8_t> kBits = {0xB5, 0xA1, 0xFF, 0xE0, 0x81, 0x3F};
constexpr LONG kGlyphWidth = 11, kGlyphHeight = 3, kGlyphTop = -3;

bool GlyphPixel(LONG x, LONG y) {
    return (kBits[static_cast<size_t>(y * 2 + x / 8)] >> (7 - x % 8)) & 1;
}

TEST(EngineText, AGlyphSetsItsOwnPixelsWhereverItLies) {
    qorv::EngineFontSpec mask;
    mask.family = mask.face = u"Qorv Mask";
    mask.emXx = mask.emYy = 12;
    qorv::EngineFontGlyph g;
    g.origin = {0, kGlyphTop};
    g.size = {kGlyphWidth, kGlyphHeight};
    g.bits = kBits;
    g.advance = 12;
    mask.glyphs = {{'G', g}};
    std::string error;
    FONTOBJ* font = qorv::EngineCreateFont(mask, &error);
    ASSERT_NE(font, nullptr) << error;
    // Positions on the baseline: cut by the left edge, inside one byte's reach, across a
    // 64-pixel word's end, cut by the top, cut by the right edge, and overlapping another.
    const std::vector<POINTL> positions = {{-5, 4}, {3, 4},  {59, 6},
                                           {70, 1}, {133, 9}, {64, 7}};
    qorv::EngineStringSpec text;
    text.codes = std::u16string(positions.size(), u'G');
    text.positions = positions;
    STROBJ* string = qorv::EngineCreateString(font, text);
    ASSERT_NE(string, nullptr);

    HSURF handle = reinterpret_cast<HSURF>(
        EngCreateBitmap({kWidth, kHeight}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
    SURFOBJ* surface = EngLockSurface(handle);
    auto* bits = static_cast<uint8_t*>(surface->pvScan0);
    std::fill(bits, bits + surface->cjBits, 0xFF);
    BRUSHOBJ* black = qorv::EngineCreateSolidBrush(0);
    ASSERT_TRUE(EngTextOut(surface, string, font, nullptr, nullptr, nullptr, black, nullptr,
                           nullptr, 0x0D0D));

    std::vector<std::string> drawn, expected;
    for (LONG y = 0; y < kHeight; ++y) {
        std::string row, want;
        for (LONG x = 0; x < kWidth; ++x) {
            const uint8_t byte = bits[y * surface->lDelta + x / 8];
            row += (byte >> (7 - x % 8)) & 1 ? '.' : '#';
            bool set = false;
            for (const POINTL& p : positions) {
                const LONG gx = x - p.x, gy = y - (p.y + kGlyphTop);
                set = set || (gx >= 0 && gx < kGlyphWidth && gy >= 0 && gy < kGlyphHeight &&
                              GlyphPixel(gx, gy));
            }
            want += set ? '#' : '.';
        }
        drawn.push_back(row);
        expected.push_back(want);
    }
    EXPECT_EQ(drawn, expected);

    qorv::EngineDeleteBrush(black);
    EngUnlockSurface(surface);
    EngDeleteSurface(handle);
    qorv::EngineDeleteString(string);
    qorv::EngineDeleteFont(font);
}

} // namespace

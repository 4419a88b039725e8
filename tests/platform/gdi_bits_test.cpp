// The device-independent bits, pattern transfers, the screen's context and palettes of the
// recording device contexts: what they refuse, and what they leave in the paint log.
#include "qorv/ui.h"
#include "win/windows.h"
#include "win/winuser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using qorv::ui::PaintOp;

// Drives bitmap, raster and palette calls on a screen context and a memory context, then reads the
// outcome from return values or from the paint log. Each test starts with an 8 x 4 bitmap selected
// into the memory context and an empty log, so log entries can be checked by index. The log and
// the palette mode live outside the fixture, so TearDown resets both to keep one test from
// affecting the next.
class GdiBitsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
        ASSERT_NE(screen, nullptr);
        memory = CreateCompatibleDC(screen);
        // Made compatible with the screen, since a new memory context holds a monochrome bitmap
        // and would give another of that kind.
        bitmap = CreateCompatibleBitmap(screen, 8, 4);
        old = SelectObject(memory, bitmap);
        // Cleared last, so that nothing the setup may have recorded shifts the indexes the tests
        // use.
        qorv::ui::ClearPaintLog();
    }
    void TearDown() override {
        // The bitmap leaves the context before either is deleted.
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        DeleteDC(screen);
        qorv::ui::ClearPaintLog();
        qorv::ui::SetPaletteScreen(false);
    }
    HDC screen = nullptr, memory = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

// A 2 x 1 bitmap of 8 bits with two colours.
struct Info {
    // Two colours used keep the table at two entries instead of the 256 that 8 bits imply, so
    // header and table take 40 + 8 = 48 bytes.
    BITMAPINFOHEADER header{40, 2, 1, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
    // The bytes run blue, green, red: entry 0 is red, entry 1 is blue.
    RGBQUAD colours[2] = {{0, 0, 0xFF, 0}, {0xFF, 0, 0, 0}};
};
// One row: pixels 0 and 1, then two bytes of padding, as rows fill up to a multiple of 4 bytes.
const BYTE kBits[4] = {0, 1, 0, 0};

TEST_F(GdiBitsTest, RefusesWhatThePlatformRefuses) {
    EXPECT_EQ(CreateDCW(u"WINSPOOL", nullptr, nullptr, nullptr), nullptr);
    // Raster operations that read a source need one; pattern ones do not.
    EXPECT_FALSE(PatBlt(memory, 0, 0, 8, 4, SRCCOPY));
    EXPECT_FALSE(BitBlt(memory, 0, 0, 8, 4, nullptr, 0, 0, SRCAND));
    EXPECT_TRUE(PatBlt(memory, 0, 0, 8, 4, BLACKNESS));
    EXPECT_TRUE(BitBlt(memory, 0, 0, 8, 4, nullptr, 0, 0, DSTINVERT));
    // Compressed or unknown bits.
    for (DWORD compression : {DWORD{BI_RLE8}, DWORD{BI_BITFIELDS}}) {
        Info info;
        info.header.biCompression = compression;
        // The answer is the number of scan lines set, so 0 is the refusal.
        EXPECT_EQ(SetDIBitsToDevice(memory, 0, 0, 2, 1, 0, 0, 0, 1, kBits,
                                    reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
                  0);
    }
    Info odd;
    odd.header.biBitCount = 7;
    EXPECT_EQ(SetDIBitsToDevice(memory, 0, 0, 2, 1, 0, 0, 0, 1, kBits,
                                reinterpret_cast<BITMAPINFO*>(&odd), DIB_RGB_COLORS),
              0);
    // A palette's entries end where it ends.
    struct {
        // Laid out like a LOGPALETTE, whose own array declares a single entry; hence the cast.
        WORD version = 0x300, count = 2;
        PALETTEENTRY entries[2] = {};
    } logical;
    HPALETTE palette = CreatePalette(reinterpret_cast<LOGPALETTE*>(&logical));
    const PALETTEENTRY red{0xFF, 0, 0, 0};
    EXPECT_EQ(SetPaletteEntries(palette, 1, 1, &red), 1u);
    // Index 2 is one past the last of the two entries, so none is set.
    EXPECT_EQ(SetPaletteEntries(palette, 2, 1, &red), 0u);
    DeleteObject(palette);
}

TEST_F(GdiBitsTest, TheLogCarriesBitsSurfacesAndTransfers) {
    Info info;
    EXPECT_EQ(SetDIBitsToDevice(memory, 3, 1, 2, 1, 0, 0, 0, 1, kBits,
                                reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
              1);
    HDC other = CreateCompatibleDC(screen);
    HBITMAP made = CreateDIBitmap(screen, &info.header, CBM_INIT, kBits,
                                  reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    ASSERT_NE(made, nullptr);
    HGDIOBJ was = SelectObject(other, made);
    // A font selected into a memory context leaves its bitmap in place.
    LOGFONTW face{};
    face.lfHeight = -12;
    HFONT font = CreateFontIndirectW(&face);
    ASSERT_NE(font, nullptr);
    HGDIOBJ oldFont = SelectObject(other, font);
    // The source recorded for this transfer must still be the bitmap, although a font was selected
    // after it.
    EXPECT_TRUE(BitBlt(memory, 0, 0, 2, 1, other, 0, 0, SRCPAINT));
    SelectObject(other, oldFont);
    DeleteObject(font);
    SelectObject(other, was);
    DeleteDC(other);
    const std::vector<PaintOp>& log = qorv::ui::PaintLog();
    // One entry each for the bits set, the bitmap created with its bits and the transfer;
    // selecting objects adds none.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].kind, PaintOp::Bits);
    EXPECT_EQ(log[0].surface, bitmap);
    EXPECT_EQ(log[0].rect.left, 3);
    // Left 3 plus a width of 2.
    EXPECT_EQ(log[0].rect.right, 5);
    // The packed bits: the header (image size 4 written), two colours, one row of 4 bytes.
    std::vector<BYTE> packed(40 + 8 + 4);
    Info written = info;
    written.header.biSizeImage = 4;
    std::memcpy(packed.data(), &written, 48);
    std::memcpy(packed.data() + 48, kBits, 4);
    ASSERT_NE(log[0].dib, nullptr);
    EXPECT_EQ(*log[0].dib, packed);
    EXPECT_EQ(log[1].kind, PaintOp::Surface);
    EXPECT_EQ(log[1].surface, made);
    EXPECT_EQ(*log[1].dib, packed);
    EXPECT_EQ(log[2].kind, PaintOp::Bitmap);
    EXPECT_EQ(log[2].rop, static_cast<DWORD>(SRCPAINT));
    EXPECT_EQ(log[2].surface, bitmap);
    EXPECT_EQ(log[2].source, made);
    DeleteObject(made);
}

TEST_F(GdiBitsTest, APaletteScreenShowsItsFixedColours) {
    // A COLORREF holds blue in its high byte: this is blue 0xFF with green and red 0x33, which the
    // palette screen below turns into pure blue.
    EXPECT_EQ(GetNearestColor(screen, 0xFF3333), 0xFF3333u);
    EXPECT_EQ(RealizePalette(screen), 0u);
    qorv::ui::SetPaletteScreen(true);
    EXPECT_EQ(GetNearestColor(screen, 0xFF3333), 0xFF0000u);
    struct {
        WORD version = 0x300, count = 3;
        PALETTEENTRY entries[3] = {};
    } logical;
    HPALETTE palette = CreatePalette(reinterpret_cast<LOGPALETTE*>(&logical));
    HPALETTE previous = SelectPalette(screen, palette, FALSE);
    EXPECT_EQ(previous, GetStockObject(DEFAULT_PALETTE));
    // Counts the three entries even though they are all the same zeroed colour; without a palette
    // screen the answer above was 0.
    EXPECT_EQ(RealizePalette(screen), 3u);
    EXPECT_EQ(SelectPalette(screen, previous, FALSE), palette);
    DeleteObject(palette);
}

} // namespace

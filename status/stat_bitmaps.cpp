// The status bitmaps: simple pictures of the printer body, its options, markers and signs,
// each drawn element (all but the body) with a mask named with "_B" appended. Packed 16-colour
// device-independent bitmaps, generated at compile time.
#include "status/stat_strings.h"

#include <array>

namespace {

enum class Shape { Box, Arrow, Disc };

constexpr BYTE kBlack = 0, kDark = 1, kGrey = 2, kLight = 3, kRed = 4, kYellow = 5, kBlue = 6;
constexpr BYTE kWhite = 15;

constexpr BYTE kPalette[16][4] = { // blue, green, red, reserved
    {0, 0, 0, 0},     {64, 64, 64, 0},  {128, 128, 128, 0}, {192, 192, 192, 0},
    {0, 0, 224, 0},   {0, 224, 255, 0}, {224, 96, 0, 0},    {0, 160, 0, 0},
    {0, 0, 128, 0},   {0, 128, 128, 0}, {128, 0, 0, 0},     {128, 0, 128, 0},
    {128, 128, 0, 0}, {255, 0, 255, 0}, {255, 255, 0, 0},   {255, 255, 255, 0}};

// Bytes per row, padded to a multiple of four as the bitmap format demands: 50 pixels are 200
// bits, which round up to 7 words or 28 bytes.
constexpr int Stride(int width) {
    return ((width * 4 + 31) / 32) * 4;
}
// Header, palette and rows together: a 24 by 24 picture takes 40 + 64 + 12 * 24 = 392 bytes.
constexpr size_t DibSize(int width, int height) {
    return 40 + sizeof kPalette + static_cast<size_t>(Stride(width) * height);
}

// The colour of pixel (x, y) from the top left, or -1 outside the shape.
constexpr int ShapeColour(Shape shape, BYTE fill, int x, int y, int w, int h) {
    switch (shape) {
    case Shape::Box:
        if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
            return kDark;
        // A box taller than 20 pixels gets a grey line a third of the way down, at y = 33 for a
        // height of 100.
        return (h > 20 && y == h / 3) ? kGrey : fill;
    case Shape::Arrow: { // pointing down
        // Twice the distance from the centre line, so that even widths stay symmetrical in whole
        // numbers: for w = 16, x = 7 and x = 8 give -1 and 1.
        int twice = 2 * x + 1 - w;
        // The width left at this row shrinks towards the bottom: in a 16 by 16 arrow it is 16 at y
        // = 0, the full row, and 1 at y = 15, a tip two pixels wide.
        int half = (h - y) * w / h;
        return (twice < 0 ? -twice : twice) <= half ? fill : -1;
    }
    case Shape::Disc: {
        int dx = 2 * x + 1 - w;
        int dy = 2 * y + 1 - h;
        // Both distances are doubled, so the diameter w stands in for the radius. This is a circle
        // centred in the picture only when w equals h.
        if (dx * dx + dy * dy > w * w)
            return -1;
        // The white bar in a 24 by 24 disc covers columns 11 and 12 in rows 6 to 15.
        return (dx > -3 && dx < 3 && dy > -h / 2 && dy < h / 3) ? kWhite : fill;
    }
    }
    return -1;
}

// Fills a zeroed array with header, palette and pixels in that order. Header fields not set here
// stay zero, which for the compression field means plain uncompressed rows.
template <int W, int H> constexpr auto Dib(Shape shape, BYTE fill, bool mask) {
    std::array<BYTE, DibSize(W, H)> out{};
    auto put32 = [&out](size_t at, unsigned v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<BYTE>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, W);
    put32(8, H);
    out[12] = 1; // planes
    out[14] = 4; // bits per pixel
    put32(20, static_cast<unsigned>(Stride(W) * H));
    put32(32, 16); // colours used
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 4; ++j)
            out[40 + 4 * i + j] = kPalette[i][j];
    size_t bits = 40 + sizeof kPalette;
    for (int y = 0; y < H; ++y) {
        size_t row = bits + static_cast<size_t>((H - 1 - y) * Stride(W)); // bottom-up
        for (int x = 0; x < W; ++x) {
            int colour = ShapeColour(shape, fill, x, y, W, H);
            // The mask is white outside the shape and black inside, while the picture is black
            // outside. ANDing the mask and then ORing the picture therefore leaves the background
            // around the shape untouched.
            BYTE index = mask ? (colour < 0 ? kWhite : kBlack)
                              : static_cast<BYTE>(colour < 0 ? kBlack : colour);
            // Two pixels share a byte, the left one in the high half. The OR relies on the array
            // starting out zeroed.
            out[row + x / 2] |= static_cast<BYTE>(x % 2 == 0 ? index << 4 : index);
        }
    }
    return out;
}

#define PICTURE(id, w, h, shape, fill)                                                             \
    constexpr auto id = Dib<w, h>(Shape::shape, fill, false);                                      \
    constexpr auto id##_B = Dib<w, h>(Shape::shape, fill, true);
constexpr auto BM_BASE = Dib<120, 100>(Shape::Box, kLight, false);
PICTURE(BM_EXTERA, 140, 16, Box, kGrey)
PICTURE(BM_EXTERB, 140, 16, Box, kGrey)
PICTURE(BM_BANK1, 120, 24, Box, kLight)
PICTURE(BM_BANK2, 120, 48, Box, kLight)
PICTURE(BM_LCT, 120, 48, Box, kGrey)
PICTURE(BM_DUPLEX, 16, 70, Box, kGrey)
PICTURE(BM_FIN1_A, 50, 120, Box, kLight)
PICTURE(BM_FIN1_B, 50, 160, Box, kLight)
PICTURE(BM_FIN2_A, 50, 120, Box, kGrey)
PICTURE(BM_FIN2_B, 50, 160, Box, kGrey)
PICTURE(BM_MAILBOX, 40, 60, Box, kLight)
PICTURE(BM_TABLE, 120, 30, Box, kDark)
PICTURE(BM_CAUTION, 24, 24, Disc, kYellow)
PICTURE(BM_SERVICE, 24, 24, Disc, kBlue)
PICTURE(BM_POWEROFF, 24, 24, Disc, kRed)
#define POINT(n) PICTURE(BM_POINT_##n, 16, 16, Arrow, kRed)
POINT(1)
POINT(2)
POINT(3)
POINT(4)
POINT(5) POINT(6) POINT(7) POINT(8) POINT(9) POINT(10) POINT(11) POINT(12) POINT(13) POINT(14)
    POINT(15) POINT(16) POINT(17) POINT(18) POINT(19) POINT(20) POINT(21)
#undef POINT
#undef PICTURE

} // namespace

#define ROW(id)                                                                                    \
    { #id, W(#id), id.data(), static_cast < DWORD>(id.size()) }
#define ROWS(id) ROW(id), ROW(id##_B)
#define POINTS(n) ROWS(BM_POINT_##n)
// The initializers make 73 rows: the body alone, then picture and mask for 15 elements and 21
// pointers. Keep kStatBitmapCount in step, since a smaller bound does not compile and a larger one
// leaves empty rows at the end.
const StatBitmapRow kStatBitmaps[kStatBitmapCount] = {
    ROW(BM_BASE),      ROWS(BM_EXTERA),  ROWS(BM_EXTERB), ROWS(BM_BANK1),   ROWS(BM_BANK2),
    ROWS(BM_LCT),      ROWS(BM_DUPLEX),  ROWS(BM_FIN1_A), ROWS(BM_FIN1_B),  ROWS(BM_FIN2_A),
    ROWS(BM_FIN2_B),   ROWS(BM_MAILBOX), ROWS(BM_TABLE),  ROWS(BM_CAUTION), ROWS(BM_SERVICE),
    ROWS(BM_POWEROFF), POINTS(1),        POINTS(2),       POINTS(3),        POINTS(4),
    POINTS(5),         POINTS(6),        POINTS(7),       POINTS(8),        POINTS(9),
    POINTS(10),        POINTS(11),       POINTS(12),      POINTS(13),       POINTS(14),
    POINTS(15),        POINTS(16),       POINTS(17),      POINTS(18),       POINTS(19),
    POINTS(20),        POINTS(21),
};
#undef POINTS
#undef ROWS
#undef ROW

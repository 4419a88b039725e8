// Stand-in for the neutral user-interface resource library: the pictures that are the same in
// every language. The lock indicator's padlock (7006), a 16-colour bitmap whose first pixel
// gives the colour that stays transparent.
#include "win/resource_table.h"
#include "win/windows.h"

#include <cstring>
#include <iterator>

namespace {

constexpr WORD kNeutral = 0x0000;
constexpr int kSide = 16;

// The padlock, top row first: '.' transparent, '#' dark outline, 'o' gold body, '+' light.
constexpr const char* kPadlock[kSide] = {
    "................", "......####......", ".....#....#.....", "....#......#....",
    "....#......#....", "....#......#....", "...##########...", "...#oooooooo#...",
    "...#o++oooooo#..", "...#oooo##ooo#..", "...#oooo##ooo#..", "...#ooooo#ooo#..",
    "...#oooooooooo#.", "...############.", "................", "................",
};

// Colour table (blue, green, red, 0): the key, dark grey, gold, light yellow.
constexpr BYTE kColours[4][4] = {
    {0x33, 0x00, 0xCC, 0}, {0x40, 0x40, 0x40, 0}, {0x20, 0xA0, 0xE0, 0}, {0xC0, 0xF0, 0xFF, 0}};

constexpr size_t kStride = ((kSide * 4 + 31) / 32) * 4;
BYTE padlock[40 + sizeof kColours + kStride * kSide];

unsigned IndexOf(char c) {
    return c == '#' ? 1 : c == 'o' ? 2 : c == '+' ? 3 : 0;
}

// The packed bitmap: header, colour table, rows bottom-up.
size_t Fill() {
    const BITMAPINFOHEADER header{40, kSide, kSide, 1, 4, BI_RGB, kStride * kSide, 0, 0, 4, 0};
    std::memcpy(padlock, &header, sizeof header);
    std::memcpy(padlock + 40, kColours, sizeof kColours);
    BYTE* bits = padlock + 40 + sizeof kColours;
    for (int row = 0; row < kSide; ++row)
        for (int x = 0; x < kSide; ++x) {
            const unsigned index = IndexOf(kPadlock[kSide - 1 - row][x]);
            bits[row * kStride + x / 2] |= static_cast<BYTE>(x % 2 ? index : index << 4);
        }
    return 1;
}

QorvResource kResources[] = {
    {RT_BITMAP, MAKEINTRESOURCEW(7006), kNeutral, padlock, sizeof padlock},
};

} // namespace

QORV_RESOURCE_DIRECTORY(kResources, Fill());

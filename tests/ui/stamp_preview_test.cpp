// The stamp preview's geometry: font heights scaled to the picture, text boxes turned by the
// angle, places by position code, tiles and the rows of the copy-protection pattern.
#include "ui64/pages/stamp_preview.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

bool operator==(const POINT& a, const POINT& b) {
    return a.x == b.x && a.y == b.y;
}

TEST(StampPreview, FontHeightsScaleToThePictureAndNeverDivideByZero) {
    struct Case {
        int points, paperDots, resolution, angle, height;
    };
    const Case cases[] = {
        {72, 4960, 600, 0, 6},  // A4 at 600 dpi: 8 inches span 50 pixels
        {12, 4960, 600, 0, 2},  // 1 pixel becomes 2
        {12, 4960, 600, 45, 3}, // a turned text of 2 or less becomes 3
        {24, 4960, 600, 30, 3},
        {72, 300, 600, 0, 50}, // a paper shorter than an inch counts as one inch
        {72, 4960, 0, 0, 50},  // so does an unknown resolution
    };
    for (const Case& c : cases)
        EXPECT_EQ(StampFontHeight(c.points, c.paperDots, c.resolution, c.angle), c.height)
            << c.points << " " << c.paperDots << " " << c.resolution << " " << c.angle;
    EXPECT_EQ(StampImageExtent(1200, 50, 600, 4960), 36); // (1200 * 50 / 100 * 6) * 50 / 4960
    EXPECT_EQ(StampImageExtent(1, 1, 600, 0), 1);         // at least 1, no division by zero
    EXPECT_EQ(StampImageExtent(0, 100, 600, 4960), 0);
}

TEST(StampPreview, TheTextBoxTurnsWithTheAngleAndSitsByItsPositionCode) {
    EXPECT_EQ(StampSin(90), 100);
    EXPECT_EQ(StampCos(60), 50);
    EXPECT_EQ(StampTableAngle(0), 0);
    EXPECT_EQ(StampTableAngle(90), 270);
    // Angle 0: the box as measured, the text 1 right and 5 down.
    StampBox flat = StampTextBox(20, 10, 0, 1, {1, 5});
    EXPECT_EQ(flat.width, 20);
    EXPECT_EQ(flat.height, 10);
    EXPECT_TRUE(flat.p[4] == (POINT{1, 5}));
    // Angle 90 (table angle 270): the box stands up, shifted back into positive coordinates.
    StampBox up = StampTextBox(20, 10, 90, 1, {1, 5});
    EXPECT_EQ(up.width, 10);
    EXPECT_EQ(up.height, 20);
    const POINT corners[5] = {{0, 20}, {10, 20}, {10, 0}, {0, 0}, {5, 19}};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(up.p[i] == corners[i]) << i << ": " << up.p[i].x << "," << up.p[i].y;
    // A circle frame keeps a square of the longer side plus 12.
    StampBox round = StampTextBox(20, 10, 0, 2, {1, 5});
    EXPECT_EQ(round.width, 32);
    EXPECT_TRUE(round.p[4] == (POINT{7, 16}));
    // Places in a portrait picture of 48 x 67 drawing pixels, for the upright box.
    const struct {
        int code;
        POINT at;
    } places[] = {{0, {19, 23}},  {2, {19, 0}},   {4, {38, 0}}, {8, {0, 47}},
                  {16, {19, 47}}, {32, {38, 47}}, {7, {0, 0}}};
    for (const auto& p : places)
        EXPECT_TRUE(StampPlace(p.code, up.width, up.height, 48, 67) == p.at) << p.code;
}

TEST(StampPreview, TilesAndGuardRowsStepAndAlwaysEnd) {
    EXPECT_EQ(StampTiles(20, 10, 1, 48, 67).size(), 3u * 7u); // steps of 21 and 11
    EXPECT_EQ(StampTiles(16, 16, 0, 48, 48).size(), 9u);      // an image tiles without a gap
    EXPECT_EQ(StampTiles(-1, 5, 0, 48, 67).size(), 1u);       // no step: placed once
    // Reverse rows: rows 2 and 4 run from the right edge with the turned box.
    const std::vector<GuardText> rows = StampGuardRows(48, 20, 20, 5, {0, 0}, 20, {0, 3}, 0, true);
    std::vector<GuardText> turned;
    for (const GuardText& t : rows)
        if (t.turned)
            turned.push_back(t);
    ASSERT_EQ(rows.size(), 12u);
    ASSERT_EQ(turned.size(), 6u);
    EXPECT_TRUE(turned[0].at == (POINT{48, 8}));
    EXPECT_TRUE(turned[1].at == (POINT{27, 8}));
    EXPECT_TRUE(turned[3].at == (POINT{48, 18}));
    // A pitch that would step backwards still moves down one row at a time.
    EXPECT_EQ(StampGuardRows(10, 3, 0, 0, {0, 0}, 0, {0, 0}, -100, false).size(), 3u * 10u);
    EXPECT_EQ(StampColour(1, 128), static_cast<COLORREF>(0x8080FF));
    EXPECT_EQ(StampColour(4, 0), static_cast<COLORREF>(0xFFFF00));
    EXPECT_EQ(StampColour(9, 64), static_cast<COLORREF>(0x404040));
}

} // namespace

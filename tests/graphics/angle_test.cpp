// Integer sines and vector angles for rotated text, across quadrants and beyond a full turn.
#include "gr64/angle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Sine and cosine are fixed point with 16384 standing for 1.0, so 30 degrees gives a sine of 8192.
struct DegreeCase {
    int32_t degrees;
    int32_t sine;
    int32_t cosine;
};

// Angles outside one turn must fold back: 3630 is ten turns plus 30, and -390 matches -30. The
// values are compared exactly; 16384 times sin 21 is about 5871.5 and 5871 is expected, so another
// rounding can fail here.
TEST(GlyphAngles, SineAndCosineByQuadrant) {
    const DegreeCase cases[] = {
        {0, 0, 16384},        {21, 5871, 15296},   {30, 8192, 14189},   {60, 14189, 8192},
        {90, 16384, 0},       {120, 14189, -8192}, {180, 0, -16384},    {210, -8192, -14189},
        {270, -16384, 0},     {300, -14189, 8192}, {360, 0, 16384},     {390, 8192, 14189},
        {450, 16384, 0},      {3630, 8192, 14189}, {-30, -8192, 14189}, {-90, -16384, 0},
        {-390, -8192, 14189},
    };
    for (const DegreeCase& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(GrSinDegrees(c.degrees), c.sine);
        EXPECT_EQ(GrCosDegrees(c.degrees), c.cosine);
    }
}

struct VectorCase {
    int32_t x, y, degrees;
};

// Results are whole degrees from -180 to 180, rounded: (-32768, -100) lies near -179.8 and gives
// -180, while (-5, 0) gives 180. The zero vector gives 0.
TEST(GlyphAngles, VectorAngleInEveryQuadrant) {
    const VectorCase cases[] = {
        {1, 1, 45},
        {-1, 1, 135},
        {-1, -1, -135},
        {1, -1, -45},
        {0, 0, 0},
        {5, 0, 0},
        {-5, 0, 180},
        {0, 5, 90},
        {0, -5, -90},
        {1000, 577, 30},
        {577, 1000, 60},
        {-1000, 577, 150},
        {-1000, -577, -150},
        {1000, -577, -30},
        {65537, 65537, 45},
        {-32768, 100, 180},
        {-32768, -100, -180},
        {100, -32768, -90},
        {32767, 1, 0},
    };
    for (const VectorCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_EQ(GrVectorAngle(c.x, c.y), c.degrees);
    }
}

// Indexes are tenths of a degree and tangents are scaled by 32768. The result is the last index
// whose entry is strictly below the value, or 0 when none is.
TEST(GlyphAngles, TangentSearchStaysInTheTable) {
    EXPECT_EQ(GrAtanSearch(0, 450, 18907), 299); // just below tan 30 degrees
    EXPECT_EQ(GrAtanSearch(0, 450, 18918), 299); // equal to the entry at 30.0 is not above it
    EXPECT_EQ(GrAtanSearch(0, 450, 18919), 300);
    EXPECT_EQ(GrAtanSearch(0, 450, 0), 0);
    EXPECT_EQ(GrAtanSearch(0, 450, 32767), 449);
    // Bounds outside the table must not change the answer.
    EXPECT_EQ(GrAtanSearch(0, 5000, 32767), 449);
    EXPECT_EQ(GrAtanSearch(-50, 450, 0), 0);
}

TEST(GlyphAngles, FloatScaleTruncatesTowardZeroAndSaturates) {
    EXPECT_EQ(GrScaleByFloat(1.5f, 10), 15);
    EXPECT_EQ(GrScaleByFloat(0.5f, -3), -1);
    EXPECT_EQ(GrScaleByFloat(0.75f, 3), 2);
    // A plain C++ cast of an out-of-range float or a NaN is undefined, so these results need
    // explicit handling.
    EXPECT_EQ(GrScaleByFloat(1e10f, 1), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(GrScaleByFloat(-1e10f, 1), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(GrScaleByFloat(std::nanf(""), 5), 0);
}

} // namespace

// What a device tells the engine: GDIINFO and DEVINFO of the installed printer's default job,
// and the halftone pattern sizes.
#include "tests/graphics/graphics_world.h"

#include "gr64/caps.h"

namespace {

// Opens the fixture's device and checks the figures it reports to the graphics engine, then calls
// the halftone and character set lookups directly, without a device.
TEST_F(GraphicsWorld, A600DpiColourDeviceDescribesItselfToTheEngine) {
    Open();
    const GDIINFO& g = qorv::EngineGdiInfo(device);
    EXPECT_EQ(g.ulVersion, 0x500u);
    EXPECT_EQ(g.ulTechnology, 2u);
    EXPECT_EQ(g.ulHorzRes, 4761u);
    EXPECT_EQ(g.ulVertRes, 6816u);
    // A negative size tells GDI that the unit is micrometres. 4761 * 254 / 600 is cut to 2015
    // tenths of a millimetre, which gives -201500.
    EXPECT_EQ(static_cast<LONG>(g.ulHorzSize), -(4761 * 254 / 600) * 100); // micrometres
    EXPECT_EQ(g.ulLogPixelsX, 600u);
    EXPECT_EQ(g.ulAspectXY, 848u);
    EXPECT_EQ(g.denStyleStep, 24);
    EXPECT_EQ(g.ulHTPatternSize, 7u);
    EXPECT_EQ(g.ulPrimaryOrder, 4u);
    EXPECT_EQ(g.flTextCaps, 0x581Fu);
    EXPECT_EQ(g.ciDevice.Red.x, 6380);
    EXPECT_EQ(g.ciDevice.MagentaInYellowDye, 10000);
    const DEVINFO& d = qorv::EngineDevInfo(device);
    EXPECT_EQ(d.iDitherFormat, static_cast<ULONG>(BMF_24BPP));
    EXPECT_NE(d.hpalDefault, nullptr);
    EXPECT_EQ(d.cFonts, 0u);
    EXPECT_EQ(d.flGraphicsCaps & 0x1F, 0x1Fu); // vector drawing
}

// 1200 by 600 gets code 7, the same as 600 by 600. Asking for the smaller pattern at 600 gives 5,
// the code of 300.
TEST(Halftone, PatternSizeFollowsTheLowerResolution) {
    struct Case {
        ULONG x, y;
        int smaller;
        ULONG code;
    } cases[] = {{600, 600, 0, 7},    {1200, 1200, 0, 11}, {2400, 2400, 0, 15},
                 {150, 150, 0, 3},    {300, 300, 0, 5},    {1200, 600, 0, 7},
                 {1800, 1800, 0, 13}, {900, 900, 0, 9},    {600, 600, 1, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(GrHalftonePatternSize(c.x, c.y, c.smaller), c.code) << c.x << "x" << c.y;
}

// The last argument sets the direction: 2 turns code page 932 into character set 128, 1 turns
// character set 238 into code page 1250. An unmapped value returns 0.
TEST(Charsets, CodePagesAndCharsetsMapBothWays) {
    ULONG out = 0;
    EXPECT_EQ(GrCharsetForCodePage(932, &out, 2), 1);
    EXPECT_EQ(out, 128u);
    EXPECT_EQ(GrCharsetForCodePage(238, &out, 1), 1);
    EXPECT_EQ(out, 1250u);
    EXPECT_EQ(GrCharsetForCodePage(437, &out, 2), 0);
}

} // namespace

// The host's display list: the pixels a path covers, as the region the engine's fall-back fills.
#include "host/print/display_list.h"

#include <gtest/gtest.h>

namespace {

DlPath Rectangle(double l, double t, double r, double b) {
    DlPath p;
    p.MoveTo(l, t);
    p.LineTo(r, t);
    p.LineTo(r, b);
    p.LineTo(l, b);
    p.Close();
    return p;
}

bool Same(const RECTL& a, const RECTL& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

const RECTL kPage{0, 0, 400, 300};

TEST(DisplayListRegion, ARectangleOfWholePixelsIsOneRectangleWhereverItsEdgesFall) {
    // Edges on and around every place in a run of eight pixels, widths across several runs.
    for (int left = 0; left < 18; ++left)
        for (int width = 1; width < 26; ++width) {
            DlRegion r = DlRasterRegion(Rectangle(left + 20, 30, left + 20 + width, 33), false,
                                        nullptr, kPage);
            ASSERT_FALSE(r.all);
            ASSERT_EQ(r.rects.size(), 1u) << left << " " << width;
            EXPECT_TRUE(Same(r.rects[0], {left + 20, 30, left + 20 + width, 33}))
                << left << " " << width;
        }
}

TEST(DisplayListRegion, HolesRowsAndTheLimitShapeTheRegion) {
    // An even-odd frame: two runs in its middle rows, one above and below.
    DlPath frame = Rectangle(10, 10, 40, 30);
    DlPath hole = Rectangle(17, 15, 29, 25);
    frame.ops.insert(frame.ops.end(), hole.ops.begin(), hole.ops.end());
    frame.points.insert(frame.points.end(), hole.points.begin(), hole.points.end());
    DlRegion r = DlRasterRegion(frame, true, nullptr, kPage);
    const RECTL expected[] = {
        {10, 10, 40, 15}, {10, 15, 17, 25}, {29, 15, 40, 25}, {10, 25, 40, 30}};
    ASSERT_EQ(r.rects.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_TRUE(Same(r.rects[i], expected[i])) << i;

    // The same frame filled by winding has no hole; a limit cuts it.
    r = DlRasterRegion(frame, false, nullptr, {0, 0, 35, 20});
    ASSERT_EQ(r.rects.size(), 1u);
    EXPECT_TRUE(Same(r.rects[0], {10, 10, 35, 20}));

    // A path wholly outside the limit covers nothing.
    r = DlRasterRegion(Rectangle(500, 10, 520, 20), false, nullptr, kPage);
    EXPECT_FALSE(r.all);
    EXPECT_TRUE(r.rects.empty());
}

TEST(DisplayListRegion, AWidePenCoversItsWidthAndMasksOfAnySizeStartClear) {
    DlPath line;
    line.MoveTo(20, 100.5);
    line.LineTo(3000, 100.5);
    DlStroke pen;
    pen.width = 9;
    DlRegion r = DlRasterRegion(line, false, &pen, {0, 0, 4000, 3000});
    ASSERT_EQ(r.rects.size(), 1u);
    EXPECT_TRUE(Same(r.rects[0], {20, 96, 3000, 105}));
    // A mask above four megabytes, one below, then a small path over what both covered.
    for (int side : {2200, 1000}) {
        r = DlRasterRegion(Rectangle(0, 0, side, side), false, nullptr, {0, 0, 4000, 3000});
        ASSERT_EQ(r.rects.size(), 1u) << side;
        EXPECT_TRUE(Same(r.rects[0], {0, 0, side, side})) << side;
    }
    r = DlRasterRegion(Rectangle(30, 30, 31, 31), false, nullptr, kPage);
    ASSERT_EQ(r.rects.size(), 1u);
    EXPECT_TRUE(Same(r.rects[0], {30, 30, 31, 31}));
}

} // namespace

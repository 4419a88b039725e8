// The host's display list: the pixels a path covers, as the region the engine's fall-back fills;
// the font objects of a document's text.
#include "host/print/display_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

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

// The same rectangle with a point on its top edge: no longer a plain rectangle, its region is
// found from its edges.
DlPath TracedRectangle(double l, double t, double r, double b) {
    DlPath p;
    p.MoveTo(l, t);
    p.LineTo((l + r) / 2, t);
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

// An upright rectangle (the clip an office suite writes around every object) is its region
// without a mask: the same pixels as the traced one covers, wherever its edges fall within a
// pixel, drawn either way round, with or without its closing line, and cut by the limit.
TEST(DisplayListRegion, AnUprightRectangleCoversThePixelsATracedOneDoes) {
    const double at[] = {0, 0.25, 0.4375, 0.5, 0.5625, 0.75, 0.9375};
    for (double dl : at)
        for (double dr : at) {
            double l = 20 + dl, t = 30 + dr, r = 61 + dr, b = 45 + dl;
            DlRegion traced = DlRasterRegion(TracedRectangle(l, t, r, b), false, nullptr, kPage);
            DlPath backwards;
            backwards.MoveTo(l, t);
            backwards.LineTo(l, b);
            backwards.LineTo(r, b);
            backwards.LineTo(r, t);
            backwards.LineTo(l, t);
            for (const DlPath& path : {Rectangle(l, t, r, b), backwards}) {
                DlRegion plain = DlRasterRegion(path, false, nullptr, kPage);
                ASSERT_EQ(plain.rects.size(), 1u) << dl << " " << dr;
                ASSERT_EQ(traced.rects.size(), 1u) << dl << " " << dr;
                EXPECT_TRUE(Same(plain.rects[0], traced.rects[0])) << dl << " " << dr;
            }
        }
    DlRegion cut = DlRasterRegion(Rectangle(-10.5, 290.25, 500, 400), false, nullptr, kPage);
    ASSERT_EQ(cut.rects.size(), 1u);
    EXPECT_TRUE(Same(cut.rects[0], {0, 290, 400, 300}));
    // Narrower than a pixel's centre: nothing.
    EXPECT_TRUE(DlRasterRegion(Rectangle(10.6, 10, 11.4, 20), false, nullptr, kPage).rects.empty());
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
    // A stroke's mask above four megabytes, one below, then a small stroke over what both
    // covered: a bar as wide as it is long covers its square.
    auto bar = [](double from, double to, double y) {
        DlPath p;
        p.MoveTo(from, y);
        p.LineTo(to, y);
        return p;
    };
    for (int side : {2200, 500}) {
        DlStroke square;
        square.width = side;
        r = DlRasterRegion(bar(0, side, side / 2.0), false, &square, {0, 0, 4000, 3000});
        ASSERT_EQ(r.rects.size(), 1u) << side;
        EXPECT_TRUE(Same(r.rects[0], {0, 0, side, side})) << side;
    }
    DlStroke thin;
    thin.width = 1;
    r = DlRasterRegion(bar(30, 31, 30.5), false, &thin, kPage);
    ASSERT_EQ(r.rects.size(), 1u);
    EXPECT_TRUE(Same(r.rects[0], {30, 30, 31, 31}));
}

// A filled path's region is found from its edges, row by row, whatever the size of its box (here
// 40,000 pixels square, more than a mask of it could hold): a circle of sixteen curves (each
// within a hundredth of a pixel of it) covers the pixels whose centres lie inside it (where a
// centre lies within a quarter pixel of the circle, either way), one run a row.
TEST(DisplayListRegion, ACurvedPathCoversThePixelsWhoseCentresItHolds) {
    const double cx = 20000.25, cy = 19999.5, radius = 19000;
    const double step = M_PI / 8, arm = radius * 4 / 3 * std::tan(step / 4);
    DlPath circle;
    circle.MoveTo(cx + radius, cy);
    for (int i = 0; i < 16; ++i) {
        const double a = i * step, b = a + step;
        circle.CurveTo(cx + radius * std::cos(a) - arm * std::sin(a),
                       cy + radius * std::sin(a) + arm * std::cos(a),
                       cx + radius * std::cos(b) + arm * std::sin(b),
                       cy + radius * std::sin(b) - arm * std::cos(b), cx + radius * std::cos(b),
                       cy + radius * std::sin(b));
    }
    circle.Close();
    const RECTL limit{0, 0, 40000, 40000};
    for (bool evenOdd : {false, true}) {
        SCOPED_TRACE(evenOdd);
        DlRegion r = DlRasterRegion(circle, evenOdd, nullptr, limit);
        ASSERT_FALSE(r.all);
        // Each row's run from the rectangles, which go down the page in bands.
        std::vector<std::pair<LONG, LONG>> rows(40000, {0, 0});
        LONG last = -1;
        for (const RECTL& q : r.rects) {
            ASSERT_GE(q.top, last);
            last = q.top;
            for (LONG y = q.top; y < q.bottom; ++y) {
                ASSERT_EQ(rows[y].first, rows[y].second) << "two runs in row " << y;
                rows[y] = {q.left, q.right};
            }
        }
        size_t wrong = 0;
        for (LONG y = 0; y < 40000; ++y) {
            // Half the row's width inside a circle a quarter pixel smaller and one a quarter
            // pixel larger (none: -1); the run lies between, the first pixel's centre at or past
            // its left end.
            const double dy = y + 0.5 - cy;
            auto half = [&](double r) { return dy * dy < r * r ? std::sqrt(r * r - dy * dy) : -1; };
            const double inner = half(radius - 0.25), outer = half(radius + 0.25);
            auto from = [](double x) { return LONG(std::ceil(x - 0.5)); };
            const auto [l, r] = rows[y];
            if (outer < 0)
                wrong += l != r;
            else if (l != r)
                wrong += l < from(cx - outer) || r > from(cx + outer) ||
                         (inner >= 0 && (l > from(cx - inner) || r < from(cx + inner)));
            else
                wrong += inner >= 0 && from(cx - inner) < from(cx + inner);
        }
        EXPECT_EQ(wrong, 0u);
    }
}

// The pixels of two regions, as bands down the page: each band's common parts, a band like the
// one above it joined to it.
TEST(DisplayListRegion, TwoRegionsMeetInBands) {
    auto region = [](std::vector<RECTL> rects) {
        DlRegion r;
        r.all = false;
        r.rects = std::move(rects);
        return r;
    };
    struct Case {
        const char* name;
        DlRegion a, b;
        std::vector<RECTL> meet;
    } cases[] = {
        {"two runs of a band across two bands",
         region({{0, 0, 10, 100}, {20, 0, 30, 100}}),
         region({{5, 0, 25, 50}, {0, 50, 8, 100}}),
         {{5, 0, 10, 50}, {20, 0, 25, 50}, {0, 50, 8, 100}}},
        {"bands that meet alike are one",
         region({{0, 0, 20, 50}, {0, 50, 30, 100}}),
         region({{0, 0, 10, 100}}),
         {{0, 0, 10, 100}}},
        {"runs that only touch do not meet",
         region({{0, 0, 10, 10}, {20, 0, 30, 10}}),
         region({{10, 0, 20, 10}, {30, 5, 40, 20}}),
         {}},
        {"a band between bands of the other",
         region({{0, 0, 40, 10}, {0, 20, 40, 30}}),
         region({{5, 5, 15, 25}}),
         {{5, 5, 15, 10}, {5, 20, 15, 25}}},
        {"all of the page", DlRegion{}, region({{3, 4, 5, 6}}), {{3, 4, 5, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool swapped : {false, true}) {
            DlRegion r = swapped ? DlIntersect(c.b, c.a) : DlIntersect(c.a, c.b);
            EXPECT_FALSE(r.all);
            ASSERT_EQ(r.rects.size(), c.meet.size()) << swapped;
            for (size_t i = 0; i < c.meet.size(); ++i)
                EXPECT_TRUE(Same(r.rects[i], c.meet[i])) << swapped << " " << i;
        }
    }
}

// A document's font objects: one a font and size for all its pages, and characters only where
// each stands for one glyph of the font.
class DisplayListFonts : public ::testing::Test {
  protected:
    static DlItem Text(const std::shared_ptr<const DlFont>& font, double size,
                       std::vector<DlGlyph> glyphs) {
        DlItem item;
        item.kind = DlItem::kText;
        item.font = font;
        item.em[0] = size;
        item.em[3] = size;
        item.glyphs = std::move(glyphs);
        return item;
    }
    std::shared_ptr<const DlFont> Font() {
        auto font = std::make_shared<DlFont>();
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        font->data.assign(std::istreambuf_iterator<char>(in), {});
        font->family = u"DejaVu Sans";
        font->embedded = true;
        return font;
    }
};

// Pixel blocks freed and taken again for other sizes, smaller and larger, small ones among them:
// each holds its whole size, zeroed, and keeps what is written to it while others come and go.
TEST(DisplayListPixels, BlocksTakenAgainHoldTheirWholeSize) {
    const size_t kMB = size_t{1} << 20;
    const size_t sizes[] = {13 * kMB,       5 * kMB,  3 * kMB + 7,  1000,
                            40 * kMB,       13 * kMB, 2 * kMB,      26 * kMB,
                            5 * kMB + 1,    64 * kMB, 3 * kMB,      256 * 1024,
                            256 * 1024 - 1, 1440000,  2 * kMB - 64, 1500 * 1024 + 3};
    DlPixels held; // one block alive across the others
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < std::size(sizes); ++i) {
            DlPixels pixels(sizes[i], 0);
            ASSERT_EQ(pixels.front(), 0) << i;
            ASSERT_EQ(pixels.back(), 0) << i;
            std::fill(pixels.begin(), pixels.end(), static_cast<uint8_t>(i + 1));
            EXPECT_EQ(pixels[sizes[i] / 2], i + 1) << i;
            if (i % 4 == 1)
                held = std::move(pixels);
            if (!held.empty()) {
                EXPECT_EQ(held.back(), held.front());
            }
        }
}

TEST_F(DisplayListFonts, AFontAndSizeIsOneObjectForEveryPage) {
    auto font = Font();
    ASSERT_FALSE(font->data.empty());
    DlFonts fonts;
    fonts.NextPage();
    FONTOBJ* first = fonts.Get(Text(font, 50, {{36, u'A', 0, 0}}));
    ASSERT_NE(first, nullptr);
    FONTOBJ* larger = fonts.Get(Text(font, 80, {{36, u'A', 0, 0}}));
    EXPECT_NE(larger, first);
    fonts.NextPage();
    EXPECT_EQ(fonts.Get(Text(font, 50, {{37, u'B', 0, 0}})), first);
}

TEST_F(DisplayListFonts, CharactersGoOnlyWhereEachIsOneGlyph) {
    auto font = Font();
    DlFonts fonts;
    fonts.NextPage();
    DlItem ab = Text(font, 50, {{36, u'A', 0, 0}, {37, u'B', 30, 0}});
    FONTOBJ* object = fonts.Get(ab);
    ASSERT_NE(object, nullptr);
    struct Case {
        const char* what;
        std::vector<DlGlyph> glyphs;
        bool codes;
    } cases[] = {
        {"A and B", ab.glyphs, true},
        {"A again, the same glyph", {{36, u'A', 0, 0}}, true},
        {"a glyph without a character", {{36, u'A', 0, 0}, {900, 0, 30, 0}}, false},
        {"A for another glyph of the font", {{68, u'A', 0, 0}}, false},
        {"C for two glyphs in one run", {{38, u'C', 0, 0}, {39, u'C', 30, 0}}, false},
        {"C for one of them later", {{38, u'C', 0, 0}}, true},
        {"a character beyond 16 bits", {{40, 0x1F600, 0, 0}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fonts.TakeCodes(object, Text(font, 50, c.glyphs)), c.codes) << c.what;
    // Another size is another font object: its characters are its own.
    FONTOBJ* other = fonts.Get(Text(font, 60, {{68, u'A', 0, 0}}));
    EXPECT_TRUE(fonts.TakeCodes(other, Text(font, 60, {{68, u'A', 0, 0}})));
}

} // namespace

// Rows of pixels given as blue, green, red triples, handed over in order; counts the rows.
class GivenRows : public DlImageRows {
  public:
    GivenRows(std::vector<std::vector<uint8_t>> rows, int* read)
        : rows_(std::move(rows)), read_(read) {}
    bool Next(uint8_t* bgr, int count) override {
        const size_t rowBytes = (rows_[0].size() + 3) & ~size_t{3};
        for (int y = 0; y < count; ++y, ++next_) {
            if (next_ >= rows_.size())
                return false;
            std::copy(rows_[next_].begin(), rows_[next_].end(), bgr + y * rowBytes);
            *read_ += 1;
        }
        return true;
    }

  private:
    std::vector<std::vector<uint8_t>> rows_;
    size_t next_ = 0;
    int* read_;
};

std::vector<uint8_t> Grey(std::initializer_list<int> values) {
    std::vector<uint8_t> row;
    for (int v : values)
        row.insert(row.end(), 3, static_cast<uint8_t>(v));
    return row;
}

// An image averaged down as it is read: each pixel the mean of the source pixels that fall in
// it (rounded), every source row read once, the result's rows padded to four bytes.
TEST(DisplayListPixels, AnImageIsAveragedDownAsItIsRead) {
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> source;
        int width, height;
        std::vector<uint8_t> bgr; // the result's rows
    };
    const Case cases[] = {
        // Two by two blocks: (0 + 100 + 50 + 50) / 4, (200 + 255 + 50 + 50) / 4 = 138.75.
        {"halves",
         {Grey({0, 100, 200, 255}), Grey({50, 50, 50, 50})},
         2,
         1,
         {50, 50, 50, 139, 139, 139, 0, 0}},
        // Five columns on two: columns 0 and 1 in the first, 2 to 4 in the second.
        {"uneven columns", {Grey({10, 20, 30, 40, 50})}, 2, 1, {15, 15, 15, 40, 40, 40, 0, 0}},
        // Red, blue, green and white: each component (0 + 255 + 0 + 255) / 4 = 127.5.
        {"colours", {{0, 0, 255, 255, 0, 0}, {0, 255, 0, 255, 255, 255}}, 1, 1, {128, 128, 128, 0}},
        // Rows only, the columns kept: (0 + 0 + 255) / 3 and (30 + 60 + 90) / 3.
        {"rows only",
         {Grey({0, 30}), Grey({0, 60}), Grey({255, 90})},
         2,
         1,
         {85, 85, 85, 60, 60, 60, 0, 0}},
        // Four rows on three: rows 0, 1 and 2 to 3.
        {"uneven rows",
         {Grey({8}), Grey({16}), Grey({100}), Grey({200})},
         1,
         3,
         {8, 8, 8, 0, 16, 16, 16, 0, 150, 150, 150, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int sourceWidth = int(c.source[0].size() / 3), sourceHeight = int(c.source.size());
        const size_t rowBytes = (size_t(c.width) * 3 + 3) & ~size_t{3};
        // Read as one strip, and a row at a time.
        for (int strip : {c.height, 1}) {
            int read = 0;
            std::unique_ptr<DlImageRows> rows =
                DlReduceRows(std::make_unique<GivenRows>(c.source, &read), sourceWidth,
                             sourceHeight, c.width, c.height);
            std::vector<uint8_t> out(rowBytes * size_t(c.height), 0);
            for (int y = 0; y < c.height; y += strip)
                ASSERT_TRUE(rows->Next(out.data() + size_t(y) * rowBytes, strip));
            EXPECT_EQ(out, c.bgr);
            EXPECT_EQ(read, sourceHeight);
            EXPECT_FALSE(rows->Next(out.data(), 1)) << "past the last row";
        }
    }
}

// The host's display list: the pixels a path covers, as the region the engine's fall-back fills;
// the font objects of a document's text.
#include "host/print/display_list.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The same rectangle with a point on its top edge: no longer a plain rectangle, it is drawn
// into a coverage mask.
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
    // A mask above four megabytes, one below, then a small path over what both covered.
    for (int side : {2200, 1000}) {
        r = DlRasterRegion(TracedRectangle(0, 0, side, side), false, nullptr, {0, 0, 4000, 3000});
        ASSERT_EQ(r.rects.size(), 1u) << side;
        EXPECT_TRUE(Same(r.rects[0], {0, 0, side, side})) << side;
    }
    r = DlRasterRegion(Rectangle(30, 30, 31, 31), false, nullptr, kPage);
    ASSERT_EQ(r.rects.size(), 1u);
    EXPECT_TRUE(Same(r.rects[0], {30, 30, 31, 31}));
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

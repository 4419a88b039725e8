// Path, span and attribute records of the drawing code against bytes written out by hand,
// and the pens made from line attributes.
#include "tests/graphics/draw_fixture.h"

namespace {

// Runs the drawing code's record writers on a bare device record and compares the page stream,
// byte for byte, with expectations written by hand. Engine objects go in, a writer appends its
// records to the stream, and Take returns the bytes and empties it, so a later Take shows only
// what was written since. The selecting calls for brushes, modes, colours and clips also depend on
// what was selected before, so their order within a test decides the bytes. Pens and raster
// operations are checked by the values they convert to.
TEST_F(DrawRecords, ARectangleFilledWithWindingIsOneClosedSubpathOfThreeLines) {
    PATHOBJ* rect = Path({{{{10, 20}, {110, 20}, {110, 70}, {10, 70}}, true}});
    ASSERT_NE(GrPathToRecord(pdev, rect, kPathFillWinding), nullptr);
    // Flags 0x0A join the winding fill, 0x02, with the closed mark, 0x08. The length 76 is 4
    // header bytes, 24 for length, bounds and last figure, 12 for the subpath's line count and
    // start point, and 36 for three lines. Bounds are whole pixels but points are sixteenths, so x
    // 110 becomes 1760. The edge back to the start is not written; the closed mark stands for it.
    Bytes expected = Cat({{18, 0, 0x0A, 0},
                          Le32({76, 10, 20, 110, 70, 12}),
                          Le32({3, 160, 320}),
                          Le32({0, 1760, 320, 0, 1760, 1120, 0, 160, 1120})});
    EXPECT_EQ(Take(), expected);
}

TEST_F(DrawRecords, TwoOpenPolylinesStrokeAsOneRecordWithTheSubpathMark) {
    PATHOBJ* lines = Path({{{{0, 0}, {5, 0}}, false}, {{{1, 1}, {2, 2}, {3, 1}}, false}});
    ASSERT_NE(GrPathToRecord(pdev, lines, kPathStroke), nullptr);
    // An open stroke has neither a fill bit nor the closed mark, which leaves 0x10 for more than
    // one subpath. Each subpath brings its own line count and start: one line from 0,0 to 80,0,
    // then two lines from 16,16. The length is 28 + 24 + 36 = 88, and the bounds cover both
    // figures.
    Bytes expected = Cat({{18, 0, 0x10, 0},
                          Le32({88, 0, 0, 5, 2, 16}),
                          Le32({1, 0, 0, 0, 80, 0}),
                          Le32({2, 16, 16, 0, 32, 32, 0, 48, 16})});
    EXPECT_EQ(Take(), expected);
}

TEST_F(DrawRecords, ClosedSubpathsOfAStrokeBecomeOneRecordEachWithTheWholeBounds) {
    PATHOBJ* two = Path({{{{0, 0}, {4, 0}, {0, 4}}, true}, {{{10, 10}, {14, 10}, {10, 14}}, true}});
    ASSERT_NE(GrPathToRecord(pdev, two, kPathStroke), nullptr);
    // Both records carry the bounds 0,0 to 14,14 of the whole path, although the first triangle
    // ends at 4,4. With one subpath in each record, the flags hold the closed mark without 0x10.
    // The length is 28 + 12 + 2 x 12 = 64.
    Bytes first =
        Cat({{18, 0, 0x08, 0}, Le32({64, 0, 0, 14, 14, 9}), Le32({2, 0, 0, 0, 64, 0, 0, 0, 64})});
    Bytes second = Cat({{18, 0, 0x08, 0},
                        Le32({64, 0, 0, 14, 14, 9}),
                        Le32({2, 160, 160, 0, 224, 160, 0, 160, 224})});
    EXPECT_EQ(Take(), Cat({first, second}));
}

TEST_F(DrawRecords, ACurveMakesARecordOfCurvesAndAnEmptyPathWritesNothing) {
    PATHOBJ* curve = EngCreatePath();
    // The fixture's Path builds straight figures only, so this path is made directly; adding it to
    // paths leaves its deletion to TearDown.
    paths.push_back(curve);
    PATHOBJ_bMoveTo(curve, {0, 0});
    // These points go to the engine as they are, already in sixteenths of a pixel: 32 is pixel 2,
    // the far edge of the expected bounds.
    POINTFIX controls[3] = {{16, 0}, {32, 16}, {32, 32}};
    ASSERT_TRUE(PATHOBJ_bPolyBezierTo(curve, controls, 3));
    ASSERT_NE(GrPathToRecord(pdev, curve, kPathFillAlternate), nullptr);
    // A path with a curve takes record type 17 instead of 18. Its one segment starts with 1, where
    // a line has 0, and holds three points, so the length is 28 + 12 + 28 = 68.
    Bytes expected = Cat({{17, 0, 0x01, 0},
                          Le32({68, 0, 0, 2, 2, 10}),
                          Le32({1, 0, 0}),
                          Le32({1, 16, 0, 32, 16, 32, 32})});
    EXPECT_EQ(Take(), expected);

    PATHOBJ* empty = EngCreatePath();
    paths.push_back(empty);
    // Null here means that there was nothing to draw, and the buffered byte count shows that not
    // even a header was left behind.
    EXPECT_EQ(GrPathToRecord(pdev, empty, kPathStroke), nullptr);
    EXPECT_EQ(pdev->stream.bufferedBytes, 0u);
    // The engine refuses a Bezier batch that is not whole curves.
    PATHOBJ_bMoveTo(empty, {0, 0});
    EXPECT_FALSE(PATHOBJ_bPolyBezierTo(empty, controls, 2));
}

TEST_F(DrawRecords, OutlinesCarryTheSizeFigureAndMovedPoints) {
    PATHOBJ* tri = Path({{{{0, 0}, {4, 0}, {0, 4}}, true}});
    BYTE buffer[64];
    int closed = 0;
    // The offsets 8 and -8 are added to the points in sixteenths of a pixel, not in pixels: the
    // corner 64,0 becomes 72,-8 and 0,64 becomes 8,56. The result is the number of bytes used, ten
    // values of four bytes.
    ASSERT_EQ(GrPathToOutline(pdev, tri, &closed, buffer, sizeof buffer, 8, -8), 40u);
    EXPECT_EQ(closed, 1);
    // The leading 9 counts the values after it and leaves itself out; the 2 is the number of
    // lines. The closing edge is again not a line but is reported through closed.
    EXPECT_EQ(Bytes(buffer, buffer + 40), Le32({9, 2, 8, -8, 0, 72, -8, 0, 8, 56}));
    EXPECT_EQ(GrPathToOutline(pdev, tri, &closed, buffer, 39, 0, 0), 0u); // never cut
}

// Pens: {flags, width, style entries (integers for cosmetic pens), resolution} to the
// result, dash mask, unit and phase.
struct PenCase {
    const char* name;
    FLONG flags;
    float width;
    std::vector<LONG> style;
    uint16_t resolution;
    // What GrLineAttrsToPen returns: 1 when the pen can be used, 0 when it refuses the line
    // attributes. With 0 the three fields below are not compared.
    int result;
    // The dash pattern, read from the highest bit down, with 1 for drawn: 0xFFFFFF00 is 24 units
    // on and 8 off.
    uint32_t mask;
    // How many style units one mask bit stands for. Entries of 30 and 34 need 64 units, so at 2
    // units a bit they become 15 ones and 17 zeros, 0xFFFE0000.
    uint32_t unit;
    uint8_t phase;
};

TEST_F(DrawRecords, StylesBecomeDashMasks) {
    // An odd list runs twice with on and off exchanged. In {2, 0, 3} the zero counts as 3, which
    // gives 2 on, 3 off, 3 on, 2 off, 3 on, 3 off: 16 bits, 0xC738, repeated to fill the mask.
    // Resolution matters too: at 600 dpi the entries 3 and 1 take 24 and 8 bits, while at 50 dpi
    // an entry of 1 takes one bit.
    const PenCase cases[] = {
        {"3-1 at 600 dpi", LA_STYLED, 0, {3, 1}, 600, 1, 0xFFFFFF00, 1, 0},
        {"1-1 at 50 dpi repeated", LA_STYLED, 0, {1, 1}, 50, 1, 0xAAAAAAAA, 1, 0},
        {"a zero entry takes the next", LA_STYLED, 0, {2, 0, 3}, 50, 1, 0xC738C738, 1, 0},
        {"the remainder repeats the last bit", LA_STYLED, 0, {10, 7}, 50, 1, 0xFFE00000, 1, 0},
        {"start gap", LA_STYLED | LA_STARTGAP, 0, {4, 8, 8}, 50, 1, 0xFF00FF00, 1, 8},
        {"longer than 32 units", LA_STYLED, 0, {30, 34}, 50, 1, 0xFFFE0000, 2, 0},
        {"one entry stays solid", LA_STYLED, 0, {5}, 50, 1, 0xFFFFFFFF, 1, 0},
        {"a styled geometric pen of width 3",
         LA_GEOMETRIC | LA_STYLED,
         3,
         {4, 4},
         600,
         0,
         0xFFFFFFFF,
         1,
         0},
    };
    for (const PenCase& c : cases) {
        SCOPED_TRACE(c.name);
        pdev->resolution = c.resolution;
        std::vector<FLOAT_LONG> style;
        for (LONG v : c.style) {
            FLOAT_LONG e{};
            // FLOAT_LONG is a union and the pen type decides which member is read: float lengths
            // for geometric pens, integers for cosmetic ones. Filling the wrong member would hand
            // over a bit pattern instead of a length.
            if (c.flags & LA_GEOMETRIC)
                e.e = static_cast<float>(v);
            else
                e.l = v;
            style.push_back(e);
        }
        LINEATTRS la{};
        la.fl = c.flags;
        la.elWidth.e = c.width;
        la.eMiterLimit = 10;
        la.cstyle = static_cast<ULONG>(style.size());
        la.pstyle = style.data();
        // A fresh pen for each row keeps a mask or phase from an earlier row from passing for this
        // row's result.
        PenAttributes pen{};
        EXPECT_EQ(GrLineAttrsToPen(pdev, &la, 0x123456, nullptr, &pen, nullptr), c.result);
        if (c.result) {
            EXPECT_EQ(pen.dashMask, c.mask) << std::hex << pen.dashMask;
            EXPECT_EQ(pen.dashUnit, c.unit);
            EXPECT_EQ(pen.dashPhase, c.phase);
            EXPECT_EQ(pen.colour, 0x123456u);
        }
    }
}

TEST_F(DrawRecords, GeometricPensScaleWithTheTransform) {
    LINEATTRS la{};
    la.fl = LA_GEOMETRIC;
    la.elWidth.e = 2.5f;
    la.iJoin = JOIN_MITER;
    la.iEndCap = ENDCAP_BUTT;
    la.eMiterLimit = 4;
    XFORMOBJ* even = qorv::EngineCreateXform({2, 0, 0, 2, 0, 0});
    // Different factors for x and y leave no single width for the pen, so the geometric pen below
    // is refused with this transform.
    XFORMOBJ* uneven = qorv::EngineCreateXform({2, 0, 0, 3, 0, 0});
    PenAttributes pen{};
    int16_t geometric = 0;
    EXPECT_EQ(GrLineAttrsToPen(pdev, &la, 0, even, &pen, &geometric), 1);
    EXPECT_EQ(geometric, 1);
    // The fraction of the width is dropped before scaling: 2.5 counts as 2, and 512 is the factor
    // 2 in units of 1/256.
    EXPECT_EQ(pen.width, 4); // 2 x 512 >> 8
    EXPECT_EQ(pen.join, 2);
    EXPECT_EQ(pen.endCap, 1);
    // The miter limit is kept in units of 1/256 as well: 4 x 256.
    EXPECT_EQ(pen.miterLimit, 1024u);
    EXPECT_EQ(GrLineAttrsToPen(pdev, &la, 0, uneven, &pen, &geometric), 0);
    // The geometric flag is set even though the pen is refused, so a caller can tell what kind of
    // line it has to draw in another way.
    EXPECT_EQ(geometric, 1);
    EXPECT_EQ(GrTransformScale(nullptr), -1);
    // The width, join and miter limit in la stay as they were, so the values below show that a
    // cosmetic pen ignores them. The uneven transform does not matter to it either.
    la.fl = 0; // cosmetic: width 1, round, the default miter limit
    EXPECT_EQ(GrLineAttrsToPen(pdev, &la, 0, uneven, &pen, &geometric), 1);
    EXPECT_EQ(geometric, 0);
    EXPECT_EQ(pen.width, 1);
    EXPECT_EQ(pen.join, 0);
    EXPECT_EQ(pen.miterLimit, 2560u);
    qorv::EngineDeleteXform(even);
    qorv::EngineDeleteXform(uneven);
}

TEST(DrawMix, Rop4sMapToBinaryOperationsOnlyWithoutASource) {
    // The high byte is the background operation and the low byte the foreground one, and each is
    // converted by itself. 0xAA keeps the destination, binary operation 11 (0x0B); 0xF0 copies the
    // pattern, operation 13 (0x0D). Binary operations count from 1, so 0 is free to mean that
    // there is no match.
    EXPECT_EQ(GrRop4ToMix(0xAAF0), 0x0B0Du);
    EXPECT_EQ(GrRop4ToMix(0x0000), 0x0101u);
    EXPECT_EQ(GrRop4ToMix(0xFFFF), 0x1010u);
    EXPECT_EQ(GrRop4ToMix(0x5A5A), 0x0707u); // pattern xor destination
    EXPECT_EQ(GrRop4ToMix(0xCCCC), 0u);      // reads the source
    // The operation byte is bits 16 to 23 of the full raster operation code; the low word plays no
    // part.
    EXPECT_EQ(GrRopFromRasterOp(0xEE0086), 0xEE);
    EXPECT_EQ(GrSwapRedBlue(0x123456), 0x563412u);
}

TEST_F(DrawRecords, SpanListsSplitAtTwoThousandAndMarkTheirLastRecord) {
    RECTL target{0, 0, 100, 3000};
    struct Case {
        LONG rows;
        // Bit 0x02 marks the first record of a list, 0x04 a later one and 0x08 the last, so a list
        // that fits one record has 0x0A. The clip is one rectangle, and each of its rows gives one
        // span.
        std::vector<std::pair<BYTE, uint32_t>> records; // flags, spans
    };
    const Case cases[] = {
        {2500, {{0x02, 2000}, {0x0C, 500}}},
        {2000, {{0x0A, 2000}}}, // a whole block is still marked last
        {4000, {{0x02, 2000}, {0x0C, 2000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        CLIPOBJ* clip = qorv::EngineCreateClip({{0, 0, 4, c.rows}});
        ASSERT_NE(GrFillClipSpans(pdev, clip, &target), nullptr);
        Bytes out = Take();
        size_t at = 0;
        for (auto [flags, spans] : c.records) {
            // The type, flags and length are read from the next eight bytes, so a stream that ends
            // early must stop the test here.
            ASSERT_LT(at + 8, out.size());
            EXPECT_EQ(out[at], 19);
            EXPECT_EQ(out[at + 2], flags);
            // 24 bytes of header and bounds, then three 16-bit values a span, rounded up to a
            // multiple of four: 500 spans give 3024.
            uint32_t length = (24 + 6 * spans + 3) & ~3u;
            EXPECT_EQ(Bytes(out.begin() + at + 4, out.begin() + at + 8), Le32({length}));
            at += length;
        }
        // Ending exactly at the end of the stream shows that no further record follows the
        // expected ones.
        EXPECT_EQ(at, out.size());
        qorv::EngineDeleteClip(clip);
    }
}

TEST_F(DrawRecords, SpansAreShortUnlessACoordinateNeedsMore) {
    CLIPOBJ* clip = qorv::EngineCreateClip({{1, 2, 4, 4}, {0, 5, 3, 6}});
    RECTL target{0, 0, 10, 10};
    ASSERT_NE(GrFillClipSpans(pdev, clip, &target), nullptr);
    // Rows 2 and 3 from 1 to 3; row 5 from 0 to 2.
    Bytes spans = {2, 0, 1, 0, 3, 0, 3, 0, 1, 0, 3, 0, 5, 0, 0, 0, 2, 0};
    EXPECT_EQ(Take(), Cat({{19, 0, 0x0A, 0}, Le32({44, 0, 0, 10, 10}), spans, {0, 0}}));
    qorv::EngineDeleteClip(clip);

    CLIPOBJ* far = qorv::EngineCreateClip({{40000, 1, 40002, 2}});
    RECTL wideTarget{0, 0, 50000, 10};
    ASSERT_NE(GrFillClipSpans(pdev, far, &wideTarget), nullptr);
    // Flag 0x10 tells of 32-bit coordinates, since 40000 is beyond a signed 16-bit value. One span
    // then takes 12 bytes, 24 + 12 = 36.
    EXPECT_EQ(Take(), Cat({{19, 0, 0x1A, 0}, Le32({36, 0, 0, 50000, 10, 1, 40000, 40001})}));
    // A far clip inside a small target rectangle still needs the wide form.
    ASSERT_NE(GrFillClipSpans(pdev, far, &target), nullptr);
    EXPECT_EQ(Take()[2], 0x1A);
    qorv::EngineDeleteClip(far);
}

TEST_F(DrawRecords, AttributeRecordsAreWrittenOnlyWhenTheyChange) {
    RealizedBrush solid{};
    solid.fgColour = 0x102030;
    solid.bgColour = 0xFFFFFF;
    RealizedBrush pattern{};
    pattern.kind = 2;
    pattern.bitsPerPixel = 1;
    pattern.size = 32;
    ASSERT_EQ(GrSelectBrush(pdev, &solid), 1);
    ASSERT_EQ(GrSelectBrush(pdev, &solid), 1); // solid after solid: nothing
    ASSERT_EQ(GrSetRop(pdev, 0xCC), 1);
    ASSERT_EQ(GrSetRop(pdev, 0xCC), 1);
    ASSERT_EQ(GrSetBkMode(pdev, 1), 1);
    ASSERT_EQ(GrSetBkMode(pdev, 1), 1);
    DrawColorState state{};
    state.bkMode = 2;
    state.fgColour = 0x102030;
    state.bgColour = 0xFFFFFF;
    ASSERT_EQ(GrSetColorState(pdev, &state), 1);
    // Nothing else in the state differs from the call before, so this isolates the one field.
    state.hostIcm = 1; // alone writes nothing
    ASSERT_EQ(GrSetColorState(pdev, &state), 1);
    Bytes expected = {64,   0,    0,    1,    0,    0,    0,    0, // solid brush
                      49,   0xCC, 0,    0,    50,   1,    0,    0,    48, 12,
                      0x09, 0,    0x10, 0x20, 0x30, 0xFF, 0xFF, 0xFF, 0,  0};
    EXPECT_EQ(Take(), expected);
    // Pattern brushes are written every time, and a solid one after a pattern.
    ASSERT_EQ(GrSelectBrush(pdev, &pattern), 1);
    ASSERT_EQ(GrSelectBrush(pdev, &pattern), 1);
    ASSERT_EQ(GrSelectBrush(pdev, &solid), 1);
    EXPECT_EQ(Take().size(), 2 * 136u + 8);
    // A null brush is refused with 0, where the selections above return 1.
    EXPECT_EQ(GrSelectBrush(pdev, nullptr), 0);
}

TEST_F(DrawRecords, ClipsAreWrittenOnceAndResetOnce) {
    CLIPOBJ* rect = qorv::EngineCreateClip({{5, 6, 70, 80}});
    CLIPOBJ* trivial = qorv::EngineCreateClip({});
    EXPECT_EQ(GrSelectClip(pdev, trivial), 0); // nothing in force yet
    // The token is positive while a clip is in force and stays the same when the same clip is
    // selected again; 0 means that there is none.
    int64_t token = GrSelectClip(pdev, rect);
    EXPECT_GT(token, 0);
    EXPECT_EQ(GrSelectClip(pdev, rect), token);
    EXPECT_EQ(GrSelectClip(pdev, trivial), 0);
    EXPECT_EQ(GrSelectClip(pdev, nullptr), 0);
    // Six calls leave two records: the rectangle once, and one reset for the trivial and the null
    // clip together.
    EXPECT_EQ(Take(), Cat({{16, 0, 5, 0}, Le32({24, 5, 6, 70, 80}), {55, 0, 0, 0}}));

    // A complex region: its outline as a clip path, once for the same region.
    CLIPOBJ* region = qorv::EngineCreateClip({{0, 0, 2, 1}, {0, 1, 1, 2}});
    CLIPOBJ* same = qorv::EngineCreateClip({{0, 0, 2, 1}, {0, 1, 1, 2}});
    EXPECT_EQ(region->iDComplexity, DC_COMPLEX);
    // Two objects describing one region share iUniq, the precondition for the second selection
    // below to write nothing.
    EXPECT_EQ(same->iUniq, region->iUniq);
    EXPECT_GT(GrSelectClip(pdev, region), 0);
    EXPECT_GT(GrSelectClip(pdev, same), 0);
    Bytes out = Take();
    ASSERT_GE(out.size(), 8u);
    EXPECT_EQ(out[0], 18);
    EXPECT_EQ(out[2], 5 | 0x08 | 0x10);
    // Each rectangle of the region is a closed subpath of its own: 12 bytes for count and start,
    // 36 for three lines. One path of 124 bytes for two selections shows that the second was
    // recognised.
    EXPECT_EQ(out.size(), 28u + 2 * (12 + 36));
    // A new page forgets the clip in force.
    GrClipCacheInvalidate(pdev);
    // The same clip is written in full again, because the invalidation dropped the remembered one.
    EXPECT_GT(GrSelectClip(pdev, same), 0);
    EXPECT_EQ(Take().size(), 28u + 2 * (12 + 36));
    for (CLIPOBJ* c : {rect, trivial, region, same})
        qorv::EngineDeleteClip(c);
}

} // namespace

// The drawing entry points of the installed printer's driver, called as the engine calls
// them on an open page: the records of the page between its begin and end, against bytes
// written out by hand; brushes realised through the driver.
#include "tests/graphics/graphics_world.h"

#include "gr64/ddi.h"
#include "gr64/draw.h"
#include "gr64/gr_pdev.h"
#include "tests/graphics/record_bytes.h"
#include "win/icm.h"

#include <cstring>

namespace {

// Opens a printer's device with a started document and page, lets a test call the driver's drawing
// entry points through its function table, and compares the bytes that reach the job with bytes
// worked out by hand. The helpers fill in the long argument lists and keep the brushes, clips and
// bitmaps a test makes until TearDown. Page() sends the page and ends the job, so a test draws
// first, calls it once and then examines what it returned. Tests of brushes or colour transforms
// skip it and look at the realised brush or at the driver's device data, which `pdev` reaches
// directly.
class DrawWorld : public GraphicsWorld {
  protected:
    void SetUp() override {
        GraphicsWorld::SetUp();
        // A fatal assertion in a called function returns from that function alone, so the failure
        // has to be looked for here before the device is used.
        if (HasFatalFailure())
            return;
        Open();
        if (HasFatalFailure())
            return;
        // The engine's handle for the device is the driver's own structure. Through it tests
        // switch driver settings and read its state without a driver call.
        pdev = reinterpret_cast<Pdev*>(qorv::EnginePdev(device));
        std::string error;
        // `job` receives the number under which Page() later fetches the job's data.
        ASSERT_TRUE(qorv::EngineStartDoc(device, u"Drawing", &job, &error)) << error;
        ASSERT_TRUE(qorv::EngineStartPage(device, &error)) << error;
    }
    void TearDown() override {
        // Brushes go before the bitmaps, since pattern brushes are created from bitmap surfaces;
        // the base class tears down last, after what was made on its device is gone.
        for (BRUSHOBJ* b : brushes)
            qorv::EngineDeleteBrush(b);
        for (CLIPOBJ* c : clips)
            qorv::EngineDeleteClip(c);
        for (HSURF s : bitmaps)
            EngDeleteSurface(s);
        GraphicsWorld::TearDown();
    }

    // Sends the page and ends the job; the records between page begin and page end.
    Bytes Page() {
        // Sending the page and ending the document come before the data is read, and both end the
        // drawing: nothing can be drawn after this call.
        std::string error;
        EXPECT_TRUE(qorv::EngineSendPage(device, &error)) << error;
        EXPECT_TRUE(qorv::EngineEndDoc(device, false, &error)) << error;
        Bytes records;
        // The records are taken from blocks of type 245 and joined in job order, so a long run of
        // records split over several blocks reads as one.
        for (const JobBlock& b : SplitBlocks(qorv::EngineJobData(printerName, job)))
            if (b.type == 245)
                records.insert(records.end(), b.data.begin(), b.data.end());
        // The frame is 16 bytes at the start, beginning with 96, and 4 bytes at the end, beginning
        // with 97. The size is tested first because a shorter buffer would make size() - 4 wrap
        // round.
        if (records.size() < 20 || records[0] != 96 || records[records.size() - 4] != 97) {
            ADD_FAILURE() << "no page frame";
            return {};
        }
        // An empty page passes the check with exactly 20 bytes and gives an empty result here.
        return Bytes(records.begin() + 16, records.end() - 4);
    }

    SURFOBJ* Surface() { return qorv::EngineSurface(device); }

    // Hands the brush to TearDown for deletion and returns it, so that creation can be nested in a
    // call.
    BRUSHOBJ* Keep(BRUSHOBJ* b) {
        brushes.push_back(b);
        return b;
    }
    CLIPOBJ* Clip(const std::vector<RECTL>& rects) {
        clips.push_back(qorv::EngineCreateClip(rects));
        return clips.back();
    }
    // A bitmap of `format` with its rows top first (or bottom first), locked.
    SURFOBJ* Bitmap(LONG w, LONG h, ULONG format, bool topDown = true) {
        // A stride of 0 lets the engine choose it, with rows padded to four bytes; the null
        // pointer makes it allocate the pixels too.
        HBITMAP b = EngCreateBitmap({w, h}, 0, format, topDown ? BMF_TOPDOWN : 0, nullptr);
        EXPECT_NE(b, nullptr);
        bitmaps.push_back(reinterpret_cast<HSURF>(b));
        return EngLockSurface(reinterpret_cast<HSURF>(b));
    }
    // In a bottom-up bitmap lDelta is negative and pvScan0 points at the top row, so y counts from
    // the top in either orientation.
    BYTE* Row(SURFOBJ* s, LONG y) { return static_cast<BYTE*>(s->pvScan0) + y * s->lDelta; }

    // The low byte of `rop4` is the raster operation where a mask is set and the high byte where
    // it is clear. With no mask passed the tests give both bytes the same value, such as 0xF0F0
    // for a pattern copy.
    BOOL BitBlt(SURFOBJ* source, CLIPOBJ* clip, RECTL rect, BRUSHOBJ* brush, ULONG rop4,
                XLATEOBJ* translation = nullptr, POINTL origin = {0, 0}) {
        using Fn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*,
                            POINTL*, BRUSHOBJ*, POINTL*, ULONG);
        return Entry<Fn>(INDEX_DrvBitBlt)(Surface(), source, nullptr, clip, translation, &rect,
                                          &origin, nullptr, brush, nullptr, rop4);
    }
    BOOL Fill(PATHOBJ* path, BRUSHOBJ* brush, FLONG options, CLIPOBJ* clip = nullptr) {
        using Fn = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, ULONG, FLONG);
        // The mix 0x0D0D is R2_COPYPEN for both foreground and background: the brush replaces what
        // lies under it.
        return Entry<Fn>(INDEX_DrvFillPath)(Surface(), path, clip, brush, nullptr, 0x0D0D, options);
    }
    BOOL Stroke(PATHOBJ* path, BRUSHOBJ* brush, LINEATTRS* la) {
        using Fn = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*,
                            ULONG);
        return Entry<Fn>(INDEX_DrvStrokePath)(Surface(), path, nullptr, nullptr, brush, nullptr, la,
                                              0x0D0D);
    }
    BOOL CopyBits(SURFOBJ* target, SURFOBJ* source, RECTL rect, POINTL origin,
                  XLATEOBJ* translation = nullptr) {
        using Fn = BOOL (*)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
        return Entry<Fn>(INDEX_DrvCopyBits)(target, source, nullptr, translation, &rect, &origin);
    }
    // COLORONCOLOR drops rows and columns instead of averaging them, so the pixels of a reduced
    // image can be predicted exactly. A rectangle whose left exceeds its right, or top its bottom,
    // asks for mirroring.
    BOOL StretchBlt(SURFOBJ* source, SURFOBJ* mask, RECTL to, RECTL from,
                    XLATEOBJ* translation = nullptr) {
        using Fn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*,
                            POINTL*, RECTL*, RECTL*, POINTL*, ULONG);
        return Entry<Fn>(INDEX_DrvStretchBlt)(Surface(), source, mask, nullptr, translation,
                                              nullptr, nullptr, &to, &from, nullptr, COLORONCOLOR);
    }
    // The driver's realisation of a brush.
    const RealizedBrush* Realize(BRUSHOBJ* brush) {
        // The engine has the driver realise the brush when no realisation exists yet, and gives
        // null when that fails; tests check for null before reading fields.
        return static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(brush));
    }

    Pdev* pdev = nullptr;
    uint32_t job = 0;
    std::vector<BRUSHOBJ*> brushes;
    std::vector<CLIPOBJ*> clips;
    std::vector<HSURF> bitmaps;
};

// The eight-byte brush record expected before a solid fill. It holds no colour: that comes in the
// record beginning with 48 that follows it.
const Bytes kSolidBrush = {64, 0, 0, 1, 0, 0, 0, 0};

TEST_F(DrawWorld, BlacknessAsTheFirstCallWritesEveryAttributeThenTheRectangle) {
    RECTL r{10, 20, 30, 40};
    // Operation 0xAA keeps the destination, so the driver has to report success without writing.
    // The comparison below would show any bytes it left before the black rectangle.
    EXPECT_TRUE(BitBlt(nullptr, nullptr, r, nullptr, 0xAAAA)); // destination unchanged
    ASSERT_TRUE(BitBlt(nullptr, nullptr, r, nullptr, 0x0000));
    // The length 40 is the 4 leading bytes and nine 32-bit values, the length itself included. The
    // rectangle appears twice, first as the bounds and then as the shape.
    Bytes rect = Cat({{16, 0, 1, 0}, Le32({40, 10, 20, 30, 40, 10, 20, 30, 40})});
    EXPECT_EQ(Page(), Cat({kSolidBrush,
                           {48, 12, 0x09, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0},
                           {50, 2, 0, 0},
                           {49, 0xFF, 0, 0},
                           rect}));
}

// The driver remembers the attributes it has sent. The second, identical fill therefore adds no
// colours or raster operation, but the brush is sent again.
TEST_F(DrawWorld, APatternFillRepeatsOnlyItsBrushAndRectangle) {
    BRUSHOBJ* hatch = Keep(qorv::EngineCreateHatchBrush(device, HS_HORIZONTAL, 0x0000FF, 0xFFFFFF));
    RECTL r{0, 0, 8, 8};
    ASSERT_TRUE(BitBlt(nullptr, nullptr, r, hatch, 0xF0F0));
    ASSERT_TRUE(BitBlt(nullptr, nullptr, r, hatch, 0xF0F0));
    // A one-bit tile is 32 rows of 4 bytes, 128 in all, so row 16 starts at byte 64 and row 19
    // ends at byte 79.
    Bytes tile(128, 0);
    for (int i = 64; i < 80; ++i)
        tile[i] = 0xFF; // rows 16-19
    // 6 bytes of header, 128 of tile and 2 of padding make 136, a multiple of four.
    Bytes brush = Cat({{64, 0x80, 32, 1, 128, 0}, tile, {0, 0}});
    Bytes rect = Cat({{16, 0, 1, 0}, Le32({40, 0, 0, 8, 8, 0, 0, 8, 8})});
    // The colours: foreground blue (0x0000FF as red, green, blue: 0, 0, 0xFF) on white.
    Bytes colours = {48, 12, 0x09, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
    EXPECT_EQ(Page(), Cat({brush, colours, {50, 2, 0, 0}, {49, 0xCC, 0, 0}, rect, brush, rect}));
}

// Each rectangle counts as four curves, so 2500 of them give 10000. With `clipAsSpans` set such a
// clip is written as spans, at most 2000 to a record.
TEST_F(DrawWorld, AComplexClipOfManyCurvesBecomesSpanLists) {
    pdev->clipAsSpans = 1;
    std::vector<RECTL> rows;
    // Widths alternate between 1 and 2, so neighbouring rows cannot be merged into a larger
    // rectangle and the clip stays complex.
    for (LONG y = 0; y < 2500; ++y)
        rows.push_back({0, y, 1 + y % 2, y + 1}); // 2500 rectangles: 10000 curves
    CLIPOBJ* clip = Clip(rows);
    ASSERT_EQ(clip->iDComplexity, DC_COMPLEX);
    CLIPOBJ* rect = Clip({{0, 0, 5, 5}});
    RECTL r{0, 0, 4, 4};
    ASSERT_TRUE(BitBlt(nullptr, rect, r, nullptr, 0x0000));
    ASSERT_TRUE(BitBlt(nullptr, clip, r, nullptr, 0x0000));
    Bytes page = Page();
    // Attributes (8 + 12 + 4 + 4), the rectangle clip and fill (24 + 40), then the reset and
    // the span lists in place of the second rectangle.
    size_t at = 8 + 12 + 4 + 4 + 24 + 40;
    ASSERT_GT(page.size(), at + 4);
    EXPECT_EQ(Bytes(page.begin() + at, page.begin() + at + 4), (Bytes{55, 0, 0, 0}));
    at += 4;
    EXPECT_EQ(page[at], 19);
    EXPECT_EQ(page[at + 2], 0x02);
    // A span record is 24 bytes and 6 for each span. The first holds 2000 spans and the last the
    // other 500, although the rectangle drawn covers just 4 rows: the clip is sent whole.
    at += 24 + 2000 * 6;
    EXPECT_EQ(page[at], 19);
    EXPECT_EQ(page[at + 2], 0x0C);
    EXPECT_EQ(page.size(), at + 24 + 500 * 6);
}

TEST_F(DrawWorld, PathsOfSolidBrushesBecomePathRecords) {
    BRUSHOBJ* red = Keep(qorv::EngineCreateSolidBrush(0xFF0000));
    BRUSHOBJ* hatch = Keep(qorv::EngineCreateHatchBrush(device, HS_CROSS, 0, 0xFFFFFF));
    PATHOBJ* path = EngCreatePath();
    PATHOBJ_bMoveTo(path, {0, 0});
    // Path coordinates are in sixteenths of a pixel, so 160 is 10 pixels and the figure is a
    // square of 10 by 10.
    POINTFIX points[3] = {{160, 0}, {160, 160}, {0, 160}};
    PATHOBJ_bPolyLineTo(path, points, 3);
    PATHOBJ_bCloseFigure(path);
    LINEATTRS cosmetic{};
    // The refusal must leave nothing on the page, since the comparison at the end expects the
    // fill's records alone.
    EXPECT_FALSE(Stroke(path, hatch, &cosmetic)); // the engine strokes patterns
    ASSERT_TRUE(Fill(path, red, FP_WINDINGMODE));
    EngDeletePath(path);
    // The bounds are whole pixels (0, 0, 10, 10) while the points stay in sixteenths. After the
    // count 3 comes the start (0, 0), then three groups of a zero and a point: (160, 0), (160,
    // 160), (0, 160). The length is 4 + 18 * 4 = 76.
    Bytes pathRecord = Cat({{18, 0, 0x0A, 0},
                            Le32({76, 0, 0, 10, 10, 12, 3, 0, 0}),
                            Le32({0, 160, 0, 0, 160, 160, 0, 0, 160})});
    EXPECT_EQ(Page(), Cat({kSolidBrush,
                           {48, 12, 0x09, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0},
                           {50, 2, 0, 0},
                           {49, 0xCC, 0, 0},
                           pathRecord}));
}

// A TRUE answer tells the engine that the drawing is done; FALSE would report a failure. The fill
// gets no brush and a path without points, which suffices while drawing is suppressed.
TEST_F(DrawWorld, SuppressedDrawingAnswersYesAndWritesNothing) {
    pdev->drawingSuppressed = 1;
    RECTL r{0, 0, 4, 4};
    EXPECT_TRUE(BitBlt(nullptr, nullptr, r, nullptr, 0x0000));
    PATHOBJ* path = EngCreatePath();
    EXPECT_TRUE(Fill(path, nullptr, FP_ALTERNATEMODE));
    EngDeletePath(path);
    EXPECT_TRUE(Page().empty());
}

// A page sent to a printer cannot be read back, so the driver answers such a copy with blank
// paper.
TEST_F(DrawWorld, ACopyBackFromTheDeviceWhitensTheBitmap) {
    SURFOBJ* bitmap = Bitmap(4, 2, BMF_24BPP);
    RECTL r{1, 0, 3, 2};
    ASSERT_TRUE(CopyBits(bitmap, Surface(), r, {0, 0}));
    // The rectangle covers columns 1 and 2, which are bytes 3 to 8 of the row. The pixels on
    // either side keep the zeros of the new bitmap, so the white has not spilled over.
    EXPECT_EQ(Bytes(Row(bitmap, 1), Row(bitmap, 1) + 12),
              (Bytes{0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}));
}

TEST_F(DrawWorld, AOneBitImageCarriesItsPaletteAndShiftedRows) {
    SURFOBJ* bits = Bitmap(32, 3, BMF_1BPP);
    // The rows are filled with 0x11, 0x22 and 0x33, so a swapped or repeated row would show in the
    // output.
    for (LONG y = 0; y < 3; ++y)
        std::memset(Row(bits, y), 0x11 * (y + 1), 4);
    XLATEOBJ* colours = qorv::EngineCreateXlate({0x112233, 0xFFFFFF}, 0);
    RECTL r{100, 200, 132, 203};
    ASSERT_TRUE(CopyBits(Surface(), bits, r, {0, 0}, colours));
    qorv::EngineDeleteXlate(colours);
    // 56 bytes of header, 6 of palette and 12 of rows make 74, padded to 76. The two palette
    // colours follow the header lowest byte first: 0x112233 is sent as 33 22 11.
    Bytes header =
        Cat({{32, 0, 0x00, 0}, Le32({76, 100, 200, 132, 203, 0, 0, 32, 3, 100, 200, 32, 3})});
    Bytes rows = {0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22, 0x33, 0x33, 0x33, 0x33};
    EXPECT_EQ(Page(),
              Cat({{49, 0xCC, 0, 0}, header, {0x33, 0x22, 0x11, 0xFF, 0xFF, 0xFF}, rows, {0, 0}}));
}

TEST_F(DrawWorld, AGrayRampIsSentWithoutPaletteAndAWindowOfAColourBitmapAsItsRows) {
    SURFOBJ* gray = Bitmap(4, 1, BMF_8BPP);
    // Entry i is the gray of level i, so the pixel values already are the gray levels and the
    // palette can be left out.
    std::vector<ULONG> ramp;
    for (ULONG i = 0; i < 256; ++i)
        ramp.push_back(i * 0x010101);
    XLATEOBJ* translation = qorv::EngineCreateXlate(ramp, 0);
    ASSERT_TRUE(CopyBits(Surface(), gray, {0, 0, 4, 1}, {0, 0}, translation));
    qorv::EngineDeleteXlate(translation);
    SURFOBJ* colour = Bitmap(400, 300, BMF_24BPP);
    // The window is 100 by 50 pixels from (10, 20) of a larger bitmap. The record's source
    // rectangle starts at 0, 0 because just the window's pixels are sent.
    ASSERT_TRUE(CopyBits(Surface(), colour, {5, 6, 105, 56}, {10, 20}));
    Bytes page = Page();
    ASSERT_GT(page.size(), 4u + 60 + 56);
    EXPECT_EQ(page[4 + 2], 0x22); // 8 bits, no palette
    EXPECT_EQ(Bytes(page.begin() + 4 + 4, page.begin() + 4 + 8), Le32({60}));
    // 4 bytes of raster operation and 56 + 4 of the gray image come first. The second image
    // follows directly, with no new raster operation, as that has not changed.
    size_t at = 4 + 60;
    EXPECT_EQ(page[at + 2], 0x24);
    // A row is 100 pixels of 3 bytes, 300 in all, which needs no padding; 50 rows make 15000 bytes
    // after the 56 of the header.
    EXPECT_EQ(Bytes(page.begin() + at + 4, page.begin() + at + 40),
              Le32({56 + 50 * 300, 5, 6, 105, 56, 0, 0, 100, 50}));
    EXPECT_EQ(page.size(), at + 56 + 50 * 300);
}

// A masked image is built from two images: the mask is combined by OR (0xEE), then the picture by
// AND (0x88). The plain stretch after it must return to copying (0xCC), or it would be combined
// with the page too.
TEST_F(DrawWorld, AMaskedStretchSendsTheMaskThenTheImage) {
    SURFOBJ* image = Bitmap(8, 8, BMF_24BPP);
    SURFOBJ* mask = Bitmap(8, 8, BMF_1BPP);
    SURFOBJ* mirrored = Bitmap(2, 1, BMF_24BPP);
    Row(mirrored, 0)[0] = 0x11; // first pixel blue 0x11, second black
    ASSERT_TRUE(StretchBlt(image, mask, {0, 0, 16, 16}, {0, 0, 8, 8}));
    // The destination runs from 12 back to 10, which mirrors the two pixels from left to right.
    ASSERT_TRUE(StretchBlt(mirrored, nullptr, {12, 0, 10, 1}, {0, 0, 2, 1}));
    Bytes page = Page();
    // Raster operation 0xCC, the mask under 0xEE, then 0x88 and the image.
    ASSERT_GT(page.size(), 4u + 4 + 64 + 4);
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 4), (Bytes{49, 0xCC, 0, 0}));
    EXPECT_EQ(Bytes(page.begin() + 4, page.begin() + 8), (Bytes{49, 0xEE, 0, 0}));
    EXPECT_EQ(page[8], 32);
    EXPECT_EQ(page[8 + 2], 0x20); // one bit without palette
    // The mask's 8 pixels fit in one byte, but each of its rows is padded to 4 bytes, hence 8 * 4.
    // The image's rows are 8 * 3 = 24 bytes.
    size_t at = 8 + 56 + 8 * 4;
    EXPECT_EQ(Bytes(page.begin() + at, page.begin() + at + 4), (Bytes{49, 0x88, 0, 0}));
    at += 4;
    EXPECT_EQ(page[at], 32);
    at += 56 + 8 * 24;
    // A mirrored destination: the record's width is positive and the pixels swapped.
    ASSERT_EQ(page.size(), at + 4 + 56 + 8);
    EXPECT_EQ(Bytes(page.begin() + at, page.begin() + at + 4), (Bytes{49, 0xCC, 0, 0}));
    at += 4;
    EXPECT_EQ(Bytes(page.begin() + at + 8, page.begin() + at + 24), Le32({10, 0, 12, 1}));
    // Black now comes first and the blue pixel second, followed by two bytes that pad the 6-byte
    // row to 8.
    EXPECT_EQ(Bytes(page.begin() + at + 56, page.end()), (Bytes{0, 0, 0, 0x11, 0, 0, 0, 0}));
}

TEST_F(DrawWorld, HatchesAndOneBitPatternsBecomeOneBitTiles) {
    const RealizedBrush* hatch =
        Realize(Keep(qorv::EngineCreateHatchBrush(device, HS_HORIZONTAL, 0x112233, 0x445566)));
    ASSERT_NE(hatch, nullptr);
    EXPECT_EQ(hatch->kind, 2);
    EXPECT_EQ(hatch->fgColour, 0x112233u);
    EXPECT_EQ(hatch->bgColour, 0x445566u);
    // The line is 4 rows thick in a tile of 32 rows. Only the first byte of each row is compared.
    for (int y = 0; y < 32; ++y)
        EXPECT_EQ(hatch->pattern[4 * y], y >= 16 && y < 20 ? 0xFF : 0) << y;

    // One set pixel at the top left, stored top-down and bottom-up: the same tile.
    for (bool topDown : {true, false}) {
        SCOPED_TRACE(topDown);
        SURFOBJ* bits = Bitmap(8, 8, BMF_1BPP, topDown);
        // Row() counts from the top in both orientations, so the same corner pixel is set each
        // time.
        Row(bits, 0)[0] = 0x80;
        const RealizedBrush* r =
            Realize(Keep(qorv::EngineCreatePatternBrush(device, bits->hsurf, nullptr)));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->kind, 2);
        EXPECT_EQ(r->fgColour, 0u);
        EXPECT_EQ(r->bgColour, 0xFFFFFFu);
        for (int y = 0; y < 32; ++y) {
            // The 8 x 8 pattern is doubled to 16 x 16 and repeated twice each way, so the single
            // pixel becomes 2 x 2 and returns every 16 rows and columns. A set source bit is the
            // background colour and so a clear bit in the tile: 0x3F is 00111111, with its first
            // two pixels clear.
            bool marked = y % 16 < 2;
            Bytes row(r->pattern + 4 * y, r->pattern + 4 * y + 4);
            EXPECT_EQ(row, marked ? Bytes({0x3F, 0xFF, 0x3F, 0xFF}) : Bytes(4, 0xFF)) << y;
        }
    }
}

TEST_F(DrawWorld, ColourPatternsBecomeTwoColourOrColourTiles) {
    // Makes a square pattern of diagonal stripes, the pixel at (x, y) taking colour (x + y) modulo
    // the number of colours, and returns its realisation. It writes three bytes a pixel, so
    // `format` has to be a 24-bit one.
    auto pattern = [&](LONG size, ULONG format, std::initializer_list<uint32_t> colours) {
        SURFOBJ* s = Bitmap(size, size, format);
        std::vector<uint32_t> list(colours);
        for (LONG y = 0; y < size; ++y)
            for (LONG x = 0; x < size; ++x) {
                uint32_t c = list[(x + y) % list.size()];
                BYTE* p = Row(s, y) + 3 * x;
                p[0] = static_cast<BYTE>(c);
                p[1] = static_cast<BYTE>(c >> 8);
                p[2] = static_cast<BYTE>(c >> 16);
            }
        return Realize(Keep(qorv::EngineCreatePatternBrush(device, s->hsurf, nullptr)));
    };
    const RealizedBrush* two = pattern(8, BMF_24BPP, {0x0000FF, 0x00FF00});
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->kind, 2);
    // The colour met first, at the top left, becomes the foreground and is stored as set bits; the
    // other is the background.
    EXPECT_EQ(two->fgColour, 0x0000FFu);
    EXPECT_EQ(two->bgColour, 0x00FF00u);
    EXPECT_EQ(two->pattern[0], 0xCC); // doubled: pixels 0-1 first colour, 2-3 second
    const RealizedBrush* one = pattern(8, BMF_24BPP, {0x123456});
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->kind, 2);
    // With a single colour the whole tile is foreground, and the background stays 0 because there
    // is no second colour to put there.
    EXPECT_EQ(one->bgColour, 0u);
    EXPECT_EQ(Bytes(one->pattern, one->pattern + 128), Bytes(128, 0xFF));
    const RealizedBrush* three = pattern(8, BMF_24BPP, {0x0000FF, 0x00FF00, 0xFF0000});
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->kind, 3);
    EXPECT_EQ(three->bitsPerPixel, 24);
    // Repeated 4 x 4 without scaling: pixel 8 of row 0 is pixel 0.
    EXPECT_EQ(Bytes(three->pattern, three->pattern + 3), (Bytes{0xFF, 0, 0}));
    // Had the stripes simply run on, pixel 8 would have colour 8 % 3 = 2, stored as 0, 0, 0xFF.
    // Finding colour 0 shows that the 8-pixel pattern starts again here.
    EXPECT_EQ(Bytes(three->pattern + 24, three->pattern + 27), (Bytes{0xFF, 0, 0}));
    // A 3 x 3 pattern is resampled to 8 x 8 and repeated.
    const RealizedBrush* small = pattern(3, BMF_24BPP, {0x0000FF, 0x00FF00, 0xFF0000});
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->kind, 3);
    // Pixels 0 to 7 equal pixels 8 to 15. Repeating the 3-pixel pattern unscaled would not give
    // this, as 8 is not a multiple of 3.
    EXPECT_EQ(Bytes(small->pattern, small->pattern + 24),
              Bytes(small->pattern + 24, small->pattern + 48));
}

TEST_F(DrawWorld, SixteenBitPatternsScaleFullIntensityToFull) {
    SURFOBJ* s = Bitmap(8, 8, BMF_16BPP);
    for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 8; ++x) {
            // Five bits a channel: 0x7FFF is white, 0x001F full blue and 0x03E0 full green.
            uint16_t v = x % 3 == 0 ? 0x7FFF : x % 3 == 1 ? 0x001F : 0x03E0;
            Row(s, y)[2 * x] = static_cast<BYTE>(v);
            Row(s, y)[2 * x + 1] = static_cast<BYTE>(v >> 8);
        }
    const RealizedBrush* r =
        Realize(Keep(qorv::EngineCreatePatternBrush(device, s->hsurf, nullptr)));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, 3);
    // A full channel of 31 must become 255; a plain shift by three bits would stop at 248 and
    // print white as a light gray. The bytes are in the order blue, green, red.
    EXPECT_EQ(Bytes(r->pattern, r->pattern + 9), (Bytes{255, 255, 255, 255, 0, 0, 0, 255, 0}));
}

// The engine refuses large bitmaps while a test runs, as on a machine short of memory.
struct BitmapMemoryLimit {
    explicit BitmapMemoryLimit(uint64_t bytes) { qorv::EngineSetBitmapMemoryLimit(bytes); }
    // Runs at the end of the scope, also when a failed assertion leaves the test early, so the
    // limit does not reach the tests that follow.
    ~BitmapMemoryLimit() { qorv::EngineSetBitmapMemoryLimit(0); }
};

// When a window cannot be copied whole, the driver has to fall back on reading it row by row or on
// a smaller copy. The limits below are chosen to refuse the first and still allow the second. The
// source bitmaps are created before a limit is set, as they exceed it themselves.
TEST_F(DrawWorld, WindowsThatCannotBeCopiedWholeAreWrittenRowByRow) {
    // Pixel (x, y) of the colour sources is blue x, green y, red 0x80 + x.
    SURFOBJ* colour = Bitmap(8, 4, BMF_24BPP);
    SURFOBJ* deep = Bitmap(8, 4, BMF_32BPP);
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 8; ++x) {
            BYTE px[] = {static_cast<BYTE>(x), static_cast<BYTE>(y), static_cast<BYTE>(0x80 + x)};
            std::memcpy(Row(colour, y) + 3 * x, px, 3);
            std::memcpy(Row(deep, y) + 4 * x, px, 3);
        }
    SURFOBJ* indexed = Bitmap(4, 2, BMF_8BPP);
    for (LONG y = 0; y < 2; ++y)
        for (LONG x = 0; x < 4; ++x)
            Row(indexed, y)[x] = static_cast<BYTE>(16 * y + x);
    SURFOBJ* wide = Bitmap(8, 4, BMF_16BPP);
    std::vector<ULONG> entries;
    // Entries repeat every 8 and are not a gray ramp, so this palette has to be sent with the
    // image.
    for (ULONG i = 0; i < 256; ++i)
        entries.push_back(0x030201 * (i % 8));
    XLATEOBJ* palette = qorv::EngineCreateXlate(entries, 0);
    // The bytes expected for the given columns of source row y, in the order asked for, without
    // padding.
    auto pixels = [](std::initializer_list<int> xs, int y) {
        Bytes out;
        for (int x : xs)
            out.insert(out.end(),
                       {static_cast<BYTE>(x), static_cast<BYTE>(y), static_cast<BYTE>(0x80 + x)});
        return out;
    };
    {
        // Every copy of a window's full size above 32 bytes fails; one row of 8 pixels fits.
        BitmapMemoryLimit limit(32);
        // The window is 6 by 2 pixels; a row is 18 bytes padded to 20, so a whole copy would take
        // 40 bytes and is refused.
        ASSERT_TRUE(StretchBlt(colour, nullptr, {100, 200, 112, 204}, {1, 1, 7, 3}));
        ASSERT_TRUE(StretchBlt(colour, nullptr, {112, 204, 100, 200}, {1, 1, 7, 3}));
        // A row of 8 pixels at 32 bits takes exactly 32 bytes, which the limit still allows.
        ASSERT_TRUE(StretchBlt(deep, nullptr, {0, 0, 6, 3}, {0, 0, 8, 4}));
        // At 24 bits the full 8 by 4 copy would take 96 bytes; reduced to 4 by 2 it takes 24 and
        // fits.
        ASSERT_TRUE(StretchBlt(wide, nullptr, {0, 0, 8, 4}, {0, 0, 8, 4}));
    }
    {
        // Three 8-bit pixels are padded to 4 bytes, so one row fits and both together, 8 bytes, do
        // not.
        BitmapMemoryLimit limit(4);
        ASSERT_TRUE(StretchBlt(indexed, nullptr, {10, 20, 13, 22}, {1, 0, 4, 2}, palette));
    }
    qorv::EngineDeleteXlate(palette);
    Bytes palettes;
    for (ULONG i = 0; i < 256; ++i)
        palettes.insert(palettes.end(), {static_cast<BYTE>(i % 8), static_cast<BYTE>(2 * (i % 8)),
                                         static_cast<BYTE>(3 * (i % 8))});
    // The header of both 24-bit windows: 6 x 2 pixels on 12 x 4 dots.
    Bytes window = Cat(
        {{32, 0, 0x24, 0}, Le32({56 + 2 * 20, 100, 200, 112, 204, 0, 0, 6, 2, 100, 200, 12, 4})});
    Bytes expected = Cat({
        {49, 0xCC, 0, 0},
        // 24 bits: the window's rows as they are, each padded to four bytes.
        window,
        pixels({1, 2, 3, 4, 5, 6}, 1),
        {0, 0},
        pixels({1, 2, 3, 4, 5, 6}, 2),
        {0, 0},
        // Mirrored both ways: the last row first, each from its right end.
        window,
        pixels({6, 5, 4, 3, 2, 1}, 2),
        {0, 0},
        pixels({6, 5, 4, 3, 2, 1}, 1),
        {0, 0},
        // 32 bits onto a smaller destination: halved, every second row and pixel.
        {32, 0x02, 0x24, 0},
        Le32({56 + 2 * 12, 0, 0, 6, 3, 0, 0, 4, 2, 0, 0, 6, 3}),
        pixels({0, 2, 4, 6}, 0),
        pixels({0, 2, 4, 6}, 2),
    });
    Bytes page = Page();
    // What follows the expected bytes is the 16-bit image (56 + 2 * 12) and the 8-bit one (56 +
    // 768 + 2 * 4). The size is checked first so that the offsets below stay inside the page.
    ASSERT_GE(page.size(), expected.size() + 56 + 2 * 12 + 56 + 768 + 2 * 4);
    EXPECT_EQ(Bytes(page.begin(), page.begin() + expected.size()), expected);
    // 16 bits cannot go row by row: the copy is reduced by two instead.
    size_t at = expected.size();
    EXPECT_EQ(Bytes(page.begin() + at, page.begin() + at + 4), (Bytes{32, 0x02, 0x24, 0}));
    // These two values are the image's width and height in pixels: 4 by 2 in place of the source's
    // 8 by 4.
    EXPECT_EQ(Bytes(page.begin() + at + 32, page.begin() + at + 40), Le32({4, 2}));
    at += 56 + 2 * 12;
    // 8 bits with a palette.
    EXPECT_EQ(Bytes(page.begin() + at, page.end()),
              Cat({{32, 0, 0x02, 0},
                   Le32({56 + 768 + 2 * 4, 10, 20, 13, 22, 0, 0, 3, 2, 10, 20, 3, 2}),
                   palettes,
                   {1, 2, 3, 0, 17, 18, 19, 0}}));
}

// The driver's data holds one transform and its profile, those created last, yet an older
// transform may be deleted first. Deleting must close the profile belonging to the transform
// given, not the one held there.
TEST_F(DrawWorld, EachColourTransformIsDeletedWithItsOwnProfile) {
    std::vector<uint8_t> profile(128, 0);
    // An ICC profile starts with a header of 128 bytes that carries the signature "acsp" at offset
    // 36; the rest stays zero.
    std::memcpy(profile.data() + 36, "acsp", 4);
    auto create = [&](std::vector<uint8_t>& bytes) {
        using Fn =
            HANDLE (*)(DHPDEV, LOGCOLORSPACEW*, PVOID, ULONG, PVOID, ULONG, PVOID, ULONG, DWORD);
        return Entry<Fn>(INDEX_DrvIcmCreateColorTransform)(
            qorv::EnginePdev(device), nullptr, nullptr, 0, bytes.data(),
            static_cast<ULONG>(bytes.size()), nullptr, 0, 0);
    };
    auto remove = [&](HANDLE t) {
        using Fn = BOOL (*)(DHPDEV, HANDLE);
        return Entry<Fn>(INDEX_DrvIcmDeleteColorTransform)(qorv::EnginePdev(device), t);
    };
    HANDLE first = create(profile);
    ASSERT_NE(first, nullptr);
    // Read before the second creation, which puts its own profile in this field.
    HANDLE firstProfile = pdev->colorProfile;
    HANDLE second = create(profile);
    ASSERT_NE(second, nullptr);
    HANDLE secondProfile = pdev->colorProfile;
    EXPECT_EQ(pdev->colorTransform, second);
    // The first goes with its own profile; the second stays whole.
    EXPECT_TRUE(remove(first));
    // Closing fails because the profile is already closed, which is how the test sees that the
    // deletion closed it.
    EXPECT_FALSE(CloseColorProfile(firstProfile));
    EXPECT_EQ(pdev->colorTransform, second);
    EXPECT_TRUE(remove(second));
    EXPECT_FALSE(CloseColorProfile(secondProfile));
    // The transform deleted now is the one the driver's data names, so both fields are cleared and
    // no stale handle remains.
    EXPECT_EQ(pdev->colorTransform, nullptr);
    EXPECT_EQ(pdev->colorProfile, nullptr);
    // A profile that is not one gives no transform and leaves nothing open.
    std::vector<uint8_t> junk(64, 0);
    EXPECT_EQ(create(junk), nullptr);
    EXPECT_EQ(pdev->colorTransform, nullptr);
}

// DCR_HALFTONE leaves the halftoning of a colour to the engine. The function is called directly
// with no device, so this needs neither a printer nor an open page.
TEST(DrawDither, EveryColourIsHalftoned) {
    for (ULONG rgb : {0x000000u, 0xFFFFFFu, 0x123456u})
        EXPECT_EQ(DrvDitherColor(nullptr, 0, rgb, nullptr), static_cast<ULONG>(DCR_HALFTONE));
}

} // namespace

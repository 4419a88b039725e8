// The page stream and the QORV records, against bytes written out by hand from the record
// layouts; the pool under the record.
#include "gr64/stream.h"
#include "tests/graphics/record_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A device record with only its pool and stream set up, whose channel collects the bytes.
class StreamTest : public ::testing::Test {
  protected:
    // The order matters: the record is carved from the pool, and Bind writes into the record. The
    // fatal asserts stop the setup at the first null, so Bind never dereferences a missing record.
    void SetUp() override {
        pool = GrPoolCreate();
        ASSERT_NE(pool, nullptr);
        pdev = BarePdev(pool);
        ASSERT_NE(pdev, nullptr);
        Bind();
        current = this;
    }
    // The record was allocated from the pool, so it goes with the pool and has no release of its
    // own.
    void TearDown() override {
        GrPoolDestroy(pool);
        current = nullptr;
    }

    // The fixture's address merely stands in as a module handle; Write ignores its handle argument
    // and finds the fixture through `current`.
    void Bind() {
        pdev->stream.outputModule = reinterpret_cast<HMODULE>(this);
        pdev->stream.write = &Write;
    }

    // Static because the stream stores a plain function pointer, which cannot carry a fixture. The
    // requested size is logged before any shortening, so `calls` holds what the stream asked for
    // and `out` what was accepted.
    static BOOL Write(HANDLE, const void* bytes, DWORD count, DWORD* written) {
        StreamTest* t = current;
        t->calls.push_back(count);
        const auto* b = static_cast<const uint8_t*>(bytes);
        // With shortBy 1, a request for 4096 bytes accepts 4095. The subtraction is unsigned, so
        // shortBy must not exceed any non-empty request made while it is set.
        DWORD n = t->shortBy && count > 0 ? count - t->shortBy : count;
        t->out.insert(t->out.end(), b, b + n);
        *written = n;
        // Success is reported even for a short write, so the stream can notice the loss only by
        // comparing `*written` with the count.
        return TRUE;
    }

    // The data of the stream's blocks once sent, without the block headers.
    Bytes Records() {
        // Records may still sit in the stream's chunks, so they are flushed before `out` is read.
        // This means that calling the helper sends data and empties the buffer.
        EXPECT_EQ(GrStreamFlush(&pdev->stream), 1);
        Bytes data;
        size_t i = 0;
        // Each block is an 8-byte header, with the type at byte 0 and a little-endian length at
        // bytes 4 to 7, followed by that many data bytes. A step is therefore 8 + n.
        while (i + 8 <= out.size()) {
            EXPECT_EQ(out[i], kBlockStreamData);
            uint32_t n =
                out[i + 4] | out[i + 5] << 8 | out[i + 6] << 16 | uint32_t(out[i + 7]) << 24;
            data.insert(data.end(), out.begin() + i + 8, out.begin() + i + 8 + n);
            i += 8 + n;
        }
        // Ending anywhere but exactly at the end would mean a wrong length or a truncated header
        // left over.
        EXPECT_EQ(i, out.size());
        return data;
    }

    static inline StreamTest* current = nullptr;
    GrPool* pool = nullptr;
    Pdev* pdev = nullptr;
    Bytes out;
    std::vector<DWORD> calls;
    DWORD shortBy = 0;
};

TEST_F(StreamTest, AttributeAndPageRecordsHaveTheirLayouts) {
    PageStream* s = &pdev->stream;
    ASSERT_NE(GrRecPageBegin(s, 4761, 6816, 600, 1200), nullptr);
    ASSERT_NE(GrRecRop(s, 0xF0), nullptr); // written as 0xCC
    ASSERT_NE(GrRecRop(s, 0x5A), nullptr);
    ASSERT_NE(GrRecBackMode(s, 2), nullptr);
    // Only the low byte of the last argument reaches the record: 0x1203 is written as 3, followed
    // by 0x0102 as 02 01 and then the four pattern bytes.
    ASSERT_NE(GrRecLineStyle(s, 0x0102, 0xF0F0F0F0, 0x1203), nullptr);
    ASSERT_NE(GrRecDashPhase(s, 7), nullptr);
    ASSERT_NE(GrRecLineCap(s, 2), nullptr);
    ASSERT_NE(GrRecLineJoin(s, 1, 0x00030000), nullptr);
    ASSERT_NE(GrRecClipReset(s), nullptr);
    ASSERT_NE(GrRecPageEnd(s), nullptr);
    const Bytes expected = {
        96,   0,    0,    0,    0x99, 0x12, 0,    0,
        0xA0, 0x1A, 0,    0,    0x58, 0x02, 0xB0, 0x04, // page begin
        49,   0xCC, 0,    0,                            // rop F0
        49,   0x5A, 0,    0,                            // rop
        50,   2,    0,    0,                            // back mode
        51,   0x03, 0x02, 0x01, 0xF0, 0xF0, 0xF0, 0xF0, // line style
        52,   7,    0,    0,                            // dash phase
        53,   2,    0,    0,                            // cap
        54,   1,    0,    0,    0,    0,    3,    0,    // join, miter
        55,   0,    0,    0,                            // clip reset
        97,   0,    0,    0,                            // page end
    };
    EXPECT_EQ(Records(), expected);
}

// Colours are packed three bytes each after a 4-byte head, and the record is padded to a multiple
// of four: one colour gives 7, so 8; two give 10, so 12; three give 13, so 16. In the flag byte,
// 0x08 comes with the background, 0x40 with usage 2, and 0x90 with the pen and host matching
// together.
TEST_F(StreamTest, ColourBrushAndRectangleRecords) {
    PageStream* s = &pdev->stream;
    DrawColorState one{};
    one.bkMode = 1;
    one.fgColour = 0x112233;
    DrawColorState two = one;
    two.bkMode = 2;
    two.bgColour = 0x445566;
    two.usage = 2;
    DrawColorState three = two;
    three.usage = 0;
    three.strokeAndFill = 1;
    three.penColour = 0x778899;
    three.hostIcm = 1;
    ASSERT_NE(GrRecColor(s, &one), nullptr);
    ASSERT_NE(GrRecColor(s, &two), nullptr);
    ASSERT_NE(GrRecColor(s, &three), nullptr);
    RealizedBrush solid{};
    solid.size = 8;
    RealizedBrush mono{};
    mono.kind = 2;
    mono.hostIcm = 1;
    mono.size = 16;
    mono.bitsPerPixel = 1;
    // Distinct byte values make a shifted or reordered pattern show up; 16 x 16 pixels at one bit
    // each fill exactly 32 bytes.
    for (int i = 0; i < 32; ++i)
        mono.pattern[i] = static_cast<uint8_t>(i);
    RealizedBrush odd = mono; // an 8-bit colour pattern builds nothing
    odd.kind = 3;
    odd.hostIcm = 0;
    odd.bitsPerPixel = 8;
    ASSERT_NE(GrRecBrush(s, &solid), nullptr);
    // The returned pointer addresses the pattern inside the record: its first byte is 0, whereas
    // the record itself starts with 64.
    BYTE* at = GrRecBrush(s, &mono);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at[0], 0); // the pattern position
    // A refused brush must also leave no bytes behind; the comparison at the end proves it, since
    // the rectangle records follow the mono brush directly.
    EXPECT_EQ(GrRecBrush(s, &odd), nullptr);
    RECTL r{-1, 2, 300, 400};
    // Mode 1 yields 40 bytes, an 8-byte head and the rectangle twice; mode 6 yields 24, with the
    // rectangle once. The left edge of -1 checks that negative coordinates are written as full
    // 32-bit values.
    ASSERT_NE(GrRecRectFill(s, &r, nullptr, 1), nullptr);
    ASSERT_NE(GrRecRectFill(s, &r, nullptr, 6), nullptr);
    Bytes expected = {
        48,   8,    0x01, 0, 0x33, 0x22, 0x11, 0,                         // fill only
        48,   12,   0x49, 0, 0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0,    0, // + background, usage 2
        48,   16,   0x99, 0, 0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0x99, 0x88, // + pen, host matching
        0x77, 0,    0,    0,                                                 //
        64,   0x00, 0,    1, 0,    0,    0,    0,                            // solid, edge 8: 0
        64,   0xC0, 16,   1, 32,   0,                                        // 16x16 mono pattern
    };
    for (int i = 0; i < 32; ++i)
        expected.push_back(static_cast<uint8_t>(i));
    expected.insert(expected.end(), {0, 0});
    const Bytes rect = {0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0x2C, 1, 0, 0, 0x90, 1, 0, 0};
    expected.insert(expected.end(), {16, 0, 1, 0, 40, 0, 0, 0});
    expected.insert(expected.end(), rect.begin(), rect.end());
    expected.insert(expected.end(), rect.begin(), rect.end());
    expected.insert(expected.end(), {16, 0, 6, 0, 24, 0, 0, 0});
    expected.insert(expected.end(), rect.begin(), rect.end());
    EXPECT_EQ(Records(), expected);
}

TEST_F(StreamTest, OneBitImageRowsFollowItsPaletteWithoutAGap) {
    // Width 32, 3 rows: 56 + 6 + 12 = 74 bytes, padded to 76; the rows start at byte 62.
    const uint8_t bits[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const uint8_t palette[6] = {0, 0, 0, 0xFF, 0xFF, 0xFF};
    // The record holds edges where the input holds sizes: 10 + 32 gives right 42 and 20 + 3 gives
    // bottom 23.
    GrImageInput image{10, 20, 32, 3, 0, 0, 32, 3, 0, bits, 4, palette};
    ASSERT_NE(GrRecImage(pdev, image), nullptr);
    Bytes expected = {32, 0, 0, 0, 76, 0, 0, 0};
    for (int32_t v : {10, 20, 42, 23, 0, 0, 32, 3, 10, 20, 32, 3})
        for (int b = 0; b < 4; ++b)
            expected.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b)));
    expected.insert(expected.end(), palette, palette + 6);
    expected.insert(expected.end(), bits, bits + 12);
    expected.insert(expected.end(), {0, 0});
    Bytes records = Records();
    EXPECT_EQ(records, expected);
}

TEST_F(StreamTest, TwentyFourBitImageOfAMonochromeJobArrivesAsGray) {
    // This replaces the colour setting from BarePdev and must come before the image is recorded,
    // as the conversion to gray depends on it.
    pdev->dmColor = 1;
    // Two pixels (blue, green, red) in one 8-byte row, bottom-up source of two rows.
    const uint8_t bits[16] = {0,  0,  255, 255, 255, 255, 0, 0, //
                              10, 20, 30,  0,   0,   0,   0, 0};
    // The pointer starts at the last row and the stride of -8 walks backwards, so the row holding
    // 10, 20, 30 comes out on top. Its gray is 22370 >> 10 = 21; the red pixel below gives 78030
    // >> 10 = 76. Each two-pixel row is padded to four bytes.
    GrImageInput image{0, 0, 2, 2, 0, 0, 2, 2, 4, bits + 8, -8, nullptr};
    ASSERT_NE(GrRecImage(pdev, image), nullptr);
    Bytes records = Records();
    ASSERT_EQ(records.size(), 64u); // 56 + 2 rows of 4 gray bytes
    EXPECT_EQ(records[2], 0x32);    // format 2, gray, no palette
    EXPECT_EQ(records[4], 64);
    // (306 R + 601 G + 117 B) >> 10, the first row being the last in memory.
    const Bytes rows = {(306 * 30 + 601 * 20 + 117 * 10) >> 10, 0, 0, 0, 76, 255, 0, 0};
    EXPECT_EQ(Bytes(records.begin() + 56, records.end()), rows);
}

TEST_F(StreamTest, ChunksAreSizedForTheRecordThatOpensThem) {
    struct Case {
        uint32_t size;
        size_t chunkBytes;
    } cases[] = {{10240, 10264}, {10241, 20504}, {4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Every case must start from the inline chunk alone, otherwise room left by the previous
        // case could hold the record.
        GrStreamReset(&pdev->stream);
        // An unchanged newest block is the evidence that the reserve allocated nothing from the
        // pool.
        void* before = pool->newest;
        ASSERT_NE(GrStreamReserve(&pdev->stream, c.size), nullptr);
        if (c.chunkBytes == 0) {
            EXPECT_EQ(pool->newest, before); // fits the inline chunk
            continue;
        }
        StreamChunk* chunk = pdev->stream.tail;
        ASSERT_NE(chunk, &pdev->stream.first);
        // The expected totals include the chunk header. One byte more than 10240 raises the total
        // from 10264 to 20504, a further 10240 bytes.
        EXPECT_EQ(size_t(chunk->end - chunk->Data()) + sizeof(StreamChunk), c.chunkBytes);
        GrStreamFreeChunks(&pdev->stream);
    }
}

TEST_F(StreamTest, MoreThanAMegabyteBufferedIsFlushedAtTheNextNewChunk) {
    PageStream* s = &pdev->stream;
    // The two reserves add up to exactly 0x100000, the largest amount that may stay buffered when
    // another chunk is needed.
    ASSERT_NE(GrStreamReserve(s, 0x100000 - 16), nullptr);
    ASSERT_NE(GrStreamReserve(s, 16), nullptr);
    EXPECT_EQ(s->bufferedBytes, 0x100000u);
    ASSERT_NE(GrStreamReserve(s, 10240), nullptr); // needs a chunk: exactly 1 MB does not flush
    EXPECT_TRUE(out.empty());
    ASSERT_NE(GrStreamReserve(s, 10240), nullptr); // now more than 1 MB: flush first
    EXPECT_FALSE(out.empty());
    // Only the record just reserved is counted, so the flush came before its space was taken, not
    // after.
    EXPECT_EQ(s->bufferedBytes, 10240u);
    for (DWORD n : calls)
        EXPECT_LE(n, kChannelPiece);
}

TEST_F(StreamTest, AShortWriteAbortsTheJobAndDropsTheBuffer) {
    ASSERT_NE(GrStreamReserve(&pdev->stream, 6000), nullptr);
    shortBy = 1; // 4095 of 4096 bytes
    EXPECT_EQ(GrStreamFlush(&pdev->stream), 0);
    EXPECT_TRUE(pdev->state & kPdevAborted);
    EXPECT_EQ(pdev->stream.bufferedBytes, 0u);
    // The list is back to the inline chunk, so the unsent data is not kept for a retry.
    EXPECT_EQ(pdev->stream.head, &pdev->stream.first);
}

TEST_F(StreamTest, WithoutAChannelBytesAreDroppedAndWritesSucceed) {
    // Bind's module handle stays set, so the missing write function alone selects this path.
    pdev->stream.write = nullptr;
    ASSERT_NE(GrRecPageEnd(&pdev->stream), nullptr);
    EXPECT_EQ(GrStreamFlush(&pdev->stream), 1);
    EXPECT_TRUE(out.empty());
}

TEST_F(StreamTest, PenRecordsAreWrittenOnlyWhenTheirValuesChange) {
    PenAttributes pen{1, 2, 1, 5, 0, 10, 0xFFFFFFFF, 0};
    ASSERT_EQ(GrSendPenState(pdev, pen), 1);
    // The first call sends all four pen records: line style 8, dash phase 4, cap 4 and join 8
    // bytes.
    EXPECT_EQ(Records().size(), 8u + 4 + 4 + 8);
    // Records has already flushed the stream, so clearing `out` leaves only what the next call
    // writes.
    out.clear();
    pen.dashPhase = 3; // only the phase: one record 52
    ASSERT_EQ(GrSendPenState(pdev, pen), 1);
    EXPECT_EQ(Records(), (Bytes{52, 3, 0, 0}));
    out.clear();
    pen.endCap = 9; // an unknown cap is sent as 0 (round)
    ASSERT_EQ(GrSendPenState(pdev, pen), 1);
    EXPECT_EQ(Records(), (Bytes{53, 0, 0, 0}));
}

TEST(Rop, MixValuesMapToTheirRop3AndLargerOnesToSourceCopy) {
    const uint8_t table[] = {0xCC, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                             0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x00};
    // Index 16 is the last table entry and maps to 0x00; 17 is the first value past it and falls
    // back to 0xCC, the same result as 0 and 13.
    for (uint32_t mix = 0; mix < 17; ++mix)
        EXPECT_EQ(GrMixToRop3(mix), table[mix]) << mix;
    EXPECT_EQ(GrMixToRop3(17), 0xCC);
}

TEST(Pool, FreesOnlyItsOwnBlocksByTheirExactAddress) {
    GrPool* a = GrPoolCreate();
    GrPool* b = GrPoolCreate();
    auto* x = static_cast<char*>(GrPoolAlloc(a, 16));
    auto* y = static_cast<char*>(GrPoolAlloc(a, 16));
    void* z = GrPoolAlloc(b, 16);
    GrPoolFree(a, x + 1); // inside a block: nothing
    GrPoolFree(a, z);     // of the other pool: nothing
    // `newest` points at the block's header, 8 bytes below the address handed out. It still names
    // y, so neither foreign free removed the newest block.
    EXPECT_EQ(a->newest, reinterpret_cast<char*>(y) - 8);
    GrPoolFree(a, y);
    // Freeing the newest block makes the one allocated before it the newest again.
    EXPECT_EQ(a->newest, reinterpret_cast<char*>(x) - 8);
    GrPoolDestroy(a); // x still held: freed with the pool
    GrPoolDestroy(b);
}

} // namespace

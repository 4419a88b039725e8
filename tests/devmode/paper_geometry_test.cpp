// Paper geometry on the QK7700: source and output paper keys in dots from standard and custom
// papers, the oversize flag, 64-bit arithmetic of large custom sizes, the duplex field and the
// paper found by its size.
#include "tests/devmode/devmode_world.h"

#include "common/catalogue/key_ids.h"
#include "common/rules/desc_query.h"
#include "common/catalogue/model_record.h"
#include "common/storage/paper_queries.h"
#include "common/storage/paper_geometry.h"

namespace {

class PaperGeometry : public DevmodeWorld {
  protected:
    void SetUp() override {
        DevmodeWorld::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The custom sizes count as loaded: the rows below are the test's.
        ItemRaiseChangeFlags(ctx, 0x4000000);
    }
    void Row(int row, int32_t width, int32_t length) {
        ctx->work->freeSizes[row].width = width;
        ctx->work->freeSizes[row].length = length;
    }
    void Put(unsigned key, int64_t value) {
        ASSERT_TRUE(ItemSetValue(ctx, key, static_cast<uint64_t>(value))) << key;
    }
};

TEST_F(PaperGeometry, CustomSlotPaperInDotsAtTheResolution) {
    Row(0, 5000, 7000); // paper 384, 1,200-dpi dots
    Put(Key::rdmDstResolutionW, 600);
    DmSetSrcPaper(384, Key::dmPaperSize, ctx, ctx->devmode);
    EXPECT_EQ(Value(Key::rdmSrcPaperLengthDot), 3500u);
    EXPECT_EQ(Value(Key::rdmSrcPaperWidthDot), 2500u);
    EXPECT_EQ(Value(Key::rdmFuncSelectFreeShortOver), 0u);
    // 7000 and 5000 dots are 148.17 mm and 105.83 mm: the tenths that cover them.
    EXPECT_EQ(Pub().dmPaperLength, 1482);
    EXPECT_EQ(Pub().dmPaperWidth, 1059);
    EXPECT_EQ(Pub().dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH | DM_PAPERSIZE),
              DM_PAPERLENGTH | DM_PAPERWIDTH | DM_PAPERSIZE);

    Put(Key::dmOrientation, 2);
    DmSetSrcPaperOriented(384, Key::dmPaperSize, ctx, ctx->devmode);
    EXPECT_EQ(Value(Key::rdmSrcPaperLengthDot), 2500u);
    EXPECT_EQ(Value(Key::rdmSrcPaperWidthDot), 3500u);
    EXPECT_EQ(Pub().dmPaperLength, 1482); // the row's own length again
    EXPECT_EQ(Pub().dmPaperWidth, 1059);
}

TEST_F(PaperGeometry, OversizeCustomSideLeavesThePublicSizeEmpty) {
    // Without the model's limits a side may pass 154,771 dots.
    for (int slot :
         {kModelFreeWidthMin, kModelFreeWidthMax, kModelFreeLengthMin, kModelFreeLengthMax}) {
        ctx->model->slots[slot].number = 0;
    }
    Put(Key::rdmDstResolutionW, 600);
    for (int32_t length : {154771, 154772}) {
        SCOPED_TRACE(length);
        Row(0, 5000, length);
        DmSetSrcPaper(384, Key::dmPaperSize, ctx, ctx->devmode);
        const bool over = length > 154771;
        EXPECT_EQ(Value(Key::rdmFuncSelectFreeShortOver), over ? 1u : 0u);
        EXPECT_EQ(Value(Key::rdmSrcPaperLengthDot), static_cast<uint64_t>(length / 2));
        EXPECT_EQ(Pub().dmPaperLength == 0, over);
        EXPECT_EQ(Pub().dmPaperWidth == 0, over);
        EXPECT_EQ((Pub().dmFields & DM_PAPERLENGTH) == 0, over);
    }
}

// Dots times resolution passes 32 bits for large custom sizes: 3,000,000 dots at 2,400 dpi.
TEST_F(PaperGeometry, OutputCustomPaperIn64Bits) {
    Row(0, 2000000, 3000000);
    Put(Key::rdmDstResolutionW, 2400);
    Put(Key::rdmDstResolutionH, 2400);
    DmSetDstPaper(384, Key::rdmOutPaperSize, ctx, ctx->devmode);
    EXPECT_EQ(Value(Key::rdmDstPaperLengthDot), 6000000u);
    EXPECT_EQ(Value(Key::rdmDstPaperWidthDot), 4000000u);
    EXPECT_EQ(Value(Key::rdmDstPaperPrnLengthDot), 6000000u);
    EXPECT_EQ(Value(Key::rdmDstPaperPrnWidthDot), 4000000u);
}

TEST_F(PaperGeometry, OutputSameAsInputFollowsTheSourcePaper) {
    Put(Key::rdmDstResolutionW, 600);
    Put(Key::rdmDstResolutionH, 600);
    Put(Key::dmPaperSize, 9);
    DmSetDstPaper(1024, Key::rdmOutPaperSize, ctx, ctx->devmode);
    // A4 at 600 dpi: "100 100 4761 6816 4961 7016".
    EXPECT_EQ(Value(Key::rdmDstPaperLengthDot), 7016u);
    EXPECT_EQ(Value(Key::rdmDstPaperWidthDot), 4961u);
    EXPECT_EQ(Value(Key::rdmDstPaperPrnLengthDot), 6816u);
    EXPECT_EQ(Value(Key::rdmDstPaperPrnWidthDot), 4761u);
    EXPECT_EQ(Value(Key::rdmDstXOffset), 100u);
    EXPECT_EQ(Value(Key::rdmDstYOffset), 100u);
    EXPECT_EQ(Value(Key::rdmDstPaperLengthMM), 2970u);
    EXPECT_EQ(Value(Key::rdmDstPaperWidthMM), 2100u);
}

TEST_F(PaperGeometry, SourcePaperSizeIsThePaperPassedIn) {
    // dmPaperSize still holds A4; the sync is asked for A5 and gives A5's size in both places.
    Put(Key::rdmDstResolutionW, 600);
    Put(Key::dmPaperSize, 9);
    Pub().dmPaperLength = 0;
    Pub().dmPaperWidth = 0;
    DmSetSrcPaper(11, Key::dmPaperSize, ctx, ctx->devmode);
    EXPECT_EQ(Pub().dmPaperLength, 2100);
    EXPECT_EQ(Pub().dmPaperWidth, 1480);
    EXPECT_LT(Value(Key::rdmSrcPaperLengthDot), 7016u); // not A4's length in dots
    EXPECT_EQ(Pub().dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH | DM_PAPERSIZE), DM_PAPERSIZE);
}

TEST_F(PaperGeometry, ResolutionFitsThePageOrFallsBackTo600) {
    Put(Key::rdmOutPaperSize, 1024);
    Put(Key::dmPaperSize, 9);
    Pub().dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
    Put(Key::dmPrintQuality, 1200);
    EXPECT_EQ(CondCheckResolutionFit(ctx, 0, 0), 0); // A4 at 1200 dpi fits
    EXPECT_EQ(Value(Key::rdmDstResolutionW), 1200u);
    // 700 mm at 1,200 dpi is 33,070 dots: more than the page memory holds.
    Pub().dmPaperLength = 7000;
    Pub().dmPaperWidth = 2100;
    Pub().dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    EXPECT_EQ(CondCheckResolutionFit(ctx, 0, 0), 600);
    // The administrator's locked 600 dpi replaces the quality and then fits.
    Put(Key::rdmLock000InfoBitResolution, 1);
    Put(Key::rdmLockDstResolutionBoth, DescFindResolutionCode(600, 600));
    EXPECT_EQ(CondCheckResolutionFit(ctx, 0, 0), 0);
    EXPECT_EQ(Value(Key::dmPrintQuality), 600u);
}

TEST_F(PaperGeometry, DuplexFieldFromSwitchAndBinding) {
    struct Case {
        int on;
        int binding;
        SHORT orientation;
        SHORT want;
    };
    const Case cases[] = {
        {0, 17, 1, 1}, {1, 17, 1, 3}, {1, 17, 2, 2}, {1, 3, 1, 2},
        {1, 3, 2, 3},  {1, 0, 1, 1},  {1, 22, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.on << " " << c.binding << " " << c.orientation);
        Put(Key::rdmFuncSelectDuplex, c.on);
        Put(Key::rdmDuplexType, c.binding);
        Put(Key::dmOrientation, c.orientation);
        DmSetDuplexField(ctx->devmode, ctx);
        EXPECT_EQ(Pub().dmDuplex, c.want);
    }
}

} // namespace

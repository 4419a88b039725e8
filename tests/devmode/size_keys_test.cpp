// Re-derivation of the paper-size dependent keys in a full context of the QK7700.
#include "common/catalogue/key_ids.h"
#include "common/context/context.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/settings/units.h"
#include "common/storage/unit_settings.h"
#include "tests/support/test_world.h"

namespace {

// Puts paper, output paper and scale keys into a context, has ItemDeriveSizeKeys work out the
// dependent ones, and reads back the scale and the dot counts. Each test opens its own printer and
// a context on it; teardown gives them back in the reverse order. The inputs must all be set
// before the derivation runs, since its results are read straight afterwards.
class SizeKeys : public TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        printer_ = OpenTestPrinter();
        ctx_ = CtxCreateEx(printer_, printer_, nullptr, 1 | kCtxNoMutex, kClientUi, 0, nullptr);
        ASSERT_NE(ctx_, nullptr);
        ASSERT_NE(ctx_->devmode, nullptr);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a failed assertion in SetUp, so the context may
        // still be null here.
        if (ctx_ != nullptr) {
            CtxRelease(ctx_, kReleaseFree);
        }
        CtxCachePurge(1);
        ClosePrinter(printer_);
        TestWorld::TearDown();
    }
    uint64_t Get(unsigned key) { return ItemGetValue(ctx_, key, nullptr); }
    void Set(unsigned key, uint64_t value) { ItemSetValue(ctx_, key, value); }

    HANDLE printer_ = nullptr;
    SettingsContext* ctx_ = nullptr;
};

TEST_F(SizeKeys, ScaleFollowsTheOutputPaper) {
    struct Row {
        const char* what;
        uint64_t paper, out, scaleOn, scaleType;
        uint64_t scale; // keys 89 and 90 afterwards
    };
    // A3 onto A4 gives 210 / 297 = 0.707, cut to 70 percent.
    const Row rows[] = {
        {"same paper, no scaling", 9, 1024, 0, 0, 100},
        {"A3 onto the automatic size (A4 here)", 8, 1025, 0, 0, 70},
        {"fit to the same paper", 9, 1024, 1, 2, 100},
        {"A3 fitted onto A4", 8, 9, 1, 2, 70},
        {"a scale of another type stays", 9, 1024, 1, 0, 55},
        {"another output paper without fitting stays", 8, 9, 0, 0, 55},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Set(Key::dmOrientation, 1); // portrait
        Set(Key::dmPaperSize, r.paper);
        Set(Key::rdmOutPaperSize, r.out);
        Set(Key::rdmFuncSelectScale, r.scaleOn);
        Set(Key::rdmScaleType, r.scaleType);
        // 55 is a marker that no row's papers would give: where it is still there afterwards, the
        // derivation left the scale alone. The rows share one context, so the marker has to be set
        // again each time.
        Set(Key::rdmScaleH, 55);
        Set(Key::rdmScaleV, 55);
        ItemDeriveSizeKeys(ctx_, 1);
        EXPECT_EQ(Get(Key::rdmScaleH), r.scale);
        EXPECT_EQ(Get(Key::rdmScaleV), r.scale);
        EXPECT_GT(Get(Key::rdmSrcPaperLengthDot), 0u); // source paper in dots
        EXPECT_GT(Get(Key::rdmDstPaperLengthDot), 0u); // output paper in dots
    }
}

TEST_F(SizeKeys, SameOutputPaperTakesTheSourceDots) {
    Set(Key::dmOrientation, 1);
    Set(Key::dmPaperSize, 9);
    Set(Key::rdmOutPaperSize, 1024);
    ItemDeriveSizeKeys(ctx_, 1);
    EXPECT_EQ(Get(Key::rdmDstPaperLengthDot), Get(Key::rdmSrcPaperLengthDot));
    EXPECT_EQ(Get(Key::rdmDstPaperWidthDot), Get(Key::rdmSrcPaperWidthDot));
    // Portrait: longer than wide.
    EXPECT_GT(Get(Key::rdmSrcPaperLengthDot), Get(Key::rdmSrcPaperWidthDot));
}

} // namespace

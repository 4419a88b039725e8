// Re-derivation of the paper-size dependent keys in a full context of the QK7700.
#include "common/context/context.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/settings/units.h"
#include "common/storage/unit_settings.h"
#include "tests/support/test_world.h"

namespace {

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
        Set(7, 1); // portrait
        Set(8, r.paper);
        Set(46, r.out);
        Set(55, r.scaleOn);
        Set(87, r.scaleType);
        Set(89, 55);
        Set(90, 55);
        ItemDeriveSizeKeys(ctx_, 1);
        EXPECT_EQ(Get(89), r.scale);
        EXPECT_EQ(Get(90), r.scale);
        EXPECT_GT(Get(40), 0u); // source paper in dots
        EXPECT_GT(Get(47), 0u); // output paper in dots
    }
}

TEST_F(SizeKeys, SameOutputPaperTakesTheSourceDots) {
    Set(7, 1);
    Set(8, 9);
    Set(46, 1024);
    ItemDeriveSizeKeys(ctx_, 1);
    EXPECT_EQ(Get(47), Get(40));
    EXPECT_EQ(Get(48), Get(41));
    EXPECT_GT(Get(40), Get(41)); // portrait: longer than wide
}

} // namespace

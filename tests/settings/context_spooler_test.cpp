// Contexts of an installed printer: without printer information from the caller, creation
// asks the spooler, and the cache matches by the spooler's printer name.
#include "common/settings/context.h"
#include "common/settings/work_area.h"
#include "support/test_world.h"
#include "win/windows.h"

#include <string>

namespace {

class ContextSpoolerTest : public TestWorld {
  protected:
    void TearDown() override {
        CtxCachePurge(1);
        TestWorld::TearDown();
    }
};

TEST_F(ContextSpoolerTest, CreationAsksTheSpoolerForThePrinter) {
    HANDLE printer = OpenTestPrinter();
    const WORD flags = 4 | kCtxCacheAllowed;
    SettingsContext* ctx = CtxCreateEx(printer, nullptr, nullptr, flags, kClientUi, 0, nullptr);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(std::u16string(ctx->work->printerName), printerName);
    EXPECT_EQ(std::u16string(ctx->work->printerNameCopy), printerName);
    EXPECT_EQ(std::u16string(ctx->work->driverName), u"ZOPRA QK7700 QORV");
    EXPECT_EQ(ctx->work->attributesCached, 1);
    EXPECT_EQ(ctx->work->printerInfo, nullptr); // what was fetched is not kept

    CtxDestroy(ctx);
    EXPECT_EQ(CtxCreateEx(printer, nullptr, nullptr, flags, kClientUi, 0, nullptr), ctx);
    CtxRelease(ctx, kReleaseFree);

    LPWSTR name = CtxGetPrinterName(printer);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name), printerName);
    GlobalFree(name);
    ClosePrinter(printer);
}

TEST_F(ContextSpoolerTest, AnUnknownHandleGivesNoNameAndNoCacheHit) {
    HANDLE bogus = reinterpret_cast<HANDLE>(0x7777);
    EXPECT_EQ(CtxGetPrinterName(bogus), nullptr);
    SettingsContext* first = CtxCreateEx(bogus, nullptr, nullptr, 0x804, kClientUi, 0, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->work->printerName[0], 0);
    CtxDestroy(first);
    SettingsContext* second = CtxCreateEx(bogus, nullptr, nullptr, 0x804, kClientUi, 0, nullptr);
    EXPECT_NE(second, first);
    CtxRelease(second, kReleaseFree);
}

} // namespace

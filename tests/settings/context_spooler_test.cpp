// Contexts of an installed printer: without printer information from the caller, creation
// asks the spooler, and the cache matches by the spooler's printer name.
#include "common/context/context.h"
#include "common/settings/devmode.h"
#include "common/settings/work_area.h"
#include "tests/support/test_world.h"
#include "win/windows.h"

#include <cstring>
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
    EXPECT_NE(ctx->work->regionCode[0], 0);     // from the printer's help file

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

namespace {

// A full context of the installed QK7700: description, default device mode, stored values,
// and the saved copy of the settings buffer as its baseline.
TEST_F(ContextSpoolerTest, AFullContextCarriesItsDescriptionAndSettings) {
    HANDLE printer = OpenTestPrinter();
    for (WORD flags : {WORD{0}, WORD{1}, WORD{4}}) {
        SCOPED_TRACE(flags);
        SettingsContext* ctx = CtxCreateEx(printer, printer, nullptr, flags, kClientUi, 0, nullptr);
        ASSERT_NE(ctx, nullptr);
        const bool full = flags < 4;
        EXPECT_EQ(ctx->descImage != nullptr, full);
        EXPECT_EQ(ctx->devmode != nullptr, full);
        EXPECT_EQ(ctx->work->condStackValues != nullptr, full);
        if (full) {
            EXPECT_EQ(ctx->devmode->devmode.pub.dmSize, kDmPublicSize);
            EXPECT_EQ(ctx->devmode->devmode.pub.dmDriverExtra, kDmPrivateSize);
            // Equal but for the font-table pointer slots, which the copy owns separately.
            const BYTE* now = reinterpret_cast<const BYTE*>(ctx->devmode);
            const BYTE* saved = reinterpret_cast<const BYTE*>(ctx->work->savedCopy);
            EXPECT_EQ(0, std::memcmp(now, saved, 1584));
            EXPECT_EQ(0, std::memcmp(now + 1616, saved + 1616, sizeof(SettingsBuffer) - 1616));
        }
        CtxRelease(ctx, kReleaseFree);
    }
    ClosePrinter(printer);
}

} // namespace

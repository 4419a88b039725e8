// The rules of the QK7700 model evaluated through a context of the installed printer: which
// options the installed units and the current settings exclude or disable, the first alert,
// and a transact that turns a blocked setting off.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/rules/cond_eval.h"
#include "common/rules/desc_cache.h"
#include "common/description/desc_parse.h"
#include "common/rules/desc_query.h"
#include "common/context/context.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "tests/support/test_world.h"
#include "win/windows.h"

namespace {

// An unknown name fails the test through EXPECT, since ASSERT needs a void function; the caller
// then goes on with id 0.
uint16_t Key(const char* name) {
    uint16_t id = 0, symbol = 0;
    EXPECT_TRUE(DescDefaultSymbols()->findKey(name, &id, &symbol)) << name;
    return id;
}
uint16_t Value(const char* name) {
    uint16_t code = 0;
    EXPECT_TRUE(DescDefaultSymbols()->findValue(name, &code)) << name;
    return code;
}

class ModelRules : public TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here; otherwise the printer would be opened in a world that was not set up.
        if (HasFatalFailure())
            return;
        printer = OpenTestPrinter();
        ctx = CtxCreateEx(printer, printer, nullptr, 1, kClientUi, 0, nullptr);
        ASSERT_NE(ctx, nullptr);
        ASSERT_NE(ctx->descImage, nullptr);
        // Until the default device mode is built at creation, the test gives the context a
        // settings buffer of its own with every setting at 0.
        if (!ctx->devmode) {
            ctx->devmode = static_cast<SettingsBuffer*>(CtxAllocZeroed(sizeof(SettingsBuffer)));
            ASSERT_NE(ctx->devmode, nullptr);
            DmFixPrivateSizes(ctx->devmode);
        }
    }
    // GoogleTest runs this even when SetUp stopped early, hence the null checks on ctx and
    // printer. The context goes first, then the caches, then the printer it was created from, and
    // the world last.
    void TearDown() override {
        if (ctx)
            CtxRelease(ctx, kReleaseFree);
        CtxCachePurge(1);
        DescFreeImageCache();
        if (printer)
            ClosePrinter(printer);
        TestWorld::TearDown();
    }

    // Settings as (key name, option name or number).
    void Apply(const std::vector<std::pair<const char*, const char*>>& settings) {
        for (const auto& [key, value] : settings) {
            // A first character from 0 to 9 makes the text a number, so "1" is stored as 1;
            // anything else, such as "DMPAPER_A3", is looked up as an option name. A negative
            // number would therefore be taken for a name.
            uint64_t option = value[0] >= '0' && value[0] <= '9' ? std::stoul(value) : Value(value);
            // ASSERT leaves only Apply: the remaining pairs are not set, but the calling test
            // continues.
            ASSERT_TRUE(ItemSetOptionById(ctx, Key(key), option)) << key;
        }
    }
    const DescItemNode* Node(const char* key) {
        const DescItemNode* node = DescFindItemById(Key(key), ctx);
        EXPECT_NE(node, nullptr) << key;
        return node;
    }

    HANDLE printer = nullptr;
    SettingsContext* ctx = nullptr;
};

TEST_F(ModelRules, InstalledUnitsAndSettingsExcludeAndDisable) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> settings;
        const char* key;
        const char* option; // null: the item itself
        // The two results are independent: duplex without its unit expects both, tray 3 without
        // the bank only the exclusion, tray 1 with A3 only the disabling.
        int excluded, disabled;
    };
    const Case cases[] = {
        {"tray 3 without the bank", {}, "KMD_dmDefaultSource", "DMBIN_TRAY3", 1, 0},
        {"tray 3 with the bank",
         {{"KMD_rdmSourceOptionTypeBank", "1"}},
         "KMD_dmDefaultSource",
         "DMBIN_TRAY3",
         0,
         0},
        {"tray 1 with A3",
         {{"KMD_dmPaperSize", "DMPAPER_A3"}},
         "KMD_dmDefaultSource",
         "DMBIN_TRAY1",
         0,
         1},
        {"tray 1 with A4",
         {{"KMD_dmPaperSize", "DMPAPER_A4"}},
         "KMD_dmDefaultSource",
         "DMBIN_TRAY1",
         0,
         0},
        {"large-capacity tray installed, A3",
         {{"KMD_rdmSourceOptionTypeLCT1", "1"}, {"KMD_dmPaperSize", "DMPAPER_A3"}},
         "KMD_dmDefaultSource",
         "DMBIN_LCT",
         0,
         1},
        {"duplex without the unit", {}, "KMD_rdmFuncSelectDuplex", nullptr, 1, 1},
        {"duplex with the unit, A4",
         {{"KMD_rdmSourceOptionTypeDuplex", "1"}, {"KMD_dmPaperSize", "DMPAPER_A4"}},
         "KMD_rdmFuncSelectDuplex",
         nullptr,
         0,
         0},
        {"duplex with the unit, envelope",
         {{"KMD_rdmSourceOptionTypeDuplex", "1"}, {"KMD_dmPaperSize", "DMPAPER_ENV_DL"}},
         "KMD_rdmFuncSelectDuplex",
         nullptr,
         0,
         1},
        {"envelope paper while duplex is on",
         {{"KMD_rdmFuncSelectDuplex", "1"}},
         "KMD_dmPaperSize",
         "DMPAPER_ENV_DL",
         0,
         1},
        {"booklet without its finisher", {}, "KMD_rdmFuncSelectBooklet", nullptr, 1, 0},
        {"booklet with its finisher",
         {{"KMD_rdmOutputOptionTypeFin2000", "1"}},
         "KMD_rdmFuncSelectBooklet",
         nullptr,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the whole buffer keeps one case's settings out of the next: the bank set to 1
        // for the second tray 3 case would otherwise remain for the later ones. The sizes are
        // cleared too, so they are filled in again before the settings are applied.
        std::memset(ctx->devmode, 0, sizeof(SettingsBuffer));
        DmFixPrivateSizes(ctx->devmode);
        Apply(c.settings);
        const DescItemNode* node = Node(c.key);
        unsigned option = c.option ? Value(c.option) : 0;
        EXPECT_EQ(CondIsOptionExcluded(node, option, ctx), c.excluded);
        EXPECT_EQ(CondIsOptionDisabled(node, option, ctx), c.disabled);
        // Both evaluations must leave the condition stack empty, or the next one would start on
        // leftover entries.
        EXPECT_EQ(ctx->work->condStackTop, 0);
    }
}

TEST_F(ModelRules, FirstAlertAndTransactOfThePaperSize) {
    uint16_t duplexMessage = 0, finishingMessage = 0;
    ASSERT_TRUE(DescDefaultSymbols()->findMessage("KMD_DuplexOnMessage", &duplexMessage));
    ASSERT_TRUE(DescDefaultSymbols()->findMessage("KMD_StaplePunchOnMessage", &finishingMessage));
    const DescItemNode* paper = Node("KMD_dmPaperSize");
    // Settings add up over the Apply calls of this test, since nothing clears the buffer between
    // them: the envelope chosen here is still the paper in the later steps.
    Apply({{"KMD_rdmSourceOptionTypeDuplex", "1"}, {"KMD_dmPaperSize", "DMPAPER_ENV_DL"}});
    EXPECT_EQ(CondFindAlert(paper, ctx), 0); // neither duplex nor finishing is on
    Apply({{"KMD_rdmFuncSelectDuplex", "1"}, {"KMD_rdmFuncSelectStaple", "1"}});
    // Both the duplex and the finishing alert hold: the first in list order wins.
    EXPECT_EQ(CondFindAlert(paper, ctx), duplexMessage);
    // Stapling is still 1 from the step before, so with duplex off the finishing alert is the one
    // left.
    Apply({{"KMD_rdmFuncSelectDuplex", "0"}});
    EXPECT_EQ(CondFindAlert(paper, ctx), finishingMessage);

    // The paper's transact turns duplex and stapling off for an envelope.
    Apply({{"KMD_rdmFuncSelectDuplex", "1"}, {"KMD_dmDuplex", "DMDUP_VERTICAL"}});
    // Before the call duplex is 1, dmDuplex is vertical and stapling is still 1; the checks after
    // it expect 0, DMDUP_SIMPLEX and 0. Running the transact of one item thus changes three
    // others.
    EXPECT_EQ(CondRunItemTransact(paper, ctx), 0);
    EXPECT_EQ(ItemGetOptionById(ctx, Key("KMD_rdmFuncSelectDuplex"), nullptr), 0u);
    EXPECT_EQ(ItemGetOptionById(ctx, Key("KMD_dmDuplex"), nullptr), Value("DMDUP_SIMPLEX"));
    EXPECT_EQ(ItemGetOptionById(ctx, Key("KMD_rdmFuncSelectStaple"), nullptr), 0u);
    EXPECT_EQ(ctx->work->condStackTop, 0);
}

} // namespace

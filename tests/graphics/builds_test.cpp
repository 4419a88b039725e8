// The graphics library's builds of core operations, run on the core of this test program with
// the library's table plugged in: what a context of the graphics library loads, answers and
// leaves alone, against the core's own behaviour where the two differ.
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/context/context.h"
#include "common/description/desc_image.h"
#include "common/device/bidi_state.h"
#include "common/modules/modules.h"
#include "common/settings/item_values.h"
#include "common/settings/library_builds.h"
#include "common/settings/module_seam.h"
#include "common/settings/status_block.h"
#include "gr64/gr_builds.h"
#include "gr64/job_settings.h"
#include "tests/support/storage_fixture.h"

#include <vector>

namespace {

class GraphicsBuilds : public StorageTest {
  protected:
    void SetUp() override {
        StorageTest::SetUp();
        GrInstallCoreBuilds();
    }
    void TearDown() override {
        for (SettingsContext* c : contexts_)
            CtxRelease(c, kReleaseFree);
        CtxCachePurge(1);
        CoreBuilds();
        StorageTest::TearDown();
    }
    // Back to the core's own operations.
    static void CoreBuilds() {
        CtxSetLibraryBuilds(nullptr);
        ExtSetModuleTable(nullptr);
        CtxSetCopyPageTable(1);
    }

    // A context as the graphics library makes one for a device record.
    SettingsContext* Graphics() {
        return Keep(CtxCreate(printer_, printer_, nullptr, kClientGraphics));
    }
    // A context as the interface library makes one.
    SettingsContext* Full() {
        return Keep(CtxCreateEx(printer_, printer_, nullptr, 0, kClientUi, 0, nullptr));
    }
    SettingsContext* Keep(SettingsContext* c) {
        EXPECT_NE(c, nullptr);
        if (c)
            contexts_.push_back(c);
        return c;
    }
    static uint64_t Value(SettingsContext* c, unsigned key) {
        return ItemGetValue(c, key, nullptr);
    }

    // Acquired settings kept in the bidi INI, as an acquisition leaves them when it cannot
    // write the printer's data.
    void SaveAcquired() {
        SettingsContext* c = Full();
        ASSERT_NE(c, nullptr);
        ItemSetValue(c, Key::rdmTray2Paper, 1);
        ItemSetValue(c, Key::rdmPrinterMemory, 512);
        ASSERT_EQ(BidiSaveIniSettings(c), 1);
    }

    std::vector<SettingsContext*> contexts_;
};

TEST_F(GraphicsBuilds, AContextTakesTheAcquiredSettingsButMovesNothing) {
    SaveAcquired();
    // Printer data could take the record now: the core would move it there.
    ASSERT_EQ(BidiWritePrinterFlag(printer_, 1, nullptr), 1);
    SettingsContext* g = Graphics();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Value(g, Key::rdmTray2Paper), 1u);
    EXPECT_EQ(Value(g, Key::rdmPrinterMemory), 512u);
    EXPECT_TRUE(BidiHasIniSection(g));
    EXPECT_TRUE(BidiIsIniFlagSet(g));

    CoreBuilds();
    SettingsContext* core = Full();
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(Value(core, Key::rdmTray2Paper), 1u);
    EXPECT_FALSE(BidiHasIniSection(core)); // the core's load moved the record
}

TEST_F(GraphicsBuilds, TheBidiStateFollowsWhereAcquiredDataLive) {
    SaveAcquired();
    struct Case {
        const char* what;
        bool section;
        int iniFlag;
        DWORD printerFlag;
        int expected;
    } cases[] = {
        {"the INI's flag set", true, 1, 0, 1},
        {"the INI's flag clear decides over printer data", true, 0, 1, 0},
        {"no INI section: printer data bit 0", false, 0, 3, 1},
        {"no INI section: printer data without bit 0", false, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsContext* g = Graphics();
        ASSERT_NE(g, nullptr);
        if (c.section) {
            ASSERT_EQ(BidiWriteIniFlag(g, c.iniFlag), 1);
        } else {
            BidiDeleteIniSection(g);
        }
        ASSERT_EQ(BidiWritePrinterFlag(printer_, c.printerFlag, g), 1);
        StateStoreBiDirect(g, 1 - c.expected);
        EXPECT_EQ(GrSyncBidiDataValid(g), c.expected);
        EXPECT_EQ(StateReadBiDirect(g->devmode), c.expected);
    }
}

TEST_F(GraphicsBuilds, TheJobStartTakesTheAcquiredSettingsAndTheirState) {
    SettingsContext* g = Graphics();
    ASSERT_NE(g, nullptr);
    EXPECT_NE(Value(g, Key::rdmTray2Paper), 1u);
    SaveAcquired();
    StateStoreBiDirect(g, 0);
    GrRefreshJobSettings(g, nullptr, 0x20008, printer_, 0);
    EXPECT_EQ(Value(g, Key::rdmTray2Paper), 1u);
    EXPECT_EQ(StateReadBiDirect(g->devmode), 1);
    EXPECT_TRUE(BidiHasIniSection(g));
}

TEST_F(GraphicsBuilds, ItemKindsAndNodesOfTheDescription) {
    SettingsContext* g = Graphics();
    ASSERT_NE(g, nullptr);
    struct Kind {
        unsigned key;
        int kind;
    } kinds[] = {{Key::dmOrientation, 1},
                 {Key::rdmFuncSelectDuplex, 4},
                 {Key::dmCopies, 8},
                 {Key::rdmUserID, 16},
                 {Key::rdmBiDirect, 0}};
    for (const Kind& k : kinds)
        EXPECT_EQ(GrGetItemKind(k.key, g), k.kind) << k.key;

    // The colour-profile item has nodes of variants 0-3.
    SettingItem* item = ItemFind(g, Key::wdmColorProfilePath);
    ASSERT_NE(item, nullptr);
    const auto symbol = static_cast<uint16_t>(item->symbolId);
    for (uint16_t variant : {0, 1, 3}) {
        const DescItemNode* node = GrFindItemBySymbolVariant(symbol, variant, g);
        ASSERT_NE(node, nullptr) << variant;
        EXPECT_EQ(node->variant, variant);
        EXPECT_EQ(node->keySymbol, symbol);
    }
    EXPECT_EQ(GrFindItemBySymbolVariant(symbol, 7, g), nullptr);
    EXPECT_EQ(GrFindItemBySymbolVariant(0xFFFF, 0, g), nullptr);
}

TEST_F(GraphicsBuilds, ModulesDoNotAnswerAcquisitionOrRevalidate) {
    SettingsContext* g = Graphics();
    ASSERT_NE(g, nullptr);
    ModValueEvent tray{};
    tray.value = 7;
    EXPECT_EQ(CtxNotifyModules(g, kModEventTrayAcquire, &tray), 0);
    EXPECT_EQ(tray.value, 7);

    CoreBuilds();
    SettingsContext* core = Full();
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(CtxNotifyModules(core, kModEventTrayAcquire, &tray), 1);
    EXPECT_EQ(tray.value, 1);
}

} // namespace

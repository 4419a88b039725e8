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
#include "common/rules/desc_query.h"
#include "common/settings/devmode.h"
#include "common/storage/environment.h"
#include "common/storage/devmode_default.h"
#include "common/storage/paper_geometry.h"
#include "common/settings/library_builds.h"
#include "common/settings/module_seam.h"
#include "common/settings/status_block.h"
#include "common/settings/work_area.h"
#include "common/storage/section_names.h"
#include "common/storage/user_lists.h"
#include "gr64/gr_builds.h"
#include "gr64/header.h"
#include "gr64/job_settings.h"
#include "tests/storage/settings_file_fixture.h"

#include <cstring>
#include <utility>
#include <string>
#include <vector>

namespace {

// Runs the same core operations twice over one printer, once with the graphics library's table
// plugged in and once without it. Set-up installs the table, and Graphics() makes a context that
// works with it. Tests that compare the two call CoreBuilds() halfway and usually make a second
// context with Full(). The switch takes no context, so whatever runs after CoreBuilds() runs on
// the core's operations, even for a context made earlier. Both makers pass their contexts through
// Keep(), which leaves their release to tear-down.
class GraphicsBuilds : public SettingsFileTest {
  protected:
    void SetUp() override {
        SettingsFileTest::SetUp();
        GrInstallCoreBuilds();
    }
    void TearDown() override {
        // Contexts go first, then the context cache, and the printer of the base fixture last, so
        // nothing made by one test is still held when the next one sets up.
        for (SettingsContext* c : contexts_)
            CtxRelease(c, kReleaseFree);
        CtxCachePurge(1);
        // Runs even when the test has already switched back itself, so calling CoreBuilds() twice
        // has to stay harmless.
        CoreBuilds();
        SettingsFileTest::TearDown();
    }
    // Back to the core's own operations.
    static void CoreBuilds() {
        // None of the three switches belongs to a context. One that is left out here would carry
        // over into the contexts made afterwards, in this test and the following ones.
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
        // SaveAcquired() calls this while the graphics table is still installed, so the client
        // kind alone does not mean that the core's own operations are running.
        return Keep(CtxCreateEx(printer_, printer_, nullptr, 0, kClientUi, 0, nullptr));
    }
    // A null context fails the test but does not stop it, and it is not recorded, so tear-down
    // never releases null. Callers still have to check the result before they use it.
    SettingsContext* Keep(SettingsContext* c) {
        EXPECT_NE(c, nullptr);
        if (c)
            contexts_.push_back(c);
        return c;
    }

    // Acquired settings kept in the bidi INI, as an acquisition leaves them when it cannot
    // write the printer's data.
    void SaveAcquired() {
        // The values 1 and 512 are the marks the tests look for later. A failed assertion leaves
        // only this helper, not the test that called it.
        SettingsContext* c = Full();
        ASSERT_NE(c, nullptr);
        ItemSetValue(c, Key::rdmTray2Paper, 1);
        ItemSetValue(c, Key::rdmPrinterMemory, 512);
        ASSERT_EQ(BidiSaveIniSettings(c), 1);
    }

    // Owned by the fixture: a test that released one of these itself would have it released again
    // in tear-down.
    std::vector<SettingsContext*> contexts_;
};

TEST_F(GraphicsBuilds, AContextTakesTheAcquiredSettingsButMovesNothing) {
    SaveAcquired();
    // Printer data could take the record now: the core would move it there.
    ASSERT_EQ(BidiWritePrinterFlag(printer_, 1, nullptr), 1);
    SettingsContext* g = Graphics();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Value(Key::rdmTray2Paper, g), 1u);
    EXPECT_EQ(Value(Key::rdmPrinterMemory, g), 512u);
    EXPECT_TRUE(BidiHasIniSection(g));
    EXPECT_TRUE(BidiIsIniFlagSet(g));

    // The graphics half has to come first. The core's load takes the INI section away, and a
    // graphics context made after it would find no record there to leave alone.
    CoreBuilds();
    SettingsContext* core = Full();
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(Value(Key::rdmTray2Paper, core), 1u);
    EXPECT_FALSE(BidiHasIniSection(core)); // the core's load moved the record
}

TEST_F(GraphicsBuilds, TheBidiStateFollowsWhereAcquiredDataLive) {
    SaveAcquired();
    struct Case {
        const char* what;
        bool section;
        // Written only when the case has an INI section.
        int iniFlag;
        // Only bit 0 counts, and only without an INI section: 3 has it and gives 1, 2 lacks it and
        // gives 0.
        DWORD printerFlag;
        int expected;
    } cases[] = {
        {"the INI's flag set", true, 1, 0, 1},
        {"the INI's flag clear decides over printer data", true, 0, 1, 0},
        {"no INI section: printer data bit 0", false, 0, 3, 1},
        {"no INI section: printer data without bit 0", false, 0, 2, 0},
    };
    // The acquired settings are saved once, before the loop, so the cases that need the section
    // stand ahead of those that delete it.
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
        // Starts from the opposite of the expected state, 0 where 1 is expected and 1 where 0 is,
        // so a sync that returned the right answer without storing it would fail the second check.
        StateStoreBiDirect(g, 1 - c.expected);
        EXPECT_EQ(GrSyncBidiDataValid(g), c.expected);
        EXPECT_EQ(StateReadByte(g->devmode, Key::rdmBiDirect), c.expected);
    }
}

TEST_F(GraphicsBuilds, TheJobStartTakesTheAcquiredSettingsAndTheirState) {
    SettingsContext* g = Graphics();
    ASSERT_NE(g, nullptr);
    // The context was loaded before anything was acquired. This shows that the tray value 1 seen
    // further down can come only from the refresh.
    EXPECT_NE(Value(Key::rdmTray2Paper, g), 1u);
    SaveAcquired();
    // Cleared so that the 1 read after the refresh must have been stored by it.
    StateStoreBiDirect(g, 0);
    GrRefreshJobSettings(g, nullptr, 0x20008, printer_, 0, false);
    EXPECT_EQ(Value(Key::rdmTray2Paper, g), 1u);
    EXPECT_EQ(StateReadByte(g->devmode, Key::rdmBiDirect), 1);
    // The job start reads the record like a context load does and leaves it in the INI.
    EXPECT_TRUE(BidiHasIniSection(g));
}

TEST_F(GraphicsBuilds, ItemKindsAndNodesOfTheDescription) {
    SettingsContext* g = Graphics();
    ASSERT_NE(g, nullptr);
    // The colour-profile item has nodes of variants 0-3.
    SettingItem* item = ItemFind(g, Key::wdmColorProfilePath);
    ASSERT_NE(item, nullptr);
    // Nodes carry the symbol as their keySymbol, so the item's symbolId is the way from a settings
    // key to its description nodes.
    const auto symbol = static_cast<uint16_t>(item->symbolId);
    for (uint16_t variant : {0, 1, 3}) {
        const DescItemNode* node = GrFindItemBySymbolVariant(symbol, variant, g);
        ASSERT_NE(node, nullptr) << variant;
        EXPECT_EQ(node->variant, variant);
        EXPECT_EQ(node->keySymbol, symbol);
    }
    // Symbol and variant must both match. A known symbol with a variant it lacks gives null, not
    // its nearest node, and so does a symbol no node has.
    EXPECT_EQ(GrFindItemBySymbolVariant(symbol, 7, g), nullptr);
    EXPECT_EQ(GrFindItemBySymbolVariant(0xFFFF, 0, g), nullptr);
}

TEST_F(GraphicsBuilds, ModulesDoNotAnswerAcquisitionOrRevalidate) {
    SettingsContext* g = Graphics();
    ASSERT_NE(g, nullptr);
    ModValueEvent tray{};
    // Any value but 1 would do, since 1 is what the core's modules answer. The event still holds 7
    // when it is sent again in the core half.
    tray.value = 7;
    EXPECT_EQ(CtxNotifyModules(g, kModEventTrayAcquire, &tray), 0);
    EXPECT_EQ(tray.value, 7);

    CoreBuilds();
    SettingsContext* core = Full();
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(CtxNotifyModules(core, kModEventTrayAcquire, &tray), 1);
    EXPECT_EQ(tray.value, 1);
}

TEST_F(GraphicsBuilds, AQualityFileLoadLeavesTheSettingsNameAlone) {
    SettingsContext* g = Graphics();
    ASSERT_NE(g, nullptr);
    const std::u16string file = DataFile(u"q.rsq");
    WriteFile(file, "[Office]\r\n" + Header() + "dmPrintQuality=300\r\n");
    const std::u16string ini = PathGetSettingsIni(g);
    // The quality list lives in the settings INI: entry 0 gives the file and the name it is listed
    // under, and the count makes index 0 a valid entry for the load below.
    WritePrivateProfileStringW(u"Office", u"QualityList0", file.c_str(), ini.c_str());
    WritePrivateProfileStringW(u"Office", u"QualityList0Name", u"Fine", ini.c_str());
    WritePrivateProfileStringW(u"Office", u"QualityCount", u"1", ini.c_str());
    // Differs from the listed name "Fine", so a load that took the name over would show. The print
    // quality of 300 proves that the file was read at all.
    SetText(Key::wdmUserSetName, u"Mine", g);
    EXPECT_EQ(ListLoadQuality(g, 0), 1);
    EXPECT_EQ(Value(Key::dmPrintQuality, g), 300u);
    EXPECT_EQ(Text(Key::wdmUserSetName, g), u"Mine");
}

TEST_F(GraphicsBuilds, CustomSizeRowsTakeTheUserNameInEveryNameField) {
    SettingsContext* g = Graphics();
    ASSERT_NE(g, nullptr);
    struct Case {
        unsigned nameKey;
        // The two functions copy different groups of keys into a row, and the same checks serve
        // both.
        void (*toRow)(SettingsContext*, int);
        int row;
        const char* name;
    } cases[] = {{915, ListFreeSizeKeysToRow, 2, "Card"},
                 {920, ListFreeSizeSrcKeysToRow, 3, "Label"}};
    for (const Case& c : cases) {
        SetText(c.nameKey, qorv::MachineUtf16(c.name), g);
        // The key after the name holds the width: 916 for the first case and 921 for the second.
        // It comes out as the row's width of 4000.
        Set(c.nameKey + 1, 4000, g);
        c.toRow(g, c.row);
        const FreeSizeRow& r = g->work->freeSizes[c.row];
        EXPECT_STREQ(r.userName, c.name);
        // Only one name key was set, yet all three name fields of the row must carry it.
        EXPECT_STREQ(r.name, c.name);
        EXPECT_STREQ(r.defaultName, c.name);
        EXPECT_EQ(r.width, 4000);
    }
}

TEST_F(GraphicsBuilds, AnAdoptedDefaultKeepsItsWorkValuesZero) {
    // The printer's default device mode is this driver's own.
    SettingsContext* full = Full();
    ASSERT_NE(full, nullptr);
    // Takes the whole model-sized block, the driver's private part included, as the public
    // DEVMODEW alone would not be the driver's own device mode.
    std::vector<BYTE> own(ModelDevmodeSize());
    std::memcpy(own.data(), &full->devmode->devmode, own.size());
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(own.data())};
    // Level 8 sets the printer's global default device mode, which the defaults built below start
    // from.
    ASSERT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<BYTE*>(&info), 0));

    // Bytes of work values (other than the driver's version text) that are not zero.
    auto workBytes = [](SettingsContext* c) {
        SettingsBuffer* built = DmBuildDefault(c, 0);
        EXPECT_NE(built, nullptr);
        // ItemCurrentAddress() takes a context and not a buffer, so the built default stands in as
        // the context's device mode while its bytes are counted.
        SettingsBuffer* kept = c->devmode;
        c->devmode = built;
        size_t set = 0;
        for (int i = 0; i < c->itemTable->count; ++i) {
            const SettingItem& item = c->itemTable->items[i];
            // Leaves out ids below 723, the version text and every item whose type does not place
            // it in the work area.
            if (item.id < 723 || item.id == Key::wdmDriverVersion ||
                ItemTypeArea(item.typeWord) != AREA_WORK)
                continue;
            // An item without an address adds nothing, because the loop tests the pointer before
            // each read.
            const BYTE* at = ItemCurrentAddress(c, &item);
            for (uint32_t n = 0; at && n < ItemTypeSize(item.typeWord); ++n)
                set += at[n] != 0;
        }
        // The context gets its own buffer back before the built one is freed, or it would be left
        // pointing at freed memory.
        c->devmode = kept;
        GlobalFree(built);
        return set;
    };
    SettingsContext* g = Graphics();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(workBytes(g), 0u);
    CoreBuilds();
    // This is the context made at the start, under the graphics table. Only the installed
    // operations have changed since, so the difference in the count comes from them.
    EXPECT_GT(workBytes(full), 0u);
}

TEST_F(GraphicsBuilds, DefaultsSpareNoLockedKey) {
    // The tray locked at another value than its default: the defaults take it back.
    auto trayAfterDefaults = [this](SettingsContext* c) {
        // The first run finds out what the default tray is, so the test does not depend on the
        // model's value.
        DmInitItemDefaults(c);
        const uint64_t tray = Value(Key::dmDefaultSource, c);
        Set(Key::rdmLock000InfoBitTray, 1, c);
        // Picks a tray that is certainly not the default: a default of 3 gives 4, any other gives
        // 3.
        Set(Key::dmDefaultSource, tray == 3 ? 4 : 3, c);
        DmInitItemDefaults(c);
        // Returns the default tray and the tray after the second run. Equal values mean the lock
        // was ignored, different ones that it was respected.
        return std::make_pair(tray, Value(Key::dmDefaultSource, c));
    };
    SettingsContext* g = Graphics();
    ASSERT_NE(g, nullptr);
    const auto [tray, after] = trayAfterDefaults(g);
    EXPECT_EQ(after, tray);

    CoreBuilds();
    SettingsContext* core = Full();
    ASSERT_NE(core, nullptr);
    const auto [coreTray, coreAfter] = trayAfterDefaults(core);
    EXPECT_NE(coreAfter, coreTray); // the core spares the locked tray
}

TEST_F(GraphicsBuilds, AMergeKeepsTheCompanionApplicationsState) {
    SettingsContext* g = Graphics();
    ASSERT_NE(g, nullptr);
    // Both states are set to 1 because a merge that looked the applications up again would put
    // them to 0, as the core half shows.
    StateStoreKLInstalled(g, 1);
    StateStoreVLInstalled(g, 1);
    // With no device mode given there are no incoming settings, so a change of these states could
    // come only from the merge's own work.
    ASSERT_EQ(DmMergeDevmode(g, nullptr, 0x10008), 1);
    EXPECT_EQ(StateGetByte(g, Key::rdmKLInstalled), 1);
    EXPECT_EQ(StateGetByte(g, Key::rdmVLInstalled), 1);

    CoreBuilds();
    SettingsContext* core = Full();
    ASSERT_NE(core, nullptr);
    StateStoreKLInstalled(core, 1);
    ASSERT_EQ(DmMergeDevmode(core, nullptr, 0x10008), 1);
    EXPECT_EQ(StateGetByte(core, Key::rdmKLInstalled), 0); // nothing registered
}

// A landscape device mode with a custom size given by its sides.
std::vector<BYTE> LandscapeCustomSize(SettingsContext* c, SHORT length, SHORT width) {
    std::vector<BYTE> dm(ModelDevmodeSize());
    std::memcpy(dm.data(), &c->devmode->devmode, dm.size());
    // The public part stands at the start of the block, so the bytes can be written through a
    // DEVMODEW pointer.
    auto* pub = reinterpret_cast<DEVMODEW*>(dm.data());
    // Assigned and not added to, so that these four fields are the only ones the merge is told to
    // take.
    pub->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
    pub->dmOrientation = 2;
    // 256 is DMPAPER_USER, a paper given by its sides, and the 2 above is DMORIENT_LANDSCAPE. The
    // sides are in tenths of a millimetre.
    pub->dmPaperSize = 256;
    pub->dmPaperLength = length;
    pub->dmPaperWidth = width;
    return dm;
}

TEST_F(GraphicsBuilds, ALandscapeCustomSizeIsTakenTurned) {
    SettingsContext* g = Graphics();
    ASSERT_NE(g, nullptr);
    std::vector<BYTE> dm = LandscapeCustomSize(g, 2970, 2100);
    ASSERT_EQ(DmMergeDevmode(g, dm.data(), 0x10008), 1);
    const DEVMODEW& pub = g->devmode->devmode.pub;
    EXPECT_EQ(pub.dmOrientation, 2);
    // The sides went in as length 2970 and width 2100 and come out exchanged, while the
    // orientation stays landscape.
    EXPECT_EQ(pub.dmPaperLength, 2100);
    EXPECT_EQ(pub.dmPaperWidth, 2970);
    // 210 mm and 297 mm in 1,200-dpi dots.
    EXPECT_EQ(Value(Key::rdmPaperFreeSizeLength, g), 9920u);
    // 297 mm is 14031.5 dots and 210 mm is 9921.3. The keys hold the whole tens just below, 14030
    // and 9920, so a plain conversion would not match.
    EXPECT_EQ(Value(Key::rdmPaperFreeSizeWidth, g), 14030u);

    CoreBuilds();
    SettingsContext* core = Full();
    ASSERT_NE(core, nullptr);
    dm = LandscapeCustomSize(core, 2970, 2100);
    ASSERT_EQ(DmMergeDevmode(core, dm.data(), 0x10008), 1);
    // The core takes the same sides as they were given, so its length key gets the 14030 that is
    // the width above.
    EXPECT_EQ(core->devmode->devmode.pub.dmPaperLength, 2970);
    EXPECT_EQ(Value(Key::rdmPaperFreeSizeLength, core), 14030u);
}

TEST_F(GraphicsBuilds, ACustomPaperTurnsWithTheOrientationInEveryKey) {
    SettingsContext* g = Graphics();
    ASSERT_NE(g, nullptr);
    ItemRaiseChangeFlags(g, 0x4000000); // the rows below are the test's
    g->work->freeSizes[0].width = 5000; // paper 384
    g->work->freeSizes[0].length = 7000;
    Set(Key::rdmDstResolutionW, 600, g);
    // Resolution and orientation have to be set before the paper, since the dots are worked out
    // from them during the call.
    Set(Key::dmOrientation, 2, g);
    DmSetSrcPaper(384, Key::dmPaperSize, g, g->devmode);
    // The row is in 1,200-dpi dots, so at 600 dpi 5000 becomes 2500 and 7000 becomes 3500.
    // Landscape then makes the row's width the length.
    EXPECT_EQ(Value(Key::rdmSrcPaperLengthDot, g), 2500u);
    EXPECT_EQ(Value(Key::rdmSrcPaperWidthDot, g), 3500u);
    // The public fields keep the turned sides: 5000 and 7000 dots in tenths of a millimetre.
    EXPECT_EQ(g->devmode->devmode.pub.dmPaperLength, 1059);
    // 7000 * 254 / 1200 is 1481.67 and 5000 * 254 / 1200 is 1058.33. Both are rounded up, to 1482
    // and 1059.
    EXPECT_EQ(g->devmode->devmode.pub.dmPaperWidth, 1482);
}

TEST_F(GraphicsBuilds, OutputPaperFollowsTheSourceKeysAndItsOwnRow) {
    SettingsContext* g = Graphics();
    ASSERT_NE(g, nullptr);
    ItemRaiseChangeFlags(g, 0x4000000);
    // "Same as the source": the six source keys as they stand.
    for (unsigned k = Key::rdmSrcPaperLengthDot; k <= Key::rdmSrcYOffset; ++k)
        Set(k, 1000 + k, g);
    DmSetDstPaper(1024, Key::rdmOutPaperSize, g, g->devmode);
    for (unsigned k = Key::rdmDstPaperLengthDot; k <= Key::rdmDstYOffset; ++k) {
        // The output keys run in the same order as the source keys, so equal distance from the
        // first key pairs them. Each source value contains its own key number, so a mixed-up pair
        // would show.
        const unsigned source = k - Key::rdmDstPaperLengthDot + Key::rdmSrcPaperLengthDot;
        EXPECT_EQ(Value(k, g), 1000u + source) << k;
    }

    // A custom output paper marked landscape in its row turns, in portrait too.
    g->work->freeSizes[1].width = 5000; // paper 385
    g->work->freeSizes[1].length = 7000;
    g->work->freeSizes[1].orientation = 2;
    // The job is portrait, so the turn can come only from the orientation in the row.
    Set(Key::dmOrientation, 1, g);
    Set(Key::rdmDstResolutionW, 600, g);
    Set(Key::rdmDstResolutionH, 600, g);
    DmSetDstPaper(385, Key::rdmOutPaperSize, g, g->devmode);
    // The row's width of 5000 halves to 2500 at 600 dpi and becomes the length, as for a turned
    // source paper.
    EXPECT_EQ(Value(Key::rdmDstPaperLengthDot, g), 2500u);
    EXPECT_EQ(Value(Key::rdmDstPaperWidthDot, g), 3500u);
}

std::string JobStart(SettingsContext* c) {
    int length = 0;
    // The first call has no buffer and only reports the length, so it need not return 0. The
    // second gets one character more for the terminator, which the last resize drops again.
    EXPECT_GE(GrBuildJobStartText(c, 0, nullptr, &length), 0);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    EXPECT_EQ(GrBuildJobStartText(c, length + 1, text.data(), &length), 0);
    text.resize(static_cast<size_t>(length));
    return text;
}

TEST_F(GraphicsBuilds, AStoredColourProfileIsNamedInTheJobHeader) {
    SettingsContext* g = Graphics();
    ASSERT_NE(g, nullptr);
    const std::u16string ini = PathGetSettingsIni(g);
    // The count has to cover the four sections written below, 0 to 3.
    WritePrivateProfileStringW(SetFileGetCmmSection(g), u"CmmCount", u"4", ini.c_str());
    // The driver's own profiles are stored by their bare names.
    const WCHAR* paths[] = {u"", u"C:\\Profiles\\mine.icm", u"C:\\P\"x\t@PJL.icm", u"crd903.qcm"};
    for (int n = 0; n < 4; ++n) {
        WCHAR section[64] = {};
        ExtCmmSectionName(g, section, n);
        WritePrivateProfileStringW(section, u"wdmColorProfilePath", paths[n], ini.c_str());
    }
    // File names are joined straight to this, so the directory is expected to end with its
    // separator.
    const std::string dir = qorv::MachineUtf8(PathGetDriverDir(g));
    auto line = [](const char* name, const std::string& path) {
        return std::string("@PJL SET ") + name + " = \"" + path + "\" \r\n";
    };
    struct Case {
        const char* what;
        // With adjust 0 the mode serves all three objects, otherwise text, graphics and image
        // choose for themselves. From 200 up the number selects a stored profile: 201 is entry 1,
        // mine.icm. In the second case 200 is the empty entry and gives no line, 202 loses its
        // quote and tab, as a quote would end the PJL value early, and 2 stands for the driver's
        // crd902.qcm.
        uint64_t adjust, mode, text, graphics, image;
        std::string expected;
    } cases[] = {
        {"one profile for everything", 0, 201, 0, 0, 0,
         line("CRDTEXT", "C:\\Profiles\\mine.icm") + line("CRDGRAPHICS", "C:\\Profiles\\mine.icm") +
             line("CRDIMAGE", "C:\\Profiles\\mine.icm")},
        {"per object: an empty profile, a hostile path, a file of the driver", 1, 0, 200, 202, 2,
         line("CRDGRAPHICS", "C:\\Px@PJL.icm") + line("CRDIMAGE", dir + "crd902.qcm")},
        {"a profile of the driver stored by its name", 0, 203, 0, 0, 0,
         line("CRDTEXT", dir + "crd903.qcm") + line("CRDGRAPHICS", dir + "crd903.qcm") +
             line("CRDIMAGE", dir + "crd903.qcm")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set(Key::rdmAdjustMode, c.adjust, g);
        Set(Key::rdmColorMatchingMode, c.mode, g);
        Set(Key::wdmColorMatchingText, c.text, g);
        Set(Key::wdmColorMatchingLine, c.graphics, g);
        Set(Key::wdmColorMatchingImage, c.image, g);
        const std::string text = JobStart(g);
        const size_t from = text.find("@PJL SET PUREBLACKTEXT");
        const size_t to = text.find("@PJL SET SCREEN");
        ASSERT_NE(from, std::string::npos) << text;
        ASSERT_NE(to, std::string::npos) << text;
        // Compares everything between the end of the PUREBLACKTEXT line and the SCREEN line, so a
        // surplus or misplaced profile line fails as well as a missing one.
        const size_t start = text.find("\r\n", from) + 2;
        EXPECT_EQ(text.substr(start, to - start), c.expected);
    }
}

TEST_F(GraphicsBuilds, APageNumberFormWithoutALocalizedTextIsItsOptionText) {
    SettingsContext* g = Graphics();
    ASSERT_NE(g, nullptr);
    Set(Key::rdmHFFuncSelectPage, 1, g);
    Set(Key::rdmHFPageForm, 2, g);
    EXPECT_NE(JobStart(g).find("@PJL SET PAGENUMBERFORM = \"Page #\" \r\n"), std::string::npos);
    // The page form stays at 2, so the line disappears because of this key alone.
    Set(Key::rdmHFFuncSelectPage, 0, g);
    EXPECT_EQ(JobStart(g).find("PAGENUMBERFORM"), std::string::npos);
}

} // namespace

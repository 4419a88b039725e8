// Option-node checks, the correction of invalid values, the per-key default handlers, and the
// fallbacks of the public fields (description default, else model default), over small
// descriptions compiled for each test.
#include "tests/support/eval_fixture.h"

#include "common/catalogue/key_ids.h"
#include "common/rules/default_handlers.h"
#include "common/rules/devmode_validate.h"
#include "common/settings/devmode_flags.h"
#include "common/storage/devmode_default.h"
#include "common/storage/paper_geometry.h"
#include "common/storage/devmode_validation.h"
#include "common/settings/units.h"

#include <string>
#include <vector>

namespace {

const char kDescription[] = "*OpenUI *KMD_rdmPresetNo: PickOne\n"
                            "*DefaultKMD_rdmPresetNo: IDS_PRESET_KEY1\n"
                            "*KMD_rdmPresetNo: IDList { IDS_PRESET_KEY1 IDS_PRESET_KEY2 }\n"
                            "*CloseUI: *KMD_rdmPresetNo\n"
                            "*OpenUI *KMD_rdmScaleH: Numeric\n"
                            "*NumericValue: \"1 100 20 400 1 0 1 1\"\n"
                            "*CloseUI: *KMD_rdmScaleH\n"
                            "*OpenUI *KMD_dmOrientation: PickOne\n"
                            "*DefaultKMD_dmOrientation: DMORIENT_LANDSCAPE\n"
                            "*KMD_dmOrientation DMORIENT_PORTRAIT: \"\"\n"
                            "*KMD_dmOrientation DMORIENT_LANDSCAPE: \"\"\n"
                            "*CloseUI: *KMD_dmOrientation\n"
                            "*OpenUI *KMD_dmPaperSize: PickPage\n"
                            "*DefaultKMD_dmPaperSize: DMPAPER_A3\n"
                            "*KMD_dmPaperSize DMPAPER_A3: \"\"\n"
                            "*KMD_dmPaperSize DMPAPER_A4: \"\"\n"
                            "*PageMMValue DMPAPER_A3: \"2970 4200\"\n"
                            "*PageMMValue DMPAPER_A4: \"2100 2970\"\n"
                            "*CloseUI: *KMD_dmPaperSize\n"
                            "*OpenUI *KMD_rdmSortType: PickOne\n"
                            "*DefaultKMD_rdmSortType: RDMSORT_COLLATE\n"
                            "*KMD_rdmSortType RDMSORT_COLLATE: \"\"\n"
                            "*KMD_rdmSortType RDMSORT_ROTATE: \"\"\n"
                            "*CloseUI: *KMD_rdmSortType\n"
                            "*Judge 1=Many: KMD_dmCopies > 5\n"
                            "*Judge 3=Lots: KMD_dmCopies > 900\n"
                            "*Item 2=SortOptions: {\n"
                            "  {RDMSORT_COLLATE Lots NULL NULL}\n"
                            "  {RDMSORT_ROTATE Many NULL NULL}\n"
                            "}\n"
                            "*OpenUI *KMD_rdmPrintSpeed: PickOne\n"
                            "*DefaultKMD_rdmPrintSpeed: RDMPRINTSPEED_1\n"
                            "*KMD_rdmPrintSpeed: IDList { RDMPRINTSPEED_1 RDMPRINTSPEED_2 "
                            "RDMPRINTSPEED_3 }\n"
                            "*CloseUI: *KMD_rdmPrintSpeed\n"
                            "*OpenUI *KMD_rdmFuncSelectNup: Boolean\n"
                            "*DefaultKMD_rdmFuncSelectNup: True\n"
                            "*CloseUI: *KMD_rdmFuncSelectNup\n"
                            "*OpenUI *KMD_rdmNUPType: PickOne\n"
                            "*DefaultKMD_rdmNUPType: RDMNUP_OFF\n"
                            "*KMD_rdmNUPType RDMNUP_OFF: \"\"\n"
                            "*KMD_rdmNUPType RDMNUP_KIND10_2: \"\"\n"
                            "*KMD_rdmNUPType RDMNUP_KIND10_2_LAND: \"\"\n"
                            "*CloseUI: *KMD_rdmNUPType\n"
                            "*Judge 4=Sixteen: KMD_dmCopies > 2\n"
                            "*Item 5=NupOptions: {\n"
                            "  {RDMNUP_KIND10_2 Sixteen NULL NULL}\n"
                            "  {RDMNUP_KIND10_2_LAND Sixteen NULL NULL}\n"
                            "}\n"
                            "*Exclusive: {\n"
                            "  {KMD_rdmSortType NULL NULL SortOptions NULL NULL NULL NULL}\n"
                            "  {KMD_rdmNUPType NULL NULL NupOptions NULL NULL NULL NULL}\n"
                            "}\n";

class Validate : public EvalWorld {
  protected:
    void SetUp() override {
        EvalWorld::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        Use(kDescription);
    }
    uint64_t Get(unsigned key) { return ItemGetValue(ctx, key, nullptr); }
    void Put(unsigned key, int64_t value) {
        ASSERT_TRUE(ItemSetValue(ctx, key, static_cast<uint64_t>(value))) << key;
    }
    // The context's device mode becomes a default built from this description.
    SettingsBuffer* UseBuiltDefault() {
        SettingsBuffer* built = DmBuildDefault(ctx, 2);
        if (built != nullptr) {
            GlobalFree(ctx->devmode);
            ctx->devmode = built;
        }
        return built;
    }
    void SetOption(unsigned key, const char* name) {
        ASSERT_TRUE(ItemSetOptionById(ctx, key, Value(name))) << name;
    }
};

TEST_F(Validate, CorrectionOfOneKey) {
    struct Case {
        const char* name;
        unsigned key;
        int64_t stored;
        DWORD flags;
        int64_t after; // the stored value afterwards, as a signed number of its width
    };
    const Case cases[] = {
        {"preset 200 becomes preset 0", Key::rdmPresetNo, 200, 0, 0},
        {"preset 255 (none) stays", Key::rdmPresetNo, 255, 0, -1},
        {"preset 5 stays though not listed", Key::rdmPresetNo, 5, 0, 5},
        {"scale at its maximum stays", Key::rdmScaleH, 400, 0, 400},
        {"scale above it takes the default", Key::rdmScaleH, 401, 0, 100},
        {"scale above it is clamped while storing back", Key::rdmScaleH, 401, kDmMergeStoreBack,
         400},
        {"scale below it is clamped while storing back", Key::rdmScaleH, 10, kDmMergeStoreBack, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(c.key, c.stored);
        ctx->work->mergeFlags = c.flags;
        EXPECT_EQ(DmValidateKey(c.key, Get(c.key), ctx), 1);
        const uint64_t v = Get(c.key);
        EXPECT_EQ(c.key == Key::rdmPresetNo ? static_cast<int8_t>(v) : static_cast<int16_t>(v),
                  c.after);
    }
}

TEST_F(Validate, ExcludedOptionIsReplacedUnlessExcludedValuesAreKept) {
    const unsigned sort = Key("KMD_rdmSortType");
    Put(Key::dmCopies, 9); // above 5: rotation is excluded
    for (DWORD flags : {0u, static_cast<DWORD>(kDmMergeKeepExcluded)}) {
        SCOPED_TRACE(flags);
        SetOption(sort, "RDMSORT_ROTATE");
        ctx->work->mergeFlags = flags;
        EXPECT_EQ(DmCheckValue(ItemFind(ctx, sort), sort, Get(sort), ctx), 4);
        EXPECT_EQ(DmIsKeyValueValid(sort, Get(sort), ctx), 0);
        EXPECT_EQ(DmValidateKey(sort, Get(sort), ctx), 1);
        EXPECT_EQ(ItemGetOptionById(ctx, sort, nullptr),
                  Value(flags ? "RDMSORT_ROTATE" : "RDMSORT_COLLATE"));
    }
    Put(Key::dmCopies, 1);
    SetOption(sort, "RDMSORT_ROTATE");
    EXPECT_EQ(DmIsKeyValueValid(sort, Get(sort), ctx), 1);
}

TEST_F(Validate, ResultsWithoutItemNameOrNode) {
    EXPECT_EQ(DmIsKeyValueValid(5000, 1, ctx), 2);              // no item
    EXPECT_EQ(DmIsKeyValueValid(Key::rdmMachineID, 1, ctx), 2); // not named by descriptions
    EXPECT_EQ(DmIsKeyValueValid(Key::rdmMediaType, 1, ctx), 3); // no node in this description
    EXPECT_EQ(DmValidateKey(Key::rdmMediaType, 1, ctx), 3);
    // Values that always stand, with or without a node.
    EXPECT_EQ(DmCheckValue(ItemFind(ctx, Key::rdmUserPrintMacro), Key::rdmUserPrintMacro, 160, ctx),
              1);
    EXPECT_EQ(DmCheckValue(ItemFind(ctx, Key::rdmColorMode), Key::rdmColorMode, 255, ctx), 1);
    EXPECT_EQ(DmCheckValue(ItemFind(ctx, Key::rdmColorMode), Key::rdmColorMode, 254, ctx), 0);
}

TEST_F(Validate, HandlerRowsAreFoundByTheirOwnKey) {
    for (unsigned key : {Key::rdmMachineID, Key::rdmGammaM, Key::rdmHidden3Func0,
                         Key::rdmHidden4Func0, Key::rdmNupLayout, Key::rdmFoldingProgramType}) {
        const KeyDefaultHandler* row = DmFindKeyDefault(key);
        ASSERT_NE(row, nullptr) << key;
        EXPECT_EQ(row->key, key);
    }
    // rdmHidden3Func1-19 have no row of their own; the rows behind rdmHidden3Func0 are never
    // theirs.
    for (unsigned key = Key::rdmHidden3Func1; key <= Key::rdmHidden3Func19; ++key) {
        EXPECT_EQ(DmFindKeyDefault(key), nullptr) << key;
    }
    EXPECT_EQ(DmFindKeyDefault(Key::rdmNupLayout)->defaultValue, 3u);
    int handlers = 0;
    for (const KeyDefaultHandler* row = DmKeyDefaultTable(); row->key != 0; ++row) {
        handlers += row->key <= Key::rdmHidden3Func0 && row->handler != nullptr;
    }
    EXPECT_EQ(handlers, 153);
}

TEST_F(Validate, DefaultHandlers) {
    struct Case {
        const char* name;
        unsigned key;
        int64_t stored;
        int mode;
        int kept;
        int64_t after;
    };
    const Case cases[] = {
        {"machine id of the model stays", Key::rdmMachineID, 172, 2, 1, 172},
        {"another machine id is replaced", Key::rdmMachineID, 5, 2, 0, 172},
        {"machine id is always written in mode 1", Key::rdmMachineID, 172, 1, 0, 172},
        {"display language: a known region stays", Key::rdmDspLanguageID, 1, 2, 1, 1},
        {"display language: an unknown region gives 0", Key::rdmDspLanguageID, 99, 2, 0, 0},
        {"display language in mode 1 follows the language", Key::rdmDspLanguageID, 1, 1, 0, 3},
        {"scale within 20-400 stays", Key::rdmScaleV, 300, 2, 1, 300},
        {"scale beyond gives 100", Key::rdmScaleV, 500, 2, 0, 100},
        {"sort switch is always written", Key::rdmFuncSelectSort, 0, 2, 0, 1},
        {"watermark id is ignored", Key::rdmWmID, 7, 1, 0, 7},
        {"tray 7 stays", Key::rdmMPInputTray, 7, 2, 1, 7},
    };
    Put(Key::rdmLanguageID, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(c.key, c.stored);
        SettingItem* item = ItemFind(ctx, c.key);
        const KeyDefaultHandler* row = DmFindKeyDefault(c.key);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->handler, nullptr);
        EXPECT_EQ(row->handler(c.key, Get(c.key), item, row->defaultValue, c.mode, ctx), c.kept);
        EXPECT_EQ(static_cast<int64_t>(static_cast<int32_t>(Get(c.key))), c.after);
    }
}

// Margins are kept up to 50 mm in dots at the output resolution.
TEST_F(Validate, MarginHandlerLimitFollowsTheResolution) {
    const KeyDefaultHandler* row = DmFindKeyDefault(Key::rdmMarginOdd);
    Put(Key::rdmDstResolutionW, 600);
    const DWORD limit = ItemUserToDots(1, 500, 600);
    for (int64_t v : {static_cast<int64_t>(limit), static_cast<int64_t>(limit) + 1}) {
        Put(Key::rdmMarginOdd, v);
        row->handler(Key::rdmMarginOdd, Get(Key::rdmMarginOdd), ItemFind(ctx, Key::rdmMarginOdd),
                     row->defaultValue, 2, ctx);
        EXPECT_EQ(Get(Key::rdmMarginOdd), v == limit ? limit : 0u);
    }
}

TEST_F(Validate, PassGivesTheUnnamedKeysTheirDefaults) {
    Put(Key::rdmMachineID, 0);
    Put(Key::rdmSeparationSheetCycle, 0); // separation cycle, kept only at 1-99
    Put(Key::rdmSkipCount, 9);            // always the row default 2
    DmValidateAllKeys(ctx->devmode, ctx, 2);
    EXPECT_EQ(Get(Key::rdmMachineID), 172u);
    EXPECT_EQ(Get(Key::rdmSeparationSheetCycle), 1u);
    EXPECT_EQ(Get(Key::rdmSkipCount), 2u);
}

// The print speed is described: a new device mode takes the description's default, and a
// speed chosen for a job stays through the pass.
TEST_F(Validate, DescribedPrintSpeedKeepsItsDefaultAndAChosenSpeed) {
    SettingsBuffer* built = UseBuiltDefault();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(Get(Key::rdmPrintSpeed), 1u);
    Put(Key::rdmPrintSpeed, 2);
    DmValidateAllKeys(ctx->devmode, ctx, 2);
    EXPECT_EQ(Get(Key::rdmPrintSpeed), 2u);
}

// The pass grades the described keys by their current values: an invalid one takes its
// default, a valid one stays.
TEST_F(Validate, PassRepairsDescribedKeysByTheirValues) {
    ctx->work->mergeFlags = 0;
    Put(Key::rdmScaleH, 401); // above its maximum
    Put(Key::rdmScaleV, 400); // at it
    DmValidateAllKeys(ctx->devmode, ctx, 2);
    EXPECT_EQ(Get(Key::rdmScaleH), 100u);
    EXPECT_EQ(Get(Key::rdmScaleV), 400u);
}

// Invalid incoming public fields take the description default of their key where the
// description defines it, else the model default.
TEST_F(Validate, MergeFallsBackToDescriptionThenModelDefaults) {
    SettingsBuffer* built = UseBuiltDefault();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->devmode.pub.dmOrientation, 2); // the default of this description
    built->devmode.pub.dmOrientation = 1;
    std::vector<BYTE> incoming(sizeof(DeviceMode), 0);
    auto& w = *reinterpret_cast<DEVMODEW*>(incoming.data());
    w.dmSize = 220;
    w.dmDriverExtra = 1016;
    w.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_DUPLEX | DM_COLOR;
    w.dmOrientation = 3; // described: its default is landscape
    w.dmPaperSize = 41;  // described: its default is A3
    w.dmDuplex = 9;      // not described: the model's simplex
    w.dmColor = 0;       // not described: the model's colour
    ASSERT_EQ(DmMergeDevmode(ctx, incoming.data(), 0x4000008), 1);
    const DEVMODEW& d = ctx->devmode->devmode.pub;
    EXPECT_EQ(d.dmOrientation, 2);
    EXPECT_EQ(d.dmPaperSize, 8);
    EXPECT_EQ(d.dmDuplex, 1);
    EXPECT_EQ(d.dmColor, 2);
}

// Valid values that are not the defaults survive a merge: public fields this description does
// not describe are checked against the model's lists of legal values, and so are the private
// keys that no description names.
TEST_F(Validate, MergeKeepsValidValuesCheckedAgainstTheModelLists) {
    SettingsBuffer* built = UseBuiltDefault();
    ASSERT_NE(built, nullptr);
    struct Case {
        const char* name;
        unsigned key;
        int64_t value;
        DWORD field; // the public field's dmFields bit; 0 for a private key
    };
    const Case cases[] = {
        {"media type of the driver's own", Key::dmMediaType, 262, DM_MEDIATYPE},
        {"tray beyond the standard bins", Key::dmDefaultSource, 256, DM_DEFAULTSOURCE},
        {"print quality", Key::dmPrintQuality, 1200, DM_PRINTQUALITY},
        {"smoothing", Key::rdmSmoothing, 2, 0},
        {"pass mode", Key::rdmPassMode, 3, 0},
        {"chapter media type", Key::rdmChapterMediaType, 262, 0},
    };
    std::vector<BYTE> incoming(sizeof(DeviceMode), 0);
    for (const Case& c : cases) {
        Put(c.key, c.value);
    }
    std::memcpy(incoming.data(), &ctx->devmode->devmode, incoming.size());
    auto& w = *reinterpret_cast<DEVMODEW*>(incoming.data());
    w.dmFields = 0;
    for (const Case& c : cases) {
        w.dmFields |= c.field;
        Put(c.key, 0); // the merge must bring the value back from the incoming device mode
    }
    ASSERT_EQ(DmMergeDevmode(ctx, incoming.data(), 0x4000008), 1);
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int64_t>(static_cast<int32_t>(Get(c.key))), c.value) << c.name;
    }
}

// Every media type and tray the model's lists hold survives a merge: the driver's media types
// between the ones its trays report, its custom types, and the public and driver trays.
TEST_F(Validate, MergeKeepsEveryListedMediaTypeAndTray) {
    SettingsBuffer* built = UseBuiltDefault();
    ASSERT_NE(built, nullptr);
    const struct {
        unsigned key;
        int64_t value;
        DWORD field;
        bool kept;
    } cases[] = {
        {Key::dmMediaType, 261, DM_MEDIATYPE, true},
        {Key::dmMediaType, 301, DM_MEDIATYPE, true},
        {Key::dmMediaType, 518, DM_MEDIATYPE, true},
        {Key::dmMediaType, 1040, DM_MEDIATYPE, true},
        {Key::dmMediaType, 3, DM_MEDIATYPE, true},
        {Key::dmMediaType, 303, DM_MEDIATYPE, false},
        {Key::dmDefaultSource, 15, DM_DEFAULTSOURCE, true},
        {Key::dmDefaultSource, 280, DM_DEFAULTSOURCE, true},
        {Key::dmDefaultSource, 298, DM_DEFAULTSOURCE, true},
        {Key::dmDefaultSource, 291, DM_DEFAULTSOURCE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << "=" << c.value);
        std::vector<BYTE> incoming(sizeof(DeviceMode), 0);
        Put(c.key, c.value);
        std::memcpy(incoming.data(), &ctx->devmode->devmode, incoming.size());
        reinterpret_cast<DEVMODEW*>(incoming.data())->dmFields = c.field;
        Put(c.key, 0);
        ASSERT_EQ(DmMergeDevmode(ctx, incoming.data(), 0x4000008), 1);
        EXPECT_EQ(static_cast<int64_t>(static_cast<int32_t>(Get(c.key))) == c.value, c.kept);
    }
}

// A kind-10 N-up type the rules exclude falls back to the first type of its kind for the
// orientation, as long as N-up is on.
TEST_F(Validate, NupTypeOfKind10FallsBackWhenExcluded) {
    struct Case {
        SHORT orientation;
        int copies;
        int nupOn;
        int64_t after;
    };
    const Case cases[] = {{1, 3, 1, 161}, {2, 3, 1, 163}, {1, 1, 1, 162}, {1, 3, 0, 162}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.orientation << " " << c.copies << " " << c.nupOn);
        Put(Key::dmOrientation, c.orientation);
        Put(Key::dmCopies, c.copies);
        Put(Key::rdmFuncSelectNup, c.nupOn);
        Put(Key::rdmNUPPOSTKind, 10);
        Put(Key::rdmNUPType, 162);
        EXPECT_EQ(DmCheckValue(ItemFind(ctx, Key::rdmNUPType), Key::rdmNUPType,
                               Get(Key::rdmNUPType), ctx),
                  1);
        EXPECT_EQ(Get(Key::rdmNUPType), static_cast<uint64_t>(c.after));
    }
}

// (This description leaves the binding undescribed, so no validation moves it again.)
// With duplex already on, the binding moves to the edge that the orientation and the caller's
// duplex name: from one of the other edge's bindings to its counterpart.
TEST_F(Validate, DuplexBindingFollowsOrientationAndDirection) {
    SettingsBuffer* built = UseBuiltDefault();
    ASSERT_NE(built, nullptr);
    struct Case {
        SHORT orientation, duplex;
        int before, after;
    };
    const Case cases[] = {{2, 2, 19, 17}, {2, 2, 21, 20}, {2, 2, 3, 1},
                          {1, 3, 18, 17}, {1, 2, 17, 19}, {1, 2, 20, 22},
                          {1, 2, 1, 3},   {2, 3, 22, 22}, {2, 2, 17, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.orientation << " " << c.duplex << " " << c.before);
        Put(Key::rdmFuncSelectDuplex, 1);
        Put(Key::rdmDuplexType, c.before);
        std::vector<BYTE> incoming(sizeof(DeviceMode), 0);
        std::memcpy(incoming.data(), &built->devmode, incoming.size());
        auto& w = *reinterpret_cast<DEVMODEW*>(incoming.data());
        w.dmFields = DM_ORIENTATION | DM_DUPLEX;
        w.dmOrientation = c.orientation;
        w.dmDuplex = c.duplex;
        ASSERT_EQ(DmMergeDevmode(ctx, incoming.data(), 0x4000008), 1);
        EXPECT_EQ(Get(Key::rdmDuplexType), static_cast<uint64_t>(c.after));
    }
}

// Collation is offered while a sort type is available; otherwise the caller's request is
// dropped and DM_COLLATE cleared.
// Collation needs a sort type the device offers: a hard disk, or 320, 384 or 512 MB of memory.
TEST_F(Validate, CollateFollowsTheAvailableSortTypes) {
    SettingsBuffer* built = UseBuiltDefault();
    ASSERT_NE(built, nullptr);
    struct Case {
        int disk;
        int memory;
        bool available;
    };
    for (const Case& c :
         {Case{0, 1024, false}, Case{1, 1024, true}, Case{0, 384, true}, Case{0, 256, false}}) {
        SCOPED_TRACE(testing::Message() << "disk " << c.disk << " memory " << c.memory);
        Put(Key::rdmOutputOptionTypeHDD, c.disk);
        Put(Key::rdmPrinterMemory, c.memory);
        std::vector<BYTE> incoming(sizeof(DeviceMode), 0);
        std::memcpy(incoming.data(), &built->devmode, incoming.size());
        auto& w = *reinterpret_cast<DEVMODEW*>(incoming.data());
        w.dmFields = DM_COLLATE;
        w.dmCollate = 1;
        ASSERT_EQ(DmMergeDevmode(ctx, incoming.data(), 0x4000008), 1);
        EXPECT_EQ(DmIsCollateAvailable(ctx), c.available);
        EXPECT_EQ(built->devmode.pub.dmCollate, c.available ? 1 : 0);
        EXPECT_EQ((built->devmode.pub.dmFields & DM_COLLATE) != 0, c.available);
    }
}

} // namespace

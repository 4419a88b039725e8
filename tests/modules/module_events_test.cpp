// The extension modules behind the core's seam: broadcasts and events reach the modules in
// table order and stop at the first that consumes them, and the condition-hook keys answer.
#include "common/catalogue/key_ids.h"
#include "common/modules/modules.h"
#include "common/rules/desc_query.h"
#include "common/settings/work_area.h"
#include "common/storage/persistence.h"
#include "common/settings/status_block.h"
#include "common/storage/user_lists.h"
#include "tests/storage/settings_file_fixture.h"
#include "tests/support/eval_fixture.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using ModuleTest = SettingsFileTest;

TEST_F(ModuleTest, BroadcastsChangeWhatTheirModuleOwnsAndUnknownCodesNothing) {
    Set(Key::dmCopies, 3);
    Set(Key::rdmSeparationSheetCycle, 5);
    for (unsigned key :
         {Key::rdmCoverMediaType, Key::rdmBackCoverMediaType, Key::rdmMPInputMediaType,
          Key::rdmChapterMediaType, Key::rdmReverseCoverInputTray, Key::rdmReverseCoverMediaType})
        Set(key, 1);
    Set(Key::rdmMPInputMediaType, 7);

    EXPECT_EQ(CtxBroadcastModules(ctx_, 999), 0);
    EXPECT_EQ(Value(Key::rdmSeparationSheetCycle), 5u);

    EXPECT_EQ(CtxBroadcastModules(ctx_, 305), 1);
    for (unsigned key :
         {Key::rdmCoverMediaType, Key::rdmBackCoverMediaType, Key::rdmMPInputMediaType,
          Key::rdmChapterMediaType, Key::rdmReverseCoverMediaType})
        EXPECT_EQ(Value(key), 7u) << key;
    EXPECT_EQ(Value(Key::rdmReverseCoverInputTray),
              1u); // the reverse cover's tray is not a media type

    EXPECT_EQ(CtxBroadcastModules(ctx_, 901), 1);
    EXPECT_EQ(Value(Key::rdmSeparationSheetCycle), 3u);
}

TEST_F(ModuleTest, ConditionHooksAnswerOnlyForTheirModules) {
    Set(Key::dmCopies, 3);
    Set(Key::rdmSeparationSheetCycle, 5);
    EXPECT_EQ(CtxModuleConditionKey(ctx_, Key::wdmJudgeHookUcf90), 1);
    Set(Key::rdmSeparationSheetCycle, 3);
    EXPECT_EQ(CtxModuleConditionKey(ctx_, Key::wdmJudgeHookUcf90), 0);
    // Hooks of modules without conditions, and unused bits of the others.
    for (unsigned key : {Key::wdmJudgeHookUcf00, Key::wdmJudgeHookUcf25, Key::wdmJudgeHookUcf215,
                         Key::wdmJudgeHookUcf46, Key::wdmJudgeHookUcf91, Key::wdmJudgeHookUcf915})
        EXPECT_EQ(CtxModuleConditionKey(ctx_, key), 0) << key;
}

// A context whose module list could not be made: every event keeps the answer its raiser
// set, no code is consumed, and the condition hooks still answer.
TEST_F(ModuleTest, WithoutAModuleListEventsKeepTheirPresetAnswers) {
    ExtensionModuleList* list = ctx_->work->modules;
    ctx_->work->modules = nullptr;
    ModValueEvent tray{0}, resolutions{1};
    EXPECT_EQ(CtxNotifyModules(ctx_, kModEventTrayAcquire, &tray), 0);
    EXPECT_EQ(CtxNotifyModules(ctx_, kModEventResolutions, &resolutions), 0);
    EXPECT_EQ(tray.value, 0);
    EXPECT_EQ(resolutions.value, 1);
    Set(Key::dmCopies, 3);
    Set(Key::rdmSeparationSheetCycle, 5);
    EXPECT_EQ(CtxBroadcastModules(ctx_, 901), 0);
    EXPECT_EQ(Value(Key::rdmSeparationSheetCycle), 5u);
    EXPECT_EQ(CtxModuleConditionKey(ctx_, Key::wdmJudgeHookUcf90), 1);
    ctx_->work->modules = list;
}

// A chapter key is saved only by a context that loaded the stored chapters: one that did not
// would overwrite them with its defaults. Loading takes it in either case.
TEST_F(ModuleTest, AKeyNameItemEventStopsAtTheChapterModuleUnlessItIsAChapterKey) {
    const struct {
        unsigned key, event;
        int loaded, result, skip;
    } cases[] = {
        {Key::dmCopies, kModEventLoadItem, 0, 1, 1},
        {Key::dmCopies, kModEventSaveItem, 1, 1, 1},
        {Key::wdmChapterNum, kModEventSaveItem, 1, 0, 0},
        {Key::wdmChapterNum, kModEventSaveItem, 0, 0, 1},
        {Key::wdmChapterNum, kModEventLoadItem, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.event << " " << c.loaded);
        ctx_->work->chapterLoaded = c.loaded;
        ModItemEvent e{kStoreModeKeyName, ItemFind(ctx_, c.key), 0};
        EXPECT_EQ(CtxNotifyModules(ctx_, c.event, &e), c.result);
        EXPECT_EQ(e.skip, c.skip);
    }
}

// The engine's handlers that the file-item event passes over (a settings file's walk sends it
// once an item) answer it with 0 and change neither the event nor the settings.
TEST_F(ModuleTest, EngineHandlersPassedOverForFileItemsHaveNoPartInThem) {
    const ExtensionModule* table = ExtGetEngineModuleTable();
    int quiet = 0;
    for (int i = 0; i < kModuleCount; ++i) {
        if (!ExtIsQuietOnFileItems(table[i].onNotify))
            continue;
        ++quiet;
        for (unsigned id : {Key::dmCopies, Key::wdmChapterNum, Key::rdmWmID}) {
            std::vector<BYTE> before(sizeof(SettingsBuffer));
            std::memcpy(before.data(), ctx_->devmode, before.size());
            ModFileItemEvent e{ItemFind(ctx_, id), 0};
            ASSERT_NE(e.item, nullptr);
            EXPECT_EQ(table[i].onNotify(ctx_, kModEventFileItem, &e, nullptr), 0) << i;
            EXPECT_EQ(e.skip, 0) << i;
            EXPECT_EQ(std::memcmp(before.data(), ctx_->devmode, before.size()), 0) << i;
        }
    }
    EXPECT_EQ(quiet, 6); // every module of the engine with a handler of its own
    EXPECT_FALSE(ExtIsQuietOnFileItems(ExtNotifyIgnored));
}

TEST_F(ModuleTest, JobModuleAnswersTheCoresSmallQuestions) {
    struct Case {
        unsigned event;
        int64_t preset, answer;
    };
    for (const Case& c : {Case{kModEventTrayAcquire, 0, 1}, Case{kModEventSmallPaper, 0, 1},
                          Case{kModEventResolutions, 1, 0}, Case{kModEventBins, 0, 0}}) {
        ModValueEvent e{c.preset};
        CtxNotifyModules(ctx_, c.event, &e);
        EXPECT_EQ(e.value, c.answer) << c.event;
    }
    SettingItem* resolution = ItemFind(ctx_, Key::rdmDstResolutionW);
    ASSERT_NE(resolution, nullptr);
    ModQualityEvent q{nullptr, resolution, -1};
    EXPECT_EQ(CtxNotifyModules(ctx_, kModEventQualityDefault, &q), 1);
    EXPECT_EQ(q.value, DescGetItemDefault(Key::rdmDstResolutionW, ctx_));
}

// An accepted custom-size dialog puts its ten rows into the slot keys when a control changes.
TEST_F(ModuleTest, AcceptedCustomSizeDialogAppliesItsRows) {
    ctx_->work->freeSizes[0].tray = 4;
    ctx_->work->freeSizes[0].orientation = 2;
    Set(Key::wdmFreeSize1Tray, 1);
    Set(Key::wdmFreeSize1Orient, 1);
    OptionGroup page{};
    page.groupId = 1017;
    ModNodeEvent changed{&page, nullptr};
    for (int applied : {0, 1}) {
        ctx_->work->uiApplied = applied;
        EXPECT_EQ(CtxNotifyModules(ctx_, kModEventItemChanged, &changed), 1);
        EXPECT_EQ(Value(Key::wdmFreeSize1Tray), applied ? 4u : 1u);   // slot 1's tray
        EXPECT_EQ(Value(Key::wdmFreeSize1Orient), applied ? 2u : 1u); // and feed orientation
    }
    ctx_->work->uiApplied = 0;
}

TEST_F(ModuleTest, TrayClassesAndChapterDefaultTrays) {
    struct Case {
        uint32_t flags, kind;
        uint16_t answer;
    };
    for (const Case& c : {Case{0x40, 0, 1}, Case{0x40, 3, 0}, Case{0x20, 1, 1}, Case{0x80, 3, 1},
                          Case{0x80, 4, 0}, Case{0x10, 0, 0}}) {
        ModTrayClassEvent e{c.flags, c.kind, 7};
        EXPECT_EQ(CtxNotifyModules(ctx_, kModEventTrayClass, &e), 1);
        EXPECT_EQ(e.answer, c.answer) << c.flags << " " << c.kind;
    }
    BYTE marks = 1;
    ModTrayMarkEvent mark{0x40 | 0x80, 6, &marks};
    CtxNotifyModules(ctx_, kModEventTrayMark, &mark);
    EXPECT_EQ(Value(Key::rdmChapterDefTray2), 6u);
    EXPECT_EQ(Value(Key::rdmChapterDefTray3), 0u);
    EXPECT_EQ(marks, 1 | 8);

    // A device that reports trays in detail first sets all three back to its first tray.
    EXPECT_EQ(CtxNotifyModules(ctx_, kModEventTrayReset, nullptr), 1);
    for (unsigned key : {Key::rdmChapterDefTray1, Key::rdmChapterDefTray2, Key::rdmChapterDefTray3})
        EXPECT_EQ(Value(key), 1u) << key; // tray 1, device code 3
}

// The save-as-stamp code writes the current watermark into a stamp that exists, and only with
// the watermark on.
TEST_F(ModuleTest, SaveAsStampCodeWritesTheWatermarkIntoAnExistingStamp) {
    const std::u16string ini = PathGetSettingsIni(ctx_);
    struct Case {
        uint64_t on;
        int id;
        bool saved;
    };
    for (const Case& c : {Case{1, 1, true}, Case{0, 1, false}, Case{1, 2, false}}) {
        WCHAR section[64] = {};
        ListFormatStampSection(section, c.id, ctx_);
        WritePrivateProfileStringW(section, nullptr, nullptr, ini.c_str());
        ListSetStampCount(ctx_, 2);
        Set(Key::rdmFuncSelectWaterMark, c.on);
        ItemSetOptionById(ctx_, Key::rdmWmID, static_cast<uint64_t>(c.id));
        SetText(Key::wdmWmChar, u"DRAFT");
        EXPECT_EQ(CtxBroadcastModules(ctx_, 327), 1);
        WCHAR text[16] = {};
        GetPrivateProfileStringW(section, u"wdmWmChar", u"", text, 16, ini.c_str());
        EXPECT_EQ(std::u16string(text), c.saved ? u"DRAFT" : u"") << c.on << " " << c.id;
        EXPECT_EQ(ListGetStampCount(ctx_), 2);
    }
}

// Controls greyed or disabled by the font-substitution and job modules, and the answers of
// the colour module for the toner-save picture and its three controls.
TEST_F(ModuleTest, ModulesAnswerForTheirControls) {
    struct StateCase {
        uint16_t control;
        BYTE callSource;
        int32_t value;
        int answered, greyed;
    };
    for (const StateCase& c : {StateCase{2384, 0, 5, 1, 1}, StateCase{2384, 1, 4004, 1, 1},
                               StateCase{2384, 1, 5, 1, 0}, StateCase{2385, 0, 4004, 0, 0}}) {
        GroupMember member{};
        member.controlId = c.control;
        member.state = 0x3;
        StateStoreByte(ctx_, Key::rdmCallSrc, c.callSource);
        ModControlStateEvent e{&member, &c.value, 0};
        EXPECT_EQ(CtxNotifyModules(ctx_, kModEventControlState, &e), c.answered) << c.control;
        EXPECT_EQ(e.flag, c.greyed) << c.control << " " << c.value;
        EXPECT_EQ(member.state, c.greyed ? 0x7 : 0x3) << c.control << " " << c.value;
    }

    struct HideCase {
        int16_t page;
        uint16_t control;
        uint64_t copyGuardOff, watermarkOff;
        bool disabled;
    };
    for (const HideCase& c : {HideCase{1003, 2929, 1, 0, true}, HideCase{1003, 2929, 0, 1, false},
                              HideCase{1003, 2407, 0, 1, true}, HideCase{1003, 2100, 1, 1, false},
                              HideCase{1004, 2929, 1, 1, false}}) {
        OptionGroup page{};
        page.groupId = c.page;
        GroupMember member{};
        member.controlId = c.control;
        member.state = 0x2;
        Set(Key::rdmFunc2SelectUICtrlCopyGuard, c.copyGuardOff);
        Set(Key::rdmFunc2SelectUICtrlWaterMark, c.watermarkOff);
        ModHideEvent e{&page, &member};
        EXPECT_EQ(CtxNotifyModules(ctx_, kModEventHideControl, &e), 1);
        EXPECT_EQ(member.state, c.disabled ? 0x1 : 0x2) << c.page << " " << c.control;
    }

    GroupMember picture{};
    picture.controlId = 3039;
    struct TonerCase {
        int16_t id;
        unsigned key;
        uint64_t option;
        int32_t answer;
    };
    for (const TonerCase& c :
         {TonerCase{6990, Key::rdmTonerSaveDensityImage, 0, 25},
          TonerCase{6982, Key::rdmTonerSaveDensityText, 1, 13},
          TonerCase{7668, Key::rdmTonerSaveDensityLine, 2, 0},
          TonerCase{7668, Key::rdmTonerSaveDensityLine, 3, -1}, TonerCase{6991, 0, 0, -1}}) {
        if (c.key)
            ItemSetOptionById(ctx_, c.key, c.option);
        ModTonerEvent e{&picture, c.id, -1};
        EXPECT_EQ(CtxNotifyModules(ctx_, kModEventTonerDensity, &e), 1);
        EXPECT_EQ(e.answer, c.answer) << c.id << " " << c.option;
    }
    for (uint16_t control : {3032, 3035, 3038, 3033}) {
        GroupMember member{};
        member.controlId = control;
        ModMemberFlagEvent e{&member, 0};
        EXPECT_EQ(CtxNotifyModules(ctx_, kModEventRightToLeft, &e), 1);
        EXPECT_EQ(e.flag, control == 3033 ? 0 : 1) << control;
    }
}

// In inch mode (display unit inch, the custom size being edited) the inch keys follow the
// size controls and the device mode; outside it they are left alone and the device mode keeps
// the paper table's dimensions.
TEST_F(ModuleTest, InchKeysFollowTheSizeControlsAndTheDeviceModeInInchMode) {
    for (const bool inch : {false, true}) {
        SCOPED_TRACE(inch);
        Set(Key::rdmDspUnit, inch ? 1 : 0);
        Set(Key::dmPaperSize, 256);
        Set(Key::wdmInputFreeSizeType, 1);
        Set(Key::rdmPaperINCHLength, 1100);
        Set(Key::rdmPaperINCHWidth, 850);

        GroupMember length{}, width{}, further{};
        length.controlId = 2683;
        width.controlId = 2690;
        further.controlId = 2686;
        ModMemberValueEvent shown{&width, -1};
        EXPECT_EQ(CtxNotifyModules(ctx_, kModEventInchValue, &shown), 1);
        EXPECT_EQ(shown.value, inch ? 850 : -1);
        ModMemberValueEvent set{&length, 1169};
        EXPECT_EQ(CtxNotifyModules(ctx_, kModEventInchSet, &set), 1);
        EXPECT_EQ(Value(Key::rdmPaperINCHLength), inch ? 1169u : 1100u);
        ModMemberValueEvent dots{&width, 10200}; // 8.50 in at 1200 dpi
        Set(Key::rdmPaperINCHWidth, 1);
        EXPECT_EQ(CtxNotifyModules(ctx_, kModEventInchFromDots, &dots), 1);
        EXPECT_EQ(Value(Key::rdmPaperINCHWidth), inch ? 850u : 1u);
        ModMemberValueEvent other{&further, 1200};
        EXPECT_EQ(CtxNotifyModules(ctx_, kModEventInchOther, &other), 1);
        EXPECT_EQ(Value(Key::rdmPaperINCHLength), inch ? 1200u : 1100u);

        DEVMODEW taken{};
        taken.dmPaperLength = 2794; // 11 in
        taken.dmPaperWidth = 2159;  // 8.5 in
        Set(Key::rdmPaperINCHWidth, 1);
        EXPECT_EQ(CtxNotifyModules(ctx_, kModEventPaperTaken, &taken), 1);
        EXPECT_EQ(Value(Key::rdmPaperINCHLength), 1100u);
        EXPECT_EQ(Value(Key::rdmPaperINCHWidth), inch ? 850u : 1u);

        DEVMODEW out{};
        out.dmPaperLength = 7;
        Set(Key::rdmPaperINCHLength, 1400); // 14 in
        ModPaperEvent toPublic{&out, 0};
        EXPECT_EQ(CtxNotifyModules(ctx_, kModEventPaperToPublic, &toPublic), 1);
        EXPECT_EQ(toPublic.handled, inch ? 1 : 0);
        EXPECT_EQ(out.dmPaperLength, inch ? 3556 : 7);
    }
    GroupMember flagged{}, plain{};
    flagged.controlId = 2398;
    plain.controlId = 2399;
    ModMemberFlagEvent a{&flagged, 0}, b{&plain, 0};
    CtxNotifyModules(ctx_, kModEventSizeControl, &a);
    CtxNotifyModules(ctx_, kModEventSizeControl, &b);
    EXPECT_EQ(a.flag, 1);
    EXPECT_EQ(b.flag, 0);
}

// A description's condition reads a hook key through the evaluator from its module: the job
// module's "fewer copies than the separation-sheet cycle".
const char kHookedRule[] = "*OpenUI *KMD_dmCollate: Numeric\n"
                           "*CloseUI: *KMD_dmCollate\n"
                           "*Judge 1=FewerCopiesThanCycle: KMD_wdmJudgeHookUcf90 == 1\n"
                           "*Exclusive: {\n"
                           "  {KMD_dmCollate FewerCopiesThanCycle NULL NULL NULL NULL NULL NULL}\n"
                           "}\n";

class ConditionHooks : public EvalWorld {};

TEST_F(ConditionHooks, AConditionReadsAHookKeyFromItsModule) {
    Use(kHookedRule);
    const DescItemNode* node = DescFindItemById(Key::dmCollate, ctx);
    ASSERT_NE(node, nullptr);
    struct Case {
        uint64_t copies, cycle;
        int excluded;
    };
    for (const Case& c : {Case{3, 5, 1}, Case{5, 5, 0}, Case{7, 5, 0}}) {
        ItemSetValue(ctx, Key::dmCopies, c.copies);
        ItemSetValue(ctx, Key::rdmSeparationSheetCycle, c.cycle);
        EXPECT_EQ(CondIsOptionExcluded(node, 0, ctx), c.excluded) << c.copies;
    }
}

// A table of recording modules in place of the engine's: module 3 has no handlers, module 4
// and module 7 ask for private blocks, and `consumer` is the module that consumes.
struct Recorded {
    std::vector<int> notified, broadcast;
    std::vector<unsigned> events, codes;
    std::vector<void*> blocks;
    int consumer = -1;
};
Recorded* recorded = nullptr;

template <int I> int RecordNotify(SettingsContext*, unsigned event, void*, void* block) {
    recorded->notified.push_back(I);
    recorded->events.push_back(event);
    recorded->blocks.push_back(block);
    return I == recorded->consumer;
}
template <int I> int RecordBroadcast(SettingsContext*, unsigned code, void*) {
    recorded->broadcast.push_back(I);
    recorded->codes.push_back(code);
    return I == recorded->consumer;
}
template <int I> constexpr ExtensionModule Recording(int64_t privateSize) {
    return {privateSize, nullptr, RecordBroadcast<I>, ExtDialogMessageIgnored, RecordNotify<I>};
}
const ExtensionModule kRecordingTable[kModuleCount] = {
    Recording<0>(0), Recording<1>(0), Recording<2>(0), {0, nullptr, nullptr, nullptr, nullptr},
    Recording<4>(8), Recording<5>(0), Recording<6>(0), Recording<7>(16),
    Recording<8>(0), Recording<9>(0),
};

class ModuleOrderTest : public ModuleTest {
  protected:
    void SetUp() override {
        ModuleTest::SetUp();
        recorded = &calls_;
        CtxCachePurge(1);
        ExtSetModuleTable(kRecordingTable);
    }
    void TearDown() override {
        ExtSetModuleTable(nullptr);
        recorded = nullptr;
        ModuleTest::TearDown();
    }
    Recorded calls_;
};

// The first events a new context's modules see, and the last ones of a freed context.
std::vector<int> Head(const std::vector<int>& v, size_t n) {
    return std::vector<int>(v.begin(),
                            v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size())));
}
std::vector<int> Tail(const std::vector<int>& v, size_t n) {
    return std::vector<int>(v.end() - static_cast<std::ptrdiff_t>(std::min(n, v.size())), v.end());
}

TEST_F(ModuleOrderTest, EventsAndCodesGoInTableOrderUntilAModuleConsumesThem) {
    const std::vector<int> all = {0, 1, 2, 4, 5, 6, 7, 8, 9}; // module 3 has no handler
    SettingsContext* first = CtxCreateEx(printer_, printer_, nullptr, 4, kClientUi, 0, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_GE(calls_.events.size(), all.size());
    EXPECT_EQ(Head(calls_.notified, all.size()), all); // event 1 reaches every module first
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(calls_.events[i], kModEventInit) << i;
    // Module 4's and module 7's blocks, zeroed, their own for each context.
    void* chapterBlock = calls_.blocks[3];
    ASSERT_NE(chapterBlock, nullptr);
    EXPECT_EQ(std::memcmp(chapterBlock, "\0\0\0\0\0\0\0\0", 8), 0);
    EXPECT_EQ(calls_.blocks[0], nullptr);
    EXPECT_NE(calls_.blocks[6], nullptr);
    calls_ = {};
    SettingsContext* second = CtxCreateEx(printer_, printer_, nullptr, 4, kClientUi, 0, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_GE(calls_.blocks.size(), 4u);
    EXPECT_NE(calls_.blocks[3], nullptr);
    EXPECT_NE(calls_.blocks[3], chapterBlock);

    calls_ = {};
    calls_.consumer = 5;
    EXPECT_EQ(CtxNotifyModules(first, 40, nullptr), 1);
    EXPECT_EQ(calls_.notified, (std::vector<int>{0, 1, 2, 4, 5}));
    EXPECT_EQ(calls_.blocks[3], chapterBlock);
    EXPECT_EQ(CtxBroadcastModules(first, 0x10000 + 305), 1); // a 16-bit code
    EXPECT_EQ(calls_.broadcast, (std::vector<int>{0, 1, 2, 4, 5}));
    EXPECT_EQ(calls_.codes, std::vector<unsigned>(5, 305));

    calls_ = {};
    EXPECT_EQ(CtxNotifyModules(first, 41, nullptr), 0); // nobody consumes
    EXPECT_EQ(calls_.notified, all);

    // Event 2 is the last a context's modules see.
    calls_ = {};
    CtxRelease(first, kReleaseFree);
    EXPECT_EQ(Tail(calls_.notified, all.size()), all);
    EXPECT_EQ(calls_.events.back(), kModEventFree);
    CtxRelease(second, kReleaseFree);
}

// Only the engine's own handlers are passed over for the file-item event: a library's handlers
// see it in table order, and one that consumes it stops it.
TEST_F(ModuleOrderTest, FileItemEventsReachEveryHandlerThatIsNotTheEngines) {
    SettingsContext* ctx = CtxCreateEx(printer_, printer_, nullptr, 4, kClientUi, 0, nullptr);
    ASSERT_NE(ctx, nullptr);
    for (int consumer : {-1, 6}) {
        calls_ = {};
        calls_.consumer = consumer;
        ModFileItemEvent e{ItemFind(ctx, Key::dmCopies), 0};
        EXPECT_EQ(CtxNotifyModules(ctx, kModEventFileItem, &e), consumer < 0 ? 0 : 1);
        EXPECT_EQ(calls_.notified, consumer < 0 ? (std::vector<int>{0, 1, 2, 4, 5, 6, 7, 8, 9})
                                                : (std::vector<int>{0, 1, 2, 4, 5, 6}));
        EXPECT_EQ(calls_.events, std::vector<unsigned>(calls_.notified.size(), kModEventFileItem));
    }
    CtxRelease(ctx, kReleaseFree);
}

} // namespace

// The extension modules behind the core's seam: broadcasts and events reach the modules in
// table order and stop at the first that consumes them, and the condition-hook keys answer.
#include "common/catalogue/key_ids.h"
#include "common/modules/modules.h"
#include "common/rules/desc_query.h"
#include "common/settings/work_area.h"
#include "common/storage/persistence.h"
#include "tests/storage/settings_file_fixture.h"

namespace {

using ModuleTest = SettingsFileTest;

TEST_F(ModuleTest, BroadcastsChangeWhatTheirModuleOwnsAndUnknownCodesNothing) {
    Set(Key::dmCopies, 3);
    Set(Key::rdmSeparationSheetCycle, 5);
    for (unsigned key : {404u, 405u, 406u, 407u, 408u, 409u})
        Set(key, 1);
    Set(Key::rdmMPInputMediaType, 7);

    EXPECT_EQ(CtxBroadcastModules(ctx_, 999), 0);
    EXPECT_EQ(Value(Key::rdmSeparationSheetCycle), 5u);

    EXPECT_EQ(CtxBroadcastModules(ctx_, 305), 1);
    for (unsigned key : {404u, 405u, 406u, 407u, 409u})
        EXPECT_EQ(Value(key), 7u) << key;
    EXPECT_EQ(Value(408), 1u); // the reverse cover's tray is not a media type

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
    for (unsigned key : {1260u, 1297u, 1307u, 1330u, 1405u, 1419u})
        EXPECT_EQ(CtxModuleConditionKey(ctx_, key), 0) << key;
}

TEST_F(ModuleTest, AKeyNameItemEventStopsAtTheChapterModuleUnlessItIsAChapterKey) {
    ModItemEvent other{kStoreModeKeyName, ItemFind(ctx_, Key::dmCopies), 0};
    EXPECT_EQ(CtxNotifyModules(ctx_, kModEventLoadItem, &other), 1);
    EXPECT_EQ(other.skip, 1);
    ModItemEvent chapter{kStoreModeKeyName, ItemFind(ctx_, Key::wdmChapterNum), 0};
    EXPECT_EQ(CtxNotifyModules(ctx_, kModEventSaveItem, &chapter), 0);
    EXPECT_EQ(chapter.skip, 0);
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
    Set(1120, 1);
    Set(1121, 1);
    OptionGroup page{};
    page.groupId = 1017;
    ModNodeEvent changed{&page, nullptr};
    for (int applied : {0, 1}) {
        ctx_->work->uiApplied = applied;
        EXPECT_EQ(CtxNotifyModules(ctx_, kModEventSizeChanged, &changed), 1);
        EXPECT_EQ(Value(1120), applied ? 4u : 1u); // slot 1's tray
        EXPECT_EQ(Value(1121), applied ? 2u : 1u); // and feed orientation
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

} // namespace

// The page table as a new context adjusts it once: the settings' change classes, the members'
// flags, the favourite value map, controls that take another control's key, the pictures' key
// lists and the work keys that read and write a setting's storage.
#include "tests/ui/context_world.h"

#include "common/catalogue/key_ids.h"
#include "common/settings/context_state.h"
#include "common/settings/item_values.h"
#include "common/settings/module_seam.h"
#include "common/settings/status_block.h"
#include "ui64/pages/pages.h"

#include <cstring>

namespace {

class TableFixupsTest : public UiContextWorld {
  protected:
    GroupMember* Member(uint16_t page, uint16_t control) {
        return ItemFindMemberByControlId(ctx_, ItemFindGroup(ctx_, page), control);
    }
    unsigned KeyOf(uint16_t page, uint16_t control) {
        const GroupMember* m = Member(page, control);
        const SettingItem* item = m && m->symbolId > 0
                                      ? ItemFindBySymbol(ctx_, static_cast<unsigned>(m->symbolId))
                                      : nullptr;
        return item ? static_cast<unsigned>(item->id) : 0;
    }
    uint64_t Classes(unsigned key) { return ItemFind(ctx_, key)->changeClasses; }
};

TEST_F(TableFixupsTest, ChangeClassesAndMemberFlags) {
    ASSERT_NE(Context(), nullptr);
    // A class left over from before is cleared first.
    ItemFind(ctx_, Key::dmCopies)->changeClasses = 0x10000;
    PageApplyTableFixups(ctx_);
    const struct {
        unsigned key;
        uint64_t classes;
    } keys[] = {
        {Key::dmOrientation, 0x1030000},
        {Key::dmPaperSize, 0x1030000},
        {Key::rdmTrayOrient7, 0x1030000},
        {Key::rdmTray32PaperExt3, 0x1030000},
        {Key::rdmOutputOptionTypeRemote, 0x1130000},
        {Key::rdmOutputOptionTypeHDD, 0x1130000},
        {Key::rdmShiftMarginX, 0x80000000},
        {Key::rdmCreepMarginOutside, 0x80000000},
        {Key::dmCopies, 0},
        {Key::rdmTray1Media, 0},
    };
    for (const auto& k : keys)
        EXPECT_EQ(Classes(k.key), k.classes) << k.key;
    // A write raises the key's classes in the change word: the lists of that class re-bind.
    ItemRaiseChangeFlags(ctx_, 0);
    ItemSetValue(ctx_, Key::dmPaperSize, ItemGetValue(ctx_, Key::dmPaperSize, nullptr));
    EXPECT_EQ(ctx_->work->changeWords[kUndoLevels] & kItemChangeClassMask, 0x1030000u);

    const struct {
        uint16_t page, control;
        uint32_t flags;
    } members[] = {
        {1001, 2032, 0x100000},  // print method combo: one class
        {1002, 2038, 0x2000000}, // the favourite save button registers and closes
        {1003, 2085, 0x8000000}, // an owner-drawn list of pictures
        {1003, 2078, 0x4000000}, // a favourite combo is never re-bound on a state change
        {1038, 2263, 0x200000},  // no keyboard stepping
        {1039, 2667, 0x800000},  // the header text keeps its spaces on this page only
        {1002, 2036, 0x4000000}, {1002, 2039, 0},
    };
    for (const auto& m : members) {
        GroupMember* member = Member(m.page, m.control);
        ASSERT_NE(member, nullptr) << m.control;
        EXPECT_EQ(member->flags, m.flags) << m.control;
    }
    // Assigned flags replace what a member had; added ones join it.
    Member(1001, 2032)->flags = 0x4;
    Member(1002, 2038)->flags = 0x4;
    PageApplyTableFixups(ctx_);
    EXPECT_EQ(Member(1001, 2032)->flags, 0x100000u);
    EXPECT_EQ(Member(1002, 2038)->flags, 0x2000004u);
}

TEST_F(TableFixupsTest, TheVersionTextAnswersTheHiddenGestureOnlyOutsideTheDeviceSheet) {
    for (BYTE type : {BYTE{0}, BYTE{1}}) {
        ASSERT_NE(Context(), nullptr);
        StateStorePropertyType(ctx_, type);
        PageApplyTableFixups(ctx_);
        EXPECT_EQ(Member(1025, 2361)->flags & 0x20000000u, type == 0 ? 0x20000000u : 0u);
    }
}

TEST_F(TableFixupsTest, FavouriteNumbersAndSharedKeys) {
    ASSERT_NE(Context(), nullptr);
    PageApplyTableFixups(ctx_);
    // Stored -1 is no favourite; 0-15 the favourites 119-134, on the setting and on the
    // maintenance dialog's list alike.
    for (unsigned key : {unsigned{Key::rdmPresetNo}, KeyOf(1007, 2139)}) {
        ASSERT_NE(key, 0u);
        const struct {
            uint64_t option;
            uint64_t stored;
        } rows[] = {{118, 0xFFFFFFFF}, {119, 0}, {128, 9}, {134, 15}};
        for (const auto& r : rows) {
            ItemSetOptionById(ctx_, key, r.option);
            EXPECT_EQ(ItemGetValue(ctx_, key, nullptr) & 0xFFFFFFFF, r.stored & 0xFFFFFFFF)
                << key << " " << r.option;
            EXPECT_EQ(ItemGetOptionById(ctx_, key, nullptr), r.option) << key;
        }
    }
    // Every favourite combo edits what page 1002's does; page 1001's name field and the
    // registration dialog's fields edit the maintenance dialog's name and comment.
    const unsigned favourite = KeyOf(1002, 2036);
    EXPECT_EQ(favourite, Key::rdmPresetNo);
    for (uint16_t page : {1003, 1004, 4016, 4030, 1005, 1042})
        for (uint16_t control : {2078, 2095, 2921, 3112, 2109, 2713})
            if (Member(page, control)) {
                EXPECT_EQ(KeyOf(page, control), favourite) << page << "/" << control;
            }
    EXPECT_EQ(KeyOf(1001, 2408), KeyOf(1007, 2145));
    EXPECT_EQ(KeyOf(1032, 2452), KeyOf(1007, 2145));
    EXPECT_EQ(KeyOf(1032, 2453), KeyOf(1007, 2146));
    EXPECT_NE(KeyOf(1001, 2408), 0u);
    // The name and comment are kept with a favourite.
    EXPECT_EQ(ItemFind(ctx_, KeyOf(1007, 2145))->state & 0xC, 0x4u);
    EXPECT_EQ(ItemFind(ctx_, KeyOf(1007, 2146))->state & 0xC, 0x4u);
}

TEST_F(TableFixupsTest, WorkKeysReadAndWriteTheirSettings) {
    ASSERT_NE(Context(), nullptr);
    PageApplyTableFixups(ctx_);
    const struct {
        unsigned work, setting;
    } pairs[] = {{Key::wdmNUPType, Key::rdmNUPType},
                 {Key::wdmDuplexType, Key::rdmDuplexType},
                 {Key::wdmPunchType, Key::rdmPunchType},
                 {Key::wdmStapleType, Key::rdmStapleType},
                 {Key::wdmFoldType, Key::rdmFoldType},
                 {Key::wdmCopyProtectTileMask, Key::rdmCopyProtectTileMask},
                 {Key::wdmPaperFreeSizeOrient2, Key::rdmPaperFreeSizeOrient},
                 {Key::wdmPaperFreeSizeOrient3, Key::rdmPaperFreeSizeOrient},
                 {Key::wdmPrintFreeSizeOrient2, Key::rdmPrintFreeSizeOrient},
                 {Key::wdmPrintFreeSizeOrient3, Key::rdmPrintFreeSizeOrient},
                 {Key::wdmFreeSizeOrient2, Key::wdmFreeSizeOrient},
                 {Key::wdmFreeSizeOrient3, Key::wdmFreeSizeOrient}};
    for (const auto& p : pairs) {
        ItemSetValue(ctx_, p.setting, 0);
        ItemSetValue(ctx_, p.work, 1);
        EXPECT_EQ(ItemGetValue(ctx_, p.setting, nullptr), 1u) << p.work;
        ItemSetValue(ctx_, p.setting, 0);
        EXPECT_EQ(ItemGetValue(ctx_, p.work, nullptr), 0u) << p.work;
    }
}

TEST_F(TableFixupsTest, PictureKeyListsNameTheKeysOfTheirControls) {
    ASSERT_NE(Context(), nullptr);
    // The colour-balance sample: words naming controls (0: the default key of the place).
    const uint16_t balance[] = {1, 7, 8, 2263, 0, 0, 0, 0, 2263};
    GroupMember* sample = Member(1038, 2249);
    sample->optionList = balance;
    // The paper preview: words naming control symbols (the second is always the font name).
    uint16_t preview[15] = {8};
    preview[1] = static_cast<uint16_t>(Member(1002, 2036)->symbolId);
    preview[2] = preview[1];
    Member(1002, 2039)->optionList = preview;
    PageApplyTableFixups(ctx_);
    const auto* keys = static_cast<const uint16_t*>(CtlOptionListOfType(sample, 1));
    ASSERT_NE(keys, nullptr);
    EXPECT_NE(static_cast<const void*>(keys), static_cast<const void*>(balance));
    const uint16_t expected[] = {1,
                                 7,
                                 8,
                                 Key::rdmBrightness,
                                 Key::rdmContrast,
                                 Key::rdmSaturation,
                                 Key::rdmColorBalanceR,
                                 Key::rdmColorBalanceG,
                                 Key::rdmBrightness};
    EXPECT_EQ(std::memcmp(keys, expected, sizeof expected), 0);
    const auto* shown = static_cast<const uint16_t*>(CtlOptionListOfType(Member(1002, 2039), 8));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown[1], Key::rdmPresetNo);
    EXPECT_EQ(shown[2], Key::wdmWmFontName);
    EXPECT_EQ(shown[3], 0);
    // The favourite lists and every preview picture show the same keys.
    for (auto [page, control] : {std::pair{1001, 2001}, {1007, 2139}, {1003, 2039}})
        EXPECT_EQ(Member(page, control)->optionList, shown) << control;
    // A second pass leaves the key lists as they are.
    PageApplyTableFixups(ctx_);
    EXPECT_EQ(std::memcmp(CtlOptionListOfType(sample, 1), expected, sizeof expected), 0);
    EXPECT_EQ(static_cast<const uint16_t*>(CtlOptionListOfType(Member(1002, 2039), 8))[1],
              Key::rdmPresetNo);
}

// A combo's change is told to the page modules with the combo's member; the page table stays as
// it is (an owner-drawn combo stays one and never becomes the favourites list).
TEST_F(TableFixupsTest, AComboChangeToldToTheModulesLeavesTheControlAlone) {
    ASSERT_NE(Context(), nullptr);
    GroupMember* combo = Member(1001, 2017);
    ASSERT_NE(combo, nullptr);
    const GroupMember before = *combo;
    OptionGroup* page = ItemFindGroup(ctx_, 1001);
    const uint16_t pageFlags = page->flags;
    struct {
        GroupMember* member;
    } event{combo};
    CtxNotifyModules(ctx_, 67, &event);
    EXPECT_EQ(combo->kind, before.kind);
    EXPECT_EQ(combo->controlId, before.controlId);
    EXPECT_EQ(combo->symbolId, before.symbolId);
    EXPECT_EQ(page->flags, pageFlags);
}

} // namespace

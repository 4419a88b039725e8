// The colour-matching profile list of module 2: add, delete and load through the settings the
// profile controls show, the list's condition hooks, the profile names of resource strings
// and the selection a delete remembers for a cancelled sub-dialog.
#include "common/catalogue/key_ids.h"
#include "common/modules/modules.h"
#include "common/storage/user_lists.h"
#include "common/storage/resource_strings.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "tests/storage/settings_file_fixture.h"

#include <vector>

namespace {

class CmmTest : public SettingsFileTest {
  protected:
    void SetUp() override {
        SettingsFileTest::SetUp();
        if (HasFatalFailure())
            return;
        mode_ = ExtCmmModeControl(ctx_);
        path_ = ExtCmmPathControl(ctx_);
        ASSERT_TRUE(mode_ && mode_->item && path_ && path_->item);
    }
    void Add(const std::u16string& name) {
        ItemSetString(ctx_, mode_->item, name.c_str());
        ItemSetString(ctx_, path_->item, (u"C:\\icc\\" + name + u".icm").c_str());
        EXPECT_EQ(CtxBroadcastModules(ctx_, 111), 1);
    }
    std::u16string Shown() {
        WCHAR text[300] = {};
        ItemGetString(ctx_, mode_->item, text);
        return text;
    }
    std::u16string Stored(int n, const WCHAR* value) {
        WCHAR section[64] = {}, text[300] = {};
        ExtCmmSectionName(ctx_, section, n);
        SetFileReadString(section, value, u"", text, 300, PathGetSettingsIni(ctx_));
        return text;
    }
    void SetListValue(const WCHAR* name, const WCHAR* value) {
        SetFileWriteString(SetFileGetCmmSection(ctx_), name, value, PathGetSettingsIni(ctx_));
    }

    GroupMember* mode_ = nullptr;
    GroupMember* path_ = nullptr;
};

TEST_F(CmmTest, ProfilesAreAddedDeletedAndLoaded) {
    for (const char16_t* name : {u"Alpha", u"Beta", u"Gamma"})
        Add(name);
    EXPECT_EQ(ExtCmmGetCount(ctx_), 3);
    EXPECT_EQ(Stored(1, u"rdmColorMatchingMode"), u"Beta");
    EXPECT_EQ(Stored(1, u"wdmColorProfilePath"), u"C:\\icc\\Beta.icm");

    EXPECT_EQ(ExtCmmDeleteProfile(ctx_, 0), 2);
    EXPECT_EQ(ExtCmmGetCount(ctx_), 2);
    EXPECT_EQ(Stored(0, u"rdmColorMatchingMode"), u"Beta");
    EXPECT_EQ(Stored(1, u"rdmColorMatchingMode"), u"Gamma");
    EXPECT_EQ(Stored(2, u"rdmColorMatchingMode"), u"Gamma"); // beyond the count, left
    EXPECT_EQ(ExtCmmDeleteProfile(ctx_, 5), 2);              // nothing to delete

    struct Case {
        int n;
        const char16_t* shown;
    };
    for (const Case& c : {Case{1, u"Gamma"}, Case{2, u"Beta"}, Case{-1, u""}}) {
        ExtCmmLoadProfile(ctx_, c.n);
        EXPECT_EQ(Shown(), c.shown) << c.n;
    }
}

TEST_F(CmmTest, AFullListRefusesAnAddAndItsHooksSaySo) {
    SetListValue(u"CmmMax", u"2");
    SetListValue(u"CmmDefault", u"1");
    Add(u"Alpha");
    EXPECT_EQ(CtxModuleConditionKey(ctx_, Key::wdmJudgeHookUcf21), 0);
    Add(u"Beta");
    Add(u"Gamma"); // consumed, changes nothing
    EXPECT_EQ(ExtCmmGetCount(ctx_), 2);
    EXPECT_EQ(Stored(2, u"rdmColorMatchingMode"), u"");
    EXPECT_EQ(CtxModuleConditionKey(ctx_, Key::wdmJudgeHookUcf21), 1);

    // The selected profile: built-in (below CmmDefault) or one of the user's.
    Set(Key::rdmColorMatchingMode, 200);
    EXPECT_EQ(CtxModuleConditionKey(ctx_, Key::wdmJudgeHookUcf20), 1);
    Set(Key::rdmColorMatchingMode, 201);
    EXPECT_EQ(CtxModuleConditionKey(ctx_, Key::wdmJudgeHookUcf20), 0);
    EXPECT_EQ(CtxModuleConditionKey(ctx_, Key::wdmJudgeHookUcf22), 1);
}

TEST_F(CmmTest, ResourceStringsNameTheProfiles) {
    Add(u"Alpha");
    Add(u"Beta");
    for (uint16_t id : {564, 566, 581}) {
        WCHAR text[300] = u"as loaded";
        ModStringEvent e{id, text};
        const int answered = CtxNotifyModules(ctx_, kModEventStringText, &e);
        EXPECT_EQ(answered, id == 566 ? 1 : 0) << id;
        EXPECT_EQ(std::u16string(text), id == 566 ? u"Beta" : u"as loaded") << id;
    }
}

// A profile's name reaches a caller's short buffer cut to its size.
TEST_F(CmmTest, AProfileNameIsCutToTheCallersBuffer) {
    Add(u"A profile name of thirty-two cha");
    ASSERT_EQ(Shown().size(), 32u); // the whole text the mode setting holds
    std::vector<WCHAR> text(8, u'x');
    EXPECT_EQ(ResLoadString(ctx_, 565, text.data(), 8, 1), 7);
    EXPECT_EQ(std::u16string(text.data()), u"A profi");
}

TEST_F(CmmTest, ACancelledSubDialogGetsTheSelectionADeleteRemembered) {
    Add(u"Alpha");
    Add(u"Beta");
    Set(Key::rdmAdjustMode, 0);
    Set(Key::rdmColorMatchingMode, 201);
    EXPECT_EQ(CtxBroadcastModules(ctx_, 112), 1); // deletes the selected profile 1
    EXPECT_EQ(ExtCmmGetCount(ctx_), 1);
    Set(Key::rdmColorMatchingMode, 0);

    OptionGroup* dialog = ItemFindGroup(ctx_, 4010);
    ASSERT_NE(dialog, nullptr);
    ModGroupEvent cancelled{dialog};
    CtxNotifyModules(ctx_, kModEventSubDialogCancelled, &cancelled);
    EXPECT_EQ(Value(Key::rdmColorMatchingMode), 201u);
    // Restoring forgot the selection: a second cancel changes nothing.
    Set(Key::rdmColorMatchingMode, 0);
    CtxNotifyModules(ctx_, kModEventSubDialogCancelled, &cancelled);
    EXPECT_EQ(Value(Key::rdmColorMatchingMode), 0u);
}

// With a user print macro chosen, a selection key left on a profile beyond the list takes the
// macro's own selection; selections within the list and built-in ones stay, and nothing else
// of the macro is taken.
TEST_F(CmmTest, ASelectionBeyondTheListTakesTheMacrosSelection) {
    for (const char16_t* name : {u"Alpha", u"Beta", u"Gamma"})
        Add(name);
    const std::u16string macro = DataFile(u"macro.rsq");
    SetFileWriteString(ListGetSection(ctx_), u"QualityCount", u"1", PathGetSettingsIni(ctx_));
    SetFileWriteString(ListGetSection(ctx_), u"QualityList0", macro.c_str(),
                       PathGetSettingsIni(ctx_));
    // The user's copy of a quality set keeps it in the region section.
    for (const auto& [name, value] :
         {std::pair{u"rdmColorMatchingMode", u"3"}, std::pair{u"dmPrintQuality", u"300"}})
        SetFileWriteString(SetFileGetRegionSection(ctx_), name, value, macro.c_str());
    Set(Key::rdmUseUserMacro, 1);
    ItemSetOptionById(ctx_, Key::rdmUserPrintMacro, 135); // macro 0

    Set(Key::rdmAdjustMode, 0);
    Set(Key::rdmColorMatchingMode, 202); // Gamma, the profile deleted below
    Set(Key::wdmColorMatchingLine, 201);
    Set(Key::wdmColorMatchingImage, 5);
    Set(Key::dmPrintQuality, 600);
    EXPECT_EQ(CtxBroadcastModules(ctx_, 112), 1);
    EXPECT_EQ(ExtCmmGetCount(ctx_), 2);
    EXPECT_EQ(Value(Key::rdmColorMatchingMode), 3u);
    EXPECT_EQ(Value(Key::wdmColorMatchingLine), 201u);
    EXPECT_EQ(Value(Key::wdmColorMatchingImage), 5u);
    EXPECT_EQ(Value(Key::dmPrintQuality), 600u);

    // Without a macro the selection is left as it is.
    Set(Key::rdmUseUserMacro, 0);
    Set(Key::rdmColorMatchingMode, 205);
    CtxNotifyModules(ctx_, kModEventCmmRevalidate, nullptr);
    EXPECT_EQ(Value(Key::rdmColorMatchingMode), 205u);
}

// After a merge the profile the adjust settings select is applied: the image key for an adjust
// object beyond the three.
TEST_F(CmmTest, AMergeAppliesTheProfileTheAdjustSettingsSelect) {
    Add(u"Alpha");
    Add(u"Beta");
    SettingItem* bySymbol = ItemFindBySymbol(ctx_, static_cast<unsigned>(mode_->symbolId));
    ASSERT_NE(bySymbol, nullptr);
    struct Case {
        uint64_t adjustMode, adjustObject;
        unsigned key;
    };
    for (const Case& c :
         {Case{0, 0, Key::rdmColorMatchingMode}, Case{1, 1, Key::wdmColorMatchingLine},
          Case{1, 5, Key::wdmColorMatchingImage}}) {
        for (unsigned key : {Key::rdmColorMatchingMode, Key::wdmColorMatchingText,
                             Key::wdmColorMatchingLine, Key::wdmColorMatchingImage})
            Set(key, 200);
        Set(c.key, 201);
        Set(Key::rdmAdjustMode, c.adjustMode);
        Set(Key::rdmAdjustObject, c.adjustObject);
        ItemSetString(ctx_, bySymbol, u"");
        EXPECT_EQ(CtxBroadcastModules(ctx_, kModBroadcastMerged), 1);
        WCHAR text[300] = {};
        ItemGetString(ctx_, bySymbol, text);
        EXPECT_EQ(std::u16string(text), u"Beta") << c.adjustMode << " " << c.adjustObject;
    }
}

// A new settings INI takes the list's limits from the old one; its count starts at the
// built-in profiles unless it has one and keeps it.
TEST_F(CmmTest, ANewSettingsIniTakesTheListsLimits) {
    const std::u16string target = DataFile(u"new.ini");
    SetListValue(u"CmmMax", u"12");
    SetListValue(u"CmmDefault", u"3");
    struct Case {
        int32_t keepCount;
        const char16_t* countBefore;
        const char16_t* countAfter;
    };
    for (const Case& c :
         {Case{0, u"", u"3"}, Case{0, u"7", u"3"}, Case{1, u"7", u"7"}, Case{1, u"", u"3"}}) {
        DeleteFileW(target.c_str());
        if (c.countBefore[0])
            SetFileWriteString(SetFileGetCmmSection(ctx_), u"CmmCount", c.countBefore,
                               target.c_str());
        ModIniCopyEvent e{PathGetSettingsIni(ctx_), target.c_str(), c.keepCount};
        EXPECT_EQ(CtxNotifyModules(ctx_, kModEventCopyIniDefaults, &e), 1);
        WCHAR text[16] = {};
        const WCHAR* section = SetFileGetCmmSection(ctx_);
        SetFileReadString(section, u"CmmMax", u"", text, 16, target.c_str());
        EXPECT_EQ(std::u16string(text), u"12");
        SetFileReadString(section, u"CmmCount", u"", text, 16, target.c_str());
        EXPECT_EQ(std::u16string(text), c.countAfter)
            << c.keepCount << " " << qorv::MachineUtf8(c.countBefore);
    }
}

TEST_F(CmmTest, ApplyingTheSelectedProfileOfAKey) {
    Add(u"Alpha");
    Add(u"Beta");
    ItemSetString(ctx_, mode_->item, u"");
    Set(Key::wdmColorMatchingLine, 201);
    EXPECT_EQ(CtxBroadcastModules(ctx_, 116), 1);
    SettingItem* bySymbol = ItemFindBySymbol(ctx_, static_cast<unsigned>(mode_->symbolId));
    ASSERT_NE(bySymbol, nullptr);
    WCHAR text[300] = {};
    ItemGetString(ctx_, bySymbol, text);
    EXPECT_EQ(std::u16string(text), u"Beta");
}

} // namespace

// The colour-matching profile list of module 2: add, delete and load through the settings the
// profile controls show, the list's condition hooks, the profile names of resource strings
// and the selection a delete remembers for a cancelled sub-dialog.
#include "common/catalogue/key_ids.h"
#include "common/modules/modules.h"
#include "tests/storage/settings_file_fixture.h"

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

// Colour matching: the profile file's header check, a profile added through the dialog fields
// until the list is full, the file dialog's hook refusing a file that is no profile, and the
// controls bound to the keys of the adjusted object.
#include "tests/ui/module_world.h"

#include "common/catalogue/key_ids.h"
#include "common/settings/item_values.h"
#include "common/storage/environment.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "ui64/pages/controls_state.h"

#include <cstring>

namespace {

class ColourMatchingTest : public ModuleWorld {
  protected:
    // A 52-byte profile header with the five texts the check reads.
    static std::vector<BYTE> GoodHeader() {
        std::vector<BYTE> bytes(52, 0);
        const struct {
            size_t at;
            const char* text;
        } fields[] = {{4, "QCMS"}, {12, "prtr"}, {20, "RGB "}, {36, "acsp"}, {48, "TOLV"}};
        for (const auto& f : fields)
            std::memcpy(bytes.data() + f.at, f.text, 4);
        return bytes;
    }
    static void WriteFile(const std::u16string& path, const std::vector<BYTE>& bytes) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(
            ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        CloseHandle(file);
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
};

TEST_F(ColourMatchingTest, TheProfileCheckReadsTheHeaderTexts) {
    Context();
    ASSERT_TRUE(CreateDirectoryW(u"C:\\work", nullptr));
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        int result;
    };
    std::vector<Case> cases = {{"a maker profile", GoodHeader(), 1}};
    auto changed = [](size_t at, BYTE value) {
        std::vector<BYTE> b = GoodHeader();
        b[at] = value;
        return b;
    };
    cases.push_back({"byte 48 is not 'T'", changed(48, 'X'), 0});
    cases.push_back({"\"RGB\" without its blank", changed(23, 0), 0});
    cases.push_back({"another class than a printer", changed(12, 'm'), 0});
    std::vector<BYTE> shortFile = GoodHeader();
    shortFile.resize(51);
    cases.push_back({"51 bytes", shortFile, 0});
    std::vector<BYTE> longer = GoodHeader();
    longer.resize(4096, 0xAB);
    cases.push_back({"a longer file with the header", longer, 1});
    for (const Case& c : cases) {
        WriteFile(u"C:\\work\\profile.qcm", c.bytes);
        EXPECT_EQ(ModColorCheckProfileFile(u"C:\\work\\profile.qcm"), c.result) << c.what;
    }
    EXPECT_EQ(ModColorCheckProfileFile(u"C:\\work\\missing.qcm"), 0);
    EXPECT_EQ(ModColorCheckProfileFile(nullptr), 0);
    // The rules ask the same check through the condition key of the profile path field.
    WriteFile(u"C:\\work\\profile.qcm", GoodHeader());
    WriteFile(u"C:\\work\\other.qcm", changed(36, 'x'));
    GroupMember* path = ExtCmmPathControl(ctx_);
    ASSERT_TRUE(path && path->item);
    ItemSetString(ctx_, path->item, u"C:\\work\\profile.qcm");
    EXPECT_EQ(ExtEvalConditionKey(ctx_, Key::wdmJudgeHookUcf22), 1);
    ItemSetString(ctx_, path->item, u"C:\\work\\other.qcm");
    EXPECT_EQ(ExtEvalConditionKey(ctx_, Key::wdmJudgeHookUcf22), 0);
}

TEST_F(ColourMatchingTest, AProfileIsAddedUntilTheListIsFull) {
    Context();
    SetListValue(u"CmmCount", u"0");
    SetListValue(u"CmmMax", u"2");
    GroupMember* mode = ExtCmmModeControl(ctx_);
    GroupMember* path = ExtCmmPathControl(ctx_);
    ASSERT_TRUE(mode && mode->item && path && path->item);
    const char16_t* names[] = {u"Photo", u"Proof", u"Third"};
    for (const char16_t* name : names) {
        ItemSetString(ctx_, mode->item, name);
        ItemSetString(ctx_, path->item, (std::u16string(u"C:\\") + name + u".qcm").c_str());
        EXPECT_EQ(CtxBroadcastModules(ctx_, 111), 1);
    }
    EXPECT_EQ(ExtCmmGetCount(ctx_), 2);
    EXPECT_EQ(Stored(0, u"rdmColorMatchingMode"), u"Photo");
    EXPECT_EQ(Stored(1, u"wdmColorProfilePath"), u"C:\\Proof.qcm");
    const auto boxes = qorv::msgbox::Log();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, String(10079));
    EXPECT_FALSE(boxes[0].text.empty());
    EXPECT_EQ(boxes[0].caption, printerName);
}

TEST_F(ColourMatchingTest, TheFileDialogTakesOnlyAProfile) {
    SettingsContext* ctx = Context();
    CreateDirectoryW(u"C:\\icc", nullptr);
    WriteFile(u"C:\\icc\\good.qcm", GoodHeader());
    WriteFile(u"C:\\icc\\bad.qcm", std::vector<BYTE>(60, 0));
    // The classic dialog's name field and folder list, as the hook finds them.
    HWND dialog =
        CreateWindowExW(0, u"Static", u"", 0, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    HWND name = CreateWindowExW(0, u"Edit", u"", WS_CHILD, 0, 0, 100, 20, dialog,
                                reinterpret_cast<HMENU>(uintptr_t{1152}), nullptr, nullptr);
    HWND folders = CreateWindowExW(0, u"ListBox", u"", WS_CHILD, 0, 30, 100, 80, dialog,
                                   reinterpret_cast<HMENU>(uintptr_t{1121}), nullptr, nullptr);
    ASSERT_TRUE(dialog && name && folders);
    for (const char16_t* part : {u"C:\\", u"icc"})
        SendMessageW(folders, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(part));
    SendMessageW(folders, LB_SETCURSEL, 1, 0);
    // The dialog's record comes with WM_INITDIALOG; the context is its custom data.
    OPENFILENAMEW record{};
    record.lStructSize = sizeof record;
    record.lCustData = reinterpret_cast<LPARAM>(ctx);
    EXPECT_EQ(ModCmmProfileFileHook(dialog, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&record)),
              1);
    struct Case {
        const char16_t* typed;
        INT_PTR result; // 1 keeps the dialog open
        bool box;
        int32_t applied;
    };
    const Case cases[] = {
        {u"good.qcm", 0, false, 1},          // joined with the selected folder
        {u"bad.qcm", 1, true, 0},            // no profile: the warning, the dialog stays
        {u"C:\\icc\\good.qcm", 0, false, 1}, // a full path as typed
        {u"\\icc\\good.qcm", 0, false, 1},   // from the root of the listed drive
        {u"missing.qcm", 1, true, 0},
        {u"*.qcm", 0, false, 0}, // a pattern filters, nothing is checked
    };
    for (const Case& c : cases) {
        qorv::msgbox::Clear();
        ctx->work->uiApplied = 0;
        SetWindowTextW(name, c.typed);
        EXPECT_EQ(ModCmmProfileFileHook(dialog, WM_COMMAND, IDOK, 0), c.result)
            << std::string(c.typed, c.typed + 3);
        const auto boxes = qorv::msgbox::Log();
        EXPECT_EQ(boxes.size(), c.box ? 1u : 0u);
        if (c.box && !boxes.empty()) {
            EXPECT_EQ(boxes[0].text, String(10077));
        }
        EXPECT_EQ(ctx->work->uiApplied, c.applied);
    }
    ctx->work->uiApplied = 1;
    EXPECT_EQ(ModCmmProfileFileHook(dialog, WM_COMMAND, IDCANCEL, 0), 0);
    EXPECT_EQ(ctx->work->uiApplied, 0);
    DestroyWindow(dialog);
}

// The reference button of the profile dialogs as a user plays it: the open dialog starts in
// the folder it remembers for profiles, refuses a file that is no profile and hands the one
// picked, with its folder, to the path field.
TEST_F(ColourMatchingTest, TheReferenceButtonPutsThePickedProfileInThePathField) {
    SettingsContext* ctx = Context();
    CreateDirectoryW(W("C:\\icc"), nullptr);
    WriteFile(W("C:\\icc\\good.qcm"), GoodHeader());
    WriteFile(W("C:\\icc\\bad.qcm"), std::vector<BYTE>(60, 0));
    OptionGroup* reference = ItemFindGroup(ctx, 4003);
    ASSERT_NE(reference, nullptr);
    reference->flags = 0x4400; // the profile form of the reference dialog remembers its folder
    PageRememberFolder(ctx, reference, W("C:\\icc\\old.qcm"));
    reference->flags = 0x400;
    for (const uint16_t page : {uint16_t{4011}, uint16_t{4012}}) {
        std::u16string path, title;
        user.boxes.clear();
        user.steps.push_back([&](HWND dialog) {
            auto pick = [&](const std::u16string& name) {
                user.steps.push_back([&, name](HWND open) {
                    title = Text(open);
                    std::string error;
                    EXPECT_TRUE(qorv::ui::TypeText(GetDlgItem(open, 1152), name, &error)) << error;
                    EXPECT_TRUE(qorv::ui::Click(GetDlgItem(open, IDOK), &error)) << error;
                });
            };
            pick(W("bad.qcm"));  // refused: the dialog stays
            pick(W("good.qcm")); // taken
            user.steps.push_back([&](HWND back) { path = Text(GetDlgItem(back, 2825)); });
            std::string error;
            EXPECT_TRUE(qorv::ui::Click(GetDlgItem(dialog, 2826), &error)) << error;
        });
        OpenDialog(page);
        EXPECT_TRUE(user.steps.empty()) << page;
        EXPECT_EQ(path, W("C:\\icc\\good.qcm")) << page;
        WCHAR expectedTitle[1025] = {};
        ResLoadString(ctx, 917, expectedTitle, 1025, 0);
        EXPECT_EQ(title, expectedTitle) << page;
        ASSERT_EQ(user.boxes.size(), 1u) << page;
        EXPECT_EQ(user.boxes[0].text, String(10077)) << page;
        EXPECT_EQ(reference->flags, 0x400) << page;
    }
}

TEST_F(ColourMatchingTest, AdjustingPerObjectBindsTheControlsToThatObjectsKeys) {
    Context();
    struct Case {
        uint16_t action;
        unsigned dither, intentKey;
    };
    const Case cases[] = {{101, Key::wdmDitherTypeText, Key::wdmICMIntentText},
                          {102, Key::wdmDitherTypeLine, Key::wdmICMIntentLine},
                          {103, Key::wdmDitherTypeImage, Key::wdmICMIntentImage},
                          {107, Key::rdmDitherType, Key::rdmICMIntent}};
    OptionGroup* quality = ItemFindGroup(ctx_, 1021);
    ASSERT_NE(quality, nullptr);
    GroupMember* dither = ItemFindMemberByControlId(ctx_, quality, 2258);
    GroupMember* intent = ItemFindMemberByControlId(ctx_, quality, 2574);
    ASSERT_TRUE(dither && intent);
    for (const Case& c : cases) {
        EXPECT_EQ(ModCmmOnBroadcast(ctx_, c.action, nullptr), 1);
        SettingItem* expected = nullptr;
        ItemGetValue(ctx_, c.dither, &expected);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(dither->item, expected) << c.action;
        EXPECT_EQ(expected->state & 3, 1u) << c.action; // marked changed
        ItemGetValue(ctx_, c.intentKey, &expected);
        EXPECT_EQ(intent->item, expected) << c.action;
    }
    EXPECT_EQ(ModCmmOnBroadcast(ctx_, 99, nullptr), 0);
}

// Adjusted per object, the intent shows the adjusted object's copy only while a colour matching
// type is chosen; without one it shows the whole page's intent.
TEST_F(ColourMatchingTest, TheIntentShowsTheObjectsCopyOnlyUnderAMatchingType) {
    Context();
    GroupMember* intent = ItemFindMemberByControlId(ctx_, ItemFindGroup(ctx_, 1021), 2574);
    ASSERT_NE(intent, nullptr);
    ItemSetValue(ctx_, Key::rdmAdjustMode, 1);
    const struct {
        uint64_t type, object;
        unsigned key;
    } cases[] = {{1, 0, Key::wdmICMIntentText},
                 {0, 1, Key::rdmICMIntent},
                 {2, 2, Key::wdmICMIntentImage},
                 {1, 1, Key::wdmICMIntentLine}};
    for (const auto& c : cases) {
        ItemSetValue(ctx_, Key::rdmICMType, c.type);
        ItemSetValue(ctx_, Key::rdmAdjustObject, c.object);
        EXPECT_EQ(ModCmmOnBroadcast(ctx_, 110, nullptr), 1);
        SettingItem* expected = nullptr;
        ItemGetValue(ctx_, c.key, &expected);
        EXPECT_EQ(intent->item, expected) << c.type << " " << c.object;
    }
}

} // namespace

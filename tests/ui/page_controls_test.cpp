// The control kinds and dialogs of the pages as a user meets them: decimal texts read in the
// region's manner, sub-dialogs that keep or undo their changes, a held step button repeating
// on the clock, the file dialog's refusals and the lock indicator beside a greyed control.
#include "tests/ui/context_world.h"

#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/settings/item_values.h"
#include "common/settings/units.h"
#include "common/storage/resource_strings.h"
#include "common/rules/model_lookups.h"
#include "qorv/message_box.h"
#include "qorv/ui.h"
#include "ui64/pages/controls_state.h"
#include "ui64/pages/ui_drawing.h"

#include <functional>
#include <map>
#include <string>

namespace {

class PageControlsTest : public UiContextWorld {
  protected:
    void SetUp() override {
        UiContextWorld::SetUp();
        qorv::msgbox::Clear();
    }
    void TearDown() override {
        qorv::ui::SetUser(nullptr);
        qorv::ui::ResetWindows();
        qorv::msgbox::Clear(); // the boxes a test met are its own
        UiContextWorld::TearDown();
    }
    std::u16string String(SettingsContext* ctx, UINT id) {
        WCHAR text[kTextBufferChars] = {};
        ResLoadString(ctx, id, text, kTextBufferChars, 0);
        return text;
    }
    // Opens a page of the table as a modal sub-dialog with a script; the dialog's result.
    INT_PTR RunDialog(SettingsContext* ctx, uint16_t page, const std::string& script,
                      std::string* error) {
        qorv::ui::ScriptUser user(script, [&](UINT id) { return String(ctx, id); });
        user.NameControls(Ctl::IdByName);
        qorv::ui::SetUser(&user);
        const INT_PTR result = PageOpenDialog(ctx, 4, page, nullptr);
        qorv::ui::SetUser(nullptr);
        *error = user.error();
        if (user.remaining() && error->empty())
            *error = "steps left over";
        return result;
    }
    GroupMember* Member(SettingsContext* ctx, uint16_t page, uint16_t control) {
        return ItemFindMemberByControlId(ctx, ItemFindGroup(ctx, page), control);
    }
    std::u16string Text(SettingsContext* ctx, unsigned key) {
        SettingItem* item = nullptr;
        ItemGetValue(ctx, key, &item);
        WCHAR text[kTextBufferChars] = {};
        if (item)
            ItemGetString(ctx, item, text);
        return text;
    }
};

TEST_F(PageControlsTest, DecimalTextsFollowTheRegion) {
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    // A European region and another one, from the region table.
    unsigned european = 0, other = 0;
    for (unsigned id = 1; id < 256; ++id) {
        if (!ItemIsKnownRegion(id))
            continue;
        unsigned& slot = ItemIsEuropeanRegionId(id) ? european : other;
        if (!slot)
            slot = id;
    }
    ASSERT_NE(european, 0u);
    ASSERT_NE(other, 0u);
    struct Case {
        bool europe;
        const char16_t* text;
        int scale;
        int32_t value;
    };
    const Case cases[] = {
        {true, u"12,5", 10, 125},
        {false, u"12.5", 10, 125},
        {true, u"12", 10, 120},
        {false, u"1.234", 100, 123},
        {false, u"-3", 0, -3},
        {false, u"mm", 10, 0},
        {true, u"12.5", 10, 120},               // the other separator ends the number
        {false, u"x-7.5y", 1, -7},              // scale 1 has no decimals
        {false, u"99999999999", 10, INT32_MAX}, // the magnitude saturates
        {false, u"-99999999999", 0, -INT32_MAX},
    };
    for (const Case& c : cases) {
        ItemSetValue(ctx, Key::rdmLanguageID, c.europe ? european : other);
        ASSERT_EQ(ItemIsEuropeanRegion(ctx) != 0, c.europe);
        EXPECT_EQ(CtlParseFixedPoint(c.text, c.scale, ctx), c.value)
            << std::string(c.text, c.text + std::u16string(c.text).size());
    }
}

TEST_F(PageControlsTest, ASubDialogKeepsItsChangesOnlyOnOk) {
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    const std::u16string before = Text(ctx, Key::rdmCopyProtectChar);
    std::string error;
    EXPECT_EQ(RunDialog(ctx, 4017, "type 2946 SECRET\ncancel\n", &error), IDCANCEL);
    EXPECT_EQ(error, "");
    EXPECT_EQ(Text(ctx, Key::rdmCopyProtectChar), before) << "the undo level is restored";
    EXPECT_EQ(RunDialog(ctx, 4017, "type 2946 KEPT\nassert 2946 KEPT\nok\n", &error), IDOK);
    EXPECT_EQ(error, "");
    EXPECT_EQ(Text(ctx, Key::rdmCopyProtectChar), u"KEPT");
}

TEST_F(PageControlsTest, AHeldStepButtonRepeatsAfterItsDelay) {
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    // The default button of the copy-protect dialog made a step button of its density.
    struct StepRow {
        uint16_t controlId;
        int16_t step;
    };
    static const StepRow rows[] = {{2935, 1}};
    static const struct {
        uint16_t type;
        uint16_t count;
        const StepRow* rows;
    } steps{5, 1, rows};
    qorv::env::FreezeTime(true); // only the held button moves the clock
    PageInitContext(ctx, nullptr);
    GroupMember* button = Member(ctx, 4017, 2973);
    GroupMember* density = Member(ctx, 4017, 2935);
    ASSERT_TRUE(button && density && density->item);
    button->optionList = &steps;
    button->node = nullptr;
    // The density's range: that of the copies (1 to 999).
    const KeySymbol* copies = ItemFindSymbolByName("KMD_dmCopies");
    ASSERT_NE(copies, nullptr);
    density->node = ItemFindNode(ctx, copies->symbolId);
    ASSERT_NE(CtlNumericRecord(density), nullptr);
    const auto start = static_cast<int64_t>(ItemGetValue(ctx, Key::rdmCopyProtectDensity, nullptr));
    struct Case {
        unsigned held;
        int64_t steps; // one at once, then one at 300 ms and every 100 ms after
    };
    int64_t total = 0;
    for (const Case& c : {Case{250, 1}, Case{450, 3}, Case{650, 5}}) {
        std::string error;
        const std::string script = "hold 2973 " + std::to_string(c.held) + "\nok\n";
        EXPECT_EQ(RunDialog(ctx, 4017, script, &error), IDOK);
        EXPECT_EQ(error, "");
        total += c.steps;
        EXPECT_EQ(static_cast<int64_t>(ItemGetValue(ctx, Key::rdmCopyProtectDensity, nullptr)),
                  start + total)
            << "held " << c.held << " ms";
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

TEST_F(PageControlsTest, TheSaveDialogRefusesNamesOutsideItsFolderAndTooLong) {
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    const std::u16string folder = DataDir();
    // The dialog starts in the folder it remembers.
    PageRememberFolder(ctx, ItemFindGroup(ctx, 4009), (folder + u"\\old.rst").c_str());
    std::string error;
    const std::string longName(300, 'n');
    const std::string script = "type 1152 ..\\outside\nok\nexpect box 10024 -> ok\n"
                               "type 1152 sub/name\nok\nexpect box 10024 -> ok\n"
                               "type 1152 " +
                               longName +
                               "\nok\nexpect box 10024 -> ok\n"
                               "type 1152 kept\nok\n";
    EXPECT_EQ(RunDialog(ctx, 4009, script, &error), 1);
    EXPECT_EQ(error, "");
    EXPECT_EQ(qorv::msgbox::Log().size(), 3u) << "one refusal a name";
    const std::u16string saved = folder + u"\\kept.rst";
    EXPECT_NE(GetFileAttributesW(saved.c_str()), INVALID_FILE_ATTRIBUTES)
        << "a name without extension gets the pattern's";
}

// The printer pictures (the options page's, the tray names page's, the extensions dialog's and
// the paper page's) draw the printer and, over it, the part of each installed option: a table of
// installed options and the layers drawn, known by their bytes in the resource library.
TEST_F(PageControlsTest, PrinterPicturesDrawTheInstalledOptions) {
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    PageInitContext(ctx, nullptr);
    std::map<unsigned, std::vector<BYTE>> layers;
    for (unsigned id = 6240; id <= 6246; ++id) {
        HMODULE library = ResLoadUiDll(ctx);
        HRSRC found = FindResourceW(library, MAKEINTRESOURCEW(id), RT_BITMAP);
        ASSERT_NE(found, nullptr) << id;
        const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(library, found)));
        layers[id].assign(bytes, bytes + SizeofResource(library, found));
    }
    HWND window = CreateWindowExW(0, u"STATIC", u"", WS_VISIBLE, 0, 0, 66, 71, nullptr, nullptr,
                                  nullptr, nullptr);
    const unsigned keys[] = {Key::rdmSourceOptionTypeDuplex,     Key::rdmSourceOptionTypeBank,
                             Key::rdmSourceOptionTypeLCT1,       Key::rdmOutputOptionTypeFin1000,
                             Key::rdmOutputOptionTypeFin2000,    Key::rdmOutputOptionTypePunch};
    struct Case {
        const char* what;
        int options[6]; // duplex unit, paper bank, large-capacity tray, inner finisher,
                        // booklet finisher, punch unit
        std::vector<unsigned> drawn;
    };
    const Case cases[] = {
        {"the duplex unit alone", {1, 0, 0, 0, 0, 0}, {6240, 6241}},
        {"nothing installed", {0, 0, 0, 0, 0, 0}, {6240}},
        {"the paper bank", {1, 1, 0, 0, 0, 0}, {6240, 6241, 6242}},
        {"the large-capacity tray and the booklet finisher with its punch unit",
         {0, 0, 1, 0, 1, 1},
         {6240, 6243, 6245, 6246}},
        {"the inner finisher; a punch unit needs the booklet finisher",
         {1, 0, 0, 1, 0, 1},
         {6240, 6241, 6244}},
    };
    for (const auto& [page, control] :
         {std::pair<uint16_t, uint16_t>{1011, 2162}, {1015, 2191}, {4033, 3208},
          {1002, 2067}}) {
        GroupMember* m = Member(ctx, page, control);
        ASSERT_NE(m, nullptr) << control;
        ASSERT_NE(m->node, nullptr) << control;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", control " + std::to_string(control));
            for (size_t k = 0; k < std::size(keys); ++k)
                ItemSetValue(ctx, keys[k], static_cast<uint64_t>(c.options[k]));
            qorv::ui::ClearPaintLog();
            m->window = window;
            CtlPaintPreviewPicture(ctx, nullptr, m, nullptr, nullptr);
            m->window = nullptr;
            std::vector<unsigned> drawn;
            for (const auto& [id, bytes] : layers)
                for (const qorv::ui::PaintOp& op : qorv::ui::PaintLog())
                    if (op.kind == qorv::ui::PaintOp::Surface && op.dib && *op.dib == bytes) {
                        drawn.push_back(id);
                        break;
                    }
            EXPECT_EQ(drawn, c.drawn);
        }
    }
}

// The load button names a file that is not there in its warning, and the dialog stays.
TEST_F(PageControlsTest, LoadingAMissingFileNamesIt) {
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    PageRememberFolder(ctx, ItemFindGroup(ctx, 4002), (DataDir() + u"\\old.rst").c_str());
    qorv::msgbox::Clear();
    std::string error;
    RunDialog(ctx, 4002, "type 1152 missing\nclick 5002\nexpect box 10023 -> ok\ncancel\n",
              &error);
    EXPECT_EQ(error, "");
    const auto log = qorv::msgbox::Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].text.find(u"missing.rst could not be loaded"), std::u16string::npos)
        << qorv::MachineUtf8(log[0].text);
    qorv::msgbox::Clear();
}

// Every kind of file dialog refuses a typed name with folders of its own (it could leave the
// dialog's folder), each with its own message, and stays open.
TEST_F(PageControlsTest, EveryFileDialogRefusesANameWithFoldersOfItsOwn) {
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    const std::u16string folder = DataDir();
    struct Case {
        uint16_t page;
        const char* press; // the button that takes the name
        unsigned message;
    };
    const Case cases[] = {
        {4001, "ok", 10024},         // settings file to open
        {4002, "click 5001", 10024}, // settings file saved by its button
        {4003, "ok", 10043},         // bitmap
        {4007, "ok", 10024},         // overlay file to save
        {4008, "ok", 10043},         // overlay file to open
        {4009, "ok", 10024},         // settings file to save
    };
    for (const Case& c : cases) {
        PageRememberFolder(ctx, ItemFindGroup(ctx, c.page), (folder + u"\\old.rst").c_str());
        for (const char* name : {"sub\\name", "sub/name"}) {
            std::string error;
            const std::string script = std::string("type 1152 ") + name + "\n" + c.press +
                                       "\nexpect box " + std::to_string(c.message) +
                                       " -> ok\ncancel\n";
            RunDialog(ctx, c.page, script, &error);
            EXPECT_EQ(error, "") << c.page << " " << name;
        }
    }
}

// Each file dialog lists the file types its caller names, in words.
TEST_F(PageControlsTest, EveryFileDialogListsItsFileTypes) {
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    struct Case {
        uint16_t page;
        const char* type; // the first entry of the file-type list (control 1136)
    };
    const Case cases[] = {
        {4001, "Settings files (*.rst)"},  {4002, "Settings files (*.rst)"},
        {4003, "Bitmap pictures (*.bmp)"}, {4007, "Overlay files (*.rpo)"},
        {4008, "Overlay files (*.rpo)"},   {4009, "Settings files (*.rst)"},
    };
    for (const Case& c : cases) {
        std::string error;
        RunDialog(ctx, c.page, std::string("assert 1136 ") + c.type + "\ncancel\n", &error);
        EXPECT_EQ(error, "") << c.page;
    }
}

TEST_F(PageControlsTest, ASavedOrLoadedSettingsFileBecomesTheDefaultKeys) {
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    const std::u16string folder = DataDir();
    PageRememberFolder(ctx, ItemFindGroup(ctx, 4002), (folder + u"\\old.rst").c_str());
    const std::u16string defaults = folder + u"\\qorvdefs.txt";
    const std::u16string copies = ItemGetKeyName(ctx, Key::dmCopies);
    auto keptCopies = [&] {
        WCHAR text[32] = {};
        GetPrivateProfileStringW(u"QORVRsdSection", copies.c_str(), u"<none>", text, 32,
                                 defaults.c_str());
        return std::u16string(text);
    };
    std::string error;
    // Saved through the save button: the saved settings are the default keys.
    ItemSetValue(ctx, Key::dmCopies, 7);
    EXPECT_EQ(RunDialog(ctx, 4002, "type 1152 seven\nclick 5001\n", &error), 1);
    EXPECT_EQ(error, "");
    EXPECT_EQ(keptCopies(), u"7");
    ItemSetValue(ctx, Key::dmCopies, 4);
    EXPECT_EQ(RunDialog(ctx, 4002, "type 1152 four\nclick 5001\n", &error), 1);
    EXPECT_EQ(keptCopies(), u"4");
    // A file read through the load button gives its settings to the default keys; one that
    // cannot be read leaves them.
    EXPECT_EQ(RunDialog(ctx, 4002, "type 1152 seven\nclick 5002\n", &error), 1);
    EXPECT_EQ(error, "");
    EXPECT_EQ(ItemGetValue(ctx, Key::dmCopies, nullptr), 7u);
    EXPECT_EQ(keptCopies(), u"7");
    const std::u16string junk = folder + u"\\junk.rst";
    WritePrivateProfileStringW(u"Other", u"Key", u"1", junk.c_str());
    ItemSetValue(ctx, Key::dmCopies, 4);
    RunDialog(ctx, 4002, "type 1152 junk\nclick 5002\n", &error);
    EXPECT_EQ(keptCopies(), u"7");
}

TEST_F(PageControlsTest, CheckListRowsBeyondTheirCountSwitchNothing) {
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    HWND top = CreateWindowExW(0, u"#32770", u"", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr,
                               nullptr, nullptr);
    HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 0, 0, 100,
                                100, top, nullptr, nullptr, nullptr);
    for (int i = 0; i < 3; ++i)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
    // One row counted: it switches rdmCopyProtectFuncSelectRepeat; the list's other rows have no
    // key.
    const uint16_t rows[] = {1, Key::rdmCopyProtectFuncSelectRepeat};
    GroupMember m{};
    m.kind = 49;
    m.window = list;
    m.optionList = rows;
    const uint64_t before = ItemGetOptionById(ctx, Key::rdmCopyProtectFuncSelectRepeat, nullptr);
    struct Case {
        int row;
        uint64_t expected;
    };
    for (const Case& c : {Case{0, before ? 0u : 1u}, Case{2, before ? 0u : 1u}, Case{0, before}}) {
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(c.row), 0);
        EXPECT_EQ(CtlCheckListMessage(ctx, nullptr, &m, WM_CHAR, u' ', 0), 0);
        EXPECT_EQ(ItemGetOptionById(ctx, Key::rdmCopyProtectFuncSelectRepeat, nullptr), c.expected)
            << "row " << c.row;
    }
    // A disabled list switches nothing.
    m.state = 0x4;
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    CtlCheckListMessage(ctx, nullptr, &m, WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(ItemGetOptionById(ctx, Key::rdmCopyProtectFuncSelectRepeat, nullptr), before);
}

LRESULT Plain(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(w, msg, wp, lp);
}

TEST_F(PageControlsTest, TheHoverPopupKeepsClearOfTheTaskbarAndShowsAfterASecond) {
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    qorv::env::FreezeTime(true);
    // A taskbar along the right edge of the 1920-pixel screen.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = u"Shell_TrayWnd";
    RegisterClassExW(&wc);
    CreateWindowExW(0, u"Shell_TrayWnd", u"", WS_POPUP | WS_VISIBLE, 1800, 0, 120, 1080, nullptr,
                    nullptr, nullptr, nullptr);
    HWND page = CreateWindowExW(0, u"#32770", u"", WS_POPUP | WS_VISIBLE, 1500, 100, 400, 300,
                                nullptr, nullptr, nullptr, nullptr);
    HWND control = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE, 250, 10, 100, 20, page,
                                   nullptr, nullptr, nullptr);
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx));
    GroupMember m{};
    m.controlId = 77;
    m.kind = 1;
    m.tipStringId = 10024;
    m.window = control;
    const std::u16string tip = String(ctx, 10024);
    ASSERT_FALSE(tip.empty());
    PageShowPopup(ctx, &m, page, 250, 34, -1);
    HWND popup = UiControls(ctx)->popupWindow;
    ASSERT_NE(popup, nullptr);
    RECT r{};
    GetWindowRect(popup, &r);
    // The tip's size as the screen draws it.
    HDC dc = GetDC(nullptr);
    SIZE text{};
    GetTextExtentPoint32W(dc, tip.c_str(), static_cast<int>(tip.size()), &text);
    ReleaseDC(nullptr, dc);
    const LONG width = text.cx;
    EXPECT_EQ(r.left, 1800 - width - 16);
    EXPECT_EQ(r.right - r.left, width + 8);
    EXPECT_EQ(r.bottom - r.top, text.cy + 6);
    EXPECT_FALSE(IsWindowVisible(popup)) << "armed, not shown yet";
    // Arming the same control at the same place keeps the popup.
    PageShowPopup(ctx, &m, page, 250, 34, -1);
    EXPECT_EQ(UiControls(ctx)->popupWindow, popup);
    // A second later, with the pointer still on the control, it shows.
    RECT c{};
    GetWindowRect(control, &c);
    SetCursorPos(c.left + 5, c.top + 5);
    SetFocus(control);
    PagePopupTimer(ctx, page);
    EXPECT_TRUE(IsWindowVisible(popup));
    // Painted again, as when it is uncovered, it keeps its light yellow face.
    qorv::ui::Screenshot shot;
    ASSERT_TRUE(qorv::ui::TakeScreenshot(page, &shot));
    RECT pageRect{};
    GetWindowRect(page, &pageRect);
    EXPECT_EQ(shot.At(shot.client.x + r.left - pageRect.left + 1,
                      shot.client.y + r.top - pageRect.top + 1),
              0xFFFFD8u);
    // Removing it destroys the window.
    PageHidePopup(ctx, nullptr, page, 0, 0);
    EXPECT_EQ(UiControls(ctx)->popupWindow, nullptr);
    EXPECT_FALSE(IsWindow(popup));
}

// A user who, once the dialog waits, clicks the lock indicator beside a control and then
// gives up.
class IndicatorUser : public qorv::ui::User {
  public:
    uint16_t control = 0;
    RECT indicator{};
    RECT beside{};
    bool found = false;
    std::vector<qorv::ui::MessageBoxSeen> boxes;
    bool Idle(HWND modal) override {
        if (done_ || !modal)
            return false;
        done_ = true;
        HWND target = GetDlgItem(modal, control);
        for (HWND c = GetWindow(modal, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (c != target &&
                GetWindowLongPtrW(c, GWLP_USERDATA) == GetWindowLongPtrW(target, GWLP_USERDATA)) {
                found = true;
                GetWindowRect(c, &indicator);
                GetWindowRect(target, &beside);
                SendMessageW(c, WM_LBUTTONUP, 0, MAKELONG(5, 5));
            }
        return false;
    }
    int MessageBox(const qorv::ui::MessageBoxSeen& box) override {
        boxes.push_back(box);
        return IDOK;
    }

  private:
    bool done_ = false;
};

TEST_F(PageControlsTest, AGreyedControlGetsItsLockIndicatorAndItsMessage) {
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    PageInitContext(ctx, nullptr);
    GroupMember* edit = Member(ctx, 4017, 2946);
    ASSERT_NE(edit, nullptr);
    edit->node = nullptr; // no rule decides: it stays greyed
    edit->state = 0x4;
    edit->lockStringId = 10024;
    IndicatorUser user;
    user.control = 2946;
    qorv::ui::SetUser(&user);
    PageOpenDialog(ctx, 4, 4017, nullptr);
    qorv::ui::SetUser(nullptr);
    ASSERT_TRUE(user.found);
    EXPECT_EQ(user.indicator.right, user.beside.left);
    EXPECT_EQ(user.indicator.right - user.indicator.left, 20);
    EXPECT_EQ(user.indicator.bottom - user.indicator.top, 20);
    ASSERT_EQ(user.boxes.size(), 1u);
    EXPECT_EQ(user.boxes[0].text, String(ctx, 10024));
    EXPECT_EQ(user.boxes[0].type & 0xF0, static_cast<UINT>(MB_ICONINFORMATION));
}

} // namespace

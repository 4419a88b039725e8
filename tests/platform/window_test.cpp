// The stand-in's window system: refusals where the platform refuses, the controls' state
// machines, dialogs from hand-written templates, property sheets and their notifications,
// modal loops that always end, timers and the recording device context.
#include "qorv/environment.h"
#include "qorv/ui.h"
#include "win/windows.h"
#include "win/winuser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A user made of a function per wait; it gives up when the function says so.
class FnUser : public qorv::ui::User {
  public:
    std::function<bool(HWND)> idle;
    bool Idle(HWND modal) override { return idle && idle(modal); }
    int MessageBox(const qorv::ui::MessageBoxSeen& box) override {
        return qorv::ui::CancellingAnswer(box.type);
    }
};

class WindowTest : public ::testing::Test {
  protected:
    void TearDown() override {
        qorv::ui::SetUser(nullptr);
        qorv::ui::ResetWindows();
        qorv::ui::ClearPaintLog();
    }
    HWND Top() {
        return CreateWindowExW(0, u"#32770", u"top", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
    }
    HWND Child(HWND parent, const char16_t* cls, DWORD style, int id, const char16_t* text = u"") {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, id % 10 * 20, 80, 16,
                               parent, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr,
                               nullptr);
    }
    // A window class of the test's own.
    static void Register(const char16_t* name, WNDPROC proc) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = proc;
        wc.lpszClassName = name;
        RegisterClassExW(&wc);
    }
    // Runs the queue dry.
    void Pump() {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&m);
    }
};

// The commands a parent receives, "id:code".
std::vector<std::string> commands;
LRESULT RecordingParent(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND)
        commands.push_back(std::to_string(LOWORD(wp)) + ":" + std::to_string(HIWORD(wp)));
    return DefWindowProcW(w, msg, wp, lp);
}

TEST_F(WindowTest, RefusesWhatThePlatformRefuses) {
    HWND top = Top();
    ASSERT_NE(top, nullptr);
    struct Case {
        const char* what;
        std::function<bool()> call;
        DWORD error;
    };
    HWND gone = Top();
    DestroyWindow(gone);
    const Case cases[] = {
        {"unknown class",
         [] {
             return CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr,
                                    nullptr, nullptr) == nullptr;
         },
         ERROR_CANNOT_FIND_WND_CLASS},
        {"child without parent",
         [] {
             return CreateWindowExW(0, u"Button", u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr,
                                    nullptr, nullptr) == nullptr;
         },
         ERROR_TLW_WITH_WSCHILD},
        {"send to a destroyed window", [&] { return SendMessageW(gone, WM_NULL, 0, 0) == 0; },
         ERROR_INVALID_WINDOW_HANDLE},
        {"box owned by a destroyed window",
         [&] { return MessageBoxW(gone, u"t", u"c", MB_OK) == 0; }, ERROR_INVALID_WINDOW_HANDLE},
        {"dialog field of a plain window",
         [&] { return GetWindowLongPtrW(Child(top, u"Static", 0, 5), DWLP_USER) == 0; },
         ERROR_INVALID_INDEX},
        {"page without template",
         [] {
             PROPSHEETPAGEW p{};
             p.dwSize = sizeof(p);
             return CreatePropertySheetPageW(&p) == nullptr;
         },
         ERROR_INVALID_PARAMETER},
        {"sheet of a page handle that is none",
         [] {
             HPROPSHEETPAGE bogus = reinterpret_cast<HPROPSHEETPAGE>(uintptr_t{0x1234});
             PROPSHEETHEADERW h{};
             h.dwSize = sizeof(h);
             h.nPages = 1;
             h.phpage = &bogus;
             return PropertySheetW(&h) == -1;
         },
         ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_TRUE(c.call()) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
}

TEST_F(WindowTest, ControlsKeepTheirStateAndNotify) {
    Register(u"RecordingParent", RecordingParent);
    commands.clear();
    HWND parent = CreateWindowExW(0, u"RecordingParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300,
                                  nullptr, nullptr, nullptr, nullptr);
    HWND check = Child(parent, u"Button", BS_AUTOCHECKBOX, 10);
    HWND r1 = Child(parent, u"Button", BS_AUTORADIOBUTTON | WS_GROUP, 11);
    HWND r2 = Child(parent, u"Button", BS_AUTORADIOBUTTON, 12);
    HWND list = Child(parent, u"ListBox", LBS_NOTIFY, 13);
    HWND edit = Child(parent, u"Edit", ES_PASSWORD, 14);
    SendMessageW(edit, EM_LIMITTEXT, 3, 0);
    for (const char16_t* t : {u"a", u"b"})
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    std::string why;
    EXPECT_TRUE(qorv::ui::Click(check, &why));
    EXPECT_TRUE(qorv::ui::Click(r2, &why));
    EXPECT_TRUE(qorv::ui::Click(r1, &why));
    EXPECT_TRUE(qorv::ui::SelectEntry(list, u"b", &why));
    Pump();
    EXPECT_TRUE(qorv::ui::TypeText(edit, u"sec", &why));
    Pump();
    for (char16_t c : std::u16string(u"ret"))
        SendMessageW(edit, WM_CHAR, c, 0);
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(r1, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(r2, BM_GETCHECK, 0, 0), BST_UNCHECKED); // its group's other radio
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    WCHAR text[16] = {};
    GetWindowTextW(edit, text, 16);
    EXPECT_EQ(std::u16string(text), u"sec"); // the limit holds
    EXPECT_EQ(qorv::ui::DescribeControl(edit), "[14] Edit: \"***\"");
    // Each typed character: EN_UPDATE (1024), then EN_CHANGE (768).
    const std::vector<std::string> expected = {"10:0",   "12:0",    "11:0",   "13:1",
                                               "14:256", "14:1024", "14:768", "14:1024",
                                               "14:768", "14:1024", "14:768"};
    EXPECT_EQ(commands, expected);
    // Out of range selections and disabled controls.
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 5, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), -1);
    EnableWindow(check, FALSE);
    EXPECT_FALSE(qorv::ui::Click(check, &why));
    EXPECT_EQ(why, "control 10 is disabled");
    SendMessageW(check, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED);
}

// A dialog template of one push button, written out by hand.
std::vector<BYTE> OneButtonTemplate(WORD classOrdinal) {
    const WORD words[] = {
        // DLGTEMPLATE: style WS_POPUP|WS_VISIBLE (0x90000000), ex style 0, 1 item, 0,0 100x50
        0x0000, 0x9000, 0x0000, 0x0000, 1, 0, 0, 100, 50, 0x0000, 0x0000, 'D', 'l', 'g',
        0x0000, // no menu, the dialog class, title "Dlg"
        0x0000, // item aligned to 4 bytes
        // DLGITEMTEMPLATE: style WS_CHILD|WS_VISIBLE, ex 0, 10,10 40x12, id 1
        0x0000, 0x5000, 0x0000, 0x0000, 10, 10, 40, 12, 1, 0xFFFF, classOrdinal, 'O', 'K', 0x0000,
        0x0000};
    std::vector<BYTE> bytes(sizeof(words));
    std::memcpy(bytes.data(), words, sizeof(words));
    return bytes;
}

INT_PTR EndOnOk(HWND d, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_COMMAND && LOWORD(wp) == IDOK) {
        EndDialog(d, 42);
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}

TEST_F(WindowTest, DialogsFromTemplates) {
    const std::vector<BYTE> good = OneButtonTemplate(0x80);
    HWND d = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(good.data()),
                                        nullptr, EndOnOk, 0);
    ASSERT_NE(d, nullptr);
    WCHAR text[8] = {};
    GetWindowTextW(d, text, 8);
    EXPECT_EQ(std::u16string(text), u"Dlg");
    EXPECT_EQ(qorv::ui::DescribeDialog(d), "[1] Button: \"OK\"\n");
    std::string why;
    EXPECT_TRUE(qorv::ui::Click(GetDlgItem(d, IDOK), &why)) << why;
    Pump();
    EXPECT_FALSE(IsWindowVisible(d)); // a modeless dialog that ended is hidden
    // A class ordinal the platform does not know makes the template unusable.
    const std::vector<BYTE> bad = OneButtonTemplate(0x90);
    SetLastError(0);
    EXPECT_EQ(CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bad.data()),
                                         nullptr, EndOnOk, 0),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A page that refuses the first apply and counts its notifications.
std::vector<std::string> notes;
INT_PTR RefusingPage(HWND page, UINT msg, WPARAM, LPARAM lp) {
    if (msg != WM_NOTIFY)
        return msg == WM_INITDIALOG;
    const auto* n = reinterpret_cast<const PSHNOTIFY*>(lp);
    notes.push_back(std::to_string(0U - 200U - n->hdr.code));
    if (n->hdr.code == PSN_APPLY) {
        static int applies = 0;
        SetWindowLongPtrW(page, DWLP_MSGRESULT,
                          ++applies == 1 ? PSNRET_INVALID_NOCHANGEPAGE : PSNRET_NOERROR);
        return TRUE;
    }
    return FALSE;
}

TEST_F(WindowTest, SheetsAskTheirPagesBeforeTheyClose) {
    std::vector<BYTE> tpl = OneButtonTemplate(0x82);
    PROPSHEETPAGEW p{};
    p.dwSize = sizeof(p);
    p.dwFlags = PSP_DLGINDIRECT;
    p.pszTemplate = reinterpret_cast<LPCWSTR>(tpl.data());
    p.pfnDlgProc = RefusingPage;
    HPROPSHEETPAGE pages[] = {CreatePropertySheetPageW(&p)};
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof(h);
    h.nPages = 1;
    h.phpage = pages;
    int step = 0;
    bool applyWasOff = false, applyCameOn = false;
    FnUser user;
    user.idle = [&](HWND sheet) {
        std::string why;
        switch (step++) {
        case 0:
            applyWasOff = !qorv::ui::SheetApplyEnabled(sheet);
            SendMessageW(sheet, PSM_CHANGED,
                         reinterpret_cast<WPARAM>(qorv::ui::SheetCurrentPage(sheet)), 0);
            applyCameOn = qorv::ui::SheetApplyEnabled(sheet);
            return qorv::ui::PressSheetButton(sheet, PSBTN_OK, &why); // refused: stays open
        case 1:
            return qorv::ui::PressSheetButton(sheet, PSBTN_OK, &why);
        default:
            return false;
        }
    };
    notes.clear();
    qorv::ui::SetUser(&user);
    EXPECT_EQ(PropertySheetW(&h), 1);
    EXPECT_TRUE(applyWasOff);
    EXPECT_TRUE(applyCameOn);
    // Set active, then twice: kill active and apply.
    const std::vector<std::string> expected = {"0", "1", "2", "1", "2"};
    EXPECT_EQ(notes, expected);
    EXPECT_EQ(step, 2);
}

INT_PTR NeverCloses(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG || msg == WM_COMMAND;
}

TEST_F(WindowTest, AModalLoopAlwaysEnds) {
    // Nobody at the machine and a dialog that refuses Cancel: the loop still ends, cancelled.
    const std::vector<BYTE> tpl = OneButtonTemplate(0x80);
    PROPSHEETPAGEW p{};
    p.dwSize = sizeof(p);
    p.dwFlags = PSP_DLGINDIRECT;
    p.pszTemplate = reinterpret_cast<LPCWSTR>(tpl.data());
    p.pfnDlgProc = NeverCloses;
    HPROPSHEETPAGE pages[] = {CreatePropertySheetPageW(&p)};
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof(h);
    h.nPages = 1;
    h.phpage = pages;
    EXPECT_EQ(PropertySheetW(&h), 0);
    MSG m;
    EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0)); // an empty queue with nobody to act: a quit
}

// A dialog that answers Cancel with a message of its own and stays open, as one asking to mend
// a value first does.
INT_PTR AsksToMendFirst(HWND dialog, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_COMMAND && LOWORD(wp) == IDCANCEL) {
        PostMessageW(dialog, WM_APP, 0, 0);
        return TRUE;
    }
    return msg == WM_INITDIALOG || msg == WM_APP;
}

// Once the script is done, a dialog that keeps asking to mend a value before it closes is
// ended as cancelled: each refusal's message started the count of idle waits afresh, and the
// script's run never ended. (Run in a child process, which a hang would keep from exiting.)
TEST_F(WindowTest, ADialogRefusingCancelWithAMessageStillEnds) {
    EXPECT_EXIT(
        {
            alarm(30);
            const std::vector<BYTE> tpl = OneButtonTemplate(0x80);
            qorv::ui::ScriptUser script("", nullptr);
            qorv::ui::SetUser(&script);
            const INT_PTR result =
                DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tpl.data()),
                                        nullptr, AsksToMendFirst, 0);
            qorv::ui::SetUser(nullptr);
            std::exit(result == IDCANCEL ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Plays a sheet of one page, a push button (id 1) run by `proc`, with `user` at the machine.
void PlayOnePageSheet(DLGPROC proc, qorv::ui::User* user) {
    const std::vector<BYTE> tpl = OneButtonTemplate(0x80);
    PROPSHEETPAGEW p{};
    p.dwSize = sizeof(p);
    p.dwFlags = PSP_DLGINDIRECT;
    p.pszTemplate = reinterpret_cast<LPCWSTR>(tpl.data());
    p.pfnDlgProc = proc;
    HPROPSHEETPAGE pages[] = {CreatePropertySheetPageW(&p)};
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof(h);
    h.nPages = 1;
    h.phpage = pages;
    qorv::ui::SetUser(user);
    PropertySheetW(&h);
    qorv::ui::SetUser(nullptr);
}

TEST_F(WindowTest, AScriptStepWithoutItsNumberFailsTheScript) {
    struct Case {
        const char* step;
        const char* error;
    };
    const Case cases[] = {{"page .003", "not a page id"},
                          {"page 70000", "not a page id"},
                          {"page", "not a page id"},
                          {"wait x", "not a number of milliseconds"},
                          {"wait -1", "not a number of milliseconds"},
                          {"wait 99999999999", "not a number of milliseconds"}};
    for (const Case& c : cases) {
        qorv::ui::ScriptUser script(std::string(c.step) + "\n", nullptr);
        PlayOnePageSheet(NeverCloses, &script);
        EXPECT_TRUE(script.failed()) << c.step;
        EXPECT_NE(script.error().find(c.error), std::string::npos)
            << c.step << ": " << script.error();
    }
}

// A page whose button shows a message box of the type `boxType`, its answer kept.
UINT boxType = MB_OK;
int boxAnswer = 0;
INT_PTR AsksOnClick(HWND page, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_COMMAND && LOWORD(wp) == 1 && HIWORD(wp) == BN_CLICKED)
        boxAnswer = MessageBoxW(page, u"Saved \u00e9t\u00e9.", u"Dlg", boxType);
    return msg == WM_INITDIALOG;
}

// A script fails at the first step a person could not take: an answer the box does not offer,
// a box it does not expect, a control not in front, a step left once the sheet has closed. The
// error names the step by its line (blank and comment lines counted), in UTF-8.
TEST_F(WindowTest, AScriptFailsAtTheStepAPersonCouldNotTake) {
    struct Case {
        const char* script;
        UINT type;
        const char* error;
        int answer;
    };
    const Case cases[] = {
        {"# answered\n\nclick 1\nexpect box 5 -> no\ncancel\n", MB_YESNOCANCEL, "", IDNO},
        {"click 1\nexpect box 5 -> yes\ncancel\n", MB_OK,
         "line 2: \"expect box 5 -> yes\": the message box \"Saved \u00e9t\u00e9.\" has no Yes "
         "button; its buttons: OK",
         IDOK},
        {"click 1\nexpect box 5 -> cancel\ncancel\n", MB_YESNO,
         "line 2: \"expect box 5 -> cancel\": the message box \"Saved \u00e9t\u00e9.\" has no "
         "Cancel button; its buttons: Yes, No",
         IDNO},
        {"click 1\nexpect box 5 -> maybe\n", MB_OKCANCEL,
         "line 2: \"expect box 5 -> maybe\": unknown answer \"maybe\"", IDCANCEL},
        {"\nclick 1\ncancel\n", MB_OK, "line 2: \"click 1\": unexpected message box 5", IDOK},
        {"cancel\n# after\nclick 1\nok\n", MB_OK,
         "line 3: \"click 1\": could not run: the sheet had already closed", 0},
        {"click 7\n", MB_OK, "line 1: \"click 7\": no control 7 on the page in front", 0},
        // Abort, Retry and Ignore are answers too, where the box shows them.
        {"click 1\nexpect box 5 -> retry\ncancel\n", MB_ABORTRETRYIGNORE, "", IDRETRY},
        {"click 1\nexpect box 5 -> ignore\ncancel\n", MB_ABORTRETRYIGNORE, "", IDIGNORE},
        {"click 1\nexpect box 5 -> abort\ncancel\n", MB_ABORTRETRYIGNORE, "", IDABORT},
        {"click 1\nexpect box 5 -> retry\ncancel\n", MB_RETRYCANCEL, "", IDRETRY},
        {"click 1\nexpect box 5 -> abort\ncancel\n", MB_RETRYCANCEL,
         "line 2: \"expect box 5 -> abort\": the message box \"Saved \u00e9t\u00e9.\" has no "
         "Abort button; its buttons: Retry, Cancel",
         IDCANCEL},
    };
    for (const Case& c : cases) {
        boxType = c.type;
        boxAnswer = 0;
        qorv::ui::ScriptUser script(c.script, [](UINT id) {
            return id == 5 ? std::u16string(u"Saved \u00e9t\u00e9.") : std::u16string();
        });
        PlayOnePageSheet(AsksOnClick, &script);
        script.Closed();
        EXPECT_EQ(script.error(), c.error) << c.script;
        EXPECT_EQ(boxAnswer, c.answer) << c.script;
    }
}

// A page with a scroll bar (id 3) from 0 to 10, the last position it reported kept.
int scrolledTo = -1;
INT_PTR ScrollsFromZeroToTen(HWND page, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG) {
        HWND bar = CreateWindowExW(0, u"ScrollBar", u"", WS_CHILD | WS_VISIBLE | SBS_HORZ, 10, 40,
                                   100, 17, page, reinterpret_cast<HMENU>(3), nullptr, nullptr);
        SendMessageW(bar, SBM_SETRANGE, 0, 10);
    }
    if (msg == WM_HSCROLL && LOWORD(wp) == SB_THUMBPOSITION)
        scrolledTo = static_cast<short>(HIWORD(wp));
    return msg == WM_INITDIALOG;
}

// A thumb goes only as far as its bar reaches: a position out of its range fails the step.
TEST_F(WindowTest, AScriptScrollsOnlyWithinTheBarsRange) {
    const struct {
        const char* script;
        const char* error;
        int position;
    } cases[] = {
        {"scroll 3 10\ncancel\n", "", 10},
        {"scroll 3 0\ncancel\n", "", 0},
        {"scroll 3 11\ncancel\n", "line 1: \"scroll 3 11\": control 3 scrolls from 0 to 10", -1},
        {"scroll 3 -1\ncancel\n", "line 1: \"scroll 3 -1\": control 3 scrolls from 0 to 10", -1},
    };
    for (const auto& c : cases) {
        scrolledTo = -1;
        qorv::ui::ScriptUser script(c.script, nullptr);
        PlayOnePageSheet(ScrollsFromZeroToTen, &script);
        EXPECT_EQ(script.error(), c.error) << c.script;
        EXPECT_EQ(scrolledTo, c.position) << c.script;
    }
}

// What the pages of a sheet are told, in order: "N:killfocus" when page N's edit (id 1) lets
// go of the focus, "N:kill" and "N:set" for its PSN_KILLACTIVE and PSN_SETACTIVE. A page
// refuses to be left while `refuseLeaving` is set.
std::vector<std::string> pageLog;
bool refuseLeaving = false;
INT_PTR LoggingPage(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<const PROPSHEETPAGEW*>(lp)->lParam);
        return TRUE;
    }
    const std::string n = std::to_string(GetWindowLongPtrW(page, DWLP_USER));
    if (msg == WM_COMMAND && HIWORD(wp) == EN_KILLFOCUS)
        pageLog.push_back(n + ":killfocus");
    const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
    if (msg != WM_NOTIFY || (hdr->code != PSN_KILLACTIVE && hdr->code != PSN_SETACTIVE))
        return FALSE;
    pageLog.push_back(n + (hdr->code == PSN_KILLACTIVE ? ":kill" : ":set"));
    SetWindowLongPtrW(page, DWLP_MSGRESULT, hdr->code == PSN_KILLACTIVE && refuseLeaving);
    return TRUE;
}

// A click on another page's tab gives the sheet's tab control the focus first: the field being
// left is told before its page is asked whether it may be left, and a page that refuses stays
// in front. A switch the program makes (PSM_SETCURSEL) takes the focus from the page left to
// the tabs once the new page took it; a page that refuses keeps its field's focus.
TEST_F(WindowTest, APageSwitchTakesTheFocusOffThePageLeft) {
    const std::vector<BYTE> field = OneButtonTemplate(0x81), label = OneButtonTemplate(0x82);
    const struct {
        bool byProgram;
        bool refuse;
        std::vector<std::string> log;
        int front;         // the page in front afterwards
        bool focusOnField; // else on the tabs
    } cases[] = {
        {false, false, {"0:set", "0:killfocus", "0:kill", "1:set"}, 1, false},
        {false, true, {"0:set", "0:killfocus", "0:kill"}, 0, false},
        {true, false, {"0:set", "0:kill", "1:set", "0:killfocus"}, 1, false},
        {true, true, {"0:set", "0:kill"}, 0, true},
    };
    for (const auto& c : cases) {
        HPROPSHEETPAGE pages[2];
        for (int i = 0; i < 2; ++i) {
            PROPSHEETPAGEW p{};
            p.dwSize = sizeof(p);
            p.dwFlags = PSP_DLGINDIRECT;
            p.pszTemplate = reinterpret_cast<LPCWSTR>((i ? label : field).data());
            p.pfnDlgProc = LoggingPage;
            p.lParam = i;
            pages[i] = CreatePropertySheetPageW(&p);
        }
        PROPSHEETHEADERW h{};
        h.dwSize = sizeof(h);
        h.nPages = 2;
        h.phpage = pages;
        HWND first = nullptr, field = nullptr, tabs = nullptr, focused = nullptr, front = nullptr;
        std::vector<std::string> logged;
        int step = 0;
        std::string why;
        FnUser user;
        user.idle = [&](HWND sheet) {
            switch (step++) {
            case 0:
                first = qorv::ui::SheetCurrentPage(sheet);
                field = GetDlgItem(first, 1);
                return qorv::ui::TypeText(field, u"7", &why);
            case 1:
                tabs = GetDlgItem(sheet, 0x3020);
                if (c.byProgram) {
                    SendMessageW(sheet, PSM_SETCURSEL, 1, 0);
                    return true;
                }
                return qorv::ui::SelectTab(tabs, 1, &why);
            case 2:
                focused = GetFocus();
                front = qorv::ui::SheetCurrentPage(sheet);
                logged = pageLog;
                return false;
            default:
                return false;
            }
        };
        pageLog.clear();
        refuseLeaving = c.refuse;
        qorv::ui::SetUser(&user);
        PropertySheetW(&h);
        qorv::ui::SetUser(nullptr);
        EXPECT_EQ(why, "");
        EXPECT_EQ(logged, c.log) << c.byProgram << c.refuse;
        EXPECT_EQ(focused, c.focusOnField ? field : tabs) << c.byProgram << c.refuse;
        EXPECT_EQ(front == first, c.front == 0) << c.byProgram << c.refuse;
    }
}

// What a window of the focus-logging class is told: "N:setfocus" when window N takes the focus,
// "N:killfocus M" when its edit M lets go of it (N and M are control ids; the top window is 0).
std::vector<std::string> focusLog;
LRESULT FocusLogging(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    const std::string n = std::to_string(GetDlgCtrlID(w));
    if (msg == WM_SETFOCUS)
        focusLog.push_back(n + ":setfocus");
    if (msg == WM_COMMAND && HIWORD(wp) == EN_KILLFOCUS)
        focusLog.push_back(n + ":killfocus " + std::to_string(LOWORD(wp)));
    return DefWindowProcW(w, msg, wp, lp);
}

// A window hidden or destroyed with the focus in it passes the focus to its parent, the edit
// that had it told first: typing never goes into a field out of sight or a window gone. A
// top-level window leaves it to none.
TEST_F(WindowTest, AHiddenOrDestroyedWindowPassesTheFocusToItsParent) {
    Register(u"FocusLogging", FocusLogging);
    enum Target { Edit, Box, TopWindow };
    const struct {
        const char* what;
        Target target;
        std::function<void(HWND)> act;
        int focusId; // the id of the window with the focus afterwards, -1 for none
        std::vector<std::string> log;
    } cases[] = {
        {"edit hidden",
         Edit,
         [](HWND w) { ShowWindow(w, SW_HIDE); },
         2,
         {"2:killfocus 1", "2:setfocus"}},
        {"edit hidden by position",
         Edit,
         [](HWND w) {
             SetWindowPos(w, nullptr, 0, 0, 0, 0,
                          SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
         },
         2,
         {"2:killfocus 1", "2:setfocus"}},
        {"box hidden",
         Box,
         [](HWND w) { ShowWindow(w, SW_HIDE); },
         0,
         {"2:killfocus 1", "0:setfocus"}},
        {"edit destroyed",
         Edit,
         [](HWND w) { DestroyWindow(w); },
         2,
         {"2:killfocus 1", "2:setfocus"}},
        {"box destroyed",
         Box,
         [](HWND w) { DestroyWindow(w); },
         0,
         {"2:killfocus 1", "0:setfocus"}},
        {"top window hidden",
         TopWindow,
         [](HWND w) { ShowWindow(w, SW_HIDE); },
         -1,
         {"2:killfocus 1"}},
    };
    for (const auto& c : cases) {
        HWND top = CreateWindowExW(0, u"FocusLogging", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300,
                                   nullptr, nullptr, nullptr, nullptr);
        HWND box = Child(top, u"FocusLogging", 0, 2);
        HWND edit = Child(box, u"Edit", WS_TABSTOP, 1);
        SetFocus(edit);
        focusLog.clear();
        c.act(c.target == Edit ? edit : c.target == Box ? box : top);
        HWND focus = GetFocus();
        EXPECT_EQ(focus ? GetDlgCtrlID(focus) : -1, c.focusId) << c.what;
        EXPECT_TRUE(!focus || IsWindow(focus)) << c.what;
        EXPECT_EQ(focusLog, c.log) << c.what;
        DestroyWindow(top);
    }
    // A window shown again by position is visible.
    HWND top = Top();
    HWND edit = Child(top, u"Edit", 0, 1);
    SetWindowPos(edit, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_FALSE(IsWindowVisible(edit));
    ShowWindow(top, SW_SHOW);
    SetWindowPos(edit, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(IsWindowVisible(edit));
    // The mouse captured by a window destroyed is released with it.
    SetCapture(edit);
    DestroyWindow(top);
    EXPECT_EQ(GetCapture(), nullptr);
}

// A dialog given the focus (its focused control was hidden) passes it on to its first control a
// person can tab to.
TEST_F(WindowTest, ADialogPassesTheFocusToItsFirstTabStop) {
    const std::vector<BYTE> tpl = OneButtonTemplate(0x81); // an edit that is no tab stop
    HWND d = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tpl.data()),
                                        nullptr, EndOnOk, 0);
    ASSERT_NE(d, nullptr);
    HWND second = Child(d, u"Edit", WS_TABSTOP, 2);
    HWND third = Child(d, u"Edit", WS_TABSTOP, 3);
    SetFocus(second);
    ShowWindow(second, SW_HIDE);
    EXPECT_EQ(GetFocus(), third);
    // The control destroyed is out of sight first: with no other to tab to, the dialog keeps it.
    DestroyWindow(third);
    EXPECT_EQ(GetFocus(), d);
}

// The keys pressed in a dialog's control, passed through the dialog as its loop does: down, the
// character it makes (if any), up.
void PressIn(HWND dialog, HWND control, WPARAM key, char16_t typed) {
    SetFocus(control);
    MSG down{control, WM_KEYDOWN, key, 1, 0, {}};
    MSG character{control, WM_CHAR, typed, 1, 0, {}};
    MSG up{control, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u), 0, {}};
    for (MSG* m : {&down, typed ? &character : nullptr, &up})
        if (m && !IsDialogMessageW(dialog, m))
            DispatchMessageW(m);
}

// Records the buttons' clicks a dialog is told of, the fields' notes left out.
INT_PTR RecordsClicks(HWND, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED)
        commands.push_back(std::to_string(LOWORD(wp)) + ":" + std::to_string(HIWORD(wp)));
    return msg == WM_INITDIALOG;
}

// Enter presses the focused push button, else the dialog's default button (OK when it has none),
// unless the field takes line breaks; Esc cancels; Tab moves to the next control a person can
// tab to.
TEST_F(WindowTest, EnterEscAndTabActOnTheDialog) {
    const std::vector<BYTE> tpl = OneButtonTemplate(0x80); // OK, no tab stop
    HWND d = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tpl.data()),
                                        nullptr, RecordsClicks, 0);
    ASSERT_NE(d, nullptr);
    HWND field = Child(d, u"Edit", WS_TABSTOP, 11);
    HWND lines = Child(d, u"Edit", WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN, 12);
    HWND noBreaks = Child(d, u"Edit", WS_TABSTOP | ES_MULTILINE, 13);
    HWND push = Child(d, u"Button", WS_TABSTOP | BS_PUSHBUTTON, 14, u"Go");
    EnableWindow(Child(d, u"Edit", WS_TABSTOP, 15), FALSE);
    ShowWindow(Child(d, u"Edit", WS_TABSTOP, 16), SW_HIDE);
    Child(d, u"Edit", 0, 17);
    HWND last = Child(d, u"Edit", WS_TABSTOP, 18);
    struct Case {
        HWND control;
        WPARAM key;
        char16_t typed;
        const char* command;  // the command the dialog is sent, "" for none
        const char16_t* text; // the control's text after
        HWND focus;           // where the focus is after
    };
    const Case cases[] = {
        {field, VK_RETURN, u'\r', "1:0", u"", field},
        {push, VK_RETURN, u'\r', "14:0", u"Go", push},
        {lines, VK_RETURN, u'\r', "", u"\r\n", lines},
        {noBreaks, VK_RETURN, u'\r', "1:0", u"", noBreaks},
        {field, VK_ESCAPE, 0x1B, "2:0", u"", field},
        {lines, VK_ESCAPE, 0x1B, "2:0", u"", lines},
        {field, VK_TAB, u'\t', "", u"", lines},
        {lines, VK_TAB, u'\t', "", u"", noBreaks},
        {push, VK_TAB, u'\t', "", u"Go", last},
        {last, VK_TAB, u'\t', "", u"", field},
    };
    for (const Case& c : cases) {
        SetWindowTextW(lines, u"");
        commands.clear();
        PressIn(d, c.control, c.key, c.typed);
        const std::string what =
            std::to_string(GetDlgCtrlID(c.control)) + " key " + std::to_string(c.key);
        EXPECT_EQ(commands,
                  *c.command ? std::vector<std::string>{c.command} : std::vector<std::string>{})
            << what;
        WCHAR text[16] = {};
        GetWindowTextW(c.control, text, 16);
        EXPECT_EQ(std::u16string(text), c.text) << what;
        EXPECT_EQ(GetFocus(), c.focus) << what;
    }
    // A field tabbed to has its text selected, to be typed over.
    SetWindowTextW(field, u"abc");
    PressIn(d, last, VK_TAB, u'\t');
    DWORD from = 9, to = 9;
    SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 3u);
    // The dialog's default button is pressed in OK's place; greyed, nothing is.
    HWND defaults = Child(d, u"Button", BS_DEFPUSHBUTTON, 19, u"Use");
    commands.clear();
    PressIn(d, field, VK_RETURN, u'\r');
    EnableWindow(defaults, FALSE);
    PressIn(d, field, VK_RETURN, u'\r');
    EXPECT_EQ(commands, std::vector<std::string>{"19:0"});
}

// What a window of the destroy-logging class is told as it goes, named by its user data:
// "N:destroy in P with K" (P: its parent's or owner's name, K: how many of the ids 2-4 its
// GetDlgItem still finds), then "N:ncdestroy". The window named `makesChildAtDestroy` makes a
// child of its own, 7, while it is told WM_DESTROY.
std::vector<std::string> destroyLog;
LONG_PTR makesChildAtDestroy = 0;
HWND madeAtDestroy = nullptr;
LRESULT DestroyLogging(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    const std::string n = std::to_string(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (msg == WM_DESTROY) {
        HWND parent = GetParent(w);
        int found = 0;
        for (int id = 2; id <= 4; ++id)
            found += GetDlgItem(w, id) != nullptr;
        destroyLog.push_back(n + ":destroy in " +
                             std::to_string(parent ? GetWindowLongPtrW(parent, GWLP_USERDATA) : 0) +
                             " with " + std::to_string(found));
        if (GetWindowLongPtrW(w, GWLP_USERDATA) == makesChildAtDestroy) {
            madeAtDestroy = CreateWindowExW(0, u"DestroyLogging", u"", WS_CHILD, 0, 0, 10, 10, w,
                                            reinterpret_cast<HMENU>(7), nullptr, nullptr);
            SetWindowLongPtrW(madeAtDestroy, GWLP_USERDATA, 7);
        }
    }
    if (msg == WM_NCDESTROY)
        destroyLog.push_back(n + ":ncdestroy");
    return DefWindowProcW(w, msg, wp, lp);
}

// The dialog's own data as its procedure read it while the dialog was destroyed.
LONG_PTR dataAtDestroy = 0;
INT_PTR KeepsData(HWND d, UINT msg, WPARAM, LPARAM lp) {
    if (msg == WM_INITDIALOG)
        SetWindowLongPtrW(d, DWLP_USER, lp);
    if (msg == WM_DESTROY && GetDlgItem(d, 1))
        dataAtDestroy = GetWindowLongPtrW(d, DWLP_USER);
    return msg == WM_INITDIALOG;
}

// A window destroyed is told WM_DESTROY before the windows within (as they are once it was
// told), all still whole, after the windows it or a window within owns are gone; WM_NCDESTROY
// reaches the windows within first and the window itself last, after which it answers nothing.
TEST_F(WindowTest, AWindowDestroyedIsToldBeforeAndAfterTheWindowsWithin) {
    Register(u"DestroyLogging", DestroyLogging);
    const struct {
        const char* what;
        int destroyed;  // the name of the window destroyed
        int makesChild; // the window that makes child 7 at its WM_DESTROY (0: none)
        std::vector<std::string> log;
    } cases[] = {
        {"top window with owned ones",
         1,
         0,
         {"5:destroy in 1 with 0", "5:ncdestroy", "6:destroy in 2 with 0", "6:ncdestroy",
          "1:destroy in 0 with 2", "2:destroy in 1 with 1", "4:destroy in 2 with 0",
          "3:destroy in 1 with 0", "4:ncdestroy", "2:ncdestroy", "3:ncdestroy", "1:ncdestroy"}},
        {"child with a child and an owned one",
         2,
         0,
         {"6:destroy in 2 with 0", "6:ncdestroy", "2:destroy in 1 with 1", "4:destroy in 2 with 0",
          "4:ncdestroy", "2:ncdestroy"}},
        {"a child made while its parent is told",
         1,
         2,
         {"5:destroy in 1 with 0", "5:ncdestroy", "6:destroy in 2 with 0", "6:ncdestroy",
          "1:destroy in 0 with 2", "2:destroy in 1 with 1", "4:destroy in 2 with 0",
          "7:destroy in 2 with 0", "3:destroy in 1 with 0", "4:ncdestroy", "7:ncdestroy",
          "2:ncdestroy", "3:ncdestroy", "1:ncdestroy"}},
    };
    for (const auto& c : cases) {
        // 1: top; 2 and 3: its children; 4: a child of 2; 5: owned by 1; 6: owned by 2.
        HWND windows[7] = {};
        windows[1] = CreateWindowExW(0, u"DestroyLogging", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300,
                                     300, nullptr, nullptr, nullptr, nullptr);
        windows[2] = Child(windows[1], u"DestroyLogging", 0, 2);
        windows[3] = Child(windows[1], u"DestroyLogging", 0, 3);
        windows[4] = Child(windows[2], u"DestroyLogging", 0, 4);
        windows[5] = CreateWindowExW(0, u"DestroyLogging", u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                     windows[1], nullptr, nullptr, nullptr);
        windows[6] = CreateWindowExW(0, u"DestroyLogging", u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                     windows[2], nullptr, nullptr, nullptr);
        for (int n = 1; n <= 6; ++n)
            SetWindowLongPtrW(windows[n], GWLP_USERDATA, n);
        destroyLog.clear();
        makesChildAtDestroy = c.makesChild;
        madeAtDestroy = nullptr;
        EXPECT_TRUE(DestroyWindow(windows[c.destroyed])) << c.what;
        makesChildAtDestroy = 0;
        EXPECT_EQ(destroyLog, c.log) << c.what;
        EXPECT_FALSE(madeAtDestroy && IsWindow(madeAtDestroy)) << c.what;
        SetLastError(0);
        EXPECT_EQ(SendMessageW(windows[c.destroyed], WM_NULL, 0, 0), 0) << c.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE)) << c.what;
        DestroyWindow(windows[1]);
    }
    // A dialog's procedure reads its data and its controls while it is destroyed.
    const std::vector<BYTE> tpl = OneButtonTemplate(0x80);
    HWND d = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tpl.data()),
                                        nullptr, KeepsData, 42);
    ASSERT_NE(d, nullptr);
    dataAtDestroy = 0;
    DestroyWindow(d);
    EXPECT_EQ(dataAtDestroy, 42);
    EXPECT_FALSE(IsWindow(d));
}

int timerTicks = 0;
void CountTick(HWND, UINT, UINT_PTR, DWORD) {
    ++timerTicks;
}

TEST_F(WindowTest, TimersRunOnTheStandInsClockAndPaintIsRecorded) {
    qorv::env::FreezeTime(true);
    HWND top = Top();
    timerTicks = 0;
    SetTimer(top, 7, 100, CountTick);
    Pump();
    EXPECT_EQ(timerTicks, 0);
    qorv::ui::Wait(350);
    qorv::ui::Wait(0); // a timer already waiting in the queue is not queued twice
    Pump();
    EXPECT_EQ(timerTicks, 1);
    EXPECT_TRUE(KillTimer(top, 7));
    EXPECT_FALSE(KillTimer(top, 7));
    qorv::env::FreezeTime(false);
    HWND label = Child(top, u"Static", 0, 3, u"Paper");
    ShowWindow(top, SW_SHOW);
    qorv::ui::ClearPaintLog();
    UpdateWindow(label);
    const auto& log = qorv::ui::PaintLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, qorv::ui::PaintOp::Text);
    EXPECT_EQ(log[0].window, label);
    EXPECT_EQ(log[0].text, u"Paper");
    EXPECT_EQ(log[0].color, 0x000000u);
}

TEST_F(WindowTest, LinesArcsAndPathsOfAMemoryContext) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    qorv::ui::ClearPaintLog();
    const POINT box[] = {{0, 0}, {0, 10}, {20, 10}, {20, 0}, {0, 0}};
    EXPECT_TRUE(Polyline(dc, box, 5));
    ASSERT_EQ(qorv::ui::PaintLog().size(), 4u);
    EXPECT_EQ(qorv::ui::PaintLog()[1].rect.left, 0);
    EXPECT_EQ(qorv::ui::PaintLog()[1].rect.top, 10);
    EXPECT_EQ(qorv::ui::PaintLog()[1].rect.right, 20);
    EXPECT_FALSE(Polyline(dc, box, 1));
    EXPECT_FALSE(Polyline(nullptr, box, 5));
    // Equal radials draw the whole ellipse, from and back to the start point.
    qorv::ui::ClearPaintLog();
    EXPECT_TRUE(Arc(dc, 0, 0, 40, 20, 40, 10, 40, 10));
    const auto& arc = qorv::ui::PaintLog();
    ASSERT_EQ(arc.size(), 36u);
    EXPECT_EQ(arc.front().rect.left, 40);
    EXPECT_EQ(arc.front().rect.top, 10);
    EXPECT_EQ(arc.back().rect.right, 40);
    EXPECT_EQ(arc.back().rect.bottom, 10);
    // A quarter from the right to the top (counter-clockwise).
    qorv::ui::ClearPaintLog();
    EXPECT_TRUE(Arc(dc, 0, 0, 40, 20, 40, 10, 20, 0));
    EXPECT_EQ(qorv::ui::PaintLog().size(), 9u);
    EXPECT_EQ(qorv::ui::PaintLog().back().rect.right, 20);
    EXPECT_EQ(qorv::ui::PaintLog().back().rect.bottom, 0);
    // The path bracket: a stroke needs an ended path, and ends it.
    EXPECT_FALSE(StrokePath(dc));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CAN_NOT_COMPLETE));
    EXPECT_FALSE(EndPath(dc));
    EXPECT_TRUE(BeginPath(dc));
    EXPECT_FALSE(StrokePath(dc));
    EXPECT_TRUE(EndPath(dc));
    EXPECT_TRUE(StrokePath(dc));
    EXPECT_FALSE(StrokePath(dc));
    // Character widths follow the text's extent.
    ABC widths[2] = {};
    ASSERT_TRUE(GetCharABCWidthsW(dc, u'A', u'B', widths));
    SIZE a{};
    GetTextExtentPoint32W(dc, u"A", 1, &a);
    EXPECT_EQ(widths[0].abcA + static_cast<int>(widths[0].abcB) + widths[0].abcC, a.cx);
    EXPECT_FALSE(GetCharABCWidthsW(dc, u'B', u'A', widths));
    DeleteDC(dc);
}

} // namespace

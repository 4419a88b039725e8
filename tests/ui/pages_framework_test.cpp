// Services of the page framework: the control tables, the hook chain without a context, the
// message boxes built from resource strings, and the one formatter of resource texts.
#include "tests/ui/context_world.h"

#include "qorv/message_box.h"
#include "qorv/ui.h"
#include "ui64/pages/pages.h"

namespace {

class PagesFrameworkTest : public UiContextWorld {
  protected:
    void TearDown() override {
        qorv::msgbox::Clear();
        qorv::ui::ResetWindows();
        UiContextWorld::TearDown();
    }
};

TEST_F(PagesFrameworkTest, ValueIconsAndButtonCaptions) {
    GroupMember m{};
    m.controlId = 2937;
    EXPECT_EQ(UiValueIconOf(&m, 13138), 7446);
    m.state = 0x4; // disabled
    EXPECT_EQ(UiValueIconOf(&m, 13138), 7450);
    EXPECT_EQ(UiValueIconOf(&m, 13141), 0);
    EXPECT_EQ(UiValueTipOf(&m, 13138), 0);
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    const struct {
        uint16_t control, caption;
    } cases[] = {{2143, 13189}, {2002, 0xFFFF}, {2001, 0}};
    for (const auto& c : cases) {
        m.controlId = c.control;
        UiLoadButtonCaptionId(ctx, &m);
        EXPECT_EQ(UiPages(ctx)->buttonCaptionId, c.caption) << c.control;
    }
    UiClearButtonCaptionId(ctx);
    EXPECT_EQ(UiPages(ctx)->buttonCaptionId, 0);
    // Without a context only the page helpers are asked, and they take nothing.
    EXPECT_EQ(PageDispatchMessage(nullptr, nullptr, nullptr, WM_INITDIALOG, 0, 0), 0);
}

TEST_F(PagesFrameworkTest, ResourceTextsAreNeverFormatsOfTheirOwn) {
    struct Case {
        const char16_t* format;
        const char16_t* text;
        std::vector<int64_t> numbers;
        const char16_t* result;
    };
    const Case cases[] = {
        {u"%d, %d and %u", nullptr, {1, 2, 3}, u"1, 2 and 3"},
        {u"%s: %d%%", u"Tray", {7}, u"Tray: 7%"},
        {u"%n%x%p%s%s", u"a", {}, u"%n%x%pa%s"}, // only %s, %d and %u are filled, once each
        {u"%d %d", nullptr, {5}, u"5 %d"},       // a number missing stays as written
        {u"%u", nullptr, {-1}, u"4294967295"},
    };
    for (const Case& c : cases) {
        WCHAR out[64] = {};
        MsgFormat(out, 64, c.format, c.text, c.numbers.data(), c.numbers.size());
        EXPECT_EQ(std::u16string(out), c.result) << std::string(c.format, c.format + 2);
    }
    // The buffer bounds the result.
    WCHAR small[4] = {};
    EXPECT_EQ(MsgFormat(small, 4, u"%s", u"abcdef", nullptr, 0), 3u);
    EXPECT_EQ(std::u16string(small), u"abc");
}

TEST_F(PagesFrameworkTest, MessageBoxesFromRequests) {
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    const std::u16string printer = printerName;
    // Prefix and suffix frame the message; a kind-1 argument fills the string's %s.
    const WCHAR* file = u"C:\\a.rst";
    MessageBoxRequest r{10023, 0, MB_ICONWARNING, MB_OK, u"Before", 1, 0, file, u"After"};
    EXPECT_EQ(MsgShowRequest(ctx, &r, nullptr), IDOK);
    // Requests that cannot be shown: an argument without a kind, numbers without a count.
    MessageBoxRequest noKind{10023, 0, 0, MB_OK, nullptr, 0, 0, file, nullptr};
    EXPECT_EQ(MsgShowRequest(ctx, &noKind, nullptr), 0);
    const uint16_t n = 3;
    MessageBoxRequest noCount{10023, 0, 0, MB_OK, nullptr, 2, 0, &n, nullptr};
    EXPECT_EQ(MsgShowRequest(ctx, &noCount, nullptr), 0);
    // A warning with OK and Cancel answers what the user pressed.
    qorv::msgbox::ScriptAnswers({IDCANCEL});
    EXPECT_EQ(MsgWarnOkCancel(ctx, nullptr, 10019), IDCANCEL);
    // A system error without a text shows nothing and still answers 1.
    EXPECT_EQ(MsgShowSystemError(ctx, 0xDEAD, nullptr), 1);
    const auto log = qorv::msgbox::Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].text, u"Before\r\n\r\nThe settings file C:\\a.rst could not be loaded: it is "
                           u"missing or damaged, or its settings are for another model or version "
                           u"or locked by the administrator.\r\n\r\nAfter\r\n\r\n");
    EXPECT_EQ(log[0].caption, printer);
    EXPECT_EQ(log[0].type, static_cast<UINT>(MB_ICONWARNING | MB_OK));
    EXPECT_EQ(log[1].type, static_cast<UINT>(MB_ICONWARNING | MB_OKCANCEL));
}

TEST_F(PagesFrameworkTest, WaitWindowShowsItsStringUnderThePrinterName) {
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    HWND wait = MsgShowWaitWindow(ctx, nullptr, 7001);
    ASSERT_NE(wait, nullptr);
    WCHAR text[300] = {};
    GetWindowTextW(wait, text, 300);
    EXPECT_EQ(std::u16string(text), printerName);
    GetDlgItemTextW(wait, 5005, text, 300);
    EXPECT_EQ(std::u16string(text), u"Asking the printer for its installed options...");
    MsgCloseWaitWindow(nullptr, wait);
    EXPECT_FALSE(IsWindow(wait));
}

} // namespace

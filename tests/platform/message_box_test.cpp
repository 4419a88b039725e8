// Message boxes without windows: what was shown is logged, answers come from the script or
// the default button.
#include "qorv/message_box.h"
#include "win/windows.h"

#include <gtest/gtest.h>

namespace {

class MessageBoxTest : public ::testing::Test {
  protected:
    void TearDown() override { qorv::msgbox::Clear(); }
};

TEST_F(MessageBoxTest, AnswersFromTheScriptOrTheDefaultButton) {
    struct Case {
        UINT type;
        std::vector<int> script;
        int answer;
    };
    const Case cases[] = {
        {MB_OK, {}, IDOK},
        {MB_YESNO, {}, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, {}, IDNO},
        {MB_YESNOCANCEL, {IDCANCEL}, IDCANCEL},
        {MB_OKCANCEL, {IDYES}, IDOK},          // not one of its buttons: the default answers
        {MB_YESNO | MB_DEFBUTTON3, {}, IDYES}, // no third button: the first
    };
    for (const Case& c : cases) {
        qorv::msgbox::Clear();
        qorv::msgbox::ScriptAnswers(c.script);
        EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", c.type), c.answer) << c.type;
    }
}

TEST_F(MessageBoxTest, LogsTextTitleAndIconInOrder) {
    qorv::msgbox::ScriptAnswers({IDNO, IDOK});
    EXPECT_EQ(MessageBoxW(nullptr, u"Replace?", u"Printer", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, u"Done", nullptr, MB_OK | MB_ICONWARNING), IDOK);
    EXPECT_EQ(MessageBoxW(nullptr, nullptr, u"x", MB_OK), IDOK); // the script is used up
    const auto log = qorv::msgbox::Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].text, u"Replace?");
    EXPECT_EQ(log[0].caption, u"Printer");
    EXPECT_EQ(log[0].type & MB_ICONMASK, MB_ICONQUESTION);
    EXPECT_EQ(log[0].answer, IDNO);
    EXPECT_EQ(log[1].caption, u"");
    EXPECT_EQ(log[1].type & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_EQ(log[2].text, u"");
    SetLastError(0);
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", 0x0F), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(qorv::msgbox::Log().size(), 3u);
}

} // namespace

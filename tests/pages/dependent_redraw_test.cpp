// Pictures drawn from settings other than their own control's: a step that changes one of
// those settings draws them again (a window is painted only when the program asks).
#include "tests/pages/sheet_world.h"

#include "qorv/ui.h"
#include "win/winuser.h"

#include <string>

namespace {

// A user who plays a script and notes, before each step, whether the program drew the watched
// control since the step before.
class RedrawWatcher : public qorv::ui::User {
  public:
    RedrawWatcher(const std::string& script, std::function<std::u16string(UINT)> strings,
                  int control)
        : script_(script, std::move(strings)), control_(control) {}
    bool Idle(HWND modal) override {
        HWND page = qorv::ui::ScriptUser::Target(modal);
        if (HWND watched = page ? GetDlgItem(page, control_) : nullptr) {
            drawn = false;
            for (const qorv::ui::PaintOp& op : qorv::ui::PaintLog())
                drawn |= op.window == watched;
        }
        qorv::ui::ClearPaintLog();
        return script_.Idle(modal);
    }
    int MessageBox(const qorv::ui::MessageBoxSeen& box) override { return script_.MessageBox(box); }
    const qorv::ui::ScriptUser& script() const { return script_; }
    bool drawn = false; // by the last step taken while the control showed

  private:
    qorv::ui::ScriptUser script_;
    int control_;
};

class DependentRedrawTest : public SheetTest {};

TEST_F(DependentRedrawTest, AStepDrawsAgainWhatShowsTheSettingItChanged) {
    const struct {
        const char* steps; // the last one changes a setting the control shows
        int control;
        int closes; // windows open after the steps
    } cases[] = {
        // The paper preview shows the stamp.
        {"page 1003\ncheck 2088 on", 2039, 1},
        {"page 1003\ncheck 2088 on\nselect 2089 Draft", 2039, 1},
        // The copy-protection pictures show its pattern, colour and density.
        {"page 1003\ncheck 2928 on\nclick 2929\ncheck 2939 on", 2931, 2},
        {"page 1003\ncheck 2928 on\nclick 2929\nselect 2937 Blue", 2943, 2},
    };
    for (const auto& c : cases) {
        std::string script = std::string(c.steps) + "\n";
        for (int i = 0; i < c.closes; ++i)
            script += "cancel\n";
        RedrawWatcher user(
            script, [this](UINT id) { return String(id); }, c.control);
        RunDocumentSheetAs(user);
        EXPECT_FALSE(user.script().failed()) << user.script().error();
        EXPECT_EQ(user.script().remaining(), 0u) << c.steps;
        EXPECT_TRUE(user.drawn) << c.control << " after " << c.steps;
    }
}

} // namespace

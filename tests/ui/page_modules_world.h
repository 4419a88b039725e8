// A context of the interface library with this library's page modules, and a page of its
// table opened as a sub-dialog while a test acts on it.
#pragma once

#include "tests/ui/context_world.h"

#include "common/catalogue/item_def.h"
#include "qorv/message_box.h"
#include "qorv/ui.h"
#include "ui64/pages/pages.h"

#include <functional>
#include <vector>

class PageModulesWorld : public UiContextWorld {
  protected:
    // Opens page `pageId` as a sub-dialog and runs one step at each wait of the program, on
    // the innermost dialog; once the steps are done, waits end as cancelled. The result of the
    // dialog.
    using Step = std::function<void(HWND)>;
    INT_PTR WithSteps(uint16_t pageId, std::vector<Step> steps) {
        class Stepper : public qorv::ui::User {
          public:
            explicit Stepper(std::vector<Step> steps) : steps_(std::move(steps)) {}
            bool Idle(HWND modal) override {
                if (next_ >= steps_.size() || !modal)
                    return false;
                steps_[next_++](modal);
                return true;
            }
            int MessageBox(const qorv::ui::MessageBoxSeen& box) override {
                return qorv::ui::CancellingAnswer(box.type);
            }

          private:
            std::vector<Step> steps_;
            size_t next_ = 0;
        } user(std::move(steps));
        qorv::ui::SetUser(&user);
        const INT_PTR result = PageOpenDialog(ctx_, 4, pageId, nullptr);
        qorv::ui::SetUser(nullptr);
        return result;
    }
    // Runs `act` on the dialog of page `pageId`, then closes it with `close`.
    INT_PTR WithPage(uint16_t pageId, const Step& act, WORD close = IDCANCEL) {
        return WithSteps(pageId, {[&](HWND d) {
                             act(d);
                             PostMessageW(d, WM_COMMAND, close, 0);
                         }});
    }
    GroupMember* Member(uint16_t pageId, uint16_t controlId) {
        return ItemFindMemberByControlId(ctx_, ItemFindGroup(ctx_, pageId), controlId);
    }
    std::u16string Text(HWND dialog, int id) {
        WCHAR text[10240] = {};
        GetDlgItemTextW(dialog, id, text, 10240);
        return text;
    }
    void TearDown() override {
        qorv::ui::SetUser(nullptr);
        qorv::msgbox::Clear();
        qorv::ui::ResetWindows();
        UiContextWorld::TearDown();
    }
};

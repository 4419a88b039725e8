// A context of the interface library with this library's page modules, and a page of its
// table opened as a sub-dialog while a test acts on it.
#pragma once

#include "tests/ui/context_world.h"

#include "common/catalogue/item_def.h"
#include "qorv/message_box.h"
#include "qorv/ui.h"
#include "ui64/pages/pages.h"

#include <functional>

class PageModulesWorld : public UiContextWorld {
  protected:
    // Runs `act` once on the dialog of page `pageId` while it is open, then closes it with
    // `close` (IDOK or IDCANCEL); the dialog's result.
    INT_PTR WithPage(uint16_t pageId, const std::function<void(HWND)>& act, WORD close = IDCANCEL) {
        class Once : public qorv::ui::User {
          public:
            Once(const std::function<void(HWND)>& act, WORD close) : act_(act), close_(close) {}
            bool Idle(HWND modal) override {
                if (done_ || !modal)
                    return false;
                done_ = true;
                act_(modal);
                PostMessageW(modal, WM_COMMAND, close_, 0);
                return true;
            }
            int MessageBox(const qorv::ui::MessageBoxSeen& box) override {
                return qorv::ui::CancellingAnswer(box.type);
            }

          private:
            std::function<void(HWND)> act_;
            WORD close_;
            bool done_ = false;
        } user(act, close);
        qorv::ui::SetUser(&user);
        const INT_PTR result = PageOpenDialog(ctx_, 4, pageId, nullptr);
        qorv::ui::SetUser(nullptr);
        return result;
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

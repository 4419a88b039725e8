// The page modules' test world: a context of the printer whose pages and dialogs open
// headlessly, a user who acts on them step by step, and the message boxes they show.
#pragma once

#include "tests/ui/context_world.h"

#include "ui64/modules/ui_modules.h"

#include "common/settings/item_values.h"
#include "common/storage/resource_strings.h"

#include "qorv/message_box.h"
#include "qorv/ui.h"

#include <deque>
#include <functional>

// A user who runs one step at each wait of the program; with none left, the dialog is
// cancelled. Message boxes are answered from a queue (else with their cancelling answer).
class StepUser : public qorv::ui::User {
  public:
    std::deque<std::function<void(HWND)>> steps;
    std::deque<int> answers;
    std::vector<qorv::ui::MessageBoxSeen> boxes;
    bool Idle(HWND modal) override {
        if (steps.empty())
            return false;
        auto step = std::move(steps.front());
        steps.pop_front();
        step(modal);
        return true;
    }
    int MessageBox(const qorv::ui::MessageBoxSeen& box) override {
        boxes.push_back(box);
        if (answers.empty())
            return qorv::ui::CancellingAnswer(box.type);
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
};

class ModuleWorld : public UiContextWorld {
  protected:
    void SetUp() override {
        UiContextWorld::SetUp();
        qorv::ui::SetUser(&user);
    }
    void TearDown() override {
        qorv::ui::SetUser(nullptr);
        qorv::msgbox::Clear();
        qorv::ui::ResetWindows();
        UiContextWorld::TearDown();
    }
    // Opens a page of the context's table as a modal dialog; the user's steps run inside.
    INT_PTR OpenDialog(uint16_t pageId) { return PageOpenDialog(ctx_, 4, pageId, nullptr); }
    // Texts of a list box's items.
    static std::vector<std::u16string> ListTexts(HWND list) {
        std::vector<std::u16string> texts;
        const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            WCHAR text[1025] = {};
            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            texts.emplace_back(text);
        }
        return texts;
    }
    static std::vector<std::u16string> ComboTexts(HWND combo) {
        std::vector<std::u16string> texts;
        const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            WCHAR text[1025] = {};
            SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(text));
            texts.emplace_back(text);
        }
        return texts;
    }
    static std::u16string Text(HWND window) {
        WCHAR text[1025] = {};
        GetWindowTextW(window, text, 1025);
        return text;
    }
    // The text of a settings key, and a new text for it.
    std::u16string KeyText(unsigned key) {
        SettingItem* item = nullptr;
        ItemGetValue(ctx_, key, &item);
        WCHAR text[1025] = {};
        if (item)
            ItemGetString(ctx_, item, text);
        return text;
    }
    void SetKeyText(unsigned key, const std::u16string& text) {
        SettingItem* item = nullptr;
        ItemGetValue(ctx_, key, &item);
        ASSERT_NE(item, nullptr);
        ItemSetString(ctx_, item, text.c_str());
    }
    // A button of a dialog pressed (its command sent, whether the button is enabled or not).
    static void Press(HWND dialog, int id) {
        SendMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(id),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }
    // The string of the resource library.
    std::u16string String(UINT id) {
        WCHAR text[1025] = {};
        LoadStringW(ResLoadUiDll(ctx_), id, text, 1025);
        return text;
    }

    StepUser user;
};

// Message boxes of the stand-in: nothing is drawn; each box is logged and answered from the
// script, else by the user of the window system, else with its default button.
#include "qorv/message_box.h"
#include "win/winmsgbox.h"
#include "window_internal.h"

#include <deque>
#include <mutex>

namespace {

struct BoxState {
    std::mutex lock;
    std::deque<int> answers;
    std::vector<qorv::msgbox::Shown> log;
};

BoxState& State() {
    static BoxState* state = new BoxState; // lives for the process: boxes may show at exit
    return *state;
}

std::u16string Text(LPCWSTR text) {
    return text ? std::u16string(text) : std::u16string();
}

} // namespace

namespace qorv::msgbox {

std::vector<int> Buttons(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OK:
        return {IDOK};
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {};
    }
}

void ScriptAnswers(const std::vector<int>& answers) {
    BoxState& s = State();
    std::lock_guard guard(s.lock);
    s.answers.assign(answers.begin(), answers.end());
}

std::vector<Shown> Log() {
    BoxState& s = State();
    std::lock_guard guard(s.lock);
    return s.log;
}

void Clear() {
    BoxState& s = State();
    std::lock_guard guard(s.lock);
    s.answers.clear();
    s.log.clear();
}

} // namespace qorv::msgbox

// Stand-in: no box is shown; it is logged and answered by the script, the user of the window
// system or its default button.
int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    if (owner && !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const std::vector<int> buttons = qorv::msgbox::Buttons(type);
    if (buttons.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const size_t defaultIndex = (type & MB_DEFMASK) >> 8;
    int answer = buttons[defaultIndex < buttons.size() ? defaultIndex : 0];
    BoxState& s = State();
    std::unique_lock guard(s.lock);
    if (!s.answers.empty()) {
        const int scripted = s.answers.front();
        s.answers.pop_front();
        for (int b : buttons)
            if (b == scripted)
                answer = scripted;
    } else {
        // The user of the window system answers while one is at the machine.
        guard.unlock();
        int given = 0;
        if (WinUserAnswersBox({owner, Text(text), caption ? Text(caption) : u"Error", type},
                              &given))
            for (int b : buttons)
                if (b == given)
                    answer = given;
        guard.lock();
    }
    s.log.push_back({Text(text), Text(caption), type, answer});
    return answer;
}

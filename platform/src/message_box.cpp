// Message boxes of the stand-in: nothing is drawn; each box is logged and answered from the
// script, else with its default button.
#include "qorv/message_box.h"
#include "win/winmsgbox.h"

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

// The buttons of a box, in their order; empty for an unknown set.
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

std::u16string Text(LPCWSTR text) {
    return text ? std::u16string(text) : std::u16string();
}

} // namespace

namespace qorv::msgbox {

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

int WINAPI MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    const std::vector<int> buttons = Buttons(type);
    if (buttons.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const size_t defaultIndex = (type & MB_DEFMASK) >> 8;
    int answer = buttons[defaultIndex < buttons.size() ? defaultIndex : 0];
    BoxState& s = State();
    std::lock_guard guard(s.lock);
    if (!s.answers.empty()) {
        const int scripted = s.answers.front();
        s.answers.pop_front();
        for (int b : buttons)
            if (b == scripted)
                answer = scripted;
    }
    s.log.push_back({Text(text), Text(caption), type, answer});
    return answer;
}

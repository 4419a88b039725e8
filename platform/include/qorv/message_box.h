// Host-side control of the stand-in's message boxes: the answers to give and what was shown.
#pragma once

#include "win/wintypes.h"

#include <string>
#include <vector>

namespace qorv::msgbox {

struct Shown {
    std::u16string text;
    std::u16string caption;
    UINT type; // buttons, icon and default button as the caller gave them
    int answer;
};

// The buttons a box of `type` shows (IDOK, IDCANCEL, ...), in their order; empty for an
// unknown set.
std::vector<int> Buttons(UINT type);
// Answers for the next boxes, one a box, in order (IDOK, IDYES, ...). A box whose answer is
// not one of its buttons, or that finds no answer left, takes its default button.
void ScriptAnswers(const std::vector<int>& answers);
// Every box shown since the last Clear, oldest first.
std::vector<Shown> Log();
// Forgets the log and the answers not used.
void Clear();

} // namespace qorv::msgbox

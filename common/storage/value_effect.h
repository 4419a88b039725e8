// What a stored setting does, and why a value set does nothing: the judgement the host's
// settings commands report after they stored a change. It decides and prints nothing;
// ValueEffectMessage puts it in words.
#pragma once

#include "win/wintypes.h"

#include <cstdint>
#include <string>

struct SettingsContext;
struct SettingItem;

enum class ValueEffectReason : uint8_t {
    kEffective,
    kSwitchedOff,    // kept, but unused while its function's switch (`decider`) is off
    kUserCodeUnused, // a user code kept while "Print with a user code" (`decider`) is off
    kNoDuplexUnit,   // two-sided printing asked of a printer without a duplex unit (`decider`)
    kDuplexOff,      // two-sided printing asked while the rules keep it off (`decider`)
    kBindingDecides, // another two-sided edge: the binding (`decider`) decides it
    kPaperNamesForm, // a form name other than the paper's (`decider`): the paper names it
    kPaperHasSides,  // paper sides other than the paper's (`decider`), which has its own
    kMadeFromOthers, // another value: the stored settings make the setting from others
};

struct ValueEffect {
    ValueEffectReason reason = ValueEffectReason::kEffective;
    unsigned decider = 0; // the setting that decides, where one does
    int64_t remedy = 0;   // the decider's value that would have the value set; 0 when none

    bool Effective() const { return reason == ValueEffectReason::kEffective; }
};

// What the value the settings now hold does, `given` being the value set (a number; for a
// text setting ValueEffectOfText).
ValueEffect ValueEffectOf(SettingsContext* ctx, const SettingItem* item, uint64_t given);
ValueEffect ValueEffectOfText(SettingsContext* ctx, const SettingItem* item, const WString& given);
// In words, to follow the stored value: " (not GIVEN: why; how to have it)", or " (kept, but
// ...)" for a value kept without effect. `given` is the value set as it may be shown (a secret's
// already masked). Empty for an effective value.
std::string ValueEffectMessage(SettingsContext* ctx, const ValueEffect& effect,
                               const std::string& given);

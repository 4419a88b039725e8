// Whether a value fits a setting, and why not: the one check that the host's settings
// commands, the property sheets' edits and the external API share. It decides and prints
// nothing; ValueFitMessage puts a refusal in words.
#pragma once

#include <cstdint>
#include <string>

#include "win/wintypes.h"

struct SettingsContext;
struct SettingItem;

enum class ValueFitReason : uint8_t {
    kFits,
    kKeyExcluded,  // the rules exclude the setting itself
    kKeyDisabled,  // the rules disable the setting itself: it keeps its value
    kOutOfField,   // a number wider than the setting's field
    kExcluded,     // a choice the rules exclude now
    kDisabled,     // a choice the rules grey now: its rules would settle on another
    kNotAChoice,   // not a choice the description offers
    kOutOfRange,   // outside the description's range
    kNotTrueFalse, // a yes-or-no setting given another number
    kNotFitting,   // refused by the description otherwise
    kNotLegal,     // not among the model's legal values of the key
    kCodePage,     // a text with characters the printer's code page cannot hold
    kTooLong,      // a text longer than its field or the description allows
    kCharClasses,  // a text with characters outside the description's classes
};

struct ValueFit {
    ValueFitReason reason = ValueFitReason::kFits;
    int64_t low = 0;      // kOutOfField, kOutOfRange: the range; kCodePage: the code page
    int64_t high = 0;     // kOutOfField, kOutOfRange: the range; kTooLong: the longest text
    int16_t classes = 0;  // kCharClasses: the classes a text may hold
    bool inBytes = false; // kTooLong: the length counted in bytes of the code page

    bool Fits() const { return reason == ValueFitReason::kFits; }
};

// Whether the rules let the setting be changed at all (a kind of object's copy of a colour
// setting: also those of the setting for all objects, whose control shows the copy).
ValueFit ValueFitKey(SettingsContext* ctx, const SettingItem* item);
// Whether a number (a stored value) fits a number or choice setting: the field's width, then
// what the description offers now (choices, range, yes or no), else the model's legal values.
ValueFit ValueFitNumber(SettingsContext* ctx, SettingItem* item, int64_t value);
// Whether a text fits a text setting whole: within its field and the description's length, in
// the printer's code page for an ANSI field, and of the description's character classes.
ValueFit ValueFitText(SettingsContext* ctx, const SettingItem* item, const WString& text);
// Whether every character of a text is of the character classes (a text item's charClass).
bool ValueFitInClasses(const WString& text, int16_t classes);
// The refusal in words: `key` as the caller named the setting, `given` the value as it may be
// shown (a secret's already masked). Empty for a value that fits.
std::string ValueFitMessage(const ValueFit& fit, const std::string& key, const std::string& given);

// What a stored setting does, and why a value set does nothing.
#include "common/storage/value_effect.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/settings/item_values.h"
#include "common/storage/device_caps.h"
#include "common/storage/user_code.h"
#include "win/windows.h"

#include <vector>

namespace {

// A setting whose value has effect only while its function's switch is on (the sheet greys its
// control while the switch is off).
struct Switched {
    // Compared with the id of the setting being judged.
    unsigned key;
    // The switch counts as off when its value is 0; any other value is on.
    unsigned onlyWhile;
};
constexpr Switched kSwitched[] = {
    {Key::rdmNUPType, Key::rdmFuncSelectNup},
    {Key::rdmDuplexType, Key::rdmFuncSelectDuplex},
    {Key::rdmStapleType, Key::rdmFuncSelectStaple},
    {Key::rdmPunchType, Key::rdmFuncSelectPunch},
};

// A decider or remedy left at 0 means that there is none to name.
ValueEffect Because(ValueEffectReason reason, unsigned decider = 0, int64_t remedy = 0) {
    return ValueEffect{reason, decider, remedy};
}

unsigned IdOf(const SettingItem* item) {
    return static_cast<unsigned>(item->id);
}

// Each UTF-16 unit from 0x80 up becomes one '?', so a surrogate pair gives two. Null gives an
// empty string.
std::string Narrow(const WCHAR* text) {
    std::string out;
    for (; text && *text; ++text)
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

// Falls back to the key's number, so a message can still point at a setting that has no name.
std::string NameOf(SettingsContext* ctx, unsigned key) {
    const WCHAR* name = ItemGetKeyName(ctx, key);
    return name ? Narrow(name) : std::to_string(key);
}

// The option name of a value of a choice setting ("DMPAPER_LETTER"); empty when it has none.
std::string ChoiceName(SettingsContext* ctx, unsigned key, uint64_t value) {
    const SettingItem* item = ItemFind(ctx, key);
    if (!item)
        return {};
    // The symbols are looked up by option, not by stored value, so the value goes through
    // ItemMapToOption first.
    const ValueSymbol* symbol =
        ItemFindValueDesc(key, static_cast<unsigned>(ItemMapToOption(ctx, item, value)));
    return symbol && symbol->name ? static_cast<const char*>(symbol->name) : std::string();
}

// "KEY=CHOICE" of a choice setting's current value.
std::string Setting(SettingsContext* ctx, unsigned key) {
    const uint64_t value = ItemGetValue(ctx, key, nullptr);
    const std::string choice = ChoiceName(ctx, key, value);
    return NameOf(ctx, key) + "=" + (choice.empty() ? std::to_string(value) : choice);
}

// "; KEY=CHOICE does" of the value that would have what was set; empty when none would.
std::string Remedy(SettingsContext* ctx, const ValueEffect& effect, const char* does) {
    // 0 stands for no remedy, so a decider's value of 0 cannot be offered as one.
    if (effect.remedy == 0)
        return {};
    const std::string choice =
        ChoiceName(ctx, effect.decider, static_cast<uint64_t>(effect.remedy));
    // With DMPAPER_USER as the remedy, the text ends in the option's name, or in 256 when the
    // option has none.
    return "; " + NameOf(ctx, effect.decider) + "=" +
           (choice.empty() ? std::to_string(effect.remedy) : choice) + " " + does;
}

WString TextOf(SettingsContext* ctx, const SettingItem* item) {
    // The extra zeroed element ends a text that takes up the whole of the item's size.
    std::vector<WCHAR> text(ItemTypeSize(item->typeWord) + 1, 0);
    ItemGetString(ctx, item, text.data());
    return text.data();
}

// A value kept as set: what keeps it from having effect.
ValueEffect KeptEffect(SettingsContext* ctx, const SettingItem* item) {
    // The first row for this item whose switch is 0 decides. An item not in the table falls
    // through to the user code test.
    for (const Switched& s : kSwitched)
        if (IdOf(item) == s.key && ItemGetValue(ctx, s.onlyWhile, nullptr) == 0)
            return Because(ValueEffectReason::kSwitchedOff, s.onlyWhile);
    // An empty user code counts as effective, because there is no code that could go unprinted.
    if (IdOf(item) == Key::rdmUserCode && !UserCodePrinted(ctx) && !TextOf(ctx, item).empty())
        return Because(ValueEffectReason::kUserCodeUnused, Key::rdmLogCodeUse);
    return {};
}

} // namespace

// Must run after the store, because it compares what the settings now hold with what was given.
// Equal values were kept, and only KeptEffect can still find them idle. For different ones the
// item's id picks the reason.
ValueEffect ValueEffectOf(SettingsContext* ctx, const SettingItem* item, uint64_t given) {
    if (ItemReadCurrent(ctx, item) == given)
        return KeptEffect(ctx, item);
    switch (IdOf(item)) {
    case Key::dmDuplex:
        // The device mode's duplex is made from the duplex switch and binding.
        if (given == DMDUP_SIMPLEX)
            break;
        // Both values are two-sided here but differ. Given DMDUP_HORIZONTAL (3) while the item
        // reads DMDUP_VERTICAL (2), the binding is named as the decider.
        if (ItemReadCurrent(ctx, item) != DMDUP_SIMPLEX)
            return Because(ValueEffectReason::kBindingDecides, Key::rdmDuplexType);
        // Tested before the duplex switch is blamed: without a unit, naming the switch would point
        // the user at the wrong setting.
        if (!CapsHasDuplexUnit(ctx))
            return Because(ValueEffectReason::kNoDuplexUnit, Key::rdmSourceOptionTypeDuplex);
        return Because(ValueEffectReason::kDuplexOff, Key::rdmFuncSelectDuplex);
    case Key::dmPaperLength:
    case Key::dmPaperWidth:
        // The custom paper size is the remedy for either side, so length and width share one
        // answer.
        return Because(ValueEffectReason::kPaperHasSides, Key::dmPaperSize, DMPAPER_USER);
    default:
        break;
    }
    return Because(ValueEffectReason::kMadeFromOthers);
}

ValueEffect ValueEffectOfText(SettingsContext* ctx, const SettingItem* item, const WString& given) {
    // Case is ignored, so a text that differs from the stored one only in case counts as kept.
    if (lstrcmpiW(TextOf(ctx, item).c_str(), given.c_str()) == 0)
        return KeptEffect(ctx, item);
    // The form is named after the paper: the paper of that name would have it.
    if (IdOf(item) == Key::dmFormName)
        return Because(ValueEffectReason::kPaperNamesForm, Key::dmPaperSize,
                       CapsFindPaperByName(ctx, given.c_str()));
    return Because(ValueEffectReason::kMadeFromOthers);
}

// Turns the reason into a parenthesis that follows the stored value. The two kept reasons leave
// out the given value, since it is the one stored. The others open with notGiven, and each case
// adds its own closing bracket.
std::string ValueEffectMessage(SettingsContext* ctx, const ValueEffect& effect,
                               const std::string& given) {
    // Built for every reason, also for an effective value whose decider is 0; that text is then
    // not used.
    const std::string decider = NameOf(ctx, effect.decider);
    const std::string notGiven = " (not " + given + ": ";
    switch (effect.reason) {
    case ValueEffectReason::kEffective:
        return {};
    case ValueEffectReason::kSwitchedOff:
        return " (kept, but no job uses it while " + decider + " is off: " + decider +
               "=True turns it on)";
    case ValueEffectReason::kUserCodeUnused:
        return " (kept, but no job prints it while \"Print with a user code\" is off: " + decider +
               "=1 turns it on)";
    case ValueEffectReason::kNoDuplexUnit:
        return notGiven + "the printer has no duplex unit, so it prints on one side; " + decider +
               "=True installs one)";
    case ValueEffectReason::kDuplexOff:
        return notGiven + "the printer's rules keep two-sided printing off now (" + decider + ")";
    case ValueEffectReason::kBindingDecides:
        return notGiven + "the binding, " + Setting(ctx, effect.decider) +
               ", decides which edge is bound)";
    // The remedy is the paper found by the given name. When that lookup gave 0, Remedy adds
    // nothing and the message ends after the current paper.
    case ValueEffectReason::kPaperNamesForm:
        return notGiven + "the form is named after the paper, " + Setting(ctx, effect.decider) +
               Remedy(ctx, effect, "chooses it") + ")";
    case ValueEffectReason::kPaperHasSides:
        return notGiven + "the paper, " + Setting(ctx, effect.decider) + ", has sides of its own" +
               Remedy(ctx, effect, "takes a custom size") + ")";
    case ValueEffectReason::kMadeFromOthers:
        return notGiven + "the stored settings make it from others)";
    }
    // Reached only by a reason outside the enumerators; it yields no text, like an effective
    // value.
    return {};
}

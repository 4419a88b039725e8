// Whether a value fits a setting, and why not.
#include "common/rules/value_fit.h"

#include "common/base/str_convert.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/model_tables.h"
#include "common/description/desc_image.h"
#include "common/rules/cond_eval.h"
#include "common/rules/desc_query.h"
#include "common/rules/devmode_validate.h"
#include "common/settings/item_values.h"
#include "win/windows.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

// Decides whether a key may be set now and whether a number or a text fits it, and words a refusal
// for the user. The three checks are separate: neither the number nor the text check asks whether
// the key itself is excluded or disabled, so a caller that needs this must also call ValueFitKey.
// Each check stops at its first failure and returns a ValueFit with the reason and, for some
// reasons, the limits or classes that ValueFitMessage prints. A default ValueFit means the value
// fits.
ValueFit Refused(ValueFitReason reason) {
    ValueFit fit;
    fit.reason = reason;
    return fit;
}

bool IsAnsiText(const SettingItem* item) {
    const uint32_t code = ItemTypeCode(item->typeWord);
    return code == ITEM_TYPE_ANSI || code == ITEM_TYPE_ANSI_ALT;
}

// Strips the modifier bits so the result can be compared with a plain type; a null node gives 0.
uint16_t BaseType(const DescItemNode* node) {
    return node ? static_cast<uint16_t>(node->uiType & ~DESC_UI_MODIFIERS) : 0;
}

// The type is checked before the cast because valueData points to a different structure for each
// kind of item.
const StringItemValue* TextRecord(const DescItemNode* node) {
    return BaseType(node) == DESC_UI_STRING ? static_cast<const StringItemValue*>(node->valueData)
                                            : nullptr;
}

// The range a number field holds, by its type code.
void FieldRange(const SettingItem* item, int64_t* low, int64_t* high) {
    switch (ItemTypeCode(item->typeWord)) {
    case ITEM_TYPE_S8:
        *low = INT8_MIN, *high = INT8_MAX;
        break;
    case ITEM_TYPE_U8:
        *low = 0, *high = UINT8_MAX;
        break;
    case ITEM_TYPE_S16:
        *low = INT16_MIN, *high = INT16_MAX;
        break;
    case ITEM_TYPE_U16:
        *low = 0, *high = UINT16_MAX;
        break;
    // A bit field takes 0 or 1. Other types get a range wide enough for both readings of 32 bits,
    // so -1 and 4294967295 both pass.
    default:
        if (ItemTypeIsBit(ItemTypeCode(item->typeWord)))
            *low = 0, *high = 1;
        else
            *low = INT32_MIN, *high = UINT32_MAX;
        break;
    }
}

// Call this only for a node of an option-list type, as valueData is read as the head of a list of
// options. Rules are not consulted, so an excluded choice still counts as listed.
bool IsListed(const DescItemNode* node, unsigned option) {
    for (auto* o = static_cast<const DescOptionNode*>(node->valueData); o; o = o->next)
        if (o->value == option)
            return true;
    return false;
}

// The table ends at a row with key 0. A key without rows has no restriction here, which the caller
// must tell apart from a value that the rows refuse.
bool HasLegalValues(unsigned key) {
    for (const KeyValueRow* row = ModelKeyValueTable(); row->key != 0; ++row)
        if (row->key == key)
            return true;
    return false;
}

std::string ClassNames(int16_t classes) {
    std::string names;
    const std::pair<int16_t, const char*> all[] = {{kDescClassAscii, "ASCII characters"},
                                                   {kDescClassDigits, "digits"},
                                                   {kDescClassCapitals, "capital letters"},
                                                   {kDescClassSmall, "small letters"}};
    for (const auto& [bit, name] : all)
        if (classes & bit)
            names += (names.empty() ? "" : ", ") + std::string(name);
    return names;
}

} // namespace

// A copy is first checked through its all-objects key by recursion, which stops at a key that maps
// to itself. A refusal there is returned as it is; if that item is not found, only the key's own
// rules count.
ValueFit ValueFitKey(SettingsContext* ctx, const SettingItem* item) {
    // A kind of object's copy of a colour setting is shown by the control of the setting for all
    // objects, bound to it while that kind is adjusted: what hides or greys that control holds
    // for the copy too.
    if (const WORD all = ModelAllObjectsKey(static_cast<WORD>(item->id)); all != item->id)
        if (const SettingItem* shown = ItemFind(ctx, all))
            if (const ValueFit fit = ValueFitKey(ctx, shown); !fit.Fits())
                return fit;
    const auto symbol = static_cast<unsigned>(item->symbolId);
    // Option 0 stands for the whole key. Exclusion is tested before disabling, so a key under both
    // is reported as excluded.
    if (CondIsOptionExcludedBySymbol(symbol, 0, ctx) > 0)
        return Refused(ValueFitReason::kKeyExcluded);
    if (CondIsOptionDisabledBySymbol(symbol, 0, ctx) > 0)
        return Refused(ValueFitReason::kKeyDisabled);
    return {};
}

ValueFit ValueFitNumber(SettingsContext* ctx, SettingItem* item, int64_t value) {
    const auto id = static_cast<unsigned>(item->id);
    ValueFit fit;
    // The field's own limits come first, so a value too large for its storage is refused before
    // any description or rule is asked. The limits stay in the result for the message.
    FieldRange(item, &fit.low, &fit.high);
    if (value < fit.low || value > fit.high) {
        fit.reason = ValueFitReason::kOutOfField;
        return fit;
    }
    const auto stored = static_cast<uint64_t>(value);
    const DescItemNode* node = DescGetItem(id, ctx);
    const uint16_t type = BaseType(node);
    // An item without a node, or with its type marked unknown, skips the description checks and is
    // judged by the legal-value table at the end.
    if (node && !(node->uiType & DESC_UI_TYPEUNKNOWN)) {
        if (DmIsItemValueOffered(item, id, stored, ctx) == 1) {
            // A greyed choice is offered but not taken: its rules would settle on another.
            if ((type & DESC_UI_OPTION_LIST) &&
                CondIsOptionDisabled(
                    node, static_cast<unsigned>(ItemMapToOption(ctx, item, stored)), ctx) > 0)
                return Refused(ValueFitReason::kDisabled);
            return {};
        }
        if (type & DESC_UI_OPTION_LIST) {
            // The lists and conditions work on option numbers, so the stored value is mapped to
            // its option first.
            const auto option = static_cast<unsigned>(ItemMapToOption(ctx, item, stored));
            // Only a listed option can be reported as excluded; a number outside the list is not a
            // choice, whatever the rules say.
            if (IsListed(node, option) && CondIsOptionExcluded(node, option, ctx) > 0)
                return Refused(ValueFitReason::kExcluded);
            return Refused(ValueFitReason::kNotAChoice);
        }
        if (type == DESC_UI_NUMERIC && node->valueData) {
            const auto* range = static_cast<const NumericItemValue*>(node->valueData);
            fit.reason = ValueFitReason::kOutOfRange;
            // The item's range replaces the field's limits, so the message names the narrower one:
            // for an unsigned 8-bit field with a range of 1-99, a refused 120 is reported with
            // 1-99, not 0-255.
            fit.low = range->minimum;
            fit.high = range->maximum;
            return fit;
        }
        if (type == DESC_UI_BOOLEAN)
            return Refused(ValueFitReason::kNotTrueFalse);
        return Refused(ValueFitReason::kNotFitting);
    }
    // Keys without rows in the table are not asked about, so any number within the field passes
    // for them.
    if (HasLegalValues(id) && !ModelKeyAllowsValue(static_cast<WORD>(id), static_cast<LONG>(value)))
        return Refused(ValueFitReason::kNotLegal);
    return {};
}

ValueFit ValueFitText(SettingsContext* ctx, const SettingItem* item, const WString& text) {
    const size_t size = ItemTypeSize(item->typeWord);
    size_t used = text.size();
    // Room is counted in wide characters here; for ANSI items it is replaced by the size in bytes.
    size_t room = size / sizeof(WCHAR);
    ValueFit fit;
    if (IsAnsiText(item)) {
        std::vector<char> ansi(2 * text.size() + 2, 0);
        StrWideToAnsi(ansi.data(), text.c_str(), static_cast<int>(ansi.size()));
        std::vector<WCHAR> back(text.size() + 2, 0);
        StrAnsiToWide(back.data(), ansi.data(), static_cast<int>(back.size()));
        // Converting to the code page and back must give the same text; a character that was lost
        // or substituted shows up as a difference.
        if (WString(back.data()) != text) {
            fit.reason = ValueFitReason::kCodePage;
            fit.low = GetACP();
            return fit;
        }
        used = std::strlen(ansi.data());
        room = size;
        // The message speaks of bytes only when the ANSI length differs from the character count,
        // as with double-byte characters.
        fit.inBytes = used != text.size();
    }
    // The test for zero keeps the unsigned subtraction from wrapping to a huge limit.
    size_t limit = room > 0 ? room - 1 : 0; // the terminator takes the last place
    const StringItemValue* record = TextRecord(DescGetItem(static_cast<unsigned>(item->id), ctx));
    // The description can only tighten the limit, and a length of 0 or less sets none. A wide
    // field of 66 bytes has 33 places and so a limit of 32; a record length of 20 lowers it to 20.
    if (record && record->length > 0 && static_cast<size_t>(record->length) < limit)
        limit = static_cast<size_t>(record->length);
    if (used > limit) {
        fit.reason = ValueFitReason::kTooLong;
        fit.high = static_cast<int64_t>(limit);
        return fit;
    }
    // Length is tested first, so a text that is both too long and of the wrong characters is
    // reported as too long.
    if (record && !ValueFitInClasses(text, record->charClass)) {
        fit.reason = ValueFitReason::kCharClasses;
        fit.classes = record->charClass;
        return fit;
    }
    return {};
}

// The class bits are alternatives: each character needs to match just one of them. With digits and
// capitals set, "A4" passes and "a4" fails at its first character. No bits, the any bit or an
// empty text always passes.
bool ValueFitInClasses(const WString& text, int16_t classes) {
    if (classes == 0 || (classes & kDescClassAny))
        return true;
    for (const WCHAR ch : text) {
        const bool ok = ((classes & kDescClassAscii) && ch >= 0x20 && ch < 0x7F) ||
                        ((classes & kDescClassDigits) && ch >= W('0') && ch <= W('9')) ||
                        ((classes & kDescClassCapitals) && ch >= W('A') && ch <= W('Z')) ||
                        ((classes & kDescClassSmall) && ch >= W('a') && ch <= W('z'));
        if (!ok)
            return false;
    }
    return true;
}

std::string ValueFitMessage(const ValueFit& fit, const std::string& key, const std::string& given) {
    const std::string pair = key + "=" + given;
    switch (fit.reason) {
    case ValueFitReason::kFits:
        return {};
    case ValueFitReason::kKeyExcluded:
        return key + " is excluded by the printer's rules";
    case ValueFitReason::kKeyDisabled:
        return key + " is disabled by the printer's rules now";
    case ValueFitReason::kOutOfField:
        // An upper limit of 1 comes only from a bit field, as the other field types reach at least
        // 127, so it selects the True or False wording.
        return pair + " does not fit the setting (" +
               (fit.high == 1 ? std::string("True or False")
                              : std::to_string(fit.low) + "-" + std::to_string(fit.high)) +
               ")";
    case ValueFitReason::kExcluded:
        return pair + " is excluded by the printer's rules";
    case ValueFitReason::kDisabled:
        return pair + " is disabled by the printer's rules now";
    case ValueFitReason::kNotAChoice:
        return pair + " is not a choice of " + key;
    case ValueFitReason::kOutOfRange:
        return pair + " is out of range (" + std::to_string(fit.low) + "-" +
               std::to_string(fit.high) + ")";
    case ValueFitReason::kNotTrueFalse:
        return pair + " does not fit the setting (True or False)";
    case ValueFitReason::kNotFitting:
        return pair + " does not fit the setting";
    case ValueFitReason::kNotLegal:
        return pair + " is not a legal value of " + key;
    case ValueFitReason::kCodePage:
        // For this reason the low limit carries the code page number, not a lower bound.
        return "the text of " + key + " has characters that code page " + std::to_string(fit.low) +
               " cannot hold";
    case ValueFitReason::kTooLong:
        return "the text of " + key + " is too long: it holds at most " + std::to_string(fit.high) +
               (fit.inBytes ? " bytes" : " characters");
    case ValueFitReason::kCharClasses:
        return "the text of " + key + " may hold only " + ClassNames(fit.classes);
    }
    return {};
}

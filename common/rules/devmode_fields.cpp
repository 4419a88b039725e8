// The checks of public device-mode field values: what the description offers now, else the
// fixed ranges and the model's added values.
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/rules/devmode_fields.h"
#include "common/rules/devmode_validate.h"
#include "common/settings/item_values.h"

namespace {

uint64_t Get(SettingsContext* ctx, unsigned key) {
    return ItemGetValue(ctx, key, nullptr);
}

// Result of an option check: accepted, rejected, or left to the fixed rule.
enum class Offer { Yes, No, Fallback };
// The validation calls also return 2 (no item or no description name) and 3 (no usable node).
// Those mean the description has no say, so they must not be read as a rejection.
Offer Offered(int result) {
    return result == 1 ? Offer::Yes : result == 0 ? Offer::No : Offer::Fallback;
}
// The fixed rule counts only when the description is silent: a colour of 2 that the description
// does not offer (result 0) is refused although the fixed rule allows it. The fallback is an
// argument, so it is computed in either case and must have no side effects.
BOOL Check(int result, bool fallback) {
    const Offer o = Offered(result);
    return o == Offer::Yes || (o == Offer::Fallback && fallback);
}
// Widens with the sign, so a quality of -4 stays -4 in 64 bits instead of becoming 65532.
uint64_t Arg(LONG value) {
    return static_cast<uint64_t>(static_cast<int64_t>(value));
}

} // namespace

// Unlike the other checks, this one can write to the context: DmValidateKeyOffered may store the
// description's default and then return 1. TRUE therefore does not prove that the value passed in
// is itself offered.
BOOL DmIsOrientationValid(SHORT value, SettingsContext* context) {
    return Check(DmValidateKeyOffered(Key::dmOrientation, Arg(value), context),
                 value == 1 || value == 2);
}
// With a false fallback, a description that is silent on paper rejects every size;
// DmIsPaperInRange is not consulted.
BOOL DmIsPaperSizeValid(SHORT value, SettingsContext* context) {
    return Check(DmIsKeyValueOffered(Key::dmPaperSize, Arg(value), context), false);
}
BOOL DmIsSourceValid(SHORT value, SettingsContext* context) {
    return Check(DmIsKeyValueOffered(Key::dmDefaultSource, Arg(value), context),
                 DmIsSourceInRange(value) != 0);
}
// There is no fixed range here: when the description is silent, even the presets -4 to -1 pass
// only if the model's table lists them.
BOOL DmIsQualityValid(SHORT value, SettingsContext* context) {
    return Check(DmIsKeyValueOffered(Key::dmPrintQuality, Arg(value), context),
                 ModelKeyAllowsValue(Key::dmPrintQuality, value) != 0);
}
BOOL DmIsColorValid(SHORT value, SettingsContext* context) {
    return Check(DmIsKeyValueOffered(Key::dmColor, Arg(value), context), value == 1 || value == 2);
}
BOOL DmIsDuplexValid(SHORT value, SettingsContext* context) {
    return Check(DmIsKeyValueOffered(Key::dmDuplex, Arg(value), context), value >= 1 && value <= 3);
}
BOOL DmIsTTOptionValid(SHORT value, SettingsContext* context) {
    return Check(DmIsKeyValueOffered(Key::dmTTOption, Arg(value), context),
                 value >= 1 && value <= 4);
}
// The DWORD goes to the description check unsigned, without Arg, but to the model's table as a
// signed LONG.
BOOL DmIsIcmMethodValid(DWORD value, SettingsContext* context) {
    return Check(DmIsKeyValueOffered(Key::dmICMMethod, value, context),
                 (value >= 1 && value <= 4) ||
                     ModelKeyAllowsValue(Key::dmICMMethod, static_cast<LONG>(value)));
}
BOOL DmIsIcmIntentValid(DWORD value, SettingsContext* context) {
    return Check(DmIsKeyValueOffered(Key::dmICMIntent, value, context),
                 value == 1 || value == 2 ||
                     ModelKeyAllowsValue(Key::dmICMIntent, static_cast<LONG>(value)));
}
BOOL DmIsMediaTypeValid(DWORD value, SettingsContext* context) {
    return Check(DmIsKeyValueOffered(Key::dmMediaType, value, context),
                 (value >= 1 && value <= 3) ||
                     ModelKeyAllowsValue(Key::dmMediaType, static_cast<LONG>(value)));
}
BOOL DmIsDitherTypeValid(DWORD value, SettingsContext* context) {
    return Check(DmIsKeyValueOffered(Key::dmDitherType, value, context),
                 (value >= 1 && value <= 4) || value == 10 ||
                     ModelKeyAllowsValue(Key::dmDitherType, static_cast<LONG>(value)));
}
BOOL DmIsSourceInRange(LONG value) {
    return (value >= 1 && value <= 15) || ModelKeyAllowsValue(Key::dmDefaultSource, value);
}
BOOL DmIsQualityPreset(LONG value) {
    return value >= -4 && value <= -1;
}
BOOL DmIsPaperInRange(LONG value) {
    return (value >= 1 && value <= 118) || ModelKeyAllowsValue(Key::dmPaperSize, value);
}
// Only 384-393 map to a slot; for 448 and 256 DmGetPaperSlot gives -1.
BOOL DmIsUserPaperId(LONG value) {
    return (value >= 384 && value <= 393) || value == 448 || value == 256;
}
BOOL DmIsSameSizeOutput(LONG value) {
    return value == 1024;
}
// The stored value is cut to its low 16 bits before the test; 386 gives slot 2.
LONG DmGetPaperSlot(SettingsContext* context) {
    const auto paper = static_cast<SHORT>(Get(context, Key::dmPaperSize));
    return paper >= 384 && paper <= 393 ? paper - 384 : -1;
}
// The same-size value 1024 also gives -1, so use DmIsSameSizeOutput to tell it from an ordinary
// paper.
LONG DmGetOutputSlot(SettingsContext* context) {
    const auto paper = static_cast<SHORT>(Get(context, Key::rdmOutPaperSize));
    return paper >= 384 && paper <= 393 ? paper - 384 : -1;
}

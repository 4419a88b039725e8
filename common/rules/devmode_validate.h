// A settings value checked against the key's description item and the rules, the repair of a
// value that fails, and the small lookups of the device-mode code over the items.
#pragma once

#include "win/wintypes.h"

#include <cstdint>

struct SettingsContext;
struct SettingItem;

// The value checks. A grade is 0 invalid, 1 valid, 4 excluded, 5 disabled. The key forms
// (DmIsKey..., DmValidate...) find the item themselves and answer 2 first for no item or a key
// without a description name, 3 for no option node. "Valid" takes a disabled value as good,
// "Offered" takes only what the rules leave in the option list, "Validate" repairs what fails.

// The grade of an item's value against the key's description item (the user print macro 160
// and the colour mode 255 always stand).
int DmCheckValue(SettingItem* item, unsigned key, uint64_t value, SettingsContext* context);
// 1 when an item's choice is in the key's option list and no rule excludes it (other types:
// their own check), else 0.
int DmIsItemValueOffered(SettingItem* item, unsigned key, uint64_t value, SettingsContext* context);
// 1 when the key's value grades valid or disabled, else 0 (or 2, 3).
int DmIsKeyValueValid(unsigned key, uint64_t value, SettingsContext* context);
// 1 when a number could be set for the key by hand: a choice in the key's option list (whatever
// the rules say of it now), a number in a Numeric item's range, a yes-or-no for a Boolean, a
// legal value of a key without a description item; 0 otherwise.
int DmIsItemValueListed(SettingItem* item, unsigned key, uint64_t value, SettingsContext* context);
// DmIsItemValueOffered for a key (or 2, 3).
int DmIsKeyValueOffered(unsigned key, uint64_t value, SettingsContext* context);
// Repairs a value that is neither valid nor disabled: the key takes its description default
// (the preset number is corrected instead; an excluded value stays under the merge's keep
// flag; a scale is clamped under its store-back flag). 1 (or 2, 3).
int DmValidateKey(unsigned key, uint64_t value, SettingsContext* context);
// DmValidateKey of the key's current value, read only when the key has a usable node; `item`
// gets the key's item (null without one).
int DmValidateCurrentValue(unsigned key, SettingsContext* context, SettingItem** item);
// The same repair for a value that is not offered; a value-mapped choice list answers instead
// whether the stored value is mapped (1 or 0) and is left as it is.
int DmValidateKeyOffered(unsigned key, uint64_t value, SettingsContext* context);
// A scale key (89, 90) moved into its numeric range; any other key takes its default.
void DmClampScaleKey(SettingsContext* context, SettingItem* item, unsigned key, uint64_t value);
// Sets the item to its description default; 0 without an item.
int DmSetItemDefault(SettingsContext* context, SettingItem* item);

// Runs the transact rules of every item that has a description node; answers the item count.
int DmRefreshAllNodes(SettingsContext* context);
// Runs the transact rules of one key's node; 0 when it has none.
int DmRefreshNode(SettingsContext* context, unsigned key);

// The kind of an N-up layout value (1-4, 9-11; 0 for an unknown value). The external API's
// own mapping (NupKindOf) differs on purpose, as each is defined: 164 gives 10 here and no kind
// there, 32772 gives 9 there and none here.
int DmNupTypeKind(unsigned value);
// The chosen watermark's id; -1 when no watermark is selected.
LONG DmGetWatermarkId(SettingsContext* context);
// The index of the chosen user print macro; -1 when user macros are off.
LONG DmGetUserMacroIndex(SettingsContext* context);

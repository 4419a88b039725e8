// Whether a value of a key is legal in the model description, and the correction of an
// illegal one.
#include "common/catalogue/key_ids.h"
#include "common/rules/cond_eval.h"
#include "common/rules/desc_query.h"
#include "common/catalogue/settings_context.h"
#include "common/rules/devmode_validate.h"
#include "common/settings/devmode_flags.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/model_tables.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

namespace {

uint16_t BaseType(uint16_t word) {
    return word & static_cast<uint16_t>(~DESC_UI_MODIFIERS);
}
bool IsChoice(uint16_t type) {
    return type == DESC_UI_PICKONE || type == DESC_UI_PICKMANY || type == DESC_UI_PICKPAGE ||
           type == DESC_UI_PICKSLOT;
}

// Private keys that the description language does not name: the validation pass leaves them
// to their default handlers. The booklet (59) and chapters (69) switches, the print speed
// (446) and the chapters' media (407) are not among them: the descriptions describe them (two
// Booleans and two choices), and their handlers would write them over at every merge, so a
// booklet, chapters or print speed chosen for a job, or through the settings interface, were
// always lost, a fresh printer had print speed 3 whatever its description's default, and its
// chapters' media the standard type, which the chapters' media list does not offer.
bool IsUnnamedPrivateKey(unsigned key) {
    static constexpr unsigned kUnnamed[] = {35,  57,  104, 105, 106, 107, 170, 172,
                                            182, 199, 214, 228, 233, 398, 399, 400,
                                            401, 402, 411, 445, 600, 611, 612};
    // One bit a key, set when the program is compiled: every pass asks for every key.
    static constexpr auto kBits = [] {
        std::array<uint64_t, 10> bits{};
        for (unsigned k : kUnnamed) {
            bits[k / 64] |= uint64_t{1} << (k % 64);
        }
        return bits;
    }();
    return key < kBits.size() * 64 && ((kBits[key / 64] >> (key % 64)) & 1) != 0;
}

// Whether a key symbol has a name in the catalogue: fixed for the process, so each answer is
// looked up once (0 not yet known, 1 named, 2 unnamed) and every validation pass reads it.
bool SymbolIsNamed(unsigned symbolId) {
    static std::atomic<uint8_t> known[0x10000];
    if (symbolId > 0xFFFF) {
        return false;
    }
    uint8_t answer = known[symbolId].load(std::memory_order_relaxed);
    if (answer == 0) {
        const KeySymbol* symbol = ItemFindSymbol(symbolId);
        answer = symbol != nullptr && symbol->name != nullptr && symbol->name[0] != 0 ? 1 : 2;
        known[symbolId].store(answer, std::memory_order_relaxed);
    }
    return answer == 1;
}

bool HasDescName(const SettingItem* item) {
    return !IsUnnamedPrivateKey(static_cast<unsigned>(item->id)) &&
           SymbolIsNamed(static_cast<unsigned>(item->symbolId));
}

bool HasValueMap(const SettingItem* item) {
    return item != nullptr && item->extra != nullptr && item->extra->valueMap != nullptr;
}

// The row of an option in either sub-list of a value map (the keys with an orientation list
// keep a second one after the first list's end row); null when neither has it.
const ValueMap* FindOptionInAnyList(const SettingItem* item, uint64_t option) {
    const ValueMap* row = item->extra->valueMap;
    const bool twoLists = item->id == Key::rdmNUPType || item->id == Key::rdmDuplexType ||
                          item->id == Key::rdmPunchType || item->id == Key::rdmStapleType;
    for (int list = 0; list < (twoLists ? 2 : 1); ++list) {
        for (; row->option != 0; ++row) {
            if (row->option == option && row->option != VALUEMAP_NOT_OFFERED) {
                return row;
            }
        }
        ++row; // past the end row
    }
    return nullptr;
}

// The option value of a stored value; false when a mapped key does not offer it.
bool OptionOf(SettingsContext* ctx, const SettingItem* item, uint64_t stored, uint64_t* option) {
    if (!HasValueMap(item)) {
        *option = stored;
        return true;
    }
    *option = ItemMapToOption(ctx, item, stored);
    return !(*option == stored && !ItemIsStoredValueMapped(ctx, item, stored));
}

bool InOptionList(const DescItemNode* node, uint64_t option) {
    for (auto* o = static_cast<const DescOptionNode*>(node->valueData); o != nullptr; o = o->next) {
        if (o->value == option) {
            return true;
        }
    }
    return false;
}

bool NumericInRange(const DescItemNode* node, uint64_t value) {
    if (node == nullptr || node->valueData == nullptr) {
        return false;
    }
    NumericItemValue range;
    std::memcpy(&range, node->valueData, sizeof range);
    const auto v = static_cast<int32_t>(value);
    return range.minimum <= v && v <= range.maximum;
}

// Booleans take 0 and 1, Numeric items their range, every other non-choice type any value.
int CheckOtherType(uint16_t type, const DescItemNode* node, uint64_t value) {
    if (type == DESC_UI_BOOLEAN) {
        return value == 0 || value == 1 ? 1 : 0;
    }
    if (type == DESC_UI_NUMERIC) {
        return NumericInRange(node, value) ? 1 : 0;
    }
    return 1;
}

DWORD Flags(const SettingsContext* ctx) {
    return DmGetMergeFlags(ctx);
}

uint64_t Value(SettingsContext* ctx, unsigned key) {
    return ItemGetValue(ctx, key, nullptr);
}

// A switch key with a node that is neither excluded nor disabled, and switched on.
bool SwitchActive(SettingsContext* ctx, unsigned switchKey) {
    const DescItemNode* node = DescGetItem(switchKey, ctx);
    return node != nullptr && CondIsOptionExcluded(node, 0, ctx) == 0 &&
           CondIsOptionDisabled(node, 0, ctx) == 0 && Value(ctx, switchKey) != 0;
}

int NupTypeRule(SettingsContext* ctx, const DescItemNode* node, uint64_t value, uint64_t option) {
    if (!SwitchActive(ctx, Key::rdmFuncSelectNup)) {
        return 1;
    }
    const int m = static_cast<int>(Value(ctx, Key::rdmNUPPOSTKind));
    const int o = DmNupTypeKind(static_cast<unsigned>(value));
    const bool landscape = static_cast<SHORT>(Value(ctx, Key::dmOrientation)) != 1;
    const unsigned l = landscape ? 3 : 1;
    const bool excluded = CondIsOptionExcluded(node, static_cast<unsigned>(option), ctx) != 0;
    auto followKind = [&] {
        if (o != m) {
            if (o != 0) {
                ItemSetValue(ctx, Key::rdmNUPPOSTKind, static_cast<uint64_t>(o));
            }
            if (o == 1) {
                ItemSetValue(ctx, Key::rdmNUPType, l);
            }
        }
    };
    switch (m) {
    case 1:
        if (o != 1) {
            if (o != 0) {
                ItemSetValue(ctx, Key::rdmNUPPOSTKind, static_cast<uint64_t>(o));
            }
        } else if (excluded) {
            ItemSetValue(ctx, Key::rdmNUPType, l);
        }
        break;
    case 2:
    case 3:
    case 4:
    case 9:
        followKind();
        break;
    case 10:
    case 11:
        if (o != m) {
            followKind();
        } else if (excluded) {
            const unsigned fallback = m == 10 ? (landscape ? 163 : 161) : (landscape ? 130 : 129);
            ItemSetValue(ctx, Key::rdmNUPType, fallback);
        }
        break;
    default:
        break;
    }
    return 1;
}

int SwitchedKeyRule(SettingsContext* ctx, unsigned key, const DescItemNode* node, uint64_t option) {
    unsigned switchKey = 0;
    switch (key) {
    case 94:
        switchKey = 58;
        break;
    case 120:
        switchKey = 62;
        break;
    case 121:
        switchKey = 63;
        break;
    case 511:
        switchKey = 78;
        break;
    case 522:
        switchKey = 516;
        break;
    default:
        return -1;
    }
    return SwitchActive(ctx, switchKey) &&
                   CondIsOptionExcluded(node, static_cast<unsigned>(option), ctx) != 0
               ? 4
               : 1;
}

int RuleResult(SettingsContext* ctx, const DescItemNode* node, uint64_t option) {
    if (CondIsOptionExcluded(node, static_cast<unsigned>(option), ctx) != 0) {
        return 4;
    }
    if (CondIsOptionDisabled(node, static_cast<unsigned>(option), ctx) != 0) {
        return 5;
    }
    return 1;
}

int CheckNode(SettingItem* item, unsigned key, uint64_t value, SettingsContext* ctx,
              const DescItemNode* node) {
    const uint16_t type = node ? BaseType(node->uiType) : DESC_UI_PICKONE;
    if (IsChoice(type)) {
        uint64_t option = 0;
        if (!OptionOf(ctx, item, value, &option)) {
            return 0;
        }
        if (node == nullptr || node->valueData == nullptr) {
            return HasValueMap(item) && option != 0 ? 1 : 0;
        }
        if (!InOptionList(node, option)) {
            return 0;
        }
        if (key == Key::rdmNUPType) {
            return NupTypeRule(ctx, node, value, option);
        }
        int switched = SwitchedKeyRule(ctx, key, node, option);
        if (switched >= 0) {
            return switched;
        }
        if ((key == 133 || (key >= 961 && key <= 963)) && option >= 200 && option <= 215) {
            return 1;
        }
        return RuleResult(ctx, node, option);
    }
    return CheckOtherType(type, node, value);
}

// The lookups shared by the wrappers: 2 no item or no description name, 3 no usable node.
int Locate(unsigned key, SettingsContext* ctx, SettingItem** item, const DescItemNode** node) {
    *item = ctx ? ItemFind(ctx, key) : nullptr;
    if (*item == nullptr || !HasDescName(*item)) {
        return 2;
    }
    *node = DescGetItem(key, ctx);
    if (*node == nullptr || ((*node)->uiType & DESC_UI_TYPEUNKNOWN)) {
        return 3;
    }
    return 0;
}

// Key 37 stores 0-15 for a preset and 255 for none; option values 119-134 and 118.
void CorrectPreset(SettingsContext* ctx, uint64_t value) {
    uint64_t v = value;
    if (v >= 119 && v <= 134) {
        v -= 119;
    } else if (v == 118) {
        v = 255;
    }
    if (v <= 127 || (v & 0xFF) == 0xFF) {
        return;
    }
    ItemSetOptionById(ctx, Key::rdmPresetNo, 0);
}

} // namespace

namespace {

// The grade of a value against a description node.
int Grade(SettingItem* item, unsigned key, uint64_t value, SettingsContext* context,
          const DescItemNode* node) {
    if (context == nullptr) {
        return 0;
    }
    // Values that always stand: the user print macro 160 and the colour mode 255.
    if ((key == Key::rdmUserPrintMacro && value == 160) || (key == 134 && value == 255)) {
        return 1;
    }
    return CheckNode(item, key, value, context, node);
}

} // namespace

int DmCheckValue(SettingItem* item, unsigned key, uint64_t value, SettingsContext* context) {
    return Grade(item, key, value, context, DescGetItem(key, context));
}

int DmIsItemValueOffered(SettingItem* item, unsigned key, uint64_t value,
                         SettingsContext* context) {
    const DescItemNode* node = context ? DescGetItem(key, context) : nullptr;
    if (node == nullptr) {
        return 0;
    }
    const uint16_t type = BaseType(node->uiType);
    if (IsChoice(type)) {
        uint64_t option = 0;
        if (!OptionOf(context, item, value, &option) || node->valueData == nullptr ||
            !InOptionList(node, option)) {
            return 0;
        }
        return CondIsOptionExcluded(node, static_cast<unsigned>(option), context) == 0 ? 1 : 0;
    }
    return CheckOtherType(type, node, value);
}

int DmIsItemValueListed(SettingItem* item, unsigned key, uint64_t value, SettingsContext* context) {
    if (context == nullptr || item == nullptr) {
        return 0;
    }
    const DescItemNode* node = DescGetItem(key, context);
    if (node == nullptr || (node->uiType & DESC_UI_TYPEUNKNOWN)) {
        for (const KeyValueRow* row = ModelKeyValueTable(); row->key != 0; ++row) {
            if (row->key == key) {
                return ModelKeyAllowsValue(static_cast<WORD>(key), static_cast<LONG>(value)) ? 1
                                                                                             : 0;
            }
        }
        return 1;
    }
    const uint16_t type = BaseType(node->uiType);
    if (IsChoice(type)) {
        uint64_t option = 0;
        return OptionOf(context, item, value, &option) && node->valueData != nullptr &&
                       InOptionList(node, option)
                   ? 1
                   : 0;
    }
    return CheckOtherType(type, node, value);
}

int DmIsKeyValueValid(unsigned key, uint64_t value, SettingsContext* context) {
    SettingItem* item = nullptr;
    const DescItemNode* node = nullptr;
    if (int r = Locate(key, context, &item, &node)) {
        return r;
    }
    const int r = Grade(item, key, value, context, node);
    return r == 1 || r == 5 ? 1 : 0;
}

int DmIsKeyValueOffered(unsigned key, uint64_t value, SettingsContext* context) {
    SettingItem* item = nullptr;
    const DescItemNode* node = nullptr;
    if (int r = Locate(key, context, &item, &node)) {
        return r;
    }
    return DmIsItemValueOffered(item, key, value, context);
}

int DmSetItemDefault(SettingsContext* context, SettingItem* item) {
    if (context == nullptr || item == nullptr) {
        return 0;
    }
    const auto option =
        static_cast<uint64_t>(DescGetItemDefault(static_cast<unsigned>(item->id), context));
    // A default option of the other orientation's list (a portrait binding while the page is
    // landscape) is stored by its value, not by its option number.
    const uint64_t stored = ItemMapFromOption(context, item, option);
    if (HasValueMap(item) && stored == option && !ItemIsStoredValueMapped(context, item, stored)) {
        if (const ValueMap* row = FindOptionInAnyList(item, option)) {
            return ItemWrite(context, item, row->stored);
        }
    }
    return ItemSetOption(context, item, option);
}

namespace {

// A choice whose description default the rules exclude too (the covers' bypass tray once the
// printer has none) takes the first option its list offers, so that what is stored is what the
// list can show; the default stays when no option is offered.
void TakeOfferedIfDefaultExcluded(SettingItem* item, unsigned key, SettingsContext* context,
                                  const DescItemNode* node) {
    if (!IsChoice(BaseType(node->uiType)) ||
        Grade(item, key, ItemReadCurrent(context, item), context, node) != 4) {
        return;
    }
    for (auto* o = static_cast<const DescOptionNode*>(node->valueData); o != nullptr; o = o->next) {
        if (RuleResult(context, node, o->value) == 1) {
            ItemSetOption(context, item, o->value);
            return;
        }
    }
}

// DmValidateKey once the key's item and node are found.
int ValidateLocated(SettingItem* item, unsigned key, uint64_t value, SettingsContext* context,
                    const DescItemNode* node) {
    const int r = Grade(item, key, value, context, node);
    if (r == 1 || r == 5) {
        return 1;
    }
    if (key == Key::rdmPresetNo) {
        CorrectPreset(context, value);
        return 1;
    }
    const DWORD flags = Flags(context);
    if (r == 4 && (flags & kDmMergeKeepExcluded)) {
        return 1;
    }
    if (flags & kDmMergeStoreBack) {
        DmClampScaleKey(context, item, key, value);
    } else {
        DmSetItemDefault(context, item);
    }
    TakeOfferedIfDefaultExcluded(item, key, context, node);
    return 1;
}

} // namespace

int DmValidateKey(unsigned key, uint64_t value, SettingsContext* context) {
    SettingItem* item = nullptr;
    const DescItemNode* node = nullptr;
    if (int r = Locate(key, context, &item, &node)) {
        return r;
    }
    return ValidateLocated(item, key, value, context, node);
}

int DmValidateCurrentValue(unsigned key, SettingsContext* context, SettingItem** item) {
    const DescItemNode* node = nullptr;
    if (int r = Locate(key, context, item, &node)) {
        return r;
    }
    return ValidateLocated(*item, key, ItemReadCurrent(context, *item), context, node);
}

int DmValidateKeyOffered(unsigned key, uint64_t value, SettingsContext* context) {
    SettingItem* item = nullptr;
    const DescItemNode* node = nullptr;
    if (int r = Locate(key, context, &item, &node)) {
        return r;
    }
    if (DmIsItemValueOffered(item, key, value, context) == 1) {
        return 1;
    }
    if (HasValueMap(item) && (node->uiType & DESC_UI_OPTION_LIST)) {
        return ItemIsStoredValueMapped(context, item, value) ? 1 : 0;
    }
    if (key == Key::rdmPresetNo) {
        CorrectPreset(context, value);
    } else {
        DmSetItemDefault(context, item);
    }
    return 1;
}

void DmClampScaleKey(SettingsContext* context, SettingItem* item, unsigned key, uint64_t value) {
    const DescItemNode* node = DescGetItem(key, context);
    if ((key == Key::rdmScaleH || key == Key::rdmScaleV) && node != nullptr &&
        BaseType(node->uiType) == DESC_UI_NUMERIC && node->valueData != nullptr) {
        NumericItemValue range;
        std::memcpy(&range, node->valueData, sizeof range);
        const auto v = static_cast<int32_t>(value);
        if (v < range.minimum) {
            ItemWrite(context, item, static_cast<uint64_t>(static_cast<int64_t>(range.minimum)));
            return;
        }
        if (v > range.maximum) {
            ItemWrite(context, item, static_cast<uint64_t>(static_cast<int64_t>(range.maximum)));
            return;
        }
    }
    DmSetItemDefault(context, item);
}

int DmRefreshAllNodes(SettingsContext* context) {
    if (context == nullptr || context->itemTable == nullptr) {
        return 0;
    }
    const int count = context->itemTable->count;
    for (int i = 0; i < count; ++i) {
        const DescItemNode* node =
            DescGetItem(static_cast<unsigned>(context->itemTable->items[i].id), context);
        if (node != nullptr) {
            CondRunItemTransact(node, context);
        }
    }
    return count;
}

int DmRefreshNode(SettingsContext* context, unsigned key) {
    const DescItemNode* node = context ? DescGetItem(key, context) : nullptr;
    if (node == nullptr) {
        return 0;
    }
    CondRunItemTransact(node, context);
    return 1;
}

int DmNupTypeKind(unsigned value) {
    switch (value) {
    case 1:
    case 2:
    case 3:
        return 1;
    case 33:
    case 34:
    case 37:
    case 38:
        return 2;
    case 65:
    case 66:
    case 69:
    case 70:
        return 3;
    case 97:
    case 98:
    case 101:
    case 102:
        return 4;
    case 129:
    case 130:
        return 11;
    case 161:
    case 162:
    case 163:
    case 164:
        return 10;
    case 32769:
    case 32770:
    case 32771:
        return 9;
    default:
        return 0;
    }
}

LONG DmGetWatermarkId(SettingsContext* context) {
    if (context == nullptr || ItemGetValue(context, Key::rdmFuncSelectWaterMark, nullptr) == 0) {
        return -1;
    }
    return static_cast<LONG>(ItemGetValue(context, Key::rdmWmID, nullptr));
}

LONG DmGetUserMacroIndex(SettingsContext* context) {
    if (context == nullptr || ItemGetValue(context, Key::rdmUseUserMacro, nullptr) != 1) {
        return -1;
    }
    return static_cast<LONG>(ItemGetOptionById(context, Key::rdmUserPrintMacro, nullptr)) - 135;
}

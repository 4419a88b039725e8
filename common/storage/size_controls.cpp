// Display-unit ranges of the custom-size controls and the inch size clamped into them.
#include "common/storage/size_controls.h"

#include "common/catalogue/settings_context.h"
#include "common/catalogue/item_def.h"
#include "common/rules/desc_query.h"
#include "common/settings/item_values.h"
#include "common/catalogue/key_ids.h"
#include "common/settings/units.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned kPageCustomSizeInput = 1041; // the custom-size input page

// The numeric range in dots of the description item bound to a control; false without one.
bool ControlNodeRange(SettingsContext* context, const GroupMember* member, DWORD* low,
                      DWORD* high) {
    // The control leads to its setting by symbol, and the setting's id leads to the description
    // item.
    const SettingItem* item = ItemFindBySymbol(context, static_cast<unsigned>(member->symbolId));
    const DescItemNode* node =
        item != nullptr ? DescGetItem(static_cast<unsigned>(item->id), context) : nullptr;
    // Only the low 12 bits of uiType are compared; the higher bits do not affect the test.
    if (node == nullptr || (node->uiType & 0x0FFF) != DESC_UI_NUMERIC ||
        node->valueData == nullptr) {
        // The outputs stay untouched here, which lets ClampSide rely on the defaults it set
        // beforehand.
        return false;
    }
    // Negative limits are raised to 0 before the cast, since -1 would otherwise turn into
    // 4294967295.
    NumericItemValue range;
    std::memcpy(&range, node->valueData, sizeof range);
    *low = static_cast<DWORD>(std::max<int32_t>(range.minimum, 0));
    *high = static_cast<DWORD>(std::max<int32_t>(range.maximum, 0));
    return true;
}

// A custom side in display units, moved into the control's range when the stored dots lie
// within the control item's own range.
DWORD ClampSide(SettingsContext* context, const GroupMember* control, unsigned dotsKey) {
    const auto dots = static_cast<DWORD>(ItemGetValue(context, dotsKey, nullptr));
    DWORD shown = ItemDotsToDisplayUnit(context, 0, static_cast<LONG>(dots));
    // The defaults for the item's own range admit every dot value, so a control with only
    // custom-size limits is still clamped.
    DWORD low = 0, high = 0, nodeLow = 0, nodeHigh = UINT32_MAX;
    if (!ItemGetNodeRangeInDisplayUnit(context, control, &low, &high)) {
        return shown;
    }
    // The result may be ignored: on failure the wide defaults remain.
    ControlNodeRange(context, control, &nodeLow, &nodeHigh);
    // With a display maximum of 50, a shown 51 becomes 50 if the dots are within the item's
    // maximum. Dots above that maximum keep their shown value, so an oversized stored size is not
    // hidden.
    if (dots <= nodeHigh && shown > high) {
        shown = high;
    }
    // The same rule at the lower end: dots below the item's minimum are shown as they are.
    if (dots >= nodeLow && shown < low) {
        shown = low;
    }
    return shown;
}

} // namespace

// Both outputs are written only on TRUE.
BOOL ItemGetNodeRangeInDisplayUnit(SettingsContext* context, const GroupMember* member,
                                   DWORD* outMin, DWORD* outMax) {
    if (context == nullptr || member == nullptr) {
        return FALSE;
    }
    DWORD low = 0;
    DWORD high = 0;
    // The custom-size limits are asked first and take the high output before the low one, the
    // reverse of ControlNodeRange.
    if (!ExtGetFreeSizeControlLimits(context, member, &high, &low) &&
        !ControlNodeRange(context, member, &low, &high)) {
        return FALSE;
    }
    ItemLimitsToUser(ItemDisplayUnit(context), low, high, outMin, outMax);
    return TRUE;
}

void ExtClampInchPaperSize(SettingsContext* context) {
    const OptionGroup* page = context ? ItemFindGroup(context, kPageCustomSizeInput) : nullptr;
    const GroupMember* length = ExtFindSizeControl(context, page, 1);
    const GroupMember* width = ExtFindSizeControl(context, page, 0);
    // Both controls are needed; one side is never adjusted alone.
    if (length == nullptr || width == nullptr) {
        return;
    }
    const uint64_t oldLength = ItemGetValue(context, Key::rdmPaperINCHLength, nullptr);
    const uint64_t oldWidth = ItemGetValue(context, Key::rdmPaperINCHWidth, nullptr);
    // Both sides are worked out before either is stored, so the width does not depend on a length
    // just written.
    const DWORD l = ClampSide(context, length, Key::rdmPaperFreeSizeLength);
    const DWORD w = ClampSide(context, width, Key::rdmPaperFreeSizeWidth);
    // An unchanged side is not written again.
    if (l != oldLength) {
        ItemSetValue(context, Key::rdmPaperINCHLength, l);
    }
    if (w != oldWidth) {
        ItemSetValue(context, Key::rdmPaperINCHWidth, w);
    }
}

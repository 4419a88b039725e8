// Display-unit ranges of the size controls, the inch size clamped into them, and the paper keys
// derived from the paper size.
#include "common/catalogue/settings_context.h"
#include "common/catalogue/item_def.h"
#include "common/rules/desc_query.h"
#include "common/storage/paper_geometry.h"
#include "common/settings/item_values.h"
#include "common/catalogue/key_ids.h"
#include "common/settings/units.h"
#include "common/storage/user_lists.h"
#include "common/storage/unit_settings.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr LONG kOutPaperSame = 1024;     // output paper = the document's paper
constexpr LONG kOutPaperAutoLast = 1028; // 1025-1028: automatic output sizes
constexpr LONG kFirstFreeSizeSlot = 384; // 384-393: the custom-size slots
constexpr LONG kLastFreeSizeSlot = 393;
constexpr unsigned kPageCustomSizeInput = 1041; // the custom-size input page

LONG Value(const SettingsContext* ctx, unsigned key) {
    return static_cast<LONG>(ItemGetValue(ctx, key, nullptr));
}
LONG Option(const SettingsContext* ctx, unsigned key) {
    return static_cast<LONG>(ItemGetOptionById(ctx, key, nullptr));
}

bool IsAutoOutPaper(LONG v) {
    return v > kOutPaperSame && v <= kOutPaperAutoLast;
}

void LoadFreeSizeSlotOf(SettingsContext* context, unsigned key) {
    const LONG paper = Value(context, key);
    if (paper >= kFirstFreeSizeSlot && paper <= kLastFreeSizeSlot) {
        ListLoadFreeSize(context, static_cast<int>(paper - kFirstFreeSizeSlot));
    }
}

} // namespace

namespace {

// The numeric range in dots of the description item bound to a control; false without one.
bool ControlNodeRange(SettingsContext* context, const GroupMember* member, DWORD* low,
                      DWORD* high) {
    const SettingItem* item = ItemFindBySymbol(context, static_cast<unsigned>(member->symbolId));
    const DescItemNode* node =
        item != nullptr ? DescGetItem(static_cast<unsigned>(item->id), context) : nullptr;
    if (node == nullptr || (node->uiType & 0x0FFF) != DESC_UI_NUMERIC ||
        node->valueData == nullptr) {
        return false;
    }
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
    DWORD low = 0, high = 0, nodeLow = 0, nodeHigh = UINT32_MAX;
    if (!ItemGetNodeRangeInDisplayUnit(context, control, &low, &high)) {
        return shown;
    }
    ControlNodeRange(context, control, &nodeLow, &nodeHigh);
    if (dots <= nodeHigh && shown > high) {
        shown = high;
    }
    if (dots >= nodeLow && shown < low) {
        shown = low;
    }
    return shown;
}

} // namespace

BOOL ItemGetNodeRangeInDisplayUnit(SettingsContext* context, const GroupMember* member,
                                   DWORD* outMin, DWORD* outMax) {
    if (context == nullptr || member == nullptr) {
        return FALSE;
    }
    DWORD low = 0;
    DWORD high = 0;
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
    if (length == nullptr || width == nullptr) {
        return;
    }
    const uint64_t oldLength = ItemGetValue(context, Key::rdmPaperINCHLength, nullptr);
    const uint64_t oldWidth = ItemGetValue(context, Key::rdmPaperINCHWidth, nullptr);
    const DWORD l = ClampSide(context, length, Key::rdmPaperFreeSizeLength);
    const DWORD w = ClampSide(context, width, Key::rdmPaperFreeSizeWidth);
    if (l != oldLength) {
        ItemSetValue(context, Key::rdmPaperINCHLength, l);
    }
    if (w != oldWidth) {
        ItemSetValue(context, Key::rdmPaperINCHWidth, w);
    }
}

void ItemDeriveSizeKeys(SettingsContext* context, int mode) {
    if (context == nullptr || context->devmode == nullptr) {
        return;
    }
    switch (mode) {
    case 1: {
        DmSetSrcPaperOriented(Value(context, Key::dmPaperSize), Key::dmPaperSize, context,
                              context->devmode);
        const LONG out = Value(context, Key::rdmOutPaperSize);
        DmSetDstPaper(IsAutoOutPaper(out) ? ItemGetDefaultPaper(context) : out,
                      Key::rdmOutPaperSize, context, context->devmode);
        const bool fitScale =
            Value(context, Key::rdmFuncSelectScale) == 1 && Value(context, Key::rdmScaleType) == 2;
        if (IsAutoOutPaper(out) || fitScale) {
            const LONG ratio =
                std::min(ItemScaleRatio(Option(context, Key::rdmDstPaperWidthDot), 100,
                                        Option(context, Key::rdmSrcPaperWidthDot)),
                         ItemScaleRatio(Option(context, Key::rdmDstPaperLengthDot), 100,
                                        Option(context, Key::rdmSrcPaperLengthDot)));
            ItemSetOptionById(context, Key::rdmScaleH, static_cast<uint64_t>(ratio));
            ItemSetOptionById(context, Key::rdmScaleV, static_cast<uint64_t>(ratio));
        } else if (out == kOutPaperSame && Value(context, Key::rdmFuncSelectScale) == 0) {
            ItemSetValue(context, Key::rdmScaleH, 100);
            ItemSetValue(context, Key::rdmScaleV, 100);
        }
        break;
    }
    case 3:
        LoadFreeSizeSlotOf(context, Key::dmPaperSize);
        break;
    case 4:
        LoadFreeSizeSlotOf(context, Key::rdmOutPaperSize);
        break;
    default:
        break;
    }
}

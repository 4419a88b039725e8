// Units, derived paper values and size keys, character-set keys and region codes over a
// context's settings.
#include "common/catalogue/settings_context.h"
#include "common/settings/context_state.h"
#include "common/catalogue/item_def.h"
#include "common/rules/desc_query.h"
#include "common/storage/paper_geometry.h"
#include "common/settings/item_values.h"
#include "common/settings/module_seam.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/model_tables.h"
#include "common/settings/units.h"
#include "common/storage/user_lists.h"
#include "win/wintext.h"

#include <algorithm>
#include <cstring>

namespace {

enum : unsigned {
    kKeyPaperSize = 8,
    kKeySrcPaperLengthDot = 40,
    kKeySrcPaperWidthDot = 41,
    kKeyOutPaperSize = 46,
    kKeyDstPaperLengthDot = 47,
    kKeyDstPaperWidthDot = 48,
    kKeyFuncSelectScale = 55,
    kKeyScaleTypeSel = 87,
    kKeyScaleHorizontal = 89,
    kKeyScaleVertical = 90,
    kKeyLanguageId = 169,
    kKeyDspUnit = 171,
    kKeyLocaleId = 172,
    kKeyPrnMethod = 209,
    kKeyDriverType = 242,
    kKeyFrontFunc = 348,
    kKeyHiddenFunc16 = 365,
    kKeyA4Fit = 383,
    kKeyAuthUserNameCharSet = 613,
    kKeyAuthPasswordCharSet = 614,
    kKeyFreeSizeWidth = 916,
    kKeyFreeSizeLength = 917,
};

constexpr LONG kPaperCustom = 256;
constexpr LONG kPaperLetter = 1;
constexpr LONG kPaperTabloid = 3;
constexpr LONG kPaperA3 = 8;
constexpr LONG kPaperA4 = 9;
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

BOOL ItemIsMetricUnit(const SettingsContext* context) {
    return Value(context, kKeyDspUnit) == 0;
}

BOOL ItemIsInchCustomPaper(const SettingsContext* context) {
    return Value(context, kKeyDspUnit) != 0 && Value(context, kKeyPaperSize) == kPaperCustom;
}

int ItemDisplayUnit(const SettingsContext* context) {
    return ItemIsMetricUnit(context) ? kUnitMetric : kUnitInch;
}

DWORD ItemDotsToDisplayUnit(const SettingsContext* context, unsigned key, LONG dots) {
    if (key != 0) {
        dots = static_cast<LONG>(ItemGetOptionById(context, key, nullptr));
    }
    if (dots < 0) {
        return 0;
    }
    return ItemDotsToUser(ItemDisplayUnit(context), static_cast<DWORD>(dots), kSettingsDpi);
}

DWORD ItemDisplayUnitToDots(SettingsContext* context, unsigned key, LONG length) {
    if (length < 0) {
        return 0;
    }
    const DWORD dots =
        ItemUserToDots(ItemDisplayUnit(context), static_cast<DWORD>(length), kSettingsDpi);
    if (key != 0) {
        ItemSetOptionById(context, key, dots);
    }
    return dots;
}

BOOL ItemGetCustomSizeLimits(const SettingsContext* context, unsigned key, DWORD* outMin,
                             DWORD* outMax) {
    int minSlot = 0;
    if (key == kKeyFreeSizeWidth) {
        minSlot = kModelFreeWidthMin;
    } else if (key == kKeyFreeSizeLength) {
        minSlot = kModelFreeLengthMin;
    } else {
        return FALSE;
    }
    const ModelRecord* model = context->model != nullptr ? context->model : ModelTemplateRecord();
    ItemLimitsToUser(ItemDisplayUnit(context), static_cast<DWORD>(ModelSlotNumber(model, minSlot)),
                     static_cast<DWORD>(ModelSlotNumber(model, minSlot + 1)), outMin, outMax);
    return TRUE;
}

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

BOOL ItemIsLetterRegion(const SettingsContext* context) {
    const bool letter = Value(context, kKeyDriverType) != 0 && Value(context, kKeyLocaleId) != 0;
    const bool inverted = Value(context, kKeyHiddenFunc16) == 1;
    return letter != inverted;
}

LONG ItemGetDefaultPaper(const SettingsContext* context) {
    // The modules choose the size class (event 54); when none answers, the small size.
    ModValueEvent small{0};
    const bool answered =
        CtxNotifyModules(const_cast<SettingsContext*>(context), kModEventSmallPaper, &small) != 0;
    const bool smallSize = !answered || small.value != 0;
    if (ItemIsLetterRegion(context)) {
        return smallSize ? kPaperLetter : kPaperTabloid;
    }
    return smallSize ? kPaperA4 : kPaperA3;
}

BOOL ItemUseDefaultPaperFit(const SettingsContext* context) {
    if ((Value(context, kKeyFrontFunc) & 0x8) == 0 || Value(context, kKeyA4Fit) == 0) {
        return FALSE;
    }
    const LONG out = Value(context, kKeyOutPaperSize);
    if (out < kOutPaperSame || out > kOutPaperAutoLast) {
        return FALSE;
    }
    const LONG method = Value(context, kKeyPrnMethod);
    if (method == 5 || method == 7) {
        return FALSE;
    }
    if (Value(context, kKeyFuncSelectScale) != 0 && Value(context, kKeyScaleTypeSel) != 2) {
        return FALSE;
    }
    const LONG paper = Value(context, kKeyPaperSize);
    if (ItemGetDefaultPaper(context) != paper) {
        return ModelIsOutPaperListed(context, paper);
    }
    return FALSE;
}

BOOL ModelIsOutPaperListed(const SettingsContext* context, LONG paper) {
    return ModelIsOutPaperListedFor(ModelOutPaperList(), ItemGetDefaultPaper(context), paper);
}

LONG ItemGetOutputPaperSize(const SettingsContext* context) {
    const LONG out = Value(context, kKeyOutPaperSize);
    if (out == kOutPaperSame && !ItemUseDefaultPaperFit(context)) {
        return Value(context, kKeyPaperSize);
    }
    if (out == kOutPaperSame || IsAutoOutPaper(out)) {
        return ItemGetDefaultPaper(context);
    }
    return out;
}

int ItemGetCharsetCode() {
    CHARSETINFO info{};
    // The source is the code page itself, passed in place of a pointer as the call expects.
    const uintptr_t codePage = GetACP();
    if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(codePage), &info, TCI_SRCCODEPAGE)) {
        return 0;
    }
    return ItemCharsetCodeOf(static_cast<int>(info.ciCharset));
}

void ItemSetCharsetKey(SettingsContext* context, unsigned key) {
    ItemSetValue(context, key, static_cast<uint64_t>(ItemGetCharsetCode()));
}

void ItemSetCharsetKeys(SettingsContext* context, DWORD flags) {
    if ((flags & 1) != 0) {
        ItemSetCharsetKey(context, kKeyAuthUserNameCharSet);
    }
    if ((flags & 2) != 0) {
        ItemSetCharsetKey(context, kKeyAuthPasswordCharSet);
    }
}

BOOL ItemIsValidTextChar(WCHAR ch, int type) {
    return ItemIsValidTextCharIn(ch, type, CtxTestFeatureBit(2) != 0);
}

const WCHAR* ItemGetRegionCode(const SettingsContext* context) {
    return ItemRegionCodeOfId(static_cast<unsigned>(Value(context, kKeyLanguageId)));
}

BOOL ItemIsEuropeanRegion(const SettingsContext* context) {
    return ItemIsEuropeanRegionId(static_cast<unsigned>(Value(context, kKeyLanguageId)));
}

void ItemDeriveSizeKeys(SettingsContext* context, int mode) {
    if (context == nullptr || context->devmode == nullptr) {
        return;
    }
    switch (mode) {
    case 1: {
        DmSetSrcPaperOriented(Value(context, kKeyPaperSize), kKeyPaperSize, context,
                              context->devmode);
        const LONG out = Value(context, kKeyOutPaperSize);
        DmSetDstPaper(IsAutoOutPaper(out) ? ItemGetDefaultPaper(context) : out, kKeyOutPaperSize,
                      context, context->devmode);
        const bool fitScale =
            Value(context, kKeyFuncSelectScale) == 1 && Value(context, kKeyScaleTypeSel) == 2;
        if (IsAutoOutPaper(out) || fitScale) {
            const LONG ratio = std::min(ItemScaleRatio(Option(context, kKeyDstPaperWidthDot), 100,
                                                       Option(context, kKeySrcPaperWidthDot)),
                                        ItemScaleRatio(Option(context, kKeyDstPaperLengthDot), 100,
                                                       Option(context, kKeySrcPaperLengthDot)));
            ItemSetOptionById(context, kKeyScaleHorizontal, static_cast<uint64_t>(ratio));
            ItemSetOptionById(context, kKeyScaleVertical, static_cast<uint64_t>(ratio));
        } else if (out == kOutPaperSame && Value(context, kKeyFuncSelectScale) == 0) {
            ItemSetValue(context, kKeyScaleHorizontal, 100);
            ItemSetValue(context, kKeyScaleVertical, 100);
        }
        break;
    }
    case 3:
        LoadFreeSizeSlotOf(context, kKeyPaperSize);
        break;
    case 4:
        LoadFreeSizeSlotOf(context, kKeyOutPaperSize);
        break;
    default:
        break;
    }
}

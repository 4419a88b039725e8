// Re-derivation of the paper-size dependent keys after a paper or scale change, and the
// collation test of the model data.
#include "common/settings/context.h"
#include "common/settings/devmode_sync.h"
#include "common/settings/item_values.h"
#include "common/settings/model_tables.h"
#include "common/settings/units.h"
#include "common/storage/settings_file.h"

#include <algorithm>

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
};
constexpr LONG kOutPaperSame = 1024;
constexpr LONG kFirstFreeSizeSlot = 384;
constexpr LONG kLastFreeSizeSlot = 393;

LONG Value(const SettingsContext* ctx, unsigned key) {
    return static_cast<LONG>(ItemGetValue(ctx, key, nullptr));
}
LONG Option(const SettingsContext* ctx, unsigned key) {
    return static_cast<LONG>(ItemGetOptionById(ctx, key, nullptr));
}
// True for 1025 to 1028. The value 1024 is left out because it means the same paper as the source
// and has its own branch in ItemDeriveSizeKeys.
bool IsAutoOutPaper(LONG v) {
    return v > kOutPaperSame && v <= kOutPaperSame + 4;
}

// Values 384 to 393 become slot indexes 0 to 9, so 386 loads slot 2. Any other paper leaves
// everything as it is.
void LoadFreeSizeSlotOf(SettingsContext* context, unsigned key) {
    const LONG paper = Value(context, key);
    if (paper >= kFirstFreeSizeSlot && paper <= kLastFreeSizeSlot) {
        ListLoadFreeSize(context, static_cast<int>(paper - kFirstFreeSizeSlot));
    }
}

} // namespace

// Mode 1 sets both papers again and then the scale; modes 3 and 4 load the custom-size slot chosen
// as source or output paper. Other modes, a null context or a missing devmode change nothing.
void ItemDeriveSizeKeys(SettingsContext* context, int mode) {
    if (context == nullptr || context->devmode == nullptr) {
        return;
    }
    switch (mode) {
    case 1: {
        DmSetSrcPaperOriented(Value(context, kKeyPaperSize), kKeyPaperSize, context,
                              context->devmode);
        const LONG out = Value(context, kKeyOutPaperSize);
        // An automatic output value names no paper of its own, so the default paper is passed in
        // its place. Both papers are set before the ratio below, which is computed from their dot
        // sizes.
        DmSetDstPaper(IsAutoOutPaper(out) ? ItemGetDefaultPaper(context) : out, kKeyOutPaperSize,
                      context, context->devmode);
        const bool fitScale =
            Value(context, kKeyFuncSelectScale) == 1 && Value(context, kKeyScaleTypeSel) == 2;
        if (IsAutoOutPaper(out) || fitScale) {
            // The smaller ratio goes to both directions, which keeps the proportions and lets the
            // page fit both ways. With a width ratio of 70 and a length ratio of 50, both scale
            // keys get 50.
            const LONG ratio = std::min(ItemScaleRatio(Option(context, kKeyDstPaperWidthDot), 100,
                                                       Option(context, kKeySrcPaperWidthDot)),
                                        ItemScaleRatio(Option(context, kKeyDstPaperLengthDot), 100,
                                                       Option(context, kKeySrcPaperLengthDot)));
            ItemSetOptionById(context, kKeyScaleHorizontal, static_cast<uint64_t>(ratio));
            ItemSetOptionById(context, kKeyScaleVertical, static_cast<uint64_t>(ratio));
        } else if (out == kOutPaperSame && Value(context, kKeyFuncSelectScale) == 0) {
            // Same-size output with scaling off goes back to 100 percent, so no earlier fitted
            // ratio lingers. In the remaining cases the stored scale is left alone.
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

BOOL ItemIsCollateAvailable(SettingsContext* context) {
    return DmIsCollateAvailable(context);
}

// The paper keys derived from the paper size.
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

LONG Value(const SettingsContext* ctx, unsigned key) {
    return static_cast<LONG>(ItemGetValue(ctx, key, nullptr));
}
LONG Option(const SettingsContext* ctx, unsigned key) {
    return static_cast<LONG>(ItemGetOptionById(ctx, key, nullptr));
}

// The lower bound is exclusive: 1024 names the document's own paper and gives false, 1025 and 1028
// give true, 1029 gives false.
bool IsAutoOutPaper(LONG v) {
    return v > kOutPaperSame && v <= kOutPaperAutoLast;
}

void LoadFreeSizeSlotOf(SettingsContext* context, unsigned key) {
    const LONG paper = Value(context, key);
    // The slot index counts from 0: paper 384 loads slot 0 and 393 loads slot 9. Another paper
    // size loads nothing.
    if (paper >= kFirstFreeSizeSlot && paper <= kLastFreeSizeSlot) {
        ListLoadFreeSize(context, static_cast<int>(paper - kFirstFreeSizeSlot));
    }
}

} // namespace

void ItemDeriveSizeKeys(SettingsContext* context, int mode) {
    // Modes 3 and 4 do not pass the devmode on, but a context without one is left alone in those
    // modes too.
    if (context == nullptr || context->devmode == nullptr) {
        return;
    }
    switch (mode) {
    case 1: {
        // Both papers are set before the scale is worked out, because the ratio below reads the
        // widths and lengths of both.
        DmSetSrcPaperOriented(Value(context, Key::dmPaperSize), Key::dmPaperSize, context,
                              context->devmode);
        const LONG out = Value(context, Key::rdmOutPaperSize);
        // An automatic size such as 1026 is replaced by the default paper; 1024 and ordinary sizes
        // are passed on as they are. The later tests still use the original value in `out`.
        DmSetDstPaper(IsAutoOutPaper(out) ? ItemGetDefaultPaper(context) : out,
                      Key::rdmOutPaperSize, context, context->devmode);
        const bool fitScale =
            Value(context, Key::rdmFuncSelectScale) == 1 && Value(context, Key::rdmScaleType) == 2;
        if (IsAutoOutPaper(out) || fitScale) {
            // The smaller of the width and length ratios is taken so that the page fits in both
            // directions: ratios of 70 and 80 give 70. Storing it for both axes keeps the
            // proportions.
            const LONG ratio =
                std::min(ItemScaleRatio(Option(context, Key::rdmDstPaperWidthDot), 100,
                                        Option(context, Key::rdmSrcPaperWidthDot)),
                         ItemScaleRatio(Option(context, Key::rdmDstPaperLengthDot), 100,
                                        Option(context, Key::rdmSrcPaperLengthDot)));
            ItemSetOptionById(context, Key::rdmScaleH, static_cast<uint64_t>(ratio));
            ItemSetOptionById(context, Key::rdmScaleV, static_cast<uint64_t>(ratio));
        } else if (out == kOutPaperSame && Value(context, Key::rdmFuncSelectScale) == 0) {
            // The scale returns to 100 only for the same paper with scaling off. In the remaining
            // cases, such as an ordinary output size with another scale type, the stored scale is
            // kept.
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

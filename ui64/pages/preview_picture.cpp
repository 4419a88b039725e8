// The preview pictures of the pages (paper, finishing, colour sample): the bitmaps of a
// setting's options layered in one batch, the first one colour-adjusted when the control says
// so, stretched into the control or drawn into a given place of another control.
#include "ui64/pages/ui_drawing.h"

#include "common/catalogue/model_tables.h"
#include "common/rules/cond_eval.h"
#include "common/rules/model_lookups.h"
#include "common/settings/item_values.h"
#include "common/settings/module_seam.h"

#include <algorithm>

namespace {

constexpr unsigned kEventProportion = 7, kEventDrawnInto = 29;
constexpr int32_t kNoAnswer = 0xFFFF;

// The paper pictures whose proportions the modules are told.
constexpr uint16_t kPortrait[] = {6001, 6004, 6005, 6008, 6009, 6011, 6013, 6016,
                                  6017, 6019, 6021, 6023, 6025, 6027, 6029, 6031,
                                  6033, 6037, 6040, 6043, 6046, 7414, 0};
constexpr uint16_t kLandscape[] = {6002, 6003, 6006, 6007, 6010, 6012, 6014, 6015, 6018,
                                   6020, 6022, 6024, 6026, 6028, 6030, 6032, 6034, 6035,
                                   6036, 6038, 6039, 6041, 6042, 6044, 6045, 7415, 0};

bool Listed(const uint16_t* list, uint16_t value) {
    for (; *list; ++list)
        if (*list == value)
            return true;
    return false;
}

// The values of the six keys of a type-1 record, 50 neutral.
void ReadAdjustments(SettingsContext* ctx, const void* record, int32_t* values) {
    for (int i = 0; i < 6; ++i) {
        const uint16_t key = CtlAdjustmentKey(record, i);
        SettingItem* item = key ? ItemFind(ctx, key) : nullptr;
        values[i] = static_cast<int32_t>(item ? ItemGetOption(ctx, item) : 0) + 50;
    }
}

} // namespace

void CtlPaintPreviewPicture(SettingsContext* ctx, OptionGroup* group, GroupMember* m, HDC target,
                            const RECT* rect) {
    if (!ctx || !ctx->work || !m)
        return;
    PageControlState* controls = UiControls(ctx);
    const COLORREF background = controls->pictureBackground;
    const auto* node = static_cast<const DescItemNode*>(m->node);
    const unsigned uiType = node ? node->uiType & 0xFF : 0;
    if ((uiType != 1 && uiType != 2) || !node->valueData || (!target && !m->window))
        return;
    const bool singleChoice = uiType == 1;
    const uint64_t single =
        singleChoice && m->buddyId == 0 && m->item ? ItemGetOption(ctx, m->item) : 0;
    DWORD flags = 0;
    if (const void* record = CtlOptionListOfType(m, 1)) {
        ReadAdjustments(ctx, record, controls->colourValues);
        flags |= kGfxNaturalSize;
    }
    if (target)
        controls->targetDc = target;
    else if (CtlOptionListOfType(m, 8))
        controls->pictureBackground = 0xFFFFFF;
    // The rectangle the modules are told of: the given one from the origin, or the control's.
    RECT told{};
    if (target && rect)
        told = RECT{0, 0, rect->right, rect->bottom};
    else if (m->window)
        GetClientRect(m->window, &told);
    GfxBeginBatch(ctx);
    bool drawn = false, proportionTold = false;
    for (auto* o = static_cast<DescOptionNode*>(node->valueData); o; o = ItemNextChoice(node, o)) {
        const void* rows = nullptr;
        const uint16_t value = CondOptionValue(node, o, &rows);
        if (value == 0)
            break;
        if (single != 0 && value != single)
            continue;
        ModTonerEvent toner{m, static_cast<int16_t>(value), kNoAnswer};
        CtxNotifyModules(ctx, kModEventTonerDensity, &toner);
        if (toner.answer != kNoAnswer) {
            std::fill(controls->colourValues, controls->colourValues + 6, 50);
            controls->colourValues[0] = toner.answer + 50;
            flags |= kGfxNaturalSize;
            controls->colourAdjusted = 1;
        }
        const bool offered = !(rows && CondIsOptionExcluded(node, value, ctx));
        if (offered) {
            const DWORD layer = drawn ? kGfxKeepBackground : flags;
            if (target)
                GfxDrawScaledBitmap(ctx, group, m, nullptr, rect, value, layer, 1);
            else
                GfxDrawScaledBitmap(ctx, group, m, m->window, nullptr, value, layer, 0);
            drawn = true;
        }
        // The modules are told the proportions of the first sheet drawn; a sheet the rules
        // leave out (the upright one of a turned page) says nothing of the picture.
        if (offered && !proportionTold) {
            const bool portrait = Listed(kPortrait, value);
            if (portrait || Listed(kLandscape, value)) {
                proportionTold = true;
                int64_t index = 0;
                for (const UiPictureRow* row = UiPictureBitmapTable(); row->pictureId; ++row)
                    if (row->pictureId == value) {
                        index = row - UiPictureBitmapTable();
                        break;
                    }
                int64_t slots[5] = {portrait ? 50 : 68, portrait ? 69 : 50,
                                    reinterpret_cast<int64_t>(target),
                                    reinterpret_cast<int64_t>(&told), index};
                CtlNotify(ctx, kEventProportion, m, slots, 5);
            }
        }
        if (singleChoice && drawn)
            break;
    }
    if (m->controlId == 0) {
        int64_t slots[2] = {reinterpret_cast<int64_t>(&told), 0};
        CtlNotify(ctx, kEventDrawnInto, m, slots, 2);
    }
    GfxEndBatch(ctx, target ? nullptr : m->window, target ? rect : nullptr);
    controls->targetDc = nullptr;
    std::fill(controls->colourValues, controls->colourValues + 6, 50);
    controls->pictureBackground = background;
}

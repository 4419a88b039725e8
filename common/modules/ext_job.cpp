// Engine halves of module 1 (watermark stamps), module 6 (font substitution table) and module 9
// (job and print-method settings, separation sheets).
#include "common/catalogue/ctl_ids.h"
#include "common/modules/modules.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/device/bidi_query.h"
#include "common/rules/desc_query.h"
#include "common/settings/item_values.h"
#include "common/settings/status_block.h"
#include "common/storage/user_lists.h"

namespace {

// Handles stamp saving, the greying of one font control, and the job settings, through broadcast
// and notification handlers. Each broadcast handler serves a single code and answers 0 to the
// rest, which lets the walk go on to later modules. The copy count and the separation cycle meet
// in the context's keys: a broadcast sets the cycle from the copies, and a condition key later
// tells whether the copies have dropped below it. No state is kept here between calls.
constexpr unsigned kBroadcastSaveStamp = 327;
constexpr unsigned kBroadcastSeparationCycle = 901;
constexpr unsigned kFontSubstControl = Ctl::TTF_CHOICE_DEVICEFONT;
constexpr int32_t kMediaGreyValue = 4004;
constexpr int16_t kJobPage = 1003;
// The closing 0 ends the search in listed; without it the loop would run past the array.
constexpr uint16_t kCopyGuardControls[] = {2928, 2929, 2974, 0};
constexpr uint16_t kWatermarkControls[] = {2088, 2089, 2090, 2091, 2092, 2406, 2407, 0};

uint64_t get(SettingsContext* ctx, unsigned key) {
    return ItemGetValue(ctx, key, nullptr);
}

bool listed(const uint16_t* list, uint16_t control) {
    for (; *list; ++list)
        if (*list == control)
            return true;
    return false;
}

// Shown but not usable: state bits 0-1 := 1.
void disable(GroupMember* member) {
    // The higher bits are kept: a state of 0x16 becomes 0x15.
    member->state = static_cast<uint16_t>((member->state & ~0x3u) | 0x1u);
}

} // namespace

int ExtWatermarkBroadcast(SettingsContext* ctx, unsigned code, void*) {
    if (code != kBroadcastSaveStamp)
        return 0;
    const auto n = static_cast<int>(ItemGetOptionById(ctx, Key::rdmWmID, nullptr));
    // The stamp number must lie below the stored count, and a watermark must be selected. If
    // either fails nothing is saved, yet the code is still answered with 1.
    if (get(ctx, Key::rdmFuncSelectWaterMark) != 0 && n < ListGetStampCount(ctx))
        ListSaveStamp(ctx, n);
    return 1;
}

int ExtMediaFlagNotify(SettingsContext* ctx, unsigned event, void* data, void*) {
    if (event != kModEventControlState || !data)
        return 0;
    auto* e = static_cast<ModControlStateEvent*>(data);
    // Answering 0 for other controls leaves the event open to the modules after this one.
    if (!e->member || e->member->controlId != kFontSubstControl)
        return 0;
    const bool media = e->value && *static_cast<const int32_t*>(e->value) == kMediaGreyValue;
    // A call source of 0 greys the control whatever the value; otherwise only the value 4004 does.
    // When neither holds, the answer is still 1 but the flag is left alone.
    if (StateGetCallSrc(ctx) == 0 || media) {
        ModSetGreyed(e->member, true);
        e->flag = 1;
    }
    return 1;
}

void ExtSetSeparationCycle(SettingsContext* ctx) {
    // The count is read as signed 16 bits, so a stored 65535 becomes -1 and, like 0, leaves the
    // cycle unchanged.
    const auto copies = static_cast<int16_t>(get(ctx, Key::dmCopies));
    if (copies > 0)
        ItemSetValue(ctx, Key::rdmSeparationSheetCycle, static_cast<uint64_t>(copies));
}

int ExtCopiesBelowCycle(SettingsContext* ctx) {
    // Both sides are compared as signed 64-bit numbers: 3 copies with a cycle of 5 give 1. Right
    // after ExtSetSeparationCycle has copied a positive count the two are equal, which gives 0.
    const auto copies = static_cast<int64_t>(static_cast<int16_t>(get(ctx, Key::dmCopies)));
    return copies < static_cast<int64_t>(get(ctx, Key::rdmSeparationSheetCycle)) ? 1 : 0;
}

int32_t ExtSeparationCondition(SettingsContext* ctx, unsigned key) {
    return key == Key::wdmJudgeHookUcf90 ? ExtCopiesBelowCycle(ctx) : 0;
}

int ExtSeparationBroadcast(SettingsContext* ctx, unsigned code, void*) {
    if (code != kBroadcastSeparationCycle)
        return 0;
    ExtSetSeparationCycle(ctx);
    return 1;
}

int ExtMiscNotify(SettingsContext* ctx, unsigned event, void* data, void*) {
    switch (event) {
    case kModEventQueryDevice:
        if (auto* e = static_cast<ModQueryEvent*>(data))
            e->answer = static_cast<uint32_t>(BidiAcquireWithState(ctx, e->state));
        return 1;
    case kModEventTrayAcquire:
    case kModEventSmallPaper:
        // Both events get a fixed 1 in the record, where the resolutions event below gets 0; the
        // function's own answer is 1 in each case.
        if (data)
            static_cast<ModValueEvent*>(data)->value = 1;
        return 1;
    case kModEventResolutions:
        if (data)
            static_cast<ModValueEvent*>(data)->value = 0;
        return 1;
    case kModEventQualityDefault: {
        auto* e = static_cast<ModQualityEvent*>(data);
        if (!e || !e->item)
            return 1;
        const auto id = static_cast<unsigned>(e->item->id);
        uint64_t value = static_cast<uint64_t>(DescGetItemDefault(id, ctx));
        const bool mapped = e->item->extra && e->item->extra->valueMap;
        // The default is mapped only when the item has a value map and bit 0 of its flags is set;
        // otherwise it is passed on as it is. The extra pointer is tested first because an item
        // may have none.
        if (mapped && (DescGetItemFlags(id, ctx) & 1))
            value = ItemMapFromOption(ctx, e->item, value);
        e->value = static_cast<int32_t>(value);
        return 1;
    }
    case kModEventSubDialogCancelled:
        // The selection belongs to module 2, though its events are served here: cancelling puts it
        // back, applying drops it.
        if (data)
            ExtCmmRestoreSelection(ctx, static_cast<ModGroupEvent*>(data)->group);
        return 1;
    case kModEventSubDialogApplied:
        if (data)
            ExtCmmForgetSelection(ctx, static_cast<ModGroupEvent*>(data)->group);
        return 1;
    case kModEventHideControl: {
        auto* e = static_cast<ModHideEvent*>(data);
        // Group 1003 only, so the same control ids in another group keep their state.
        if (e && e->group && e->member && e->group->groupId == kJobPage) {
            // Each key governs its own list, and nothing here enables a control again when the key
            // is 0.
            if (get(ctx, Key::rdmFunc2SelectUICtrlCopyGuard) != 0 &&
                listed(kCopyGuardControls, e->member->controlId))
                disable(e->member);
            if (get(ctx, Key::rdmFunc2SelectUICtrlWaterMark) != 0 &&
                listed(kWatermarkControls, e->member->controlId))
                disable(e->member);
        }
        return 1;
    }
    case kModEventComboChanged:
        // The record names the combo whose value changed; nothing of it is this module's to
        // change (read as a page, its control kind would be rewritten).
        return 1;
    default:
        return 0;
    }
}

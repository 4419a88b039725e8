// Engine half of module 3: the custom paper size in whole hundredths of an inch (keys 594 and
// 595) beside the size in dots, moved between the size controls, the device mode and the keys.
#include "common/catalogue/ctl_ids.h"
#include "common/modules/modules.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/description/desc_image.h"
#include "common/settings/devmode.h"
#include "common/settings/work_area.h"
#include "common/storage/user_lists.h"
#include "common/settings/item_values.h"
#include "common/settings/units.h"
#include "common/storage/unit_settings.h"
#include "common/storage/size_controls.h"

namespace {

// Answers events about a custom paper size by moving values between two inch keys and the event's
// record, mostly while inch mode is on. Control events first turn the member's control id into a
// key through one of two lookups, and a result of 0 leaves the record and the keys alone. Paper
// events carry a device mode and convert both sides at once. The limits, the item change and the
// control flag are handled whatever the mode. A recognised event is answered with 1 even when
// nothing changed, so results must be read from the record.
bool between(unsigned control, unsigned first, unsigned last) {
    return control >= first && control <= last;
}

// The inch key a size control shows (2682-2684 length, 2689-2691 width); 0 for others.
unsigned shownKey(const GroupMember* member) {
    // A record without a member gives 0, which the callers take as "no key", so nothing is read or
    // written.
    if (!member)
        return 0;
    // Both ends count: 2683 gives the length key, while 2686 matches neither range here and is
    // left to writtenKey.
    if (between(member->controlId, 2682, 2684))
        return Key::rdmPaperINCHLength;
    if (between(member->controlId, 2689, 2691))
        return Key::rdmPaperINCHWidth;
    return 0;
}

// The inch key a further size control writes (2685-2687 length, 2692-2694 width).
unsigned writtenKey(const GroupMember* member) {
    if (!member)
        return 0;
    if (between(member->controlId, 2685, 2687))
        return Key::rdmPaperINCHLength;
    if (between(member->controlId, 2692, 2694))
        return Key::rdmPaperINCHWidth;
    return 0;
}

// Tested afresh on each event, so a changed input type counts from the next event on. An input
// type other than exactly 1 turns the inch handling off even for an inch custom paper.
bool inchMode(SettingsContext* ctx) {
    return ItemIsInchCustomPaper(ctx) && ItemGetValue(ctx, Key::wdmInputFreeSizeType, nullptr) == 1;
}

constexpr uint16_t kFlaggedControls[] = {
    Ctl::FREESIZE_EDIT_LENGTH_MM,  Ctl::FREESIZE_EDIT_WIDTH_MM,   Ctl::FREESIZE_EDIT_LENGTH_INCH,
    Ctl::FREESIZE_EDIT_WIDTH_INCH, Ctl::FREESIZE_EDIT_WIDTH_MISC, Ctl::FREESIZE_EDIT_LENGTH_MISC,
    Ctl::FREE_EDIT_LENGTH1,        Ctl::FREE_EDIT_LENGTH2,        Ctl::FREE_EDIT_LENGTH3,
    Ctl::FREE_EDIT_WIDTH1,         Ctl::FREE_EDIT_WIDTH2,         Ctl::FREE_EDIT_WIDTH3};

constexpr int16_t kCustomSizePage = 1017;
constexpr int kCustomSizeSlots = 10;
constexpr uint16_t kPaperSizeControl = Ctl::PRESET_CHOICE_PAPERSIZE;
constexpr uint16_t kOutputSizeControls[] = {2023, 2053};
// Passed to ItemDeriveSizeKeys to say which kind of size control started the derivation.
constexpr int kDeriveFromPaper = 3, kDeriveFromOutput = 4;

// A control of the group changed its node: an accepted custom-size dialog puts its rows into
// the slot keys, and a paper or output size control derives the keys that follow the size.
void sizeChanged(SettingsContext* ctx, const ModNodeEvent& e) {
    if (!e.group)
        return;
    // Done before the node is looked at, so the ten rows (0 to 9) are copied even when the event
    // has no node. Without the uiApplied mark the slot keys stay as they are.
    if (e.group->groupId == kCustomSizePage && ctx->work && ctx->work->uiApplied)
        for (int row = 0; row < kCustomSizeSlots; ++row)
            ListApplyFreeSizeRowKeys(ctx, row);
    const auto* node = static_cast<const DescItemNode*>(e.node);
    if (!node || !e.group->members)
        return;
    for (int i = 0; i < e.group->memberCount; ++i) {
        const GroupMember& m = e.group->members[i];
        // The node's symbol is narrowed to signed 16 bits to be compared with the member's.
        if (m.symbolId != static_cast<int16_t>(node->keySymbol))
            continue;
        if (m.controlId == kPaperSizeControl)
            ItemDeriveSizeKeys(ctx, kDeriveFromPaper);
        else if (m.controlId == kOutputSizeControls[0] || m.controlId == kOutputSizeControls[1])
            ItemDeriveSizeKeys(ctx, kDeriveFromOutput);
        // The first member with the symbol ends the search, whatever its control, so one change
        // derives the keys at most once.
        return;
    }
}

} // namespace

// The event code alone decides how data is cast, so the sender must pass the record type that the
// case expects. A null record is still answered with 1.
int ExtInchPaperNotify(SettingsContext* ctx, unsigned event, void* data, void*) {
    switch (event) {
    case kModEventInchValue:
    case kModEventInchShown:
        // Outside inch mode, or for a control without a shown key, the value the sender put in the
        // record stands.
        if (auto* e = static_cast<ModMemberValueEvent*>(data); e && inchMode(ctx))
            if (const unsigned key = shownKey(e->member))
                e->value = static_cast<int64_t>(ItemGetValue(ctx, key, nullptr));
        return 1;
    case kModEventInchSet:
        // The value is stored as it comes, with no conversion, unlike the dots case below.
        if (auto* e = static_cast<ModMemberValueEvent*>(data); e && inchMode(ctx))
            if (const unsigned key = shownKey(e->member))
                ItemSetValue(ctx, key, static_cast<uint64_t>(e->value));
        return 1;
    case kModEventInchFromDots:
    case kModEventKeyStep:
        // Here the record holds dots, so the value is converted before it reaches the inch key.
        if (auto* e = static_cast<ModMemberValueEvent*>(data); e && inchMode(ctx))
            if (const unsigned key = shownKey(e->member))
                ItemSetValue(ctx, key, ItemDotsToDisplayUnit(ctx, 0, static_cast<LONG>(e->value)));
        return 1;
    case kModEventInchOther:
        // Uses the other lookup: 2685 writes the length key, while 2682 is ignored for this event.
        if (auto* e = static_cast<ModMemberValueEvent*>(data); e && inchMode(ctx))
            if (const unsigned key = writtenKey(e->member))
                ItemSetValue(ctx, key, static_cast<uint64_t>(e->value));
        return 1;
    case kModEventChoiceRefused:
        if (inchMode(ctx))
            ExtClampInchPaperSize(ctx);
        return 1;
    case kModEventPaperTaken:
        // Here data is the device mode itself, not a record pointing to one. Its sides are in
        // tenths of a millimetre: a length of 2794 is 11 inches, or 1100 hundredths.
        if (data && inchMode(ctx)) {
            const auto* dm = static_cast<const DEVMODEW*>(data);
            ItemSetValue(ctx, Key::rdmPaperINCHLength,
                         ItemMmToInch(static_cast<DWORD>(dm->dmPaperLength)));
            ItemSetValue(ctx, Key::rdmPaperINCHWidth,
                         ItemMmToInch(static_cast<DWORD>(dm->dmPaperWidth)));
        }
        return 1;
    case kModEventPaperToPublic:
        // Sides never given in inches (the dialog left as it opened, which shows the size in
        // dots) are the caller's to write from the dots: zero sides are no paper.
        if (auto* e = static_cast<ModPaperEvent*>(data); e && e->devmode && inchMode(ctx)) {
            auto* dm = static_cast<DEVMODEW*>(e->devmode);
            const auto length = ItemGetValue(ctx, Key::rdmPaperINCHLength, nullptr);
            const auto width = ItemGetValue(ctx, Key::rdmPaperINCHWidth, nullptr);
            // One zero side is enough to leave both fields untouched. The answer is 1 either way,
            // so only the handled mark tells the sender whether the sides were written.
            if (length == 0 || width == 0)
                return 1;
            dm->dmPaperLength = static_cast<SHORT>(ItemInchToMm(static_cast<DWORD>(length)));
            dm->dmPaperWidth = static_cast<SHORT>(ItemInchToMm(static_cast<DWORD>(width)));
            e->handled = 1;
        }
        return 1;
    case kModEventSizeLimits:
        if (auto* e = static_cast<ModLimitsEvent*>(data); e) {
            DWORD maximum = 0, minimum = 0;
            // The maximum comes before the minimum, and both are DWORD pointers, so a swap would
            // compile unnoticed. Without limits the record keeps its values and valid is not
            // raised.
            if (ExtGetFreeSizeControlLimits(ctx, e->member, &maximum, &minimum)) {
                e->maximum = maximum;
                e->minimum = minimum;
                e->valid = 1;
            }
        }
        return 1;
    case kModEventItemChanged:
        if (data)
            sizeChanged(ctx, *static_cast<const ModNodeEvent*>(data));
        return 1;
    case kModEventSizeControl:
        // The flag is only raised here; for an unlisted control it keeps the value the sender gave
        // it.
        if (auto* e = static_cast<ModMemberFlagEvent*>(data); e && e->member)
            for (uint16_t control : kFlaggedControls)
                if (e->member->controlId == control)
                    e->flag = 1;
        return 1;
    default:
        return 0;
    }
}

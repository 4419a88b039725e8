// Limits of a custom paper size per tray and feed orientation, and those of the size controls
// of the custom-size pages.
#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/catalogue/item_def.h"
#include "common/settings/item_values.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/model_tables.h"
#include "common/settings/work_area.h"
#include "common/settings/units.h"
#include "common/settings/process_services.h"
#include "common/settings/context_state.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int16_t kPageFreeSize = 1017;
constexpr int16_t kPageUserPaper = 1041;

constexpr uint16_t kLengthControls[] = {
    Ctl::FREESIZE_EDIT_LENGTH_MM,   Ctl::FREESIZE_SPIN_LENGTH_MM,   Ctl::FREESIZE_EDIT_LENGTH_INCH,
    Ctl::FREESIZE_SPIN_LENGTH_INCH, Ctl::FREESIZE_EDIT_LENGTH_MISC, Ctl::FREESIZE_SPIN_LENGTH_MISC,
    Ctl::FREE_EDIT_LENGTH1,         Ctl::FREE_EDIT_LENGTH2,         Ctl::FREE_EDIT_LENGTH3,
    Ctl::FREE_SPIN_LENGTH1,         Ctl::FREE_SPIN_LENGTH2,         Ctl::FREE_SPIN_LENGTH3};
constexpr uint16_t kWidthControls[] = {
    Ctl::FREESIZE_EDIT_WIDTH_MM,   Ctl::FREESIZE_SPIN_WIDTH_MM,   Ctl::FREESIZE_EDIT_WIDTH_INCH,
    Ctl::FREESIZE_SPIN_WIDTH_INCH, Ctl::FREESIZE_EDIT_WIDTH_MISC, Ctl::FREESIZE_SPIN_WIDTH_MISC,
    Ctl::FREE_EDIT_WIDTH1,         Ctl::FREE_EDIT_WIDTH2,         Ctl::FREE_EDIT_WIDTH3,
    Ctl::FREE_SPIN_WIDTH1,         Ctl::FREE_SPIN_WIDTH2,         Ctl::FREE_SPIN_WIDTH3};

// The first of the three controls that show the custom length and width.
constexpr uint16_t kShownLengthControl = 2682;
// Each constant starts a run of three consecutive ids, here 2689 to 2691 and for the length 2682
// to 2684; ExtFindSizeControl counts through them.
constexpr uint16_t kShownWidthControl = 2689;

// Columns of a limits row: length maximum and minimum, then width, metric before inch.
constexpr int kLengthMax = 0;
constexpr int kWidthMax = 2;
// Added to a column to reach its inch counterpart. Each minimum stands directly after its maximum.
constexpr int kInchColumns = 4;

bool Listed(const uint16_t* first, const uint16_t* last, uint16_t id) {
    return std::find(first, last, id) != last;
}

// Converts back with the same second argument, 0, as the ItemDotsToDisplayUnit calls in
// ExtGetFreeSizeLimits, so that a limit can be checked by a round trip.
DWORD DotsOf(SettingsContext* ctx, DWORD shown) {
    return ItemDisplayUnitToDots(ctx, 0, static_cast<LONG>(shown));
}

// Case counts here: a model name that differs from the driver name only in case is no match.
bool WideEqual(const WCHAR* a, const WCHAR* b) {
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The first row from `row` on for the tray and orientation on this platform; null at the end.
const FreeSizeLimitRow* NextRow(const FreeSizeLimitRow* row, LONG tray, LONG orientation,
                                SHORT platform) {
    // Tray 0 marks the end row, so a request for tray 0 finds nothing. A row for platform 3 serves
    // both platform values, 1 and 2.
    for (; row->tray != 0; ++row) {
        if (row->tray == tray && row->orientation == orientation &&
            (row->platform == 3 || row->platform == platform)) {
            return row;
        }
    }
    return nullptr;
}

// Whether one of the model's tray overrides applies to the tray (with build feature 15): its
// limits are then those of the next row.
bool TrayOverridden(SettingsContext* ctx, LONG tray) {
    const ValueOverrideRow* rows = ModelValueOverrideTable();
    SettingItem* source = ctx ? ItemFind(ctx, Key::dmDefaultSource) : nullptr;
    if (!ItemTestFeature15() || rows == nullptr || source == nullptr) {
        return false;
    }
    for (const ValueOverrideRow* r = rows; r->optionValue != 0; ++r) {
        // Narrowed through SHORT like the tray in ExtGetFreeSizeControlLimits, so values above
        // 0x7FFF compare alike: 0x8001 is -32767 on both sides.
        const auto stored =
            static_cast<LONG>(static_cast<SHORT>(ItemMapFromOption(ctx, source, r->optionValue)));
        if (stored == tray && ItemOverrideHolds(ctx, source, r)) {
            return true;
        }
    }
    return false;
}

} // namespace

// Finds the limits table that replaces the default one for the current driver. Null means no
// replacement, and ExtGetFreeSizeLimits then uses the default table.
const FreeSizeLimitRow* ExtFindModelSizeLimits(SettingsContext* context) {
    const SizeLimitsOverride* tables = ModelSizeLimitsOverride();
    if (tables == nullptr || tables->table == nullptr || context == nullptr ||
        context->model == nullptr || context->work == nullptr) {
        return nullptr;
    }
    const auto* models = static_cast<const ModelList*>(context->model->slots[kModelList].pointer);
    if (models == nullptr || models->entries == nullptr) {
        return nullptr;
    }
    const WCHAR* driver = context->work->driverName;
    int position = -1;
    for (int i = 0; i < models->count && position < 0; ++i) {
        const WCHAR* name = models->entries[i].modelName;
        if (name != nullptr && WideEqual(name, driver)) {
            position = i;
        }
    }
    // The mask has bits for positions 1 to 32, position 1 being bit 0, so position 3 tests 0x4.
    // The entry at position 0 has no bit, and a position above 32 would shift past the mask's
    // width.
    if (position <= 0 || position > 32) {
        return nullptr;
    }
    for (const SizeLimitsOverride* t = tables; t->table != nullptr; ++t) {
        if (t->modelMask & (1u << (position - 1))) {
            return t->table;
        }
    }
    return nullptr;
}

// Picks the row for tray, orientation and platform, then its length or width pair in the current
// unit, and moves the limits inward where rounding for display would overstep them. Returns 0 with
// both outputs untouched when no row fits; either output pointer may be null.
int ExtGetFreeSizeLimits(SettingsContext* context, LONG tray, LONG orientation, DWORD* outMax,
                         DWORD* outMin, int length) {
    const SHORT platform = EnvIsWin9x() ? 1 : 2;
    const FreeSizeLimitRow* table = ExtFindModelSizeLimits(context);
    const FreeSizeLimitRow* row =
        NextRow(table ? table : ModelDefaultSizeLimits(), tray, orientation, platform);
    // An overridden tray takes its limits from the next matching row, so the table needs a second
    // row for the same tray, orientation and platform. Without one the search ends in null and the
    // call returns 0.
    if (row != nullptr && TrayOverridden(context, tray)) {
        row = NextRow(row + 1, tray, orientation, platform);
    }
    if (row == nullptr) {
        return 0;
    }
    // Inch width, for example, is 4 + 2 = 6 for the maximum and 7 for the minimum.
    const int column =
        (ItemIsMetricUnit(context) ? 0 : kInchColumns) + (length ? kLengthMax : kWidthMax);
    DWORD high = static_cast<DWORD>(row->limits[column]);
    DWORD low = static_cast<DWORD>(row->limits[column + 1]);
    // Whole display units inside the limits.
    DWORD shown = ItemDotsToDisplayUnit(context, 0, static_cast<LONG>(high));
    // The displayed maximum may have been rounded up. If 1000 dots showed as 43 units and 43 units
    // came back as 1003 dots, the limit would become the dots of 42 units. The test for zero keeps
    // the unsigned subtraction from wrapping.
    if (DotsOf(context, shown) > high && shown > 0) {
        high = DotsOf(context, shown - 1);
    }
    shown = ItemDotsToDisplayUnit(context, 0, static_cast<LONG>(low));
    // The mirror case: a minimum whose displayed value converts to fewer dots moves up one unit,
    // so the smallest value shown is not below the row's limit.
    if (DotsOf(context, shown) < low) {
        low = DotsOf(context, shown + 1);
    }
    if (outMax != nullptr) {
        *outMax = high;
    }
    if (outMin != nullptr) {
        *outMin = low;
    }
    return 1;
}

// The current page decides which tray key applies, and on the user paper page the input type
// chooses between two. The result 0 means that the page has no custom-size tray, and the caller
// then gives no limits.
unsigned ExtFreeSizeTrayKey(const SettingsContext* context) {
    if (context == nullptr) {
        return 0;
    }
    if (context->currentPage == kPageFreeSize) {
        return Key::wdmFreeSizeTray;
    }
    if (context->currentPage == kPageUserPaper) {
        return ItemGetValue(context, Key::wdmInputFreeSizeType, nullptr) == 1
                   ? Key::rdmPaperFreeSizeTray
                   : Key::rdmPrintFreeSizeTray;
    }
    return 0;
}

int ExtGetFreeSizeControlLimits(SettingsContext* context, const GroupMember* member, DWORD* outMax,
                                DWORD* outMin) {
    if (context == nullptr || member == nullptr) {
        return 0;
    }
    const unsigned trayKey = ExtFreeSizeTrayKey(context);
    if (trayKey == 0) {
        return 0;
    }
    int length = 0;
    // A control in neither list has no size limits and ends the call with 0. Edit and spin
    // controls of one dimension share a list, so both get the same range.
    if (Listed(std::begin(kLengthControls), std::end(kLengthControls), member->controlId)) {
        length = 1;
    } else if (!Listed(std::begin(kWidthControls), std::end(kWidthControls), member->controlId)) {
        return 0;
    }
    const auto tray =
        static_cast<LONG>(static_cast<SHORT>(ItemGetValue(context, trayKey, nullptr)));
    // The orientation is read from the key right after the tray key. This pairing must hold for
    // all three keys that ExtFreeSizeTrayKey can return.
    const auto orientation =
        static_cast<LONG>(static_cast<SHORT>(ItemGetValue(context, trayKey + 1, nullptr)));
    return ExtGetFreeSizeLimits(context, tray, orientation, outMax, outMin, length);
}

// Returns the first of the three controls that is in the group and has both low state bits clear;
// null when none qualifies. A nonzero length argument selects the length controls, zero the width
// controls.
GroupMember* ExtFindSizeControl(SettingsContext* context, const OptionGroup* group, int length) {
    if (context == nullptr || group == nullptr) {
        return nullptr;
    }
    const uint16_t first = length ? kShownLengthControl : kShownWidthControl;
    for (uint16_t id = first; id < first + 3; ++id) {
        GroupMember* member = ItemFindMemberByControlId(context, group, id);
        if (member != nullptr && (member->state & 0x3) == 0) {
            return member;
        }
    }
    return nullptr;
}

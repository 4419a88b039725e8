// Custom paper sizes (module 3): the dialog of the ten named custom sizes, the dialog that
// enters one size directly with its metric and inch fields, and the switch of the display
// unit, which converts the entered size between millimetres and inches within the limits.
#include "ui64/modules/ui_modules.h"

#include "ui64/framework/core_builds.h"
#include "ui64/framework/user_lists.h"

#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/key_ids.h"
#include "common/description/desc_image.h"
#include "common/rules/desc_query.h"
#include "common/settings/item_values.h"
#include "common/settings/units.h"
#include "common/storage/resource_strings.h"
#include "common/storage/user_lists.h"
#include "common/storage/size_controls.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr unsigned kPageUnit = 1013, kPageSlots = 1017, kPageInput = 1041;
constexpr unsigned kEntryList = Ctl::FREESIZE_CHOICE_ENTRY,
                   kSlotTray = Ctl::FREESIZE_CHOICE_SOURCETRAY,
                   kSlotDefault = Ctl::FREESIZE_BUTTON_DEFAULT;
// Only membership is tested against these lists, through In, so their order carries no meaning. An
// id left out makes ModFreeSizeListMessage return 0 for that control, and its edits are then not
// stored in the slot's row.
constexpr unsigned kSlotEdits[] = {Ctl::FREESIZE_EDIT_LENGTH_MM,   Ctl::FREESIZE_EDIT_WIDTH_MM,
                                   Ctl::FREESIZE_EDIT_LENGTH_INCH, Ctl::FREESIZE_EDIT_WIDTH_INCH,
                                   Ctl::FREESIZE_EDIT_WIDTH_MISC,  Ctl::FREESIZE_EDIT_LENGTH_MISC,
                                   Ctl::FREESIZE_EDIT_NAME};
constexpr unsigned kSlotSpins[] = {Ctl::FREESIZE_SPIN_LENGTH_MM,   Ctl::FREESIZE_SPIN_WIDTH_MM,
                                   Ctl::FREESIZE_SPIN_LENGTH_INCH, Ctl::FREESIZE_SPIN_WIDTH_INCH,
                                   Ctl::FREESIZE_SPIN_WIDTH_MISC,  Ctl::FREESIZE_SPIN_LENGTH_MISC};
constexpr unsigned kSlotOrientation[] = {2679, 2680};
constexpr unsigned kInputEdits[] = {Ctl::FREE_EDIT_LENGTH1, Ctl::FREE_EDIT_LENGTH2,
                                    Ctl::FREE_EDIT_LENGTH3, Ctl::FREE_EDIT_WIDTH1,
                                    Ctl::FREE_EDIT_WIDTH2,  Ctl::FREE_EDIT_WIDTH3};
constexpr unsigned kInputSpins[] = {Ctl::FREE_SPIN_LENGTH1, Ctl::FREE_SPIN_LENGTH2,
                                    Ctl::FREE_SPIN_LENGTH3, Ctl::FREE_SPIN_WIDTH1,
                                    Ctl::FREE_SPIN_WIDTH2,  Ctl::FREE_SPIN_WIDTH3};
constexpr unsigned kInputOthers[] = {2697, 2701, 2702, 2704};
// Slot n takes string 109 + n, so the ten ids must stay consecutive. The same number is each row's
// item data, and because it is never zero, WM_DRAWITEM can treat zero as a row without data.
constexpr uint16_t kFirstSlotString = 109;
constexpr int kSlots = 10;
constexpr int kUnitMillimetre = 0;

// The controls of the input dialog and the keys of the paper-size and print-size sets.
struct Binding {
    // Both ends are included: 2682 to 2687 covers six controls that share one key.
    unsigned first, last;
    unsigned paperKey, printKey;
};
constexpr Binding kBindings[] = {
    {2682, 2687, Key::rdmPaperFreeSizeLength, Key::rdmPrintFreeSizeLength},
    {2689, 2694, Key::rdmPaperFreeSizeWidth, Key::rdmPrintFreeSizeWidth},
    {2697, 2697, Key::rdmPaperFreeSizeTray, Key::rdmPrintFreeSizeTray},
    {2701, 2702, Key::rdmPaperFreeSizeOrient, Key::rdmPrintFreeSizeOrient},
    {3073, 3074, Key::wdmPaperFreeSizeOrient2, Key::wdmPrintFreeSizeOrient2},
};

// Length and width pairs kept with the length the longer side.
constexpr unsigned kPairs[][2] = {{Key::wdmFreeSizeLength, Key::wdmFreeSizeWidth},
                                  {Key::rdmPaperFreeSizeLength, Key::rdmPaperFreeSizeWidth},
                                  {Key::rdmPrintFreeSizeLength, Key::rdmPrintFreeSizeWidth}};

// N is deduced from the array, so a list can grow or shrink without a change here.
template <size_t N> bool In(unsigned id, const unsigned (&list)[N]) {
    return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

uint64_t Get(SettingsContext* ctx, unsigned key) {
    return ItemGetValue(ctx, key, nullptr);
}

// Returned by reference, because callers assign through it. The index must stay within 0 to 9, as
// it is used both as a list row and as the number of the stored size.
int32_t& Slot(SettingsContext* ctx) {
    return UiPages(ctx)->freeSizeSlot;
}

bool InchInput(SettingsContext* ctx) {
    return ItemIsInchCustomPaper(ctx) && Get(ctx, Key::wdmInputFreeSizeType) == 1;
}

// Points the input dialog's controls at the items of one set, so the same dialog edits either the
// paper or the print size. Controls that are not found are skipped.
void Bind(SettingsContext* ctx, bool paper) {
    for (const Binding& b : kBindings)
        for (unsigned id = b.first; id <= b.last; ++id)
            if (GroupMember* m = ItemFindMemberByControlId(ctx, nullptr, id)) {
                SettingItem* item = nullptr;
                ItemGetValue(ctx, paper ? b.paperKey : b.printKey, &item);
                // A key without an item leaves the control on its earlier item rather than on
                // null.
                if (item)
                    m->item = item;
            }
}

// Both values are read before either is written, so neither is lost. A length of 2100 and a width
// of 2970 become 2970 and 2100; equal sides stay as they are. The flag is set on every call, so
// the caller can tell whether anything has to be stored again.
void SwapWhenShorter(SettingsContext* ctx, unsigned lengthKey, unsigned widthKey, bool* swapped) {
    const uint64_t length = Get(ctx, lengthKey), width = Get(ctx, widthKey);
    *swapped = length < width;
    if (*swapped) {
        ItemSetValue(ctx, lengthKey, width);
        ItemSetValue(ctx, widthKey, length);
    }
}

HWND EntryList(OptionGroup* page) {
    return ModControlWindow(page, kEntryList);
}

// The highlighted row is drawn from the slot index and not from the list's own selection, so a
// change of slot needs the whole list drawn again.
void Repaint(OptionGroup* page) {
    if (HWND list = EntryList(page))
        InvalidateRect(list, nullptr, TRUE);
}

// The common end of an edit of dialog 1017: the current slot selected and stored.
int StoreCurrent(SettingsContext* ctx, OptionGroup* page) {
    if (HWND list = EntryList(page))
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(Slot(ctx)), 0);
    // The keys hold the size being edited and the row its stored copy. Callers pass the edit to
    // the page first, otherwise the value from before the edit would be stored.
    ListFreeSizeKeysToRow(ctx, Slot(ctx));
    Repaint(page);
    return 1;
}

int EntryListMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control, UINT message,
                     WPARAM wParam, LPARAM lParam) {
    HWND list = control->window;
    switch (message) {
    case WM_INITDIALOG: {
        if (!list)
            return 1;
        // A list that already has its ten rows is kept, so a second initialisation adds no
        // duplicates. With any other count it is emptied first and built afresh.
        if (SendMessageW(list, LB_GETCOUNT, 0, 0) != kSlots) {
            SendMessageW(list, LB_RESETCONTENT, 0, 0);
            WCHAR text[kTextBufferChars] = {};
            for (int n = 0; n < kSlots; ++n) {
                ResLoadString(ctx, kFirstSlotString + n, text, kTextBufferChars, 1);
                const LRESULT at =
                    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
                // The index comes from the add itself, so the data lands on the right row wherever
                // the list put it. The string id is what WM_DRAWITEM later reads to find the text
                // and the slot.
                SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), kFirstSlotString + n);
            }
        }
        // The dialog starts on the first slot. Its row is loaded into the keys before the page
        // gets the made-up selection change, whose notification code sits in the high word as in a
        // real WM_COMMAND.
        Slot(ctx) = 0;
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        ListRowToFreeSizeKeys(ctx, 0);
        PageControlCommand(ctx, page, control, static_cast<WPARAM>(LBN_SELCHANGE) << 16, 0);
        return 1;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!item || !item->itemData)
            return 0;
        WCHAR text[kTextBufferChars] = {};
        ResLoadString(ctx, static_cast<unsigned>(item->itemData), text, kTextBufferChars, 1);
        // Item data 112 gives 112 - 109 = 3, so that row is highlighted while slot 3 is current.
        const bool current = static_cast<int>(item->itemData) - kFirstSlotString == Slot(ctx);
        ModDrawListItem(item, ModIsGreyed(control), current, text, item->rcItem.left);
        return 1;
    }
    case WM_COMMAND:
        switch (HIWORD(wParam)) {
        case LBN_SELCHANGE: {
            PageControlCommand(ctx, page, control, wParam, lParam);
            // The old slot is saved before the index moves. Going from slot 2 to 5, the keys are
            // stored in row 2, the index becomes 5 and row 5 is loaded; loading first would
            // overwrite unsaved edits of slot 2.
            ListFreeSizeKeysToRow(ctx, Slot(ctx));
            const LRESULT p = list ? SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
            // Without a selection the slot and the keys stay as they were. The row position serves
            // directly as slot number, so the list has to keep the order in which it was filled.
            if (p != LB_ERR && p < kSlots) {
                Slot(ctx) = static_cast<int32_t>(p);
                ListRowToFreeSizeKeys(ctx, Slot(ctx));
            }
            // The page gets the same command a second time, now that the keys hold the newly
            // chosen slot.
            PageControlCommand(ctx, page, control, wParam, lParam);
            Repaint(page);
            PageRefresh(ctx, page, 0);
            return 1;
        }
        case LBN_SETFOCUS:
            if (list)
                SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(Slot(ctx)), 0);
            if (page->window) {
                SendMessageW(page->window, WM_LBUTTONDOWN, 0, 0);
                SendMessageW(page->window, WM_LBUTTONUP, 0, 0);
            }
            return 1;
        case LBN_KILLFOCUS:
            return 1;
        }
        return 0;
    }
    return 0;
}

// The labels beside the size fields: the sizes each field takes for the tray and orientation
// chosen, in the unit shown and named (texts whose live values fill in the range of the
// current page).
struct RangeLabel {
    unsigned page, control, text;
};
constexpr RangeLabel kRangeLabels[] = {{kPageSlots, Ctl::FREESIZE_STATIC_LENGTHRANGE, 13273},
                                       {kPageSlots, Ctl::FREESIZE_STATIC_WIDTHRANGE, 13275},
                                       {kPageInput, Ctl::FREE_STATIC_LENGTHRANGE, 13274},
                                       {kPageInput, Ctl::FREE_STATIC_WIDTHRANGE, 13276}};

// The page is part of the match, so a label id counts only on the dialog it belongs to.
bool IsRangeLabel(const OptionGroup* page, unsigned id) {
    for (const RangeLabel& l : kRangeLabels)
        if (l.page == static_cast<unsigned>(page->groupId) && l.control == id)
            return true;
    return false;
}

// Controls whose refresh may follow a change of the range: the labels themselves, the size
// fields (the unit), the tray combos and the orientation radio buttons.
bool MovesRange(const OptionGroup* page, unsigned id) {
    return IsRangeLabel(page, id) || In(id, kSlotEdits) || In(id, kInputEdits) || id == kSlotTray ||
           In(id, kInputOthers) || In(id, kSlotOrientation);
}

void ShowRanges(SettingsContext* ctx, OptionGroup* page) {
    if (!page->window)
        return;
    // The range texts are filled in for the current page, so this page stands in while they load.
    // Without the switch they could show the range of another page. An early return added before
    // the restore would leave the wrong page current.
    const int16_t current = ctx->currentPage;
    ctx->currentPage = page->groupId;
    for (const RangeLabel& l : kRangeLabels) {
        if (l.page != static_cast<unsigned>(page->groupId))
            continue;
        WCHAR text[kTextBufferChars] = {};
        ResLoadString(ctx, l.text, text, kTextBufferChars, 1);
        ModShowRangeLabel(ctx, page, l.control, text);
    }
    ctx->currentPage = current;
}

// The display unit switched in dialog 1013: the entered size converted to the new unit.
void SwitchUnit(SettingsContext* ctx) {
    // One key holds the unit chosen, the other the unit last applied. When they agree nothing is
    // converted, so pressing OK again does not convert the size twice.
    const uint64_t unit = Get(ctx, Key::rdmDspUnit);
    if (Get(ctx, Key::wdmDspUnit) == unit)
        return;
    // Stored before the input type is checked, so the new unit is remembered even when there is no
    // size to convert. The limits and conversions below also run after it and see the new value.
    ItemSetValue(ctx, Key::wdmDspUnit, unit);
    if (Get(ctx, Key::wdmInputFreeSizeType) != 1)
        return;
    OptionGroup* input = ItemFindGroup(ctx, kPageInput);
    const struct {
        unsigned dotsKey, inchKey;
        int length;
    } sides[] = {{Key::rdmPaperFreeSizeLength, Key::rdmPaperINCHLength, 1},
                 {Key::rdmPaperFreeSizeWidth, Key::rdmPaperINCHWidth, 0}};
    for (const auto& s : sides) {
        GroupMember* control = ExtFindSizeControl(ctx, input, s.length);
        const auto dots = static_cast<LONG>(Get(ctx, s.dotsKey));
        // The limits are filled only when the size control is found; without it the converted
        // value is stored unclamped.
        DWORD low = 0, high = 0;
        if (control)
            ModFreeSizeDisplayLimits(ctx, input, control, &low, &high);
        if (unit != kUnitMillimetre) {
            DWORD inches = 0;
            // A size still at its default is converted directly and not clamped. The dots key is
            // not written on the way to inches.
            if (ModFreeSizeIsDefaultValue(ctx, dots, s.length)) {
                inches = ItemDotsToDisplayUnit(ctx, 0, dots);
            } else {
                inches = ItemMmToInch(ItemDotsToUser(kUnitMetric, static_cast<DWORD>(dots), 1200));
                // The upper limit is applied first and the lower one last, so the lower one wins
                // if they ever cross. With limits 30 and 120, a value of 130 becomes 120 and 10
                // becomes 30.
                if (control)
                    inches = std::max(std::min(inches, high), low);
            }
            // Only the inch key changes here; the size in dots stays as it was until the unit goes
            // back to millimetres.
            ItemSetValue(ctx, s.inchKey, inches);
        } else if (!ModFreeSizeIsDefaultValue(ctx, dots, s.length)) {
            // The way back starts from the inch key, so a size edited in inches is carried over. A
            // size whose dots still equal the default is skipped and keeps its exact value instead
            // of a rounded one.
            DWORD back = ItemDisplayUnitToDots(
                ctx, 0, static_cast<LONG>(ItemInchToMm(static_cast<DWORD>(Get(ctx, s.inchKey)))));
            // The limits are in the display unit and the value is in dots, so both limits are
            // converted before the comparison.
            if (control)
                back =
                    std::max(std::min(back, ItemDisplayUnitToDots(ctx, 0, static_cast<LONG>(high))),
                             ItemDisplayUnitToDots(ctx, 0, static_cast<LONG>(low)));
            ItemSetValue(ctx, s.dotsKey, back);
        }
    }
}

} // namespace

// Follows the size control of the input dialog to its item and on to the item's description, and
// compares the value with the default given there. If any link is missing the answer is 0, and
// SwitchUnit then treats the size as one that was entered.
int ModFreeSizeIsDefaultValue(SettingsContext* ctx, LONG value, int length) {
    GroupMember* control = ExtFindSizeControl(ctx, ItemFindGroup(ctx, kPageInput), length);
    const SettingItem* item =
        control ? ItemFindBySymbol(ctx, static_cast<unsigned>(control->symbolId)) : nullptr;
    const DescItemNode* node = item ? DescGetItem(static_cast<unsigned>(item->id), ctx) : nullptr;
    if (!node || (node->uiType & 0x0FFF) != DESC_UI_NUMERIC || !node->valueData)
        return 0;
    NumericItemValue range;
    // Copying the bytes avoids reading them through a struct pointer, so the description data
    // needs no particular alignment. It must hold at least a whole NumericItemValue.
    std::memcpy(&range, node->valueData, sizeof range);
    return range.defaultValue == value ? 1 : 0;
}

// The maximum comes first here, while ModFreeSizeDisplayLimits takes the minimum first; swapping
// them compiles without a warning. With a null page or control it returns 0 and leaves both
// outputs untouched.
int ModFreeSizeControlLimits(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                             DWORD* outMax, DWORD* outMin) {
    if (!page || !control)
        return 0;
    const int16_t current = ctx->currentPage;
    // The lookup runs with the given page as the current one, and the earlier page is put back
    // whether or not limits were found.
    ctx->currentPage = page->groupId;
    const int found = ExtGetFreeSizeControlLimits(ctx, control, outMax, outMin);
    ctx->currentPage = current;
    return found;
}

void ModFreeSizeDisplayLimits(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                              DWORD* outMin, DWORD* outMax) {
    *outMin = *outMax = 0;
    DWORD high = 0, low = 0;
    if (ModFreeSizeControlLimits(ctx, page, control, &high, &low)) {
        *outMin = ItemDotsToDisplayUnit(ctx, 0, static_cast<LONG>(low));
        *outMax = ItemDotsToDisplayUnit(ctx, 0, static_cast<LONG>(high));
        return;
    }
    // Used when no limits are found for the control, which includes a call with a null page: the
    // range then comes from the item's own description, already in the display unit.
    ItemGetNodeRangeInDisplayUnit(ctx, control, outMin, outMax);
}

// Codes 200 to 205 return 1, even when there was nothing to change; other codes return 0.
int ModFreeSizeOnBroadcast(SettingsContext* ctx, unsigned code, void*) {
    switch (code) {
    case 200:
    case 201:
        // Code 200 binds the input dialog to the paper size and 201 to the print size; the binding
        // stays until the other code arrives.
        Bind(ctx, code == 200);
        return 1;
    case 202: {
        for (size_t i = 0; i < std::size(kPairs); ++i) {
            bool swapped = false;
            SwapWhenShorter(ctx, kPairs[i][0], kPairs[i][1], &swapped);
            // Only the first pair is the size held for the current slot, so only its swap has to
            // be written back to the row. The other two pairs belong to the directly entered
            // sizes.
            if (swapped && i == 0)
                ListFreeSizeKeysToRow(ctx, Slot(ctx));
        }
        // The inch pair is put in order separately, and only while the size is being entered in
        // inches.
        if (InchInput(ctx)) {
            bool swapped = false;
            SwapWhenShorter(ctx, Key::rdmPaperINCHLength, Key::rdmPaperINCHWidth, &swapped);
        }
        return 1;
    }
    case 203:
        ListFreeSizeTray(ctx, static_cast<LONG>(Get(ctx, Key::dmPaperSize)), 1);
        return 1;
    case 204:
        ListFreeSizeTray(ctx, static_cast<LONG>(Get(ctx, Key::rdmOutPaperSize)), 1);
        return 1;
    case 205:
        ListFreeSizeKeysToRow(ctx, Slot(ctx));
        return 1;
    default:
        return 0;
    }
}

int ModFreeSizeListMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                           UINT message, WPARAM wParam, LPARAM lParam) {
    if (!control)
        return 0;
    const unsigned id = control->controlId;
    if (id == kEntryList)
        return EntryListMessage(ctx, page, control, message, wParam, lParam);
    if (id == kSlotTray) {
        if (message != WM_COMMAND)
            return 0;
        HWND list = EntryList(page);
        const LRESULT p = list ? SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
        const bool row = p != LB_ERR && p < kSlots;
        // The row is stored on every command of the tray combo, not just on a change of selection.
        // It goes to the row selected in the list, and nothing is stored when no row is selected.
        if (row)
            ListFreeSizeKeysToRow(ctx, static_cast<int>(p));
        if (HIWORD(wParam) != CBN_SELCHANGE)
            return 0;
        // A tray stepped to with the arrow keys closes no list, whose notice would otherwise
        // store the new tray in the row: the combo takes it here, and the row keeps it.
        const int taken = PageControlCommand(ctx, page, control, wParam, lParam);
        if (row)
            ListFreeSizeKeysToRow(ctx, static_cast<int>(p));
        return taken;
    }
    if (In(id, kSlotEdits)) {
        if (message != WM_COMMAND ||
            (HIWORD(wParam) != EN_KILLFOCUS && HIWORD(wParam) != EN_CHANGE))
            return 0;
        // The page takes the typed text before the row is stored. As EN_CHANGE counts too, the row
        // follows each change of the text and not only the loss of focus.
        PageControlCommand(ctx, page, control, wParam, lParam);
        return StoreCurrent(ctx, page);
    }
    if (In(id, kSlotSpins)) {
        // WM_VSCROLL carries the handle of the scrolling control in lParam, so a scroll from
        // another window is left alone.
        if (message != WM_VSCROLL || reinterpret_cast<HWND>(lParam) != control->window)
            return 0;
        PageControlMessage(ctx, page, control, message, wParam, lParam);
        return StoreCurrent(ctx, page);
    }
    if (id == kSlotDefault && message == WM_COMMAND) {
        ListLoadFreeSizes(ctx);
        // Each slot in turn is loaded into the keys, handled by the button's command and stored
        // back, because that command works on the keys and not on the rows.
        for (int n = 0; n < kSlots; ++n) {
            ListRowToFreeSizeKeys(ctx, n);
            PageControlCommand(ctx, page, control, wParam, lParam);
            Slot(ctx) = n;
            ListFreeSizeKeysToRow(ctx, n);
        }
        if (HWND list = EntryList(page))
            SendMessageW(list, LB_SETCURSEL, 0, 0);
        // After the loop the keys still hold row 9, so slot 0 is made current and loaded again to
        // match the selection in the list.
        Slot(ctx) = 0;
        ListRowToFreeSizeKeys(ctx, 0);
        Repaint(page);
        PageRefresh(ctx, page, 0);
        return 1;
    }
    return 0;
}

// This dialog has no rows, so an edit or spin ends once the page has taken it; there is nothing to
// store afterwards as in the slot dialog.
int ModFreeSizeInputMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                            UINT message, WPARAM wParam, LPARAM lParam) {
    if (!control)
        return 0;
    const unsigned id = control->controlId;
    if (In(id, kInputEdits)) {
        if (message != WM_COMMAND ||
            (HIWORD(wParam) != EN_KILLFOCUS && HIWORD(wParam) != EN_CHANGE))
            return 0;
        PageControlCommand(ctx, page, control, wParam, lParam);
        return 1;
    }
    if (In(id, kInputSpins)) {
        if (message != WM_VSCROLL || reinterpret_cast<HWND>(lParam) != control->window)
            return 0;
        PageControlMessage(ctx, page, control, message, wParam, lParam);
        return 1;
    }
    if (In(id, kInputOthers) && message == WM_COMMAND && InchInput(ctx)) {
        PageControlCommand(ctx, page, control, wParam, lParam);
        // The command runs first, so the inch size is clamped with the new choice already in
        // place. When the size is not entered in inches, these controls return 0 here.
        ExtClampInchPaperSize(ctx);
        return 1;
    }
    return 0;
}

int ModFreeSizeOnDialogMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                               UINT message, WPARAM wParam, LPARAM lParam, void*) {
    if (ModNotMine(page, control, message, wParam))
        return 0;
    const auto pageId = static_cast<unsigned>(page->groupId);
    // The ranges are renewed whenever a control that can affect them is painted, so no separate
    // notice of a changed tray, orientation or unit is needed.
    if (control && message == WM_PAINT && (pageId == kPageSlots || pageId == kPageInput) &&
        MovesRange(page, control->controlId)) {
        ShowRanges(ctx, page);
        // A range label then paints the text it was given.
        if (IsRangeLabel(page, control->controlId))
            return 0;
    }
    switch (pageId) {
    case kPageUnit:
        // The unit is switched only on OK, and 0 is returned in either case, so the caller does
        // not see the message as handled here.
        if (!control && message == WM_COMMAND && LOWORD(wParam) == IDOK)
            SwitchUnit(ctx);
        return 0;
    case kPageSlots:
        return ModFreeSizeListMessage(ctx, page, control, message, wParam, lParam);
    case kPageInput:
        return ModFreeSizeInputMessage(ctx, page, control, message, wParam, lParam);
    }
    return 0;
}

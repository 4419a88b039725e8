// The options dialog: the installed options as a check list whose rows switch settings and
// related options, and the controls that set each tray's paper, media, feed and lock.
#include "ui64/pages/mod_options.h"

#include "ui64/framework/installed_trays.h"
#include "ui64/framework/page_state.h"
#include "ui64/pages/mod_summary.h"
#include "ui64/pages/pages.h"

#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/rules/cond_eval.h"
#include "common/rules/desc_query.h"
#include "common/rules/model_lookups.h"
#include "common/storage/paper_geometry.h"
#include "common/settings/item_values.h"
#include "common/storage/resource_strings.h"
#include "common/storage/module_data.h"

#include <algorithm>
#include <string>

namespace {

using namespace Key;

constexpr uint16_t kOptionPage = 1011;
constexpr uint16_t kOptionList = Ctl::OPTION_CHOICE_OPTION, kTrayList = Ctl::OPTION_CHOICE_SOURCE,
                   kPaperCombo = Ctl::OPTION_CHOICE_PAPERSIZE,
                   kMediaCombo = Ctl::OPTION_CHOICE_PAPERMEDIA;
constexpr uint16_t kFeedFirst = 2173, kFeedSecond = 2175, kTrayLock = Ctl::OPTION_CHOICE_TRAYLOCK,
                   kDefaults = Ctl::OPTION_BUTTON_DEFAULT;
constexpr uint16_t kIconOn = 7003, kIconOff = 7001, kIconGreyOn = 7004, kIconGreyOff = 7002;
constexpr uint16_t kColumnTitles = 6001, kFeedPicture = 6193;
constexpr int kTrayRows = 32;  // the trays a printer can have
constexpr int kCellMargin = 4; // where a cell's text and picture start in it
constexpr int kCellGap = 2;    // room after a cell's text
constexpr int kTitleRoom = 10; // a column title's room beside its text in the list's header

// Settings forced when the mailbox row is switched on. Each pair is a key and the option to store,
// and key 0 ends the list; applyList depends on that end mark.
constexpr OptionKeyValue kMailboxOn[] = {{10058, 0}, {10074, 0}, {10075, 0}, {10076, 0},
                                         {10077, 0}, {10063, 0}, {10064, 0}, {0, 0}};
// Applied when the duplex row is switched off. It clears the same keys as the mailbox list except
// 10063.
constexpr OptionKeyValue kDuplexOff[] = {{10058, 0}, {10074, 0}, {10075, 0}, {10076, 0},
                                         {10077, 0}, {10064, 0}, {0, 0}};
// This list and the next two belong to tray options that exclude one another: switching one on
// clears keys of the others, so the user need not switch them off first.
constexpr OptionKeyValue kOneStepOn[] = {{10020, 0}, {10018, 0}, {0, 0}};
constexpr OptionKeyValue kBankOn[] = {{10018, 0}, {10023, 0}, {10110, 0}, {0, 0}};
constexpr OptionKeyValue kLctOn[] = {{10020, 0}, {10023, 0}, {10110, 0}, {0, 0}};
// Besides clearing two keys this list stores 1 under 10014, so choosing this finisher also sets
// another option.
constexpr OptionKeyValue kFinisherOn[] = {{10057, 0}, {10014, 1}, {10064, 0}, {0, 0}};
// The punch unit fits the booklet finisher: without it the row is greyed.
constexpr OptionKeyValue kNoBookletFinisher = {rdmOutputOptionTypeFin2000, 0};

// The number is at once the row's string id and the option stored under rdmPrinterMemory. The
// memory rows share that key, so choosing 611 makes the row of 609 read as off without any list of
// exclusions.
#define MEMORY(size)                                                                               \
    { size, rdmPrinterMemory, size, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 1 }
// The item id is both the string shown in the list and the key for finding the row. The row with
// id 0 ends the table and must stay last, because the loops over it stop there and not at a count.
constexpr OptionRow kRows[] = {
    {272, rdmSourceOptionTypeManual, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, 1, 1},
    {148, rdmOutputOptionTypeMailbox2, 1, 0, 0, nullptr, nullptr, kMailboxOn, nullptr, 0, 1},
    {146, rdmSourceOptionTypeDuplex, 1, 0, 0, nullptr, nullptr, nullptr, kDuplexOff, 0, 1},
    {145, rdmOutputOptionTypeHDD, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 1},
    {365, rdmSourceOptionType1Step, 1, rdm1StepOptionNum, 1, nullptr, nullptr, kOneStepOn, nullptr,
     1, 1},
    {273, rdmSourceOptionTypeBank, 1, 0, 0, nullptr, nullptr, kBankOn, nullptr, 1, 1},
    {274, rdmSourceOptionTypeLCT1, 1, 0, 0, nullptr, nullptr, kLctOn, nullptr, 1, 1},
    {364, rdmOutputOptionTypeFin2000, 1, 0, 0, nullptr, nullptr, kFinisherOn, nullptr, 0, 1},
    {366, rdmOutputOptionTypeFin1000, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 1},
    {367, rdmOutputOptionTypePunch, 1, 0, 0, &kNoBookletFinisher, nullptr, nullptr, nullptr, 0, 1},
    {368, rdmOutputOption3TypeFoldingUnit, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 1},
    MEMORY(609),
    MEMORY(611),
    MEMORY(613),
    MEMORY(617),
    {0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 0},
};
#undef MEMORY

int64_t optionOf(SettingsContext* ctx, int32_t key) {
    return static_cast<int64_t>(ItemGetOptionById(ctx, static_cast<unsigned>(key), nullptr));
}

void setOption(SettingsContext* ctx, int32_t key, int64_t value) {
    ItemSetOptionById(ctx, static_cast<unsigned>(key), static_cast<uint64_t>(value));
}

// A null list is allowed and does nothing, so a row without side effects can simply hold nullptr.
void applyList(SettingsContext* ctx, const OptionKeyValue* list) {
    for (; list && list->key != 0; ++list)
        setOption(ctx, list->key, list->value);
}

void switchOn(SettingsContext* ctx, const OptionRow* row) {
    // Some options need two keys: row 365 stores 1 under rdmSourceOptionType1Step and 1 under
    // rdm1StepOptionNum. A key2 of 0 means there is no second one.
    setOption(ctx, row->key1, row->value1);
    if (row->key2)
        setOption(ctx, row->key2, row->value2);
}

bool dependencyHolds(SettingsContext* ctx, const OptionRow* row) {
    // True means that the row is blocked, not that it is usable. The punch row names the finisher
    // key with option 0, so while that finisher is off this holds and the row is greyed and cannot
    // be toggled.
    return row->dependency && row->dependency->key != 0 &&
           optionOf(ctx, row->dependency->key) == row->dependency->value;
}

bool disabled(const GroupMember* m) {
    return (m->state & 0xC) != 0;
}

// The tray index of the tray list's current value.
unsigned selectedTray(SettingsContext* ctx, OptionGroup* page) {
    // The index is added to the first key of each tray family, as in rdmTray1Paper + i, so the
    // keys of a family must be consecutive. Without the list control the lookup is made with
    // option 0, and it has to return a row for that too.
    GroupMember* list = ItemFindMemberByControlId(ctx, page, kTrayList);
    const uint64_t option = list ? ItemMemberValue(ctx, list) : 0;
    return ModSummaryTrayRow(static_cast<uint16_t>(option))->index;
}

void invalidate(OptionGroup* page, int controlId) {
    if (HWND w = GetDlgItem(page->window, controlId))
        InvalidateRect(w, nullptr, TRUE);
}

void changed(OptionGroup* page) {
    // PSM_CHANGED tells the property sheet that this page has unsaved changes, which enables its
    // Apply button. The page window must therefore be a direct child of the sheet.
    SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
}

// Rebinds the tray list to the trays the description offers now.
void rebuildTrays(SettingsContext* ctx, OptionGroup* page) {
    if (GroupMember* list = ItemFindMemberByControlId(ctx, page, kTrayList)) {
        // fillTrayList leaves a list that has rows as it is, so the old rows must go before the
        // control is bound again. The columns are kept.
        if (list->window)
            SendMessageW(list->window, LVM_DELETEALLITEMS, 0, 0);
        PageBindControl(ctx, page, list);
    }
}

// The paper and media combos (option values), the feed radios and the lock box show tray i's
// settings.
void showTray(SettingsContext* ctx, OptionGroup* page, unsigned i) {
    // The feed radios hold the control id of the chosen button as their value, so the stored
    // orientation is translated: 0 becomes 2173 and any other value 2175. trayControl translates
    // back the other way.
    const struct {
        uint16_t control;
        uint64_t value;
    } shown[] = {
        {kPaperCombo, ItemGetOptionById(ctx, rdmTray1Paper + i, nullptr)},
        {kMediaCombo, ItemGetOptionById(ctx, rdmTray1Media + i, nullptr)},
        {kFeedFirst, ItemGetValue(ctx, rdmTrayOrient0 + i, nullptr) ? kFeedSecond : kFeedFirst},
        {kTrayLock, ItemGetValue(ctx, rdmTrayLock0 + i, nullptr)},
    };
    // A control that the page does not have is skipped.
    for (const auto& s : shown)
        if (GroupMember* m = ItemFindMemberByControlId(ctx, page, s.control)) {
            ItemMemberSetValue(ctx, m, s.value);
            // A paper or media its combo does not offer shows as none, not as the entry the
            // previous tray left selected.
            if (s.control == kPaperCombo || s.control == kMediaCombo)
                CtlSelectComboByValue(ctx, page, m);
        }
}

// The result depends on the font selected in the device context, so the caller has to select the
// list's font first. If the measurement fails the width is 0.
LONG textWidth(HDC dc, const WString& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// The width of the widest option name of an item's node (every option, offered now or not).
LONG widestOptionText(SettingsContext* ctx, HDC dc, const void* item) {
    const auto* node = static_cast<const DescItemNode*>(item);
    LONG widest = 0;
    for (auto* o = node ? static_cast<DescOptionNode*>(node->valueData) : nullptr; o;
         o = ItemNextChoice(node, o)) {
        // The constraints of the option are handed out here but not evaluated, which is why
        // options that are not offered at the moment count too. The columns then need no new
        // widths when the offer changes.
        const OptionConstraint* rows = nullptr;
        const uint16_t value = CondOptionValue(node, o, &rows);
        // Option value 0 ends the walk. A missing node never enters the loop and gives width 0.
        if (value == 0)
            break;
        widest = std::max(widest, textWidth(dc, CtlOptionText(ctx, value)));
    }
    return widest;
}

// The four columns of the tray list, each as wide as the widest text it may show beside its
// margins: its title, every tray's name, every paper and media name of the tray combos; the
// feed column its picture. Room left in the list is shared out evenly.
void insertTrayColumns(SettingsContext* ctx, OptionGroup* page, GroupMember* list) {
    HWND w = list->window;
    HDC dc = GetDC(w);
    // A fresh device context has the system font, so measuring without this step would give widths
    // that do not match what the list draws.
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(w, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const GroupMember* paper = ItemFindMemberByControlId(ctx, page, kPaperCombo);
    const GroupMember* media = ItemFindMemberByControlId(ctx, page, kMediaCombo);
    // The feed picture is drawn as a square as high as the row, so the text height serves as its
    // width before the margins are added.
    LONG widths[4] = {widestOptionText(ctx, dc, list->node),
                      paper ? widestOptionText(ctx, dc, paper->node) : 0, metrics.tmHeight,
                      media ? widestOptionText(ctx, dc, media->node) : 0};
    WCHAR titles[4][kTextBufferChars] = {};
    LONG total = 0;
    for (int c = 0; c < 4; ++c) {
        ResLoadString(ctx, static_cast<uint16_t>(kColumnTitles + c), titles[c], kTextBufferChars,
                      1);
        // A widest text of 80 needs 80 + 4 + 2 = 86 and a title of 70 needs 70 + 10 = 80, so the
        // column becomes 86 wide.
        widths[c] =
            std::max(widths[c] + kCellMargin + kCellGap, textWidth(dc, titles[c]) + kTitleRoom);
        total += widths[c];
    }
    // The list's own font must be out of the device context before it is released.
    if (previous)
        SelectObject(dc, previous);
    ReleaseDC(w, dc);
    RECT client{};
    GetClientRect(w, &client);
    // If the columns are wider than the list, nothing is shrunk and the spare room is 0.
    const LONG spare = std::max<LONG>(0, client.right - total);
    for (int c = 0; c < 4; ++c) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        // The last column also takes the remainder: 10 spare units give 2, 2, 2 and 4, so the
        // columns fill the list exactly.
        column.cx = widths[c] + spare / 4 + (c == 3 ? spare % 4 : 0);
        column.pszText = titles[c];
        SendMessageW(w, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c),
                     reinterpret_cast<LPARAM>(&column));
    }
}

// The trays the description offers, one row each; the first becomes the list's value. A tray
// no longer offered is marked absent.
int fillTrayList(SettingsContext* ctx, OptionGroup* page, GroupMember* list) {
    HWND w = list->window;
    // Rows already present are kept, so repeated start messages do not double them. While a
    // refresh is running the list is not filled at all.
    if (!w || SendMessageW(w, LVM_GETITEMCOUNT, 0, 0) > 0 || UiPages(ctx)->refreshGuard)
        return 1;
    // A first column of width 0 means that there are no columns yet. They are inserted once and
    // outlast the row deletions of rebuildTrays.
    if (SendMessageW(w, LVM_GETCOLUMNWIDTH, 0, 0) == 0)
        insertTrayColumns(ctx, page, list);
    // This value stands if no tray is offered; otherwise the first row replaces it below.
    ItemMemberSetValue(ctx, list, 2);
    uint16_t offered[kTrayRows] = {};
    const int count =
        UiMarkPresentTrays(ctx, static_cast<const DescItemNode*>(list->node), offered, kTrayRows);
    for (int row = 0; row < count; ++row) {
        const uint16_t value = offered[row];
        // The value is set before the row is inserted as selected, so a change notice caused by
        // the insertion finds this tray already current and trayChanged does not switch again.
        if (row == 0)
            ItemMemberSetValue(ctx, list, value);
        WString text = CtlOptionText(ctx, value);
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
        item.iItem = row;
        item.pszText = text.data();
        // The row carries its tray's option value. Drawing and selection identify the tray by it
        // and not by the row number, which shifts with the trays offered.
        item.lParam = value;
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = value == ItemMemberValue(ctx, list) ? LVIS_SELECTED | LVIS_FOCUSED : 0;
        SendMessageW(w, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    // The controls are filled directly here, because selecting the first row does not count as a
    // change of tray.
    showTray(ctx, page, selectedTray(ctx, page));
    return 1;
}

// The display text of a tray's paper or media: the option its key holds. (The combos of the
// dialog show the same option lists as the tray keys.)
WString trayText(SettingsContext* ctx, unsigned key) {
    return CtlOptionText(ctx, static_cast<uint16_t>(ItemGetOptionById(ctx, key, nullptr)));
}

int drawTray(SettingsContext* ctx, OptionGroup* page, GroupMember* list, const DRAWITEMSTRUCT* di) {
    // A draw request that concerns nothing but the focus is reported as not handled.
    if (!di || !(di->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)))
        return 0;
    const bool grey = disabled(list);
    const bool selected = di->itemState & ODS_SELECTED;
    const int back = grey ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
    const int fore = grey ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
    HDC dc = di->hDC;
    const COLORREF oldText = SetTextColor(dc, GetSysColor(fore));
    const COLORREF oldBack = SetBkColor(dc, GetSysColor(back));
    WCHAR name[kTextBufferChars] = {};
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = static_cast<int>(di->itemID);
    item.pszText = name;
    item.cchTextMax = kTextBufferChars;
    // The name and the option value are read back from the list item, so the drawing needs no
    // table of its own from row to tray.
    SendMessageW(di->hwndItem, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    const unsigned i = ModSummaryTrayRow(static_cast<uint16_t>(item.lParam))->index;
    LONG x = di->rcItem.left;
    for (int c = 0; c < 4; ++c) {
        const LONG width = static_cast<LONG>(SendMessageW(di->hwndItem, LVM_GETCOLUMNWIDTH, c, 0));
        // The cell is cut at the right edge of the row, while x moves on by the full width to keep
        // the following columns in place.
        RECT cell{x, di->rcItem.top, std::min(x + width, di->rcItem.right), di->rcItem.bottom};
        x += width;
        WString text;
        if (c == 0)
            text = name;
        else if (c == 1)
            text = trayText(ctx, rdmTray1Paper + i);
        else if (c == 3)
            text = trayText(ctx, rdmTray1Media + i);
        if (c == 2) {
            // The icon does not cover the whole cell, so the background is filled first. The text
            // cells get theirs from ETO_OPAQUE.
            FillRect(dc, &cell, GetSysColorBrush(back));
            const bool feed = ItemGetValue(ctx, rdmMachineTypeFeed, nullptr) == 1;
            const bool turned = ItemGetValue(ctx, rdmTrayOrient0 + i, nullptr) != 0;
            // The second picture, 6194, is used when feed and turned are equal, and 6193 when they
            // differ. On a machine where feed is true an unturned tray shows 6193; where feed is
            // false the same tray shows 6194.
            const int picture = kFeedPicture + ((turned ? feed : !feed) ? 1 : 0);
            if (HICON icon = LoadIconW(ResLoadUiDll(ctx), MAKEINTRESOURCEW(picture))) {
                const int side = cell.bottom - cell.top;
                DrawIconEx(dc, cell.left + kCellMargin, cell.top, icon, side, side, 0, nullptr, 0);
                DestroyIcon(icon);
            }
            continue;
        }
        SIZE extent{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        const int y = cell.top + ((cell.bottom - cell.top) - extent.cy) / 2;
        ExtTextOutW(dc, cell.left + kCellMargin, y, ETO_CLIPPED | ETO_OPAQUE, &cell, text.c_str(),
                    static_cast<UINT>(text.size()), nullptr);
    }
    // The device context belongs to the control, so its colours are put back after drawing.
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    if ((di->itemAction & ODA_FOCUS) || (di->itemState & ODS_FOCUS))
        DrawFocusRect(dc, &di->rcItem);
    return 1;
}

// A row selected: its tray becomes the list's value and the tray controls show it.
int trayChanged(SettingsContext* ctx, OptionGroup* page, GroupMember* list, const NMHDR* header) {
    // Other notices of the list are left to their usual handling.
    if (!header || header->code != LVN_ITEMCHANGED)
        return 0;
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    DmRevalidateExtData(ctx);
    // Moving the selection sends one notice for the row that loses it and one for the row that
    // gains it. The second switches the tray, and a notice for the tray already current does not
    // reload the controls.
    if ((change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED) &&
        static_cast<uint64_t>(change->lParam) != ItemMemberValue(ctx, list)) {
        ItemMemberSetValue(ctx, list, static_cast<uint64_t>(change->lParam));
        showTray(ctx, page, selectedTray(ctx, page));
    }
    PageRefresh(ctx, page, 0);
    return 1;
}

int trayListMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* list, UINT message,
                    LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return fillTrayList(ctx, page, list);
    case WM_DRAWITEM:
        return drawTray(ctx, page, list, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_NOTIFY:
        return trayChanged(ctx, page, list, reinterpret_cast<const NMHDR*>(lParam));
    case WM_COMMAND:
        return 1;
    default:
        return 0;
    }
}

int drawOption(SettingsContext* ctx, GroupMember* list, const DRAWITEMSTRUCT* di) {
    // An item with data 0 has no option behind it and is not drawn here.
    if (!(di->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) || di->itemData == 0)
        return 0;
    const auto id = static_cast<uint16_t>(di->itemData);
    const OptionRow* row = ModOptionFindRow(id, 0);
    bool grey = disabled(list);
    bool on = false;
    if (row) {
        // The same test blocks the click in toggleOption, so a row that looks greyed for this
        // reason cannot be switched either.
        grey = grey || dependencyHolds(ctx, row);
        on = ModOptionRowIsOn(ctx, row);
    } else if (id >= 285 && id <= 288) {
        // The ids 285 to 288 have no row in kRows. They are drawn with the off icon, greyed unless
        // the remote option is set, and a click finds no row to toggle.
        grey = grey || ItemGetValue(ctx, rdmOutputOptionTypeRemote, nullptr) == 0;
    }
    RECT r = di->rcItem;
    FillRect(di->hDC, &r, GetSysColorBrush(grey ? COLOR_BTNFACE : COLOR_WINDOW));
    const COLORREF oldText =
        SetTextColor(di->hDC, GetSysColor(grey ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    const COLORREF oldBack = SetBkColor(di->hDC, GetSysColor(grey ? COLOR_BTNFACE : COLOR_WINDOW));
    WCHAR text[kTextBufferChars] = {};
    ResLoadString(ctx, id, text, kTextBufferChars, 1);
    RECT textRect = r;
    // The text starts two row heights from the left to leave room for the icon; a row 16 high
    // begins its text at 32.
    textRect.left += 2 * (r.bottom - r.top);
    DrawTextW(di->hDC, text, -1, &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    const uint16_t icon = grey ? (on ? kIconGreyOn : kIconGreyOff) : (on ? kIconOn : kIconOff);
    if (HICON h = LoadIconW(ResLoadUiDll(ctx), MAKEINTRESOURCEW(icon)))
        DrawIcon(di->hDC, r.left, r.top, h);
    SetTextColor(di->hDC, oldText);
    SetBkColor(di->hDC, oldBack);
    if ((di->itemAction & ODA_FOCUS) || (di->itemState & ODS_FOCUS))
        DrawFocusRect(di->hDC, &r);
    return 1;
}

// A click or a space on the option list: the selected option is toggled when it may be.
int toggleOption(SettingsContext* ctx, OptionGroup* page, GroupMember* list) {
    // With no selection the result is negative and the id becomes 0, for which ModOptionFindRow
    // returns null, so nothing is toggled.
    const LRESULT sel = SendMessageW(list->window, LB_GETCURSEL, 0, 0);
    const auto id = static_cast<uint16_t>(
        sel < 0 ? 0 : SendMessageW(list->window, LB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
    const OptionRow* row = ModOptionFindRow(id, 0);
    if (row && !disabled(list) && !dependencyHolds(ctx, row)) {
        // The row's own keys are set before its list is applied, so a list that named one of these
        // keys would have the last word.
        if (ModOptionRowIsOn(ctx, row)) {
            setOption(ctx, row->key1, 1 - row->value1);
            applyList(ctx, row->offList);
        } else {
            switchOn(ctx, row);
            applyList(ctx, row->onList);
        }
        // This must come after the lists, because it judges by the options now in force which rows
        // still need a partner.
        const int flags = ModOptionResolvePartners(ctx, row);
        // Switching one row can change or grey others through the lists and dependencies, so the
        // whole list is drawn again and not just the row clicked.
        if (row->repaintList || (flags & 2))
            InvalidateRect(list->window, nullptr, TRUE);
        if (row->rebuildTrays || (flags & 1))
            rebuildTrays(ctx, page);
    }
    ItemMemberSetValue(ctx, list, 0);
    // The toggle came from a mouse or key message, so the usual selection command is passed on by
    // hand to give the page's common handling its turn.
    PageControlCommand(ctx, page, list, MAKELONG(kOptionList, LBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(list->window));
    changed(page);
    PageRefresh(ctx, page, 0);
    // Returning 0 leaves the mouse or key message unhandled, so the list box can still process it.
    return 0;
}

// The paper and media combos, the feed radios and the lock box set the selected tray's key.
int trayControl(SettingsContext* ctx, OptionGroup* page, GroupMember* control, UINT message,
                WPARAM wParam, LPARAM lParam) {
    const unsigned i = selectedTray(ctx, page);
    const uint16_t id = control->controlId;
    const bool command = message == WM_COMMAND;
    if ((id == kPaperCombo || id == kMediaCombo) && command && HIWORD(wParam) == CBN_SELCHANGE) {
        // The common handling runs first so that the control's member value reflects the new
        // selection; that value is then copied to the selected tray's key. With tray index 2 a
        // paper goes to rdmTray1Paper + 2.
        PageControlCommand(ctx, page, control, wParam, lParam);
        ItemSetOptionById(ctx, (id == kPaperCombo ? rdmTray1Paper : rdmTray1Media) + i,
                          ItemMemberValue(ctx, control));
        // The tray list draws paper and media from these same keys, so it has to be redrawn after
        // each change.
        invalidate(page, kTrayList);
        return 1;
    }
    // Painting is watched as well as clicks, so an orientation key that does not match the radio
    // shown is brought into line.
    if ((id == kFeedFirst || id == kFeedSecond) && (command || message == WM_PAINT)) {
        if (command)
            PageControlCommand(ctx, page, control, wParam, lParam);
        const uint64_t v = ItemMemberValue(ctx, control) == kFeedFirst ? 0 : 1;
        // On painting the key is written and the list redrawn only if the value differs; without
        // this test each paint would ask for another one.
        if (ItemGetValue(ctx, rdmTrayOrient0 + i, nullptr) != v || command) {
            ItemSetValue(ctx, rdmTrayOrient0 + i, v);
            invalidate(page, kTrayList);
        }
        // A paint message is left unhandled so that the button still draws itself, and it does not
        // mark the page as changed.
        if (!command)
            return 0;
        changed(page);
        PageRefresh(ctx, page, 1);
        return 1;
    }
    if (id == kTrayLock && command) {
        PageControlCommand(ctx, page, control, wParam, lParam);
        ItemSetValue(ctx, rdmTrayLock0 + i, ItemMemberValue(ctx, control));
        invalidate(page, kTrayList);
        return 1;
    }
    if (id == kDefaults && command) {
        PageControlCommand(ctx, page, control, wParam, lParam);
        // The description's defaults name no tray lock: the defaults leave every tray unlocked.
        for (unsigned i = 0; i < kTrayRows; ++i)
            ItemSetValue(ctx, rdmTrayLock0 + i, 0);
        changed(page);
        invalidate(page, kOptionList);
        // The defaults may change which tray options are installed, so the rows are built anew
        // from the present offer.
        rebuildTrays(ctx, page);
        PageRefresh(ctx, page, 1);
        return 1;
    }
    return 0;
}

} // namespace

const OptionRow* ModOptionRows() {
    return kRows;
}

const OptionRow* ModOptionFindRow(uint16_t itemId, int) {
    // Id 0 is the end mark of the table and therefore never matches a row. Callers may pass 0 for
    // "nothing selected" and get null.
    for (const OptionRow* r = kRows; itemId != 0 && r->itemId != 0; ++r)
        if (r->itemId == itemId)
            return r;
    return nullptr;
}

bool ModOptionRowIsOn(SettingsContext* ctx, const OptionRow* row) {
    // A null row counts as off, so the result of ModOptionFindRow can be passed straight in. With
    // a second key both options must match.
    return row && optionOf(ctx, row->key1) == row->value1 &&
           (row->key2 == 0 || optionOf(ctx, row->key2) == row->value2);
}

int ModOptionResolvePartners(SettingsContext* ctx, const OptionRow* toggled) {
    int flags = 0;
    for (const OptionRow* r = kRows; r->itemId != 0; ++r) {
        // A partner is required only by a row that is on; rows that are off or name no partners
        // are passed over.
        if (!r->partners || !ModOptionRowIsOn(ctx, r))
            continue;
        bool anyOn = false;
        for (const OptionPartner* p = r->partners; p->marker != 0; ++p)
            anyOn = anyOn ||
                    ModOptionRowIsOn(ctx, ModOptionFindRow(static_cast<uint16_t>(p->itemId), 0));
        // One partner that is on is enough, and an empty partner list asks for nothing.
        if (anyOn || r->partners[0].marker == 0)
            continue;
        const OptionRow* pick = ModOptionFindRow(static_cast<uint16_t>(r->partners[0].itemId), 0);
        // The first partner is preferred. If it is the row the user has just toggled, switching it
        // on again would undo his click, so the second is taken when there is one. With a single
        // partner the toggled row itself is switched back on.
        if ((!pick || pick == toggled) && r->partners[1].marker != 0)
            pick = ModOptionFindRow(static_cast<uint16_t>(r->partners[1].itemId), 0);
        if (!pick)
            continue;
        switchOn(ctx, pick);
        // The flags collect what the caller must renew, bit 1 for the tray rows and bit 2 for the
        // option list, so several partners cost one rebuild and one repaint.
        flags |= (pick->rebuildTrays ? 1 : 0) | (pick->repaintList ? 2 : 0);
    }
    return flags;
}

int ModOptionPageMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                         UINT message, WPARAM wParam, LPARAM lParam) {
    if (!control || !page || !page->window)
        return 0;
    // For both messages the low word of wParam is the id of the sending control, so a message that
    // another control sent is not taken for this one's.
    if ((message == WM_COMMAND || message == WM_NOTIFY) && LOWORD(wParam) != control->controlId)
        return 0;
    if (control->controlId == kOptionList) {
        if (message == WM_DRAWITEM)
            return drawOption(ctx, control, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        // Releasing the mouse button and typing a space do the same, so the check list can be
        // worked from the keyboard.
        if (message == WM_LBUTTONUP || (message == WM_CHAR && wParam == W(' ')))
            return toggleOption(ctx, page, control);
        return 0;
    }
    if (control->controlId == kTrayList)
        return trayListMessage(ctx, page, control, message, lParam);
    return trayControl(ctx, page, control, message, wParam, lParam);
}

int ModOptionOnDialogMessage(SettingsContext* ctx, void* message, void*) {
    const auto* m = static_cast<const PageDialogMessage*>(message);
    // The handler sees the messages of other pages too and declines every group but the options
    // page.
    if (!m || !m->group || m->group->groupId != kOptionPage)
        return 0;
    return ModOptionPageMessage(ctx, m->group, m->member, m->message, m->wParam, m->lParam);
}

// The chapter dialog and the special-page dialogs: the page text typed in the chapter dialog
// is checked, parsed into pages and ranges, sorted and merged into the engine's chapter table
// (a refused add leaves the table as it was), entries are deleted, both chapter lists are
// drawn, and the tray combos carry a note beside the device's default trays.
#include "ui64/pages/mod_chapter.h"

#include "ui64/framework/page_state.h"
#include "ui64/pages/controls_state.h"
#include "ui64/pages/mod_summary.h"
#include "ui64/pages/pages.h"

#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/key_ids.h"
#include "common/modules/modules.h"
#include "common/rules/cond_eval.h"
#include "common/settings/item_values.h"
#include "common/settings/module_seam.h"
#include "common/storage/resource_strings.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Key;

// Turns typed page text into chapter entries and keeps the dialogs in step with the table. An add
// enters through ModChapterOnBroadcast and runs through checking, parsing, sorting and merging; a
// refusal warns and puts the focus back on the page text. The list rows hold no data of their own,
// because drawRow reads the table at each paint. ModChapterOnDialogMessage fills the lists and
// tray combos and paints the tray captions. ModChapterOnNotify saves and restores a copy of the
// table for each undo level and follows the closing of the dialog.
constexpr unsigned kAdd = 300, kDelete = 301, kDeleteAll = 302;
constexpr unsigned kEventClose = 25;
constexpr uint16_t kChapterPage = 1044, kCoverMarkPage = 1042;
constexpr uint16_t kPageText = Ctl::CHAPTER_PAGE, kTrayCombo = Ctl::CHAPTER_CHOICE_TRAY,
                   kList = Ctl::CHAPTER_CHOICE_CHAPTER,
                   kReadOnlyList = Ctl::CVRMARK_CHOICE_CHAPTERLIST;
constexpr uint16_t kChaptersBox = Ctl::CVRMARK_CHOICE_CHAPTER,
                   kDeleteButton = Ctl::CHAPTER_BUTTON_DELL;
constexpr unsigned kMsgBadChar = 12049, kMsgBadPage = 10073, kMsgTooMany = 10065,
                   kMsgOverlap = 12045, kMsgCoverRange = 12046, kMsgTooManyTrays = 10066,
                   kMsgPrintSides = 10068, kMsgConfirmDelete = 10064, kMsgConfirmDeleteAll = 12001,
                   kMsgDocumentTray = 10074;
// Bounds of an accepted page number. 0 lies outside them, which lets the value arrays use it as
// their end mark.
constexpr int kFirstPage = 1, kLastPage = 30000;
constexpr int kTextChars = 512;
constexpr uint64_t kAutomaticSource = 7;

// The notes beside default trays: the default key, its device mark and the note's string.
struct TrayNote {
    unsigned defaultKey;
    BYTE mark;
    unsigned note;
    unsigned separateKey; // trays designated by bit mask, 0 none
    // A negative value drops this condition. 1, for example, needs room for at least two chapter
    // trays.
    int needsMax;         // wdmChapterTrayMax must exceed this
};
// The order matters: fillTrayCombo stops at the first note that applies, so a tray that fits two
// rows shows the upper one's.
constexpr TrayNote kChapterNotes[] = {
    {rdmChapterDefTray1, 4, 912, rdmTrayChapterSep1, 0},
    {rdmChapterDefTray2, 8, 913, rdmTrayChapterSep2, 1},
    {rdmChapterDefTray3, 16, 914, rdmTrayChapterSep3, 2},
};
struct SpecialCombo {
    uint16_t control;
    TrayNote note;
};
// The cover and the back cover share one default tray key, mark and note. None of these rows
// depends on the chapter tray limit or on a bit mask.
constexpr SpecialCombo kSpecialCombos[] = {
    {Ctl::COVER_CHOICE_TRAY, {rdmCoverDefTray, 1, 916, 0, -1}},
    {Ctl::BACKCOVER_CHOICE_TRAY, {rdmCoverDefTray, 1, 916, 0, -1}},
    {Ctl::MARK_CHOICE_TRAY, {rdmMPDefTray, 2, 911, 0, -1}},
    {Ctl::REVERSECOVER_CHOICE_TRAY, {rdmReverseCoverDefTray, 64, 919, 0, -1}},
};

int64_t option(SettingsContext* ctx, unsigned key) {
    return static_cast<int64_t>(ItemGetOptionById(ctx, key, nullptr));
}

// The private copy of the table an undo level keeps: a global block of its entry count and
// the entries.
struct UndoCopy {
    // The table's maximum when the copy was made, not the number of used entries. The block holds
    // count + 1 entries, so the copy of a table not made yet has count 0 and one empty entry.
    int32_t count;
    int32_t reserved;
    ChapterEntry entries[1];
};
// The module's private data is the address of a pointer, so that a handler can replace the block
// behind it.
UndoCopy** undoSlot(void* privateData) {
    return static_cast<UndoCopy**>(privateData);
}

// Clears the slot after freeing it, so a second call does nothing and the next push allocates a
// new block.
void freeCopy(void* privateData) {
    UndoCopy** slot = undoSlot(privateData);
    if (!slot || !*slot)
        return;
    GlobalFree(*slot);
    *slot = nullptr;
}

HWND controlWindow(OptionGroup* page, int id) {
    return page && page->window ? GetDlgItem(page->window, id) : nullptr;
}

void refuse(SettingsContext* ctx, OptionGroup* page, unsigned message) {
    // The warning comes before the focus change, because closing the modal box gives the focus
    // back to the window that had it.
    MsgWarn(ctx, page ? page->window : nullptr, static_cast<uint16_t>(message));
    if (HWND text = controlWindow(page, kPageText))
        SetFocus(text);
}

void repaintList(OptionGroup* page) {
    if (HWND list = controlWindow(page, kList))
        InvalidateRect(list, nullptr, TRUE);
}

// A decimal number of the text; saturates instead of overflowing.
int64_t number(WStringView text) {
    int64_t n = 0;
    for (WCHAR c : text) {
        if (c < W('0') || c > W('9'))
            break;
        // The cap is far above kLastPage, so an overlong number is still refused as a bad page,
        // and n * 10 cannot overflow.
        n = std::min<int64_t>(n * 10 + (c - W('0')), 1000000);
    }
    return n;
}

// Clears all 16 characters first so that nothing of an older text remains. The longest accepted
// range, such as 29999-30000, takes 11 characters and leaves the terminator in place.
void setRange(WCHAR* dst, int first, int last) {
    WCHAR text[24] = {};
    if (first == last)
        wsprintfW(text, W("%d"), first);
    else
        wsprintfW(text, W("%d-%d"), first, last);
    std::memset(dst, 0, 16 * sizeof(WCHAR));
    for (int i = 0; i < 15 && text[i]; ++i)
        dst[i] = text[i];
}

// The first 0 ends the values, so the array must be zeroed before parsing starts.
int countOf(const int32_t* values) {
    int n = 0;
    while (n < kChapterParseValues && values[n] != 0)
        ++n;
    return n;
}

bool holds(const int32_t* values, int count, int32_t v) {
    return std::find(values, values + count, v) != values + count;
}

// One range token cut out of the text; its pages or range go into the values. 0, or the
// message that refuses it.
unsigned takeRange(SettingsContext* ctx, WString& text, int32_t* values, ChapterRangeText* texts,
                   bool expand, int max) {
    // Works on the first dash in the text. A digit has to follow it directly, which refuses "5-"
    // and "5--8".
    const size_t dash = text.find(W('-'));
    if (dash == 0 || dash + 1 >= text.size() || text[dash + 1] < W('0') || text[dash + 1] > W('9'))
        return kMsgBadPage;
    const size_t comma = text.rfind(W(','), dash);
    // A comma at the very start means an empty first token.
    if (comma == 0)
        return kMsgBadPage;
    const size_t begin = comma == WString::npos ? 0 : comma + 1;
    const size_t endComma = text.find(W(','), dash);
    const size_t end = endComma == WString::npos ? text.size() : endComma;
    // A second dash within the same token, as in "5-8-9", is refused.
    if (text.find(W('-'), dash + 1) < end)
        return kMsgBadPage;
    int64_t first = number(WStringView(text).substr(begin, dash - begin));
    int64_t last = number(WStringView(text).substr(dash + 1, end - dash - 1));
    // A reversed range is accepted: "8-5" is taken as 5 to 8.
    if (last < first)
        std::swap(first, last);
    if (first < kFirstPage || last > kLastPage)
        return kMsgBadPage;
    int count = countOf(values);
    // Expanding makes one value for each page and skips pages already held. Otherwise the range
    // takes one value, its first page, and its full extent survives only in the text beside it.
    if (expand) {
        for (int64_t p = first; p <= last; ++p) {
            if (holds(values, count, static_cast<int32_t>(p)))
                continue;
            // Besides the table's maximum, the last place of the array stays 0 as the end mark
            // that countOf looks for.
            if (count >= max || count >= kChapterParseValues - 1)
                return kMsgTooMany;
            setRange(texts[count], static_cast<int>(p), static_cast<int>(p));
            values[count++] = static_cast<int32_t>(p);
        }
    } else {
        if (count >= max || count >= kChapterParseValues - 1)
            return kMsgTooMany;
        setRange(texts[count], static_cast<int>(first), static_cast<int>(last));
        values[count++] = static_cast<int32_t>(first);
    }
    // Removes the token with one of its commas, so the rest stays a proper list: "3,5-8,12"
    // becomes "3,12", and "3,5-8" becomes "3".
    if (endComma != WString::npos)
        text.erase(begin, endComma + 1 - begin);
    else
        text.erase(begin == 0 ? 0 : begin - 1);
    return 0;
}

// The single numbers left; the count added, or -1 after a message.
int takeSingles(SettingsContext* ctx, OptionGroup* page, int32_t* values, const WString& text,
                ChapterRangeText* texts) {
    // Continues after the values the ranges have already put in, so duplicates are found across
    // both.
    int count = countOf(values);
    int added = 0;
    size_t at = 0;
    while (at < text.size() || (at == 0 && !text.empty())) {
        const size_t comma = text.find(W(','), at);
        const WStringView token =
            WStringView(text).substr(at, comma == WString::npos ? WString::npos : comma - at);
        if (token.empty() && comma == WString::npos)
            break;
        // An empty token before a comma reads as 0 and is refused, so ",5" and "3,,5" are bad
        // pages.
        const int64_t v = number(token);
        if (v < kFirstPage || v > kLastPage) {
            refuse(ctx, page, kMsgBadPage);
            return -1;
        }
        // A page already held is passed over and not counted as added.
        if (!holds(values, count, static_cast<int32_t>(v)) && count < kChapterParseValues - 1) {
            setRange(texts[count], static_cast<int>(v), static_cast<int>(v));
            values[count++] = static_cast<int32_t>(v);
            ++added;
        }
        if (comma == WString::npos)
            break;
        // A comma at the end of the text is accepted, because the loop stops before it would read
        // an empty token.
        at = comma + 1;
        if (at >= text.size())
            break;
    }
    return added;
}

// Only the merge at the end touches the table; the steps before it work on local arrays, so
// leaving early changes nothing.
void addPages(SettingsContext* ctx, OptionGroup* page) {
    WCHAR text[kTextChars + 1] = {};
    if (HWND edit = controlWindow(page, kPageText))
        GetWindowTextW(edit, text, kTextChars + 1);
    if (!ModChapterCheckChars(ctx, page, text))
        return;
    // Both arrays start out zeroed, as countOf depends on it.
    std::vector<int32_t> values(kChapterParseValues, 0);
    std::vector<ChapterRangeText> texts(kChapterParseValues);
    std::memset(texts.data(), 0, texts.size() * sizeof(ChapterRangeText));
    const int count = ModChapterParsePages(ctx, page, values.data(), text, texts.data());
    // Covers a refusal, which has already been reported, and an empty text, which adds nothing and
    // gives no message.
    if (count <= 0)
        return;
    ModChapterSortPages(values.data(), count, texts.data());
    ModChapterMergeEntries(ctx, page, values.data(), texts.data());
}

// Gives -1 both without a selection (LB_ERR) and without a list window, so callers need only one
// range check.
int selectedRow(OptionGroup* page) {
    HWND list = controlWindow(page, kList);
    return list ? static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)) : -1;
}

// A negative row selects the first one, which covers the deletion of the last remaining entry.
void selectRow(OptionGroup* page, int row) {
    if (HWND list = controlWindow(page, kList)) {
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(std::max(row, 0)), 0);
        InvalidateRect(list, nullptr, TRUE);
    }
}

// The entries of the table as far as the count goes (an empty entry ends them).
const ChapterEntry* entryAt(SettingsContext* ctx, int row) {
    int max = 0;
    const ChapterEntry* t = ExtChapterTable(ctx, &max);
    return t && row >= 0 && row < max ? &t[row] : nullptr;
}

WString trayName(SettingsContext* ctx, int tray) {
    GroupMember* combo =
        ItemFindMemberByControlId(ctx, ItemFindGroup(ctx, kChapterPage), kTrayCombo);
    // Maps the tray through the combo's own setting, and through wdmChapterTray when the chapter
    // page has no such control. Without either, option 0 is used.
    SettingItem* item = combo && combo->item ? combo->item : ItemFind(ctx, wdmChapterTray);
    const uint64_t option = item ? ItemMapToOption(ctx, item, static_cast<uint64_t>(tray)) : 0;
    return CtlOptionText(ctx, static_cast<uint16_t>(option));
}

WString loaded(SettingsContext* ctx, unsigned id) {
    WCHAR text[kTextBufferChars] = {};
    ResLoadString(ctx, id, text, kTextBufferChars, 1);
    return text;
}

// Draws one row of either list: row n shows entry n of the table, and a row past the used entries
// shows only its number.
int drawRow(SettingsContext* ctx, OptionGroup* page, const DRAWITEMSTRUCT* di) {
    if (!di)
        return 1;
    const RECT r = di->rcItem;
    // A change of focus alone skips the repainting and goes straight to the focus rectangle below.
    if (di->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        // On the page kCoverMarkPage the list is for viewing only, so it is grey and shows no
        // selection.
        const bool readOnly = page->groupId == kCoverMarkPage;
        const bool selected = di->itemState & ODS_SELECTED;
        const int back = readOnly ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
        const int fore = readOnly   ? COLOR_GRAYTEXT
                         : selected ? COLOR_HIGHLIGHTTEXT
                                    : COLOR_MENUTEXT;
        FillRect(di->hDC, &r, GetSysColorBrush(back));
        SetTextColor(di->hDC, GetSysColor(fore));
        const COLORREF oldBack = SetBkColor(di->hDC, GetSysColor(back));
        const int row = static_cast<int>(di->itemID);
        const ChapterEntry* e = entryAt(ctx, row);
        const bool empty = !e || e->page == 0;
        // Only kinds 0 and 3 show a tray and a print side; the last two columns stay empty for the
        // others.
        const bool trayKind = !empty && (e->kind == 0 || e->kind == 3);
        WString columns[5];
        WCHAR buffer[24] = {};
        wsprintfW(buffer, W("%d"), row + 1);
        columns[0] = buffer;
        if (!empty) {
            if (e->kind == 3) {
                // The search is limited to the field's 16 characters, so a text that fills it
                // without a terminator is not read past its end.
                columns[1].assign(e->range, std::find(e->range, e->range + 16, W('\0')));
            } else {
                wsprintfW(buffer, W("%d"), e->page);
                columns[1] = buffer;
            }
            static constexpr unsigned kKinds[] = {906, 907, 908, 13535};
            columns[2] = e->kind < 4 ? loaded(ctx, kKinds[e->kind]) : W("");
        }
        if (trayKind) {
            columns[3] = trayName(ctx, e->tray);
            static constexpr unsigned kSides[] = {915, 909, 910};
            columns[4] = e->print < 3 ? loaded(ctx, kSides[e->print]) : W("");
        }
        const int w = r.right + r.left;
        // The columns' shares of 320, as the titles above the table stand; each cell's text a
        // little clear of the line before it.
        const int starts[5] = {r.left, w * 24 / 320, w * 62 / 320, w * 148 / 320, w * 249 / 320};
        // With r.left 0 and a width of 640 the columns start at 0, 48, 124, 296 and 498. The
        // second column's text then begins at 50, and its line stands at 47.
        for (int c = 0; c < 5; ++c) {
            RECT cell{starts[c] + 2, r.top, r.right, r.bottom};
            DrawTextW(di->hDC, columns[c].c_str(), -1, &cell,
                      DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        // The table's lines: one before each column but the first, one along the row's bottom.
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        HGDIOBJ oldPen = SelectObject(di->hDC, pen);
        for (int c = 1; c < 5; ++c) {
            MoveToEx(di->hDC, starts[c] - 1, r.top, nullptr);
            LineTo(di->hDC, starts[c] - 1, r.bottom);
        }
        MoveToEx(di->hDC, r.left, r.bottom - 1, nullptr);
        LineTo(di->hDC, r.right, r.bottom - 1);
        SelectObject(di->hDC, oldPen);
        DeleteObject(pen);
        SetTextColor(di->hDC, GetSysColor(COLOR_MENUTEXT));
        SetBkColor(di->hDC, oldBack);
    }
    // DrawFocusRect inverts pixels, so drawing it again when the focus leaves removes the
    // rectangle. That is why ODA_FOCUS counts even without ODS_FOCUS.
    if ((di->itemAction & ODA_FOCUS) || (di->itemState & ODS_FOCUS))
        DrawFocusRect(di->hDC, &r);
    return 1;
}

// Makes one row for each possible entry, used or not. The strings are mere placeholders, as
// drawRow takes the content from the table.
int initList(SettingsContext* ctx, GroupMember* list) {
    if (!list->window)
        return 1;
    SendMessageW(list->window, LB_RESETCONTENT, 0, 0);
    // Sent before the maximum is read, so that a change a module makes to it still counts for the
    // number of rows.
    CtxNotifyModules(ctx, kModEventRevalidateExtData, nullptr);
    const int64_t max = option(ctx, wdmChapterMax);
    for (int64_t i = 0; i < max; ++i)
        SendMessageW(list->window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W("ABCDEFG")));
    SendMessageW(list->window, LB_SETCURSEL, 0, 0);
    InvalidateRect(list->window, nullptr, TRUE);
    return 1;
}

// A note applies in two ways: the device marks a default tray and this is that tray, or the tray's
// bit is set in the mask of separateKey. The default is compared as a stored value, not as an
// option.
bool noteApplies(SettingsContext* ctx, const TrayNote& n, uint64_t stored, unsigned trayIndex) {
    if (n.needsMax >= 0 && option(ctx, wdmChapterTrayMax) <= n.needsMax)
        return false;
    const bool marked = (option(ctx, rdmBidiFunc) & n.mark) != 0;
    if (marked && ItemGetValue(ctx, n.defaultKey, nullptr) == stored)
        return true;
    // The tray's index selects the bit: a mask of 4 designates the tray with index 2. Indexes from
    // 32 on are left out.
    return n.separateKey && trayIndex < 32 && ((option(ctx, n.separateKey) >> trayIndex) & 1);
}

// Fills a tray combo with the offered trays, each with the first note that applies to it.
int fillTrayCombo(SettingsContext* ctx, OptionGroup* page, GroupMember* combo,
                  const TrayNote* notes, size_t noteCount) {
    if (!combo->window)
        return 1;
    // Emptied before the check for a setting, so a combo without one ends up empty instead of
    // keeping old trays.
    SendMessageW(combo->window, CB_RESETCONTENT, 0, 0);
    if (!combo->item || !combo->node)
        return 1;
    for (const OptionOffer& o : CtlOfferedOptions(ctx, combo)) {
        WString text = CtlOptionText(ctx, o.value);
        // The combo carries option values while the default tray keys hold stored ones, so the
        // option is mapped back for the comparison.
        const uint64_t stored = ItemMapFromOption(ctx, combo->item, o.value);
        const unsigned index = ModSummaryTrayRow(o.value)->index;
        for (size_t i = 0; i < noteCount; ++i)
            if (noteApplies(ctx, notes[i], stored, index)) {
                text += W("   ") + loaded(ctx, notes[i].note);
                break;
            }
        const LRESULT at =
            SendMessageW(combo->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // Uses the index CB_ADDSTRING returned, since a sorted combo may put the text elsewhere
        // than at the end.
        SendMessageW(combo->window, CB_SETITEMDATA, static_cast<WPARAM>(at), o.value);
    }
    // Emptying the combo cleared its selection, so the current value is selected again once all
    // trays are in.
    CtlSelectComboByValue(ctx, page, combo);
    return 1;
}

// Tray captions: a control and the caption it paints (full, name and size, or name).
struct Caption {
    uint16_t control;
    int (*draw)(SettingsContext*, OptionGroup*, GroupMember*, UINT, int);
};
constexpr auto kFull = PageDrawTrayCaptionFull;
constexpr auto kSize = PageDrawTrayCaptionSize;
constexpr auto kName = PageDrawTrayCaptionName;
constexpr Caption kChapterCaptions[] = {{Ctl::CHAPTER_STATIC_TRAY1_COVER, kFull},
                                        {Ctl::COVER_STATIC_TRAY1_NORMAL, kFull},
                                        {Ctl::CHAPTER_STATIC_TRAY2_COVER, kSize},
                                        {Ctl::COVER_STATIC_TRAY2_NORMAL, kName}};
constexpr Caption kSpecialCaptions[] = {{Ctl::COVER_STATIC_TRAY1_COVER, kFull},
                                        {Ctl::COVER_STATIC_TRAY1_NORMAL, kFull},
                                        {Ctl::MARK_STATIC_TRAY1_MARK, kFull},
                                        {Ctl::BACKCOVER_STATIC_TRAY1_BACKCOVER, kFull},
                                        {Ctl::REVERSECOVER_STATIC_TRAY1_REVERSECOVER, kFull},
                                        {Ctl::COVER_STATIC_TRAY2_COVER, kSize},
                                        {Ctl::MARK_STATIC_TRAY2_MARK, kSize},
                                        {Ctl::BACKCOVER_STATIC_TRAY2_BACKCOVER, kSize},
                                        {Ctl::REVERSECOVER_STATIC_TRAY2_REVERSECOVER, kSize},
                                        {Ctl::COVER_STATIC_TRAY2_NORMAL, kName}};

// The caption of a listed control, for the tray of the control's current value; -1 unlisted.
template <size_t N>
int trayCaption(SettingsContext* ctx, OptionGroup* page, GroupMember* control, UINT message,
                const Caption (&captions)[N]) {
    // The tables map control ids to painters; the tray index comes from the summary's row for the
    // control's current value.
    for (const Caption& c : captions)
        if (c.control == control->controlId) {
            const auto value = static_cast<uint16_t>(ItemMemberValue(ctx, control));
            const int tray = static_cast<int>(ModSummaryTrayRow(value)->index);
            return c.draw(ctx, page, control, message, tray);
        }
    return -1;
}

// Returns 0 for what it leaves to the normal handling. The checks go by control id first, so a
// list or combo is finished before the tray captions are tried.
int chapterPageMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control, UINT message,
                       WPARAM wParam, LPARAM lParam) {
    if (!control)
        return 0;
    const uint16_t id = control->controlId;
    // A command notice reaches this method with a control that need not be its sender; only the
    // sender's own is handled.
    if (message == WM_COMMAND && LOWORD(wParam) != id)
        return 0;
    // The text box starts empty each time the dialog opens, so pages typed earlier are not added
    // by mistake.
    if (id == kPageText && page->groupId == kChapterPage && message == WM_INITDIALOG) {
        if (control->window)
            SetWindowTextW(control->window, W(""));
        return 0;
    }
    if (id == kList || id == kReadOnlyList) {
        if (message == WM_DRAWITEM)
            return drawRow(ctx, page, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        if (message == WM_INITDIALOG)
            return initList(ctx, control);
        if (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE)
            PageRefresh(ctx, page, 1);
        return 0;
    }
    if (id == kTrayCombo && message == WM_INITDIALOG)
        return fillTrayCombo(ctx, page, control, kChapterNotes, std::size(kChapterNotes));
    if (const int painted = trayCaption(ctx, page, control, message, kChapterCaptions);
        painted >= 0)
        return painted;
    if (id == kChaptersBox && message == WM_COMMAND && page->groupId == kCoverMarkPage) {
        // The box is already checked while its setting is still 0, which is how a click that turns
        // chapters on is told from other commands.
        const bool turnsOn = IsDlgButtonChecked(page->window, id) == BST_CHECKED &&
                             ItemMemberValue(ctx, control) == 0;
        // The entries keep their trays as the chapters' tray choice stores them, the document
        // its source as the source list does: the two are compared as the trays they name.
        SettingItem* sourceItem = nullptr;
        const uint64_t source = ItemGetValue(ctx, dmDefaultSource, &sourceItem);
        SettingItem* trayItem = ItemFind(ctx, wdmChapterTray);
        const uint64_t sourceTray = sourceItem ? ItemMapToOption(ctx, sourceItem, source) : 0;
        const int count = ModChapterGetCount(ctx);
        bool used = false;
        for (int i = 0; i < count && !used && trayItem; ++i)
            if (const ChapterEntry* e = entryAt(ctx, i))
                used = ItemMapToOption(ctx, trayItem,
                                       static_cast<uint64_t>(static_cast<int64_t>(e->tray))) ==
                       sourceTray;
        // Only a warning: the method still returns 0 and the box stays checked. An automatic
        // source names no certain tray, so it is left out.
        if (turnsOn && source != kAutomaticSource && used)
            MsgWarn(ctx, page->window, kMsgDocumentTray);
    }
    return 0;
}

int specialPageMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                       UINT message) {
    if (!control)
        return 0;
    if (const int painted = trayCaption(ctx, page, control, message, kSpecialCaptions);
        painted >= 0)
        return painted;
    if (message != WM_INITDIALOG)
        return 0;
    // Each of these combos has one possible note, so its table row is passed as an array of one.
    for (const SpecialCombo& s : kSpecialCombos)
        if (s.control == control->controlId)
            return fillTrayCombo(ctx, page, control, &s.note, 1);
    return 0;
}

} // namespace

int ModChapterGetCount(SettingsContext* ctx) {
    return static_cast<int>(option(ctx, wdmChapterNum));
}

// Accepts digits, commas and dashes, so even a space is refused. Whether the characters form
// proper pages is left to ModChapterParsePages.
int ModChapterCheckChars(SettingsContext* ctx, OptionGroup* page, const WCHAR* text) {
    for (const WCHAR* p = text; p && *p; ++p)
        if (!((*p >= W('0') && *p <= W('9')) || *p == W(',') || *p == W('-'))) {
            refuse(ctx, page, kMsgBadChar);
            return 0;
        }
    return 1;
}

// Returns the number of values, or -1 after a message. "12,5-7,5" first gives 5, 6 and 7 from the
// range and leaves "12,5"; then 12 is added and 5 is already held, so the result is 4. With
// chapter kind 3 the range stays whole as the value 5 with the text "5-7", and the result is 2.
int ModChapterParsePages(SettingsContext* ctx, OptionGroup* page, int32_t* values, WCHAR* text,
                         ChapterRangeText* texts) {
    WString remaining(text);
    const bool ranges = ItemGetValue(ctx, wdmChapterKind, nullptr) == 3;
    const int max = static_cast<int>(option(ctx, wdmChapterMax));
    // Ranges come out first because takeSingles stops reading a number at a dash. Each accepted
    // range is erased from the text, so the loop ends.
    while (remaining.find(W('-')) != WString::npos) {
        if (const unsigned refused = takeRange(ctx, remaining, values, texts, !ranges, max)) {
            refuse(ctx, page, refused);
            return -1;
        }
    }
    const int before = countOf(values);
    const int singles = takeSingles(ctx, page, values, remaining, texts);
    if (singles < 0)
        return -1;
    return before + singles;
}

// A Shell sort by page number; for 5 values the gaps are 2 and 1. Each text moves with its value,
// because the merge is given both arrays and pairs them by index.
void ModChapterSortPages(int32_t* values, int count, ChapterRangeText* texts) {
    for (int gap = count / 2; gap > 0; gap /= 2)
        for (int i = gap; i < count; ++i)
            for (int j = i - gap; j >= 0 && values[j] > values[j + gap]; j -= gap) {
                std::swap(values[j], values[j + gap]);
                ChapterRangeText t;
                std::memcpy(t, texts[j], sizeof t);
                std::memcpy(texts[j], texts[j + gap], sizeof t);
                std::memcpy(texts[j + gap], t, sizeof t);
            }
    // Restores the end mark and clears everything behind the sorted values.
    for (int i = count; i < kChapterParseValues; ++i)
        values[i] = 0;
}

// Returns 0 after a merge, otherwise the number of the message shown. A reason not listed here is
// reported as too many entries.
int ModChapterMergeEntries(SettingsContext* ctx, OptionGroup* page, const int32_t* values,
                           const ChapterRangeText* texts) {
    static constexpr struct {
        int reason;
        unsigned message;
    } kMessages[] = {{kChapterTableFull, kMsgTooMany},
                     {kChapterRangeOverlap, kMsgOverlap},
                     {kChapterRangeFromCover, kMsgCoverRange},
                     {kChapterTooManyTrays, kMsgTooManyTrays},
                     {kChapterPrintSidesClash, kMsgPrintSides}};
    const int reason = ExtMergeChapterEntries(ctx, values, texts);
    if (reason == kChapterMerged) {
        // The count is read again after the merge, so the last entry of the enlarged table gets
        // selected.
        selectRow(page, ModChapterGetCount(ctx) - 1);
        return 0;
    }
    unsigned refused = kMsgTooMany;
    for (const auto& m : kMessages)
        if (m.reason == reason)
            refused = m.message;
    // The used-tray keys follow the table that stays, not the one that was refused.
    ModChapterRebuildUsedTrays(ctx);
    refuse(ctx, page, refused);
    repaintList(page);
    return static_cast<int>(refused);
}

void ModChapterDeleteSelected(SettingsContext* ctx, OptionGroup* page) {
    const int row = selectedRow(page);
    const int count = ModChapterGetCount(ctx);
    // The list has a row for every possible entry, so the selection can lie past the used ones.
    if (row < 0 || row >= count)
        return;
    ExtDeleteChapterEntry(ctx, row);
    const int left = ModChapterGetCount(ctx);
    // Keeps the selection in place, or moves it up when the last entry went. With 5 entries,
    // deleting row 1 leaves row 1 selected, and deleting row 4 selects row 3.
    selectRow(page, row < left ? row : row - 1);
}

void ModChapterDeleteAll(SettingsContext* ctx, OptionGroup* page) {
    ExtClearChapterList(ctx);
    selectRow(page, 0);
}

// Collects the different trays of the kind 0 entries in table order. Slots past the new count keep
// their old values, so a reader must go by wdmChapterTrayNum.
void ModChapterRebuildUsedTrays(SettingsContext* ctx) {
    static constexpr unsigned kSlots[] = {
        wdmChapterUseTray1, wdmChapterUseTray2, wdmChapterUseTray3, wdmChapterUseTray4,
        wdmChapterUseTray5, wdmChapterUseTray6, wdmChapterUseTray7, wdmChapterUseTray8};
    int max = 0;
    const ChapterEntry* t = ExtChapterTable(ctx, &max);
    std::vector<int> seen;
    for (int n = 0; t && n < max && t[n].page != 0; ++n) {
        if (t[n].kind != 0)
            continue;
        // Trays are told apart by index, so two stored values with the same index count once, and
        // the first one found is kept.
        const int index = ExtChapterTrayIndex(ctx, t[n].tray);
        if (std::find(seen.begin(), seen.end(), index) != seen.end())
            continue;
        seen.push_back(index);
        // There are eight slots; a further tray is counted but not stored.
        if (seen.size() <= std::size(kSlots))
            ItemSetValue(ctx, kSlots[seen.size() - 1],
                         static_cast<uint64_t>(static_cast<int64_t>(t[n].tray)));
    }
    ItemSetValue(ctx, wdmChapterTrayNum, seen.size());
}

int ModChapterOnBroadcast(SettingsContext* ctx, unsigned code, void* privateData) {
    OptionGroup* page = ItemFindGroup(ctx, kChapterPage);
    const bool shown = page && page->window;
    switch (code) {
    case kAdd:
        // Adding needs the page's text box, so nothing happens while the chapter page has no
        // window; the code still counts as handled.
        if (shown)
            addPages(ctx, page);
        return 1;
    case kDelete:
        if (shown && MsgBox(ctx, page->window, kMsgConfirmDelete, 0, MB_OKCANCEL) == IDOK)
            ModChapterDeleteSelected(ctx, page);
        return 1;
    case kDeleteAll:
        // Unlike the other two, this works without the chapter page on screen: the box then has no
        // page as its owner, and selectRow finds no list to change.
        if (MsgBox(ctx, shown ? page->window : nullptr, kMsgConfirmDeleteAll, 0, MB_OKCANCEL) ==
            IDOK)
            ModChapterDeleteAll(ctx, page);
        return 1;
    default:
        return ExtSpecialPageBroadcast(ctx, code, privateData);
    }
}

// Routes by page: four groups hold the special-page controls, and two show a chapter list. Other
// groups get 0.
int ModChapterOnDialogMessage(SettingsContext* ctx, void* message, void*) {
    const auto* m = static_cast<const PageDialogMessage*>(message);
    if (!m || !m->group)
        return 0;
    switch (m->group->groupId) {
    case 1030:
    case 1031:
    case 1043:
    case 4014:
        return specialPageMessage(ctx, m->group, m->member, m->message);
    case kCoverMarkPage:
    case kChapterPage:
        return chapterPageMessage(ctx, m->group, m->member, m->message, m->wParam, m->lParam);
    default:
        return 0;
    }
}

int ModChapterOnNotify(SettingsContext* ctx, unsigned event, void* data, void* privateData) {
    switch (event) {
    case kModEventFree:
        freeCopy(privateData);
        return 0;
    case kModEventControlState: {
        // Mirrors the layout behind the event's data pointer, so order and types of the fields
        // must match the sender's.
        struct Question {
            GroupMember* member;
            OptionGroup* group;
            int32_t answered;
        };
        auto* q = static_cast<Question*>(data);
        if (!q || !q->member || q->member->controlId != kDeleteButton)
            return 0;
        OptionGroup* page = ItemFindGroup(ctx, kChapterPage);
        const int row = selectedRow(page);
        const ChapterEntry* e =
            row >= 0 && row < ModChapterGetCount(ctx) ? entryAt(ctx, row) : nullptr;
        // Greys the delete button when no used entry is selected; without a chapter page the row
        // is -1 and it is greyed as well.
        if (!e || e->page == 0) {
            ModSetGreyed(q->member, true);
            q->answered = 1;
        }
        return 1;
    }
    case kEventClose: {
        // Also a view of the sender's data, so its layout must not change on this side alone.
        struct Close {
            OptionGroup* group;
            GroupMember* member;
            uint64_t command;
        };
        const auto* c = static_cast<const Close*>(data);
        if (c && c->group && c->group->groupId == kChapterPage) {
            // OK derives the used trays from the final table. Cancel puts back the entry count
            // that was noted when the undo level was pushed.
            if (c->command == IDOK)
                ModChapterRebuildUsedTrays(ctx);
            else if (c->command == IDCANCEL)
                ItemSetOptionById(ctx, wdmChapterNum,
                                  static_cast<uint64_t>(ctx->work->chapterCountBeforeDelete));
        }
        return 0;
    }
    case kModEventUndoPushed: {
        // A table not made yet is kept as an empty copy: making it here would fix its size
        // before the chapter settings are loaded.
        int max = 0;
        const ChapterEntry* t = ExtChapterTable(ctx, &max, false);
        UndoCopy** slot = undoSlot(privateData);
        if (!slot)
            return 0;
        if (!t) {
            // A block with count 0 already has the right size and is used again; any other is
            // replaced.
            if (!*slot || (*slot)->count != 0) {
                freeCopy(privateData);
                *slot = static_cast<UndoCopy*>(GlobalAlloc(GPTR, sizeof(UndoCopy)));
            }
            if (*slot)
                (*slot)->entries[0] = ChapterEntry{};
            ctx->work->chapterCountBeforeDelete = ModChapterGetCount(ctx);
            return 0;
        }
        // The block is allocated anew only when the table's size has changed. GPTR fills it with
        // zeros, and the extra entry holds the one that ends the table.
        if (!*slot || (*slot)->count != max) {
            freeCopy(privateData);
            *slot = static_cast<UndoCopy*>(
                GlobalAlloc(GPTR, offsetof(UndoCopy, entries) +
                                      (static_cast<size_t>(max) + 1) * sizeof(ChapterEntry)));
            if (!*slot)
                return 0;
            (*slot)->count = max;
        }
        std::copy(t, t + max + 1, (*slot)->entries);
        // A cancel without a delete gets the count of this level back.
        ctx->work->chapterCountBeforeDelete = ModChapterGetCount(ctx);
        return 0;
    }
    case kModEventUndoRestored: {
        // Here the table is made if it does not exist yet, since there must be something to
        // restore into.
        int max = 0;
        ChapterEntry* t = ExtChapterTable(ctx, &max);
        UndoCopy** slot = undoSlot(privateData);
        if (!t || !slot || !*slot)
            return 0;
        // The sizes can differ, so the smaller one counts. A copy of 10 entries going into a table
        // of 8 gives kept 8: entries 0 to 8 are copied, and then entry 8 is emptied again as the
        // end mark. A copy of 5 going into 10 empties entries 5 to 10.
        const int kept = std::min(max, (*slot)->count);
        std::copy((*slot)->entries, (*slot)->entries + kept + 1, t);
        std::fill(t + kept, t + max + 1, ChapterEntry{});
        return 0;
    }
    default:
        return ExtChapterNotify(ctx, event, data, privateData);
    }
}

// The favourites maintenance dialog: entries moved, deleted, loaded from settings files,
// renamed and commented, the list refreshed from the device and the driver's defaults, and
// the names kept unique. Entry 0 is neither moved, deleted nor renamed.
#include "ui64/modules/ui_modules.h"

#include "ui64/framework/bundle.h"
#include "ui64/framework/driver_facts.h"
#include "ui64/framework/preset_list.h"
#include "ui64/framework/preset_refresh.h"

#include "common/base/wide_path.h"
#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/key_ids.h"
#include "common/device/bidi_query.h"
#include "common/settings/item_values.h"
#include "common/storage/environment.h"
#include "common/storage/user_lists.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "common/storage/storable_keys.h"

#include <cstring>
#include <vector>

namespace {

// Edits the favourites list from the maintenance dialog. ModPresetMaintenanceMessage sends each
// button or text field to its handler, which changes the INI entries first and then brings the
// cached values, list box, list key and text fields into line. A list box position is the entry
// number, and the key holds that position plus kPresetFirstValue. Equal names are searched for
// after a refresh and on closing, and reported by a posted message. ModPresetOnNotify greys the
// buttons by the same limits that the handlers keep.
constexpr unsigned kList = Ctl::MAINTENANCE_ICONLIST,
                   kDelete = Ctl::MAINTENANCE_BUTTON_PRESET_DELETE,
                   kRefresh = Ctl::MAINTENANCE_BUTTON_REFRESH,
                   kLoad = Ctl::MAINTENANCE_BUTTON_PRESET_LOAD,
                   kMoveBack = Ctl::MAINTENANCE_BUTTON_MOVEBACK,
                   kMoveNext = Ctl::MAINTENANCE_BUTTON_MOVENEXT,
                   kNameField = Ctl::MAINTENANCE_EDIT_PRESETNAME,
                   kCommentField = Ctl::MAINTENANCE_EDIT_HELP,
                   kSave = Ctl::MAINTENANCE_BUTTON_PRESET_SAVE, kClose = 8;
constexpr uint16_t kMsgNameTaken = 10052, kMsgEmptyName = 10031;
// The room of the list: positions 0 to 15.
constexpr int kEntries = 16;

int Count(SettingsContext* ctx) {
    return ListGetPresetCount(ctx);
}

HWND ListWindow(OptionGroup* page) {
    return ModControlWindow(page, kList);
}

LRESULT ListCount(OptionGroup* page) {
    HWND list = ListWindow(page);
    // Without a window the list counts as empty, and ListSelection gives LB_ERR, which is -1. Move
    // and Delete then leave without touching an entry.
    return list ? SendMessageW(list, LB_GETCOUNT, 0, 0) : 0;
}

LRESULT ListSelection(OptionGroup* page) {
    HWND list = ListWindow(page);
    return list ? SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
}

// To select position p: the entry loaded, the list's key, its value change, the page shown.
void SelectPosition(SettingsContext* ctx, OptionGroup* page, GroupMember* list, int p) {
    ListSelectPreset(ctx, p);
    // Position 2 is stored as 121. The key must be set before the value change runs, since that
    // works from the key.
    if (list && list->item)
        ItemSetOption(ctx, list->item, static_cast<uint64_t>(p + kPresetFirstValue));
    if (list)
        PageApplyControlValue(ctx, page, list, 0, 0);
    PageRefresh(ctx, page, 1);
}

void SetListItem(SettingsContext* ctx, GroupMember* list, int value) {
    // Sets the key only: no entry is loaded and no value change runs, which is left to the caller.
    if (list && list->item)
        ItemSetOption(ctx, list->item, static_cast<uint64_t>(value));
}

// The common tail of move and delete: the selection's name and comment into the fields.
int ShowSelection(SettingsContext* ctx, OptionGroup* page, GroupMember* list, int position,
                  int refresh) {
    // The texts are read from the INI, because the fields still show the entry selected before.
    WCHAR text[kTextBufferChars] = {};
    ModPresetReadField(ctx, list, position, 1, text);
    ItemMemberSetString(ctx, kNameField, text);
    ModPresetReadField(ctx, list, position, 2, text);
    ItemMemberSetString(ctx, kCommentField, text);
    PageRefresh(ctx, page, refresh);
    return 1;
}

int Move(SettingsContext* ctx, OptionGroup* page, GroupMember* list, bool back) {
    // The target stays equal to the selection at either end of the list, and then nothing is
    // moved.
    const auto e = static_cast<int>(ListSelection(page));
    int t = e;
    if (back && e > 0)
        t = e - 1;
    else if (!back && e < ListCount(page) - 1)
        t = e + 1;
    // Both positions must be at least 1, which keeps entry 0 in place: moving entry 1 back would
    // make t 0 and is refused.
    if (t == e || e < 1 || t < 1)
        return 1;
    ModPresetSwapEntries(ctx, list, e, t);
    ModPresetRebindControls(ctx);
    if (HWND w = ListWindow(page))
        SendMessageW(w, LB_SETCURSEL, static_cast<WPARAM>(t), 0);
    // The selection follows the entry to its new number. Its settings are the ones already loaded,
    // so unlike Delete this loads nothing.
    SetListItem(ctx, list, t + kPresetFirstValue);
    return ShowSelection(ctx, page, list, t, 0);
}

int Delete(SettingsContext* ctx, OptionGroup* page, GroupMember* list, GroupMember* button) {
    const auto s = static_cast<int>(ListSelection(page));
    // Covers entry 0 and, with -1, no selection.
    if (s <= 0)
        return 0;
    // Any answer other than 1 to the button's alerts leaves the list as it is.
    if (PageRunActionAlerts(ctx, page, static_cast<const DescItemNode*>(button->node)) != 1)
        return 1;
    const auto c = static_cast<int>(ListCount(page));
    // Carries the entry to the end by swaps, so the others keep their order. With 5 entries and s
    // = 2, the pairs 2-3 and 3-4 are swapped and position 4 is removed.
    for (int i = s; i <= c - 2; ++i)
        ModPresetSwapEntries(ctx, list, i, i + 1);
    ModPresetRemoveLast(ctx, list, c - 1);
    ModPresetRebindControls(ctx);
    // The selection stays on the same number, now held by the following entry. Only when the last
    // one is deleted does it step back: of 5 entries, deleting 4 selects 3.
    const int next = s == c - 1 ? c - 2 : s;
    if (HWND w = ListWindow(page))
        SendMessageW(w, LB_SETCURSEL, static_cast<WPARAM>(next), 0);
    // Another entry now has this number, so its settings are loaded before the key and the value
    // change.
    ListSelectPreset(ctx, next);
    SetListItem(ctx, list, next + kPresetFirstValue);
    PageApplyControlValue(ctx, page, list, 0, 0);
    return ShowSelection(ctx, page, list, next, 1);
}

// The name of a settings file without its folder and last extension.
WString BaseName(const WCHAR* path) {
    // The folder goes first, so that a dot in a folder name is not taken for the extension.
    // "set.v2\draft.a.rst" gives "draft.a", and "set.v2\draft" gives "draft".
    WString name = path;
    const size_t slash = name.find_last_of(W("\\/"));
    if (slash != WString::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.find_last_of(W('.'));
    if (dot != WString::npos)
        name.erase(dot);
    return name;
}

// Appends the settings file as the last entry and selects it.
void AddFile(SettingsContext* ctx, OptionGroup* page, GroupMember* list, const WCHAR* path) {
    WCHAR section[kPrinterNameChars + 2] = {};
    // A settings file is read under a section named after the printer. Without a printer name the
    // section stays empty.
    if (const WCHAR* printer = EnvGetPrinterName(ctx))
        lstrcpynW(section, printer, kPrinterNameChars);
    // A closing bracket in the printer name would end the section name early, so brackets are
    // masked as section names require.
    SetFileMaskBrackets(section);
    WCHAR name[kTextBufferChars] = {}, comment[kTextBufferChars] = {};
    SetFileReadString(section, W("wdmPresetName"), W(""), name, kTextBufferChars, path);
    SetFileReadString(section, W("wdmPresetComment"), W(""), comment, kTextBufferChars, path);
    // A file that stores no name is listed under its own file name.
    if (!name[0])
        lstrcpynW(name, BaseName(path).c_str(), kTextBufferChars);
    ExtAddPresetListEntry(ctx, path, name, comment);
    // Counted again after the entry is added, because the new entry is the last one: with 5
    // entries it is position 4, value 123.
    const int c = Count(ctx);
    ListSelectPreset(ctx, c - 1);
    SetListItem(ctx, list, c + kPresetFirstValue - 1);
    PageApplyControlValue(ctx, page, list, 0, 0);
    ModPresetRebindControls(ctx);
    // Written once more, so that the key names the new entry whatever binding the controls has
    // done to it.
    SetListItem(ctx, list, c + kPresetFirstValue - 1);
}

int Load(SettingsContext* ctx, OptionGroup* page, GroupMember* list, GroupMember* button,
         WPARAM wParam, LPARAM lParam) {
    // With 16 entries no file dialog is opened at all.
    if (ListCount(page) >= kEntries)
        return 1;
    // Only what this dialog returns is taken, never an earlier dialog's path.
    ModPresetGetDialogPath(ctx)[0] = 0;
    PageControlCommand(ctx, page, button, wParam, lParam);
    // Set when the file dialog was confirmed. After a Cancel only the page is refreshed.
    if (ctx->work->uiApplied) {
        const WCHAR* text = ModPresetGetDialogPath(ctx);
        const int offset = ModPresetGetDialogNameOffset();
        // The character before the offset tells the two forms apart. In "C:\set a.rst b.rst" the
        // offset is 7 and a blank precedes it, so there are several files. In "C:\set\a.rst" the
        // offset is also 7, but a backslash precedes it.
        const int length = lstrlenW(text);
        // Several files come as the folder, a blank, then the names; the offset is the first
        // name's.
        if (offset > 1 && offset < length && text[offset - 1] == W(' '))
            ModPresetLoadFileList(ctx, page, list, text, offset);
        else if (text[0])
            AddFile(ctx, page, list, text);
    }
    PageRefresh(ctx, page, 1);
    return 1;
}

int Refresh(SettingsContext* ctx, OptionGroup* page, GroupMember* list) {
    // The device is asked first, so that the options collected below include its answer.
    BidiAcquireWithState(ctx, page->window);
    PageUiState* ui = UiPages(ctx);
    // A snapshot from an earlier press of the button is dropped, since only the latest one may
    // reach the maintenance button.
    if (ui->presetSnapshot) {
        GlobalFree(ui->presetSnapshot);
        ui->presetSnapshot = nullptr;
    }
    ItemTable* table = ctx->itemTable;
    std::vector<uint32_t> pairs;
    for (int i = 0; table && i < table->count; ++i) {
        const SettingItem* item = &table->items[i];
        if (PresetIsStorableExtendedKey(item) || PresetIsStorableCustomMediaKey(ctx, item)) {
            // Each option is kept as its index in the item table and its value, the form in which
            // MaintenanceButton writes it back.
            pairs.push_back(static_cast<uint32_t>(i));
            pairs.push_back(static_cast<uint32_t>(ItemGetOption(ctx, item)));
        }
    }
    // With nothing to keep, the pointer stays null and MaintenanceButton skips the writing back.
    if (!pairs.empty()) {
        // Two zeroes close the list, as the reader is given no length.
        pairs.push_back(0);
        pairs.push_back(0);
        // MaintenanceButton releases the block with GlobalFree, so it must come from GlobalAlloc.
        // If the allocation fails, the options are simply not handed over.
        if (void* block = GlobalAlloc(GPTR, pairs.size() * sizeof(uint32_t))) {
            std::memcpy(block, pairs.data(), pairs.size() * sizeof(uint32_t));
            ui->presetSnapshot = block;
        }
    }
    ListCollectPresetEntries(ctx, 1);
    // Collecting the entries again may have brought equal names. The later one of a pair is
    // selected for renaming, or entry 0 if the names all differ.
    int p = ModPresetWarnDuplicate(ctx, page->window, -1);
    if (p < 0)
        p = 0;
    ModPresetRebindControls(ctx);
    if (HWND w = ListWindow(page))
        SendMessageW(w, LB_SETCURSEL, static_cast<WPARAM>(p), 0);
    if (HWND name = ModControlWindow(page, kNameField)) {
        SetFocus(name);
        SendMessageW(name, EM_SETSEL, 0, -1);
    }
    SelectPosition(ctx, page, list, p);
    return 1;
}

// Each change of the text goes to the control's common handling, but the INI is written only when
// the field loses the focus. Other notifications return 0.
int TextField(SettingsContext* ctx, OptionGroup* page, GroupMember* list, GroupMember* field,
              WPARAM wParam, LPARAM lParam) {
    const WORD code = HIWORD(wParam);
    if (code == EN_CHANGE) {
        PageControlCommand(ctx, page, field, wParam, lParam);
        return 1;
    }
    if (code != EN_KILLFOCUS)
        return 0;
    PageControlCommand(ctx, page, field, wParam, lParam);
    const auto p = static_cast<int>(ListSelection(page));
    // Entry 0 is not stored, and neither is anything while no entry is selected. The check reads
    // the name field for both fields, so an empty name also holds back a changed comment.
    if (p > 0 && !ModPresetCheckEmptyName(ctx, page, list, p))
        ListStorePresetText(ctx, p);
    return 1;
}

} // namespace

void ModPresetSwapValues(SettingsContext* ctx, const WCHAR* section, const WCHAR* a,
                         const WCHAR* b) {
    const WCHAR* ini = PathGetSettingsIni(ctx);
    // Both values are read before either is written, or the first write would destroy the other
    // one. A missing key is read as empty and written back as empty.
    std::vector<WCHAR> first(kTextBufferChars, 0), second(kTextBufferChars, 0);
    SetFileReadString(section, a, W(""), first.data(), kTextBufferChars, ini);
    SetFileReadString(section, b, W(""), second.data(), kTextBufferChars, ini);
    SetFileWriteString(section, a, second.data(), ini);
    SetFileWriteString(section, b, first.data(), ini);
}

void ModPresetSwapEntries(SettingsContext* ctx, GroupMember*, int i, int j) {
    // File, name and comment move together, so an entry is never left with another one's texts.
    // The cached values are read again once, after all three.
    for (int part = 0; part <= 2; ++part) {
        WCHAR a[32] = {}, b[32] = {};
        ListFormatPresetKey(a, i, part);
        ListFormatPresetKey(b, j, part);
        ModPresetSwapValues(ctx, ListGetSection(ctx), a, b);
    }
    ListCachePresetValues(ctx, nullptr, 3);
}

void ModPresetSetTexts(SettingsContext* ctx, GroupMember*, int position, const WCHAR* name,
                       const WCHAR* comment) {
    ModPresetWriteValue(ctx, position, 1, name);
    ModPresetWriteValue(ctx, position, 2, comment);
    ListCachePresetValues(ctx, nullptr, 3);
}

// The position must be that of the last entry: its three values are emptied and the count is
// lowered, but nothing moves up to fill a gap. Delete therefore swaps the entry to the end first.
void ModPresetRemoveLast(SettingsContext* ctx, GroupMember* list, int position) {
    WCHAR path[kPathChars] = {};
    ModPresetReadValue(ctx, position, 0, path, kPathChars);
    ModPresetWriteValue(ctx, position, 0, W(""));
    const size_t length = WideLength(path);
    // Changes only A to Z, so the comparison of the extension does not depend on the system
    // language.
    auto lower = [](WCHAR c) {
        return c >= W('A') && c <= W('Z') ? static_cast<WCHAR>(c + 32) : c;
    };
    // The length is tested first, because length - 3 would wrap around for a shorter path.
    if (length > 2 && lower(path[length - 3]) == W('r') && lower(path[length - 2]) == W('s') &&
        lower(path[length - 1]) == W('t') && ListPresetFileWritable(ctx, path))
        ListIsFileReferenced(ctx, path); // the file stays whatever the answer
    ModPresetSetTexts(ctx, list, position, W(""), W(""));
    WCHAR count[16] = {};
    // The entry is still counted here, so the count is written as one less.
    wsprintfW(count, W("%d"), Count(ctx) - 1);
    SetFileWriteString(ListGetSection(ctx), W("Count"), count, PathGetSettingsIni(ctx));
    ListCachePresetValues(ctx, nullptr, 3);
}

void ModPresetReadField(SettingsContext* ctx, GroupMember*, int position, int part, WCHAR* buffer) {
    ModPresetReadValue(ctx, position, part, buffer, kTextBufferChars);
}

// With a = -1 the stored names are compared pair by pair. With another number, the text now in the
// name field is compared with the other entries. The result is the position to rename, or -1 if
// there is no duplicate.
int ModPresetFindDuplicate(SettingsContext* ctx, HWND page, int a) {
    const int count = std::min(Count(ctx), kEntries);
    WCHAR tested[kPathChars] = {}, other[kPathChars] = {};
    for (int i = 0; i < count; ++i) {
        if (a != -1 && a != i)
            continue;
        if (a == -1)
            ModPresetReadValue(ctx, i, 1, tested, kPathChars);
        else if (!page || !GetDlgItemTextW(page, kNameField, tested, kPathChars))
            tested[0] = 0;
        // In the pair search j starts behind i, so each pair is seen once. For a single entry it
        // runs over the whole list and skips the entry itself.
        for (int j = a == -1 ? i + 1 : 0; j < count; ++j) {
            if (j == i)
                continue;
            ModPresetReadValue(ctx, j, 1, other, kPathChars);
            // The pair search gives the later entry: with equal names at 1 and 3 it is 3. For
            // entry 0 the other one is given, as entry 0 cannot be renamed. Any other tested entry
            // is given itself.
            if (lstrcmpW(tested, other) == 0)
                return a <= 0 ? j : a;
        }
    }
    return -1;
}

int ModPresetWarnDuplicate(SettingsContext* ctx, HWND page, int index) {
    const int found = ModPresetFindDuplicate(ctx, page, index);
    // Posted and not sent, so the warning box appears only after the caller has finished selecting
    // the entry.
    if (found >= 0 && page)
        PostMessageW(page, kMsgDuplicateName, static_cast<WPARAM>(found), 0);
    return found;
}

// Returns 0 if the names all differ, and 1 if the focus was refused or two names are equal.
int ModPresetMaintenanceClosing(SettingsContext* ctx, OptionGroup* page, WORD id) {
    if (!page || !page->window || !ListWindow(page))
        return 0;
    // Close takes the focus first, so that the name typed last is stored, or refused as empty.
    if (id == kClose) {
        HWND close = GetDlgItem(page->window, kClose);
        // SetFocus makes the name field lose the focus before it returns, so TextField has run by
        // the next line. If the name was empty it has put the focus back, which the comparison
        // detects.
        SetFocus(close);
        if (GetFocus() != close)
            return 1;
    }
    const int i = ModPresetWarnDuplicate(ctx, page->window, -1);
    if (i < 0)
        return 0;
    SendMessageW(ListWindow(page), LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    if (HWND name = ModControlWindow(page, kNameField)) {
        SetFocus(name);
        SendMessageW(name, EM_SETSEL, 0, -1);
    }
    SelectPosition(ctx, page, ModControl(ctx, page, kList), i);
    // Cleared last, so that a duplicate name does not count as a confirmed dialog.
    ctx->work->uiApplied = 0;
    return 1;
}

// Returns 1 for an empty name, after warning and putting the focus and the list selection back on
// the entry concerned, so the user can correct it.
int ModPresetCheckEmptyName(SettingsContext* ctx, OptionGroup* page, GroupMember* list,
                            int position) {
    WCHAR name[kTextBufferChars] = {};
    ItemMemberGetString(ctx, kNameField, name);
    if (name[0])
        return 0;
    MsgWarn(ctx, page ? page->window : nullptr, kMsgEmptyName);
    if (HWND field = ModControlWindow(page, kNameField))
        SetFocus(field);
    if (HWND w = ListWindow(page))
        SendMessageW(w, LB_SETCURSEL, static_cast<WPARAM>(position), 0);
    (void)list;
    return 1;
}

void ModPresetLoadFileList(SettingsContext* ctx, OptionGroup* page, GroupMember* list,
                           const WCHAR* text, int offset) {
    // The character at offset - 1 is the blank and is left out, so the offset must be at least 1.
    // A root folder such as "C:\" already ends with a backslash and gets no second one.
    WString folder(text, text + offset - 1);
    if (!folder.empty() && folder.back() != W('\\'))
        folder += W('\\');
    const WString names(text + offset);
    size_t at = 0;
    while (at < names.size()) {
        // For the last name no blank is found, and the end of the text is taken instead.
        const size_t end = std::min(names.find(W(' '), at), names.size());
        const WString name = names.substr(at, end - at);
        // Steps over the blank. Two blanks in a row give an empty name, which is skipped.
        at = end + 1;
        if (name.empty())
            continue;
        // The list holds at most 16 entries: the files beyond its room are left out.
        if (Count(ctx) >= kEntries)
            break;
        const WString path = folder + name;
        // A path of kPathChars characters would leave no room for the closing zero. That file is
        // left out and the next one is tried.
        if (path.size() >= kPathChars)
            continue;
        AddFile(ctx, page, list, path.c_str());
    }
}

int ModPresetMaintenanceMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                                UINT message, WPARAM wParam, LPARAM lParam) {
    GroupMember* list = ModControl(ctx, page, kList);
    if (!control) {
        // Posted by ModPresetWarnDuplicate, with the position to rename in wParam. The box comes
        // first, then the focus and the selection go to that entry.
        if (message == kMsgDuplicateName) {
            MsgWarn(ctx, page->window, kMsgNameTaken);
            if (HWND field = ModControlWindow(page, kNameField))
                SetFocus(field);
            if (HWND w = ListWindow(page))
                SendMessageW(w, LB_SETCURSEL, wParam, 0);
            SelectPosition(ctx, page, list, static_cast<int>(wParam));
            return 1;
        }
        // A snapshot left over from before must not be written back when this dialog ends without
        // a refresh.
        if (message == WM_INITDIALOG) {
            PageUiState* ui = UiPages(ctx);
            if (ui->presetSnapshot)
                GlobalFree(ui->presetSnapshot);
            ui->presetSnapshot = nullptr;
        }
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) != control->controlId)
        return 0;
    // Messages of the list itself are not taken here; the handlers below need the list and act on
    // commands only.
    if (!list || control == list || message != WM_COMMAND)
        return 0;
    switch (control->controlId) {
    case kMoveBack:
    case kMoveNext:
        return Move(ctx, page, list, control->controlId == kMoveBack);
    case kDelete:
        return Delete(ctx, page, list, control);
    case kLoad:
        return Load(ctx, page, list, control, wParam, lParam);
    case kRefresh:
        return Refresh(ctx, page, list);
    case kNameField:
    case kCommentField:
        return TextField(ctx, page, list, control, wParam, lParam);
    }
    return 0;
}

int ModPresetOnNotify(SettingsContext* ctx, unsigned event, void* data, void*) {
    auto* q = static_cast<ModDisabledQuestion*>(data);
    // Only questions about a control's state are answered, and only if control and page are both
    // given.
    if (event != kModEventControlState || !q || !q->control || !q->page)
        return 0;
    const unsigned id = q->control->controlId;
    if (id != kMoveBack && id != kMoveNext && id != kDelete && id != kLoad && id != kSave)
        return 0;
    GroupMember* list = ItemFindMemberByControlId(ctx, q->page, kList);
    if (!list || !list->item)
        return 0;
    // The stored value of the list's key is the selected position (-1 none).
    const int64_t e =
        static_cast<int16_t>(ItemGetValue(ctx, static_cast<unsigned>(list->item->id), nullptr));
    const int64_t c = Count(ctx);
    bool greyed = false;
    // With 5 entries, moving back is open for positions 2 to 4, moving on for 1 to 3 and deleting
    // for 1 to 4. Entry 0 is thus kept out of all three, as in Move and Delete.
    switch (id) {
    case kMoveBack:
        greyed = !(1 < e && e < c);
        break;
    case kMoveNext:
        greyed = !(0 < e && e < c - 1);
        break;
    case kDelete:
        greyed = !(0 < e && e < c);
        break;
    case kLoad:
        // Counted from the list box, as Load does, so the button greys at the same 16 entries at
        // which Load would do nothing.
        greyed = ListCount(q->page) > 15;
        break;
    case kSave:
        greyed = e < 0;
        break;
    }
    ModSetGreyed(q->control, greyed);
    // Marks the question as answered, also when the control is not greyed.
    q->handled = 1;
    return 1;
}

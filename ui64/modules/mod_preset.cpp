// Favourite settings (module 0): the favourite combos, name fields and maintenance buttons of
// the printing-preferences pages, the favourite icon list of the first page, and the check of
// the save dialog. The favourites are a numbered list in the settings INI; entry 0 is the fixed
// default entry.
#include "ui64/modules/ui_modules.h"

#include "ui64/framework/preset_list.h"

#include "common/base/str_convert.h"
#include "common/base/wide_path.h"
#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/device/bidi_state.h"
#include "common/settings/context_state.h"
#include "common/settings/item_values.h"
#include "common/storage/devmode_default.h"
#include "common/storage/environment.h"
#include "common/storage/resource_strings.h"
#include "common/storage/user_lists.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Serves the favourites on the printing-preferences pages. ModPresetOnDialogMessage receives the
// messages and picks a handler by control id first and by page second. A favourite is an entry
// number n in the INI and the option value n + kPresetFirstValue in rdmPresetNo, and the code
// converts between the two all the time. A change of favourite loads the entry, sets rdmPresetNo,
// runs the icon list's value change, then rebinds the controls and refreshes the page. The texts
// are read from the INI at each use, and the maintenance dialog hands device options back through
// presetSnapshot.
constexpr unsigned kPagePreset = 1001, kPageMaintenance = 1007, kPageSave = 1032;
constexpr unsigned kIconList = Ctl::PRESET_ICONLIST, kButtonMaintenance = 2002,
                   kButtonChange = Ctl::PRESET_BUTTON_CHANGE,
                   kButtonDefault = Ctl::PRESET_BUTTON_DEFAULT,
                   kButtonUtility = Ctl::PRESET_BUTTON_UTILITY,
                   kMaintenanceList = Ctl::MAINTENANCE_ICONLIST;
constexpr unsigned kMenuIconList = 20001, kMenuChange = 20002, kMenuMaintenance = 20003;
constexpr unsigned kSaveName = Ctl::SAVE_PRESET_EDIT_PRESETNAME;
// Requests made through the change flags, each cleared by the handler that acts on it.
// kChangeDependent shares its word with a control id in the low 16 bits.
constexpr DWORD kChangeNewEntry = 0x10000000u, kChangeDependent = 0x20000000u;
constexpr uint16_t kMsgNotWritable = 10024, kMsgEmptyName = 10031, kMsgAskOverwrite = 10032,
                   kMsgListFull = 10049, kMsgNameTaken = 10052, kStrProposedPrefix = 564;
// kCommentBytes also sizes the buffers in ModPresetCopyToJobFields, so kNameBytes must not grow
// beyond it.
constexpr int kNameBytes = 37, kCommentBytes = 513;

struct PageName {
    unsigned page, nameField;
};
// The field that takes the focus on kMsgRefocus, by page. A page without a row here falls through
// to the ordinary handling of the message.
constexpr PageName kNameFields[] = {{kPageSave, kSaveName}, {1002, 2388}, {1003, 2389},
                                    {1004, 2390},           {1005, 2391}, {1042, 2733},
                                    {4016, 2924},           {4030, 3113}};
// These id lists decide the handler whatever the page is. A combo or name field added here also
// needs a row in kPresetControls, or ModPresetRebindControls leaves it out.
constexpr unsigned kCombos[] = {
    Ctl::BASIC_CHOICE_PRESETNAME,        Ctl::EDIT_CHOICE_PRESETNAME,
    Ctl::FINISH_CHOICE_PRESETNAME,       Ctl::MASTERPRINT_CHOICE_PRESETNAME,
    Ctl::MASTERPRINT2_CHOICE_PRESETNAME, Ctl::OTHERS_CHOICE_PRESETNAME,
    Ctl::CVRMARK_CHOICE_PRESETNAME};
constexpr unsigned kNameEdits[] = {Ctl::BASIC_EDIT_NAME,        Ctl::EDIT_EDIT_NAME,
                                   Ctl::FINISH_EDIT_NAME,       Ctl::MASTERPRINT_EDIT_NAME,
                                   Ctl::MASTERPRINT2_EDIT_NAME, Ctl::OTHERS_EDIT_NAME,
                                   Ctl::CVRMARK_EDIT_NAME};
constexpr unsigned kMaintenanceButtons[] = {
    Ctl::PRESET_BUTTON_MAINTENANCE,      Ctl::BASIC_BUTTON_MAINTENANCE,
    Ctl::EDIT_BUTTON_MAINTENANCE,        Ctl::FINISH_BUTTON_MAINTENANCE,
    Ctl::MASTERPRINT_BUTTON_MAINTENANCE, Ctl::MASTERPRINT2_BUTTON_MAINTENANCE,
    Ctl::OTHERS_BUTTON_MAINTENANCE,      Ctl::CVRMARK_BUTTON_MAINTENANCE};

struct Row {
    unsigned page, control;
};
// The two icon lists must stay in rows 0 and 1: ModPresetRebindControls takes those rows by index
// to correct a selection beyond the end of the list.
constexpr Row kPresetControls[] = {
    {1007, Ctl::MAINTENANCE_ICONLIST},           {1001, Ctl::PRESET_ICONLIST},
    {1002, Ctl::BASIC_CHOICE_PRESETNAME},        {1002, Ctl::BASIC_EDIT_NAME},
    {1003, Ctl::EDIT_CHOICE_PRESETNAME},         {1003, Ctl::EDIT_EDIT_NAME},
    {1004, Ctl::FINISH_CHOICE_PRESETNAME},       {1004, Ctl::FINISH_EDIT_NAME},
    {4016, Ctl::MASTERPRINT_CHOICE_PRESETNAME},  {4016, Ctl::MASTERPRINT_EDIT_NAME},
    {4030, Ctl::MASTERPRINT2_CHOICE_PRESETNAME}, {4030, Ctl::MASTERPRINT2_EDIT_NAME},
    {1005, Ctl::OTHERS_CHOICE_PRESETNAME},       {1005, Ctl::OTHERS_EDIT_NAME},
    {1042, Ctl::CVRMARK_CHOICE_PRESETNAME},      {1042, Ctl::CVRMARK_EDIT_NAME}};
// This table and the next two are rebound only after the maintenance dialog has left device
// options to write back.
constexpr Row kSourceControls[] = {{1001, Ctl::PRESET_CHOICE_SOURCETRAY},
                                   {1002, Ctl::PRESET_CHOICE_SOURCETRAY2}};
constexpr Row kOutputControls[] = {{1001, Ctl::PRESET_CHOICE_OUTPUT},
                                   {1002, Ctl::BASIC_CHOICE_OUTPUT}};
constexpr Row kPaperControls[] = {{1001, Ctl::PRESET_CHOICE_PAPERSIZE},
                                  {1001, Ctl::PRESET_CHOICE_PRINTSIZE},
                                  {1002, Ctl::PRESET_CHOICE_PAPERSIZE2},
                                  {1002, Ctl::BASIC_CHOICE_PRINTSIZE}};

// The file-name offset of the last open or save file dialog, one for the process.
std::atomic<int> dialogNameOffset{0};

// Rows whose page has no window, or whose control is not found, are skipped, so a caller can pass
// a whole table whichever pages are open.
template <class Rows> void Rebind(SettingsContext* ctx, const Rows& rows) {
    for (const Row& r : rows) {
        OptionGroup* page = ItemFindGroup(ctx, r.page);
        if (!page || !page->window)
            continue;
        if (GroupMember* m = ItemFindMemberByControlId(ctx, page, r.control))
            PageBindControl(ctx, page, m);
    }
}

bool In(unsigned id, const unsigned* first, const unsigned* last) {
    return std::find(first, last, id) != last;
}
template <size_t N> bool In(unsigned id, const unsigned (&list)[N]) {
    return In(id, list, list + N);
}

// The favourite chosen, as its option value (118 none, 119-134 the entries); the setting
// stores the entry number.
int64_t Selected(SettingsContext* ctx) {
    // Signed, so that the entry number can go below zero: 118 minus kPresetFirstValue gives -1,
    // which the callers test as "no entry".
    return static_cast<int64_t>(ItemGetOptionById(ctx, Key::rdmPresetNo, nullptr));
}
void SetSelected(SettingsContext* ctx, int64_t value) {
    ItemSetOptionById(ctx, Key::rdmPresetNo, static_cast<uint64_t>(value));
}

// The value change of the favourite icon list (on whatever page holds it).
void ApplyIconList(SettingsContext* ctx) {
    // The list is looked up on its own page and not on the caller's, so a combo on another page
    // can run this too. Without that page or list nothing happens.
    OptionGroup* page = ItemFindGroup(ctx, kPagePreset);
    if (GroupMember* list = page ? ItemFindMemberByControlId(ctx, page, kIconList) : nullptr)
        PageApplyControlValue(ctx, page, list, 0, 0);
}

// Selects entry n everywhere: loads it, sets rdmPresetNo and runs the icon list's change.
void SelectEntry(SettingsContext* ctx, int n) {
    // For n = 3 the entry is loaded and the setting becomes 122.
    ListSelectPreset(ctx, n);
    SetSelected(ctx, n + kPresetFirstValue);
    ApplyIconList(ctx);
}

// The favourites' settings as the printer's defaults hold them: what the standard favourite
// holds, for a printer whose list has no favourite 0 to load.
void RestorePresetDefaults(SettingsContext* ctx) {
    SettingsBuffer* defaults = DmBuildDefault(ctx, 0);
    ItemTable* table = ctx->itemTable;
    // The defaults may have been built although the table or the job's own buffer is lacking, so
    // they are freed on this way out too.
    if (!defaults || !table || !ctx->devmode) {
        if (defaults)
            GlobalFree(defaults);
        return;
    }
    SettingsBuffer* own = ctx->devmode;
    for (int i = 0; i < table->count; ++i) {
        SettingItem* item = &table->items[i];
        const auto id = static_cast<unsigned>(item->id);
        // Left alone are items with neither of the state bits 4 and 8, pointer keys, and the
        // favourite's own number, name and comment. The number is set by the caller after this
        // returns.
        if (!(item->state & 0xC) || ItemIsPointerKey(id) || id == Key::rdmPresetNo ||
            id == Key::wdmPresetName || id == Key::wdmPresetComment)
            continue;
        // A text's value is its address in the defaults, which the write copies.
        ctx->devmode = defaults;
        const uint64_t value = ItemReadCurrent(ctx, item);
        // The job's own buffer must be back before the write, or the value would go into the
        // defaults it was just read from.
        ctx->devmode = own;
        ItemWrite(ctx, item, value);
    }
    // Freed only after the loop, because text values are addresses inside this buffer until
    // ItemWrite has copied them.
    GlobalFree(defaults);
    ListCachePresetValues(ctx, nullptr, 3);
}

void Focus(OptionGroup* page, unsigned control) {
    if (HWND w = ModControlWindow(page, control))
        SetFocus(w);
}

// A warning of the save dialog: the box, then the focus back on the name field.
int Stop(SettingsContext* ctx, OptionGroup* page, uint16_t stringId) {
    MsgWarn(ctx, page ? page->window : nullptr, stringId);
    Focus(page, kSaveName);
    return 1;
}

// Checks the name typed and settles which entry the save goes to. With no favourite chosen, an
// unused name means a new entry and a used one asks before replacing it. With a favourite chosen,
// the name must be its own or unused, and the save goes to that entry. The result is 0 only after
// rdmPresetNo has been set, and 1 when the save is refused or declined.
int SaveCheck(SettingsContext* ctx, OptionGroup* page) {
    WCHAR name[kTextBufferChars] = {};
    SettingItem* item = nullptr;
    // Called for the item it hands back; the value itself is not used.
    ItemGetValue(ctx, Key::wdmPresetName, &item);
    if (item)
        ItemGetString(ctx, item, name);
    // A favourite without a name could not be told apart in the lists.
    if (!name[0])
        return Stop(ctx, page, kMsgEmptyName);
    const int64_t cur = Selected(ctx);
    // The chosen entry is tried first, so that its own name counts as its own even when an earlier
    // entry has the same one. With none chosen the preferred number is -1, which the search
    // ignores.
    int i = ModPresetFindByName(ctx, name, static_cast<int>(cur - kPresetFirstValue));
    // An unused name renames the chosen entry. A name found elsewhere is refused: with 122 chosen
    // and the name at entry 5, 124 differs from 122.
    if (cur > kPresetNone) {
        if (i < 0)
            i = static_cast<int>(cur - kPresetFirstValue);
        else if (i + kPresetFirstValue != cur)
            return Stop(ctx, page, kMsgNameTaken);
    }
    // Sixteen entries fill the list. Only a new name is stopped here, since replacing an entry
    // needs no room.
    if (ListGetPresetCount(ctx) > 15 && i < 0)
        return Stop(ctx, page, kMsgListFull);
    // The first entry holds the printer's standard settings, which no save replaces: taken, it
    // would be given a new file that nothing writes, and lose its settings.
    if (i == 0 || (i > 0 && !ListPresetWritable(ctx, i)))
        return Stop(ctx, page, kMsgNotWritable);
    // Asked only when a new registration meets a used name. With a favourite chosen, the user is
    // already overwriting that entry.
    if (i > 0 && cur == kPresetNone &&
        MsgBox(ctx, page ? page->window : nullptr, kMsgAskOverwrite, MB_ICONWARNING, MB_YESNO) !=
            IDYES) {
        Focus(page, kSaveName);
        return 1;
    }
    // rdmPresetNo carries the outcome: kPresetNone for a name not yet in the list, otherwise the
    // entry to replace, so i = 4 gives 123.
    SetSelected(ctx, i < 0 ? kPresetNone : i + kPresetFirstValue);
    return 0;
}

// Fills the combo on WM_INITDIALOG and applies the chosen row on WM_COMMAND; other messages return
// 0.
int ComboMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control, UINT message,
                 WPARAM wParam) {
    HWND combo = control->window;
    if (message == WM_INITDIALOG) {
        if (!control->item)
            return 0;
        if (combo)
            SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        // The control can offer more option values than there are entries, so filling stops once
        // count rows are in.
        const int count = ListGetPresetCount(ctx);
        int added = 0;
        WCHAR name[kTextBufferChars] = {};
        for (const OptionOffer& o : CtlOfferedOptions(ctx, control)) {
            if (added >= count)
                break;
            // Skips the value for "none", which has no entry number and so no name to read.
            if (o.value < kPresetFirstValue)
                continue;
            ModPresetReadValue(ctx, o.value - kPresetFirstValue, 1, name, kTextBufferChars);
            if (combo) {
                const LRESULT at =
                    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
                // The row keeps its option value as item data. WM_COMMAND reads it back to see
                // whether the choice differs from the setting.
                SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), o.value);
            }
            ++added;
        }
        // The entry number serves as the row number, which relies on the rows being in entry
        // order. A setting of 121 selects row 2, and "none" gives -1 and selects nothing.
        const int64_t position = Selected(ctx) - kPresetFirstValue;
        if (combo && position >= 0)
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
        return 1;
    }
    if (message != WM_COMMAND)
        return 0;
    // The notification code is not looked at, so opening the list or moving the focus arrives here
    // as well. CB_ERR is -1 and leaves at the range test.
    const LRESULT p = combo ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
    if (p < 0 || p >= kPresetEntries || !control->item)
        return 1;
    const auto v = static_cast<uint64_t>(SendMessageW(combo, CB_GETITEMDATA, p, 0));
    // An unchanged choice must stop here, or each of those other notifications would load the
    // favourite again.
    if (v == ItemGetOption(ctx, control->item))
        return 1;
    // The cached values are brought up to date before the entry is loaded. The setting follows,
    // and the icon list's change comes after it because it works from the new selection.
    ListCachePresetValues(ctx, nullptr, 3);
    ListSelectPreset(ctx, static_cast<int>(p));
    ItemSetOption(ctx, control->item, v);
    ApplyIconList(ctx);
    ModPresetRebindControls(ctx);
    PageRefresh(ctx, page, 1);
    ModMarkSheetChanged(page);
    (void)wParam;
    return 1;
}

// The maintenance button: the dialog, then the device options it kept, then the selection.
int MaintenanceButton(SettingsContext* ctx, OptionGroup* page, GroupMember* control, WPARAM wParam,
                      LPARAM lParam) {
    // The dialog's list is a control of its own, so the selection is handed to it before the
    // dialog opens and read back from it afterwards.
    const int64_t v = Selected(ctx);
    if (GroupMember* list = ModControl(ctx, nullptr, kMaintenanceList))
        ItemMemberSetValue(ctx, list, static_cast<uint64_t>(v));
    ListSelectPreset(ctx, static_cast<int>(v - kPresetFirstValue));
    ApplyIconList(ctx);
    PageControlCommand(ctx, page, control, wParam, lParam);
    PageUiState* ui = UiPages(ctx);
    // The snapshot is left by the dialog's refresh button as pairs of item index and option value.
    // This function takes it over, frees it and clears the pointer, so it is applied once.
    if (auto* pairs = static_cast<uint32_t*>(ui->presetSnapshot)) {
        ItemTable* table = ctx->itemTable;
        // The end is a pair of two zeroes. One zero alone does not end the list, since the first
        // table item has index 0 and an option value may be 0.
        for (uint32_t* p = pairs; p[0] || p[1]; p += 2)
            if (table && p[0] < static_cast<uint32_t>(table->count))
                ItemSetOption(ctx, &table->items[p[0]], p[1]);
        GlobalFree(pairs);
        ui->presetSnapshot = nullptr;
        // The source, output and paper controls depend on options that may just have been written,
        // so they are bound again after the whole snapshot is in.
        Rebind(ctx, kSourceControls);
        Rebind(ctx, kOutputControls);
        Rebind(ctx, kPaperControls);
    }
    GroupMember* list = ModControl(ctx, nullptr, kMaintenanceList);
    int64_t s = list ? static_cast<int64_t>(ItemMemberValue(ctx, list)) - kPresetFirstValue : 0;
    // The dialog may have removed entries. A position that no longer exists, or none, falls back
    // to entry 0: with 3 entries left, a value of 124 is position 5 and is replaced.
    if (s >= ListGetPresetCount(ctx) || s < 0) {
        s = 0;
        SetSelected(ctx, kPresetFirstValue);
    }
    // Loaded even when the number is the same as before, because a move or a delete in the dialog
    // can put other settings under that number.
    SelectEntry(ctx, static_cast<int>(s));
    ModPresetRebindControls(ctx);
    PageRefresh(ctx, page, 1);
    return 1;
}

// The icon list's context menu: the item under the pointer selected first, the maintenance
// (position 0) and change (position 1) items greyed as their buttons are.
void ShowIconListMenu(SettingsContext* ctx, OptionGroup* page, GroupMember* list, WPARAM wParam,
                      LPARAM lParam) {
    // A press and a release are sent as a pair, so the list treats them as a complete click at the
    // pointer.
    SendMessageW(list->window, WM_LBUTTONDOWN, wParam, lParam);
    SendMessageW(list->window, WM_LBUTTONUP, wParam, lParam);
    HMENU menu = LoadMenuW(ResLoadUiDll(ctx), MAKEINTRESOURCEW(kMenuIconList));
    if (!menu)
        return;
    if (HMENU popup = GetSubMenu(menu, 0)) {
        const struct {
            unsigned button;
            UINT position;
        } items[] = {{kButtonMaintenance, 0}, {kButtonChange, 1}};
        for (const auto& i : items)
            if (ModIsGreyed(ModControl(ctx, page, i.button)))
                EnableMenuItem(popup, i.position, MF_BYPOSITION | MF_GRAYED);
        // The coordinates are signed 16-bit halves: 0xFFF6 must become -10 and not 65526, as can
        // happen with a monitor left of the main one. TrackPopupMenu expects screen coordinates,
        // hence the conversion.
        POINT at{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
        ClientToScreen(list->window, &at);
        // The chosen command goes to the page window and comes back to IconListMessage with a menu
        // id.
        TrackPopupMenu(popup, TPM_LEFTBUTTON, at.x, at.y, 0, page->window, nullptr);
    }
    // Destroying the menu also destroys its popup, which therefore needs no call of its own.
    DestroyMenu(menu);
}

int IconListMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control, UINT message,
                    WPARAM wParam, LPARAM lParam) {
    HWND window = page ? page->window : nullptr;
    GroupMember* change = ModControl(ctx, page, kButtonChange);
    switch (message) {
    case WM_COMMAND:
        // Menu ids are turned into the button's own command, so menu, double click and button
        // share one path. The message is posted, so it runs after this one has finished.
        if (LOWORD(wParam) == kMenuChange)
            PostMessageW(window, WM_COMMAND, kButtonChange, 0);
        else if (LOWORD(wParam) == kMenuMaintenance)
            PostMessageW(window, WM_COMMAND, kButtonMaintenance, 0);
        return 0;
    case WM_LBUTTONDBLCLK:
        // The posted command does not look at the button's state, so a greyed button is tested for
        // here.
        if (change && !ModIsGreyed(change))
            PostMessageW(window, WM_COMMAND, kButtonChange, 0);
        return 0;
    case WM_RBUTTONDOWN:
        // Bits 2 and 3 of the state, read as one number, must not be 1: a state of 4 shows no
        // menu, a state of 8 does.
        if (((control->state >> 2) & 3) != 1 && control->window)
            ShowIconListMenu(ctx, page, control, wParam, lParam);
        return 0;
    }
    return 0;
}

// The change button of the first page: the detailed-settings sheet with save and overwrite.
int ChangeButton(SettingsContext* ctx, OptionGroup* page, GroupMember* control) {
    // Remembered to tell afterwards whether the sheet has registered a new favourite.
    const int c0 = ListGetPresetCount(ctx);
    const int64_t selected = Selected(ctx);
    // The standard settings (entry 0) are never overwritten: their own name is refused, and
    // another name would leave the entry naming a file nothing writes.
    const int entry = static_cast<int>(selected - kPresetFirstValue);
    // A writable entry offers overwriting, and registering as well while the list has room. In the
    // other cases only registering is offered, and SaveCheck refuses a new name if the list is
    // full.
    if (entry > 0 && ListPresetWritable(ctx, entry))
        ItemRaiseChangeFlags(ctx, kChangeOverwrite | (c0 != kPresetEntries ? kChangeRegister : 0));
    else
        ItemRaiseChangeFlags(ctx, kChangeRegister);
    // With no favourite chosen, the changes that depend on the icon list are applied before the
    // sheet opens.
    if (selected == kPresetNone)
        if (GroupMember* list = ModControl(ctx, page, kIconList))
            PageApplyDependentChanges(ctx, page, static_cast<const DescItemNode*>(list->node),
                                      static_cast<uint16_t>(list->postAction));
    // The pages of the detailed settings (sheet mask 16), as a sheet opened on the layout page.
    PageOpenDialog(ctx, 16, 1003, page ? page->window : nullptr);
    // The requests were for that sheet alone: left raised after a Cancel, the next page the
    // first sheet opened made its OK an Overwrite button.
    ItemClearChangeFlags(ctx, kChangeRegister | kChangeOverwrite | kChangeRegistrationSheet);
    // The sheet was cancelled, so the stamp in use is loaded again. If the watermark function is
    // off, or its number is beyond the stamp list, the stamp is switched off instead.
    if (!ctx->work->uiApplied) {
        const uint64_t id = ItemGetValue(ctx, Key::rdmWmID, nullptr);
        const uint64_t kind = ItemGetValue(ctx, Key::rdmWmKind, nullptr);
        if (ItemGetValue(ctx, Key::rdmFuncSelectWaterMark, nullptr) &&
            id < static_cast<uint64_t>(ListGetStampCount(ctx))) {
            // Other kinds are left as they are: neither loaded nor switched off.
            if (kind >= 1 && kind <= 3) {
                ListLoadStamp(ctx, static_cast<int>(id));
                ItemSetValue(ctx, Key::rdmWmID, id);
            }
        } else {
            ListSwitchStampOff(ctx);
        }
        // The cancelled sheet's settings are back as they were: putting its stamp back is no
        // change that drops the chosen favourite.
        PageClearItemChanges(ctx);
    }
    // One entry more than before means a favourite was registered, and it is the last one: from 3
    // to 4 entries, entry 3 is selected. An overwrite leaves the count and the selection alone.
    const int count = ListGetPresetCount(ctx);
    if (count == c0 + 1)
        SelectEntry(ctx, count - 1);
    if (control->window)
        InvalidateRect(control->window, nullptr, TRUE);
    return 1;
}

int PresetPageMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control, UINT message,
                      WPARAM wParam, LPARAM lParam) {
    if (!control) {
        const DWORD change = ItemGetChangeFlags(ctx);
        if (change & kChangeDependent) {
            // The low 16 bits name the control whose dependent changes are due. The flag is
            // cleared even when that control is not found, so the request is not tried again with
            // the next message.
            if (GroupMember* m = ModControl(ctx, nullptr, change & 0xFFFF))
                PageApplyDependentChanges(ctx, page, static_cast<const DescItemNode*>(m->node),
                                          static_cast<uint16_t>(m->postAction));
            ItemClearChangeFlags(ctx, kChangeDependent);
        }
        return 0;
    }
    if (message != WM_COMMAND || LOWORD(wParam) != control->controlId)
        return 0;
    switch (control->controlId) {
    case kButtonDefault: {
        // Entry 0 is loaded first. If the list names no file for it, there were no settings to
        // load and the printer's defaults are written in their place.
        ListSelectPreset(ctx, 0);
        WCHAR file[kPathChars] = {};
        ModPresetReadValue(ctx, 0, 0, file, kPathChars);
        if (!file[0])
            RestorePresetDefaults(ctx);
        // Set after the defaults are written, since RestorePresetDefaults leaves this key out.
        SetSelected(ctx, kPresetFirstValue);
        ApplyIconList(ctx);
        ModPresetRebindControls(ctx);
        PageRefresh(ctx, page, 1);
        return 0;
    }
    case kButtonUtility:
        // Without this feature the button does nothing, and its own command is not run.
        if (!ModelTestFeature(ctx, 1))
            return 0;
        BidiQueryJobNotification(ctx, 1);
        PageControlCommand(ctx, page, control, wParam, lParam);
        return 1;
    case kButtonChange:
        return ChangeButton(ctx, page, control);
    }
    return 0;
}

} // namespace

// Part 0 is the entry's settings file, 1 its name and 2 its comment. The size counts characters,
// and a missing key gives an empty string.
void ModPresetReadValue(SettingsContext* ctx, int n, int part, WCHAR* buffer, int size) {
    WCHAR key[32] = {};
    ListFormatPresetKey(key, n, part);
    buffer[0] = 0;
    SetFileReadString(ListGetSection(ctx), key, W(""), buffer, size, PathGetSettingsIni(ctx));
}

// Writes to the INI only. A caller must run ListCachePresetValues after its last write, as
// ModPresetSetTexts does, for the cached values to follow.
void ModPresetWriteValue(SettingsContext* ctx, int n, int part, const WCHAR* text) {
    WCHAR key[32] = {};
    ListFormatPresetKey(key, n, part);
    SetFileWriteString(ListGetSection(ctx), key, text, PathGetSettingsIni(ctx));
}

void ModPresetRebindControls(SettingsContext* ctx) {
    const int count = ListGetPresetCount(ctx);
    // Before binding, an icon list that points beyond the end is put back to entry 0. With 4
    // entries a value of 124 is position 5 and becomes kPresetFirstValue.
    for (size_t i = 0; i < 2; ++i) {
        GroupMember* m = ModControl(ctx, ItemFindGroup(ctx, kPresetControls[i].page),
                                    kPresetControls[i].control);
        if (m && m->item &&
            static_cast<int64_t>(ItemMemberValue(ctx, m)) - kPresetFirstValue >= count)
            ItemMemberSetValue(ctx, m, kPresetFirstValue);
    }
    Rebind(ctx, kPresetControls);
}

// Returns the entry number, or -1 if the name is not there. lstrcmpW tells upper from lower case,
// so "Draft" and "draft" are two names. A preferred number outside the list is ignored; otherwise
// that entry wins over an earlier one with the same name.
int ModPresetFindByName(SettingsContext* ctx, const WCHAR* name, int preferred) {
    if (!ctx || !name)
        return -1;
    const int count = std::min(ListGetPresetCount(ctx), kPresetEntries);
    WCHAR entry[kPathChars] = {};
    if (preferred >= 0 && preferred < count) {
        ModPresetReadValue(ctx, preferred, 1, entry, kPathChars);
        if (lstrcmpW(entry, name) == 0)
            return preferred;
    }
    for (int n = 0; n < count; ++n) {
        ModPresetReadValue(ctx, n, 1, entry, kPathChars);
        if (lstrcmpW(entry, name) == 0)
            return n;
    }
    return -1;
}

// Builds the prefix followed by the current name, and puts it in the save field only if the
// current name is already taken. Otherwise the field keeps what it has.
void ModPresetProposeName(SettingsContext* ctx) {
    WCHAR* text = ctx->work->textBuffer;
    ResLoadString(ctx, kStrProposedPrefix, text, kTextBufferChars, 1);
    WCHAR name[kTextBufferChars] = {};
    ItemMemberGetString(ctx, Ctl::EDIT_EDIT_NAME, name);
    const size_t used = WideLength(text);
    // The name is cut to the room the prefix leaves, the closing zero included.
    lstrcpynW(text + used, name, static_cast<int>(kTextBufferChars - used));
    if (ModPresetFindByName(ctx, name, static_cast<int>(Selected(ctx) - kPresetFirstValue)) >= 0)
        ItemMemberSetString(ctx, kSaveName, text);
    // The buffer belongs to the shared work area, so the proposal is not left behind in it.
    text[0] = 0;
}

WCHAR* ModPresetGetDialogPath(SettingsContext* ctx) {
    // Hands out the buffer itself and not a copy: the maintenance dialog empties it before opening
    // a file dialog and reads it afterwards.
    return ctx && ctx->work ? UiPages(ctx)->dialogPath : nullptr;
}

void ModPresetSetDialogNameOffset(int offset) {
    // A later dialog replaces the value, so it must be read straight after the dialog it belongs
    // to.
    dialogNameOffset = offset;
}

int ModPresetGetDialogNameOffset() {
    return dialogNameOffset;
}

// Copies the chosen favourite's name and comment into the job settings. With no favourite chosen
// both strings stay empty, which clears the two fields.
void ModPresetCopyToJobFields(SettingsContext* ctx) {
    const int64_t n = Selected(ctx) - kPresetFirstValue;
    WCHAR name[kTextBufferChars] = {}, comment[kTextBufferChars] = {};
    if (n >= 0 && n < kPresetEntries) {
        ModPresetReadValue(ctx, static_cast<int>(n), 1, name, kTextBufferChars);
        ModPresetReadValue(ctx, static_cast<int>(n), 2, comment, kTextBufferChars);
    }
    // Both keys hold ANSI text: cut without splitting a double-byte character.
    const struct {
        unsigned key;
        const WCHAR* text;
        int bytes;
    } fields[] = {{Key::wdmPresetName, name, kNameBytes},
                  {Key::wdmPresetComment, comment, kCommentBytes}};
    for (const auto& f : fields) {
        char ansi[kCommentBytes] = {};
        // The limit counts bytes, so the text goes to ANSI and back. Of 30 double-byte characters
        // at most 18 stay in the name, since a nineteenth would need 38 bytes.
        StrWideToAnsi(ansi, f.text, f.bytes);
        WCHAR back[kCommentBytes] = {};
        StrAnsiToWide(back, ansi, kCommentBytes);
        SettingItem* item = nullptr;
        ItemGetValue(ctx, f.key, &item);
        if (item)
            ItemSetString(ctx, item, back);
    }
}

// The order of the tests matters. Refocus comes first, then controls known by id on whatever page
// they are, then the pages. Messages nobody here takes return 0.
int ModPresetOnDialogMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                             UINT message, WPARAM wParam, LPARAM lParam, void*) {
    const unsigned pageId = page ? static_cast<unsigned>(page->groupId) : 0;
    if (message == kMsgRefocus) {
        for (const PageName& p : kNameFields)
            if (p.page == pageId) {
                if (!ModControlWindow(page, p.nameField))
                    return 0;
                Focus(page, p.nameField);
                return 1;
            }
    }
    if (!page)
        return 0;
    const unsigned id = control ? control->controlId : 0;
    // The icon list also takes the commands of its context menu.
    if (control && id == kIconList && pageId == kPagePreset)
        return IconListMessage(ctx, page, control, message, wParam, lParam);
    // Stops commands that belong to another control. The icon list is handled before this test,
    // because its menu commands carry ids other than its own.
    if (control && message == WM_COMMAND && LOWORD(wParam) != id)
        return 0;
    if (control && In(id, kCombos))
        return ComboMessage(ctx, page, control, message, wParam);
    if (control && In(id, kNameEdits)) {
        // The name is taken over when the field loses the focus, so the lists are not rebound at
        // each key typed.
        if (message != WM_COMMAND || HIWORD(wParam) != EN_KILLFOCUS)
            return 0;
        PageControlCommand(ctx, page, control, wParam, lParam);
        ModPresetRebindControls(ctx);
        return 1;
    }
    if (control && In(id, kMaintenanceButtons))
        return message == WM_COMMAND ? MaintenanceButton(ctx, page, control, wParam, lParam) : 0;
    if (pageId == kPageMaintenance)
        return ModPresetMaintenanceMessage(ctx, page, control, message, wParam, lParam);
    if (pageId == kPagePreset)
        return PresetPageMessage(ctx, page, control, message, wParam, lParam);
    if (pageId == kPageSave && !control) {
        // A request for a new entry clears the selection, which makes SaveCheck treat the save as
        // a registration. It is done before the name is proposed, as that also reads the
        // selection.
        if (ItemGetChangeFlags(ctx) & kChangeNewEntry) {
            SetSelected(ctx, kPresetNone);
            ItemClearChangeFlags(ctx, kChangeNewEntry);
        }
        if (message == WM_INITDIALOG) {
            ModPresetProposeName(ctx);
            return 0;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK)
            return SaveCheck(ctx, page);
    }
    return 0;
}

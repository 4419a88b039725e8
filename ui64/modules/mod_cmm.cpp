// Colour matching (module 2): the user's colour-matching profiles with their add and modify
// dialogs and the checked profile file, the colour-adjustment controls bound to the keys of
// the adjusted object, the matching intent, and the user quality sets of the print-quality
// page with their owner-drawn list.
#include "ui64/modules/ui_modules.h"

#include "ui64/framework/rule_runners.h"
#include "ui64/framework/user_lists.h"
#include "ui64/pages/controls_state.h"

#include "common/base/str_convert.h"
#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/rules/cond_eval.h"
#include "common/settings/context_state.h"
#include "common/rules/devmode_validate.h"
#include "common/settings/item_values.h"
#include "common/settings/process_services.h"
#include "common/storage/environment.h"
#include "common/storage/resource_strings.h"
#include "common/storage/user_lists.h"

#include <cstring>
#include <iterator>

namespace {

// Dialog messages arrive through ModCmmOnDialogMessage, which branches on these page numbers, and
// actions through ModCmmOnBroadcast, which branches on a code. Both work on the one
// SettingsContext, and many actions do nothing but run others in a fixed order. A colour dialog
// serves several kinds of object because BindObject exchanges the item behind each control, so the
// page itself stays the same. Loading a profile or a quality set overwrites current settings,
// which is why the handlers take care when they load, store and refresh.
constexpr unsigned kPageQualityDialog = 1021, kPageBalance = 1038, kPageSelector = 4010;
constexpr unsigned kPageAddProfile = 4011, kPageModifyProfile = 4012, kPageDensity = 4024;
constexpr unsigned kPageQuality = 1006, kPageSaveUser = 1033, kPageFileReference = 4003;
constexpr unsigned kSelector = Ctl::USER_QUALITY_CHOICE_ICMMODE, kIntent = Ctl::ICM_CHOICE_INTENT,
                   kSample = Ctl::USER_QUALITY_SAMPLE, kNameField = Ctl::CMM_EDIT_NAME,
                   kPathField = Ctl::CMM_EDIT_FILE, kReferenceButton = Ctl::CMM_BUTTON_REFERENCE;
constexpr unsigned kModeChoice = Ctl::USER_QUALITY_CHOICE_MODE,
                   kDensityChoice = Ctl::DENSITY_CHOICE_TYPE_DENSITY;
constexpr unsigned kUserSwitch = Ctl::PRINTQUALITY_CHOICE_USER,
                   kUserList = Ctl::PRINTQUALITY_CHOICE_USER_TYPE,
                   kUserButton = Ctl::PRINTQUALITY_BUTTON_USER;
// Two number ranges stand for the same profiles. Profile n is option 565 + n in the selector's
// list (FillSelector) and value 200 + n when ModCmmSelectProfile sets the item, so profile 2 is
// 567 in the first and 202 in the second.
constexpr int kFirstProfileOption = 565;
// Place n of the user list is option 135 + n: the set at place 2 is applied to the list control as
// 137.
constexpr uint64_t kFirstQualitySetOption = 135;
// The places of the save dialog's list are the pictures of the eight quality sets.
constexpr uint64_t kFirstPlacePicture = 6137, kQualitySets = 8;
constexpr uint64_t kFirstGreyPlacePicture = 6152;
constexpr uint64_t kFirstProfileValue = 200;
constexpr DWORD kChangeNewEntry = 0x10000000;
constexpr uint16_t kMsgNotAProfile = 10077, kMsgProfilesFull = 10079;

// The controls of a colour setting: bound to the setting for all objects, or to its copy for the
// kind of object adjusted (ModelObjectKey).
struct ObjectControl {
    unsigned page, control, all;
};
// The selector and the intent are listed for two pages, as each page has its own GroupMember for
// them and BindObject has to rebind both. The scroll bar and the edit field of one quantity share
// a key, so that they edit the same item.
constexpr ObjectControl kObjectControls[] = {
    {kPageQualityDialog, Ctl::USER_QUALITY_CHOICE_DITHERING, Key::rdmDitherType},
    {kPageQualityDialog, kSelector, Key::rdmColorMatchingMode},
    {kPageQualityDialog, Ctl::USER_QUALITY_CHOICE_GLAYMODE, Key::rdmColorMode},
    {kPageQualityDialog, kIntent, Key::rdmICMIntent},
    {kPageQualityDialog, Ctl::USER_OTHERS_CHOICE_COLORREVISION, Key::rdmQualityFuncColorRevision},
    {kPageBalance, Ctl::USER_QUALITY_SCROLLBAR_BRIGHTNESS, Key::rdmBrightness},
    {kPageBalance, Ctl::USER_QUALITY_EDIT_BRIGHTNESS, Key::rdmBrightness},
    {kPageBalance, Ctl::USER_QUALITY_SCROLLBAR_CONTRAST, Key::rdmContrast},
    {kPageBalance, Ctl::USER_QUALITY_EDIT_CONTRAST, Key::rdmContrast},
    {kPageBalance, Ctl::USER_QUALITY_SCROLLBAR_SATURATION, Key::rdmSaturation},
    {kPageBalance, Ctl::USER_QUALITY_EDIT_SATURATION, Key::rdmSaturation},
    {kPageBalance, Ctl::USER_QUALITY_SCROLLBAR_COLORBALANCER, Key::rdmColorBalanceR},
    {kPageBalance, Ctl::USER_QUALITY_EDIT_COLORBALANCER, Key::rdmColorBalanceR},
    {kPageBalance, Ctl::USER_QUALITY_SCROLLBAR_COLORBALANCEG, Key::rdmColorBalanceG},
    {kPageBalance, Ctl::USER_QUALITY_EDIT_COLORBALANCEG, Key::rdmColorBalanceG},
    {kPageBalance, Ctl::USER_QUALITY_SCROLLBAR_COLORBALANCEB, Key::rdmColorBalanceB},
    {kPageBalance, Ctl::USER_QUALITY_EDIT_COLORBALANCEB, Key::rdmColorBalanceB},
    {kPageSelector, kSelector, Key::rdmColorMatchingMode},
    {kPageSelector, kIntent, Key::rdmICMIntent},
};

// The six keys of the colour-balance sample, per object.
constexpr unsigned kSampleKeys[4][6] = {
    {Key::rdmBrightness, Key::rdmContrast, Key::rdmSaturation, Key::rdmColorBalanceR,
     Key::rdmColorBalanceG, Key::rdmColorBalanceB},
    {Key::wdmBrightnessText, Key::wdmContrastText, Key::wdmSaturationText,
     Key::wdmColorBalanceRText, Key::wdmColorBalanceGText, Key::wdmColorBalanceBText},
    {Key::wdmBrightnessLine, Key::wdmContrastLine, Key::wdmSaturationLine,
     Key::wdmColorBalanceRLine, Key::wdmColorBalanceGLine, Key::wdmColorBalanceBLine},
    {Key::wdmBrightnessImage, Key::wdmContrastImage, Key::wdmSaturationImage,
     Key::wdmColorBalanceRImage, Key::wdmColorBalanceGImage, Key::wdmColorBalanceBImage},
};

// The sample's type-1 key lists, one per object set (all, text, line, image): 18 bytes each,
// the type word then the six key words. One set for the process, as the sheets share them.
constexpr size_t kKeyListBytes = 18;
// BindObject leaves sample->optionList pointing into this array, so it needs static storage: the
// pointer is used long after that call has returned.
uint8_t sampleLists[4][kKeyListBytes];

uint64_t Get(SettingsContext* ctx, unsigned key) {
    return ItemGetValue(ctx, key, nullptr);
}

OptionGroup* CurrentPage(SettingsContext* ctx) {
    return ItemFindGroup(ctx, static_cast<unsigned>(ctx->currentPage));
}

// Null when the page or the control does not exist. Bind accepts that null, so BindObject can walk
// its whole table without asking first which pages are present.
GroupMember* ControlOnPage(SettingsContext* ctx, unsigned page, unsigned control) {
    OptionGroup* group = ItemFindGroup(ctx, page);
    return group ? ItemFindMemberByControlId(ctx, group, control) : nullptr;
}

// Binds a control to a key; the newly bound item is marked changed.
void Bind(SettingsContext* ctx, GroupMember* member, unsigned key) {
    SettingItem* item = nullptr;
    ItemGetValue(ctx, key, &item);
    // Without the control or the item the old binding stays as it is; a control is not left with a
    // null item by this function.
    if (!member || !item)
        return;
    member->item = item;
    // The mask clears the whole change field before 1 is put in, so an older change state cannot
    // mix with the new one. The other flags of the item are kept.
    item->state = static_cast<decltype(item->state)>((item->state & ~ITEM_FLAG_CHANGED_MASK) | 1);
}

// Actions 101-103 and 107: every control of the table bound to the object's keys (0 all,
// 1 text, 2 line art, 3 images), the sample pointed at that object's key list.
void BindObject(SettingsContext* ctx, int object) {
    // ModelObjectKey turns the key for all objects in the row into the one for `object`; a row
    // whose control is absent is passed over by Bind.
    for (const ObjectControl& row : kObjectControls)
        Bind(ctx, ControlOnPage(ctx, row.page, row.control),
             ModelObjectKey(static_cast<WORD>(row.all), static_cast<unsigned>(object)));
    GroupMember* sample = ControlOnPage(ctx, kPageBalance, kSample);
    const void* list = sample ? CtlOptionListOfType(sample, 1) : nullptr;
    if (!list)
        return;
    uint8_t* own = sampleLists[object];
    // The list in use may already be this object's own, when the same object is bound twice, and
    // memcpy must not be given overlapping buffers. Otherwise the copy brings the six leading
    // bytes over from the list used so far; the keys that come with them are replaced below.
    if (list != own)
        std::memcpy(own, list, kKeyListBytes);
    // Key i goes to bytes 6 + 2i and 7 + 2i: the first to 6-7, the sixth to 16-17, which ends the
    // 18 bytes exactly. The order of a kSampleKeys row is therefore the order in which the sample
    // finds its values. memcpy is used because the byte array promises no alignment for 16-bit
    // words.
    for (int i = 0; i < 6; ++i) {
        const auto key = static_cast<uint16_t>(kSampleKeys[object][i]);
        std::memcpy(own + 6 + 2 * i, &key, sizeof key); // after the type and two words
    }
    sample->optionList = own;
}

// Clears the item and the combo box separately, because CB_SETCURSEL sends the parent no
// CBN_SELCHANGE that could carry the change from one to the other. A control without an item or
// without a window gets just the half it has.
void ClearChoice(SettingsContext* ctx, unsigned control) {
    GroupMember* m = ItemFindMemberByControlId(ctx, nullptr, control);
    if (!m)
        return;
    if (m->item)
        ItemSetOption(ctx, m->item, static_cast<uint64_t>(-1));
    if (m->window)
        SendMessageW(m->window, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

void Run(SettingsContext* ctx, uint16_t code) {
    PageRunPostChangeAction(ctx, code);
}

// Gives the intent control the key that fits the adjusted object and the matching type. With
// rdmAdjustMode 0, or when ModelShownObjectKey yields 0, the control keeps the binding it has;
// action 100 has run by then in either case.
void BindIntent(SettingsContext* ctx) {
    Run(ctx, 100);
    GroupMember* intent = ItemFindMemberByControlId(ctx, nullptr, kIntent);
    if (!intent || !Get(ctx, Key::rdmAdjustMode))
        return;
    if (const WORD key = ModelShownObjectKey(
            Key::rdmICMIntent, true, Get(ctx, Key::rdmAdjustObject), Get(ctx, Key::rdmICMType)))
        Bind(ctx, intent, key);
}

void ShowPage(SettingsContext* ctx) {
    PageRefresh(ctx, CurrentPage(ctx), 1);
}

// The key that chooses the profile for the adjust settings: action 124.
unsigned ProfileKeyOfAdjust(SettingsContext* ctx) {
    if (Get(ctx, Key::rdmAdjustMode) == 0)
        return Key::rdmColorMatchingMode;
    const uint64_t object = Get(ctx, Key::rdmAdjustObject);
    return object == 0   ? Key::wdmColorMatchingText
           : object == 1 ? Key::wdmColorMatchingLine
                         : Key::wdmColorMatchingImage;
}

void LoadQualitySet(SettingsContext* ctx, int n) {
    ListLoadQuality(ctx, n);
}

// The name of quality set d's file (resource string d names its list value).
void QualitySetName(SettingsContext* ctx, uint16_t stringId, WCHAR* name, int size) {
    WCHAR key[64] = {};
    ResLoadString(ctx, stringId, key, 64, 0);
    name[0] = 0;
    CtxPushUndo(ctx);
    if (ListLoadQualityFile(ctx, key)) {
        SettingItem* item = nullptr;
        ItemGetValue(ctx, Key::wdmUserSetName, &item);
        WCHAR text[kTextBufferChars] = {};
        if (item)
            ItemGetString(ctx, item, text);
        lstrcpynW(name, text, size);
    }
    CtxPopUndo(ctx, 1);
}

int QualityPageMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control, UINT message,
                       WPARAM wParam, LPARAM lParam) {
    // A command that comes from another control of the page is left for that control's own turn.
    if (message == WM_COMMAND && LOWORD(wParam) != control->controlId)
        return 0;
    HWND list = ModControlWindow(page, kUserList);
    switch (control->controlId) {
    case kUserSwitch: {
        if (message != WM_COMMAND || !control->window)
            return 0;
        const bool checked = SendMessageW(control->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
        // The button's state is compared with the stored switch, so a command that changes nothing
        // neither loads a set again nor runs the dependent changes.
        if (checked == (Get(ctx, Key::rdmUseUserMacro) != 0))
            return 0;
        // The settings behind the switch are brought up to date first: the selected set when it is
        // turned on, the print mode's changes when it is turned off. PageControlCommand handles
        // the click after that, and the other modules are told to revalidate last.
        if (checked) {
            const LRESULT p = list ? SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
            if (p != LB_ERR)
                LoadQualitySet(ctx, static_cast<int>(p));
        } else if (GroupMember* radio = ItemFindMemberByControlId(
                       ctx, page,
                       static_cast<unsigned>(ItemGetOptionById(ctx, Key::rdmPrintMacro, nullptr)))) {
            // Switched off, the print mode takes over: its radio button, whose id is the mode's
            // option value, runs its dependent changes.
            PageApplyDependentChanges(ctx, page, static_cast<const DescItemNode*>(radio->node),
                                      static_cast<uint16_t>(radio->postAction));
        }
        PageControlCommand(ctx, page, control, wParam, lParam);
        CtxNotifyModules(ctx, kModEventCmmRevalidate, nullptr);
        return 1;
    }
    case kUserList:
        if (message == WM_DRAWITEM) {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (!item || !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS)))
                return 0;
            WCHAR name[kTextBufferChars] = {};
            // The item data is the resource string number of the set's key. An item with 0 has no
            // set: it is drawn without name and picture.
            if (item->itemData)
                QualitySetName(ctx, static_cast<uint16_t>(item->itemData), name, kTextBufferChars);
            const int height = item->rcItem.bottom - item->rcItem.top;
            const bool greyed = ModIsGreyed(control);
            // The text starts height + 10 pixels from the left, which leaves the square picture 5
            // pixels of space on both sides. In a row 32 pixels high the picture covers 5 to 37
            // and the name begins at 42.
            ModDrawListItem(item, greyed, (item->itemState & ODS_SELECTED) != 0,
                            item->itemData ? name : nullptr, item->rcItem.left + height + 10);
            // The set's place picture, greyed with the list, in a square at the item's left.
            if (item->itemData && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
                // The picture follows the row number: row 3 takes picture 6140, or 6155 when the
                // list is greyed. Rows must therefore stay in the order of the places.
                const uint64_t first = greyed ? kFirstGreyPlacePicture : kFirstPlacePicture;
                const auto id = static_cast<WORD>(first + item->itemID);
                HMODULE library = ResLoadUiDll(ctx);
                if (HICON icon = library ? LoadIconW(library, MAKEINTRESOURCEW(id)) : nullptr) {
                    DrawIconEx(item->hDC, item->rcItem.left + 5, item->rcItem.top, icon, height,
                               height, 0, nullptr, 0);
                    DestroyIcon(icon);
                }
            }
            return 1;
        }
        if (message == WM_COMMAND) {
            if (HIWORD(wParam) != LBN_SELCHANGE)
                return 0;
            const LRESULT p = list ? SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
            if (p == LB_ERR)
                return 1;
            // The set is loaded before its value is applied, so the dependent changes that follow
            // work on the settings of the newly chosen set.
            LoadQualitySet(ctx, static_cast<int>(p));
            const auto data = static_cast<uint64_t>(
                SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(p), 0));
            PageApplyControlValue(ctx, page, control, data, 1);
            PageApplyDependentChanges(ctx, page, static_cast<const DescItemNode*>(control->node),
                                      static_cast<uint16_t>(control->postAction));
            CtxNotifyModules(ctx, kModEventCmmRevalidate, nullptr);
            return 1;
        }
        return 0;
    case kUserButton: {
        if (message != WM_COMMAND)
            return 0;
        const LRESULT p = list ? SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
        if (p == LB_ERR)
            return 1;
        // The set is loaded before the button's command runs, so the dialog starts from the set
        // selected in the list and not from settings edited since. Without a selection there is
        // nothing to edit, and the command ends above.
        LoadQualitySet(ctx, static_cast<int>(p));
        // The save dialog of the sheet's OK proposes the place of the set being edited.
        ItemSetValue(ctx, Key::wdmUserSetType, static_cast<uint64_t>(p));
        PageControlCommand(ctx, page, control, wParam, lParam);
        // uiApplied tells whether the dialog was accepted. If it was not, no text is stored and
        // the list keeps its value.
        if (ctx->work->uiApplied) {
            Run(ctx, 1);
            // The set goes to the place chosen in the save dialog, and the list follows it.
            const uint64_t t = ItemGetOptionById(ctx, Key::wdmUserSetType, nullptr);
            // The chosen place is read back from its picture number: 6139 gives place 2, and the
            // list is then set to option 137. An option outside 6137-6144 names no place, so the
            // set returns to p, the place it was taken from.
            const uint64_t place = t >= kFirstPlacePicture && t < kFirstPlacePicture + kQualitySets
                                       ? t - kFirstPlacePicture
                                       : static_cast<uint64_t>(p);
            if (GroupMember* l = ModControl(ctx, page, kUserList))
                ItemMemberSetValue(ctx, l, kFirstQualitySetOption + place);
            ListStoreQualityText(ctx, static_cast<int>(place));
            if (list)
                InvalidateRect(list, nullptr, TRUE);
        }
        return 1;
    }
    }
    return 0;
}

// Fills the profile selector of dialog 4010 from the control's options.
void FillSelector(SettingsContext* ctx, GroupMember* control) {
    HWND combo = control->window;
    if (combo)
        SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    const int count = ExtCmmGetCount(ctx), most = ExtCmmGetMax(ctx);
    const auto* node = static_cast<const DescItemNode*>(control->node);
    WCHAR text[kTextBufferChars] = {};
    for (const OptionOffer& o : CtlOfferedOptions(ctx, control)) {
        const int v = o.value;
        if (v >= kFirstProfileOption && v < kFirstProfileOption + most) {
            // The first profile option without a stored profile ends the whole walk, not just this
            // round. With 3 profiles, options 565-567 are listed and 568 stops the loop, so an
            // option placed after it would not appear.
            if (v - kFirstProfileOption >= count)
                break;
            ExtCmmLoadProfile(ctx, v - kFirstProfileOption);
            text[0] = 0;
            ItemMemberGetString(ctx, kNameField, text);
        } else {
            if (node && CondIsOptionExcluded(node, static_cast<unsigned>(v), ctx))
                continue;
            ResLoadString(ctx, static_cast<unsigned>(v), text, kTextBufferChars, 1);
        }
        if (!combo)
            continue;
        // The option number is attached at the index the combo box returns, since a sorting combo
        // box may insert the text elsewhere than at the end. A negative result means that nothing
        // was added.
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (at >= 0)
            SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), v);
    }
    CtxNotifyModules(ctx, kModEventCmmRevalidate, nullptr);
    if (control->item)
        control->item->state =
            static_cast<decltype(control->item->state)>((control->item->state & ~3u) | 1u);
}

void FocusControl(OptionGroup* page, unsigned control) {
    if (HWND w = ModControlWindow(page, control))
        SetFocus(w);
}

// The full path of the file dialog's name field: as typed with a drive, else joined from the
// folder list (the drive for a name from the root). False when it does not fit.
bool DialogPath(HWND dialog, const WCHAR* name, WCHAR* path, int size) {
    path[0] = 0;
    // A name with a drive is taken whole; lstrcpynW would cut a longer one silently, so the length
    // is tested first. The test is strict to leave room for the terminator.
    if (name[0] && name[1] == W(':'))
        return lstrlenW(name) < size && lstrcpynW(path, name, size);
    HWND folders = GetDlgItem(dialog, 1121);
    const LRESULT selected = folders ? SendMessageW(folders, LB_GETCURSEL, 0, 0) : LB_ERR;
    WString joined;
    WCHAR part[kPathChars] = {};
    const LRESULT last = name[0] == W('\\') ? 0 : selected;
    for (LRESULT i = 0; folders && i <= last; ++i) {
        const LRESULT length = SendMessageW(folders, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        // A part that does not fit the buffer is refused before LB_GETTEXT, which takes no buffer
        // size and would write past the end.
        if (length < 0 || length >= kPathChars)
            return false;
        SendMessageW(folders, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(part));
        joined += part;
        // One separator after each part, whether the drive is listed as "C:" or as "C:\".
        if (!joined.empty() && joined.back() != W('\\'))
            joined += W('\\');
    }
    // A name from the root follows the drive without a second separator.
    joined += name[0] == W('\\') && !joined.empty() ? name + 1 : name;
    if (static_cast<int>(joined.size()) >= size)
        return false;
    lstrcpynW(path, joined.c_str(), size);
    return true;
}

} // namespace

// Returns 1 when the file opens for reading and every expected mark stands at its offset, else 0.
// The name opened is the one that comes back from the narrow buffer, so a path that does not
// survive this conversion is looked up in its converted form.
int ModColorCheckProfileFile(const WCHAR* path) {
    if (!path)
        return 0;
    char ansi[kPathChars] = {};
    StrWideToAnsi(ansi, path, kPathChars);
    WCHAR opened[kPathChars] = {};
    StrAnsiToWide(opened, ansi, kPathChars);
    HANDLE file = CreateFileW(opened, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    struct Expected {
        LONG offset;
        const char* text;
    };
    constexpr Expected kHeader[] = {
        {4, "QCMS"}, {12, "prtr"}, {20, "RGB "}, {36, "acsp"}, {48, "TOLV"}};
    int ok = 1;
    for (const Expected& e : kHeader) {
        // The marks are compared byte by byte, and the first difference keeps `ok` at 0 and skips
        // the rest. A file that is too short fails as well, because ReadFile then succeeds with
        // read == 0: the last mark covers bytes 48-51, so at least 52 bytes are needed.
        for (int i = 0; ok && i < 4; ++i) {
            char byte = 0;
            DWORD read = 0;
            if (SetFilePointer(file, e.offset + i, nullptr, FILE_BEGIN) ==
                    INVALID_SET_FILE_POINTER ||
                !ReadFile(file, &byte, 1, &read, nullptr) || read != 1 || byte != e.text[i])
                ok = 0;
        }
    }
    CloseHandle(file);
    return ok;
}

// An index outside 0..count-1 is a valid request: callers pass -1, and ExtCmmGetCount - 1 gives
// the same for an empty list. The selector then takes the data of its first entry, if its window
// exists and has one.
void ModCmmSelectProfile(SettingsContext* ctx, int n) {
    GroupMember* selector = ExtCmmSelectorControl(ctx);
    if (!selector || !selector->item)
        return;
    if (n >= 0 && n < ExtCmmGetCount(ctx)) {
        ItemSetOption(ctx, selector->item, kFirstProfileValue + static_cast<uint64_t>(n));
        return;
    }
    if (selector->window) {
        const LRESULT data = SendMessageW(selector->window, CB_GETITEMDATA, 0, 0);
        if (data != CB_ERR)
            ItemSetOption(ctx, selector->item, static_cast<uint64_t>(data));
    }
}

// Returns 1 for a code handled here; the others get the result of ExtCmmBroadcast.
int ModCmmOnBroadcast(SettingsContext* ctx, unsigned code, void* privateData) {
    switch (code) {
    case 100:
        ClearChoice(ctx, kModeChoice);
        return 1;
    case 101:
    case 102:
    case 103:
        BindObject(ctx, static_cast<int>(code) - 100);
        return 1;
    case 104:
    case 105:
    case 106:
        // The object's keys are bound first (104 runs 101, 105 runs 102, 106 runs 103). Action 110
        // comes after that, because it may give the intent control a more specific key, which the
        // table's binding would overwrite.
        Run(ctx, static_cast<uint16_t>(code - 3));
        Run(ctx, 100);
        Run(ctx, 110);
        return 1;
    case 107:
        BindObject(ctx, 0);
        return 1;
    case 108:
        Run(ctx, 107);
        Run(ctx, 100);
        Run(ctx, 110);
        return 1;
    case 109: {
        const uint64_t object = Get(ctx, Key::rdmAdjustObject);
        // The stored object counts from 0: 1, line art, runs action 105, which runs 102 and so
        // binds object 2 of BindObject. A value above 2 leaves the controls bound as they are, and
        // just the intent is looked at again.
        if (object <= 2)
            Run(ctx, static_cast<uint16_t>(104 + object));
        Run(ctx, 110);
        return 1;
    }
    case 110:
        BindIntent(ctx);
        return 1;
    case 111: {
        // `count` is the old number and also the new profile's index: with 3 profiles the count
        // becomes 4 and the profile is stored in slot 3. A full list gives a warning and stays
        // unchanged.
        const int count = ExtCmmGetCount(ctx);
        if (count < ExtCmmGetMax(ctx)) {
            ExtCmmSetCount(ctx, count + 1);
            ExtCmmStoreProfile(ctx, count);
        } else {
            MsgWarn(ctx, GetActiveWindow(), kMsgProfilesFull);
        }
        return 1;
    }
    case 112: {
        // The selection is read before the deletion, since c must name the profile the user chose.
        // If it was the last one, its index no longer exists (index 2 of 3 leaves a count of 2)
        // and the selector falls back to its first entry. The selection is remembered after that
        // correction, and the page is redrawn last.
        const int c = ExtCmmSelectedProfile(ctx);
        ExtCmmDeleteProfile(ctx, c);
        if (c >= ExtCmmGetCount(ctx))
            ModCmmSelectProfile(ctx, -1);
        ExtCmmRememberSelection(ctx);
        CtxNotifyModules(ctx, kModEventCmmRevalidate, nullptr);
        ShowPage(ctx);
        return 1;
    }
    case 122:
        CtxBroadcastModules(ctx, 113);
        ShowPage(ctx);
        return 1;
    case 123:
        CtxBroadcastModules(ctx, 111);
        // The new profile is the last one, so it is selected through the count after the addition.
        // If action 111 refused because the list was full, this selects the last profile already
        // there.
        ModCmmSelectProfile(ctx, ExtCmmGetCount(ctx) - 1);
        ShowPage(ctx);
        return 1;
    case 124: {
        const auto adjust = static_cast<LONG>(Get(ctx, Key::rdmAdjustMode));
        // A mode the model does not allow applies no profile, and neither does a key whose value
        // names none (n below 0); the settings then stay as they are.
        if (ModelKeyAllowsValue(static_cast<WORD>(Key::rdmAdjustMode), adjust)) {
            const int n = ExtCmmProfileOfKey(ctx, ProfileKeyOfAdjust(ctx));
            if (n >= 0)
                ExtCmmApplyProfile(ctx, n);
        }
        return 1;
    }
    case 308:
        ClearChoice(ctx, kDensityChoice);
        return 1;
    case 310: {
        OptionGroup* quality = ItemFindGroup(ctx, kPageQuality);
        HWND list = ModControlWindow(quality, kUserList);
        const uint64_t value = Get(ctx, Key::rdmUserPrintMacro);
        // The values 32-39 stand for places 0-7 of the list; any other value names no user set and
        // leaves the selection alone.
        if (!list || value < 32 || value > 39)
            return 1;
        const auto p = static_cast<LRESULT>(value - 32);
        // LB_SETCURSEL does not send LBN_SELCHANGE, so the branch of the list's own command does
        // not run and the set has to be loaded here. That happens only while user sets are
        // switched on; otherwise just the selection moves.
        if (SendMessageW(list, LB_GETCURSEL, 0, 0) != p) {
            SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(p), 0);
            if (Get(ctx, Key::rdmUseUserMacro) == 1)
                LoadQualitySet(ctx, static_cast<int>(p));
            PageRefresh(ctx, quality, 1);
        }
        return 1;
    }
    case 311: {
        const LONG n = DmGetUserMacroIndex(ctx);
        if (n != -1)
            ListLoadQualityEntry(ctx, static_cast<int>(n));
        return 1;
    }
    case 325: {
        const uint64_t value = Get(ctx, Key::rdmUserPrintMacro);
        // The text is stored only while a user set is in use; value 34, for example, writes the
        // name of entry 2.
        if (Get(ctx, Key::rdmUseUserMacro) == 1 && value >= 32 && value <= 39)
            ListStoreQualityText(ctx, static_cast<int>(value - 32));
        return 1;
    }
    default:
        // The profile list's own stores and loads (113-121) are the engine half's.
        return ExtCmmBroadcast(ctx, code, privateData);
    }
}

int ModCmmQualityPageMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                             UINT message, WPARAM wParam, LPARAM lParam) {
    return control ? QualityPageMessage(ctx, page, control, message, wParam, lParam) : 0;
}

int ModCmmOnDialogMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                          UINT message, WPARAM wParam, LPARAM lParam, void*) {
    const unsigned pageId = page ? static_cast<unsigned>(page->groupId) : 0;
    if (message == kMsgRefocus) {
        if (pageId == kPageQualityDialog)
            FocusControl(page, Ctl::USER_QUALITY_EDIT_NAME);
        else if (pageId == kPageSaveUser)
            FocusControl(page, Ctl::SAVE_USER_EDIT_NAME);
        else
            return 0;
        return 1;
    }
    // Windows asks for the row height of an owner-drawn list while the dialog is being created,
    // before WM_INITDIALOG, so no page has to be known here. The doubled height makes room for the
    // place picture, which is drawn as high as its row.
    if (!page) {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (message == WM_MEASUREITEM && measure && measure->CtlID == kUserList) {
            measure->itemHeight *= 2;
            return 1;
        }
        return 0;
    }
    if (message == WM_COMMAND && control && LOWORD(wParam) != control->controlId)
        return 0;
    switch (pageId) {
    case kPageSelector:
        if (!control || control->controlId != kSelector)
            return 0;
        if (message == WM_INITDIALOG) {
            if (control->item) {
                // The entries have to exist before PageUpdateControl can show the current one
                // among them.
                FillSelector(ctx, control);
                PageUpdateControl(ctx, page, control);
            }
            return 1;
        }
        if (message == WM_COMMAND) {
            // The command stores the new choice first; ExtCmmSelectedProfile reads it back after
            // that, so the other order would load the profile selected before.
            PageControlCommand(ctx, page, control, wParam, lParam);
            ExtCmmLoadProfile(ctx, ExtCmmSelectedProfile(ctx));
            return 1;
        }
        return 0;
    case kPageQuality:
        return ModCmmQualityPageMessage(ctx, page, control, message, wParam, lParam);
    case kPageQualityDialog:
        // A message without a control is meant for the dialog as a whole. The controls are bound
        // to the right keys at this point, and 0 is returned although work was done, so the
        // message does not count as handled.
        if (control || message != WM_INITDIALOG)
            return 0;
        if (Get(ctx, Key::rdmAdjustMode) == 0) {
            Run(ctx, 108);
        } else if (Get(ctx, Key::rdmAdjustMode) == 1) {
            const uint64_t object = Get(ctx, Key::rdmAdjustObject);
            if (object <= 2)
                Run(ctx, static_cast<uint16_t>(104 + object));
        }
        return 0;
    case kPageAddProfile:
    case kPageModifyProfile:
        if (control) {
            if (control->controlId != kReferenceButton || message != WM_COMMAND)
                return 0;
            OptionGroup* reference = ItemFindGroup(ctx, kPageFileReference);
            // Bit 0x4000 is set just for the time the button's command runs. Afterwards the flags
            // get the fixed value 0x400 and not their earlier content, so any other flag set on
            // this group is lost here.
            if (reference)
                reference->flags = 0x4400;
            PageControlCommand(ctx, page, control, wParam, lParam);
            if (reference)
                reference->flags = 0x400;
            return 1;
        }
        // For a new entry the name and path left from the profile loaded last are emptied. The
        // flag is cleared at once, or the next message without a control would wipe what the user
        // has typed. A modified profile comes without the flag and keeps its texts.
        if (ItemGetChangeFlags(ctx) & kChangeNewEntry) {
            ItemMemberSetString(ctx, kNameField, W(""));
            ItemMemberSetString(ctx, kPathField, W(""));
            ItemClearChangeFlags(ctx, kChangeNewEntry);
        }
        return 0;
    case kPageDensity:
        if (!control && message == WM_INITDIALOG)
            Run(ctx, 308);
        return 0;
    default:
        return 0;
    }
}

// Hook of the file dialog: 0 lets the dialog process a message itself, a nonzero result keeps it
// from doing so. The result for the caller is left in ctx->work->uiApplied.
UINT_PTR ModCmmProfileFileHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* ctx = reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
    switch (message) {
    case WM_INITDIALOG: {
        // The dialog's record comes with the message; the context is its custom data.
        const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lParam);
        ctx = reinterpret_cast<SettingsContext*>(ofn ? ofn->lCustData : 0);
        // Later messages do not carry the record, so the context is kept in the window's user
        // data. Messages that come before WM_INITDIALOG find null there, which is why ctx is
        // tested before use.
        SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(ctx));
        if (EnvIsVistaOrLater())
            SetWindowLongPtrW(dialog, GWL_EXSTYLE,
                              GetWindowLongPtrW(dialog, GWL_EXSTYLE) &
                                  ~LONG_PTR{WS_EX_CONTEXTHELP});
        if (ctx)
            UiRestoreChildWindowProcs(ctx, dialog);
        return 1;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return 1;
    case WM_COMMAND:
        break;
    default:
        return 0;
    }
    if (!ctx)
        return 0;
    const WORD id = LOWORD(wParam);
    if (id == IDOK) {
        PageResetCommandState(ctx, 0, 0, 0, 1);
        WCHAR name[kTextBufferChars] = {};
        GetDlgItemTextW(dialog, 1152, name, kTextBufferChars);
        // A name with a wildcard is a filter and not a file: it skips the profile check and goes
        // on to the dialog, which stays open and lists the matching files.
        for (const WCHAR* c = name; *c; ++c)
            if (*c == W('*') || *c == W('?'))
                return 0; // the dialog filters by the pattern
        WCHAR path[kPathChars] = {};
        // DialogPath must come first, as it fills `path` for the check. If either fails, the user
        // is warned and the 1 returned keeps the dialog open for another choice.
        if (!DialogPath(dialog, name, path, kPathChars) || !ModColorCheckProfileFile(path)) {
            MsgWarn(ctx, dialog, kMsgNotAProfile);
            return 1;
        }
        ctx->work->uiApplied = 1;
        return 0;
    }
    if (id == IDCANCEL) {
        PageResetCommandState(ctx, 0, 0, 0, 1);
        ctx->work->uiApplied = 0;
        return 0;
    }
    // Choosing a file type writes its pattern into the name field and presses OK for the user; the
    // IDOK branch sees the wildcard and lets the dialog refresh its list. The command is posted so
    // that it runs after this notification has been dealt with.
    if (id == 1136) {
        if (HIWORD(wParam) == CBN_SELCHANGE) {
            // The pattern of the type chosen: the list shows that type's files.
            OptionGroup* group = ItemFindGroup(ctx, static_cast<unsigned>(ctx->currentPage));
            if (group)
                group->window = dialog;
            SetDlgItemTextW(dialog, 1152, PageFileDialogFilter(group));
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        }
        // Every notification of the type list ends here, so the dialog does not act on it a second
        // time.
        return 1;
    }
    return 0;
}

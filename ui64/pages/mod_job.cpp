// The job and print-method module: what the data-driven pages cannot say about the job-type,
// authentication, hidden-function, disk-limit, version and tray-name dialogs. Secrets read for
// a comparison are wiped from their buffers afterwards and never written anywhere else.
#include "ui64/pages/mod_job.h"

#include "ui64/framework/bundle.h"
#include "ui64/framework/core_builds.h"
#include "ui64/framework/device_query.h"
#include "ui64/framework/job_values.h"
#include "ui64/framework/page_state.h"
#include "ui64/framework/sheet_state.h"
#include "ui64/modules/ui_modules.h"
#include "ui64/pages/controls_state.h"
#include "ui64/pages/mod_summary.h"
#include "ui64/pages/pages.h"

#include "common/base/printer_data.h"
#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/model_tables.h"
#include "common/device/bidi_query.h"
#include "common/device/job_control.h"
#include "common/modules/modules.h"
#include "common/rules/cond_eval.h"
#include "common/settings/admin_locks.h"
#include "common/settings/item_values.h"
#include "common/settings/status_block.h"
#include "common/settings/units.h"
#include "common/storage/environment.h"
#include "common/storage/resource_strings.h"
#include "common/storage/ini_file.h"
#include "common/rules/model_lookups.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

using namespace Key;

constexpr unsigned kBroadcastVersionQuery = 250, kBroadcastAlertsOfLastCommand = 324;
constexpr unsigned kEventHiddenFunction = 14;
// Bits of the sheet's change-flags word. Each records that a secret was touched and still needs
// typing a second time: the job page or the advanced page raises it, its OK or apply clears it
// once the confirmation succeeds, and a cancel clears it too.
constexpr DWORD kJobPasswordEdited = 0x8000000, kNetworkKeyEdited = 0x400000;
constexpr uint16_t kPresetPage = 1001, kBasicPage = 1002, kFinishPage = 1004, kInitPage = 1010;
constexpr uint16_t kTrayNamePage = 1015, kJobPage = 1019, kVersionPage = 1025, kVersion2Page = 4027,
                   kUserCodeInputPage = 1027, kHiddenPage = 1065;
constexpr uint16_t kAdvancedPage = 4019, kAtPasswordPage = 4020, kNetworkKeyPage = 4021,
                   kAuthenticationPage = 4022, kDiskLimitPage = 4029;
constexpr uint16_t kUserCodeConfirmPage = 1028, kPasswordInputPage = 4005;
constexpr uint16_t kUserId = Ctl::PRINTTYPE_EDIT_USERID, kOwner = Ctl::PRINTTYPE_EDIT_OWNER,
                   kMergeName = Ctl::PRINTTYPE_EDIT_NAME;
constexpr uint16_t kDocuments[] = {Ctl::PRINTTYPE_EDIT_DOCUMENT, Ctl::PRINTTYPE_EDIT_NAME_HOLD,
                                   Ctl::PRINTTYPE_EDIT_NAME_SAVE,
                                   Ctl::PRINTTYPE_EDIT_NAME_PRINT_AND_SAVE};
constexpr uint16_t kPasswords[] = {
    Ctl::PRINTTYPE_EDIT_PASSWORD, Ctl::PRINTTYPE_EDIT_PASSWORD_STORED,
    Ctl::PRINTTYPE_EDIT_PASSWORD_SAVE, Ctl::PRINTTYPE_EDIT_PASSWORD_PRINT_AND_SAVE};
constexpr uint16_t kNetworkKey = Ctl::ADVANCED_EDIT_NETWORK_KEY,
                   kAtPassword = Ctl::ATPASSWORD_INPUT_EDIT_PASSWORD,
                   kNetworkKeyConfirm = Ctl::NETWORK_KEY_INPUT_EDIT_KEY;
constexpr uint16_t kAuthSwitch = Ctl::AUTHENTICATION_CHOICE_AUTHENTICATION,
                   kAuthUser = Ctl::AUTHENTICATION_EDIT_USER,
                   kAuthPassword = Ctl::AUTHENTICATION_EDIT_PASSWORD,
                   kDiskLimit = Ctl::DISKLIMIT_EDIT_DISKLIMIT;
constexpr uint16_t kVersionButton = Ctl::OTHERS_BUTTON_VERSION,
                   kVersionText = Ctl::VERSION2_STATUS_LIST, kA4Fit = Ctl::INIT_CHOICE_A4FIT,
                   kPrintArea = Ctl::INIT_CHOICE_PRINTAREA,
                   kUserCodeButton = Ctl::INIT_BUTTON_USERCODE;
constexpr uint16_t kMsgNoPermission = 7005;
// The version dialog's fields that stay empty until the printer is asked, and the user code
// until one is entered, each with the text it shows meanwhile.
constexpr uint16_t kTextNotRead = 7008, kTextNoUserCode = 7009;
struct EmptyFieldNote {
    uint16_t control, text;
};
constexpr EmptyFieldNote kVersionNotes[] = {{Ctl::VERSION_EDIT_SYSTEM, kTextNotRead},
                                            {Ctl::VERSION_EDIT_QORV, kTextNotRead},
                                            {Ctl::VERSION_EDIT_USERCODE, kTextNoUserCode}};
constexpr DWORD kPrinterAllAccess = 0xF000C; // PRINTER_ALL_ACCESS
constexpr unsigned kMsgPasswordDiffers = 10034, kMsgAtPasswordDiffers = 12013,
                   kMsgNetworkKeyDiffers = 12014, kMsgMergeExists = 10050, kMsgMergeBadName = 10051,
                   kMsgPrintArea = 10056, kMsgTrayNamesInProperties = 12035;
constexpr uint16_t kTrayFrame = Ctl::INIT_GROUP_OPTION, kAcquireButton = Ctl::INIT_BUTTON_OPTION;
// initPage redraws these captions whenever the frame control gets a message. A caption that the
// current page does not hold is skipped there, so one list serves pages with different sets of
// trays.
constexpr uint16_t kFramedCaptions[] = {
    Ctl::INIT_STATIC_TRAY1,  Ctl::INIT_STATIC_MULTITRAY, Ctl::INIT_STATIC_TRAY2,
    Ctl::INIT_STATIC_TRAY3,  Ctl::INIT_STATIC_TRAY4,     Ctl::INIT_STATIC_TRAY5,
    Ctl::INIT_STATIC_NTRAY5, Ctl::INIT_STATIC_LCTTRAY,   Ctl::INIT_STATIC_MANUALTRAY};
constexpr uint16_t kTrayCaptionMoved = Ctl::INIT_STATIC_MULTITRAY,
                   kTrayCaptionPlace = Ctl::INIT_STATIC_MANUALTRAY;
constexpr uint64_t kModelMovedCaption = 140;
// These are positions of the closing zero, not buffer sizes: readText and Cut write a 0 at exactly
// this index, so a buffer needs at least one element more than the number given.
constexpr int kJobPasswordChars = 8, kAtPasswordChars = 192, kNetworkKeyChars = 32;
// The Windows values of IDCANCEL and IDNO, which the confirmation dialogs hand back through
// PageOpenDialog.
constexpr int kDialogCancelled = 2, kDialogNo = 7;

// A text buffer whose contents are wiped when it goes, for secrets.
class SecretText {
  public:
    // The buffer gets its full size here, filled with zeros, and is not resized afterwards. A
    // reallocation would leave an old copy of the secret in freed memory that Wipe could not
    // reach.
    SecretText() : text_(kTextBufferChars, 0) {}
    ~SecretText() { Wipe(); }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    WCHAR* data() { return text_.data(); }
    // Clears the whole buffer and not just the text up to its first zero, because Cut shortens a
    // text by writing one zero and leaves the characters behind it in place.
    void Wipe() {
        // Written through a volatile pointer: the destructor calls this just before the memory is
        // freed, and ordinary stores that nobody reads again could be optimized away.
        volatile WCHAR* p = text_.data();
        for (size_t i = 0; i < text_.size(); ++i)
            p[i] = 0;
    }
    // The text cut to `chars` characters.
    void Cut(int chars) { text_[static_cast<size_t>(chars)] = 0; }
    bool Empty() const { return text_[0] == 0; }
    // Both views end at the first zero, so characters left behind a Cut take no part in the
    // comparison.
    bool Equals(const SecretText& other) const {
        return WStringView(text_.data()) == WStringView(other.text_.data());
    }

  private:
    std::vector<WCHAR> text_;
};

bool listed(const uint16_t* begin, const uint16_t* end, uint16_t id) {
    return std::find(begin, end, id) != end;
}

uint64_t get(SettingsContext* ctx, unsigned key) {
    return ItemGetValue(ctx, key, nullptr);
}

// Does nothing when the page is null, has no window or lacks the control, so callers can name a
// control without checking that the dialog shows it.
void focus(OptionGroup* page, int id) {
    if (HWND w = page && page->window ? GetDlgItem(page->window, id) : nullptr)
        SetFocus(w);
}

// A control's bound text (a secret's read goes through SecretText).
void readText(SettingsContext* ctx, uint16_t control, WCHAR* text, int chars) {
    // Emptied first so that a read which stores nothing leaves an empty text. The buffer must hold
    // `chars` + 1 elements because of the closing zero below, which is why callers wanting the
    // whole buffer pass kTextBufferChars - 1.
    text[0] = 0;
    ItemMemberGetString(ctx, control, text);
    text[chars] = 0;
}

void emptyText(SettingsContext* ctx, uint16_t control) {
    ItemMemberSetString(ctx, control, W(""));
}

// Sets the key's text to empty; the confirmation copies of secrets go this way after use.
void emptyKey(SettingsContext* ctx, unsigned key) {
    if (SettingItem* item = ItemFind(ctx, key))
        ItemSetString(ctx, item, W(""));
}

void copyText(SettingsContext* ctx, unsigned from, unsigned to) {
    SettingItem* source = ItemFind(ctx, from);
    SettingItem* target = ItemFind(ctx, to);
    WCHAR text[kTextBufferChars] = {};
    // The target keeps its present text when either key has no item or the source cannot be read;
    // it is not emptied in those cases.
    if (source && target && ItemGetString(ctx, source, text))
        ItemSetString(ctx, target, text);
}

// The printer properties of a user who may not change the printer show its settings greyed,
// the installed-options list and the buttons that put them back too: OK could store none of
// them.
bool greyWithoutPermission(SettingsContext* ctx, void* data) {
    static constexpr uint16_t kRestoreButtons[] = {
        Ctl::OPTION_CHOICE_OPTION, Ctl::OPTION_BUTTON_DEFAULT,   Ctl::PRINTPOST_BUTTON_DEFAULT,
        Ctl::TTF_BUTTON_DEFAULT,   Ctl::ADVANCED_BUTTON_DEFAULT, Ctl::LIMITATION_BUTTON_DEFAULT};
    auto* q = static_cast<ModDisabledQuestion*>(data);
    const UiSheetState* sheet = UiSheet(ctx);
    // Applies only to the device sheet without permission. The preferences sheets are left to
    // greyPrinterSettingsOutsideProperties, which in turn returns at once for the device sheet, so
    // the two rules never both claim a control.
    if (!q || !q->control || sheet->sheetKind != kDeviceSheet || sheet->sheetPermission)
        return false;
    // A control bound to no setting stays usable, unless it is one of the listed ones that act on
    // settings without being bound to one.
    if (!q->control->item &&
        !listed(std::begin(kRestoreButtons), std::end(kRestoreButtons), q->control->controlId))
        return false;
    ModSetGreyed(q->control, true);
    // The mark in the question and the true result go together: ModJobOnNotify then answers 1 and
    // asks neither the second rule nor ExtMiscNotify.
    q->handled = 1;
    return true;
}

// The tray names and the switch of the authentication with the printer are the printer's,
// stored only by its properties: the dialogs that the printing preferences open show them
// greyed, the tray names with their Restore Defaults button and, beside each name, the padlock
// whose note says where the names are changed.
bool greyPrinterSettingsOutsideProperties(SettingsContext* ctx, void* data) {
    auto* q = static_cast<ModDisabledQuestion*>(data);
    if (!q || !q->control || !q->page || UiSheet(ctx)->sheetKind == kDeviceSheet)
        return false;
    const uint16_t id = q->control->controlId;
    // On the tray-name page this covers every control bound to a setting, plus the one button that
    // restores them; labels and other unbound controls are left alone.
    const bool trayName = q->page->groupId == kTrayNamePage &&
                          (id == Ctl::PRINTPOST_BUTTON_DEFAULT || q->control->item != nullptr);
    const bool authenticationSwitch = q->page->groupId == kAuthenticationPage && id == kAuthSwitch;
    if (!trayName && !authenticationSwitch)
        return false;
    // Only the bound name fields get the padlock note. The Restore Defaults button is greyed
    // without one.
    if (trayName && q->control->item)
        q->control->lockStringId = kMsgTrayNamesInProperties;
    ModSetGreyed(q->control, true);
    q->handled = 1;
    return true;
}

// The text of the clipboard as an edit would paste it: CF_UNICODETEXT within its block, up
// to the first line break; empty when the clipboard holds none.
WString clipboardText(HWND owner) {
    WString text;
    if (!OpenClipboard(owner))
        return text;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        const SIZE_T chars = GlobalSize(h) / sizeof(WCHAR);
        if (const auto* p = static_cast<const WCHAR*>(GlobalLock(h))) {
            // The size of the memory block bounds the loop as well as the zero, since a block put
            // on the clipboard by another program need not be terminated. A clipboard of "AB", a
            // line break and "CD" yields "AB".
            for (SIZE_T i = 0; i < chars && p[i] && p[i] != W('\r') && p[i] != W('\n'); ++i)
                text += p[i];
            // The handle still belongs to the clipboard, so it is unlocked but not freed, and that
            // has to happen before the clipboard is closed.
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return text;
}

// The characters a filtered field holds at most, 0 for a field that is not filtered.
int fieldChars(uint16_t pageId, uint16_t controlId) {
    // The user ID is filtered on two pages, so it is tested before the check that limits the
    // remaining fields to the job page.
    if (controlId == kUserId && (pageId == kJobPage || pageId == kInitPage))
        return 8;
    if (pageId != kJobPage)
        return 0;
    if (controlId == kOwner)
        return 16;
    if (controlId == kMergeName)
        return 64;
    if (listed(std::begin(kDocuments), std::end(kDocuments), controlId))
        return 16;
    return 0;
}

bool userIdChar(WCHAR c) {
    return (c >= W('0') && c <= W('9')) || (c >= W('A') && c <= W('Z')) ||
           (c >= W('a') && c <= W('z'));
}

// Whether the whole text may stand in the field.
bool fieldTextOk(uint16_t controlId, WStringView text) {
    // An empty text passes both checks, so clearing a field is allowed. The user ID accepts ASCII
    // letters and digits only; the other fields refuse nothing but the double quote.
    if (controlId == kUserId)
        return std::all_of(text.begin(), text.end(), userIdChar);
    return text.find(W('"')) == WStringView::npos;
}

// What a paste would insert: the clipboard's text cut to the room the field leaves.
WString pastedPart(HWND control, int chars) {
    WString text = clipboardText(control);
    DWORD start = 0, end = 0;
    // The selection is fetched through the two pointers because the message's return value has
    // just 16 bits for each end.
    SendMessageW(control, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    const int length = GetWindowTextLengthW(control);
    const int selected = static_cast<int>(std::max(start, end) - std::min(start, end));
    // Selected characters are replaced by the paste and so count as free room. With a limit of 8,
    // a text of 6 and 3 of them selected, the room is 8 - (6 - 3) = 5. A text already over the
    // limit would give a negative room, which becomes 0.
    const int room = std::max(0, chars - (length - selected));
    if (static_cast<int>(text.size()) > room)
        text.resize(static_cast<size_t>(room));
    return text;
}

int pasteFilter(OptionGroup* page, GroupMember* control) {
    const auto pageId = static_cast<uint16_t>(page->groupId);
    const int chars = fieldChars(pageId, control->controlId);
    // For a field without a character limit the clipboard is not opened at all; ModJobPasteRefused
    // then decides from the page and control ids alone, which is how the password fields are
    // refused.
    const WString inserted =
        chars > 0 && control->window ? pastedPart(control->window, chars) : WString();
    return ModJobPasteRefused(pageId, control->controlId, inserted) ? 1 : 0;
}

// A filtered field whose new text fails its check gets its setting's text back, or none when
// that fails too. Putting the text back changes the field again (EN_CHANGE), so a text that
// is back already is left alone.
int recheckField(SettingsContext* ctx, OptionGroup* page, GroupMember* control) {
    const int chars = fieldChars(static_cast<uint16_t>(page->groupId), control->controlId);
    if (chars == 0 || !control->window)
        return 0;
    std::vector<WCHAR> text(kTextBufferChars);
    GetWindowTextW(control->window, text.data(), kTextBufferChars);
    // Text can arrive in ways that the character and paste filters do not see, so the complete
    // text is tested after each change. This check also ends the recursion: the change notice
    // caused by putting a text back finds a valid text and stops here.
    if (fieldTextOk(control->controlId, text.data()))
        return 0;
    // Zero-filled, so a control bound to no setting falls back to an empty text.
    std::vector<WCHAR> stored(kTextBufferChars);
    if (control->item)
        ItemGetString(ctx, control->item, stored.data());
    // The stored text may itself break the rule, and putting it back would start the same check
    // over again; an empty text always passes. With "AB1" stored, typing "AB-1" brings back "AB1";
    // with "A-1" stored the field ends up empty.
    if (!fieldTextOk(control->controlId, stored.data()))
        stored.assign(kTextBufferChars, 0);
    if (WStringView(text.data()) != WStringView(stored.data()))
        SetWindowTextW(control->window, stored.data());
    return 1;
}

int runOkRules(SettingsContext* ctx, OptionGroup* page) {
    // The rules hang on the OK button's own entry, so they are run by applying that control. A
    // nonzero result means a rule refused and the caller must keep the dialog open; a page without
    // an OK member counts as accepted.
    GroupMember* ok = ItemFindMemberByControlId(ctx, page, IDOK);
    return ok ? PageApplyControlValue(ctx, page, ok, 0, 0) : 0;
}

// Asks for a secret again in a confirmation dialog; 1 when it was refused (the secret emptied).
int confirmSecret(SettingsContext* ctx, OptionGroup* page, uint16_t field, unsigned checkKey,
                  uint16_t dialog, int chars, unsigned differs) {
    SecretText secret, again;
    readText(ctx, field, secret.data(), chars);
    // An empty secret needs no second entry, so no dialog opens. That also holds after a refusal,
    // which empties the field: the next OK goes through without asking unless something was typed
    // again.
    if (secret.Empty())
        return 0;
    // The confirmation dialog writes to this key. It is emptied beforehand so that a text left
    // from an earlier round cannot be taken for the new entry.
    emptyKey(ctx, checkKey);
    const INT_PTR answer = PageOpenDialog(ctx, 4, dialog, page->window);
    if (SettingItem* item = ItemFind(ctx, checkKey))
        ItemGetString(ctx, item, again.data());
    // Cut to the same length as the first entry; otherwise a long secret typed identically twice
    // would count as different.
    again.Cut(chars);
    // Emptied before the answer is looked at, so the second copy does not stay in the settings on
    // any of the ways out below.
    emptyKey(ctx, checkKey);
    if (answer != kDialogCancelled && secret.Equals(again))
        return 0;
    // Cancelling shows no message, as the user knows what happened, but it still counts as a
    // refusal and empties the field like a mismatch does.
    if (answer != kDialogCancelled)
        MsgWarn(ctx, page->window, differs);
    emptyText(ctx, field);
    return 1;
}

// Asks for the job password again in dialog 4005; 1 when the OK must stay (the password was
// emptied and focused).
int confirmJobPassword(SettingsContext* ctx, OptionGroup* page) {
    // Which field holds the password depends on the print method, so the field that is read,
    // emptied and focused is worked out once and used for all three.
    const uint16_t control = ModJobPasswordControl(get(ctx, rdmPrnMethod));
    if (!confirmSecret(ctx, page, control, IDC_PASSWORD_INPUT_EDIT_PASSWORD, kPasswordInputPage,
                       kJobPasswordChars, kMsgPasswordDiffers))
        return 0;
    focus(page, control);
    return 1;
}

// 1 when the merge file name is refused (message shown, focus on the name).
int checkMergeFile(SettingsContext* ctx, OptionGroup* page) {
    WCHAR name[kTextBufferChars] = {};
    // Cut at 64 characters, the same limit that fieldChars gives this field. The file test below
    // therefore uses the name as the field can hold it.
    readText(ctx, kMergeName, name, 64);
    if (name[0] == 0)
        return 0;
    const WStringView text(name);
    // Besides the characters that Windows forbids in file names, the semicolon and the comma are
    // refused too. The check comes before the path is built, so a name cannot lead into another
    // folder.
    if (text.find_first_of(W("\\/:;,*?\"<>|")) != WStringView::npos) {
        MsgWarn(ctx, page->window, kMsgMergeBadName);
        focus(page, kMergeName);
        return 1;
    }
    const WCHAR* ini = PathGetSettingsIni(ctx);
    const WCHAR* section = EnvGetPrinterName(ctx);
    WCHAR folder[kPathChars + 1] = {}, ext[kPathChars + 1] = {};
    SetFileReadString(section, W("DrvDefJobMergePath"), W("<OS>\\Temp\\Rmp"), folder, kPathChars,
                      ini);
    SetFileReadString(section, W("DrvDefJobMergeFileExt"), W("rmp"), ext, kPathChars, ini);
    // With Windows in C:\Windows, the default folder and extension and the name JOB1, this gives
    // C:\Windows\Temp\Rmp\JOB1.rmp.
    const WString path = ModJobMergeFolder(folder) + W("\\") + name + W(".") + ext;
    // A file that can be opened counts as an existing merge file. A path of kPathChars characters
    // or more is not looked up and raises no message.
    if (path.size() < kPathChars && PageFileOpens(path.c_str())) {
        MsgWarn(ctx, page->window, kMsgMergeExists);
        focus(page, kMergeName);
        return 1;
    }
    return 0;
}

void markTextsAnsi(SettingsContext* ctx) {
    // The print method decides which text fields matter; methods not named below mark nothing.
    // Method 3, for example, looks at the owner and at control 2532, and one of them holding a
    // text is enough to set the character-set key.
    const uint64_t method = get(ctx, rdmPrnMethod);
    std::vector<uint16_t> controls;
    if (method == 3)
        controls = {kOwner, 2532};
    else if (method == 5)
        controls = {kMergeName};
    else if (method == 8)
        controls = {3058};
    else if (method == 9)
        controls = {3059};
    else if (method == 10)
        controls = {3107};
    for (uint16_t c : controls) {
        WCHAR text[kTextBufferChars] = {};
        readText(ctx, c, text, kTextBufferChars - 1);
        if (text[0])
            ItemSetCharsetKey(ctx, rdmCharSet);
    }
}

int jobPageOk(SettingsContext* ctx, OptionGroup* page) {
    // The password is asked for again only after the user changed it; an OK on an untouched
    // password skips both steps.
    if (ItemGetChangeFlags(ctx) & kJobPasswordEdited) {
        // The rules run before the confirmation, so the user is not made to repeat a password that
        // a rule refuses anyway. Either refusal leaves the flag raised, and the next OK goes
        // through both steps again.
        if (runOkRules(ctx, page))
            return 1;
        if (confirmJobPassword(ctx, page))
            return 1;
        ItemClearChangeFlags(ctx, kJobPasswordEdited);
    }
    // Method 5 is the one that uses the merge name, so a leftover name does not block the OK of
    // another method.
    if (get(ctx, rdmPrnMethod) == 5 && checkMergeFile(ctx, page))
        return 1;
    markTextsAnsi(ctx);
    return 0;
}

int jobPage(SettingsContext* ctx, OptionGroup* page, GroupMember* control, UINT message,
            WPARAM wParam, LPARAM lParam) {
    if (!control) {
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK)
            return jobPageOk(ctx, page);
        // Cancelling drops the flag; otherwise the next time the dialog is opened its OK would ask
        // about a password nobody had changed.
        if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)
            ItemClearChangeFlags(ctx, kJobPasswordEdited);
        return 0;
    }
    const uint16_t id = control->controlId;
    switch (message) {
    case WM_CHAR:
        // Stops a typed double quote before it reaches the field. The user ID is not filtered
        // here: its characters are checked by recheckField when the change notice arrives.
        return wParam == W('"') && (id == kOwner || id == kMergeName ||
                                    listed(std::begin(kDocuments), std::end(kDocuments), id))
                   ? 1
                   : 0;
    case WM_PASTE:
        return pasteFilter(page, control);
    case WM_COMMAND: {
        if (LOWORD(wParam) != id)
            return 0;
        const WORD code = HIWORD(wParam);
        if (listed(std::begin(kPasswords), std::end(kPasswords), id) &&
            (code == EN_CHANGE || code == EN_UPDATE)) {
            // Only a password the user changes asks for its confirmation at OK: the text the
            // dialog puts into the field as it opens leaves the password as it was.
            SecretText before, after;
            readText(ctx, id, before.data(), kTextBufferChars - 1);
            // The command stores the field's text in the setting, so the bound text has to be read
            // once before it and once after it for the comparison to show a change.
            PageControlCommand(ctx, page, control, wParam, lParam);
            readText(ctx, id, after.data(), kTextBufferChars - 1);
            if (control->item && (control->item->state & 3) && (control->state & 0xC) == 0 &&
                !before.Equals(after))
                ItemRaiseChangeFlags(ctx, kJobPasswordEdited);
            // The command has already been carried out above, so it is reported as handled.
            return 1;
        }
        return code == EN_CHANGE ? recheckField(ctx, page, control) : 0;
    }
    default:
        return 0;
    }
}

// The initial-settings page of a model whose second tray caption stands where the fourth
// tray's would: control 2411 takes the place and size of 2540.
void placeSecondTrayCaption(SettingsContext* ctx, OptionGroup* page) {
    const ModelRecord* model = ctx->model ? ctx->model : ModelTemplateRecord();
    // Without a model in the context the template record is asked, so the lookup always has a
    // record to read.
    if (ModelSlotNumber(model, kModelCode) != kModelMovedCaption)
        return;
    HWND moved = GetDlgItem(page->window, kTrayCaptionMoved);
    HWND place = GetDlgItem(page->window, kTrayCaptionPlace);
    if (!moved || !place)
        return;
    RECT r{};
    GetWindowRect(place, &r);
    // GetWindowRect answers in screen coordinates while MoveWindow places a child by its parent's
    // client area. A place at (500,300)-(600,320) in a dialog whose client area starts at
    // (400,200) becomes position (100,100) with a size of 100 by 20.
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ScreenToClient(page->window, &corners[0]);
    ScreenToClient(page->window, &corners[1]);
    MoveWindow(moved, corners[0].x, corners[0].y, corners[1].x - corners[0].x,
               corners[1].y - corners[0].y, TRUE);
}

int initPage(SettingsContext* ctx, OptionGroup* page, GroupMember* control, UINT message,
             WPARAM wParam) {
    if (!control) {
        // Done as the dialog is set up, once its controls exist and before it is shown.
        if (message == WM_INITDIALOG && page->window)
            placeSecondTrayCaption(ctx, page);
        return 0;
    }
    const uint16_t id = control->controlId;
    if (id == kTrayFrame) {
        // The frame's painting repaints the tray captions inside it.
        for (const uint16_t caption : kFramedCaptions)
            if (GroupMember* m = ItemFindMemberByControlId(ctx, page, caption))
                PageDrawTrayCaptionOfControl(ctx, page, m, message);
        return 0;
    }
    if (id == kAcquireButton && message == WM_COMMAND && LOWORD(wParam) == id) {
        // A nonzero result lets the click go on to its normal handling. On zero the data is marked
        // valid before the notice is shown, and the click ends here.
        if (BidiAcquireWithState(ctx, page->window))
            return 0;
        StateSetBidiDataValid(ctx);
        BidiShowNotice(ctx, page->window);
        return 1;
    }
    if (message == WM_PASTE && id == kUserId)
        return pasteFilter(page, control);
    if (message == WM_COMMAND && LOWORD(wParam) == id && HIWORD(wParam) == EN_CHANGE &&
        id == kUserId)
        return recheckField(ctx, page, control);
    if (message == WM_COMMAND && LOWORD(wParam) == id && id == kPrintArea &&
        HIWORD(wParam) == CBN_SELCHANGE && control->window) {
        // Reads the value attached to the newly chosen entry, since the setting still holds the
        // previous one at this point. No selection counts as 0.
        const LRESULT sel = SendMessageW(control->window, CB_GETCURSEL, 0, 0);
        const LRESULT data =
            sel < 0 ? 0
                    : SendMessageW(control->window, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0);
        // Choosing the value that is already set gives no message. The message only informs: the 0
        // returned lets the new choice be stored as usual.
        if (static_cast<uint64_t>(data) != ItemMemberValue(ctx, control))
            MsgWarn(ctx, page->window, kMsgPrintArea);
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == id && id == kVersionButton) {
        // The printer is asked first and the values are pulled afterwards, the same order as in
        // the version broadcast.
        BidiQueryDeviceInteractive(ctx, page->window);
        PluginJcPullValuesIfEnabled(ctx, 1);
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == id && id == kUserCodeButton) {
        // The language is sent between an open and a close, so the three calls belong together in
        // this order.
        PluginJcOpenGated(ctx);
        PluginJcSendLanguageGated(ctx);
        PluginJcCloseGated(ctx);
        return 0;
    }
    if (message == WM_PAINT && id == kA4Fit && control->window &&
        IsWindowVisible(control->window)) {
        // The text is chosen at painting time and so follows the region setting without a separate
        // update step: 10101 for a letter region, 10100 otherwise. Control then falls through to
        // the caption drawing below.
        WCHAR text[kTextBufferChars] = {};
        ResLoadString(ctx, ItemIsLetterRegion(ctx) ? 10101 : 10100, text, kTextBufferChars, 1);
        SetWindowTextW(control->window, text);
    }
    return PageDrawTrayCaptionOfControl(ctx, page, control, message);
}

int trayNamePage(SettingsContext* ctx, OptionGroup* page, GroupMember* control, UINT message,
                 WPARAM wParam, LPARAM lParam) {
    // The name fields have every second id, counted from the first. Ids outside the range or at an
    // odd distance belong to other controls and are passed on.
    if (!control || control->controlId < Ctl::PRINTPOST_EDIT_TRAYNAME1 ||
        control->controlId > Ctl::PRINTPOST_EDIT_TRAYNAME9 ||
        (control->controlId - Ctl::PRINTPOST_EDIT_TRAYNAME1) % 2 != 0)
        return 0;
    // A field four ids after the first gives 4 / 2 + 1 = 3, the third tray.
    const int n = (control->controlId - Ctl::PRINTPOST_EDIT_TRAYNAME1) / 2 + 1;
    if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
        // The setting holds the number of the tray whose name has the focus and 0 when none has.
        // Moving from tray 2 to tray 3 first sets 0 and then 3, because Windows tells the field
        // losing the focus first; each step refreshes the page.
        ItemSetOptionById(ctx, wdmPrintPostTrayNo, message == WM_SETFOCUS ? n : 0);
        PageRefresh(ctx, page, 0);
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == control->controlId &&
        HIWORD(wParam) == EN_CHANGE) {
        PageControlCommand(ctx, page, control, wParam, lParam);
        return 1;
    }
    return 0;
}

// A field whose setting is empty says why in place of a blank box; the control's own refresh
// shows the setting once it holds a text. The message is both the page's refresh of the field
// and the field's own paint, which taking it here would swallow: the field paints itself.
int noteEmptyField(SettingsContext* ctx, GroupMember* control) {
    for (const EmptyFieldNote& n : kVersionNotes) {
        if (n.control != control->controlId)
            continue;
        WCHAR stored[kTextBufferChars] = {};
        // Returns 0 when there is no window or setting, when the read fails or when a text is
        // stored, and the field is then painted in the ordinary way.
        if (!control->window || !control->item || !ItemGetString(ctx, control->item, stored) ||
            stored[0])
            return 0;
        WCHAR note[kTextBufferChars] = {}, shown[kTextBufferChars] = {};
        ResLoadString(ctx, n.text, note, kTextBufferChars, 1);
        GetWindowTextW(control->window, shown, kTextBufferChars);
        // Setting the text makes the field paint again. Without this comparison every paint would
        // cause the next one.
        if (lstrcmpW(shown, note) != 0)
            SetWindowTextW(control->window, note);
        if (control->oldWindowProc)
            CallWindowProcW(reinterpret_cast<WNDPROC>(control->oldWindowProc), control->window,
                            WM_PAINT, 0, 0);
        return 1;
    }
    return 0;
}

// The change a note makes to a field's text is no value the user typed: the field is read-only.
bool isNotedField(const GroupMember* control, UINT message, WPARAM wParam) {
    // The read-only style is part of the test: were one of these fields editable, a change in it
    // would be the user's and must not be dropped.
    if (message != WM_COMMAND || LOWORD(wParam) != control->controlId ||
        (HIWORD(wParam) != EN_CHANGE && HIWORD(wParam) != EN_UPDATE) || !control->window ||
        !(GetWindowLongPtrW(control->window, GWL_STYLE) & ES_READONLY))
        return false;
    return std::any_of(std::begin(kVersionNotes), std::end(kVersionNotes),
                       [&](const EmptyFieldNote& n) { return n.control == control->controlId; });
}

int versionPage(SettingsContext* ctx, GroupMember* control, OptionGroup* page, UINT message,
                WPARAM wParam) {
    // Nine bytes shared by two messages: set up when the dialog opens and used at OK. While it
    // holds a text, the version setting contains the replacement from the model's ini file.
    char* saved = UiPages(ctx)->savedDriverVersion;
    SettingItem* version = ItemFind(ctx, wdmDriverVersion);
    // Builds the text and deliberately does not return, as the checks below still have to see the
    // paint message.
    if (message == WM_PAINT && control && control->controlId == kVersionText)
        ModSummaryBuildText(ctx, page, control);
    if (message == WM_PAINT && control && page->groupId == kVersionPage)
        return noteEmptyField(ctx, control);
    // Claiming the change keeps the note's wording from being stored as the field's value, which
    // would make the setting look filled from then on.
    if (control && page->groupId == kVersionPage && isNotedField(control, message, wParam))
        return 1;
    if (control || !version)
        return 0;
    if (message == WM_INITDIALOG) {
        WCHAR dummy[10] = {};
        GetPrivateProfileStringW(W("common"), W("DummyVersion"), W(""), dummy, 10,
                                 PathGetModelIni(ctx));
        dummy[8] = 0;
        // Cleared before the ini value is looked at: an empty copy is how the OK branch knows that
        // nothing was replaced.
        std::memset(saved, 0, 9);
        if (dummy[0]) {
            WCHAR current[kTextBufferChars] = {};
            ItemGetString(ctx, version, current);
            WideCharToMultiByte(CP_ACP, 0, current, -1, saved, 9, nullptr, nullptr);
            // Ends the copy after eight characters even when the version was longer and the
            // conversion ran out of room.
            saved[8] = 0;
            ItemSetString(ctx, version, dummy);
        }
    } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK && saved[0]) {
        // Puts the true version back and clears the copy, so a second OK message finds nothing
        // left to restore.
        WCHAR restored[10] = {};
        MultiByteToWideChar(CP_ACP, 0, saved, -1, restored, 10);
        ItemSetString(ctx, version, restored);
        std::memset(saved, 0, 9);
    }
    return 0;
}

// The printer's data of the hidden functions, written through a handle that may change the
// printer: the sheet's own handle, a program's, may only use it, so its writes were refused
// and lost. A switch's 0 deletes its entry. The error of the write that failed (ERROR_ACCESS_DENIED
// when the printer may not be changed), or ERROR_SUCCESS.
DWORD writePrinterValue(SettingsContext* ctx, const WCHAR* name, DWORD value, bool zeroDeletes) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, kPrinterAllAccess};
    // A printer that cannot be opened with these rights is reported as access denied whatever the
    // cause, so the callers show their no-permission message.
    if (!PrinterOpen(EnvGetPrinterName(ctx), &printer, &all))
        return ERROR_ACCESS_DENIED;
    // Only callers passing zeroDeletes have an entry removed. The disk limit passes false, so a
    // limit of 0 is stored as the number 0.
    const bool remove = zeroDeletes && value == 0;
    const DWORD rc = remove ? PrinterDataDelete(printer, name)
                            : PrinterDataSet(printer, name, REG_DWORD,
                                             reinterpret_cast<const BYTE*>(&value), sizeof value);
    ClosePrinter(printer);
    // Deleting an entry that does not exist is a success: the switch was off already and stays
    // off.
    return remove && rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

int hiddenFunctionsOk(SettingsContext* ctx, OptionGroup* page) {
    // The two values are written one after the other and the second is skipped when the first
    // fails. There is no undo: if the second one fails, the first has already reached the printer.
    DWORD rc =
        writePrinterValue(ctx, W("RMFSave"), static_cast<DWORD>(get(ctx, rdmHidden2Func3)), true);
    if (rc == ERROR_SUCCESS)
        rc = writePrinterValue(ctx, W("RDFSave"), static_cast<DWORD>(get(ctx, rdmHidden2Func4)),
                               true);
    // A printer that may not be changed says so; any other failure says why it was not stored.
    if (rc == ERROR_ACCESS_DENIED) {
        MsgBox(ctx, page->window, kMsgNoPermission, MB_ICONINFORMATION, MB_OK);
        return 1;
    }
    if (rc != ERROR_SUCCESS) {
        MsgShowNotStored(ctx, page->window, rc);
        return 1;
    }
    // The disk-limit dialog opens only after both switches are stored. Cancelling it keeps this
    // dialog open with its fields refreshed, but does not take the two stored values back.
    if (get(ctx, rdmHidden2Func5) != 0 &&
        PageOpenDialog(ctx, 4, kDiskLimitPage, page->window) == kDialogCancelled) {
        PageRefresh(ctx, page, 1);
        return 1;
    }
    return 0;
}

// Backspace arrives as a character message and has to pass, or typing could not be corrected.
// Everything else must be printable ASCII, 32 to 126, which also stops Ctrl+V, since it arrives as
// character 22.
bool textCharOk(WPARAM c) {
    return c == VK_BACK || (c >= 32 && c <= 126);
}

int advancedPage(SettingsContext* ctx, OptionGroup* page, GroupMember* control, UINT message,
                 WPARAM wParam, LPARAM lParam) {
    if (!control) {
        // This page sits in a property sheet and gets no IDOK command of its own: applying and
        // cancelling arrive as the sheet's notifications instead.
        if (message != WM_NOTIFY || !lParam)
            return 0;
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr->code == PSN_RESET)
            ItemClearChangeFlags(ctx, kNetworkKeyEdited);
        if (hdr->code != PSN_APPLY || !(ItemGetChangeFlags(ctx) & kNetworkKeyEdited))
            return 0;
        GroupMember pageMember{};
        // A temporary member that carries the page's own node, so that the call below runs the
        // rules attached to the page rather than to one of its controls. A page without a symbol
        // leaves the node null.
        pageMember.node = page->symbolId ? ItemFindNode(ctx, page->symbolId) : nullptr;
        HWND sheet = GetParent(page->window);
        // The sheet sends the apply notice to each page that has been opened, so the page on
        // screen may be another one than this.
        auto* current = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        OptionGroup* shown = current ? PageGroupOfWindow(ctx, current) : nullptr;
        // Refreshes the page the user is looking at and tells the sheet to stay open without
        // switching pages. The sheet reads that answer from the window's result slot, which is why
        // 1 is returned with it.
        auto refuse = [&] {
            PageRefresh(ctx, shown ? shown : page, 1);
            SetWindowLongPtrW(page->window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
            return 1;
        };
        if (PageApplyControlValue(ctx, page, &pageMember, 0, 0))
            return refuse();
        SetWindowLongPtrW(page->window, DWLP_MSGRESULT, 0);
        // The tests are ordered so that the confirmation dialog opens only when both
        // authentication modes are on; with either one off the key is accepted without being asked
        // for again.
        if (get(ctx, rdmPrnFuncAuthenticationMode) &&
            get(ctx, rdmPrnFuncAuthenticationSecureMode) &&
            confirmSecret(ctx, page, kNetworkKey, wdmChkAuthenticationNetworkKey, kNetworkKeyPage,
                          kNetworkKeyChars, kMsgNetworkKeyDiffers)) {
            // The focus moves only when this page is the visible one, or when the visible one is
            // unknown; otherwise it would go to a field on a hidden page.
            if (!shown || shown == page)
                focus(page, kNetworkKey);
            return refuse();
        }
        // Reached only when the rules and the confirmation have passed. A refused apply keeps the
        // flag, so the next apply checks again.
        ItemClearChangeFlags(ctx, kNetworkKeyEdited);
        return 0;
    }
    const uint16_t id = control->controlId;
    if (message == WM_COMMAND && LOWORD(wParam) != id)
        return 0;
    if (id == kNetworkKey) {
        // Unlike the job password, this flag is raised as soon as the field gets the focus, so
        // merely entering the field makes the next apply go through the rules and the
        // confirmation.
        if (message == WM_SETFOCUS)
            ItemRaiseChangeFlags(ctx, kNetworkKeyEdited);
        if (message == WM_CHAR)
            return textCharOk(wParam) ? 0 : 1;
        // The key has to be typed: pasting is refused whatever the clipboard holds.
        if (message == WM_PASTE)
            return 1;
        if (message == WM_COMMAND && (HIWORD(wParam) == EN_CHANGE || HIWORD(wParam) == EN_UPDATE)) {
            PageControlCommand(ctx, page, control, wParam, lParam);
            return 1;
        }
        return 0;
    }
    if (message == WM_COMMAND && control->window) {
        const bool isChecked = IsDlgButtonChecked(page->window, id) == BST_CHECKED;
        // The command runs only when the button on screen and the setting disagree. When they
        // already match, the message is passed on and nothing is stored twice.
        if (isChecked != (ItemMemberValue(ctx, control) != 0)) {
            PageControlCommand(ctx, page, control, wParam, lParam);
            return 1;
        }
    }
    return 0;
}

int authenticationOk(SettingsContext* ctx, OptionGroup* page) {
    // Both refusals, by a rule or by the confirmation, return before the connection is opened
    // below, so no early exit leaves it open.
    if (runOkRules(ctx, page))
        return 1;
    if (get(ctx, rdmPrnFuncAuthenticationMode) &&
        confirmSecret(ctx, page, kAuthPassword, wdmChkAuthenticationPassword, kAtPasswordPage,
                      kAtPasswordChars, kMsgAtPasswordDiffers)) {
        focus(page, kAuthPassword);
        return 1;
    }
    const DWORD state = UserCodeState(ctx, 3);
    PluginJcOpenGated(ctx);
    // Bit 1 of the state stands for the user and bit 2 for the password. With state 1 the user is
    // pushed with mask 0x800 and its character set marked, while the password is emptied and then
    // pushed with mask 0x1000.
    if (state & 1) {
        PluginJcPushMaskedGated(ctx, 0x800);
        ItemSetCharsetKeys(ctx, 1);
    } else {
        // The user's text is emptied and, unlike the password below, not pushed.
        emptyText(ctx, kAuthUser);
    }
    if (state & 2) {
        PluginJcPushMaskedGated(ctx, 0x1000);
        ItemSetCharsetKeys(ctx, 2);
    } else {
        // Emptied before the push, so that what goes out is the emptied password and not the one
        // just typed.
        emptyText(ctx, kAuthPassword);
        PluginJcPushMaskedGated(ctx, 0x1000);
    }
    PluginJcCloseGated(ctx);
    return 0;
}

int authenticationPage(SettingsContext* ctx, OptionGroup* page, GroupMember* control, UINT message,
                       WPARAM wParam) {
    if (!control)
        return message == WM_COMMAND && LOWORD(wParam) == IDOK ? authenticationOk(ctx, page) : 0;
    const uint16_t id = control->controlId;
    // The two fields accept different characters, chosen by the second argument: 1 for the user
    // and 2 for the password. The same numbers are used for the pasted user below and in the
    // password's confirmation dialog.
    if (message == WM_CHAR && (id == kAuthUser || id == kAuthPassword))
        return ItemIsValidTextChar(static_cast<WCHAR>(wParam), id == kAuthUser ? 1 : 2) ? 0 : 1;
    if (message == WM_PASTE && id == kAuthPassword)
        return 1;
    if (message == WM_PASTE && id == kAuthUser && control->window) {
        // Only the part that fits into 128 characters is examined, so an unsuitable character
        // beyond that point does not stop the paste. An empty clipboard passes the check.
        const WString text = pastedPart(control->window, 128);
        return std::all_of(text.begin(), text.end(),
                           [](WCHAR c) { return c < 0x80 && ItemIsValidTextChar(c, 1); })
                   ? 0
                   : 1;
    }
    return 0;
}

// The focus after a rule message: the user ID for the user-ID messages, else the print
// method's password, emptied.
int refocus(SettingsContext* ctx, OptionGroup* page, WPARAM wParam) {
    const MessageSymbol* symbol = ItemFindMessage(ctx, LOWORD(wParam));
    // An unknown message leaves 0 here, which matches none of the numbers below, so the focus
    // stays where it is.
    const unsigned stringId = symbol ? symbol->stringId : 0;
    if (page && page->groupId == kJobPage && symbol) {
        // These five messages concern the user ID, which keeps its text so that it can be
        // corrected. Any other known message on this page is taken to concern the password.
        if (stringId == 10003 || stringId == 10004 || stringId == 12025 || stringId == 12026 ||
            stringId == 12031) {
            focus(page, kUserId);
        } else {
            const uint16_t control = ModJobPasswordControl(get(ctx, rdmPrnMethod));
            emptyText(ctx, control);
            focus(page, control);
        }
    } else if (page && page->groupId == kAuthenticationPage) {
        // On this page only the focus moves; neither the user nor the password is emptied.
        if (stringId == 12015)
            focus(page, kAuthUser);
        else if (stringId == 12016)
            focus(page, kAuthPassword);
    }
    // The request counts as handled even when no field was focused.
    return 1;
}

} // namespace

// Gives the password field that belongs to a print method. Method 9 gives 3060; method 10, like
// each method without a case of its own, gives 3108. The OK check and refocus both rely on it, so
// a new method with its own field needs a case here.
uint16_t ModJobPasswordControl(uint64_t printMethod) {
    switch (printMethod) {
    case 1:
        return 2245;
    case 3:
        return 2533;
    case 9:
        return 3060;
    default:
        return 3108;
    }
}

// Replaces a leading placeholder in the configured folder; one further along in the text is left
// as it is. With Windows in C:\Windows, "<OSDRIVE>\Jobs" becomes C:\Jobs and "<OS>\Temp" becomes
// C:\Windows\Temp. A null pointer gives an empty folder.
WString ModJobMergeFolder(const WCHAR* configured) {
    const WString value(configured ? configured : W(""));
    WCHAR windows[kPathChars] = {};
    GetWindowsDirectoryW(windows, kPathChars);
    const WString os = W("<OS>"), drive = W("<OSDRIVE>");
    // The closing bracket is part of both placeholders, so neither is a prefix of the other and
    // the order of the two tests does not matter.
    if (value.compare(0, drive.size(), drive) == 0)
        return WString(windows).substr(0, 2) + value.substr(drive.size());
    if (value.compare(0, os.size(), os) == 0)
        return WString(windows) + value.substr(os.size());
    return value;
}

// Decides on a paste without touching a window: a password on the job page refuses any text, even
// an empty one, and a filtered field refuses a text that breaks its rule. "A-1" is refused for the
// user ID because of the dash but accepted as a document name.
bool ModJobPasteRefused(uint16_t pageId, uint16_t controlId, const WString& inserted) {
    if (pageId == kJobPage && listed(std::begin(kPasswords), std::end(kPasswords), controlId))
        return true;
    return fieldChars(pageId, controlId) > 0 && !fieldTextOk(controlId, inserted);
}

int ModJobOnBroadcast(SettingsContext* ctx, unsigned code, void* privateData) {
    if (code == kBroadcastVersionQuery) {
        // The page on screen only supplies the owner window for the query; without a current page
        // the query runs with no owner.
        OptionGroup* page = ItemFindGroup(ctx, static_cast<unsigned>(ctx->currentPage));
        BidiQueryDeviceInteractive(ctx, page ? page->window : nullptr);
        PluginJcPullValuesIfEnabled(ctx, 1);
        return 1;
    }
    if (code == kBroadcastAlertsOfLastCommand) {
        OptionGroup* page = ItemFindGroup(ctx, static_cast<unsigned>(ctx->currentPage));
        GroupMember* control =
            page ? ItemFindMemberByControlId(ctx, page, UiPages(ctx)->lastCommandId) : nullptr;
        // A last command whose control is not on the current page, or has no node, runs no alerts,
        // yet the broadcast is still answered as handled.
        if (control && control->node)
            PageRunActionAlerts(ctx, page, static_cast<const DescItemNode*>(control->node));
        return 1;
    }
    return ExtSeparationBroadcast(ctx, code, privateData);
}

int ModJobOnDialogMessage(SettingsContext* ctx, void* message, void*) {
    const auto* m = static_cast<const PageDialogMessage*>(message);
    if (!m)
        return 0;
    return ModJobPageMessage(ctx, m->group, m->member, m->message, m->wParam, m->lParam);
}

// Sends a message on by the page's group id. A null control means that the message is for the page
// itself, such as its setup or its OK; the handlers below separate the two cases first, and a 1
// from them means that the message is dealt with or the OK refused.
int ModJobPageMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control, UINT message,
                      WPARAM wParam, LPARAM lParam) {
    // Comes before the test for a page because refocus copes with a null page itself and still
    // answers 1.
    if (message == kMsgRefocus)
        return refocus(ctx, page, wParam);
    if (!page)
        return 0;
    const uint16_t id = control ? control->controlId : 0;
    switch (page->groupId) {
    case kPresetPage:
    case kBasicPage:
        if (control && message == WM_COMMAND && LOWORD(wParam) == id &&
            HIWORD(wParam) == CBN_SELCHANGE &&
            (id == Ctl::PRESET_CHOICE_SOURCETRAY || id == Ctl::PRESET_CHOICE_PAPERSIZE ||
             id == Ctl::PRESET_CHOICE_PRINTSIZE || id == Ctl::BASIC_CHOICE_PRINTSIZE ||
             id == Ctl::BASIC_CHOICE_SCALE_TYPE)) {
            // The order matters: the new choice is stored first, then the sheet is told that
            // something changed, and the page is refreshed last so that the controls depending on
            // the choice show the new state.
            PageControlCommand(ctx, page, control, wParam, lParam);
            SendMessageW(GetParent(page->window), PSM_CHANGED,
                         reinterpret_cast<WPARAM>(page->window), 0);
            PageRefresh(ctx, page, 1);
            return 1;
        }
        return 0;
    case kFinishPage:
        if (control && message == WM_COMMAND && LOWORD(wParam) == id &&
            id == Ctl::FINISH_BUTTON_DEFAULT) {
            PageControlCommand(ctx, page, control, wParam, lParam);
            // The command has restored the defaults by now. With locked defaults, staple and punch
            // can still be on after that, and for each one that is, its item's rules are run again
            // so that the settings depending on it follow.
            if (StoreIsDefaultLocked(ctx)) {
                for (const auto& [key, member] :
                     {std::pair{rdmFuncSelectStaple, 2100u}, std::pair{rdmFuncSelectPunch, 2102u}})
                    if (get(ctx, key))
                        if (GroupMember* m = ItemFindMemberByControlId(ctx, page, member);
                            m && m->node)
                            CondRunItemTransact(static_cast<const DescItemNode*>(m->node), ctx);
            }
            return 1;
        }
        return 0;
    case kInitPage:
        return initPage(ctx, page, control, message, wParam);
    case kTrayNamePage:
        return trayNamePage(ctx, page, control, message, wParam, lParam);
    case kJobPage:
        return jobPage(ctx, page, control, message, wParam, lParam);
    case kVersionPage:
    case kVersion2Page:
        return versionPage(ctx, control, page, message, wParam);
    case kUserCodeInputPage:
        if (control || message != WM_COMMAND || LOWORD(wParam) != IDOK)
            return 0;
        // Only the answer No keeps the dialog open; any other answer goes on to the copy below.
        if (PageOpenDialog(ctx, 4, kUserCodeConfirmPage, page->window) == kDialogNo)
            return 1;
        // The confirmed code becomes the printer's user code.
        copyText(ctx, rdmLogCode, rdmUserCode);
        return 0;
    case kHiddenPage:
        return !control && message == WM_COMMAND && LOWORD(wParam) == IDOK
                   ? hiddenFunctionsOk(ctx, page)
                   : 0;
    case kAdvancedPage:
        // Model feature 0 switches this page, the authentication page and the two confirmation
        // dialogs on together. Without it their messages are left to the normal handling.
        return ModelTestFeature(ctx, 0) ? advancedPage(ctx, page, control, message, wParam, lParam)
                                        : 0;
    case kAtPasswordPage:
    case kNetworkKeyPage:
        if (!ModelTestFeature(ctx, 0) || !control || message != WM_CHAR)
            return 0;
        // Each confirmation field takes the same characters as the field it repeats, so whatever
        // could be typed the first time can be typed again.
        if (id == kAtPassword)
            return ItemIsValidTextChar(static_cast<WCHAR>(wParam), 2) ? 0 : 1;
        return id == kNetworkKeyConfirm && !textCharOk(wParam) ? 1 : 0;
    case kAuthenticationPage:
        return ModelTestFeature(ctx, 0) ? authenticationPage(ctx, page, control, message, wParam)
                                        : 0;
    case kDiskLimitPage:
        if (control && message == WM_PASTE && id == kDiskLimit)
            return 1;
        if (!control && message == WM_COMMAND && LOWORD(wParam) == IDOK) {
            // A limit brought into its range waits for its message: the dialog stays open and
            // nothing is written before the user has read it.
            MSG pending;
            // The message is only looked at and stays in the queue, so the dialog still receives
            // it.
            if (PeekMessageW(&pending, page->window, kMsgRuleMessage, kMsgRuleMessage, PM_NOREMOVE))
                return 0;
            const auto space = static_cast<int32_t>(get(ctx, rdmDiskSpace));
            // With -1 there is no limit to store, so the dialog stays open with the focus on the
            // field.
            if (space == -1) {
                focus(page, kDiskLimit);
                return 1;
            }
            // The limit is the printer's: a user who may not change it is told so, and one
            // whose limit could not be stored why.
            if (const DWORD rc =
                    writePrinterValue(ctx, W("DiskLimit"), static_cast<DWORD>(space), false);
                rc != ERROR_SUCCESS) {
                if (rc == ERROR_ACCESS_DENIED)
                    MsgBox(ctx, page->window, kMsgNoPermission, MB_ICONINFORMATION, MB_OK);
                else
                    MsgShowNotStored(ctx, page->window, rc);
                return 1;
            }
        }
        return 0;
    default:
        return 0;
    }
}

int ModJobOnNotify(SettingsContext* ctx, unsigned event, void* data, void* privateData) {
    // The two greying rules are asked in turn and the first that claims the control ends the
    // event; a question that neither claims goes on to the extension's handler at the end.
    if (event == kModEventControlState &&
        (greyWithoutPermission(ctx, data) || greyPrinterSettingsOutsideProperties(ctx, data)))
        return 1;
    if (event == kEventHiddenFunction) {
        const auto* e = static_cast<const ModHideEvent*>(data);
        // The hidden page opens only when the call source is 1 and the event names a page to own
        // the dialog. In all other cases the event is still answered as handled.
        if (get(ctx, rdmCallSrc) == 1 && e && e->group) {
            PageOpenDialog(ctx, 4, kHiddenPage, e->group->window);
            // After a dialog that was applied, the sheet is told that its current page changed,
            // which enables its Apply button.
            if (ctx->work->uiApplied == 1 && e->group->window) {
                HWND sheet = GetParent(e->group->window);
                SendMessageW(sheet, PSM_CHANGED, SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0),
                             0);
            }
        }
        return 1;
    }
    return ExtMiscNotify(ctx, event, data, privateData);
}

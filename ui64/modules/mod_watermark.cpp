// Watermark editor (module 1): the stamp switch, list and buttons of the editing page, the
// text, image and overlay stamp dialogs, and the font lists of the stamp, header-and-footer
// and copy-protection dialogs. Stamps 0-4 are fixed; at most 32 are offered.
#include "ui64/modules/ui_modules.h"

#include "ui64/pages/controls_state.h"
#include "ui64/pages/stamp_preview.h"
#include "ui64/pages/ui_drawing.h"

#include "ui64/framework/bundle.h"
#include "ui64/framework/user_lists.h"

#include "common/base/str_convert.h"
#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/settings/admin_locks.h"
#include "common/settings/context_state.h"
#include "common/settings/item_values.h"
#include "common/settings/units.h"
#include "common/storage/resource_strings.h"
#include "common/storage/user_lists.h"
#include "common/storage/size_controls.h"

#include <algorithm>
#include <iterator>

namespace {

// ModWmOnNotify compares its event with this number first, because the number decides which type
// the data pointer is read as: a preview event here, a control-state question otherwise.
constexpr unsigned kEventStampPreview = 7;
constexpr unsigned kPageEdit = 1003, kPageTextStamp = 1022, kPageImageStamp = 1023,
                   kPageMargin = 1024, kPageOverlay = 1037, kPageCopyProtect = 4017;
constexpr unsigned kStampSwitch = Ctl::EDIT_CHOICE_STAMP, kStampList = Ctl::EDIT_CHOICE_STAMP_TYPE,
                   kEditStamp = Ctl::EDIT_BUTTON_STAMP, kAddText = Ctl::EDIT_BUTTON_CHARSTAMP,
                   kAddImage = Ctl::EDIT_BUTTON_IMAGESTAMP, kPageDefault = Ctl::EDIT_BUTTON_DEFAULT,
                   kDeleteStamp = Ctl::EDIT_BUTTON_STAMP_DEL,
                   kAddOverlay = Ctl::EDIT_BUTTON_OVERLAY;
// These ids also travel in the low 16 bits of the change flags when a new stamp's dialog opens, so
// each has to fit in a WORD. StampDialogStart takes the id out again and runs that button's
// action.
constexpr unsigned kTextDefault = Ctl::STAMP_CHAR_BUTTON_DEFAULT, kImageDefault = 2347,
                   kOverlayDefault = 2581;
constexpr unsigned kTextName = Ctl::STAMP_CHAR_EDIT_NAME, kImageName = Ctl::STAMP_IMAGE_EDIT_NAME,
                   kOverlayName = Ctl::OVERLAY_EDIT_NAME, kTextField = Ctl::STAMP_CHAR_EDIT_CHAR,
                   kImageFile = Ctl::STAMP_IMAGE_EDIT_FILE, kOverlayFile = Ctl::OVERLAY_EDIT_FILE;
constexpr unsigned kStampFont = Ctl::STAMP_CHAR_CHOICE_FONT, kHeaderFont = Ctl::HF_CHOICE_FONT,
                   kCopyFont = Ctl::ILLEGALCOPY_PROTECT_CHOICE_FONT;
constexpr unsigned kMarginDefault = Ctl::MARGIN_BUTTON_DEFAULT,
                   kCopyDefault = Ctl::ILLEGALCOPY_PROTECT_BUTTON_DEFAULT;
constexpr unsigned kMarginEdits[] = {Ctl::MARGIN_EDIT_FACE_MM, Ctl::MARGIN_EDIT_BACK_MM,
                                     Ctl::MARGIN_EDIT_MARGIN, Ctl::MARGIN_EDIT_MARGIN_TB};
// The layout page's margin and shift fields and their labels, which name the unit they are in.
constexpr unsigned kLengthFields[] = {Ctl::EDIT_EDIT_MARGIN_FACE, Ctl::EDIT_EDIT_MARGIN_BACK,
                                      Ctl::EDIT_EDIT_MARGIN, Ctl::EDIT_EDIT_SHIFT_Y};
constexpr unsigned kLengthLabels[] = {Ctl::EDIT_STATIC_MARGIN_FACE, Ctl::EDIT_STATIC_MARGIN_BACK,
                                      Ctl::EDIT_STATIC_MARGIN_POSITION, Ctl::EDIT_STATIC_SHIFT_Y};
// The texts beside the margin fields: each field's range in the unit the fields show.
struct MarginRange {
    // `label` is the control that receives the text, `field` the edit control whose range is
    // looked up.
    unsigned label, field;
};
constexpr MarginRange kMarginRanges[] = {{2506, 2396}, {2607, 2605}, {2508, 2352}, {2509, 2355}};
constexpr unsigned kRangeFormat = 13274;
// Both flags sit above bit 15 and leave the low word free for an argument: the id of a default
// button with kChangeDependent, the id of a title string with kChangeTitle. Another flag sharing
// this scheme must keep clear of the low 16 bits.
constexpr DWORD kChangeDependent = 0x20000000u, kChangeTitle = 0x2000000u;
// The fixed stamps are list rows 0 to 4, so row 5 is the first that can be deleted. The face size
// counts the terminator, as LF_FACESIZE does, which leaves 31 bytes for the name.
constexpr int kFixedStamps = 5, kMostStamps = 32, kFaceBytes = 32;
constexpr uint16_t kMsgFixedStamp = 10041, kMsgDeleteStamp = 10029, kMsgDeleteOverlay = 10063,
                   kMsgFileUnreadable = 10043, kMsgStampEmpty = 10030, kMsgNameEmpty = 10061;

uint64_t Get(SettingsContext* ctx, unsigned key) {
    return ItemGetValue(ctx, key, nullptr);
}

// Reads a face setting's text through the item that ItemGetValue hands back. The result is empty
// when there is no item, and ModWmFillFontList reads an empty result as "no face chosen yet".
WString FaceOf(SettingsContext* ctx, unsigned faceKey) {
    SettingItem* item = nullptr;
    ItemGetValue(ctx, faceKey, &item);
    WCHAR text[kTextBufferChars] = {};
    if (item)
        ItemGetString(ctx, item, text);
    return text;
}

// Walks the rows and compares with lstrcmpW, which heeds case, whereas CB_FINDSTRINGEXACT ignores
// it. A null combo has no rows to walk and gives CB_ERR.
LRESULT FindExact(HWND combo, const WCHAR* face) {
    const LRESULT count = combo ? SendMessageW(combo, CB_GETCOUNT, 0, 0) : 0;
    WCHAR text[kTextBufferChars] = {};
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        // The reported length leaves out the terminator, so a text exactly as long as the buffer
        // would already write one character past it. A negative length is CB_ERR. Such rows are
        // passed over and the search goes on.
        if (length < 0 || length >= kTextBufferChars)
            continue;
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        if (lstrcmpW(text, face) == 0)
            return i;
    }
    return CB_ERR;
}

// Selects `face` in the combo (a common sans-serif face when it is not listed, else the first
// font): the position key, and the face key unless `keepFace`.
void ChooseFace(SettingsContext* ctx, GroupMember* combo, unsigned faceKey, const WCHAR* face,
                bool keepFace = false) {
    HWND w = combo->window;
    LRESULT at = FindExact(w, face);
    WCHAR text[kTextBufferChars] = {};
    // The test inside the loop keeps the first match: once `at` is a row, the remaining faces are
    // not looked up, so the order of kCtlSansFaces is the order of preference.
    for (const WCHAR* sans : kCtlSansFaces)
        if (at == CB_ERR)
            at = FindExact(w, sans);
    if (at == CB_ERR)
        at = 0;
    if (w && SendMessageW(w, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0) < kTextBufferChars)
        SendMessageW(w, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    // The row number goes to the combo's own setting and the name to the face key. With `keepFace`
    // the two may differ on purpose: the list shows a substitute while the stored name stays as it
    // was.
    ItemMemberSetValue(ctx, combo, static_cast<uint64_t>(at));
    if (!keepFace)
        ModWmSetFaceKey(ctx, faceKey, text);
}

// A face is chosen by a change of the list's selection; opening, closing or leaving the list
// chooses nothing.
bool ChoosesFace(WPARAM wParam) {
    return HIWORD(wParam) == CBN_SELCHANGE;
}

// Runs what the default button stands for without a click: its setting node and the low 16 bits of
// its post action go to PageApplyDependentChanges. Nothing happens when the button is not found.
void RunDefaultOf(SettingsContext* ctx, OptionGroup* page, unsigned controlId) {
    if (GroupMember* m = ModControl(ctx, nullptr, controlId))
        PageApplyDependentChanges(ctx, page, static_cast<const DescItemNode*>(m->node),
                                  static_cast<uint16_t>(m->postAction));
}

// Maps a stamp's kind to the control that holds its name: 1 is text, 2 image, 3 overlay. Zero
// marks an unknown kind, and callers must test for it before they use the result as a control id.
unsigned NameFieldOfKind(uint64_t kind) {
    return kind == 1 ? kTextName : kind == 2 ? kImageName : kind == 3 ? kOverlayName : 0;
}

// Reads the text by control id through the settings rather than from a window, so AddOrEditStamp
// can still ask for a stamp's name after PageOpenDialog has returned.
WString FieldText(SettingsContext* ctx, unsigned controlId) {
    WCHAR text[kTextBufferChars] = {};
    ItemMemberGetString(ctx, controlId, text);
    return text;
}

// Writes each row's position into its item data. Inserting or deleting a row shifts those after
// it: with row 5 deleted, the old row 6 sits at 5 but still carries 6 until this has run.
void Renumber(HWND combo) {
    const LRESULT count = combo ? SendMessageW(combo, CB_GETCOUNT, 0, 0) : 0;
    for (LRESULT i = 0; i < count; ++i)
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(i), i);
}

void InvalidateButtons(OptionGroup* page) {
    for (unsigned id : {kEditStamp, kAddText, kAddImage, kAddOverlay})
        if (HWND w = ModControlWindow(page, id))
            InvalidateRect(w, nullptr, TRUE);
}

// Builds the list by loading the stamps one after the other into the current settings and reading
// the name field that belongs to each one's kind. That overwrites the stamp in use, hence the undo
// step around the loop.
void FillStampList(SettingsContext* ctx, GroupMember* control) {
    HWND combo = control->window;
    // A list that already has rows is left alone, so a second WM_INITDIALOG neither doubles the
    // names nor moves the selection.
    if (!combo || SendMessageW(combo, CB_GETCOUNT, 0, 0) > 0)
        return;
    const int n = ListGetStampCount(ctx);
    // Must be paired with the pop after the loop; without the pair the settings would be left
    // holding the last stamp loaded.
    CtxPushUndo(ctx);
    for (int i = 0; i < n; ++i) {
        ListLoadStamp(ctx, i);
        ItemMemberSetValue(ctx, control, static_cast<uint64_t>(i));
        const unsigned field = NameFieldOfKind(Get(ctx, Key::rdmWmKind));
        const WString name = field ? FieldText(ctx, field) : W("read error");
        const LRESULT at =
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), at);
    }
    CtxPopUndo(ctx, 1);
    // Has to come after the pop. Inside the loop the list's value is the stamp being read, for
    // instance 7 at the end of eight stamps; after the pop it is the user's selection again.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(ItemMemberValue(ctx, control)), 0);
}

// Brings a stamp's settings and the list's stored position into step. The combo's visible
// selection is not touched, so a caller that changes the row itself must also send CB_SETCURSEL.
void LoadStampAt(SettingsContext* ctx, GroupMember* list, int p) {
    ListLoadStamp(ctx, p);
    ItemMemberSetValue(ctx, list, static_cast<uint64_t>(p));
}

// Removes the selected stamp from the combo and from the store, then loads the one that takes its
// place. The result is 1 on each path, refusals included, so the click counts as handled.
int DeleteStamp(SettingsContext* ctx, OptionGroup* page) {
    GroupMember* list = ModControl(ctx, page, kStampList);
    HWND combo = list ? list->window : nullptr;
    if (!combo)
        return 1;
    // With nothing selected this is CB_ERR, which is -1, and the test for the fixed stamps below
    // turns it away along with rows 0 to 4.
    const auto s = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    HWND owner = page->window;
    if (s <= kFixedStamps - 1) {
        MsgWarn(ctx, owner, kMsgFixedStamp);
        return 1;
    }
    GroupMember* overlay = ModControl(ctx, page, kAddOverlay);
    // The low two bits of the overlay button's state pick the question: the value 1 asks with
    // kMsgDeleteOverlay, the others, or a page without that button, with kMsgDeleteStamp.
    const bool overlayExcluded = overlay && (overlay->state & 3) == 1;
    if (MsgWarnOkCancel(ctx, owner, overlayExcluded ? kMsgDeleteOverlay : kMsgDeleteStamp) != IDOK)
        return 1;
    // Combo row and stored stamp share one index, so both must lose entry `s` together; if one
    // were skipped, the later names would stand for the wrong stamps.
    SendMessageW(combo, CB_DELETESTRING, static_cast<WPARAM>(s), 0);
    ListDeleteStamp(ctx, s);
    Renumber(combo);
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    // The stored position may now lie past the end. Deleting row 6 of seven leaves six rows, so
    // position 6 falls back to 0; deleting row 5 of eight keeps position 5, which now holds the
    // former row 6.
    auto p = static_cast<LRESULT>(ItemMemberValue(ctx, list));
    if (p >= count)
        p = 0;
    LoadStampAt(ctx, list, static_cast<int>(p));
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(p), 0);
    InvalidateRect(combo, nullptr, TRUE);
    // A deletion also switches stamping off, so the stamp that moved into the place is not printed
    // until the user turns the switch on again.
    if (GroupMember* sw = ModControl(ctx, ItemFindGroup(ctx, kPageEdit), kStampSwitch))
        ItemMemberSetValue(ctx, sw, 0);
    return 1;
}

// Serves the three add buttons and the edit button. Either branch opens a stamp dialog and leaves
// the row in `i` and the outcome in `accepted`; the shared end then stores the settings under that
// row. The result is 0 when the list has no window, otherwise 1.
int AddOrEditStamp(SettingsContext* ctx, OptionGroup* page, unsigned button) {
    GroupMember* list = ModControl(ctx, page, kStampList);
    HWND combo = list ? list->window : nullptr;
    if (!combo)
        return 0;
    // `i` starts as the selected row and becomes the new row after an addition; `c` is the number
    // of rows and grows with it.
    auto i = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    auto c = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    const bool feature2 = ModelTestFeature(ctx, 2) != 0;
    bool accepted = false;
    if (button != kEditStamp) {
        // One row per add button: the button pressed, the default button whose action fills the
        // new stamp, the dialog to open, the field with the name, and the kind to store. A further
        // kind of stamp also needs its case in NameFieldOfKind and StampDialogStart.
        struct Add {
            unsigned button, defaults, dialog, nameField;
            uint64_t kind;
        };
        constexpr Add kAdds[] = {{kAddText, kTextDefault, kPageTextStamp, kTextName, 1},
                                 {kAddImage, kImageDefault, kPageImageStamp, kImageName, 2},
                                 {kAddOverlay, kOverlayDefault, kPageOverlay, kOverlayName, 3}};
        for (const Add& a : kAdds) {
            if (a.button != button)
                continue;
            if (button == kAddText && feature2)
                ItemSetValue(ctx, Key::wdmWorkFuncValidDefaultStamp, 0);
            // Must be raised before the dialog opens, because StampDialogStart reads it at
            // WM_INITDIALOG. For an image stamp the low word is 2347, the id of that dialog's
            // default button.
            ItemRaiseChangeFlags(ctx, kChangeDependent | a.defaults);
            PageOpenDialog(ctx, 4, static_cast<uint16_t>(a.dialog), page->window);
            accepted = ModDialogAccepted(ctx);
            if (accepted) {
                ItemSetValue(ctx, Key::rdmWmKind, a.kind);
                const WString name = FieldText(ctx, a.nameField);
                i = static_cast<int>(
                    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str())));
                SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
                // Counts the new row, so that the test `c > 0` at the end also lets through the
                // first stamp added to an empty list.
                ++c;
            }
        }
    } else if (c > 0) {
        // The dialog edits the stamp the list shows: with the stamp switched off none is loaded
        // yet, and accepting would save empty fields over it.
        if (i >= 0)
            LoadStampAt(ctx, list, i);
        if (feature2)
            ItemSetValue(ctx, Key::wdmWorkFuncValidDefaultStamp, 1);
        // Read after the stamp has been loaded, so that the kind, and with it the dialog, belongs
        // to the row shown in the list.
        const uint64_t kind = Get(ctx, Key::rdmWmKind);
        const unsigned field = NameFieldOfKind(kind);
        if (field) {
            const unsigned dialog = kind == 1   ? kPageTextStamp
                                    : kind == 2 ? kPageImageStamp
                                                : kPageOverlay;
            // The low word is the id of the title string: 5005 for a text stamp, 5006 for an
            // image, 5007 for an overlay. kChangeDependent is not raised here, so the dialog keeps
            // the loaded values.
            ItemRaiseChangeFlags(ctx, kChangeTitle | static_cast<DWORD>(5004 + kind));
            PageOpenDialog(ctx, 4, static_cast<uint16_t>(dialog), page->window);
            accepted = ModDialogAccepted(ctx);
            if (accepted && i >= 0) {
                const WString name = FieldText(ctx, field);
                // A combo row cannot be renamed in place. The new name goes in at `i`, which
                // pushes the old one to `i + 1`, where it is deleted. CB_INSERTSTRING does not
                // sort, so the row keeps its number.
                SendMessageW(combo, CB_INSERTSTRING, static_cast<WPARAM>(i),
                             reinterpret_cast<LPARAM>(name.c_str()));
                SendMessageW(combo, CB_DELETESTRING, static_cast<WPARAM>(i + 1), 0);
            }
        } else {
            // A stamp of unknown kind has no dialog to open. The applied flag is cleared,
            // `accepted` stays false, and nothing is saved over the stamp.
            ctx->work->uiApplied = 0;
        }
    }
    // Both branches meet here, and a cancelled dialog skips the block, leaving the stored stamps
    // as they were. The selection is set again because replacing a row's text deletes the selected
    // row, which clears it.
    if (c > 0 && accepted && i >= 0) {
        ItemMemberSetValue(ctx, list, static_cast<uint64_t>(i));
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        ListSaveStamp(ctx, i);
        Renumber(combo);
    }
    InvalidateButtons(page);
    return 1;
}

// Called when the enumeration meets the face asked for. Returning 0 ends the enumeration, since
// one hit is enough to know that it is installed.
int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// A new text stamp starts readable where its dialog's defaults leave a value empty: a common
// sans-serif face that is installed, 48 points, half density, across the page's diagonal.
void TextStampDefaults(SettingsContext* ctx) {
    // Zero counts as empty for these keys. A dialog default of 36 points stays 36, while an angle
    // of 0 becomes 45.
    const struct {
        unsigned key;
        uint64_t value;
    } defaults[] = {{Key::wdmWmFontPoint, 48}, {Key::wdmWmDensity, 50}, {Key::wdmWmAngle, 45}};
    for (const auto& d : defaults)
        if (Get(ctx, d.key) == 0)
            ItemSetValue(ctx, d.key, d.value);
    HDC screen = GetDC(nullptr);
    // Takes the first installed face in the list's order. When none is installed, the dialog's own
    // font, stored by StampDialogStart just before, stays. The loop ends with a break rather than
    // a return so that the screen DC is released.
    for (const WCHAR* face : kCtlSansFaces) {
        bool found = false;
        EnumFontFamiliesW(screen, face, FaceFound, reinterpret_cast<LPARAM>(&found));
        if (found) {
            ModWmSetFaceKey(ctx, Key::wdmWmFontName, face);
            break;
        }
    }
    ReleaseDC(nullptr, screen);
}

// The stamp dialogs' start: a new stamp's defaults, the title of an edit, the stamp's kind.
void StampDialogStart(SettingsContext* ctx, OptionGroup* page) {
    // Kept in a local because the low word is needed after the flags have been cleared: first as a
    // button id, further down as a string id.
    const DWORD change = ItemGetChangeFlags(ctx);
    if (change & kChangeDependent) {
        ItemClearChangeFlags(ctx, kChangeDependent);
        // The default action runs before the texts are emptied and the face is set, so whatever it
        // puts into those fields does not survive into the new stamp.
        RunDefaultOf(ctx, page, change & 0xFFFF);
        // Empties the name and content fields of all three dialogs, not just this one's, so that a
        // new text stamp does not carry along the file of an image stamp loaded earlier.
        for (unsigned id :
             {kTextName, kImageName, kOverlayName, kTextField, kImageFile, kOverlayFile})
            ItemMemberSetString(ctx, id, W(""));
        LOGFONTW font{};
        HFONT handle = page->window
                           ? reinterpret_cast<HFONT>(SendMessageW(page->window, WM_GETFONT, 0, 0))
                           : nullptr;
        // GetObjectW returns the number of bytes it wrote, so the comparison accepts the font only
        // when the whole LOGFONTW was filled. A window that uses the system font answers
        // WM_GETFONT with null and is passed over.
        if (handle && GetObjectW(handle, sizeof font, &font) == sizeof font)
            ModWmSetFaceKey(ctx, Key::wdmWmFontName, font.lfFaceName);
        if (page->groupId == kPageTextStamp)
            TextStampDefaults(ctx);
    }
    if (change & kChangeTitle) {
        ItemClearChangeFlags(ctx, kChangeTitle);
        WCHAR title[kTextBufferChars] = {};
        ResLoadString(ctx, change & 0xFFFF, title, kTextBufferChars, 1);
        // A string that could not be loaded leaves the buffer empty, and the dialog then keeps its
        // own caption.
        if (title[0] && page->window)
            SetWindowTextW(page->window, title);
    }
    // The kind follows from which dialog is open, for new and edited stamps alike, so the two
    // cannot disagree while the dialog is up.
    const unsigned id = static_cast<unsigned>(page->groupId);
    if (id == kPageTextStamp)
        ItemSetValue(ctx, Key::rdmWmKind, 1);
    else if (id == kPageImageStamp)
        ItemSetValue(ctx, Key::rdmWmKind, 2);
    else if (id == kPageOverlay)
        ItemSetValue(ctx, Key::rdmWmKind, 3);
}

// Whether the margins dialog offers a creep field or a mark control: one its model binds to a
// setting and the rules do not exclude.
bool MarginExtrasOffered(SettingsContext* ctx, OptionGroup* page) {
    for (int i = 0; i < page->memberCount; ++i) {
        const GroupMember& m = page->members[i];
        if (PageIsMarginExtra(m.controlId) && m.node && !PageIsMemberExcluded(ctx, &m))
            return true;
    }
    return false;
}

// The fold-up of dialog 1024 where it offers neither creep nor marks: the edge-corner group
// hidden under the anchor, the buttons moved up and the dialog shortened by what the group took.
void CompactMarginDialog(OptionGroup* page) {
    HWND dialog = page->window;
    HWND anchor = ModControlWindow(page, Ctl::MARGIN_STATIC_POINT);
    if (!dialog || !anchor)
        return;
    RECT a{};
    GetWindowRect(anchor, &a);
    // Kept in screen coordinates, before the rectangle is converted, because it is later set
    // against the OK button's top, which is also a screen coordinate.
    const LONG bottom = a.bottom;
    ModWmRectToClient(dialog, &a);
    // MoveWindow changes position and size but not whether a window is shown or enabled. The
    // controls are one pixel in size at the anchor's corner and still exist for code that looks
    // them up.
    for (unsigned id = 3181; id <= 3195; ++id)
        if (HWND w = ModControlWindow(page, id))
            MoveWindow(w, a.left, a.top, 1, 1, TRUE);
    for (unsigned id : {3198u, 3209u})
        if (HWND w = ModControlWindow(page, id))
            MoveWindow(w, a.left, a.top, 1, 1, TRUE);
    HWND ok = ModControlWindow(page, IDOK);
    RECT r{};
    LONG top = 0, height = 0;
    // Measured before the loop below moves the OK button; afterwards its old top, which tells how
    // far the buttons rose, would be lost.
    if (ok) {
        GetWindowRect(ok, &r);
        top = r.top;
        height = r.bottom - r.top;
    }
    // The buttons keep their left edge and size and get the anchor's top as their common line.
    for (unsigned id :
         {static_cast<unsigned>(IDOK), static_cast<unsigned>(IDCANCEL), 9u, kMarginDefault}) {
        HWND w = ModControlWindow(page, id);
        if (!w)
            continue;
        GetWindowRect(w, &r);
        ModWmRectToClient(dialog, &r);
        MoveWindow(w, r.left, a.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
    HWND unit = ModControlWindow(page, Ctl::MARGIN_BUTTON_UNIT);
    HWND form = ModControlWindow(page, Ctl::HF_STATIC_STR_FORM);
    // The unit button is lined up with the top of the form label, and only when both exist.
    if (unit && form) {
        RECT u{}, f{};
        GetWindowRect(unit, &u);
        GetWindowRect(form, &f);
        ModWmRectToClient(dialog, &u);
        ModWmRectToClient(dialog, &f);
        MoveWindow(unit, u.left, f.top, u.right - u.left, u.bottom - u.top, TRUE);
    }
    RECT d{}, parent{};
    GetWindowRect(dialog, &d);
    if (HWND owner = GetParent(dialog))
        GetWindowRect(owner, &parent);
    // The height shrinks by the gap between the anchor's bottom and the old top of the OK button:
    // with 300 and 420 the dialog gets 120 shorter. It is placed at its owner's left edge, one
    // button height below the owner's top.
    MoveWindow(dialog, parent.left, parent.top + height, d.right - d.left,
               (d.bottom - d.top) - (top - bottom), TRUE);
}

} // namespace

// Sends the name through a 32-byte ANSI buffer and back before storing it, so the setting holds
// the form that the ANSI field can carry. A null `face` stores an empty name, and a key without an
// item stores nothing.
void ModWmSetFaceKey(SettingsContext* ctx, unsigned faceKey, const WCHAR* face) {
    char ansi[kFaceBytes] = {};
    StrWideToAnsi(ansi, face ? face : W(""), kFaceBytes);
    WCHAR back[kFaceBytes] = {};
    StrAnsiToWide(back, ansi, kFaceBytes);
    SettingItem* item = nullptr;
    ItemGetValue(ctx, faceKey, &item);
    if (item)
        ItemSetString(ctx, item, back);
}

// Converts a rectangle from screen to client coordinates in place, corner by corner, because
// GetWindowRect reports screen positions while MoveWindow expects a child's position in its
// parent.
void ModWmRectToClient(HWND window, RECT* rect) {
    POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
    ScreenToClient(window, &a);
    ScreenToClient(window, &b);
    *rect = RECT{a.x, a.y, b.x, b.y};
}

// The callback receives both the combo and the vector through `data`. The combo is not emptied
// here, so callers send CB_RESETCONTENT first.
void ModWmFillFontList(SettingsContext* ctx, OptionGroup* page, GroupMember* combo,
                       unsigned faceKey) {
    HWND w = combo->window;
    if (!w)
        return;
    std::vector<WString> faces;
    ModFontEnumData data{ctx, combo, nullptr, &faces};
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesW(screen, nullptr, ModFontEnumProc, reinterpret_cast<LPARAM>(&data));
    ReleaseDC(nullptr, screen);
    // Comes after the enumeration, when the rows have their final places, and before a row is
    // chosen.
    Renumber(w);
    // A face this machine lacks shows as the nearest one installed but stays stored: the
    // printer and other machines may have it, and only the user's choice replaces it. A
    // setting with no face yet takes the one shown, picked from the faces just listed.
    ChooseFace(ctx, combo, faceKey, CtlShownFace(ctx, faceKey, &faces).c_str(),
               !FaceOf(ctx, faceKey).empty());
    PageUpdateControl(ctx, page, combo);
}

// Stores the row the user picked together with its name, replacing even a face this machine lacks,
// which ModWmFillFontList had kept. Without a selection, or with a name too long for the buffer,
// both settings stay as they are.
void ModWmTakeFontChoice(SettingsContext* ctx, OptionGroup*, GroupMember* combo, unsigned faceKey) {
    HWND w = combo->window;
    const LRESULT at = w ? SendMessageW(w, CB_GETCURSEL, 0, 0) : CB_ERR;
    if (at == CB_ERR ||
        SendMessageW(w, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0) >= kTextBufferChars)
        return;
    WCHAR text[kTextBufferChars] = {};
    SendMessageW(w, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    ItemMemberSetValue(ctx, combo, static_cast<uint64_t>(at));
    ModWmSetFaceKey(ctx, faceKey, text);
}

// Puts the font back after a dialog's default button. Callers let PageControlCommand handle the
// button first, so a face read from the settings here is the one that command left behind.
void ModWmResetFontChoice(SettingsContext* ctx, OptionGroup* page, GroupMember*, WPARAM, LPARAM,
                          unsigned faceKey, unsigned comboId) {
    GroupMember* combo = ModControl(ctx, page, comboId);
    if (!combo)
        return;
    WCHAR face[kTextBufferChars] = {};
    const unsigned pageId = static_cast<unsigned>(page->groupId);
    // With feature 2 and the defaults locked, the margin and copy-protection dialogs keep the face
    // their own setting holds. In the other cases, the text stamp dialog included, the face comes
    // from ListGetDefaultStampFont.
    if (ModelTestFeature(ctx, 2) && StoreIsDefaultLocked(ctx) &&
        (pageId == kPageMargin || pageId == kPageCopyProtect)) {
        const WString locked =
            FaceOf(ctx, pageId == kPageMargin ? Key::rdmHFFontName : Key::rdmCopyProtectFontName);
        // lstrcpynW counts the terminator, so at most 31 characters are copied, in line with what
        // ModWmSetFaceKey can store.
        lstrcpynW(face, locked.c_str(), kFaceBytes);
    } else {
        ListGetDefaultStampFont(ctx, face);
    }
    // `keepFace` is left false, so the setting takes the face of the row that ends up selected,
    // even when that is a substitute for the one asked for.
    ChooseFace(ctx, combo, faceKey, face);
}

bool IsMarginRangeLabel(unsigned id) {
    return std::any_of(std::begin(kMarginRanges), std::end(kMarginRanges),
                       [id](const MarginRange& r) { return r.label == id; });
}

// Fills in the label beside each margin field. A pair whose field is not on the page, or has no
// range to give, is skipped and its label keeps its text.
void ShowMarginRanges(SettingsContext* ctx, OptionGroup* page) {
    if (!page->window)
        return;
    for (const MarginRange& r : kMarginRanges) {
        DWORD low = 0, high = 0;
        const GroupMember* field = ItemFindMemberByControlId(ctx, page, r.field);
        if (!field || !ItemGetNodeRangeInDisplayUnit(ctx, field, &low, &high))
            continue;
        WCHAR text[kTextBufferChars] = {};
        // Loaded anew for each pair, because ResFillRange writes the numbers into the same buffer
        // and so uses up the pattern.
        ResLoadString(ctx, kRangeFormat, text, kTextBufferChars, 0);
        ResFillRange(ctx, text, kTextBufferChars, low, high);
        ModShowRangeLabel(ctx, page, r.label, text);
    }
}

// A result of 1 means the message is dealt with here; 0 leaves it to the general handling.
int ModWmMarginMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control, UINT message,
                       WPARAM wParam, LPARAM lParam) {
    const unsigned id = control->controlId;
    // The ranges follow the unit: they are written whenever a field or a range is refreshed.
    if (message == WM_PAINT) {
        if (IsMarginRangeLabel(id) || std::find(std::begin(kMarginEdits), std::end(kMarginEdits),
                                                id) != std::end(kMarginEdits))
            ShowMarginRanges(ctx, page);
        // Painting is reported as not handled, so the control is still drawn in the usual way
        // after the ranges have been written.
        return 0;
    }
    if (std::find(std::begin(kMarginEdits), std::end(kMarginEdits), id) != std::end(kMarginEdits)) {
        if (message != WM_COMMAND ||
            (HIWORD(wParam) != EN_KILLFOCUS && HIWORD(wParam) != EN_CHANGE))
            return 0;
        // The typed value is applied before the refresh, so that the page is redrawn from the new
        // margin and not the previous one.
        PageControlCommand(ctx, page, control, wParam, lParam);
        PageRefresh(ctx, page, 1);
        return 1;
    }
    if (id == kMarginDefault && message == WM_COMMAND) {
        // The button's own action goes first, since ModWmResetFontChoice may read the header
        // font's setting that this action has just reset.
        PageControlCommand(ctx, page, control, wParam, lParam);
        ModWmResetFontChoice(ctx, page, control, wParam, lParam, Key::rdmHFFontName, kHeaderFont);
        return 1;
    }
    if (id == kHeaderFont) {
        if (message == WM_INITDIALOG) {
            // The font list is appended to, so rows left from an earlier fill would show up twice.
            if (control->window)
                SendMessageW(control->window, CB_RESETCONTENT, 0, 0);
            ModWmFillFontList(ctx, page, control, Key::rdmHFFontName);
            return 1;
        }
        if (message == WM_COMMAND) {
            if (ChoosesFace(wParam))
                ModWmTakeFontChoice(ctx, page, control, Key::rdmHFFontName);
            // Notifications that choose nothing are also reported as handled, so opening or
            // leaving the list does not reach the general handling, which could otherwise act on
            // it.
            return 1;
        }
    }
    return 0;
}

int ModWmCopyProtectMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                            UINT message, WPARAM wParam, LPARAM lParam) {
    // Follows the pattern of the margins dialog's font list: fill at the start, take a face on a
    // changed selection, and report the other notifications as handled.
    if (control->controlId == kCopyFont) {
        if (message == WM_INITDIALOG) {
            if (control->window)
                SendMessageW(control->window, CB_RESETCONTENT, 0, 0);
            ModWmFillFontList(ctx, page, control, Key::rdmCopyProtectFontName);
            return 1;
        }
        if (message == WM_COMMAND) {
            if (ChoosesFace(wParam))
                ModWmTakeFontChoice(ctx, page, control, Key::rdmCopyProtectFontName);
            return 1;
        }
    }
    if (control->controlId == kCopyDefault && message == WM_COMMAND) {
        PageControlCommand(ctx, page, control, wParam, lParam);
        ModWmResetFontChoice(ctx, page, control, wParam, lParam, Key::rdmCopyProtectFontName,
                             kCopyFont);
        return 1;
    }
    return 0;
}

// The file field's text of a stamp dialog.
static WString FileField(OptionGroup* page, unsigned field) {
    WCHAR path[kTextBufferChars] = {};
    // Takes the text from the window itself, so the file checked at OK is the one the user sees in
    // the field. FieldText, by contrast, goes through the settings.
    GetDlgItemTextW(page->window, static_cast<int>(field), path, kTextBufferChars);
    return path;
}

// A stamp dialog's file refused at OK: the message, and the file field takes the focus.
static bool RefuseFile(SettingsContext* ctx, OptionGroup* page, unsigned field) {
    MsgWarn(ctx, page->window, kMsgFileUnreadable);
    if (HWND window = ModControlWindow(page, field))
        SetFocus(window);
    // Always true, so a check can show the message and refuse in one return statement.
    return true;
}

// A field of a stamp dialog left empty (or blank) is refused at OK with `message`, and takes
// the focus.
static bool EmptyFieldRefused(SettingsContext* ctx, OptionGroup* page, unsigned field,
                              uint16_t message) {
    // Covers the empty text as well, since nothing but spaces is found in it. Only the plain space
    // counts as blank: a single tab is accepted as content.
    if (FieldText(ctx, field).find_first_not_of(W(" ")) != WString::npos)
        return false;
    MsgWarn(ctx, page->window, message);
    if (HWND window = ModControlWindow(page, field))
        SetFocus(window);
    return true;
}

// A text stamp needs a name, which its list shows, and a text to print.
static bool TextStampRefused(SettingsContext* ctx, OptionGroup* page) {
    // The second check runs only if the first one passes, so the user sees one message and the
    // focus stays in the field it speaks of.
    return EmptyFieldRefused(ctx, page, kTextName, kMsgStampEmpty) ||
           EmptyFieldRefused(ctx, page, kTextField, kMsgStampEmpty);
}

// An image stamp takes only a bitmap file that opens and reads whole.
static bool ImageFileRefused(SettingsContext* ctx, OptionGroup* page) {
    // Without a window there is no field to read and nobody to tell, so the page is let through.
    if (!page->window)
        return false;
    const WString path = FileField(page, kImageFile);
    // The bitmap is loaded purely as a test and deleted again below; an empty path counts as a
    // file that cannot be read.
    HBITMAP bitmap = path.empty() ? nullptr : GfxLoadBitmapFile(path.c_str(), nullptr, nullptr);
    if (!bitmap)
        return RefuseFile(ctx, page, kImageFile);
    DeleteObject(bitmap);
    return false;
}

// An overlay takes only a file that opens and carries the overlay files' extension.
static bool OverlayFileRefused(SettingsContext* ctx, OptionGroup* page) {
    if (!page->window)
        return false;
    const WString path = FileField(page, kOverlayFile);
    // The length test has to stand first, because the last expression steps back four characters
    // from the end. For "C:\a.xyz", eight characters long, it passes on ".xyz", so the extension
    // is compared with its dot.
    if (path.size() < 4 || !PageFileOpens(path.c_str()) ||
        !PageFileNameHasExtension(page, path.c_str() + path.size() - 4))
        return RefuseFile(ctx, page, kOverlayFile);
    return false;
}

int ModWmStampPageMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                          UINT message, WPARAM wParam, LPARAM lParam) {
    // A null control means the message is for the dialog as a whole. For IDOK a result of 1
    // refuses the page and 0 lets it be accepted; the name is checked before the file.
    if (!control) {
        if (message == WM_INITDIALOG)
            StampDialogStart(ctx, page);
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK && page->groupId == kPageTextStamp)
            return TextStampRefused(ctx, page) ? 1 : 0;
        // An image stamp and an overlay need a name too, which the stamp list shows.
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK && page->groupId == kPageImageStamp)
            return EmptyFieldRefused(ctx, page, kImageName, kMsgNameEmpty) ||
                           ImageFileRefused(ctx, page)
                       ? 1
                       : 0;
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK && page->groupId == kPageOverlay)
            return EmptyFieldRefused(ctx, page, kOverlayName, kMsgNameEmpty) ||
                           OverlayFileRefused(ctx, page)
                       ? 1
                       : 0;
        return 0;
    }
    switch (control->controlId) {
    case kTextDefault:
        if (message != WM_COMMAND)
            return 0;
        PageControlCommand(ctx, page, control, wParam, lParam);
        // Runs after the button's own command, so the font is chosen last and the command cannot
        // undo it.
        ModWmResetFontChoice(ctx, page, control, wParam, lParam, Key::wdmWmFontName, kStampFont);
        return 1;
    case kStampFont:
        if (message == WM_INITDIALOG) {
            if (control->window)
                SendMessageW(control->window, CB_RESETCONTENT, 0, 0);
            ModWmFillFontList(ctx, page, control, Key::wdmWmFontName);
            return 1;
        }
        if (message == WM_COMMAND) {
            if (ChoosesFace(wParam))
                ModWmTakeFontChoice(ctx, page, control, Key::wdmWmFontName);
            return 1;
        }
        return 0;
    case kStampSwitch: {
        if (message != WM_COMMAND || !control->window)
            return 0;
        const bool checked = SendMessageW(control->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
        // A command that leaves the box as the setting already has it is not a switch, and it is
        // passed on without loading a stamp.
        if (checked == (Get(ctx, Key::rdmFuncSelectWaterMark) != 0))
            return 0;
        // Switching on first loads the stamp the list shows, since its settings may not have been
        // loaded while stamps were off. This precedes PageControlCommand, so the switch is applied
        // with the right stamp in place.
        if (checked)
            if (GroupMember* list = ModControl(ctx, page, kStampList); list && list->window) {
                const LRESULT p = SendMessageW(list->window, CB_GETCURSEL, 0, 0);
                if (p != CB_ERR)
                    LoadStampAt(ctx, list, static_cast<int>(p));
            }
        PageControlCommand(ctx, page, control, wParam, lParam);
        return 1;
    }
    case kStampList:
        if (message == WM_INITDIALOG) {
            FillStampList(ctx, control);
            return 1;
        }
        if (message == WM_COMMAND) {
            if (HIWORD(wParam) != CBN_SELCHANGE || !control->window)
                return 0;
            const LRESULT p = SendMessageW(control->window, CB_GETCURSEL, 0, 0);
            // The chosen stamp's settings are loaded before the general handling of the change,
            // which then works with the new stamp instead of the one left behind.
            if (p != CB_ERR)
                LoadStampAt(ctx, control, static_cast<int>(p));
            PageControlCommand(ctx, page, control, wParam, lParam);
            return 1;
        }
        return 0;
    case kPageDefault:
        if (message != WM_COMMAND)
            return 0;
        PageControlCommand(ctx, page, control, wParam, lParam);
        // The reset may have changed which stamp is selected, so the settings of the stamp now
        // named by rdmWmID are loaded to match it.
        ListLoadStamp(ctx, static_cast<int>(Get(ctx, Key::rdmWmID)));
        return 1;
    case kDeleteStamp:
        return message == WM_COMMAND ? DeleteStamp(ctx, page) : 0;
    case kAddText:
    case kAddImage:
    case kAddOverlay:
    case kEditStamp:
        return message == WM_COMMAND ? AddOrEditStamp(ctx, page, control->controlId) : 0;
    }
    return 0;
}

// The module's way in for dialog messages: ModNotMine sorts out what does not concern it, then the
// page id picks the handler. Pages without a case give 0.
int ModWmOnDialogMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                         UINT message, WPARAM wParam, LPARAM lParam, void*) {
    if (ModNotMine(page, control, message, wParam))
        return 0;
    switch (static_cast<unsigned>(page->groupId)) {
    case kPageEdit:
        // The labels follow the unit: written whenever a field or a label is painted.
        if (control && message == WM_PAINT &&
            (std::find(std::begin(kLengthFields), std::end(kLengthFields), control->controlId) !=
                 std::end(kLengthFields) ||
             std::find(std::begin(kLengthLabels), std::end(kLengthLabels), control->controlId) !=
                 std::end(kLengthLabels)))
            for (const unsigned label : kLengthLabels)
                ModShowUnitInCaption(ctx, page, label);
        // The editing page shares its handler with the stamp dialogs, so after the labels are
        // written the paint message goes on there and comes back as 0.
        [[fallthrough]];
    case kPageTextStamp:
    case kPageImageStamp:
    case kPageOverlay:
        return ModWmStampPageMessage(ctx, page, control, message, wParam, lParam);
    case kPageMargin:
        if (!control) {
            // The dialog is folded up once, at its start, and only when feature bit 6 is off and
            // no creep or mark control is offered; otherwise the controls it covers would be out
            // of the user's reach.
            if (message == WM_INITDIALOG && !CtxTestFeatureBit(6) &&
                !MarginExtrasOffered(ctx, page))
                CompactMarginDialog(page);
            return 0;
        }
        return ModWmMarginMessage(ctx, page, control, message, wParam, lParam);
    case kPageCopyProtect:
        return control ? ModWmCopyProtectMessage(ctx, page, control, message, wParam, lParam) : 0;
    }
    return 0;
}

// Answers two events: drawing the preview, and the question whether a control of the editing page
// is greyed. `handled` tells the asker that the state was decided here.
int ModWmOnNotify(SettingsContext* ctx, unsigned event, void* data, void*) {
    if (event == kEventStampPreview) {
        // The stamp, then the copy-protection pattern, each where it applies.
        if (const auto* e = static_cast<const StampPreviewEvent*>(data)) {
            // Both drawings get the same size, device context and rectangle, so the
            // copy-protection pattern lands over the stamp in the same area.
            const int width = static_cast<int>(e->width), height = static_cast<int>(e->height);
            ModStampDrawPreview(ctx, e->control, width, height, e->dc, e->rect);
            ModCopyGuardDrawPreview(ctx, e->control, width, height, e->dc, e->rect);
        }
        return 1;
    }
    // The cast reads nothing yet. The event is tested before `q` is followed, because data of
    // another event need not have this layout.
    auto* q = static_cast<ModDisabledQuestion*>(data);
    if (event != kModEventControlState || !q || !q->control)
        return 0;
    const unsigned id = q->control->controlId;
    // The stamp to print is chosen while stamps are printed, as the switch says.
    if (id == kStampList) {
        ModSetGreyed(q->control, Get(ctx, Key::rdmFuncSelectWaterMark) == 0);
        q->handled = 1;
        return 1;
    }
    const bool isDelete = id == kDeleteStamp;
    const bool isAdd = id == kAddText || id == kAddImage || id == kAddOverlay;
    if (!isDelete && !isAdd)
        return 0;
    HWND combo = ModControlWindow(q->page, kStampList);
    if (!combo)
        return 1;
    // Delete is greyed on rows 0 to 4 and, since CB_ERR is -1, also with nothing selected; row 5
    // frees it. The add buttons are greyed from the 32nd stamp on, so at 31 one more can be added.
    const bool greyed = isDelete ? SendMessageW(combo, CB_GETCURSEL, 0, 0) <= kFixedStamps - 1
                                 : SendMessageW(combo, CB_GETCOUNT, 0, 0) >= kMostStamps;
    // A button no setting's rules speak for keeps the state last stored: once greyed, Delete by
    // a printer's stamp or an add button by a full list, it would stay greyed for a stamp of the
    // user's or after a deletion.
    if (greyed || isDelete || !q->control->node) {
        ModSetGreyed(q->control, greyed);
        q->handled = 1;
    }
    // An add button that has a setting node comes through here with `handled` untouched while the
    // list has room, which leaves its state to that setting's own rules.
    return 1;
}

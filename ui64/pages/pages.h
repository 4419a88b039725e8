// The property page framework: one data-driven dialog procedure runs every page and
// sub-dialog of a context's page table; control kinds show and edit one setting each; after
// every change the rules of the setting run and the page is refreshed; an applied sheet is
// committed to the caller's device mode and the stored values.
#pragma once

#include "common/catalogue/item_def.h"
#include "common/catalogue/settings_context.h"
#include "ui64/framework/binding_state.h"
#include "ui64/framework/sheet_state.h"
#include "win/windows.h"
#include "win/winuser.h"

#include <string>
#include <vector>

struct AlertEntry;
struct DescItemNode;

// ---- State of the pages in the context's work area, after the sheet fields.

struct PageUiState {
    uint16_t firstPageId;   // the page whose apply commits
    uint16_t lastCommandId; // low word of the last WM_COMMAND
    int32_t layoutPending;  // set from WM_INITDIALOG until the layout step ran
    int32_t applying;       // 1 while a PSN_APPLY runs
    int32_t refreshGuard;   // 1 while a refresh runs
    int32_t refreshCleared; // a refresh cleared items that were marked changed
    int32_t uiRefreshAll;   // the next refresh repaints every icon list
    uint8_t firstUseDialog; // 1 while the first-use refresh shows the options dialog
    int32_t lockDataDirty;  // the administrator's lock data changed
    uint32_t dependentGuardActive;
    const void* dependentGuardNode; // the node whose dialog is open
    int32_t prepared;               // the once-per-context preparation ran
    HCURSOR dragCursor;
    HCURSOR pressedCursor;
    HCURSOR savedCursor;
    HBRUSH faceBrush;
    HBRUSH whiteBrush;
    COLORREF faceColour;
    uint16_t buttonCaptionId;           // caption of the action button being drawn (0 none)
    char savedDriverVersion[9];         // the driver version a version dialog's dummy stands over
    void* presetSnapshot;               // device options kept by the favourites' refresh, or null
    int32_t freeSizeSlot;               // the custom size the dialog of ten edits (0-9)
    WCHAR dialogPath[kTextBufferChars]; // what the last open or save file dialog returned
    const void* typedPastRange;         // the numeric edit whose typed number lies past its range
    // The control a rule's answer names on a dialog that is not open yet (the dialog the answer
    // opens): it takes the focus when that dialog opens.
    uint16_t answerFocusPage;
    uint16_t answerFocusControl;
};

// After the sheet, list and binding states of the framework, never over them.
constexpr size_t kPageUiStateOffset =
    (kUiBindingStateOffset + sizeof(UiBindingState) + 15) & ~size_t{15};
static_assert(kPageUiStateOffset + sizeof(PageUiState) <= sizeof(WorkArea::uiState));

// The context's page state in its work area.
inline PageUiState* UiPages(SettingsContext* ctx) {
    return reinterpret_cast<PageUiState*>(ctx->work->uiState + kPageUiStateOffset);
}

// The record a page module's dialog hook receives.
struct PageDialogMessage {
    OptionGroup* group;
    GroupMember* member;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Private messages and command ids of the framework.
constexpr UINT kMsgRuleMessage = 0x8001; // a numeric edit's refused value: show its message
// High word of kMsgRuleMessage's wParam: lParam is the numeric edit's member whose typed number
// was brought into its range, not an alert entry.
constexpr WORD kRuleMessageRange = 1;
// ... lParam is the text edit's member whose typed text was refused.
constexpr WORD kRuleMessageText = 2;
constexpr UINT kMsgEndRepeat = 0x8002;     // ends the auto-repeat of a pressed control
constexpr UINT kCmdPressOk = 0x8003;       // posts PSM_PRESSBUTTON(PSBTN_OK) to the sheet
constexpr UINT kMsgDuplicateName = 0x8004; // a favourite's duplicate name
constexpr UINT kMsgComboDropped = 0x8005;  // a combo opened on entry 1-3
constexpr UINT kMsgLayout = 0x8006;        // fits and shows the page's children
constexpr UINT kMsgRefocus = 0x8007;       // offered to the modules: refocus a refused control
constexpr WORD kCmdRegister = 11111;
// Change-word flags of a favourite's own sheet (Change...): that it is open, and that its
// Register and Overwrite buttons are asked for.
constexpr DWORD kChangeRegistrationSheet = 0x800000u;
constexpr DWORD kChangeRegister = 0x80000000u, kChangeOverwrite = 0x40000000u;
constexpr WORD kCmdOverwrite = 22222;

// ---- Page table and property pages.

// Adds the pages of the table whose flags share a bit with `mask` to the caller's sheet; the
// number added.
int PageAddPropertyPages(SettingsContext* ctx, uint16_t mask);
// The dialog procedure of a sheet's page: keeps the context of the page's record, then runs
// the shared procedure.
INT_PTR PagePropertyPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Prepares the context for its pages once and binds the group's members; 0 without pages.
int PageInitContext(SettingsContext* ctx, OptionGroup* group);
// Fits the page's child windows into its client area and shows them.
void PageLayoutChildren(SettingsContext* ctx, HWND page);
struct MeasureItemRow {
    int16_t controlId;
    int16_t width;
    int16_t height;
};
// The measure-item row of an owner-drawn control; null when it has none.
const MeasureItemRow* PageMeasureItemOf(int controlId);
// Once per context, before its members are bound: change classes, member flags, the favourite
// value map, shared keys, the two pictures' key lists and work keys that alias settings.
void PageApplyTableFixups(SettingsContext* ctx);
// The last shown member whose window holds the screen point; null when none.
GroupMember* PageMemberAtPoint(OptionGroup* group, int x, int y);
// Whether any item carries a change mark; clearing every mark.
int PageAnyItemChanged(SettingsContext* ctx);
void PageClearItemChanges(SettingsContext* ctx);
// Forgets the open dependent dialog's guard when a message ends the command (apply, reset,
// the dialog buttons) or `force` says so.
void PageResetCommandState(SettingsContext* ctx, UINT message, WPARAM wParam, LPARAM lParam,
                           int force);
// The member's option list when it is of that type; null otherwise.
const void* CtlOptionListOfType(const GroupMember* member, uint16_t type);
// Key `index` (0-5: brightness, contrast, saturation, red, green, blue) of a type-1 option list,
// after its type and two words; 0 when none.
uint16_t CtlAdjustmentKey(const void* record, int index);
// Key `index` (0-13) of a type-8 option list (the paper preview's stamp keys), after its type.
uint16_t CtlPreviewKey(const void* record, int index);
// The group of a page window; null when none.
OptionGroup* PageGroupOfWindow(SettingsContext* ctx, HWND window);

// ---- Control kinds.

using CtlActivateFn = int (*)(SettingsContext*, OptionGroup*, GroupMember*, UINT, WPARAM, LPARAM);
using CtlInitFn = int (*)(SettingsContext*, OptionGroup*, GroupMember*);
using CtlUpdateFn = void (*)(SettingsContext*, OptionGroup*, GroupMember*);
using CtlCommandFn = int (*)(SettingsContext*, OptionGroup*, GroupMember*, WPARAM, LPARAM);
using CtlMessageFn = int (*)(SettingsContext*, OptionGroup*, GroupMember*, UINT, WPARAM, LPARAM);
struct ControlKind {
    int16_t kindId;
    CtlActivateFn onActivate;
    CtlInitFn onInit;
    CtlUpdateFn onUpdate;
    CtlCommandFn onCommand;
    CtlMessageFn onMessage;
    WNDPROC windowProc;
};
// The handlers of a control kind; null for an unknown kind.
const ControlKind* CtlFindKind(int kindId);
// Binds a member's control (its kind's window procedure and init), unless a module takes it.
int PageBindControl(SettingsContext* ctx, OptionGroup* group, GroupMember* member);
// Shows the member's value in its control, unless a module paints it.
void PageUpdateControl(SettingsContext* ctx, OptionGroup* group, GroupMember* member);
// A command or message through the member's kind alone, and through the modules first (a
// handled one repaints the page); nonzero when handled.
int PageControlCommand(SettingsContext* ctx, OptionGroup* group, GroupMember* member, WPARAM wParam,
                       LPARAM lParam);
int PageMemberOnCommand(SettingsContext* ctx, OptionGroup* group, GroupMember* member,
                        WPARAM wParam, LPARAM lParam);
int PageControlMessage(SettingsContext* ctx, OptionGroup* group, GroupMember* member, UINT message,
                       WPARAM wParam, LPARAM lParam);
int PageMemberMessage(SettingsContext* ctx, OptionGroup* group, GroupMember* member, UINT message,
                      WPARAM wParam, LPARAM lParam);
// Selects the combo entry whose item data is `value`.
void CtlSelectComboItemData(SettingsContext* ctx, OptionGroup* group, int controlId, LPARAM value);
// The window procedure the control kinds subclass with: the modules and the kind first, then
// the control's own procedure.
LRESULT CtlCommonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A tray region of a printer picture (rectangle in picture pixels) that applies while its
// condition key's option is 1 (0: always) and its second key has its value (0: any); each
// offset moves the rectangle while the offset's key is 1. A zero tray value ends a table.
struct HitRegionOffset {
    int16_t key;
    int32_t dx;
    int32_t dy;
};
struct HitRegion {
    int32_t tag;
    RECT rect;
    uint16_t conditionKey;
    uint16_t trayValue;
    uint16_t secondKey;
    int32_t secondValue;
    const HitRegionOffset* offsets;
};
// The first applying region of the table that holds the point (a negative x is measured from
// the picture's right edge); `out` (may be null) receives its moved rectangle.
const HitRegion* CtlHitRegion(SettingsContext* ctx, RECT* out, POINT point, const HitRegion* table);
// The tray regions of a printer picture (control 2067 or 3203): its input trays of combo 2007
// and its output trays of combo 2066.
const HitRegion* CtlInputTrayRegions(uint16_t picture);
const HitRegion* CtlOutputTrayRegions(uint16_t picture);
// Where a printer picture's regions start in its client area: a point minus the origin is the
// point the regions measure (negative x for picture 3203, measured from its right edge).
POINT CtlTrayRegionOrigin(SettingsContext* ctx, HWND window, uint16_t picture);
// Whether a typed character is the region's decimal separator.
int CtlDecimalCharOk(SettingsContext* ctx, WCHAR character);

struct OptionOffer {
    uint16_t value;
    bool disabled;
};
// The option walk of a member: the offered options of its node, in order, up to the first of
// value 0, each with whether it is disabled. Excluded options and the slots of colour profiles
// not stored are left out.
std::vector<OptionOffer> CtlOfferedOptions(SettingsContext* ctx, const GroupMember* member);
// The display text of an option: the string of its value with live values.
WString CtlOptionText(SettingsContext* ctx, uint16_t value);
// Whether the resource libraries hold an icon or bitmap of this id.
bool CtlHasPicture(SettingsContext* ctx, int id);

// Handlers of the text, picture and button kinds.
void CtlStaticTextUpdate(SettingsContext*, OptionGroup*, GroupMember*);
int CtlPictureCycle(SettingsContext*, OptionGroup*, GroupMember*, UINT, WPARAM, LPARAM);
void CtlPictureInvalidate(SettingsContext*, OptionGroup*, GroupMember*);
int CtlCheckToggle(SettingsContext*, OptionGroup*, GroupMember*, UINT, WPARAM, LPARAM);
void CtlCheckUpdate(SettingsContext*, OptionGroup*, GroupMember*);
int CtlCheckCommand(SettingsContext*, OptionGroup*, GroupMember*, WPARAM, LPARAM);
int CtlRadioSelect(SettingsContext*, OptionGroup*, GroupMember*, UINT, WPARAM, LPARAM);
void CtlRadioUpdate(SettingsContext*, OptionGroup*, GroupMember*);
int CtlRadioCommand(SettingsContext*, OptionGroup*, GroupMember*, WPARAM, LPARAM);
int CtlButtonInit(SettingsContext*, OptionGroup*, GroupMember*);
int CtlTwoPartButtonInit(SettingsContext*, OptionGroup*, GroupMember*);
int CtlButtonCommand(SettingsContext*, OptionGroup*, GroupMember*, WPARAM, LPARAM);
LRESULT CtlButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Handlers of the list and combo kinds.
int CtlListBoxInit(SettingsContext*, OptionGroup*, GroupMember*);
void CtlSelectListByValue(SettingsContext*, OptionGroup*, GroupMember*);
int CtlListBoxCommand(SettingsContext*, OptionGroup*, GroupMember*, WPARAM, LPARAM);
int CtlOwnerListInit(SettingsContext*, OptionGroup*, GroupMember*);
int CtlComboInit(SettingsContext*, OptionGroup*, GroupMember*);
void CtlSelectComboByValue(SettingsContext*, OptionGroup*, GroupMember*);
void CtlDrawnComboUpdate(SettingsContext*, OptionGroup*, GroupMember*);
int CtlComboCommand(SettingsContext*, OptionGroup*, GroupMember*, WPARAM, LPARAM);

// Owner drawing and colours of the owner-drawn lists, check lists, drawn combos, favourite list
// and buttons; nonzero when handled.
int CtlOwnerListMessage(SettingsContext*, OptionGroup*, GroupMember*, UINT, WPARAM, LPARAM);
int CtlCheckListMessage(SettingsContext*, OptionGroup*, GroupMember*, UINT, WPARAM, LPARAM);
int CtlDrawnComboDrawItem(SettingsContext*, OptionGroup*, GroupMember*, UINT, WPARAM, LPARAM);
// Fills the favourite list with the stored favourites, and takes its choice.
int CtlFavouriteListInit(SettingsContext*, OptionGroup*, GroupMember*);
int CtlFavouriteListCommand(SettingsContext*, OptionGroup*, GroupMember*, WPARAM, LPARAM);
int CtlFavouriteListDrawItem(SettingsContext*, OptionGroup*, GroupMember*, UINT, WPARAM, LPARAM);
// Measures and draws an owner-drawn button.
int CtlButtonDrawItem(SettingsContext*, OptionGroup*, GroupMember*, UINT, WPARAM, LPARAM);
// Draws the icons of the member's offered values (only the current one for a single choice).
void CtlIconPictureUpdate(SettingsContext*, OptionGroup*, GroupMember*);
// Steps each linked numeric control by its row's step, within its range.
int CtlStepLinkedValues(SettingsContext*, OptionGroup*, GroupMember*);
// Handlers of the edit, numeric-edit, scroll-bar, slider, trackbar, tab and tree kinds.
// Parses a decimal text at a scale (10: one decimal, 100: two); the decimal separator is the
// region's. The magnitude saturates at the largest 32-bit value.
int32_t CtlParseFixedPoint(const WCHAR* text, int scale, SettingsContext* ctx);
int CtlEditInit(SettingsContext*, OptionGroup*, GroupMember*);
void CtlEditUpdate(SettingsContext*, OptionGroup*, GroupMember*);
int CtlEditCommand(SettingsContext*, OptionGroup*, GroupMember*, WPARAM, LPARAM);
int CtlNumericEditInit(SettingsContext*, OptionGroup*, GroupMember*);
void CtlNumericEditUpdate(SettingsContext*, OptionGroup*, GroupMember*);
int CtlNumericEditCommand(SettingsContext*, OptionGroup*, GroupMember*, WPARAM, LPARAM);
int CtlNumericEditKillFocus(SettingsContext*, OptionGroup*, GroupMember*, UINT, WPARAM, LPARAM);
int CtlScrollBarInit(SettingsContext*, OptionGroup*, GroupMember*);
void CtlScrollBarUpdate(SettingsContext*, OptionGroup*, GroupMember*);
int CtlScrollBarMessage(SettingsContext*, OptionGroup*, GroupMember*, UINT, WPARAM, LPARAM);
int CtlSliderInit(SettingsContext*, OptionGroup*, GroupMember*);
void CtlSliderUpdate(SettingsContext*, OptionGroup*, GroupMember*);
void CtlCustomSliderUpdate(SettingsContext*, OptionGroup*, GroupMember*);
int CtlSliderMessage(SettingsContext*, OptionGroup*, GroupMember*, UINT, WPARAM, LPARAM);
int CtlSliderPress(SettingsContext*, OptionGroup*, GroupMember*, LPARAM);
void CtlPaintSliderNormal(SettingsContext*, OptionGroup*, GroupMember*);
void CtlPaintSliderMirrored(SettingsContext*, OptionGroup*, GroupMember*);
int CtlTrackbarInit(SettingsContext*, OptionGroup*, GroupMember*);
void CtlTrackbarUpdate(SettingsContext*, OptionGroup*, GroupMember*);
int CtlTrackbarMessage(SettingsContext*, OptionGroup*, GroupMember*, UINT, WPARAM, LPARAM);
int CtlTabInit(SettingsContext*, OptionGroup*, GroupMember*);
void CtlTabShowPage(OptionGroup* group, GroupMember* member, int tab);
int CtlTabMessage(SettingsContext*, OptionGroup*, GroupMember*, UINT, WPARAM, LPARAM);
int CtlSettingsTreeInit(SettingsContext*, OptionGroup*, GroupMember*);
int CtlSettingsTreeMessage(SettingsContext*, OptionGroup*, GroupMember*, UINT, WPARAM, LPARAM);

// ---- The hover popup.

// Shows, moves or hides (value -1) the hover popup of a control; paints it.
void PageShowPopup(SettingsContext* ctx, GroupMember* member, HWND page, int x, int y, int value);
void PageHidePopup(SettingsContext* ctx, GroupMember* member, HWND page, int x, int y);
void PagePaintPopup(SettingsContext* ctx);
// The page's timer 1: shows the armed popup when the pointer still rests on its control.
void PagePopupTimer(SettingsContext* ctx, HWND page);

// ---- Lock indicators and painting helpers.

// The window procedure of a lock indicator.
LRESULT PageLockIconWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Subclasses a STATIC window as a lock indicator.
void PageLockIconSubclass(HWND indicator);
// Painting helpers: a text's extent, a device context clipped to a window and its release, a
// solid rectangle, the scroll arrow's width and a button frame by style.
void GfxTextExtent(HDC dc, const WCHAR* text, SIZE* size);
HDC GfxGetClippedDC(SettingsContext* ctx, HWND window);
void GfxReleaseDC(SettingsContext* ctx, HWND window, HDC dc);
void GfxFillSolidRect(HDC dc, const RECT& rect, COLORREF colour);
int GfxScrollArrowWidth();
int GfxDrawButtonFrame(SettingsContext* ctx, OptionGroup* group, GroupMember* member, HWND window,
                       HDC dc, const RECT& rect, int style, bool pressed, bool focused);

// ---- Apply and refresh.

// Takes a control's new value (stored when `store`), runs its alerts and dependent changes;
// 1 when an alert refused it and the old value is back.
int PageApplyControlValue(SettingsContext* ctx, OptionGroup* group, GroupMember* member,
                          uint64_t value, int store);
int PageApplyValueAndStore(SettingsContext* ctx, OptionGroup* group, GroupMember* member,
                           uint64_t value);
// Shows an alert's message box; the answer, 0 without a message.
int PageShowRuleMessage(SettingsContext* ctx, const AlertEntry* alert, HWND owner);
// Tells the user that the number typed into the member's field was brought into its range; the
// answer, 0 when the member has no range.
int CtlShowRangeMessage(SettingsContext* ctx, const GroupMember* member, HWND owner);
// Tells the user why the text typed into the member's field was not taken; the answer, 0 when
// the member's setting has no message of its own for it.
int CtlShowRefusedTextMessage(SettingsContext* ctx, const GroupMember* member, HWND owner);
// Asks the node's first applying alert and applies its answer; the answer, 0 without one.
int PageRunActionAlerts(SettingsContext* ctx, OptionGroup* group, const DescItemNode* node);
// Runs the node's transact rules and post-change action; 1 when they opened a dialog, else 0.
int PageApplyDependentChanges(SettingsContext* ctx, OptionGroup* group, const DescItemNode* node,
                              uint16_t postAction);
// The settings the administrator has locked, with the values they hold (none where the locks do
// not apply to this user), so that a button's actions cannot move them.
struct PageLockedValues {
    static constexpr int kKeys = 14; // the lockable keys
    uint64_t values[kKeys] = {};
    bool held[kKeys] = {};
};
PageLockedValues PageReadLockedValues(SettingsContext* ctx);
// Puts every setting read locked back to the value it held then.
void PageKeepLockedValues(SettingsContext* ctx, const PageLockedValues& locked);
// Brings the page's controls in line with the settings (every control when `full`).
void PageRefresh(SettingsContext* ctx, OptionGroup* group, int full);
// Opens a page of the table as a modal dialog with the shared dialog procedure (mode 4);
// the dialog result, -1 when it cannot be shown.
INT_PTR PageOpenDialog(SettingsContext* ctx, int mode, uint16_t pageId, HWND owner);

// ---- Message boxes and the wait window.

struct MessageBoxRequest {
    uint16_t textStringId;
    uint16_t captionStringId; // 0: the printer name
    uint16_t iconFlags;
    uint16_t buttonFlags;
    const WCHAR* prefixText;
    uint16_t argKind; // 0 none, 1 one string, 2 numbers
    uint16_t argCount;
    const void* argument;
    const WCHAR* suffixText;
};
// Shows a message box of a request (caption, text with its prefix, argument and suffix); the
// answer, 0 for a malformed request.
int MsgShowRequest(SettingsContext* ctx, const MessageBoxRequest* request, HWND owner);
// Warning and plain message boxes of a string (with buttons, OK, OK and Cancel, or a text put
// in); the answer.
int MsgWarnBox(SettingsContext* ctx, HWND owner, uint16_t stringId, uint16_t buttons);
int MsgWarn(SettingsContext* ctx, HWND owner, uint16_t stringId);
int MsgWarnOkCancel(SettingsContext* ctx, HWND owner, uint16_t stringId);
int MsgWarnWithText(SettingsContext* ctx, HWND owner, uint16_t stringId, const WCHAR* text);
int MsgBox(SettingsContext* ctx, HWND owner, uint16_t stringId, uint16_t icon, uint16_t buttons);
// Shows the system's text of an error; 1.
int MsgShowSystemError(SettingsContext* ctx, DWORD error, HWND owner);
// Tells the user that the settings could not be stored, with the system's text of the error
// that stopped them; the answer.
int MsgShowNotStored(SettingsContext* ctx, HWND owner, DWORD error);
// Shows the wait window with a string (null when it cannot be made), and closes it.
HWND MsgShowWaitWindow(SettingsContext* ctx, HWND ignored, uint16_t stringId);
void MsgCloseWaitWindow(HWND ignored, HWND window);
// Fills %s, %d and %u of a format from the arguments, in order, within `size` characters;
// anything else is copied as it stands. Answers the length written.
size_t MsgFormat(WCHAR* out, size_t size, const WCHAR* format, const WCHAR* text,
                 const int64_t* numbers, size_t count);

// ---- Commit of an applied sheet.

// Commits an applied sheet: the job values, the device mode and the stored settings. 0, with
// the error as the last error, when a store did not happen: the sheet is then left as not
// committed, its settings still differing from what is stored, and no result is set.
int PageCommitSheet(SettingsContext* ctx);
// The commit of the sheet's kind: document settings or device settings; 1.
int PageCommitOnApply(SettingsContext* ctx);
// Document settings into the public fields (mode 3 or `mode`), the device mode and the
// user's stored settings; 1.
int PageCommitDocumentSettings(SettingsContext* ctx);
int PageCommitDocumentWithMode(SettingsContext* ctx, int mode);
// Keeps the paper the document sheet shows as the one it opened with: a commit names the form
// after a paper picked since.
void PageKeepSheetPaper(SettingsContext* ctx);
// The device mode to the caller and the user's stored settings; 1.
int PageCommitDevModeAndSave(SettingsContext* ctx);
// Device settings into the public fields and the printer's stored settings; 1.
int PageCommitDeviceSettings(SettingsContext* ctx);
int PageCommitDeviceWithMode(SettingsContext* ctx, int mode);

// ---- The shared dialog procedure and its hooks.

// The dialog procedure every page and sub-dialog shares.
INT_PTR PageDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Offers a message to the modules' dialog hooks; nonzero when one took it.
int PageDispatchMessage(SettingsContext* ctx, OptionGroup* group, GroupMember* member, UINT message,
                        WPARAM wParam, LPARAM lParam);
// The string id of the text a radio button of a page shows in place of its template's, or 0.
unsigned PageInitialTextId(SettingsContext* ctx, unsigned pageId, unsigned controlId);
// Sets the texts some pages change at their WM_INITDIALOG; 0.
int PageSetInitialTexts(SettingsContext* ctx, OptionGroup* group, GroupMember* member,
                        UINT message);
// The icon (the disabled one on a greyed control) and the tip of a member's value; 0 for none.
uint16_t UiValueIconOf(const GroupMember* member, uint16_t value);
uint16_t UiValueTipOf(const GroupMember* member, uint16_t value);
// Keeps the caption of the action button being drawn, and forgets it.
void UiLoadButtonCaptionId(SettingsContext* ctx, const GroupMember* member);
void UiClearButtonCaptionId(SettingsContext* ctx);
// Gives a parent's children their class procedures back for hosts that replaced them.
void UiRestoreChildWindowProcs(SettingsContext* ctx, HWND parent);
// Opens the help of a page's control (not for a hidden or greyed one).
void PageContextHelp(SettingsContext* ctx, HWND page, HWND control, UINT message);

// ---- Control state (the conditions of a member).

// The value of an option entry of a node; *outRows gets its rows.
uint16_t CondOptionValue(const DescItemNode* node, const void* entry, const void** outRows);
// Whether the rules exclude the node, or the option of a control.
int CondIsControlExcluded(SettingsContext* ctx, const DescItemNode* node, unsigned controlId);
// The margins dialog's creep fields and edge and crop mark controls: each takes a setting only
// where the model's description binds it.
bool PageIsMarginExtra(unsigned controlId);
// Whether a member is never offered: its control excluded by the rules, or a radio button whose
// option its setting does not list.
int PageIsMemberExcluded(SettingsContext* ctx, const GroupMember* member);
// Whether a page of a sheet of its own (the quality set's) is left out of it: its symbol the
// rules disable.
int PageIsLeftOut(SettingsContext* ctx, const OptionGroup* page);
// A member's disabled state (the modules' answer, else the rules'); whether it or its
// excluded state may have changed with the changed keys.
int PageEvalDisabledState(SettingsContext* ctx, OptionGroup* group, GroupMember* member);
int PageDisabledStateChanged(SettingsContext* ctx, OptionGroup* group, GroupMember* member);
int PageExcludedStateChanged(SettingsContext* ctx, GroupMember* member);

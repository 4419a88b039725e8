// State of the control kinds, the hover popup, the file dialogs and the drawing helpers in the
// context's work area, after the pages' own state; and the helpers the kinds share.
#pragma once

#include "ui64/pages/pages.h"

#include <vector>

struct DescItemNode;
struct NumericItemValue;

struct PageControlState {
    // The hover popup.
    HWND popupWindow;
    UINT_PTR popupTimer;
    uint16_t popupControlId;
    int32_t popupValue;
    HWND hoverWindow;
    // Drawing: the target device context (all drawing goes there when set), the background of
    // pictures, the six colour adjustments (50 neutral) and whether the next picture uses them.
    HDC targetDc;
    COLORREF pictureBackground;
    int32_t colourValues[6];
    int32_t colourAdjusted;
    // The action a file dialog chose: 0, 5001 save, 5002 load, 5003 delete.
    int32_t fileDialogAction;
    // 1 while a step button repeats.
    int32_t repeating;
    // The pressed end button a framework-painted slider shows while it is pressed.
    HWND sliderPopup;
};

constexpr size_t kPageControlStateOffset =
    (kPageUiStateOffset + sizeof(PageUiState) + 15) & ~size_t{15};
static_assert(kPageControlStateOffset + sizeof(PageControlState) <= sizeof(WorkArea::uiState));

// The context's control state in its work area.
inline PageControlState* UiControls(SettingsContext* ctx) {
    return reinterpret_cast<PageControlState*>(ctx->work->uiState + kPageControlStateOffset);
}

// The numeric record of a member's node, or null.
const NumericItemValue* CtlNumericRecord(const GroupMember* member);
// The text a number field shows for its setting's value; a length in the user's unit, followed
// by the unit's name.
WString CtlNumericEditText(SettingsContext* ctx, GroupMember* m);
// Whether the font lists offer a face: a TrueType one, not one of the vertical "@" faces.
bool CtlIsListedFace(const LOGFONTW* font, DWORD fontType);
// The common sans-serif faces that stand in for a face that is not installed, the first
// listed one chosen: what a user expects where the default face is missing.
inline constexpr const WCHAR* kCtlSansFaces[] = {W("Arial"), W("Liberation Sans"),
                                                 W("DejaVu Sans")};
// The face a font list shows for the face its setting keeps: that face when the machine has it,
// else the default stamp face, a common sans-serif face or the first face offered, as the list
// picks them. Empty when the machine offers none. `listed`: the faces the machine offers, in
// the order enumerated, when the caller has them already; else they are enumerated here.
WString CtlShownFace(SettingsContext* ctx, unsigned faceKey,
                     const std::vector<WString>* listed = nullptr);
// Raises a module event whose record is the member followed by 8-byte slots; answers the
// slots as the modules left them.
void CtlNotify(SettingsContext* ctx, unsigned event, GroupMember* member, int64_t* slots,
               size_t count);
// Asks the modules a member's flag (an event whose record is ModMemberFlagEvent, flag preset
// 0): whether a module set it.
bool CtlMemberFlag(SettingsContext* ctx, unsigned event, GroupMember* member);
// Whether the member is excluded (bits 0-1) or disabled (bits 2-3).
inline bool CtlExcluded(const GroupMember* m) {
    return (m->state & 3) != 0;
}
inline bool CtlDisabled(const GroupMember* m) {
    return (m->state & 0xC) != 0;
}
// Whether a window is a group box (its frame lets the pointer through to the controls it
// encloses).
bool CtlIsGroupBox(HWND window);
// Lays the page out again so that the controls its rules hide, and the group boxes hidden with
// all they hold, leave no room behind: what stands below them in their column closes up.
void PageGiveUpHiddenRoom(OptionGroup* group);

// ---- Sub-dialogs and file dialogs.

// Whether a group is one of the file dialogs, and the opposite.
int PageIsFileDialog(const OptionGroup* group);
// The file pattern of a file dialog ("*.rst" unless its kind has another).
const WCHAR* PageFileDialogFilter(const OptionGroup* group);
// Whether a name's last four characters are the dialog's extension (any with "*.*").
int PageFileNameHasExtension(const OptionGroup* group, const WCHAR* lastFour);
// Fills the dialog record for a file dialog: template, hook, filter, folder and flags.
void PageFileDialogSetup(SettingsContext* ctx, const OptionGroup* group, OPENFILENAMEW* ofn);
// Runs the open or save dialog; on a choice writes the name to its field (or the overlay
// path) and remembers the folder and the path. 1 chosen, 0 cancelled or failed.
int PageRunFileDialog(SettingsContext* ctx, const OptionGroup* group, OPENFILENAMEW* ofn,
                      WCHAR* file);
// The hook of the file dialogs (the context is the record's custom data).
UINT_PTR PageFileDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Writes the folder of a chosen path for the dialog's kind into the settings INI; reads it back
// (1 when one is kept).
void PageRememberFolder(SettingsContext* ctx, const OptionGroup* group, const WCHAR* path);
int PageRecallFolder(SettingsContext* ctx, const OptionGroup* group, WCHAR* buffer);

// ---- Page helpers: re-binding the controls that show the same setting on several pages.

struct RebindRow {
    uint16_t pageId;
    uint16_t controlId;
};
// Binds again each listed control of an open page (rows ended by page 0), and the controls of
// each named group.
void PageRebindControls(SettingsContext* ctx, const RebindRow* rows);
void PageRebindSourceCombos(SettingsContext* ctx);
void PageRebindPaperSizeCombos(SettingsContext* ctx);
void PageRebindOutputTrayCombos(SettingsContext* ctx);
void PageRebindEditPictureLists(SettingsContext* ctx);
void PageRebindPresetCombos(SettingsContext* ctx);
void PageRebindWatermarkCombo(SettingsContext* ctx);
// Paints a tray caption control: the tray's name, paper size or both by `style` (the Full,
// Size and Name forms); 1 when the message was a paint or erase.
int PageDrawTrayCaption(SettingsContext* ctx, OptionGroup* group, GroupMember* member, UINT message,
                        int tray, int style);
int PageDrawTrayCaptionFull(SettingsContext* ctx, OptionGroup* group, GroupMember* member,
                            UINT message, int tray);
int PageDrawTrayCaptionSize(SettingsContext* ctx, OptionGroup* group, GroupMember* member,
                            UINT message, int tray);
int PageDrawTrayCaptionName(SettingsContext* ctx, OptionGroup* group, GroupMember* member,
                            UINT message, int tray);
// The same for the tray caption controls of the tray table (all of them on WM_ERASEBKGND
// without a member).
int PageDrawTrayCaptionOfControl(SettingsContext* ctx, OptionGroup* group, GroupMember* member,
                                 UINT message);

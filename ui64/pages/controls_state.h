// State of the control kinds, the hover popup, the file dialogs and the drawing helpers in the
// context's work area, after the pages' own state; and the helpers the kinds share.
#pragma once

#include "ui64/pages/pages.h"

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
    // The path the last file dialog chose, and where its file name starts.
    WCHAR lastDialogPath[kPathChars];
    int32_t lastDialogNameOffset;
    // The pressed end button a framework-painted slider shows while it is pressed.
    HWND sliderPopup;
};

constexpr size_t kPageControlStateOffset =
    (kPageUiStateOffset + sizeof(PageUiState) + 15) & ~size_t{15};
static_assert(kPageControlStateOffset + sizeof(PageControlState) <= sizeof(WorkArea::uiState));

inline PageControlState* UiControls(SettingsContext* ctx) {
    return reinterpret_cast<PageControlState*>(ctx->work->uiState + kPageControlStateOffset);
}

// The numeric record of a member's node, or null.
const NumericItemValue* CtlNumericRecord(const GroupMember* member);
// Raises a module event whose record is the member followed by 8-byte slots; answers the
// slots as the modules left them.
void CtlNotify(SettingsContext* ctx, unsigned event, GroupMember* member, int64_t* slots,
               size_t count);
// Whether the member is excluded (bits 0-1) or disabled (bits 2-3).
inline bool CtlExcluded(const GroupMember* m) {
    return (m->state & 3) != 0;
}
inline bool CtlDisabled(const GroupMember* m) {
    return (m->state & 0xC) != 0;
}

// ---- Sub-dialogs and file dialogs.

int PageIsFileDialog(const OptionGroup* group);
int PageIsNotFileDialog(const OptionGroup* group);
const WCHAR* PageFileDialogFilter(const OptionGroup* group);
int PageFileNameHasExtension(const OptionGroup* group, const WCHAR* lastFour);
void PageFileDialogSetup(SettingsContext* ctx, const OptionGroup* group, OPENFILENAMEW* ofn);
int PageRunFileDialog(SettingsContext* ctx, const OptionGroup* group, OPENFILENAMEW* ofn,
                      WCHAR* file);
UINT_PTR PageFileDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void PageRememberFolder(SettingsContext* ctx, const OptionGroup* group, const WCHAR* path);
int PageRecallFolder(SettingsContext* ctx, const OptionGroup* group, WCHAR* buffer);

// ---- Page helpers: re-binding the controls that show the same setting on several pages.

struct RebindRow {
    uint16_t pageId;
    uint16_t controlId;
};
void PageRebindControls(SettingsContext* ctx, const RebindRow* rows);
void PageRebindSourceCombos(SettingsContext* ctx);
void PageRebindPaperSizeCombos(SettingsContext* ctx);
void PageRebindOutputTrayCombos(SettingsContext* ctx);
void PageRebindEditPictureLists(SettingsContext* ctx);
void PageRebindPresetCombos(SettingsContext* ctx);
void PageRebindWatermarkCombo(SettingsContext* ctx);
int PageDrawTrayCaption(SettingsContext* ctx, OptionGroup* group, GroupMember* member, UINT message,
                        int tray, int style);
int PageDrawTrayCaptionFull(SettingsContext* ctx, OptionGroup* group, GroupMember* member,
                            UINT message, int tray);
int PageDrawTrayCaptionSize(SettingsContext* ctx, OptionGroup* group, GroupMember* member,
                            UINT message, int tray);
int PageDrawTrayCaptionName(SettingsContext* ctx, OptionGroup* group, GroupMember* member,
                            UINT message, int tray);
int PageDrawTrayCaptionOfControl(SettingsContext* ctx, OptionGroup* group, GroupMember* member,
                                 UINT message);

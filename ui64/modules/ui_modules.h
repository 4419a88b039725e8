// This library's page modules: the table of the ten modules its contexts copy (the engine
// halves of the core with the page behaviour added) and the dialog-message handlers of the
// modules, each in its own file.
#pragma once

#include "common/modules/modules.h"
#include "ui64/framework/page_state.h"
#include "ui64/framework/preset_list.h"
#include "ui64/pages/pages.h"

#include <vector>

// The rows of the favourites, watermark, colour-matching, custom-size and font modules over the
// core's engine halves; the library's table of page modules (page_modules.cpp) starts from it.
const ExtensionModule* UiModuleTable();

// ---- Shared helpers of the modules.
// The argument of event 3, the disabled state of a control.
struct ModDisabledQuestion {
    GroupMember* control;
    OptionGroup* page;
    int32_t handled;
};
// The member of a control on the page (or on any page when page is null).
GroupMember* ModControl(SettingsContext* ctx, OptionGroup* page, unsigned controlId);
// The window of a control of the page; null when the page has no window or no such control.
HWND ModControlWindow(OptionGroup* page, unsigned controlId);
// PSM_CHANGED for the page to its property sheet.
void ModMarkSheetChanged(OptionGroup* page);
// Shows a range text beside a size field followed by the unit the fields show (millimetres or
// inches); the label is written only when its text changes.
void ModShowRangeLabel(SettingsContext* ctx, OptionGroup* page, unsigned label, const WCHAR* range);
// A caption followed by the user's unit of length, as "Name (mm)" ("Name (mm):" for a label).
void ModShowUnitInCaption(SettingsContext* ctx, OptionGroup* page, unsigned caption);
// A message a page module leaves alone: none of a page, or a WM_COMMAND of another control
// than the one it is offered with.
inline bool ModNotMine(OptionGroup* page, GroupMember* control, UINT message, WPARAM wParam) {
    return !page || (control && message == WM_COMMAND && LOWORD(wParam) != control->controlId);
}
// A member's state bits 2-3 are set (greyed).
inline bool ModIsGreyed(const GroupMember* m) {
    return m && (m->state & 0xC) != 0;
}
// Owner drawing of one list item: background and text colours by greyed, selected or plain,
// the item rectangle filled, `text` drawn from `left` and centred vertically; the focus
// rectangle for ODA_FOCUS or a focused item. Colours are reset afterwards.
void ModDrawListItem(const DRAWITEMSTRUCT* item, bool greyed, bool highlighted, const WCHAR* text,
                     int left);

// ---- Module 6: font substitution.
// The module's dialog hook and the message handler of its substitution list; nonzero when the
// message was handled.
int ModFontOnDialogMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                           UINT message, WPARAM wParam, LPARAM lParam, void* privateData);
int ModFontListMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control, UINT message,
                       WPARAM wParam, LPARAM lParam);
// Event 3 (the disabled state the framework asks with {control; page; handled flag}): the
// printer-font list is greyed when the call source is 0 or the page is the dialog 4004.
int ModFontOnNotify(SettingsContext* ctx, unsigned event, void* data, void* privateData);
void ModFontCollectPairs(SettingsContext* ctx, HWND list);
int CALLBACK ModFontEnumProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType,
                             LPARAM data);
// The argument of ModFontEnumProc.
struct ModFontEnumData {
    SettingsContext* ctx;
    GroupMember* control;
    WCHAR* line;                             // room for kModFontLineChars
    std::vector<WString>* listed = nullptr; // when set, every listed face, in order
};
constexpr int kModFontFaceChars = 31;    // a face name's most characters
constexpr int kModFontDeviceColumn = 34; // where the printer font starts in a line
constexpr int kModFontLineChars = kModFontDeviceColumn + 32;
// The substitution line of a face and its printer font, in `line` (kModFontLineChars).
void ModFontFormatLine(const WCHAR* face, const WCHAR* deviceFont, WCHAR* line);

// ---- Module 2: colour matching.
// 1 when the file opens and its header is a maker colour profile's.
int ModColorCheckProfileFile(const WCHAR* path);
void ModCmmSelectProfile(SettingsContext* ctx, int n);
int ModCmmOnBroadcast(SettingsContext* ctx, unsigned code, void* privateData);
int ModCmmOnDialogMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                          UINT message, WPARAM wParam, LPARAM lParam, void* privateData);
int ModCmmQualityPageMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                             UINT message, WPARAM wParam, LPARAM lParam);
// The hook of the open-file dialog that picks a profile (the context is the custom data of the
// dialog's record, which WM_INITDIALOG brings).
UINT_PTR ModCmmProfileFileHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Module 0: favourite settings and the maintenance dialog.
// The module's dialog hook and event handler; nonzero when handled.
int ModPresetOnDialogMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                             UINT message, WPARAM wParam, LPARAM lParam, void* privateData);
int ModPresetOnNotify(SettingsContext* ctx, unsigned event, void* data, void* privateData);
// The entry whose name equals `name` (case-sensitive): `preferred` when it matches, else the
// first; -1 when none.
int ModPresetFindByName(SettingsContext* ctx, const WCHAR* name, int preferred);
void ModPresetProposeName(SettingsContext* ctx);
WCHAR* ModPresetGetDialogPath(SettingsContext* ctx);
void ModPresetSetDialogNameOffset(int offset);
int ModPresetGetDialogNameOffset();
void ModPresetCopyToJobFields(SettingsContext* ctx);
// The favourites' text values: the entry's file (part 0), "Name" (1) or "Comment" (2), read
// into `buffer` of `size` characters.
void ModPresetReadValue(SettingsContext* ctx, int n, int part, WCHAR* buffer, int size);
void ModPresetWriteValue(SettingsContext* ctx, int n, int part, const WCHAR* text);
// The favourite controls of every page bound again; the favourite lists' keys back to entry
// 0 when they name an entry beyond the list.
void ModPresetRebindControls(SettingsContext* ctx);

// The registration sheet's commands 11111 (register) and 22222 (overwrite) on its page.
INT_PTR ModPresetRegisterCommand(SettingsContext* ctx, OptionGroup* group, WORD id);

// The messages of the maintenance dialog's list and buttons; nonzero when handled.
int ModPresetMaintenanceMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                                UINT message, WPARAM wParam, LPARAM lParam);
// Swaps two values of an INI section, and two favourite entries (file, name, comment).
void ModPresetSwapValues(SettingsContext* ctx, const WCHAR* section, const WCHAR* a,
                         const WCHAR* b);
void ModPresetSwapEntries(SettingsContext* ctx, GroupMember* list, int i, int j);
// Writes an entry's name and comment.
void ModPresetSetTexts(SettingsContext* ctx, GroupMember* list, int position, const WCHAR* name,
                       const WCHAR* comment);
// Clears the entry at `position` (its file stays) and counts one entry fewer.
void ModPresetRemoveLast(SettingsContext* ctx, GroupMember* list, int position);
// Part 0 (file), 1 (name) or 2 (comment) of an entry (kTextBufferChars).
void ModPresetReadField(SettingsContext* ctx, GroupMember* list, int position, int part,
                        WCHAR* buffer);
// An entry whose name another entry has (-1 every entry, else entry `index` or the name field);
// -1 when none. The warning form also posts the duplicate-name message to the page.
int ModPresetFindDuplicate(SettingsContext* ctx, HWND page, int index);
int ModPresetWarnDuplicate(SettingsContext* ctx, HWND page, int index);
// Before the maintenance dialog closes with `id`: 1 when it must stay open (Close could not take
// the focus, or two favourites share a name: the later one is then selected and the user told).
int ModPresetMaintenanceClosing(SettingsContext* ctx, OptionGroup* page, WORD id);
// Warns and answers 1 when the name field is empty, else 0.
int ModPresetCheckEmptyName(SettingsContext* ctx, OptionGroup* page, GroupMember* list,
                            int position);
// Adds the files an open dialog chose as entries: `text` is the folder, a blank and the names
// separated by blanks; `offset` is where the first name starts.
void ModPresetLoadFileList(SettingsContext* ctx, OptionGroup* page, GroupMember* list,
                           const WCHAR* text, int offset);

// ---- Module 1: watermark editor.
// The module's dialog hook and event handler; nonzero when handled.
int ModWmOnDialogMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                         UINT message, WPARAM wParam, LPARAM lParam, void* privateData);
int ModWmOnNotify(SettingsContext* ctx, unsigned event, void* data, void* privateData);
// Fills a combo with the screen's font faces and selects the face key's; takes the combo's
// choice into the face key; sets the combo back to the face key's face.
void ModWmFillFontList(SettingsContext* ctx, OptionGroup* page, GroupMember* combo,
                       unsigned faceKey);
void ModWmTakeFontChoice(SettingsContext* ctx, OptionGroup* page, GroupMember* combo,
                         unsigned faceKey);
void ModWmResetFontChoice(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                          WPARAM wParam, LPARAM lParam, unsigned faceKey, unsigned comboId);
// The messages of the margin, copy-guard and stamp pages; nonzero when handled.
int ModWmMarginMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control, UINT message,
                       WPARAM wParam, LPARAM lParam);
int ModWmCopyProtectMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                            UINT message, WPARAM wParam, LPARAM lParam);
int ModWmStampPageMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                          UINT message, WPARAM wParam, LPARAM lParam);
// A screen rectangle in the window's client coordinates.
void ModWmRectToClient(HWND window, RECT* rect);
// A face name into a 32-byte ANSI key: converted within 31 bytes, a double-byte character
// never split.
void ModWmSetFaceKey(SettingsContext* ctx, unsigned faceKey, const WCHAR* face);
// Whether a dialog closed by this result was accepted (OK, Yes or Close).
inline bool ModDialogAccepted(SettingsContext* ctx) {
    return ctx->work->uiApplied != 0;
}

// ---- Module 3: custom paper sizes.
// The module's broadcast handler and dialog hook; nonzero when handled.
int ModFreeSizeOnBroadcast(SettingsContext* ctx, unsigned code, void* privateData);
int ModFreeSizeOnDialogMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                               UINT message, WPARAM wParam, LPARAM lParam, void* privateData);
// Whether `value` is the default of the width (or, with `length`, the length) control's item.
int ModFreeSizeIsDefaultValue(SettingsContext* ctx, LONG value, int length);
// A size control's limits in dots (1 found), and in the display unit (0 and 0 when unknown).
int ModFreeSizeControlLimits(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                             DWORD* outMax, DWORD* outMin);
void ModFreeSizeDisplayLimits(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                              DWORD* outMin, DWORD* outMax);
// The messages of the slot list and of the size inputs; nonzero when handled.
int ModFreeSizeListMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                           UINT message, WPARAM wParam, LPARAM lParam);
int ModFreeSizeInputMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                            UINT message, WPARAM wParam, LPARAM lParam);

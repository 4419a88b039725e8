// This library's page modules: the table of the ten modules its contexts copy (the engine
// halves of the core with the page behaviour added) and the dialog-message handlers of the
// modules, each in its own file.
#pragma once

#include "common/modules/modules.h"
#include "ui64/framework/page_state.h"
#include "ui64/pages/pages.h"

// The table UiInstallCoreBuilds plugs into the core.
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
    WCHAR* line; // room for kModFontLineChars
};
constexpr int kModFontFaceChars = 31;    // a face name's most characters
constexpr int kModFontDeviceColumn = 34; // where the printer font starts in a line
constexpr int kModFontLineChars = kModFontDeviceColumn + 32;
// The substitution line of a face and its printer font, in `line` (kModFontLineChars).
void ModFontFormatLine(const WCHAR* face, const WCHAR* deviceFont, WCHAR* line);


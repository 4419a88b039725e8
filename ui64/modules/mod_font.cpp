// Font substitution (module 6): the screen's TrueType faces, each shown with the printer font
// that replaces it, and the printer fonts to choose the replacement from. The table of pairs
// lives in the device mode; only faces whose printer font is not the first one are stored.
#include "ui64/modules/ui_modules.h"

#include "ui64/framework/user_lists.h"
#include "ui64/pages/controls_state.h"

#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/key_ids.h"
#include "common/rules/desc_fonts.h"
#include "common/settings/item_values.h"
#include "common/settings/status_block.h"

#include <cstring>
#include <vector>

namespace {

constexpr unsigned kPageFonts = 1009, kDialogFonts = 4004;
constexpr unsigned kListDeviceFonts = Ctl::TTF_CHOICE_DEVICEFONT,
                   kListSubstitution = Ctl::TTF_CHOICE_TTF,
                   kButtonDefault = Ctl::TTF_BUTTON_DEFAULT;
constexpr unsigned kLabelFace = Ctl::TTF_SELECT_TTF, kLabelFaceDialog = Ctl::USER_TTF_SELECT_TTF;
constexpr int kNameChars = 32; // a printer font or face with its terminator

// Text of list item i into a line buffer (kModFontLineChars); false when there is none or it
// does not fit.
bool ItemText(HWND list, int i, WCHAR* line) {
    line[0] = 0;
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (length < 0 || length >= kModFontLineChars)
        return false;
    return SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line)) >=
           0;
}

// The printer font of a line (from its column on), in `name` (kNameChars).
const WCHAR* DeviceFontOf(const WCHAR* line, WCHAR* name) {
    name[0] = 0;
    if (lstrlenW(line) > kModFontDeviceColumn)
        lstrcpynW(name, line + kModFontDeviceColumn, kNameChars);
    return name;
}

// The face part of a line: its first 32 characters (the padded face), in `face` (33).
const WCHAR* FacePartOf(const WCHAR* line, WCHAR* face) {
    lstrcpynW(face, line, kNameChars + 1);
    return face;
}

// The face of a line without the blanks that pad it, in `face` (33).
const WCHAR* FaceOf(const WCHAR* line, WCHAR* face) {
    FacePartOf(line, face);
    for (int k = lstrlenW(face) - 1; k >= 0 && face[k] == W(' '); --k)
        face[k] = 0;
    return face;
}

// The printer's table can only be changed by a user who may change the printer: for any other
// user, and in the quality set's dialog, the printer fonts are greyed. Decided here, as the
// lists fill before the page marks its greyed controls.
bool DeviceFontsGreyed(SettingsContext* ctx, const OptionGroup* page) {
    return StateGetCallSrc(ctx) == 0 || (page && page->groupId == kDialogFonts) ||
           StateGetByte(ctx, Key::rdmNoPermission) == 1;
}

// The printer-font list selects the printer font of a substitution line (the first entry of
// that text); a greyed list scrolls it to its top, as it cannot be scrolled by the user.
void SelectDeviceFontOf(SettingsContext* ctx, OptionGroup* page, const WCHAR* line) {
    HWND devices = ModControlWindow(page, kListDeviceFonts);
    WCHAR name[kNameChars] = {};
    DeviceFontOf(line, name);
    const LRESULT count = devices ? SendMessageW(devices, LB_GETCOUNT, 0, 0) : 0;
    for (LRESULT i = 0; i < count; ++i) {
        WCHAR entry[kModFontLineChars] = {};
        if (ItemText(devices, static_cast<int>(i), entry) && lstrcmpW(entry, name) == 0) {
            SendMessageW(devices, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
            if (DeviceFontsGreyed(ctx, page) ||
                ModIsGreyed(ModControl(ctx, page, kListDeviceFonts)))
                SendMessageW(devices, LB_SETTOPINDEX, static_cast<WPARAM>(i), 0);
            return;
        }
    }
}

// The selected substitution line, in `line` (kModFontLineChars); false without one.
bool SelectedLine(OptionGroup* page, WCHAR* line) {
    HWND substitution = ModControlWindow(page, kListSubstitution);
    const LRESULT p = substitution ? SendMessageW(substitution, LB_GETCURSEL, 0, 0) : LB_ERR;
    return p != LB_ERR && ItemText(substitution, static_cast<int>(p), line);
}

void ShowFace(OptionGroup* page, const WCHAR* line) {
    WCHAR face[kNameChars + 1] = {};
    FaceOf(line, face);
    if (!page || !page->window)
        return;
    SetDlgItemTextW(page->window, kLabelFace, face);
    SetDlgItemTextW(page->window, kLabelFaceDialog, face);
}

int DeviceFontListMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                          UINT message, WPARAM wParam, LPARAM lParam) {
    HWND list = control->window;
    switch (message) {
    case WM_INITDIALOG: {
        if (!list)
            return 1;
        SendMessageW(list, WM_SETREDRAW, FALSE, 0);
        SendMessageW(list, LB_RESETCONTENT, 0, 0);
        const int count = ItemFontSubstCount(ctx);
        for (int n = 0; n < count; ++n) {
            WCHAR name[kNameChars] = {};
            ItemFontSubstName(ctx, n, name);
            if (name[0] != W('@'))
                SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        }
        SendMessageW(list, WM_SETREDRAW, TRUE, 0);
        // The list shows the printer font of the substitution line already chosen.
        WCHAR line[kModFontLineChars] = {};
        if (SelectedLine(page, line))
            SelectDeviceFontOf(ctx, page, line);
        InvalidateRect(list, nullptr, TRUE);
        return 1;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!item)
            return 0;
        WCHAR text[kModFontLineChars] = {};
        ItemText(item->hwndItem, static_cast<int>(item->itemID), text);
        text[kNameChars] = 0; // cut to 32 characters
        const bool greyed = ModIsGreyed(control);
        const bool selected = (item->itemState & ODS_SELECTED) != 0;
        ModDrawListItem(item, greyed, selected, text, item->rcItem.left);
        // A greyed list draws no highlight: the printer font of the chosen TrueType font is
        // framed instead, so that the user still sees which one prints in its place.
        if (greyed && selected && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
            const RECT& r = item->rcItem;
            const RECT sides[] = {{r.left, r.top, r.right, r.top + 1},
                                  {r.left, r.bottom - 1, r.right, r.bottom},
                                  {r.left, r.top, r.left + 1, r.bottom},
                                  {r.right - 1, r.top, r.right, r.bottom}};
            for (const RECT& side : sides)
                FillRect(item->hDC, &side, GetSysColorBrush(COLOR_GRAYTEXT));
        }
        return 1;
    }
    case WM_COMMAND: {
        if (HIWORD(wParam) != LBN_SELCHANGE)
            return 0;
        HWND substitution = ModControlWindow(page, kListSubstitution);
        const LRESULT line = substitution ? SendMessageW(substitution, LB_GETCURSEL, 0, 0) : LB_ERR;
        const LRESULT font = list ? SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
        if (line == LB_ERR || font == LB_ERR)
            return 1;
        WCHAR text[kModFontLineChars] = {};
        WCHAR name[kModFontLineChars] = {};
        if (!ItemText(substitution, static_cast<int>(line), text) ||
            !ItemText(list, static_cast<int>(font), name) || lstrlenW(text) < kModFontDeviceColumn)
            return 1;
        lstrcpynW(text + kModFontDeviceColumn, name, kNameChars);
        SendMessageW(substitution, LB_INSERTSTRING, static_cast<WPARAM>(line),
                     reinterpret_cast<LPARAM>(text));
        SendMessageW(substitution, LB_DELETESTRING, static_cast<WPARAM>(line + 1), 0);
        SendMessageW(substitution, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
        ModFontCollectPairs(ctx, substitution);
        ModMarkSheetChanged(page);
        return 1;
    }
    }
    return 0;
}

int SubstitutionListMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                            UINT message, WPARAM wParam, LPARAM lParam) {
    HWND list = control->window;
    HWND devices = ModControlWindow(page, kListDeviceFonts);
    switch (message) {
    case WM_INITDIALOG: {
        if (!list)
            return 1;
        SendMessageW(list, WM_SETREDRAW, FALSE, 0);
        SendMessageW(list, LB_RESETCONTENT, 0, 0);
        WCHAR line[kModFontLineChars] = {};
        ModFontEnumData data{ctx, control, line};
        HDC screen = GetDC(nullptr);
        EnumFontFamiliesW(screen, nullptr, ModFontEnumProc, reinterpret_cast<LPARAM>(&data));
        ReleaseDC(nullptr, screen);
        SendMessageW(list, WM_SETREDRAW, TRUE, 0);
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        ItemText(list, 0, line);
        ShowFace(page, line);
        // The printer-font list starts at its top with the first line's printer font chosen
        // (none when that font is not listed).
        if (devices) {
            SendMessageW(devices, LB_SETTOPINDEX, 0, 0);
            SendMessageW(devices, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            SelectDeviceFontOf(ctx, page, line);
        }
        InvalidateRect(list, nullptr, TRUE);
        return 1;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!item)
            return 0;
        WCHAR line[kModFontLineChars] = {};
        ItemText(item->hwndItem, static_cast<int>(item->itemID), line);
        WCHAR face[kNameChars + 1] = {};
        FacePartOf(line, face);
        const bool greyed = ModIsGreyed(control);
        const bool selected = (item->itemState & ODS_SELECTED) != 0;
        ModDrawListItem(item, greyed, selected, face, item->rcItem.left);
        if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
            const RECT& r = item->rcItem;
            const int middle = (r.left + r.right) / 2;
            WCHAR name[kNameChars] = {};
            DeviceFontOf(line, name);
            const int fore = greyed     ? COLOR_GRAYTEXT
                             : selected ? COLOR_HIGHLIGHTTEXT
                                        : COLOR_MENUTEXT;
            // On the row's own background: the selected row's font would be drawn white on
            // white.
            const int back = greyed ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
            const COLORREF old = SetTextColor(item->hDC, GetSysColor(fore));
            const COLORREF oldBack = SetBkColor(item->hDC, GetSysColor(back));
            SIZE extent{};
            GetTextExtentPoint32W(item->hDC, name, lstrlenW(name), &extent);
            TextOutW(item->hDC, middle, r.top + ((r.bottom - r.top) - extent.cy) / 2, name,
                     lstrlenW(name));
            SetTextColor(item->hDC, old);
            SetBkColor(item->hDC, oldBack);
            // The column rule and the row rule.
            const RECT column{middle - 1, r.top, middle, r.bottom};
            const RECT row{r.left, r.bottom - 1, r.right, r.bottom};
            FillRect(item->hDC, &column, GetSysColorBrush(COLOR_WINDOWTEXT));
            FillRect(item->hDC, &row, GetSysColorBrush(COLOR_WINDOWTEXT));
        }
        return 1;
    }
    case WM_COMMAND: {
        if (HIWORD(wParam) != LBN_SELCHANGE)
            return 0;
        const LRESULT p = list ? SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
        WCHAR line[kModFontLineChars] = {};
        if (p == LB_ERR || !ItemText(list, static_cast<int>(p), line))
            return 1;
        ShowFace(page, line);
        SelectDeviceFontOf(ctx, page, line);
        return 1;
    }
    }
    return 0;
}

} // namespace

void ModFontFormatLine(const WCHAR* face, const WCHAR* deviceFont, WCHAR* line) {
    int n = 0;
    for (; face && face[n] && n < kModFontFaceChars; ++n)
        line[n] = face[n];
    for (; n < kModFontFaceChars; ++n)
        line[n] = W(' ');
    line[n++] = W(' ');
    line[n++] = W('>');
    line[n++] = W(' ');
    lstrcpynW(line + n, deviceFont ? deviceFont : W(""), kNameChars);
}

int CALLBACK ModFontEnumProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD fontType,
                             LPARAM data) {
    auto* d = reinterpret_cast<ModFontEnumData*>(data);
    if (!font || !d || !CtlIsListedFace(font, fontType))
        return 1;
    if (d->listed)
        d->listed->emplace_back(font->lfFaceName);
    if (!d->control || !d->control->window)
        return 1;
    WCHAR face[kNameChars] = {};
    lstrcpynW(face, font->lfFaceName, kNameChars);
    HWND window = d->control->window;
    if (d->control->controlId == kListSubstitution) {
        WCHAR device[kNameChars] = {};
        ItemFontSubstFor(d->ctx, face, device);
        ModFontFormatLine(face, device, d->line);
        SendMessageW(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d->line));
        return 1;
    }
    const LRESULT at = SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face));
    if (at >= 0)
        SendMessageW(window, CB_SETITEMDATA, static_cast<WPARAM>(at), at);
    return 1;
}

namespace {

// Whether one of the list's lines shows `face`.
bool ListShowsFace(HWND list, LRESULT count, const WCHAR* face) {
    WCHAR line[kModFontLineChars] = {};
    WCHAR shown[kNameChars + 1] = {};
    for (LRESULT i = 0; i < count; ++i)
        if (ItemText(list, static_cast<int>(i), line) && !lstrcmpW(FaceOf(line, shown), face))
            return true;
    return false;
}

} // namespace

void ModFontCollectPairs(SettingsContext* ctx, HWND list) {
    const LRESULT count = list ? SendMessageW(list, LB_GETCOUNT, 0, 0) : LB_ERR;
    if (count == LB_ERR)
        return;
    WCHAR first[kNameChars] = {};
    ItemFontSubstName(ctx, 0, first);
    WCHAR line[kModFontLineChars] = {};
    WCHAR name[kNameChars] = {};
    int pairs = 0;
    for (LRESULT i = 0; i < count; ++i)
        if (ItemText(list, static_cast<int>(i), line) && lstrcmpW(DeviceFontOf(line, name), first))
            ++pairs;
    // The pairs of faces this machine lacks are not in the list; they stay in the table, or a
    // change to one line would drop them from every job.
    const auto oldCount = static_cast<int16_t>(ItemGetValue(ctx, Key::rdmFontTableNum, nullptr));
    const auto* old = reinterpret_cast<const FontSubstitutionRecord*>(
        ItemGetValue(ctx, Key::rdmFontTable, nullptr));
    std::vector<FontSubstitutionRecord> kept;
    for (int i = 0; old && i < oldCount; ++i) {
        WCHAR face[kNameChars + 1] = {};
        std::memcpy(face, old[i].trueTypeName, sizeof(old[i].trueTypeName));
        if (!ListShowsFace(list, count, face))
            kept.push_back(old[i]);
    }
    const int total = pairs + static_cast<int>(kept.size());
    // Room for one pair at least: an empty table is a table, while a null one would bring the
    // printer's stored pairs back.
    auto* table = static_cast<FontSubstitutionRecord*>(GlobalAlloc(
        GPTR, static_cast<SIZE_T>(total > 0 ? total : 1) * sizeof(FontSubstitutionRecord)));
    if (!table)
        return;
    int n = 0;
    for (LRESULT i = 0; i < count && n < pairs; ++i) {
        if (!ItemText(list, static_cast<int>(i), line) ||
            !lstrcmpW(DeviceFontOf(line, name), first))
            continue;
        WCHAR face[kNameChars + 1] = {};
        lstrcpynW(table[n].trueTypeName, FaceOf(line, face), kNameChars);
        lstrcpynW(table[n].deviceFontName, name, kNameChars);
        ++n;
    }
    for (const FontSubstitutionRecord& pair : kept)
        table[n++] = pair;
    ItemSetFontSubstTable(ctx, n, table);
}

int ModFontListMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control, UINT message,
                       WPARAM wParam, LPARAM lParam) {
    if (!control)
        return 0;
    if (message == WM_COMMAND && LOWORD(wParam) != control->controlId)
        return 0;
    switch (control->controlId) {
    case kListDeviceFonts:
        return DeviceFontListMessage(ctx, page, control, message, wParam, lParam);
    case kListSubstitution:
        return SubstitutionListMessage(ctx, page, control, message, wParam, lParam);
    case kButtonDefault:
        if (message != WM_COMMAND)
            return 0;
        ItemSetFontSubstTable(ctx, 0, nullptr);
        if (GroupMember* list = ModControl(ctx, page, kListSubstitution))
            PageBindControl(ctx, page, list);
        ModMarkSheetChanged(page);
        PageRefresh(ctx, page, 1);
        return 1;
    }
    return 0;
}

int ModFontOnNotify(SettingsContext* ctx, unsigned event, void* data, void*) {
    auto* q = static_cast<ModDisabledQuestion*>(data);
    if (event != kModEventControlState || !q || !q->control ||
        q->control->controlId != kListDeviceFonts)
        return 0;
    // Greyed, choosing a TrueType font shows its own printer font.
    if (DeviceFontsGreyed(ctx, q->page)) {
        ModSetGreyed(q->control, true);
        q->handled = 1;
    }
    return 1;
}

int ModFontOnDialogMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                           UINT message, WPARAM wParam, LPARAM lParam, void*) {
    const int pageId = page ? page->groupId : 0;
    if (pageId != kPageFonts && pageId != kDialogFonts)
        return 0;
    return ModFontListMessage(ctx, page, control, message, wParam, lParam);
}

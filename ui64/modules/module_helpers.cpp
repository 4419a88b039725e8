// Helpers the page modules share: controls of a page, the sheet's changed mark, the range
// labels of size fields and the owner drawing of a list item.
#include "ui64/modules/ui_modules.h"

#include "common/settings/units.h"
#include "common/storage/resource_strings.h"

GroupMember* ModControl(SettingsContext* ctx, OptionGroup* page, unsigned controlId) {
    return ctx ? ItemFindMemberByControlId(ctx, page, controlId) : nullptr;
}

HWND ModControlWindow(OptionGroup* page, unsigned controlId) {
    return page && page->window ? GetDlgItem(page->window, static_cast<int>(controlId)) : nullptr;
}

void ModMarkSheetChanged(OptionGroup* page) {
    // The parent of the page's window is the property sheet, which takes the page's handle in
    // wParam to know which page changed.
    if (page && page->window)
        SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window),
                     0);
}

namespace {
// The name of the user's unit of length.
WString UnitName(SettingsContext* ctx) {
    constexpr unsigned kMillimetres = 153, kInches = 154;
    WCHAR unit[17] = {};
    ResLoadString(ctx, ItemIsMetricUnit(ctx) ? kMillimetres : kInches, unit, 17, 0);
    return unit;
}

// Comparing with the shown text first spares the control a needless repaint when nothing changed.
void ShowText(HWND window, const WString& wanted) {
    WCHAR shown[kTextBufferChars] = {};
    GetWindowTextW(window, shown, kTextBufferChars);
    if (wanted != shown)
        SetWindowTextW(window, wanted.c_str());
}
} // namespace

void ModShowRangeLabel(SettingsContext* ctx, OptionGroup* page, unsigned label,
                       const WCHAR* range) {
    if (HWND window = ModControlWindow(page, label))
        ShowText(window, WString(range) + W(" ") + UnitName(ctx));
}

// Works on the caption as it is now shown, so repeated calls replace the unit instead of adding
// another. With mm as the unit name, "Width (inch):" loses its colon, is cut at index 5 to "Width"
// and becomes "Width (mm):".
void ModShowUnitInCaption(SettingsContext* ctx, OptionGroup* page, unsigned caption) {
    HWND window = ModControlWindow(page, caption);
    if (!window)
        return;
    WCHAR text[kTextBufferChars] = {};
    GetWindowTextW(window, text, kTextBufferChars);
    WString name = text;
    // The colon must come off first, because the unit is recognised by a closing bracket at the
    // very end.
    const bool colon = !name.empty() && name.back() == W(':');
    if (colon)
        name.pop_back();
    if (const size_t open = name.rfind(W(" (")); open != WString::npos && name.back() == W(')'))
        name.resize(open);
    ShowText(window, name + W(" (") + UnitName(ctx) + W(")") + (colon ? W(":") : W("")));
}

void ModDrawListItem(const DRAWITEMSTRUCT* item, bool greyed, bool highlighted, const WCHAR* text,
                     int left) {
    if (!item)
        return;
    HDC dc = item->hDC;
    const RECT& r = item->rcItem;
    // A change of focus alone skips the repaint and only touches the focus rectangle below.
    if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        // Greyed wins over highlighted, so a selected disabled item still looks disabled.
        const int back = greyed ? COLOR_BTNFACE : highlighted ? COLOR_HIGHLIGHT : COLOR_WINDOW;
        const int fore = greyed        ? COLOR_GRAYTEXT
                         : highlighted ? COLOR_HIGHLIGHTTEXT
                                       : COLOR_MENUTEXT;
        // The brush belongs to the system and must not be deleted.
        FillRect(dc, &r, GetSysColorBrush(back));
        const COLORREF oldText = SetTextColor(dc, GetSysColor(fore));
        const COLORREF oldBack = SetBkColor(dc, GetSysColor(back));
        SIZE extent{};
        const int length = text ? lstrlenW(text) : 0;
        GetTextExtentPoint32W(dc, text, length, &extent);
        // An item from 20 to 36 with text 12 high gives 20 + (16 - 12) / 2 = 22.
        const int y = r.top + ((r.bottom - r.top) - extent.cy) / 2;
        if (length)
            TextOutW(dc, left, y, text, length);
        SetTextColor(dc, oldText);
        SetBkColor(dc, oldBack);
    }
    // DrawFocusRect inverts pixels, so a second call on a lost focus erases the rectangle; after a
    // fill it has to be drawn anew.
    if ((item->itemAction & ODA_FOCUS) || (item->itemState & ODS_FOCUS))
        DrawFocusRect(dc, &r);
}

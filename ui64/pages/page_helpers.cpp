// Page helpers: re-binding the combos and lists that show one setting on several pages, and
// the tray captions that draw a tray's name, paper size, feed icon and media type.
#include "ui64/pages/controls_state.h"

#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/key_ids.h"
#include "common/rules/devmode_validate.h"
#include "common/settings/item_values.h"
#include "common/storage/resource_strings.h"
#include "common/storage/user_lists.h"
#include "ui64/framework/page_state.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Rows pair a page id with a control id. The {0, 0} row must stay last, because PageRebindControls
// stops at the first page id of 0 and has no other bound.
constexpr RebindRow kSourceCombos[] = {
    {1001, Ctl::PRESET_CHOICE_SOURCETRAY}, {1002, Ctl::PRESET_CHOICE_SOURCETRAY2}, {0, 0}};
constexpr RebindRow kPaperSizeCombos[] = {{1001, Ctl::PRESET_CHOICE_PAPERSIZE},
                                          {1001, Ctl::PRESET_CHOICE_PRINTSIZE},
                                          {1002, Ctl::PRESET_CHOICE_PAPERSIZE2},
                                          {1002, Ctl::BASIC_CHOICE_PRINTSIZE},
                                          {0, 0}};
constexpr RebindRow kOutputTrayCombos[] = {
    {1001, Ctl::PRESET_CHOICE_OUTPUT}, {1002, Ctl::BASIC_CHOICE_OUTPUT}, {0, 0}};
constexpr RebindRow kEditPictureLists[] = {
    {1003, Ctl::EDIT_CHOICE_NUP_TYPE}, {1003, Ctl::EDIT_CHOICE_DUPLEX_TYPE}, {0, 0}};
// The order matters here: PageRebindControls corrects a stale preset value in the first two rows,
// pages 1007 and 1001. A row inserted above them would take over that treatment.
constexpr RebindRow kPresetCombos[] = {{1007, Ctl::MAINTENANCE_ICONLIST},
                                       {1001, Ctl::PRESET_ICONLIST},
                                       {1002, Ctl::BASIC_CHOICE_PRESETNAME},
                                       {1002, Ctl::BASIC_EDIT_NAME},
                                       {1003, Ctl::EDIT_CHOICE_PRESETNAME},
                                       {1003, Ctl::EDIT_EDIT_NAME},
                                       {1004, Ctl::FINISH_CHOICE_PRESETNAME},
                                       {1004, Ctl::FINISH_EDIT_NAME},
                                       {4016, Ctl::MASTERPRINT_CHOICE_PRESETNAME},
                                       {4016, Ctl::MASTERPRINT_EDIT_NAME},
                                       {4030, Ctl::MASTERPRINT2_CHOICE_PRESETNAME},
                                       {4030, Ctl::MASTERPRINT2_EDIT_NAME},
                                       {1005, Ctl::OTHERS_CHOICE_PRESETNAME},
                                       {1005, Ctl::OTHERS_EDIT_NAME},
                                       {1042, Ctl::CVRMARK_CHOICE_PRESETNAME},
                                       {1042, Ctl::CVRMARK_EDIT_NAME},
                                       {0, 0}};
// Value of the first preset: subtracting it from a combo's value gives a zero-based index that can
// be compared with the preset count.
constexpr uint16_t kFirstFavourite = 119;

// Tray caption controls and their trays, in the order they are searched.
struct TrayRow {
    // A value of 0 ends the table for the loops that walk it, so new rows go above the last one.
    int16_t controlId;
    // Added to the first paper, media and orientation key to reach this tray's own settings.
    int16_t tray;
};
// Several rows may name the same tray, but a search by control takes the first match. The order
// also decides which caption is painted when PageDrawTrayCaptionOfControl gets no member.
constexpr TrayRow kTrayCaptions[] = {{Ctl::INIT_STATIC_TRAY1, 0},
                                     {Ctl::INIT_STATIC_TRAY2, 1},
                                     {Ctl::INIT_STATIC_TRAY3, 2},
                                     {Ctl::INIT_STATIC_MULTITRAY, 28},
                                     {Ctl::COVER_STATIC_TRAY1_COVER, 0},
                                     {Ctl::COVER_STATIC_TRAY2_COVER, 1},
                                     {2460, 2},
                                     {2461, 28},
                                     {Ctl::COVER_STATIC_TRAY1_NORMAL, 0},
                                     {Ctl::COVER_STATIC_TRAY2_NORMAL, 1},
                                     {2464, 2},
                                     {2465, 28},
                                     {Ctl::MARK_STATIC_TRAY1_MARK, 0},
                                     {Ctl::MARK_STATIC_TRAY2_MARK, 1},
                                     {2520, 2},
                                     {2521, 28},
                                     {Ctl::INIT_STATIC_TRAY4, 3},
                                     {Ctl::INIT_STATIC_LCTTRAY, 25},
                                     {Ctl::INIT_STATIC_MANUALTRAY, 27},
                                     {2541, 3},
                                     {2542, 25},
                                     {2543, 27},
                                     {2544, 3},
                                     {2545, 25},
                                     {2546, 27},
                                     {2547, 3},
                                     {2548, 25},
                                     {2549, 27},
                                     {Ctl::INIT_STATIC_TRAY5, 25},
                                     {2567, 25},
                                     {2568, 25},
                                     {2569, 25},
                                     {Ctl::INIT_STATIC_NTRAY5, 4},
                                     {2768, 4},
                                     {2717, 4},
                                     {2809, 29},
                                     {2718, 4},
                                     {2810, 29},
                                     {Ctl::CHAPTER_STATIC_TRAY1_COVER, 0},
                                     {Ctl::CHAPTER_STATIC_TRAY2_COVER, 1},
                                     {2783, 2},
                                     {2786, 3},
                                     {2787, 25},
                                     {2784, 25},
                                     {2788, 27},
                                     {2785, 28},
                                     {2720, 4},
                                     {2812, 29},
                                     {Ctl::BACKCOVER_STATIC_TRAY1_BACKCOVER, 0},
                                     {Ctl::BACKCOVER_STATIC_TRAY2_BACKCOVER, 1},
                                     {2761, 2},
                                     {2764, 3},
                                     {2765, 25},
                                     {2762, 25},
                                     {2766, 27},
                                     {2763, 28},
                                     {2719, 4},
                                     {2811, 29},
                                     {0, 0}};
// The captions of the reversed back cover dialog, which the chapter module paints with the tray
// of their value: they line up with the others of their page all the same.
constexpr unsigned kReversedCoverCaptions[] = {2847, 2848};
// This tray shows its name and paper but neither feed icon nor media, as both are drawn under the
// same test.
constexpr int kNoIconTray = 29;
// First of two neighbouring icons; the drawing code adds 0 or 1 according to feed direction and
// tray orientation.
constexpr uint16_t kFeedIcon = 6193;
constexpr uint16_t kAfterNameString = 854;

// The buffer starts zeroed, so a load that writes nothing gives an empty string.
WString Text(SettingsContext* ctx, unsigned id) {
    WCHAR text[kTextBufferChars] = {};
    ResLoadString(ctx, id, text, kTextBufferChars, 1);
    return text;
}

// The display text of a key's value mapped through the item of a control anywhere in the
// context.
WString MappedText(SettingsContext* ctx, unsigned key, unsigned controlId) {
    // The null group makes this a search across the pages, so the control that supplies the
    // mapping need not be on the page being painted.
    const GroupMember* control = ItemFindMemberByControlId(ctx, nullptr, controlId);
    SettingItem* item = nullptr;
    const uint64_t stored = ItemGetValue(ctx, key, &item);
    // If the control or its item is missing, the stored value itself serves as the string id.
    const uint64_t option =
        control && control->item ? ItemMapToOption(ctx, control->item, stored) : stored;
    return Text(ctx, static_cast<unsigned>(option));
}

// Measures with the font selected in the DC at that moment, so the page font has to be selected
// first. The zeroed size makes a failed measurement count as no width.
SIZE Extent(HDC dc, const WString& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

// The name a tray caption starts with: on page 1010 the control's own text, elsewhere the
// string of the member's value, followed by ": " unless only the name is shown.
WString CaptionName(SettingsContext* ctx, const OptionGroup* group, GroupMember* m, int style) {
    // Page 1010 ignores the style and adds no suffix; the window text is used exactly as it
    // stands.
    if (group && group->groupId == 1010) {
        WCHAR own[kTextBufferChars] = {};
        GetWindowTextW(m->window, own, kTextBufferChars);
        return own;
    }
    // The member's value is itself a string id, so it is loaded without any mapping.
    WString name = Text(ctx, static_cast<unsigned>(ItemMemberValue(ctx, m)));
    if (style != 2)
        name += Text(ctx, kAfterNameString);
    return name;
}

// Where the paper of a caption starts, from the control's left edge: after the widest name of
// the page's shown captions that share that edge, so that the names and the papers of captions
// stacked on a page form two columns.
LONG PaperColumn(SettingsContext* ctx, OptionGroup* group, GroupMember* m, HDC dc, int style) {
    // Two captions at the same left edge with names 40 and 62 pixels wide both get 62, whichever
    // is painted. The DC must already hold the page font, or the widths would not fit the drawn
    // text.
    RECT own{};
    GetWindowRect(m->window, &own);
    // Starting from the caption's own name keeps the paper clear of it even when no other caption
    // counts. Without a page there is nothing to line up with, and this width is the result.
    LONG column = Extent(dc, CaptionName(ctx, group, m, style)).cx;
    if (!group)
        return column;
    std::vector<unsigned> ids(std::begin(kReversedCoverCaptions), std::end(kReversedCoverCaptions));
    for (const TrayRow* r = kTrayCaptions; r->controlId; ++r)
        ids.push_back(static_cast<unsigned>(r->controlId));
    for (const unsigned id : ids) {
        GroupMember* other = ItemFindMemberByControlId(ctx, group, id);
        // Absent, excluded or hidden captions are passed over, so a long name that the user cannot
        // see does not push the papers to the right.
        if (!other || other == m || !other->window || CtlExcluded(other) ||
            !IsWindowVisible(other->window))
            continue;
        RECT box{};
        GetWindowRect(other->window, &box);
        // Both rectangles are in screen coordinates, so the edges compare directly. Captions with
        // another left edge form a column of their own and do not widen this one.
        if (box.left != own.left)
            continue;
        column = std::max(column, Extent(dc, CaptionName(ctx, group, other, style)).cx);
    }
    return column;
}

// Text outside the rectangle is cut off, since DT_NOCLIP is not passed. Callers limit a piece of
// the caption through the rectangle and add ellipsis or prefix handling through extra.
void DrawClipped(HDC dc, const RECT& r, const WString& text, UINT extra) {
    RECT box = r;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | extra);
}

} // namespace

// Binds the listed controls again on pages that currently have a window; other rows are skipped
// without ending the walk. A null context does nothing.
void PageRebindControls(SettingsContext* ctx, const RebindRow* rows) {
    for (const RebindRow* r = rows; ctx && r->pageId; ++r) {
        OptionGroup* page = ItemFindGroup(ctx, r->pageId);
        if (!page || !page->window)
            continue;
        GroupMember* m = ItemFindMemberByControlId(ctx, page, r->controlId);
        if (!m)
            continue;
        // With 3 presets the valid values are 119 to 121; 122 gives index 3, which is not below
        // the count, so it falls back to 119. The subtraction is signed, so values under 119 turn
        // negative and stay as they are. This comes before the bind, so the control is bound after
        // its value is corrected.
        if (r < rows + 2 && rows == kPresetCombos && m->item) {
            const int count = ListGetPresetCount(ctx);
            if (static_cast<int64_t>(ItemMemberValue(ctx, m)) - kFirstFavourite >= count)
                ItemMemberSetValue(ctx, m, kFirstFavourite);
        }
        PageBindControl(ctx, page, m);
    }
}

void PageRebindSourceCombos(SettingsContext* ctx) {
    PageRebindControls(ctx, kSourceCombos);
}
void PageRebindPaperSizeCombos(SettingsContext* ctx) {
    PageRebindControls(ctx, kPaperSizeCombos);
}
void PageRebindOutputTrayCombos(SettingsContext* ctx) {
    PageRebindControls(ctx, kOutputTrayCombos);
}
void PageRebindEditPictureLists(SettingsContext* ctx) {
    PageRebindControls(ctx, kEditPictureLists);
}
// Must pass kPresetCombos itself: PageRebindControls recognises the table by its address, and a
// copy would lose the check for stale preset values.
void PageRebindPresetCombos(SettingsContext* ctx) {
    PageRebindControls(ctx, kPresetCombos);
}

// A watermark id of -1 leaves the combo and its entries untouched.
void PageRebindWatermarkCombo(SettingsContext* ctx) {
    if (!ctx || DmGetWatermarkId(ctx) == -1)
        return;
    OptionGroup* page = ItemFindGroup(ctx, 1003);
    GroupMember* combo =
        page ? ItemFindMemberByControlId(ctx, page, Ctl::EDIT_CHOICE_STAMP_TYPE) : nullptr;
    // A missing page also leaves combo null, so the test stops before page->window is read.
    if (!combo || !combo->window || !page->window)
        return;
    // Clears the entries and the selection before the bind, so no old watermark entry can remain
    // in the list.
    SendMessageW(combo->window, CB_RESETCONTENT, 0, 0);
    PageBindControl(ctx, page, combo);
}

// Style 0 draws name, paper, feed icon and media, style 1 leaves out the media, and style 2 draws
// the name alone. The result is 1 when the message was handled and 0 when the caller should go on
// with it.
int PageDrawTrayCaption(SettingsContext* ctx, OptionGroup* group, GroupMember* m, UINT message,
                        int tray, int style) {
    if (!m || !m->window)
        return 0;
    // Nothing is erased here: the paint code fills the background itself, so the erase request is
    // turned into a posted paint and reported as handled.
    if (message == WM_ERASEBKGND) {
        PostMessageW(m->window, WM_PAINT, 0, 0);
        return 1;
    }
    if (message != WM_PAINT)
        return 0;
    PAINTSTRUCT ps{};
    // Drawing uses the DC from GfxGetClippedDC rather than this one. The BeginPaint and EndPaint
    // pair is still needed to validate the update region, otherwise Windows would keep sending
    // WM_PAINT.
    BeginPaint(m->window, &ps);
    HDC dc = GfxGetClippedDC(ctx, m->window);
    // Even with nothing to draw on, EndPaint has to match the BeginPaint above.
    if (!dc) {
        EndPaint(m->window, &ps);
        return 1;
    }
    const COLORREF oldText =
        SetTextColor(dc, GetSysColor(CtlDisabled(m) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    // Selected before any text is measured, because column, icon size and paper width all depend
    // on the font. It stays null when the page reports no font, and then nothing is restored at
    // the end.
    HGDIOBJ oldFont = nullptr;
    if (group && group->window)
        if (auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(group->window, WM_GETFONT, 0, 0)))
            oldFont = SelectObject(dc, font);
    RECT client{};
    GetClientRect(m->window, &client);
    // Replaces the erase that was suppressed above; without it the previous caption would show
    // through.
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    const COLORREF oldBack = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    const WString name = CaptionName(ctx, group, m, style);
    DrawClipped(dc, client, name, 0);
    RECT rest = client;
    // The paper column keeps a space's width from the longest name, so that the two never touch.
    rest.left += style == 2 ? Extent(dc, name).cx
                            : PaperColumn(ctx, group, m, dc, style) + Extent(dc, W(" ")).cx;
    // A name wider than the control would otherwise put the left edge beyond the right one and
    // invert the rectangle.
    rest.left = std::min(rest.left, rest.right);
    // The height of a text line, not the width of the letter: the icon is a square as tall as the
    // text.
    const int iconWidth = Extent(dc, W("X")).cy;
    // Paper values are mapped through this control's item, so without the control the caption ends
    // after the name, as it does in style 2.
    if (style != 2 && ItemFindMemberByControlId(ctx, nullptr, Ctl::OPTION_CHOICE_PAPERSIZE)) {
        // The tray number is an offset from the first key, so the media keys, like the paper and
        // orientation keys, must stay in tray order.
        const WString media =
            W("/") + MappedText(ctx, Key::rdmTray1Media + static_cast<unsigned>(tray),
                                Ctl::OPTION_CHOICE_PAPERMEDIA);
        // Room for icon and media is set aside first, so a long paper name is shortened before
        // they are. With 200 pixels left, an icon of 16 and media of 60, the paper gets at most
        // 124; in style 1 it gets 184.
        int reserve = tray != kNoIconTray ? iconWidth : 0;
        if (style == 0 && tray != kNoIconTray)
            reserve += Extent(dc, media).cx;
        const WString paper = MappedText(ctx, Key::rdmTray1Paper + static_cast<unsigned>(tray),
                                         Ctl::OPTION_CHOICE_PAPERSIZE);
        const LONG free = rest.right - rest.left - reserve;
        // A short paper name takes its own width, so the icon follows it directly. If the reserve
        // exceeds the space left, the width becomes 0 instead of negative.
        const LONG paperWidth = std::min<LONG>(Extent(dc, paper).cx, std::max<LONG>(free, 0));
        RECT paperBox{rest.left, rest.top, rest.left + paperWidth, rest.bottom};
        DrawClipped(dc, paperBox, paper, DT_END_ELLIPSIS | DT_NOPREFIX);
        rest.left = paperBox.right;
        if (tray != kNoIconTray) {
            const bool feed = ItemGetValue(ctx, Key::rdmMachineTypeFeed, nullptr) == 1;
            const bool turned =
                ItemGetValue(ctx, Key::rdmTrayOrient0 + static_cast<unsigned>(tray), nullptr) != 0;
            // With feed set, an unturned tray gives 6193 and a turned one 6194. Without feed it is
            // reversed: unturned gives 6194, turned 6193.
            const uint16_t icon = kFeedIcon + ((turned == feed) ? 1 : 0);
            if (HICON h = LoadIconW(ResLoadUiDll(ctx), MAKEINTRESOURCEW(icon))) {
                DrawIconEx(dc, rest.left, rest.top, h, iconWidth, iconWidth, 0, nullptr, 0);
                DestroyIcon(h);
            }
            // Advances even if the icon could not be loaded, so the media text keeps its place.
            rest.left += iconWidth;
            if (style == 0)
                DrawClipped(dc, rest, media, 0);
        }
    }
    // Colours and font go back to their earlier state before the DC is released, so later users of
    // the same DC do not inherit them.
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
    if (oldFont)
        SelectObject(dc, oldFont);
    GfxReleaseDC(ctx, m->window, dc);
    EndPaint(m->window, &ps);
    return 1;
}

int PageDrawTrayCaptionFull(SettingsContext* ctx, OptionGroup* group, GroupMember* member,
                            UINT message, int tray) {
    return PageDrawTrayCaption(ctx, group, member, message, tray, 0);
}
int PageDrawTrayCaptionSize(SettingsContext* ctx, OptionGroup* group, GroupMember* member,
                            UINT message, int tray) {
    return PageDrawTrayCaption(ctx, group, member, message, tray, 1);
}
// The tray number has no effect on the drawing in this style, since the part that reads the tray's
// settings is skipped.
int PageDrawTrayCaptionName(SettingsContext* ctx, OptionGroup* group, GroupMember* member,
                            UINT message, int tray) {
    return PageDrawTrayCaption(ctx, group, member, message, tray, 2);
}

// Without a member, an erase message paints the first caption in table order that is found, and
// other messages are refused. With a member, its control id selects the tray.
int PageDrawTrayCaptionOfControl(SettingsContext* ctx, OptionGroup* group, GroupMember* member,
                                 UINT message) {
    if (!member) {
        if (message != WM_ERASEBKGND)
            return 0;
        for (const TrayRow* r = kTrayCaptions; r->controlId; ++r) {
            GroupMember* m =
                ItemFindMemberByControlId(ctx, group, static_cast<unsigned>(r->controlId));
            if (m) {
                // An excluded caption ends the search with 0; later rows are not tried in its
                // place.
                if (CtlExcluded(m))
                    return 0;
                // Passes WM_PAINT in place of the erase message, so the caption is drawn at once
                // rather than through a posted message.
                return PageDrawTrayCaption(ctx, group, m, WM_PAINT, r->tray, 0);
            }
        }
        return 0;
    }
    if (CtlExcluded(member))
        return 0;
    // The id is narrowed to the table's 16-bit type so that both sides compare alike. A control
    // without a row returns 0 and is left unpainted here.
    for (const TrayRow* r = kTrayCaptions; r->controlId; ++r)
        if (r->controlId == static_cast<int16_t>(member->controlId))
            return PageDrawTrayCaption(ctx, group, member, message, r->tray, 0);
    return 0;
}

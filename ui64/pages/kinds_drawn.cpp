// The owner-drawn kinds: lists and combos that draw their entries (pictures, value icons, a
// greyed look for disabled options), the check list whose rows switch keys of their own, the
// favourites list, action buttons with framed captions, icon pictures, and the step buttons
// that move linked numeric controls.
#include "ui64/pages/controls_state.h"
#include "ui64/pages/ui_drawing.h"

#include "common/catalogue/key_ids.h"
#include "common/description/desc_image.h"
#include "common/rules/cond_eval.h"
#include "common/settings/context_state.h"
#include "common/settings/item_values.h"
#include "common/storage/resource_strings.h"
#include "common/storage/user_lists.h"
#include "ui64/framework/page_state.h"
#include "ui64/framework/preset_list.h"
#include "ui64/modules/ui_modules.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// Marks a list whose item data are picture ids; CtlOwnerListMessage falls back to the entry's text
// where the libraries hold no such picture.
constexpr uint32_t kFlagPictureEntries = 0x8000000u;
constexpr uint16_t kIconOn = 7003, kIconOff = 7001, kIconOnGrey = 7004, kIconOffGrey = 7002;

// Laid over the type 4 option list by a cast, so the order and widths of the fields must stay:
// noteFlag lies at byte 4 and bitmap at byte 8.
struct ListInfo {
    uint16_t type;
    uint16_t unused;
    uint32_t noteFlag;
    uint16_t bitmap;
};

// Laid over the type 9 option list in the same way, with separator at byte 8. first and second are
// string ids, and a separator other than 0 asks for a line between the two texts.
struct TwoPartCaption {
    uint16_t type;
    uint16_t first;
    uint16_t second;
    uint16_t pad;
    uint32_t separator;
};

// Draws an icon or, failing that, a bitmap of the resource libraries over what is there.
void DrawPicture(SettingsContext* ctx, HDC dc, int id, const RECT& r) {
    HMODULE library = ResLoadUiDll(ctx);
    // The icon is stretched to the rectangle, so a caller who wants it undistorted passes a
    // square.
    if (HICON icon = LoadIconW(library, MAKEINTRESOURCEW(id))) {
        DrawIconEx(dc, r.left, r.top, icon, r.right - r.left, r.bottom - r.top, 0, nullptr, 0);
        DestroyIcon(icon);
        return;
    }
    GfxDrawThemedPicture(ctx, nullptr, nullptr, dc, &r, 0, 0, MAKEINTRESOURCEW(id),
                         kGfxKeepBackground, 1);
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// Greys a picture drawn in a greyed list: its dark lines and colours turn light grey and its
// white the list's face colour, as a greyed control's picture looks.
void Wash(HDC dc, const RECT& r, COLORREF face) {
    constexpr DWORD kPatternOrDest = 0x00FA0089, kPatternAndDest = 0x00A000C9;
    constexpr COLORREF kLightGrey = 0xC0C0C0;
    const struct {
        COLORREF colour;
        DWORD rop;
    } passes[] = {{kLightGrey, kPatternOrDest}, {face, kPatternAndDest}};
    // First OR with light grey, then AND with the face. With a face of F0F0F0, black becomes
    // C0C0C0 and stays so, white becomes F0F0F0, and pure red goes through FFC0C0 to F0C0C0, a
    // pale tint.
    for (const auto& pass : passes) {
        HBRUSH brush = CreateSolidBrush(pass.colour);
        // PatBlt paints with the selected brush, which must be deselected again before it can be
        // deleted.
        HGDIOBJ before = SelectObject(dc, brush);
        PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, pass.rop);
        SelectObject(dc, before);
        DeleteObject(brush);
    }
}

// DrawFocusRect inverts pixels, so drawing the same rectangle twice removes it. ODA_FOCUS
// therefore serves both gaining and losing the focus on an entry left standing, while the state
// serves an entry whose rectangle has just been painted over.
void FocusIfAsked(HDC dc, const DRAWITEMSTRUCT* di) {
    if ((di->itemAction & ODA_FOCUS) || (di->itemState & ODS_FOCUS))
        DrawFocusRect(dc, &di->rcItem);
}

// A change of focus alone does not repaint the entry, which leaves the old focus rectangle there
// for FocusIfAsked to invert away.
bool DrawsEntry(const DRAWITEMSTRUCT* di) {
    return (di->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0;
}

// A control without a description node has no conditions to test, so its options count as enabled.
bool OptionDisabled(SettingsContext* ctx, const GroupMember* m, uint64_t value) {
    const auto* node = static_cast<const DescItemNode*>(m->node);
    return node && CondIsOptionDisabled(node, static_cast<unsigned>(value), ctx);
}

// The text and picture of a disabled option with a note: grey text one item-height in, the
// note's picture in the square at the left.
bool DrawNotedOption(SettingsContext* ctx, const GroupMember* m, HDC dc, const RECT& r,
                     const WString& text, uint64_t value) {
    const auto* info = static_cast<const ListInfo*>(CtlOptionListOfType(m, 4));
    // Declines before anything is drawn or any colour changed, so on false the caller can draw the
    // entry in its usual way.
    if (!info || !info->noteFlag || !info->bitmap || !OptionDisabled(ctx, m, value))
        return false;
    const int h = r.bottom - r.top;
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    RECT t{r.left + h, r.top, r.right, r.bottom};
    // ETO_OPAQUE fills the text's rectangle with the device context's background colour, so
    // callers set that to the entry's colour first. In a row 16 high starting at x 0 the text
    // begins at 16, and the square before it is left to the picture.
    ExtTextOutW(dc, t.left, t.top, ETO_CLIPPED | ETO_OPAQUE, &t, text.c_str(),
                static_cast<UINT>(text.size()), nullptr);
    DrawPicture(ctx, dc, info->bitmap, RECT{r.left, r.top, r.left + h, r.bottom});
    return true;
}

// The message pair makes it serve lists and combos alike. A bad index or a text of
// kTextBufferChars or more gives an empty string, not a shortened one.
WString EntryText(HWND window, UINT lenMessage, UINT textMessage, UINT item) {
    const LRESULT len = SendMessageW(window, lenMessage, item, 0);
    if (len < 0 || len >= kTextBufferChars)
        return W("");
    // The control also writes a terminating null, so the buffer has one character more than the
    // text and is cut back afterwards.
    WString text(static_cast<size_t>(len) + 1, W('\0'));
    SendMessageW(window, textMessage, item, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(len));
    return text;
}

// The result only says that the message was answered; the brush itself travels in the page's
// DWLP_MSGRESULT. Both brushes belong to the system and are not to be deleted.
int ColourAnswer(SettingsContext*, OptionGroup* group, GroupMember* m) {
    if (!group || !group->window)
        return 0;
    const HBRUSH brush = CtlDisabled(m) ? GetSysColorBrush(COLOR_BTNFACE)
                                        : reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    SetWindowLongPtrW(group->window, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(brush));
    return 1;
}

} // namespace

// Looks in the same library as DrawPicture and for the same two sorts of resource, without loading
// either, so a caller can choose text before anything is drawn.
bool CtlHasPicture(SettingsContext* ctx, int id) {
    HMODULE library = ResLoadUiDll(ctx);
    return library && (FindResourceW(library, MAKEINTRESOURCEW(id), RT_GROUP_ICON) ||
                       FindResourceW(library, MAKEINTRESOURCEW(id), RT_BITMAP));
}

// Answers 0 for messages that concern another control or that it does not handle, and 1 once a
// draw request for this list has been dealt with, even if no entry was drawn.
int CtlOwnerListMessage(SettingsContext* ctx, OptionGroup* group, GroupMember* m, UINT message,
                        WPARAM, LPARAM lParam) {
    if (message == WM_CTLCOLORLISTBOX)
        return reinterpret_cast<HWND>(lParam) == m->window ? ColourAnswer(ctx, group, m) : 0;
    if (message != WM_DRAWITEM)
        return 0;
    const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (!di || di->CtlID != m->controlId)
        return 0;
    HDC dc = di->hDC;
    // An entry with item data 0 is left unpainted, though its focus rectangle is still drawn
    // below.
    if (DrawsEntry(di) && di->itemData != 0) {
        // Disabled comes before selected, so a greyed list shows no highlighted entry.
        const int background = CtlDisabled(m)                   ? COLOR_BTNFACE
                               : (di->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT
                                                                : COLOR_WINDOW;
        const COLORREF back = GetSysColor(background);
        Fill(dc, di->rcItem, back);
        PageControlState* state = UiControls(ctx);
        if ((m->flags & kFlagPictureEntries) &&
            CtlHasPicture(ctx, static_cast<int>(di->itemData))) {
            // pictureBackground is shared by the page's pictures. It holds the entry's colour for
            // this one drawing and is put back, or later pictures would take over a list entry's
            // colour.
            const COLORREF saved = state->pictureBackground;
            state->pictureBackground = back;
            DrawPicture(ctx, dc, static_cast<int>(di->itemData), di->rcItem);
            state->pictureBackground = saved;
            if (CtlDisabled(m))
                Wash(dc, di->rcItem, back);
        } else {
            const COLORREF oldBack = SetBkColor(dc, back);
            const WString text = EntryText(di->hwndItem, LB_GETTEXTLEN, LB_GETTEXT, di->itemID);
            // Relies on the background colour set just above, which fills the area behind a noted
            // option's text.
            if (!DrawNotedOption(ctx, m, dc, di->rcItem, text, di->itemData)) {
                SetTextColor(dc, GetSysColor(CtlDisabled(m)                   ? COLOR_GRAYTEXT
                                             : (di->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHTTEXT
                                                                              : COLOR_MENUTEXT));
                TextOutW(dc, di->rcItem.left, di->rcItem.top, text.c_str(),
                         static_cast<int>(text.size()));
            }
            SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
            SetBkColor(dc, oldBack);
        }
    }
    FocusIfAsked(dc, di);
    return 1;
}

// Draws the rows from the settings and switches a row's key on a space or a released mouse button.
// The list itself holds no check marks, so what a row shows is read from its key at each drawing.
int CtlCheckListMessage(SettingsContext* ctx, OptionGroup* group, GroupMember* m, UINT message,
                        WPARAM wParam, LPARAM lParam) {
    // The rows' keys: a count, then one 16-bit key id per row; a row beyond the count (or
    // beyond the list's entries) switches nothing.
    const auto* record = static_cast<const uint16_t*>(m->optionList);
    const uint16_t* keys = record ? record + 1 : nullptr;
    const LRESULT entries = m->window ? SendMessageW(m->window, LB_GETCOUNT, 0, 0) : 0;
    // The smaller count limits both drawing and switching: 4 keys with 3 entries give 3 rows, and
    // a list without a record has none.
    const LRESULT rows = record ? std::min<LRESULT>(record[0], entries) : 0;
    if (message == WM_CTLCOLORLISTBOX)
        return reinterpret_cast<HWND>(lParam) == m->window ? ColourAnswer(ctx, group, m) : 0;
    if (message == WM_DRAWITEM) {
        const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!di || di->CtlID != m->controlId)
            return 0;
        HDC dc = di->hDC;
        if (DrawsEntry(di) && di->itemData != 0 && keys &&
            static_cast<LRESULT>(di->itemID) < rows) {
            const bool on = ItemGetOptionById(ctx, keys[di->itemID], nullptr) != 0;
            // A row is grey when the whole control is disabled or when its own option is; it still
            // shows whether its key is on.
            const bool grey = CtlDisabled(m) || OptionDisabled(ctx, m, di->itemData);
            const COLORREF back = GetSysColor(grey ? COLOR_BTNFACE : COLOR_WINDOW);
            Fill(dc, di->rcItem, back);
            const COLORREF oldBack = SetBkColor(dc, back);
            SetTextColor(dc, GetSysColor(grey ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
            WCHAR text[kTextBufferChars] = {};
            ResLoadString(ctx, static_cast<unsigned>(di->itemData), text, kTextBufferChars, 1);
            SIZE size{};
            GfxTextExtent(dc, nullptr, &size);
            RECT t = di->rcItem;
            // Leaves room for the state icon in proportion to the font: a text height of 13 starts
            // the text 26 pixels in.
            t.left += 2 * size.cy;
            ExtTextOutW(dc, t.left, t.top, ETO_CLIPPED | ETO_OPAQUE, &t, text,
                        static_cast<UINT>(WString(text).size()), nullptr);
            // The state icons hold a box of a row's height at their top left and are clear
            // elsewhere: drawn at their own size, not shrunk into the row.
            const uint16_t state =
                grey ? (on ? kIconOnGrey : kIconOffGrey) : (on ? kIconOn : kIconOff);
            if (HICON icon = LoadIconW(ResLoadUiDll(ctx), MAKEINTRESOURCEW(state)))
                DrawIcon(dc, di->rcItem.left, di->rcItem.top, icon);
            SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
            SetBkColor(dc, oldBack);
        }
        FocusIfAsked(dc, di);
        return 1;
    }
    if ((message == WM_CHAR && wParam == W(' ')) || message == WM_LBUTTONUP) {
        // Pressing the button has already moved the selection, so on its release the current row
        // is the one clicked.
        const LRESULT at = m->window ? SendMessageW(m->window, LB_GETCURSEL, 0, 0) : -1;
        if (at >= 0 && at < rows && keys && !CtlDisabled(m)) {
            const unsigned key = keys[at];
            // Any value other than 0 counts as on and goes to 0; 0 goes to 1.
            ItemSetOptionById(ctx, key, ItemGetOptionById(ctx, key, nullptr) ? 0 : 1);
            // Repaints the whole list, so rows that depend on the switched key follow it too. No
            // erasing is needed, as a drawn row fills its own background.
            InvalidateRect(m->window, nullptr, FALSE);
        }
        // The page's parent is the property sheet, which marks the page as changed and enables its
        // Apply button.
        if (group && group->window)
            SendMessageW(GetParent(group->window), PSM_CHANGED,
                         reinterpret_cast<WPARAM>(group->window), 0);
        return 0;
    }
    return 0;
}

int CtlDrawnComboDrawItem(SettingsContext* ctx, OptionGroup* group, GroupMember* m, UINT message,
                          WPARAM, LPARAM lParam) {
    if (message != WM_DRAWITEM)
        return 0;
    const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // Unlike the lists, a combo entry whose focus alone changes is not handled here.
    if (!di || di->CtlID != m->controlId || !DrawsEntry(di))
        return 0;
    HDC dc = di->hDC;
    const bool selected = (di->itemState & ODS_SELECTED) != 0;
    const int background = CtlDisabled(m) ? COLOR_BTNFACE
                           : selected     ? COLOR_HIGHLIGHT
                                          : COLOR_WINDOW;
    // In an open list the highlight moves from entry to entry, so drawing the selected one is the
    // moment to arm its popup. The index goes along as the key, and redrawing the same entry does
    // not restart the delay.
    if (!CtlDisabled(m) && selected && m->window && group && group->window &&
        SendMessageW(m->window, CB_GETDROPPEDSTATE, 0, 0)) {
        RECT w{};
        GetWindowRect(m->window, &w);
        // The entry's top is relative to the list, which opens at the combo's lower edge: with
        // that edge at 300 on the screen and the entry at 32, the popup goes to y 332, level with
        // its entry.
        POINT at{w.right, di->rcItem.top + w.bottom};
        ScreenToClient(group->window, &at);
        PageShowPopup(ctx, m, group->window, at.x, at.y, static_cast<int>(di->itemID));
    }
    const COLORREF back = GetSysColor(background);
    Fill(dc, di->rcItem, back);
    const COLORREF oldBack = SetBkColor(dc, back);
    // An empty combo asks for item -1 to be drawn; it gets a background but no text.
    const WString text = static_cast<int>(di->itemID) >= 0
                             ? EntryText(di->hwndItem, CB_GETLBTEXTLEN, CB_GETLBTEXT, di->itemID)
                             : W("");
    if (!DrawNotedOption(ctx, m, dc, di->rcItem, text, di->itemData)) {
        const uint16_t icon = UiValueIconOf(m, static_cast<uint16_t>(di->itemData));
        SetTextColor(dc, GetSysColor(CtlDisabled(m) ? COLOR_GRAYTEXT
                                     : selected     ? COLOR_HIGHLIGHTTEXT
                                                    : COLOR_MENUTEXT));
        const int h = di->rcItem.bottom - di->rcItem.top;
        // The text moves in by one row height only where the value has an icon, so in a row 18
        // high it starts at 18 with an icon and at 0 without.
        const int left = di->rcItem.left + (icon ? h : 0);
        TextOutW(dc, left, di->rcItem.top, text.c_str(), static_cast<int>(text.size()));
        if (icon)
            DrawPicture(
                ctx, dc, icon,
                RECT{di->rcItem.left, di->rcItem.top, di->rcItem.left + h, di->rcItem.bottom});
    }
    SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
    SetBkColor(dc, oldBack);
    FocusIfAsked(dc, di);
    return 1;
}

int CtlButtonDrawItem(SettingsContext* ctx, OptionGroup* group, GroupMember* m, UINT message,
                      WPARAM, LPARAM lParam) {
    if (message == WM_MEASUREITEM) {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        RECT r{};
        if (!mi || !m->window || !GetClientRect(m->window, &r))
            return 0;
        // The button is drawn over its whole client area, so that is the size reported.
        mi->itemWidth = static_cast<UINT>(r.right);
        mi->itemHeight = static_cast<UINT>(r.bottom);
        return 1;
    }
    if (message != WM_DRAWITEM)
        return 0;
    const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (!di || di->CtlID != m->controlId)
        return 0;
    if (!(di->itemAction & (ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS)))
        return 1;
    HDC dc = di->hDC;
    const bool focused = (di->itemAction & ODA_FOCUS) || (di->itemState & ODS_FOCUS);
    const bool pressed = (di->itemState & ODS_SELECTED) != 0;
    const RECT& r = di->rcItem;
    const int h = r.bottom - r.top;
    // A type 9 list gives the button two texts, one above the other; without it the button has a
    // single caption and the pictures of its offered options.
    if (const auto* two = static_cast<const TwoPartCaption*>(CtlOptionListOfType(m, 9))) {
        // 0xFFFF stands for no caption, as the placing of the picture further down shows. The
        // frame is thus drawn bare and the id put back before the two texts are added.
        const uint16_t saved = UiPages(ctx)->buttonCaptionId;
        UiPages(ctx)->buttonCaptionId = 0xFFFF;
        GfxDrawButtonFrame(ctx, group, m, nullptr, dc, r, 2, pressed, focused);
        UiPages(ctx)->buttonCaptionId = saved;
        SetBkMode(dc, TRANSPARENT);
        // The space at the left, as wide as the button is high, stays free: a button of 200 by 40
        // leaves the texts 40 to 192 across and 8 to 32 down.
        RECT t{r.left + h, r.top + 8, r.right - 8, r.bottom - 8};
        WCHAR first[kTextBufferChars] = {}, second[kTextBufferChars] = {};
        ResLoadString(ctx, two->first, first, kTextBufferChars, 1);
        ResLoadString(ctx, two->second, second, kTextBufferChars, 1);
        SIZE size{};
        GfxTextExtent(dc, first, &size);
        // Puts the second text one line height and 7 pixels below the first, with the separator 4
        // pixels above it. At a height of 13 that is 20 pixels down for the text and 16 for the
        // line.
        auto both = [&](int dx, int dy) {
            RECT a = t;
            OffsetRect(&a, dx, dy);
            DrawTextW(dc, first, -1, &a, DT_WORDBREAK);
            a.top += size.cy + 7;
            DrawTextW(dc, second, -1, &a, DT_WORDBREAK);
            if (two->separator) {
                MoveToEx(dc, a.left, a.top - 4, nullptr);
                LineTo(dc, a.right, a.top - 4);
            }
        };
        if (m->window && IsWindowEnabled(m->window)) {
            both(0, 0);
        } else {
            // The disabled look is a white copy one pixel down and to the right with the grey text
            // over it. The white copy has no separator, so that line is drawn once, in grey.
            const COLORREF old = SetTextColor(dc, RGB(255, 255, 255));
            RECT a = t;
            OffsetRect(&a, 1, 1);
            DrawTextW(dc, first, -1, &a, DT_WORDBREAK);
            a.top += size.cy + 7;
            DrawTextW(dc, second, -1, &a, DT_WORDBREAK);
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            // Lines take the pen's colour and not the text colour, so the separator needs a grey
            // pen of its own.
            HPEN grey = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_GRAYTEXT));
            HGDIOBJ oldPen = SelectObject(dc, grey);
            both(0, 0);
            SelectObject(dc, oldPen);
            DeleteObject(grey);
            SetTextColor(dc, old);
        }
    } else {
        // The order matters: the frame is drawn while the caption id is loaded, and the id must be
        // read before it is cleared because the picture's place depends on it.
        UiLoadButtonCaptionId(ctx, m);
        const int captionWidth =
            GfxDrawButtonFrame(ctx, group, m, m->window, dc, r, 2, pressed, focused);
        const uint16_t caption = UiPages(ctx)->buttonCaptionId;
        UiClearButtonCaptionId(ctx);
        const int width = r.right - r.left;
        for (const OptionOffer& o : CtlOfferedOptions(ctx, m)) {
            // With a caption the picture stands just left of it, otherwise in the middle. For a
            // width of 200, a height of 24 and a caption 60 wide, x is 100 - 30 - 24 = 46, so the
            // picture ends at 70, where the centred caption begins; without a caption x is 88.
            const int x = caption != 0xFFFF ? width / 2 - captionWidth / 2 - h : width / 2 - h / 2;
            DrawPicture(ctx, dc, o.value, RECT{r.left + x, r.top + 2, r.left + x + h, r.bottom});
        }
    }
    return 1;
}

void CtlIconPictureUpdate(SettingsContext* ctx, OptionGroup*, GroupMember* m) {
    if (!m->node || !m->window)
        return;
    const auto* node = static_cast<const DescItemNode*>(m->node);
    // A pick-one control without a buddy shows the picture of its current value; in other cases
    // value stays 0, which filters nothing out.
    const bool single = (node->uiType & 0xFF) == DESC_UI_PICKONE && m->buddyId == 0;
    const uint64_t value = single && m->item ? ItemGetOption(ctx, m->item) : 0;
    for (const OptionOffer& o : CtlOfferedOptions(ctx, m)) {
        // With options 10, 20 and 30 and a value of 20, 10 is passed over, 20 is drawn and the
        // loop ends. A value that is not on offer leaves the window as it was.
        if (value != 0 && o.value != value)
            continue;
        GfxDrawIconOnWindow(ctx, m->window, static_cast<int>(o.value));
        if ((node->uiType & 0xFF) == DESC_UI_PICKONE)
            break;
    }
}

// Moves each linked control by its row's step and holds the result within that control's range.
// Rows whose control is absent, has no item or is not numeric are passed over.
int CtlStepLinkedValues(SettingsContext* ctx, OptionGroup* group, GroupMember* m) {
    const auto* list = static_cast<const StepList*>(CtlOptionListOfType(m, 5));
    for (int i = 0; list && list->rows && i < list->count; ++i) {
        GroupMember* target = ItemFindMemberByControlId(ctx, group, list->rows[i].controlId);
        const NumericItemValue* r = CtlNumericRecord(target);
        if (!target || !target->item || !r)
            continue;
        // Worked out in signed 64 bits so that a step below zero is still seen as negative: 2 with
        // a step of -5 gives -3, which a minimum of 0 brings back to 0. At the top, 95 with a step
        // of 10 stops at a maximum of 100.
        int64_t value = static_cast<int64_t>(ItemMemberValue(ctx, target)) + list->rows[i].step;
        value = std::min<int64_t>(value, r->maximum);
        value = std::max<int64_t>(value, r->minimum);
        ItemMemberSetValue(ctx, target, static_cast<uint64_t>(value));
    }
    return 1;
}

// Fills the list anew. The selection comes last, since it needs the entries and their values in
// place.
int CtlFavouriteListInit(SettingsContext* ctx, OptionGroup* group, GroupMember* m) {
    if (!m->window)
        return 0;
    SendMessageW(m->window, LB_RESETCONTENT, 0, 0);
    // The entries stand side by side, each as wide as its cell.
    if (const MeasureItemRow* cell = PageMeasureItemOf(m->controlId); cell && cell->width > 0)
        SendMessageW(m->window, LB_SETCOLUMNWIDTH, static_cast<WPARAM>(cell->width), 0);
    const int stored = ListGetPresetCount(ctx);
    for (const OptionOffer& o : CtlOfferedOptions(ctx, m)) {
        // The options offered may outnumber the favourites stored: with 10 on offer and 4 stored,
        // filling stops after 4 entries.
        if (SendMessageW(m->window, LB_GETCOUNT, 0, 0) >= stored)
            break;
        const WString text = CtlOptionText(ctx, o.value);
        const LRESULT at =
            SendMessageW(m->window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // The value goes to the position the list reports, so text and value stay together even if
        // the list places the entry elsewhere. A negative answer means that it was not added.
        if (at >= 0)
            SendMessageW(m->window, LB_SETITEMDATA, static_cast<WPARAM>(at), o.value);
    }
    CtlSelectListByValue(ctx, group, m);
    return 0;
}

// Loads the favourite just selected and tries it on the page. If the page turns it down, the
// settings go back and the first favourite takes its place.
int CtlFavouriteListCommand(SettingsContext* ctx, OptionGroup* group, GroupMember* m, WPARAM wParam,
                            LPARAM) {
    if (HIWORD(wParam) != LBN_SELCHANGE || !m->window || !m->item)
        return 0;
    const LRESULT at = SendMessageW(m->window, LB_GETCURSEL, 0, 0);
    if (at < 0)
        return 0;
    const WString name = EntryText(m->window, LB_GETTEXTLEN, LB_GETTEXT, static_cast<UINT>(at));
    ListCachePresetValues(ctx, nullptr, 3);
    // Must come before the loading, so that a rejected favourite's settings and the changed option
    // are undone together by the pop with 1; the pop with 0 keeps them.
    CtxPushUndo(ctx);
    ListLoadPresetEntry(ctx, name.c_str());
    ItemSetOption(
        ctx, m->item,
        static_cast<uint64_t>(SendMessageW(m->window, LB_GETITEMDATA, static_cast<WPARAM>(at), 0)));
    if (PageApplyControlValue(ctx, group, m, 0, 0) == 1) {
        CtxPopUndo(ctx, 1);
        MessageBeep(static_cast<UINT>(-1));
        // This fallback is loaded after the undo and outside any bracket, so it stays. Position 0
        // exists, because a selected entry was found above.
        const WString first = EntryText(m->window, LB_GETTEXTLEN, LB_GETTEXT, 0);
        ListLoadPresetEntry(ctx, first.c_str());
        ItemSetOption(ctx, m->item,
                      static_cast<uint64_t>(SendMessageW(m->window, LB_GETITEMDATA, 0, 0)));
        if (ItemGetValue(ctx, Key::rdmHiddenFunc13, nullptr) ||
            ItemGetValue(ctx, Key::rdmHiddenFunc14, nullptr))
            PageApplyDependentChanges(ctx, group, static_cast<const DescItemNode*>(m->node),
                                      static_cast<uint16_t>(m->postAction));
        // The highlight is still on the rejected entry; this moves it to the value just set.
        CtlSelectListByValue(ctx, group, m);
    } else {
        CtxPopUndo(ctx, 0);
    }
    // A favourite can change settings shown by other controls, so the page is refreshed whichever
    // way the choice went.
    PageRefresh(ctx, group, 1);
    return 1;
}

// Loads the entry's favourite for the time of the drawing, so its preview can be painted from real
// settings. From the push to the pop there must be no early return, or the favourite would stay
// loaded on the page.
int CtlFavouriteListDrawItem(SettingsContext* ctx, OptionGroup* group, GroupMember* m, UINT message,
                             WPARAM, LPARAM lParam) {
    if (message != WM_DRAWITEM)
        return 0;
    const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (!di || di->CtlID != m->controlId || !DrawsEntry(di))
        return 0;
    HDC dc = di->hDC;
    // An empty list draws no entry (only its focus).
    if (static_cast<int>(di->itemID) < 0) {
        FocusIfAsked(dc, di);
        return 1;
    }
    // The entry's favourite is loaded to be drawn, and the settings are put back afterwards.
    CtxPushUndo(ctx);
    const WString entry = EntryText(di->hwndItem, LB_GETTEXTLEN, LB_GETTEXT, di->itemID);
    const unsigned kept[] = {Key::dmDefaultSource, Key::rdmMediaType, Key::rdmOutputTrayID,
                             Key::dmColor};
    uint64_t values[std::size(kept)] = {};
    // Taken before the favourite is loaded, which may overwrite them.
    for (size_t i = 0; i < std::size(kept); ++i)
        values[i] = ItemGetValue(ctx, kept[i], nullptr);
    ListLoadPresetEntry(ctx, entry.c_str());
    // The selected entry keeps the trays and colour the page shows while it is redrawn.
    if (!(di->itemAction & ODA_SELECT) && (di->itemState & ODS_SELECTED))
        for (size_t i = 0; i < std::size(kept); ++i)
            ItemSetValue(ctx, kept[i], values[i]);
    // Settings that follow from the loaded ones are brought up to date before the preview is
    // painted.
    PageApplyDependentChanges(ctx, group, static_cast<const DescItemNode*>(m->node),
                              static_cast<uint16_t>(m->postAction));
    if (di->itemData != 0) {
        const COLORREF background = UiControls(ctx)->pictureBackground;
        const COLORREF back = CtlDisabled(m)                   ? GetSysColor(COLOR_BTNFACE)
                              : (di->itemState & ODS_SELECTED) ? GetSysColor(COLOR_HIGHLIGHT)
                                                               : RGB(255, 255, 255);
        WCHAR name[kTextBufferChars] = {};
        // Field 1 is the name; the popup reads field 2 for the comment. Both take the list
        // position as the favourite's position, so the entries must keep the order of the stored
        // favourites.
        ModPresetReadField(ctx, m, static_cast<int>(di->itemID), 1, name);
        const COLORREF text = back == GetSysColor(COLOR_HIGHLIGHT)
                                  ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                              : back == GetSysColor(COLOR_BTNFACE) ? GetSysColor(COLOR_GRAYTEXT)
                                                                   : RGB(0, 0, 0);
        HGDIOBJ oldFont = nullptr;
        if (group && group->window)
            if (auto font =
                    reinterpret_cast<HGDIOBJ>(SendMessageW(group->window, WM_GETFONT, 0, 0)))
                oldFont = SelectObject(dc, font);
        SIZE size{};
        GfxTextExtent(dc, nullptr, &size);
        // The name in a band along the bottom of the entry.
        RECT band = di->rcItem;
        // The band is the text height plus 4: at 13, an entry from 0 to 100 has it from 83 to 100.
        // In an entry lower than that it is held to the entry's top instead of reaching into its
        // neighbour.
        band.top = std::max(band.top, band.bottom - (size.cy + 4));
        Fill(dc, band, back);
        const COLORREF oldText = SetTextColor(dc, text);
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, name, -1, &band,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        SetBkMode(dc, oldMode);
        SetTextColor(dc, oldText);
        if (oldFont)
            SelectObject(dc, oldFont);
        // The favourite's preview picture above the name, on the entry's colour.
        UiControls(ctx)->pictureBackground = back;
        if (m->buddyId)
            if (GroupMember* preview = ItemFindMemberByControlId(
                    ctx, nullptr, static_cast<unsigned>(static_cast<uint16_t>(m->buddyId)))) {
                // The picture ends where the band begins, so it does not cover the name drawn
                // before it.
                RECT rest = di->rcItem;
                rest.bottom = band.top;
                CtlPaintPreviewPicture(ctx, group, preview, dc, &rest);
            }
        UiControls(ctx)->pictureBackground = background;
    }
    // Undoes the loading and the dependent changes, so drawing a list of favourites leaves the
    // page's settings as they were.
    CtxPopUndo(ctx, 1);
    FocusIfAsked(dc, di);
    return 1;
}

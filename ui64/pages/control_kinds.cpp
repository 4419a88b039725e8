// The control-kind registry, binding a member to its window and kind, routing commands and
// messages to the kinds, and the common subclass procedure of the controls.
#include "ui64/pages/pages.h"
#include "ui64/pages/controls_state.h"
#include "ui64/pages/ui_drawing.h"

#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/group_table.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/rules/cond_eval.h"
#include "common/settings/item_values.h"
#include "common/settings/units.h"
#include "common/storage/resource_strings.h"
#include "common/description/desc_image.h"
#include "common/modules/modules.h"
#include "common/settings/module_seam.h"
#include "common/rules/model_lookups.h"

#include <iterator>

namespace {

// The 34 kinds in the order they are searched.
constexpr ControlKind kKinds[] = {
    {1, nullptr, nullptr, CtlStaticTextUpdate, nullptr, nullptr, CtlCommonWindowProc},
    {2, CtlPictureCycle, nullptr, CtlPictureInvalidate, nullptr, nullptr, CtlCommonWindowProc},
    {3, CtlPictureCycle, nullptr, CtlIconPictureUpdate, nullptr, nullptr, CtlCommonWindowProc},
    {4, nullptr, nullptr, CtlStaticTextUpdate, nullptr, nullptr, CtlCommonWindowProc},
    {5, nullptr, nullptr, CtlStaticTextUpdate, nullptr, nullptr, CtlCommonWindowProc},
    {6, nullptr, nullptr, CtlStaticTextUpdate, nullptr, nullptr, CtlCommonWindowProc},
    {21, nullptr, CtlButtonInit, CtlStaticTextUpdate, CtlButtonCommand, CtlButtonDrawItem,
     CtlButtonWindowProc},
    {24, nullptr, CtlTwoPartButtonInit, CtlStaticTextUpdate, CtlButtonCommand, CtlButtonDrawItem,
     CtlButtonWindowProc},
    {22, CtlCheckToggle, nullptr, CtlCheckUpdate, CtlCheckCommand, nullptr, CtlCommonWindowProc},
    {41, CtlRadioSelect, nullptr, CtlRadioUpdate, CtlRadioCommand, nullptr, CtlCommonWindowProc},
    {42, nullptr, CtlListBoxInit, CtlSelectListByValue, CtlListBoxCommand, nullptr,
     CtlCommonWindowProc},
    {43, nullptr, CtlComboInit, CtlSelectComboByValue, CtlComboCommand, nullptr,
     CtlCommonWindowProc},
    {44, nullptr, nullptr, CtlStaticTextUpdate, nullptr, nullptr, CtlCommonWindowProc},
    {45, nullptr, nullptr, CtlStaticTextUpdate, nullptr, nullptr, CtlCommonWindowProc},
    {46, nullptr, nullptr, CtlStaticTextUpdate, nullptr, nullptr, CtlCommonWindowProc},
    // A picture list shows the stored value again when a rule changed it.
    {47, nullptr, CtlOwnerListInit, CtlSelectListByValue, CtlListBoxCommand, CtlOwnerListMessage,
     CtlCommonWindowProc},
    {48, nullptr, CtlComboInit, CtlDrawnComboUpdate, CtlComboCommand, CtlDrawnComboDrawItem,
     CtlCommonWindowProc},
    {49, nullptr, CtlOwnerListInit, nullptr, CtlListBoxCommand, CtlCheckListMessage,
     CtlCommonWindowProc},
    {50, nullptr, CtlFavouriteListInit, nullptr, CtlFavouriteListCommand, CtlFavouriteListDrawItem,
     CtlCommonWindowProc},
    {61, nullptr, CtlEditInit, CtlEditUpdate, CtlEditCommand, nullptr, CtlCommonWindowProc},
    {62, nullptr, CtlEditInit, CtlEditUpdate, CtlEditCommand, nullptr, CtlCommonWindowProc},
    {63, nullptr, CtlNumericEditInit, CtlNumericEditUpdate, CtlNumericEditCommand,
     CtlNumericEditKillFocus, CtlCommonWindowProc},
    {23, nullptr, CtlScrollBarInit, CtlScrollBarUpdate, nullptr, CtlScrollBarMessage,
     CtlCommonWindowProc},
    {64, nullptr, nullptr, CtlStaticTextUpdate, nullptr, nullptr, CtlCommonWindowProc},
    {65, nullptr, nullptr, CtlStaticTextUpdate, nullptr, nullptr, CtlCommonWindowProc},
    {81, nullptr, CtlScrollBarInit, CtlScrollBarUpdate, nullptr, CtlScrollBarMessage,
     CtlCommonWindowProc},
    {82, nullptr, CtlSliderInit, CtlSliderUpdate, nullptr, CtlSliderMessage, CtlCommonWindowProc},
    {83, nullptr, nullptr, CtlStaticTextUpdate, nullptr, nullptr, CtlCommonWindowProc},
    {84, nullptr, CtlSliderInit, CtlCustomSliderUpdate, nullptr, CtlSliderMessage,
     CtlCommonWindowProc},
    {85, nullptr, CtlTrackbarInit, CtlTrackbarUpdate, nullptr, CtlTrackbarMessage,
     CtlCommonWindowProc},
    {101, nullptr, nullptr, CtlStaticTextUpdate, nullptr, nullptr, CtlCommonWindowProc},
    {102, nullptr, nullptr, CtlStaticTextUpdate, nullptr, nullptr, CtlCommonWindowProc},
    {104, nullptr, CtlTabInit, nullptr, nullptr, CtlTabMessage, CtlCommonWindowProc},
    {105, nullptr, CtlSettingsTreeInit, nullptr, nullptr, CtlSettingsTreeMessage,
     CtlCommonWindowProc},
};
// Adding or removing a row means changing this count as well. CtlFindKind takes the first row
// whose number matches, so a number listed twice would leave its second row unreachable.
static_assert(std::size(kKinds) == 34);

// DWLP_USER exists only in dialog windows, so the argument must be the page and not one of its
// controls. The result is null until the page has stored its context there.
SettingsContext* ContextOfPage(HWND page) {
    return reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(page, DWLP_USER));
}

// The procedure PageBindControl saved when it subclassed the control. A message the common
// procedure does not answer itself has to go on to this one, or the control loses its native
// behaviour.
WNDPROC OldProc(const GroupMember* m) {
    return reinterpret_cast<WNDPROC>(m->oldWindowProc);
}

// Either of the two low bits counts, so the values 1, 2 and 3 all exclude the member.
bool Excluded(const GroupMember* m) {
    return (m->state & 3) != 0;
}
// Bits 0x4 and 0x8 both count here, whereas PictureOffersChoice refuses on the value 0x4 alone.
bool Disabled(const GroupMember* m) {
    return (m->state & 0xC) != 0;
}

// The control a click on a picture stands for: the member named by the buddy id, or the next
// radio of the radio symbol the buddy id names.
GroupMember* ClickTarget(SettingsContext* ctx, OptionGroup* group, GroupMember* m) {
    if (!m->buddyId)
        return m;
    if (GroupMember* buddy =
            ItemFindMemberByControlId(ctx, nullptr, static_cast<unsigned>(m->buddyId)))
        return buddy;
    // No control bears the buddy id, so it is read as a symbol id. The first group that holds
    // radios of that symbol settles the result, and later groups are not searched.
    GroupTable* pages = ItemPageTable(ctx);
    for (int gi = 0; pages && gi < pages->count; ++gi) {
        OptionGroup& g = pages->items[gi];
        std::vector<GroupMember*> radios;
        for (int i = 0; i < g.memberCount; ++i)
            if (g.members[i].symbolId == m->buddyId && g.members[i].kind == 41)
                radios.push_back(&g.members[i]);
        if (radios.empty())
            continue;
        // A radio's option value is its own control id, so the stored option can be compared
        // directly with the controlId fields. Without an item the current value counts as 0.
        const uint64_t current = radios[0]->item ? ItemGetOption(ctx, radios[0]->item) : 0;
        size_t at = 0;
        while (at < radios.size() && radios[at]->controlId != current)
            ++at;
        // Walks once round the ring from the radio after the current one. With three radios and
        // the second chosen (at = 1) it tries index 2, then 0, then 1, which is the current one
        // and is refused. Excluded and disabled radios are stepped over.
        for (size_t k = 1; k <= radios.size(); ++k) {
            GroupMember* r = radios[(at + k) % radios.size()];
            if (!Excluded(r) && !Disabled(r) && r->controlId != current)
                return r;
        }
        // The symbol was found but none of its radios can be chosen. The caller then leaves the
        // release to the picture's own procedure.
        return nullptr;
    }
    return nullptr;
}

constexpr int kRepeatTimer = 2;
constexpr UINT kRepeatTick = 100;
// Counted in timer ticks: three ticks of 100 ms put the first repeated step about 300 ms after the
// press, and further steps follow every 100 ms.
constexpr int kRepeatDelayTicks = 3;

// The number 5 is the option list type that marks a button as stepping. Other buttons of kind 21
// behave as plain push buttons and start no repeat.
bool IsStepButton(const GroupMember* m) {
    return m->kind == 21 && CtlOptionListOfType(m, 5) != nullptr;
}

// The auto-repeat of a held step button: one step at once, then, after the delay, one a tick
// while the pointer stays on the button; a nested loop that waits for messages and ends with
// the release, when the button goes, or on quit.
void RepeatSteps(SettingsContext* ctx, OptionGroup* group, GroupMember* m, HWND window, HWND page,
                 bool keyboard) {
    PageControlState* state = UiControls(ctx);
    // The loop below dispatches messages, so a further press can arrive here while a repeat is
    // running. The flag, shared through the page's control state, keeps a second loop from
    // starting inside the first.
    if (state->repeating)
        return;
    state->repeating = 1;
    CtlStepLinkedValues(ctx, group, m);
    // Posted rather than sent, so the page refreshes when the loop below dispatches the message,
    // and stepping does not wait for the drawing.
    PostMessageW(page, WM_PAINT, 0, 0);
    SetTimer(window, kRepeatTimer, kRepeatTick, nullptr);
    // Capture brings the mouse release to this window even when the pointer has left the button.
    // Without it the end message might not be posted and the loop would go on.
    SetCapture(window);
    int delay = kRepeatDelayTicks;
    bool over = true;
    // A dispatched message can destroy the button, so its handle is tested again on each round.
    while (IsWindow(window)) {
        MSG msg;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!WaitMessage())
                break;
            continue;
        }
        if (msg.message == WM_QUIT) {
            // PM_REMOVE has taken the quit message off the queue. It is posted again so that the
            // outer message loop sees it and ends too.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // The same message starts a repeat when wParam is not 0, so only a zero ends the loop. A
        // start message that arrives now is dispatched and stopped by the repeating flag.
        if (msg.message == kMsgEndRepeat && msg.hwnd == window && msg.wParam == 0)
            break;
        if (msg.message == WM_TIMER && msg.hwnd == window && msg.wParam == kRepeatTimer) {
            // The first tick takes the delay from 3 to 2 and the second from 2 to 1, and both skip
            // the step. The third reaches 0 and steps, and from then on the first test fails and
            // each tick may step.
            if (delay > 0 && --delay > 0)
                continue;
            if (over) {
                CtlStepLinkedValues(ctx, group, m);
                PostMessageW(page, WM_PAINT, 0, 0);
            }
            continue;
        }
        // For a repeat held by the space bar the pointer's place does not matter, so `over` stays
        // true. With the mouse, leaving the button pauses the steps and coming back resumes them
        // while the timer runs on.
        if (msg.message == WM_MOUSEMOVE && !keyboard) {
            POINT p{};
            GetCursorPos(&p);
            over = PageMemberAtPoint(group, p.x, p.y) == m;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // Every way out of the loop comes through here, including the one where the window has gone
    // and its timer with it.
    if (IsWindow(window))
        KillTimer(window, kRepeatTimer);
    // The capture may have passed to another window during the loop, and that one must keep it.
    if (GetCapture() == window)
        ReleaseCapture();
    state->repeating = 0;
}

// Up and down arrows on a numeric edit step its value by one (a length: one display unit).
void KeyStep(SettingsContext* ctx, GroupMember* m, HWND window, HWND page, bool up) {
    if (!m->item)
        return;
    // The record gives the range of a plain number. For a length, marked by flag 0x80000000, the
    // free size limits replace it when they can be read.
    const NumericItemValue* r = CtlNumericRecord(m);
    int64_t low = r ? r->minimum : 0, high = r ? r->maximum : 0;
    int64_t step = 1;
    if (m->flags & 0x80000000u) {
        // The value is held in dots, so one display unit is converted to dots to get the step. If
        // a unit comes to 10 dots, a value of 250 goes to 260 or 240.
        step = ItemDisplayUnitToDots(ctx, 0, 1);
        DWORD mx = 0, mn = 0;
        // The maximum comes back first and the minimum second.
        if (ExtGetFreeSizeControlLimits(ctx, m, &mx, &mn))
            low = mn, high = mx;
    }
    // With neither a record nor a length flag there is no range to hold the value in, so the key
    // changes nothing.
    if (!r && !(m->flags & 0x80000000u))
        return;
    const auto value = static_cast<int64_t>(ItemGetOption(ctx, m->item));
    int64_t next = up ? value + step : value - step;
    // Only the bound in the direction of the step is checked. With a maximum of 100 and a step of
    // 5, going up from 98 gives 100. A value of 3 under a minimum of 10 goes up to 4 and is not
    // lifted to 10.
    if (up && next > high)
        next = high;
    if (!up && next < low)
        next = low;
    // At the limit there is no notification, no store and no repaint.
    if (next == value)
        return;
    int64_t slot[1] = {next};
    // The notification goes out before the new value is stored, so a listener that reads the item
    // still finds the old one. The slot is not read back: what gets stored is `next`.
    CtlNotify(ctx, kModEventKeyStep, m, slot, 1);
    ItemSetOption(ctx, m->item, static_cast<uint64_t>(next));
    PostMessageW(window, WM_PAINT, 0, 0);
    PostMessageW(page, WM_PAINT, 0, 0);
}

// True where the pointer is over the arrow that cannot move the value further. With arrows 16 wide
// in a client area of 200, that is x up to 16 at the minimum and x from 184 at the maximum.
// Without a record or an item neither end is known and the answer is false.
bool AtEnd(SettingsContext* ctx, const GroupMember* m, int x) {
    RECT client{};
    GetClientRect(m->window, &client);
    const int w = GfxScrollArrowWidth();
    const NumericItemValue* r = CtlNumericRecord(m);
    if (!r || !m->item)
        return false;
    const auto v = static_cast<int64_t>(ItemGetOption(ctx, m->item));
    return (x <= w && v <= r->minimum) || (x >= client.right - w && v >= r->maximum);
}

constexpr uint16_t kInputCombo = Ctl::PRESET_CHOICE_SOURCETRAY,
                   kOutputCombo = Ctl::BASIC_CHOICE_OUTPUT;
constexpr uint16_t kPaperPreview = Ctl::BASIC_STATIC_PREVIEW,
                   kOptionList = Ctl::OPTION_CHOICE_OPTION;

bool IsPrinterPicture(const GroupMember* m) {
    return (m->kind == 2 || m->kind == 3) &&
           (m->controlId == Ctl::BASIC_BMP_PRINTER || m->controlId == Ctl::BASIC_BMP_EXTENSIONS);
}

// The test for a null cursor comes first, because the handles in the page state may be null as
// well and would otherwise match.
bool DragCursorShown(const PageUiState* ui) {
    const HCURSOR shown = GetCursor();
    return shown && (shown == ui->dragCursor || shown == ui->pressedCursor);
}

// The halves are signed: 0xFFFB means -5, not 65531. Such points occur when the mouse is captured
// outside the control or is on a monitor left of or above the main one.
POINT MessagePoint(LPARAM lParam) {
    return POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
}

// The tray region of a printer picture under a client point: an input tray of an enabled combo
// 2007, else an output tray of an enabled combo 2066. `combo` receives the combo's control id,
// `rect` (may be null) the region's rectangle in the picture's client coordinates.
const HitRegion* TrayUnder(SettingsContext* ctx, OptionGroup* group, GroupMember* m, HWND window,
                           POINT client, RECT* rect, uint16_t* combo) {
    const POINT origin = CtlTrayRegionOrigin(ctx, window, m->controlId);
    const POINT p{client.x - origin.x, client.y - origin.y};
    // Input trays are tried before output trays, so an input tray wins where the two tables
    // overlap. A missing or disabled combo takes its whole table out of the search.
    for (uint16_t id : {kInputCombo, kOutputCombo}) {
        const GroupMember* list = ItemFindMemberByControlId(ctx, group, id);
        if (!list || Disabled(list))
            continue;
        const HitRegion* table = id == kInputCombo ? CtlInputTrayRegions(m->controlId)
                                                   : CtlOutputTrayRegions(m->controlId);
        RECT r{};
        // `combo` and `rect` are written only on a hit, so callers set their own start values. For
        // the mirrored case, an origin at x = 100 and a region from 10 to 30 give a rectangle from
        // 70 to 90.
        if (const HitRegion* hit = CtlHitRegion(ctx, &r, p, table)) {
            *combo = id;
            // A region measured from the right edge lies mirrored: its right end is the left.
            if (rect)
                *rect = p.x < 0 ? RECT{origin.x - r.right, r.top + origin.y, origin.x - r.left,
                                       r.bottom + origin.y}
                                : RECT{r.left + origin.x, r.top + origin.y, r.right + origin.x,
                                       r.bottom + origin.y};
            return hit;
        }
    }
    return nullptr;
}

// While the administrator locks the trays, only the locked input tray can be chosen.
bool TrayAllowed(SettingsContext* ctx, uint16_t combo, uint16_t tray) {
    // The lock matters only for the input combo, on a model with feature 2, and while the lock
    // value is not 0. In the other cases every tray passes.
    if (combo != kInputCombo || !ModelTestFeature(ctx, 2) ||
        ItemGetValue(ctx, Key::rdmLock000InfoBitTray, nullptr) == 0)
        return true;
    const SettingItem* source = ItemFind(ctx, Key::dmDefaultSource);
    // The locked tray is kept as an item value while the regions carry option values, so it is
    // mapped through the paper source item before the two are compared.
    return ItemMapToOption(ctx, source, ItemGetValue(ctx, Key::wdmLock001Info, nullptr)) == tray;
}

// A click on a printer picture chooses the tray it hit in that tray's combo. False when the
// release goes on to the control's own procedure.
bool ChooseTray(SettingsContext* ctx, OptionGroup* group, GroupMember* m, HWND window, HWND page,
                POINT client) {
    uint16_t combo = 0;
    const HitRegion* hit = TrayUnder(ctx, group, m, window, client, nullptr, &combo);
    if (!hit || !TrayAllowed(ctx, combo, hit->trayValue))
        return false;
    // The choice is made through the combo, so it runs the same command handler as a choice in the
    // list itself.
    CtlSelectComboItemData(ctx, group, combo, hit->trayValue);
    PostMessageW(page, WM_PAINT, 0, 0);
    // Tells the property sheet that the page holds unsaved changes, which enables its Apply
    // button.
    SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    return true;
}

// The right and bottom edges do not belong to the window, as is usual for Windows rectangles, so a
// point on the border between two neighbours counts for one of them only.
bool Covers(HWND window, POINT screen) {
    RECT r{};
    return window && IsWindowVisible(window) && GetWindowRect(window, &r) && screen.x >= r.left &&
           screen.x < r.right && screen.y >= r.top && screen.y < r.bottom;
}

// The pointer is over another window of the page that lies above this control: a child that is
// no member, or a later member (neither excluded nor a tab).
bool CoveredByAnother(HWND page, OptionGroup* group, const GroupMember* m, POINT screen) {
    // Set once the walk has passed `m` itself. Members before it in the group do not count as
    // lying above it.
    bool later = false;
    for (int i = 0; i < group->memberCount; ++i) {
        const GroupMember& other = group->members[i];
        if (&other == m) {
            later = true;
            continue;
        }
        if (later && !Excluded(&other) && other.kind != 104 && Covers(other.window, screen))
            return true;
    }
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        // A group box spans the controls it frames, so counting it would make the controls inside
        // it look covered.
        if (c == m->window || !Covers(c, screen) || CtlIsGroupBox(c))
            continue;
        bool member = false;
        for (int i = 0; i < group->memberCount && !member; ++i)
            member = group->members[i].window == c;
        // Children that are members were already judged by their place in the group above, so only
        // a foreign window counts here.
        if (!member)
            return true;
    }
    return false;
}

// A picture standing for another control offers a drag while that control takes input and the
// picture's setting has an option the user may choose.
bool PictureOffersChoice(SettingsContext* ctx, GroupMember* m) {
    if (!m->node || !m->buddyId || m->controlId == kPaperPreview)
        return false;
    // Narrower than Excluded and Disabled: only the exact values 1 and 0x4 of the two bit fields
    // refuse the drag here.
    if (const GroupMember* buddy =
            ItemFindMemberByControlId(ctx, nullptr, static_cast<unsigned>(m->buddyId)))
        if ((buddy->state & 3) == 1 || (buddy->state & 0xC) == 0x4)
            return false;
    for (const OptionOffer& o : CtlOfferedOptions(ctx, m))
        if (!o.disabled)
            return true;
    return false;
}

// The drag cursor over the controls a click or a drag can change; the cursor before it comes
// back elsewhere.
void ShowDragCursor(SettingsContext* ctx, GroupMember* m, const HitRegion* tray) {
    PageUiState* ui = UiPages(ctx);
    bool wanted = false;
    if (!Excluded(m) && !Disabled(m)) {
        if (IsPrinterPicture(m))
            wanted = tray != nullptr;
        else if (m->kind == 2 || m->kind == 3)
            wanted = PictureOffersChoice(ctx, m);
        else
            wanted = (m->kind == 47 && m->controlId != kOptionList) || m->kind == 50;
    }
    // The former cursor is saved only when the drag cursor is not up yet. Saving on each hit test
    // would store the drag cursor as its own predecessor, and the real one could not come back.
    if (wanted && ui->dragCursor) {
        if (!DragCursorShown(ui))
            ui->savedCursor = SetCursor(ui->dragCursor);
    } else if (DragCursorShown(ui)) {
        SetCursor(ui->savedCursor);
    }
}

// Where the hover popup of a control appears, in page coordinates: at the pointer over an icon
// list (the popup moves to the centre of the entry's cell), at a printer picture's tray, else
// below the control's left edge.
POINT PopupPoint(HWND window, HWND page, const GroupMember* m, POINT screen, const HitRegion* tray,
                 const RECT& trayRect) {
    RECT r{};
    GetWindowRect(window, &r);
    POINT at{r.left, r.bottom + 4};
    if (m->kind == 50) {
        at = screen;
    } else if (tray) {
        // The tray rectangle is in the picture's client coordinates while the other two cases are
        // already in screen coordinates, so it is converted first. The last step then takes all
        // three to the page.
        at = POINT{trayRect.left, trayRect.top};
        ClientToScreen(window, &at);
    }
    ScreenToClient(page, &at);
    return at;
}

} // namespace

// The button type is a number in the low style bits and not a flag, so it is masked out and
// compared as a whole. A class name too long for the buffer is cut to 15 characters and cannot
// equal "Button".
bool CtlIsGroupBox(HWND window) {
    WCHAR name[16] = {};
    GetClassNameW(window, name, 16);
    return lstrcmpiW(name, W("Button")) == 0 &&
           (GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

// Returns a pointer into the static table, valid for the whole run, or null for a number without a
// row. Callers must allow for null, and for null handlers within a row.
const ControlKind* CtlFindKind(int kindId) {
    for (const ControlKind& k : kKinds)
        if (k.kindId == kindId)
            return &k;
    return nullptr;
}

int PageBindControl(SettingsContext* ctx, OptionGroup* group, GroupMember* member) {
    const ControlKind* kind = CtlFindKind(member->kind);
    // A control a module fills is subclassed too, so that it explains itself under the pointer
    // as every other control does.
    if (kind && kind->windowProc && !member->oldWindowProc && member->window) {
        // Binding a control twice must not save the common procedure as its own predecessor, since
        // forwarding would then call itself without end. The test of oldWindowProc prevents that.
        member->oldWindowProc = reinterpret_cast<void*>(SetWindowLongPtrW(
            member->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(kind->windowProc)));
        // The window procedure finds its member through this slot, so nothing else may use the
        // control's user data, and the member must stay at its address as long as the window
        // lives.
        SetWindowLongPtrW(member->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(member));
    }
    // Only the answer 1 skips the kind's own initialisation. Subclassing has been done by then, so
    // it holds for these controls too.
    if (PageDispatchMessage(ctx, group, member, WM_INITDIALOG, 0, 0) == 1)
        return 0;
    if (!kind)
        return 0;
    return kind->onInit ? kind->onInit(ctx, group, member) : 0;
}

void PageUpdateControl(SettingsContext* ctx, OptionGroup* group, GroupMember* member) {
    // Any answer other than 0 replaces the kind's update, unlike in PageBindControl, where only 1
    // does.
    if (PageDispatchMessage(ctx, group, member, WM_PAINT, 0, 0))
        return;
    const ControlKind* kind = CtlFindKind(member->kind);
    if (kind && kind->onUpdate)
        kind->onUpdate(ctx, group, member);
}

int PageControlCommand(SettingsContext* ctx, OptionGroup* group, GroupMember* member, WPARAM wParam,
                       LPARAM lParam) {
    const ControlKind* kind = CtlFindKind(member->kind);
    return kind && kind->onCommand ? kind->onCommand(ctx, group, member, wParam, lParam) : 0;
}

int PageMemberOnCommand(SettingsContext* ctx, OptionGroup* group, GroupMember* member,
                        WPARAM wParam, LPARAM lParam) {
    int result = PageDispatchMessage(ctx, group, member, WM_COMMAND, wParam, lParam);
    // The dispatch above sees the command whatever its id, but the kind's handler runs only when
    // the command comes from this very control and nothing has answered it yet.
    if (result == 0 && member->controlId == LOWORD(wParam))
        result = PageControlCommand(ctx, group, member, wParam, lParam);
    // A result other than 0 means something was handled, so the page is refreshed at once, before
    // the caller goes on.
    if (result && group && group->window)
        SendMessageW(group->window, WM_PAINT, 0, 0);
    return result;
}

int PageControlMessage(SettingsContext* ctx, OptionGroup* group, GroupMember* member, UINT message,
                       WPARAM wParam, LPARAM lParam) {
    // CtlCommonWindowProc passes this press to CtlSliderMessage itself, along with the care of the
    // slider's popup. Ignoring it here keeps the press from being handled twice.
    if (message == WM_LBUTTONDOWN && member->kind == 84)
        return 0;
    const ControlKind* kind = CtlFindKind(member->kind);
    return kind && kind->onMessage ? kind->onMessage(ctx, group, member, message, wParam, lParam)
                                   : 0;
}

int PageMemberMessage(SettingsContext* ctx, OptionGroup* group, GroupMember* member, UINT message,
                      WPARAM wParam, LPARAM lParam) {
    // A member whose exclusion bits are exactly 1 gets no messages at all, and a right press on
    // the preset icon list is dropped before the dispatch.
    if ((message == WM_RBUTTONDOWN && member->controlId == Ctl::PRESET_ICONLIST) ||
        (member->state & 3) == 1)
        return 0;
    int result = PageDispatchMessage(ctx, group, member, message, wParam, lParam);
    if (!result)
        result = PageControlMessage(ctx, group, member, message, wParam, lParam);
    // The three messages left out arrive while a control is being drawn. Refreshing the page from
    // them would ask for more drawing each time.
    if (result && message != WM_CTLCOLORLISTBOX && message != WM_CTLCOLORSCROLLBAR &&
        message != WM_DRAWITEM && group && group->window)
        SendMessageW(group->window, WM_PAINT, 0, 0);
    return result;
}

void CtlSelectComboItemData(SettingsContext* ctx, OptionGroup* group, int controlId, LPARAM value) {
    GroupMember* m = ItemFindMemberByControlId(ctx, group, static_cast<unsigned>(controlId));
    if (!m || !m->window)
        return;
    const auto count = SendMessageW(m->window, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (SendMessageW(m->window, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == value) {
            SendMessageW(m->window, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            break;
        }
    // CB_SETCURSEL sends no notification to the parent, so the selection change is reported by
    // hand. The low word carries the control id and the high word the notification code, as in a
    // real WM_COMMAND.
    PageControlCommand(ctx, group, m, MAKELONG(static_cast<WORD>(controlId), CBN_SELCHANGE), 0);
}

// Backspace arrives as character 8, which is also the value of VK_BACK. The region decides the one
// separator allowed: "3,5" can be typed in a European region and "3.5" elsewhere.
int CtlDecimalCharOk(SettingsContext* ctx, WCHAR c) {
    if ((c >= W('0') && c <= W('9')) || c == VK_BACK)
        return 1;
    return c == (ItemIsEuropeanRegion(ctx) ? W(',') : W('.')) ? 1 : 0;
}

// Each message goes first to the dispatch, then to the case below. A case that returns keeps the
// message from the control, while one that breaks lets the saved procedure handle it too. The page
// is taken as the direct parent, so a control nested deeper would not find its context.
LRESULT CtlCommonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* m = reinterpret_cast<GroupMember*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!m)
        return 0;
    HWND page = GetParent(window);
    SettingsContext* ctx = ContextOfPage(page);
    OptionGroup* group = PageGroupOfWindow(ctx, page);
    if (!ctx || !group)
        return CallWindowProcW(OldProc(m), window, message, wParam, lParam);
    if (PageDispatchMessage(ctx, group, m, message, wParam, lParam) == 1)
        return 0;
    switch (message) {
    case WM_CHAR:
        if (m->kind == 49)
            PageControlMessage(ctx, group, m, message, wParam, lParam);
        if (m->kind == 63 && !CtlDecimalCharOk(ctx, static_cast<WCHAR>(wParam))) {
            // A number whose range goes below zero takes a minus sign too.
            const NumericItemValue* r = CtlNumericRecord(m);
            // Returning 0 drops the character before the edit sees it. With a minimum of -50 the
            // minus passes; with a minimum of 0, or without a record, it does not.
            if (wParam != W('-') || !r || r->minimum >= 0)
                return 0;
        }
        break;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && UiPages(ctx)->dragCursor &&
            GetCursor() == UiPages(ctx)->dragCursor)
            SetCursor(UiPages(ctx)->pressedCursor);
        // The start is posted, not run here, so that the button's own procedure handles the press
        // before the nested loop begins. The wParam carries the message that started it, which
        // later tells the keyboard from the mouse.
        if (wParam == VK_SPACE && IsStepButton(m))
            PostMessageW(window, kMsgEndRepeat, WM_KEYDOWN, 0);
        // Flag 0x200000 leaves the arrows to the edit itself. Otherwise the key is used up here
        // and does not move the caret.
        if ((wParam == VK_UP || wParam == VK_DOWN) && m->kind == 63 && !(m->flags & 0x200000)) {
            KeyStep(ctx, m, window, page, wParam == VK_UP);
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (UiPages(ctx)->dragCursor && GetCursor() == UiPages(ctx)->dragCursor)
            SetCursor(UiPages(ctx)->pressedCursor);
        if (IsStepButton(m))
            PostMessageW(window, kMsgEndRepeat, message, 0);
        if (m->kind == 84 && message == WM_LBUTTONDOWN) {
            // A press on an unavailable slider, or on an arrow already at its limit, is swallowed.
            if (CtlExcluded(m) || CtlDisabled(m) ||
                AtEnd(ctx, m, static_cast<int16_t>(LOWORD(lParam))))
                return 0;
            PageHidePopup(ctx, nullptr, page, 0, 0);
            PageControlState* state = UiControls(ctx);
            state->sliderPopup = nullptr;
            CtlSliderMessage(ctx, group, m, WM_LBUTTONDOWN, wParam, lParam);
            // The value popup has to last through the old procedure's handling of the press, so it
            // is destroyed only after this call returns. The window is tested first because it may
            // have gone in the meantime.
            const LRESULT r = CallWindowProcW(OldProc(m), window, message, wParam, lParam);
            if (state->sliderPopup && IsWindow(state->sliderPopup))
                DestroyWindow(state->sliderPopup);
            state->sliderPopup = nullptr;
            return r;
        }
        break;
    case kMsgEndRepeat:
        // A zero wParam is the end signal for the loop in RepeatSteps. If it arrives with no loop
        // running, there is nothing to do.
        if (IsStepButton(m) && wParam) {
            RepeatSteps(ctx, group, m, window, page, wParam == WM_KEYDOWN);
            return 0;
        }
        break;
    case WM_KEYUP:
        // The release of the space bar counts as a click and shares the code of the mouse release.
        // Other keys go straight to the control.
        if (wParam != VK_SPACE)
            break;
        [[fallthrough]];
    case WM_LBUTTONUP: {
        if (IsStepButton(m))
            PostMessageW(window, kMsgEndRepeat, 0, 0);
        PageUiState* ui = UiPages(ctx);
        if (ui->pressedCursor && GetCursor() == ui->pressedCursor)
            SetCursor(ui->dragCursor);
        if (m->kind == 49)
            PageControlMessage(ctx, group, m, message, wParam, lParam);
        // Controls other than pictures go on only while the drag cursor is up, that is, when the
        // release ends a click or drag the cursor had offered.
        if (m->kind != 2 && m->kind != 3 && !DragCursorShown(ui))
            break;
        RECT client{};
        GetClientRect(window, &client);
        POINT p = MessagePoint(lParam);
        // For a key, lParam holds key data and no point. The corner 0,0 stands in and passes the
        // bounds test below.
        if (message == WM_KEYUP)
            p = POINT{0, 0};
        // A release outside the control cancels the click.
        if (p.x < 0 || p.y < 0 || p.x >= client.right || p.y >= client.bottom)
            break;
        // A printer picture ends here either way: the tray is chosen, or the old procedure gets
        // the release. It does not go on to a buddy control.
        if (IsPrinterPicture(m)) {
            if (ChooseTray(ctx, group, m, window, page, p))
                return 0;
            break;
        }
        {
            GroupMember* target = ClickTarget(ctx, group, m);
            if (!target || Excluded(target) || Disabled(target))
                break;
            const ControlKind* kind = CtlFindKind(target->kind);
            // Only the kinds 2, 3, 22 and 41 have this handler: pictures cycle, checks toggle and
            // radios select. The target may be another control than the one clicked, so the focus
            // moves to it.
            if (kind && kind->onActivate &&
                kind->onActivate(ctx, group, target, message, wParam, lParam)) {
                if (target->window)
                    SetFocus(target->window);
                PostMessageW(page, WM_PAINT, 0, 0);
                return 0;
            }
        }
        break;
    }
    case WM_MOUSEMOVE:
        if ((wParam & MK_LBUTTON) && UiPages(ctx)->dragCursor &&
            GetCursor() == UiPages(ctx)->dragCursor)
            SetCursor(UiPages(ctx)->pressedCursor);
        break;
    case WM_SETCURSOR:
        // Returning 1 ends the cursor handling. Otherwise the old procedure could put back the
        // class cursor at the next mouse move.
        if (DragCursorShown(UiPages(ctx)))
            return 1;
        break;
    case WM_RBUTTONDOWN:
        // A right press while the left button is held posts a left release, which brings the click
        // or the repeat to an end.
        if (wParam & MK_LBUTTON)
            PostMessageW(window, WM_LBUTTONUP, 0, lParam);
        break;
    case WM_RBUTTONDBLCLK:
        // A control that answers the hidden-function gesture hands it to its page, whose
        // procedure acts on it.
        if (m->flags & 0x20000000) {
            POINT p{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
            // The point is relative to the control, but the page reads it relative to itself.
            MapWindowPoints(window, page, &p, 1);
            SendMessageW(page, message, wParam,
                         MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
            return 0;
        }
        break;
    // Windows sends this for every mouse movement over the control, so the cursor and the hover
    // popup are kept up to date from here.
    case WM_NCHITTEST: {
        const POINT screen = MessagePoint(lParam);
        if (CoveredByAnother(page, group, m, screen))
            break;
        const HitRegion* tray = nullptr;
        RECT trayRect{};
        if (IsPrinterPicture(m)) {
            POINT client = screen;
            ScreenToClient(window, &client);
            uint16_t combo = 0;
            tray = TrayUnder(ctx, group, m, window, client, &trayRect, &combo);
            // Set before the popup is requested below, so that it can refer to the tray under the
            // pointer. Away from the trays it goes back to 0.
            m->tipStringId = tray ? tray->trayValue : 0;
        }
        ShowDragCursor(ctx, m, tray);
        const POINT at = PopupPoint(window, page, m, screen, tray, trayRect);
        if (!CtlExcluded(m))
            PageShowPopup(ctx, m, page, at.x, at.y, -1);
        // A static control without SS_NOTIFY answers HTTRANSPARENT, and the mouse messages would
        // then go to the page. HTCLIENT lets texts and pictures receive their own clicks.
        if (m->kind >= 1 && m->kind <= 4)
            return HTCLIENT;
        if (m->kind == 84) {
            POINT p{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
            ScreenToClient(window, &p);
            // The arrow that has reached its limit lets the mouse through to the window beneath,
            // so the slider gets no press there.
            if (AtEnd(ctx, m, p.x))
                return HTTRANSPARENT;
        }
        break;
    }
    case WM_ERASEBKGND:
        if (m->kind == 50 || m->kind == 47 ||
            (m->kind == 2 && (m->controlId == kPaperPreview || m->controlId == 0))) {
            RECT r{};
            GetClientRect(window, &r);
            const HBRUSH white = m->kind == 47
                                     ? reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))
                                     : UiPages(ctx)->whiteBrush;
            FillRect(reinterpret_cast<HDC>(wParam), &r,
                     Disabled(m) ? UiPages(ctx)->faceBrush : white);
            // Reports the background as erased, which keeps the old procedure from filling it
            // again in another colour. A disabled control has been given the face colour instead
            // of white.
            return 1;
        }
        break;
    case WM_PAINT:
        if (m->kind == 2) {
            // The static paints the picture its template names; the preview's drawing, where
            // the page has one, goes over it.
            CallWindowProcW(OldProc(m), window, message, wParam, lParam);
            CtlPaintPreviewPicture(ctx, group, m, nullptr, nullptr);
            return 0;
        }
        if (m->kind == 84) {
            PAINTSTRUCT ps{};
            // This pair marks the window as painted, without which WM_PAINT would keep coming. The
            // two slider functions are given no device context and draw after it.
            BeginPaint(window, &ps);
            EndPaint(window, &ps);
            if (CtlMemberFlag(ctx, kModEventRightToLeft, m))
                CtlPaintSliderMirrored(ctx, group, m);
            else
                CtlPaintSliderNormal(ctx, group, m);
            return 0;
        }
        break;
    case WM_KILLFOCUS:
        // Leaving a numeric edit runs its kill focus handler, and the edit still receives the
        // message afterwards.
        if (m->kind == 63)
            PageControlMessage(ctx, group, m, message, wParam, lParam);
        if (m->kind == 84)
            InvalidateRect(window, nullptr, FALSE);
        break;
    }
    return CallWindowProcW(OldProc(m), window, message, wParam, lParam);
}

std::vector<OptionOffer> CtlOfferedOptions(SettingsContext* ctx, const GroupMember* member) {
    std::vector<OptionOffer> offers;
    const auto* node = static_cast<const DescItemNode*>(member->node);
    if (!node)
        return offers;
    const unsigned uiType = node->uiType & 0xFF;
    if (uiType != 1 && uiType != 2)
        return offers;
    for (auto* o = static_cast<DescOptionNode*>(node->valueData); o; o = ItemNextChoice(node, o)) {
        const void* rows = nullptr;
        const uint16_t value = CondOptionValue(node, o, &rows);
        // An option value of 0 ends the walk altogether; the choices after it are not looked at.
        if (value == 0)
            break;
        // The exclusion rules are asked only for options that have rows. Disabled options stay in
        // the result with their mark: of 10 free, 11 excluded and 12 disabled, the list holds 10
        // and 12, the latter marked. Callers must test the mark themselves.
        if ((rows && CondIsOptionExcluded(node, value, ctx)) ||
            ExtCmmIsMissingProfileOption(ctx, value))
            continue;
        offers.push_back(OptionOffer{value, CondIsOptionDisabled(node, value, ctx) != 0});
    }
    return offers;
}

WString CtlOptionText(SettingsContext* ctx, uint16_t value) {
    // The text is loaded into the context's shared work buffer, so whatever another function left
    // there is overwritten.
    WCHAR* text = ctx->work->textBuffer;
    ResLoadString(ctx, value, text, kTextBufferChars, 1);
    return WString(text);
}

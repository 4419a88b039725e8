// The page table's pages: the property pages a sheet receives, their procedure at creation,
// the once-per-context preparation of the table and the layout step that fits a page's
// children into its client area.
#include "ui64/pages/ui_drawing.h"
#include "ui64/pages/pages.h"

#include "ui64/framework/page_state.h"

#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/group_table.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/description/desc_image.h"
#include "common/rules/desc_query.h"
#include "common/settings/context_state.h"
#include "common/settings/item_values.h"
#include "common/storage/resource_strings.h"
#include "common/storage/section_names.h"
#include "common/storage/module_data.h"
#include "common/storage/user_lists.h"
#include "common/rules/model_lookups.h"
#include "win/winini.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds the property pages of a context's page table and looks after them from creation to first
// display. PageAddPropertyPages hands the pages to the sheet with the context in their records. On
// WM_INITDIALOG PagePropertyPageProc takes that context out, hides the children and passes on to
// PageDialogProc. PageInitContext binds group members to settings items and description nodes, and
// PageLayoutChildren later scales and shows the children. The routines share the page state in the
// work area and the low two state bits of the items, which serve as change marks; preparation and
// layout both end by clearing them, so that only later edits count as changes.
constexpr int kPresetKeyBase = 119;

// Rows of the measure-item table; the first row of a control wins.
constexpr MeasureItemRow kMeasureItems[] = {
#define R16(id) {id, 16, 14},
    R16(2009) R16(2007) R16(2011) R16(2017) R16(2023) R16(2032) R16(2013) R16(2036) R16(2041)
        R16(2044) R16(2053) R16(2070) R16(2064) R16(2066) R16(2078) R16(2083) R16(2089) R16(2095)
            R16(2895) R16(2713) R16(2109) R16(2117) R16(3027) R16(2135) R16(2152) R16(2617)
                R16(2168) R16(2170) R16(2217) R16(2632) R16(2256) R16(2260) R16(2572) R16(2574)
                    R16(2251) R16(2253) R16(2258) R16(2278) R16(2885) R16(2305) R16(2314) R16(2316)
                        R16(2318) R16(2320) R16(2334) R16(2647) R16(2653) R16(2655) R16(2658)
                            R16(2660) R16(2663) R16(2665) R16(3184) R16(2349) R16(2440) R16(2861)
                                R16(2443) R16(2863) R16(2485) R16(2484) R16(2491) R16(2697)
                                    R16(2865) R16(2867) R16(2846) R16(2855) R16(2921) R16(2912)
                                        R16(2914) R16(2937) R16(2948) R16(2950) R16(2958) R16(3029)
                                            R16(3100) R16(3105) R16(3112) R16(3138) R16(3132)
                                                R16(3134) R16(3148) R16(3223) R16(3227) R16(3225)
#undef R16
#define S16(id) {id, 16, 16},
                                                    S16(2813) S16(2164) S16(2385) S16(2384)
                                                        S16(2364) S16(2709) S16(2303) S16(2752)
                                                            S16(2781) S16(2771) S16(2791) S16(2800)
                                                                S16(2817)
#undef S16
    // The favourites list of the first page takes cells of two columns and two rows, each tall
    // enough for a favourite's preview picture (69 pixels) above its name.
    {2001, 96, 92},
    {Ctl::MAINTENANCE_ICONLIST, 108, 107},
    {Ctl::EDIT_CHOICE_NUP_TYPE, 77, 78},
    {Ctl::EDIT_CHOICE_NUP_TYPE_LAND, 77, 78},
    {Ctl::EDIT_CHOICE_DUPLEX_TYPE, 91, 51},
    {Ctl::EDIT_CHOICE_DUPLEX_TYPE_LAND, 91, 51},
    {Ctl::FINISH_CHOICE_STAPLE_TYPE, 49, 42},
    {Ctl::FINISH_CHOICE_STAPLE_TYPE_LAND, 49, 42},
    {Ctl::FINISH_CHOICE_PUNCH_TYPE, 49, 42},
    {Ctl::FINISH_CHOICE_PUNCH_TYPE_LAND, 49, 42},
    {Ctl::PRINTQUALITY_CHOICE_USER_TYPE, 42, 42},
    {Ctl::SAVE_USER_CHOICE_USER_TYPE, 42, 42},
    {Ctl::ILLEGALCOPY_PROTECT_CHOICE_PATTERN_TYPE, 77, 45},
    {1121, 0, 0},
    {1137, 0, 0},
    {0, 0, 0}};

// Copies a text read from the settings INI into a text key: the key keeps what fits of it.
void SetKeyText(SettingsContext* ctx, unsigned key, const WCHAR* text) {
    // The item is wanted here, not the value: if the lookup leaves the pointer null, the text is
    // dropped.
    SettingItem* item = nullptr;
    ItemGetValue(ctx, key, &item);
    if (item)
        ItemSetString(ctx, item, text);
}

// The favourite's name and comment from the list section, read into a scratch buffer and cut
// to the keys' sizes.
void LoadPresetTexts(SettingsContext* ctx, int n) {
    // Both texts live under keys built from the favourite's number, with part 1 for the name and
    // part 2 for the comment. A missing entry reads as an empty text, so it replaces what the key
    // held before.
    WCHAR key[32] = {};
    WCHAR* scratch = ctx->work->textBuffer;
    ListFormatPresetKey(key, n, 1);
    GetPrivateProfileStringW(ListGetSection(ctx), key, W(""), scratch, kTextBufferChars,
                             ctx->work->settingsIniPath);
    SetKeyText(ctx, Key::wdmPresetName, scratch);
    ListFormatPresetKey(key, n, 2);
    GetPrivateProfileStringW(ListGetSection(ctx), key, W(""), scratch, kTextBufferChars,
                             ctx->work->settingsIniPath);
    SetKeyText(ctx, Key::wdmPresetComment, scratch);
    // The buffer belongs to the work area and is shared, so the comment is not left behind in it.
    scratch[0] = 0;
}

// The registration sheet's OK changes: a register button left of OK, or OK relabelled.
void ChangeOkButton(SettingsContext* ctx, HWND sheet) {
    // Taken by reference because the request bits are cleared in place: the procedure runs for
    // each page created, and a second page must find nothing left to do.
    DWORD& change = ctx->work->changeWords[kUndoLevels];
    if (!(change & (kChangeRegister | kChangeOverwrite)))
        return;
    HWND ok = GetDlgItem(sheet, IDOK);
    HWND cancel = GetDlgItem(sheet, IDCANCEL);
    if (!ok)
        return;
    RECT r{}, c{};
    GetWindowRect(ok, &r);
    POINT topLeft{r.left, r.top};
    // MoveWindow and CreateWindowExW place a child in its parent's client coordinates, while
    // GetWindowRect answers in screen coordinates.
    ScreenToClient(sheet, &topLeft);
    const int width = r.right - r.left, height = r.bottom - r.top;
    // The button grows by a third to the left and its right edge stays put: at x 200 and 75 wide
    // it becomes 100 wide at x 175.
    const int wide = 4 * width / 3;
    MoveWindow(ok, topLeft.x + width - wide, topLeft.y, wide, height, TRUE);
    WCHAR text[kPrinterNameChars] = {};
    if ((change & kChangeRegister) && (change & kChangeOverwrite)) {
        int gap = 0;
        if (cancel) {
            // Here r still holds OK's place before the move. As its right edge did not change, the
            // distance to Cancel is still true and is reused between the two widened buttons.
            GetWindowRect(cancel, &c);
            gap = c.left - r.right;
        }
        ResLoadString(ctx, 372, text, kPrinterNameChars, 0);
        // The new button copies OK's style without the default-button bit, so that the sheet does
        // not get two default buttons. With OK at x 200, 75 wide, and a gap of 6, it lands at 200
        // + 75 - 100 - 6 - 100 = 69 and ends at 169, 6 pixels before OK's new left edge.
        const LONG_PTR style =
            GetWindowLongPtrW(ok, GWL_STYLE) & ~static_cast<LONG_PTR>(BS_DEFPUSHBUTTON);
        HWND added = CreateWindowExW(static_cast<DWORD>(GetWindowLongPtrW(ok, GWL_EXSTYLE)),
                                     W("Button"), text, static_cast<DWORD>(style),
                                     topLeft.x + width - wide - gap - wide, topLeft.y, wide, height,
                                     sheet, reinterpret_cast<HMENU>(uintptr_t{kCmdRegister}),
                                     ctx->resourceDll, nullptr);
        if (added) {
            // The new button takes over OK's window procedure and user data as a pair, since a
            // procedure may rely on the data stored with its window. The font is copied too,
            // because a new control starts with the system font.
            SetWindowLongPtrW(added, GWLP_WNDPROC, GetWindowLongPtrW(ok, GWLP_WNDPROC));
            SetWindowLongPtrW(added, GWLP_USERDATA, GetWindowLongPtrW(ok, GWLP_USERDATA));
            SendMessageW(added, WM_SETFONT, static_cast<WPARAM>(SendMessageW(ok, WM_GETFONT, 0, 0)),
                         0);
        }
        // Clearing this bit sends the code below into its overwrite branch, so with both requests
        // OK becomes the overwrite button beside the new register button.
        change &= ~kChangeRegister;
    }
    if (change & kChangeRegister) {
        ResLoadString(ctx, 372, text, kPrinterNameChars, 0);
        SetWindowTextW(ok, text);
        // With its id changed, the button reports kCmdRegister instead of IDOK in WM_COMMAND, and
        // GetDlgItem with IDOK no longer finds it.
        SetWindowLongPtrW(ok, GWLP_ID, kCmdRegister);
        change &= ~kChangeRegister;
    } else if (change & kChangeOverwrite) {
        ResLoadString(ctx, 373, text, kPrinterNameChars, 0);
        SetWindowTextW(ok, text);
        SetWindowLongPtrW(ok, GWLP_ID, kCmdOverwrite);
        change &= ~kChangeOverwrite;
    }
    ItemRaiseChangeFlags(ctx, kChangeRegistrationSheet);
    UiRestoreChildWindowProcs(ctx, sheet);
}

// The option node of a control symbol: the description's node of the symbol itself, else
// that of the settings key the symbol is bound to.
const DescItemNode* NodeOfSymbol(SettingsContext* ctx, unsigned symbol) {
    if (const DescItemNode* node = ItemFindNode(ctx, symbol))
        return node;
    const SettingItem* item = ItemFindBySymbol(ctx, symbol);
    return item ? DescGetItem(static_cast<unsigned>(item->id), ctx) : nullptr;
}

} // namespace

// The scan stops at the row with id 0, so new rows must go before it. Controls 1121 and 1137 have
// rows of size 0 by 0: for them the answer is a row, not null.
const MeasureItemRow* PageMeasureItemOf(int controlId) {
    for (const MeasureItemRow* r = kMeasureItems; r->controlId != 0; ++r)
        if (r->controlId == controlId)
            return r;
    return nullptr;
}

int PageAddPropertyPages(SettingsContext* ctx, uint16_t mask) {
    GroupTable* pages = ctx && ctx->work ? ItemPageTable(ctx) : nullptr;
    if (!pages)
        return 0;
    UiSheetState* sheet = UiSheet(ctx);
    // Pages can be added only through the callback and handle the sheet's host supplied; without
    // either, nothing is created.
    if (!sheet->sheetCallback || !sheet->sheetHandle)
        return 0;
    ctx->work->uiApplied = 0;
    HMODULE resources = ResLoadUiDll(ctx);
    int added = 0;
    for (int i = 0; i < pages->count; ++i) {
        OptionGroup& g = pages->items[i];
        if (!(g.flags & mask) || ItemIsDisabled(ctx, g.symbolId))
            continue;
        PROPSHEETPAGEW page{};
        page.dwSize = sizeof(PROPSHEETPAGEW);
        page.dwFlags = PSP_HASHELP;
        page.hInstance = resources;
        // The group id doubles as the dialog template's resource id, and PagePropertyPageProc
        // reads it back from this field as the current page.
        page.pszTemplate = MAKEINTRESOURCEW(static_cast<uint16_t>(g.groupId));
        page.pfnDlgProc = PagePropertyPageProc;
        // The record carries the bare context pointer, so the context must outlive the sheet.
        page.lParam = reinterpret_cast<LPARAM>(ctx);
        HPROPSHEETPAGE handle = CreatePropertySheetPageW(&page);
        // A page that could not be made is never offered to the sheet.
        if (!handle)
            continue;
        // Once the callback accepts the page, the sheet owns the handle and frees it. A refused
        // page still belongs to this function and has to be destroyed here.
        if (sheet->sheetCallback(sheet->sheetHandle, CPSFUNC_ADD_HPROPSHEETPAGE,
                                 reinterpret_cast<LPARAM>(handle), 0))
            ++added;
        else
            DestroyPropertySheetPage(handle);
    }
    return added;
}

INT_PTR PagePropertyPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_INITDIALOG)
        return PageDialogProc(window, message, wParam, lParam);
    const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    auto* ctx = page ? reinterpret_cast<SettingsContext*>(page->lParam) : nullptr;
    // Without a context the page record must not travel on: the shared procedure expects a context
    // pointer in this parameter, so it gets 0.
    if (!ctx)
        return PageDialogProc(window, message, wParam, 0);
    ctx->currentPage = static_cast<int16_t>(reinterpret_cast<uintptr_t>(page->pszTemplate));
    ChangeOkButton(ctx, GetParent(window));
    // The children stay hidden until PageLayoutChildren has fitted them, so they are not seen
    // jumping from their template positions.
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        ShowWindow(c, SW_HIDE);
    return PageDialogProc(window, message, wParam, reinterpret_cast<LPARAM>(ctx));
}

// Answers 0 without pages, the group's member count when the group is already bound, and otherwise
// the result of storing the first undo state.
int PageInitContext(SettingsContext* ctx, OptionGroup* group) {
    GroupTable* pages = ctx ? ItemPageTable(ctx) : nullptr;
    if (!pages || pages->count == 0)
        return 0;
    PageUiState* ui = UiPages(ctx);
    SettingItem* start = nullptr;
    // The start flag is set by the program, not the user, so its change mark is taken off again
    // and PageAnyItemChanged does not count it.
    if (ItemGetValue(ctx, Key::wdmUIStart, &start) == 0 && start) {
        ItemSetValue(ctx, Key::wdmUIStart, 1);
        start->state &= ~uint64_t{3};
    }
    if (!ui->prepared) {
        ui->prepared = 1;
        ItemLoadExtData(ctx);
        GfxInitDrawing(ctx);
    }
    OptionGroup* g = group ? group : &pages->items[0];
    // One bound node shows that the binding pass has already run. Stopping here keeps a second
    // page from reloading the favourite and stamp over the user's edits and from storing another
    // starting undo state.
    for (int i = 0; i < g->memberCount; ++i)
        if (g->members[i].node)
            return g->memberCount;
    PageApplyTableFixups(ctx);
    for (int gi = 0; gi < pages->count; ++gi) {
        OptionGroup& each = pages->items[gi];
        for (int i = 0; i < each.memberCount; ++i) {
            GroupMember& m = each.members[i];
            m.item =
                m.symbolId > 0 ? ItemFindBySymbol(ctx, static_cast<unsigned>(m.symbolId)) : nullptr;
            m.node = nullptr;
            if (ctx->descImage && m.symbolId > 0) {
                const GroupMember* source = &m;
                // A member of kind 23 with a buddy takes its description node from the buddy's
                // symbol, while its item stays that of its own symbol. If the buddy is not found
                // in the group, its own symbol serves for both.
                if (m.kind == 23 && m.buddyId)
                    if (GroupMember* buddy =
                            ItemFindMemberByControlId(ctx, &each, static_cast<unsigned>(m.buddyId)))
                        source = buddy;
                m.node = NodeOfSymbol(ctx, static_cast<unsigned>(source->symbolId));
                // A control the catalogue binds to no key is bound by the description: its
                // node mirrors the key it edits (an Identity item).
                const auto* node = static_cast<const DescItemNode*>(m.node);
                if (!m.item && node && (node->uiType & DESC_UI_IDENTITY) && node->variant)
                    m.item = ItemFindBySymbol(ctx, node->variant);
            }
            // A text field bound to a number (the separator sheets' page count) edits it as a
            // number field does: as text it read "wrong" and stored 0.
            const uint32_t code = m.item ? ItemTypeCode(m.item->typeWord) : 0;
            if (m.kind == 61 && code >= ITEM_TYPE_S8 && code <= ITEM_TYPE_U32_ALT)
                m.kind = 63;
        }
    }
    ItemRaiseChangeFlags(ctx, 0);
    ListLoadAllFreeSizes(ctx);
    ui->dragCursor = LoadCursorW(ctx->resourceDll, MAKEINTRESOURCEW(8000));
    ui->pressedCursor = LoadCursorW(ctx->resourceDll, MAKEINTRESOURCEW(8001));
    ui->savedCursor = nullptr;
    ui->faceColour = GetSysColor(COLOR_BTNFACE);
    // These brushes belong to the system and must not be deleted when the context goes.
    ui->faceBrush = GetSysColorBrush(COLOR_BTNFACE);
    ui->whiteBrush = GetSysColorBrush(COLOR_WINDOW);
    // Option values 119 to 134 stand for favourites 0 to 15. The signed type makes a smaller value
    // negative, 0 giving -119, so the range test below turns it away instead of seeing a huge
    // number.
    const auto preset =
        static_cast<int64_t>(ItemGetOptionById(ctx, Key::rdmPresetNo, nullptr)) - kPresetKeyBase;
    if (preset >= 0 && preset <= 15)
        LoadPresetTexts(ctx, static_cast<int>(preset));
    const auto stamp = static_cast<int>(ItemGetOptionById(ctx, Key::rdmWmID, nullptr));
    const auto kind = ItemGetValue(ctx, Key::rdmWmKind, nullptr);
    // A stamp is loaded only when the watermark is on, its number lies below the count of stored
    // stamps and its kind is 1 to 3. With three stamps stored, number 2 passes and 3 switches the
    // stamp off.
    if (ItemGetValue(ctx, Key::rdmFuncSelectWaterMark, nullptr) && stamp < ListGetStampCount(ctx) &&
        kind >= 1 && kind <= 3) {
        ListLoadStamp(ctx, stamp);
        // The number was read before the load and is written back after it, so the selection stays
        // the same whatever the load does to this key.
        ItemSetOptionById(ctx, Key::rdmWmID, static_cast<uint64_t>(stamp));
    } else {
        ListSwitchStampOff(ctx);
    }
    ui->uiRefreshAll = 0;
    // The marks go before the undo state is stored, so the values set during preparation become
    // the starting point and not a change to be undone.
    PageClearItemChanges(ctx);
    return CtxPushUndo(ctx);
}

void PageLayoutChildren(SettingsContext* ctx, HWND page) {
    OptionGroup* group = PageGroupOfWindow(ctx, page);
    RECT client{};
    GetClientRect(page, &client);
    const int w = client.right - 3, h = client.bottom - 3;
    // Starting from the available size means the factors w / x and h / y never exceed 1: children
    // are shrunk when they stick out, never enlarged.
    int x = w, y = h;
    std::vector<std::pair<HWND, RECT>> children;
    // All rectangles are gathered before any window moves, because the scale depends on the
    // furthest right and bottom edges of the whole set.
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(c, &r);
        POINT a{r.left, r.top}, b{r.right, r.bottom};
        ScreenToClient(page, &a);
        ScreenToClient(page, &b);
        children.push_back({c, RECT{a.x, a.y, b.x, b.y}});
        x = std::max<int>(x, b.x);
        y = std::max<int>(y, b.y);
    }
    // Each axis has its own factor, and one that already fits keeps factor 1. With w 300 and a
    // furthest edge of 400, a child at 200 and 100 wide moves to 150 and becomes 75 wide.
    if (x > w || y > h)
        for (auto& [c, r] : children)
            MoveWindow(c, MulDiv(r.left, w, x), MulDiv(r.top, h, y), MulDiv(r.right - r.left, w, x),
                       MulDiv(r.bottom - r.top, h, y), TRUE);
    // A page inside a sheet (no caption of its own) keeps its OK, Cancel and Help hidden: the
    // sheet has its own.
    const bool inSheet = !(GetWindowLongPtrW(page, GWL_STYLE) & WS_CAPTION);
    for (auto& [c, r] : children) {
        bool member = false;
        if (group)
            for (int i = 0; i < group->memberCount && !member; ++i)
                member = group->members[i].window == c;
        const int id = GetDlgCtrlID(c);
        const bool closing = id == IDOK || id == IDCANCEL || id == IDHELP;
        // Only children outside the group are shown here; members are left to the full refresh
        // below. Without a group no child counts as a member, so all but a sheet page's closing
        // buttons are shown.
        if (!member && !(inSheet && closing))
            ShowWindow(c, SW_SHOW);
    }
    EnableWindow(page, TRUE);
    UiPages(ctx)->layoutPending = 0;
    PageClearItemChanges(ctx);
    PageRefresh(ctx, group, 1);
}

GroupMember* PageMemberAtPoint(OptionGroup* group, int x, int y) {
    if (!group)
        return nullptr;
    // The walk runs backwards so that, where controls overlap, the later member wins. Right and
    // bottom edges are exclusive, so a point on the border of two touching controls belongs to
    // just one.
    for (int i = group->memberCount - 1; i >= 0; --i) {
        GroupMember& m = group->members[i];
        RECT r{};
        if (!m.window || !GetWindowRect(m.window, &r) || (m.state & 3))
            continue;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return &m;
    }
    return nullptr;
}

int PageAnyItemChanged(SettingsContext* ctx) {
    ItemTable* table = ctx ? ctx->itemTable : nullptr;
    if (!table)
        return 0;
    for (int i = 0; i < table->count; ++i)
        if (table->items[i].state & 3)
            return 1;
    return 0;
}

void PageClearItemChanges(SettingsContext* ctx) {
    ItemTable* table = ctx ? ctx->itemTable : nullptr;
    if (!table)
        return;
    // The mask is 64 bits wide on purpose: a 32-bit unsigned one would be extended with zeros and
    // wipe the upper half of the state as well.
    for (int i = 0; i < table->count; ++i)
        table->items[i].state &= ~uint64_t{3};
}

void PageResetCommandState(SettingsContext* ctx, UINT message, WPARAM wParam, LPARAM lParam,
                           int force) {
    if (!ctx || !ctx->work)
        return;
    bool reset = force != 0;
    if (message == WM_NOTIFY && lParam) {
        // For WM_NOTIFY lParam points to the notification header, and the sheet's apply and reset
        // codes both end the command.
        const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
        reset = reset || code == PSN_APPLY || code == PSN_RESET;
    }
    if (message == WM_COMMAND) {
        const WORD id = LOWORD(wParam);
        // These are the standard ids IDOK, IDCANCEL, IDYES, IDNO and IDCLOSE. Only the low word is
        // looked at, so the notification code in the high word plays no part.
        reset = reset || id == 1 || id == 2 || id == 6 || id == 7 || id == 8;
    }
    if (reset) {
        UiPages(ctx)->dependentGuardActive = 0;
        UiPages(ctx)->dependentGuardNode = nullptr;
    }
}

const void* CtlOptionListOfType(const GroupMember* member, uint16_t type) {
    if (!member || !member->optionList)
        return nullptr;
    // An option list starts with its 16-bit type. It is copied out bytewise because the untyped
    // record need not be aligned for a direct read.
    uint16_t tag = 0;
    std::memcpy(&tag, member->optionList, sizeof(tag));
    return tag == type ? member->optionList : nullptr;
}

// The keys start at byte 6, so index 0 is read at byte 6 and index 5 at byte 16. Neither record
// nor index is checked: callers should first get the record from CtlOptionListOfType, which
// answers null for another type.
uint16_t CtlAdjustmentKey(const void* record, int index) {
    uint16_t key = 0;
    std::memcpy(&key, static_cast<const uint8_t*>(record) + 6 + 2 * index, sizeof key);
    return key;
}

// Here the keys follow the type directly: index 0 is read at byte 2 and index 13 at byte 28. As
// with CtlAdjustmentKey, the caller vouches for the record and the index.
uint16_t CtlPreviewKey(const void* record, int index) {
    uint16_t key = 0;
    std::memcpy(&key, static_cast<const uint8_t*>(record) + 2 + 2 * index, sizeof key);
    return key;
}

OptionGroup* PageGroupOfWindow(SettingsContext* ctx, HWND window) {
    // A page not yet created has no window: no window names none.
    return window ? ItemFindGroupByWindow(ctx, window) : nullptr;
}

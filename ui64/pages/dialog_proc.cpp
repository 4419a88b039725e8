// The one dialog procedure of every page and sub-dialog: binds a page's members to their
// windows, offers every message to the hooks first, routes commands, notifications and
// pointer messages to the control kinds, runs the sheet's apply (the page's rules, then the
// commit on the first page) and decides when a sub-dialog may close.
#include "ui64/pages/pages.h"

#include "ui64/pages/controls_state.h"
#include "ui64/pages/mod_job.h"
#include "ui64/pages/mod_lock.h"

#include "ui64/modules/ui_modules.h"

#include "ui64/framework/rule_runners.h"
#include "ui64/framework/user_lists.h"

#include "common/base/store_writes.h"
#include "common/catalogue/group_table.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/settings/item_values.h"
#include "common/settings/module_seam.h"
#include "common/settings/process_services.h"
#include "common/storage/environment.h"
#include "common/storage/user_lists.h"
#include "common/rules/model_lookups.h"

namespace {

constexpr unsigned kEventClose = 25;
constexpr unsigned kEventApplied = 28;
constexpr unsigned kEventHiddenFunction = 14;
constexpr unsigned kBroadcastApply = 326;
constexpr uint16_t kPageDocument = 0x1, kPageDevice = 0x2, kPageRegistration = 0x10;
constexpr unsigned kPageAdvanced = 4019;
constexpr uint16_t kStringNoPermission = 7005;
constexpr DWORD kChangeNetworkKeyEdited = 0x400000;
constexpr int kPageCustomSizes = 1017, kPageMaintenance = 1007;
constexpr DWORD kChangeFreeSizesLoaded = 0x4000000;
// A page of a sheet is 312 x 288 dialog units; its closing buttons are 50 x 14, 4 apart.
constexpr int kPageUnitsWide = 312, kPageUnitsHigh = 288, kButtonUnitsWide = 50,
              kButtonUnitsHigh = 14, kButtonUnitsGap = 4;

SettingsContext* ContextOf(HWND window) {
    return reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(window, DWLP_USER));
}

void SetResult(HWND window, LONG_PTR result) {
    SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
}

GroupMember* MemberOfWindow(OptionGroup* group, HWND control) {
    for (int i = 0; group && control && i < group->memberCount; ++i)
        if (group->members[i].window == control)
            return &group->members[i];
    return nullptr;
}

// The page's own rules, run as a member without window: 1 when they refuse the page.
int RunPageRules(SettingsContext* ctx, OptionGroup* group) {
    GroupMember pageMember{};
    pageMember.node = group->symbolId ? ItemFindNode(ctx, group->symbolId) : nullptr;
    ctx->work->uiApplied = 1;
    const int refused = PageApplyControlValue(ctx, group, &pageMember, 0, 0);
    return refused || ctx->work->uiApplied == 0 ? 1 : 0;
}

// The rules of the sheet's other created pages, run before the commit: the sheet asks its
// pages in their order, so a page after the committing one would only be asked once its
// settings were stored, and what an alert's dialog takes there would never reach them. True
// when one refuses.
bool OtherPagesRefuse(SettingsContext* ctx, OptionGroup* group, HWND sheetWindow) {
    GroupTable* pages = ItemPageTable(ctx);
    for (int i = 0; pages && i < pages->count; ++i) {
        OptionGroup* page = &pages->items[i];
        if (page != group && page->window && GetParent(page->window) == sheetWindow &&
            RunPageRules(ctx, page))
            return true;
    }
    return false;
}

// Whether a page's apply stores the sheet: the document and device pages, and the favourites
// pages unless the sheet shows tabbed pages.
bool PageCommits(SettingsContext* ctx, const OptionGroup* group) {
    return (group->flags & (kPageDocument | kPageDevice)) ||
           ((group->flags & kPageRegistration) &&
            ItemGetValue(ctx, Key::rdmPresentUIMode, nullptr) != 1);
}

// Whether the sheet's committing page is another created page of this sheet: it asks this
// page's rules before it stores, so this page's own apply does not ask them again (a warning
// answered OK would be shown twice).
bool AskedByTheCommittingPage(SettingsContext* ctx, const OptionGroup* group, HWND sheetWindow) {
    const OptionGroup* first = ItemFindGroup(ctx, UiPages(ctx)->firstPageId);
    return first && first != group && first->window && GetParent(first->window) == sheetWindow &&
           PageCommits(ctx, first);
}

// A page of a sheet opened on its own has no caption, and its OK, Cancel and Help stay hidden
// as the sheet has its own: as a dialog it takes a caption and shows them in a row under the page.
void ShowAsDialog(HWND window) {
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    if (style & WS_CAPTION)
        return;
    SetWindowLongPtrW(window, GWL_STYLE,
                      (style & ~LONG_PTR{WS_CHILD | DS_CONTROL}) | WS_POPUP | WS_CAPTION |
                          WS_SYSMENU | DS_MODALFRAME);
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right * kButtonUnitsWide / kPageUnitsWide;
    const int height = client.bottom * kButtonUnitsHigh / kPageUnitsHigh;
    const int gap = client.right * kButtonUnitsGap / kPageUnitsWide;
    HWND buttons[3] = {};
    int count = 0;
    for (int id : {IDOK, IDCANCEL, IDHELP})
        if (HWND button = GetDlgItem(window, id))
            buttons[count++] = button;
    int x = client.right - count * (width + gap);
    for (int i = 0; i < count; ++i) {
        HWND button = buttons[i];
        MoveWindow(button, x, client.bottom + gap, width, height, FALSE);
        ShowWindow(button, SW_SHOW);
        x += width + gap;
    }
    RECT frame{};
    GetWindowRect(window, &frame);
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left,
                 frame.bottom - frame.top + height + 2 * gap,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR InitDialog(HWND window, SettingsContext* ctx) {
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx));
    if (!ctx)
        return 1;
    OptionGroup* group = ItemFindGroup(ctx, static_cast<unsigned>(ctx->currentPage));
    PageUiState* ui = UiPages(ctx);
    if (group) {
        group->window = window;
        if (ui->firstPageId == 0)
            ui->firstPageId = static_cast<uint16_t>(group->groupId);
    }
    PageInitContext(ctx, nullptr);
    if (!group)
        return 1;
    if (group->modalOpen)
        ShowAsDialog(window);
    PageDispatchMessage(ctx, group, nullptr, WM_INITDIALOG, 0, 0);
    ui->layoutPending = 1;
    EnableWindow(window, FALSE);
    if (EnvIsVistaOrLater())
        SetWindowLongPtrW(window, GWL_EXSTYLE,
                          GetWindowLongPtrW(window, GWL_EXSTYLE) & ~LONG_PTR{WS_EX_CONTEXTHELP});
    WCHAR* title = ctx->work->textBuffer;
    GetWindowTextW(window, title, kTextBufferChars);
    if (title[0] == 0)
        if (const WCHAR* name = EnvGetPrinterName(ctx))
            SetWindowTextW(window, name);
    UiRestoreChildWindowProcs(ctx, window);
    for (int i = 0; i < group->memberCount; ++i) {
        GroupMember& m = group->members[i];
        m.window = GetDlgItem(window, m.controlId);
        m.oldWindowProc = nullptr;
        PageBindControl(ctx, group, &m);
    }
    PostMessageW(window, kMsgLayout, 0, 0);
    // The control a rule's answer named on this dialog takes the focus from the first one.
    if (ui->answerFocusPage == group->groupId) {
        ui->answerFocusPage = 0;
        if (HWND control = GetDlgItem(window, ui->answerFocusControl)) {
            SetFocus(control);
            return 0;
        }
    }
    // A dialog opens with the focus on its first field as the user reads it: the topmost, then
    // leftmost, that can take it (the controls' order follows the page table, not the layout).
    bool focusInside = false;
    for (HWND w = GetFocus(); w && !focusInside; w = GetParent(w))
        focusInside = GetParent(w) == window;
    if (!(GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) && !focusInside) {
        HWND first = nullptr;
        RECT best{};
        for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            const LONG_PTR style = GetWindowLongPtrW(c, GWL_STYLE);
            RECT r{};
            // The dialog itself is still hidden and greyed: the controls' own styles tell.
            if (!(style & WS_TABSTOP) || !(style & WS_VISIBLE) || (style & WS_DISABLED) ||
                !GetWindowRect(c, &r))
                continue;
            if (!first || r.top < best.top || (r.top == best.top && r.left < best.left)) {
                first = c;
                best = r;
            }
        }
        if (first) {
            SetFocus(first);
            return 0;
        }
    }
    return 1;
}

// OK, Cancel, Yes, No and Close of a sub-dialog.
INT_PTR CloseCommand(HWND window, SettingsContext* ctx, OptionGroup* group, WORD id) {
    GroupMember* member = ItemFindMemberByControlId(ctx, group, id);
    if (id == IDOK) {
        SetFocus(GetDlgItem(window, IDOK));
        MSG pending;
        if (PeekMessageW(&pending, window, kMsgRuleMessage, kMsgRuleMessage, PM_NOREMOVE))
            return 0;
    }
    if (member && PageApplyControlValue(ctx, group, member, 0, 0)) {
        PageRefresh(ctx, group, 0);
        return 0;
    }
    ctx->work->uiApplied = (id == IDCANCEL || id == IDNO) ? 0 : 1;
    if (group->groupId == kPageMaintenance && ModPresetMaintenanceClosing(ctx, group, id))
        return 1;
    if (group->groupId == kPageCustomSizes) {
        if (id == IDOK) {
            // The edited sizes are stored and the paper lists offer them at once.
            if (member)
                PageApplyDependentChanges(ctx, group,
                                          static_cast<const DescItemNode*>(member->node),
                                          static_cast<uint16_t>(member->postAction));
            ListRefreshFreeSizes(ctx);
            PageRunPostChangeAction(ctx, 1);
            PageRebindPaperSizeCombos(ctx);
        } else {
            // The sizes as stored come back.
            ItemClearChangeFlags(ctx, kChangeFreeSizesLoaded);
            ListLoadAllFreeSizes(ctx);
        }
    }
    struct {
        OptionGroup* group;
        GroupMember* member;
        uint64_t command;
    } event{group, member, id};
    CtxNotifyModules(ctx, kEventClose, &event);
    group->window = nullptr;
    for (int i = 0; i < group->memberCount; ++i)
        group->members[i].window = nullptr;
    if (!(group->flags & 0xFF00))
        EndDialog(window, id);
    return 1;
}

// The device sheet stores everything when its first page applies, before the advanced page
// has its own apply: a network key typed there is confirmed first, so that one whose
// confirmation fails or is cancelled is never stored. True when the apply must stop.
bool NetworkKeyRefused(SettingsContext* ctx, OptionGroup* first) {
    OptionGroup* advanced = ItemFindGroup(ctx, kPageAdvanced);
    if (!advanced || advanced == first || !advanced->window ||
        !(ItemGetChangeFlags(ctx) & kChangeNetworkKeyEdited))
        return false;
    SetWindowLongPtrW(advanced->window, DWLP_MSGRESULT, PSNRET_NOERROR);
    NMHDR apply{GetParent(advanced->window), 0, static_cast<UINT>(PSN_APPLY)};
    ModJobPageMessage(ctx, advanced, nullptr, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
    return GetWindowLongPtrW(advanced->window, DWLP_MSGRESULT) == PSNRET_INVALID_NOCHANGEPAGE;
}

// Whether a typed number's rule message waits for a page of the context to show it.
bool RuleMessagePending(SettingsContext* ctx) {
    MSG pending;
    return PeekMessageW(&pending, nullptr, kMsgRuleMessage, kMsgRuleMessage, PM_NOREMOVE) &&
           PageGroupOfWindow(ctx, pending.hwnd);
}

INT_PTR Apply(HWND window, SettingsContext* ctx, OptionGroup* group) {
    PageUiState* ui = UiPages(ctx);
    ui->applying = 1;
    HWND sheetWindow = GetParent(window);
    if (ctx->work->changeWords[kUndoLevels] & kChangeRegistrationSheet) {
        SetResult(window, PSNRET_INVALID_NOCHANGEPAGE);
        PostMessageW(window, WM_COMMAND,
                     GetDlgItem(sheetWindow, kCmdOverwrite) ? kCmdOverwrite : kCmdRegister, 0);
        ui->applying = 0;
        return 1;
    }
    // OK right after typing a number its rules corrected keeps the sheet open until the user
    // has read why: nothing is stored that the user was not told of.
    if (RuleMessagePending(ctx)) {
        SetResult(window, PSNRET_INVALID_NOCHANGEPAGE);
        ui->applying = 0;
        return 1;
    }
    const bool document = group->flags & kPageDocument;
    const bool device = group->flags & kPageDevice;
    const bool first = PageCommits(ctx, group) && group->groupId == ui->firstPageId;
    const bool asked = AskedByTheCommittingPage(ctx, group, sheetWindow);
    if ((!asked && RunPageRules(ctx, group)) ||
        (first && OtherPagesRefuse(ctx, group, sheetWindow))) {
        HWND current =
            reinterpret_cast<HWND>(SendMessageW(sheetWindow, PSM_GETCURRENTPAGEHWND, 0, 0));
        PageRefresh(ctx, PageGroupOfWindow(ctx, current), 1);
        SetResult(window, PSNRET_INVALID_NOCHANGEPAGE);
        ui->applying = 0;
        return 1;
    }
    SetResult(window, PSNRET_NOERROR);
    // A user who may not change the printer applies nothing, whichever page the sheet asks:
    // the first page tells him so, and the sheet closes as not applied.
    if (UiSheet(ctx)->sheetKind == kDeviceSheet && !UiSheet(ctx)->sheetPermission) {
        ctx->work->uiApplied = 0;
        UiSheet(ctx)->sheetRefused = 1;
        if (group->groupId == ui->firstPageId)
            MsgBox(ctx, window, kStringNoPermission, MB_ICONWARNING, MB_OK);
        ui->applying = 0;
        return 1;
    }
    ctx->work->uiApplied = 1;
    if (first) {
        if (device && NetworkKeyRefused(ctx, group)) {
            SetResult(window, PSNRET_INVALID_NOCHANGEPAGE);
            ui->applying = 0;
            return 1;
        }
        WriteWatch watch;
        const bool lockPending = device && ModLockApplyPending(ctx);
        if (document && ModelTestFeature(ctx, 2))
            CtxBroadcastModules(ctx, kBroadcastApply);
        if (lockPending)
            ModLockApplyBeforeCommit(ctx);
        if (EnvIsNt5OrLater()) {
            SendMessageW(sheetWindow, PSM_UNCHANGED, reinterpret_cast<WPARAM>(window), 0);
            ItemSetValue(ctx, Key::wdmUIStart, 0);
            PageCommitSheet(ctx);
            ItemSetValue(ctx, Key::wdmUIStart, 1);
        } else {
            ItemSetValue(ctx, Key::wdmUIStart, 0);
        }
        PageClearItemChanges(ctx);
        PageRefresh(ctx, group, 1);
        if (document)
            CtxNotifyModules(ctx, kEventApplied, group);
        if (lockPending)
            ModLockApplyAfterCommit(ctx);
        // Settings that could not be stored are no OK: the user is told why and the sheet stays
        // open with its changes, to be stored again or cancelled.
        if (const DWORD failure = watch.failure(); failure != ERROR_SUCCESS) {
            ctx->work->uiApplied = 0;
            SendMessageW(sheetWindow, PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
            SetResult(window, PSNRET_INVALID_NOCHANGEPAGE);
            MsgShowNotStored(ctx, window, failure);
        }
    }
    ui->applying = 0;
    return 1;
}

INT_PTR MemberLoop(HWND window, SettingsContext* ctx, OptionGroup* group, UINT message,
                   WPARAM wParam, LPARAM lParam) {
    const bool byId = message == WM_MEASUREITEM || message == WM_DRAWITEM;
    for (int i = 0; i < group->memberCount; ++i) {
        GroupMember& m = group->members[i];
        if (!m.window && message != WM_MEASUREITEM)
            continue;
        if (byId && m.controlId != LOWORD(wParam))
            continue;
        if (PageMemberMessage(ctx, group, &m, message, wParam, lParam) == 1) {
            if (message == WM_CTLCOLORLISTBOX || message == WM_CTLCOLORSCROLLBAR)
                return GetWindowLongPtrW(window, DWLP_MSGRESULT);
            return 1;
        }
    }
    return 0;
}

INT_PTR Command(HWND window, SettingsContext* ctx, OptionGroup* group, WPARAM wParam,
                LPARAM lParam) {
    WORD id = LOWORD(wParam);
    if (GroupMember* m = ItemFindMemberByControlId(ctx, group, id); m && (m->flags & 0x2000000))
        id = kCmdRegister;
    switch (id) {
    case IDHELP:
        WinHelpW(window, W(""), HELP_CONTEXT, group->helpContext);
        return 0;
    case IDOK:
    case IDCANCEL:
    case IDYES:
    case IDNO:
    case 8:
        return CloseCommand(window, ctx, group, id);
    case kCmdRegister:
    case kCmdOverwrite:
        return ModPresetRegisterCommand(ctx, group, id);
    case kCmdPressOk:
        PostMessageW(GetParent(window), PSM_PRESSBUTTON, PSBTN_OK, 0);
        return 0;
    default:
        break;
    }
    // The member's command refreshes the page (its WM_PAINT), which clears the items' changed
    // marks: the refresh notes that it cleared some, so the sheet still learns of the change.
    PageUiState* ui = UiPages(ctx);
    // A command that a refresh causes (an edit field given its setting's text says it changed)
    // is the program's own doing: the sheet learns of no change from it.
    const bool byRefresh = ui->refreshGuard != 0;
    if (!byRefresh)
        ui->refreshCleared = 0;
    for (int i = 0; i < group->memberCount; ++i) {
        GroupMember& m = group->members[i];
        if (!m.window || PageMemberOnCommand(ctx, group, &m, wParam, lParam) != 1)
            continue;
        if (!byRefresh && (ui->refreshCleared || PageAnyItemChanged(ctx)))
            SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
        PageRefresh(ctx, group, 0);
        return 1;
    }
    return 0;
}

// The field that keeps the focus while its page is left or the sheet applies (Enter in the
// field, Apply, a page switched by key) is committed as leaving it would commit it: its value
// and its rules, before any page reads them.
void CommitFocusedField(HWND window, SettingsContext* ctx, OptionGroup* group) {
    GroupMember* m = MemberOfWindow(group, GetFocus());
    if (!m)
        return;
    if (m->kind == 63) {
        if (PageDispatchMessage(ctx, group, m, WM_KILLFOCUS, 0, 0) != 1)
            PageControlMessage(ctx, group, m, WM_KILLFOCUS, 0, 0);
        PageRefresh(ctx, group, 0);
    } else if (m->kind == 61 || m->kind == 62) {
        Command(window, ctx, group, MAKELONG(static_cast<WORD>(m->controlId), EN_KILLFOCUS),
                reinterpret_cast<LPARAM>(m->window));
    }
}

INT_PTR Pointer(HWND window, SettingsContext* ctx, OptionGroup* group, UINT message, WPARAM wParam,
                LPARAM lParam) {
    if (message == WM_LBUTTONDBLCLK)
        return 0;
    POINT p{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
    ClientToScreen(window, &p);
    GroupMember* m = MemberOfWindow(group, GetCapture());
    if (!m)
        m = PageMemberAtPoint(group, p.x, p.y);
    if (message == WM_RBUTTONDBLCLK) {
        if (m && (wParam & MK_CONTROL) && (wParam & MK_SHIFT) && (m->flags & 0x20000000)) {
            struct {
                OptionGroup* group;
                GroupMember* member;
            } event{group, m};
            CtxNotifyModules(ctx, kEventHiddenFunction, &event);
        }
        return 0;
    }
    if (m)
        PageMemberMessage(ctx, group, m, message, wParam, lParam);
    return 0;
}

} // namespace

INT_PTR PageDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MEASUREITEM) {
        if (PageDispatchMessage(nullptr, nullptr, nullptr, message, wParam, lParam) == 1)
            return 1;
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (const MeasureItemRow* row =
                mi ? PageMeasureItemOf(static_cast<int>(mi->CtlID)) : nullptr) {
            if (row->width > 0)
                mi->itemWidth = static_cast<UINT>(row->width);
            if (row->height > 0)
                mi->itemHeight = static_cast<UINT>(row->height);
            return 1;
        }
    }
    if (message == WM_INITDIALOG)
        return InitDialog(window, reinterpret_cast<SettingsContext*>(lParam));
    SettingsContext* ctx = ContextOf(window);
    OptionGroup* group = PageGroupOfWindow(ctx, window);
    if (!ctx || !group)
        return 0;
    if (message == WM_COMMAND)
        UiPages(ctx)->lastCommandId = LOWORD(wParam);
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_ERASEBKGND:
    case WM_MOUSEMOVE:
    case WM_HELP:
    case WM_CONTEXTMENU:
        PageHidePopup(ctx, nullptr, window, 0, 0);
        break;
    default:
        break;
    }
    PageResetCommandState(ctx, message, wParam, lParam, 0);
    if (PageDispatchMessage(ctx, group, nullptr, message, wParam, lParam) == 1) {
        PageRefresh(ctx, group, 0);
        return message == WM_PAINT ? 0 : 1;
    }
    switch (message) {
    case kMsgLayout:
        PageLayoutChildren(ctx, window);
        return 1;
    case kMsgRuleMessage:
        if (lParam) {
            if (HIWORD(wParam) == kRuleMessageRange)
                CtlShowRangeMessage(ctx, reinterpret_cast<const GroupMember*>(lParam), window);
            else if (HIWORD(wParam) == kRuleMessageText)
                CtlShowRefusedTextMessage(ctx, reinterpret_cast<const GroupMember*>(lParam),
                                          window);
            else
                PageShowRuleMessage(ctx, reinterpret_cast<const AlertEntry*>(lParam), window);
            // The field gets the focus back where the user sees it: not when the user has
            // gone on to another page of the sheet meanwhile.
            if (HWND control = GetDlgItem(window, LOWORD(wParam)); IsWindowVisible(control))
                SetFocus(control);
        }
        return 1;
    case WM_PAINT: {
        if (PageAnyItemChanged(ctx)) {
            PageRefresh(ctx, group, 0);
            return 0;
        }
        RECT update{};
        const bool dirty = GetUpdateRect(window, &update, FALSE) && update.right > update.left &&
                           update.bottom > update.top;
        PAINTSTRUCT ps{};
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        if (dirty)
            PageRefresh(ctx, group, 0);
        return 0;
    }
    case WM_ERASEBKGND:
        PageRefresh(ctx, group, 0);
        return 0;
    case WM_COMMAND:
        return Command(window, ctx, group, wParam, lParam);
    case WM_NOTIFY: {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (!hdr)
            return 0;
        switch (hdr->code) {
        case PSN_KILLACTIVE:
            CommitFocusedField(window, ctx, group);
            break;
        case PSN_SETACTIVE:
            ctx->currentPage = group->groupId;
            PageRefresh(ctx, group, 1);
            break;
        case PSN_HELP:
            WinHelpW(window, W(""), HELP_CONTEXT, group->helpContext);
            break;
        case PSN_RESET:
            // Cancel: an apply refused earlier is not what closes the sheet.
            ctx->work->uiApplied = 0;
            UiSheet(ctx)->sheetRefused = 0;
            break;
        case PSN_APPLY:
            Apply(window, ctx, group);
            MemberLoop(window, ctx, group, message, wParam, lParam);
            return 1;
        }
        return MemberLoop(window, ctx, group, message, wParam, lParam);
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        return Pointer(window, ctx, group, message, wParam, lParam);
    case WM_TIMER:
        if (wParam == 1)
            PagePopupTimer(ctx, window);
        return 0;
    case WM_HELP: {
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        if (info)
            PageContextHelp(ctx, window, static_cast<HWND>(info->hItemHandle), WM_HELP);
        return 1;
    }
    case WM_CONTEXTMENU: {
        HWND target = reinterpret_cast<HWND>(wParam);
        if (target == window) {
            GroupMember* m = PageMemberAtPoint(group, static_cast<int16_t>(LOWORD(lParam)),
                                               static_cast<int16_t>(HIWORD(lParam)));
            if (!m || (m->flags & 0x20000000))
                return 1;
            target = m->window;
        }
        PageContextHelp(ctx, window, target, WM_CONTEXTMENU);
        return 1;
    }
    }
    return MemberLoop(window, ctx, group, message, wParam, lParam);
}

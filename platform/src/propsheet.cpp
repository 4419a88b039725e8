// Property sheets of the common controls (pages from dialog templates, the PSN_ notifications
// and PSM_ messages, OK, Cancel, Apply and Help) and the common property sheet UI that runs a
// printer driver's sheet callback around one.
#include "plat_util.h"
#include "window_internal.h"

#include "win/winmod.h"
#include "win/windrvui.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// Sizes are in pixels. A page gets 468 by 468 with 6 left free at either side, and the buttons
// start at 540 - 36 = 504, 8 below the page area's bottom. A change to one of these numbers also
// moves the buttons placed by AddButton and by the x sum in PropertySheetW.
constexpr int kSheetWidth = 480;
constexpr int kSheetHeight = 540;
constexpr RECT kPageArea{6, 28, 474, 496};

// Pages created but not yet owned by a sheet, keyed by the address of the copy, which is also the
// handle given out. Handles are looked up here and not dereferenced, so a stale or foreign one is
// just a failed lookup. The map is allocated once and not freed, so it outlasts static
// destruction.
std::map<uintptr_t, std::unique_ptr<PROPSHEETPAGEW>>& LivePages() {
    static auto* pages = new std::map<uintptr_t, std::unique_ptr<PROPSHEETPAGEW>>;
    return *pages;
}

// Null when the window is gone or carries no sheet state. A page's handler may destroy the sheet
// during a notification, which is why Enter, ApplyAll and Cancel ask again after notifying.
SheetState* SheetOf(HWND sheet) {
    Wnd* w = WinFind(sheet, false);
    return w ? w->sheet.get() : nullptr;
}

// Sent, not posted: `n` lives in this stack frame and the page's answer is the return value. What
// an answer means depends on the code, so the callers test it themselves.
LRESULT Notify(HWND sheet, HWND page, UINT code, LPARAM param) {
    PSHNOTIFY n{};
    n.hdr.hwndFrom = sheet;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.lParam = param;
    return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

bool CreatePage(HWND sheet, SheetPage& page) {
    // A page that has its window is left alone, so its WM_INITDIALOG runs on the first visit and
    // not on later ones.
    if (page.window)
        return true;
    const PROPSHEETPAGEW& p = page.psp;
    HWND window = nullptr;
    if (p.dwFlags & PSP_DLGINDIRECT)
        window = CreateDialogIndirectParamW(p.hInstance,
                                            reinterpret_cast<LPCDLGTEMPLATEW>(p.pszTemplate), sheet,
                                            p.pfnDlgProc, reinterpret_cast<LPARAM>(&page.psp));
    else
        window = CreateDialogParamW(p.hInstance, p.pszTemplate, sheet, p.pfnDlgProc,
                                    reinterpret_cast<LPARAM>(&page.psp));
    if (!window)
        return false;
    // A page is a child of the sheet placed in its page area, whatever its template says.
    if (Wnd* w = WinFind(window, false)) {
        // A dialog that came out without a parent is made a child by hand. Style, parent, owner
        // and the sheet's child list describe one relation and have to change together.
        if (!w->parent) {
            w->style = (w->style | WS_CHILD) & ~static_cast<DWORD>(WS_POPUP);
            w->parent = sheet;
            w->owner = nullptr;
            WinFind(sheet, false)->children.push_back(window);
        }
        w->rect = kPageArea;
        // The sheet opens with the focus where its first page's WM_INITDIALOG let it go; a
        // page shown later takes none.
        if (SheetOf(sheet)->current < 0 && WinFind(w->initialFocus, false))
            SetFocus(w->initialFocus);
    }
    // It lies over the tab control's pane.
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Recorded last: while the dialog's WM_INITDIALOG runs the page still counts as not created,
    // and an apply sent from there passes it by.
    page.window = window;
    return true;
}

// The tab control above the pages, one tab for each page. A page without a title of its own
// shows its template's id.
void AddTabs(HWND sheet, const SheetState& s) {
    // With text 16 high, height is 22: the control starts at 28 - 22 - 2 = 4 and is 468 + 22 + 4 =
    // 494 tall, so it ends at 498. It reaches 2 pixels beyond the page area at the left, right and
    // bottom.
    const int height = RasterTextSize(nullptr, u"Ag").cy + 6;
    HWND tabs = CreateWindowExW(
        0, u"SysTabControl32", nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS,
        kPageArea.left - 2, kPageArea.top - height - 2, kPageArea.right - kPageArea.left + 4,
        kPageArea.bottom - kPageArea.top + height + 4, sheet,
        reinterpret_cast<HMENU>(static_cast<uintptr_t>(kSheetTabsId)), nullptr, nullptr);
    for (const SheetPage& page : s.pages) {
        std::u16string title = WinPageTitle(page.psp);
        if (title.empty() && IS_INTRESOURCE(page.psp.pszTemplate))
            title = PlatFromUtf8(std::to_string(reinterpret_cast<uintptr_t>(page.psp.pszTemplate)));
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = title.data();
        // The position asked for is the full page count, which is above the number of tabs
        // present, so a new tab goes last. Tab and page numbers must agree, as Enter uses one
        // index for both.
        SendMessageW(tabs, TCM_INSERTITEMW, s.pages.size(), reinterpret_cast<LPARAM>(&item));
    }
}

// Apply is enabled while at least one page window is in `changed`. A sheet opened with
// PSH_NOAPPLYNOW has no such button and is left as it is.
void UpdateApply(HWND sheet) {
    SheetState* s = SheetOf(sheet);
    if (HWND apply = GetDlgItem(sheet, IDC_PSAPPLY))
        EnableWindow(apply, s && !s->changed.empty());
}

// Whether the focus is on the window or on a window within it.
bool HoldsFocus(HWND window) {
    for (Wnd* w = WinFind(GetFocus(), false); w; w = WinFind(w->parent, false))
        if (w->self == window)
            return true;
    return false;
}

// The current page may refuse to be left (PSN_KILLACTIVE).
bool Leave(HWND sheet) {
    SheetState* s = SheetOf(sheet);
    // Before the first page is shown there is no page to ask, so a live sheet may be left; one
    // that is gone may not.
    if (!s || s->current < 0)
        return s != nullptr;
    HWND old = s->pages[s->current].window;
    return !old || !Notify(sheet, old, PSN_KILLACTIVE, 0);
}

// Makes page `index` current: it is created when first shown, told PSN_SETACTIVE, and may
// refuse (-1). The tabs show the current page whatever the outcome.
bool Enter(HWND sheet, int index) {
    SheetState* s = SheetOf(sheet);
    if (!s || index < 0 || index >= static_cast<int>(s->pages.size()))
        return false;
    HWND tabs = GetDlgItem(sheet, kSheetTabsId);
    bool entered = false;
    if (!CreatePage(sheet, s->pages[index])) {
        // A page whose template cannot be had is dropped from the sheet.
        s->pages.erase(s->pages.begin() + index);
        // Pages after the dropped one move down by one: with page 2 current and page 0 dropped,
        // current becomes 1. The dropped page is not the current one, since a page that was
        // entered has its window.
        if (s->current > index)
            --s->current;
        SendMessageW(tabs, TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
    } else if (HWND page = s->pages[index].window;
               Notify(sheet, page, PSN_SETACTIVE, 0) != -1 && (s = SheetOf(sheet))) {
        // Reached only once the new page has accepted, so a refusal leaves the old page visible
        // and current.
        if (HWND old = s->current >= 0 ? s->pages[s->current].window : nullptr; old != page) {
            // The focus on the page left (a switch the program made) goes to the tabs, where a
            // click on a tab puts it.
            if (HoldsFocus(old))
                SetFocus(tabs);
            ShowWindow(old, SW_HIDE);
        }
        // Moving the focus and hiding a window can run the program's code, which may destroy the
        // sheet, so the state is fetched anew before it is written.
        if (!(s = SheetOf(sheet)))
            return false;
        s->current = index;
        ShowWindow(page, SW_SHOW);
        entered = true;
    }
    // A click has already moved the tab selection when Enter runs; after a refusal this puts it
    // back on the page still shown.
    if ((s = SheetOf(sheet)))
        SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(s->current), 0);
    return entered;
}

bool Activate(HWND sheet, int index) {
    SheetState* s = SheetOf(sheet);
    if (!s || index < 0 || index >= static_cast<int>(s->pages.size()))
        return false;
    // Asking for the page already current succeeds without sending PSN_KILLACTIVE or
    // PSN_SETACTIVE.
    if (s->current == index)
        return true;
    // The page shown is asked before the next one is created. A click on a tab does not come
    // through here: SheetProc calls Leave and Enter from two separate notifications.
    return Leave(sheet) && Enter(sheet, index);
}

// Applies every page that was created; false (the sheet stays open) when a page refuses.
bool ApplyAll(HWND sheet, bool ok) {
    SheetState* s = SheetOf(sheet);
    if (!s || s->current < 0)
        return false;
    // The current page validates first; if it refuses to be left, no page is told to apply.
    if (HWND cur = s->pages[s->current].window; cur && Notify(sheet, cur, PSN_KILLACTIVE, 0))
        return false;
    // Pages apply in sheet order and the first refusal stops the round, without undoing the
    // earlier ones. With pages 0 and 2 created and page 1 not yet visited, page 1 is skipped; if
    // page 2 answers PSNRET_INVALID, page 0 has already applied.
    for (size_t i = 0; i < s->pages.size(); ++i) {
        HWND page = s->pages[i].window;
        if (!page)
            continue;
        const LRESULT r = Notify(sheet, page, PSN_APPLY, ok ? TRUE : FALSE);
        if (!(s = SheetOf(sheet)))
            return false;
        // PSNRET_INVALID also brings the refusing page to the front, PSNRET_INVALID_NOCHANGEPAGE
        // does not. Any other answer counts as accepted.
        if (r == PSNRET_INVALID) {
            Activate(sheet, static_cast<int>(i));
            return false;
        }
        if (r == PSNRET_INVALID_NOCHANGEPAGE)
            return false;
    }
    // Reached only when no page refused. `saved` is not reset afterwards, so a sheet cancelled
    // after a successful Apply still makes PropertySheetW return 1.
    s->changed.clear();
    s->saved = true;
    UpdateApply(sheet);
    return true;
}

void Cancel(HWND sheet) {
    SheetState* s = SheetOf(sheet);
    if (!s || s->ended)
        return;
    // Only the current page can veto the cancel; after that, the pages that were created are told
    // PSN_RESET without a say.
    if (s->current >= 0)
        if (HWND cur = s->pages[s->current].window; cur && Notify(sheet, cur, PSN_QUERYCANCEL, 0))
            return;
    for (SheetPage& p : s->pages)
        if (p.window)
            Notify(sheet, p.window, PSN_RESET, 0);
    // The window is not destroyed here. `ended` makes SheetEnded true, the modal loop stops, and
    // PropertySheetW does the destroying.
    if ((s = SheetOf(sheet)))
        s->ended = true;
}

// A sheet that no longer exists counts as ended, otherwise the modal loop would go on waiting for
// it.
bool SheetEnded(HWND sheet) {
    SheetState* s = SheetOf(sheet);
    return !s || s->ended;
}

HWND AddButton(HWND sheet, int id, const char16_t* text, int x) {
    return CreateWindowExW(0, u"Button", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP, x,
                           kSheetHeight - 36, 80, 24, sheet,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
}

} // namespace

LRESULT SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SheetState* s = SheetOf(window);
    // The state is attached after CreateWindowExW returns, so messages sent during creation take
    // this way out.
    if (!s)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            if (ApplyAll(window, true))
                if ((s = SheetOf(window)))
                    s->ended = true, s->okPressed = true;
            return 0;
        case IDCANCEL:
            Cancel(window);
            return 0;
        case IDC_PSAPPLY:
            // PSM_PRESSBUTTON posts this command without looking at the button, so a disabled
            // Apply is caught here. PSM_APPLY calls ApplyAll directly and is not held to it.
            if (IsWindowEnabled(GetDlgItem(window, IDC_PSAPPLY)))
                ApplyAll(window, false);
            return 0;
        case IDHELP:
            if (s->current >= 0 && s->pages[s->current].window)
                Notify(window, s->pages[s->current].window, PSN_HELP, 0);
            return 0;
        }
        // A command of a control the sheet does not know (a button its program added beside
        // OK) goes to the page shown.
        if (s->current >= 0 && s->pages[s->current].window)
            return SendMessageW(s->pages[s->current].window, WM_COMMAND, wParam, lParam);
        return 0;
    case PSM_CHANGED:
        // Windows are recorded, not a count: a page reporting twice is undone by one
        // PSM_UNCHANGED, and with two changed pages Apply stays enabled until both have reported
        // back.
        if (WinFind(reinterpret_cast<HWND>(wParam), false))
            s->changed.insert(reinterpret_cast<HWND>(wParam));
        UpdateApply(window);
        return 0;
    case PSM_UNCHANGED:
        s->changed.erase(reinterpret_cast<HWND>(wParam));
        UpdateApply(window);
        return 0;
    case PSM_APPLY:
        return ApplyAll(window, false) ? TRUE : FALSE;
    case PSM_PRESSBUTTON: {
        int id = 0;
        switch (wParam) {
        case PSBTN_OK:
            id = IDOK;
            break;
        case PSBTN_CANCEL:
            id = IDCANCEL;
            break;
        case PSBTN_APPLYNOW:
            id = IDC_PSAPPLY;
            break;
        case PSBTN_HELP:
            id = IDHELP;
            break;
        default:
            return FALSE;
        }
        // Posted, so the button acts after the caller's handler has returned, which lets a page
        // press OK from within its own message. TRUE means queued, not that the pages agreed.
        PostMessageW(window, WM_COMMAND, MAKELONG(static_cast<WORD>(id), BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
        return TRUE;
    }
    case PSM_SETCURSEL: {
        int index = static_cast<int>(wParam);
        if (lParam)
            for (size_t i = 0; i < s->pages.size(); ++i)
                if (static_cast<uintptr_t>(lParam) == reinterpret_cast<uintptr_t>(&s->pages[i]))
                    index = static_cast<int>(i);
        return Activate(window, index) ? TRUE : FALSE;
    }
    case WM_NOTIFY: {
        // A click on a tab: the page shown may refuse to be left, else the tab's page is shown.
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (!hdr || hdr->idFrom != kSheetTabsId ||
            hdr->hwndFrom != GetDlgItem(window, kSheetTabsId))
            break;
        // TRUE stops the tab control from switching. TCN_SELCHANGE therefore follows only after
        // the page has agreed, and the branch below enters the new page without asking again.
        if (hdr->code == TCN_SELCHANGING)
            return Leave(window) ? FALSE : TRUE;
        if (hdr->code == TCN_SELCHANGE)
            Enter(window, static_cast<int>(SendMessageW(hdr->hwndFrom, TCM_GETCURSEL, 0, 0)));
        return 0;
    }
    case PSM_GETCURRENTPAGEHWND:
        return s->current >= 0 ? reinterpret_cast<LRESULT>(s->pages[s->current].window) : 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

extern "C" {

HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(const PROPSHEETPAGEW* page) {
    // The first published layout (up to pcRefParent) is the smallest the platform takes.
    constexpr DWORD kSmallest = offsetof(PROPSHEETPAGEW, pszHeaderTitle);
    if (!page || page->dwSize < kSmallest || page->dwSize > sizeof(PROPSHEETPAGEW) ||
        !page->pszTemplate) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The copy starts zeroed, so a caller using a shorter, older layout gets zeros in the fields
    // beyond its dwSize. The bounds above keep the memcpy within the structure.
    auto copy = std::make_unique<PROPSHEETPAGEW>();
    std::memcpy(copy.get(), page, page->dwSize);
    // Taken before the move below, which leaves `copy` null.
    const auto handle = reinterpret_cast<uintptr_t>(copy.get());
    LivePages().emplace(handle, std::move(copy));
    return reinterpret_cast<HPROPSHEETPAGE>(handle);
}

BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page) {
    // Fails for a page already handed to a sheet too, as PropertySheetW takes its pages out of the
    // map.
    if (!LivePages().erase(reinterpret_cast<uintptr_t>(page))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

INT_PTR WINAPI PropertySheetW(const PROPSHEETHEADERW* header) {
    if (!header || header->dwSize != sizeof(PROPSHEETHEADERW) || header->nPages == 0 ||
        !header->phpage || (header->hwndParent && !WinFind(header->hwndParent))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // Shared with the window, so `saved` and `current` can still be read here after a handler has
    // destroyed the sheet.
    auto state = std::make_shared<SheetState>();
    state->flags = header->dwFlags;
    bool help = false;
    // All handles are checked and copied before any is taken out of the map: one unknown handle
    // fails the call and leaves the caller its pages. A handle listed twice gives two pages.
    for (UINT i = 0; i < header->nPages; ++i) {
        auto it = LivePages().find(reinterpret_cast<uintptr_t>(header->phpage[i]));
        if (it == LivePages().end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return -1;
        }
        SheetPage p;
        p.psp = *it->second;
        help = help || (p.psp.dwFlags & PSP_HASHELP);
        state->pages.push_back(p);
    }
    // The sheet owns the pages handed to it from here on.
    for (UINT i = 0; i < header->nPages; ++i)
        LivePages().erase(reinterpret_cast<uintptr_t>(header->phpage[i]));
    HWND sheet = CreateWindowExW(
        0, u"QorvPropertySheet", header->pszCaption, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0,
        kSheetWidth, kSheetHeight, header->hwndParent, nullptr, header->hInstance, nullptr);
    if (!sheet)
        return -1;
    Wnd* w = WinFind(sheet, false);
    w->sheet = state;
    w->modal = true;
    // OK, Cancel, Apply and Help in that order, at the right of the sheet's bottom.
    const bool apply = !(header->dwFlags & PSH_NOAPPLYNOW);
    // A button takes 80 pixels and a gap of 4; the final + 4 gives back the gap after the last
    // one. With all four, x starts at 480 - 6 - 336 + 4 = 142 and the last button runs from 394 to
    // 474, flush with the page area.
    int x = kSheetWidth - 6 - 84 * (2 + (apply ? 1 : 0) + (help ? 1 : 0)) + 4;
    auto next = [&x] { return (x += 84) - 84; };
    AddButton(sheet, IDOK, u"OK", next());
    AddButton(sheet, IDCANCEL, u"Cancel", next());
    if (apply)
        EnableWindow(AddButton(sheet, IDC_PSAPPLY, u"&Apply", next()), FALSE);
    if (help)
        AddButton(sheet, IDHELP, u"Help", next());
    AddTabs(sheet, *state);
    // Remembered so that an owner which was already disabled is not enabled when the sheet closes.
    const bool ownerWasEnabled = header->hwndParent && IsWindowEnabled(header->hwndParent);
    if (ownerWasEnabled)
        EnableWindow(header->hwndParent, FALSE);
    ShowWindow(sheet, SW_SHOW);
    const UINT start = header->nStartPage < header->nPages ? header->nStartPage : 0;
    INT_PTR result = -1;
    while (!state->pages.empty() &&
           !Activate(sheet, static_cast<int>(std::min<size_t>(start, state->pages.size() - 1))))
        if (state->current >= 0)
            break;
    // If no page could be created there is none current; the modal loop is not entered and the
    // result stays -1.
    if (state->current >= 0) {
        WinModalLoop(sheet, SheetEnded);
        result = state->saved ? 1 : 0;
    }
    if (WinFind(sheet, false))
        DestroyWindow(sheet);
    if (ownerWasEnabled && WinFind(header->hwndParent, false))
        EnableWindow(header->hwndParent, TRUE);
    return result;
}

} // extern "C"

// ---- The common property sheet UI. ----

namespace {

// Lives on the stack of CommonPropertySheetUIW, and its address is the handle the callback gets.
// `pages` lists handles whose copies LivePages still owns.
struct Session {
    PFNPROPSHEETUI callback;
    PROPSHEETUI_INFO info{};
    std::vector<HPROPSHEETPAGE> pages;
};

std::vector<Session*>& Sessions() {
    static auto* sessions = new std::vector<Session*>;
    return *sessions;
}

// Compares addresses without following the handle, so one kept beyond its session finds nothing.
Session* SessionOf(HANDLE handle) {
    for (Session* s : Sessions())
        if (reinterpret_cast<HANDLE>(s) == handle)
            return s;
    return nullptr;
}

LONG_PTR ComPropSheet(HANDLE handle, UINT function, LPARAM first, LPARAM second) {
    Session* s = SessionOf(handle);
    if (!s)
        return 0;
    switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE: {
        auto page = reinterpret_cast<HPROPSHEETPAGE>(first);
        if (!page || !LivePages().count(reinterpret_cast<uintptr_t>(page)))
            return 0;
        s->pages.push_back(page);
        return reinterpret_cast<LONG_PTR>(page);
    }
    case CPSFUNC_SET_RESULT: {
        SETRESULT_INFO result{sizeof(SETRESULT_INFO), 0, reinterpret_cast<HANDLE>(first),
                              static_cast<LRESULT>(second)};
        // The callback is entered again from within its own call and sees this Reason in the
        // shared `info`. The result reaches the caller only if the callback stores it in
        // info.Result.
        s->info.Reason = PROPSHEETUI_REASON_SET_RESULT;
        s->callback(&s->info, reinterpret_cast<LPARAM>(&result));
        return 1;
    }
    default:
        return 0;
    }
}

} // namespace

extern "C" LONG WINAPI CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI callback, LPARAM param,
                                              DWORD* result) {
    if (!callback || (owner && !WinFind(owner))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERR_CPSUI_GETLASTERROR;
    }
    Session session;
    session.callback = callback;
    PROPSHEETUI_INFO& info = session.info;
    info.cbSize = sizeof(PROPSHEETUI_INFO);
    info.Version = 0x0100;
    info.Reason = PROPSHEETUI_REASON_INIT;
    info.hComPropSheet = reinterpret_cast<HANDLE>(&session);
    info.pfnComPropSheet = ComPropSheet;
    info.lParamInit = param;
    Sessions().push_back(&session);
    // Every return after registration goes through here: it frees pages that were added but not
    // shown, and removes the pointer to `session` before that goes out of scope.
    auto finish = [&](LONG answer) {
        for (HPROPSHEETPAGE p : session.pages)
            LivePages().erase(reinterpret_cast<uintptr_t>(p));
        Sessions().erase(std::remove(Sessions().begin(), Sessions().end(), &session),
                         Sessions().end());
        return answer;
    };
    // A callback that fails its INIT gets no further calls, not even DESTROY.
    if (callback(&info, param) <= 0)
        return finish(ERR_CPSUI_GETLASTERROR);
    PROPSHEETUI_INFO_HEADER head{};
    head.cbSize = sizeof(head);
    head.hWndParent = owner;
    info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    callback(&info, reinterpret_cast<LPARAM>(&head));
    INT_PTR shown = 0;
    if (!session.pages.empty()) {
        PROPSHEETHEADERW psh{};
        psh.dwSize = sizeof(psh);
        psh.dwFlags = (head.Flags & PSUIHDRF_NOAPPLYNOW) ? PSH_NOAPPLYNOW : 0;
        psh.hwndParent = owner;
        psh.hInstance = head.hInst;
        std::u16string caption = head.pTitle ? PlatWide(head.pTitle) : u"";
        // A document sheet is the printer's printing preferences, a device sheet its
        // properties: told apart by the size of the property header the driver was handed.
        const auto* document = reinterpret_cast<const DOCUMENTPROPERTYHEADER*>(param);
        // A title "Laser" becomes "Laser Printing Preferences" or "Laser Properties"; without a
        // param it is the latter. `caption` has to outlive PropertySheetW, which is handed a
        // pointer into it.
        if (head.Flags & PSUIHDRF_PROPTITLE)
            caption += document && document->cbSize == sizeof(DOCUMENTPROPERTYHEADER)
                           ? u" Printing Preferences"
                           : u" Properties";
        psh.pszCaption = caption.c_str();
        psh.nPages = static_cast<UINT>(session.pages.size());
        psh.phpage = session.pages.data();
        shown = PropertySheetW(&psh);
        session.pages.clear(); // the sheet destroyed them
    }
    // The callback learns here whether anything was saved. info.Result is read afterwards, so a
    // value it sets now still counts.
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    callback(&info, shown > 0 ? 1 : 0);
    if (result)
        *result = static_cast<DWORD>(info.Result);
    // No pages, a failed sheet (-1) and a sheet closed with nothing saved (0) all come out as
    // CPSUI_CANCEL.
    return finish(shown > 0 ? CPSUI_OK : CPSUI_CANCEL);
}

// Dialogs: templates read from a module's resources, modal and modeless dialogs, the default
// dialog procedure, modal loops that hand the waits to the user, and message boxes.
#include "qorv/ui.h"
#include "plat_util.h"
#include "window_internal.h"

#include "win/winmod.h"

#include <algorithm>
#include <cstring>

namespace {

std::vector<qorv::ui::HelpCall>& HelpLog() {
    static auto* log = new std::vector<qorv::ui::HelpCall>;
    return *log;
}

std::vector<HWND>& ModalStack() {
    static auto* stack = new std::vector<HWND>;
    return *stack;
}

// Reads the classic template format within its size; false for a damaged one.
class TemplateReader {
  public:
    TemplateReader(const BYTE* data, size_t size) : data_(data), size_(size) {}
    template <class T> bool Read(T* out) {
        if (pos_ + sizeof(T) > size_)
            return false;
        std::memcpy(out, data_ + pos_, sizeof(T));
        pos_ += sizeof(T);
        return true;
    }
    // A name or an ordinal (0xFFFF then the number): the ordinal, or 0 with the name.
    bool NameOrOrdinal(std::u16string* name, WORD* ordinal) {
        WORD first = 0;
        if (!Read(&first))
            return false;
        *ordinal = 0;
        name->clear();
        if (first == 0xFFFF)
            return Read(ordinal);
        for (WORD c = first; c != 0;) {
            name->push_back(c);
            if (!Read(&c))
                return false;
        }
        return true;
    }
    bool Align4() {
        pos_ = (pos_ + 3) & ~size_t{3};
        return pos_ <= size_;
    }
    bool Skip(size_t n) {
        if (pos_ + n > size_)
            return false;
        pos_ += n;
        return true;
    }

  private:
    const BYTE* data_;
    size_t size_;
    size_t pos_ = 0;
};

struct ItemSpec {
    DLGITEMTEMPLATE item;
    std::u16string className;
    std::u16string text;
    WORD textOrdinal = 0; // a picture's resource named by its number
};

struct DialogSpec {
    DLGTEMPLATE head;
    std::u16string title;
    std::vector<ItemSpec> items;
};

bool ParseTemplate(const BYTE* data, size_t size, DialogSpec* spec) {
    TemplateReader r(data, size);
    std::u16string name;
    WORD ordinal = 0;
    if (!r.Read(&spec->head) || !r.NameOrOrdinal(&name, &ordinal) ||
        !r.NameOrOrdinal(&name, &ordinal) || !r.NameOrOrdinal(&spec->title, &ordinal))
        return false;
    if (spec->head.style & DS_SETFONT) {
        WORD points = 0;
        if (!r.Read(&points) || !r.NameOrOrdinal(&name, &ordinal))
            return false;
    }
    for (WORD i = 0; i < spec->head.cdit; ++i) {
        ItemSpec it;
        WORD extra = 0;
        if (!r.Align4() || !r.Read(&it.item) || !r.NameOrOrdinal(&it.className, &ordinal))
            return false;
        if (it.className.empty()) {
            const wchar_t* names[] = {L"Button",  L"Edit",      L"Static",
                                      L"ListBox", L"ScrollBar", L"ComboBox"};
            if (ordinal < 0x80 || ordinal > 0x85)
                return false;
            for (const wchar_t* c = names[ordinal - 0x80]; *c; ++c)
                it.className.push_back(static_cast<char16_t>(*c));
        }
        if (!r.NameOrOrdinal(&it.text, &it.textOrdinal) || !r.Read(&extra) || !r.Skip(extra))
            return false;
        spec->items.push_back(std::move(it));
    }
    return true;
}

// The first control a person can tab to: visible, enabled, a tab stop.
HWND FirstTabStop(const Wnd* dialog) {
    for (HWND c : dialog->children)
        if (Wnd* w = WinFind(c, false);
            w && (w->style & WS_TABSTOP) && !(w->style & WS_DISABLED) && (w->style & WS_VISIBLE))
            return c;
    return nullptr;
}

HWND CreateFromSpec(HINSTANCE instance, const DialogSpec& spec, HWND parent, DLGPROC proc,
                    LPARAM param, bool modal) {
    const DLGTEMPLATE& h = spec.head;
    DWORD style = h.style;
    if (modal)
        style &= ~static_cast<DWORD>(WS_CHILD);
    HWND dialog = CreateWindowExW(h.dwExtendedStyle, u"#32770", spec.title.c_str(),
                                  style & ~static_cast<DWORD>(WS_VISIBLE), DluX(h.x), DluY(h.y),
                                  DluX(h.cx), DluY(h.cy), parent, nullptr, instance, nullptr);
    if (!dialog)
        return nullptr;
    Wnd* d = WinFind(dialog, false);
    d->dialog = true;
    d->dlgProc = proc;
    d->modal = modal;
    for (const ItemSpec& it : spec.items) {
        const DLGITEMTEMPLATE& i = it.item;
        HWND child = CreateWindowExW(
            i.dwExtendedStyle, it.className.c_str(), it.text.c_str(), i.style | WS_CHILD, DluX(i.x),
            DluY(i.y), DluX(i.cx), DluY(i.cy), dialog,
            reinterpret_cast<HMENU>(static_cast<uintptr_t>(i.id)), instance, nullptr);
        if (!child) {
            DestroyWindow(dialog);
            return nullptr;
        }
        // A picture static shows the bitmap its template names from the dialog's module.
        constexpr DWORD kSsTypeMask = 0x1F, kSsBitmap = 0xE;
        if (it.textOrdinal && (i.style & kSsTypeMask) == kSsBitmap &&
            PlatEqualNoCase(it.className, u"Static"))
            if (Wnd* w = WinFind(child, false))
                w->image = LoadBitmapW(instance, MAKEINTRESOURCEW(it.textOrdinal));
    }
    HWND firstTab = FirstTabStop(d);
    if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), param) &&
        firstTab && WinFind(firstTab, false)) {
        // A child dialog made hidden (a property sheet's page, before it is shown) does not take
        // the focus; a sheet gives it to its first page's control when it opens.
        if (modal || !(h.style & DS_CONTROL) || (h.style & WS_VISIBLE))
            SetFocus(firstTab);
        else if ((d = WinFind(dialog, false)))
            d->initialFocus = firstTab;
    }
    if (!WinFind(dialog, false))
        return nullptr;
    if (h.style & WS_VISIBLE)
        ShowWindow(dialog, SW_SHOW);
    return dialog;
}

bool FindTemplate(HINSTANCE instance, LPCWSTR name, DialogSpec* spec) {
    HRSRC r = FindResourceW(instance, name, MAKEINTRESOURCEW(5));
    if (!r)
        return false;
    const void* data = LockResource(LoadResource(instance, r));
    const DWORD size = SizeofResource(instance, r);
    if (!data || !ParseTemplate(static_cast<const BYTE*>(data), size, spec)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return false;
    }
    return true;
}

INT_PTR RunModal(HINSTANCE instance, DialogSpec& spec, HWND parent, DLGPROC proc, LPARAM param);

bool DialogEnded(HWND dialog) {
    Wnd* w = WinFind(dialog, false);
    return !w || w->ended;
}

// A user who gives up on a modal window: the window is ended as cancelled.
void GiveUp(HWND window) {
    Wnd* w = WinFind(window, false);
    if (!w)
        return;
    if (w->sheet) {
        qorv::ui::PressSheetButton(window, PSBTN_CANCEL, nullptr);
        return;
    }
    SendMessageW(window, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), 0);
}

} // namespace

std::u16string WinPageTitle(const PROPSHEETPAGEW& page) {
    if ((page.dwFlags & PSP_USETITLE) && page.pszTitle && !IS_INTRESOURCE(page.pszTitle))
        return PlatWide(page.pszTitle);
    DialogSpec spec;
    const DWORD error = GetLastError();
    bool found = false;
    if (page.dwFlags & PSP_DLGINDIRECT)
        found = page.pszTemplate &&
                ParseTemplate(reinterpret_cast<const BYTE*>(page.pszTemplate), 1 << 20, &spec);
    else
        found = FindTemplate(page.hInstance, page.pszTemplate, &spec);
    SetLastError(error);
    return found ? spec.title : u"";
}

HWND WinTopModal() {
    auto& stack = ModalStack();
    while (!stack.empty() && !WinFind(stack.back(), false))
        stack.pop_back();
    return stack.empty() ? nullptr : stack.back();
}

void WinModalLoop(HWND window, bool (*done)(HWND)) {
    ModalStack().push_back(window);
    // Waits with no message, and cancels the window answered with messages of its own (a box
    // asking to mend a value first) while nobody had anything more to do.
    int idleWithoutMessages = 0, cancelsRefused = 0;
    while (!done(window)) {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                GiveUp(window);
                if (!done(window))
                    if (Wnd* w = WinFind(window, false))
                        w->ended = true, w->endResult = IDCANCEL;
                break;
            }
            idleWithoutMessages = 0;
            if (!IsDialogMessageW(window, &msg))
                DispatchMessageW(&msg);
            continue;
        }
        // The user acts; when a window refuses to close over and over, it is ended.
        if (++idleWithoutMessages > 50 || cancelsRefused > 50) {
            if (Wnd* w = WinFind(window, false))
                w->ended = true, w->endResult = IDCANCEL;
            break;
        }
        cancelsRefused = qorv::ui::RunIdleUser(window) ? 0 : cancelsRefused + 1;
    }
    auto& stack = ModalStack();
    stack.erase(std::remove(stack.begin(), stack.end(), window), stack.end());
}

extern "C" {

HWND WINAPI CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog, HWND parent,
                                       DLGPROC proc, LPARAM param) {
    DialogSpec spec;
    // An in-memory template carries no size: read it within a generous bound.
    if (!dialog || !ParseTemplate(reinterpret_cast<const BYTE*>(dialog), 1 << 20, &spec)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateFromSpec(instance, spec, parent, proc, param, false);
}

HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                               LPARAM param) {
    DialogSpec spec;
    if (!FindTemplate(instance, templateName, &spec))
        return nullptr;
    return CreateFromSpec(instance, spec, parent, proc, param, false);
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                               LPARAM param) {
    if (parent && !WinFind(parent))
        return -1;
    DialogSpec spec;
    if (!FindTemplate(instance, templateName, &spec))
        return -1;
    return RunModal(instance, spec, parent, proc, param);
}

INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog, HWND parent,
                                       DLGPROC proc, LPARAM param) {
    if (parent && !WinFind(parent))
        return -1;
    DialogSpec spec;
    if (!dialog || !ParseTemplate(reinterpret_cast<const BYTE*>(dialog), 1 << 20, &spec)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    return RunModal(instance, spec, parent, proc, param);
}

} // extern "C"

namespace {

INT_PTR RunModal(HINSTANCE instance, DialogSpec& spec, HWND parent, DLGPROC proc, LPARAM param) {
    spec.head.style |= WS_VISIBLE;
    // The owner is disabled while the dialog runs, as the platform does.
    const bool ownerWasEnabled = parent && IsWindowEnabled(parent);
    if (ownerWasEnabled)
        EnableWindow(parent, FALSE);
    HWND dialog = CreateFromSpec(instance, spec, parent, proc, param, true);
    INT_PTR result = -1;
    if (dialog) {
        WinModalLoop(dialog, DialogEnded);
        if (Wnd* w = WinFind(dialog, false)) {
            result = w->endResult;
            DestroyWindow(dialog);
        }
    }
    if (ownerWasEnabled && WinFind(parent, false))
        EnableWindow(parent, TRUE);
    return result;
}

} // namespace

extern "C" {

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    Wnd* w = WinFind(dialog);
    if (!w || !w->dialog)
        return FALSE;
    w->ended = true;
    w->endResult = result;
    if (!w->modal)
        ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

LRESULT WINAPI DefDlgProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Wnd* w = WinFind(window);
    if (!w)
        return 0;
    const INT_PTR handled = w->dlgProc ? w->dlgProc(window, message, wParam, lParam) : 0;
    if (!(w = WinFind(window, false)))
        return 0;
    if (handled) {
        switch (message) {
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_INITDIALOG:
            return handled;
        default:
            return w->msgResult;
        }
    }
    switch (message) {
    case WM_INITDIALOG:
        return 0;
    case WM_CLOSE:
        PostMessageW(window, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), 0);
        return 0;
    case WM_SETFOCUS:
        // The focus given to the dialog itself (a control of it was hidden) goes on to its first
        // control a person can tab to.
        // Stand-in: Windows first gives it back to the control that held it when the dialog was
        // last deactivated or hidden.
        if (HWND first = w->ended ? nullptr : FirstTabStop(w))
            SetFocus(first);
        return 0;
    case DM_GETDEFID:
        // The default button is the one that says so.
        for (HWND c : w->children)
            if (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
                if (Wnd* b = WinFind(c, false))
                    return MAKELONG(static_cast<WORD>(b->id), DC_HASDEFID);
        return 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_PAINT:
    case WM_SETFONT:
    case WM_GETFONT:
        return DefWindowProcW(window, message, wParam, lParam);
    default:
        return 0;
    }
}

// Stand-in: the machine has no sound; the beep is not made.
BOOL WINAPI MessageBeep(UINT) {
    return TRUE;
}

// Stand-in: no help viewer starts; the request is recorded for the tests.
BOOL WINAPI WinHelpW(HWND window, LPCWSTR helpFile, UINT command, ULONG_PTR data) {
    // No help viewer exists on the simulated machine; the request is recorded and accepted as
    // the platform accepts it when the viewer starts.
    if (!window || !WinFind(window) || !helpFile)
        return FALSE;
    qorv::ui::HelpCall call{window, PlatWide(helpFile), command, data, {}};
    if ((command == HELP_WM_HELP || command == HELP_CONTEXTMENU) && data)
        for (const auto* pair = reinterpret_cast<const DWORD*>(data);
             pair[0] != 0 && call.ids.size() < 64; pair += 2)
            call.ids.insert(call.ids.end(), {pair[0], pair[1]});
    HelpLog().push_back(std::move(call));
    return TRUE;
}

} // extern "C"

namespace qorv::ui {

const std::vector<HelpCall>& HelpCalls() {
    return HelpLog();
}

void ClearHelpCalls() {
    HelpLog().clear();
}

} // namespace qorv::ui

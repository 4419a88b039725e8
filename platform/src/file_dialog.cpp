// The classic open and save dialogs: the caller's template (or a built-in one) run as a modal
// dialog whose messages go to the caller's hook first. Left to the dialog, OK takes the typed
// name: a pattern filters, a folder is entered, anything else is joined to the current folder
// and handed back in the caller's buffer.
#include "plat_util.h"
#include "window_internal.h"

#include "win/winfile.h"
#include "win/winmod.h"

#include <algorithm>
#include <map>

namespace {

struct FileDialog {
    OPENFILENAMEW* ofn;
    bool save;
    std::u16string folder; // without a trailing backslash; "C:" for a drive's root
    std::vector<std::u16string> patterns;
};

std::map<HWND, FileDialog*>& Running() {
    static auto* running = new std::map<HWND, FileDialog*>;
    return *running;
}

DWORD lastError = 0;

// The folder's parts as the folder list shows them: "C:", then one entry a folder.
std::vector<std::u16string> FolderParts(const std::u16string& folder) {
    std::vector<std::u16string> parts;
    size_t start = 0;
    while (start <= folder.size()) {
        const size_t cut = folder.find(u'\\', start);
        const std::u16string part =
            folder.substr(start, cut == std::u16string::npos ? std::u16string::npos : cut - start);
        if (!part.empty())
            parts.push_back(part);
        if (cut == std::u16string::npos)
            break;
        start = cut + 1;
    }
    return parts;
}

void ShowFolder(HWND dialog, const FileDialog& fd) {
    HWND list = GetDlgItem(dialog, lst2);
    if (!list)
        return;
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    const std::vector<std::u16string> parts = FolderParts(fd.folder);
    for (const std::u16string& p : parts)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.c_str()));
    SendMessageW(list, LB_SETCURSEL, parts.empty() ? 0 : parts.size() - 1, 0);
}

bool IsDirectory(const std::u16string& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::u16string WithoutTrailingSlash(std::u16string path) {
    while (path.size() > 2 && path.back() == u'\\')
        path.pop_back();
    if (path.size() == 3 && path[1] == u':' && path[2] == u'\\')
        path.pop_back();
    return path;
}

// Hands the chosen path back; false (with the extended error) when it does not fit.
bool Deliver(FileDialog& fd, const std::u16string& path, size_t nameOffset) {
    OPENFILENAMEW* ofn = fd.ofn;
    if (path.size() + 2 > ofn->nMaxFile) {
        lastError = FNERR_BUFFERTOOSMALL;
        if (ofn->nMaxFile >= 2) {
            // The size needed, in the buffer's first two bytes, as the platform reports it.
            const WORD needed = static_cast<WORD>(std::min<size_t>(path.size() + 2, 0xFFFF));
            ofn->lpstrFile[0] = static_cast<WCHAR>(needed);
        }
        return false;
    }
    std::copy(path.begin(), path.end(), ofn->lpstrFile);
    ofn->lpstrFile[path.size()] = 0;
    ofn->lpstrFile[path.size() + 1] = 0;
    ofn->nFileOffset = static_cast<WORD>(nameOffset);
    const size_t dot = path.find_last_of(u'.');
    ofn->nFileExtension =
        dot != std::u16string::npos && dot > nameOffset ? static_cast<WORD>(dot + 1) : 0;
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        const std::u16string title = path.substr(nameOffset);
        const size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
        std::copy_n(title.begin(), n, ofn->lpstrFileTitle);
        ofn->lpstrFileTitle[n] = 0;
    }
    return true;
}

void Accept(HWND dialog, FileDialog& fd) {
    WCHAR typed[1025] = {};
    GetDlgItemTextW(dialog, edt1, typed, 1025);
    std::u16string name = typed;
    while (!name.empty() && name.back() == u' ')
        name.pop_back();
    if (name.empty())
        return;
    if (name.find_first_of(u"*?") != std::u16string::npos) {
        fd.patterns.assign(1, name); // the list shows what matches
        return;
    }
    const bool absolute = (name.size() > 1 && name[1] == u':') || name[0] == u'\\';
    // Several names of the classic multiple choice: the folder, then the names.
    if ((fd.ofn->Flags & OFN_ALLOWMULTISELECT) && !absolute && name.find(u' ') != name.npos) {
        if (Deliver(fd, fd.folder + u" " + name, fd.folder.size() + 1))
            EndDialog(dialog, 1);
        else
            EndDialog(dialog, 0);
        return;
    }
    std::u16string path = absolute ? name : fd.folder + u"\\" + name;
    if (IsDirectory(path)) {
        fd.folder = WithoutTrailingSlash(path);
        ShowFolder(dialog, fd);
        SetDlgItemTextW(dialog, edt1, u"");
        return;
    }
    const size_t slash = path.find_last_of(u'\\');
    const size_t nameAt = slash == std::u16string::npos ? 0 : slash + 1;
    if (path.find(u'.', nameAt) == std::u16string::npos && fd.ofn->lpstrDefExt &&
        fd.ofn->lpstrDefExt[0])
        path += u"." + PlatWide(fd.ofn->lpstrDefExt);
    if (path.size() >= MAX_PATH) {
        lastError = FNERR_INVALIDFILENAME;
        EndDialog(dialog, 0);
        return;
    }
    EndDialog(dialog, Deliver(fd, path, nameAt) ? 1 : 0);
}

INT_PTR FileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* fd = reinterpret_cast<FileDialog*>(lParam);
        OPENFILENAMEW* ofn = fd->ofn;
        // The name field's first text is the dialog's own: the hook's first message is
        // WM_INITDIALOG.
        SetDlgItemTextW(dialog, edt1, ofn->lpstrFile ? ofn->lpstrFile : u"");
        Running()[dialog] = fd;
        if (HWND types = GetDlgItem(dialog, cmb1)) {
            for (LPCWSTR f = ofn->lpstrFilter; f && *f;) {
                const std::u16string description = PlatWide(f);
                f += description.size() + 1;
                const std::u16string pattern = PlatWide(f);
                f += pattern.size() + 1;
                SendMessageW(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(description.c_str()));
                fd->patterns.push_back(pattern);
            }
            SendMessageW(types, CB_SETCURSEL, ofn->nFilterIndex ? ofn->nFilterIndex - 1 : 0, 0);
        }
        ShowFolder(dialog, *fd);
        if (ofn->lpstrTitle)
            SetWindowTextW(dialog, ofn->lpstrTitle);
        if ((ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook)
            ofn->lpfnHook(dialog, message, wParam, reinterpret_cast<LPARAM>(ofn));
        return TRUE;
    }
    auto it = Running().find(dialog);
    if (it == Running().end())
        return FALSE;
    FileDialog* fd = it->second;
    OPENFILENAMEW* ofn = fd->ofn;
    if ((ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook &&
        ofn->lpfnHook(dialog, message, wParam, lParam))
        return TRUE;
    if (!(it = Running().find(dialog), it != Running().end()))
        return FALSE;
    if (message == WM_COMMAND) {
        switch (LOWORD(wParam)) {
        case IDOK:
            Accept(dialog, *fd);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        }
    }
    if (message == WM_DESTROY)
        Running().erase(dialog);
    return FALSE;
}

// The dialog's own template when the caller has none: name, folder list, types, OK, Cancel.
std::vector<BYTE> BuiltInTemplate() {
    std::vector<BYTE> t;
    auto u16 = [&](unsigned v) {
        t.push_back(static_cast<BYTE>(v & 0xFF));
        t.push_back(static_cast<BYTE>(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    struct Item {
        unsigned id, atom;
        uint32_t style;
    };
    const Item items[] = {{edt1, 0x81, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
                          {lst2, 0x83, WS_BORDER | LBS_NOTIFY | LBS_HASSTRINGS},
                          {cmb1, 0x85, CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_TABSTOP},
                          {IDOK, 0x80, BS_DEFPUSHBUTTON | WS_TABSTOP},
                          {IDCANCEL, 0x80, BS_PUSHBUTTON | WS_TABSTOP}};
    u32(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    u32(0);
    u16(std::size(items));
    u16(0), u16(0), u16(280), u16(160);
    u16(0), u16(0), u16(0); // no menu, the dialog class, no title
    short y = 4;
    for (const Item& i : items) {
        while (t.size() % 4)
            t.push_back(0);
        u32(i.style | WS_CHILD | WS_VISIBLE);
        u32(0);
        u16(4), u16(static_cast<unsigned>(y)), u16(200), u16(12);
        u16(i.id);
        u16(0xFFFF), u16(i.atom);
        u16(0); // no text
        u16(0); // no creation data
        y = static_cast<short>(y + 16);
    }
    return t;
}

BOOL Run(OPENFILENAMEW* ofn, bool save) {
    lastError = 0;
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEW)) {
        lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    if (ofn->hwndOwner && !WinFind(ofn->hwndOwner)) {
        lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    FileDialog fd{ofn, save, u"", {}};
    WCHAR current[MAX_PATH] = {};
    if (ofn->lpstrInitialDir && ofn->lpstrInitialDir[0] && IsDirectory(ofn->lpstrInitialDir))
        fd.folder = WithoutTrailingSlash(ofn->lpstrInitialDir);
    else if (GetCurrentDirectoryW(MAX_PATH, current) && current[0])
        fd.folder = WithoutTrailingSlash(current);
    else
        fd.folder = u"C:";
    INT_PTR result = -1;
    if (ofn->Flags & OFN_ENABLETEMPLATE) {
        if (!ofn->hInstance) {
            lastError = CDERR_NOHINSTANCE;
            return FALSE;
        }
        if (!FindResourceW(ofn->hInstance, ofn->lpTemplateName, MAKEINTRESOURCEW(5))) {
            lastError = CDERR_FINDRESFAILURE;
            return FALSE;
        }
        result = DialogBoxParamW(ofn->hInstance, ofn->lpTemplateName, ofn->hwndOwner,
                                 FileDialogProc, reinterpret_cast<LPARAM>(&fd));
    } else {
        const std::vector<BYTE> t = BuiltInTemplate();
        result =
            DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()),
                                    ofn->hwndOwner, FileDialogProc, reinterpret_cast<LPARAM>(&fd));
    }
    for (auto it = Running().begin(); it != Running().end();)
        it = it->second == &fd ? Running().erase(it) : std::next(it);
    if (result == -1 && !lastError)
        lastError = CDERR_INITIALIZATION;
    return result == 1 ? TRUE : FALSE;
}

} // namespace

extern "C" {

BOOL WINAPI GetOpenFileNameW(OPENFILENAMEW* ofn) {
    return Run(ofn, false);
}

BOOL WINAPI GetSaveFileNameW(OPENFILENAMEW* ofn) {
    return Run(ofn, true);
}

DWORD WINAPI CommDlgExtendedError() {
    return lastError;
}

} // extern "C"

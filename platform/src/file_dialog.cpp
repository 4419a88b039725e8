// The classic open and save dialogs: the caller's template (or a built-in one) run as a modal
// dialog whose messages go to the caller's hook first. A file picked in the file list becomes
// the name (double-clicked, it is taken as OK takes it); a folder double-clicked in the folder
// list is entered. Left to the dialog, OK takes the typed name: a pattern filters, a folder is
// entered, anything else is joined to the current folder and handed back in the caller's buffer.
#include "plat_util.h"
#include "window_internal.h"

#include "win/winfile.h"
#include "win/winmod.h"
#include "win/winmsgbox.h"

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

// The patterns of the chosen type ("*.rst;*.ini" holds two).
std::vector<std::u16string> Patterns(HWND dialog, const FileDialog& fd) {
    const LRESULT chosen = SendDlgItemMessageW(dialog, cmb1, CB_GETCURSEL, 0, 0);
    const size_t at = chosen >= 0 && static_cast<size_t>(chosen) < fd.patterns.size()
                          ? static_cast<size_t>(chosen)
                          : 0;
    std::vector<std::u16string> out;
    if (fd.patterns.empty())
        return {u"*.*"};
    const std::u16string& all = fd.patterns[fd.patterns.size() == 1 ? 0 : at];
    size_t start = 0;
    while (start <= all.size()) {
        const size_t cut = std::min(all.find(u';', start), all.size());
        if (cut > start)
            out.push_back(all.substr(start, cut - start));
        start = cut + 1;
    }
    return out;
}

// The folders in a folder, by name ("." and ".." left out), sorted.
std::vector<std::u16string> Subfolders(const std::u16string& folder) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW((folder + u"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::u16string name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != u"." && name != u"..")
            names.push_back(name);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

// The folder's path above its lists, in the folder list its parts and then the folders in it
// (each row's data its depth), the files of the chosen type in the file list and its drive in
// the drive list.
void ShowFolder(HWND dialog, const FileDialog& fd) {
    SetDlgItemTextW(dialog, stc1, fd.folder.c_str());
    if (HWND list = GetDlgItem(dialog, lst2)) {
        SendMessageW(list, LB_RESETCONTENT, 0, 0);
        const std::vector<std::u16string> parts = FolderParts(fd.folder);
        auto add = [list](const std::u16string& text, size_t depth) {
            const LRESULT row =
                SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(row),
                         static_cast<LPARAM>(depth));
        };
        for (size_t i = 0; i < parts.size(); ++i)
            add(parts[i], i);
        for (const std::u16string& name : Subfolders(fd.folder))
            add(name, parts.size());
        SendMessageW(list, LB_SETCURSEL, parts.empty() ? 0 : parts.size() - 1, 0);
    }
    if (HWND files = GetDlgItem(dialog, lst1)) {
        SendMessageW(files, LB_RESETCONTENT, 0, 0);
        std::vector<std::u16string> names;
        for (const std::u16string& pattern : Patterns(dialog, fd)) {
            WIN32_FIND_DATAW found{};
            HANDLE find = FindFirstFileW((fd.folder + u"\\" + pattern).c_str(), &found);
            if (find == INVALID_HANDLE_VALUE)
                continue;
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    names.push_back(found.cFileName);
            } while (FindNextFileW(find, &found));
            FindClose(find);
        }
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        for (const std::u16string& name : names)
            SendMessageW(files, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    if (HWND drives = GetDlgItem(dialog, cmb2)) {
        SendMessageW(drives, CB_RESETCONTENT, 0, 0);
        const std::u16string drive = fd.folder.substr(0, fd.folder.find(u'\\'));
        SendMessageW(drives, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(drive.c_str()));
        SendMessageW(drives, CB_SETCURSEL, 0, 0);
    }
}

// An entry of the folder or drive list, which the dialog draws itself where its template has
// them drawn by their owner: each folder indented below the one it lies in.
void DrawEntry(const DRAWITEMSTRUCT* item) {
    if (!item || item->itemID == static_cast<UINT>(-1))
        return;
    const bool folders = item->CtlID == lst2;
    const UINT get = folders ? LB_GETTEXT : CB_GETLBTEXT;
    const UINT length = folders ? LB_GETTEXTLEN : CB_GETLBTEXTLEN;
    const LRESULT n = SendMessageW(item->hwndItem, length, item->itemID, 0);
    std::u16string text(static_cast<size_t>(std::max<LRESULT>(n, 0)) + 1, u'\0');
    SendMessageW(item->hwndItem, get, item->itemID, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(std::max<LRESULT>(n, 0)));
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const int back = selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
    FillRect(item->hDC, &item->rcItem, GetSysColorBrush(back));
    const COLORREF oldText =
        SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
    const int indent = folders ? 8 * static_cast<int>(std::min<ULONG_PTR>(item->itemData, 8)) : 0;
    RECT r{item->rcItem.left + 2 + indent, item->rcItem.top, item->rcItem.right,
           item->rcItem.bottom};
    DrawTextW(item->hDC, text.c_str(), static_cast<int>(text.size()), &r,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SetBkMode(item->hDC, oldMode);
    SetTextColor(item->hDC, oldText);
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

// A path with its drive and with "." and ".." resolved; as it stands where it has no such form.
std::u16string FullPath(const std::u16string& path) {
    WCHAR full[MAX_PATH] = {};
    const DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    return n > 0 && n < MAX_PATH ? std::u16string(full) : path;
}

// A folder as the dialog shows it: its full path without a trailing backslash.
std::u16string FolderAsShown(const std::u16string& path) {
    return WithoutTrailingSlash(FullPath(path));
}

// Hands the chosen path back; false (with the extended error) when it does not fit.
bool Deliver(FileDialog& fd, const std::u16string& path, size_t nameOffset) {
    OPENFILENAMEW* ofn = fd.ofn;
    if (path.size() + 1 > ofn->nMaxFile) {
        lastError = FNERR_BUFFERTOOSMALL;
        if (ofn->nMaxFile >= 1) {
            // The size needed, its terminator counted, in the buffer's first two bytes.
            const WORD needed = static_cast<WORD>(std::min<size_t>(path.size() + 1, 0xFFFF));
            ofn->lpstrFile[0] = static_cast<WCHAR>(needed);
        }
        return false;
    }
    std::copy(path.begin(), path.end(), ofn->lpstrFile);
    ofn->lpstrFile[path.size()] = 0;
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

// A folder of the folder list opened (a double-click): one of the current folder's parts goes
// up to it, one of the folders in it goes down into it. Only what the list shows is entered,
// and only a folder that is there and may be listed.
void OpenListedFolder(HWND dialog, FileDialog& fd) {
    HWND list = GetDlgItem(dialog, lst2);
    const LRESULT row = list ? SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
    const LRESULT length =
        row >= 0 ? SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0) : LB_ERR;
    if (row < 0 || length < 0)
        return;
    std::u16string name(static_cast<size_t>(length) + 1, u'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(name.data()));
    name.resize(static_cast<size_t>(length));
    const std::vector<std::u16string> parts = FolderParts(fd.folder);
    std::u16string path;
    if (static_cast<size_t>(row) < parts.size()) {
        for (size_t i = 0; i <= static_cast<size_t>(row); ++i)
            path += (i ? u"\\" : u"") + parts[i];
    } else {
        const std::vector<std::u16string> inside = Subfolders(fd.folder);
        if (std::find(inside.begin(), inside.end(), name) == inside.end())
            return;
        path = fd.folder + u"\\" + name;
    }
    // A drive's root is its name and a backslash.
    const std::u16string folder = path.size() == 2 ? path + u"\\" : path;
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW((folder + (path.size() == 2 ? u"*" : u"\\*")).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_NOT_FOUND)
        return;
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
    if (!IsDirectory(folder))
        return;
    fd.folder = WithoutTrailingSlash(path);
    ShowFolder(dialog, fd);
}

// A typed name no file can have: a character names may not hold, or a wildcard in its folders
// (one in the name itself filters).
bool NameIsValid(const std::u16string& name) {
    const size_t slash = name.find_last_of(u'\\');
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (c < u' ' || c == u'<' || c == u'>' || c == u'|' || c == u'"')
            return false;
        if ((c == u'*' || c == u'?') && slash != std::u16string::npos && i < slash)
            return false;
    }
    return true;
}

// A typed name as a path: joined to the folder shown; one from a root lies on that folder's drive.
std::u16string Joined(const FileDialog& fd, const std::u16string& name) {
    if (name.size() > 1 && name[1] == u':')
        return name;
    if (name[0] != u'\\')
        return fd.folder + u"\\" + name;
    const bool unc = name.size() > 1 && name[1] == u'\\';
    return unc || fd.folder.size() < 2 || fd.folder[1] != u':' ? name
                                                               : fd.folder.substr(0, 2) + name;
}

void Accept(HWND dialog, FileDialog& fd) {
    WCHAR typed[1025] = {};
    GetDlgItemTextW(dialog, edt1, typed, 1025);
    std::u16string name = typed;
    while (!name.empty() && name.back() == u' ')
        name.pop_back();
    if (name.empty())
        return;
    if (!NameIsValid(name)) {
        // Said in a box over the dialog, which stays open for another name.
        WCHAR title[256] = {};
        GetWindowTextW(dialog, title, 256);
        MessageBoxW(dialog, (name + u"\nThe file name is not valid.").c_str(), title,
                    MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (name.find_first_of(u"*?") != std::u16string::npos) {
        // A pattern after folders enters them first.
        const size_t slash = name.find_last_of(u'\\');
        const std::u16string folder = slash == std::u16string::npos
                                          ? std::u16string()
                                          : Joined(fd, name.substr(0, slash + 1));
        if (!folder.empty() && IsDirectory(folder)) {
            fd.folder = FolderAsShown(folder);
            name.erase(0, slash + 1);
            SetDlgItemTextW(dialog, edt1, name.c_str());
        }
        fd.patterns.assign(1, name); // the list shows what matches
        ShowFolder(dialog, fd);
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
    // Handed back as its full path, as a folder is entered.
    std::u16string path = FullPath(Joined(fd, name));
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
    if (message == WM_DRAWITEM && (wParam == lst2 || wParam == cmb2)) {
        DrawEntry(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    if (message == WM_COMMAND) {
        if (LOWORD(wParam) == cmb1 && HIWORD(wParam) == CBN_SELCHANGE) {
            ShowFolder(dialog, *fd);
            return TRUE;
        }
        // A file picked in the file list: its name goes to the name field, which OK takes.
        if (LOWORD(wParam) == lst1 && HIWORD(wParam) == LBN_SELCHANGE) {
            HWND files = GetDlgItem(dialog, lst1);
            const LRESULT row = SendMessageW(files, LB_GETCURSEL, 0, 0);
            const LRESULT length = SendMessageW(files, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
            if (row >= 0 && length >= 0) {
                std::u16string name(static_cast<size_t>(length) + 1, u'\0');
                SendMessageW(files, LB_GETTEXT, static_cast<WPARAM>(row),
                             reinterpret_cast<LPARAM>(name.data()));
                name.resize(static_cast<size_t>(length));
                SetDlgItemTextW(dialog, edt1, name.c_str());
            }
            return TRUE;
        }
        if (LOWORD(wParam) == lst2 && HIWORD(wParam) == LBN_DBLCLK) {
            OpenListedFolder(dialog, *fd);
            return TRUE;
        }
        // A file double-clicked is opened as the OK button opens it: the dialog sends itself
        // OK, which the caller's hook sees first and may take over.
        if (LOWORD(wParam) == lst1 && HIWORD(wParam) == LBN_DBLCLK) {
            SendMessageW(dialog, WM_COMMAND, MAKELONG(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
            return TRUE;
        }
        switch (LOWORD(wParam)) {
        case IDOK:
            Accept(dialog, *fd);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        case psh14:
            // Windows offers the network places it knows there; this machine knows none.
            MessageBoxW(dialog, u"No network places are known to this computer.", u"Network",
                        MB_OK | MB_ICONINFORMATION);
            return TRUE;
        }
    }
    if (message == WM_DESTROY)
        Running().erase(dialog);
    return FALSE;
}

// The dialog's own template when the caller has none: name, folder, file list, folder list,
// types, drives, OK, Cancel; the folder and drive lists drawn by the dialog, as in the
// classic templates.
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
    const Item items[] = {
        {edt1, 0x81, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
        {stc1, 0x82, SS_LEFT},
        {lst1, 0x83, WS_BORDER | LBS_NOTIFY | LBS_HASSTRINGS},
        {lst2, 0x83, WS_BORDER | LBS_NOTIFY | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED},
        {cmb1, 0x85, CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_TABSTOP},
        {cmb2, 0x85, CBS_DROPDOWNLIST | CBS_HASSTRINGS | CBS_OWNERDRAWFIXED | WS_TABSTOP},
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
    if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) {
        lastError = CDERR_NOHOOK;
        return FALSE;
    }
    // A buffer too small for the name chosen (none at all included) fails only once a name is
    // chosen, as a short one does.
    if (!ofn->lpstrFile) {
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
        fd.folder = FolderAsShown(ofn->lpstrInitialDir);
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

// Sub-dialogs and file dialogs opened by page id: modal dialogs run by the shared page
// procedure, sub-sheets of several pages, and the classic file dialogs for settings files,
// bitmaps, overlay and colour profiles and the spool folder. Every one runs between an undo
// push and a pop: an accepted dialog keeps its changes, any other outcome restores them.
#include "common/base/printer_data.h"
#include "common/base/wide_path.h"
#include "common/catalogue/ctl_ids.h"
#include "ui64/pages/controls_state.h"

#include "common/catalogue/group_table.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/rules/cond_eval.h"
#include "common/settings/context_state.h"
#include "common/settings/item_values.h"
#include "common/settings/module_seam.h"
#include "common/settings/process_services.h"
#include "common/storage/environment.h"
#include "common/storage/resource_strings.h"
#include "common/storage/settings_file.h"
#include "common/storage/store_printer.h"
#include "common/storage/ini_file.h"
#include "common/storage/user_lists.h"
#include "common/storage/settings_exchange.h"
#include "common/rules/model_lookups.h"
#include "ui64/framework/bundle.h"
#include "ui64/framework/default_keys.h"
#include "ui64/framework/driver_facts.h"
#include "ui64/framework/preset_list.h"
#include "ui64/framework/settings_load.h"
#include "ui64/modules/ui_modules.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kActionSave = Ctl::BUTTON_NEW, kActionLoad = Ctl::BUTTON_READ,
              kActionDelete = Ctl::BUTTON_DEL;
constexpr size_t kBlockBytes = 8352;
constexpr int kScratch = 1025;
// Messages of the hook.
constexpr uint16_t kMsgNameWrong = 10024, kMsgNoSuchFile = 10023, kMsgAskExtension = 10025,
                   kMsgOverwrite = 10026, kMsgNoFileOfThatName = 10027, kMsgAskDelete = 10028,
                   kMsgNotABitmap = 10043, kMsgTooManyNames = 10049,
                   kMsgAskReplaceExtension = 10060, kMsgReadOnly = 374, kMsgInUse = 375,
                   kMsgNoPermission = 7005;
// Why a settings file named in the open dialogs cannot be read (texts of our own).
constexpr uint16_t kMsgNotAFileName = 12051, kMsgNoSuchFolder = 12052, kMsgNotOnADrive = 12053;

struct FileKind {
    uint16_t flag;
    uint16_t page; // 0: any page so flagged
    bool save;
    uint16_t filter[2];
    const WCHAR* pattern[2];
    uint16_t title;
    uint16_t initialControl; // the control whose text is the initial name (0 none)
    const WCHAR* remembered; // the settings INI value of the remembered folder
};

constexpr FileKind kKinds[] = {
    {0x100, 4001, false, {376, 0}, {W("*.rst"), nullptr}, 5002, 0, W("OpenFilePath")},
    {0x200, 4002, true, {376, 0}, {W("*.rst"), nullptr}, 5003, 0, W("SaveFilePath")},
    {0x4000,
     0,
     false,
     {918, 920},
     {W("*.qcm"), W("*.*")},
     917,
     Ctl::CMM_EDIT_FILE,
     W("RefFile2Path")},
    {0x400,
     4003,
     false,
     {377, 0},
     {W("*.bmp"), nullptr},
     5004,
     Ctl::STAMP_IMAGE_EDIT_FILE,
     W("RefFilePath")},
    {0x800, 4007, false, {433, 0}, {W("*.rpo"), nullptr}, 5008, 0, nullptr},
    {0x1000,
     4008,
     false,
     {433, 0},
     {W("*.rpo"), nullptr},
     5009,
     Ctl::OVERLAY_EDIT_FILE,
     W("RporefPath")},
    {0x2000, 4009, true, {376, 0}, {W("*.rst"), nullptr}, 5010, 0, W("RstSavePath")},
    {0x8000, 4015, false, {0, 0}, {nullptr, nullptr}, 0, 0, nullptr},
};

// The kind of a file-dialog page. A file filter choice (0x4000) turns the page it is set on
// into the profile dialog; alone it makes no file dialog.
const FileKind* KindOf(const OptionGroup* group) {
    if (!group || !(group->flags & 0xBF00))
        return nullptr;
    const uint16_t flag = (group->flags & 0x4000) ? 0x4000 : group->flags;
    for (const FileKind& k : kKinds)
        if (flag & k.flag)
            return &k;
    return nullptr;
}

// A page's windows as the open sheet made them. A dialog or an inner sheet showing the same
// page binds the page to windows of its own; once it closes, the open sheet's page gets its
// windows back, else what is changed on it afterwards reaches no page.
struct PageWindows {
    OptionGroup* group;
    HWND window;
    std::vector<std::pair<HWND, void*>> controls;
};

PageWindows KeepPageWindows(OptionGroup* group) {
    PageWindows kept{group, group->window, {}};
    for (int i = 0; i < group->memberCount; ++i)
        kept.controls.emplace_back(group->members[i].window, group->members[i].oldWindowProc);
    return kept;
}

void RestorePageWindows(const PageWindows& kept) {
    OptionGroup* group = kept.group;
    group->window = kept.window;
    for (int i = 0; i < group->memberCount && i < static_cast<int>(kept.controls.size()); ++i) {
        group->members[i].window = kept.controls[static_cast<size_t>(i)].first;
        group->members[i].oldWindowProc = kept.controls[static_cast<size_t>(i)].second;
    }
}

// The parts of the 8,352-byte block: the record, then four scratch texts.
struct DialogBlock {
    OPENFILENAMEW ofn;
    WCHAR file[kScratch];
    WCHAR folder[kScratch];
    WCHAR title[kScratch];
    WCHAR filter[kScratch];
};
static_assert(sizeof(DialogBlock) <= kBlockBytes);

WString WindowsDir() {
    WCHAR dir[MAX_PATH] = {};
    GetWindowsDirectoryW(dir, MAX_PATH);
    return dir;
}

bool IsFolder(const WString& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const WString& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The folder of a path: what comes before its last backslash; a drive root keeps its slash.
WString FolderOf(const WString& path) {
    const size_t cut = path.find_last_of(W('\\'));
    if (cut == WString::npos)
        return W("");
    if (cut == 2 && path[1] == W(':'))
        return path.substr(0, 3);
    return path.substr(0, cut);
}

void Copy(WCHAR* out, size_t room, const WString& text) {
    const size_t n = std::min(text.size(), room - 1);
    std::copy_n(text.begin(), n, out);
    out[n] = 0;
}

// A text value of the printer's data; `write` stores it (an empty text included).
bool PrinterDataText(SettingsContext* ctx, const WCHAR* name, WCHAR* text, DWORD chars,
                     bool write) {
    HANDLE printer = nullptr;
    const WCHAR* printerName = EnvGetPrinterName(ctx);
    // Printer data is written through a handle that may change the printer, which only a user
    // with that right gets.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!printerName || !PrinterOpen(printerName, &printer, write ? &all : nullptr))
        return false;
    bool done = false;
    if (write)
        done =
            StoreSetPrinterData(printer, text, static_cast<DWORD>((WString(text).size() + 1) * 2),
                                REG_SZ, name) != 0;
    else
        done = StoreGetPrinterData(printer, text, chars * 2, name) != 0;
    ClosePrinter(printer);
    if (!write)
        text[chars - 1] = 0;
    return done;
}

SettingsContext* ContextOf(HWND dialog) {
    return reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

OptionGroup* CurrentGroup(SettingsContext* ctx) {
    return ctx ? ItemFindGroup(ctx, static_cast<unsigned>(ctx->currentPage)) : nullptr;
}

int Warn(SettingsContext* ctx, HWND owner, uint16_t id, UINT buttons = MB_OK) {
    WCHAR text[kTextBufferChars] = {};
    ResLoadString(ctx, id, text, kTextBufferChars, 1);
    const WCHAR* caption = EnvGetPrinterName(ctx);
    return MessageBoxW(owner, text, caption ? caption : W(""), MB_ICONWARNING | buttons);
}

// The extension of a pattern ("*.rst" -> "rst"), empty for "*.*".
WString ExtensionOf(const WString& pattern) {
    return pattern.size() > 2 && pattern != W("*.*") ? pattern.substr(2) : W("");
}

bool HasExtension(const WString& name) {
    const size_t slash = name.find_last_of(W('\\'));
    return name.find(W('.'), slash == WString::npos ? 0 : slash + 1) != WString::npos;
}

// The folder of the dialog's folder list: entries 0 to the selected one, each with "\".
WString ListFolder(HWND dialog) {
    HWND list = GetDlgItem(dialog, lst2);
    const LRESULT selected = list ? SendMessageW(list, LB_GETCURSEL, 0, 0) : -1;
    WString folder;
    for (LRESULT i = 0; i <= selected; ++i) {
        WCHAR part[MAX_PATH] = {};
        if (SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) >= MAX_PATH)
            return W("");
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(part));
        folder += WString(part) + W("\\");
        if (folder.size() >= MAX_PATH)
            return W("");
    }
    return folder;
}

bool Absolute(const WString& name) {
    return (name.size() > 1 && name[1] == W(':')) || (!name.empty() && name[0] == W('\\'));
}

// A typed name made a full path: joined to the folder list's folder when relative. A relative
// name with folders of its own (it could leave the folder) and a path of MAX_PATH characters
// or more are refused (empty).
WString Join(HWND dialog, const WString& name) {
    if (name.find(W('/')) != WString::npos)
        return W("");
    if (!Absolute(name) && name.find(W('\\')) != WString::npos)
        return W("");
    const WString path = Absolute(name) ? name : ListFolder(dialog) + name;
    if (path.size() >= MAX_PATH - 1 || path.find(W("\\..")) != WString::npos)
        return W("");
    return path;
}

WString TypedName(HWND dialog) {
    WCHAR text[kScratch] = {};
    GetDlgItemTextW(dialog, edt1, text, kScratch);
    return text;
}

void PressOk(HWND dialog) {
    PostMessageW(dialog, WM_COMMAND, MAKELONG(IDOK, BN_CLICKED), 0);
}

// Test-loads a settings file inside an undo level; the load result (0: it loads).
int TestLoad(SettingsContext* ctx, const WString& path) {
    CtxPushUndo(ctx);
    ItemSetLoadResult(ctx, 0);
    PresetLoadRstFile(nullptr, path.c_str(), 4, ctx);
    const int result = ItemGetLoadResult(ctx);
    CtxPopUndo(ctx, 1);
    return result;
}

// Test-loads a settings file named in the dialog. One the load cannot read is said so, with why:
// the dialog stayed open, or closed on a path the load does not take, without a word. (The load
// itself says why it does not take a file of another model, or one the locks refuse.) The load
// result (0: it loads).
int TestLoadNamed(SettingsContext* ctx, HWND dialog, const WString& path) {
    if (!WideIsDrivePath(path.c_str())) {
        MsgWarnWithText(ctx, dialog, kMsgNotOnADrive, path.c_str());
        return kLoadUnreadable;
    }
    const int result = TestLoad(ctx, path);
    if (result != kLoadUnreadable)
        return result;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : DWORD{ERROR_SUCCESS};
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    const uint16_t why = error == ERROR_INVALID_NAME     ? kMsgNotAFileName
                         : error == ERROR_PATH_NOT_FOUND ? kMsgNoSuchFolder
                         : error == ERROR_FILE_NOT_FOUND ? kMsgNoFileOfThatName
                                                         : kMsgNoSuchFile;
    MsgWarnWithText(ctx, dialog, why, path.c_str());
    return result;
}

// OK on the page of several names (4001): each name loads, or the dialog stays.
UINT_PTR OkSeveralNames(SettingsContext* ctx, HWND dialog, const FileKind& kind,
                        const WString& typed) {
    const int spaces = static_cast<int>(std::count(typed.begin(), typed.end(), W(' ')));
    if (ListGetPresetCount(ctx) + spaces > 15) {
        Warn(ctx, dialog, kMsgTooManyNames);
        return 1;
    }
    size_t start = 0;
    WString names;
    while (start < typed.size()) {
        size_t cut = typed.find(W(' '), start);
        WString name = typed.substr(start, cut == WString::npos ? cut : cut - start);
        start = cut == WString::npos ? typed.size() : cut + 1;
        if (name.empty())
            continue;
        if (name.find_first_of(W("*?")) != WString::npos)
            return 0;
        if (!HasExtension(name))
            name += W(".") + ExtensionOf(kind.pattern[0]);
        const WString path = Join(dialog, name);
        if (path.empty()) {
            Warn(ctx, dialog, kMsgNameWrong);
            return 1;
        }
        if (TestLoadNamed(ctx, dialog, path) != 0)
            return 1;
        names += (names.empty() ? W("") : W(" ")) + name;
    }
    // The dialog closes on its own and hands back the folder and the names as loaded.
    SetDlgItemTextW(dialog, edt1, names.c_str());
    ctx->work->uiApplied = 1;
    return 0;
}

UINT_PTR OkSpoolFolder(SettingsContext* ctx, HWND dialog) {
    WString typed = TypedName(dialog);
    if (typed == W("*.*"))
        typed.clear();
    if (!typed.empty())
        return 0;
    WString folder = ListFolder(dialog);
    if (!folder.empty())
        folder.pop_back();
    if (folder == WindowsDir() + W("\\temp"))
        folder.clear();
    const bool everyPrinter = ItemGetOptionById(ctx, Key::wdmSpoolDirectoryAll, nullptr) == 1;
    WCHAR kept[MAX_PATH] = {};
    const bool keptForAll =
        EnvReadDriverRegValue(W("SpoolDirectory"), kept, sizeof(kept)) && kept[0];
    if (!keptForAll && !PrinterDataText(ctx, W("SpoolDirectory"), kept, MAX_PATH, false))
        kept[0] = 0;
    // A folder the user may not store is said so, and the dialog stays: it had closed as if
    // the folder were taken.
    const bool unchanged = everyPrinter == keptForAll && folder == kept;
    const auto keepForAll = [](const WString& text) {
        return EnvWriteDriverRegValue(W("SpoolDirectory"), text.c_str(),
                                      static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR))) != 0;
    };
    // The box unticked gives up the folder of every printer, which would still override this
    // printer's own (and tick the box again at the next opening).
    const bool stored =
        unchanged || (everyPrinter ? keepForAll(folder)
                                   : PrinterDataText(ctx, W("SpoolDirectory"), folder.data(),
                                                     static_cast<DWORD>(folder.size() + 1), true) &&
                                         (!keptForAll || keepForAll(W(""))));
    if (!stored) {
        Warn(ctx, dialog, kMsgNoPermission);
        return 1;
    }
    PostMessageW(dialog, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), 0);
    return 1;
}

UINT_PTR OkOtherPages(SettingsContext* ctx, HWND dialog, OptionGroup* group, const FileKind& kind) {
    WString name = TypedName(dialog);
    if (name.find_first_of(W("*?")) != WString::npos)
        return 0;
    PageControlState* state = UiControls(ctx);
    const WString extension = ExtensionOf(PageFileDialogFilter(group));
    if (!name.empty() && !HasExtension(name) && !extension.empty()) {
        name += W(".") + extension;
        SetDlgItemTextW(dialog, edt1, name.c_str());
    }
    const WString path = name.empty() ? W("") : Join(dialog, name);
    auto refuse = [&](uint16_t id) {
        Warn(ctx, dialog, id);
        return static_cast<UINT_PTR>(1);
    };
    switch (kind.flag) {
    case 0x400: {
        HFILE file = 0;
        if (path.empty() || !ResOpenBitmapFile(path.c_str(), &file))
            return refuse(kMsgNotABitmap);
        break;
    }
    case 0x800: {
        if (path.empty())
            return refuse(kMsgNameWrong);
        if (!PageFileNameHasExtension(group, path.c_str() + std::max<size_t>(path.size(), 4) - 4)) {
            if (Warn(ctx, dialog, kMsgAskReplaceExtension, MB_OKCANCEL) != IDOK)
                return 1;
        }
        if (Exists(path) && Warn(ctx, dialog, kMsgOverwrite, MB_OKCANCEL) != IDOK)
            return 1;
        break;
    }
    case 0x1000:
        if (path.empty() || !PageFileOpens(path.c_str()))
            return refuse(kMsgNotABitmap);
        if (!PageFileNameHasExtension(group, path.c_str() + std::max<size_t>(path.size(), 4) - 4))
            return refuse(kMsgNameWrong);
        break;
    case 0x200:
        if (state->fileDialogAction == 0) {
            state->fileDialogAction = kActionSave;
            PostMessageW(dialog, WM_COMMAND, MAKELONG(kActionSave, BN_CLICKED), 0);
            return 1;
        }
        break;
    case 0x2000: {
        if (path.empty())
            return refuse(kMsgNameWrong);
        if (Exists(path) && Warn(ctx, dialog, kMsgOverwrite, MB_OKCANCEL) != IDOK)
            return 1;
        state->fileDialogAction = kActionSave;
        ctx->work->uiApplied = 1;
        return 0;
    }
    default:
        if (state->fileDialogAction != kActionSave) {
            if (path.empty())
                return refuse(kMsgNameWrong);
            if (TestLoadNamed(ctx, dialog, path) != 0)
                return 1;
        }
        break;
    }
    if (path.empty())
        return refuse(kMsgNameWrong);
    ctx->work->uiApplied = 1;
    return 0;
}

// The save, load and delete buttons of the settings-file dialogs.
UINT_PTR FileButton(SettingsContext* ctx, HWND dialog, OptionGroup* group, int command) {
    WString name = TypedName(dialog);
    if (name.find_first_of(W("*?")) != WString::npos) {
        PressOk(dialog);
        return 1;
    }
    const size_t lastMark = name.find_last_of(W(".\\"));
    const bool badName =
        name.empty() || lastMark == 0 || name.back() == W('\\') ||
        (lastMark != WString::npos && lastMark > 0 && name[lastMark - 1] == W('\\'));
    if (badName) {
        if (command == kActionSave)
            Warn(ctx, dialog, kMsgNameWrong);
        return 1;
    }
    const WString extension = ExtensionOf(PageFileDialogFilter(group));
    bool rightExtension = true;
    if (!HasExtension(name) && !extension.empty())
        name += W(".") + extension;
    else if (!extension.empty())
        rightExtension = PageFileNameHasExtension(
                             group, name.c_str() + std::max<size_t>(name.size(), 4) - 4) != 0;
    const WString path = Join(dialog, name);
    if (path.empty() || path.size() > 258) {
        Warn(ctx, dialog, kMsgNameWrong);
        return 1;
    }
    if (!Exists(path)) {
        if (command == kActionDelete) {
            Warn(ctx, dialog, kMsgNoFileOfThatName);
            return 1;
        }
        if (command == kActionLoad) {
            MsgWarnWithText(ctx, dialog, kMsgNoSuchFile, path.c_str());
            return 1;
        }
        if (!rightExtension && Warn(ctx, dialog, kMsgAskExtension, MB_OKCANCEL) != IDOK)
            return 1;
    } else {
        if (!rightExtension && Warn(ctx, dialog, kMsgAskExtension, MB_OKCANCEL) != IDOK)
            return 1;
        if (!(group->flags & 0x800) && !ListPresetFileWritable(ctx, path.c_str())) {
            Warn(ctx, dialog, kMsgReadOnly);
            return 1;
        }
        if (command == kActionSave && Warn(ctx, dialog, kMsgOverwrite, MB_OKCANCEL) != IDOK)
            return 1;
        if (command == kActionDelete && ListIsFileReferenced(ctx, path.c_str())) {
            Warn(ctx, dialog, kMsgInUse);
            return 1;
        }
    }
    if (command == kActionDelete) {
        if (Warn(ctx, dialog, kMsgAskDelete, MB_OKCANCEL) != IDOK)
            return 1;
        if (group->flags & 0x800) {
            DeleteFileW(path.c_str());
            return 1;
        }
    }
    SetDlgItemTextW(dialog, edt1, path.c_str());
    UiControls(ctx)->fileDialogAction = command;
    PressOk(dialog);
    return 1;
}

} // namespace

int PageIsFileDialog(const OptionGroup* group) {
    return group && (group->flags & 0xBF00) ? 1 : 0;
}

const WCHAR* PageFileDialogFilter(const OptionGroup* group) {
    if (!group)
        return W("*.rst");
    if ((group->flags & 0x4000) && group->window) {
        HWND types = GetDlgItem(group->window, cmb1);
        const LRESULT at = types ? SendMessageW(types, CB_GETCURSEL, 0, 0) : 0;
        return at > 0 ? W("*.*") : W("*.qcm");
    }
    if (group->flags & 0x4000)
        return W("*.qcm");
    if (group->flags & 0x400)
        return W("*.bmp");
    if ((group->flags & (0x800 | 0x1000)) || group->groupId == 1037)
        return W("*.rpo");
    return W("*.rst");
}

int PageFileNameHasExtension(const OptionGroup* group, const WCHAR* lastFour) {
    const WString pattern = PageFileDialogFilter(group);
    if (pattern == W("*.*"))
        return 1;
    if (!lastFour)
        return 0;
    const WString tail = lastFour;
    const WString want = pattern.substr(1); // ".rst"
    if (tail.size() != want.size())
        return 0;
    for (size_t i = 0; i < want.size(); ++i) {
        WCHAR a = tail[i], b = want[i];
        if (a >= W('A') && a <= W('Z'))
            a = static_cast<WCHAR>(a - W('A') + W('a'));
        if (a != b)
            return 0;
    }
    return 1;
}

void PageRememberFolder(SettingsContext* ctx, const OptionGroup* group, const WCHAR* path) {
    const FileKind* kind = KindOf(group);
    if (!kind || !kind->remembered || !path)
        return;
    const WString folder = FolderOf(path);
    const WCHAR* printer = EnvGetPrinterName(ctx);
    SetFileWriteString(printer ? printer : W(""), kind->remembered, folder.c_str(),
                       ctx->work->settingsIniPath);
}

int PageRecallFolder(SettingsContext* ctx, const OptionGroup* group, WCHAR* buffer) {
    const FileKind* kind = KindOf(group);
    buffer[0] = 0;
    if (!kind || !kind->remembered)
        return 0;
    const WCHAR* printer = EnvGetPrinterName(ctx);
    SetFileReadString(printer ? printer : W(""), kind->remembered, W(""), buffer, kPathChars,
                      ctx->work->settingsIniPath);
    return buffer[0] ? 1 : 0;
}

void PageFileDialogSetup(SettingsContext* ctx, const OptionGroup* group, OPENFILENAMEW* ofn) {
    const FileKind* kind = KindOf(group);
    auto* block = reinterpret_cast<DialogBlock*>(ofn);
    ofn->lStructSize = sizeof(OPENFILENAMEW);
    ofn->hInstance = ResLoadUiDll(ctx);
    ofn->lpTemplateName = MAKEINTRESOURCEW(group->groupId);
    ofn->lpfnHook = kind && kind->flag == 0x4000 ? ModCmmProfileFileHook : PageFileDialogHook;
    ofn->lCustData = reinterpret_cast<LPARAM>(ctx);
    ofn->nFilterIndex = 1;
    ofn->nMaxFile = kScratch;
    ofn->lpstrFile = block->file;
    ofn->lpstrInitialDir = block->folder;
    ofn->lpstrTitle = block->title;
    ofn->lpstrFilter = block->filter;
    ofn->Flags = OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY;
    if (group->groupId == 4001)
        ofn->Flags |= OFN_ALLOWMULTISELECT | OFN_NOLONGNAMES;
    if (!kind)
        return;
    if (kind->flag == 0x8000) {
        ItemSetOptionById(ctx, Key::wdmSpoolDirectoryAll, 0);
        WCHAR folder[MAX_PATH] = {};
        EnvReadDriverRegValue(W("SpoolDirectory"), folder, sizeof(folder));
        if (folder[0])
            ItemSetOptionById(ctx, Key::wdmSpoolDirectoryAll, 1);
        else if (!PrinterDataText(ctx, W("SpoolDirectory"), folder, MAX_PATH, false))
            PrinterDataText(ctx, W("SpoolDirectory"), folder, MAX_PATH, true);
        WString chosen = folder[0] ? folder : WindowsDir() + W("\\temp");
        if (!IsFolder(chosen))
            chosen = WindowsDir();
        Copy(block->folder, kScratch, chosen);
        ofn->nFilterIndex = 0;
        ofn->lpstrTitle = nullptr; // the template's caption, where an empty title blanked it
        return;
    }
    // Filter: description and pattern pairs, ending with an empty text.
    WString filter;
    for (int i = 0; i < 2 && kind->pattern[i]; ++i) {
        WCHAR description[kScratch] = {};
        ResLoadString(ctx, kind->filter[i], description, kScratch, 0);
        filter += WString(description) + W('\0') + kind->pattern[i] + W('\0');
    }
    if (filter.size() + 1 < kScratch)
        std::copy(filter.begin(), filter.end(), block->filter);
    ResLoadString(ctx, kind->title, block->title, kScratch, 0);
    // The initial name: a control's text, the overlay key, or the pattern.
    WString name;
    if (kind->initialControl && ofn->hwndOwner) {
        WCHAR text[kScratch] = {};
        GetDlgItemTextW(ofn->hwndOwner, kind->initialControl, text, kScratch);
        name = text;
    }
    if (kind->flag == 0x800) {
        WCHAR text[kScratch] = {};
        SettingItem* item = nullptr;
        ItemGetValue(ctx, Key::wdmOvlPath, &item);
        if (item)
            ItemGetString(ctx, item, text);
        name = text;
    }
    WCHAR remembered[kPathChars] = {};
    const bool recalled = PageRecallFolder(ctx, group, remembered) != 0;
    WString folder;
    if (name.empty()) {
        name = kind->pattern[0];
        if (recalled)
            folder = remembered;
    } else if (PageFileOpens(name.c_str()) || kind->flag == 0x800) {
        folder = FolderOf(name);
    }
    if (folder.empty() || !IsFolder(folder)) {
        WCHAR fallback[MAX_PATH] = {};
        if (EnvIsVistaOrLater())
            SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, fallback);
        if (!fallback[0])
            GetSystemDirectoryW(fallback, MAX_PATH);
        folder = fallback;
    }
    Copy(block->file, kScratch, name);
    Copy(block->folder, kScratch, folder);
}

int PageRunFileDialog(SettingsContext* ctx, const OptionGroup* group, OPENFILENAMEW* ofn,
                      WCHAR* file) {
    const FileKind* kind = KindOf(group);
    const bool save = kind && kind->save;
    const BOOL chosen = save ? GetSaveFileNameW(ofn) : GetOpenFileNameW(ofn);
    if (!chosen) {
        if (CommDlgExtendedError())
            PageResetCommandState(ctx, 0, 0, 0, 1);
        return 0;
    }
    const uint16_t target = kind && kind->flag == 0x4000  ? 2825
                            : kind && kind->flag == 0x400 ? 2341
                            : kind && kind->flag == 0x800 ? 0
                                                          : 2586;
    HWND owner = ofn->hwndOwner;
    if (target && owner)
        SetDlgItemTextW(owner, target, file);
    if (kind && kind->flag == 0x800) {
        SettingItem* item = nullptr;
        ItemGetValue(ctx, Key::wdmOvlPath, &item);
        if (item)
            ItemSetString(ctx, item, file);
    }
    // Several names come after the folder and a blank: the folder is remembered as for one.
    WString folderOf = file;
    if (ofn->nFileOffset > 0 && file[ofn->nFileOffset - 1] == W(' '))
        folderOf = WString(file, ofn->nFileOffset - 1) + W("\\") + (file + ofn->nFileOffset);
    PageRememberFolder(ctx, group, folderOf.c_str());
    // What the dialog returned, for the caller that opened it (the favourites' load reads it).
    Copy(ModPresetGetDialogPath(ctx), kTextBufferChars, file);
    ModPresetSetDialogNameOffset(ofn->nFileOffset);
    return 1;
}

UINT_PTR PageFileDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lParam);
        auto* ctx = reinterpret_cast<SettingsContext*>(ofn ? ofn->lCustData : 0);
        SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx));
        if (EnvIsVistaOrLater())
            SetWindowLongPtrW(dialog, GWL_EXSTYLE,
                              GetWindowLongPtrW(dialog, GWL_EXSTYLE) &
                                  ~LONG_PTR{WS_EX_CONTEXTHELP});
        if (ctx) {
            UiRestoreChildWindowProcs(ctx, dialog);
            if (ctx->currentPage == 4015)
                CheckDlgButton(dialog, Ctl::CREATE_MIDFILES_CHOICE_ALL_PRINTERS,
                               ItemGetOptionById(ctx, Key::wdmSpoolDirectoryAll, nullptr)
                                   ? BST_CHECKED
                                   : BST_UNCHECKED);
        }
        return 0;
    }
    if (message == WM_HELP || message == WM_CONTEXTMENU)
        return 1;
    SettingsContext* ctx = ContextOf(dialog);
    OptionGroup* group = CurrentGroup(ctx);
    if (!ctx || !group || message != WM_COMMAND)
        return 0;
    const FileKind* kind = KindOf(group);
    switch (LOWORD(wParam)) {
    case IDCANCEL:
        PageResetCommandState(ctx, 0, 0, 0, 1);
        ctx->work->uiApplied = 0;
        return 0;
    case cmb1:
        if (HIWORD(wParam) == CBN_SELCHANGE) {
            group->window = dialog;
            SetDlgItemTextW(dialog, edt1, PageFileDialogFilter(group));
            PressOk(dialog);
        }
        return 0;
    case Ctl::CREATE_MIDFILES_BUTTON_DEFAULT: {
        WString temp = WindowsDir() + W("\\temp");
        if (!IsFolder(temp))
            temp = WindowsDir();
        SetDlgItemTextW(dialog, edt1, temp.c_str());
        ctx->work->uiApplied = 0;
        PressOk(dialog);
        return 1;
    }
    case Ctl::CREATE_MIDFILES_CHOICE_ALL_PRINTERS:
        ItemSetOptionById(ctx, Key::wdmSpoolDirectoryAll,
                          IsDlgButtonChecked(dialog, Ctl::CREATE_MIDFILES_CHOICE_ALL_PRINTERS) ? 1
                                                                                               : 0);
        return 1;
    case IDOK: {
        const WString typed = TypedName(dialog);
        if (group->groupId == 4001 && typed.find(W(' ')) != WString::npos && kind)
            return OkSeveralNames(ctx, dialog, *kind, typed);
        if (group->groupId == 4015)
            return OkSpoolFolder(ctx, dialog);
        return kind ? OkOtherPages(ctx, dialog, group, *kind) : 0;
    }
    case kActionSave:
    case kActionLoad:
    case kActionDelete:
        return FileButton(ctx, dialog, group, LOWORD(wParam));
    default:
        return 0;
    }
}

INT_PTR PageOpenDialog(SettingsContext* ctx, int mode, uint16_t pageId, HWND owner) {
    HMODULE library = ctx ? ResLoadUiDll(ctx) : nullptr;
    if (!library)
        return -1;
    const int16_t previous = ctx->currentPage;
    ctx->currentPage = static_cast<int16_t>(pageId);
    CtxPushUndo(ctx);
    OptionGroup* group = ItemFindGroup(ctx, pageId);
    if (!group) {
        CtxPopUndo(ctx, 1);
        ctx->currentPage = previous;
        return 0;
    }
    ctx->work->uiApplied = 0;
    INT_PTR result = -1;
    if (PageIsFileDialog(group)) {
        auto* block = static_cast<DialogBlock*>(GlobalAlloc(GPTR, kBlockBytes));
        if (block) {
            block->ofn.hwndOwner = owner;
            PageFileDialogSetup(ctx, group, &block->ofn);
            PageControlState* state = UiControls(ctx);
            state->fileDialogAction = 0;
            result = PageRunFileDialog(ctx, group, &block->ofn, block->file);
            // The file dialog has closed, whichever button closed it, as a dialog's OK or Cancel
            // closes it: the control that opened it opens it again at its next press.
            PageResetCommandState(ctx, 0, 0, 0, 1);
            const WString file = block->file;
            if (result == 1 && state->fileDialogAction == kActionSave) {
                WCHAR bundle[kPathChars] = {};
                const bool made = SetupMakeBundlePath(file.c_str(), bundle, ctx) &&
                                  PresetSaveSettingsFile(nullptr, bundle, 0x10000, ctx);
                const WString bundleFile = bundle;
                if (!made || !SetupExportBundle(file.c_str(), bundle, ctx)) {
                    if (!bundleFile.empty())
                        SetupRemoveBundleFolder(bundleFile.c_str(), ctx);
                }
                const int saved = PresetSaveSettingsFile(nullptr, file.c_str(), 0, ctx);
                PageClearItemChanges(ctx);
                if (saved) {
                    // The printer's default keys follow the settings just saved.
                    SetupReloadDefaultKeys(ctx->printer, file.c_str(), 0, ctx);
                    PageClearItemChanges(ctx);
                } else if (pageId == 4009)
                    MsgShowSystemError(ctx, static_cast<DWORD>(ItemGetLoadResult(ctx)), nullptr);
            } else if (result == 1 && state->fileDialogAction == kActionLoad) {
                // A settings file taken in whole becomes the printer's default keys too.
                if (PresetLoadRstFile(nullptr, file.c_str(), 0, ctx) &&
                    ItemGetLoadResult(ctx) == kLoadOk)
                    SetupReloadDefaultKeys(ctx->printer, file.c_str(), 0, ctx);
                // The load leaves no favourite chosen: the name fields no longer name the one
                // chosen before.
                ModPresetCopyToJobFields(ctx);
                PageRebindWatermarkCombo(ctx);
                PageRebindEditPictureLists(ctx);
                PageRebindSourceCombos(ctx);
                PageRebindPresetCombos(ctx);
                PageRebindOutputTrayCombos(ctx);
                PageRebindPaperSizeCombos(ctx);
            } else if (result == 1 && state->fileDialogAction == kActionDelete) {
                if (DeleteFileW(file.c_str()))
                    SetupDeleteBundleList(file.c_str(), ctx);
            }
            GlobalFree(block);
        }
    } else if ((mode & 0xF0) || (group->flags & 0x20)) {
        const uint16_t mask = (group->flags & 0x20) ? 0x20 : static_cast<uint16_t>(mode);
        std::vector<HPROPSHEETPAGE> pages;
        std::vector<PageWindows> kept;
        UINT start = 0;
        GroupTable* table = ItemPageTable(ctx);
        for (int g = 0; table && g < table->count; ++g) {
            OptionGroup& page = table->items[g];
            if (!(page.flags & mask))
                continue;
            if (PageIsLeftOut(ctx, &page))
                continue;
            kept.push_back(KeepPageWindows(&page));
            page.window = nullptr;
            PROPSHEETPAGEW psp{};
            psp.dwSize = sizeof psp;
            psp.dwFlags = PSP_HASHELP;
            psp.hInstance = library;
            psp.pszTemplate = MAKEINTRESOURCEW(page.groupId);
            psp.pfnDlgProc = PagePropertyPageProc;
            psp.lParam = reinterpret_cast<LPARAM>(ctx);
            if (page.groupId == pageId)
                start = static_cast<UINT>(pages.size());
            if (HPROPSHEETPAGE h = CreatePropertySheetPageW(&psp))
                pages.push_back(h);
        }
        // The sheet is titled by its printer, as the printer's own sheets are; a sheet of the
        // quality set adds what it edits ("PRINTER User Quality Settings").
        WString caption;
        if (const WCHAR* name = EnvGetPrinterName(ctx))
            caption = name;
        if (group->flags & 0x20) {
            WCHAR title[kPrinterNameChars] = {};
            ResLoadString(ctx, 5001, title, kPrinterNameChars, 0);
            caption += (caption.empty() || !title[0] ? W("") : W(" ")) + WString(title);
        }
        PROPSHEETHEADERW header{};
        header.dwSize = sizeof header;
        header.dwFlags = PSH_NOAPPLYNOW | 0x8000 /* PSH_HASHELP */;
        header.hwndParent = owner;
        header.hInstance = library;
        header.pszCaption = caption.c_str();
        header.nPages = static_cast<UINT>(pages.size());
        header.nStartPage = start;
        header.phpage = pages.data();
        result = pages.empty() ? -1 : PropertySheetW(&header);
        for (const PageWindows& page : kept)
            RestorePageWindows(page);
    } else {
        // A page of the open sheet shown as a dialog too (the tray names).
        const PageWindows kept = KeepPageWindows(group);
        group->modalOpen = 1;
        result = DialogBoxParamW(library, MAKEINTRESOURCEW(pageId), owner, PageDialogProc,
                                 reinterpret_cast<LPARAM>(ctx));
        group->modalOpen = 0;
        RestorePageWindows(kept);
        if (UiPages(ctx)->firstPageId == pageId)
            UiPages(ctx)->firstPageId = 0;
    }
    ctx->currentPage = previous;
    // A focus an answer named for a dialog that did not open here is not kept for a later one.
    UiPages(ctx)->answerFocusPage = 0;
    OptionGroup* restored = CurrentGroup(ctx);
    if (ctx->work->uiApplied) {
        // A dialog confirmed without a setting changed (its fields wrote back what they showed)
        // changed nothing: the refresh below drops no chosen favourite for it.
        if (CtxSameAsUndo(ctx))
            PageClearItemChanges(ctx);
        CtxPopUndo(ctx, 0);
        ModGroupEvent kept{group};
        CtxNotifyModules(ctx, kModEventSubDialogApplied, &kept);
        if (owner && pageId != 1020 && pageId != 1025 && restored) {
            SendMessageW(GetParent(owner), PSM_CHANGED, reinterpret_cast<WPARAM>(owner), 0);
            PageRefresh(ctx, restored, 1);
        }
    } else {
        CtxPopUndo(ctx, 1);
        ModGroupEvent restoredEvent{group};
        CtxNotifyModules(ctx, kModEventSubDialogCancelled, &restoredEvent);
    }
    // The applied flag stays as the dialog left it: the caller reads whether it was accepted.
    return result;
}

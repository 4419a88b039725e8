// The status commands with their own request records: settings files and favourites, the
// print method and user id, the interface's stamp, header and footer, driver operations,
// the anti-copy pattern, authentication, per-tray data and chapters. Text fields are read
// only within their field: a field without its terminator is refused.
#include "exclude/api_status_util.h"
#include "exclude/api_support.h"
#include "interfaces/qorvdrv.h"

#include "common/base/decimal.h"
#include "common/base/str_convert.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/catalogue/settings_context.h"
#include "common/device/job_control.h"
#include "common/modules/modules.h"
#include "common/rules/cond_eval.h"
#include "common/rules/desc_query.h"
#include "common/rules/devmode_fields.h"
#include "common/rules/devmode_validate.h"
#include "common/rules/value_fit.h"
#include "common/settings/admin_locks.h"
#include "common/settings/context_state.h"
#include "common/settings/process_services.h"
#include "common/settings/units.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paper_geometry.h"
#include "common/storage/paths.h"
#include "common/storage/persistence.h"
#include "common/storage/resource_strings.h"
#include "common/storage/settings_file.h"
#include "common/storage/user_lists.h"
#include "common/storage/section_names.h"
#include "common/storage/module_data.h"
#include "common/storage/settings_exchange.h"
#include "win/windows.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace api_status {

namespace {

// Answers the status commands that carry records of their own, from settings files and favourites
// through the print method, user id, login and network key to tray data and chapters. Set
// functions check the record and change the settings held in the context; work that reaches beyond
// them, such as pushes to the job-control plug-in and saving, is for the most part queued in
// c.commits. Get functions return the record's size when called without a record and otherwise
// fill it, in several cases after pulling fresh values from the plug-in. Verify functions compare
// the record with the settings and answer 1 or a refusal.
constexpr int32_t kBadText = 11;
constexpr int32_t kBadPath = 10;
// The size includes the terminator, so the longest path a record can carry has 259 characters.
constexpr size_t kPathField = 260;

// An empty text passes, so callers that need at least one digit must test for that themselves, as
// PasswordOk does.
bool IsDigits(const std::string& t) {
    for (char ch : t)
        if (ch < '0' || ch > '9')
            return false;
    return true;
}
// Tests for ASCII letters and digits by range, so accented and double-byte characters fail in any
// locale. An empty text passes; UserIdRequired and SetUserId deal with that case on their own.
bool IsAlnum(const std::string& t) {
    for (char ch : t)
        if (!((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')))
            return false;
    return true;
}
// Whether a single-byte character occurs outside double-byte characters.
bool HasChar(const std::string& t, char wanted) {
    for (size_t i = 0; i < t.size(); ++i) {
        // The second byte of a double-byte character can have the value of an ordinary one, so the
        // pair is stepped over. A lead byte that ends the text has no partner and is tested like
        // any other.
        if (IsDBCSLeadByte(static_cast<BYTE>(t[i])) && i + 1 < t.size()) {
            ++i;
            continue;
        }
        if (t[i] == wanted)
            return true;
    }
    return false;
}
// No path-reserved character (a backslash only where allowed); double-byte characters whole.
bool PathChars(const std::string& t, bool backslash) {
    static constexpr char kReserved[] = "/:;,*?\"<>|";
    for (size_t i = 0; i < t.size(); ++i) {
        const char ch = t[i];
        // Needed because a second byte may equal a reserved character: in Shift-JIS it can be
        // 0x5C, the backslash, and a valid name would then be refused.
        if (IsDBCSLeadByte(static_cast<BYTE>(ch)) && i + 1 < t.size()) {
            ++i;
            continue;
        }
        if (std::strchr(kReserved, ch) != nullptr || (ch == '\\' && !backslash))
            return false;
    }
    return true;
}
bool IsFileName(const std::string& t) {
    return PathChars(t, false);
}
bool IsOverlayPath(const std::string& t) {
    // The colon is a reserved character, so the one after a drive letter is taken off before the
    // test. C:\forms\a.rpo is tested as \forms\a.rpo and passes, while a second colon further on
    // is still refused.
    const std::string rest = t.size() > 1 && t[1] == ':' ? t.substr(2) : t;
    const size_t slash = t.rfind('\\');
    if (!PathChars(rest, true) || slash == std::string::npos)
        return false;
    // The name after the last backslash must end in rpo in any mix of case. For C:\forms\a.rpo the
    // name is a.rpo and the ending rpo; a path without a backslash or a name without a dot has
    // failed by then.
    const std::string name = t.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (!IsFileName(name) || dot == std::string::npos)
        return false;
    const std::string ext = name.substr(dot + 1);
    return ext.size() == 3 && (ext[0] | 0x20) == 'r' && (ext[1] | 0x20) == 'p' &&
           (ext[2] | 0x20) == 'o';
}
WString Wide(const std::string& t) {
    WCHAR wide[kPathField + 1] = {};
    StrAnsiToWide(wide, t.c_str(), static_cast<int>(kPathField));
    return wide;
}
// A file can live at the path: it is created new (never over an existing file) and removed,
// with its one missing folder made and removed again; the full path comes back in ANSI.
bool ProbeFilePath(const std::string& path, std::string* full) {
    const WString wide = Wide(path);
    // Answers 0 when the file could be made, or else the Windows error, which the code below uses
    // to tell a missing folder from other failures.
    auto probe = [&]() -> DWORD {
        HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return GetLastError();
        // The handle has to be closed before the delete, since the file was opened without delete
        // sharing and Windows refuses to delete it while it is open.
        CloseHandle(file);
        DeleteFileW(wide.c_str());
        return 0;
    };
    // A file that already exists is not probed at all; its path goes straight on to be resolved.
    if (!PathFileExists(wide.c_str())) {
        const DWORD error = probe();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            const size_t slash = wide.rfind(W('\\'));
            if (slash == WString::npos)
                return false;
            const WString folder = wide.substr(0, slash);
            // Only the last folder is made. If its parent is missing too, this call fails and the
            // path is refused.
            if (!CreateDirectoryW(folder.c_str(), nullptr))
                return false;
            const DWORD again = probe();
            // The folder goes away whether or not the second attempt worked, so the probe leaves
            // nothing behind; its result is looked at only afterwards.
            RemoveDirectoryW(folder.c_str());
            if (again != 0)
                return false;
        } else if (error != 0) {
            return false;
        }
    }
    WCHAR buffer[kPathField] = {};
    if (GetFullPathNameW(wide.c_str(), kPathField, buffer, nullptr) == 0)
        return false;
    char ansi[kPathField] = {};
    if (!ApiWideToAnsi(buffer, ansi, sizeof ansi))
        return false;
    *full = ansi;
    return true;
}

void Pull(Call& c, DWORD mask) {
    // The mask selects what is fetched. The functions below use 0x8 before reading the user id,
    // 0x4 before the job password, 0x80 before the stored password, 0x2 before the owner name and
    // 0x10 before the document name.
    PluginJcPullValuesIfEnabled(c.context, mask);
}
// A push to the job-control plug-in, made once the request holds.
void PushLater(Call& c, DWORD mask) {
    // The mask is copied into the commit, but c is held by reference and must still exist when the
    // commits run. The commit answers true whatever the push does, so a push does not fail the
    // request.
    c.commits.emplace_back([&c, mask] {
        PluginJcPushValuesIfEnabled(c.context, mask);
        return true;
    });
}

// Reads a text field into *text; a field without its terminator fails with `code`.
bool Text(Call& c, size_t at, size_t size, std::string* text, int32_t code) {
    // The code is a parameter because the commands report a bad field differently: as a bad path,
    // as a bad text or as a plain refusal.
    if (Field(c, at, size, text))
        return true;
    Fail(c, code);
    return false;
}

// 1 when the first alert of the key's rules that holds (after the key takes the value, when
// `trial`) names the message with that string id; the old value comes back only then.
bool WouldRaiseAlert(Call& c, unsigned key, unsigned stringId, uint64_t value) {
    const uint64_t old = Get(c, key);
    // The rules read the settings, so the value has to be in place while they are evaluated. A key
    // without an item node yields message 0, which counts as no alert.
    Set(c, key, value);
    const DescItemNode* node = DescGetItem(key, c.context);
    const uint16_t message = node != nullptr ? CondFindAlert(node, c.context) : 0;
    const MessageSymbol* symbol = message != 0 ? ItemFindMessage(c.context, message) : nullptr;
    // An alert with another string id does not count, so a caller learns about the one message it
    // asks for and no other.
    const bool raised = symbol != nullptr && symbol->stringId == stringId;
    if (raised)
        Set(c, key, old);
    return raised;
}

// The name and comment of a settings file's or favourite's section, the comment's "\n" pairs
// turned into CR LF.
void OutNameAndComment(Call& c, const WString& name, const WString& comment) {
    char ansi[514] = {};
    ApiWideToAnsi(name.c_str(), ansi, 37);
    OutText(c, 264, 37, ansi, 0);
    // The buffer is used twice. Clearing it between the uses keeps the end of a long name from
    // showing up behind a shorter comment.
    std::memset(ansi, 0, sizeof ansi);
    ApiWideToAnsi(comment.c_str(), ansi, 513);
    std::string text;
    for (size_t i = 0; ansi[i] != 0; ++i) {
        // The two characters backslash and n are replaced by two others, so the text keeps its
        // length. The cut to 512 below leaves the last byte of the 513-byte field for the
        // terminator.
        if (ansi[i] == '\\' && ansi[i + 1] == 'n') {
            text += "\r\n";
            ++i;
        } else {
            text += ansi[i];
        }
    }
    OutText(c, 301, 513, text.substr(0, 512), 0);
}

} // namespace

// ---- Settings file (1) and favourite settings (56).

int32_t SetSettingsFile(Call& c) {
    SettingsContext* ctx = c.context;
    const uint64_t method = Get(c, Key::rdmPrnMethod);
    // The method in force decides here, before the file is looked at: with 3, 5 or 7 no settings
    // file can be loaded.
    if (method == 3 || method == 5 || method == 7)
        return kRefused;
    std::string path;
    if (!Text(c, 4, kPathField, &path, kBadPath))
        return kRefused;
    const WString wide = Wide(path);
    if (!PathIsAbsolute(wide.c_str()) || !PathFileExists(wide.c_str())) {
        Fail(c, kBadPath);
        return kRefused;
    }
    // Applies only where the model has feature 2 and some lock is set. The lock keys must then be
    // carried over for this file and printer before it is loaded, and a failure stops the request.
    if (ModelTestFeature(ctx, 2) && StoreIsAnyLockSet(ctx) &&
        !PresetTransferLockKeys(ctx, wide.c_str(), EnvGetPrinterName(ctx), 0))
        return kRefused;
    ctx->work->chapterLoaded = 1;
    PresetLoadSettingsFile(c.printer, wide.c_str(), 0, ctx);
    // A file that leaves the margin function off must not leave the earlier margins in force.
    if (Get(c, Key::rdmFuncSelectMargin) == 0)
        ApiResetMargins(ctx);
    Pull(c, 0x1);
    // The loader reports through the context rather than by its return value, so the result is
    // asked for after the load.
    if (ItemGetLoadResult(ctx) == 1) {
        Fail(c, 1001);
        return kRefused;
    }
    // The loaded values go to the plug-in group by group, and the commit that saves the user
    // settings is added after them. Its result counts, unlike that of the pushes.
    for (DWORD mask : {0x2u, 0x4u, 0x8u, 0x10u, 0x80u, 0x800u})
        PushLater(c, mask);
    c.commits.emplace_back([&c] { return StoreSaveUserSettings(c.printer, c.context) != 0; });
    return 1;
}

int32_t GetSettingsFile(Call& c) {
    if (c.record == nullptr)
        return 824;
    SettingsContext* ctx = c.context;
    std::string path;
    if (!Text(c, 4, kPathField, &path, kBadPath))
        return kRefused;
    const WString wide = Wide(path);
    if (!PathIsAbsolute(wide.c_str()) || !PathFileExists(wide.c_str())) {
        Fail(c, kBadPath);
        return kRefused;
    }
    // The file is loaded only to find out whether it is usable. The result is read before the
    // undo, and the undo comes before the test, so the settings are restored on failure as well.
    CtxPushUndo(ctx);
    PresetLoadSettingsFile(c.printer, wide.c_str(), 0x8000, ctx);
    const bool failed = ItemGetLoadResult(ctx) == 1;
    CtxPopUndo(ctx, 1);
    if (failed) {
        Fail(c, 1001);
        return kRefused;
    }
    // The file keeps its name and comment in a section called after the printer. A missing entry
    // gives an empty text, not an error.
    const WCHAR* section = EnvGetPrinterName(ctx);
    WCHAR name[37] = {}, comment[513] = {};
    GetPrivateProfileStringW(section, W("wdmPresetName"), W(""), name, 37, wide.c_str());
    GetPrivateProfileStringW(section, W("wdmPresetComment"), W(""), comment, 513, wide.c_str());
    OutNameAndComment(c, name, comment);
    return 824;
}

int32_t SetPreset(Call& c) {
    if (c.version != 2 || c.session.version < 11)
        return kRefused;
    int32_t n;
    // The number lies behind the comment field, which ends at 301 + 513 = 814, at the next 4-byte
    // boundary, 816. Copying the bytes makes no demand on the record's alignment.
    std::memcpy(&n, c.record + 816, sizeof n);
    // Numbers in the record start at 1 and positions in the list at 0, so number 3 is applied and
    // held as 2. Zero and negative numbers are refused before the subtraction.
    if (n < 1 || n > ListGetPresetCount(c.context))
        return kRefused;
    Set(c, Key::rdmPresetNo, static_cast<uint64_t>(n - 1));
    ListApplyPresetByIndex(c.context, n - 1);
    c.commits.emplace_back([&c] { return ItemSaveWdmItems(c.context) != 0; });
    return 1;
}

int32_t VerifyPreset(Call& c) {
    uint32_t n;
    std::memcpy(&n, c.record + 816, sizeof n);
    // The held number is a signed byte that is widened before the comparison. A held 0xFF is -1
    // and matches only a record with 0, since 0 - 1 wraps to the same 32-bit value.
    return n - 1 == static_cast<uint32_t>(static_cast<int8_t>(Get(c, Key::rdmPresetNo))) ? 1 : -1;
}

int32_t GetPreset(Call& c) {
    if (!CapOn(c, 85))
        return kRefused;
    if (c.record == nullptr)
        return 824;
    if (c.version == 2 && c.session.version < 11) {
        Fail(c, QORVDRV_ERROR_RECORD_VERSION);
        return kRefused;
    }
    Out(c, 0, c.version);
    int32_t n;
    std::memcpy(&n, c.record + 816, sizeof n);
    // Zero asks for the favourite now in force and needs interface version 14. Any other number
    // must name an entry of the list.
    if ((n == 0 && c.session.version < 14) ||
        (n != 0 && (n < 1 || n > ListGetPresetCount(c.context)))) {
        Fail(c, QORVDRV_ERROR_REFUSED);
        return kRefused;
    }
    // A held 2 becomes number 3. A held -1 becomes 0, meaning none is chosen, and then the lookup
    // below is skipped and both texts are answered empty.
    if (n == 0)
        n = static_cast<int8_t>(Get(c, Key::rdmPresetNo)) + 1;
    WString name, comment;
    if (n >= 1) {
        const WCHAR* section = ListGetSection(c.context);
        WCHAR key[64] = {}, text[513] = {};
        // The entry's key is a common base with Name or Comment added, looked up in the settings
        // file. The base is copied because both lookups need it.
        ListFormatPresetKey(key, n - 1, 0);
        const WString base = key;
        GetPrivateProfileStringW(section, (base + W("Name")).c_str(), W(""), text, 37,
                                 PathGetSettingsIni(c.context));
        name = text;
        GetPrivateProfileStringW(section, (base + W("Comment")).c_str(), W(""), text, 513,
                                 PathGetSettingsIni(c.context));
        comment = text;
    }
    OutNameAndComment(c, name, comment);
    return 824;
}

// ---- Print method (10) and user id (26).

namespace {

// Texts are filled only for flags that are set, so an empty member can mean either an empty field
// or one that was not given. The checks therefore look at the flag as well.
struct MethodFields {
    std::string user, job, stored, owner, document, merge, overlay, job8, stored8;
};

// Reads the fields the flags name; false (error 11) when one has no terminator.
bool ReadMethodFields(Call& c, uint32_t flags, MethodFields* f) {
    // Each row ties flags to a field. The sizes include the terminator and the fields lie back to
    // back, from 12 + 9 = 21 and 21 + 5 = 26 up to 130 + 260 = 390 and 390 + 9 = 399.
    struct Use {
        uint32_t flags;
        size_t at, size;
        std::string* text;
    } const uses[] = {
        {0x1, 12, 9, &f->user},
        {0x2, 21, 5, &f->job},
        {0x4, 26, 5, &f->stored},
        {0x8, 31, 17, &f->owner},
        {0x10 | 0x200 | 0x400 | 0x1000, 48, 17, &f->document},
        {0x20, 65, 65, &f->merge},
        {0x40, 130, 260, &f->overlay},
        {0x80, 390, 9, &f->job8},
        {0x100 | 0x800 | 0x2000, 399, 9, &f->stored8},
    };
    for (const Use& u : uses)
        if ((flags & u.flags) != 0 && !Text(c, u.at, u.size, u.text, kBadText))
            return false;
    return true;
}

uint32_t MethodFlags(const Call& c) {
    // Flags for fields that the record version lacks are dropped, so nothing is read past the end
    // of an older record. Flags 0x81 become 0x1 in version 1, where 0x80 is cut, and stay 0x81 in
    // version 2; the flags from 0x200 up need version 3.
    const uint32_t flags = In(c, 8);
    if (c.version <= 1)
        return flags & ~0x7F80u;
    if (c.version == 2)
        return flags & ~0x7E00u;
    return flags;
}

// The user id a method needs: given (flag 0x1) or already held.
int32_t UserIdRequired(Call& c, uint32_t flags, const MethodFields& f, bool codes) {
    if ((flags & 0x1) == 0) {
        // Without an id in the record the held one must do, so it is fetched from the plug-in
        // before it is tested.
        Pull(c, 0x8);
        return GetText(c, Key::rdmUserID).empty() ? kRefused : 1;
    }
    if (f.user.empty())
        return kRefused;
    if (!IsAlnum(f.user)) {
        // Methods 8 to 10 ask for an error code with the refusal, while methods 1 and 2 refuse
        // without one.
        if (codes)
            Fail(c, kBadText);
        return kRefused;
    }
    return 1;
}

bool PasswordOk(const std::string& p, size_t least, size_t most, bool allowEmpty) {
    // An empty password is a case of its own, decided by the caller and not by the least length.
    if (p.empty())
        return allowEmpty;
    return p.size() >= least && p.size() <= most && IsDigits(p);
}

// A job password of least-most characters that the setting takes: its characters are checked
// as every change of the setting checks them (the description makes them digits).
bool JobPasswordOk(const Call& c, const std::string& p, size_t least, size_t most) {
    if (p.size() < least || p.size() > most)
        return false;
    const SettingItem* item = ItemFind(c.context, Key::rdmJOBPassword);
    if (!item)
        return false;
    // One unit more than the password has bytes, which is enough for the terminator because a
    // conversion from ANSI does not yield more units than bytes.
    std::vector<WCHAR> wide(p.size() + 1, 0);
    StrAnsiToWide(wide.data(), p.c_str(), static_cast<int>(wide.size()));
    return ValueFitText(c.context, item, wide.data()).Fits();
}

} // namespace

int32_t SetPrintMethod(Call& c) {
    // Works in two passes over the method: the first switch checks and may refuse, the second
    // writes. A new method needs a case in both, because the second one treats the rest as 8, 9
    // and 10.
    SettingsContext* ctx = c.context;
    if (!LayoutAllowed(c))
        return kRefused;
    const int32_t longest = ApiGetCapsCore(&c.session, 83, nullptr);
    // A printer that gives no length, by -1 or 0, is taken to use four characters.
    const int32_t pwLength = longest == -1 || longest == 0 ? 4 : longest;
    // The eight-character fields start at 390, beyond the version 1 record, so such a printer
    // needs a newer one.
    if (pwLength == 8 && c.version <= 1)
        return kRefused;
    const uint32_t method = In(c, 4);
    if (!ApiPrintMethodSettable(method) || !Valid(c, Key::rdmPrnMethod, method))
        return kRefused;
    if (method == 3) {
        uint64_t out = Get(c, Key::rdmOutPaperSize);
        // The value 1024 is no size of its own here; the paper size of the document then decides.
        // The alert is tried out only when the size is one defined by the user.
        if (out == 1024)
            out = Get(c, Key::dmPaperSize);
        if (DmIsUserPaperId(static_cast<LONG>(out)) &&
            WouldRaiseAlert(c, Key::rdmPrnMethod, 10075, 3))
            return kRefused;
    }
    uint32_t flags = MethodFlags(c);
    MethodFields f;
    if (!ReadMethodFields(c, flags, &f))
        return kRefused;
    const bool shortPw = pwLength == 4;
    switch (method) {
    case 0:
    case 3:
        if ((flags & 0x1) && !IsAlnum(f.user))
            return kRefused;
        if (method == 3) {
            if ((flags & 0x4) && !PasswordOk(f.stored, 4, 4, true))
                return kRefused;
            if ((flags & 0x100) && !(flags & 0x4) &&
                !PasswordOk(f.stored8, 4, shortPw ? 4 : 8, true))
                return kRefused;
            // Double quotes are refused in the owner and document names; the search steps over
            // double-byte characters.
            if (((flags & 0x8) && HasChar(f.owner, '"')) ||
                ((flags & 0x10) && HasChar(f.document, '"')))
                return kRefused;
        }
        break;
    case 1:
        if (UserIdRequired(c, flags, f, false) != 1)
            return kRefused;
        if (flags & 0x2) {
            if (!JobPasswordOk(c, f.job, 4, 4))
                return kRefused;
        } else if (flags & 0x80) {
            if (!JobPasswordOk(c, f.job8, 4, shortPw ? 4 : 8))
                return kRefused;
        } else {
            // No password came with the request, so the held one is fetched and must have at least
            // four characters.
            Pull(c, 0x4);
            if (GetText(c, Key::rdmJOBPassword).size() < 4)
                return kRefused;
        }
        break;
    case 2:
        if (UserIdRequired(c, flags, f, false) != 1)
            return kRefused;
        break;
    case 5:
        if ((flags & 0x20) && !IsFileName(f.merge))
            return kRefused;
        break;
    case 7:
        // This method cannot be combined with a stamp, so it is refused while the stamp function
        // is on.
        if (Get(c, Key::rdmFuncSelectWaterMark) != 0)
            return kRefused;
        if (flags & 0x40) {
            if (f.overlay.empty() || !IsOverlayPath(f.overlay))
                return kRefused;
        } else if (GetText(c, Key::wdmOvlPath).empty()) {
            return kRefused;
        }
        break;
    case 8:
    case 9:
    case 10: {
        if (UserIdRequired(c, flags, f, true) != 1)
            return kRefused;
        const uint32_t docFlag = method == 8 ? 0x200 : method == 9 ? 0x400 : 0x1000;
        if ((flags & docFlag) && HasChar(f.document, '"')) {
            Fail(c, kBadText);
            return kRefused;
        }
        // Method 8 has no password, and its flag of 0 makes the test below false for any request.
        // An empty password is accepted for 9 and 10; otherwise 4 to 8 digits are needed.
        const uint32_t pwFlag = method == 9 ? 0x800 : method == 10 ? 0x2000 : 0;
        if (flags & pwFlag) {
            if (!f.stored8.empty() && (f.stored8.size() < 4 || f.stored8.size() > 8))
                return kRefused;
            if (!IsDigits(f.stored8)) {
                Fail(c, kBadText);
                return kRefused;
            }
        }
        if (method != 8 && (flags & 0x4000)) {
            if (ApiIsOptionAvailable(ctx, Key::rdmSharedPrnData, 0, kApiOffered | kApiEnabled)) {
                if (!Valid(c, Key::rdmSharedPrnData, In(c, 480)))
                    return kRefused;
            } else {
                // Where the printer does not offer the option the field is dropped instead of
                // refused. Clearing the flag matters, because the write step below looks at the
                // same variable.
                flags &= ~0x4000u;
            }
        }
        break;
    }
    default:
        return kRefused;
    }
    std::string overlay;
    // This check touches the disk, so it runs last, once the others have passed. After it nothing
    // refuses the request.
    if (method == 7 && (flags & 0x40) && !ProbeFilePath(f.overlay, &overlay))
        return kRefused;
    Set(c, Key::rdmPrnMethod, method);
    // Writes a text only if its flag is set, so a field that was not given leaves the held value
    // alone. A push mask of 0 means that the key has no push to the plug-in.
    auto text = [&](uint32_t flag, unsigned key, const std::string& value, DWORD push) {
        if ((flags & flag) == 0)
            return;
        SetText(c, key, value);
        if (push != 0)
            PushLater(c, push);
    };
    switch (method) {
    case 0:
    case 2:
        text(0x1, Key::rdmUserID, f.user, 0x8);
        break;
    case 1:
        text(0x1, Key::rdmUserID, f.user, 0x8);
        text(0x2, Key::rdmJOBPassword, f.job, 0x4);
        text(0x80, Key::rdmJOBPassword, f.job8, 0x4);
        break;
    case 3:
        text(0x1, Key::rdmUserID, f.user, 0x8);
        text(0x4, Key::rdmStoredPassword, f.stored, 0x80);
        text(0x8, Key::rdmOwnerName, f.owner, 0x2);
        text(0x10, Key::rdmDocumentName, f.document, 0x10);
        text(0x100, Key::rdmStoredPassword, f.stored8, 0x80);
        break;
    case 5:
        text(0x20, Key::rdmMergeFileName, f.merge, 0);
        break;
    case 7:
        if (flags & 0x40) {
            // The full path that the probe worked out is stored, not the text as it came in the
            // record.
            SetText(c, Key::wdmOvlPath, overlay);
            StoreLater(c, Key::wdmOvlPath);
        }
        break;
    default: { // 8, 9, 10
        text(0x1, Key::rdmUserID, f.user, 0x8);
        const uint32_t docFlag = method == 8 ? 0x200 : method == 9 ? 0x400 : 0x1000;
        text(docFlag, Key::rdmDocumentName, f.document, 0);
        text(method == 9 ? 0x800 : method == 10 ? 0x2000 : 0, Key::rdmStoredPassword, f.stored8, 0);
        if (method != 8 && (flags & 0x4000)) {
            Set(c, Key::rdmSharedPrnData, In(c, 480));
            StoreLater(c, Key::rdmSharedPrnData);
        }
        break;
    }
    }
    return 1;
}

int32_t VerifyPrintMethod(Call& c) {
    // Only the method is compared; the texts that came with it are not.
    return Is(c, 4, Key::rdmPrnMethod) ? 1 : -1;
}

int32_t GetPrintMethod(Call& c) {
    SettingsContext* ctx = c.context;
    if (!GetLayoutAllowed(c))
        return kRefused;
    const int32_t size = LayoutOf(c).size;
    if (c.record == nullptr)
        return size;
    const int32_t longest = ApiGetCapsCore(&c.session, 83, nullptr);
    if (longest == 8 && c.version <= 1) {
        Fail(c, QORVDRV_ERROR_RECORD_VERSION);
        return kRefused;
    }
    // These two settings are loaded again from the settings file, so the answer reflects what is
    // stored there and not an older value in the context.
    for (unsigned key : {Key::rdmPrnMethod, Key::rdmSharedPrnData})
        if (SettingItem* item = ItemFind(ctx, key))
            StoreLoadIniItem(ctx, item, PathGetSettingsIni(ctx), nullptr, nullptr);
    Out(c, 4, Get(c, Key::rdmPrnMethod));
    // The flags tell the caller which fields count. Version 1 gives bits 0 to 6. Version 2 adds
    // 0x80 and 0x100 for the nine-byte password fields and leaves out 0x2 and 0x4, the five-byte
    // ones they replace. Version 3 adds 0x200 to 0x4000.
    const uint32_t mask = c.version <= 1 ? 0x7F : c.version == 2 ? 0x1F9 : 0x1F9 | 0x7E00;
    Out(c, 8, mask);
    // The text area is cleared in steps that follow the record versions, up to 389, 407 and 476,
    // so that an older and shorter record is not written past its end.
    std::memset(c.record + 12, 0, 390 - 12);
    if (c.version >= 2)
        std::memset(c.record + 390, 0, 18);
    if (c.version >= 3)
        std::memset(c.record + 408, 0, 69);
    Pull(c, 0x8);
    OutText(c, 12, 9, GetText(c, Key::rdmUserID), 1, 8);
    Pull(c, 0x4);
    const std::string job = GetText(c, Key::rdmJOBPassword);
    // A password 1234 goes to offset 21 for version 1 and to 390 from version 2 on. One with more
    // than four characters fits no version 1 field and is left out there. The stored password
    // below follows the same pattern.
    if ((mask & 0x2) && job.size() >= 1 && job.size() <= 4)
        OutText(c, 21, 5, job);
    else if (mask & 0x80)
        OutText(c, 390, 9, job, 1, 8);
    Pull(c, 0x80);
    const std::string stored = GetText(c, Key::rdmStoredPassword);
    if ((mask & 0x4) && stored.size() >= 1 && stored.size() <= 4)
        OutText(c, 26, 5, stored);
    else if (mask & 0x100)
        OutText(c, 399, 9, stored, 1, 8);
    Pull(c, 0x2);
    OutText(c, 31, 17, GetText(c, Key::rdmOwnerName), 1, 16);
    Pull(c, 0x10);
    const std::string document = GetText(c, Key::rdmDocumentName);
    OutText(c, 48, 17, document, 1, 16);
    OutText(c, 65, 65, GetText(c, Key::rdmMergeFileName), 1, 64);
    OutText(c, 130, 260, GetText(c, Key::wdmOvlPath), 1, 259);
    if (c.version >= 3) {
        // The version 3 texts lie back to back as well: 408 + 17 = 425, 425 + 17 = 442, 442 + 9 =
        // 451, 451 + 17 = 468 and 468 + 9 = 477, with the number following at 480.
        for (size_t at : {408u, 425u, 451u})
            OutText(c, at, 17, document, 1, 16);
        for (size_t at : {442u, 468u})
            OutText(c, at, 9, stored, 1, 8);
        if (mask & 0x4000)
            Out(c, 480, Get(c, Key::rdmSharedPrnData));
    }
    return size;
}

int32_t SetUserId(Call& c) {
    std::string user;
    if (!Text(c, 12, 9, &user, QORVDRV_ERROR_REFUSED))
        return kRefused;
    if (!IsAlnum(user))
        return kRefused;
    // Methods 1 and 2 need a user id, so it cannot be emptied while one of them is in force.
    // SetPrintMethod keeps the same rule from the other side.
    const uint64_t method = Get(c, Key::rdmPrnMethod);
    if (user.empty() && (method == 1 || method == 2))
        return kRefused;
    SetText(c, Key::rdmUserID, user);
    PushLater(c, 0x8);
    return 1;
}

int32_t GetUserId(Call& c) {
    if (c.record == nullptr)
        return 392;
    Out(c, 8, 0);
    Pull(c, 0x8);
    const std::string user = GetText(c, Key::rdmUserID);
    OutText(c, 12, 9, user, 1, 8);
    // The flag at 8 says that the id field holds something usable. It stays 0 for an empty id and
    // for one longer than the eight characters that fit.
    if (!user.empty() && user.size() <= 8)
        Out(c, 8, 1);
    return 392;
}

// ---- Authentication (59, 60).

int32_t SetLogin(Call& c) {
    // All three capabilities have to be on before two of them are read again as lengths, so the
    // casts below do not see a failed query.
    if (!CapOn(c, 89) || !CapOn(c, 90) || !CapOn(c, 91))
        return kRefused;
    const auto longestName = static_cast<size_t>(ApiGetCapsCore(&c.session, 90, nullptr));
    const auto longestPassword = static_cast<size_t>(ApiGetCapsCore(&c.session, 91, nullptr));
    std::string name, password;
    if (!Text(c, 8, 257, &name, kBadText) || !Text(c, 265, 259, &password, kBadText))
        return kRefused;
    // Accepts single-byte characters only, each tested by the rule for its type: 1 is used for the
    // name and 2 for the password. The first bad one sets the error.
    auto checked = [&](const std::string& t, int type) {
        for (size_t i = 0; i < t.size(); ++i) {
            const auto ch = static_cast<BYTE>(t[i]);
            if (IsDBCSLeadByte(ch) || !ItemIsValidTextChar(ch, type)) {
                Fail(c, kBadText);
                return false;
            }
        }
        return true;
    };
    if (name.empty() || name.size() > longestName || !checked(name, 1))
        return kRefused;
    // Interface version 12 alone insists on a password in mode 2; with other versions it may be
    // empty.
    if (c.session.version == 12 && AuthenticationMode(c) == 2 && password.empty())
        return kRefused;
    if (password.size() > longestPassword || !checked(password, 2))
        return kRefused;
    SetText(c, Key::wdmAuthenticationUserName, name);
    SetText(c, Key::wdmAuthenticationPassword, password);
    PushLater(c, 0x800);
    PushLater(c, 0x1000);
    return 1;
}

// The mode only: the user name and password are never read back, and their fields come back
// empty rather than with what the caller's buffer held.
int32_t GetLogin(Call& c) {
    if (c.record != nullptr) {
        std::memset(c.record + 8, 0, 524 - 8);
        Out(c, 4, AuthenticationMode(c));
    }
    return 524;
}

int32_t GetNetworkKey(Call& c) {
    // Answers the mode only. The key's field is cleared rather than filled, so a caller can learn
    // that a key is in use but not read it.
    if (c.record != nullptr) {
        std::memset(c.record + 8, 0, 44 - 8);
        Out(c, 4, AuthenticationMode(c));
    }
    return 44;
}

int32_t SetNetworkKey(Call& c) {
    const int32_t offered = ApiGetCapsCore(&c.session, 82, nullptr);
    if (offered == -1 || offered == 0)
        return kRefused;
    if (!EnvIsCallerAdmin()) {
        Fail(c, 14);
        return kRefused;
    }
    const uint32_t mode = In(c, 4);
    // Mode 2, the one that takes a key, needs a printer that offers at least 2.
    if (mode > 2 || (mode == 2 && offered < 2))
        return kRefused;
    std::string key;
    if (mode == 2) {
        if (!Text(c, 8, 33, &key, kBadText))
            return kRefused;
        // Only printable ASCII from 0x20 to 0x7E passes. An empty key has nothing to test and
        // passes as well.
        for (char ch : key)
            if (static_cast<BYTE>(ch) < 0x20 || static_cast<BYTE>(ch) > 0x7E ||
                IsDBCSLeadByte(static_cast<BYTE>(ch))) {
                Fail(c, kBadText);
                return kRefused;
            }
    }
    // The old pair is read now, before it is overwritten, because the commit that may have to
    // restore it runs later.
    const uint64_t oldMode = Get(c, Key::rdmPrnFuncAuthenticationMode);
    const uint64_t oldSecure = Get(c, Key::rdmPrnFuncAuthenticationSecureMode);
    // The mode is held as two switches: 0 gives off and off, 1 gives on and off, and 2 gives on
    // and on.
    Set(c, Key::rdmPrnFuncAuthenticationMode, mode >= 1 ? 1 : 0);
    Set(c, Key::rdmPrnFuncAuthenticationSecureMode, mode == 2 ? 1 : 0);
    // Both keys go to printer data once the request holds; a failed write puts the old pair
    // back, in the settings and in printer data.
    c.commits.emplace_back([&c, oldMode, oldSecure] {
        SettingsContext* ctx = c.context;
        SettingItem* first = ItemFind(ctx, Key::rdmPrnFuncAuthenticationMode);
        SettingItem* second = ItemFind(ctx, Key::rdmPrnFuncAuthenticationSecureMode);
        if (first == nullptr || second == nullptr)
            return false;
        // The second write is not tried if the first fails. On either failure both settings are
        // put back, so that the pair does not stay half changed.
        if (StoreSavePrinterDataItem(c.printer, ctx, first) &&
            StoreSavePrinterDataItem(c.printer, ctx, second))
            return true;
        Set(c, Key::rdmPrnFuncAuthenticationMode, oldMode);
        Set(c, Key::rdmPrnFuncAuthenticationSecureMode, oldSecure);
        StoreSavePrinterDataItem(c.printer, ctx, first);
        StoreSavePrinterDataItem(c.printer, ctx, second);
        return false;
    });
    if (mode == 2) {
        SetText(c, Key::wdmAuthenticationNetworkKey, key);
        PushLater(c, 0x2000);
    }
    return 1;
}

// ---- Per-tray data (63).

int32_t GetTrayInfo(Call& c) {
    if (c.record == nullptr)
        return 56;
    SettingsContext* ctx = c.context;
    Out(c, 0, c.version);
    const uint32_t tray = In(c, 4);
    std::vector<uint32_t> trays;
    // A tray is accepted only if the printer's own list contains it, which also rules out a tray
    // that matches no slot by mistake.
    if (!CapList(c, 2, &trays) || std::find(trays.begin(), trays.end(), tray) == trays.end()) {
        Fail(c, QORVDRV_ERROR_REFUSED);
        return kRefused;
    }
    std::memset(c.record + 8, 0, 48);
    // Maps the slot of a tray to its id, and the slot is added to the first key of each group, so
    // tray 256 in slot 3 is read from rdmTray1Paper + 3. The keys of each group must therefore
    // follow one another in slot order.
    static constexpr uint32_t kTrayIndex[32] = {1, 3, 2,   256, 261, 262, 263, 0,   0,   0, 0,
                                                0, 0, 298, 295, 296, 287, 288, 289, 290, 0, 0,
                                                0, 0, 0,   11,  0,   4,   4,   286, 0,   0};
    for (unsigned i = 0; i < 32; ++i) {
        if (kTrayIndex[i] != tray)
            continue;
        // Tray 4 stands in slots 27 and 28, and the loop does not stop at a match, so slot 28
        // overwrites the answer of slot 27 unless this option is excluded.
        if (i == 28 && CondIsOptionExcludedStrict(Key::dmDefaultSource, 8, ctx) != 0)
            continue;
        Out(c, 8, Get(c, Key::rdmTray1Paper + i));
        Out(c, 12, Get(c, Key::rdmTrayOrient0 + i));
        Out(c, 16, Shown(c, Key::rdmTray1Media + i));
        Out(c, 20, Get(c, Key::rdmTrayLock0 + i));
    }
    const FreeSizeLimitRow* rows = ExtFindModelSizeLimits(ctx);
    if (rows == nullptr)
        rows = ModelDefaultSizeLimits();
    bool first = false, other = false;
    // The table ends with a row whose tray is 0. The search also stops once both kinds of limits
    // are found, and the first fitting row of each kind counts.
    for (const FreeSizeLimitRow* row = rows; row != nullptr && row->tray != 0 && !(first && other);
         ++row) {
        if (static_cast<uint32_t>(row->tray) != tray || (row->platform != 2 && row->platform != 3))
            continue;
        const bool kindOne = row->orientation == 1;
        if ((kindOne && first) || (!kindOne && other))
            continue;
        // Orientation 1 fills offsets 24 to 39 and the other kind 40 to 55, four limits of four
        // bytes each. A kind without a row keeps the zeros written above.
        const size_t at = kindOne ? 24 : 40;
        for (int k = 0; k < 4; ++k)
            Out(c, at + 4 * static_cast<size_t>(k), ItemDotsToDisplayUnit(ctx, 0, row->limits[k]));
        (kindOne ? first : other) = true;
    }
    return 56;
}

// ---- Chapters (67).

namespace {

void LoadChapters(Call& c) {
    // The flag is reset just before the load, and both SetChapters and GetChapters come through
    // here before they count entries.
    c.context->work->chapterLoaded = 0;
    ItemLoadExtData(c.context);
}

} // namespace

int32_t SetChapters(Call& c) {
    SettingsContext* ctx = c.context;
    if (!LayoutAllowed(c) || In(c, 4) > 1)
        return kRefused;
    const uint32_t on = In(c, 4), operation = In(c, 8);
    LoadChapters(c);
    const uint64_t n = Get(c, Key::wdmChapterNum);
    if (operation == 0) {
        // The function cannot be turned on without chapters: a request for 1 with an empty list
        // stores 0. VerifyChapters expects the same.
        Set(c, Key::rdmFuncSelectChapter, on == 1 && n == 0 ? 0 : on);
        return 1;
    }
    // The function is on while the values below are checked; the record's own choice is stored
    // after the checks.
    Set(c, Key::rdmFuncSelectChapter, 1);
    if (operation > 3)
        return kRefused;
    const uint32_t entry = In(c, 16), page = In(c, 20), kind = In(c, 24), tray = In(c, 28),
                   print = In(c, 32);
    uint32_t last = page;
    // Entries count from 1, so with three chapters 1 to 3 are accepted. With an empty list nothing
    // can be deleted.
    if (operation == 2 && (entry < 1 || entry > n))
        return kRefused;
    if (operation == 1) {
        if (page < 1 || page > 30000 ||
            !(kind == 0 || kind == 1 || (kind == 3 && c.session.version >= 15)))
            return kRefused;
        if (kind == 0) {
            if (!Valid(c, Key::wdmChapterTray, tray) || print > 2)
                return kRefused;
            // Print value 2 needs two-sided printing to be on, and the caller is told of a
            // conflict rather than of a bad value.
            if (print == 2 && Get(c, Key::rdmFuncSelectDuplex) == 0) {
                Fail(c, QORVDRV_ERROR_CONFLICT);
                return kRefused;
            }
            // The tray is stored first so that the print value is checked with the new tray in the
            // context and not with the old one.
            Set(c, Key::wdmChapterTray, tray);
            if (DmCheckValue(ItemFind(ctx, Key::wdmChapterPrint), Key::wdmChapterPrint, print,
                             ctx) == 4) {
                Fail(c, QORVDRV_ERROR_CONFLICT);
                return kRefused;
            }
        } else if (kind == 3) {
            if (!Valid(c, Key::wdmChapterTray, tray))
                return kRefused;
            // An older record has no end page, and last then keeps its start value, the page
            // itself. That gives a range of a single page.
            if (c.version >= 2) {
                last = In(c, 36);
                if (last < 1 || last > 30000 || last < page)
                    return kRefused;
            }
        }
    }
    Set(c, Key::rdmFuncSelectChapter, on);
    if (operation == 1) {
        Set(c, Key::wdmChapterKind, kind);
        char number[16];
        std::snprintf(number, sizeof number, "%u", page);
        SetText(c, Key::wdmChapterPage, number);
        if (kind == 0 || kind == 3)
            Set(c, Key::wdmChapterTray, tray);
        if (kind == 0)
            Set(c, Key::wdmChapterPrint, print);
        const int32_t pages[2] = {static_cast<int32_t>(page), 0};
        WCHAR ranges[2][16] = {};
        char range[32];
        // Page 5 with end page 9 gives 5-9, and without an end page 5-5. Both numbers are at most
        // 30000, so the longest text, 30000-30000, has 11 characters and fits the 16 units it is
        // converted into.
        std::snprintf(range, sizeof range, "%u-%u", page, last);
        StrAnsiToWide(ranges[0], range, 16);
        if (ExtStoreChapterEntry(ctx, 0, pages, ranges) != 0) {
            Fail(c, QORVDRV_ERROR_CONFLICT);
            return kRefused;
        }
    } else if (operation == 2) {
        if (ExtDeleteChapterEntry(ctx, static_cast<int>(entry) - 1) != 0) {
            Fail(c, QORVDRV_ERROR_FAILED);
            return kRefused;
        }
        // The count was taken before the deletion, so 1 means that the list is now empty, and the
        // function is turned off with it.
        if (n == 1)
            Set(c, Key::rdmFuncSelectChapter, 0);
    } else {
        if (ExtClearChapterList(ctx) != 0) {
            Fail(c, QORVDRV_ERROR_FAILED);
            return kRefused;
        }
        Set(c, Key::rdmFuncSelectChapter, 0);
    }
    return 1;
}

int32_t VerifyChapters(Call& c) {
    const uint64_t n = Get(c, Key::wdmChapterNum);
    const uint64_t on = Get(c, Key::rdmFuncSelectChapter);
    bool holds = true;
    switch (In(c, 8)) {
    case 0:
        // Follows the rule of SetChapters: with an empty list the function has to be off, whatever
        // the record asked for.
        holds = on == (n != 0 ? In(c, 4) : 0);
        break;
    case 1: {
        // The page is held as text, so the record's number is turned into decimal digits for the
        // comparison. Tray and print are compared below only for the kinds that store them.
        holds = n != 0 && Is(c, 4, Key::rdmFuncSelectChapter) && Is(c, 24, Key::wdmChapterKind) &&
                GetText(c, Key::wdmChapterPage) == std::to_string(In(c, 20));
        const uint32_t kind = In(c, 24);
        if (holds && kind == 0)
            holds = Is(c, 28, Key::wdmChapterTray) && Is(c, 32, Key::wdmChapterPrint);
        else if (holds && kind == 3)
            holds = Is(c, 28, Key::wdmChapterTray);
        break;
    }
    case 2:
        // Deleting one entry may leave others behind; only an empty list demands that the function
        // be off.
        holds = n != 0 || on == 0;
        break;
    case 3:
        holds = n == 0 && on == 0;
        break;
    default:
        break;
    }
    return holds ? 1 : -1;
}

int32_t GetChapters(Call& c) {
    if (!GetLayoutAllowed(c))
        return kRefused;
    const int32_t size = LayoutOf(c).size;
    if (c.record == nullptr)
        return size;
    SettingsContext* ctx = c.context;
    LoadChapters(c);
    const uint64_t n = Get(c, Key::wdmChapterNum);
    const uint32_t wanted = In(c, 16);
    // Entry 0 asks for the count alone and passes with an empty list as well. Any higher number
    // must lie within the list.
    if (n < wanted) {
        Fail(c, QORVDRV_ERROR_REFUSED);
        return kRefused;
    }
    // Asking for chapters also writes: the extra data is validated again and the items are saved
    // before the answer is filled in.
    DmRevalidateExtData(ctx);
    ItemSaveWdmItems(ctx);
    Out(c, 4, Get(c, Key::rdmFuncSelectChapter));
    Out(c, 12, n);
    if (wanted != 0) {
        const ChapterEntry* e = ExtGetChapterEntry(ctx, static_cast<int>(wanted) - 1);
        if (e != nullptr) {
            Out(c, 20, static_cast<uint32_t>(e->page));
            Out(c, 24, e->kind);
            Out(c, 28, static_cast<uint32_t>(e->tray));
            Out(c, 32, e->print);
            if (c.version >= 2 && size >= 40) {
                uint32_t end = static_cast<uint32_t>(e->page);
                // Only kind 3 has an end page of its own, held in the range text: 5-9 gives 9, and
                // a text without a dash is read as a whole. For the other kinds the end is the
                // page itself.
                if (e->kind == 3) {
                    char range[40] = {};
                    StrWideToAnsi(range, e->range, sizeof range);
                    const char* dash = std::strchr(range, '-');
                    end = static_cast<uint32_t>(StrToLong32(dash ? dash + 1 : range));
                }
                Out(c, 36, end);
            }
        }
    }
    return size;
}

} // namespace api_status

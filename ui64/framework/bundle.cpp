/*
 * Exports a printer's saved settings as a set of files, and finds and removes such a set again.
 * SetupMakeBundlePath creates a dated folder and forms the bundle file's path.
 * SetupExportBundleInto takes that path, writes the bundle file, one file for each preset and
 * quality, and last a list file beside the saved file. That list file is the link back:
 * SetupDeleteBundleList reads the bundle's path from it, has the folder removed, then deletes the
 * list. Presets and qualities come from the list section of the settings INI, to which the
 * functions at the end add entries.
 */
#include "ui64/framework/bundle.h"

#include "ui64/framework/default_keys.h"

#include "common/base/wide_path.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/model_tables.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/admin_locks.h"
#include "common/settings/module_seam.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "common/storage/presets.h"
#include "common/storage/user_lists.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr WCHAR kHeaderSection[] = W("ScenarioInstallData");
constexpr WCHAR kBundleFolder[] = W("qorv");
constexpr WCHAR kSysDir[] = W("%sysdir%");
// Also the size of the buffer that CopySection fills, so a vector handed to it must hold at least
// this many characters.
constexpr DWORD kSectionChars = 32767;
constexpr int kMaxListed = 65534;
constexpr unsigned kEventBundlePresets = 63;
constexpr unsigned kEventBundleQualities = 64;
constexpr int kStampChars = 14; // "yyyymmddhhmmss"
constexpr WCHAR kDigits[] = W("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");

// Characters outside 0-9 and A-Z, lower-case letters included, count as 0.
int DigitValue(WCHAR c) {
    if (c >= W('0') && c <= W('9'))
        return c - W('0');
    if (c >= W('A') && c <= W('Z'))
        return c - W('A') + 10;
    return 0;
}

// Index 0 gives '0', 9 gives '9', 10 gives 'A' and 35 gives 'Z'.
WCHAR IndexChar(int i) {
    return i < 10 ? static_cast<WCHAR>(W('0') + i) : static_cast<WCHAR>(W('A') + (i - 10) % 26);
}

// Stops at the first write that fails. A context without a model takes the driver version from the
// template record.
bool WriteHeader(const WCHAR* file, SettingsContext* ctx) {
    const ModelRecord* model = ctx->model ? ctx->model : ModelTemplateRecord();
    return SetFileWriteString(kHeaderSection, W("DriverType"), W("QORV"), file) &&
           SetFileWriteString(kHeaderSection, W("RstFileOSVersion"), W("1"), file) &&
           SetFileWriteString(kHeaderSection, W("DriverVersion"),
                              ModelSlotText(model, kModelDriverVersionText), file) &&
           SetFileWriteString(kHeaderSection, W("DrvInst"), EnvGetDriverName(ctx), file);
}

// Sixteen characters hold the longest int, "-2147483648", with its terminator.
bool WriteInt(const WCHAR* section, const WCHAR* key, int value, const WCHAR* file) {
    WCHAR text[16];
    wsprintfW(text, W("%d"), value);
    return SetFileWriteString(section, key, text, file) != 0;
}

// A whole section moved from one file to another (under `toSection`); false when the source
// has none or the write fails.
bool CopySection(const WCHAR* fromSection, const WCHAR* from, const WCHAR* toSection,
                 const WCHAR* to, std::vector<WCHAR>& body) {
    // Two nulls make an empty section body, so nothing left from an earlier copy in the shared
    // buffer can be taken for this section's content.
    body[0] = body[1] = 0;
    const DWORD n = GetPrivateProfileSectionW(fromSection, body.data(), kSectionChars, from);
    return n > 0 && body[0] && SetFileWriteSection(toSection, body.data(), to);
}

// The member file of entry i: the bundle file's name with the character before the extension
// set to the index and the given extension (and, for quality files, the code raised by one).
WString MemberPath(const WCHAR* bundle, int i, const WCHAR* ext) {
    // With i = 10 and "rsd", "R00000Z1.rsb" becomes "R00000ZA.rsd" in the same folder. A name
    // without a usable dot gives an empty path, which the export loops treat as failure.
    WString path(bundle);
    const size_t dot = path.find_last_of(W('.'));
    if (dot == WString::npos || dot == 0)
        return {};
    path[dot - 1] = IndexChar(i);
    return path.substr(0, dot + 1) + ext;
}

WString FileName(const WString& path) {
    const size_t slash = path.find_last_of(W('\\'));
    return slash == WString::npos ? path : path.substr(slash + 1);
}

// An absent key reads as an empty string, which the export refuses as a source file and
// CanonicalEqual never matches.
WString ListValue(SettingsContext* ctx, const WCHAR* key) {
    WCHAR value[kTextBufferChars] = {};
    SetFileReadString(ListGetSection(ctx), key, W(""), value, kTextBufferChars,
                      PathGetSettingsIni(ctx));
    return value;
}

bool NotifyLocks(SettingsContext* ctx) {
    return ModelTestFeature(ctx, 2) && StoreIsAnyLockSet(ctx);
}

// The bundle folder of a path: its folder, when that is "<shared>\qorv\<14 digits>..." .
bool BundleFolderOf(const WCHAR* path, WString* folder, SettingsContext* ctx) {
    // The path is made absolute first, so relative parts such as ".." are resolved before the
    // folder is compared.
    WCHAR full[kPathChars] = {};
    if (!path || !GetFullPathNameW(path, kPathChars, full, nullptr))
        return false;
    WString dir(full);
    const size_t slash = dir.find_last_of(W('\\'));
    if (slash == WString::npos)
        return false;
    dir.resize(slash);
    WCHAR shared[kPathChars] = {};
    WCHAR root[kPathChars] = {};
    if (!PathGetSharedDir(shared, kPathChars, ctx) ||
        !GetFullPathNameW(shared, kPathChars, root, nullptr))
        return false;
    const WString parent = WString(root) + W("\\") + kBundleFolder + W("\\");
    // At least one character must follow the 14 digits, so a folder named by the time stamp alone
    // is refused. The parent is compared without regard to case.
    if (dir.size() <= parent.size() + kStampChars ||
        lstrcmpiW(dir.substr(0, parent.size()).c_str(), parent.c_str()) != 0)
        return false;
    const WString name = dir.substr(parent.size());
    // A further backslash would mean a folder deeper than a direct child of the bundle root.
    if (name.find(W('\\')) != WString::npos)
        return false;
    for (int i = 0; i < kStampChars; ++i)
        if (name[static_cast<size_t>(i)] < W('0') || name[static_cast<size_t>(i)] > W('9'))
            return false;
    *folder = dir;
    return true;
}

// A file the export writes: "R" + six code characters + an index character + ".rsb", ".rsd"
// or ".rsq".
bool IsBundleFileName(const WCHAR* name) {
    // Twelve characters are 'R', six of code, one index, the dot and three of extension. The code
    // and index characters themselves are not examined.
    const size_t n = WideLength(name);
    if (n != 12 || (name[0] != W('R') && name[0] != W('r')) || name[8] != W('.'))
        return false;
    const WString ext(name + 9);
    return lstrcmpiW(ext.c_str(), W("rsb")) == 0 || lstrcmpiW(ext.c_str(), W("rsd")) == 0 ||
           lstrcmpiW(ext.c_str(), W("rsq")) == 0;
}

// Compares absolute forms without regard to case. A null or empty path equals nothing, not even
// another empty one.
bool CanonicalEqual(const WCHAR* a, const WCHAR* b) {
    WCHAR fa[kPathChars] = {}, fb[kPathChars] = {};
    return a && b && *a && *b && GetFullPathNameW(a, kPathChars, fa, nullptr) &&
           GetFullPathNameW(b, kPathChars, fb, nullptr) && lstrcmpiW(fa, fb) == 0;
}

// How many later seconds an export tries when its folder's name is taken.
constexpr int kBundleFolderTries = 60;

// FILETIME counts units of 100 ns, so 10,000,000 of them are one second. Going through it carries
// into minutes, days and years: 31 December 23:59:59 becomes 1 January 00:00:00.
SYSTEMTIME OneSecondLater(const SYSTEMTIME& t) {
    FILETIME ft{};
    SystemTimeToFileTime(&t, &ft);
    const uint64_t ticks =
        ((uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime) + 10'000'000u;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    SYSTEMTIME later = t;
    FileTimeToSystemTime(&ft, &later);
    return later;
}

} // namespace

// Turns the time into a count of seconds in which every month has 31 days, then writes it as six
// base-36 digits, highest first. 1 January 1970 00:01:00 is 60 = 1 * 36 + 24, so the code is
// "00001O". The buffer needs seven characters.
void SetupFormatBundleCode(const SYSTEMTIME& t, WCHAR* code) {
    int64_t value = (static_cast<int64_t>(t.wYear) - 1970) * 12 + (t.wMonth - 1);
    value = ((value * 31 + (t.wDay - 1)) * 24 + t.wHour) * 60 + t.wMinute;
    value = value * 60 + t.wSecond;
    constexpr int64_t kRange = 36LL * 36 * 36 * 36 * 36 * 36;
    // Six digits hold 36^6 = 2,176,782,336 values, so codes start again after about 67 years. The
    // remainder is negative only for years before 1970 and is then lifted back into range.
    value %= kRange;
    if (value < 0)
        value += kRange;
    for (int i = 5; i >= 0; --i) {
        code[i] = kDigits[value % 36];
        value /= 36;
    }
    code[6] = 0;
}

// Adds one in base 36, carrying leftwards while a digit wraps: "00000Z" becomes "000010", and
// "ZZZZZZ" becomes "000000".
void SetupIncrementBundleCode(WCHAR* code) {
    for (int i = 5; i >= 0; --i) {
        const int d = DigitValue(code[i]) + 1;
        code[i] = kDigits[d % 36];
        if (d < 36)
            return;
    }
}

// Creates the folders but not the bundle file. The path may be stored even when a folder could not
// be created, so callers must go by the return value.
int SetupMakeBundlePath(const WCHAR* savedFile, WCHAR* bundlePath, SettingsContext* ctx) {
    if (!savedFile || !bundlePath || !ctx)
        return 0;
    WString name = FileName(savedFile);
    if (const size_t dot = name.find_last_of(W('.')); dot != WString::npos)
        name.resize(dot);
    WCHAR shared[kPathChars] = {};
    const int sharedLength = PathGetSharedDir(shared, kPathChars, ctx);
    if (!sharedLength)
        return 0;
    // The 34 characters are "\qorv" (5), "\" (1), the stamp (14), "\R" (2), the code (6), "1.rsb"
    // (5) and the terminator (1). A shared folder of 20 characters leaves 206 for the name.
    const size_t room = 260 - 34 - static_cast<size_t>(sharedLength);
    if (name.size() > room)
        name.resize(room);
    int result = CreateDirectoryW(shared, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
    WString folder = WString(shared) + W("\\") + kBundleFolder;
    if (result)
        result =
            CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // Each export has a folder of its own: a second export of the same name within the same
    // second would otherwise write over the first's bundle. The next free second is taken.
    WString dated = folder;
    for (int tries = 0; result && tries < kBundleFolderTries; ++tries) {
        WCHAR stamp[32];
        wsprintfW(stamp, W("%04d%02d%02d%02d%02d%02d"), now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond);
        dated = folder + W("\\") + WString(stamp) + name;
        if (CreateDirectoryW(dated.c_str(), nullptr))
            break;
        // An error other than a taken name ends the search at once, and so does the sixtieth taken
        // name; both leave the result at 0.
        result = GetLastError() == ERROR_ALREADY_EXISTS && tries + 1 < kBundleFolderTries;
        now = OneSecondLater(now);
    }
    // A successful creation leaves the loop before the time moves on, so the code stands for the
    // same second as the folder's stamp.
    WCHAR code[8];
    SetupFormatBundleCode(now, code);
    const WString path = dated + W("\\R") + code + W("1.rsb");
    if (path.size() >= kPathChars)
        return 0;
    WideCopy(bundlePath, kPathChars, path.c_str());
    return result ? 1 : 0;
}

// The saved file plays both parts here: the name recorded in the bundle, and the file that gets
// the header and has the list beside it.
int SetupExportBundle(const WCHAR* savedFile, WCHAR* bundlePath, SettingsContext* ctx) {
    return SetupExportBundleInto(savedFile, savedFile, bundlePath, ctx);
}

// On entry bundlePath must hold a path as SetupMakeBundlePath forms it; on success it holds the
// list file's path instead, so it needs kPathChars characters. The first failure returns 0 and
// leaves the files written so far.
int SetupExportBundleInto(const WCHAR* savedFile, const WCHAR* writtenFile, WCHAR* bundlePath,
                          SettingsContext* ctx) {
    if (!savedFile || !writtenFile || !bundlePath || !ctx || !WriteHeader(writtenFile, ctx))
        return 0;
    const WString bundle(bundlePath);
    const WCHAR* ini = PathGetSettingsIni(ctx);
    const WCHAR* section = SetFileGetDefaultSection(ctx);
    std::vector<WCHAR> body(kSectionChars);
    std::vector<WString> members;
    const int presets = std::min(ListGetPresetCount(ctx), kMaxListed);
    const int qualities = std::min(ListGetQualityCount(ctx), kMaxListed);

    // The quality files' names carry the code raised by one.
    WString qualityBase = bundle;
    {
        // r is the position of the 'R', and the six code characters follow it. From "R00000Z1.rsb"
        // the first quality file becomes "R0000100.rsq".
        const size_t r = qualityBase.find_last_of(W('\\')) + 1;
        WCHAR code[8] = {};
        qualityBase.copy(code, 6, r + 1);
        SetupIncrementBundleCode(code);
        qualityBase.replace(r + 1, 6, code);
    }

    // The bundle file.
    const WCHAR* b = bundle.c_str();
    if (!WriteInt(section, W("NumDeficonfiles"), presets, b))
        return 0;
    for (int i = 0; i < presets; ++i) {
        WCHAR key[32];
        // Keys count from 1 but file indexes from 0: Deficonfiles1 names the member with index
        // character '0'. The value is a bare file name after "%sysdir%", without the bundle
        // folder.
        wsprintfW(key, W("Deficonfiles%u"), static_cast<unsigned>(i + 1));
        const WString value = kSysDir + FileName(MemberPath(b, i, W("rsd")));
        if (!SetFileWriteString(section, key, value.c_str(), b))
            return 0;
    }
    if (!WriteInt(section, W("NumDefqualityfiles"), qualities, b))
        return 0;
    for (int i = 0; i < qualities; ++i) {
        WCHAR key[32];
        wsprintfW(key, W("Defqualityfiles%u"), static_cast<unsigned>(i + 1));
        const WString value = kSysDir + FileName(MemberPath(qualityBase.c_str(), i, W("rsq")));
        if (!SetFileWriteString(section, key, value.c_str(), b))
            return 0;
    }
    if (!SetupWriteDeviceKeys(b, section, ctx))
        return 0;
    const int sizes = ListGetFreeSizeSlotCount(ctx);
    if (!WriteInt(section, W("FreeSizeCount"), sizes, b))
        return 0;
    for (int n = 0; n < sizes; ++n) {
        WCHAR name[64];
        ListFormatFreeSizeSection(name, n, ctx);
        // A slot whose section is missing or empty in the settings INI fails the whole export; the
        // stamps below follow the same rule.
        if (!CopySection(name, ini, name, b, body))
            return 0;
    }
    const int stamps = ListGetStampCount(ctx);
    if (!WriteInt(section, W("StampCount"), stamps, b))
        return 0;
    for (int n = 0; n < stamps; ++n) {
        WCHAR name[64];
        ListFormatStampSection(name, n, ctx);
        if (!CopySection(name, ini, name, b, body))
            return 0;
    }
    if (!WriteHeader(b, ctx) ||
        !SetFileWriteString(kHeaderSection, W("DefaultRstName"), savedFile, b))
        return 0;

    // One default-settings file per favourite-settings entry.
    for (int i = 0; i < presets; ++i) {
        WCHAR key[32];
        ListFormatPresetKey(key, i, 0);
        const WString source = ListValue(ctx, key);
        const WString member = MemberPath(b, i, W("rsd"));
        const WCHAR* m = member.c_str();
        // The source's list section is stored under the default section name. It goes in before
        // the name and comment, so the values from the printer's list are the ones that stand.
        if (source.empty() || member.empty() ||
            !CopySection(ListGetSection(ctx), source.c_str(), section, m, body))
            return 0;
        ListFormatPresetKey(key, i, 1);
        if (!SetFileWriteString(section, W("setname"), ListValue(ctx, key).c_str(), m))
            return 0;
        ListFormatPresetKey(key, i, 2);
        if (!SetFileWriteString(section, W("setcomment"), ListValue(ctx, key).c_str(), m))
            return 0;
        for (const WCHAR* rules : {W("condition"), W("disable")}) {
            body[0] = 0;
            // These two sections are optional: a source without one is passed over, and only a
            // failed write ends the export.
            if (GetPrivateProfileSectionW(rules, body.data(), kSectionChars, source.c_str()) > 0 &&
                !WritePrivateProfileSectionW(rules, body.data(), m))
                return 0;
        }
        if (!WriteHeader(m, ctx))
            return 0;
        members.push_back(member);
    }
    // Modules are told after the preset files are complete, while bundlePath still holds the
    // bundle file's path.
    if (NotifyLocks(ctx))
        CtxNotifyModules(ctx, kEventBundlePresets, bundlePath);

    // One quality file per quality entry.
    for (int i = 0; i < qualities; ++i) {
        WCHAR key[32];
        ListFormatQualityKey(key, i);
        const WString source = ListValue(ctx, key);
        const WString member = MemberPath(qualityBase.c_str(), i, W("rsq"));
        const WCHAR* m = member.c_str();
        if (source.empty() || member.empty() ||
            !CopySection(ListGetSection(ctx), source.c_str(), section, m, body))
            return 0;
        const WString nameKey = WString(key) + W("Name");
        if (!SetFileWriteString(section, W("qualityname"), ListValue(ctx, nameKey.c_str()).c_str(),
                                m) ||
            !WriteHeader(m, ctx))
            return 0;
        members.push_back(member);
    }
    if (NotifyLocks(ctx))
        CtxNotifyModules(ctx, kEventBundleQualities, bundlePath);

    // The list file beside the saved file.
    WCHAR list[kPathChars] = {};
    // DefaultRst keeps the bundle's full path, which SetupReadBundleList later reads to find the
    // folder again.
    if (!PathSetExt(list, writtenFile, W("lst"), kPathChars) ||
        !SetFileWriteString(kHeaderSection, W("TOLVAQORVDriverFileList"), W("1"), list) ||
        !SetFileWriteString(kHeaderSection, W("DefaultRst"), b, list))
        return 0;
    // The members are listed by full path, presets first and then qualities, numbered on from
    // OtherFiles1 without a break.
    for (size_t i = 0; i < members.size(); ++i) {
        WCHAR key[32];
        wsprintfW(key, W("OtherFiles%d"), static_cast<int>(i + 1));
        if (!SetFileWriteString(kHeaderSection, key, members[i].c_str(), list))
            return 0;
    }
    if (!WriteHeader(list, ctx))
        return 0;
    WideCopy(bundlePath, kPathChars, list);
    return 1;
}

// The path may name any file directly in a bundle folder; only its folder matters. Answers 1 only
// when at least one file was deleted and the folder itself went.
int SetupRemoveBundleFolder(const WCHAR* path, SettingsContext* ctx) {
    WString folder;
    if (!ctx || !BundleFolderOf(path, &folder, ctx))
        return 0;
    WIN32_FIND_DATAW found{};
    const WString pattern = folder + W("\\*");
    HANDLE find = FindFirstFileW(pattern.c_str(), &found);
    int deleted = 0;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // Files of other names stay, and the folder with them, since RemoveDirectoryW takes
            // only an empty one.
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
                !IsBundleFileName(found.cFileName))
                continue;
            const WString file = folder + W("\\") + found.cFileName;
            // DeleteFileW refuses a read-only file, so the attributes are cleared first.
            SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (DeleteFileW(file.c_str()))
                ++deleted;
        } while (FindNextFileW(find, &found));
        // The search handle is closed before the removal because an open one keeps the folder in
        // use.
        FindClose(find);
    }
    return deleted > 0 && RemoveDirectoryW(folder.c_str()) ? 1 : 0;
}

// bundlePath must hold kPathChars characters and is emptied first, so it is an empty string
// whenever no list is found.
int SetupReadBundleList(const WCHAR* savedFile, WCHAR* bundlePath) {
    bundlePath[0] = 0;
    WCHAR list[kPathChars] = {};
    if (!savedFile || !PathSetExt(list, savedFile, W("lst"), kPathChars) || !PathFileExists(list))
        return 0;
    GetPrivateProfileStringW(kHeaderSection, W("DefaultRst"), W(""), bundlePath, kPathChars, list);
    return bundlePath[0] ? 1 : 0;
}

// Having no list counts as done, and 1 is returned whether or not the deletions succeed.
int SetupDeleteBundleList(const WCHAR* deletedFile, SettingsContext* ctx) {
    WCHAR list[kPathChars] = {};
    if (!deletedFile || !PathSetExt(list, deletedFile, W("lst"), kPathChars) ||
        !PathFileExists(list))
        return 1;
    WCHAR bundle[kPathChars] = {};
    // The folder goes before the list, because the list is what tells where the folder is.
    if (SetupReadBundleList(deletedFile, bundle))
        SetupRemoveBundleFolder(bundle, ctx);
    DeleteFileW(list);
    return 1;
}

// Compares the path with the file value of each preset and quality entry; a null context or path
// counts as not referenced.
int ListIsFileReferenced(SettingsContext* ctx, const WCHAR* path) {
    if (!ctx || !path)
        return 0;
    const int presets = ListGetPresetCount(ctx);
    for (int i = 0; i < presets; ++i) {
        WCHAR key[32];
        ListFormatPresetKey(key, i, 0);
        if (CanonicalEqual(ListValue(ctx, key).c_str(), path))
            return 1;
    }
    const int qualities = ListGetQualityCount(ctx);
    for (int i = 0; i < qualities; ++i) {
        WCHAR key[32];
        ListFormatQualityKey(key, i);
        if (CanonicalEqual(ListValue(ctx, key).c_str(), path))
            return 1;
    }
    return 0;
}

// Only existence is tested; the file is not opened.
int PageFileOpens(const WCHAR* path) {
    return path && PathFileExists(path) ? 1 : 0;
}

// Only the count is reset. Old entry keys stay in the INI until later appends, starting again at
// 0, write over them.
int ListResetQualityCount(SettingsContext* ctx) {
    return ctx ? SetFileWriteString(ListGetSection(ctx), W("QualityCount"), W("0"),
                                    PathGetSettingsIni(ctx))
               : 0;
}

int ListAppendQualityEntry(SettingsContext* ctx, const WCHAR* file, const WCHAR* name) {
    if (!ctx)
        return 0;
    const WCHAR* ini = PathGetSettingsIni(ctx);
    const WCHAR* section = ListGetSection(ctx);
    // The old count is the new entry's index: with a count of 2, QualityList2 and QualityList2Name
    // are written and the count becomes 3. It is written last so that it does not cover an entry
    // still to be stored.
    const int n = SetFileReadInt(section, W("QualityCount"), 0, ini);
    WCHAR key[32];
    ListFormatQualityNameKey(key, n, 0);
    SetFileWriteString(section, key, file, ini);
    ListFormatQualityNameKey(key, n, 1);
    SetFileWriteString(section, key, name, ini);
    return WriteInt(section, W("QualityCount"), n + 1, ini) ? 1 : 0;
}

// The unnamed parameters are ignored, and the answer is 1 whatever the append returns.
int ListAddQualityEntry(const void*, const WCHAR* file, const WCHAR* name, int,
                        SettingsContext* ctx) {
    ListAppendQualityEntry(ctx, file, name ? name : W("NoName"));
    return 1;
}

// The name comes back through the buffer; the return value is 0 in every case and tells nothing.
int ListReadQualityName(const WCHAR* qualityFile, const WCHAR* section, WCHAR* name) {
    PresetReadIniString(qualityFile, section, W("qualityname"), name);
    return 0;
}

// Part 1 gives the name's key, any other part the file's key. The longest result takes 27
// characters with its terminator.
void ListFormatQualityNameKey(WCHAR* buffer, int n, int part) {
    wsprintfW(buffer, part == 1 ? W("QualityList%dName") : W("QualityList%d"), n);
}

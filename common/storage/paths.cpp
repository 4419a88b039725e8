#include "common/storage/paths.h"

#include "common/base/proc_address.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/settings/process_services.h"
#include "common/storage/store_helpers.h"
#include "common/base/wide_path.h"

#include <string>

namespace {

constexpr WCHAR kLeaf[] = u"_qorv";
constexpr WCHAR kOldParent[] = u"tolva";
constexpr WCHAR kDirectoryClient[] = u"_QORVDirectoryClient";
constexpr WCHAR kDriverKey[] = u"SOFTWARE\\TOLVA\\QorvDrv";
constexpr WCHAR kDirectoryValue[] = u"_QORVDirectory";
// Room the per-user folder must leave for the names built on it.
constexpr int kUserFolderReserve = 41;

int finish(WCHAR* buffer, DWORD size, const std::u16string& path) {
    if (path.empty() || path.size() + 1 > size)
        return 0;
    WideCopy(buffer, size, path.c_str());
    return static_cast<int>(path.size());
}

std::u16string systemDir() {
    WCHAR dir[MAX_PATH] = {};
    return GetSystemDirectoryW(dir, MAX_PATH) ? std::u16string(dir) : std::u16string();
}

std::u16string windowsDir() {
    WCHAR dir[MAX_PATH] = {};
    return GetWindowsDirectoryW(dir, MAX_PATH) ? std::u16string(dir) : std::u16string();
}

std::u16string userDirFromProfile(const WCHAR* profile);

// The folder that "_QORVDirectoryClient" names on a client, read as every folder in printer
// data is: "%SYSTEMROOT%" expanded, confined to a plain local drive path, checked to exist and
// extended by "\_qorv"; "%USERPROFILE%" stands for the per-user folder whatever follows it.
// Empty when the value is missing or unusable.
std::u16string clientFolderFromPrinterData(HANDLE printer) {
    WCHAR raw[MAX_PATH + 1] = {};
    if (!StoreGetPrinterData(printer, raw, MAX_PATH * sizeof(WCHAR), kDirectoryClient) || !raw[0])
        return {};
    if (WideHasPrefixI(raw, u"%USERPROFILE%")) {
        // The profile is asked without its fallback: that fallback is this very folder.
        WCHAR profile[MAX_PATH] = {};
        if (!PathQueryProfileDir(profile, MAX_PATH, printer, 1))
            return {};
        std::u16string dir = userDirFromProfile(profile);
        return dir.size() < MAX_PATH - kUserFolderReserve ? dir : std::u16string();
    }
    WCHAR folder[MAX_PATH] = {};
    if (PathGetDirFromPrinterData(printer, kDirectoryClient, folder, MAX_PATH) != 1)
        return {};
    return folder;
}

std::u16string registryFolder(DWORD size) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDriverKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    std::u16string value(size + 1, u'\0');
    DWORD type = 0, bytes = size * 2;
    const LONG rc = RegQueryValueExW(key, kDirectoryValue, nullptr, &type,
                                     reinterpret_cast<BYTE*>(value.data()), &bytes);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return {};
    value.resize(std::min<size_t>(bytes / 2, size));
    value.resize(std::char_traits<char16_t>::length(value.c_str()));
    return value;
}

std::u16string sharedDir(HANDLE printer, bool connection, DWORD size) {
    if (connection)
        if (std::u16string client = clientFolderFromPrinterData(printer); !client.empty())
            return client;
    if (std::u16string stored = registryFolder(size); !stored.empty())
        return stored;
    std::u16string sys = systemDir();
    if (sys.size() < 3)
        return {};
    return sys.substr(0, 3) + kLeaf;
}

bool contextIsConnection(SettingsContext* ctx, const PRINTER_INFO_2W* info) {
    if (info)
        return EnvIsConnectionInfo(info) != 0;
    if (ctx->work->printerInfo)
        return EnvIsConnectionInfo(ctx->work->printerInfo) != 0;
    return EnvIsConnection(ctx) != 0;
}

// Profile folder of the calling thread's (else the process's) user through the user
// environment library.
int queryProfile(WCHAR* buffer, DWORD size) {
    HMODULE lib = LoadLibraryW(u"UserEnv.dll");
    if (!lib)
        return 0;
    int ok = 0;
    HANDLE token = nullptr;
    if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) ||
        (GetLastError() == ERROR_NO_TOKEN &&
         OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))) {
        using GetProfileDir = BOOL(WINAPI*)(HANDLE, LPWSTR, LPDWORD);
        if (auto fn = GetProcAs<GetProfileDir>(lib, "GetUserProfileDirectoryW")) {
            DWORD n = size;
            ok = fn(token, buffer, &n) ? 1 : 0;
        }
        CloseHandle(token);
    }
    FreeLibrary(lib);
    return ok;
}

std::u16string userDirFromProfile(const WCHAR* profile) {
    if (EnvIsNt5OrLater())
        return std::u16string(profile) + u"\\" + kLeaf;
    std::u16string sys = systemDir();
    const WCHAR* last = PathFindFileName(profile);
    return sys + u"\\" + kOldParent + u"\\" + kLeaf + u"\\" + last;
}

bool replaceFileNamePart(WCHAR* buffer, DWORD size, const std::u16string& folder, const WCHAR* path,
                         const WCHAR* ext) {
    std::u16string full = folder + u"\\" + PathFindFileName(path);
    WCHAR out[MAX_PATH * 2] = {};
    if (full.size() + 1 > std::size(out) ||
        !PathSetExt(out, full.c_str(), ext, static_cast<DWORD>(std::size(out))))
        return false;
    return WideCopy(buffer, size, out) != 0;
}

bool sameFolderOrInside(const std::u16string& path, const WCHAR* folder) {
    std::u16string f(folder);
    while (!f.empty() && f.back() == u'\\')
        f.pop_back();
    if (f.empty() || !WideHasPrefixI(path.c_str(), f.c_str()))
        return false;
    return path.size() == f.size() || path[f.size()] == u'\\';
}

} // namespace

int PathGetSystemDir(WCHAR* buffer, DWORD size, SettingsContext*) {
    return static_cast<int>(GetSystemDirectoryW(buffer, size));
}

int PathGetSharedDir(WCHAR* buffer, DWORD size, SettingsContext* ctx) {
    return PathGetSharedDirEx(buffer, size, ctx, nullptr);
}

int PathGetSharedDirEx(WCHAR* buffer, DWORD size, SettingsContext* ctx,
                       const PRINTER_INFO_2W* info) {
    return finish(buffer, size, sharedDir(ctx->printer, contextIsConnection(ctx, info), size));
}

int PathGetSharedDirForPrinter(WCHAR* buffer, DWORD size, HANDLE printer) {
    return finish(buffer, size, sharedDir(printer, EnvIsConnectionPrinter(printer) != 0, size));
}

int PathGetSharedDirForPrinterEx(WCHAR* buffer, DWORD size, HANDLE printer,
                                 const PRINTER_INFO_2W* info) {
    if (!info)
        return PathGetSharedDirForPrinter(buffer, size, printer);
    return finish(buffer, size, sharedDir(printer, EnvIsConnectionInfo(info) != 0, size));
}

int PathGetDataDir(WCHAR* buffer, DWORD size, SettingsContext* ctx) {
    return EnvIsNt5OrLater() ? PathGetSharedDir(buffer, size, ctx)
                             : PathGetSystemDir(buffer, size, ctx);
}

int PathGetDataDirEx(WCHAR* buffer, DWORD size, SettingsContext* ctx, const PRINTER_INFO_2W* info) {
    return EnvIsNt5OrLater() ? PathGetSharedDirEx(buffer, size, ctx, info)
                             : PathGetSystemDir(buffer, size, ctx);
}

int PathGetDataDirForPrinter(WCHAR* buffer, DWORD size, HANDLE printer) {
    return EnvIsNt5OrLater() ? PathGetSharedDirForPrinter(buffer, size, printer)
                             : PathGetSystemDir(buffer, size, nullptr);
}

int PathQueryProfileDir(WCHAR* buffer, DWORD size, HANDLE printer, int noFallback) {
    if (queryProfile(buffer, size))
        return 1;
    return noFallback ? 0 : (PathGetSharedDirForPrinter(buffer, size, printer) ? 1 : 0);
}

int PathQueryProfileDirEx(WCHAR* buffer, DWORD size, HANDLE printer, int noFallback,
                          const PRINTER_INFO_2W* info) {
    if (queryProfile(buffer, size))
        return 1;
    return noFallback ? 0 : (PathGetSharedDirForPrinterEx(buffer, size, printer, info) ? 1 : 0);
}

int PathGetProfileDir(WCHAR* buffer, DWORD size, HANDLE printer) {
    return PathQueryProfileDir(buffer, size, printer, 0);
}

int PathGetProfileDirEx(WCHAR* buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* info) {
    return PathQueryProfileDirEx(buffer, size, printer, 0, info);
}

int PathGetUserDirForPrinterEx(WCHAR* buffer, DWORD size, HANDLE printer,
                               const PRINTER_INFO_2W* info) {
    WCHAR profile[MAX_PATH] = {};
    if (!PathGetProfileDirEx(profile, MAX_PATH, printer, info))
        return 0;
    return finish(buffer, size, userDirFromProfile(profile));
}

int PathGetUserDirForPrinter(WCHAR* buffer, DWORD size, HANDLE printer) {
    WCHAR profile[MAX_PATH] = {};
    if (!PathGetProfileDir(profile, MAX_PATH, printer))
        return 0;
    return finish(buffer, size, userDirFromProfile(profile));
}

int PathGetUserDirEx(WCHAR* buffer, DWORD size, SettingsContext* ctx, const PRINTER_INFO_2W* info) {
    // A context keeps the folder its settings INI was found in.
    const WCHAR* ini = ctx->work->settingsIniPath;
    if (WideIsDrivePath(ini)) {
        std::u16string folder(ini);
        const size_t slash = folder.rfind(u'\\');
        if (slash != std::u16string::npos)
            return finish(buffer, size, folder.substr(0, slash));
    }
    return PathGetUserDirForPrinterEx(buffer, size, ctx->printer, info);
}

int PathGetUserDir(WCHAR* buffer, DWORD size, SettingsContext* ctx) {
    return PathGetUserDirEx(buffer, size, ctx, nullptr);
}

void PathMakeDataFileEx(WCHAR* buffer, DWORD size, const WCHAR* name, SettingsContext* ctx,
                        const PRINTER_INFO_2W* info) {
    WCHAR dir[MAX_PATH] = {};
    const int got =
        info ? PathGetDataDirEx(dir, MAX_PATH, ctx, info) : PathGetDataDir(dir, MAX_PATH, ctx);
    if (!got || !finish(buffer, size, std::u16string(dir) + u"\\" + name))
        buffer[0] = 0;
}

void PathMakeDataFile(WCHAR* buffer, DWORD size, const WCHAR* name, SettingsContext* ctx) {
    PathMakeDataFileEx(buffer, size, name, ctx, nullptr);
}

void PathMakeWindowsFile(WCHAR* buffer, DWORD size, const WCHAR* name) {
    const std::u16string dir = windowsDir();
    if (dir.empty() || !finish(buffer, size, dir + u"\\" + name))
        buffer[0] = 0;
}

void PathMakeSystemFile(WCHAR* buffer, DWORD size, const WCHAR* name) {
    const std::u16string dir = systemDir();
    if (dir.empty() || !finish(buffer, size, dir + u"\\" + name))
        buffer[0] = 0;
}

void PathMakeDriverFileEx(WCHAR* buffer, DWORD size, const WCHAR* name, HANDLE printer,
                          const DRIVER_INFO_3W* info) {
    void* queried = nullptr;
    if (!info) {
        queried = EnvGetPrinterDriverInfo(printer, 3);
        info = static_cast<const DRIVER_INFO_3W*>(queried);
    }
    if (info && info->pDriverPath) {
        std::u16string dir(info->pDriverPath);
        dir.resize(dir.rfind(u'\\') == std::u16string::npos ? 0 : dir.rfind(u'\\') + 1);
        if (!finish(buffer, size, dir + name))
            buffer[0] = 0;
    }
    EnvFree(queried);
}

void PathMakeDriverFile(WCHAR* buffer, DWORD size, const WCHAR* name, HANDLE printer) {
    PathMakeDriverFileEx(buffer, size, name, printer, nullptr);
}

void PathMakeParentOfSystemFile(WCHAR* buffer, DWORD size, const WCHAR* reference) {
    int groups = 0;
    while (WideHasPrefixI(reference, u"..\\"))
        reference += 3, ++groups;
    std::u16string sys = systemDir();
    size_t end = sys.size();
    for (int i = 0; i < groups; ++i) {
        const size_t slash = end == 0 ? std::u16string::npos : sys.rfind(u'\\', end - 1);
        if (slash == std::u16string::npos) {
            buffer[0] = 0;
            return;
        }
        end = slash;
    }
    if (!finish(buffer, size, sys.substr(0, end) + u"\\" + reference))
        buffer[0] = 0;
}

int PathMakeUserFile(WCHAR* buffer, const WCHAR* path, DWORD size, SettingsContext* ctx) {
    WCHAR dir[MAX_PATH] = {};
    const WorkArea* w = ctx->work;
    int got = 0;
    if (EnvIsTsMode(ctx->printer) && !(w->clientKind & 0x40000))
        got = PathGetUserDirEx(dir, MAX_PATH, ctx, w->printerInfo);
    else
        got = PathGetDataDirEx(dir, MAX_PATH, ctx, w->printerInfo);
    return got && replaceFileNamePart(buffer, size, dir, path, u"rsr") ? 1 : 0;
}

int PathMakeSharedFile(WCHAR* buffer, const WCHAR* path, DWORD size, DWORD flags,
                       SettingsContext* ctx) {
    WCHAR dir[MAX_PATH] = {};
    if (!PathGetSharedDir(dir, MAX_PATH, ctx))
        return 0;
    if (flags & 0x10)
        return replaceFileNamePart(buffer, size, dir, path, u"rsq") ? 1 : 0;
    if (flags & 4)
        return replaceFileNamePart(buffer, size, dir, path, u"rsd") ? 1 : 0;
    return finish(buffer, size, std::u16string(dir) + u"\\" + PathFindFileName(path)) ? 1 : 0;
}

int PathMakeSharedQualityFile(WCHAR* buffer, const WCHAR* path, DWORD size, SettingsContext* ctx) {
    return PathMakeSharedFile(buffer, path, size, 0x10, ctx);
}

int PathExpandStored(WCHAR* path, DWORD size, int mode, SettingsContext* ctx) {
    if (WideIsDrivePath(path))
        return 1;
    if (lstrlenW(path) >= MAX_PATH)
        return 0;
    WCHAR ref[MAX_PATH] = {};
    WideCopy(ref, MAX_PATH, path);
    const bool nt5Mode1 = mode == 1 && EnvIsNt5OrLater();
    const WorkArea* w = ctx ? ctx->work : nullptr;
    const DRIVER_INFO_3W* driverInfo = w ? w->driverInfo : nullptr;
    HANDLE printer = ctx ? ctx->printer : nullptr;
    path[0] = 0;
    if (WideHasPrefixI(ref, u"%windir%")) {
        if (nt5Mode1)
            PathMakeDriverFileEx(path, size, ref + 8, printer, driverInfo);
        else
            PathMakeWindowsFile(path, size, ref + 8);
    } else if (WideHasPrefixI(ref, u"%sysdir%")) {
        if (nt5Mode1 && ctx)
            PathMakeDataFileEx(path, size, ref + 8, ctx, w->printerInfo);
        else
            PathMakeSystemFile(path, size, ref + 8);
    } else if (WideHasPrefixI(ref, u"..\\")) {
        PathMakeParentOfSystemFile(path, size, ref);
    } else if (WideHasPrefixI(ref, u".\\")) {
        if (nt5Mode1)
            PathMakeDriverFileEx(path, size, ref + 2, printer, driverInfo);
        else
            PathMakeSystemFile(path, size, ref + 2);
    } else if (nt5Mode1) {
        PathMakeDriverFileEx(path, size, ref, printer, driverInfo);
    } else {
        PathMakeSystemFile(path, size, ref);
    }
    return path[0] ? 1 : 0;
}

// Stored references name files to read: after the expansion the path must be a canonical
// local path, or one inside the shared folder when that is the server's share.
int PathExpandFileRef(WCHAR* path, DWORD size, SettingsContext* ctx) {
    if (!PathExpandStored(path, size, 1, ctx) || !PathConfineRead(path, size, ctx)) {
        path[0] = 0;
        return 0;
    }
    return PathIsSettingsFileName(path);
}

namespace {

// The server part ("srv" of "\\srv\share") of a UNC path or server name, without its
// backslashes; empty for anything else.
std::u16string uncServer(const WCHAR* path) {
    if (!path || path[0] != u'\\' || path[1] != u'\\')
        return {};
    const WCHAR* p = path + 2;
    const WCHAR* end = p;
    while (*end && *end != u'\\' && *end != u'/')
        ++end;
    return std::u16string(p, end);
}

// Appends the components of `p` to `out`: doubled separators and "." dropped; ".." (an
// escape, even one that would come back), streams and device names refused.
bool appendComponents(std::u16string& out, const WCHAR* p) {
    while (*p) {
        while (*p == u'\\' || *p == u'/')
            ++p;
        const WCHAR* start = p;
        while (*p && *p != u'\\' && *p != u'/')
            ++p;
        std::u16string part(start, p);
        if (part.empty() || part == u".")
            continue;
        if (part == u".." || part.find(u':') != std::u16string::npos)
            return false;
        out += u'\\';
        out += part;
    }
    return true;
}

// Canonical form of a plain drive path ("X:\..."), or with `allowUnc` of a UNC path
// ("\\server\share\..."); device forms ("\\?\", "\\.\") never qualify.
bool canonicalPath(const WCHAR* path, bool allowUnc, std::u16string* out) {
    if (WideIsFullDrivePath(path)) {
        *out = std::u16string(path, 2);
        if (!appendComponents(*out, path + 2))
            return false;
        if (out->size() == 2)
            *out += u'\\';
        return true;
    }
    const std::u16string server = uncServer(path);
    if (!allowUnc || server.empty() || server == u"?" || server == u"." ||
        server.find(u':') != std::u16string::npos)
        return false;
    *out = u"\\\\" + server;
    if (!appendComponents(*out, path + 2 + server.size()))
        return false;
    // A share must follow the server.
    return out->find(u'\\', 2 + server.size()) != std::u16string::npos;
}

bool insideAny(const std::u16string& path, const WCHAR* const* folders, int folderCount) {
    for (int i = 0; i < folderCount; ++i)
        if (folders[i] && sameFolderOrInside(path, folders[i]))
            return true;
    return false;
}

} // namespace

BOOL PathConfine(WCHAR* path, DWORD size, const WCHAR* const* folders, int folderCount) {
    std::u16string out;
    if (!canonicalPath(path, folderCount > 0, &out))
        return FALSE;
    if (folderCount > 0 && !insideAny(out, folders, folderCount))
        return FALSE;
    return finish(path, size, out) ? TRUE : FALSE;
}

BOOL PathCanonicalFolder(WCHAR* path, DWORD size, const WCHAR* server) {
    while (server && *server == u'\\')
        ++server;
    const std::u16string own = uncServer(path);
    const bool onServer = !own.empty() && server && lstrcmpiW(own.c_str(), server) == 0;
    std::u16string out;
    if (!canonicalPath(path, onServer, &out))
        return FALSE;
    return finish(path, size, out) ? TRUE : FALSE;
}

int PathConfineWrite(WCHAR* path, DWORD size, SettingsContext* ctx) {
    WCHAR driver[MAX_PATH] = {}, shared[MAX_PATH] = {}, user[MAX_PATH] = {}, own[MAX_PATH] = {},
          data[MAX_PATH] = {};
    const WCHAR* folders[5];
    int count = 0;
    if (ctx) {
        if (const WCHAR* d = PathGetDriverDir(ctx); d && d[0] && WideCopy(driver, MAX_PATH, d))
            folders[count++] = driver;
        if (PathGetSharedDir(shared, MAX_PATH, ctx))
            folders[count++] = shared;
        // The folder the context keeps its settings INI in, and the user's own folder, which
        // differ while the settings INI lies in the data folder.
        if (PathGetUserDir(user, MAX_PATH, ctx))
            folders[count++] = user;
        if (PathGetUserDirForPrinterEx(own, MAX_PATH, ctx->printer,
                                       ctx->work ? ctx->work->printerInfo : nullptr))
            folders[count++] = own;
        if (PathGetDataDir(data, MAX_PATH, ctx))
            folders[count++] = data;
    }
    if (count == 0 || !PathConfine(path, size, folders, count)) {
        path[0] = 0;
        return 0;
    }
    return 1;
}

int PathConfineRead(WCHAR* path, DWORD size, SettingsContext* ctx) {
    std::u16string out;
    if (canonicalPath(path, false, &out) && finish(path, size, out))
        return 1;
    // A UNC path only inside a shared folder that is itself a UNC path: the server's share
    // of a connection printer.
    WCHAR shared[MAX_PATH] = {};
    const WCHAR* folders[] = {shared};
    if (ctx && !uncServer(path).empty() && PathGetSharedDir(shared, MAX_PATH, ctx) &&
        !uncServer(shared).empty() && PathConfine(path, size, folders, 1))
        return 1;
    path[0] = 0;
    return 0;
}

int PathExpandSystemVars(WCHAR* path, DWORD size, SettingsContext*) {
    if (WideIsDrivePath(path))
        return 1;
    const int len = lstrlenW(path);
    if (len >= MAX_PATH)
        return 0;
    std::u16string ref(path);
    if (WideHasPrefixI(path, u"%SYSTEMDRIVE%")) {
        const std::u16string rest = ref.substr(13);
        const std::u16string sys = systemDir();
        if (sys.size() < 3 || rest.size() + 4 > size)
            return 0;
        return finish(path, size, sys.substr(0, 3) + rest) ? 1 : 0;
    }
    if (WideHasPrefixI(path, u"%SYSTEMROOT%")) {
        PathMakeWindowsFile(path, size, ref.substr(12).c_str());
        return path[0] ? 1 : 0;
    }
    return 0;
}

int PathSetExt(WCHAR* dst, const WCHAR* src, const WCHAR* ext, DWORD size) {
    if (!src || !src[0])
        return 0;
    int extLen = 0;
    const WCHAR* at = PathFindExtension(src, &extLen);
    std::u16string out(src, static_cast<size_t>(at - src));
    out += ext;
    return finish(dst, size, out) ? 1 : 0;
}

int PathSetExtDefault(WCHAR* dst, const WCHAR* src, DWORD size) {
    return PathSetExt(dst, src, u"rsd", size);
}

int PathSetExtQuality(WCHAR* dst, const WCHAR* src, DWORD size) {
    return PathSetExt(dst, src, u"rsq", size);
}

const WCHAR* PathFindFileName(const WCHAR* path) {
    const WCHAR* name = path;
    for (const WCHAR* p = path; *p; ++p)
        if (*p == u'\\')
            name = p + 1;
    return name;
}

const WCHAR* PathFindExtension(const WCHAR* path, int* length) {
    const WCHAR* name = PathFindFileName(path);
    const WCHAR* dot = nullptr;
    for (const WCHAR* p = name; *p; ++p)
        if (*p == u'.')
            dot = p;
    if (!dot) {
        *length = 0;
        return name;
    }
    *length = lstrlenW(dot + 1);
    return dot + 1;
}

const WCHAR* PathGetBaseNameLength(const WCHAR* path, int* length) {
    const WCHAR* name = PathFindFileName(path);
    if (!name[0]) {
        *length = 0;
        return path;
    }
    int n = 0;
    while (name[n] && name[n] != u'.')
        ++n;
    *length = n;
    return name;
}

int PathHasShortExtension(const WCHAR* path) {
    int base = 0, ext = 0;
    PathGetBaseNameLength(path, &base);
    const WCHAR* name = PathFindFileName(path);
    const WCHAR* at = PathFindExtension(path, &ext);
    return base > 0 && at != name && ext >= 1 && ext <= 3 ? 1 : 0;
}

int PathIsSettingsFileName(const WCHAR* path) {
    return PathHasShortExtension(path);
}

int PathIsAbsolute(const WCHAR* path) {
    if (path[0] == u'\\' && path[1] == u'\\')
        return 1;
    return WideIsFullDrivePath(path) ? 1 : 0;
}

int PathFileExists(const WCHAR* path) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    CloseHandle(file);
    return 1;
}

// Reports the delete's own result (a read-only file that cannot be unlocked counts as not
// deleted, and so does one that is still there afterwards).
int PathDeleteFile(const WCHAR* path) {
    if (!SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL))
        return 0;
    return DeleteFileW(path) ? 1 : 0;
}

int PathCopyFile(const WCHAR* existing, const WCHAR* target, BOOL failIfExists) {
    return CopyFileW(existing, target, failIfExists) &&
                   SetFileAttributesW(target, FILE_ATTRIBUTE_NORMAL) &&
                   SetFileAttributesW(target, FILE_ATTRIBUTE_ARCHIVE)
               ? 1
               : 0;
}

int PathCompareFileTimes(const WCHAR* first, const WCHAR* second, int mode) {
    auto lastWrite = [](const WCHAR* path, ULONGLONG* out) {
        HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        FILETIME t{};
        const bool ok = GetFileTime(file, nullptr, nullptr, &t) != 0;
        CloseHandle(file);
        *out = (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
        return ok;
    };
    ULONGLONG a = 0, b = 0;
    if (!lastWrite(first, &a) || !lastWrite(second, &b))
        return 0;
    return mode == 0 ? (a == b ? 1 : 0) : (b >= a ? 1 : 0);
}

namespace {
// Copies source over target when the target is missing or out of date; a target that is
// already up to date counts as in place. The copy replaces the target only once complete.
int refresh(const std::u16string& source, const std::u16string& target, int mode, int timeMode) {
    if (lstrcmpiW(source.c_str(), target.c_str()) == 0)
        return 1;
    if (!PathFileExists(source.c_str()))
        return 0;
    const bool targetExists = PathFileExists(target.c_str()) != 0;
    if (mode == 1)
        return targetExists ? 1 : PathCopyFile(source.c_str(), target.c_str(), FALSE);
    if (PathCompareFileTimes(source.c_str(), target.c_str(), timeMode))
        return 1;
    if (targetExists)
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    return PathCopyFile(source.c_str(), target.c_str(), FALSE);
}

std::u16string driverFolder(SettingsContext* ctx) {
    return std::u16string(PathGetDriverDir(ctx));
}
} // namespace

int PathCopyDriverFileToSystemDir(const WCHAR* name, const WCHAR* sourceName, int mode,
                                  SettingsContext* ctx) {
    const std::u16string dir = driverFolder(ctx);
    const std::u16string sys = systemDir();
    if (dir.empty() || sys.empty())
        return 0;
    return refresh(dir + (sourceName ? sourceName : name), sys + u"\\" + name, mode, 1);
}

int PathCopyDriverFile(const WCHAR* target, const WCHAR* sourceName, int mode, SettingsContext* ctx,
                       int timeMode) {
    if (!WideIsDrivePath(target))
        return PathCopyDriverFileToSystemDir(target, sourceName, mode, ctx);
    const std::u16string dir = driverFolder(ctx);
    if (dir.empty())
        return 0;
    return refresh(dir + (sourceName ? sourceName : PathFindFileName(target)), target, mode,
                   timeMode);
}

int PathRefreshDriverFile(const WCHAR* target, const WCHAR* sourceName, int mode,
                          SettingsContext* ctx) {
    return PathCopyDriverFile(target, sourceName, mode, ctx, 0);
}

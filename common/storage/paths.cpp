/*
 * Works out the shared, per-user, system and driver folders, builds file names in them, expands
 * stored references and copies driver files into place. The shared folder comes from sharedDir,
 * the per-user one from the user's profile or from where the settings INI lies. Stored references
 * go through PathExpandStored first and PathConfineRead second, because folders are compared only
 * in canonical form. The shared folder can depend on printer data that itself names the profile
 * folder, and the profile lookup can fall back to the shared folder, so one side of that circle
 * has to run without its fallback.
 */
#include "common/base/store_writes.h"
#include "common/storage/paths.h"

#include "common/base/proc_address.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/work_area.h"
#include "common/storage/printer_info.h"
#include "common/settings/process_services.h"
#include "common/storage/store_printer.h"
#include "common/base/wide_path.h"

#include <string>

namespace {

constexpr WCHAR kLeaf[] = W("_qorv");
constexpr WCHAR kOldParent[] = W("tolva");
// Read from the printer's data, and only for a connection. kDirectoryValue below is the
// machine-wide registry value under kDriverKey, used for local printers and when a connection's
// printer data gives nothing usable.
constexpr WCHAR kDirectoryClient[] = W("_QORVDirectoryClient");
constexpr WCHAR kDriverKey[] = W("SOFTWARE\\TOLVA\\QorvDrv");
constexpr WCHAR kDirectoryValue[] = W("_QORVDirectory");
// Room the per-user folder must leave for the names built on it.
constexpr int kUserFolderReserve = 41;

// Common exit of the folder and file builders: returns the length without the terminator, or 0 for
// an empty or oversized path. It refuses instead of truncating and leaves the buffer as it was, so
// callers that promise an empty string on failure clear it themselves. "C:\_qorv" has 8 characters
// and needs a `size` of at least 9.
int finish(WCHAR* buffer, DWORD size, const WString& path) {
    if (path.empty() || path.size() + 1 > size)
        return 0;
    WideCopy(buffer, size, path.c_str());
    return static_cast<int>(path.size());
}

WString systemDir() {
    WCHAR dir[MAX_PATH] = {};
    return GetSystemDirectoryW(dir, MAX_PATH) ? WString(dir) : WString();
}

WString windowsDir() {
    WCHAR dir[MAX_PATH] = {};
    return GetWindowsDirectoryW(dir, MAX_PATH) ? WString(dir) : WString();
}

WString userDirFromProfile(const WCHAR* profile);

// The folder that "_QORVDirectoryClient" names on a client, read as every folder in printer
// data is: "%SYSTEMROOT%" expanded, confined to a plain local drive path, checked to exist and
// extended by "\_qorv"; "%USERPROFILE%" stands for the per-user folder whatever follows it.
// Empty when the value is missing or unusable.
WString clientFolderFromPrinterData(HANDLE printer) {
    WCHAR raw[MAX_PATH + 1] = {};
    if (!StoreGetPrinterData(printer, raw, MAX_PATH * sizeof(WCHAR), kDirectoryClient) || !raw[0])
        return {};
    if (WideHasPrefixI(raw, W("%USERPROFILE%"))) {
        // The profile is asked without its fallback: that fallback is this very folder.
        WCHAR profile[MAX_PATH] = {};
        if (!PathQueryProfileDir(profile, MAX_PATH, printer, 1))
            return {};
        WString dir = userDirFromProfile(profile);
        // Leaves at least kUserFolderReserve characters of MAX_PATH: with 260 - 41 = 219, a folder
        // of 218 characters passes and one of 219 gives an empty result.
        return dir.size() < MAX_PATH - kUserFolderReserve ? dir : WString();
    }
    // The profile prefix must be dealt with before this call. PathGetDirFromPrinterData resolves
    // that prefix through PathGetUserDirForPrinter, whose profile fallback is the shared folder,
    // and that would lead back into this function.
    WCHAR folder[MAX_PATH] = {};
    if (PathGetDirFromPrinterData(printer, kDirectoryClient, folder, MAX_PATH) != 1)
        return {};
    return folder;
}

// The machine-wide folder from HKEY_LOCAL_MACHINE, at most `size` characters; empty when the key
// or the value cannot be read.
WString registryFolder(DWORD size) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDriverKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    // One character more than the query may fill, all zero, so the text stays terminated even when
    // the stored data has no terminator of its own.
    WString value(size + 1, W('\0'));
    DWORD type = 0, bytes = size * 2;
    const LONG rc = RegQueryValueExW(key, kDirectoryValue, nullptr, &type,
                                     reinterpret_cast<BYTE*>(value.data()), &bytes);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return {};
    // The byte count may include the terminator, so the string is first cut to what was read and
    // then to the first null; otherwise an embedded null would stay in the string and spoil later
    // concatenation.
    value.resize(std::min<size_t>(bytes / 2, size));
    value.resize(std::char_traits<WCHAR>::length(value.c_str()));
    return value;
}

// Tries the sources in order: the client folder from printer data (connections only), the registry
// folder, then "_qorv" in the root of the system drive. An unusable client folder is no error, it
// just moves on to the next source.
WString sharedDir(HANDLE printer, bool connection, DWORD size) {
    if (connection)
        if (WString client = clientFolderFromPrinterData(printer); !client.empty())
            return client;
    if (WString stored = registryFolder(size); !stored.empty())
        return stored;
    WString sys = systemDir();
    // Three characters are needed for the drive root: "C:\Windows\system32" gives "C:\" and so
    // "C:\_qorv".
    if (sys.size() < 3)
        return {};
    return sys.substr(0, 3) + kLeaf;
}

// Uses the cheapest answer at hand: the caller's printer info, then the one kept in the work area,
// and only then a query through the context. `ctx->work` must be set when `info` is null.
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
    HMODULE lib = LoadLibraryW(W("UserEnv.dll"));
    if (!lib)
        return 0;
    int ok = 0;
    HANDLE token = nullptr;
    // The thread's token comes first so that an impersonated user gets their own profile. The
    // process token is used only when the thread has none; any other failure ends with 0 instead
    // of quietly answering with the process user's folder.
    if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) ||
        (GetLastError() == ERROR_NO_TOKEN &&
         OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))) {
        using GetProfileDir = BOOL(WINAPI*)(HANDLE, LPWSTR, LPDWORD);
        if (auto fn = GetProcAs<GetProfileDir>(lib, "GetUserProfileDirectoryW")) {
            // The call overwrites the length it is given, so it works on a copy of `size`.
            DWORD n = size;
            ok = fn(token, buffer, &n) ? 1 : 0;
        }
        CloseHandle(token);
    }
    // Freed only after the call through `fn`, which points into this library.
    FreeLibrary(lib);
    return ok;
}

// From NT 5 on the folder lies in the profile: "C:\Users\ann" gives "C:\Users\ann\_qorv". Earlier
// systems keep it under the system directory and use just the last profile component to tell users
// apart: "C:\WINNT\system32\tolva\_qorv\ann".
WString userDirFromProfile(const WCHAR* profile) {
    if (EnvIsNt5OrLater())
        return WString(profile) + W("\\") + kLeaf;
    WString sys = systemDir();
    const WCHAR* last = PathFindFileName(profile);
    return sys + W("\\") + kOldParent + W("\\") + kLeaf + W("\\") + last;
}

// Moves a file name into another folder and gives it a new extension: "X:\a\job.dat" with folder
// "D:\q" and "rsr" becomes "D:\q\job.rsr". The directory part of `path` is dropped.
bool replaceFileNamePart(WCHAR* buffer, DWORD size, const WString& folder, const WCHAR* path,
                         const WCHAR* ext) {
    WString full = folder + W("\\") + PathFindFileName(path);
    WCHAR out[MAX_PATH * 2] = {};
    if (full.size() + 1 > std::size(out) ||
        !PathSetExt(out, full.c_str(), ext, static_cast<DWORD>(std::size(out))))
        return false;
    return WideCopy(buffer, size, out) != 0;
}

// Expects `path` in canonical form, since it compares text only. An empty folder, or one made of
// backslashes alone, contains nothing.
bool sameFolderOrInside(const WString& path, const WCHAR* folder) {
    WString f(folder);
    // Trailing backslashes go first so that the boundary test below also works for a drive root:
    // "C:\" becomes "C:", and "C:\x" has its backslash at index 2.
    while (!f.empty() && f.back() == W('\\'))
        f.pop_back();
    if (f.empty() || !WideHasPrefixI(path.c_str(), f.c_str()))
        return false;
    // A shared prefix is not enough: "C:\data2\f" starts with "C:\data", but the next character is
    // "2" and not a backslash, so it lies outside.
    return path.size() == f.size() || path[f.size()] == W('\\');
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

// The data folder is the shared folder from NT 5 on and the system directory before that; the two
// variants below follow the same split.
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

// Returns 1 or 0, not a length. When the user's profile cannot be found the shared folder takes
// its place, unless `noFallback` is set; code that is itself resolving the shared folder has to
// set it, or the two would call each other without end.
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
        WString folder(ini);
        const size_t slash = folder.rfind(W('\\'));
        if (slash != WString::npos)
            return finish(buffer, size, folder.substr(0, slash));
    }
    return PathGetUserDirForPrinterEx(buffer, size, ctx->printer, info);
}

int PathGetUserDir(WCHAR* buffer, DWORD size, SettingsContext* ctx) {
    return PathGetUserDirEx(buffer, size, ctx, nullptr);
}

// Reports failure through the buffer alone: an empty string means that the folder is unknown or
// the name did not fit. `size` must therefore be at least 1.
void PathMakeDataFileEx(WCHAR* buffer, DWORD size, const WCHAR* name, SettingsContext* ctx,
                        const PRINTER_INFO_2W* info) {
    WCHAR dir[MAX_PATH] = {};
    const int got =
        info ? PathGetDataDirEx(dir, MAX_PATH, ctx, info) : PathGetDataDir(dir, MAX_PATH, ctx);
    if (!got || !finish(buffer, size, WString(dir) + W("\\") + name))
        buffer[0] = 0;
}

void PathMakeDataFile(WCHAR* buffer, DWORD size, const WCHAR* name, SettingsContext* ctx) {
    PathMakeDataFileEx(buffer, size, name, ctx, nullptr);
}

void PathMakeWindowsFile(WCHAR* buffer, DWORD size, const WCHAR* name) {
    const WString dir = windowsDir();
    if (dir.empty() || !finish(buffer, size, dir + W("\\") + name))
        buffer[0] = 0;
}

void PathMakeSystemFile(WCHAR* buffer, DWORD size, const WCHAR* name) {
    const WString dir = systemDir();
    if (dir.empty() || !finish(buffer, size, dir + W("\\") + name))
        buffer[0] = 0;
}

// Puts `name` beside the driver's own file. The driver info is queried only when the caller has
// none, and just that queried block is freed here; an `info` passed in stays the caller's. Without
// a driver path the buffer is not written at all, so a caller that needs a clear answer empties it
// first.
void PathMakeDriverFileEx(WCHAR* buffer, DWORD size, const WCHAR* name, HANDLE printer,
                          const DRIVER_INFO_3W* info) {
    void* queried = nullptr;
    if (!info) {
        queried = EnvGetPrinterDriverInfo(printer, 3);
        info = static_cast<const DRIVER_INFO_3W*>(queried);
    }
    if (info && info->pDriverPath) {
        WString dir(info->pDriverPath);
        // Keeps the backslash, so `name` can follow directly: "C:\d\3\drv.dll" leaves "C:\d\3\".
        dir.resize(dir.rfind(W('\\')) == WString::npos ? 0 : dir.rfind(W('\\')) + 1);
        if (!finish(buffer, size, dir + name))
            buffer[0] = 0;
    }
    EnvFree(queried);
}

void PathMakeDriverFile(WCHAR* buffer, DWORD size, const WCHAR* name, HANDLE printer) {
    PathMakeDriverFileEx(buffer, size, name, printer, nullptr);
}

// Resolves leading "..\" groups by climbing from the system directory. With "C:\Windows\system32",
// "..\..\x.dll" cuts at index 10 and then at index 2, leaving "C:" and giving "C:\x.dll". A third
// group finds no backslash left and empties the buffer.
void PathMakeParentOfSystemFile(WCHAR* buffer, DWORD size, const WCHAR* reference) {
    int groups = 0;
    while (WideHasPrefixI(reference, W("..\\")))
        reference += 3, ++groups;
    WString sys = systemDir();
    size_t end = sys.size();
    for (int i = 0; i < groups; ++i) {
        // The search starts before the previous cut so that each group removes one more component;
        // the test for 0 keeps `end - 1` from wrapping around.
        const size_t slash = end == 0 ? WString::npos : sys.rfind(W('\\'), end - 1);
        if (slash == WString::npos) {
            buffer[0] = 0;
            return;
        }
        end = slash;
    }
    if (!finish(buffer, size, sys.substr(0, end) + W("\\") + reference))
        buffer[0] = 0;
}

// Chooses the per-user folder in TS mode unless bit 0x40000 of `clientKind` is set, and the data
// folder otherwise. The name keeps its base and takes the extension "rsr" in both cases.
int PathMakeUserFile(WCHAR* buffer, const WCHAR* path, DWORD size, SettingsContext* ctx) {
    WCHAR dir[MAX_PATH] = {};
    const WorkArea* w = ctx->work;
    int got = 0;
    if (EnvIsTsMode(ctx->printer) && !(w->clientKind & 0x40000))
        got = PathGetUserDirEx(dir, MAX_PATH, ctx, w->printerInfo);
    else
        got = PathGetDataDirEx(dir, MAX_PATH, ctx, w->printerInfo);
    return got && replaceFileNamePart(buffer, size, dir, path, W("rsr")) ? 1 : 0;
}

// Flag 0x10 is tested first and wins when flag 4 is set as well; with neither, the file name keeps
// its own extension.
int PathMakeSharedFile(WCHAR* buffer, const WCHAR* path, DWORD size, DWORD flags,
                       SettingsContext* ctx) {
    WCHAR dir[MAX_PATH] = {};
    if (!PathGetSharedDir(dir, MAX_PATH, ctx))
        return 0;
    if (flags & 0x10)
        return replaceFileNamePart(buffer, size, dir, path, W("rsq")) ? 1 : 0;
    if (flags & 4)
        return replaceFileNamePart(buffer, size, dir, path, W("rsd")) ? 1 : 0;
    return finish(buffer, size, WString(dir) + W("\\") + PathFindFileName(path)) ? 1 : 0;
}

int PathMakeSharedQualityFile(WCHAR* buffer, const WCHAR* path, DWORD size, SettingsContext* ctx) {
    return PathMakeSharedFile(buffer, path, size, 0x10, ctx);
}

// Expands a stored reference in place. Full drive paths pass unchanged; everything else is a
// prefix or a bare name resolved against a folder. In mode 1 from NT 5 on that is mainly the
// driver's own folder, otherwise the Windows or system directory. `ctx` may be null, and
// "%sysdir%" then means the system directory in either mode.
int PathExpandStored(WCHAR* path, DWORD size, int mode, SettingsContext* ctx) {
    if (WideIsDrivePath(path))
        return 1;
    if (lstrlenW(path) >= MAX_PATH)
        return 0;
    // `path` is input and output at once, so the reference is saved before the builders overwrite
    // it.
    WCHAR ref[MAX_PATH] = {};
    WideCopy(ref, MAX_PATH, path);
    const bool nt5Mode1 = mode == 1 && EnvIsNt5OrLater();
    const WorkArea* w = ctx ? ctx->work : nullptr;
    const DRIVER_INFO_3W* driverInfo = w ? w->driverInfo : nullptr;
    HANDLE printer = ctx ? ctx->printer : nullptr;
    // The result is read from the first character at the end, and PathMakeDriverFileEx may return
    // without writing. Without this the old reference would pass for an expanded path.
    path[0] = 0;
    if (WideHasPrefixI(ref, W("%windir%"))) {
        // Both "%windir%" and "%sysdir%" are 8 characters long, hence the offset of 8 here and in
        // the next branch.
        if (nt5Mode1)
            PathMakeDriverFileEx(path, size, ref + 8, printer, driverInfo);
        else
            PathMakeWindowsFile(path, size, ref + 8);
    } else if (WideHasPrefixI(ref, W("%sysdir%"))) {
        if (nt5Mode1 && ctx)
            PathMakeDataFileEx(path, size, ref + 8, ctx, w->printerInfo);
        else
            PathMakeSystemFile(path, size, ref + 8);
    } else if (WideHasPrefixI(ref, W("..\\"))) {
        PathMakeParentOfSystemFile(path, size, ref);
    } else if (WideHasPrefixI(ref, W(".\\"))) {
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
    // Confinement has to follow the expansion, because only the expanded path shows where the
    // reference leads.
    if (!PathExpandStored(path, size, 1, ctx) || !PathConfineRead(path, size, ctx)) {
        path[0] = 0;
        return 0;
    }
    // A path that passes but has no extension of one to three characters gives 0 with the path
    // still filled in, so callers must go by the result and not by the text.
    return PathIsSettingsFileName(path);
}

namespace {

// The server part ("srv" of "\\srv\share") of a UNC path or server name, without its
// backslashes; empty for anything else.
WString uncServer(const WCHAR* path) {
    if (!path || path[0] != W('\\') || path[1] != W('\\'))
        return {};
    const WCHAR* p = path + 2;
    const WCHAR* end = p;
    while (*end && *end != W('\\') && *end != W('/'))
        ++end;
    return WString(p, end);
}

// Appends the components of `p` to `out`: doubled separators and "." dropped; ".." (an
// escape, even one that would come back), streams and device names refused.
bool appendComponents(WString& out, const WCHAR* p) {
    while (*p) {
        while (*p == W('\\') || *p == W('/'))
            ++p;
        const WCHAR* start = p;
        while (*p && *p != W('\\') && *p != W('/'))
            ++p;
        WString part(start, p);
        if (part.empty() || part == W("."))
            continue;
        // The colon of the drive itself is never seen here, because callers start behind "X:"; one
        // found in a component can only be part of the name.
        if (part == W("..") || part.find(W(':')) != WString::npos)
            return false;
        out += W('\\');
        out += part;
    }
    return true;
}

// Canonical form of a plain drive path ("X:\..."), or with `allowUnc` of a UNC path
// ("\\server\share\..."); device forms ("\\?\", "\\.\") never qualify.
bool canonicalPath(const WCHAR* path, bool allowUnc, WString* out) {
    if (WideIsFullDrivePath(path)) {
        *out = WString(path, 2);
        if (!appendComponents(*out, path + 2))
            return false;
        // With no component left the path was the drive root. "C:" alone would mean the current
        // folder on that drive, so the backslash is put back.
        if (out->size() == 2)
            *out += W('\\');
        return true;
    }
    const WString server = uncServer(path);
    if (!allowUnc || server.empty() || server == W("?") || server == W(".") ||
        server.find(W(':')) != WString::npos)
        return false;
    *out = W("\\\\") + server;
    // Skips the two backslashes and the server name, which are already in `out`.
    if (!appendComponents(*out, path + 2 + server.size()))
        return false;
    // A share must follow the server.
    return out->find(W('\\'), 2 + server.size()) != WString::npos;
}

bool insideAny(const WString& path, const WCHAR* const* folders, int folderCount) {
    for (int i = 0; i < folderCount; ++i)
        if (folders[i] && sameFolderOrInside(path, folders[i]))
            return true;
    return false;
}

} // namespace

// Rewrites `path` in canonical form and, given folders, demands that it lie in one of them. UNC
// paths are admitted only together with folders, since the folder test then decides; with a count
// of 0 every well-formed drive path passes. On FALSE the path is left unchanged.
BOOL PathConfine(WCHAR* path, DWORD size, const WCHAR* const* folders, int folderCount) {
    WString out;
    if (!canonicalPath(path, folderCount > 0, &out))
        return FALSE;
    if (folderCount > 0 && !insideAny(out, folders, folderCount))
        return FALSE;
    return finish(path, size, out) ? TRUE : FALSE;
}

// Accepts a drive path, or a UNC path whose server equals `server` without regard to case.
// `server` may be null, which leaves drive paths only, and may carry leading backslashes: "\\SRV"
// and "srv" both match "\\srv\share".
BOOL PathCanonicalFolder(WCHAR* path, DWORD size, const WCHAR* server) {
    while (server && *server == W('\\'))
        ++server;
    const WString own = uncServer(path);
    const bool onServer = !own.empty() && server && lstrcmpiW(own.c_str(), server) == 0;
    WString out;
    if (!canonicalPath(path, onServer, &out))
        return FALSE;
    return finish(path, size, out) ? TRUE : FALSE;
}

// Permits a path only inside a folder that belongs to the context. Each folder that cannot be
// resolved is just left out, which narrows the choice. On failure the path is emptied so that it
// cannot be used by mistake.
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
    // The test for 0 is essential: PathConfine without folders would accept any drive path, so a
    // null context would permit everything instead of nothing.
    if (count == 0 || !PathConfine(path, size, folders, count)) {
        path[0] = 0;
        return 0;
    }
    return 1;
}

// Reading is looser than writing: any canonical drive path will do, in whatever folder. Failure
// empties the path.
int PathConfineRead(WCHAR* path, DWORD size, SettingsContext* ctx) {
    WString out;
    if (canonicalPath(path, false, &out) && finish(path, size, out))
        return 1;
    // A UNC path only inside a shared folder that is itself a UNC path: the server's share
    // of a connection printer.
    WCHAR shared[MAX_PATH] = {};
    // The array holds the address of `shared`, so it sees the folder that PathGetSharedDir fills
    // in below.
    const WCHAR* folders[] = {shared};
    if (ctx && !uncServer(path).empty() && PathGetSharedDir(shared, MAX_PATH, ctx) &&
        !uncServer(shared).empty() && PathConfine(path, size, folders, 1))
        return 1;
    path[0] = 0;
    return 0;
}

// Expands "%SYSTEMDRIVE%" and "%SYSTEMROOT%" in place; drive paths pass unchanged and any other
// text gives 0.
int PathExpandSystemVars(WCHAR* path, DWORD size, SettingsContext*) {
    if (WideIsDrivePath(path))
        return 1;
    const int len = lstrlenW(path);
    if (len >= MAX_PATH)
        return 0;
    WString ref(path);
    if (WideHasPrefixI(path, W("%SYSTEMDRIVE%"))) {
        // 13 is the length of "%SYSTEMDRIVE%"; the other variable below takes 12.
        const WString rest = ref.substr(13);
        const WString sys = systemDir();
        // The 4 stands for the three characters of the drive root plus the terminator.
        if (sys.size() < 3 || rest.size() + 4 > size)
            return 0;
        return finish(path, size, sys.substr(0, 3) + rest) ? 1 : 0;
    }
    if (WideHasPrefixI(path, W("%SYSTEMROOT%"))) {
        PathMakeWindowsFile(path, size, ref.substr(12).c_str());
        return path[0] ? 1 : 0;
    }
    return 0;
}

// Replaces what follows the last dot, so `ext` comes without one: "a.b.c" with "rsd" gives
// "a.b.rsd". The result is built apart from both buffers, which lets `dst` and `src` be the same.
int PathSetExt(WCHAR* dst, const WCHAR* src, const WCHAR* ext, DWORD size) {
    if (!src || !src[0])
        return 0;
    int extLen = 0;
    const WCHAR* at = PathFindExtension(src, &extLen);
    WString out(src, static_cast<size_t>(at - src));
    out += ext;
    return finish(dst, size, out) ? 1 : 0;
}

int PathSetExtDefault(WCHAR* dst, const WCHAR* src, DWORD size) {
    return PathSetExt(dst, src, W("rsd"), size);
}

int PathSetExtQuality(WCHAR* dst, const WCHAR* src, DWORD size) {
    return PathSetExt(dst, src, W("rsq"), size);
}

// Only a backslash separates here. A path without one is returned whole, and one that ends in a
// backslash gives an empty string.
const WCHAR* PathFindFileName(const WCHAR* path) {
    const WCHAR* name = path;
    for (const WCHAR* p = path; *p; ++p)
        if (*p == W('\\'))
            name = p + 1;
    return name;
}

// Points behind the last dot of the file name. Dots in folder names do not count. Without a dot it
// returns the start of the name with length 0, which is how callers tell "no extension" from
// "name.", where the pointer lies behind the dot.
const WCHAR* PathFindExtension(const WCHAR* path, int* length) {
    const WCHAR* name = PathFindFileName(path);
    const WCHAR* dot = nullptr;
    for (const WCHAR* p = name; *p; ++p)
        if (*p == W('.'))
            dot = p;
    if (!dot) {
        *length = 0;
        return name;
    }
    *length = lstrlenW(dot + 1);
    return dot + 1;
}

// The base ends at the first dot, while PathFindExtension looks for the last: "a.b.txt" has base
// length 1 and extension "txt". A path without a file name gives the path itself and length 0.
const WCHAR* PathGetBaseNameLength(const WCHAR* path, int* length) {
    const WCHAR* name = PathFindFileName(path);
    if (!name[0]) {
        *length = 0;
        return path;
    }
    int n = 0;
    while (name[n] && name[n] != W('.'))
        ++n;
    *length = n;
    return name;
}

// Wants a base, a dot and one to three characters after the last dot: "abc.rsd" passes, while
// ".rsd" (base 0), "abc" (no dot) and "abc.data" (four) fail.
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
    if (path[0] == W('\\') && path[1] == W('\\'))
        return 1;
    return WideIsFullDrivePath(path) ? 1 : 0;
}

// Tests by opening the file for reading, so one that the caller may not read, or that another
// process holds open for writing, counts as missing, and so does a folder.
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
    // DeleteFileW refuses a read-only file, so the attribute is cleared first; a missing file
    // already fails here.
    if (!SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL))
        return 0;
    return DeleteFileW(path) ? 1 : 0;
}

// CopyFileW carries the source's attributes over, read-only included. Resetting them lets a later
// refresh overwrite the target. The result is 1 only when the copy and both attribute changes
// succeed.
int PathCopyFile(const WCHAR* existing, const WCHAR* target, BOOL failIfExists) {
    return WriteNoted(CopyFileW(existing, target, failIfExists)) &&
                   SetFileAttributesW(target, FILE_ATTRIBUTE_NORMAL) &&
                   SetFileAttributesW(target, FILE_ATTRIBUTE_ARCHIVE)
               ? 1
               : 0;
}

// Mode 0 asks for equal write times; any other mode asks that `second` be at least as new as
// `first`. A file that cannot be opened gives 0, which refresh takes as out of date.
int PathCompareFileTimes(const WCHAR* first, const WCHAR* second, int mode) {
    auto lastWrite = [](const WCHAR* path, ULONGLONG* out) {
        // Access 0 is enough to read the times and asks for no right to the content.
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
int refresh(const WString& source, const WString& target, int mode, int timeMode) {
    // Source and target may turn out to be the same file, and copying a file onto itself would
    // fail.
    if (lstrcmpiW(source.c_str(), target.c_str()) == 0)
        return 1;
    if (!PathFileExists(source.c_str()))
        return 0;
    const bool targetExists = PathFileExists(target.c_str()) != 0;
    // In mode 1 the presence of the target settles it, however old it is; other modes go on to
    // compare the write times.
    if (mode == 1)
        return targetExists ? 1 : PathCopyFile(source.c_str(), target.c_str(), FALSE);
    if (PathCompareFileTimes(source.c_str(), target.c_str(), timeMode))
        return 1;
    // A read-only target would make CopyFileW fail.
    if (targetExists)
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    return PathCopyFile(source.c_str(), target.c_str(), FALSE);
}

// Names are appended to this folder directly, so PathGetDriverDir has to supply the trailing
// backslash.
WString driverFolder(SettingsContext* ctx) {
    return WString(PathGetDriverDir(ctx));
}
} // namespace

// Copies under `name` from `sourceName`, or from the same name when that is null. Time mode 1
// leaves a newer file in the system directory alone.
int PathCopyDriverFileToSystemDir(const WCHAR* name, const WCHAR* sourceName, int mode,
                                  SettingsContext* ctx) {
    const WString dir = driverFolder(ctx);
    const WString sys = systemDir();
    if (dir.empty() || sys.empty())
        return 0;
    return refresh(dir + (sourceName ? sourceName : name), sys + W("\\") + name, mode, 1);
}

// A target that is not a drive path is taken as a bare name for the system directory; `timeMode`
// has no effect there, as that route uses 1.
int PathCopyDriverFile(const WCHAR* target, const WCHAR* sourceName, int mode, SettingsContext* ctx,
                       int timeMode) {
    if (!WideIsDrivePath(target))
        return PathCopyDriverFileToSystemDir(target, sourceName, mode, ctx);
    const WString dir = driverFolder(ctx);
    if (dir.empty())
        return 0;
    return refresh(dir + (sourceName ? sourceName : PathFindFileName(target)), target, mode,
                   timeMode);
}

// Time mode 0 demands equal write times, so a target newer than the driver's file is replaced too.
int PathRefreshDriverFile(const WCHAR* target, const WCHAR* sourceName, int mode,
                          SettingsContext* ctx) {
    return PathCopyDriverFile(target, sourceName, mode, ctx, 0);
}

namespace {

// Room a folder named by printer data must leave for the names built on it.
constexpr int kFolderReserve = 47;

bool folderExists(const WCHAR* path) {
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(path, &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return true;
}

// Canonical path of an existing folder with "\_qorv" appended; false when it is neither a
// plain drive path nor a share of the printer's own server, escapes with "..", is too long or
// does not exist.
bool finishFolder(WCHAR* dir, HANDLE printer, const PRINTER_INFO_2W* info) {
    if (lstrlenW(dir) >= MAX_PATH - kFolderReserve)
        return false;
    void* queried = nullptr;
    // The server's name matters only for a UNC path, so a drive path saves the printer query.
    if (!info && dir[0] == W('\\')) {
        queried = EnvGetPrinterInfo(printer, 2);
        info = static_cast<const PRINTER_INFO_2W*>(queried);
    }
    const bool canonical = PathCanonicalFolder(dir, MAX_PATH, info ? info->pServerName : nullptr);
    // Freed only now, because `pServerName` points into the queried block.
    EnvFree(queried);
    if (!canonical || !folderExists(dir))
        return false;
    const int len = lstrlenW(dir);
    if (len > 0 && dir[len - 1] != W('\\') && !WideAppend(dir, MAX_PATH, W("\\")))
        return false;
    return WideAppend(dir, MAX_PATH, kLeaf) != FALSE;
}

} // namespace

// Returns 1 for a usable folder, 0 when the value is missing or unusable and -1 when the per-user
// folder cannot be found, so compare with 1 instead of testing for non-zero. `dst` may be null for
// a mere check; the result speaks of the folder, not of the copy.
int PathGetDirFromPrinterDataEx(HANDLE printer, const WCHAR* valueName, WCHAR* dst, DWORD size,
                                const PRINTER_INFO_2W* info) {
    // One element more than the read may fill, zeroed, so the value stays terminated.
    WCHAR raw[MAX_PATH + 1] = {};
    WCHAR dir[MAX_PATH] = {};
    if (!StoreGetPrinterData(printer, raw, MAX_PATH * sizeof(WCHAR), valueName) || !raw[0])
        return 0;
    if (WideHasPrefixI(raw, W("%USERPROFILE%"))) {
        // The printer's per-user folder stands for the whole value; it already ends in _qorv.
        const int got = info ? PathGetUserDirForPrinterEx(dir, MAX_PATH, printer, info)
                             : PathGetUserDirForPrinter(dir, MAX_PATH, printer);
        if (!got)
            return -1;
        if (lstrlenW(dir) >= MAX_PATH - kUserFolderReserve)
            return 0;
    } else {
        if (WideHasPrefixI(raw, W("%SYSTEMROOT%"))) {
            if (!GetWindowsDirectoryW(dir, MAX_PATH))
                return 0;
            // The rest of the value follows the Windows directory as it stands:
            // "%SYSTEMROOT%\spool" becomes "C:\Windows\spool", and finishFolder makes it
            // "C:\Windows\spool\_qorv". The folder before "\_qorv" must exist; the extended one is
            // not checked.
            if (!WideAppend(dir, MAX_PATH, raw + lstrlenW(W("%SYSTEMROOT%"))))
                return 0;
        } else if (!WideCopy(dir, MAX_PATH, raw)) {
            return 0;
        }
        if (!finishFolder(dir, printer, info))
            return 0;
    }
    if (dst && static_cast<DWORD>(lstrlenW(dir)) < size)
        WideCopy(dst, size, dir);
    return 1;
}

int PathGetDirFromPrinterData(HANDLE printer, const WCHAR* valueName, WCHAR* dst, DWORD size) {
    return PathGetDirFromPrinterDataEx(printer, valueName, dst, size, nullptr);
}

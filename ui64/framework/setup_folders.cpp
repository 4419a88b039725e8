/*
 * Creates the printer's shared folder and sets its owner and rights, copies files that are out of
 * step, deletes the driver's files from a folder, and runs the programs the model INI names. Owner
 * and DACL are built in stack buffers and reach the folder through one helper that refuses reparse
 * points. Deletion checks the place of the top folder once, then walks down and picks files by
 * name. The INI's programs run one after another from the driver folder, each wait limited by a
 * timeout held in one atomic.
 */
#include "ui64/framework/setup_folders.h"

#include "ui64/framework/device_query.h"

#include "ui64/framework/identity.h"

#include "common/base/store_writes.h"
#include "common/base/wide_path.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/process_services.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"

#include "win/winsec.h"

#include <initializer_list>
#include <atomic>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Equal to FILE_ALL_ACCESS. kModify is this value less WRITE_DAC (0x40000), WRITE_OWNER (0x80000)
// and FILE_DELETE_CHILD (0x40).
constexpr DWORD kFullControl = 0x001F01FF;
// Read, write, execute and delete; neither WRITE_DAC nor WRITE_OWNER.
constexpr DWORD kModify = 0x001301BF;
// Files take the entry through the object flag and subfolders through the container flag; with one
// missing, that kind would get no entry.
constexpr BYTE kInherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
constexpr DWORD kDefaultExpandTimeout = 120000;

// Read once as each wait begins, so a new value counts from the next program on, not for one
// already running.
std::atomic<DWORD> expandTimeout{kDefaultExpandTimeout};

bool IsReparsePoint(const WCHAR* path) {
    const DWORD attributes = GetFileAttributesW(path);
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would
    // pass for a reparse point.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool IsFolder(const WCHAR* path) {
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A SID of the NT authority with up to two sub-authorities, in a buffer of its own.
struct NtSid {
    // The binary SID layout: revision, sub-authority count, six authority bytes with the highest
    // first, then four bytes for each sub-authority. Two of them fill 8 + 2 * 4 = 16 bytes.
    BYTE bytes[16] = {};
    NtSid(DWORD first, DWORD second, BYTE count) {
        bytes[0] = SID_REVISION;
        bytes[1] = count;
        bytes[7] = 5; // SECURITY_NT_AUTHORITY
        std::memcpy(bytes + 8, &first, 4);
        // With a count of 1 these bytes are filled but do not belong to the SID.
        std::memcpy(bytes + 12, &second, 4);
    }
    // Points into this object, which must outlive each ACL call or descriptor that uses the
    // pointer.
    PSID sid() { return bytes; }
};

// The argument "what" picks the part of sd that is written, so a descriptor holding just an owner
// or just a DACL is enough.
bool ApplyToFolder(const WCHAR* folder, SECURITY_INFORMATION what, SECURITY_DESCRIPTOR* sd) {
    if (!folder || !folder[0] || IsReparsePoint(folder))
        return false;
    return WriteNoted(SetFileSecurityW(folder, what, sd)) != FALSE;
}

// The driver's own files in a shared folder, by name.
bool IsDriverFileName(WStringView name) {
    // Folds ASCII letters alone, so the result does not hang on the user's locale.
    auto lower = [](WStringView text) {
        WString out(text);
        for (WCHAR& c : out)
            if (c >= W('A') && c <= W('Z'))
                c = static_cast<WCHAR>(c - W('A') + W('a'));
        return out;
    };
    const WString n = lower(name);
    for (WStringView whole : {W("qorvdrv.ini"), W("qorvuser.ini"), W("qorvbidi.ini"),
                              W("qorvapi.ini"), W("tolvadb.ini"), W("qorvdefs.txt")})
        if (n == whole)
            return true;
    // The last dot decides: "A.RSD" gives "rsd" and matches, while "a.rsd.bak" gives "bak" and is
    // kept.
    const size_t dot = n.rfind(W('.'));
    if (dot == WString::npos)
        return false;
    const WStringView ext = WStringView(n).substr(dot + 1);
    return ext == W("rsr") || ext == W("rsd") || ext == W("rsq") || ext == W("rst") ||
           ext == W("rsb");
}

// The system drive's root ("C:\"), from the system folder.
bool SystemDriveRoot(WCHAR* root, DWORD size) {
    WCHAR system[kPathChars] = {};
    // A failed call returns 0 and so ends here as well; the size of 4 is "C:\" with its
    // terminator.
    if (GetSystemDirectoryW(system, kPathChars) < 3 || size < 4)
        return false;
    root[0] = system[0];
    root[1] = W(':');
    root[2] = W('\\');
    root[3] = 0;
    return true;
}

// The folder, made canonical, lies inside the system drive (never the root itself).
bool InsideSystemDrive(const WCHAR* folder) {
    WCHAR canonical[kPathChars] = {};
    WCHAR root[8] = {};
    if (!WideCopy(canonical, kPathChars, folder) || !SystemDriveRoot(root, 8) ||
        !PathCanonicalFolder(canonical, kPathChars, nullptr))
        return false;
    // The prefix alone would also accept the root. "C:\_qorv" has 8 characters against 3 and
    // passes; "C:\" has 3 against 3 and does not.
    return WideHasPrefixI(canonical, root) && WideLength(canonical) > WideLength(root);
}

// Depths 0 to 16 are searched and deeper folders are left as they are. A result of 1 says that the
// folder could be listed, not that each file went.
int DeleteTreeInside(const WCHAR* folder, int depth) {
    if (depth > 16 || IsReparsePoint(folder))
        return 0;
    WString pattern = WString(folder) + W("\\*.*");
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        const WStringView name(found.cFileName);
        // Following these two entries would walk the same folder again or climb to its parent.
        if (name == W(".") || name == W(".."))
            continue;
        const WString path = WString(folder) + W("\\") + WString(name);
        // Tested before the directory bit, because a link to a folder carries both bits; it is
        // neither entered nor removed.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            DeleteTreeInside(path.c_str(), depth + 1);
            RemoveDirectoryW(path.c_str()); // only an emptied folder goes
        } else if (IsDriverFileName(name)) {
            DeleteFileW(path.c_str());
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return 1;
}

void RunProgram(const WCHAR* program, const WCHAR* folder) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write to its command line, so this has to be a writable buffer and not a
    // literal. The program itself is named by the first argument.
    WCHAR commandLine[1] = {};
    if (!CreateProcessW(program, commandLine, nullptr, nullptr, FALSE, 0, nullptr, folder, &startup,
                        &process))
        return;
    // A program that has not ended in time is terminated, so that one hanging program cannot hold
    // up the set-up for good.
    if (WaitForSingleObject(process.hProcess, expandTimeout.load()) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

void RunExpandGroup(const WCHAR* ini, const WCHAR* countKey, const WCHAR* nameFormat,
                    const WCHAR* driverDir, const WCHAR* folder) {
    const int count = static_cast<int>(GetPrivateProfileIntW(W("Expand File"), countKey, 0, ini));
    // A negative count runs nothing, and a huge one stops after 65534 keys.
    for (int i = 1; i <= count && i < 0xFFFF; ++i) {
        WCHAR key[64] = {};
        wsprintfW(key, nameFormat, i);
        WCHAR name[kPathChars] = {};
        GetPrivateProfileStringW(W("Expand File"), key, W(""), name, kPathChars, ini);
        // A gap or a refused name skips that number only; the later keys are still read.
        if (!name[0] || !PathIsPlainFileName(name))
            continue;
        WCHAR program[kPathChars] = {};
        // The name is appended without a separator, so driverDir has to end in a backslash.
        if (!WideCopy(program, kPathChars, driverDir) || !WideAppend(program, kPathChars, name) ||
            !PathFileExists(program))
            continue;
        ClientIdentity client;
        RunProgram(program, folder);
    }
}

} // namespace

int PathIsPlainFileName(const WCHAR* name) {
    if (!name || !name[0])
        return 0;
    const WStringView text(name);
    if (text == W(".") || text == W("..") || text.size() >= kPathChars)
        return 0;
    // Separators, colons and spaces fall outside the set, so a name cannot lead to another folder:
    // "a.exe" passes, "..\a.exe" stops at the backslash.
    for (WCHAR c : text) {
        const bool ok = (c >= W('a') && c <= W('z')) || (c >= W('A') && c <= W('Z')) ||
                        (c >= W('0') && c <= W('9')) || c == W('.') || c == W('_') || c == W('-');
        if (!ok)
            return 0;
    }
    return 1;
}

int PathCreateFolder(const WCHAR* path) {
    if (!path || !path[0])
        return 0;
    if (IsFolder(path))
        return 1;
    // Trailing backslashes go first, otherwise the loop below would take the whole folder for one
    // of its own parents.
    WString text(path);
    while (!text.empty() && text.back() == W('\\'))
        text.pop_back();
    // A folder made, or there already (made meanwhile); a failure is noted.
    auto make = [](const WString& folder) {
        if (CreateDirectoryW(folder.c_str(), nullptr))
            return true;
        // Read before IsFolder, whose attribute query may replace the last error; it is set again
        // below for the caller.
        const DWORD error = GetLastError();
        if (IsFolder(folder.c_str()))
            return true;
        WriteNoteFailure(error);
        SetLastError(error);
        return false;
    };
    // Parents first, from the drive on.
    for (size_t at = text.find(W('\\'), 3); at != WString::npos; at = text.find(W('\\'), at + 1)) {
        // The search starts behind "C:\". For "C:\a\b\c" it makes "C:\a" and "C:\a\b", and the
        // last call makes the whole path. The first parent that fails ends it with 0.
        const WString parent = text.substr(0, at);
        if (!IsFolder(parent.c_str()) && !make(parent))
            return 0;
    }
    return make(text) ? 1 : 0;
}

// Null and missing paths also give 1; the other attribute bits are kept.
int PathClearReadOnly(const WCHAR* path) {
    const DWORD attributes = path ? GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
    return 1;
}

int PathSyncFileCopy(const WCHAR* target, const WCHAR* source, int mode) {
    if (!WideIsDrivePath(target) || !WideIsDrivePath(source))
        return 0;
    // Without this, a file given as its own source would reach the time comparison and yield 0
    // instead of 1 in the modes other than 1.
    if (lstrcmpiW(target, source) == 0)
        return 1;
    // Checked before the target is touched, so a missing source leaves an existing target in
    // place.
    if (!PathFileExists(source))
        return 0;
    const bool targetExists = PathFileExists(target) != 0;
    if (mode == 1) {
        if (targetExists)
            return 1;
    } else if (targetExists) {
        if (PathCompareFileTimes(source, target, 0))
            return 0;
        PathDeleteFile(target);
    }
    return PathCopyFile(source, target, FALSE);
}

int PathGrantSharedAccess(const WCHAR* folder) {
    // The three SIDs are S-1-5-18, S-1-5-32-544 and S-1-5-11.
    NtSid system(SECURITY_LOCAL_SYSTEM_RID, 0, 1);
    NtSid admins(SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 2);
    NtSid users(SECURITY_AUTHENTICATED_USER_RID, 0, 1);
    // Room to spare: the 8-byte ACL header and entries of 20, 24 and 20 bytes take 72 bytes. A
    // longer list of entries has to stay within 256.
    alignas(8) BYTE aclBytes[256] = {};
    auto* acl = reinterpret_cast<ACL*>(aclBytes);
    if (!InitializeAcl(acl, sizeof(aclBytes), ACL_REVISION) ||
        !AddAccessAllowedAceEx(acl, ACL_REVISION, kInherit, kFullControl, system.sid()) ||
        !AddAccessAllowedAceEx(acl, ACL_REVISION, kInherit, kFullControl, admins.sid()) ||
        !AddAccessAllowedAceEx(acl, ACL_REVISION, kInherit, kModify, users.sid()))
        return 0;
    // The descriptor holds a pointer to the ACL rather than a copy, so aclBytes must live until
    // the folder has been written.
    SECURITY_DESCRIPTOR sd{};
    if (!InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE))
        return 0;
    return ApplyToFolder(folder, DACL_SECURITY_INFORMATION, &sd) ? 1 : 0;
}

int PathSetAdminOwner(const WCHAR* folder) {
    NtSid admins(SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 2);
    SECURITY_DESCRIPTOR sd{};
    if (!InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorOwner(&sd, admins.sid(), FALSE))
        return 0;
    return ApplyToFolder(folder, OWNER_SECURITY_INFORMATION, &sd) ? 1 : 0;
}

int SetupCreateSharedFolder(HANDLE printer) {
    WCHAR folder[kPathChars] = {};
    if (!PathGetSharedDirForPrinter(folder, kPathChars, printer) || !folder[0])
        return 0;
    const int created = PathCreateFolder(folder);
    // An existing reparse point still counts as created, but its attributes, owner and rights stay
    // as they are.
    if (created && !IsReparsePoint(folder)) {
        SetFileAttributesW(folder, FILE_ATTRIBUTE_HIDDEN);
        PathSetAdminOwner(folder);
        PathGrantSharedAccess(folder);
    }
    return created;
}

int SetupSecureFolders(SettingsContext* ctx) {
    if (!ctx)
        return 0;
    if (!EnvIsNt5OrLater())
        return BidiCreateIniFile(ctx);
    WCHAR folder[kPathChars] = {};
    if (!PathGetSharedDir(folder, kPathChars, ctx) || !folder[0])
        return 0;
    PathSetAdminOwner(folder);
    // The result is that of the DACL alone; the folder is not created here.
    return PathGrantSharedAccess(folder);
}

int PathDeleteTree(const WCHAR* folder) {
    if (!folder || !folder[0] || !InsideSystemDrive(folder))
        return 0;
    // One check of the top folder is enough, since the walk does not enter reparse points and so
    // stays below it.
    return DeleteTreeInside(folder, 0);
}

int SetupRemoveDefaultSharedFolder() {
    WCHAR folder[kPathChars] = {};
    if (!SystemDriveRoot(folder, kPathChars) || !WideAppend(folder, kPathChars, W("_qorv")))
        return 0;
    if (!PathDeleteTree(folder))
        return 0;
    // RemoveDirectoryW refuses a folder that still holds something, so a file that is not the
    // driver's keeps the folder and gives 0.
    return RemoveDirectoryW(folder) ? 1 : 0;
}

void SetupRunExpandFiles(SettingsContext* ctx) {
    const WCHAR* ini = ctx ? PathGetModelIni(ctx) : nullptr;
    if (!ini || !ini[0])
        return;
    const int system =
        static_cast<int>(GetPrivateProfileIntW(W("Expand File"), W("SystemDirfiles"), 0, ini));
    const int driver =
        static_cast<int>(GetPrivateProfileIntW(W("Expand File"), W("DriverDirfiles"), 0, ini));
    if (system == 0 && driver == 0)
        return;
    WCHAR driverDir[kPathChars] = {};
    if (!WideCopy(driverDir, kPathChars, PathGetDriverDir(ctx)) || !driverDir[0])
        return;
    // Both groups take their programs from the driver folder; only the working folder differs.
    if (system > 0) {
        WCHAR systemDir[kPathChars] = {};
        GetSystemDirectoryW(systemDir, kPathChars);
        RunExpandGroup(ini, W("SystemDirfiles"), W("SystemDir%d"), driverDir, systemDir);
    }
    if (driver > 0)
        RunExpandGroup(ini, W("DriverDirfiles"), W("DriverDir%d"), driverDir, driverDir);
}

void SetupSetExpandFileTimeout(DWORD milliseconds) {
    expandTimeout.store(milliseconds);
}

// The shell and COM libraries are bound by name, so the library loads where they are missing.
int PathGetLocalLowFolder(WCHAR* buffer, DWORD size) {
    if (!buffer)
        return 0;
    using KnownFolderPath = HRESULT(WINAPI*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
    using TaskMemFree = void(WINAPI*)(LPVOID);
    HMODULE shell = LoadLibraryW(W("shell32.dll"));
    HMODULE com = LoadLibraryW(W("ole32.dll"));
    auto knownFolderPath = shell ? reinterpret_cast<KnownFolderPath>(reinterpret_cast<void*>(
                                       GetProcAddress(shell, "SHGetKnownFolderPath")))
                                 : nullptr;
    auto taskMemFree = com ? reinterpret_cast<TaskMemFree>(
                                 reinterpret_cast<void*>(GetProcAddress(com, "CoTaskMemFree")))
                           : nullptr;
    int ok = 0;
    // Both functions are needed before the path is asked for, as the string could not be released
    // without the second.
    if (knownFolderPath && taskMemFree) {
        PWSTR path = nullptr;
        // Strictly less leaves room for the terminator: a path of 40 characters needs a size of at
        // least 41.
        if (knownFolderPath(FOLDERID_LocalAppDataLow, 0, nullptr, &path) == 0 && path &&
            WideLength(path) < size) {
            WideCopy(buffer, size, path);
            ok = 1;
        }
        // Freed even when it did not fit, and before ole32 is let go, because the function called
        // here lives in it.
        if (path)
            taskMemFree(path);
    }
    if (com)
        FreeLibrary(com);
    if (shell)
        FreeLibrary(shell);
    return ok;
}

// Files on Windows paths inside the machine root: handles, sharing between the handles of
// this process, times, attributes and the folder queries.
#include "file_security.h"
#include "files_internal.h"
#include "handles.h"
#include "plat_paths.h"
#include "plat_util.h"

#include "win/winfile.h"
#include "win/winsec.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Open files of this process, for the sharing checks of CreateFileW and DeleteFileW.
struct OpenEntry {
    // Access mask exactly as passed to CreateFileW; generic bits are not mapped, so the wants...
    // tests look for both generic and specific bits.
    DWORD access;
    // FILE_SHARE_ bits this handle grants to the others that are open on the same file.
    DWORD share;
};
// Guards openFiles. An open holds it from the sharing check until its own entry is added;
// otherwise two threads could both pass the check and end up with conflicting handles.
std::mutex shareMutex;
// Keyed by device and inode, so two names of one file meet in the same list. The pointer is the
// owning FileObject and serves only to find its entry again on close. A file with no open handle
// has no key.
std::map<std::pair<uint64_t, uint64_t>, std::vector<std::pair<const void*, OpenEntry>>> openFiles;

bool wantsRead(DWORD access) {
    return (access & (GENERIC_READ | GENERIC_ALL | 0x1u /*FILE_READ_DATA*/)) != 0;
}
bool wantsWrite(DWORD access) {
    // Appending counts as writing, for sharing as well as for the checks in WriteFile and
    // SetEndOfFile.
    return (access & (GENERIC_WRITE | GENERIC_ALL | 0x2u /*FILE_WRITE_DATA*/ |
                      0x4u /*FILE_APPEND_DATA*/)) != 0;
}
// Looks at the entry itself without following it; an entry that cannot be read counts as no link.
bool isLink(const std::string& host) {
    struct stat st {};
    return PlatStatBeneath(host, &st, false) && S_ISLNK(st.st_mode);
}
bool wantsDelete(DWORD access) {
    return (access & 0x00010000u /*DELETE*/) != 0;
}

// Sharing has to hold both ways: the held handle must grant what is asked, and the new one must
// grant what the held one already does. A file held with GENERIC_READ and FILE_SHARE_READ refuses
// an open for GENERIC_WRITE whatever that open shares, because the holder did not grant
// FILE_SHARE_WRITE.
bool sharingAllows(const OpenEntry& held, const OpenEntry& asked) {
    // A handle without data access (times and attributes only) neither needs nor denies sharing.
    auto dataAccess = [](DWORD access) {
        return wantsRead(access) || wantsWrite(access) || wantsDelete(access);
    };
    if (!dataAccess(held.access) || !dataAccess(asked.access))
        return true;
    if (wantsRead(asked.access) && !(held.share & FILE_SHARE_READ))
        return false;
    if (wantsWrite(asked.access) && !(held.share & FILE_SHARE_WRITE))
        return false;
    if (wantsDelete(asked.access) && !(held.share & FILE_SHARE_DELETE))
        return false;
    // From here the roles are swapped: an open that grants too little fails against handles that
    // are already there.
    if (wantsRead(held.access) && !(asked.share & FILE_SHARE_READ))
        return false;
    if (wantsWrite(held.access) && !(asked.share & FILE_SHARE_WRITE))
        return false;
    if (wantsDelete(held.access) && !(asked.share & FILE_SHARE_DELETE))
        return false;
    return true;
}

// The object behind a file handle. It owns the descriptor and its entry in openFiles, and gives
// both up when the last shared_ptr goes, which may be after the handle is closed if a call is
// still using it.
struct FileObject : PlatObject {
    int fd = -1;
    // Decides what calls on the handle may do. The descriptor can allow more: a CREATE_ALWAYS open
    // for GENERIC_READ alone gets O_RDWR, yet WriteFile must still refuse.
    DWORD access = 0;
    std::pair<uint64_t, uint64_t> id;
    // Set only after the entry's id is known. While it is false the destructor leaves shareMutex
    // alone, which lets a refused open drop its object.
    bool registered = false;
    ~FileObject() override {
        // The entry goes before the descriptor is closed: as long as the descriptor is open the
        // host cannot give the inode number to another file, so the key cannot come to mean a
        // different one.
        if (registered) {
            std::lock_guard<std::mutex> lock(shareMutex);
            auto& list = openFiles[id];
            std::erase_if(list, [this](const auto& e) { return e.first == this; });
            // Dropping the empty list keeps the map from growing with each file ever opened, and
            // undoes the key that operator[] may have made.
            if (list.empty())
                openFiles.erase(id);
        }
        if (fd >= 0)
            ::close(fd);
    }
};

// Callers keep the returned shared_ptr for the whole call, so the descriptor stays open under them
// even if another thread closes the handle meanwhile. A wrong handle gives null with the last
// error set.
std::shared_ptr<FileObject> fileOf(HANDLE h) {
    auto f = PlatHandleGet<FileObject>(h);
    if (!f)
        SetLastError(ERROR_INVALID_HANDLE);
    return f;
}

// Moves bytes between a file handle and memory, as far as the handle's access allows.
BOOL transfer(HANDLE file, char* buffer, DWORD count, LPDWORD moved, bool write) {
    auto f = fileOf(file);
    // The count is cleared before any check, so a refused call reports zero bytes rather than the
    // caller's old value.
    if (moved)
        *moved = 0;
    if (!f)
        return FALSE;
    if (!(write ? wantsWrite(f->access) : wantsRead(f->access))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A null buffer passes when the count is zero; the loop then does not run and the call
    // succeeds.
    if (!buffer && count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD done = 0;
    // The host may move fewer bytes than asked, so the loop goes on until the count is reached,
    // the file ends or an error comes. A signal that interrupts the call just repeats it.
    while (done < count) {
        ssize_t r = write ? ::write(f->fd, buffer + done, count - done)
                          : ::read(f->fd, buffer + done, count - done);
        if (r < 0 && errno == EINTR)
            continue;
        // A write that moves nothing counts as a failure, since looping on it might not end. The
        // bytes moved before the failure are still reported.
        if (r < 0 || (write && r == 0)) {
            SetLastError(!write            ? ERROR_READ_FAULT
                         : errno == ENOSPC ? ERROR_DISK_FULL
                                           : ERROR_WRITE_FAULT);
            if (moved)
                *moved = done;
            return FALSE;
        }
        // End of file is success with a short count: reading 100 bytes where 30 are left returns
        // TRUE with 30, and the next read returns TRUE with 0.
        if (r == 0)
            break;
        done += static_cast<DWORD>(r);
    }
    if (moved)
        *moved = done;
    return TRUE;
}

// Only the owner's write bit counts, and only on regular files, so folders and links are not
// read-only here. SetFileAttributesW changes the same bit.
bool isReadOnly(const struct stat& st) {
    return S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
}

// Cuts the last component and looks at the rest, following links: for /r/c/a/b.txt it asks whether
// /r/c/a is a folder. A path without a slash has no parent.
bool parentExists(const std::string& host) {
    size_t slash = host.find_last_of('/');
    struct stat st {};
    return slash != std::string::npos && PlatStatBeneath(host.substr(0, slash), &st, true) &&
           S_ISDIR(st.st_mode);
}

// A host path for a Windows path, with the last error set when there is none.
bool mapOrFail(LPCWSTR path, std::string* host) {
    // The questions below concern the mapping that just failed, so no other mapping may come
    // between. A null or empty path is a bad parameter; any other path without a more exact reason
    // is not found.
    if (!PlatMapPath(path, host)) {
        SetLastError(PlatMapLeftRoot()      ? DWORD{ERROR_ACCESS_DENIED}
                     : PlatMapInvalidName() ? DWORD{ERROR_INVALID_NAME}
                     : path && *path        ? DWORD{ERROR_PATH_NOT_FOUND}
                                            : DWORD{ERROR_INVALID_PARAMETER});
        return false;
    }
    return true;
}

// An entry's facts, a link followed while it stays in the root; a link that leads out of it
// answers for itself.
bool statEntry(const std::string& host, struct stat* st) {
    bool link = false;
    return PlatLookBeneath(host, st, &link);
}

// Maps a path and reads its entry, with the last error set when either fails.
bool mapAndStat(LPCWSTR path, std::string* host, struct stat* st) {
    // The host path stays filled in when only the stat fails, which PlatErrorFromErrno needs to
    // tell a missing file from a missing folder.
    if (!mapOrFail(path, host))
        return false;
    if (!statEntry(*host, st)) {
        SetLastError(PlatErrorFromErrno(errno, *host));
        return false;
    }
    return true;
}

// Follows the Windows length rule: the return value excludes the terminator on success but
// includes it when the buffer is missing or too small. Ten characters need a size of 11; with size
// 10 nothing is written and 11 is returned.
UINT copyOut(const std::u16string& text, LPWSTR buffer, UINT size) {
    if (!buffer || size <= text.size())
        return static_cast<UINT>(text.size() + 1);
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
    return static_cast<UINT>(text.size());
}

FILETIME timeOf(const struct timespec& ts) {
    return PlatFileTimeFromUnixNs(static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec);
}

struct timespec specOf(const FILETIME& ft) {
    int64_t ns = PlatUnixNsFromFileTime(ft);
    struct timespec ts {};
    ts.tv_sec = ns / 1000000000;
    ts.tv_nsec = ns % 1000000000;
    // Division rounds toward zero, so a time before 1970 leaves a negative remainder, which the
    // host does not accept. For -1 ns the result goes from 0 s and -1 ns to -1 s and 999999999 ns.
    if (ts.tv_nsec < 0) {
        ts.tv_nsec += 1000000000;
        ts.tv_sec -= 1;
    }
    return ts;
}

// A link reports itself as a reparse point, as on Windows.
DWORD asLink(DWORD attributes) {
    // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it has to go when another attribute is
    // added.
    return (attributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_REPARSE_POINT;
}

// The attributes, times and size of an entry into any of the answers that carry them.
template <class Answer> void fillFacts(const struct stat& st, bool link, Answer* data) {
    data->dwFileAttributes = PlatAttributesOf(st);
    if (link)
        data->dwFileAttributes = asLink(data->dwFileAttributes);
    // The last-write time stands in for the creation time, so both are equal in every answer
    // filled here.
    data->ftCreationTime = timeOf(st.st_mtim);
    data->ftLastAccessTime = timeOf(st.st_atim);
    data->ftLastWriteTime = timeOf(st.st_mtim);
    // The size is split into two 32-bit halves: 0x100000005 bytes give high 1 and low 5. Other
    // entries leave the fields untouched, so callers must clear the answer first.
    if (S_ISREG(st.st_mode)) {
        data->nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
        data->nFileSizeLow = static_cast<DWORD>(st.st_size);
    }
}

} // namespace

// The errno comes in by value, so the stat inside parentExists cannot disturb it. Callers pass it
// right after the failing call, with the host path that call worked on.
DWORD PlatErrorFromErrno(int err, const std::string& host) {
    switch (err) {
    case EXDEV: // a link that leads out of the machine root
    case ELOOP:
        return ERROR_ACCESS_DENIED;
    case ENOENT:
        // Windows tells a missing file in an existing folder from a missing folder, while the host
        // has one error for both; a second look at the parent decides.
        return parentExists(host) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return 206; // ERROR_FILENAME_EXCED_RANGE
    case EMFILE:
    case ENFILE:
        return 4; // ERROR_TOO_MANY_OPEN_FILES
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

DWORD PlatAttributesOf(const struct stat& st) {
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    else if (isReadOnly(st))
        attributes |= FILE_ATTRIBUTE_READONLY;
    // An entry with no other attribute must answer FILE_ATTRIBUTE_NORMAL, not zero.
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

void PlatFillFindData(const std::string& host, const std::u16string& name, WIN32_FIND_DATAW* data) {
    std::memset(data, 0, sizeof *data);
    struct stat st {};
    // An entry that cannot be read, perhaps deleted since its folder was listed, still gets its
    // name, with attributes, times and size left at zero.
    if (statEntry(host, &st))
        fillFacts(st, isLink(host), data);
    // The name field holds MAX_PATH units with the terminator, so a longer name is cut to MAX_PATH
    // - 1.
    size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
    name.copy(data->cFileName, n);
    data->cFileName[n] = 0;
}

// Serves delete and rename, which have no handle of their own to compare: each open handle on the
// file must have granted FILE_SHARE_DELETE. A file that cannot be found or is not open here raises
// no objection, and the caller's own operation then gives the error.
bool PlatSharingAllowsDelete(const std::string& host) {
    struct stat st {};
    if (!PlatStatBeneath(host, &st, true))
        return true;
    std::lock_guard<std::mutex> lock(shareMutex);
    auto it = openFiles.find({st.st_dev, st.st_ino});
    if (it == openFiles.end())
        return true;
    for (const auto& e : it->second)
        if (!(e.second.share & FILE_SHARE_DELETE))
            return false;
    return true;
}

// Lends the descriptor without giving it away: it belongs to the handle's object and must not be
// closed by the caller. Unlike fileOf, a wrong handle gives -1 without setting the last error.
int PlatFileDescriptor(HANDLE file, DWORD* access) {
    auto f = PlatHandleGet<FileObject>(file);
    if (!f)
        return -1;
    if (access)
        *access = f->access;
    return f->fd;
}

extern "C" {

namespace {
// The usual open of an existing regular file that leaves it as it is (OPEN_EXISTING, or
// OPEN_ALWAYS of a file that is there), in an open and one stat of its descriptor: the handle
// when sharing allows it, else INVALID_HANDLE_VALUE with nothing changed (the caller then takes
// the whole way, which gives every refusal its error). A write open is never one of a link (a
// module the install linked in) or of a read-only file.
HANDLE openExisting(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, DWORD disposition) {
    std::string host;
    if (!PlatMapPathKept(fileName, &host))
        return INVALID_HANDLE_VALUE;
    const bool write = wantsWrite(desiredAccess);
    // A write open refuses a link through O_NOFOLLOW, while a read follows it.
    const int flags =
        write ? (wantsRead(desiredAccess) ? O_RDWR : O_WRONLY) | O_NOFOLLOW : O_RDONLY;
    // The rights are asked before the file is touched; a refusal takes the whole way to its
    // error.
    if (!PlatFileAllowed(host, false, PlatFileRightsOf(desiredAccess)))
        return INVALID_HANDLE_VALUE;
    auto file = std::make_shared<FileObject>();
    file->access = desiredAccess;
    const OpenEntry asked{desiredAccess, shareMode};
    {
        // Held across open, check and registration. Opening before the sharing check changes
        // nothing in the file, because the flags carry neither O_CREAT nor O_TRUNC.
        std::lock_guard<std::mutex> lock(shareMutex);
        const int fd = PlatOpenBeneath(host, flags | O_CLOEXEC);
        if (fd < 0)
            return INVALID_HANDLE_VALUE;
        struct stat st {};
        // Folders fail the regular-file test and go the whole way, where
        // FILE_FLAG_BACKUP_SEMANTICS is considered.
        bool usable = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !(write && isReadOnly(st));
        const std::pair<uint64_t, uint64_t> id{st.st_dev, st.st_ino};
        if (usable) {
            auto it = openFiles.find(id);
            if (it != openFiles.end())
                for (const auto& e : it->second)
                    usable = usable && sharingAllows(e.second, asked);
        }
        if (!usable) {
            ::close(fd);
            // The descriptor was not yet handed to the object, so closing it here is the only
            // close, and the object's destructor has nothing to undo.
            return INVALID_HANDLE_VALUE;
        }
        file->fd = fd;
        file->id = id;
        file->registered = true;
        openFiles[id].push_back({file.get(), asked});
    }
    HANDLE h = PlatHandleAdd(file);
    // OPEN_ALWAYS reports success on an existing file with ERROR_ALREADY_EXISTS, which callers use
    // to learn whether they created it.
    SetLastError(disposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}
} // namespace

HANDLE WINAPI CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                          SECURITY_ATTRIBUTES*, DWORD creationDisposition, DWORD flagsAndAttributes,
                          HANDLE) {
    // Tries the short way for common opens. A failure there has no error to report yet; the steps
    // below repeat the work and find it. Opens for attributes only go straight on.
    if ((creationDisposition == OPEN_EXISTING || creationDisposition == OPEN_ALWAYS) &&
        (wantsRead(desiredAccess) || wantsWrite(desiredAccess))) {
        HANDLE h = openExisting(fileName, desiredAccess, shareMode, creationDisposition);
        if (h != INVALID_HANDLE_VALUE)
            return h;
    }
    std::string host;
    if (!mapOrFail(fileName, &host))
        return INVALID_HANDLE_VALUE;
    if (creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    bool read = wantsRead(desiredAccess);
    bool write = wantsWrite(desiredAccess);
    struct stat st {};
    bool exists = statEntry(host, &st);
    if (exists && S_ISDIR(st.st_mode)) {
        // A folder opens only with FILE_FLAG_BACKUP_SEMANTICS, without write access, and with
        // OPEN_EXISTING or OPEN_ALWAYS; the other dispositions would create or cut it.
        if (!(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || write ||
            creationDisposition == CREATE_NEW || creationDisposition == CREATE_ALWAYS ||
            creationDisposition == TRUNCATE_EXISTING) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
    }
    switch (creationDisposition) {
    case CREATE_NEW:
        if (exists) {
            SetLastError(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        break;
    case OPEN_EXISTING:
    case TRUNCATE_EXISTING:
        if (!exists) {
            SetLastError(parentExists(host) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        if (creationDisposition == TRUNCATE_EXISTING && !write) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        break;
    default:
        break;
    }
    // CREATE_ALWAYS cuts a file even when only read access is asked, so the checks below treat
    // truncation as a write of its own.
    bool truncates = exists && (creationDisposition == CREATE_ALWAYS ||
                                creationDisposition == TRUNCATE_EXISTING);
    // A module the install linked into the root is the built file outside it: read-only here.
    if (exists && (write || truncates) && (isReadOnly(st) || isLink(host))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Comes before the rights check, so a missing folder is reported as a missing path rather than
    // as denied access.
    if (!exists && !parentExists(host)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // A new file needs the right to add one to its folder; an existing one the rights asked,
    // and writing when it is cut to nothing.
    if (exists
            ? !PlatFileAllowed(host, S_ISDIR(st.st_mode),
                               PlatFileRightsOf(desiredAccess) | (truncates ? kFileWriteData : 0))
            : !PlatFileMayCreate(host, false))
        return INVALID_HANDLE_VALUE;

    auto file = std::make_shared<FileObject>();
    file->access = desiredAccess;
    OpenEntry asked{desiredAccess, shareMode};
    {
        // Sharing is checked before the file is touched, so a refused open truncates nothing.
        std::lock_guard<std::mutex> lock(shareMutex);
        // A file that does not exist yet has no inode and so no handles to conflict with.
        if (exists) {
            auto it = openFiles.find({st.st_dev, st.st_ino});
            if (it != openFiles.end())
                for (const auto& e : it->second)
                    if (!sharingAllows(e.second, asked)) {
                        SetLastError(ERROR_SHARING_VIOLATION);
                        return INVALID_HANDLE_VALUE;
                    }
        }
        // Creating or truncating takes a writable descriptor even for a handle without write
        // access, as O_TRUNC with O_RDONLY is undefined in POSIX. GENERIC_READ with CREATE_ALWAYS
        // on an existing file thus becomes O_RDWR with O_TRUNC.
        int flags = O_CLOEXEC;
        if (exists && S_ISDIR(st.st_mode))
            flags |= O_RDONLY | O_DIRECTORY;
        else if (write || truncates || !exists)
            flags |= read ? O_RDWR : O_WRONLY;
        else
            flags |= O_RDONLY;
        // With O_EXCL the host itself refuses a CREATE_NEW if another process made the file after
        // the look above; that EEXIST becomes ERROR_FILE_EXISTS.
        if (!exists)
            flags |= O_CREAT | (creationDisposition == CREATE_NEW ? O_EXCL : 0);
        if (truncates)
            flags |= O_TRUNC;
        // A link put in place after the isLink check is refused by the open instead of being
        // written through.
        if (!(exists && S_ISDIR(st.st_mode)) && (write || truncates || !exists))
            flags |= O_NOFOLLOW;
        int mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;
        int fd = PlatOpenBeneath(host, flags, mode);
        if (fd < 0 && (flags & O_WRONLY) && !write) {
            // created only to exist: fall back to a read handle
            fd = PlatOpenBeneath(host, O_RDONLY | O_CLOEXEC);
        }
        if (fd < 0) {
            SetLastError(PlatErrorFromErrno(errno, host));
            return INVALID_HANDLE_VALUE;
        }
        if (!write && !read && (flags & O_ACCMODE) != O_RDONLY) {
            // a handle without data access keeps no write descriptor
            int ro = PlatOpenBeneath(host, O_RDONLY | O_CLOEXEC);
            if (ro >= 0) {
                ::close(fd);
                // Swapped only once the read-only descriptor is there; if the reopen fails the
                // handle keeps the first one, and transfer still refuses data access by the mask.
                fd = ro;
            }
        }
        // Read from the descriptor because st is empty for a file just created; the id must name
        // the file that was really opened.
        struct stat now {};
        ::fstat(fd, &now);
        file->fd = fd;
        file->id = {now.st_dev, now.st_ino};
        file->registered = true;
        openFiles[file->id].push_back({file.get(), asked});
    }
    HANDLE h = PlatHandleAdd(file);
    // Only a file made by this call takes the caller as owner; an existing one keeps its owner
    // even when it was truncated.
    if (!exists)
        PlatFileCreated(host);
    bool existedBefore =
        exists && (creationDisposition == OPEN_ALWAYS || creationDisposition == CREATE_ALWAYS);
    // Set last, because the calls before it may leave their own value. Success with
    // ERROR_ALREADY_EXISTS tells the caller that OPEN_ALWAYS or CREATE_ALWAYS met an existing
    // file.
    SetLastError(existedBefore ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED) {
    return transfer(file, static_cast<char*>(buffer), toRead, read, false);
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED) {
    // The cast only lets both directions share transfer; with write set the buffer is read, not
    // changed.
    return transfer(file, static_cast<char*>(const_cast<void*>(buffer)), toWrite, written, true);
}

BOOL WINAPI SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition,
                             DWORD method) {
    auto f = fileOf(file);
    if (!f)
        return FALSE;
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
    if (method > FILE_END) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Working from an absolute base lets a target before the start be refused with its own error:
    // at position 10, FILE_CURRENT with -20 gives -10 and ERROR_NEGATIVE_SEEK.
    off_t base = whence == SEEK_SET ? 0 : ::lseek(f->fd, 0, whence);
    if (base + distance.QuadPart < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return FALSE;
    }
    off_t pos = ::lseek(f->fd, base + distance.QuadPart, SEEK_SET);
    if (pos < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (newPosition)
        newPosition->QuadPart = pos;
    return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method) {
    LARGE_INTEGER d{};
    // With a high part the two halves form one signed 64-bit distance, and the low half must be
    // taken unsigned: high -1 and low -10 join to -10. Without it the 32-bit distance is
    // sign-extended.
    d.QuadPart = distanceHigh
                     ? static_cast<LONGLONG>(
                           (static_cast<uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
                           static_cast<DWORD>(distance))
                     : distance;
    LARGE_INTEGER pos{};
    if (!SetFilePointerEx(file, d, &pos, method))
        return INVALID_SET_FILE_POINTER;
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(pos.QuadPart >> 32);
    // A valid position can have the same low half as INVALID_SET_FILE_POINTER, so a cleared last
    // error is how callers tell it from failure.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(pos.QuadPart);
}

BOOL WINAPI SetEndOfFile(HANDLE file) {
    auto f = fileOf(file);
    if (!f)
        return FALSE;
    // The file ends at the current position, so callers seek first; a position past the end
    // extends it with zeros.
    off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
    if (!wantsWrite(f->access) || ::ftruncate(f->fd, pos) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
    auto f = fileOf(file);
    if (!f)
        return FALSE;
    struct stat st {};
    if (!size || ::fstat(f->fd, &st) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A folder's host size means nothing to a Windows caller and is answered as 0.
    size->QuadPart = S_ISREG(st.st_mode) ? st.st_size : 0;
    return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size))
        return INVALID_FILE_SIZE;
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(static_cast<uint64_t>(size.QuadPart) >> 32);
    // Cleared for the same reason as in SetFilePointer: a low half equal to INVALID_FILE_SIZE can
    // be a real size.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size.QuadPart);
}

BOOL WINAPI FlushFileBuffers(HANDLE file) {
    auto f = fileOf(file);
    if (!f)
        return FALSE;
    if (!wantsWrite(f->access)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    ::fsync(f->fd);
    return TRUE;
}

BOOL WINAPI GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess,
                        LPFILETIME lastWrite) {
    auto f = fileOf(file);
    if (!f)
        return FALSE;
    struct stat st {};
    if (::fstat(f->fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (creation)
        *creation = timeOf(st.st_mtim);
    if (lastAccess)
        *lastAccess = timeOf(st.st_atim);
    if (lastWrite)
        *lastWrite = timeOf(st.st_mtim);
    return TRUE;
}

BOOL WINAPI GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information) {
    auto f = fileOf(file);
    if (!f)
        return FALSE;
    struct stat st {};
    if (!information || ::fstat(f->fd, &st) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::memset(information, 0, sizeof *information);
    // No link flag here: the descriptor already stands for the file a link led to.
    fillFacts(st, false, information);
    information->dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev);
    information->nNumberOfLinks = S_ISDIR(st.st_mode) ? 1 : static_cast<DWORD>(st.st_nlink);
    // The inode serves as the file index, so two handles with equal serial number and index are on
    // the same file.
    information->nFileIndexHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_ino) >> 32);
    information->nFileIndexLow = static_cast<DWORD>(st.st_ino);
    return TRUE;
}

BOOL WINAPI SetFileTime(HANDLE file, const FILETIME*, const FILETIME* lastAccess,
                        const FILETIME* lastWrite) {
    auto f = fileOf(file);
    if (!f)
        return FALSE;
    // The host keeps no creation time to set; it is answered as the last-write time.
    struct timespec times[2];
    // UTIME_OMIT makes futimens leave that time as it is. A null pointer or an all-zero FILETIME
    // keeps it in place, so either time can be set alone.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    if (lastAccess && (lastAccess->dwLowDateTime || lastAccess->dwHighDateTime))
        times[0] = specOf(*lastAccess);
    if (lastWrite && (lastWrite->dwLowDateTime || lastWrite->dwHighDateTime))
        times[1] = specOf(*lastWrite);
    if (::futimens(f->fd, times) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI GetFileAttributesW(LPCWSTR fileName) {
    std::string host;
    struct stat st {};
    if (!mapAndStat(fileName, &host, &st))
        return INVALID_FILE_ATTRIBUTES;
    const DWORD attributes = PlatAttributesOf(st);
    // A link answers with the attributes of the file it names plus the reparse point mark.
    return isLink(host) ? asLink(attributes) : attributes;
}

BOOL WINAPI GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS level,
                                 LPVOID information) {
    if (level != GetFileExInfoStandard || !information) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A name mapped before is looked at once; one not found there is mapped afresh, which
    // also finds a name whose case changed and gives a missing one its error.
    std::string host;
    struct stat st {};
    if (!PlatMapPathKept(fileName, &host) || !PlatStatBeneath(host, &st, false)) {
        if (!mapOrFail(fileName, &host))
            return FALSE;
        if (!PlatStatBeneath(host, &st, false)) {
            SetLastError(PlatErrorFromErrno(errno, host));
            return FALSE;
        }
    }
    // A link answers for the file it names while that lies in the root (or is a module built
    // for it); one that leads out of the root answers for itself.
    const bool link = S_ISLNK(st.st_mode);
    if (link && !statEntry(host, &st)) {
        SetLastError(PlatErrorFromErrno(errno, host));
        return FALSE;
    }
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information);
    std::memset(data, 0, sizeof *data);
    fillFacts(st, link, data);
    return TRUE;
}

BOOL WINAPI SetFileAttributesW(LPCWSTR fileName, DWORD attributes) {
    std::string host;
    struct stat st {};
    if (!mapAndStat(fileName, &host, &st))
        return FALSE;
    // Attributes of a folder are accepted and ignored.
    if (S_ISDIR(st.st_mode))
        return TRUE;
    mode_t mode = st.st_mode & 07777;
    // Setting read-only clears all three write bits, 0644 to 0444; clearing it gives back only the
    // owner's, 0444 to 0644. Other attributes are not kept.
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~0222) : (mode | S_IWUSR);
    // With nothing to change the call succeeds even on a link or without the right to change
    // attributes.
    if (mode == (st.st_mode & 07777))
        return TRUE;
    if (isLink(host)) { // the change would reach the linked module's file outside the root
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!PlatFileAllowed(host, false, kFileWriteAttributes))
        return FALSE;
    if (!PlatSetModeBeneath(host, mode)) {
        SetLastError(PlatErrorFromErrno(errno, host));
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI DeleteFileW(LPCWSTR fileName) {
    std::string host;
    if (!mapOrFail(fileName, &host))
        return FALSE;
    struct stat st {};
    // The look does not follow a link, so the link itself is what gets deleted, whatever the mode
    // of the file it names.
    if (!PlatStatBeneath(host, &st, false)) {
        SetLastError(PlatErrorFromErrno(errno, host));
        return FALSE;
    }
    if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && isReadOnly(st))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!PlatFileMayDelete(host, false))
        return FALSE;
    if (!PlatSharingAllowsDelete(host)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (!PlatRemoveBeneath(host, false)) {
        SetLastError(PlatErrorFromErrno(errno, host));
        return FALSE;
    }
    // Only after the removal succeeded; a failed delete must leave the entry its descriptor.
    PlatFileSecurityRemoved(host);
    return TRUE;
}

BOOL WINAPI MoveFileExW(LPCWSTR existingFile, LPCWSTR newFile, DWORD flags) {
    std::string from, to;
    if (!mapOrFail(existingFile, &from) || !mapOrFail(newFile, &to))
        return FALSE;
    struct stat st {
    }, target{};
    if (!PlatStatBeneath(from, &st, false)) {
        SetLastError(PlatErrorFromErrno(errno, from));
        return FALSE;
    }
    if (!PlatSharingAllowsDelete(from)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    // Both names may map to one host path; the target checks and the descriptor changes are then
    // skipped, since they would act on the source itself.
    bool sameEntry = from == to;
    const bool folder = S_ISDIR(st.st_mode);
    if (!PlatFileMayDelete(from, folder))
        return FALSE;
    if (!sameEntry && PlatStatBeneath(to, &target, false)) {
        bool sameFile = target.st_ino == st.st_ino && target.st_dev == st.st_dev;
        // A folder is not replaced even with MOVEFILE_REPLACE_EXISTING.
        if (!sameFile && (!(flags & MOVEFILE_REPLACE_EXISTING) || S_ISDIR(target.st_mode))) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        if (!sameFile && isReadOnly(target)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // Replacing a file deletes it, so it takes the same right as DeleteFileW would.
        if (!sameFile && !PlatFileMayDelete(to, false))
            return FALSE;
    }
    if (!parentExists(to)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (!sameEntry && !PlatFileMayCreate(to, folder))
        return FALSE;
    if (!PlatRenameBeneath(from, to)) {
        SetLastError(PlatErrorFromErrno(errno, to));
        return FALSE;
    }
    if (!sameEntry) {
        // The replaced entry's descriptors go first; the other way round this would wipe those
        // just moved from the source.
        PlatFileSecurityRemoved(to);
        PlatFileSecurityMoved(from, to);
    }
    return TRUE;
}

BOOL WINAPI MoveFileW(LPCWSTR existingFile, LPCWSTR newFile) {
    return MoveFileExW(existingFile, newFile, 0);
}

BOOL WINAPI CreateDirectoryW(LPCWSTR pathName, SECURITY_ATTRIBUTES*) {
    std::string host;
    if (!mapOrFail(pathName, &host))
        return FALSE;
    struct stat st {};
    if (PlatStatBeneath(host, &st, false)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    // Rights are asked only when the parent is there; otherwise the failing creation below reports
    // the missing path.
    if (parentExists(host) && !PlatFileMayCreate(host, true))
        return FALSE;
    if (!PlatMakeFolderBeneath(host)) {
        // An entry that appears between the look and the creation must give ERROR_ALREADY_EXISTS,
        // where PlatErrorFromErrno would answer ERROR_FILE_EXISTS.
        SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : PlatErrorFromErrno(errno, host));
        return FALSE;
    }
    PlatFileCreated(host);
    return TRUE;
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR pathName) {
    std::string host;
    if (!mapOrFail(pathName, &host))
        return FALSE;
    std::string rootC = PlatRoot() + "/c";
    // A drive folder is the root plus a slash and one letter, two characters more than the root,
    // so the length test covers each drive letter and the root itself.
    if (host == rootC || host == PlatRoot() + "/unc" || host.size() <= PlatRoot().size() + 2) {
        SetLastError(ERROR_ACCESS_DENIED); // a drive root
        return FALSE;
    }
    struct stat st {};
    // Something that is not a folder skips the rights check, so the removal can answer
    // ERROR_DIRECTORY for it.
    if (PlatStatBeneath(host, &st, false) && S_ISDIR(st.st_mode) && !PlatFileMayDelete(host, true))
        return FALSE;
    if (!PlatRemoveBeneath(host, true)) {
        SetLastError(errno == ENOTDIR ? 267u /*ERROR_DIRECTORY*/ : PlatErrorFromErrno(errno, host));
        return FALSE;
    }
    PlatFileSecurityRemoved(host);
    return TRUE;
}

UINT WINAPI GetSystemDirectoryW(LPWSTR buffer, UINT size) {
    return copyOut(QORV_SYSTEM_DIR, buffer, size);
}
UINT WINAPI GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
    return copyOut(QORV_WINDOWS_DIR, buffer, size);
}
UINT WINAPI GetSystemWindowsDirectoryW(LPWSTR buffer, UINT size) {
    return copyOut(QORV_WINDOWS_DIR, buffer, size);
}
// The folder TMP names, else TEMP, else the user's profile, else the Windows folder (a user's
// own temporary folder, as its environment names it).
DWORD WINAPI GetTempPathW(DWORD size, LPWSTR buffer) {
    for (const char16_t* name : {u"TMP", u"TEMP", u"USERPROFILE"}) {
        WCHAR value[MAX_PATH] = {};
        const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
        // Zero means unset or empty; MAX_PATH or more is the size needed for a value that did not
        // fit. Both pass on to the next name.
        if (length == 0 || length >= MAX_PATH)
            continue;
        std::u16string dir(value, length);
        if (dir.back() != u'\\')
            dir += u'\\';
        return copyOut(dir, buffer, size);
    }
    return copyOut(QORV_WINDOWS_DIR u"\\", buffer, size);
}

// With a nonzero number only the name is built and no file is made; with zero a free number is
// searched and its empty file created. No size is passed, so the caller's buffer must hold
// MAX_PATH units.
UINT WINAPI GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefix, UINT unique, LPWSTR tempFileName) {
    if (!pathName || !tempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string dir = PlatWide(pathName);
    if (!dir.empty() && dir.back() != u'\\')
        dir += u'\\';
    std::u16string pre = PlatWide(prefix).substr(0, 3);
    auto nameFor = [&](UINT n) {
        char hex[8];
        // Sixteen bits give at most four hex digits, which fit the array. Folder C:\T, prefix abcd
        // and number 0x1A2B make C:\T\abc1A2B.tmp.
        std::snprintf(hex, sizeof hex, "%X", n & 0xFFFFu);
        return dir + pre + PlatFromUtf8(hex) + u".tmp";
    };
    UINT n = unique;
    if (unique == 0) {
        // Process id and time spread the starting points, so processes working in one folder
        // seldom try the same names.
        n = static_cast<UINT>(::getpid() ^ static_cast<UINT>(time(nullptr))) & 0xFFFFu;
        for (UINT tries = 0; tries < 0x10000; ++tries, n = (n + 1) & 0xFFFFu) {
            // Zero is skipped because returning it means failure.
            if (n == 0)
                continue;
            std::u16string name = nameFor(n);
            // CREATE_NEW tests and takes the name in one step, so two callers cannot get the same
            // one. The empty file stays after the close to keep the name taken.
            HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                PlatHandleClose(h);
                break;
            }
            // Only a taken name is worth another try; any other error ends the search with
            // CreateFileW's last error left for the caller.
            if (GetLastError() != ERROR_FILE_EXISTS)
                return 0;
        }
    }
    std::u16string name = nameFor(n);
    if (name.size() >= MAX_PATH) {
        SetLastError(206);
        return 0;
    }
    name.copy(tempFileName, name.size());
    tempFileName[name.size()] = 0;
    return n;
}
}

// CopyFileW, directory searches, file mappings and the old-style _lopen family.
#include "file_security.h"
#include "files_internal.h"
#include "handles.h"
#include "plat_paths.h"
#include "plat_util.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Serves Win32 file calls with POSIX ones: a copy that swaps in a finished temporary file, folder
// searches answered from a list taken up front, file mappings over mmap, and int-handle calls that
// forward to the ordinary file functions. Searches and mappings are objects behind handles, each
// made by one call and used by the next ones. Views are kept apart from them: MapViewOfFile
// records base address and length in one table under a mutex, and UnmapViewOfFile looks the length
// up there, because munmap needs it and the caller passes only the address.
bool mapOrFail(LPCWSTR path, std::string* host) {
    if (!PlatMapPath(path, host)) {
        // Leaving the root is tested first and reported as denied; other paths that cannot be
        // mapped give path-not-found, and a null or empty one invalid-parameter.
        SetLastError(PlatMapLeftRoot() ? ERROR_ACCESS_DENIED
                     : path && *path   ? ERROR_PATH_NOT_FOUND
                                       : ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// Windows wildcard match: '*' any run, '?' one character, without regard to case; a pattern
// ending in ".*" also matches a name without a dot ("*.*" matches everything).
bool wildMatch(std::u16string_view pattern, std::u16string_view name) {
    // Retries without the last two characters: "*.*" against "README" becomes "*" and matches,
    // "a.*" against "abc" becomes "a" and fails. A failure here is not final, since the full
    // pattern is still tried below.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*" &&
        name.find(u'.') == std::u16string_view::npos &&
        wildMatch(pattern.substr(0, pattern.size() - 2), name))
        return true;
    // star is the position of the last '*' and mark the end of the name part it has swallowed. For
    // "a*c" on "abcc" the star takes "b", the "c" matches, the pattern runs out with one "c" left,
    // and the star is widened to "bc".
    size_t p = 0, n = 0, star = std::u16string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == u'?' || PlatFoldChar(pattern[p]) == PlatFoldChar(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            mark = n;
        } else if (star != std::u16string_view::npos) {
            // Only the latest star is widened, by one character per mismatch. Earlier stars need
            // no second try, since whatever they could give up the later one can absorb.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars may remain in the pattern: "ab*" accepts "ab", "ab?" does
    // not.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// One running search. The names are a snapshot taken by FindFirstFileW, so files added later do
// not appear; the find data of an entry is filled only when that entry is handed out.
struct FindObject : PlatObject {
    std::vector<std::pair<std::string, std::u16string>> entries; // host path, name
    size_t next = 0;
};

// Holds its own duplicate of the file's descriptor, so the mapping outlives the caller's file
// handle. Closing it in the destructor does not disturb existing views, because mmap keeps its
// pages without the descriptor.
struct MappingObject : PlatObject {
    int fd = -1; // -1 for memory without a file
    uint64_t size = 0;
    DWORD protect = 0;
    ~MappingObject() override {
        if (fd >= 0)
            ::close(fd);
    }
};

// Guards views, as mapping and unmapping may run on different threads.
std::mutex viewMutex;
std::map<uintptr_t, size_t> views; // base address -> mapped length

// Old-style handles are the file handles themselves, as a number.
HANDLE fromHfile(HFILE file) {
    // The int is widened with its sign, so HFILE_ERROR (-1) becomes INVALID_HANDLE_VALUE and not a
    // large positive number.
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(file));
}

} // namespace

extern "C" {

// Checks the source, then the target, then the rights, and touches the target only after that. The
// descriptor in is a bare int: each exit after it is opened has to close it by hand.
BOOL WINAPI CopyFileW(LPCWSTR existingFile, LPCWSTR newFile, BOOL failIfExists) {
    std::string from, to;
    if (!mapOrFail(existingFile, &from) || !mapOrFail(newFile, &to))
        return FALSE;
    if (!PlatFileAllowed(from, false, kFileReadData))
        return FALSE;
    int in = PlatOpenBeneath(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        SetLastError(PlatErrorFromErrno(errno, from));
        return FALSE;
    }
    // Read from the open descriptor and not from the path, so type, inode, mode and times belong
    // to the very file whose data is copied.
    struct stat src {};
    ::fstat(in, &src);
    // Opening a folder with O_RDONLY succeeds, so folders have to be refused here.
    if (S_ISDIR(src.st_mode)) {
        ::close(in);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    struct stat dst {};
    // The first look does not follow a link, so dst may describe the link itself. In that case the
    // next call follows it, and the checks below then judge the file it leads to.
    const bool targetExists = PlatStatBeneath(to, &dst, false);
    if (targetExists && S_ISLNK(dst.st_mode) && !PlatStatBeneath(to, &dst, true))
        PlatStatBeneath(to, &dst, false); // a link out of the root: the copy replaces the link
    if (targetExists) {
        // The order decides which error wins: with failIfExists an existing target is reported as
        // such even if it is also a folder or the source. Device and inode are compared instead of
        // paths, so copying a file onto its own hard link is caught too.
        DWORD error = ERROR_SUCCESS;
        if (failIfExists)
            error = ERROR_FILE_EXISTS;
        else if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino)
            error = ERROR_SHARING_VIOLATION;
        else if (S_ISDIR(dst.st_mode) || !(dst.st_mode & S_IWUSR))
            error = ERROR_ACCESS_DENIED;
        else if (!PlatSharingAllowsDelete(to))
            error = ERROR_SHARING_VIOLATION;
        if (error != ERROR_SUCCESS) {
            ::close(in);
            SetLastError(error);
            return FALSE;
        }
    }
    // Writing the target: the rights to write it, or to add a file to its folder.
    if (targetExists ? !PlatFileAllowed(to, false, kFileWriteData)
                     : !PlatFileMayCreate(to, false)) {
        ::close(in);
        return FALSE;
    }
    // Copied into a temporary file beside the target, which replaces it only when the whole
    // copy is on disk.
    const bool copied = PlatReplaceFile(
        to,
        [&](int out) -> uint32_t {
            if (const uint32_t error = PlatCopyData(in, out))
                return error;
            ::fchmod(out, src.st_mode & 07777);
            // Set after the data, because writing would move the modification time again. fsync
            // comes last so that it covers data, mode and times.
            const struct timespec times[2] = {src.st_atim, src.st_mtim};
            return ::futimens(out, times) == 0 && ::fsync(out) == 0 ? 0 : ERROR_WRITE_FAULT;
        },
        "qorvcopy");
    ::close(in);
    if (!copied)
        return FALSE;
    // Only a target that was missing before the copy counts as created, and only once the
    // replacement has succeeded.
    if (!targetExists)
        PlatFileCreated(to);
    return TRUE;
}

// Splits the path into folder and pattern, lists the folder at once and keeps the matching names.
// The first match is answered here, so the handle starts at entry 1; without a match no handle is
// made.
HANDLE WINAPI FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData) {
    if (!fileName || !*fileName || !findData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string path = PlatWide(fileName);
    for (char16_t& c : path)
        if (c == u'/')
            c = u'\\';
    // "C:\data\*.txt" gives the folder "C:\data\" and the pattern "*.txt". Without a backslash the
    // whole text is the pattern and the folder is ".".
    size_t slash = path.find_last_of(u'\\');
    std::u16string pattern = slash == std::u16string::npos ? path : path.substr(slash + 1);
    std::u16string folder = slash == std::u16string::npos ? u"." : path.substr(0, slash + 1);
    // A path ending in a backslash leaves no pattern, so "C:\data\" finds nothing.
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (folder.size() == 2 && folder[1] == u':')
        folder += u'\\';
    std::string hostDir;
    std::u16string fullDir;
    if (!PlatMapPathEx(folder.c_str(), &hostDir, &fullDir)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::vector<std::string> names;
    if (!PlatListFolder(hostDir, &names)) {
        SetLastError(errno == EXDEV ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (!PlatFileAllowed(hostDir, true, kFileReadData))
        return INVALID_HANDLE_VALUE;
    auto find = std::make_shared<FindObject>();
    // A folder below a drive's root lists itself and its parent first, as Windows does.
    if (!(fullDir.size() == 3 && fullDir[1] == u':'))
        names.insert(names.begin(), {".", ".."});
    // The two dot entries pass the same pattern test as files: "*" and "*.*" keep them, "*.txt"
    // drops them.
    for (const std::string& hostName : names) {
        // The second mark goes with the "qorvcopy" tag that CopyFileW passes to PlatReplaceFile;
        // change both together, or half-written copies show up in searches.
        if (hostName.find(".qorvtmp-") != std::string::npos ||
            hostName.find(".qorvcopy-") != std::string::npos)
            continue; // unfinished writes are not there yet
        std::u16string name = PlatFromUtf8(hostName);
        if (wildMatch(pattern, name))
            find->entries.emplace_back(hostDir + "/" + hostName, name);
    }
    if (find->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    PlatFillFindData(find->entries[0].first, find->entries[0].second, findData);
    find->next = 1;
    return PlatHandleAdd(find);
}

// At the end next stays where it is, so repeated calls keep answering ERROR_NO_MORE_FILES, the
// code by which callers tell the end of the list from a failure.
BOOL WINAPI FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW findData) {
    auto f = PlatHandleGet<FindObject>(find);
    if (!f || !findData) {
        SetLastError(f ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (f->next >= f->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    PlatFillFindData(f->entries[f->next].first, f->entries[f->next].second, findData);
    ++f->next;
    return TRUE;
}

// The typed lookup comes first so that a handle of another kind is refused and not closed.
BOOL WINAPI FindClose(HANDLE find) {
    if (!PlatHandleGet<FindObject>(find)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return PlatHandleClose(find) ? TRUE : FALSE;
}

// Maps nothing yet: it settles protection, size and descriptor for MapViewOfFile.
// INVALID_HANDLE_VALUE asks for memory without a file and needs an explicit size; with a file,
// size 0 means its present length.
HANDLE WINAPI CreateFileMappingW(HANDLE file, SECURITY_ATTRIBUTES*, DWORD protect,
                                 DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCWSTR) {
    uint64_t size = (static_cast<uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
    // The low byte holds the page protection; higher flags such as SEC_COMMIT are dropped. Execute
    // protections are not among the three accepted values.
    DWORD pageProtect = protect & 0xFFu;
    if (pageProtect != PAGE_READONLY && pageProtect != PAGE_READWRITE &&
        pageProtect != PAGE_WRITECOPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto mapping = std::make_shared<MappingObject>();
    mapping->protect = pageProtect;
    if (file == INVALID_HANDLE_VALUE) {
        if (size == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        mapping->size = size;
        return PlatHandleAdd(mapping);
    }
    DWORD access = 0;
    int fd = PlatFileDescriptor(file, &access);
    if (fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    bool fileWritable = (access & (GENERIC_WRITE | GENERIC_ALL | 0x2u)) != 0;
    // Write-copy needs no writable handle, since changes made in such a view stay private to it.
    if (pageProtect == PAGE_READWRITE && !fileWritable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    struct stat st {};
    ::fstat(fd, &st);
    uint64_t fileSize = static_cast<uint64_t>(st.st_size);
    if (size == 0) {
        if (fileSize == 0) {
            SetLastError(1006); // ERROR_FILE_INVALID: an empty file cannot be mapped
            return nullptr;
        }
        size = fileSize;
    } else if (size > fileSize) {
        // A size beyond the end grows the file, which takes PAGE_READWRITE; touching pages past
        // the end would raise SIGBUS. Asking for 8192 bytes on a 100-byte file extends it right
        // here, before a view exists.
        if (pageProtect != PAGE_READWRITE) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            SetLastError(ERROR_DISK_FULL);
            return nullptr;
        }
    }
    mapping->fd = ::dup(fd);
    mapping->size = size;
    return PlatHandleAdd(mapping);
}

LPVOID WINAPI MapViewOfFile(HANDLE mappingHandle, DWORD desiredAccess, DWORD offsetHigh,
                            DWORD offsetLow, SIZE_T bytesToMap) {
    auto mapping = PlatHandleGet<MappingObject>(mappingHandle);
    if (!mapping) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
    // Windows places views at multiples of 64 KiB: offset 65536 is accepted, 4096 is not.
    if (offset % 65536 != 0) {
        SetLastError(1132); // ERROR_MAPPED_ALIGNMENT
        return nullptr;
    }
    if (offset > mapping->size || (bytesToMap && offset + bytesToMap > mapping->size)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    size_t length = bytesToMap ? bytesToMap : static_cast<size_t>(mapping->size - offset);
    // FILE_MAP_ALL_ACCESS contains the copy bit as well as the write bit. Copy therefore counts
    // only without write; otherwise such a view would become private and its changes would not
    // reach the file.
    bool copy = (desiredAccess & FILE_MAP_COPY) && !(desiredAccess & FILE_MAP_WRITE);
    bool write = (desiredAccess & FILE_MAP_WRITE) || copy;
    if ((desiredAccess & FILE_MAP_WRITE) && mapping->protect != PAGE_READWRITE) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    int prot = PROT_READ | (write ? PROT_WRITE : 0);
    int flags = mapping->fd < 0 ? (MAP_SHARED | MAP_ANONYMOUS) : (copy ? MAP_PRIVATE : MAP_SHARED);
    // An offset equal to the mapping's size with bytesToMap 0 passes the range check but leaves
    // nothing to map, which mmap would refuse.
    if (length == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* base = ::mmap(nullptr, length, prot, flags, mapping->fd, static_cast<off_t>(offset));
    if (base == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(viewMutex);
    views[reinterpret_cast<uintptr_t>(base)] = length;
    return base;
}

// Takes only the exact address MapViewOfFile returned; one inside a view is not found. The entry
// is erased before munmap, because once the pages are free another thread's mmap may get the same
// address, and a later erase would remove its record.
BOOL WINAPI UnmapViewOfFile(LPCVOID baseAddress) {
    size_t length = 0;
    {
        std::lock_guard<std::mutex> lock(viewMutex);
        auto it = views.find(reinterpret_cast<uintptr_t>(baseAddress));
        if (it == views.end()) {
            SetLastError(487); // ERROR_INVALID_ADDRESS
            return FALSE;
        }
        length = it->second;
        views.erase(it);
    }
    ::munmap(const_cast<void*>(baseAddress), length);
    return TRUE;
}

// The low two bits of readWrite choose the access and bits 4 to 6 the sharing: 0x12, OF_READWRITE
// with OF_SHARE_EXCLUSIVE, opens for reading and writing with no sharing. None of the modes grants
// FILE_SHARE_DELETE.
HFILE WINAPI _lopen(LPCSTR pathName, int readWrite) {
    if (!pathName)
        return HFILE_ERROR;
    std::u16string path = PlatAnsiToWide(pathName);
    DWORD access = (readWrite & 3) == OF_WRITE       ? GENERIC_WRITE
                   : (readWrite & 3) == OF_READWRITE ? (GENERIC_READ | GENERIC_WRITE)
                                                     : GENERIC_READ;
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    switch (readWrite & 0x70) {
    case OF_SHARE_EXCLUSIVE:
        share = 0;
        break;
    case OF_SHARE_DENY_WRITE:
        share = FILE_SHARE_READ;
        break;
    case OF_SHARE_DENY_READ:
        share = FILE_SHARE_WRITE;
        break;
    default:
        break;
    }
    HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return HFILE_ERROR;
    return static_cast<HFILE>(reinterpret_cast<intptr_t>(h));
}

// The descriptor lookup proves that the number is a file handle, so a search or mapping handle is
// not closed through here.
HFILE WINAPI _lclose(HFILE file) {
    if (PlatFileDescriptor(fromHfile(file), nullptr) < 0)
        return HFILE_ERROR;
    return PlatHandleClose(fromHfile(file)) ? 0 : HFILE_ERROR;
}

// Failure comes back as 0xFFFFFFFF, which keeps it apart from 0, the answer at the end of the
// file.
UINT WINAPI _lread(HFILE file, LPVOID buffer, UINT bytes) {
    DWORD read = 0;
    if (PlatFileDescriptor(fromHfile(file), nullptr) < 0 ||
        !ReadFile(fromHfile(file), buffer, bytes, &read, nullptr))
        return static_cast<UINT>(HFILE_ERROR);
    return read;
}

// A short write is not a failure here: the count written is returned, and the caller has to
// compare it with bytes.
UINT WINAPI _lwrite(HFILE file, LPCSTR buffer, UINT bytes) {
    DWORD written = 0;
    if (PlatFileDescriptor(fromHfile(file), nullptr) < 0 ||
        !WriteFile(fromHfile(file), buffer, bytes, &written, nullptr))
        return static_cast<UINT>(HFILE_ERROR);
    return written;
}

// origin is passed on unchanged, as 0, 1 and 2 mean start, current position and end in both calls.
LONG WINAPI _llseek(HFILE file, LONG offset, int origin) {
    if (PlatFileDescriptor(fromHfile(file), nullptr) < 0)
        return HFILE_ERROR;
    DWORD pos = SetFilePointer(fromHfile(file), offset, nullptr, static_cast<DWORD>(origin));
    return pos == INVALID_SET_FILE_POINTER ? HFILE_ERROR : static_cast<LONG>(pos);
}
}

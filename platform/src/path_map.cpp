#include "plat_paths.h"
#include "env_state.h"
#include "plat_hot.h"
#include "plat_util.h"

#include "win/winfile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

PlatHotWords platHot;

namespace {
std::mutex rootMutex;
std::string root;
bool rootSet = false;
std::u16string currentDir = u"C:\\";

std::string absolute(const std::string& dir) {
    std::string path = dir;
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd))
            path = std::string(cwd) + "/" + path;
    }
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

void makeSkeleton(const std::string& dir) {
    for (const char* sub : {"/c/Windows/System32/spool/drivers/x64/3", "/c/Windows/Temp",
                            "/c/Users", "/c/Program Files", "/c/ProgramData",
                            "/state/spooler/printers", "/state/spooler/drivers", "/state/registry"})
        PlatMakeDirs(dir + sub);
    // The profile of the user logged on, as Windows has it.
    const std::string user = PlatToUtf8(PlatUserName());
    if (!user.empty() && user.find_first_of("/\\") == std::string::npos && user != "." &&
        user != "..")
        for (const char* sub : {"/AppData/Local/Temp", "/AppData/Roaming"})
            PlatMakeDirs(dir + "/c/Users/" + user + sub);
}

// Listings of the folders a name was looked for in without regard to case (a name of another
// case, or a missing one): each name by its folded form. A listing serves while its folder has
// the same identity and change time as when it was listed, and only when that change time lay
// well before the listing: a change made later, by any process, then gets a change time of its
// own even on a file system whose clock ticks coarsely.
struct FolderListing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};
    PlatTextMap<std::string> names; // folded name -> the entry's name
};
std::mutex listingMutex;
std::unordered_map<std::string, FolderListing> listings;

// Host paths of Windows paths already mapped, by root and full path: a mapping is used again
// while the host file it names still exists (one lstat instead of one, or a folder listing,
// per part). A name that took another case because the exact one was missing keeps it until
// that file goes, even when a file of the exact name appears beside it.
std::mutex mappedMutex;
std::unordered_map<std::string, std::string> mapped;

// With `folder`, the kept path is the folder of a path being mapped: one that has become a link
// since is mapped again, so that the link is resolved.
bool mappedPath(const std::string& key, std::string* host, bool check, bool folder = false) {
    std::string known;
    {
        std::lock_guard<std::mutex> lock(mappedMutex);
        auto it = mapped.find(key);
        if (it == mapped.end())
            return false;
        known = it->second;
    }
    struct stat st {};
    if (check && (::lstat(known.c_str(), &st) != 0 || (folder && S_ISLNK(st.st_mode))))
        return false;
    *host = std::move(known);
    return true;
}

void keepMappedPath(std::string key, const std::string& host) {
    std::lock_guard<std::mutex> lock(mappedMutex);
    if (mapped.size() >= 4096)
        mapped.clear();
    mapped[std::move(key)] = host;
}

// Drive paths parsed before, by the text the caller gave: under one root the same text always
// names the same full path, so its parse is skipped and only its kept mapping is looked up (and
// checked) again.
struct ParsedPath {
    uint64_t epoch;
    std::string key;
    std::u16string full;
};
std::mutex parsedMutex;
PlatTextMap<ParsedPath> parsed;

bool isDrivePath(LPCWSTR path) {
    return path[0] && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/');
}

bool parsedPath(const std::u16string& text, uint64_t epoch, std::string* key,
                std::u16string* full) {
    std::lock_guard<std::mutex> lock(parsedMutex);
    auto it = parsed.find(text);
    if (it == parsed.end() || it->second.epoch != epoch)
        return false;
    *key = it->second.key;
    if (full)
        *full = it->second.full;
    return true;
}

void keepParsedPath(std::u16string text, uint64_t epoch, const std::string& key,
                    const std::u16string& full) {
    std::lock_guard<std::mutex> lock(parsedMutex);
    if (parsed.size() >= 4096)
        parsed.clear();
    parsed[std::move(text)] = {epoch, key, full};
}

void forgetMappedPaths() {
    {
        std::lock_guard<std::mutex> lock(parsedMutex);
        parsed.clear();
    }
    {
        std::lock_guard<std::mutex> lock(mappedMutex);
        mapped.clear();
    }
    std::lock_guard<std::mutex> lock(listingMutex);
    listings.clear();
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether a folder changed at `changed`, listed from `listedAt` on, can be told apart from any
// later change: times whose nanoseconds are all zero may come from a clock of whole seconds.
bool settledBefore(const timespec& changed, const timespec& listedAt) {
    const int64_t marginNs = changed.tv_nsec == 0 ? 2'000'000'000 : 50'000'000;
    const int64_t changedNs = int64_t{changed.tv_sec} * 1'000'000'000 + changed.tv_nsec;
    const int64_t listedNs = int64_t{listedAt.tv_sec} * 1'000'000'000 + listedAt.tv_nsec;
    return changedNs + marginNs < listedNs;
}

// The folder's entry whose name equals `name` without regard to case (empty when there is
// none) into *entry; false when the folder cannot be read.
bool folderEntry(const std::string& hostDir, const std::u16string& name, std::string* entry) {
    timespec listedAt{};
    ::clock_gettime(CLOCK_REALTIME, &listedAt);
    struct stat dir {};
    if (::stat(hostDir.c_str(), &dir) != 0)
        return false;
    {
        std::lock_guard<std::mutex> lock(listingMutex);
        auto it = listings.find(hostDir);
        if (it != listings.end() && it->second.device == dir.st_dev &&
            it->second.inode == dir.st_ino && sameTime(it->second.changed, dir.st_mtim)) {
            auto named = it->second.names.find(PlatFold(name));
            *entry = named == it->second.names.end() ? std::string() : named->second;
            return true;
        }
    }
    DIR* d = ::opendir(hostDir.c_str());
    if (!d)
        return false;
    entry->clear();
    if (!settledBefore(dir.st_mtim, listedAt)) {
        // A folder that changes now is looked through without keeping its listing.
        while (dirent* e = ::readdir(d))
            if (PlatEqualNoCase(PlatFromUtf8(e->d_name), name)) {
                *entry = e->d_name;
                break;
            }
        ::closedir(d);
        return true;
    }
    FolderListing listing{dir.st_dev, dir.st_ino, dir.st_mtim, {}};
    while (dirent* e = ::readdir(d))
        listing.names.emplace(PlatFold(PlatFromUtf8(e->d_name)), e->d_name);
    ::closedir(d);
    auto named = listing.names.find(PlatFold(name));
    if (named != listing.names.end())
        *entry = named->second;
    std::lock_guard<std::mutex> lock(listingMutex);
    if (listings.size() >= 256)
        listings.clear();
    listings[hostDir] = std::move(listing);
    return true;
}

// The root as a descriptor for the opens beneath it, with its own path and the path the system
// resolves it to (a link's target may name the root either way), for one root epoch. A handle
// of an earlier root stays open while a call still holds it.
struct RootHandle {
    uint64_t epoch = ~uint64_t{0};
    int fd = -1;
    std::string path, real;
    ~RootHandle() {
        if (fd >= 0)
            ::close(fd);
    }
};
std::mutex rootHandleMutex;
std::shared_ptr<const RootHandle> rootHandle;

std::shared_ptr<const RootHandle> rootOf() {
    const uint64_t epoch = platHot.rootEpoch.load();
    {
        std::lock_guard<std::mutex> lock(rootHandleMutex);
        if (rootHandle && rootHandle->epoch == epoch)
            return rootHandle;
    }
    auto fresh = std::make_shared<RootHandle>();
    fresh->epoch = epoch;
    fresh->path = PlatRoot();
    fresh->fd = ::open(fresh->path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    char real[PATH_MAX];
    fresh->real = ::realpath(fresh->path.c_str(), real) ? real : fresh->path;
    std::lock_guard<std::mutex> lock(rootHandleMutex);
    rootHandle = fresh;
    return fresh;
}

// The part of `path` below `base` ("" for base itself); false when it lies elsewhere.
bool below(const std::string& path, const std::string& base, std::string* rest) {
    if (path.compare(0, base.size(), base) != 0)
        return false;
    if (path.size() == base.size()) {
        rest->clear();
        return true;
    }
    if (path[base.size()] != '/')
        return false;
    *rest = path.substr(base.size() + 1);
    return true;
}

void splitInto(const std::string& path, std::deque<std::string>* parts, bool front) {
    std::vector<std::string> list;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        if (next > pos)
            list.push_back(path.substr(pos, next - pos));
        pos = next + 1;
    }
    if (front)
        parts->insert(parts->begin(), list.begin(), list.end());
    else
        parts->insert(parts->end(), list.begin(), list.end());
}

// The folder of the modules built with this library (the host links them into the root).
const std::string& moduleFolder() {
    static const std::string folder = [] {
        Dl_info info{};
        char real[PATH_MAX];
        if (!dladdr(reinterpret_cast<void*>(&PlatResolveBeneath), &info) || !info.dli_fname ||
            !::realpath(info.dli_fname, real))
            return std::string();
        std::string path = real;
        return path.substr(0, path.find_last_of('/'));
    }();
    return folder;
}

// A link's target outside the root that is a module built beside this library: its real path.
bool builtModule(const std::string& target, std::string* file) {
    char real[PATH_MAX];
    struct stat st {};
    if (moduleFolder().empty() || !::realpath(target.c_str(), real) || ::stat(real, &st) != 0 ||
        !S_ISREG(st.st_mode))
        return false;
    const std::string path = real;
    const size_t slash = path.find_last_of('/');
    if (path.substr(0, slash) != moduleFolder() || path.size() < 4 ||
        path.compare(path.size() - 3, 3, ".so") != 0)
        return false;
    *file = path;
    return true;
}

thread_local bool mapLeftRoot = false;
thread_local bool mapInvalidName = false;

bool invalidNameChar(char16_t c) {
    return c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' ||
           c == u'*';
}

// Windows' reserved device names, with or without an extension: CON, PRN, AUX, NUL, COM1-9,
// LPT1-9 (a name is taken as it stands after its trailing dots and blanks).
bool reservedDeviceName(std::u16string_view name) {
    name = name.substr(0, name.find(u'.'));
    while (!name.empty() && name.back() == u' ')
        name.remove_suffix(1);
    auto is = [&](std::u16string_view word) { return PlatEqualNoCase(name, word); };
    if (is(u"CON") || is(u"PRN") || is(u"AUX") || is(u"NUL"))
        return true;
    return name.size() == 4 && name[3] >= u'1' && name[3] <= u'9' &&
           (PlatEqualNoCase(name.substr(0, 3), u"COM") ||
            PlatEqualNoCase(name.substr(0, 3), u"LPT"));
}
} // namespace

std::string PlatDefaultRoot() {
    if (const char* env = std::getenv("QORV_MACHINE_ROOT"); env && *env)
        return env;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.qorv/machine";
    return ".qorv-machine";
}

const std::string& PlatRoot() {
    std::lock_guard<std::mutex> lock(rootMutex);
    if (!rootSet) {
        root = absolute(PlatDefaultRoot());
        rootSet = true;
        makeSkeleton(root);
    }
    return root;
}

bool PlatSetRoot(const std::string& hostDir) {
    std::string dir = absolute(hostDir);
    if (!PlatMakeDirs(dir) || ::access(dir.c_str(), R_OK | W_OK | X_OK) != 0)
        return false;
    makeSkeleton(dir);
    forgetMappedPaths();
    std::lock_guard<std::mutex> lock(rootMutex);
    root = dir;
    rootSet = true;
    currentDir = u"C:\\";
    ::setenv("QORV_MACHINE_ROOT", dir.c_str(), 1);
    platHot.rootEpoch.fetch_add(1);
    return true;
}

void PlatResetRoot() {
    forgetMappedPaths();
    std::lock_guard<std::mutex> lock(rootMutex);
    root.clear();
    rootSet = false;
    currentDir = u"C:\\";
    platHot.rootEpoch.fetch_add(1);
}

std::string PlatStateDir() {
    return PlatRoot() + "/state";
}

std::string PlatMatchEntry(const std::string& hostDir, const std::u16string& name) {
    std::string exact = hostDir + "/" + PlatToUtf8(name);
    struct stat st {};
    if (::lstat(exact.c_str(), &st) == 0)
        return exact;
    std::string entry;
    if (!folderEntry(hostDir, name, &entry))
        return exact;
    return entry.empty() ? exact : hostDir + "/" + entry;
}

bool PlatResolveBeneath(const std::string& hostPath, bool followLast, std::string* resolved) {
    const std::shared_ptr<const RootHandle> handle = rootOf();
    const RootHandle& root = *handle;
    if (root.fd < 0) {
        errno = ENOENT;
        return false;
    }
    std::string rest;
    if (!below(hostPath, root.path, &rest)) {
        errno = EXDEV;
        return false;
    }
    std::deque<std::string> pending;
    splitInto(rest, &pending, false);
    std::vector<std::string> parts; // below the root, none a link
    std::string current = root.path;
    auto rebuild = [&] {
        current = root.path;
        for (const std::string& part : parts)
            current += "/" + part;
    };
    int links = 0;
    while (!pending.empty()) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == ".")
            continue;
        if (part == "..") {
            if (parts.empty()) {
                errno = EXDEV;
                return false;
            }
            parts.pop_back();
            rebuild();
            continue;
        }
        const bool last = pending.empty();
        const std::string path = current + "/" + part;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (last && errno == ENOENT) {
                *resolved = path;
                return true;
            }
            return false;
        }
        if (!S_ISLNK(st.st_mode) || (last && !followLast)) {
            if (!last && !S_ISDIR(st.st_mode)) {
                errno = ENOTDIR;
                return false;
            }
            parts.push_back(part);
            current = path;
            continue;
        }
        if (++links > 40) {
            errno = ELOOP;
            return false;
        }
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0)
            return false;
        target[n] = 0;
        std::string to = target, inside;
        if (to[0] == '/') {
            if (below(to, root.path, &inside) || below(to, root.real, &inside)) {
                parts.clear();
                rebuild();
                to = inside;
            } else if (last && builtModule(to, resolved)) {
                return true;
            } else {
                errno = EXDEV;
                return false;
            }
        }
        splitInto(to, &pending, true);
    }
    *resolved = current;
    return true;
}

int PlatOpenBeneath(const std::string& hostPath, int flags, mode_t mode) {
    const std::shared_ptr<const RootHandle> handle = rootOf();
    const RootHandle& root = *handle;
    std::string rest;
    if (root.fd < 0 || !below(hostPath, root.path, &rest)) {
        errno = EXDEV;
        return -1;
    }
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd =
        ::syscall(SYS_openat2, root.fd, rest.empty() ? "." : rest.c_str(), &how, sizeof how);
    if (fd >= 0)
        return static_cast<int>(fd);
    // A link the kernel would not follow beneath the root (an absolute one), or no openat2.
    if (errno != EXDEV && errno != ELOOP && errno != ENOSYS && errno != EAGAIN)
        return -1;
    if (errno == ELOOP && (flags & O_NOFOLLOW)) {
        struct stat st {};
        if (PlatStatBeneath(hostPath, &st, false) && S_ISLNK(st.st_mode)) {
            errno = ELOOP;
            return -1;
        }
    }
    std::string resolved;
    if (!PlatResolveBeneath(hostPath, !(flags & O_NOFOLLOW), &resolved))
        return -1;
    if (!below(resolved, root.path, &rest) &&
        ((flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)))) {
        errno = EACCES; // a module built outside the root is only read
        return -1;
    }
    return ::open(resolved.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

bool PlatStatBeneath(const std::string& hostPath, struct stat* st, bool follow) {
    const int fd = PlatOpenBeneath(hostPath, O_PATH | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return false;
    const bool ok = ::fstat(fd, st) == 0;
    ::close(fd);
    return ok;
}

bool PlatMapLeftRoot() {
    return mapLeftRoot;
}

bool PlatMapInvalidName() {
    return mapInvalidName;
}

namespace {
bool mapPath(LPCWSTR windowsPath, std::string* hostPath, std::u16string* fullPath, bool checkKept) {
    mapLeftRoot = false;
    mapInvalidName = false;
    if (!windowsPath || !*windowsPath)
        return false;
    const uint64_t epoch = platHot.rootEpoch.load();
    std::u16string text;
    if (isDrivePath(windowsPath)) {
        text = PlatWide(windowsPath);
        std::string key, host;
        if (parsedPath(text, epoch, &key, fullPath) && mappedPath(key, &host, checkKept)) {
            if (hostPath)
                *hostPath = std::move(host);
            return true;
        }
    }
    std::u16string path = PlatWide(windowsPath);
    for (char16_t& c : path)
        if (c == u'/')
            c = u'\\';
    // Long-path prefix: "\\?\C:\x" is "C:\x", "\\?\UNC\s\x" is "\\s\x"; other devices are refused.
    const bool literal = path.rfind(u"\\\\?\\", 0) == 0; // a root's ".." is refused after it
    if (literal) {
        path.erase(0, 4);
        if (path.size() >= 4 && PlatEqualNoCase(path.substr(0, 4), u"UNC\\"))
            path = u"\\\\" + path.substr(4);
    } else if (path.rfind(u"\\\\.\\", 0) == 0) {
        return false;
    }

    std::u16string base; // "c" for a drive, "unc" for a share
    std::vector<std::u16string> parts;
    size_t keep = 0; // leading parts that ".." may not remove (server and share)
    std::u16string rest;
    auto startFrom = [&](const std::u16string& absolutePath) {
        // absolutePath is a full "X:\..." path (the current directory)
        base = std::u16string(1, static_cast<char16_t>(PlatFoldChar(absolutePath[0]) + 32));
        size_t pos = 3;
        while (pos < absolutePath.size()) {
            size_t next = absolutePath.find(u'\\', pos);
            if (next == std::u16string::npos)
                next = absolutePath.size();
            if (next > pos)
                parts.push_back(absolutePath.substr(pos, next - pos));
            pos = next + 1;
        }
    };
    std::u16string cwd;
    {
        std::lock_guard<std::mutex> lock(rootMutex);
        cwd = currentDir;
    }
    if (path.size() >= 2 && path[1] == u':') {
        char16_t drive = PlatFoldChar(path[0]);
        if (drive < u'A' || drive > u'Z')
            return false;
        base = std::u16string(1, static_cast<char16_t>(drive + 32));
        rest = path.substr(2);
        if (!rest.empty() && rest[0] != u'\\' && PlatFoldChar(cwd[0]) == drive) {
            startFrom(cwd); // drive-relative path on the current drive
        }
    } else if (path.rfind(u"\\\\", 0) == 0) {
        base = u"unc";
        rest = path.substr(2);
        keep = 2;
    } else if (path[0] == u'\\') {
        base = std::u16string(1, static_cast<char16_t>(PlatFoldChar(cwd[0]) + 32));
        rest = path;
    } else {
        startFrom(cwd);
        rest = path;
    }

    size_t pos = 0;
    while (pos <= rest.size()) {
        size_t next = rest.find(u'\\', pos);
        if (next == std::u16string::npos)
            next = rest.size();
        std::u16string part = rest.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty() || part == u".")
            continue;
        if (part == u"..") {
            // At the root of a drive or share ".." stays there, as GetFullPathName resolves it.
            if (parts.size() < keep || (parts.size() == keep && literal))
                return false;
            if (parts.size() > keep)
                parts.pop_back();
            continue;
        }
        for (char16_t c : part)
            if (invalidNameChar(c))
                return !(mapInvalidName = true);
        // Windows ignores trailing dots and blanks of a name.
        while (!part.empty() && (part.back() == u'.' || part.back() == u' '))
            part.pop_back();
        if (part.empty())
            return false;
        if (reservedDeviceName(part))
            return !(mapInvalidName = true);
        parts.push_back(part);
    }
    if (base == u"unc" && parts.size() < 2)
        return false;

    std::string host = PlatRoot() + "/" + PlatToUtf8(base);
    std::u16string full = base == u"unc" ? u"\\" : std::u16string(1, PlatFoldChar(base[0])) + u":";
    for (const std::u16string& part : parts)
        full += u"\\" + part;
    std::string key = host + "|" + PlatToUtf8(full);
    if (!mappedPath(key, &host, checkKept)) {
        // A name not mapped before (or gone) is looked for in its folder, whose own mapping is
        // kept as well: a missing file costs a look at its folder, not at every part above it.
        std::string folder;
        // Kept apart from the folder's own key: as the folder of a path its links are resolved,
        // while the folder asked for itself may be a link.
        const std::string folderKey =
            parts.empty() ? std::string()
                          : key.substr(0, key.size() - PlatToUtf8(parts.back()).size() - 1) + "\\*";
        if (!parts.empty() && mappedPath(folderKey, &folder, true, true)) {
            host = PlatMatchEntry(folder, parts.back());
        } else {
            for (size_t i = 0; i < parts.size(); ++i) {
                if (i + 1 == parts.size() && i > 0)
                    keepMappedPath(folderKey, host);
                host = PlatMatchEntry(host, parts[i]);
                // A folder reached through a link is named by the path the link leads to, which
                // must lie in the root.
                struct stat st {};
                if (i + 1 < parts.size() && ::lstat(host.c_str(), &st) == 0 &&
                    S_ISLNK(st.st_mode)) {
                    std::string resolved;
                    if (!PlatResolveBeneath(host, true, &resolved)) {
                        mapLeftRoot = errno == EXDEV;
                        return false;
                    }
                    host = std::move(resolved);
                }
            }
        }
        keepMappedPath(key, host);
    }
    if (base != u"unc" && parts.empty())
        full += u"\\";
    if (!text.empty())
        keepParsedPath(std::move(text), epoch, key, full);
    if (hostPath)
        *hostPath = host;
    if (fullPath)
        *fullPath = full;
    return true;
}

} // namespace

bool PlatMapPathEx(LPCWSTR windowsPath, std::string* hostPath, std::u16string* fullPath) {
    return mapPath(windowsPath, hostPath, fullPath, true);
}

bool PlatMapPathKept(LPCWSTR windowsPath, std::string* hostPath) {
    return mapPath(windowsPath, hostPath, nullptr, false);
}

// Stand-in: every Windows path lies inside the machine root; a path that would leave it is refused.
bool PlatMapPath(LPCWSTR windowsPath, std::string* hostPath) {
    return PlatMapPathEx(windowsPath, hostPath, nullptr);
}

extern "C" {
DWORD WINAPI GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
    std::u16string cwd;
    {
        std::lock_guard<std::mutex> lock(rootMutex);
        cwd = currentDir;
    }
    if (!buffer || size <= cwd.size())
        return static_cast<DWORD>(cwd.size() + 1);
    cwd.copy(buffer, cwd.size());
    buffer[cwd.size()] = 0;
    return static_cast<DWORD>(cwd.size());
}

BOOL WINAPI SetCurrentDirectoryW(LPCWSTR pathName) {
    std::string host;
    std::u16string full;
    if (!PlatMapPathEx(pathName, &host, &full) || full.rfind(u"\\\\", 0) == 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    struct stat st {};
    if (!PlatStatBeneath(host, &st, true) || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(rootMutex);
    currentDir = full;
    return TRUE;
}
}

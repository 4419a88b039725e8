// The door to the machine root: the one place that opens, creates, renames, removes, lists and
// loads the files under it (door.h says how).
#include "door.h"

#include "env_state.h"
#include "files_internal.h"
#include "path_map.h"
#include "plat_hot.h"
#include "plat_util.h"

#include "win/winfile.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <linux/openat2.h>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utility>

PlatHotWords platHot;

namespace {

// The root folder, opened once: its descriptor, the path it was named by and the path the system
// resolves it to (a link's target may name the root either way). A handle of an earlier root
// stays open while a call still holds it.
struct RootHandle {
    int fd = -1;
    std::string path, real;
    ~RootHandle() {
        if (fd >= 0)
            ::close(fd);
    }
};

std::mutex rootMutex;
std::string rootPath;
bool rootSet = false;
std::shared_ptr<const RootHandle> rootHandle; // null when the root cannot be opened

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

bool readsOnly(int flags) {
    return (flags & O_ACCMODE) == O_RDONLY && !(flags & (O_CREAT | O_TRUNC));
}

// Closes a descriptor keeping errno.
void closeKeeping(int fd) {
    const int err = errno;
    ::close(fd);
    errno = err;
}

// ---- The way out

std::mutex wayOutMutex;
std::string wayOut;
std::set<std::string> wayOutsTaken; // said once, not kept again

// A new root is a machine of its own: nothing of another one's ways out is kept.
void forgetWayOuts() {
    std::lock_guard<std::mutex> lock(wayOutMutex);
    wayOut.clear();
    wayOutsTaken.clear();
}

// How a refused path is named: a drive's file in its Windows form ("C:\a\b"), a share's as
// "\\server\share\b", the stand-in's own state by its host path.
std::string wayOutName(const std::string& hostPath) {
    std::string root, rest;
    {
        std::lock_guard<std::mutex> lock(rootMutex);
        root = rootPath;
    }
    if (root.empty() || !below(hostPath, root, &rest))
        return hostPath;
    const size_t slash = rest.find('/');
    const std::string top = rest.substr(0, slash);
    std::string tail = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    for (char& c : tail)
        if (c == '/')
            c = '\\';
    if (top.size() == 1 && top[0] >= 'a' && top[0] <= 'z')
        return std::string(1, static_cast<char>(top[0] - 32)) + ":\\" + tail;
    if (top == "unc")
        return "\\\\" + tail;
    return hostPath;
}

// Keeps a refused path as the way out, unless one is kept already.
void noteWayOut(const std::string& hostPath) {
    const std::string name = wayOutName(hostPath);
    std::lock_guard<std::mutex> lock(wayOutMutex);
    if (wayOut.empty() && !wayOutsTaken.count(name))
        wayOut = name;
}

// Answers -1 with errno EXDEV after keeping the path as the way out.
int refuseWayOut(const std::string& hostPath) {
    noteWayOut(hostPath);
    errno = EXDEV;
    return -1;
}

// A failed call's result, the way out kept when it led out of the root.
int noted(int result, const std::string& hostPath) {
    if (result < 0 && errno == EXDEV) {
        noteWayOut(hostPath);
        errno = EXDEV;
    }
    return result;
}

// ---- The modules the machine links into the root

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

// ---- The walk beneath the root

// The folders a walk has entered below the root, each held open, with their names.
class Walk {
  public:
    explicit Walk(const RootHandle& root) : root_(root) {}
    ~Walk() { toRoot(); }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    int folder() const { return steps_.empty() ? root_.fd : steps_.back().fd; }
    void down(int fd, std::string name) { steps_.push_back({fd, std::move(name)}); }
    bool up() {
        if (steps_.empty())
            return false;
        ::close(steps_.back().fd);
        steps_.pop_back();
        return true;
    }
    void toRoot() {
        while (up()) {
        }
    }
    std::string path() const {
        std::string p = root_.path;
        for (const Step& s : steps_)
            p += "/" + s.name;
        return p;
    }

  private:
    struct Step {
        int fd;
        std::string name;
    };
    const RootHandle& root_;
    std::vector<Step> steps_;
};

bool readLink(int dir, const char* name, std::string* target) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlinkat(dir, name, buffer, sizeof buffer - 1);
    if (n < 0)
        return false;
    target->assign(buffer, static_cast<size_t>(n));
    return true;
}

// Opens `rel` (below the root; "" is the root itself) one part at a time from descriptors already
// open: a link is read from the entry just looked at and followed only while it stays in the root
// (an absolute one naming the root is followed from the root's descriptor); a way out fails with
// EXDEV. With `resolved`, nothing is opened: the name the path leads to goes there (a missing
// last part is a name too) and 0 is answered.
int walkBeneath(const RootHandle& root, const std::string& rel, int flags, mode_t mode,
                std::string* resolved) {
    std::deque<std::string> pending;
    splitInto(rel, &pending, false);
    const bool followLast = !(flags & O_NOFOLLOW);
    Walk walk(root);
    int links = 0;
    for (;;) {
        if (pending.empty()) { // the folder reached is what was asked for
            if (resolved) {
                *resolved = walk.path();
                return 0;
            }
            return ::openat(walk.folder(), ".", (flags & ~O_NOFOLLOW) | O_CLOEXEC, mode);
        }
        std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == ".")
            continue;
        if (part == "..") {
            if (!walk.up()) {
                errno = EXDEV;
                return -1;
            }
            continue;
        }
        const bool last = pending.empty();
        std::string target;
        if (last && !resolved) {
            const int fd =
                ::openat(walk.folder(), part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
            struct stat st {};
            if (fd >= 0 && (!(flags & O_PATH) || !followLast ||
                            (::fstat(fd, &st) == 0 && !S_ISLNK(st.st_mode))))
                return fd;
            if (fd < 0 && (errno != ELOOP || !followLast))
                return -1;
            // A link to follow: read from the entry opened, else from its name.
            const bool read = fd >= 0 ? readLink(fd, "", &target)
                                      : readLink(walk.folder(), part.c_str(), &target);
            if (fd >= 0)
                closeKeeping(fd);
            if (!read) {
                if (errno != EINVAL)
                    return -1;
                if (++links > 40) {
                    errno = ELOOP;
                    return -1;
                }
                pending.push_front(std::move(part)); // no longer a link: looked at again
                continue;
            }
        } else {
            const int fd = ::openat(walk.folder(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                if (last && errno == ENOENT) {
                    *resolved = walk.path() + "/" + part;
                    return 0;
                }
                return -1;
            }
            struct stat st {};
            if (::fstat(fd, &st) != 0) {
                closeKeeping(fd);
                return -1;
            }
            if (!S_ISLNK(st.st_mode) || (last && !followLast)) {
                if (last) {
                    ::close(fd);
                    *resolved = walk.path() + "/" + part;
                    return 0;
                }
                if (!S_ISDIR(st.st_mode)) {
                    ::close(fd);
                    errno = ENOTDIR;
                    return -1;
                }
                walk.down(fd, std::move(part));
                continue;
            }
            const bool read = readLink(fd, "", &target);
            closeKeeping(fd);
            if (!read)
                return -1;
        }
        if (++links > 40) {
            errno = ELOOP;
            return -1;
        }
        if (target.empty()) {
            errno = ENOENT;
            return -1;
        }
        if (target[0] != '/') {
            splitInto(target, &pending, true);
            continue;
        }
        std::string inside;
        if (below(target, root.path, &inside) || below(target, root.real, &inside)) {
            walk.toRoot();
            splitInto(inside, &pending, true);
            continue;
        }
        // The machine's link to a module built beside this library leads to that module, which
        // is only read.
        std::string built;
        if (last && builtModule(target, &built)) {
            if (resolved) {
                *resolved = built;
                return 0;
            }
            if (!readsOnly(flags)) {
                errno = EACCES;
                return -1;
            }
            return ::open(built.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
        }
        errno = EXDEV;
        return -1;
    }
}

// open() of `rel` beneath the root: the kernel's resolution beneath its descriptor, else the walk
// (a link naming the root by its full path, which the kernel will not follow beneath it).
int openRel(const RootHandle& root, const std::string& rel, int flags, mode_t mode = 0) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd =
        ::syscall(SYS_openat2, root.fd, rel.empty() ? "." : rel.c_str(), &how, sizeof how);
    if (fd >= 0)
        return static_cast<int>(fd);
    if (errno != EXDEV && errno != ELOOP && errno != ENOSYS && errno != EAGAIN)
        return -1;
    return walkBeneath(root, rel, flags, mode, nullptr);
}

bool makeDirsRel(const RootHandle& root, const std::string& rel) {
    const int fd = openRel(root, rel, O_PATH | O_DIRECTORY);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno != ENOENT || rel.empty())
        return false;
    const size_t slash = rel.find_last_of('/');
    const std::string parent = slash == std::string::npos ? std::string() : rel.substr(0, slash);
    if (!makeDirsRel(root, parent))
        return false;
    const int dir = openRel(root, parent, O_PATH | O_DIRECTORY);
    if (dir < 0)
        return false;
    const std::string name = rel.substr(slash == std::string::npos ? 0 : slash + 1);
    const bool made = ::mkdirat(dir, name.c_str(), 0755) == 0 || errno == EEXIST;
    closeKeeping(dir);
    return made;
}

// Folders the machine comes with, and the profile of the user logged on, as Windows has them.
void makeSkeleton(const RootHandle& root) {
    for (const char* sub :
         {"c/Windows/System32/spool/drivers/x64/3", "c/Windows/Temp", "c/Users", "c/Program Files",
          "c/ProgramData", "state/spooler/printers", "state/spooler/drivers", "state/registry"})
        makeDirsRel(root, sub);
    const std::string user = PlatToUtf8(PlatUserName());
    if (!user.empty() && user.find_first_of("/\\") == std::string::npos && user != "." &&
        user != "..")
        for (const char* sub : {"/AppData/Local/Temp", "/AppData/Roaming"})
            makeDirsRel(root, "c/Users/" + user + sub);
}

// A folder of this computer made with its parents, as its path stands.
bool makeHostDirs(const std::string& path) {
    if (path.empty())
        return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeHostDirs(path.substr(0, slash)))
        return false;
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

// Opens the folder named as the root. Its path is first resolved without links: one that holds
// a link is taken only when the link is still there after a short while, so a folder above the
// root swapped for a link for a moment is never taken for the root.
int openRootFolder(const std::string& dir) {
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    for (int tries = 0;; ++tries) {
        const long fd = ::syscall(SYS_openat2, AT_FDCWD, dir.c_str(), &how, sizeof how);
        if (fd >= 0)
            return static_cast<int>(fd);
        if ((errno != ELOOP && errno != EAGAIN) || tries == 20)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (errno != ELOOP && errno != EAGAIN && errno != ENOSYS)
        return -1;
    return ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The root opened (and made, with its parents, when missing); with `writable`, refused unless
// this process may read, write and search it. Null with errno.
std::shared_ptr<const RootHandle> openRoot(const std::string& dir, bool writable) {
    if (!makeHostDirs(dir))
        return nullptr;
    const int fd = openRootFolder(dir);
    if (fd < 0)
        return nullptr;
    if (writable && ::faccessat(fd, ".", R_OK | W_OK | X_OK, 0) != 0) {
        closeKeeping(fd);
        return nullptr;
    }
    auto handle = std::make_shared<RootHandle>();
    handle->fd = fd;
    handle->path = dir;
    char real[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(self.c_str(), real, sizeof real - 1);
    handle->real = n > 0 ? std::string(real, static_cast<size_t>(n)) : dir;
    makeSkeleton(*handle);
    return handle;
}

// The current root's handle (opened at the first use) and the path below it of a host path;
// null with errno EXDEV when the path does not lie in the root.
std::shared_ptr<const RootHandle> rootFor(const std::string& hostPath, std::string* rel) {
    PlatRoot();
    std::shared_ptr<const RootHandle> root;
    {
        std::lock_guard<std::mutex> lock(rootMutex);
        root = rootHandle;
    }
    if (!root || !below(hostPath, root->path, rel)) {
        errno = root ? EXDEV : ENOENT;
        return nullptr;
    }
    return root;
}

// Whether a host path names something in the root (else it is a file of this computer).
bool inRoot(const std::string& hostPath) {
    const std::string& root = PlatRoot();
    return !root.empty() && (hostPath == root || hostPath.rfind(root + "/", 0) == 0);
}

// The folder of a host path opened once beneath the root (O_PATH), with the last part of the
// path into *name; work on the entry goes relative to it. -1 with errno (EXDEV kept as the way
// out).
int openFolderOf(const std::string& hostPath, std::string* name) {
    const size_t slash = hostPath.find_last_of('/');
    *name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
    if (slash == std::string::npos || name->empty() || *name == "." || *name == "..") {
        errno = EISDIR;
        return -1;
    }
    return noted(PlatOpenBeneath(hostPath.substr(0, slash), O_PATH | O_DIRECTORY), hostPath);
}

// Runs an entry's call in its folder opened once beneath the root; false with errno.
template <class Call> bool atFolder(const std::string& hostPath, Call call) {
    std::string name;
    const int dir = openFolderOf(hostPath, &name);
    if (dir < 0)
        return false;
    const int result = call(dir, name.c_str());
    closeKeeping(dir);
    return result == 0;
}

// Removes the temporary files of `name` in the folder that writers killed before their rename
// left behind ("NAME.TAG-PID-..." of a process that no longer runs). Each path is looked at once
// per process: its first write here follows any kill before this process began.
void removeStaleTemporaries(int dirFd, const std::string& hostPath, const std::string& name,
                            const char* tag) {
    static std::mutex lock;
    static std::set<std::string> seen;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!seen.insert(hostPath).second)
            return;
    }
    const std::string prefix = name + "." + tag + "-";
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!d) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        const std::string entry = e->d_name;
        if (entry.compare(0, prefix.size(), prefix) != 0)
            continue;
        char* end = nullptr;
        const long pid = std::strtol(entry.c_str() + prefix.size(), &end, 10);
        if (pid <= 0 || !end || *end != '-' || pid == static_cast<long>(::getpid()))
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            ::unlinkat(dirFd, entry.c_str(), 0);
    }
    ::closedir(d);
}

// A temporary name beside `name`: "NAME.TAG-PID-RANDOM".
std::string temporaryName(const std::string& name, const char* tag) {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%s-%d-%016llx", tag, static_cast<int>(getpid()),
                  static_cast<unsigned long long>(rng()));
    return name + suffix;
}

// The names in a listed folder but "." and "..", into *names; closes the listing.
void takeNames(DIR* d, std::vector<std::string>* names) {
    names->clear();
    while (const dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names->push_back(e->d_name);
    ::closedir(d);
}

bool readAll(int fd, std::string* bytes) {
    bytes->clear();
    char buf[65536];
    for (;;) {
        const ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return false;
        if (r == 0)
            return true;
        bytes->append(buf, static_cast<size_t>(r));
    }
}

bool writeAll(int fd, const char* data, size_t size) {
    for (size_t done = 0; done < size;) {
        const ssize_t w = ::write(fd, data + done, size - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(w);
    }
    return true;
}

PlatFileStamp stampOf(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            static_cast<uint64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

} // namespace

// ---- The machine root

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
        rootPath = absolute(PlatDefaultRoot());
        rootSet = true;
        rootHandle = openRoot(rootPath, false);
    }
    return rootPath;
}

bool PlatSetRoot(const std::string& hostDir) {
    const std::string dir = absolute(hostDir);
    std::shared_ptr<const RootHandle> handle = openRoot(dir, true);
    if (!handle)
        return false;
    PlatForgetMappedPaths();
    forgetWayOuts();
    {
        std::lock_guard<std::mutex> lock(rootMutex);
        rootPath = dir;
        rootSet = true;
        rootHandle = std::move(handle);
    }
    ::setenv("QORV_MACHINE_ROOT", dir.c_str(), 1);
    platHot.rootEpoch.fetch_add(1);
    return true;
}

void PlatResetRoot() {
    PlatForgetMappedPaths();
    forgetWayOuts();
    {
        std::lock_guard<std::mutex> lock(rootMutex);
        rootPath.clear();
        rootSet = false;
        rootHandle.reset();
    }
    platHot.rootEpoch.fetch_add(1);
}

std::string PlatStateDir() {
    return PlatRoot() + "/state";
}

// ---- Entries beneath the root

bool PlatResolveBeneath(const std::string& hostPath, bool followLast, std::string* resolved,
                        const std::string& named) {
    const std::string& asked = named.empty() ? hostPath : named;
    std::string rel;
    const auto root = rootFor(hostPath, &rel);
    if (!root)
        return noted(-1, asked) == 0;
    return noted(walkBeneath(*root, rel, O_PATH | (followLast ? 0 : O_NOFOLLOW), 0, resolved),
                 asked) == 0;
}

int PlatOpenBeneath(const std::string& hostPath, int flags, mode_t mode) {
    std::string rel;
    const auto root = rootFor(hostPath, &rel);
    if (!root)
        return noted(-1, hostPath);
    const bool writes = (flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC);
    if (!writes || (flags & O_PATH))
        return noted(openRel(*root, rel, flags, mode), hostPath);
    // Nothing of the machine makes a second name for a file: a file written in place that has
    // one was linked in from elsewhere, and is not written through (nor cut short first).
    const int fd = openRel(*root, rel, flags & ~O_TRUNC, mode);
    if (fd < 0)
        return noted(fd, hostPath);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1) {
        ::close(fd);
        return refuseWayOut(hostPath);
    }
    if ((flags & O_TRUNC) && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
        closeKeeping(fd);
        return -1;
    }
    return fd;
}

bool PlatStatBeneath(const std::string& hostPath, struct stat* st, bool follow) {
    const int fd = PlatOpenBeneath(hostPath, O_PATH | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return false;
    const bool ok = ::fstat(fd, st) == 0;
    closeKeeping(fd);
    return ok;
}

bool PlatLookBeneath(const std::string& hostPath, struct stat* st, bool* link) {
    std::string rel;
    const auto root = rootFor(hostPath, &rel);
    if (!root)
        return noted(-1, hostPath) == 0;
    const int own = openRel(*root, rel, O_PATH | O_NOFOLLOW, 0);
    if (own < 0)
        return noted(own, hostPath) == 0;
    bool ok = ::fstat(own, st) == 0;
    ::close(own);
    *link = ok && S_ISLNK(st->st_mode);
    if (*link) {
        // What a link leads to answers for it while it stays in the root; one leading out
        // answers for itself.
        const int to = openRel(*root, rel, O_PATH, 0);
        if (to >= 0) {
            ok = ::fstat(to, st) == 0;
            ::close(to);
        } else if (errno != EXDEV) {
            ok = false;
        }
    }
    return ok;
}

bool PlatListFolder(const std::string& hostDir, std::vector<std::string>* names,
                    struct stat* folder) {
    const int fd = PlatOpenBeneath(hostDir, O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    if (folder && ::fstat(fd, folder) != 0) {
        closeKeeping(fd);
        return false;
    }
    DIR* d = ::fdopendir(fd);
    if (!d) {
        closeKeeping(fd);
        return false;
    }
    takeNames(d, names);
    return true;
}

bool PlatMakeFolderBeneath(const std::string& hostPath) {
    return atFolder(hostPath, [](int dir, const char* name) { return ::mkdirat(dir, name, 0755); });
}

bool PlatRemoveBeneath(const std::string& hostPath, bool folder) {
    return atFolder(hostPath, [folder](int dir, const char* name) {
        return ::unlinkat(dir, name, folder ? AT_REMOVEDIR : 0);
    });
}

bool PlatRenameBeneath(const std::string& from, const std::string& to) {
    std::string fromName, toName;
    const int fromDir = openFolderOf(from, &fromName);
    if (fromDir < 0)
        return false;
    const int toDir = openFolderOf(to, &toName);
    if (toDir < 0) {
        closeKeeping(fromDir);
        return false;
    }
    const int result = ::renameat(fromDir, fromName.c_str(), toDir, toName.c_str());
    closeKeeping(fromDir);
    closeKeeping(toDir);
    return result == 0;
}

bool PlatSetModeBeneath(const std::string& hostPath, mode_t mode) {
    // Changed through the file itself, opened without following a link.
    const int fd = PlatOpenBeneath(hostPath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool ok = ::fchmod(fd, mode) == 0;
    closeKeeping(fd);
    return ok;
}

bool PlatLinkBeneath(const std::string& target, const std::string& hostPath) {
    return atFolder(hostPath, [&target](int dir, const char* name) {
        return ::symlinkat(target.c_str(), dir, name);
    });
}

bool PlatReadLinkBeneath(const std::string& hostPath, std::string* target) {
    const int fd = PlatOpenBeneath(hostPath, O_PATH | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool read = readLink(fd, "", target);
    closeKeeping(fd);
    return read;
}

bool PlatMakeDirs(const std::string& folder) {
    std::string hostPath = folder;
    while (hostPath.size() > 1 && hostPath.back() == '/')
        hostPath.pop_back();
    if (hostPath.empty())
        return false;
    if (!inRoot(hostPath))
        return makeHostDirs(hostPath);
    std::string rel;
    const auto root = rootFor(hostPath, &rel);
    if (!root)
        return noted(-1, hostPath) == 0;
    return makeDirsRel(*root, rel) || noted(-1, hostPath) == 0;
}

// ---- Files written and read whole

bool PlatReplaceFile(const std::string& hostPath, const std::function<uint32_t(int fd)>& fill,
                     const char* tag) {
    std::string name;
    const int dirFd = openFolderOf(hostPath, &name);
    if (dirFd < 0) {
        SetLastError(PlatErrorFromErrno(errno, hostPath));
        return false;
    }
    removeStaleTemporaries(dirFd, hostPath, name, tag);
    const std::string temp = temporaryName(name, tag);
    // A failure leaves the old file as it was.
    auto fail = [&](int fd, DWORD error) {
        if (fd >= 0)
            ::close(fd);
        ::unlinkat(dirFd, temp.c_str(), 0);
        ::close(dirFd);
        SetLastError(error);
        return false;
    };
    const int fd =
        ::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(-1, PlatErrorFromErrno(errno, hostPath));
    // The new version keeps the old one's mode unless `fill` gives it another.
    struct stat old {};
    if (::fstatat(dirFd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);
    if (const uint32_t error = fill(fd))
        return fail(fd, error);
    // The rename makes the change whole for every reader and survives a crashed process. It
    // replaces the name itself: a link there is never followed, a file linked elsewhere too is
    // not written through.
    if (::close(fd) != 0 || ::renameat(dirFd, temp.c_str(), dirFd, name.c_str()) != 0)
        return fail(-1, PlatErrorFromErrno(errno, hostPath));
    ::close(dirFd);
    return true;
}

bool PlatWriteFileAtomic(const std::string& hostPath, std::string_view bytes) {
    // State is written only under the state lock, when one was taken.
    if (const DWORD refused = PlatStateLockRefused()) {
        SetLastError(refused);
        return false;
    }
    return PlatReplaceFile(hostPath, [&](int fd) -> uint32_t {
        // The file's blocks are taken before it is written: a file system that allocates late
        // (ext4) would otherwise write the data out at the rename over the old file, in this
        // process's time. Where it cannot be done the write goes on as it is.
        if (!bytes.empty())
            (void)::fallocate(fd, 0, 0, static_cast<off_t>(bytes.size()));
        if (!writeAll(fd, bytes.data(), bytes.size()))
            return PlatErrorFromErrno(errno, hostPath);
        // The file system's own clock is coarse; a precise write time tells versions apart for
        // the readers' caches even when a new file reuses the old one's inode.
        struct timespec times[2];
        ::clock_gettime(CLOCK_REALTIME, &times[1]);
        times[0] = times[1];
        ::futimens(fd, times);
        return 0;
    });
}

int PlatCreateReplacing(const std::string& hostPath, mode_t mode) {
    std::string name;
    const int dirFd = openFolderOf(hostPath, &name);
    if (dirFd < 0)
        return -1;
    // Whatever the name holds (a link, a file linked elsewhere too) is taken away, never
    // followed or written through.
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode)) { // a folder in its place is not replaced
            ::close(dirFd);
            errno = EISDIR;
            return -1;
        }
        ::unlinkat(dirFd, name.c_str(), 0);
    }
    const int fd =
        ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    closeKeeping(dirFd);
    return fd;
}

uint32_t PlatCopyData(int from, int to) {
    char buf[65536];
    for (;;) {
        const ssize_t r = ::read(from, buf, sizeof buf);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return ERROR_READ_FAULT;
        if (r == 0)
            return 0;
        if (!writeAll(to, buf, static_cast<size_t>(r)))
            return errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
    }
}

bool PlatPublishFile(const std::string& hostPath, std::string_view bytes, mode_t mode) {
    std::string name;
    const int dirFd = openFolderOf(hostPath, &name);
    if (dirFd < 0)
        return false;
    const std::string temp = temporaryName(name, "qorvtmp");
    const int fd =
        ::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    bool published = false;
    if (fd >= 0) {
        const bool written = writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
        ::close(fd);
        // A name taken meanwhile keeps what another process put there first.
        published = written &&
                    (::linkat(dirFd, temp.c_str(), dirFd, name.c_str(), 0) == 0 || errno == EEXIST);
        ::unlinkat(dirFd, temp.c_str(), 0);
    }
    closeKeeping(dirFd);
    return published;
}

bool PlatReadFile(const std::string& hostPath, std::string* bytes) {
    const int fd = inRoot(hostPath) ? PlatOpenBeneath(hostPath, O_RDONLY)
                                    : ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool read = readAll(fd, bytes);
    closeKeeping(fd);
    return read;
}

PlatFileStamp PlatStamp(const std::string& hostPath) {
    struct stat st {};
    if (inRoot(hostPath) ? !PlatStatBeneath(hostPath, &st, true)
                         : ::stat(hostPath.c_str(), &st) != 0)
        return {};
    return stampOf(st);
}

// ---- Files of this computer outside the root

bool PlatListHostFolder(const std::string& dir, std::vector<std::string>* names) {
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return false;
    takeNames(d, names);
    return true;
}

bool PlatCopyIntoRoot(const std::string& hostFile, const std::string& hostPath, bool keepTime) {
    const int in = ::open(hostFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        SetLastError(PlatErrorFromErrno(errno, hostFile));
        return false;
    }
    struct stat src {};
    if (::fstat(in, &src) != 0 || !S_ISREG(src.st_mode)) {
        closeKeeping(in);
        errno = errno ? errno : EINVAL;
        SetLastError(S_ISDIR(src.st_mode) ? DWORD{ERROR_ACCESS_DENIED} : DWORD{ERROR_READ_FAULT});
        return false;
    }
    int failure = 0;
    const bool copied = PlatReplaceFile(hostPath, [&](int out) -> uint32_t {
        const uint32_t error = PlatCopyData(in, out);
        if (error || ::fchmod(out, src.st_mode & 07777) != 0) {
            failure = errno;
            return error ? error : ERROR_WRITE_FAULT;
        }
        if (keepTime) {
            const struct timespec times[2] = {src.st_atim, src.st_mtim};
            ::futimens(out, times);
        }
        return 0;
    });
    const int err = copied ? 0 : failure ? failure : errno ? errno : EIO;
    ::close(in);
    errno = err;
    return copied;
}

bool PlatWriteHostFileWhole(const std::string& path, std::string_view bytes) {
    if (inRoot(path))
        return PlatWriteFileAtomic(path, bytes);
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string temp = folder + temporaryName(name, "qorvtmp");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // The file takes its name only once it is whole: a failed write leaves what was there.
    const bool written = writeAll(fd, bytes.data(), bytes.size());
    const int cause = errno;
    if (::close(fd) == 0 && written && ::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    const int err = written ? errno : cause;
    ::unlink(temp.c_str());
    errno = err;
    return false;
}

std::string PlatStageCopy(const std::string& hostFile, const std::string& hostPath, bool keepTime) {
    const size_t slash = hostPath.find_last_of('/');
    const std::string staged =
        hostPath.substr(0, slash + 1) + temporaryName(hostPath.substr(slash + 1), "qorvtmp");
    return PlatCopyIntoRoot(hostFile, staged, keepTime) ? staged : std::string();
}

bool PlatStatHost(const std::string& path, struct stat* st) {
    return ::stat(path.c_str(), st) == 0;
}

bool PlatHostAccessible(const std::string& path) {
    return ::access(path.c_str(), R_OK | W_OK | X_OK) == 0;
}

bool PlatMakeHostTempFolder(std::string* pattern) {
    return ::mkdtemp(pattern->data()) != nullptr;
}

std::string PlatRealHostPath(const std::string& path) {
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? std::string(real) : std::string();
}

// ---- Code

void* PlatLoadBeneath(const std::string& hostPath, int* fd, std::string* loadError) {
    *fd = PlatOpenBeneath(hostPath, O_RDONLY);
    if (*fd < 0)
        return nullptr;
    // The open file itself is loaded: its path is not looked at again.
    const std::string self = "/proc/self/fd/" + std::to_string(*fd);
    void* dl = ::dlopen(self.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        const char* why = ::dlerror();
        *loadError = why ? why : "not a module";
        ::close(*fd);
        *fd = -1;
        errno = ENOEXEC;
    }
    return dl;
}

bool PlatModuleStillLoaded(int fd) {
    std::string name = "/proc/self/fd/" + std::to_string(fd);
    return ::dl_iterate_phdr(
               [](dl_phdr_info* info, size_t, void* data) {
                   return info->dlpi_name && *static_cast<std::string*>(data) == info->dlpi_name
                              ? 1
                              : 0;
               },
               &name) != 0;
}

void* PlatLoadSystemLibrary(const char* name) {
    return ::dlopen(name, RTLD_LAZY | RTLD_LOCAL);
}

void* PlatLoadedLibraryOf(const void* address) {
    Dl_info info{};
    if (!::dladdr(address, &info) || !info.dli_fname)
        return nullptr;
    return ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

// ---- The way out

std::string PlatTakeWayOut() {
    std::lock_guard<std::mutex> lock(wayOutMutex);
    if (!wayOut.empty())
        wayOutsTaken.insert(wayOut);
    return std::exchange(wayOut, std::string());
}

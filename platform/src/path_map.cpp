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
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace {
std::mutex currentDirMutex;
std::u16string currentDir = u"C:\\";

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
    if (check && (!PlatStatBeneath(known, &st, false) || (folder && S_ISLNK(st.st_mode))))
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
    if (!PlatStatBeneath(hostDir, &dir, true))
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
    std::vector<std::string> names;
    if (!PlatListFolder(hostDir, &names))
        return false;
    entry->clear();
    if (!settledBefore(dir.st_mtim, listedAt)) {
        // A folder that changes now is looked through without keeping its listing.
        for (const std::string& n : names)
            if (PlatEqualNoCase(PlatFromUtf8(n), name)) {
                *entry = n;
                break;
            }
        return true;
    }
    FolderListing listing{dir.st_dev, dir.st_ino, dir.st_mtim, {}};
    for (const std::string& n : names)
        listing.names.emplace(PlatFold(PlatFromUtf8(n)), n);
    auto named = listing.names.find(PlatFold(name));
    if (named != listing.names.end())
        *entry = named->second;
    std::lock_guard<std::mutex> lock(listingMutex);
    if (listings.size() >= 256)
        listings.clear();
    listings[hostDir] = std::move(listing);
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

void PlatForgetMappedPaths() {
    forgetMappedPaths();
    std::lock_guard<std::mutex> lock(currentDirMutex);
    currentDir = u"C:\\";
}

std::string PlatMatchEntry(const std::string& hostDir, const std::u16string& name) {
    std::string exact = hostDir + "/" + PlatToUtf8(name);
    struct stat st {};
    if (PlatStatBeneath(exact, &st, false))
        return exact;
    std::string entry;
    if (!folderEntry(hostDir, name, &entry))
        return exact;
    return entry.empty() ? exact : hostDir + "/" + entry;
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
        std::lock_guard<std::mutex> lock(currentDirMutex);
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
                if (i + 1 < parts.size() && PlatStatBeneath(host, &st, false) &&
                    S_ISLNK(st.st_mode)) {
                    // A way out is named by the whole path asked for.
                    std::string named = PlatRoot() + "/" + PlatToUtf8(base);
                    for (const std::u16string& part : parts)
                        named += "/" + PlatToUtf8(part);
                    std::string resolved;
                    if (!PlatResolveBeneath(host, true, &resolved, named)) {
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
        std::lock_guard<std::mutex> lock(currentDirMutex);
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
    std::lock_guard<std::mutex> lock(currentDirMutex);
    currentDir = full;
    return TRUE;
}
}

// Internal helpers of the file, INI, registry and spooler services: text conversions, case
// folding and the machine-wide state lock (their files go through the door, door.h).
#pragma once

#include "door.h"

#include "win/wintypes.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

// UTF-16 <-> UTF-8 (host file names, state files). Unpaired surrogates become U+FFFD.
std::string PlatToUtf8(std::u16string_view text);
void PlatAppendUtf8(std::string* out, std::u16string_view text);
std::u16string PlatFromUtf8(std::string_view text);
// Length of a terminated wide text (0 for null) and a copy of it.
size_t PlatWideLength(LPCWSTR text);
std::u16string PlatWide(LPCWSTR text);
// A view of a terminated text (null reads as empty), for lookups that keep no copy.
inline std::u16string_view PlatWideView(LPCWSTR text) {
    return text ? std::u16string_view(text, PlatWideLength(text)) : std::u16string_view();
}

// Case folding as names are compared on Windows (upper-case mapping of one code unit).
char16_t PlatFoldChar(char16_t c);
bool PlatEqualNoCase(std::u16string_view a, std::u16string_view b);
std::u16string PlatFold(std::u16string_view text);
// A line or entry by the hash of its folded name, ordered by hash and then position: a sorted
// list of them finds a name's positions in the order they come.
struct PlatNamedAt {
    uint32_t hash;
    uint32_t at;
    bool operator<(const PlatNamedAt& o) const {
        return hash != o.hash ? hash < o.hash : at < o.at;
    }
};

// Equality of wide texts by their bytes, for maps keyed by text: the standard comparison of
// wide texts goes character by character.
struct PlatSameText {
    bool operator()(std::u16string_view a, std::u16string_view b) const noexcept {
        return a.size() == b.size() &&
               std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
    }
};
template <class Value>
using PlatTextMap =
    std::unordered_map<std::u16string, Value, std::hash<std::u16string>, PlatSameText>;

// Copies n characters as their low bytes, or n bytes widened, when every one is ASCII (the
// copy is then the text in a code page that keeps ASCII as it is); false, with nothing written,
// for any other text.
bool PlatNarrowAscii(char* out, const char16_t* text, size_t n);
bool PlatWidenAscii(char16_t* out, const char* bytes, size_t n);
// ANSI text of the current code page <-> UTF-16.
std::u16string PlatAnsiToWide(std::string_view bytes);
std::string PlatWideToAnsi(std::u16string_view text);

bool PlatStateLockHeld();
// ERROR_SUCCESS, or the error that keeps the state lock this thread took from being held.
DWORD PlatStateLockRefused();

// Parses a host file, keeping the result while the file stays the same version (every
// rewrite is a rename, so another process's write shows as a new file). A missing file gives
// an empty document (and `exists`, when asked, false); the salt separates results that
// depend on more than the bytes.
template <class Doc>
std::shared_ptr<const Doc> PlatLoadCached(const std::string& hostPath,
                                          Doc (*parse)(const std::string&), uint64_t salt = 0,
                                          bool* exists = nullptr) {
    static std::mutex cacheMutex;
    static std::map<std::string, std::pair<PlatFileStamp, std::shared_ptr<const Doc>>> cache;
    PlatFileStamp stamp = PlatStamp(hostPath);
    if (exists)
        *exists = stamp.inode != 0;
    if (stamp.inode == 0)
        return std::make_shared<const Doc>();
    stamp.device ^= salt << 48;
    if (!PlatStateLockHeld()) { // a change always starts from the file as it is now
        std::lock_guard<std::mutex> lock(cacheMutex);
        auto it = cache.find(hostPath);
        if (it != cache.end() && it->second.first == stamp)
            return it->second.second;
    }
    std::string bytes;
    if (!PlatReadFile(hostPath, &bytes))
        return std::make_shared<const Doc>();
    auto doc = std::make_shared<const Doc>(parse(bytes));
    std::lock_guard<std::mutex> lock(cacheMutex);
    if (cache.size() > 256)
        cache.clear();
    cache[hostPath] = {stamp, doc};
    return doc;
}

// The machine-wide lock around read-modify-write of shared state (registry, spooler, INI
// files): a process mutex and an exclusive lock on a file of the root, so two processes never
// lose each other's writes. Recursive within a thread. A lock file that cannot be had (refused,
// or leading out of the root) leaves the lock not held: every write of state made under it then
// fails with that cause (PlatStateLockRefused), and nothing is written without the lock.
class PlatStateLock {
  public:
    PlatStateLock();
    ~PlatStateLock();
    PlatStateLock(const PlatStateLock&) = delete;
    PlatStateLock& operator=(const PlatStateLock&) = delete;
};

// Percent-escapes the bytes of `text` that are in `special`, '%' and control characters.
std::string PlatEscape(std::string_view text, std::string_view special);
// The same, appended to *out.
void PlatEscapeTo(std::string* out, std::string_view text, std::string_view special);
std::string PlatUnescape(std::string_view text);
std::string PlatHex(const uint8_t* data, size_t size);
bool PlatUnhex(std::string_view hex, std::vector<uint8_t>* out);

// FILETIME (100 ns since 1601) <-> nanoseconds since 1970.
FILETIME PlatFileTimeFromUnixNs(int64_t ns);
int64_t PlatUnixNsFromFileTime(const FILETIME& ft);

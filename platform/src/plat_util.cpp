#include "plat_util.h"
#include "files_internal.h"

#include "codepage.h"
#include "env_state.h"
#include "path_map.h"
#include "plat_paths.h"

#include "win/wintext.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

std::string PlatToUtf8(std::u16string_view text) {
    std::string out;
    PlatAppendUtf8(&out, text);
    return out;
}

void PlatAppendUtf8(std::string* to, std::u16string_view text) {
    std::string& out = *to;
    out.reserve(out.size() + text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

std::u16string PlatFromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<uint8_t>(text[i]);
        uint32_t c = 0xFFFD;
        size_t n = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            n = 2;
        } else if ((b & 0xF0) == 0xE0) {
            n = 3;
        } else if ((b & 0xF8) == 0xF0) {
            n = 4;
        }
        if (n > 1) {
            if (i + n > text.size()) {
                n = 1;
            } else {
                c = b & (0xFF >> (n + 1));
                for (size_t k = 1; k < n; ++k) {
                    auto t = static_cast<uint8_t>(text[i + k]);
                    if ((t & 0xC0) != 0x80) {
                        c = 0xFFFD;
                        n = k;
                        break;
                    }
                    c = (c << 6) | (t & 0x3F);
                }
            }
        }
        i += n;
        if (c >= 0x10000 && c < 0x110000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c >= 0x110000 ? 0xFFFD : c);
        }
    }
    return out;
}

size_t PlatWideLength(LPCWSTR text) {
    size_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

std::u16string PlatWide(LPCWSTR text) {
    return std::u16string(text ? text : u"", PlatWideLength(text));
}

char16_t PlatFoldChar(char16_t c) {
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F))
        return static_cast<char16_t>(c - 32);
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 80);
    // Latin Extended-A pairs: the upper-case letter comes first, on an even code below
    // U+0138 and from U+014A to U+0177, on an odd code from U+0139 to U+0148 and above U+0178.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return (c & 1) ? static_cast<char16_t>(c - 1) : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c : static_cast<char16_t>(c - 1);
    if (c >= 0xFF41 && c <= 0xFF5A)
        return static_cast<char16_t>(c - 32);
    return c;
}

bool PlatEqualNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && PlatFoldChar(a[i]) != PlatFoldChar(b[i]))
            return false;
    return true;
}

std::u16string PlatFold(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 32);
        else if (c >= 0x80)
            c = PlatFoldChar(c);
    }
    return out;
}

// Both copies look at eight characters a step through whole words (the text is little-endian):
// profile files and names are converted whole at every read and write, and a step a character
// costs most of the copy.
static_assert(std::endian::native == std::endian::little);

namespace {

// The low four bytes of v, each in the low half of a 16-bit place.
uint64_t spreadBytes(uint64_t v) {
    v &= 0xFFFFFFFFu;
    v = (v | (v << 16)) & 0x0000FFFF0000FFFFu;
    return (v | (v << 8)) & 0x00FF00FF00FF00FFu;
}

} // namespace

bool PlatNarrowAscii(char* out, const char16_t* text, size_t n) {
    // Eight characters a step; the last few through a block of eight filled with zeros.
    const size_t whole = n - n % 8, rest = n % 8;
    uint64_t tail[2] = {0, 0};
    if (rest)
        std::memcpy(tail, text + whole, rest * sizeof(char16_t));
    uint64_t any = tail[0] | tail[1];
    for (size_t i = 0; i < whole; i += 8) {
        uint64_t w[2];
        std::memcpy(w, text + i, sizeof w);
        any |= w[0] | w[1];
    }
    if (any & 0xFF80FF80FF80FF80u)
        return false;
    auto narrow = [](char* to, const uint64_t (&w)[2]) {
        to[0] = static_cast<char>(w[0]);
        to[1] = static_cast<char>(w[0] >> 16);
        to[2] = static_cast<char>(w[0] >> 32);
        to[3] = static_cast<char>(w[0] >> 48);
        to[4] = static_cast<char>(w[1]);
        to[5] = static_cast<char>(w[1] >> 16);
        to[6] = static_cast<char>(w[1] >> 32);
        to[7] = static_cast<char>(w[1] >> 48);
    };
    for (size_t i = 0; i < whole; i += 8) {
        uint64_t w[2];
        std::memcpy(w, text + i, sizeof w);
        narrow(out + i, w);
    }
    if (rest) {
        char last[8];
        narrow(last, tail);
        std::memcpy(out + whole, last, rest);
    }
    return true;
}

bool PlatWidenAscii(char16_t* out, const char* bytes, size_t n) {
    uint64_t any = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v = 0;
        std::memcpy(&v, bytes + i, sizeof v);
        any |= v;
    }
    for (size_t k = i; k < n; ++k)
        any |= static_cast<unsigned char>(bytes[k]);
    if (any & 0x8080808080808080u)
        return false;
    for (i = 0; i + 8 <= n; i += 8) {
        uint64_t v = 0;
        std::memcpy(&v, bytes + i, sizeof v);
        const uint64_t w[2] = {spreadBytes(v), spreadBytes(v >> 32)};
        std::memcpy(out + i, w, sizeof w);
    }
    for (; i < n; ++i)
        out[i] = static_cast<unsigned char>(bytes[i]);
    return true;
}

std::u16string PlatAnsiToWide(std::string_view bytes) {
    if (bytes.empty())
        return {};
    // ASCII in a code page that keeps it as it is: widened in one pass.
    if (PlatAsciiIsIdentity(PlatAnsiCodePage())) {
        // Through a small block appended whole (no fill of the text beforehand).
        std::u16string out;
        out.reserve(bytes.size());
        char16_t block[256];
        bool ascii = true;
        for (size_t done = 0; ascii && done < bytes.size();) {
            const size_t k = std::min(bytes.size() - done, std::size(block));
            ascii = PlatWidenAscii(block, bytes.data() + done, k);
            if (ascii)
                out.append(block, k);
            done += k;
        }
        if (ascii)
            return out;
    }
    int n =
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(n > 0 ? n : 0), u'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

std::string PlatWideToAnsi(std::u16string_view text) {
    if (text.empty())
        return {};
    // ASCII in a code page that keeps it as it is: narrowed in one pass.
    if (PlatAsciiIsIdentity(PlatAnsiCodePage())) {
        std::string out(text.size(), '\0');
        if (PlatNarrowAscii(out.data(), text.data(), text.size()))
            return out;
    }
    int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                            nullptr, nullptr);
    return out;
}

namespace {

// Removes the temporary files of `name` in the folder that writers killed before their rename
// left behind ("NAME.qorvtmp-PID-..." of a process that no longer runs). Each path is looked at
// once per process: its first write here follows any kill before this process began.
void removeStaleTemporaries(int dirFd, const std::string& hostPath, const std::string& name) {
    static std::mutex lock;
    static std::set<std::string> seen;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!seen.insert(hostPath).second)
            return;
    }
    const std::string prefix = name + ".qorvtmp-";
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

} // namespace

// The folder of a host path, opened once: beneath the machine root for a path of the root (a
// link on the way may not lead out, and a folder swapped afterwards changes nothing), else as
// it stands. -1 with errno.
int PlatOpenFolderOf(const std::string& hostPath, std::string* name) {
    const size_t slash = hostPath.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : hostPath.substr(0, slash);
    *name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
    if (name->empty() || *name == "." || *name == "..") {
        errno = EISDIR;
        return -1;
    }
    const std::string& root = PlatRoot();
    const bool beneath = !root.empty() && (dir == root || dir.rfind(root + "/", 0) == 0);
    return beneath ? PlatOpenBeneath(dir, O_PATH | O_DIRECTORY)
                   : ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

int PlatCreateReplacing(const std::string& hostPath, mode_t mode) {
    std::string name;
    const int dirFd = PlatOpenFolderOf(hostPath, &name);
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
    const int err = errno;
    ::close(dirFd);
    errno = err;
    return fd;
}

bool PlatWriteFileAtomic(const std::string& hostPath, std::string_view bytes) {
    std::string name;
    const int dirFd = PlatOpenFolderOf(hostPath, &name);
    if (dirFd < 0) {
        SetLastError(PlatErrorFromErrno(errno, hostPath));
        return false;
    }
    removeStaleTemporaries(dirFd, hostPath, name);
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".qorvtmp-%d-%016llx", static_cast<int>(getpid()),
                  static_cast<unsigned long long>(rng()));
    const std::string temp = name + suffix;
    // A failure leaves the old file as it was and answers the write's own error (a full disk is
    // ERROR_DISK_FULL, not a refusal).
    auto fail = [&](int fd) {
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        ::unlinkat(dirFd, temp.c_str(), 0);
        ::close(dirFd);
        SetLastError(PlatErrorFromErrno(err, hostPath));
        return false;
    };
    int fd =
        ::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(-1);
    // The file's blocks are taken before it is written: a file system that allocates late
    // (ext4) would otherwise write the data out at the rename over the old file, in this
    // process's time. Where it cannot be done the write goes on as it is.
    if (!bytes.empty())
        (void)::fallocate(fd, 0, 0, static_cast<off_t>(bytes.size()));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            return fail(fd);
        if (w == 0) {
            errno = ENOSPC;
            return fail(fd);
        }
        done += static_cast<size_t>(w);
    }
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd, st.st_mode & 07777);
    // The file system's own clock is coarse; a precise write time tells versions apart for
    // the readers' caches even when a new file reuses the old one's inode.
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[1]);
    times[0] = times[1];
    ::futimens(fd, times);
    // The rename makes the change whole for every reader and survives a crashed process; the
    // state is rewritten often, so it is not forced to the disk each time. It replaces the name
    // itself: a link there is never followed, a file linked elsewhere too is not written through.
    if (::close(fd) != 0 || ::renameat(dirFd, temp.c_str(), dirFd, name.c_str()) != 0)
        return fail(-1);
    ::close(dirFd);
    return true;
}

bool PlatReadFile(const std::string& hostPath, std::string* bytes) {
    // A file of the machine root is opened beneath it: no link leads the read out.
    const std::string& root = PlatRoot();
    const bool beneath = !root.empty() && hostPath.rfind(root + "/", 0) == 0;
    int fd = beneath ? PlatOpenBeneath(hostPath, O_RDONLY)
                     : ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bytes->clear();
    char buf[65536];
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            ::close(fd);
            return false;
        }
        if (r == 0)
            break;
        bytes->append(buf, static_cast<size_t>(r));
    }
    ::close(fd);
    return true;
}

bool PlatMakeDirs(const std::string& hostPath) {
    if (hostPath.empty())
        return false;
    struct stat st {};
    if (::stat(hostPath.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    size_t slash = hostPath.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !PlatMakeDirs(hostPath.substr(0, slash)))
        return false;
    return ::mkdir(hostPath.c_str(), 0755) == 0 || errno == EEXIST;
}

namespace {
PlatFileStamp stampOf(int statResult, const struct stat& st) {
    if (statResult != 0)
        return {};
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            static_cast<uint64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}
} // namespace

PlatFileStamp PlatStamp(const std::string& hostPath) {
    struct stat st {};
    return stampOf(::stat(hostPath.c_str(), &st), st);
}

namespace {
std::recursive_mutex stateMutex;
thread_local int stateDepth = 0;
thread_local int stateFd = -1;
} // namespace

bool PlatStateLockHeld() {
    return stateDepth > 0;
}

PlatStateLock::PlatStateLock() {
    stateMutex.lock();
    if (stateDepth++ == 0) {
        std::string dir = PlatRoot() + "/state";
        PlatMakeDirs(dir);
        stateFd = ::open((dir + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (stateFd >= 0)
            while (::flock(stateFd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
}

PlatStateLock::~PlatStateLock() {
    if (--stateDepth == 0 && stateFd >= 0) {
        ::flock(stateFd, LOCK_UN);
        ::close(stateFd);
        stateFd = -1;
    }
    stateMutex.unlock();
}

void PlatEscapeTo(std::string* out, std::string_view text, std::string_view special) {
    static const char digits[] = "0123456789ABCDEF";
    // Which ASCII bytes are escaped, one bit each: control characters, '%', DEL and `special`.
    uint64_t low = 0xFFFFFFFFu | (uint64_t{1} << '%'), high = uint64_t{1} << (0x7F - 64);
    bool specialAbove = false; // a byte of `special` above ASCII
    for (char c : special) {
        const auto b = static_cast<uint8_t>(c);
        if (b < 64)
            low |= uint64_t{1} << b;
        else if (b < 128)
            high |= uint64_t{1} << (b - 64);
        else
            specialAbove = true;
    }
    // Runs of bytes that need no escape are appended whole.
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        const bool escape = b < 64 ? ((low >> b) & 1) != 0
                            : b < 128
                                ? ((high >> (b - 64)) & 1) != 0
                                : specialAbove && special.find(text[i]) != std::string_view::npos;
        if (escape) {
            out->append(text.data() + run, i - run);
            const char escaped[3] = {'%', digits[b >> 4], digits[b & 15]};
            out->append(escaped, 3);
            run = i + 1;
        }
    }
    out->append(text.data() + run, text.size() - run);
}

std::string PlatEscape(std::string_view text, std::string_view special) {
    std::string out;
    PlatEscapeTo(&out, text, special);
    return out;
}

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

std::string PlatUnescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string PlatHex(const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

bool PlatUnhex(std::string_view hex, std::vector<uint8_t>* out) {
    if (hex.size() % 2)
        return false;
    out->clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = hexValue(hex[i]), lo = hexValue(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out->push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return true;
}

namespace {
constexpr int64_t kEpochDiff100ns = 116444736000000000LL; // 1601-01-01 to 1970-01-01
}

FILETIME PlatFileTimeFromUnixNs(int64_t ns) {
    int64_t t = ns / 100 + kEpochDiff100ns;
    if (t < 0)
        t = 0;
    return {static_cast<DWORD>(static_cast<uint64_t>(t) & 0xFFFFFFFFu),
            static_cast<DWORD>(static_cast<uint64_t>(t) >> 32)};
}

int64_t PlatUnixNsFromFileTime(const FILETIME& ft) {
    int64_t t =
        static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    return (t - kEpochDiff100ns) * 100;
}

/*
 * Converts text between UTF-16, UTF-8 and the ANSI code page, compares names without regard to
 * case, and turns bytes and times into forms that can be stored. It also holds the lock on the
 * state folder. The conversions keep no state of their own; the ANSI pair tries a pure ASCII pass
 * first and falls back to the Win32 calls when that pass refuses the text. The lock pairs one
 * mutex for the process with a file lock between processes, and keeps its depth, descriptor and
 * error per thread.
 */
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
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

std::string PlatToUtf8(std::u16string_view text) {
    std::string out;
    PlatAppendUtf8(&out, text);
    return out;
}

// Appends after what the string already holds. The reserve counts one byte per UTF-16 unit, which
// is exact for ASCII and only a lower bound for other text.
void PlatAppendUtf8(std::string* to, std::u16string_view text) {
    std::string& out = *to;
    out.reserve(out.size() + text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        // A high surrogate counts only with a low one right behind it: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, and the extra step of i skips the second half. A
        // surrogate without its partner becomes U+FFFD, so encoding never fails.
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

// Never fails: bytes that form no sequence come out as U+FFFD. Each round sets c, the code point,
// and n, the bytes used, which is at least 1, so the loop always advances.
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
            // A sequence cut off by the end of the text gives up only its lead byte; the bytes
            // left are then looked at one by one, so E2 82 at the end yields two U+FFFD.
            if (i + n > text.size()) {
                n = 1;
            } else {
                // Keeps the payload bits of the lead byte: the mask is 0x1F for two bytes, 0x0F
                // for three and 0x07 for four.
                c = b & (0xFF >> (n + 1));
                for (size_t k = 1; k < n; ++k) {
                    auto t = static_cast<uint8_t>(text[i + k]);
                    if ((t & 0xC0) != 0x80) {
                        c = 0xFFFD;
                        // Only the bytes before the offending one are used up, so that one is
                        // decoded afresh: E2 82 41 gives U+FFFD and then "A".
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

// Null counts as empty text, which PlatWide relies on.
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

// Upper-cases one UTF-16 unit by fixed ranges, independent of the locale; a character outside them
// stays as it is. The result is always a single unit, so folding never changes a text's length.
char16_t PlatFoldChar(char16_t c) {
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    // Latin-1, Greek and Cyrillic letters lie 32 above their capitals. The division sign U+00F7
    // and the final sigma U+03C2 sit inside these ranges but have no capital 32 below, so they are
    // left out.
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

// Comparing sizes first is sound because folding maps unit to unit. Equal units skip the fold.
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
    // ASCII is handled in the loop to save the call; the result is the same as PlatFoldChar for
    // every unit.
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
    // The bytes are moved apart in two halvings: 0x44434241 becomes 0x0000444300004241 and then
    // 0x0044004300420041.
    v &= 0xFFFFFFFFu;
    v = (v | (v << 16)) & 0x0000FFFF0000FFFFu;
    return (v | (v << 8)) & 0x00FF00FF00FF00FFu;
}

} // namespace

// Checks the whole text before writing, so on false nothing has been written to out. On true
// exactly n bytes are written, with no terminator.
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
    // The mask covers bits 7 to 15 of each 16-bit unit; one set bit in the OR of all units means
    // some unit is 0x80 or above.
    if (any & 0xFF80FF80FF80FF80u)
        return false;
    auto narrow = [](char* to, const uint64_t(&w)[2]) {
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
        // The narrowing step always writes eight bytes, which could run past out + n, so the last
        // few go through a local block.
        char last[8];
        narrow(last, tail);
        std::memcpy(out + whole, last, rest);
    }
    return true;
}

// Like PlatNarrowAscii, it checks all bytes first and leaves out untouched on false; out needs
// room for n units.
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
    // The top bit of each byte marks non-ASCII. The leftover bytes were ORed into the lowest byte,
    // which the mask covers as well.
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
            // Each block is checked on its own, so a late non-ASCII byte can turn up after earlier
            // blocks were appended. That partial text is dropped and the whole input converted
            // again below.
            const size_t k = std::min(bytes.size() - done, std::size(block));
            ascii = PlatWidenAscii(block, bytes.data() + done, k);
            if (ascii)
                out.append(block, k);
            done += k;
        }
        if (ascii)
            return out;
    }
    // The first call only asks for the length, the second fills the buffer. The size is passed
    // explicitly, so no terminator is counted and embedded zeros are kept; a failure gives an
    // empty text.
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
        // Narrowing cannot change the length of ASCII, so the buffer is sized up front; if the
        // text is refused, it is discarded.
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
// Recursive, so that a thread holding the lock may take it again in a nested call.
std::recursive_mutex stateMutex;
thread_local int stateDepth = 0;
thread_local int stateFd = -1;
thread_local DWORD stateRefused = ERROR_SUCCESS; // why this thread's state lock is not held
} // namespace

// True while this thread is inside a PlatStateLock, even if the file lock was refused;
// PlatStateLockRefused tells the two apart.
bool PlatStateLockHeld() {
    return stateDepth > 0;
}

DWORD PlatStateLockRefused() {
    return stateDepth > 0 ? stateRefused : ERROR_SUCCESS;
}

PlatStateLock::PlatStateLock() {
    stateMutex.lock();
    // Only the outermost lock of a thread opens and locks the file. A nested one opening it again
    // would wait on its own thread, since flock treats separately opened descriptors as rivals.
    if (stateDepth++ == 0) {
        const std::string dir = PlatStateDir();
        const std::string file = dir + "/.lock";
        // The folder must exist before O_CREAT can make the lock file in it.
        PlatMakeDirs(dir);
        stateFd = PlatOpenBeneath(file, O_RDWR | O_CREAT, 0644);
        int locked = stateFd >= 0 ? -1 : 0;
        // A signal can interrupt the wait, so EINTR tries again; any other error ends the loop and
        // is kept in stateRefused. The mutex stays held either way.
        while (stateFd >= 0 && (locked = ::flock(stateFd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        stateRefused =
            stateFd >= 0 && locked == 0 ? ERROR_SUCCESS : PlatErrorFromErrno(errno, file);
    }
}

PlatStateLock::~PlatStateLock() {
    // Nested locks only count down; the outermost gives up the file lock first and the mutex last,
    // so no other thread of the process enters in between.
    if (--stateDepth == 0) {
        if (stateFd >= 0) {
            ::flock(stateFd, LOCK_UN);
            ::close(stateFd);
            stateFd = -1;
        }
        stateRefused = ERROR_SUCCESS;
    }
    stateMutex.unlock();
}

// Writes each escaped byte as "%" and two upper-case hex digits: "a%b" becomes "a%25b". Since "%"
// itself is always escaped, PlatUnescape gets the original back.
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
            // The next run starts behind the escaped byte; the append after the loop writes the
            // final run.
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
        // A "%" without two hex digits behind it is kept as plain text, so "%4" and "%zz" come
        // back unchanged. Digits of either case are accepted.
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

// An odd length is refused before out is touched; a bad digit is found midway, when out already
// holds the bytes decoded so far.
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

// Counts 100 ns steps from 1601, so ns = 0 gives 116444736000000000. The division drops what is
// below one step: 1234 ns comes back from PlatUnixNsFromFileTime as 1200.
FILETIME PlatFileTimeFromUnixNs(int64_t ns) {
    int64_t t = ns / 100 + kEpochDiff100ns;
    if (t < 0)
        t = 0;
    return {static_cast<DWORD>(static_cast<uint64_t>(t) & 0xFFFFFFFFu),
            static_cast<DWORD>(static_cast<uint64_t>(t) >> 32)};
}

int64_t PlatUnixNsFromFileTime(const FILETIME& ft) {
    // The halves are joined as unsigned 64-bit, since shifting a 32-bit DWORD by 32 would be
    // undefined.
    int64_t t =
        static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    return (t - kEpochDiff100ns) * 100;
}

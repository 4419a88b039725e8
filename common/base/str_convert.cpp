#include "common/base/str_convert.h"

#include "common/base/wide_path.h"

#include <atomic>
#include <cstring>

namespace {

// The code page StrAsciiConvertsAsIs last answered for (its number shifted left, the answer in
// the low bit; 0 before the first question).
std::atomic<uint32_t> asciiAnswer{0};

bool probeAscii() {
    WCHAR wide[128] = {};
    char ansi[256] = {};
    for (int c = 1; c < 128; ++c)
        wide[c - 1] = static_cast<WCHAR>(c);
    ULONG written = 0;
    RtlUnicodeToMultiByteN(ansi, sizeof ansi, &written, wide, 127 * sizeof(WCHAR));
    if (written != 127)
        return false;
    for (int c = 1; c < 128; ++c)
        if (static_cast<uint8_t>(ansi[c - 1]) != c)
            return false;
    WCHAR back[128] = {};
    RtlMultiByteToUnicodeN(back, sizeof back, &written, ansi, 127);
    return written == 127 * sizeof(WCHAR) && std::memcmp(back, wide, written) == 0;
}

} // namespace

bool StrAsciiConvertsAsIs() {
    const UINT page = GetACP();
    const uint32_t kept = asciiAnswer.load(std::memory_order_relaxed);
    if (kept >> 1 == page)
        return kept & 1;
    const bool asIs = probeAscii();
    asciiAnswer.store((page << 1) | (asIs ? 1u : 0u), std::memory_order_relaxed);
    return asIs;
}

WCHAR* StrAnsiToWide(WCHAR* destination, const char* source, int length) {
    size_t sourceBytes = std::strlen(source) + 1;
    if (length <= 0)
        length = static_cast<int>(sourceBytes);
    StrMultiByteToWide(destination, static_cast<size_t>(length), source, sourceBytes);
    destination[length - 1] = 0;
    return destination;
}

char* StrWideToAnsi(char* destination, const WCHAR* source, int length) {
    if (length <= 0)
        length = static_cast<int>(WideLength(source) + 1);
    std::memset(destination, 0, static_cast<size_t>(length));
    // Text that is ASCII as far as it fits is copied byte for byte where the code page keeps
    // ASCII as it is (the conversion gives those bytes), in one pass.
    if (StrAsciiConvertsAsIs()) {
        const size_t room = static_cast<size_t>(length) - 1;
        WCHAR any = 0;
        size_t n = 0;
        for (; n < room && source[n]; ++n) {
            any = static_cast<WCHAR>(any | source[n]);
            destination[n] = static_cast<char>(source[n]);
        }
        if ((any & ~0x7F) == 0)
            return destination;
        std::memset(destination, 0, n);
    }
    StrWideToMultiByte(destination, static_cast<size_t>(length), source, WideLength(source) + 1);
    // Terminate at the last whole character that leaves room for the NUL.
    int i = 0;
    while (i < length - 1 && destination[i]) {
        if (StrIsLeadByte(static_cast<uint8_t>(destination[i]))) {
            if (i + 2 > length - 1 || destination[i + 1] == 0)
                break;
            i += 2;
        } else {
            ++i;
        }
    }
    destination[i] = 0;
    return destination;
}

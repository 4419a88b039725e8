// Arbitrary bytes through the ANSI conversions of code pages 932, 1252 and UTF-8: sizes
// asked first must match the conversion, nothing is written past the buffers, a double-byte
// character is never split, and text that came from UTF-16 converts back unchanged.
#include "qorv/environment.h"
#include "win/windows.h"

#include <cstdlib>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

void RoundTrip(UINT cp, const char* bytes, int n) {
    int wideLen = MultiByteToWideChar(cp, 0, bytes, n, nullptr, 0);
    Check(wideLen >= 0 && wideLen <= n);
    if (wideLen == 0)
        return;
    std::vector<WCHAR> wide(static_cast<size_t>(wideLen));
    Check(MultiByteToWideChar(cp, 0, bytes, n, wide.data(), wideLen) == wideLen);
    int ansiLen = WideCharToMultiByte(cp, 0, wide.data(), wideLen, nullptr, 0, nullptr, nullptr);
    Check(ansiLen > 0);
    std::vector<char> ansi(static_cast<size_t>(ansiLen));
    Check(WideCharToMultiByte(cp, 0, wide.data(), wideLen, ansi.data(), ansiLen, nullptr,
                              nullptr) == ansiLen);
    // The UTF-16 text is stable: converting its ANSI form again gives the same units.
    int again = MultiByteToWideChar(cp, 0, ansi.data(), ansiLen, nullptr, 0);
    std::vector<WCHAR> wide2(static_cast<size_t>(again));
    MultiByteToWideChar(cp, 0, ansi.data(), ansiLen, wide2.data(), again);
    Check(wide2 == wide);
    // Cut to every length: whole characters only, never more than the room.
    for (ULONG room = 0; room <= static_cast<ULONG>(ansiLen) && room < 64; ++room) {
        std::vector<char> out(room + 1, '\x7f');
        ULONG written = 0;
        RtlUnicodeToMultiByteN(out.data(), room, &written, wide.data(),
                               static_cast<ULONG>(wideLen) * 2);
        Check(written <= room && out[room] == '\x7f');
        for (ULONG i = 0; cp == 932 && i < written;) {
            i += IsDBCSLeadByteEx(932, static_cast<BYTE>(out[i])) ? 2 : 1;
            Check(i <= written);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096)
        return 0;
    const auto* bytes = reinterpret_cast<const char*>(data + 1);
    int n = static_cast<int>(size - 1);
    static const UINT kPages[] = {932, 1252, CP_UTF8};
    UINT cp = kPages[data[0] % 3];
    if (n > 0) {
        qorv::env::SetCodePage(cp);
        RoundTrip(cp, bytes, n);
    }
    return 0;
}

// The conversion calls between the ANSI code pages and UTF-16.
#include "codepage.h"

#include "env_state.h"
#include "plat_util.h"
#include "win/wintext.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The result of DecodeAll. The units of all characters lie end to end in one array, and charStart
// lets a caller cut that array without splitting a character that decoded to two units.
struct Decoded {
    std::vector<char16_t> units;
    std::vector<size_t> charStart; // index in units where each source character begins
    bool invalid = false;
};

// Walks the bytes by whatever length PlatDecodeChar reports as consumed, so that length must be
// above zero for the loop to end. Malformed input does not stop the walk: it sets the flag, and
// the caller decides whether that is an error.
Decoded DecodeAll(UINT cp, const uint8_t* p, size_t n) {
    Decoded d;
    d.units.reserve(n);
    d.charStart.reserve(n);
    for (size_t i = 0; i < n;) {
        char16_t u[2];
        int count = 0;
        bool valid = true;
        // Recorded before the units are appended, so it is the index of this character's first
        // unit.
        d.charStart.push_back(d.units.size());
        i += PlatDecodeChar(cp, p + i, n - i, u, &count, &valid);
        d.invalid |= !valid;
        for (int k = 0; k < count; ++k)
            d.units.push_back(u[k]);
    }
    return d;
}

// One encoded character per source character (a surrogate pair is one character).
struct Encoded {
    std::vector<std::string> chars;
    bool usedDefault = false;
    bool invalid = false;
};

// Produces one string per UTF-16 unit rather than one flat buffer, so callers can stop on a
// character boundary. defaultChar stands in for whatever the code page cannot encode.
Encoded EncodeAll(UINT cp, const char16_t* s, size_t n, const std::string& defaultChar) {
    Encoded e;
    e.chars.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        char32_t c = s[i];
        size_t take = 1;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // Joins a pair into one code point: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200
            // = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            take = 2;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner is flagged but still goes to the encoder as it
            // stands; only the caller can turn the flag into a failure.
            e.invalid = true;
        }
        uint8_t b[4];
        int len = PlatEncodeChar(cp, c, b);
        // Length 0 means there is no encoding in this code page, which is the one case that counts
        // as using the default character.
        if (len == 0) {
            e.usedDefault = true;
            e.chars.push_back(defaultChar);
        } else {
            e.chars.emplace_back(reinterpret_cast<char*>(b), static_cast<size_t>(len));
        }
        if (take == 2) {
            e.chars.emplace_back(); // the low surrogate adds nothing
            ++i;
        }
    }
    return e;
}

// ORs all units together, so a single bit above 0x7F anywhere survives to the final test. A signed
// char with its top bit set sign-extends in the cast and still fails the test. An empty range
// counts as ASCII.
template <class Ch> bool AllAscii(const Ch* s, size_t n) {
    Ch any = 0;
    for (size_t i = 0; i < n; ++i)
        any |= s[i];
    return (static_cast<uint32_t>(any) & ~0x7Fu) == 0;
}

// Reduces the caller's string to one character: two bytes when the first is a lead byte with
// something after it, otherwise one byte. Null or empty becomes "?".
std::string DefaultCharFor(UINT cp, LPCSTR given) {
    if (given == nullptr || given[0] == '\0')
        return "?";
    if (PlatIsLeadByte(cp, static_cast<uint8_t>(given[0])) && given[1] != '\0')
        return std::string(given, 2);
    return std::string(given, 1);
}

} // namespace

// Code pages in which every character below 0x80 is its own single byte both ways: text that
// holds nothing else (INI files, key names, most settings) converts by a plain widening or
// narrowing copy, with the results of the character-by-character conversion.
bool PlatAsciiIsIdentity(UINT cp) {
    return cp == 1252 || cp == CP_UTF8;
}

extern "C" {

// Truncation is not reported as an error: the status is success either way, and a caller learns
// how much was converted from *written.
NTSTATUS WINAPI RtlMultiByteToUnicodeN(WCHAR* dst, ULONG dstBytes, ULONG* written, const CHAR* src,
                                       ULONG srcBytes) {
    UINT cp = PlatAnsiCodePage();
    const auto* p = reinterpret_cast<const uint8_t*>(src);
    // An odd byte count loses its last byte: 7 bytes hold 3 units.
    size_t room = dstBytes / 2;
    size_t out = 0;
    // Both positions carry over into the general loop, which resumes after the ASCII start, or
    // does not run at all if the fast copy used up the source or the room.
    size_t i = 0;
    // Text that is ASCII as far as it fits is widened whole; else its ASCII start, one by one.
    if (PlatAsciiIsIdentity(cp) && PlatWidenAscii(dst, src, std::min<size_t>(srcBytes, room)))
        i = out = std::min<size_t>(srcBytes, room);
    else if (PlatAsciiIsIdentity(cp))
        for (; i < srcBytes && out < room && p[i] < 0x80; ++i)
            dst[out++] = p[i];
    while (i < srcBytes && out < room) {
        char16_t u[2];
        int count = 0;
        bool valid = true;
        size_t used = PlatDecodeChar(cp, p + i, srcBytes - i, u, &count, &valid);
        // A character that decodes to two units is left out whole when one slot remains, so no
        // half pair is stored.
        if (out + static_cast<size_t>(count) > room)
            break;
        for (int k = 0; k < count; ++k)
            dst[out++] = u[k];
        i += used;
    }
    // Counted in bytes, not units.
    if (written)
        *written = static_cast<ULONG>(out * 2);
    return STATUS_SUCCESS;
}

// Stops before a character that does not fit whole: a double-byte character is never split.
NTSTATUS WINAPI RtlUnicodeToMultiByteN(CHAR* dst, ULONG dstBytes, ULONG* written, const WCHAR* src,
                                       ULONG srcBytes) {
    UINT cp = PlatAnsiCodePage();
    // Text of ASCII alone is narrowed as far as it fits (the part that does not fit looked at
    // too, as the conversion would).
    const size_t fits = std::min<size_t>(srcBytes / 2, dstBytes);
    if (PlatAsciiIsIdentity(cp) && AllAscii(src + fits, srcBytes / 2 - fits) &&
        PlatNarrowAscii(dst, src, fits)) {
        const size_t out = fits;
        if (written)
            *written = static_cast<ULONG>(out);
        return STATUS_SUCCESS;
    }
    Encoded e = EncodeAll(cp, src, srcBytes / 2, "?");
    size_t out = 0;
    // Ends at the first character that does not fit, even if a later one is shorter: two
    // double-byte characters into 3 bytes write 2.
    for (const std::string& c : e.chars) {
        if (out + c.size() > dstBytes)
            break;
        std::memcpy(dst + out, c.data(), c.size());
        out += c.size();
    }
    if (written)
        *written = static_cast<ULONG>(out);
    return STATUS_SUCCESS;
}

// With dstChars 0 nothing is stored and the return value is the number of units needed. Zero is
// also the failure result, with the reason in the last error.
int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst,
                               int dstChars) {
    UINT cp = PlatResolveCodePage(codePage);
    // The only negative length accepted is -1. Converting in place is refused because each widened
    // unit would overwrite source bytes not yet read.
    if (cp == 0 || src == nullptr || srcBytes == 0 || srcBytes < -1 || dstChars < 0 ||
        (dst == nullptr && dstChars > 0) ||
        (dst != nullptr && static_cast<const void*>(dst) == static_cast<const void*>(src))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminator is part of the text, so "abc" converts to 4 units including the zero.
    // An explicit length adds no terminator.
    size_t n = srcBytes == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcBytes);
    if (PlatAsciiIsIdentity(cp) && AllAscii(src, n)) {
        if (dstChars == 0)
            return static_cast<int>(n);
        const size_t fit = std::min(n, static_cast<size_t>(dstChars));
        for (size_t i = 0; i < fit; ++i)
            dst[i] = static_cast<char16_t>(src[i]);
        if (fit < n) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        return static_cast<int>(n);
    }
    Decoded d = DecodeAll(cp, reinterpret_cast<const uint8_t*>(src), n);
    // Tested before the size query, so a strict caller gets the error even when only asking for
    // the length.
    if (d.invalid && (flags & MB_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (dstChars == 0)
        return static_cast<int>(d.units.size());
    if (d.units.size() > static_cast<size_t>(dstChars)) {
        // Fill what fits by whole characters, then fail as the platform does.
        size_t fit = 0;
        // Keeps the last character start that is within the buffer. With starts 0, 1, 3 and room
        // for 2 units, fit is 1, because the character at 1 needs two units.
        for (size_t start : d.charStart) {
            if (start > static_cast<size_t>(dstChars))
                break;
            fit = start;
        }
        std::memcpy(dst, d.units.data(), fit * sizeof(char16_t));
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, d.units.data(), d.units.size() * sizeof(char16_t));
    return static_cast<int>(d.units.size());
}

int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst,
                               int dstBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
    UINT cp = PlatResolveCodePage(codePage);
    // The UTF-8 test uses the resolved code page, so the default-character arguments are also
    // refused when another identifier resolves to UTF-8.
    if (cp == 0 || src == nullptr || srcChars == 0 || srcChars < -1 || dstBytes < 0 ||
        (dst == nullptr && dstBytes > 0) ||
        (cp == CP_UTF8 && (defaultChar != nullptr || usedDefaultChar != nullptr))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t n = static_cast<size_t>(srcChars);
    // Counts up to and including the terminator, which is then converted like any other character.
    if (srcChars == -1) {
        n = 0;
        while (src[n] != 0)
            ++n;
        ++n;
    }
    if (PlatAsciiIsIdentity(cp) && AllAscii(src, n)) {
        if (usedDefaultChar)
            *usedDefaultChar = FALSE;
        if (dstBytes == 0)
            return static_cast<int>(n);
        const size_t fit = std::min(n, static_cast<size_t>(dstBytes));
        for (size_t i = 0; i < fit; ++i)
            dst[i] = static_cast<char>(src[i]);
        if (fit < n) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        return static_cast<int>(n);
    }
    Encoded e = EncodeAll(cp, src, n, DefaultCharFor(cp, defaultChar));
    // The strict flag has effect only for UTF-8; elsewhere a lone surrogate gets whatever the
    // encoder or the default character yields.
    if (cp == CP_UTF8 && e.invalid && (flags & WC_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // Set ahead of the size query and the copy, so the caller has the answer even if only the
    // length was wanted or the buffer proves too small.
    if (usedDefaultChar)
        *usedDefaultChar = e.usedDefault ? TRUE : FALSE;
    size_t total = 0;
    for (const std::string& c : e.chars)
        total += c.size();
    if (dstBytes == 0)
        return static_cast<int>(total);
    size_t out = 0;
    for (const std::string& c : e.chars) {
        // The whole characters before this one are already in dst when the call fails.
        if (out + c.size() > static_cast<size_t>(dstBytes)) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(dst + out, c.data(), c.size());
        out += c.size();
    }
    return static_cast<int>(out);
}

UINT WINAPI GetACP() {
    return PlatAnsiCodePage();
}
UINT WINAPI GetOEMCP() {
    return PlatAnsiCodePage() == 932 ? 932 : 437;
}

// FALSE has two meanings: a byte that is not a lead byte, or an unresolvable code page, which
// alone sets the last error here.
BOOL WINAPI IsDBCSLeadByteEx(UINT codePage, BYTE testChar) {
    UINT cp = PlatResolveCodePage(codePage);
    if (cp == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return PlatIsLeadByte(cp, testChar) ? TRUE : FALSE;
}

BOOL WINAPI IsDBCSLeadByte(BYTE testChar) {
    return IsDBCSLeadByteEx(CP_ACP, testChar);
}

// The meaning of src depends on flags: for a charset or code page the pointer itself carries the
// number, and only for TCI_SRCFONTSIG is it dereferenced.
BOOL WINAPI TranslateCharsetInfo(DWORD* src, LPCHARSETINFO cs, DWORD flags) {
    struct Row {
        UINT charset;
        UINT codePage;
        int csbBit;
    };
    static constexpr Row kRows[] = {
        {0, 1252, 0},   {238, 1250, 1}, {204, 1251, 2}, {161, 1253, 3}, {162, 1254, 4},
        {177, 1255, 5}, {178, 1256, 6}, {186, 1257, 7}, {163, 1258, 8}, {222, 874, 16},
        {128, 932, 17}, {134, 936, 18}, {129, 949, 19}, {136, 950, 20}, {130, 1361, 21},
    };
    if (cs == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto value = static_cast<UINT>(reinterpret_cast<uintptr_t>(src));
    for (const Row& r : kRows) {
        bool match = false;
        switch (flags) {
        case TCI_SRCCODEPAGE:
            match = r.codePage == value;
            break;
        case TCI_SRCCHARSET:
            match = r.charset == value;
            break;
        case TCI_SRCFONTSIG:
            // Several bits may be set, and the first matching row in table order wins: 0x6 has
            // bits 1 and 2 and yields charset 238.
            match = src != nullptr && (src[0] & (1u << r.csbBit)) != 0;
            break;
        default:
            break;
        }
        if (match) {
            *cs = CHARSETINFO{};
            cs->ciCharset = r.charset;
            cs->ciACP = r.codePage;
            // Holds just the matched row's bit, whatever else the source had: code page 932 gives
            // 1 << 17 = 0x20000.
            cs->fs.fsCsb[0] = 1u << r.csbBit;
            return TRUE;
        }
    }
    // Without a match, or with an unknown flags value, *cs is left untouched.
    return FALSE;
}
}

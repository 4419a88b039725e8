// Character case, character stepping and the lstr* family.
#include "codepage.h"
#include "env_state.h"
#include "win/wintext.h"

#include <cstring>
#include <string>

namespace {

// Maps one UTF-16 unit by range arithmetic, with no locale involved. The result is a single unit,
// so a text keeps its length, and a unit outside the listed ranges, such as a surrogate half or
// U+00DF, comes back unchanged.
char16_t ToUpper(char16_t c) {
    if (c >= u'a' && c <= u'z')
        return static_cast<char16_t>(c - 0x20);
    if (c < 0x80)
        return c;
    // In these blocks the cases lie 0x20 apart. U+00F7 is the division sign, and final sigma
    // U+03C2 would land on the unassigned U+03A2, so both are left out.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F) || (c >= 0xFF41 && c <= 0xFF5A))
        return static_cast<char16_t>(c - 0x20);
    // Subtracting 0x20 would give U+00DF, another lowercase letter; the capital of U+00FF lies in
    // the next block.
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 0x50);
    // Here capitals are even and the small letter follows, so 0x101 becomes 0x100. The next test
    // covers the runs where capitals are odd, so 0x13A becomes 0x139.
    if (((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && (c & 1))
        return static_cast<char16_t>(c - 1);
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && !(c & 1))
        return static_cast<char16_t>(c - 1);
    return c;
}

char16_t ToLower(char16_t c) {
    if (c >= u'A' && c <= u'Z')
        return static_cast<char16_t>(c + 0x20);
    if (c < 0x80)
        return c;
    // Mirrors the ranges in ToUpper; U+00D7 is the multiplication sign and U+03A2 is unassigned,
    // so neither may move.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F) || (c >= 0xFF21 && c <= 0xFF3A))
        return static_cast<char16_t>(c + 0x20);
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<char16_t>(c + 0x50);
    if (((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && !(c & 1))
        return static_cast<char16_t>(c + 1);
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && (c & 1))
        return static_cast<char16_t>(c + 1);
    return c;
}

// Also true for null, so the callers below hand a null back as character 0 instead of reading
// through it.
bool IsSingleChar(const void* p) {
    return (reinterpret_cast<uintptr_t>(p) >> 16) == 0;
}

// Case mapping of an ANSI string in place, character by character in the current code page.
// In a double-byte code page only single-byte characters change.
void MapAnsi(char* s, char16_t (*map)(char16_t)) {
    UINT cp = PlatAnsiCodePage();
    auto* p = reinterpret_cast<uint8_t*>(s);
    size_t n = std::strlen(s);
    for (size_t i = 0; i < n;) {
        char16_t u[2];
        int units = 0;
        bool valid = true;
        size_t used = PlatDecodeChar(cp, p + i, n - i, u, &units, &valid);
        // A byte is replaced only when one byte decodes to one unit and the mapped unit encodes to
        // one byte again, so the string never changes length.
        if (used == 1 && units == 1 && valid) {
            uint8_t b[4];
            if (PlatEncodeChar(cp, map(u[0]), b) == 1)
                p[i] = b[0];
        }
        // Stepping by the bytes decoded passes a double-byte character whole, so its trail byte is
        // not mistaken for a letter.
        i += used;
    }
}

// Sort weights of one UTF-16 unit: symbols before digits before letters; a letter's
// accent and case only decide between otherwise equal strings.
struct Weight {
    int primary;
    int accent;
    int caseWeight; // 0 lower, 1 upper
};

// Folds case first, then strips the accent from Latin-1 letters. For U+00C9 the lower form is
// 0xE9, table index 0x29 gives 'e', the accent is 0xE9 and the case weight is 1.
Weight WeightOf(char16_t c) {
    static constexpr char kBase[] = "AAAAAAACEEEEIIII"  // C0-CF
                                    "DNOOOOO*OUUUUYTs"  // D0-DF
                                    "aaaaaaaceeeeiiii"  // E0-EF
                                    "dnooooo/ouuuuyty"; // F0-FF
    Weight w{0, 0, 0};
    char16_t lower = ToLower(c);
    w.caseWeight = lower != c ? 1 : 0;
    char16_t base = lower;
    if (lower >= 0xE0 && lower <= 0xFF && lower != 0xF7) {
        base = static_cast<char16_t>(kBase[lower - 0xC0]);
        w.accent = lower;
    }
    // The high part ranks the class: '1' weighs 0x10031 and 'a' 0x20061, while ASCII symbols keep
    // their own small codes. Units beyond ASCII without a base letter sort after all of these.
    if (base >= u'a' && base <= u'z')
        w.primary = 0x20000 + base;
    else if (base >= u'0' && base <= u'9')
        w.primary = 0x10000 + base;
    else if (base < 0x80)
        w.primary = base;
    else
        w.primary = 0x30000 + base;
    return w;
}

// The first primary difference decides at once. The first accent and case differences are only
// remembered, and accent outranks case: U+00E9 sorts after 'E' although it is lowercase.
int Compare(const char16_t* a, const char16_t* b, bool ignoreCase) {
    size_t i = 0;
    int accent = 0;
    int caseOrder = 0;
    for (;; ++i) {
        if (a[i] == 0 || b[i] == 0) {
            // A string that ends first sorts first, even if an accent or case difference was noted
            // earlier.
            if (a[i] != b[i])
                return a[i] == 0 ? -1 : 1;
            break;
        }
        if (a[i] == b[i])
            continue; // the same unit weighs the same at every level
        Weight wa = WeightOf(a[i]);
        Weight wb = WeightOf(b[i]);
        if (wa.primary != wb.primary)
            return wa.primary < wb.primary ? -1 : 1;
        if (accent == 0 && wa.accent != wb.accent)
            accent = wa.accent < wb.accent ? -1 : 1;
        if (caseOrder == 0 && wa.caseWeight != wb.caseWeight)
            caseOrder = wa.caseWeight < wb.caseWeight ? -1 : 1;
    }
    if (accent != 0)
        return accent;
    // Ignoring case does not ignore accents, which were settled above.
    return ignoreCase ? 0 : caseOrder;
}

const char16_t* OrEmpty(const char16_t* s) {
    return s ? s : u"";
}

// At most maxChars - 1 characters and the terminator.
template <class Ch> Ch* CopyN(Ch* dst, const Ch* src, int maxChars) {
    // With no room for even a terminator, dst is returned untouched, whatever src is.
    if (dst == nullptr || src == nullptr || maxChars <= 0)
        return maxChars <= 0 ? dst : nullptr;
    int i = 0;
    // With maxChars 4, "abcdef" is stored as "abc"; with 1 only the terminator is written.
    for (; i < maxChars - 1 && src[i]; ++i)
        dst[i] = src[i];
    dst[i] = 0;
    return dst;
}

// Case mapping of an ANSI text or, given as a pointer below 0x10000, of one character.
LPSTR MapAnsiArgument(LPSTR text, char16_t (*map)(char16_t)) {
    if (IsSingleChar(text)) {
        char buf[2] = {static_cast<char>(reinterpret_cast<uintptr_t>(text) & 0xFF), 0};
        MapAnsi(buf, map);
        // Going through uint8_t keeps a byte of 0x80 or more from sign-extending into the upper
        // bits of the returned pointer.
        return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(static_cast<uint8_t>(buf[0])));
    }
    MapAnsi(text, map);
    return text;
}

LPWSTR MapWideArgument(LPWSTR text, char16_t (*map)(char16_t)) {
    if (IsSingleChar(text))
        return reinterpret_cast<LPWSTR>(
            static_cast<uintptr_t>(map(static_cast<char16_t>(reinterpret_cast<uintptr_t>(text)))));
    for (char16_t* p = text; *p; ++p)
        *p = map(*p);
    return text;
}

} // namespace

extern "C" {

LPSTR WINAPI CharUpperA(LPSTR text) {
    return MapAnsiArgument(text, ToUpper);
}
LPSTR WINAPI CharLowerA(LPSTR text) {
    return MapAnsiArgument(text, ToLower);
}
LPWSTR WINAPI CharUpperW(LPWSTR text) {
    return MapWideArgument(text, ToUpper);
}
LPWSTR WINAPI CharLowerW(LPWSTR text) {
    return MapWideArgument(text, ToLower);
}

// Works by count, not terminator, so zeros inside the buffer do not stop it.
DWORD WINAPI CharUpperBuffW(LPWSTR text, DWORD length) {
    if (text == nullptr)
        return 0;
    for (DWORD i = 0; i < length; ++i)
        text[i] = ToUpper(text[i]);
    return length;
}

LPSTR WINAPI CharNextA(LPCSTR text) {
    if (text == nullptr || *text == '\0')
        return const_cast<LPSTR>(text);
    // A lead byte directly before the terminator counts as one byte, so the step cannot jump over
    // the end of the string.
    if (PlatIsLeadByte(PlatAnsiCodePage(), static_cast<uint8_t>(text[0])) && text[1] != '\0')
        return const_cast<LPSTR>(text + 2);
    return const_cast<LPSTR>(text + 1);
}

LPWSTR WINAPI CharNextW(LPCWSTR text) {
    if (text == nullptr || *text == 0)
        return const_cast<LPWSTR>(text);
    return const_cast<LPWSTR>(text + 1);
}

LPSTR WINAPI CharPrevA(LPCSTR start, LPCSTR current) {
    if (start == nullptr || current == nullptr || current <= start)
        return const_cast<LPSTR>(start);
    // A trail byte cannot be told apart when going backwards, so the walk starts at the beginning
    // and stops at the character that reaches or passes current. The cost grows with the distance.
    LPCSTR p = start;
    for (;;) {
        LPCSTR next = CharNextA(p);
        // next equals p only at the terminator, which ends the walk if the string is shorter than
        // current suggests.
        if (next >= current || next == p)
            return const_cast<LPSTR>(p);
        p = next;
    }
}

int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) {
    return Compare(OrEmpty(a), OrEmpty(b), false);
}
int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) {
    return Compare(OrEmpty(a), OrEmpty(b), true);
}
int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) {
    // Both sides are decoded to UTF-16 so that the A and W forms share one ordering. The
    // temporaries live until Compare returns. Null compares as an empty string.
    return Compare(PlatDecodeAnsi(a ? a : "").c_str(), PlatDecodeAnsi(b ? b : "").c_str(), false);
}
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) {
    return Compare(PlatDecodeAnsi(a ? a : "").c_str(), PlatDecodeAnsi(b ? b : "").c_str(), true);
}

int WINAPI lstrlenA(LPCSTR text) {
    return text ? static_cast<int>(std::strlen(text)) : 0;
}
int WINAPI lstrlenW(LPCWSTR text) {
    if (text == nullptr)
        return 0;
    int n = 0;
    while (text[n])
        ++n;
    return n;
}

LPSTR WINAPI lstrcpyA(LPSTR dst, LPCSTR src) {
    if (dst == nullptr || src == nullptr)
        return nullptr;
    return std::strcpy(dst, src);
}

LPWSTR WINAPI lstrcpyW(LPWSTR dst, LPCWSTR src) {
    if (dst == nullptr || src == nullptr)
        return nullptr;
    // The added 1 carries the terminator along, and memmove allows the two buffers to overlap.
    std::memmove(dst, src, (static_cast<size_t>(lstrlenW(src)) + 1) * sizeof(WCHAR));
    return dst;
}

LPSTR WINAPI lstrcpynA(LPSTR dst, LPCSTR src, int maxChars) {
    return CopyN(dst, src, maxChars);
}
LPWSTR WINAPI lstrcpynW(LPWSTR dst, LPCWSTR src, int maxChars) {
    return CopyN(dst, src, maxChars);
}

LPSTR WINAPI lstrcatA(LPSTR dst, LPCSTR src) {
    if (dst == nullptr || src == nullptr)
        return nullptr;
    return std::strcat(dst, src);
}

LPWSTR WINAPI lstrcatW(LPWSTR dst, LPCWSTR src) {
    if (dst == nullptr || src == nullptr)
        return nullptr;
    // Copying starts on the old terminator of dst; the caller must provide room for both texts and
    // one terminator.
    lstrcpyW(dst + lstrlenW(dst), src);
    return dst;
}
}

// Code page tables: 1252 from its one table of the 0x80-0x9F row; the others (1250, 1251,
// 932, 936, 949, 950) built once from the system's converters (932: double-byte rows
// 0x81-0x9F and 0xE0-0xFC; the other double-byte pages: rows 0x81-0xFE).
#include "codepage.h"

#include "env_state.h"
#include "win/wintext.h"

#include <iconv.h>

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Indexed by byte minus 0x80, so byte 0x80 gives entry 0, U+20AC. The bytes 0x81, 0x8D, 0x8F, 0x90
// and 0x9D hold their own value and so survive a round trip. PlatDecodeChar indexes this row and
// PlatEncodeChar searches it by value, which keeps both directions in step.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool Is932Lead(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool Is932Trail(uint8_t b) {
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}
bool Is936Trail(uint8_t b) {
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}
// Default of both predicates in CodePageTable. A single-byte page keeps it, so its bytes go
// straight to the single table.
bool NoLead(uint8_t) {
    return false;
}

// One code page converted through tables: single bytes, double-byte pairs and the way back.
struct CodePageTable {
    // Both predicates must be set before FillFromIconv and BuildReverse run, because the split
    // between single bytes and pairs depends on them.
    bool (*isLead)(uint8_t) = NoLead;
    bool (*isTrail)(uint8_t) = NoLead;
    std::array<char16_t, 256> single{};
    // A zero entry means the pair has no character, which PlatDecodeChar reports as not valid.
    std::vector<char16_t> dbcs = std::vector<char16_t>(65536, 0);    // by lead << 8 | trail
    // Indexed by UTF-16 unit. A value below 0x100 is a single byte, a larger one is lead << 8 |
    // trail.
    std::vector<uint16_t> reverse = std::vector<uint16_t>(65536, 0); // 0: none
};

// Converts n bytes, at most 2, and succeeds only if the whole input becomes exactly one UTF-16
// unit. An error, leftover input or a surrogate pair gives 0.
char16_t IconvOne(iconv_t cd, const uint8_t* bytes, size_t n) {
    char in[2];
    std::memcpy(in, bytes, n);
    char16_t out[4] = {};
    char* ip = in;
    size_t il = n;
    char* op = reinterpret_cast<char*>(out);
    size_t ol = sizeof(out);
    // Puts the descriptor back in its initial state, since one descriptor serves the whole table
    // and a failed conversion must not influence the next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // The output buffer has 8 bytes, so one unit written leaves 6.
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0 ||
        ol != sizeof(out) - 2)
        return 0;
    return out[0];
}

// Fills the table from the system converter; single bytes it does not know keep what the
// caller preset.
void FillFromIconv(CodePageTable& t, const char* name) {
    // The target names its byte order, so iconv writes no byte order mark in front of the
    // character. When the converter cannot be opened, the table keeps its presets and its pairs
    // stay zero.
    iconv_t cd = iconv_open("UTF-16LE", name);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return;
    // Bytes below 0x80 are not asked for: the Make functions have already set them to ASCII.
    for (int b = 0x80; b < 256; ++b) {
        const uint8_t byte = static_cast<uint8_t>(b);
        if (t.isLead(byte)) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (!t.isTrail(static_cast<uint8_t>(trail)))
                    continue;
                uint8_t pair[2] = {byte, static_cast<uint8_t>(trail)};
                t.dbcs[(b << 8) | trail] = IconvOne(cd, pair, 2);
            }
        } else if (char16_t c = IconvOne(cd, &byte, 1); c != 0) {
            t.single[b] = c;
        }
    }
    iconv_close(cd);
}

// Several codes may stand for one character: the single byte wins, then the lowest pair,
// except that rows marked as duplicates only fill gaps.
void BuildReverse(CodePageTable& t, bool (*duplicateRow)(int lead)) {
    // Byte 0 is left out because 0 means "none" in the reverse table.
    for (int b = 1; b < 256; ++b)
        if (!t.isLead(static_cast<uint8_t>(b)) && t.single[b] != 0 && t.reverse[t.single[b]] == 0)
            t.reverse[t.single[b]] = static_cast<uint16_t>(b);
    // The first pass takes the ordinary rows, the second the duplicate ones. A character found in
    // rows 0xED and 0xFA of page 932 thus gets its 0xFA pair, although 0xED is lower. Without a
    // duplicateRow function the second pass skips every code.
    for (int pass = 0; pass < 2; ++pass) {
        for (int code = 0x8140; code <= 0xFEFE; ++code) {
            const bool dupRow = duplicateRow && duplicateRow(code >> 8);
            if (dupRow != (pass == 1))
                continue;
            char16_t c = t.dbcs[code];
            if (c != 0 && t.reverse[c] == 0)
                t.reverse[c] = static_cast<uint16_t>(code);
        }
    }
}

std::unique_ptr<CodePageTable> Make932() {
    auto t = std::make_unique<CodePageTable>();
    t->isLead = Is932Lead;
    t->isTrail = Is932Trail;
    for (int b = 0; b < 0x80; ++b)
        t->single[b] = static_cast<char16_t>(b);
    // For example, 0xB1 becomes 0xFF61 + 0x10 = U+FF71.
    for (int b = 0xA1; b <= 0xDF; ++b) // half-width katakana
        t->single[b] = static_cast<char16_t>(0xFF61 + (b - 0xA1));
    // These presets must come before FillFromIconv, which replaces those the converter knows. Each
    // byte has a value of its own, so BuildReverse can lead it back to the same byte.
    t->single[0x80] = 0x0080;
    t->single[0xA0] = 0xF8F0;
    t->single[0xFD] = 0xF8F1;
    t->single[0xFE] = 0xF8F2;
    t->single[0xFF] = 0xF8F3;
    FillFromIconv(*t, "CP932");
    // Rows 0xED-0xEE duplicate the 0xFA-0xFC extension.
    BuildReverse(*t, [](int lead) { return lead == 0xED || lead == 0xEE; });
    return t;
}

bool IsDbcsLeadCommon(uint8_t b) {
    return b >= 0x81 && b <= 0xFE;
}
bool Is949Trail(uint8_t b) {
    return b >= 0x41 && b <= 0xFE;
}
bool Is950Trail(uint8_t b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
}

std::unique_ptr<CodePageTable> MakeDoubleByte(const char* name, bool (*trail)(uint8_t)) {
    auto t = std::make_unique<CodePageTable>();
    t->isLead = IsDbcsLeadCommon;
    t->isTrail = trail;
    for (int b = 0; b < 0x80; ++b)
        t->single[b] = static_cast<char16_t>(b);
    FillFromIconv(*t, name);
    BuildReverse(*t, nullptr);
    return t;
}

std::unique_ptr<CodePageTable> MakeSingleByte(const char* name) {
    auto t = std::make_unique<CodePageTable>();
    for (int b = 0; b < 256; ++b) // bytes without a character map to their own code point
        t->single[b] = static_cast<char16_t>(b);
    FillFromIconv(*t, name);
    BuildReverse(*t, nullptr);
    return t;
}

// The table of a converted code page, null for 1252 and UTF-8 (handled directly).
const CodePageTable* TableOf(UINT codePage) {
    struct Entry {
        UINT codePage;
        std::unique_ptr<CodePageTable> (*make)();
        std::once_flag once;
        std::unique_ptr<CodePageTable> table;
    };
    // Each table is built on first use and kept until the program ends, so the pointer handed out
    // stays good. call_once makes threads that ask at the same time wait for one build; after it
    // the table is only read.
    static Entry entries[] = {
        {932, &Make932, {}, {}},
        {936, [] { return MakeDoubleByte("CP936", Is936Trail); }, {}, {}},
        {949, [] { return MakeDoubleByte("CP949", Is949Trail); }, {}, {}},
        {950, [] { return MakeDoubleByte("CP950", Is950Trail); }, {}, {}},
        {1250, [] { return MakeSingleByte("CP1250"); }, {}, {}},
        {1251, [] { return MakeSingleByte("CP1251"); }, {}, {}},
    };
    for (Entry& e : entries) {
        if (e.codePage == codePage) {
            std::call_once(e.once, [&e] { e.table = e.make(); });
            return e.table.get();
        }
    }
    return nullptr;
}

} // namespace

// Stand-in: only the code pages below are installed; the OEM page is the ANSI page.
UINT PlatResolveCodePage(UINT codePage) {
    switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
        return PlatAnsiCodePage();
    case CP_OEMCP: // the OEM page only matters for consoles: the ANSI page serves
        return PlatAnsiCodePage();
    case 1252:
    case 1250:
    case 1251:
    case 932:
    case 936:
    case 949:
    case 950:
    case CP_UTF8:
        return codePage;
    // PlatDecodeAnsi and PlatEncodeAnsi turn this 0 into 1252.
    default:
        return 0;
    }
}

bool PlatIsLeadByte(UINT codePage, uint8_t byte) {
    // Pages 1252 and UTF-8 have no table, so none of their bytes counts as a lead byte, not even
    // the first byte of a UTF-8 sequence.
    const CodePageTable* t = TableOf(codePage);
    return t && t->isLead(byte);
}

char16_t PlatDefaultUnicodeChar(UINT codePage) {
    return codePage == 932 ? 0x30FB : codePage == CP_UTF8 ? 0xFFFD : u'?';
}

// Every path uses at least one byte, which is what lets a loop such as Decode reach its end.
size_t PlatDecodeChar(UINT codePage, const uint8_t* p, size_t n, char16_t out[2], int* units,
                      bool* valid) {
    *units = 1;
    *valid = true;
    uint8_t b = p[0];
    if (codePage == 1252) {
        out[0] = (b >= 0x80 && b <= 0x9F) ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
        return 1;
    }
    if (const CodePageTable* t = TableOf(codePage)) {
        if (!t->isLead(b)) {
            out[0] = t->single[b];
            return 1;
        }
        // A well-formed pair without a character uses up both bytes, unlike a lead byte whose
        // trail is missing.
        if (n >= 2 && t->isTrail(p[1])) {
            char16_t c = t->dbcs[(b << 8) | p[1]];
            *valid = c != 0;
            out[0] = c != 0 ? c : PlatDefaultUnicodeChar(codePage);
            return 2;
        }
        // A lead byte without its trail byte: only the lead byte is used up, so a NUL or
        // an ASCII byte after it stays itself.
        *valid = false;
        out[0] = PlatDefaultUnicodeChar(codePage);
        return 1;
    }
    // UTF-8
    if (b < 0x80) {
        out[0] = b;
        return 1;
    }
    // The top bits of the first byte give the length; 0 marks a stray continuation byte or a byte
    // from 0xF8 up. For E2 82 AC the length is 3 and cp runs 0x02, 0x82, 0x20AC.
    int len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    char32_t cp = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = len != 0 && static_cast<size_t>(len) <= n;
    for (int i = 1; ok && i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            ok = false;
        else
            cp = (cp << 6) | (p[i] & 0x3F);
    }
    // The smallest code point for each length, indexed by length. It rejects overlong forms: C0 80
    // decodes to 0, which is below 0x80.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
        ok = false;
    // One byte is used up whatever length was announced, so decoding picks up again at the very
    // next byte.
    if (!ok) {
        *valid = false;
        out[0] = 0xFFFD;
        return 1;
    }
    // U+1F600 less 0x10000 is 0xF600, which splits into 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
        out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        *units = 2;
    } else {
        out[0] = static_cast<char16_t>(cp);
    }
    return static_cast<size_t>(len);
}

int PlatEncodeChar(UINT codePage, char32_t c, uint8_t out[4]) {
    if (codePage == 1252) {
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out[0] = static_cast<uint8_t>(c);
            return 1;
        }
        // U+20AC is found at index 0 and gives byte 0x80. U+0080 is not in the row, so it has no
        // byte in 1252.
        for (int i = 0; i < 32; ++i) {
            if (kCp1252High[i] == c) {
                out[0] = static_cast<uint8_t>(0x80 + i);
                return 1;
            }
        }
        return 0;
    }
    if (const CodePageTable* t = TableOf(codePage)) {
        // Handled before the lookup, where 0 would read as "no such character".
        if (c == 0) {
            out[0] = 0;
            return 1;
        }
        // The reverse table covers 16-bit values, so this check also keeps the index in range.
        if (c > 0xFFFF)
            return 0;
        uint16_t code = t->reverse[c];
        if (code == 0)
            return 0;
        if (code < 0x100) {
            out[0] = static_cast<uint8_t>(code);
            return 1;
        }
        out[0] = static_cast<uint8_t>(code >> 8);
        out[1] = static_cast<uint8_t>(code & 0xFF);
        return 2;
    }
    // A lone surrogate has no UTF-8 form and is written as U+FFFD, the bytes EF BF BD.
    if (c >= 0xD800 && c <= 0xDFFF)
        c = 0xFFFD;
    if (c < 0x80) {
        out[0] = static_cast<uint8_t>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
        out[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<uint8_t>(0xE0 | (c >> 12));
        out[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        return 3;
    }
    // U+1F600 gives F0 9F 98 80.
    out[0] = static_cast<uint8_t>(0xF0 | (c >> 18));
    out[1] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    return 4;
}

namespace {

std::u16string Decode(UINT cp, const std::string& bytes) {
    std::u16string out;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        char16_t u[2];
        int units = 0;
        bool valid = true;
        // Bytes that form no character arrive as the default character; the valid flag is not
        // looked at here.
        i += PlatDecodeChar(cp, p + i, n - i, u, &units, &valid);
        out.append(u, static_cast<size_t>(units));
    }
    return out;
}

std::string Encode(UINT cp, const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Joins a surrogate pair into one code point: D83D DE00 becomes U+1F600. A page that lacks
        // the character then gets one question mark instead of two. An unpaired surrogate goes on
        // as it is.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        uint8_t b[4];
        int len = PlatEncodeChar(cp, c, b);
        if (len == 0) {
            b[0] = '?';
            len = 1;
        }
        out.append(reinterpret_cast<char*>(b), static_cast<size_t>(len));
    }
    return out;
}

} // namespace

std::u16string PlatDecodeAnsi(const char* text, UINT codePage) {
    if (text == nullptr)
        return {};
    UINT cp = PlatResolveCodePage(codePage);
    // The conversion to std::string ends the input at its first NUL.
    return Decode(cp == 0 ? 1252 : cp, text);
}

std::string PlatEncodeAnsi(const char16_t* text, UINT codePage) {
    if (text == nullptr)
        return {};
    UINT cp = PlatResolveCodePage(codePage);
    return Encode(cp == 0 ? 1252 : cp, text);
}

// Code pages 1252, 932 and the other ANSI pages, locale answers, string helpers and wsprintf
// formatting.
#include "qorv/environment.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs text calls over hand-written tables of input and expected output, checking the returned
// count, the buffer and, for several failures, the last error. The code page and locale are
// settings shared by the whole process, so the fixture resets them before and after each test. A
// test that needs another page or locale sets it before the calls that depend on it. Buffers are
// often filled with a marker first, so that a write past the allowed end, or a missing one, shows
// in the comparison.
class TextTest : public ::testing::Test {
  protected:
    void SetUp() override { qorv::env::Reset(); }
    void TearDown() override { qorv::env::Reset(); }
};

// Takes the length explicitly because several calls under test write no terminator. It also lets a
// test look one byte past the output, as with "keyx", where the x is the untouched marker.
std::string Bytes(const char* s, size_t n) {
    return std::string(s, n);
}

// Shift-JIS bytes written out by hand next to their characters.
struct Sjis {
    std::string bytes;
    std::u16string text;
};
// Each row is checked in both directions, so it must hold the byte form that the reverse
// conversion prefers. A duplicate code for the same character would decode correctly but come back
// as different bytes.
const Sjis kSjis[] = {
    {"\x93\xfa\x96\x7b\x8c\xea", u"日本語"},
    {"\x95\x5c", u"表"},       // trail byte 0x5C is not a backslash
    {"\x83\x5c\x5c", u"ソ\\"}, // a real backslash after it
    {"\xb1\xdd", u"ｱﾝ"},       // half-width katakana are single bytes
    {"A\x82\xa0z", u"Aあz"},
    {"\x87\x54", u"Ⅰ"},      // NEC row
    {"\xfa\x40", u"ⅰ"},      // the extension row wins over its 0xEE duplicate
    {"\x81\xca", u"\uffe2"}, // fullwidth not sign: three codes, the lowest wins
    {"\x80\xa0\xfd\xff", u"\u0080\uf8f0\uf8f1\uf8f3"}, // single bytes outside the rows
};

TEST_F(TextTest, Cp932RoundTripsDoubleByteText) {
    for (const Sjis& row : kSjis) {
        SCOPED_TRACE(row.bytes);
        WCHAR wide[16] = {};
        // The length is passed, so no terminator is converted or counted: the first row's 6 bytes
        // give n = 3.
        int n = MultiByteToWideChar(932, 0, row.bytes.data(), static_cast<int>(row.bytes.size()),
                                    wide, 16);
        // A failed call returns 0, which makes an empty string here and so a plain mismatch with
        // the row.
        EXPECT_EQ(std::u16string(wide, static_cast<size_t>(n)), row.text);
        char back[16] = {};
        int m = WideCharToMultiByte(932, 0, row.text.data(), static_cast<int>(row.text.size()),
                                    back, 16, nullptr, nullptr);
        EXPECT_EQ(std::string(back, static_cast<size_t>(m)), row.bytes);
    }
}

TEST_F(TextTest, Cp1252HighRowAndUnmappableCharacters) {
    WCHAR wide[8] = {};
    // Byte 0x81 has no character in 1252 and becomes the control code of the same value, U+0081,
    // instead of an error.
    ASSERT_EQ(MultiByteToWideChar(1252, 0, "\x80\x8c\xe9\x81", 4, wide, 8), 4);
    EXPECT_EQ(std::u16string(wide, 4), u"\u20ac\u0152\u00e9\u0081");
    char out[8] = {};
    BOOL usedDefault = FALSE;
    // U+0160 has the byte 0x8A, while U+3042 has none and becomes '?'. The substitution is not a
    // failure: the count is still 2, and only usedDefault tells of it.
    ASSERT_EQ(WideCharToMultiByte(1252, 0, u"\u0160\u3042", 2, out, 8, nullptr, &usedDefault), 2);
    EXPECT_EQ(std::string(out, 2), "\x8a?");
    EXPECT_TRUE(usedDefault);
}

// Central European, Cyrillic, Chinese and Korean text, written out by hand.
TEST_F(TextTest, OtherAnsiCodePagesRoundTrip) {
    struct Row {
        UINT codePage;
        // A literal is broken where a hex digit follows an escape. Without the break before "d",
        // the compiler would read the d as part of the escape \xf3.
        std::string bytes;
        std::u16string text;
        bool lead; // whether the first byte is a lead byte
    } rows[] = {
        {1250, "\x8a\x9a\xe8\xf8", u"\u0160\u0161\u010d\u0159", false}, // Š š č ř
        {1250,
         "\xb3\xf3"
         "d\xbc",
         u"\u0142\u00f3d\u013d", false},                  // ł ó d Ľ
        {936, "\xd6\xd0\xce\xc4", u"\u4e2d\u6587", true}, // 中文
        {936, "A\xb0\xa1z", u"A\u554az", false},          // A啊z
        {936, "\x80", u"\u20ac", false},                  // euro sign
        {1251, "\xc0\xe4", u"\u0410\u0434", false},       // Ад
        {949, "\xb0\xa1", u"\uac00", true},               // 가
        {950, "\xa4\xa4", u"\u4e2d", true},               // 中
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        WCHAR wide[16] = {};
        int n = MultiByteToWideChar(row.codePage, 0, row.bytes.data(),
                                    static_cast<int>(row.bytes.size()), wide, 16);
        EXPECT_EQ(std::u16string(wide, static_cast<size_t>(n)), row.text);
        char back[16] = {};
        int m = WideCharToMultiByte(row.codePage, 0, row.text.data(),
                                    static_cast<int>(row.text.size()), back, 16, nullptr, nullptr);
        EXPECT_EQ(std::string(back, static_cast<size_t>(m)), row.bytes);
        // Only the first byte is asked about, so "A\xb0\xa1z" expects false although a double-byte
        // character follows. In page 936 the byte 0x80 is a whole character, the euro sign, and no
        // lead byte either.
        EXPECT_EQ(IsDBCSLeadByteEx(row.codePage, static_cast<BYTE>(row.bytes[0])) != 0, row.lead);
    }
}

TEST_F(TextTest, AnsiCodePageFollowsTheSetting) {
    EXPECT_EQ(GetACP(), 1252u);
    WCHAR wide[4] = {};
    // The same two bytes tell the pages apart: two characters under 1252, one under 932. CP_ACP is
    // looked up at the call, so the later change of setting takes effect at once.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x93\xfa", 2, wide, 4), 2); // two 1252 letters
    ASSERT_TRUE(qorv::env::SetCodePage(932));
    EXPECT_EQ(GetACP(), 932u);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x93\xfa", 2, wide, 4), 1);
    EXPECT_EQ(wide[0], u'日');
    // A refused page leaves the earlier setting in force, which the next line confirms.
    EXPECT_FALSE(qorv::env::SetCodePage(850));
    EXPECT_EQ(GetACP(), 932u);
}

TEST_F(TextTest, LeadBytesOf932) {
    struct Case {
        UINT cp;
        BYTE b;
        BOOL lead;
    };
    // The 932 cases sit on the edges of its two lead ranges, 0x81 to 0x9F and 0xE0 to 0xFC. The
    // bytes between them are single characters, and 0x5C can only be a trail byte or a backslash.
    const Case cases[] = {{932, 0x80, FALSE}, {932, 0x81, TRUE},  {932, 0x9F, TRUE},
                          {932, 0xA0, FALSE}, {932, 0xDF, FALSE}, {932, 0xE0, TRUE},
                          {932, 0xFC, TRUE},  {932, 0xFD, FALSE}, {932, 0x5C, FALSE},
                          {1252, 0x81, FALSE}};
    for (const Case& c : cases)
        EXPECT_EQ(IsDBCSLeadByteEx(c.cp, c.b), c.lead) << c.cp << " " << int{c.b};
    // IsDBCSLeadByte takes no code page and uses the ANSI one, so the setting has to come first.
    qorv::env::SetCodePage(932);
    EXPECT_TRUE(IsDBCSLeadByte(0x93));
}

TEST_F(TextTest, LoneLeadByteNeverSwallowsTheTerminator) {
    // Filled with ones so that the zero expected in wide[1] must have been written by the call.
    WCHAR wide[4] = {1, 1, 1, 1};
    // A length of -1 includes the terminator. Had the lead byte taken the zero as its trail byte,
    // the count would be 1 and the text would have no end.
    ASSERT_EQ(MultiByteToWideChar(932, 0, "\x93", -1, wide, 4), 2);
    EXPECT_EQ(wide[0], 0x30FB); // the code page's default character
    EXPECT_EQ(wide[1], 0);
    SetLastError(0);
    // With this flag the same input is an error instead of a default character, and the count is
    // 0.
    EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "\x93", -1, wide, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST_F(TextTest, TruncationNeverSplitsADoubleByteCharacter) {
    qorv::env::SetCodePage(932);
    // Room for "a" and half of the next character: only "a" is written.
    char out[4] = {'x', 'x', 'x', 'x'};
    ULONG written = 99;
    // Both sizes are in bytes: 2 bytes of room, and 4 bytes of source for two UTF-16 units. "a"
    // takes one byte and the next character needs two, so 1 + 2 does not fit and the call stops
    // after 1.
    RtlUnicodeToMultiByteN(out, 2, &written, u"a日", 4);
    EXPECT_EQ(written, 1u);
    EXPECT_EQ(out[0], 'a');
    RtlUnicodeToMultiByteN(out, 3, &written, u"a日", 4);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(Bytes(out, 3), "a\x93\xfa");
    // The same for the checked call, which then fails.
    std::fill(out, out + 4, 'x');
    SetLastError(0);
    // Here the source length counts characters, not bytes as in the Rtl call, hence 2 for the same
    // text.
    EXPECT_EQ(WideCharToMultiByte(932, 0, u"a日", 2, out, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The x still in out[1] shows that no lone lead byte was left behind by the failed call.
    EXPECT_EQ(Bytes(out, 2), "ax");
    // Size query, then the call.
    EXPECT_EQ(WideCharToMultiByte(932, 0, u"日本", -1, nullptr, 0, nullptr, nullptr), 5);
    // And back: a two-byte character needs one UTF-16 unit.
    WCHAR wide[4] = {};
    // Room for 4 bytes is two UTF-16 units, and written counts bytes too: 4, not 2.
    RtlMultiByteToUnicodeN(wide, 4, &written, "\x93\xfa\x96\x7b", 4);
    EXPECT_EQ(written, 4u);
    EXPECT_EQ(std::u16string(wide, 2), u"日本");
}

// Plain ASCII text, which the code pages whose ASCII is itself convert by a plain copy, keeps
// the answers of the character-by-character conversion: sizes, the terminator, and a short
// buffer filled as far as it goes before the call fails.
TEST_F(TextTest, AsciiTextInEveryCodePageAnswersAlike) {
    for (UINT cp : {1252u, 932u, static_cast<UINT>(CP_UTF8)}) {
        SCOPED_TRACE(cp);
        char out[8];
        EXPECT_EQ(WideCharToMultiByte(cp, 0, u"key=1", -1, nullptr, 0, nullptr, nullptr), 6);
        // Starts as TRUE so that the later check proves the call cleared it.
        BOOL usedDefault = TRUE;
        // For UTF-8 the used-default pointer has to be null, because the platform rejects the call
        // otherwise.
        EXPECT_EQ(WideCharToMultiByte(cp, 0, u"key=1", 5, out, 8, nullptr,
                                      cp == CP_UTF8 ? nullptr : &usedDefault),
                  5);
        EXPECT_EQ(Bytes(out, 5), "key=1");
        if (cp != CP_UTF8) {
            EXPECT_FALSE(usedDefault);
        }
        std::fill(out, out + 8, 'x');
        SetLastError(0);
        EXPECT_EQ(WideCharToMultiByte(cp, 0, u"key=1", 5, out, 3, nullptr, nullptr), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        // The three bytes that fit are written although the call returned 0, and the fourth is
        // untouched. A caller must not take a failed call's buffer as unchanged.
        EXPECT_EQ(Bytes(out, 4), "keyx");

        WCHAR wide[8];
        EXPECT_EQ(MultiByteToWideChar(cp, 0, "key=1", -1, nullptr, 0), 6);
        EXPECT_EQ(MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, "key=1", -1, wide, 8), 6);
        // Reading the buffer without a length relies on the call above, whose -1 had the
        // terminator converted as well.
        EXPECT_EQ(std::u16string(wide), u"key=1");
        std::fill(wide, wide + 8, u'x');
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(cp, 0, "key=1", 5, wide, 2), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        // Two units of room give "ke", and the third still holds the marker.
        EXPECT_EQ(std::u16string(wide, 3), u"kex");
    }
    // The ANSI code page's own calls stop at the buffer's end.
    qorv::env::SetCodePage(1252);
    char out[4] = {'x', 'x', 'x', 'x'};
    ULONG written = 99;
    // Unlike WideCharToMultiByte, this call cuts the text to the room given and reports how much
    // it wrote: 3 of the 4 characters.
    RtlUnicodeToMultiByteN(out, 3, &written, u"abcd", 8);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(Bytes(out, 4), "abcx");
    // One character above ASCII anywhere takes the conversion of its code page.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"ab\u20ac", 3, out, 4, nullptr, nullptr), 3);
    EXPECT_EQ(Bytes(out, 3), "ab\x80");
    // And back, as far as the buffer goes, with the code page's own characters after ASCII.
    WCHAR wide[4] = {u'x', u'x', u'x', u'x'};
    // The room is given in bytes: 6 bytes hold three units, so "d" is dropped and the last marker
    // stays.
    RtlMultiByteToUnicodeN(wide, 6, &written, "abcd", 4);
    EXPECT_EQ(written, 6u);
    EXPECT_EQ(std::u16string(wide, 4), u"abcx");
    // 0x80 and 0x9F become U+20AC and U+0178, so copying the byte values unchanged would fail
    // here. The literal is split because b is a hex digit.
    RtlMultiByteToUnicodeN(wide, 8, &written,
                           "a\x80\x9f"
                           "b",
                           4);
    EXPECT_EQ(written, 8u);
    EXPECT_EQ(std::u16string(wide, 4), u"a\u20ac\u0178b");
}

TEST_F(TextTest, LocaleAnswers) {
    struct Case {
        LCID lcid;
        LCTYPE type;
        const char16_t* expected;
    };
    // 0x0409 and 0x1009 share the language part 0x09 and differ only in the region, yet their
    // country codes are "1" and "2". A lookup by language alone would give one of them the wrong
    // answer.
    const Case cases[] = {
        {0x0409, LOCALE_IMEASURE, u"1"},           {0x0407, LOCALE_IMEASURE, u"0"},
        {0x0409, LOCALE_IPAPERSIZE, u"1"},         {0x0411, LOCALE_IPAPERSIZE, u"9"},
        {0x0409, LOCALE_SDECIMAL, u"."},           {0x0407, LOCALE_SDECIMAL, u","},
        {0x0409, LOCALE_ICOUNTRY, u"1"},           {0x0411, LOCALE_ICOUNTRY, u"81"},
        {0x1009, LOCALE_ICOUNTRY, u"2"},           {0x0411, LOCALE_IDEFAULTANSICODEPAGE, u"932"},
        {0x0409, LOCALE_ILANGUAGE, u"0409"},       {0x0411, LOCALE_SNATIVELANGNAME, u"日本語"},
        {0x0409, LOCALE_SENGLANGUAGE, u"English"}, {0x040C, LOCALE_SISO639LANGNAME, u"fr"},
        {0x0011, LOCALE_SISO3166CTRYNAME, u"JP"}, // a bare language finds its locale
    };
    for (const Case& c : cases) {
        WCHAR buf[32] = {};
        EXPECT_GT(GetLocaleInfoW(c.lcid, c.type, buf, 32), 0) << c.lcid << " " << c.type;
        EXPECT_EQ(std::u16string(buf), c.expected) << c.lcid << " " << c.type;
    }
}

TEST_F(TextTest, LocaleSizeProtocolDefaultsAndAnsiForm) {
    // A null buffer of size 0 asks for the size needed, terminator included: 7 letters and 1 make
    // 8.
    EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SENGLANGUAGE, nullptr, 0), 8);
    WCHAR small[3];
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SENGLANGUAGE, small, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(GetLocaleInfoW(0x7777, LOCALE_IMEASURE, small, 3), 0);
    DWORD number = 0;
    // With LOCALE_RETURN_NUMBER the buffer receives a DWORD instead of text. The size is still
    // counted in WCHARs, so the 4 bytes of number are passed, and returned, as 2.
    EXPECT_EQ(GetLocaleInfoW(0x0411, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER,
                             reinterpret_cast<LPWSTR>(&number), 2),
              2);
    EXPECT_EQ(number, 81u);

    qorv::env::SetLocale(0x0407);
    WCHAR buf[8] = {};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, buf, 8);
    EXPECT_EQ(std::u16string(buf), u"0");
    EXPECT_EQ(GetUserDefaultLCID(), 0x0407u);
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0407);

    char ansi[16] = {};
    // This test never selects page 932, so the bytes come from the code page of the locale asked
    // for. Three characters of two bytes and the terminator make 7.
    EXPECT_EQ(GetLocaleInfoA(0x0411, LOCALE_SNATIVELANGNAME, ansi, 16), 7);
    EXPECT_STREQ(ansi, "\x93\xfa\x96\x7b\x8c\xea");
}

TEST_F(TextTest, CharsetOfCodePage) {
    struct Case {
        UINT cp;
        BOOL ok;
        UINT charset;
    };
    const Case cases[] = {
        {1252, TRUE, 0}, {932, TRUE, 128}, {1250, TRUE, 238}, {950, TRUE, 136}, {12345, FALSE, 0}};
    for (const Case& c : cases) {
        CHARSETINFO info{};
        // With TCI_SRCCODEPAGE the first argument is the code page number itself, carried in a
        // pointer type and not pointing at anything.
        EXPECT_EQ(TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(c.cp)),
                                       &info, TCI_SRCCODEPAGE),
                  c.ok)
            << c.cp;
        // The contents of info are compared only after a success, as a failed call promises
        // nothing about them.
        if (c.ok) {
            EXPECT_EQ(info.ciCharset, c.charset);
            EXPECT_EQ(info.ciACP, c.cp);
        }
    }
}

TEST_F(TextTest, ComparisonsInWordOrder) {
    struct Case {
        const char* a;
        const char* b;
        int cmp;
        int cmpi;
    };
    // Letters are compared before case, so "a" comes before "B" although its byte is higher; case
    // only breaks a tie, as between "a" and "A". Punctuation sorts before digits and digits before
    // letters, and \xe9 falls between "e" and "f".
    const Case cases[] = {
        {"abc", "abc", 0, 0},   {"a", "B", -1, -1}, {"a", "A", -1, 0},  {"A", "a", 1, 0},
        {"abc", "abd", -1, -1}, {"", "a", -1, -1},  {"ab", "a", 1, 1},  {"\xe9", "f", -1, -1},
        {"e", "\xe9", -1, -1},  {"_", "Z", -1, -1}, {"~", "0", -1, -1}, {"10", "9", -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lstrcmpA(c.a, c.b), c.cmp) << c.a << " " << c.b;
        EXPECT_EQ(lstrcmpiA(c.a, c.b), c.cmpi) << c.a << " " << c.b;
        std::u16string wa, wb;
        // Widening byte by byte suits these rows, whose characters have the same value in 1252 and
        // UTF-16. The cast keeps a signed char such as 0xE9 from turning into 0xFFE9.
        for (const char* p = c.a; *p; ++p)
            wa.push_back(static_cast<unsigned char>(*p));
        for (const char* p = c.b; *p; ++p)
            wb.push_back(static_cast<unsigned char>(*p));
        EXPECT_EQ(lstrcmpW(wa.c_str(), wb.c_str()), c.cmp) << c.a << " " << c.b;
        EXPECT_EQ(lstrcmpiW(wa.c_str(), wb.c_str()), c.cmpi) << c.a << " " << c.b;
    }
}

TEST_F(TextTest, CaseAndStepping) {
    // The text is changed in place, so it must be an array and not a literal. The capital of 0xFF
    // is 0x9F in 1252, which subtracting 0x20 would miss.
    char latin[] = "abc\xe9\xff";
    EXPECT_STREQ(CharUpperA(latin), "ABC\xc9\x9f");
    // A pointer whose upper part is zero is taken as a single character, and the capital comes
    // back in the same form.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(CharUpperA(reinterpret_cast<LPSTR>(uintptr_t{'q'}))),
              uintptr_t{'Q'});
    WCHAR wide[] = u"straße ä";
    // The sharp s stays as it is: its capital form "SS" would need a second unit, and the
    // conversion keeps the length.
    EXPECT_EQ(std::u16string(CharUpperW(wide)), u"STRAßE Ä");

    qorv::env::SetCodePage(932);
    char dbcs[] = "\x83\x61"
                  "a"; // ャ: its trail byte 0x61 is no letter
    EXPECT_STREQ(CharUpperA(dbcs), "\x83\x61"
                                   "A");
    const char* text = "\x93\xfa"
                       "a\x93";
    // From a lead byte the step is two bytes, so a caller never lands in the middle of a
    // character.
    EXPECT_EQ(CharNextA(text), text + 2);
    EXPECT_EQ(CharNextA(text + 2), text + 3);
    EXPECT_EQ(CharNextA(text + 3), text + 4); // a lead byte before the terminator
    EXPECT_EQ(CharNextA(text + 4), text + 4);
    EXPECT_EQ(lstrlenA(nullptr), 0);
    EXPECT_EQ(lstrlenW(u"日本"), 2);
    WCHAR copy[4];
    // The count includes the terminator, so 4 leaves room for three characters.
    EXPECT_EQ(std::u16string(lstrcpynW(copy, u"abcdef", 4)), u"abc");
}

TEST_F(TextTest, WideFormatting) {
    struct Case {
        const char16_t* expected;
        // The rows differ in the number and types of their arguments, which a table cannot store.
        // Lambdas without captures convert to this plain pointer and hold the call itself.
        int (*format)(WCHAR*);
    };
    // Precision cuts before width pads, so "%5.2s" of "xyz" is "xy" after three spaces. Zero
    // padding goes between sign and digits within the width: -42 under "%05d" is "-0042". "%hd"
    // uses the low 16 bits only, so 0x18000 becomes 0x8000, which is -32768.
    const Case cases[] = {
        {u"-5|4000000000|ff|FF|0000BEEF",
         [](WCHAR* b) {
             return wsprintfW(b, W("%d|%u|%x|%X|%08X"), -5, 4000000000u, 255, 255, 0xBEEF);
         }},
        {u"wide/narrow/h/l",
         [](WCHAR* b) {
             // In the wide call %s takes wide text and %S narrow text; the prefixes h and l fix
             // the width whichever call is used.
             return wsprintfW(b, W("%s/%S/%hs/%ls"), W("wide"), "narrow", "h", W("l"));
         }},
        {u"42   |   42|00042|-0042",
         [](WCHAR* b) { return wsprintfW(b, W("%-5d|%5d|%05d|%05d"), 42, 42, 42, -42); }},
        {u"Wn", [](WCHAR* b) { return wsprintfW(b, W("%c%C"), u'W', 'n'); }},
        {u"-7 7 ffffffff",
         [](WCHAR* b) {
             return wsprintfW(b, W("%ld %lu %lx"), LONG{-7}, DWORD{7}, DWORD{0xFFFFFFFF});
         }},
        {u"-1 1099511627776",
         [](WCHAR* b) { return wsprintfW(b, W("%I64d %I64u"), int64_t{-1}, uint64_t{1} << 40); }},
        {u"abc|   xy|",
         [](WCHAR* b) { return wsprintfW(b, W("%.3s|%5.2s|"), W("abcdef"), W("xyz")); }},
        {u"100% 0xff 0XFF", [](WCHAR* b) { return wsprintfW(b, W("100%% %#x %#X"), 255, 255); }},
        {u"(null)",
         [](WCHAR* b) { return wsprintfW(b, W("%s"), static_cast<const WCHAR*>(nullptr)); }},
        {u"123 is not string-ID",
         [](WCHAR* b) { return wsprintfW(b, W("%d is not string-ID"), 123); }},
        {u"(8.05 x 11.00",
         [](WCHAR* b) { return wsprintfW(b, W("(%ld.%02d x %ld.%02d"), LONG{8}, 5, LONG{11}, 0); }},
        {u"-32768 65535", [](WCHAR* b) { return wsprintfW(b, W("%hd %hu"), 0x18000, 0xFFFF); }},
    };
    for (const Case& c : cases) {
        WCHAR buf[1024] = {};
        int n = c.format(buf);
        EXPECT_EQ(std::u16string(buf), c.expected);
        // The returned count leaves out the terminator.
        EXPECT_EQ(n, lstrlenW(c.expected))
            << std::string(c.expected, c.expected + lstrlenW(c.expected));
    }
}

TEST_F(TextTest, NarrowFormattingConvertsWideArgumentsWhole) {
    qorv::env::SetCodePage(932);
    char buf[1024] = {};
    // The precision of %.3S counts output bytes. The first character takes 2 and the second would
    // end at 4, so it is left out whole. The total is 6 + 1 + 4 + 1 + 2 + 1 + 1 = 16.
    EXPECT_EQ(wsprintfA(buf, "%s|%S|%.3S|%c", "narrow", W("日本"), W("日本"), 'c'), 16);
    EXPECT_STREQ(buf, "narrow|\x93\xfa\x96\x7b|\x93\xfa|c");
}

TEST_F(TextTest, MulDivRoundsHalfAwayFromZero) {
    struct Case {
        int a, b, c, expected;
    };
    // 2.5 rounds to 3 and -2.5 to -3, while 24225 / 100 = 242.25 rounds down to 242. A zero
    // divisor and a result beyond 32 bits both give -1, so -1 alone does not prove an error.
    const Case cases[] = {{10, 1, 3, 3},
                          {5, 1, 2, 3},
                          {-5, 1, 2, -3},
                          {255, 95, 100, 242},
                          {7, 3, 0, -1},
                          {0x40000000, 4, 1, -1},
                          {0x40000000, 4, 8, 0x20000000}}; // the product needs 64 bits
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST_F(TextTest, SystemMessageTexts) {
    WCHAR buf[128];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             ERROR_ACCESS_DENIED, 0, buf, 128, nullptr);
    EXPECT_EQ(std::u16string(buf, n), u"Access is denied.\r\n");
    // An unknown message number gives a length of 0 and leaves the reason in the last error.
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x7777, 0, buf, 128, nullptr),
              0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
    LPWSTR allocated = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is the address of a pointer that the
    // call fills in, hence the cast. The caller owns the memory and releases it with LocalFree.
    ASSERT_GT(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                             ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<LPWSTR>(&allocated), 0,
                             nullptr),
              0u);
    EXPECT_EQ(std::u16string(allocated), u"The system cannot find the file specified.\r\n");
    LocalFree(allocated);
}

TEST_F(TextTest, FormattingStopsAt1024Characters) {
    std::u16string longText(2000, u'x');
    // Larger than the 2000 characters of input, so output running past the limit would land in the
    // markers and not outside the buffer.
    std::vector<WCHAR> buf(4000, u'#');
    // The limit of 1024 includes the terminator: 1023 characters are kept, the zero is at index
    // 1023, and index 1024 keeps its marker.
    EXPECT_EQ(wsprintfW(buf.data(), W("%s"), longText.c_str()), 1023);
    EXPECT_EQ(buf[1023], 0);
    EXPECT_EQ(buf[1024], u'#');
}

} // namespace

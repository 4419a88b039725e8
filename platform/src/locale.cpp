// Locale information of the simulated machine: one row a locale.
#include "codepage.h"
#include "env_state.h"
#include "win/wintext.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The strings are literals, so a row can be handed out by pointer for the life of the program. The
// name has to be a two-letter language, a hyphen and the country, because LocaleValue cuts the two
// ISO names out of it by position.
struct LocaleRow {
    // Compared with a bare language identifier, so it must carry no sort bits or the row would
    // never match.
    LCID lcid;
    const char16_t* name;       // LOCALE_SNAME
    const char16_t* abbrevLang; // LOCALE_SABBREVLANGNAME
    const char16_t* engLang;
    const char16_t* nativeLang;
    const char16_t* engCountry;
    const char16_t* nativeCountry;
    const char16_t* abbrevCountry;
    int countryCode;
    int measure;   // 0 metric, 1 U.S.
    int paperSize; // 1 Letter, 9 A4
    const char16_t* decimal;
    const char16_t* thousand;
    const char16_t* list;
    int ansiCodePage;
    int oemCodePage;
};

// clang-format off
constexpr LocaleRow kLocales[] = {
    {0x0409, u"en-US", u"ENU", u"English", u"English", u"United States", u"United States", u"USA", 1, 1, 1, u".", u",", u",", 1252, 437},
    {0x0809, u"en-GB", u"ENG", u"English", u"English", u"United Kingdom", u"United Kingdom", u"GBR", 44, 0, 9, u".", u",", u",", 1252, 850},
    {0x0C09, u"en-AU", u"ENA", u"English", u"English", u"Australia", u"Australia", u"AUS", 61, 0, 9, u".", u",", u",", 1252, 850},
    {0x1009, u"en-CA", u"ENC", u"English", u"English", u"Canada", u"Canada", u"CAN", 2, 0, 1, u".", u",", u",", 1252, 850},
    {0x0411, u"ja-JP", u"JPN", u"Japanese", u"日本語", u"Japan", u"日本", u"JPN", 81, 0, 9, u".", u",", u",", 932, 932},
    {0x0407, u"de-DE", u"DEU", u"German", u"Deutsch", u"Germany", u"Deutschland", u"DEU", 49, 0, 9, u",", u".", u";", 1252, 850},
    {0x040C, u"fr-FR", u"FRA", u"French", u"français", u"France", u"France", u"FRA", 33, 0, 9, u",", u"\u00a0", u";", 1252, 850},
    {0x0C0C, u"fr-CA", u"FRC", u"French", u"français", u"Canada", u"Canada", u"CAN", 2, 0, 1, u",", u"\u00a0", u";", 1252, 850},
    {0x0410, u"it-IT", u"ITA", u"Italian", u"italiano", u"Italy", u"Italia", u"ITA", 39, 0, 9, u",", u".", u";", 1252, 850},
    {0x0C0A, u"es-ES", u"ESN", u"Spanish", u"español", u"Spain", u"España", u"ESP", 34, 0, 9, u",", u".", u";", 1252, 850},
    {0x080A, u"es-MX", u"ESM", u"Spanish", u"español", u"Mexico", u"México", u"MEX", 52, 0, 1, u".", u",", u",", 1252, 850},
    {0x0413, u"nl-NL", u"NLD", u"Dutch", u"Nederlands", u"Netherlands", u"Nederland", u"NLD", 31, 0, 9, u",", u".", u";", 1252, 850},
    {0x0416, u"pt-BR", u"PTB", u"Portuguese", u"português", u"Brazil", u"Brasil", u"BRA", 55, 0, 9, u",", u".", u";", 1252, 850},
    {0x0816, u"pt-PT", u"PTG", u"Portuguese", u"português", u"Portugal", u"Portugal", u"PRT", 351, 0, 9, u",", u"\u00a0", u";", 1252, 850},
    {0x041D, u"sv-SE", u"SVE", u"Swedish", u"svenska", u"Sweden", u"Sverige", u"SWE", 46, 0, 9, u",", u"\u00a0", u";", 1252, 850},
    {0x0406, u"da-DK", u"DAN", u"Danish", u"dansk", u"Denmark", u"Danmark", u"DNK", 45, 0, 9, u",", u".", u";", 1252, 850},
    {0x0414, u"nb-NO", u"NOR", u"Norwegian Bokmål", u"norsk bokmål", u"Norway", u"Norge", u"NOR", 47, 0, 9, u",", u"\u00a0", u";", 1252, 850},
    {0x040B, u"fi-FI", u"FIN", u"Finnish", u"suomi", u"Finland", u"Suomi", u"FIN", 358, 0, 9, u",", u"\u00a0", u";", 1252, 850},
    {0x0415, u"pl-PL", u"PLK", u"Polish", u"polski", u"Poland", u"Polska", u"POL", 48, 0, 9, u",", u"\u00a0", u";", 1250, 852},
    {0x0405, u"cs-CZ", u"CSY", u"Czech", u"čeština", u"Czech Republic", u"Česko", u"CZE", 420, 0, 9, u",", u"\u00a0", u";", 1250, 852},
    {0x040E, u"hu-HU", u"HUN", u"Hungarian", u"magyar", u"Hungary", u"Magyarország", u"HUN", 36, 0, 9, u",", u"\u00a0", u";", 1250, 852},
    {0x0419, u"ru-RU", u"RUS", u"Russian", u"русский", u"Russia", u"Россия", u"RUS", 7, 0, 9, u",", u"\u00a0", u";", 1251, 866},
    {0x041F, u"tr-TR", u"TRK", u"Turkish", u"Türkçe", u"Turkey", u"Türkiye", u"TUR", 90, 0, 9, u",", u".", u";", 1254, 857},
    {0x0408, u"el-GR", u"ELL", u"Greek", u"Ελληνικά", u"Greece", u"Ελλάδα", u"GRC", 30, 0, 9, u",", u".", u";", 1253, 737},
    {0x0804, u"zh-CN", u"CHS", u"Chinese (Simplified)", u"中文(简体)", u"China", u"中国", u"CHN", 86, 0, 9, u".", u",", u",", 936, 936},
    {0x0404, u"zh-TW", u"CHT", u"Chinese (Traditional)", u"中文(繁體)", u"Taiwan", u"台灣", u"TWN", 886, 0, 9, u".", u",", u",", 950, 950},
    {0x0412, u"ko-KR", u"KOR", u"Korean", u"한국어", u"Korea", u"대한민국", u"KOR", 82, 0, 9, u".", u",", u",", 949, 949},
};
// clang-format on

LCID Resolve(LCID lcid) {
    // Zero and the user default both follow the simulated user's setting. Other values pass
    // through as they are, and an unknown one is refused later, when no row matches.
    switch (lcid) {
    case 0:
    case LOCALE_USER_DEFAULT:
        return PlatUserLcid();
    case LOCALE_SYSTEM_DEFAULT:
        return PlatSystemLcid();
    default:
        return lcid;
    }
}

// Drops the sort order, then looks for an exact row before falling back on the language alone. Row
// order decides the fallback: 0x0007 has sub-language 0 and gives de-DE, and 0x040A, sub-language
// 1 without a row of its own, gives es-ES because that row stands before es-MX. 0x0807 has
// sub-language 2 and no row, so the answer is null.
const LocaleRow* FindLocale(LCID lcid) {
    LANGID lang = LANGIDFROMLCID(Resolve(lcid));
    for (const LocaleRow& r : kLocales)
        if (r.lcid == lang)
            return &r;
    // A language with a neutral or default sub-language: the first locale of the language.
    if (SUBLANGID(lang) <= SUBLANG_DEFAULT)
        for (const LocaleRow& r : kLocales)
            if (PRIMARYLANGID(r.lcid) == PRIMARYLANGID(lang))
                return &r;
    return nullptr;
}

// The value as text, and as a number when the type is numeric.
bool LocaleValue(const LocaleRow& r, LCTYPE type, std::u16string* text, bool* numeric,
                 DWORD* number) {
    // Fills both forms at once, so the caller can choose between text and number later.
    // Identifiers are padded to four hexadecimal digits, so 0x0C09 reads "0c09"; other numbers are
    // decimal, as in "1252".
    auto num = [&](DWORD v, bool hex) {
        *numeric = true;
        *number = v;
        char buf[16];
        std::snprintf(buf, sizeof(buf), hex ? "%04x" : "%u", v);
        text->assign(buf, buf + std::strlen(buf));
        return true;
    };
    *numeric = false;
    // Expects the type without its flag bits, since the cases compare whole values. A type not
    // listed returns false and leaves the text untouched.
    switch (type) {
    case LOCALE_ILANGUAGE:
    case LOCALE_IDEFAULTLANGUAGE:
        return num(r.lcid, true);
    case LOCALE_ICOUNTRY:
    case LOCALE_IDEFAULTCOUNTRY:
        return num(static_cast<DWORD>(r.countryCode), false);
    // The plain default code page is the OEM one, 850 for de-DE; the ANSI page, 1252 there, has
    // its own type.
    case LOCALE_IDEFAULTCODEPAGE:
        return num(static_cast<DWORD>(r.oemCodePage), false);
    case LOCALE_IDEFAULTANSICODEPAGE:
        return num(static_cast<DWORD>(r.ansiCodePage), false);
    case LOCALE_IMEASURE:
        return num(static_cast<DWORD>(r.measure), false);
    case LOCALE_IPAPERSIZE:
        return num(static_cast<DWORD>(r.paperSize), false);
    case LOCALE_IDIGITS:
        return num(2, false);
    case LOCALE_ILZERO:
        return num(1, false);
    case LOCALE_SLANGUAGE:
        *text = std::u16string(r.engLang) + u" (" + r.engCountry + u")";
        return true;
    case LOCALE_SENGLANGUAGE:
        *text = r.engLang;
        return true;
    case LOCALE_SNATIVELANGNAME:
        *text = r.nativeLang;
        return true;
    case LOCALE_SABBREVLANGNAME:
        *text = r.abbrevLang;
        return true;
    case LOCALE_SCOUNTRY:
    case LOCALE_SENGCOUNTRY:
        *text = r.engCountry;
        return true;
    case LOCALE_SNATIVECTRYNAME:
        *text = r.nativeCountry;
        return true;
    case LOCALE_SABBREVCTRYNAME:
        *text = r.abbrevCountry;
        return true;
    case LOCALE_SNAME:
        *text = r.name;
        return true;
    // The first two letters of the name: de-DE gives "de".
    case LOCALE_SISO639LANGNAME:
        *text = std::u16string(r.name, 2);
        return true;
    // Skips the two letters and the hyphen, so de-DE gives "DE".
    case LOCALE_SISO3166CTRYNAME:
        *text = std::u16string(r.name + 3);
        return true;
    case LOCALE_SDECIMAL:
        *text = r.decimal;
        return true;
    case LOCALE_STHOUSAND:
        *text = r.thousand;
        return true;
    case LOCALE_SLIST:
        *text = r.list;
        return true;
    default:
        return false;
    }
}

} // namespace

extern "C" {

// Returns the count of characters including the terminator, or 0 with the last error set. A
// dataChars of 0 only asks for that count and writes nothing.
int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int dataChars) {
    const LocaleRow* row = FindLocale(locale);
    // Neither flag is part of the type's identity, so both come off before the lookup. The
    // override flag has no further effect, because the values come straight from the table.
    LCTYPE base = type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_RETURN_NUMBER);
    std::u16string text;
    bool numeric = false;
    DWORD number = 0;
    if (row == nullptr || dataChars < 0 || (data == nullptr && dataChars > 0) ||
        !LocaleValue(*row, base, &text, &numeric, &number) ||
        ((type & LOCALE_RETURN_NUMBER) && !numeric)) {
        // An unknown locale or a negative size is a parameter error; an unknown type, or a number
        // asked of a text value, is a flags error.
        SetLastError(row == nullptr || dataChars < 0 ? DWORD{ERROR_INVALID_PARAMETER}
                                                     : DWORD{ERROR_INVALID_FLAGS});
        return 0;
    }
    // A DWORD fills two WCHARs, so this form counts 2 and has no terminator.
    if (type & LOCALE_RETURN_NUMBER) {
        if (dataChars == 0)
            return 2;
        if (dataChars < 2) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        // Copied bytewise, since a WCHAR buffer need not be aligned for a DWORD.
        std::memcpy(data, &number, sizeof(number));
        return 2;
    }
    // One more for the terminator: "de-DE" needs 6.
    int needed = static_cast<int>(text.size()) + 1;
    if (dataChars == 0)
        return needed;
    if (dataChars < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(data, text.c_str(), static_cast<size_t>(needed) * sizeof(char16_t));
    return needed;
}

// The text comes in the locale's own ANSI code page when that page is offered here.
int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int dataBytes) {
    // Sizes are in bytes here and in characters there, so 4 bytes go in as 2 and the answer 2
    // comes back as 4; a failure stays 0.
    if (type & LOCALE_RETURN_NUMBER)
        return GetLocaleInfoW(locale, type, reinterpret_cast<LPWSTR>(data), dataBytes / 2) * 2;
    // Asks for the size first, which also checks locale and type, so the row looked up below is
    // there.
    int chars = GetLocaleInfoW(locale, type, nullptr, 0);
    if (chars == 0)
        return 0;
    std::u16string wide(static_cast<size_t>(chars), u'\0');
    GetLocaleInfoW(locale, type, wide.data(), chars);
    const LocaleRow* row = FindLocale(locale);
    UINT cp = PlatResolveCodePage(static_cast<UINT>(row->ansiCodePage)) != 0
                  ? static_cast<UINT>(row->ansiCodePage)
                  : PlatAnsiCodePage();
    // Passed as a C string, so the terminator counted in wide is not encoded as text.
    std::string text = PlatEncodeAnsi(wide.c_str(), cp);
    // Bytes can outnumber characters: 日本語 is 3 characters but 6 bytes in code page 932, so 7 are
    // needed.
    int needed = static_cast<int>(text.size()) + 1;
    if (dataBytes == 0)
        return needed;
    if (data == nullptr || dataBytes < needed) {
        SetLastError(data == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(data, text.c_str(), static_cast<size_t>(needed));
    return needed;
}

LCID WINAPI GetUserDefaultLCID() {
    return PlatUserLcid();
}
LCID WINAPI GetSystemDefaultLCID() {
    return PlatSystemLcid();
}
// Threads have no locale of their own here; they share the user's.
LCID WINAPI GetThreadLocale() {
    return PlatUserLcid();
}
LANGID WINAPI GetUserDefaultLangID() {
    return LANGIDFROMLCID(PlatUserLcid());
}
LANGID WINAPI GetSystemDefaultLangID() {
    return LANGIDFROMLCID(PlatSystemLcid());
}
// A setting of its own, read apart from the user's locale, whereas the system's UI language below
// is derived from the system locale.
LANGID WINAPI GetUserDefaultUILanguage() {
    return PlatUiLanguage();
}
LANGID WINAPI GetSystemDefaultUILanguage() {
    return LANGIDFROMLCID(PlatSystemLcid());
}
}

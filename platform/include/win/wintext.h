// Text services: ANSI code pages (1252 and the double-byte 932) and UTF-16 conversion,
// locale information, character and string helpers, wsprintf formatting.
#pragma once

#include "win/wintypes.h"

#include <cstdarg>

using NTSTATUS = LONG;
using LCTYPE = DWORD;
#ifndef STATUS_SUCCESS
#define STATUS_SUCCESS static_cast<NTSTATUS>(0)
#endif

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_COMPOSITECHECK 0x00000200
#define WC_DEFAULTCHAR 0x00000040
#define WC_NO_BEST_FIT_CHARS 0x00000400
#define WC_ERR_INVALID_CHARS 0x00000080

#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_MR_MID_NOT_FOUND 317L

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

// Languages and locales.
#define MAKELANGID(p, s) static_cast<WORD>((static_cast<WORD>(s) << 10) | static_cast<WORD>(p))
#define PRIMARYLANGID(l) static_cast<WORD>(static_cast<WORD>(l) & 0x3ff)
#define SUBLANGID(l) static_cast<WORD>(static_cast<WORD>(l) >> 10)
#define MAKELCID(l, s)                                                                             \
    static_cast<DWORD>((static_cast<DWORD>(static_cast<WORD>(s)) << 16) | static_cast<WORD>(l))
#define LANGIDFROMLCID(l) static_cast<WORD>(l)
#define SORT_DEFAULT 0x0

#define LANG_NEUTRAL 0x00
#define LANG_CHINESE 0x04
#define LANG_CZECH 0x05
#define LANG_DANISH 0x06
#define LANG_GERMAN 0x07
#define LANG_GREEK 0x08
#define LANG_ENGLISH 0x09
#define LANG_SPANISH 0x0a
#define LANG_FINNISH 0x0b
#define LANG_FRENCH 0x0c
#define LANG_HUNGARIAN 0x0e
#define LANG_ITALIAN 0x10
#define LANG_JAPANESE 0x11
#define LANG_KOREAN 0x12
#define LANG_DUTCH 0x13
#define LANG_NORWEGIAN 0x14
#define LANG_POLISH 0x15
#define LANG_PORTUGUESE 0x16
#define LANG_RUSSIAN 0x19
#define LANG_SWEDISH 0x1d
#define LANG_TURKISH 0x1f

#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
#define SUBLANG_ENGLISH_US 0x01
#define SUBLANG_ENGLISH_UK 0x02
#define SUBLANG_CHINESE_TRADITIONAL 0x01
#define SUBLANG_CHINESE_SIMPLIFIED 0x02

#define LANG_USER_DEFAULT MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT)
#define LANG_SYSTEM_DEFAULT MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT)
#define LOCALE_USER_DEFAULT MAKELCID(LANG_USER_DEFAULT, SORT_DEFAULT)
#define LOCALE_SYSTEM_DEFAULT MAKELCID(LANG_SYSTEM_DEFAULT, SORT_DEFAULT)
#define LOCALE_NEUTRAL MAKELCID(MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), SORT_DEFAULT)

// GetLocaleInfo types.
#define LOCALE_NOUSEROVERRIDE 0x80000000
#define LOCALE_RETURN_NUMBER 0x20000000
#define LOCALE_ILANGUAGE 0x00000001
#define LOCALE_SLANGUAGE 0x00000002
#define LOCALE_SABBREVLANGNAME 0x00000003
#define LOCALE_SNATIVELANGNAME 0x00000004
#define LOCALE_ICOUNTRY 0x00000005
#define LOCALE_SCOUNTRY 0x00000006
#define LOCALE_SABBREVCTRYNAME 0x00000007
#define LOCALE_SNATIVECTRYNAME 0x00000008
#define LOCALE_IDEFAULTLANGUAGE 0x00000009
#define LOCALE_IDEFAULTCOUNTRY 0x0000000A
#define LOCALE_IDEFAULTCODEPAGE 0x0000000B
#define LOCALE_SLIST 0x0000000C
#define LOCALE_IMEASURE 0x0000000D
#define LOCALE_SDECIMAL 0x0000000E
#define LOCALE_STHOUSAND 0x0000000F
#define LOCALE_IDIGITS 0x00000011
#define LOCALE_ILZERO 0x00000012
#define LOCALE_SNAME 0x0000005C
#define LOCALE_SISO639LANGNAME 0x00000059
#define LOCALE_SISO3166CTRYNAME 0x0000005A
#define LOCALE_SENGLANGUAGE 0x00001001
#define LOCALE_SENGCOUNTRY 0x00001002
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004
#define LOCALE_IPAPERSIZE 0x0000100A

// TranslateCharsetInfo.
#define TCI_SRCCHARSET 1
#define TCI_SRCCODEPAGE 2
#define TCI_SRCFONTSIG 3

typedef struct _FONTSIGNATURE {
    DWORD fsUsb[4];
    DWORD fsCsb[2];
} FONTSIGNATURE;
typedef struct _CHARSETINFO {
    UINT ciCharset;
    UINT ciACP;
    FONTSIGNATURE fs;
} CHARSETINFO;
using LPCHARSETINFO = CHARSETINFO*;
static_assert(sizeof(CHARSETINFO) == 32);

extern "C" {
// Kernel-mode style conversions in the current ANSI code page: convert as much as fits,
// never splitting a double-byte character; the byte counts written go to *written.
NTSTATUS WINAPI RtlMultiByteToUnicodeN(WCHAR* dst, ULONG dstBytes, ULONG* written, const CHAR* src,
                                       ULONG srcBytes);
NTSTATUS WINAPI RtlUnicodeToMultiByteN(CHAR* dst, ULONG dstBytes, ULONG* written, const WCHAR* src,
                                       ULONG srcBytes);

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst,
                               int dstChars);
int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst,
                               int dstBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar);
UINT WINAPI GetACP();
UINT WINAPI GetOEMCP();
BOOL WINAPI IsDBCSLeadByteEx(UINT codePage, BYTE testChar);
BOOL WINAPI IsDBCSLeadByte(BYTE testChar);
BOOL WINAPI TranslateCharsetInfo(DWORD* src, LPCHARSETINFO cs, DWORD flags);

int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int dataChars);
int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int dataBytes);
LCID WINAPI GetUserDefaultLCID();
LCID WINAPI GetSystemDefaultLCID();
LCID WINAPI GetThreadLocale();
LANGID WINAPI GetUserDefaultLangID();
LANGID WINAPI GetSystemDefaultLangID();
LANGID WINAPI GetUserDefaultUILanguage();
LANGID WINAPI GetSystemDefaultUILanguage();

// A pointer whose high bits are zero is a single character (as the platform does).
LPSTR WINAPI CharUpperA(LPSTR text);
LPWSTR WINAPI CharUpperW(LPWSTR text);
LPSTR WINAPI CharLowerA(LPSTR text);
LPWSTR WINAPI CharLowerW(LPWSTR text);
DWORD WINAPI CharUpperBuffW(LPWSTR text, DWORD length);
LPSTR WINAPI CharNextA(LPCSTR text);
LPWSTR WINAPI CharNextW(LPCWSTR text);
LPSTR WINAPI CharPrevA(LPCSTR start, LPCSTR current);

// Comparisons in word order as the platform does them: letters compare without regard to
// case first, and a lower-case letter sorts before its upper case.
int WINAPI lstrcmpA(LPCSTR a, LPCSTR b);
int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b);
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b);
int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b);
int WINAPI lstrlenA(LPCSTR text);
int WINAPI lstrlenW(LPCWSTR text);
LPSTR WINAPI lstrcpyA(LPSTR dst, LPCSTR src);
LPWSTR WINAPI lstrcpyW(LPWSTR dst, LPCWSTR src);
LPSTR WINAPI lstrcpynA(LPSTR dst, LPCSTR src, int maxChars);
LPWSTR WINAPI lstrcpynW(LPWSTR dst, LPCWSTR src, int maxChars);
LPSTR WINAPI lstrcatA(LPSTR dst, LPCSTR src);
LPWSTR WINAPI lstrcatW(LPWSTR dst, LPCWSTR src);

// Formatting with the platform's letters: %d %i %u %x %X %o %c %C %s %S %p, size prefixes
// h, l (32-bit, as LONG), ll and I64 (64-bit), flags - 0 #, width and precision (also *).
// In the W forms %s and %c are wide, %S and %C narrow; in the A forms the other way round;
// %hs/%hc are always narrow, %ls/%lc/%ws always wide. Output stops at 1024 characters
// including the terminator.
int WINAPIV wsprintfW(LPWSTR dst, LPCWSTR format, ...);
int WINAPIV wsprintfA(LPSTR dst, LPCSTR format, ...);
int WINAPI wvsprintfW(LPWSTR dst, LPCWSTR format, va_list args);
int WINAPI wvsprintfA(LPSTR dst, LPCSTR format, va_list args);

// number * numerator / denominator with a 64-bit intermediate, rounded half away from zero;
// -1 when the denominator is 0 or the result does not fit.
int WINAPI MulDiv(int number, int numerator, int denominator);

// The system's text of an error code, ended by CR LF (FORMAT_MESSAGE_FROM_SYSTEM with
// FORMAT_MESSAGE_IGNORE_INSERTS). 0 with ERROR_MR_MID_NOT_FOUND for a code without text.
DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId,
                            LPWSTR buffer, DWORD size, va_list* arguments);
}

// Basic types of the Windows API as the libraries are written against them, with the widths
// the 64-bit platform gives them: LONG and DWORD are 32-bit, WCHAR is UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#define WINAPI
#define CALLBACK
#define APIENTRY
#define WINAPIV
// C linkage keeps the exported name unmangled, so it can be looked up by its plain name, and
// default visibility exports it even from a library built with hidden symbols. Two overloads of
// one name cannot both carry it.
#define QORV_EXPORT extern "C" __attribute__((visibility("default")))

// Wide literals: W("text") is a UTF-16 string literal.
#define W(s) u##s

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using INT = int32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using BOOL = int32_t;
using BOOLEAN = uint8_t;
using CHAR = char;
using UCHAR = uint8_t;
using WCHAR = char16_t;
// A string of WCHAR, as Windows code spells std::wstring.
using WString = std::basic_string<WCHAR>;
using WStringView = std::basic_string_view<WCHAR>;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using DWORD64 = uint64_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using SIZE_T = size_t;
using HRESULT = int32_t;
using LCID = uint32_t;
using LANGID = uint16_t;
using ATOM = uint16_t;
using COLORREF = uint32_t;
using ACCESS_MASK = uint32_t;
using REGSAM = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using PBYTE = BYTE*;
using LPBYTE = BYTE*;
using PWORD = WORD*;
using LPWORD = WORD*;
using PDWORD = DWORD*;
using LPDWORD = DWORD*;
using PLONG = LONG*;
using LPLONG = LONG*;
using PBOOL = BOOL*;
using LPBOOL = BOOL*;
using PINT = INT*;
using LPINT = INT*;
using PSTR = CHAR*;
using LPSTR = CHAR*;
using PCSTR = const CHAR*;
using LPCSTR = const CHAR*;
using PWSTR = WCHAR*;
using LPWSTR = WCHAR*;
using PCWSTR = const WCHAR*;
using LPCWSTR = const WCHAR*;
using PSIZE_T = SIZE_T*;

// Handles are opaque pointers; each kind is its own type as with STRICT.
#define QORV_DECLARE_HANDLE(name)                                                                  \
    struct name##__ {                                                                              \
        int unused;                                                                                \
    };                                                                                             \
    using name = name##__*
using HANDLE = void*;
using PHANDLE = HANDLE*;
using LPHANDLE = HANDLE*;
// The macro makes a struct HINSTANCE__ and a pointer alias to it, so passing an HWND where an HKEY
// is expected does not compile. Any of these kinds still converts silently to HANDLE, which is
// void*, but the way back needs a cast.
QORV_DECLARE_HANDLE(HINSTANCE);
using HMODULE = HINSTANCE;
QORV_DECLARE_HANDLE(HKEY);
using PHKEY = HKEY*;
QORV_DECLARE_HANDLE(HWND);
QORV_DECLARE_HANDLE(HDC);
// The name given here already ends in two underscores, so the alias is HGDIOBJ__ and its struct
// has four. HGDIOBJ itself is declared below as void*, which lets an HBITMAP, HBRUSH, HFONT or
// HPEN be passed without a cast.
QORV_DECLARE_HANDLE(HGDIOBJ__);
QORV_DECLARE_HANDLE(HBITMAP);
QORV_DECLARE_HANDLE(HBRUSH);
QORV_DECLARE_HANDLE(HFONT);
QORV_DECLARE_HANDLE(HPEN);
QORV_DECLARE_HANDLE(HPALETTE);
QORV_DECLARE_HANDLE(HICON);
QORV_DECLARE_HANDLE(HMENU);
QORV_DECLARE_HANDLE(HRSRC);
QORV_DECLARE_HANDLE(HRGN);
using HCURSOR = HICON;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using HGDIOBJ = void*;
using FARPROC = intptr_t (*)();
using PROC = FARPROC;

#ifndef TRUE
// BOOL is a 32-bit integer, so any nonzero value counts as true. Test a result against FALSE or
// zero; comparing it with TRUE rejects values such as 2.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
// All bits are set, so this value is not null, and a null test alone does not catch it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
#define MAX_PATH 260

#define MAKEWORD(a, b)                                                                             \
    static_cast<WORD>((static_cast<BYTE>(a)) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8))
// The high half is widened to DWORD before the shift, so its top bit does not overflow a signed
// int. MAKELONG(1, 0x8000) gives the bits 0x80000001, which read as a negative LONG.
#define MAKELONG(a, b)                                                                             \
    static_cast<LONG>((static_cast<WORD>(a)) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16))
#define LOWORD(l) static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff)
// Only bits 16 to 31 are taken, even from a 64-bit value. The result is unsigned: a packed
// coordinate of -5 comes back as 65531 and must be cast to a signed 16-bit type.
#define HIWORD(l) static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff)
#define LOBYTE(w) static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff)
#define HIBYTE(w) static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff)
#define MAKEINTRESOURCEW(i) reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i)))
#define MAKEINTRESOURCEA(i) reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i)))
// Test a name with this before reading it as a string, because an integer identifier made by
// MAKEINTRESOURCEW points at no text. A null pointer also passes the test, as identifier 0.
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)

typedef struct _POINT {
    LONG x;
    LONG y;
} POINT;
using POINTL = POINT;
using PPOINT = POINT*;
typedef struct _SIZE {
    LONG cx;
    LONG cy;
} SIZE;
using SIZEL = SIZE;
typedef struct _RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT;
using RECTL = RECT;
using PRECT = RECT*;
using LPRECT = RECT*;

typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME;
using PFILETIME = FILETIME*;
using LPFILETIME = FILETIME*;

typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME;
using PSYSTEMTIME = SYSTEMTIME*;
using LPSYSTEMTIME = SYSTEMTIME*;

// Error codes the libraries set and test.
enum : DWORD {
    // This has the same value as NO_ERROR, so one switch cannot have a case for each.
    ERROR_SUCCESS = 0,
    NO_ERROR = 0,
    ERROR_INVALID_FUNCTION = 1,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_OUTOFMEMORY = 14,
    ERROR_NO_MORE_FILES = 18,
    ERROR_NOT_SUPPORTED = 50,
    ERROR_FILE_EXISTS = 80,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_INSUFFICIENT_BUFFER = 122,
    ERROR_INVALID_NAME = 123,
    ERROR_MOD_NOT_FOUND = 126,
    ERROR_PROC_NOT_FOUND = 127,
    ERROR_ALREADY_EXISTS = 183,
    ERROR_MORE_DATA = 234,
    ERROR_INVALID_ADDRESS = 487,
    ERROR_NO_MORE_ITEMS = 259,
    ERROR_NOT_OWNER = 288,
    ERROR_RESOURCE_DATA_NOT_FOUND = 1812,
    ERROR_RESOURCE_TYPE_NOT_FOUND = 1813,
    ERROR_RESOURCE_NAME_NOT_FOUND = 1814,
    ERROR_INVALID_PRINTER_NAME = 1801,
    ERROR_UNKNOWN_PRINTER_DRIVER = 1797,
    ERROR_BAD_DRIVER_LEVEL = 119,
    ERROR_CANCELLED = 1223,
    ERROR_TIMEOUT = 1460,
    ERROR_INVALID_DATA = 13,
    ERROR_BAD_FORMAT = 11,
    ERROR_CALL_NOT_IMPLEMENTED = 120,
    ERROR_ABANDONED_WAIT_0 = 735,
};

#define S_OK 0
#define S_FALSE 1
// The literal is unsigned, and the cast turns it into a negative HRESULT. SUCCEEDED and FAILED
// look only at that sign, so S_FALSE, being 1, counts as success. Do not give them a BOOL: FALSE
// is 0 and would pass as success.
#define E_FAIL static_cast<HRESULT>(0x80004005u)
#define E_NOTIMPL static_cast<HRESULT>(0x80004001u)
#define E_INVALIDARG static_cast<HRESULT>(0x80070057u)
#define E_OUTOFMEMORY static_cast<HRESULT>(0x8007000Eu)
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

// DllMain reasons.
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

extern "C" {
void WINAPI SetLastError(DWORD code);
DWORD WINAPI GetLastError();
}

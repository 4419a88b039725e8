// Declarations whose parameter types are easy to get looser than Windows has them: a pointer the
// call only reads but Windows declares non-const, a 32-bit code Windows passes as UINT, a call
// Windows declares without a result, a 64-bit member. Each must take exactly Windows' types, so
// that a caller the Windows build would refuse is refused here too.
#include "win/windows.h"
#include "win/winddi.h"
#include "win/winddi_text.h"
#include "win/windrvui.h"
#include "win/winuser.h"

#include <type_traits>

static_assert(
    std::is_same_v<decltype(&OpenPrinterW), BOOL (*)(LPWSTR, LPHANDLE, PRINTER_DEFAULTSW*)>);
static_assert(std::is_same_v<decltype(&GetPrinterDataW),
                             DWORD (*)(HANDLE, LPWSTR, LPDWORD, LPBYTE, DWORD, LPDWORD)>);
static_assert(
    std::is_same_v<decltype(&SetPrinterDataW), DWORD (*)(HANDLE, LPWSTR, DWORD, LPBYTE, DWORD)>);
static_assert(std::is_same_v<decltype(&GetPrinterDriverW),
                             BOOL (*)(HANDLE, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD)>);
static_assert(std::is_same_v<PFNCOMPROPSHEET, LONG_PTR (*)(HANDLE, UINT, LPARAM, LPARAM)>);
static_assert(std::is_same_v<decltype(PROPSHEETHEADERW::pfnCallback), int (*)(HWND, UINT, LPARAM)>);
static_assert(std::is_same_v<decltype(&EngUnicodeToMultiByteN),
                             void (*)(LPSTR, ULONG, ULONG*, PWSTR, ULONG)>);
static_assert(std::is_same_v<decltype(POINTQF::x), LARGE_INTEGER>);

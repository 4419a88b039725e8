// Module services: loading our stand-in modules by their Windows path (dlopen underneath,
// DllMain run on first load and last free), exports, resources and version information.
// Resources come from the module's resource directory (win/resource_table.h).
#pragma once

#include "win/wintypes.h"

using PUINT = UINT*;
using DLLMAIN_PROC = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#define ERROR_DLL_INIT_FAILED 1114L
#define ERROR_RESOURCE_LANG_NOT_FOUND 1815L

// Resource types.
#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define VS_VERSION_INFO 1

// The fixed part of a version resource.
typedef struct _VS_FIXEDFILEINFO {
    DWORD dwSignature; // VS_FFI_SIGNATURE
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);
#define VS_FFI_SIGNATURE 0xFEEF04BDL
#define VS_FFI_STRUCVERSION 0x00010000L
#define VOS_NT_WINDOWS32 0x00040004L
#define VFT_DLL 0x00000002L
#define VFT_DRV 0x00000003L

extern "C" {
// A full or relative Windows path maps into the machine root; a bare name is searched in the
// calling module's folder, then in C:\Windows\System32. Names of the platform's own
// libraries (kernel32.dll, userenv.dll, shell32.dll, ...) load the stand-in itself, so
// functions bound by name through GetProcAddress resolve to it.
HMODULE WINAPI LoadLibraryW(LPCWSTR fileName);
HMODULE WINAPI LoadLibraryA(LPCSTR fileName);
HMODULE WINAPI LoadLibraryExW(LPCWSTR fileName, HANDLE reserved, DWORD flags);
HMODULE WINAPI LoadLibraryExA(LPCSTR fileName, HANDLE reserved, DWORD flags);
// The same loads for a caller named by any address inside its module.
HMODULE PlatLoadLibraryExWFrom(LPCWSTR fileName, HANDLE reserved, DWORD flags, const void* caller);
HMODULE PlatLoadLibraryExAFrom(LPCSTR fileName, HANDLE reserved, DWORD flags, const void* caller);
BOOL WINAPI FreeLibrary(HMODULE module);
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);
// Null: the program itself. A name: a module loaded through LoadLibrary, matched by its
// file name or full Windows path without regard to case.
HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName);
HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);
DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// Language choice: the exact language, then the same primary language, then neutral, then
// any. Language 0 asks for the user's interface language.
HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HRSRC WINAPI FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
LPVOID WINAPI LockResource(HGLOBAL data);
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);
BOOL WINAPI FreeResource(HGLOBAL data);
// RT_STRING blocks (id / 16 + 1) come out in the platform's layout: 16 entries, each a
// 16-bit length followed by that many UTF-16 units. Size 0 in LoadStringW stores a pointer
// to the read-only, unterminated text in *buffer and returns its length.
int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);
int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax);

// Version information of a module file (its RT_VERSION resource, win/resource_table.h).
// Sub-blocks: "\" (VS_FIXEDFILEINFO), "\VarFileInfo\Translation" (language and code page
// words) and "\StringFileInfo\llllcccc\Name" (a text; length in characters with the
// terminator).
DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);
BOOL WINAPI GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, LPVOID data);
BOOL WINAPI VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT length);
DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);
BOOL WINAPI GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD length, LPVOID data);
BOOL WINAPI VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length);
}

// Every module has a handle of its own at a hidden address. A call written as LoadLibraryW(x)
// passes it, so a bare name is searched beside the module that made the call even where the
// compiler turns `return LoadLibraryW(x)` into a jump and the return address the exported
// function sees is its caller's caller. (Calls through a pointer from GetProcAddress reach the
// exported functions, which go by the return address.)
extern "C" [[gnu::visibility("hidden")]] void* __dso_handle;
#define LoadLibraryW(fileName) PlatLoadLibraryExWFrom((fileName), nullptr, 0, &__dso_handle)
#define LoadLibraryA(fileName) PlatLoadLibraryExAFrom((fileName), nullptr, 0, &__dso_handle)
#define LoadLibraryExW(fileName, reserved, flags)                                                  \
    PlatLoadLibraryExWFrom((fileName), (reserved), (flags), &__dso_handle)
#define LoadLibraryExA(fileName, reserved, flags)                                                  \
    PlatLoadLibraryExAFrom((fileName), (reserved), (flags), &__dso_handle)

// How a module of this system carries its resources (strings, bitmaps, icons, dialog
// templates, version). A module places one QorvResourceDirectory in the ELF section
// "qorv_rsrc"; the stand-in's FindResource/LoadString family finds it there through the
// module's own file, so resources need no exported symbol (a module's export list stays
// exactly its entry points).
#pragma once

#include "win/wintypes.h"
#include "win/winmod.h"

struct QorvResource {
    const WCHAR* type; // MAKEINTRESOURCEW(RT_*) or a type name
    const WCHAR* name; // MAKEINTRESOURCEW(id) or a name; strings: one entry per string id
    WORD language;     // LANGID; 0 = neutral
    const void* data;  // strings: the UTF-16 text (not terminated by the table)
    DWORD size;        // bytes (strings: characters)
};

struct QorvResourceDirectory {
    DWORD magic; // QORV_RESOURCE_MAGIC
    DWORD count;
    const QorvResource* entries;
};

#define QORV_RESOURCE_MAGIC 0x52565251u // "QRVR"

// Place in exactly one source file of a module:
//   QORV_RESOURCE_DIRECTORY(kEntries, std::size(kEntries));
#ifdef _WIN32
// A Windows module carries its resources in its resource section (its script is generated
// from this directory), so the directory is only data there.
#define QORV_RESOURCE_DIRECTORY(entries, n)                                                        \
    extern "C" const QorvResourceDirectory qorvResourceDirectory = {                               \
        QORV_RESOURCE_MAGIC, static_cast<DWORD>(n), entries}
#else
#define QORV_RESOURCE_DIRECTORY(entries, n)                                                        \
    extern "C" __attribute__((section("qorv_rsrc"), used, visibility("hidden")))                   \
    const QorvResourceDirectory qorvResourceDirectory = {QORV_RESOURCE_MAGIC,                      \
                                                         static_cast<DWORD>(n), entries}
#endif

// A version resource: type RT_VERSION, name MAKEINTRESOURCEW(VS_VERSION_INFO), language of
// its one translation, data a QorvVersionResource, size sizeof(QorvVersionResource).
// GetFileVersionInfoW copies it into a self-contained block that VerQueryValueW reads.
struct QorvVersionString {
    const WCHAR* key; // "FileVersion", "ProductName", ...
    const WCHAR* value;
};

struct QorvVersionResource {
    VS_FIXEDFILEINFO fixed; // dwSignature VS_FFI_SIGNATURE
    WORD language;          // translation: LANGID and code page ("\\StringFileInfo\\040904B0\\...")
    WORD codePage;
    DWORD stringCount;
    const QorvVersionString* strings;
};

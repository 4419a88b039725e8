/* The binary interface of the status data library QK770d64, as a status monitor uses it: the
 * item container in which queries and replies travel, the printer-information record and its
 * list items, the small records of the information exports, the library's own error codes and
 * its exports. The library, the host and the tests all use this one declaration; a monitor
 * written in C11 (or C++) includes it after the platform's own windows.h. */
#ifndef QK770D64_H
#define QK770D64_H

#ifdef _WIN32
#include <windows.h>
#else
#include "win/windows.h"
#endif

#include <stddef.h>

#ifdef __cplusplus
#define QK770D64_STATIC_ASSERT(condition) static_assert(condition, #condition)
extern "C" {
#else
#define QK770D64_STATIC_ASSERT(condition) _Static_assert(condition, #condition)
#endif

/* The library's exports: visible from the shared object here; on Windows its .def exports them. */
#ifdef _WIN32
#define QK770D64_API
#else
#define QK770D64_API __attribute__((visibility("default")))
#endif

// ---- item container ----

// One node of an item tree: a single GlobalAlloc block of 48 bytes and `length` bytes of data.
// The caller frees a tree item by item with GlobalFree.
typedef struct StatItem {
    DWORD tag;
    DWORD reserved;
    struct StatItem* parent;
    struct StatItem* firstChild;
    struct StatItem* nextSibling;
    struct StatItem* lastChild;
    DWORD length; // bytes of data that follow the header
    DWORD reserved2;
} StatItem;
QK770D64_STATIC_ASSERT(sizeof(StatItem) == 48);
QK770D64_STATIC_ASSERT(offsetof(StatItem, parent) == 8);
QK770D64_STATIC_ASSERT(offsetof(StatItem, firstChild) == 16);
QK770D64_STATIC_ASSERT(offsetof(StatItem, nextSibling) == 24);
QK770D64_STATIC_ASSERT(offsetof(StatItem, lastChild) == 32);
QK770D64_STATIC_ASSERT(offsetof(StatItem, length) == 40);

// Tags of items.
static const DWORD kTagQuery = 1; // root of a query; in a reply bundle, the query as it was sent
static const DWORD kTagReplyRoot = 2;     // root of a reply bundle
static const DWORD kTagEmulReplyRoot = 3; // root of the emulation reply bundle (data: u32 15)
static const DWORD kTagStatusRoot = 10;   // root of a status bundle
static const DWORD kTagPjlText = 1000;    // PJL query or reply text with its NUL
static const DWORD kTagDeviceId = 1002;   // device-ID request (query) or string (reply)

// ---- printer-information record ----

// The lowest dwVersion the library accepts.
static const DWORD kPrnInfoMinVersion = 404;

// Head shared by every list item: {next; own byte size; key}.
typedef struct StatListItem {
    struct StatListItem* next;
    DWORD size;
    WORD key;
} StatListItem;

typedef struct EngineStatusItem {
    struct StatListItem* next;
    DWORD size;
    WORD key; // low 16 bits of the code
    WORD pad;
    DWORD code;
    char text[260];
} EngineStatusItem;
QK770D64_STATIC_ASSERT(sizeof(EngineStatusItem) == 280 && offsetof(EngineStatusItem, text) == 20);

typedef struct EmulationItem {
    struct StatListItem* next;
    DWORD size;
    WORD key; // emulation code
    char version[16];
} EmulationItem;
QK770D64_STATIC_ASSERT(sizeof(EmulationItem) == 32 && offsetof(EmulationItem, version) == 14);

typedef struct TrayItem {
    struct StatListItem* next;
    DWORD size;
    WORD key; // tray id
    SHORT paperSize;
    SHORT level; // percent
    SHORT media;
    DWORD state; // bit 0 locked
} TrayItem;
QK770D64_STATIC_ASSERT(sizeof(TrayItem) == 24 && offsetof(TrayItem, paperSize) == 14 &&
                       offsetof(TrayItem, level) == 16 && offsetof(TrayItem, media) == 18 &&
                       offsetof(TrayItem, state) == 20);

typedef struct OutBinItem {
    struct StatListItem* next;
    DWORD size;
    WORD key;    // bin id
    SHORT state; // 0 ready, 1 paper present, 2 full
} OutBinItem;
QK770D64_STATIC_ASSERT(sizeof(OutBinItem) == 16 && offsetof(OutBinItem, state) == 14);

// Fonts and installed options carry only their key.
typedef struct KeyItem {
    struct StatListItem* next;
    DWORD size;
    WORD key;
} KeyItem;
QK770D64_STATIC_ASSERT(sizeof(KeyItem) == 16);

typedef struct EmulUniqItem {
    struct StatListItem* next;
    DWORD size;
    WORD key; // 15
    WORD pad;
    DWORD memoryUsage; // 1 PAGE, 2 USER
    char other[33];
    DWORD imageRotation; // 1 possible, 2 impossible
} EmulUniqItem;
QK770D64_STATIC_ASSERT(sizeof(EmulUniqItem) == 64 && offsetof(EmulUniqItem, memoryUsage) == 16 &&
                       offsetof(EmulUniqItem, other) == 20 &&
                       offsetof(EmulUniqItem, imageRotation) == 56);

// Counters and supplies: a value at 16.
typedef struct ValueItem {
    struct StatListItem* next;
    DWORD size;
    WORD key;
    WORD pad;
    LONG value;
} ValueItem;
QK770D64_STATIC_ASSERT(sizeof(ValueItem) == 24 && offsetof(ValueItem, value) == 16);

// The record the monitor owns and passes in: it sets dwVersion and zeroes the rest before first
// use. Strings and list items are GlobalAlloc blocks the monitor frees with GlobalFree.
typedef struct PrnInfoEx {
    DWORD dwVersion;
    DWORD reserved0;
    DWORD cEngineStatus;
    struct StatListItem* pEngineStatus;
    char* pModelName;
    char* pMakerName;
    char* pDescription;
    char* pSYSVersion;
    char* pMainProgVersion;
    char* pQPSVersion;
    LONG memoryKB;
    BYTE status; // 1 = ready
    BYTE modelIndex;
    BYTE notReady;
    BYTE error;
    BYTE printing;
    BYTE noResponse;
    WORD reserved1;
    DWORD emulationWord;
    DWORD cLoadedEmul;
    struct StatListItem* pLoadedEmul;
    DWORD cLoadedFont;
    struct StatListItem* pLoadedFont;
    DWORD trayWord;
    DWORD cTrayInfo;
    struct StatListItem* pTrayInfo;
    DWORD binWord;
    DWORD cOutBinInfo;
    struct StatListItem* pOutBinInfo;
    DWORD cDeviceInfo;
    struct StatListItem* pDeviceInfo;
    DWORD cEmulUniqInfo;
    struct StatListItem* pEmulUniqInfo;
    BYTE reserved2[36];
    DWORD cCounterInfo;
    struct StatListItem* pCounterInfo;
    DWORD cSupplyInfo;
    struct StatListItem* pSupplyInfo;
    DWORD cColorCorrection;
    struct StatListItem* pColorCorrection;
} PrnInfoEx;
QK770D64_STATIC_ASSERT(sizeof(PrnInfoEx) == 264);
QK770D64_STATIC_ASSERT(offsetof(PrnInfoEx, cEngineStatus) == 8 &&
                       offsetof(PrnInfoEx, pEngineStatus) == 16);
QK770D64_STATIC_ASSERT(offsetof(PrnInfoEx, pModelName) == 24 &&
                       offsetof(PrnInfoEx, pQPSVersion) == 64);
QK770D64_STATIC_ASSERT(offsetof(PrnInfoEx, memoryKB) == 72 && offsetof(PrnInfoEx, status) == 76);
QK770D64_STATIC_ASSERT(offsetof(PrnInfoEx, noResponse) == 81 &&
                       offsetof(PrnInfoEx, emulationWord) == 84);
QK770D64_STATIC_ASSERT(offsetof(PrnInfoEx, cLoadedEmul) == 88 &&
                       offsetof(PrnInfoEx, pLoadedEmul) == 96);
QK770D64_STATIC_ASSERT(offsetof(PrnInfoEx, cLoadedFont) == 104 &&
                       offsetof(PrnInfoEx, pLoadedFont) == 112);
QK770D64_STATIC_ASSERT(offsetof(PrnInfoEx, trayWord) == 120 &&
                       offsetof(PrnInfoEx, pTrayInfo) == 128);
QK770D64_STATIC_ASSERT(offsetof(PrnInfoEx, binWord) == 136 &&
                       offsetof(PrnInfoEx, pOutBinInfo) == 144);
QK770D64_STATIC_ASSERT(offsetof(PrnInfoEx, cDeviceInfo) == 152 &&
                       offsetof(PrnInfoEx, pDeviceInfo) == 160);
QK770D64_STATIC_ASSERT(offsetof(PrnInfoEx, cEmulUniqInfo) == 168 &&
                       offsetof(PrnInfoEx, pEmulUniqInfo) == 176);
QK770D64_STATIC_ASSERT(offsetof(PrnInfoEx, cCounterInfo) == 220 &&
                       offsetof(PrnInfoEx, pCounterInfo) == 224);
QK770D64_STATIC_ASSERT(offsetof(PrnInfoEx, cSupplyInfo) == 232 &&
                       offsetof(PrnInfoEx, pSupplyInfo) == 240);
QK770D64_STATIC_ASSERT(offsetof(PrnInfoEx, cColorCorrection) == 248);

// The flat record PatPrnInfoExToPrnInfo writes is this many bytes, laid out by offset.
static const DWORD kPrnInfoSize = 2400;

// ---- records of the information exports ----

// PatGetDllVersion's record; the caller sets size (at least 32).
typedef struct PatVersionInfo {
    DWORD size;
    DWORD fileVersion; // major, minor, build, revision from the high byte down
    DWORD fixed[2];    // 0x02000100 and 0x03060000
    BYTE reserved[16];
} PatVersionInfo;
QK770D64_STATIC_ASSERT(sizeof(PatVersionInfo) == 32);

typedef struct PeripheralProfile {
    DWORD values[5];
} PeripheralProfile;
QK770D64_STATIC_ASSERT(sizeof(PeripheralProfile) == 20);

// ---- errors ----

// The library sets the thread's last error on every return: 0, a platform error (87, 122, 8)
// or one of these.
static const DWORD kStatErrLanguage = 0x20000001;   // unknown language or no code page for it
static const DWORD kStatErrIncomplete = 0x20000002; // a reply does not answer the query
static const DWORD kStatErrNoPalette = 0x20000003;  // the palette table is empty
static const DWORD kStatErrNoText = 0x2000FFFF;     // no text for a code or name

// ---- exports ----

// Pictures of a status bundle (kind 1 or 0x8000, bit 31 the second tables; version 3): a picture
// list freed with PatDisposeBitmapInfo, or null.
QK770D64_API void* WINAPI PatCreateBitmapInfo(DWORD kind, const StatItem* bundle, BYTE version);
// Frees a picture list or picture group.
QK770D64_API BOOL WINAPI PatDisposeBitmapInfo(void* listOrGroup);
// A status picture by name as a bitmap, or null.
QK770D64_API HBITMAP WINAPI PatLoadBitmap(const char* name);
// The status text of a status bundle in the selected language's code page.
QK770D64_API BOOL WINAPI PatGetStatusString(DWORD kind, const StatItem* bundle, BYTE version,
                                            DWORD textVariant, char* buffer, DWORD* size);
// The localized name of a tray, bin, option or cover.
QK770D64_API BOOL WINAPI PatGetDeviceName(DWORD nameKind, const void* key, BYTE tag, char* buffer,
                                          DWORD* size);
// The monitor's binary status block (kind 1 with letter 'd', kind 0x8000 with letter 'h'; read
// by offset) into the record.
QK770D64_API BOOL WINAPI PatPMInfoToPrnInfoEx(DWORD kind, const void* info, BYTE letter,
                                              DWORD flags, PrnInfoEx* record);
// The record into the flat record of kPrnInfoSize bytes.
QK770D64_API BOOL WINAPI PatPrnInfoExToPrnInfo(const PrnInfoEx* record, void* flat, DWORD flags);
// The PJL query for the parts the flags select (version 2): a query tree, or null.
QK770D64_API StatItem* WINAPI PatCreateQueryInfo(const PrnInfoEx* record, BYTE version,
                                                 DWORD flags);
// The emulation query (version 2, emulation 15): a query tree, or null.
QK770D64_API StatItem* WINAPI PatCreateEmulUniqQueryInfo(const void* anything, BYTE version,
                                                         WORD emulation, DWORD unused);
// A reply bundle (version 2) parsed into the record.
QK770D64_API BOOL WINAPI PatSetCentroDataTo(const StatItem* bundle, DWORD unused, PrnInfoEx* record,
                                            BYTE version);
QK770D64_API BOOL WINAPI PatGetDllVersion(PatVersionInfo* info);
QK770D64_API BOOL WINAPI PatGetPeripheralProfile(DWORD kind, PeripheralProfile* profile,
                                                 DWORD* size);
// Chooses the language of the texts by name ("EN", "JP", "ZH_CN", ...).
QK770D64_API BOOL WINAPI PatSetLocale(const char* name);
QK770D64_API BOOL WINAPI PatGetStatusHelpFileName(DWORD kind, const PrnInfoEx* record, void* unused,
                                                  char* buffer, DWORD* size);
// A status picture by name as a packed device-independent bitmap resource, or null.
QK770D64_API HGLOBAL WINAPI PatLoadDIBitmap(const char* name);
QK770D64_API BOOL WINAPI PatGetPalette(LOGPALETTE* palette, DWORD* size);

// ---- binding by name ----

// Every export, for a program that loads the library and binds it by name.
#define QK770D64_EXPORTS(X)                                                                        \
    X(PatCreateBitmapInfo)                                                                         \
    X(PatDisposeBitmapInfo)                                                                        \
    X(PatLoadBitmap)                                                                               \
    X(PatGetStatusString)                                                                          \
    X(PatGetDeviceName)                                                                            \
    X(PatPMInfoToPrnInfoEx)                                                                        \
    X(PatPrnInfoExToPrnInfo)                                                                       \
    X(PatCreateQueryInfo)                                                                          \
    X(PatCreateEmulUniqQueryInfo)                                                                  \
    X(PatSetCentroDataTo)                                                                          \
    X(PatGetDllVersion)                                                                            \
    X(PatGetPeripheralProfile)                                                                     \
    X(PatSetLocale)                                                                                \
    X(PatGetStatusHelpFileName)                                                                    \
    X(PatLoadDIBitmap)                                                                             \
    X(PatGetPalette)

#ifdef __cplusplus
} /* extern "C" */

// The exports of a loaded library, each under its own name.
struct PatExports {
#define QK770D64_POINTER(name) decltype(&::name) name = nullptr;
    QK770D64_EXPORTS(QK770D64_POINTER)
#undef QK770D64_POINTER
};

// Binds every export of a loaded library. Returns null, or the name of the first export the
// library lacks.
inline const char* PatBindExports(HMODULE module, PatExports* exports) {
#define QK770D64_BIND(name)                                                                        \
    exports->name = reinterpret_cast<decltype(&::name)>(                                           \
        reinterpret_cast<void*>(GetProcAddress(module, #name)));                                   \
    if (!exports->name)                                                                            \
        return #name;
    QK770D64_EXPORTS(QK770D64_BIND)
#undef QK770D64_BIND
    return nullptr;
}
#endif

#endif

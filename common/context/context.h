// The per-printer settings context, its template, the context cache, undo levels of the
// settings buffer, item-table snapshots and the build feature bits.
#pragma once

#include "win/wintypes.h"

struct ItemTable;
struct GroupTable;
struct SymbolTable;
struct ModelRecord;
struct ModelEntry;
struct SettingsBuffer;
struct DescriptionImage;
struct WorkArea;
struct PRINTER_INFO_2W;
struct DRIVER_INFO_3W;

// One heap block per context, zero-filled; 15 eight-byte fields.
struct SettingsContext {
    HANDLE printer;     // spooler handle the context was created for
    HANDLE infoPrinter; // the caller's second handle
    int16_t currentPage;
    ItemTable* itemTable;
    GroupTable* groupTable;
    const SymbolTable* keySymbols; // shared tables, never freed
    const SymbolTable* valueSymbols;
    const SymbolTable* resourceSymbols;
    const SymbolTable* messageSymbols;
    ModelRecord* model;
    SettingsBuffer* devmode;           // current settings buffer; null at client levels 4-255
    const DescriptionImage* descImage; // from the process-wide image cache, never freed here
    WorkArea* work;
    HMODULE resourceDll;
    HMODULE neutralResourceDll;
};
static_assert(sizeof(SettingsContext) == 120);

// Client kinds (the caller's; kept in WorkArea::clientKind).
enum : DWORD {
    kClientUi = 0x80000000u,     // property sheets, installation, events
    kClientConvert = 0x2000000u, // device-mode conversion without user interface
    kClientCaps = 0x1000000u,    // device-capability queries
    kClientGraphics = 0x10000u,  // graphics device record, kept as kClientGraphicsKept
    kClientGraphicsKept = 0x20000000u,
    kClientExc = 0x100000u,          // constraint-resolution interface
    kClientApi = 0x200000u,          // single-function interface
    kClientConversionBit = 0x40000u, // added while the process-wide conversion flag is 1
};

// Creation flags (16-bit).
enum : WORD {
    kCtxLevelMask = 0x00FF,       // 0 full; 1-3 without stored values; 4-255 no description
    kCtxNoMutex = 0x0100,         // do not take the named mutex for this context
    kCtxNoAdminCheck = 0x0200,    // count as administrator without a test
    kCtxLoadStored = 0x0400,      // load the stored values at levels 1-3 too
    kCtxCacheAllowed = 0x0800,    // a non-zero flag word may still be served from the cache
    kCtxAnyPrinterHandle = 0x1000 // a cached context of another handle may serve (rebound)
};

// Release kinds.
enum : WORD {
    kReleaseCache = 0,     // offer to the cache of general contexts
    kReleaseCacheCaps = 4, // offer to the cache of device-capability contexts
    kReleaseFree = 5,      // free at once
};

// The template context in constant data; never written.
const SettingsContext* CtxGetTemplate();

SettingsContext* CtxCreate(HANDLE printer, HANDLE infoPrinter, void* unused, DWORD clientKind);
SettingsContext* CtxCreateEx(HANDLE printer, HANDLE infoPrinter, void* unused, WORD flags,
                             DWORD clientKind, DWORD subKind, const PRINTER_INFO_2W* printerInfo);
SettingsContext* CtxCreateFull(HANDLE printer, HANDLE infoPrinter, void* unused, WORD flags,
                               DWORD clientKind, DWORD subKind, const PRINTER_INFO_2W* printerInfo,
                               const DRIVER_INFO_3W* driverInfo);
void CtxDestroy(SettingsContext* ctx);
void CtxRelease(SettingsContext* ctx, WORD kind);

// ---- The context cache.

// A cached context lives this long after its release.
constexpr DWORD kCacheLifetimeMs = 500;
// Creation flags that change what a context holds; a cached context only serves a request with
// the same ones.
constexpr WORD kCtxContentFlags = kCtxLevelMask | kCtxNoMutex | kCtxNoAdminCheck | kCtxLoadStored;

// What a creation asks of the cache.
struct CacheRequest {
    HANDLE printer;
    HANDLE infoPrinter;
    WORD flags;
    DWORD clientKind;
    DWORD subKind;
    const WCHAR* printerName; // the name to match; null or empty never matches
    const WCHAR* callerUser;  // the user the creation runs for
};

// Purges expired entries, then takes a matching context out of its table (rebinding it to the
// request's handles with kCtxAnyPrinterHandle); null when none matches.
SettingsContext* CtxCacheTake(const CacheRequest& request);
// Puts a context into table 0 (device capabilities) or 1 stamped with `tick`; returns the
// context evicted to make room, or null.
SettingsContext* CtxCachePut(SettingsContext* ctx, int table, DWORD tick);
// Offers a released context (kind 0 or 4); returns the context to free now, or null.
SettingsContext* CtxCacheOffer(SettingsContext* ctx, WORD kind);
// Number of contexts the two tables hold.
int CtxCacheCount();
// Takes expired (or, with all non-zero, every) context out of both cache tables and frees
// them; returns their number.
int CtxCachePurge(int all);
// Empties both tables without freeing (library attach).
void CtxCacheClear();
// Process-wide conversion flag: while 1, creation adds kClientConversionBit to the kind.
void CtxSetConversionFlag(int on);
int CtxGetConversionFlag();
// Whether creation copies the page table (the graphics library, which shows no pages, keeps
// the template's constant one). Set once by the deliverable when it is loaded.
void CtxSetCopyPageTable(int on);

int CtxSaveDevmodeCopy(SettingsContext* ctx);
int CtxFreeFontTables(SettingsContext* ctx);
const ModelEntry* CtxFindModel(const SettingsContext* ctx, LPCWSTR driverName);

int CtxPushUndo(SettingsContext* ctx);
void CtxPopUndo(SettingsContext* ctx, int restore);
ItemTable* CtxSnapshotItems(SettingsContext* ctx);
void CtxRestoreItems(SettingsContext* ctx, ItemTable* snapshot);

int CtxTestFeatureBit(DWORD bit);
int CtxTestModelFlags(const SettingsContext* ctx, DWORD mask);
void* CtxAllocZeroed(SIZE_T bytes);
LPWSTR CtxGetPrinterName(HANDLE printer);

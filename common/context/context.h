// Creation and release of settings contexts and the context cache.
#pragma once

#include "common/catalogue/settings_context.h"
#include "common/settings/context_state.h"
#include "win/wintypes.h"

struct WorkArea;
struct SettingItem;
struct ItemExtra;

// Release kinds.
enum : WORD {
    kReleaseCache = 0,     // offer to the cache of general contexts
    kReleaseCacheCaps = 4, // offer to the cache of device-capability contexts
    kReleaseFree = 5,      // free at once
};

// The template context in constant data; never written.
const SettingsContext* CtxGetTemplate();
// The template's items as a new context copies them, filled from the definitions into
// `items` and `extras` (ItemDefCount() of each): each item with its own side record.
void CtxFillItems(SettingItem* items, ItemExtra* extras);
// The template's shared tables (page table, symbol tables) set into a new context.
void CtxShareTemplateTables(SettingsContext* ctx);

// Creates a context for a printer and client kind (no flags, the printer's information fetched):
// a cached one when one matches, else a copy of the template with the description, stored
// values and default device mode loaded; null on failure.
SettingsContext* CtxCreate(HANDLE printer, HANDLE infoPrinter, void* unused, DWORD clientKind);
// The same with creation flags, a sub-kind and the printer's information when the caller has it.
SettingsContext* CtxCreateEx(HANDLE printer, HANDLE infoPrinter, void* unused, WORD flags,
                             DWORD clientKind, DWORD subKind, const PRINTER_INFO_2W* printerInfo);
// The same with the driver's information when the caller has it.
SettingsContext* CtxCreateFull(HANDLE printer, HANDLE infoPrinter, void* unused, WORD flags,
                               DWORD clientKind, DWORD subKind, const PRINTER_INFO_2W* printerInfo,
                               const DRIVER_INFO_3W* driverInfo);
// Releases a context to the cache of general contexts (kReleaseCache).
void CtxDestroy(SettingsContext* ctx);
// Releases a context as `kind` says: offered to one of the caches (freed when not taken, or
// freeing the context it evicts) or freed at once; null does nothing.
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
    size_t printerNameLength;
    const WCHAR* callerUser; // the user the creation runs for
    size_t callerUserLength;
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
// Whether creation copies the page table (the graphics library, which shows no pages, keeps
// the template's constant one). Set once by the deliverable when it is loaded.
void CtxSetCopyPageTable(int on);

// A copy of the printer's name from the spooler (free it with GlobalFree); null when the
// printer cannot be asked or memory runs out.
LPWSTR CtxGetPrinterName(HANDLE printer);

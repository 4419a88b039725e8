// The per-printer settings context: the one block every layer of the core works on, the kinds
// of caller and the creation flags it records.
#pragma once

#include "win/winspool.h"
#include "win/wintypes.h"

struct ItemTable;
struct GroupTable;
struct SymbolTable;
struct ModelRecord;
struct ModelEntry;
struct SettingsBuffer;
struct DescriptionImage;
struct WorkArea;

// One heap block per context, zero-filled; 15 eight-byte fields.
struct SettingsContext {
    HANDLE printer;     // spooler handle the context was created for
    HANDLE infoPrinter; // the caller's second handle
    int16_t currentPage;
    ItemTable* itemTable;
    GroupTable* groupTable;        // null until its first use (ItemPageTable)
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

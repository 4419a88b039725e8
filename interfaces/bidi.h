// The binary interface of the bidi manager, the maker's library that talks to the printer
// through its port: the function table its export "TolvaInitializeBidiApiV2W" fills, the
// query items and the query flags. Shared by the core and the stand-in of the library.
#pragma once

#include "win/wintypes.h"

#include <cstddef>
#include <cstdint>

// Opaque handles of the library are 64-bit values.
struct BidiFunctionTable {
    uint64_t header; // written by the library, never read
    // 0: opens the printer; success when the result and *ok are both nonzero.
    int32_t (*open)(const WCHAR* printer, uint64_t* handle, int32_t* ok);
    // 1: closes a handle `open` returned.
    void (*close)(uint64_t handle);
    // 2: opens a query; nonzero is success (0 with last error 102 as well).
    int32_t (*openQuery)(uint64_t printer, uint64_t* query, uint32_t flags, uint32_t* ignored);
    // 3: selects the sub-query of an item; the library may replace *query.
    int32_t (*openQueryEx)(uint64_t printer, uint64_t* query, uint16_t item, uint32_t one);
    // 4: the model name the device reports, at most `chars` characters with the terminator.
    int32_t (*getModelName)(uint64_t printer, uint32_t zero, WCHAR* buffer, uint32_t chars);
    void* unused5;
    // 6: one item's reply: with a null buffer and size 0 the reply size in *needed; then the
    // reply into the buffer.
    int32_t (*getValue)(uint64_t query, uint32_t item, void* buffer, uint32_t size,
                        uint32_t* needed);
    // 7: one sub-item of a sub-query, in the same two calls.
    int32_t (*getValueEx)(uint64_t query, uint16_t item, uint32_t subItem, void* buffer,
                          uint32_t size, uint32_t* needed);
};
static_assert(sizeof(BidiFunctionTable) == 72);
static_assert(offsetof(BidiFunctionTable, getValue) == 56);

using BidiInitializeFn = void (*)(BidiFunctionTable* table);
constexpr char kBidiInitializeExport[] = "TolvaInitializeBidiApiV2W";

// Query items and their replies (little-endian u32 values, ANSI texts).
enum : uint32_t {
    kBidiItemTrays = 1,   // one device tray code per installed tray
    kBidiItemOptions = 2, // one device option code per installed option
    kBidiItemSystemVersion = 8,
    kBidiItemMemory = 11,      // memory size in the first 4 bytes
    kBidiItemSubQuery = 15,    // the sub-query of memory type, emulation version and more
    kBidiItemTrayPapers = 20,  // one device paper code per tray
    kBidiItemTrayMedia = 21,   // one device media code per tray
    kBidiItemTrayFlags = 23,   // one flag word per tray
    kBidiItemCustomCount = 80, // custom paper types
    kBidiItemCustomMedia = 81,
    kBidiItemCustomNames = 82,
    kBidiItemCustomCharsets = 83,
};
enum : uint32_t {
    kBidiSubEmulationVersion = 2,
    kBidiSubMemoryType = 258,
    kBidiSubOther = 259,
};

// Query flags of openQuery.
constexpr uint32_t kBidiQueryVersionOnly = 0x104;
constexpr uint32_t kBidiQueryFull = 0x2011C;
constexpr uint32_t kBidiQueryCustomMedia = 0x2000000;

// The thread's last error after a call that still counts as a success.
constexpr DWORD kBidiErrorPending = 102;

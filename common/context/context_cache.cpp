// The context cache: two tables of two slots each. Table 1 keeps device-capability contexts
// (released with kind 4, served to kind 0x1000000), table 2 every other context. Each table has
// its own critical section; the two are never held together, and contexts taken out of a
// table are freed outside it.
#include "common/context/context.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/settings/process_services.h"
#include "common/catalogue/key_ids.h"
#include "common/settings/hit_calls.h"
#include "win/windows.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kTables = 2;
constexpr int kSlots = 2;

// What a lookup compares of a cached context, copied from it when it is put: a context in a
// table is used by nobody, so none of it changes until it is taken out. A hit reads only this
// record (its name and user follow its fields), never the context. The name and the user are
// kept up to their terminators; one without a terminator in its buffer never matches.
struct alignas(64) SlotKey {
    HANDLE printer;
    DWORD clientKind;
    WORD contentFlags;   // the creation flags of kCtxContentFlags
    bool callerMode2;    // the caller's mode word is 2
    bool usable;         // the name and the user were terminated in their buffers
    uint16_t nameLength; // characters of the name; the user follows it in `text`
    uint16_t userLength;
    WCHAR text[kPrinterNameChars + kUserNameChars];
};

// The tables' slots and counts, in one cache line that every creation reads, and the keys of the
// slots right after it: table 1's first, which every kind but the device capabilities' looks in.
// Slots are changed under their table's lock.
struct alignas(64) CacheTables {
    SettingsContext* ctx[kTables][kSlots];
    DWORD tick[kTables][kSlots];
    // How many contexts each table holds, changed under the table's lock. A creation reads it
    // without the lock and leaves a table that holds none alone: a context put there meanwhile
    // would have come too late for the lookup anyway.
    std::atomic<int> held[kTables];
    SlotKey keys[kTables][kSlots]; // by table from the last
};
CacheTables tables;

SlotKey& KeyOf(int table, int slot) {
    return tables.keys[kTables - 1 - table][slot];
}

// Under the table's lock, so a plain load and store do.
void CountHeld(int table, int change) {
    tables.held[table].store(tables.held[table].load(std::memory_order_relaxed) + change,
                             std::memory_order_relaxed);
}
// Table 0 serves the device-capability kind, table 1 every other kind.
int TableForKind(DWORD clientKind) {
    return clientKind == kClientCaps ? 0 : 1;
}

// Table 0 is guarded by process lock 1, table 1 by lock 2; never both at once.
class TableLock {
  public:
    explicit TableLock(int table) : lock_(table + 1) { EnvEnterLock(lock_); }
    ~TableLock() { EnvLeaveLock(lock_); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

  private:
    int lock_;
};

// Expired once 500 ms have passed, in unsigned 32-bit arithmetic: the age stays right across
// the wrap of the tick count.
bool Expired(DWORD now, DWORD tick) {
    return now - tick >= kCacheLifetimeMs;
}

// Characters of `text` before its terminator within `chars`; `chars` when it has none there.
size_t TerminatedLength(const WCHAR* text, size_t chars) {
    size_t n = 0;
    while (n < chars && text[n]) {
        ++n;
    }
    return n;
}

// The key of a context about to be put into a slot (under the table's lock).
void KeepKey(SlotKey& key, const SettingsContext* ctx) {
    const WorkArea* w = ctx->work;
    key.printer = ctx->printer;
    key.clientKind = w->clientKind;
    key.contentFlags = static_cast<WORD>(w->creationFlags & kCtxContentFlags);
    key.callerMode2 = w->callerMode == 2;
    const size_t name = TerminatedLength(w->printerName, kPrinterNameChars);
    const size_t user = TerminatedLength(w->callerUser, kUserNameChars);
    key.usable = name < kPrinterNameChars && user < kUserNameChars;
    if (!key.usable) {
        key.nameLength = key.userLength = 0;
        return;
    }
    key.nameLength = static_cast<uint16_t>(name);
    key.userLength = static_cast<uint16_t>(user);
    std::memcpy(key.text, w->printerName, name * sizeof(WCHAR));
    std::memcpy(key.text + name, w->callerUser, user * sizeof(WCHAR));
}

// Hot: the lookup of a creation (kept with the cache hit's other code).
// Whether `length` characters are the same, compared four characters a step in line (names are
// short; a call into the C library would be one more piece of code a hit reaches); the last
// step of a text of four or more ends at its end.
[[gnu::hot]] bool SameChars(const WCHAR* a, const WCHAR* b, size_t length) {
    auto four = [](const WCHAR* text) {
        uint64_t v = 0;
        std::memcpy(&v, text, sizeof v);
        return v;
    };
    if (length < 4) [[unlikely]] {
        for (size_t i = 0; i < length; ++i) {
            if (a[i] != b[i]) {
                return false;
            }
        }
        return true;
    }
    for (size_t i = 0; i + 4 < length; i += 4) {
        if (four(a + i) != four(b + i)) {
            return false;
        }
    }
    return four(a + length - 4) == four(b + length - 4);
}

// Whether the cached context of `key` serves the request: the same handle (unless any may
// serve), a flag word that allows the cache, the same kind, printer name (whole, exact), the
// conversion's caller mode, and, built the same way (level, mutex, administrator and load
// flags) for the same user.
[[gnu::hot]] bool Matches(const SlotKey& key, const CacheRequest& r) {
    if (!(r.flags & kCtxAnyPrinterHandle) && key.printer != r.printer) {
        return false;
    }
    if (r.flags != 0 && !(r.flags & kCtxCacheAllowed)) {
        return false;
    }
    if (key.clientKind != r.clientKind || !key.usable || key.nameLength != r.printerNameLength ||
        key.userLength != r.callerUserLength) {
        return false;
    }
    if (r.clientKind == kClientConvert && r.subKind == 2 && !key.callerMode2) {
        return false;
    }
    if (key.contentFlags != (r.flags & kCtxContentFlags)) {
        return false;
    }
    return SameChars(key.text, r.printerName, key.nameLength) &&
           SameChars(key.text + key.nameLength, r.callerUser, key.userLength);
}

// Takes the expired contexts of one table into `purged` (counted by `n`), under its lock; with
// a request, also the first slot in order that holds a live context matching it.
[[gnu::hot, gnu::noinline]] SettingsContext* PurgeTable(int table, DWORD now, int all,
                                                        SettingsContext** purged, int& n,
                                                        const CacheRequest* request) {
    TableLock lock(table);
    SettingsContext* found = nullptr;
    for (int slot = 0; slot < kSlots; ++slot) {
        SettingsContext* ctx = tables.ctx[table][slot];
        if (!ctx) {
            continue;
        }
        if (all || Expired(now, tables.tick[table][slot])) {
            purged[n++] = ctx;
        } else if (request && !found && Matches(KeyOf(table, slot), *request)) {
            found = ctx;
        } else {
            continue;
        }
        tables.ctx[table][slot] = nullptr;
        tables.tick[table][slot] = 0;
        CountHeld(table, -1);
    }
    return found;
}

// Purges both tables in order, then frees what was purged outside the locks; with a request,
// its table is looked up in the same hold that purges it. Returns the context taken, and the
// number purged in `count`.
[[gnu::hot]] SettingsContext* PurgeAndTake(int all, const CacheRequest* request, int* count) {
    SettingsContext* purged[kTables * kSlots] = {};
    int n = 0;
    SettingsContext* found = nullptr;
    const int lookIn = request ? TableForKind(request->clientKind) : -1;
    DWORD now = 0;
    bool ticked = false;
    for (int table = 0; table < kTables; ++table) {
        if (tables.held[table].load(std::memory_order_relaxed) == 0) {
            continue;
        }
        if (!ticked) {
            now = GetTickCount();
            ticked = true;
        }
        SettingsContext* taken =
            PurgeTable(table, now, all, purged, n, table == lookIn ? request : nullptr);
        if (taken) {
            found = taken;
        }
    }
    for (int i = 0; i < n; ++i) {
        CtxRelease(purged[i], kReleaseFree);
    }
    if (count) {
        *count = n;
    }
    return found;
}

} // namespace

[[gnu::hot]] SettingsContext* CtxCacheTake(const CacheRequest& request) {
    const bool named = request.printerName && request.printerName[0] != 0;
    SettingsContext* found = PurgeAndTake(0, named ? &request : nullptr, nullptr);
    if (found && (request.flags & kCtxAnyPrinterHandle)) {
        found->printer = request.printer;
        found->infoPrinter = request.infoPrinter;
    }
    return found;
}

SettingsContext* CtxCachePut(SettingsContext* ctx, int table, DWORD tick) {
    TableLock lock(table);
    int target = -1;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (!tables.ctx[table][slot]) {
            target = slot;
            break;
        }
    }
    SettingsContext* evicted = nullptr;
    if (target >= 0) {
        CountHeld(table, 1);
    } else {
        // Both taken: the oldest goes (by age, so the choice holds across the tick wrap).
        target = 0;
        for (int slot = 0; slot < kSlots; ++slot) {
            if (tick - tables.tick[table][slot] > tick - tables.tick[table][target]) {
                target = slot;
            }
        }
        evicted = tables.ctx[table][target];
    }
    tables.ctx[table][target] = ctx;
    tables.tick[table][target] = tick;
    KeepKey(KeyOf(table, target), ctx);
    return evicted;
}

SettingsContext* CtxCacheOffer(SettingsContext* ctx, WORD kind) {
    // A context marked by the settings interface (rdmKolator bit 0) is never kept.
    if (ItemGetValue(ctx, Key::rdmKolator, nullptr) & 1) {
        return ctx;
    }
    return CtxCachePut(ctx, kind == kReleaseCacheCaps ? 0 : 1, GetTickCount());
}

int CtxCachePurge(int all) {
    int n = 0;
    PurgeAndTake(all, nullptr, &n);
    return n;
}

void CtxCacheClear() {
    for (int table = 0; table < kTables; ++table) {
        for (int slot = 0; slot < kSlots; ++slot) {
            tables.ctx[table][slot] = nullptr;
            tables.tick[table][slot] = 0;
        }
        tables.held[table].store(0, std::memory_order_relaxed);
    }
}

int CtxCacheCount() {
    int n = 0;
    for (int table = 0; table < kTables; ++table) {
        TableLock lock(table);
        for (const SettingsContext* ctx : tables.ctx[table]) {
            n += ctx != nullptr;
        }
    }
    return n;
}

// The context cache: two tables of two slots each. Table 1 keeps device-capability contexts
// (released with kind 4, served to kind 0x1000000), table 2 every other context. Each table has
// its own critical section; the two are never held together, and contexts taken out of a
// table are freed outside it.
#include "common/context/context.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/settings/process_services.h"
#include "common/catalogue/key_ids.h"
#include "win/windows.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace {

struct CacheSlot {
    SettingsContext* ctx;
    DWORD tick;
};

constexpr int kTables = 2;
constexpr int kSlots = 2;

CacheSlot tables[kTables][kSlots];
// How many contexts each table holds, changed under the table's lock. A creation reads it
// without the lock and leaves a table that holds none alone: a context put there meanwhile
// would have come too late for the lookup anyway.
std::atomic<int> held[kTables];

// Under the table's lock, so a plain load and store do.
void CountHeld(int table, int change) {
    held[table].store(held[table].load(std::memory_order_relaxed) + change,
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

// Hot: the lookup of a creation (kept with the cache hit's other code).
// Whether the cached text equals the request's first `length` characters: the same characters,
// then its terminator. The cached text's buffer is as large as the request's bound, so it holds
// `length` + 1 characters. Compared four characters a step in line (names are short; a call
// into the C library would be one more piece of code a hit reaches).
[[gnu::hot]] bool SameText(const WCHAR* cached, const WCHAR* asked, size_t length) {
    if (cached[length] != 0) {
        return false;
    }
    size_t i = 0;
    for (; i + 4 <= length; i += 4) {
        uint64_t a = 0, b = 0;
        std::memcpy(&a, cached + i, sizeof a);
        std::memcpy(&b, asked + i, sizeof b);
        if (a != b) {
            return false;
        }
    }
    for (; i < length; ++i) {
        if (cached[i] != asked[i]) {
            return false;
        }
    }
    return true;
}

[[gnu::hot]] bool Matches(const SettingsContext* cached, const CacheRequest& r) {
    const WorkArea* w = cached->work;
    if (!(r.flags & kCtxAnyPrinterHandle) && cached->printer != r.printer) {
        return false;
    }
    if (r.flags != 0 && !(r.flags & kCtxCacheAllowed)) {
        return false;
    }
    if (w->clientKind != r.clientKind ||
        !SameText(w->printerName, r.printerName, r.printerNameLength)) {
        return false;
    }
    if (r.clientKind == kClientConvert && r.subKind == 2 && w->callerMode != 2) {
        return false;
    }
    // Only a context built the same way (level, mutex, administrator and load flags) and for
    // the same user may serve.
    if ((w->creationFlags & kCtxContentFlags) != (r.flags & kCtxContentFlags)) {
        return false;
    }
    return SameText(w->callerUser, r.callerUser, r.callerUserLength);
}

// Takes the expired contexts of one table into `purged` (counted by `n`), under its lock; with
// a request, also the first slot in order that holds a live context matching it.
[[gnu::hot]] SettingsContext* PurgeTable(int table, DWORD now, int all, SettingsContext** purged,
                                         int& n, const CacheRequest* request) {
    TableLock lock(table);
    SettingsContext* found = nullptr;
    for (CacheSlot& slot : tables[table]) {
        if (!slot.ctx) {
            continue;
        }
        if (all || Expired(now, slot.tick)) {
            purged[n++] = slot.ctx;
        } else if (request && !found && Matches(slot.ctx, *request)) {
            found = slot.ctx;
        } else {
            continue;
        }
        slot = CacheSlot{};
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
        if (held[table].load(std::memory_order_relaxed) == 0) {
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
    CacheSlot* target = nullptr;
    for (CacheSlot& slot : tables[table]) {
        if (!slot.ctx) {
            target = &slot;
            break;
        }
    }
    SettingsContext* evicted = nullptr;
    if (target) {
        CountHeld(table, 1);
    } else {
        // Both taken: the oldest goes (by age, so the choice holds across the tick wrap).
        target = &tables[table][0];
        for (CacheSlot& slot : tables[table]) {
            if (tick - slot.tick > tick - target->tick) {
                target = &slot;
            }
        }
        evicted = target->ctx;
    }
    *target = CacheSlot{ctx, tick};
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
        for (CacheSlot& slot : tables[table]) {
            slot = CacheSlot{};
        }
        held[table].store(0, std::memory_order_relaxed);
    }
}

int CtxCacheCount() {
    int n = 0;
    for (int table = 0; table < kTables; ++table) {
        TableLock lock(table);
        for (const CacheSlot& slot : tables[table]) {
            n += slot.ctx != nullptr;
        }
    }
    return n;
}
